// The small shared helpers: check byte, block header, comma list, one-line
// copy.

#include "text/textutils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{

struct XorCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t length;
    uint8_t expected;
};

TEST(LangTextUtils, XorChecksumCombinesTheGivenBytes)
{
    const XorCase cases[] = {
        {"empty", {0x55}, 0, 0x00},
        {"negative length", {0x55}, -3, 0x00},
        {"one byte", {0xA7}, 1, 0xA7},
        {"two bytes", {0x12, 0x34}, 2, 0x26},
        {"only the first length bytes", {0x12, 0x34, 0xFF}, 2, 0x26},
        {"own check byte at the end", {0x01, 0x80, 0x7E, 0x33, 0x01 ^ 0x80 ^ 0x7E ^ 0x33}, 5, 0x00},
    };
    for (const XorCase& c : cases)
        EXPECT_EQ(XorChecksum(c.bytes.data(), c.length), c.expected) << c.name;
    EXPECT_EQ(XorChecksum(nullptr, 4), 0);

    // Any length, so that blockwise and bytewise combining agree.
    std::vector<uint8_t> many(1000);
    uint8_t expected = 0;
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<uint8_t>(i * 37 + 11);
        expected ^= many[i];
    }
    EXPECT_EQ(XorChecksum(many.data(), static_cast<int32_t>(many.size())), expected);
}

TEST(LangTextUtils, InitBoardBlockHeaderClearsAndMarks)
{
    std::array<uint8_t, 18> buffer;
    buffer.fill(0xEE);
    InitBoardBlockHeader(buffer.data());
    const std::array<uint8_t, 18> expected{'K', 'R', '7', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
    EXPECT_EQ(buffer, expected);
}

TEST(LangTextUtils, AppendToCommaListAppendsWithCommas)
{
    struct Case {
        std::wstring list;
        int value;
        std::wstring expected;
    };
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
    EXPECT_EQ(ReplaceNewlinesCopy(source), L"Main Screen now");
    EXPECT_EQ(source, L"Main\r\nScreen\nnow");
}

} // namespace
