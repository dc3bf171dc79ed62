/*
 * Checks the conversions between wide text, UTF-8 and numbered code pages, and the writing of
 * UTF-8 into fields of fixed size. Rows of MultiCase go through both forms of the multi-byte
 * conversion: the one that returns the text and the one that fills an output string and returns
 * success. The WriteUtf8Field fixture fills its buffer with '#' before each test, so a test can
 * tell bytes that WriteUtf8 wrote from bytes it left alone.
 */
#include "text/textencoding.h"

#include "platform/sys/codepage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

// Failure messages show the text.
static void PrintTo(const CString& s, std::ostream* os)
{
    *os << ::testing::PrintToString(s.str());
}

namespace
{

// A label for a table row that is safe inside a test name: letters, digits
// and a few signs as they are, blanks as '_', any other byte as xHH.
std::string label(std::string_view bytes)
{
    std::string out;
    for (char ch : bytes) {
        // isalnum is undefined for a negative char, and %02X would show one sign-extended, so the
        // byte is widened without its sign.
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ') {
            out += '_';
        } else if (b < 0x80 && (std::isalnum(b) || std::strchr(".-,()+", b))) {
            out += ch;
        } else {
            char code[8];
            std::snprintf(code, sizeof(code), "x%02X", b);
            out += code;
        }
    }
    return out;
}

// The literal is split before the last letter because 'e' is a hex digit and would otherwise be
// read as part of the \x9F escape.
const char kGruesseUtf8[] = "Gr\xC3\xBC\xC3\x9F"
                            "e";

TEST(TextEncoding, Utf8RoundTrip)
{
    EXPECT_EQ(FromUtf8(kGruesseUtf8), L"Grüße");
    EXPECT_EQ(ToUtf8(L"Grüße"), kGruesseUtf8);
    EXPECT_EQ(FromUtf8(std::string(kGruesseUtf8)), L"Grüße");
    EXPECT_EQ(ToUtf8(std::wstring(L"Grüße")), kGruesseUtf8);
    EXPECT_EQ(ToUtf8(CString(L"µ°")), "\xC2\xB5\xC2\xB0");
}

TEST(TextEncoding, ViewFormsStopAtTheFirstNul)
{
    // The explicit length 5 puts the NUL and "cd" into the string; without it the constructor
    // would stop at the NUL by itself and the check would prove nothing.
    EXPECT_EQ(FromUtf8(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(ToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
}

struct MultiCase {
    const char* source;
    unsigned code_page;
    const wchar_t* wide;
};

void PrintTo(const MultiCase& c, std::ostream* os)
{
    *os << "cp" << c.code_page << "_" << label(c.source);
}

class TextEncodingMultiToWide : public ::testing::TestWithParam<MultiCase>
{
};

TEST_P(TextEncodingMultiToWide, ConvertsWithTheCodePage)
{
    const MultiCase& c = GetParam();
    EXPECT_EQ(MultiToWide(c.source, c.code_page), c.wide);
    CString out(L"old");
    EXPECT_TRUE(MultiToWideInto(c.source, c.code_page, out));
    EXPECT_EQ(out, c.wide);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextEncodingMultiToWide,
                         ::testing::Values(MultiCase{"\xC3\xBC", 0, L"ü"}, // code page 0 reads UTF-8
                                           MultiCase{"\xC3\xBC", 65001, L"ü"},
                                           MultiCase{"\xC3\xBC", 1252,
                                                     L"Ã¼"}, // each byte one Windows-1252 character
                                           MultiCase{"\xB5\xB0", 1250, L"µ°"},
                                           MultiCase{"a\xFF"
                                                     "b",
                                                     0, L"a\uFFFDb"},     // a bad byte does not fail the text
                                           MultiCase{"\xB5", 4242, L"µ"}, // unknown code page: the ANSI one
                                           MultiCase{"", 0, L""}, MultiCase{"", 1252, L""}));

TEST(TextEncoding, NullSourceFailsAndLeavesOutAlone)
{
    CString wide(L"kept");
    EXPECT_FALSE(MultiToWideInto(nullptr, 0, wide));
    EXPECT_EQ(wide, L"kept");
    EXPECT_EQ(MultiToWide(nullptr, 0), L"");

    std::string narrow = "kept";
    EXPECT_FALSE(WideToMultiInto(nullptr, 0, narrow));
    EXPECT_EQ(narrow, "kept");
    EXPECT_EQ(WideToMulti(nullptr, 1252), "");
    EXPECT_EQ(FromUtf8(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(ToUtf8(static_cast<const wchar_t*>(nullptr)), "");
}

TEST(TextEncoding, WideToMulti)
{
    EXPECT_EQ(WideToMulti(L"µ°", 1252), "\xB5\xB0");
    EXPECT_EQ(WideToMulti(L"µ°", 0), "\xC2\xB5\xC2\xB0");
    EXPECT_EQ(WideToMulti(L"a\u4E2D", 1252), "a?");
    EXPECT_EQ(WideToMulti(L"µ", 4242), "\xB5"); // unknown code page: the ANSI one
    std::string out = "old";
    // Empty input counts as success and clears the output, unlike a null source, which returns
    // false and leaves it as it was.
    EXPECT_TRUE(WideToMultiInto(L"", 65001, out));
    EXPECT_EQ(out, "");
}

TEST(TextEncoding, WideToWideCopies)
{
    EXPECT_EQ(WideToWide(L"abc", 1252), L"abc");
    EXPECT_EQ(WideToWide(nullptr, 0), L"");
    CString out(L"old");
    EXPECT_TRUE(WideToWideInto(L"new", 0, out));
    EXPECT_EQ(out, L"new");
    // Here a null source does succeed and empties the output, the opposite of MultiToWideInto and
    // WideToMultiInto.
    EXPECT_TRUE(WideToWideInto(nullptr, 0, out));
    EXPECT_EQ(out, L"");
}

// A fixed name field as in the stored sensor record.
class WriteUtf8Field : public ::testing::Test
{
  protected:
    void SetUp() override { std::memset(field, '#', sizeof(field)); }
    std::string stored() const { return std::string(field, strnlen(field, sizeof(field))); }
    bool terminated() const { return std::memchr(field, '\0', kFieldSize) != nullptr; }

    static constexpr int kFieldSize = 128;
    // The eight spare bytes lie past the size given to WriteUtf8, so an overrun by a few bytes
    // hits memory the fixture owns and shows as a missing '#'.
    char field[kFieldSize + 8];
};

TEST_F(WriteUtf8Field, ShortTextIsStoredWhole)
{
    WriteUtf8(L"Sensor µ1", field, kFieldSize);
    EXPECT_EQ(stored(), "Sensor \xC2\xB5"
                        "1");
    // Seven bytes for "Sensor ", two for "µ" and one for "1" put the terminator at index 10, so 11
    // is the first untouched byte.
    EXPECT_EQ(field[11], '#') << "bytes after the terminator are left alone";
}

TEST_F(WriteUtf8Field, LongAsciiTextKeepsSizeLessOneBytes)
{
    WriteUtf8(std::wstring(200, L'a').c_str(), field, kFieldSize);
    EXPECT_EQ(stored(), std::string(127, 'a'));
    EXPECT_EQ(field[kFieldSize], '#') << "wrote past the field";
}

TEST_F(WriteUtf8Field, CutFallsOnACharacterBoundary)
{
    // 100 × "ü" is 200 bytes of UTF-8; byte 127 would split a character.
    WriteUtf8(std::wstring(100, L'ü').c_str(), field, kFieldSize);
    ASSERT_TRUE(terminated());
    const std::string s = stored();
    // Of 128 bytes one goes to the terminator; the other 127 hold 63 whole two-byte characters,
    // 126 bytes.
    EXPECT_EQ(s.size(), 126u);
    EXPECT_EQ(FromUtf8(s.c_str()), std::wstring(63, L'ü'));

    // A four-byte character that does not fit whole is left out whole.
    WriteUtf8(L"ab\U0001F600", field, 5);
    EXPECT_EQ(stored(), "ab");
    // Size 5 leaves four text bytes, two of them taken by "ab"; size 7 leaves six, just enough for
    // the four-byte character too.
    WriteUtf8(L"ab\U0001F600", field, 7);
    EXPECT_EQ(stored(), "ab\xF0\x9F\x98\x80");
}

TEST_F(WriteUtf8Field, TinyFields)
{
    WriteUtf8(L"abc", field, 0);
    EXPECT_EQ(field[0], '#') << "a size of 0 writes nothing";
    WriteUtf8(L"abc", field, 1);
    EXPECT_EQ(field[0], '\0');
    EXPECT_EQ(field[1], '#');
    // One byte remains beside the terminator, too few for the two bytes of "ü", so the text is
    // empty.
    WriteUtf8(L"ü", field, 2);
    EXPECT_EQ(field[0], '\0');
}

TEST(TextEncoding, AppendSpaceIfNotEmpty)
{
    CString empty;
    AppendSpaceIfNotEmpty(empty);
    EXPECT_EQ(empty, L"");
    CString ac(L"AC");
    AppendSpaceIfNotEmpty(ac);
    EXPECT_EQ(ac, L"AC ");
}

} // namespace
