/*
 * Checks the formatted text that sys::wformat, sys::wformat_into and sys::format produce. Most
 * conversions run from one table whose rows hold a format, a callable with the arguments already
 * bound, and the expected text. Separate tests cover results of several hundred characters, fields
 * capped at 4096, a null format, output into a fixed buffer, and the decimal point under a comma
 * locale. That last fixture changes the locale of the whole process, so it must put it back before
 * other tests run.
 */
#include "platform/sys/wformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// One row of the conversion table. The format is handed to run rather than bound inside it, so the
// text that is printed for a row is the same text that is formatted.
struct FormatCase {
    const wchar_t* format;
    std::function<std::wstring(const wchar_t*)> run; // calls sys::wformat with this row's arguments
    const wchar_t* expected;
};

// Test names show the format and the expected text with '%' as "pct" and
// the other signs spelt out, so they stay plain words.
std::string words(const wchar_t* text)
{
    // The signs are distinct, so at most one entry matches a character and the scan needs no early
    // exit. "%-8d|" becomes "pctminus8dbar", and "[%6s]" becomes "(pct6s)".
    static const std::pair<wchar_t, const char*> kSigns[] = {{L'%', "pct"},  {L'*', "star"},  {L'#', "hash"},
                                                             {L'+', "plus"}, {L'[', "("},     {L']', ")"},
                                                             {L'|', "bar"},  {L'-', "minus"}, {L' ', "_"}};
    std::string out;
    for (const wchar_t* p = text; *p; ++p) {
        const char* sign = nullptr;
        for (const auto& [ch, word] : kSigns) {
            if (*p == ch)
                sign = word;
        }
        // The test against 0x80 must come before std::isalnum, which is undefined for values
        // outside unsigned char. A letter such as 'Ω' therefore turns into '_'.
        if (sign)
            out += sign;
        else
            out += (*p < 0x80 && std::isalnum(static_cast<int>(*p))) || *p == L'.' || *p == L'(' || *p == L')'
                       ? static_cast<char>(*p)
                       : '_';
    }
    return out;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormatCase.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << words(c.format) << "_is_" << words(c.expected);
}

// Binds a row's arguments by value, because the callable runs long after the table is built.
// String literals decay to pointers here, which is enough since literals live as long as the
// program.
template <typename... Args> std::function<std::wstring(const wchar_t*)> with(Args... args)
{
    return [=](const wchar_t* format) { return sys::wformat(format, args...); };
}

const FormatCase kCases[] = {
    // Strings: "%s" is wide in a wide format, "%hs" and "%S" narrow UTF-8.
    {L"%s", with(L"wide"), L"wide"},
    {L"%hs",
     with("gr\xC3\xBC\xC3\x9F"
          "e"),
     L"grüße"},
    {L"%S", with("narrow"), L"narrow"},
    {L"%ls", with(L"long"), L"long"},
    {L"%ws", with(L"w"), L"w"},
    {L"[%6s]", with(L"ab"), L"[    ab]"},
    {L"[%-6s]", with(L"ab"), L"[ab    ]"},
    {L"[%.3s]", with(L"abcdef"), L"[abc]"},
    {L"[%05s]", with(L"ab"), L"[000ab]"},
    {L"%s", with(static_cast<const wchar_t*>(nullptr)), L"(null)"},
    {L"%hs", with(static_cast<const char*>(nullptr)), L"(null)"},
    // Characters: "%c" wide, "%hc" and "%C" narrow.
    {L"%c", with(L'Ω'), L"Ω"},
    {L"%hc", with('A'), L"A"},
    {L"%C", with('z'), L"z"},
    {L"[%3c]", with(L'x'), L"[  x]"},
    // Integers with flags, widths and size prefixes.
    {L"%d", with(-42), L"-42"},
    {L"%i", with(7), L"7"},
    {L"%-8d|", with(42), L"42      |"},
    {L"%+d", with(5), L"+5"},
    {L"% d", with(5), L" 5"},
    {L"%05d", with(-42), L"-0042"},
    {L"%.4d", with(7), L"0007"},
    {L"%u", with(4000000000u), L"4000000000"},
    {L"%x", with(255), L"ff"},
    {L"%X", with(255), L"FF"},
    {L"%#x", with(255), L"0xff"},
    {L"%08X", with(0xBEEFu), L"0000BEEF"},
    {L"%o", with(8), L"10"},
    {L"%#o", with(8), L"010"},
    {L"%hd", with(70000), L"4464"},
    {L"%hu", with(-1), L"65535"},
    {L"%hx", with(-1), L"ffff"},
    {L"%ld", with(int32_t{-7}), L"-7"},
    {L"%lu", with(uint32_t{4000000000u}), L"4000000000"},
    {L"%I32d", with(int32_t{-2}), L"-2"},
    {L"%I64d", with(INT64_MIN), L"-9223372036854775808"},
    {L"%I64u", with(UINT64_MAX), L"18446744073709551615"},
    {L"%lld", with(INT64_MAX), L"9223372036854775807"},
    {L"%llu", with(UINT64_MAX), L"18446744073709551615"},
    {L"%I64X", with(uint64_t{0x123456789ABCDEFull}), L"123456789ABCDEF"},
    {L"%zu", with(size_t{1} << 40), L"1099511627776"},
    // Floating point.
    {L"%f", with(1.5), L"1.500000"},
    {L"%5.2f", with(3.14159), L" 3.14"},
    {L"%08.3f", with(-3.14159), L"-003.142"},
    {L"%-8.1f|", with(2.25), L"2.2     |"},
    {L"%+.1f", with(2.0), L"+2.0"},
    {L"%e", with(12345.678), L"1.234568e+04"},
    {L"%E", with(12345.678), L"1.234568E+04"},
    {L"%.2e", with(-0.000123), L"-1.23e-04"},
    {L"%g", with(0.0001), L"0.0001"},
    {L"%g", with(0.00001), L"1e-05"},
    {L"%G", with(0.00001), L"1E-05"},
    {L"%g", with(123456789.0), L"1.23457e+08"},
    {L"%#g", with(1.0), L"1.00000"},
    {L"%lf", with(0.5), L"0.500000"},
    {L"%Lf", with(1.25L), L"1.250000"},
    // Width and precision from the arguments.
    {L"%*d", with(5, 42), L"   42"},
    {L"%*d|", with(-5, 42), L"42   |"},
    {L"%.*f", with(2, 3.14159), L"3.14"},
    {L"%.*f", with(-1, 1.5), L"1.500000"},
    {L"%*.*f", with(7, 1, 2.25), L"    2.2"},
    // Pointers, percent signs, mixed arguments kept in step.
    {L"%p", with(reinterpret_cast<void*>(0x1234)), L"0000000000001234"},
    {L"%%", with(0), L"%"},
    {L"%5.1f%%", with(99.44), L" 99.4%"},
    {L"%d %hs %s %I64d %c %.1f", with(1, "two", L"three", int64_t{4}, L'5', 6.0), L"1 two three 4 5 6.0"},
    {L"no conversions", with(0), L"no conversions"},
};

class WformatTable : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(WformatTable, FormatsWithWindowsMeaning)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(c.run(c.format), std::wstring(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Conversions, WformatTable, ::testing::ValuesIn(kCases));

// "%.150f" of 1.0 gives "1", the point and 150 zeros, 152 characters in all. The size is asserted
// first because back() on an empty string is undefined.
TEST(Wformat, LongNumbersAreNotCut)
{
    const std::wstring text = sys::wformat(L"%.150f", 1.0);
    ASSERT_EQ(text.size(), 152u);
    EXPECT_EQ(text.substr(0, 4), L"1.00");
    EXPECT_EQ(text.back(), L'0');
    EXPECT_EQ(sys::wformat(L"%300d", 1).size(), 300u);
}

// A format from a file may ask for any width or precision: fields stop at
// 4096 characters (numbers keep their sign and digits inside them).
TEST(Wformat, HugeFieldsAreCappedAt4096)
{
    struct Case {
        const char* what;
        std::wstring text;
        size_t size;
    };
    // The cap applies to each field, not to the whole text: the '|' after a full field makes 4097,
    // and "1." before 4096 decimals makes 4098. INT_MIN as a width asks for left alignment by a
    // magnitude that int cannot hold, and must still end at 4096. A string precision is only an
    // upper bound, so "abc" stays at 3.
    const std::vector<Case> cases = {
        {"string width", sys::wformat(L"%2147483647s", L"x"), 4096},
        {"left string width", sys::wformat(L"%-999999999s|", L"x"), 4097},
        {"width from an argument", sys::wformat(L"%*s", 100000, L"x"), 4096},
        {"negative width from an argument", sys::wformat(L"%*d", INT_MIN, 1), 4096},
        {"integer width", sys::wformat(L"%5000d", 1), 4096},
        {"zero-padded string", sys::wformat(L"%05000s", L"x"), 4096},
        {"numeric precision", sys::wformat(L"%.100000f", 1.0), 2 + 4096},
        {"integer precision", sys::wformat(L"%.999999999d", 7), 4096},
        {"string precision only shortens", sys::wformat(L"%.999999999s", L"abc"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text.size(), c.size);
    }
    // A width of exactly 4096 is still honoured: 4093 spaces and then "-12", so the last four
    // characters are one space and the number.
    EXPECT_EQ(sys::wformat(L"%4096d", -12).substr(4092), L" -12");
}

TEST(Wformat, NullFormatGivesEmptyText)
{
    EXPECT_EQ(sys::wformat(nullptr), L"");
}

// The capacity counts the terminating zero, so at most capacity - 1 characters of text are stored.
struct IntoCase {
    size_t capacity;
    const wchar_t* expected;
};

void PrintTo(const IntoCase& c, std::ostream* os)
{
    *os << "capacity " << c.capacity;
}

class WformatInto : public ::testing::TestWithParam<IntoCase>
{
};

// The full text "abcdef-12" has 9 characters: capacity 10 just holds it and capacity 9 drops the
// last digit. The returned count leaves out the terminator.
TEST_P(WformatInto, TruncatesToCapacityLessOne)
{
    const IntoCase& c = GetParam();
    wchar_t buffer[16];
    // The '#' filling shows which elements the call wrote, and it means the terminator found below
    // must come from the call itself.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const size_t stored = sys::wformat_into(buffer, c.capacity, L"%s-%d", L"abcdef", 12);
    EXPECT_EQ(std::wstring(buffer), std::wstring(c.expected));
    EXPECT_EQ(stored, std::wcslen(c.expected));
    // The first element beyond the capacity must be untouched. Capacities in the table must stay
    // below 16, or this index leaves the buffer.
    EXPECT_EQ(buffer[c.capacity], L'#') << "wrote past the capacity";
}

INSTANTIATE_TEST_SUITE_P(Capacities, WformatInto,
                         ::testing::Values(IntoCase{1, L""}, IntoCase{4, L"abc"}, IntoCase{9, L"abcdef-1"},
                                           IntoCase{10, L"abcdef-12"}, IntoCase{15, L"abcdef-12"}));

// With no room even for a terminator the buffer may not be touched, so it must not be read as a
// string after such a call.
TEST(WformatInto, ZeroCapacityWritesNothing)
{
    wchar_t buffer[2] = {L'#', L'#'};
    EXPECT_EQ(sys::wformat_into(buffer, 0, L"%d", 123), 0u);
    EXPECT_EQ(buffer[0], L'#');
}

// In the narrow function "%s" takes a char string, unlike in the wide one. The four spaces before
// "ab" are the one in the format plus three of padding from "%5s".
TEST(NarrowFormat, StandardPrintfMeaning)
{
    EXPECT_EQ(sys::format("%s=%d %.3f %5s|%-3c|", "x", 5, 2.5, "ab", 'q'), "x=5 2.500    ab|q  |");
    EXPECT_EQ(sys::format("%lld %zu %x", -1LL, size_t{3}, 255u), "-1 3 ff");
    EXPECT_EQ(sys::format("%300d", 7).size(), 300u);
}

// Numbers keep '.' as the decimal point whatever the process locale says.
class CommaLocale : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A null name only queries the locale. The answer is copied because a later setlocale may
        // overwrite the storage it points to.
        previous_ = std::setlocale(LC_ALL, nullptr);
        // Locale names vary between systems, so the first one that can be set is used.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr)
                return;
        }
        // Skipping here leaves out the test body, but TearDown still runs, so previous_ must
        // already be set by now.
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

  private:
    std::string previous_;
};

TEST_F(CommaLocale, DecimalPointStaysDot)
{
    char probe[16];
    // Proves that the C library really prints a comma now; without this the checks below could
    // pass in a locale that uses a dot.
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale set up does not use a decimal comma";

    // "%5.1f" pads -2.0 to five characters, which explains the two spaces before it.
    EXPECT_EQ(sys::wformat(L"%.2f %e %g %5.1f", 1.5, 1234.5, 0.25, -2.0), L"1.50 1.234500e+03 0.25  -2.0");
    EXPECT_EQ(sys::format("%.2f %g", 1.5, 0.25), "1.50 0.25");
    // The caller's locale is left as it was.
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
}

} // namespace
