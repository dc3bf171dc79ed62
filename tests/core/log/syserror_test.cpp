/*
 * Covers the texts for system error codes and the small string helpers declared beside them. The
 * error part compares the functions with each other and with the platform layer, since the wording
 * belongs to the system; the helpers are checked through tables of input and expected output, with
 * empty strings and out-of-range counts among them.
 */
#include "core/log/syserror.h"

#include "platform/sys/winerror.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(SysErrorText, SystemMessagesWithoutLineEnd)
{
    const std::wstring missing = GetWinErrorText(sys::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, sys::system_error_text(sys::ERROR_FILE_NOT_FOUND));
    ASSERT_FALSE(missing.empty());
    // The last character is neither a blank nor a line end, so the text can be put inside a longer
    // line.
    EXPECT_EQ(std::wstring(L" \t\r\n").find(missing.back()), std::wstring::npos);
    EXPECT_EQ(FormatSystemMessage(sys::ERROR_FILE_NOT_FOUND), missing);

    // An unknown code gives an empty text, not a substitute message.
    EXPECT_EQ(GetWinErrorText(0xDEADBEEFu), L"");

    sys::SetLastError(sys::ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetLastErrorText(), GetWinErrorText(sys::ERROR_ACCESS_DENIED));
    EXPECT_FALSE(GetLastErrorText().empty());
    // No last error is no cause: not the text that says it succeeded.
    sys::SetLastError(sys::ERROR_SUCCESS);
    EXPECT_EQ(GetLastErrorText(), L"");
}

TEST(SysErrorText, ReplaceNewlines)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    // A carriage return is removed and a line feed becomes one space, so CR LF gives a single
    // space and "\r\r" gives nothing.
    for (const Case& c : {Case{L"one\r\ntwo", L"one two"}, Case{L"a\nb\n", L"a b "}, Case{L"\r\r", L""},
                          Case{L"plain", L"plain"}, Case{L"", L""}}) {
        EXPECT_EQ(ReplaceNewlines(c.in), c.out);
    }
}

TEST(SysErrorText, UppercasePrefix)
{
    struct Case {
        const wchar_t* in;
        int n;
        const wchar_t* out;
    };
    // The count is limited to the length of the text, and zero or a negative count changes
    // nothing. Letters outside ASCII are raised too.
    for (const Case& c : {Case{L"value", 1, L"Value"}, Case{L"abc", 2, L"ABc"}, Case{L"ab", 10, L"AB"},
                          Case{L"\u00e4rger", 1, L"\u00c4rger"}, Case{L"abc", 0, L"abc"},
                          Case{L"abc", -1, L"abc"}, Case{L"", 1, L""}}) {
        std::wstring text = c.in;
        UppercasePrefix(text, c.n);
        EXPECT_EQ(text, c.out);
    }
}

TEST(SysErrorText, CutAtFirstDotAndUnderscore)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* dot;
        const wchar_t* underscore;
    };
    // A separator in first place does not cut, since nothing would be left: ".hidden" and "_x"
    // stay whole.
    for (const Case& c : {Case{L"name.ext", L"name", L"name.ext"}, Case{L"a.b.c", L"a", L"a.b.c"},
                          Case{L".hidden", L".hidden", L".hidden"}, Case{L"plain", L"plain", L"plain"},
                          Case{L"english_us.lng", L"english_us", L"english"}, Case{L"_x.y", L"_x", L"_x.y"},
                          Case{L"", L"", L""}}) {
        std::wstring text = c.in;
        CutAtFirstDot(text);
        EXPECT_EQ(text, c.dot);
        // The first cut worked in place, so the text is set again.
        text = c.in;
        CutAtFirstUnderscore(text);
        EXPECT_EQ(text, c.underscore);
    }
    // The language set-up applies both, dot first.
    std::wstring file = L"german_de.lng";
    CutAtFirstDot(file);
    CutAtFirstUnderscore(file);
    EXPECT_EQ(file, L"german");
}

TEST(SysErrorText, NthToken)
{
    struct Case {
        const char* text;
        const char* delimiters;
        int index;
        const char* token;
    };
    // Tokens count from 0. A run of delimiters acts as one and leading ones are skipped, so "a,,b"
    // has "b" at index 1. An index past the end or below zero gives an empty token.
    for (const Case& c : {Case{"Jan 05 2024", " ", 2, "2024"}, Case{"Jan 05 2024", " ", 3, ""},
                          Case{"Jan  05  2024", " ", 2, "2024"}, Case{"  Jan 05", " ", 0, "Jan"},
                          Case{"a,b;c", ",;", 1, "b"}, Case{"a,,b", ",", 1, "b"}, Case{"", " ", 0, ""},
                          Case{"   ", " ", 0, ""}, Case{"a b", " ", -1, ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NthToken(c.text, c.delimiters, c.index), c.token);
    }
}

} // namespace
