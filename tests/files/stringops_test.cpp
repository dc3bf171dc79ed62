// The string operations of the utility layer.

#include <gtest/gtest.h>

#include "files/stringops.h"

using namespace utils;

TEST(StringOps, Joining)
{
    EXPECT_EQ(JoinWords(L"", L"b"), L"b");
    EXPECT_EQ(JoinWords(L"a", L""), L"a");
    EXPECT_EQ(JoinWords(L"a", L"b", L"c"), L"a b c");
    EXPECT_EQ(JoinWords(L"a", L"", L"c"), L"a c");
    EXPECT_EQ(JoinWithSeparator(L", ", L"a", L"b"), L"a, b");
    EXPECT_EQ(JoinWithSeparator(L", ", L"", L"b"), L"b");
    // Unlike JoinWords, JoinAll keeps empty pieces, so the separators stand side by side.
    EXPECT_EQ(JoinAll({L"a", L"", L"c"}, L";"), L"a;;c");
    EXPECT_EQ(JoinAll({}, L";"), L"");
    EXPECT_EQ(Format(L"%s=%d %.2f", L"x", 5, 1.5), L"x=5 1.50");
    EXPECT_THROW(Format(nullptr), std::invalid_argument);
}

TEST(StringOps, Splitting)
{
    struct Case {
        const wchar_t* text;
        std::vector<CString> pieces;
    };
    // There is always one piece more than there are separators, so an empty text gives one empty
    // piece and ";" gives two.
    const Case cases[] = {
        {L"a;b", {L"a", L"b"}}, {L"a;", {L"a", L""}},       {L"", {L""}},
        {L";", {L"", L""}},     {L";;x", {L"", L"", L"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, L";"), c.pieces) << c.text;
    EXPECT_EQ(Split(L"1<>2", L"<>"), (std::vector<CString>{L"1", L"2"}));
    EXPECT_THROW(Split(L"a", L""), std::invalid_argument);

    // A rest shorter than the width is dropped: the final 1 here, and the whole text in the next
    // line.
    EXPECT_EQ(SplitFixed(L"02831", 2), (std::vector<CString>{L"02", L"83"}));
    EXPECT_TRUE(SplitFixed(L"0", 2).empty());
    EXPECT_THROW(SplitFixed(L"0", 0), std::invalid_argument);
}

TEST(StringOps, Pieces)
{
    EXPECT_EQ(TextBetween(L"abcver0283.up", L"ver", L".up"), L"0283");
    // The end mark counts only after the start mark; the ".up" in front of "ver" is not taken.
    EXPECT_EQ(TextBetween(L".upver12", L"ver", L".up"), L"");
    EXPECT_EQ(TextBetween(L"abc", L"x", L"c"), L"");
    EXPECT_EQ(TextBetween(L"abc", nullptr, L"c"), L"");
    EXPECT_EQ(TextAfterLast(L"x.y.12", L'.'), L"12");
    // Without the separator the whole text comes back.
    EXPECT_EQ(TextAfterLast(L"abc", L'.'), L"abc");
    EXPECT_EQ(WithoutChar(L"a-b-c", L'-'), L"abc");
    CString text = L"a,b;c";
    RemoveChars(text, L",;");
    EXPECT_EQ(text, L"abc");
}

TEST(StringOps, CharacterTests)
{
    EXPECT_FALSE(StartsWith(L"abc", L"bc"));
    EXPECT_TRUE(StartsWith(L"abc", L"ab"));
    EXPECT_FALSE(StartsWith(L"abc", nullptr));
    // An empty text counts as already ending with the character.
    EXPECT_TRUE(EndsWithChar(L"", L'/'));
    EXPECT_TRUE(EndsWithChar(L"dir/", L'/'));
    EXPECT_FALSE(EndsWithChar(L"dir/x", L'/'));
    EXPECT_EQ(EnsureTrailingColon(L"abc"), L"abc:");
    EXPECT_EQ(EnsureTrailingColon(L"abc:"), L"abc:");
    // An empty text gets no colon.
    EXPECT_EQ(EnsureTrailingColon(L""), L"");
    EXPECT_EQ(CountChar(L"a.b.c", L'.'), 2);
    EXPECT_TRUE(ContainsAll(L"KR7 board 2", {L"KR7", L"board"}));
    EXPECT_FALSE(ContainsAll(L"KR7 board 2", {L"KR7", L"disc"}));
    // A null word makes the answer false, while an empty list of words makes it true.
    EXPECT_FALSE(ContainsAll(L"KR7", {L"KR7", nullptr}));
    EXPECT_TRUE(ContainsAll(L"", {}));
}

TEST(StringOps, GuidText)
{
    sys::GUID guid{0x12AB34CD, 0x0102, 0xFEDC, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xA7}};
    // The first three fields are printed as numbers, the last eight bytes in their order, two
    // before the final dash and six after it.
    EXPECT_EQ(GuidToString(guid), L"{12AB34CD-0102-FEDC-8001-0203040506A7}");
    wchar_t small[10];
    // The text needs 38 characters and the closing null; with room for only 10 the result is 0.
    EXPECT_EQ(sys::StringFromGUID2(guid, small, 10), 0);
}
