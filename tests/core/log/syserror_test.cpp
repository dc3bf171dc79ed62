#include "core/log/syserror.h"

#include "platform/sys/winerror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(SysErrorText, SystemMessagesWithoutLineEnd)
{
    const std::wstring missing = GetWinErrorText(sys::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, sys::system_error_text(sys::ERROR_FILE_NOT_FOUND));
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(std::wstring(L" \t\r\n").find(missing.back()), std::wstring::npos);
    EXPECT_EQ(FormatSystemMessage(sys::ERROR_FILE_NOT_FOUND), missing);

    EXPECT_EQ(GetWinErrorText(0xDEADBEEFu), L"");

    sys::SetLastError(sys::ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetLastErrorText(), GetWinErrorText(sys::ERROR_ACCESS_DENIED));
    EXPECT_FALSE(GetLastErrorText().empty());
}

TEST(SysErrorText, ReplaceNewlines)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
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
    for (const Case& c : {Case{L"name.ext", L"name", L"name.ext"}, Case{L"a.b.c", L"a", L"a.b.c"},
                          Case{L".hidden", L".hidden", L".hidden"}, Case{L"plain", L"plain", L"plain"},
                          Case{L"english_us.lng", L"english_us", L"english"}, Case{L"_x.y", L"_x", L"_x.y"},
                          Case{L"", L"", L""}}) {
        std::wstring text = c.in;
        CutAtFirstDot(text);
        EXPECT_EQ(text, c.dot);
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
    for (const Case& c : {Case{"Jan 05 2024", " ", 2, "2024"}, Case{"Jan 05 2024", " ", 3, ""},
                          Case{"Jan  05  2024", " ", 2, "2024"}, Case{"  Jan 05", " ", 0, "Jan"},
                          Case{"a,b;c", ",;", 1, "b"}, Case{"a,,b", ",", 1, "b"}, Case{"", " ", 0, ""},
                          Case{"   ", " ", 0, ""}, Case{"a b", " ", -1, ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NthToken(c.text, c.delimiters, c.index), c.token);
    }
}

TEST(SysErrorText, BearingDatabaseErrors)
{
    struct Case {
        int32_t code;
        const wchar_t* text;
    };
    for (const Case& c :
         {Case{0, L"Unknown error in bearing database"}, Case{1, L"Bearing database could not be found"},
          Case{4, L"Unvalid bearing database file"}, Case{5, L"Uncompatible bearing database file"},
          Case{8, L"Verification error (reading)"}, Case{9, L"Unknown error in bearing database"},
          Case{-1, L"Unknown error in bearing database"}}) {
        EXPECT_EQ(BearingDbErrorText(c.code), c.text) << c.code;
    }
}

TEST(SysErrorText, LanguageTextsNameTheirPlace)
{
    int bearing = 0;
    int error = 0;
    for (const auto& t : SysErrorLanguageTexts()) {
        bearing += std::wstring(t.section) == L"BearingDatabaseError";
        error += std::wstring(t.section) == L"Error";
    }
    EXPECT_EQ(bearing, 9);
    EXPECT_EQ(error, 11);
}

TEST(SysErrorText, MeasStatusTexts)
{
    struct Add {
        uint32_t bits;
        uint8_t channel;
    };
    struct Case {
        const char* name;
        std::vector<Add> adds;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"nothing", {}, L""},
        {"icp channels", {{4, 0}, {8, 2}}, L"ICP error 1, 3"},
        {"stream wins", {{4, 0}, {8, 2}, {0x8000, 1}}, L"Stream error"},
        {"end of record before icp", {{0x10000, 0}, {32, 1}}, L"End of Record"},
        {"icp before overload", {{1, 0}, {0x4000000, 5}}, L"ICP error 6"},
        {"overload channels", {{1, 0}, {16, 3}, {0x2000000, 0}}, L"overload 1, 4, 1"},
        {"both kinds in one add", {{4 | 2, 7}}, L"ICP error 8"},
        {"low speed", {{0x80 | 0x100, 0}}, L"Low speed"},
        {"high speed", {{0x100 | 0x200, 0}}, L"High speed"},
        {"unstable line frequency", {{0x4000 | 0x200, 0}}, L"Unstable line frequency"},
        {"unstable amplitude", {{0x200 | 0x400, 0}}, L"Unstable amplitude"},
        {"unstable phase", {{0x400 | 0x800, 0}}, L"Unstable phase"},
        {"unstable speed", {{0x800 | 0x1000, 0}}, L"Unstable speed"},
        {"line frequency error", {{0x1000, 0}}, L"Line frequency error"},
        {"unknown bits", {{0x40, 0}}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasStatus status;
        for (const Add& a : c.adds)
            status.Add(a.bits, a.channel);
        EXPECT_EQ(status.GetText(), c.text);
    }

    MeasStatus both;
    both.Add(4 | 2, 7);
    EXPECT_EQ(both.status, 6u);
    EXPECT_EQ(both.icpChannels, std::vector<uint8_t>{7});
    EXPECT_EQ(both.overloadChannels, std::vector<uint8_t>{7});
}

} // namespace
