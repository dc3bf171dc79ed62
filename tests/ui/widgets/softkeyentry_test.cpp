// What a key shows and what a typing key types.

#include "ui/widgets/softkeyentry.h"

#include "text/langtexts.h"

#include <gtest/gtest.h>

namespace
{

// The characters a key types on successive presses.
std::wstring presses(const AlphabetKey& key)
{
    return key.characters.str();
}

TEST(AlphabetKey, DefaultTextsMakeTelephoneKeys)
{
    AlphabetKey two;
    two.SetLower(CString(lang::alphabet_text(2)), nullptr);
    EXPECT_EQ(two.code, 2);
    EXPECT_EQ(two.text, CString(L"2\nabc"));
    EXPECT_EQ(presses(two), L"abc2");
    EXPECT_EQ(two.length, 4);

    AlphabetKey upper;
    upper.SetUpper(CString(lang::alphabet_text(2)), nullptr);
    EXPECT_EQ(upper.text, CString(L"2\nABC"));
    EXPECT_EQ(presses(upper), L"ABC2");

    AlphabetKey one;
    one.SetLower(CString(lang::alphabet_text(1)), nullptr);
    EXPECT_EQ(presses(one), L" 1");
    EXPECT_EQ(one.text, CString(L"1\nspace"));
}

// A translation that does not give three parts keeps what the key held and
// only turns it into the bank's case.
TEST(AlphabetKey, AMalformedTextKeepsTheKeyInTheBanksCase)
{
    for (const wchar_t* malformed : {L"2@xyz", L"2@x@y@z", L""}) {
        SCOPED_TRACE(testing::Message() << CString(malformed).str().size());
        AlphabetKey key;
        key.SetLower(L"2@abc2@abc", nullptr);
        key.SetUpper(malformed, nullptr);
        EXPECT_EQ(key.code, 2);
        EXPECT_EQ(key.text, CString(L"2\nABC"));
        EXPECT_EQ(presses(key), L"ABC2");
    }
}

TEST(AlphabetKey, NumberKeyShowsTheDigitAndTypesItsExtras)
{
    const AlphabetKey zero = AlphabetKey::NumberKey(0, L".-e");
    EXPECT_EQ(zero.code, 0);
    EXPECT_EQ(zero.text, CString(L"0"));
    EXPECT_EQ(zero.caption, CString(L".-e"));
    EXPECT_EQ(presses(zero), L"0.-e");
    EXPECT_EQ(zero.length, 4);
}

TEST(AlphabetKey, ParsingNeedsExactlyThreeParts)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* excluded;
        int code;
        const wchar_t* shown;
        const wchar_t* types;
    };
    const Case cases[] = {
        {L"5@jkl5@jkl", nullptr, 5, L"5\njkl", L"jkl5"},
        {L"5@jkl5@", nullptr, 0, L"", L""},                // two parts: unchanged
        {L"5@@jkl5@@jkl", nullptr, 5, L"5\njkl", L"jkl5"}, // empty parts skipped
        {L"5@jk@l5@jkl", nullptr, 0, L"", L""},            // four parts
        {L"5@jkl5@jkl", L"k", 5, L"5\njl", L"jl5"},        // excluded before the split
        {L"5@jkl5@jkl", L"@", 0, L"", L""},                // "@" excluded merges the parts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.text).str().size());
        AlphabetKey key;
        key.Parse(c.text, c.excluded);
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(key.text.str(), c.shown);
        EXPECT_EQ(presses(key), c.types);
        EXPECT_EQ(key.length, key.characters.GetLength());
        EXPECT_TRUE(key.caption.IsEmpty());
    }
}

TEST(SoftKeyEntry, ShowsTheReferencedTextAndComparesEveryField)
{
    SoftKeyEntry a;
    EXPECT_EQ(a.repeat, 1);
    EXPECT_EQ(a.enabled, 0);
    a.text = L"own";
    EXPECT_EQ(a.DisplayText(), CString(L"own"));
    CString language = L"language";
    a.textRef = &language;
    EXPECT_EQ(a.DisplayText(), CString(L"language"));
    language = L"changed";
    EXPECT_EQ(a.DisplayText(), CString(L"changed"));

    SoftKeyEntry b = a;
    EXPECT_EQ(a, b);
    CString sameContent = language;
    b.textRef = &sameContent; // the reference compares by identity
    EXPECT_FALSE(a == b);
    b = a;
    b.caption = L"x";
    EXPECT_FALSE(a == b);
    b = a;
    b.text = L"own"; // same content, another string
    EXPECT_EQ(a, b);
}

} // namespace
