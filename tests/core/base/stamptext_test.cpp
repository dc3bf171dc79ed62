/*
 * Checks how instants are turned into text and the small helpers that join, split, sort and quote
 * strings. The time tests share one fixed instant, built as calendar fields and converted to a
 * file time, so that both forms can be held against the same text. The splitting helpers add to
 * the list they are given, which is why the tests start some lists with an entry already in them.
 */
#include "core/base/stamptext.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

// Month, day, hour, minute and second have one digit and the milliseconds two, so missing zero
// padding shows in the text. 5 March 2024 is a Tuesday, which is 2 when Sunday is 0.
sys::SYSTEMTIME march5()
{
    sys::SYSTEMTIME t;
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDayOfWeek = 2;
    t.wDay = 5;
    t.wHour = 7;
    t.wMinute = 8;
    t.wSecond = 9;
    t.wMilliseconds = 45;
    return t;
}

sys::FILETIME march5_filetime()
{
    sys::FILETIME ft;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(sys::SystemTimeToFileTime(march5(), ft));
    return ft;
}

std::vector<CString> texts(std::initializer_list<const wchar_t*> list)
{
    return std::vector<CString>(list.begin(), list.end());
}

} // namespace

TEST(TimeStampText, BothFormsOfOneInstant)
{
    EXPECT_EQ(SystemTimeToText(march5()), CString(L"2024/03/05 07:08:09.045"));
    EXPECT_EQ(SystemTimeToTextA(march5()), "2024/03/05 07:08:09.045");
    // No time-zone shift: the file time's fields come back unchanged.
    EXPECT_EQ(FileTimeToTextUtc(march5_filetime()), CString(L"2024/03/05 07:08:09.045"));
    EXPECT_EQ(FileTimeToTextA(march5_filetime()), "2024/03/05 07:08:09.045");

    std::ostringstream out;
    WriteFileTime(out, march5_filetime());
    // The stream form separates the date with dashes, while the text forms above use slashes.
    EXPECT_EQ(out.str(), "2024-03-05 07:08:09.045");
}

TEST(TimeStampText, BracketedTextInUtf8)
{
    // The text for the brackets comes first in the pair although it is printed last. Without it
    // the brackets are left out as well. The last literal is split because the C would otherwise
    // be read as part of the hex escape.
    const struct {
        const wchar_t* bracketed;
        const wchar_t* main;
        const char* expected;
    } cases[] = {
        {L"", L"Time", "Time"},
        {L"mm/s", L"Velocity", "Velocity[mm/s]"},
        {L"\u00b0C", L"Temp\u00e9rature",
         "Temp\xc3\xa9rature[\xc2\xb0"
         "C]"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        WriteBracketedText(out, {CString(c.bracketed), CString(c.main)});
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(TextUtils, AppendWithSeparator)
{
    CString text;
    AppendWithSeparator(text, L"first");
    EXPECT_EQ(text, CString(L"first"));
    AppendWithSeparator(text, L"second");
    EXPECT_EQ(text, CString(L"first\nsecond"));
}

TEST(TextUtils, CountNumericDigits)
{
    // Signs and points are passed over without being counted, and any other character ends the
    // count: "12 3" gives 2.
    const struct {
        const wchar_t* text;
        int digits;
    } cases[] = {
        {L"1.25x", 3}, {L"x12", 0}, {L"-12.34", 4}, {L"123", 3},
        {L"", 0},      {L"+-.", 0}, {L"0282", 4},   {L"12 3", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountNumericDigits(c.text), c.digits) << CString(c.text).GetString();
}

TEST(TextUtils, SortingIgnoresLetterCase)
{
    // Ordering by character code would put "ALPHB" before "Alpha", since capitals come first;
    // ignoring case, the fifth letter decides.
    std::vector<CString> names = texts({L"beta", L"Alpha", L"gamma", L"ALPHB"});
    SortStrings(names);
    EXPECT_EQ(names, texts({L"Alpha", L"ALPHB", L"beta", L"gamma"}));
    EXPECT_TRUE(IsStrictlySorted(names));

    EXPECT_TRUE(IsStrictlySorted({}));
    EXPECT_TRUE(IsStrictlySorted(texts({L"one"})));
    // Names that differ only in case count as equal, and equal neighbours are not strictly sorted.
    EXPECT_FALSE(IsStrictlySorted(texts({L"name", L"NAME"})));
    EXPECT_FALSE(IsStrictlySorted(texts({L"b", L"a"})));
}

TEST(TextUtils, SplitKeepsOnlyNonEmptyPieces)
{
    std::vector<CString> pieces = texts({L"kept"});
    // Each character of the second argument is a separator of its own.
    SplitString(L";a;;b,c;", L";,", pieces);
    EXPECT_EQ(pieces, texts({L"kept", L"a", L"b", L"c"}));

    std::vector<CString> none;
    SplitString(L"", L";", none);
    EXPECT_TRUE(none.empty());

    // The entry already in the list is trimmed too, not just the new lines.
    std::vector<CString> lines = texts({L"  old  "});
    SplitLines(L" one \n\n\ttwo\n", lines);
    EXPECT_EQ(lines, texts({L"old", L"one", L"two"}));
}

TEST(TextUtils, LinesToMultiString)
{
    EXPECT_EQ(LinesToMultiString(L""), (std::vector<uint8_t>{0, 0}));
    // Each character is a two-byte UTF-16 unit, low byte first. The blank line is dropped, as an
    // empty string would end the list early: A, 0, b, 0 and the closing 0 make 10 bytes.
    EXPECT_EQ(LinesToMultiString(L"A\n\nb\n"), (std::vector<uint8_t>{'A', 0, 0, 0, 'b', 0, 0, 0, 0, 0}));
    // A character beyond the basic plane is two UTF-16 code units.
    EXPECT_EQ(LinesToMultiString(L"\U0001F600").size(), 8u);
}

TEST(TextUtils, NewlineAndQuotes)
{
    EXPECT_TRUE(ContainsNewline(L"a\nb"));
    EXPECT_FALSE(ContainsNewline(L"a\rb"));
    EXPECT_EQ(QuoteText(L"name"), CString(L"\"name\""));
    EXPECT_EQ(QuoteText(L""), CString(L"\"\""));
}
