// The small shared helpers: comma list, one-line copy.

#include "text/textutils.h"

#include <gtest/gtest.h>

namespace
{

TEST(LangTextUtils, AppendToCommaListAppendsWithCommas)
{
    struct Case {
        std::wstring list;
        int value;
        std::wstring expected;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 itself does not fit an int
    // before the minus is applied.
    for (const Case& c : {Case{L"", 3, L"3"}, Case{L"1,2", 3, L"1,2,3"}, Case{L"4", -12, L"4,-12"},
                          Case{L"", -2147483647 - 1, L"-2147483648"}}) {
        std::wstring list = c.list;
        AppendToCommaList(list, c.value);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(LangTextUtils, ReplaceNewlinesCopyGivesOneLineAndLeavesTheSource)
{
    const std::wstring source = L"Main\r\nScreen\nnow";
    // "\r\n" becomes one blank, not two, and a lone "\n" also becomes one.
    EXPECT_EQ(ReplaceNewlinesCopy(source), L"Main Screen now");
    EXPECT_EQ(source, L"Main\r\nScreen\nnow");
}

} // namespace
