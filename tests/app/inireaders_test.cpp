// Typed reads of settings files: colours, integers, bounded integers,
// booleans and texts, each falling back to its default.

#include "app/inireaders.h"

#include <gtest/gtest.h>

namespace
{

// Builds a fresh profile holding one entry, S/k, so no case sees another's value.
sys::ProfileFile file_with(const std::wstring& value)
{
    sys::ProfileFile f;
    f.Set(L"S", L"k", value);
    return f;
}

TEST(IniReaders, ColoursNeedThreeComponentsUpTo255)
{
    // Differs from every valid result in the table, so a rejected text can't be mistaken for a
    // parsed one.
    const uint32_t def = 0x123456;
    // The first component lands in the low byte: 10;20;30 is 0A, 14, 1E in hex, hence 0x1E140A.
    // One trailing semicolon is accepted.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"10;20;30", 0x1E140A}, {L"255;0;255", 0xFF00FF}, {L"10;20;300", def}, {L"1;2", def},
        {L"a;b;c", def},         {L"-1;0;0", def},         {L"", def},          {L"1;2;3;", 0x030201},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IniReadColour(file_with(text), L"S", L"k", def), expected) << std::wstring(text).size();
    EXPECT_EQ(IniReadColour(sys::ProfileFile{}, L"S", L"k", def), def);

    sys::ProfileFile f;
    IniWriteColour(f, L"S", L"c", 0x1E140A);
    EXPECT_EQ(f.Get(L"S", L"c"), L"10;20;30");
}

TEST(IniReaders, IntegersBooleansAndTexts)
{
    EXPECT_EQ(IniReadInt(file_with(L" -12"), L"S", L"k", 5), -12);
    EXPECT_EQ(IniReadInt(file_with(L"x"), L"S", L"k", 5), 5);
    // With default 1 and limit 3, "3" and "-1" give 0 rather than the default; the limit itself is
    // excluded.
    const std::pair<const wchar_t*, int> bounded[] = {{L"0", 0}, {L"2", 2}, {L"3", 0}, {L"-1", 0}};
    for (const auto& [text, expected] : bounded)
        EXPECT_EQ(IniReadBoundedInt(file_with(text), L"S", L"k", 1, 3), expected);
    // The default is true, so "no" and "1" come out true as unrecognised words, while "off" and
    // "False" are really parsed.
    const std::pair<const wchar_t*, bool> flags[] = {{L"On", true},     {L"TRUE", true}, {L"off", false},
                                                     {L"False", false}, {L"no", true},   {L"1", true}};
    for (const auto& [text, expected] : flags)
        EXPECT_EQ(IniReadBool(file_with(text), L"S", L"k", true), expected);
    EXPECT_EQ(IniReadText(file_with(L"abc"), L"S", L"k", L"d"), L"abc");
    EXPECT_EQ(IniReadText(file_with(L""), L"S", L"k", L"d"), L"d");
}

} // namespace
