/*
 * Pins down number formatting, parsing, code page conversion, text helpers, line files and the
 * mark for "no value". Parsing reads a leading number and ignores what follows it; most failures
 * are reported by exceptions, whereas the line files return a code. The formatting and sentinel
 * tests belong together: a value that counts as undefined is normally shown as a dash. One test
 * swaps the global locale and has to put it back before the others run.
 */
#include "core/base/textconv.h"

#include "core/base/exceptions.h"
#include "core/base/undef.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using k7700::Exceptions::TextConversionError;

// format_value delivers its text twice, through the out argument and as the result. Comparing the
// two here covers both for each case that goes through this helper.
std::wstring formatted(double value, int digits, bool strip, bool eng, bool more)
{
    CString out;
    const CString result = k7700::format_value(out, value, digits, strip, eng, more);
    EXPECT_EQ(result, out);
    return out.str();
}

TEST(TextConvFormatValueTest, ThreeDigitsWithAndWithoutFlags)
{
    struct Case {
        double value;
        bool strip, eng, more;
        const wchar_t* text;
    };
    // All rows ask for three digits. The engineering form uses exponents that are multiples of 3,
    // so 2.34567891e8 becomes 235e+6, while 23456789 is still written out. With more decimals
    // 0.0012345 keeps three significant digits, 0.00123; without, it stops at three decimals,
    // 0.001.
    const Case cases[] = {
        // strip zeros, engineering and more decimals all set
        {2345.5, true, true, true, L"2346"},
        {23456789, true, true, true, L"23456789"},
        {2.34567891e8, true, true, true, L"235e+6"},
        {1.5e9, true, true, true, L"1.5e+9"},
        {0.5, true, true, true, L"0.5"},
        {-2.5, true, true, true, L"-2.5"},
        {0.026789, true, true, true, L"0.0268"},
        {0.000234, true, true, true, L"234e-6"},
        {0.00002346, true, true, true, L"23.5e-6"},
        {0.0, true, true, true, L"0"},
        {1.23456e-7, true, true, true, L"123e-9"},
        {-4.56e12, true, true, true, L"-4.56e+12"},
        // trailing zeros kept
        {0.5, false, true, true, L"0.500"},
        {0.0, false, true, true, L"0.00"},
        {1.5e9, false, true, true, L"1.50e+9"},
        // without engineering form or more decimals
        {0.00002346, false, false, true, L"0.000"},
        {0.00002346, true, false, true, L"0"},
        {0.026789, false, true, false, L"0.027"},
        {0.0012345, false, true, true, L"0.00123"},
        {0.0012345, false, true, false, L"0.001"},
        // the no-value sentinel and NaN
        {DBL_MAX, true, true, true, L"-"},
        {double(FLT_MAX), true, true, true, L"-"},
        {std::nan(""), true, true, true, L"nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatted(c.value, 3, c.strip, c.eng, c.more), c.text);
    }
}

TEST(TextConvFormatValueTest, CarriesAndExtremes)
{
    // Rounding can add a digit in front: 9999.7 at four digits becomes 10000, and 99.96 at three
    // becomes 100, without a decimal left over from the unrounded value.
    EXPECT_EQ(formatted(9999.7, 4, false, true, true), L"10000");
    EXPECT_EQ(formatted(99.96, 3, false, true, true), L"100");
    // Below the smallest normal double, where scaling by a power of ten can easily go wrong.
    EXPECT_EQ(formatted(1e-310, 3, true, true, true), L"100e-312");
    EXPECT_EQ(formatted(1e306, 3, false, true, true), L"1.00e+306");
    // The largest negative double is an ordinary value, not the sentinel, and is printed.
    EXPECT_EQ(formatted(-DBL_MAX, 3, true, true, true), L"-180e+306");
    // Infinity is shown as "inf" although is_undef() counts it as undefined.
    EXPECT_EQ(formatted(std::numeric_limits<double>::infinity(), 3, true, true, true), L"inf");
}

// The decimal point is '.' whatever the locale of the process.
TEST(TextConvFormatValueTest, CommaLocaleChangesNothing)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it. Streams take the global locale when they are
    // created, so a conversion through a stream without a fixed locale would print or expect a
    // comma.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    EXPECT_EQ(formatted(2.5, 3, true, true, true), L"2.5");
    EXPECT_EQ(k7700::text_to_double(L"2.5"), 2.5);
    EXPECT_EQ(k7700::text_to_float_stream(L"2.5"), 2.5f);
    // The global locale belongs to the whole process; left in place, it would reach the tests that
    // run afterwards.
    std::locale::global(previous);
}

// ------------------------------------------------------------------ parsing

TEST(TextConvParseTest, UnsignedThirtyTwoBitIntegers)
{
    // The result is unsigned despite the name, so the full range up to 4294967295 is accepted.
    EXPECT_EQ(k7700::text_to_int(L"4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(k7700::text_to_int(L"  +12abc"), 12u);
    // Two kinds of failure: a number that reads but does not fit 32 unsigned bits is out_of_range,
    // while text without a number, or one too long even for 64 bits, is a TextConversionError.
    EXPECT_THROW(k7700::text_to_int(L"-1"), std::out_of_range);
    EXPECT_THROW(k7700::text_to_int(L"4294967296"), std::out_of_range);
    EXPECT_THROW(k7700::text_to_int(L"abc"), TextConversionError);
    EXPECT_THROW(k7700::text_to_int(L"99999999999999999999"), TextConversionError);

    EXPECT_EQ(k7700::text_to_uint(CString(L"4294967295")), 0xFFFFFFFFu);
    // text_to_uint makes no such difference and reports both as TextConversionError.
    EXPECT_THROW(k7700::text_to_uint(CString(L"-1")), TextConversionError);
    EXPECT_THROW(k7700::text_to_uint(CString(L"4294967296")), TextConversionError);
}

TEST(TextConvParseTest, SignedIntegersRealsAndBytes)
{
    struct IntCase {
        const wchar_t* text;
        bool ok;
        int32_t value;
    };
    // The limits of 32 bits and one step past the upper one. Blanks in front and text behind are
    // accepted, but a lone sign or a letter in front leaves no number.
    const IntCase ints[] = {
        {L"-2147483648", true, INT32_MIN},
        {L"2147483647", true, INT32_MAX},
        {L"2147483648", false, 0},
        {L"\t 42 rpm", true, 42},
        {L"", false, 0},
        {L"-", false, 0},
        {L"x1", false, 0},
    };
    for (const IntCase& c : ints) {
        // PrintToString shows the text quoted and with escapes, so the empty string and the tab
        // can be told apart in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        if (c.ok)
            EXPECT_EQ(k7700::cstring_to_int(CString(c.text)), c.value);
        else
            EXPECT_THROW(k7700::cstring_to_int(CString(c.text)), TextConversionError);
    }
    EXPECT_EQ(k7700::cstring_to_int64(CString(L"-9223372036854775808")), INT64_MIN);
    EXPECT_THROW(k7700::text_to_int64(L"9223372036854775808"), TextConversionError);

    struct RealCase {
        const wchar_t* text;
        bool ok;
        double value;
    };
    // Parsing stops at the first character that does not fit: "2,5" gives 2. Hexadecimal and "inf"
    // are accepted, but a number that overflows, such as 1e400, is an error and does not turn into
    // infinity.
    const RealCase reals[] = {
        {L"2.5", true, 2.5},   {L" -1e3x", true, -1000.0}, {L"+.5", true, 0.5},
        {L"0x10", true, 16.0}, {L"inf", true, INFINITY},   {L"1e400", false, 0},
        {L"2,5", true, 2.0},   {L"e5", false, 0},          {L"", false, 0},
    };
    for (const RealCase& c : reals) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        if (c.ok) {
            EXPECT_EQ(k7700::text_to_double(c.text), c.value);
            EXPECT_EQ(k7700::cstring_to_double(CString(c.text)), c.value);
        } else {
            EXPECT_THROW(k7700::text_to_double(c.text), TextConversionError);
        }
    }
    EXPECT_EQ(k7700::text_to_float(CString(L"0.25")), 0.25f);
    // 1e39 fits a double but lies above FLT_MAX, about 3.4e38.
    EXPECT_THROW(k7700::text_to_float(CString(L"1e39")), TextConversionError);
    // The stream variant does not throw; text without a number gives 0, which the caller cannot
    // tell from a real zero.
    EXPECT_EQ(k7700::text_to_float_stream(L"abc"), 0.0f);
    EXPECT_EQ(k7700::text_to_float_stream(L" 1.25"), 1.25f);

    EXPECT_EQ(k7700::text_to_byte(CString(L"255")), 255);
    // 256 and -1 are readable numbers outside 0 to 255, hence a different exception from the one
    // for "z".
    EXPECT_THROW(k7700::text_to_byte(CString(L"256")), std::out_of_range);
    EXPECT_THROW(k7700::text_to_byte(CString(L"-1")), std::out_of_range);
    EXPECT_THROW(k7700::text_to_byte(CString(L"z")), TextConversionError);
}

TEST(TextConvParseTest, TimestampNames)
{
    // Six numbers joined by underscores are needed, with or without leading zeros. Text after the
    // sixth is allowed, five numbers are too few, and null is simply not a name.
    EXPECT_TRUE(k7700::is_timestamp_name(L"2024_3_7_9_5_0"));
    EXPECT_TRUE(k7700::is_timestamp_name(L"2024_03_07_09_05_00_extra"));
    EXPECT_FALSE(k7700::is_timestamp_name(L"2024_3_7_9_5"));
    EXPECT_FALSE(k7700::is_timestamp_name(L"2024-3-7-9-5-0"));
    EXPECT_FALSE(k7700::is_timestamp_name(L"trend"));
    EXPECT_FALSE(k7700::is_timestamp_name(nullptr));
    EXPECT_TRUE(k7700::is_digit(L'7'));
    EXPECT_FALSE(k7700::is_digit(L'x'));
}

// ---------------------------------------------------------------- encodings

TEST(TextConvEncodingTest, CodePagesAndUtf8)
{
    std::wstring wide;
    ASSERT_TRUE(k7700::to_wide("\xE4rger", 1252, wide));
    EXPECT_EQ(wide, L"\u00e4rger");
    // 65001 is the code page number of UTF-8; the two bytes C3 A4 become the one character that E4
    // stands for in 1252.
    ASSERT_TRUE(k7700::to_wide("\xC3\xA4rger", 65001, wide));
    EXPECT_EQ(wide, L"\u00e4rger");
    ASSERT_TRUE(k7700::to_wide("\xE4", 999999, wide)) << "an unknown code page falls back";
    EXPECT_EQ(wide, L"\u00e4");

    k7700::TextWithCodePage text;
    // The result carries the code page along with the bytes, since the bytes alone do not say how
    // to read them.
    ASSERT_TRUE(k7700::to_multibyte(L"\u00e4", 1250, text));
    EXPECT_EQ(text.codePage, 1250u);
    EXPECT_EQ(text.text, "\xE4");
    k7700::to_utf8(L"\u20ac", text);
    EXPECT_EQ(text.codePage, 65001u);
    EXPECT_EQ(text.text, "\xE2\x82\xAC");

    std::string out;
    // The argument order is source text, its code page, the output, then the target code page.
    ASSERT_TRUE(k7700::recode_text("\xE4", 1252, out, 65001));
    EXPECT_EQ(out, "\xC3\xA4");
    ASSERT_TRUE(k7700::recode_text("same", 1252, out, 1252));
    EXPECT_EQ(out, "same");

    // The length is given so that the string really holds the zero byte; the conversion ends there
    // and drops "cd".
    EXPECT_EQ(k7700::to_utf8_from(std::string("ab\0cd", 5), 65001), "ab");
    EXPECT_EQ(k7700::to_utf8_from("\xE4", 1252), "\xC3\xA4");
    EXPECT_EQ(k7700::utf8_to_cstring("\xC3\xA4"), CString(L"\u00e4"));
    EXPECT_EQ(k7700::multibyte_to_cstring("\xE4", 1252), CString(L"\u00e4"));
}

// ------------------------------------------------------------ small helpers

TEST(TextConvHelperTest, CopiesJoinsAndComparisons)
{
    char buffer[20];
    const char* source = "abcdefghijklmnopqrstuvwxy"; // 25 bytes
    char* end = k7700::copy_text_n(buffer, sizeof buffer, source);
    EXPECT_EQ(std::string(buffer), std::string(source, 19));
    // The returned pointer tells whether the text was cut: on a cut it points at the terminator,
    // and when the text fits it points one past it, so "abc" gives buffer + 4.
    EXPECT_EQ(end, buffer + 19);
    end = k7700::copy_text_n(buffer, sizeof buffer, "abc");
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(end, buffer + 4);
    EXPECT_EQ(k7700::copy_text_n(buffer, 0, "abc"), nullptr);

    struct Join {
        const wchar_t* text;
        const wchar_t* part;
        const wchar_t* result;
    };
    // The separator appears only between two non-empty parts.
    for (const Join& j : {Join{L"", L"a", L"a"}, Join{L"x", L"a", L"x,a"}, Join{L"x", L"", L"x"}}) {
        CString text(j.text);
        k7700::append_with_separator(text, CString(j.part), CString(L","));
        EXPECT_EQ(text, CString(j.result));
    }

    // True when the first list is not lower than the second. Elements are compared as numbers from
    // the front, so 8 is below 83, and 3 beats 2 whatever follows. A missing last 0 does not make
    // a list lower.
    EXPECT_TRUE(k7700::compare_uint_vectors({2, 83}, {2, 83, 0}));
    EXPECT_FALSE(k7700::compare_uint_vectors({2, 8}, {2, 83}));
    EXPECT_TRUE(k7700::compare_uint_vectors({3}, {2, 99}));

    EXPECT_EQ(k7700::find_text(CString(L"hello"), L"ll"), 2);
    EXPECT_EQ(k7700::find_text(CString(L"hello"), L"x"), -1);
    EXPECT_EQ(k7700::find_text(CString(L"hello"), nullptr), -1);

    std::wstring t = L" \t value \r\n";
    k7700::trim(t, L" \t\n\r\f\v");
    EXPECT_EQ(t, L"value");
    // Text made of nothing but trimmed characters must end up empty.
    t = L" \t ";
    k7700::trim(t, L" \t\n\r\f\v");
    EXPECT_EQ(t, L"");

    EXPECT_TRUE(k7700::is_empty_text(nullptr));
    EXPECT_TRUE(k7700::is_empty_text(L""));
    EXPECT_TRUE(k7700::equal_text(L"a", L"a"));
    EXPECT_FALSE(k7700::equal_text(L"a", nullptr));
    EXPECT_TRUE(k7700::equal_text_a("a", "a"));
    EXPECT_EQ(k7700::text_with_unit(CString(L"12.5"), CString(L"mm/s")), CString(L"12.5 [mm/s]"));
}

TEST(TextConvHelperTest, FormattingIntoStringsAndBuffers)
{
    EXPECT_EQ(k7700::format_text(L"%s=%d", L"n", 5), CString(L"n=5"));
    wchar_t wide[8];
    EXPECT_EQ(k7700::format_to_buffer(wide, 8, L"%d", 12345), 5);
    EXPECT_EQ(std::wstring(wide), L"12345");
    // With a size of 8, seven characters already count as too long: the result is -1 and six of
    // them stay in front of the terminator.
    EXPECT_EQ(k7700::format_to_buffer(wide, 8, L"%d", 1234567), -1);
    EXPECT_EQ(std::wstring(wide), L"123456") << "cut to the buffer, terminated";
    char narrow[8];
    EXPECT_EQ(k7700::format_to_buffer_a(narrow, 8, "%s", "abc"), 3);
    EXPECT_EQ(std::string(narrow), "abc");
}

TEST(TextConvLinesTest, WriteAndReadUtf8Lines)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "lines.txt").wstring();
    const std::vector<const wchar_t*> lines = {L"first", L"", L"gr\u00fc\u00df \u20ac"};
    ASSERT_EQ(k7700::write_lines_utf8(path, lines), 0);
    // Each line gets a single line feed, the last one included, the empty line is kept, and the
    // file starts without a byte order mark.
    EXPECT_EQ(kr7test::read_bytes(dir / "lines.txt"), "first\n\ngr\xC3\xBC\xC3\x9F \xE2\x82\xAC\n");

    // Reading appends to the list, so the three lines follow the entry already there. The final
    // line feed does not add a fifth, empty entry.
    std::vector<CString> back{CString(L"kept")};
    ASSERT_EQ(k7700::read_lines_utf8(path, back), 0);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[1], CString(L"first"));
    EXPECT_EQ(back[2], CString(L""));
    EXPECT_EQ(back[3], CString(lines[2]));

    // The carriage return must go with the line feed, and a last line without an ending still
    // counts.
    kr7test::write_bytes(dir / "crlf.txt", "a\r\nb");
    std::vector<CString> crlf;
    ASSERT_EQ(k7700::read_lines_utf8((dir / "crlf.txt").wstring(), crlf), 0);
    EXPECT_EQ(crlf, (std::vector<CString>{CString(L"a"), CString(L"b")}));

    std::vector<CString> none;
    // A missing file is no error by default, and the list just stays as it was. With the third
    // argument set it gives 26, and a directory gives 25.
    EXPECT_EQ(k7700::read_lines_utf8((dir / "missing.txt").wstring(), none), 0);
    EXPECT_EQ(k7700::read_lines_utf8((dir / "missing.txt").wstring(), none, true), 26);
    EXPECT_EQ(k7700::read_lines_utf8(dir.path().wstring(), none, true), 25);
    EXPECT_EQ(k7700::write_lines_utf8((dir / "no" / "x.txt").wstring(), lines), 26);
}

// ---------------------------------------------------------- no-value mark

TEST(TextConvUndefTest, SentinelTests)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        double x;
        bool undef, defined, positive;
        double orZero;
    };
    // Values from FLT_MAX upwards count as undefined, infinity included, so a sentinel that went
    // through a float is still recognised. The test is one-sided: -DBL_MAX and negative infinity
    // are defined.
    const Case cases[] = {
        {DBL_MAX, true, false, false, 0.0},
        {inf, true, false, false, 0.0},
        {3.4028234663852886e38, true, false, false, 0.0},
        {-DBL_MAX, false, true, false, -DBL_MAX},
        {-inf, false, true, false, -inf},
        {0.0, false, true, false, 0.0},
        {2.5, false, true, true, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(k7700::is_undef(c.x), c.undef);
        EXPECT_EQ(k7700::is_defined(c.x), c.defined);
        EXPECT_EQ(k7700::is_defined_positive(c.x), c.positive);
        EXPECT_EQ(k7700::value_or_zero(c.x), c.orZero);
    }
    // NaN is neither undefined nor defined, so one test cannot be replaced by the negation of the
    // other. value_or_zero() still turns it into 0.
    EXPECT_FALSE(k7700::is_undef(nan));
    EXPECT_FALSE(k7700::is_defined(nan));
    EXPECT_EQ(k7700::value_or_zero(nan), 0.0);
    double x = 1.0;
    k7700::set_undef(x);
    EXPECT_EQ(x, DBL_MAX);
    EXPECT_EQ(k7700::undef_value(), DBL_MAX);
}

} // namespace
