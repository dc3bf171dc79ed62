/*
 * Checks the conversions between byte strings in a given code page and wide strings, in both
 * directions, along with UTF-8 and UTF-16LE. Tables of rows drive the round trips and the
 * malformed UTF-8 cases, while single tests cover the remaining edges. Two behaviours are kept
 * apart: the try_ calls fail and leave their output alone, whereas the plain calls put in a
 * replacement character or a question mark. The ANSI code page is a shared setting, so a test that
 * changes it must put 1252 back, as a table row for code page 0 relies on it. The wide strings
 * take wchar_t to be 32 bits, one element per character.
 */
#include "platform/sys/codepage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

// A label for a table row that is safe inside a test name: letters, digits
// and a few signs as they are, blanks as '_', any other byte as xHH.
std::string label(std::string_view bytes)
{
    std::string out;
    for (char ch : bytes) {
        // A plain char may be negative for bytes from 0x80 up, which isalnum does not accept and
        // which %02X would print with extra leading digits.
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ') {
            out += '_';
        } else if (b < 0x80 && (std::isalnum(b) || std::strchr(".-,()+", b))) {
            out += ch;
        } else {
            char code[8];
            // A byte such as 0xB5 becomes xB5, so "5\xB5m" is labelled 5xB5m.
            std::snprintf(code, sizeof(code), "x%02X", b);
            out += code;
        }
    }
    return out;
}

// A row must be lossless both ways, so its text may use only characters that its code page can
// encode.
struct RoundTrip {
    unsigned code_page;
    std::string bytes;
    std::wstring wide;
};

// GoogleTest finds this overload through the type's namespace and prints a row with it, for
// example cp1250_xB3xF3xBF.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << "cp" << c.code_page << "_" << label(c.bytes);
}

class CodepageRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(CodepageRoundTrip, DecodesAndEncodesBack)
{
    const RoundTrip& c = GetParam();
    EXPECT_EQ(sys::multibyte_to_wide(c.code_page, c.bytes), c.wide);
    EXPECT_EQ(sys::wide_to_multibyte(c.code_page, c.wide), c.bytes);
}

// Some literals are split after a hex escape because the escape would otherwise swallow a
// following letter such as C as another digit.
INSTANTIATE_TEST_SUITE_P(CodePages, CodepageRoundTrip,
                         ::testing::Values(RoundTrip{1252,
                                                     "5\xB5m 20\xB0"
                                                     "C",
                                                     L"5µm 20°C"},
                                           RoundTrip{1252, "\x80 \xE4\xF6\xFC\xDF", L"€ äöüß"},
                                           RoundTrip{1250,
                                                     "5\xB5m 20\xB0"
                                                     "C",
                                                     L"5µm 20°C"},
                                           RoundTrip{1250, "\xB3\xF3\xBF", L"łóż"},
                                           RoundTrip{1251, "\xC0\xE1", L"Аб"},
                                           RoundTrip{65001,
                                                     "5\xC2\xB5m 20\xC2\xB0"
                                                     "C",
                                                     L"5µm 20°C"},
                                           RoundTrip{65001, "\xF0\x9F\x98\x80", L"\U0001F600"},
                                           RoundTrip{0, "\xB5\xB0", L"µ°"}, // the ANSI code page: 1252
                                           RoundTrip{1252, "", L""}));

// These rows go one way only, since the replacement character does not encode back to the broken
// bytes.
struct BadUtf8 {
    std::string bytes;
    std::wstring wide;
};

void PrintTo(const BadUtf8& c, std::ostream* os)
{
    *os << label(c.bytes);
}

class CodepageBadUtf8 : public ::testing::TestWithParam<BadUtf8>
{
};

TEST_P(CodepageBadUtf8, BecomesReplacementCharacter)
{
    EXPECT_EQ(sys::utf8_to_wide(GetParam().bytes), GetParam().wide);
    EXPECT_EQ(sys::multibyte_to_wide(sys::CP_UTF8, GetParam().bytes), GetParam().wide);
    // Preset so that the check below can show that a failed strict conversion leaves the output
    // untouched.
    std::wstring strict = L"kept";
    EXPECT_FALSE(sys::try_utf8_to_wide(GetParam().bytes, strict));
    EXPECT_EQ(strict, L"kept");
}

TEST(Codepage, StrictUtf8TakesWellFormedText)
{
    // The old text must be replaced completely, even when the input is empty.
    std::wstring out = L"old";
    EXPECT_TRUE(sys::try_utf8_to_wide("5\xC2\xB5m \xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, L"5\u00B5m \U0001F600");
    EXPECT_TRUE(sys::try_utf8_to_wide("", out));
    EXPECT_EQ(out, L"");
}

// The number of replacement characters matters. E2 82 is a proper start of a three-byte character,
// so the cut sequence gives one. A0 cannot follow ED, nor 90 follow F4, so there each byte counts
// as an error of its own: three and four.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CodepageBadUtf8,
    ::testing::Values(BadUtf8{"a\xFF"
                              "b",
                              L"a\uFFFDb"},         // never a UTF-8 byte
                      BadUtf8{"\xB5", L"\uFFFD"},   // a lone continuation byte
                      BadUtf8{"x\xC3", L"x\uFFFD"}, // cut at the end
                      BadUtf8{"\xE2\x82"
                              "A",
                              L"\uFFFDA"},                            // cut before a new character
                      BadUtf8{"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong form
                      BadUtf8{"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
                      BadUtf8{"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"})); // above U+10FFFF

TEST(Codepage, UnencodableCharactersBecomeQuestionMarks)
{
    // A character above U+FFFF costs one question mark, not one for each surrogate half.
    EXPECT_EQ(sys::wide_to_multibyte(1252, L"a\u4E2Db\U0001F600c"), "a?b?c");
    EXPECT_EQ(sys::wide_to_multibyte(1250, L"ł€ß"), "\xB3\x80\xDF");
    EXPECT_EQ(sys::wide_to_multibyte(1250, L"ñ"), "?");
}

TEST(Codepage, UndecodableBytesBecomeReplacementCharacter)
{
    // 0x81 has no character in Windows-1252.
    EXPECT_EQ(sys::multibyte_to_wide(1252, "a\x81"
                                           "b"),
              L"a\uFFFDb");
}

TEST(Codepage, WideToUtf8HandlesSurrogatesInWideText)
{
    // The halves are stored as two separate wide elements, which the encoder must join into
    // U+1F600 rather than encode one by one.
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(sys::wide_to_utf8(pair), "\xF0\x9F\x98\x80");
    const std::wstring lone = {L'a', wchar_t(0xDC00), L'b'};
    EXPECT_EQ(sys::wide_to_utf8(lone), "a\xEF\xBF\xBD"
                                       "b");
    // 0x110000 is one past the last Unicode code point, so it is replaced just like the lone
    // surrogate.
    EXPECT_EQ(sys::wide_to_utf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
}

TEST(Codepage, Utf16LeCarriesCharactersAboveBmpAsPairs)
{
    const std::wstring text = L"A\u00B5\U0001F600";
    const std::string bytes = sys::wide_to_utf16le(text);
    // The length is given because the bytes contain zeros, at which a plain literal would end. For
    // U+1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits 0x3D give D83D and its lower
    // ten 0x200 give DE00, each stored low byte first.
    EXPECT_EQ(bytes, std::string("A\x00\xB5\x00\x3D\xD8\x00\xDE", 8));
    // One unit each for A and the micro sign plus two for the pair make 4, hence 8 bytes.
    EXPECT_EQ(sys::utf16_length(text), 4u);
    EXPECT_EQ(sys::utf16_length(L"\U0001F600"), 2u);
    EXPECT_EQ(sys::utf16_length(text) * 2, bytes.size());
    EXPECT_EQ(sys::utf16le_to_wide(bytes), text);
}

TEST(Codepage, Utf16LeUnpairedSurrogatesAndOddByte)
{
    // A high surrogate followed by 'A', a lone low surrogate, then a stray byte.
    const std::string bytes("\x3D\xD8"
                            "A\x00"
                            "\x00\xDC"
                            "\x41",
                            7);
    // The A after the unpaired high surrogate is kept and not swallowed with it. The seventh byte
    // is half a unit and adds nothing to the result.
    EXPECT_EQ(sys::utf16le_to_wide(bytes), L"\uFFFDA\uFFFD");
}

TEST(Codepage, UnknownCodePageIsReported)
{
    std::wstring wide = L"kept";
    EXPECT_FALSE(sys::try_multibyte_to_wide(4242, "abc", wide));
    EXPECT_EQ(wide, L"kept");
    std::string narrow = "kept";
    EXPECT_FALSE(sys::try_wide_to_multibyte(4242, L"abc", narrow));
    EXPECT_EQ(narrow, "kept");
    // The plain call has no way to report failure and returns an empty string instead.
    EXPECT_EQ(sys::multibyte_to_wide(4242, "abc"), L"");
    EXPECT_FALSE(sys::is_valid_code_page(4242));
    EXPECT_TRUE(sys::is_valid_code_page(1252));
    EXPECT_TRUE(sys::is_valid_code_page(sys::CP_UTF8));
}

class AnsiCodePage : public ::testing::Test
{
  protected:
    // Runs even after a failed assertion, so a changed setting does not leak into later tests.
    void TearDown() override { sys::set_ansi_code_page(1252); }
};

TEST_F(AnsiCodePage, CodePageZeroFollowsTheSetting)
{
    EXPECT_EQ(sys::ansi_code_page(), 1252u);
    // Byte 0xB3 is a different character in 1252 and 1250, so decoding it shows which page is in
    // force.
    EXPECT_EQ(sys::multibyte_to_wide(sys::CP_ACP, "\xB3"), L"³");
    sys::set_ansi_code_page(1250);
    EXPECT_EQ(sys::ansi_code_page(), 1250u);
    EXPECT_EQ(sys::multibyte_to_wide(sys::CP_ACP, "\xB3"), L"ł");
    EXPECT_EQ(sys::wide_to_multibyte(sys::CP_ACP, L"ł"), "\xB3");
    // Setting 0 does not store 0; it brings the default 1252 back.
    sys::set_ansi_code_page(0);
    EXPECT_EQ(sys::ansi_code_page(), 1252u);
}

TEST(Codepage, ConcurrentConversionsStayCorrect)
{
    std::vector<std::thread> threads;
    // Sized before any thread starts and with one slot per thread, so counting needs no lock; the
    // slots are read only after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            // Odd threads use 1250 and even ones 1252, so conversions for both pages overlap, and
            // each text holds characters the other page lacks or places differently.
            const unsigned cp = t % 2 ? 1250 : 1252;
            const std::wstring wide = t % 2 ? L"łóż µ° abc" : L"€ äöü µ° abc";
            for (int i = 0; i < 300; ++i) {
                const std::string bytes = sys::wide_to_multibyte(cp, wide);
                if (sys::multibyte_to_wide(cp, bytes) != wide)
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
