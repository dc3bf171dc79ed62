/*
 * Pins down what CString's methods return for normal input and at the edges: negative or oversized
 * positions, empty text, empty search text, and arguments that point into the string being
 * changed. Most of it is table driven: a struct holds one row, a PrintTo overload names that row
 * in messages, an empty fixture class carries it, and a TEST_P body runs once for each row listed.
 * Plain TESTs cover call sequences and state that do not fit a row, such as buffers or the process
 * locale. That locale is the one thing shared between tests, so the case mapping tests put it
 * back.
 */
#include "platform/sys/cstring.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Failure messages show the text.
static void PrintTo(const CString& s, std::ostream* os)
{
    *os << ::testing::PrintToString(s.str());
}

namespace
{

// A label for a table row that is safe inside a test name: letters, digits
// and a few signs as they are, blanks as '_', anything else as U+XXXX.
std::string label(std::wstring_view text)
{
    std::string out;
    // The range check stands before isalnum because that function is defined only for EOF and
    // values that fit an unsigned char. An ä therefore goes straight to the last branch and
    // becomes U+00E4.
    for (wchar_t c : text) {
        if (c == L' ') {
            out += '_';
        } else if (c < 0x80 && (std::isalnum(static_cast<int>(c)) || std::wcschr(L".-,()+", c))) {
            out += static_cast<char>(c);
        } else {
            // Sixteen bytes are enough for a 32-bit wchar_t: "U+", up to eight hex digits and the
            // terminator make 11. Short codes are padded to four digits, so a tab gives U+0009.
            char code[16];
            std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

// --- Tokenize -------------------------------------------------------------

struct TokenizeCase {
    const wchar_t* text;
    // A set of single separators, not one separator text: L"; " splits at a semicolon and at a
    // blank alike.
    const wchar_t* delims;
    std::vector<std::wstring> tokens;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as the struct. Without it a failing row would be shown as raw bytes.
void PrintTo(const TokenizeCase& c, std::ostream* os)
{
    *os << label(c.text) << "_by_" << label(c.delims);
}

class CStringTokenize : public ::testing::TestWithParam<TokenizeCase>
{
};

// Tokenize keeps its place in pos between calls. The last token still comes back with a pos other
// than -1; only the call after it reports the end, so "a,b,c" takes four calls for three tokens.
TEST_P(CStringTokenize, WalksTokensThenEndsWithMinusOne)
{
    const TokenizeCase& c = GetParam();
    const CString text(c.text);
    std::vector<std::wstring> tokens;
    int pos = 0;
    // The bound turns a Tokenize that never reports the end into a failed check on pos below
    // instead of an endless loop. Rows must therefore have fewer than 20 tokens.
    for (int guard = 0; guard < 20; ++guard) {
        const CString token = text.Tokenize(c.delims, pos);
        // The end is recognised by pos and not by an empty token, and it has to be tested before
        // the push, or the empty closing result would be counted as a token.
        if (pos == -1) {
            EXPECT_TRUE(token.IsEmpty());
            break;
        }
        tokens.push_back(token);
    }
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(tokens, c.tokens);
}

// Runs of separators count as one, and those at either end yield no empty tokens: ",,a,,b,," gives
// just a and b. With no separators at all the whole text is one token, while empty text gives
// none.
INSTANTIATE_TEST_SUITE_P(Cases, CStringTokenize,
                         ::testing::Values(TokenizeCase{L"a,b,c", L",", {L"a", L"b", L"c"}},
                                           TokenizeCase{L",,a,,b,,", L",", {L"a", L"b"}},
                                           TokenizeCase{L"  x; y ;z  ", L"; ", {L"x", L"y", L"z"}},
                                           TokenizeCase{L"single", L",", {L"single"}},
                                           TokenizeCase{L"", L",", {}}, TokenizeCase{L",,,", L",", {}},
                                           TokenizeCase{L"no delimiters", L"", {L"no delimiters"}}));

// A plain TEST may share the name of the fixture because the parameterised suite is registered
// with its prefix, as Cases/CStringTokenize. Both a position past the end and the -1 left by an
// earlier call must give the end again, so calling once too often does no harm.
TEST(CStringTokenize, StartBeyondTheEndGivesMinusOne)
{
    const CString text(L"a,b");
    int pos = 7;
    EXPECT_TRUE(text.Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
    pos = -1;
    EXPECT_TRUE(text.Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
}

// --- Find -----------------------------------------------------------------

struct FindCase {
    const wchar_t* what; // one character searches with Find(wchar_t)
    int start;
    int expected;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << label(c.what) << "_from_" << c.start;
}

class CStringFind : public ::testing::TestWithParam<FindCase>
{
};

// Each row searches the same text, "abcabc", where the indexes run from 0 to 5.
TEST_P(CStringFind, FindsFromStart)
{
    const CString text(L"abcabc");
    const FindCase& c = GetParam();
    // One-character rows run through both overloads, which have to agree on the same expected
    // index; longer rows can use only the text overload.
    if (std::wcslen(c.what) == 1) {
        EXPECT_EQ(text.Find(c.what[0], c.start), c.expected);
    }
    EXPECT_EQ(text.Find(c.what, c.start), c.expected);
}

// The start itself is part of the search: "c" from 5 is found at 5, and "bc" from 2 skips the
// match at 1 and finds 4. A start equal to the length, beyond it or negative gives -1; a negative
// start is not moved up to 0.
INSTANTIATE_TEST_SUITE_P(Cases, CStringFind,
                         ::testing::Values(FindCase{L"a", 0, 0}, FindCase{L"a", 1, 3}, FindCase{L"c", 5, 5},
                                           FindCase{L"a", 4, -1}, FindCase{L"x", 0, -1},
                                           FindCase{L"a", 6, -1}, FindCase{L"a", -1, -1},
                                           FindCase{L"bc", 0, 1}, FindCase{L"bc", 2, 4},
                                           FindCase{L"cab", 0, 2}, FindCase{L"abcd", 0, -1},
                                           FindCase{L"c", 99, -1}));

TEST(CStringFind, ReverseFindAndFindOneOf)
{
    const CString text(L"path/to/file.txt");
    EXPECT_EQ(text.ReverseFind(L'/'), 7);
    EXPECT_EQ(text.ReverseFind(L'#'), -1);
    // The result is the first place in the text that holds one of the characters, whatever their
    // order in the set: the slash at 4 wins although the dot at 12 is named first.
    EXPECT_EQ(text.FindOneOf(L".#/"), 4);
    EXPECT_EQ(text.FindOneOf(L"#"), -1);
    EXPECT_EQ(text.FindOneOf(L""), -1);
}

// --- Left, Mid, Right -----------------------------------------------------

struct SliceCase {
    const char* what;
    // A plain function pointer is enough since the lambdas in the table capture nothing. They take
    // the string as const, so a slice has to come back as a new string.
    CString (*slice)(const CString&);
    const wchar_t* expected;
};

void PrintTo(const SliceCase& c, std::ostream* os)
{
    *os << c.what;
}

class CStringSlice : public ::testing::TestWithParam<SliceCase>
{
};

TEST_P(CStringSlice, ClampsCounts)
{
    EXPECT_EQ(GetParam().slice(CString(L"hello")), GetParam().expected);
}

// Counts are cut to what is there, and negative ones count as 0. A negative start for Mid becomes
// 0 without shortening the count, so Mid(-1,2) gives "he" and not "h". A start at or past the end
// gives empty text rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CStringSlice,
    ::testing::Values(SliceCase{"Left(2)", [](const CString& s) { return s.Left(2); }, L"he"},
                      SliceCase{"Left(0)", [](const CString& s) { return s.Left(0); }, L""},
                      SliceCase{"Left(-1)", [](const CString& s) { return s.Left(-1); }, L""},
                      SliceCase{"Left(99)", [](const CString& s) { return s.Left(99); }, L"hello"},
                      SliceCase{"Mid(1)", [](const CString& s) { return s.Mid(1); }, L"ello"},
                      SliceCase{"Mid(5)", [](const CString& s) { return s.Mid(5); }, L""},
                      SliceCase{"Mid(9)", [](const CString& s) { return s.Mid(9); }, L""},
                      SliceCase{"Mid(-2)", [](const CString& s) { return s.Mid(-2); }, L"hello"},
                      SliceCase{"Mid(1,3)", [](const CString& s) { return s.Mid(1, 3); }, L"ell"},
                      SliceCase{"Mid(3,99)", [](const CString& s) { return s.Mid(3, 99); }, L"lo"},
                      SliceCase{"Mid(-1,2)", [](const CString& s) { return s.Mid(-1, 2); }, L"he"},
                      SliceCase{"Mid(1,-1)", [](const CString& s) { return s.Mid(1, -1); }, L""},
                      SliceCase{"Right(2)", [](const CString& s) { return s.Right(2); }, L"lo"},
                      SliceCase{"Right(0)", [](const CString& s) { return s.Right(0); }, L""},
                      SliceCase{"Right(-3)", [](const CString& s) { return s.Right(-3); }, L""},
                      SliceCase{"Right(99)", [](const CString& s) { return s.Right(99); }, L"hello"}),
    [](const ::testing::TestParamInfo<SliceCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names in a suite must differ. The minus sign therefore turns into an m: "Left(-1)"
        // becomes Left_m1_.
        std::string name;
        // The cast matters because isalnum is undefined for negative char values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : (*p == '-' ? 'm' : '_');
        return name;
    });

// --- Trim -----------------------------------------------------------------

struct TrimCase {
    const char* what;
    const wchar_t* input;
    // Takes and returns a reference, so the test can look at the result of the call as well as at
    // the object it was called on.
    CString& (*trim)(CString&);
    const wchar_t* expected;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.what << "_of_" << label(c.input);
}

class CStringTrim : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(CStringTrim, RemovesFromTheEnds)
{
    // The string needs a name here: the first check runs the trim and compares what it returns,
    // the second compares the object afterwards. Swapping them would compare the untrimmed text.
    CString s(GetParam().input);
    EXPECT_EQ(GetParam().trim(s), GetParam().expected);
    EXPECT_EQ(s, GetParam().expected) << "trims in place";
}

// Without an argument, blanks, tabs, carriage returns and line feeds go, but the blank inside "a
// b" stays. A text argument is a set whose order does not matter: L"+-" strips "-+" from the front
// too. TrimRight with a zero leaves the leading zeros of "0012.500". Text made only of trimmed
// characters ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CStringTrim,
    ::testing::Values(
        TrimCase{"Trim", L" \t a b \r\n", [](CString& s) -> CString& { return s.Trim(); }, L"a b"},
        TrimCase{"Trim", L"   ", [](CString& s) -> CString& { return s.Trim(); }, L""},
        TrimCase{"TrimLeft", L"  ab  ", [](CString& s) -> CString& { return s.TrimLeft(); }, L"ab  "},
        TrimCase{"TrimRight", L"  ab  ", [](CString& s) -> CString& { return s.TrimRight(); }, L"  ab"},
        TrimCase{"Trim(x)", L"xxabxx", [](CString& s) -> CString& { return s.Trim(L'x'); }, L"ab"},
        TrimCase{"Trim(x)", L"xxxx", [](CString& s) -> CString& { return s.Trim(L'x'); }, L""},
        TrimCase{"TrimRight(0)", L"0012.500", [](CString& s) -> CString& { return s.TrimRight(L'0'); },
                 L"0012.5"},
        TrimCase{"Trim(+-)", L"-+a+-", [](CString& s) -> CString& { return s.Trim(L"+-"); }, L"a"},
        TrimCase{"TrimLeft(+-)", L"-+a+-", [](CString& s) -> CString& { return s.TrimLeft(L"+-"); }, L"a+-"},
        TrimCase{"TrimRight(+-)", L"-+a+-", [](CString& s) -> CString& { return s.TrimRight(L"+-"); },
                 L"-+a"},
        TrimCase{"Trim", L"", [](CString& s) -> CString& { return s.Trim(); }, L""}));

// --- CompareNoCase and case mapping ---------------------------------------

struct NoCaseCase {
    const wchar_t* a;
    const wchar_t* b;
    // Just the direction, as -1, 0 or 1; the size of the number CompareNoCase returns is not part
    // of what is tested.
    int sign;
};

void PrintTo(const NoCaseCase& c, std::ostream* os)
{
    *os << label(c.a) << "_vs_" << label(c.b);
}

class CStringCompareNoCase : public ::testing::TestWithParam<NoCaseCase>
{
};

TEST_P(CStringCompareNoCase, IgnoresCase)
{
    const NoCaseCase& c = GetParam();
    const int r = CString(c.a).CompareNoCase(c.b);
    // Reduces a result of whatever size to its sign: -32 gives 0 - 1 = -1, and 5 gives 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
}

// When one text is the start of the other, the shorter sorts first, as "ab" before "AB C". The
// last rows go beyond ASCII: ÿ is U+00FF but its capital is U+0178, so adding or taking away 32
// would not pair them.
INSTANTIATE_TEST_SUITE_P(Cases, CStringCompareNoCase,
                         ::testing::Values(NoCaseCase{L"Hello", L"hELLO", 0}, NoCaseCase{L"", L"", 0},
                                           NoCaseCase{L"abc", L"ABD", -1}, NoCaseCase{L"b", L"A", 1},
                                           NoCaseCase{L"ab", L"AB C", -1}, NoCaseCase{L"ÄPFEL", L"äpfel", 0},
                                           NoCaseCase{L"École", L"éCOLE", 0}, NoCaseCase{L"Łódź", L"ŁÓDŹ", 0},
                                           NoCaseCase{L"ÿ", L"Ÿ", 0}));

// The process locale stays "C" in these tests: case mapping must not depend on it.
TEST(CStringCase, MapsLatinLettersWhateverTheProcessLocale)
{
    // The name is copied into a std::string because the next setlocale call may overwrite the
    // buffer the pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    CString s(L"grüße éàÿ łž abc");
    EXPECT_EQ(s.MakeUpper(), L"GRÜßE ÉÀŸ ŁŽ ABC") << "ß has no one-letter capital and stays";
    // Reached even when the check above fails, since EXPECT records a failure and goes on; an
    // ASSERT there would return early and leave the changed locale to later tests.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(CStringCase, UpperLowerReverse)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    CString s(L"Größe Ærø");
    // Each call works on its own copy, so s keeps its mixed case and both mappings start from the
    // same text.
    EXPECT_EQ(CString(s).MakeUpper(), L"GRÖßE ÆRØ");
    EXPECT_EQ(CString(s).MakeLower(), L"größe ærø");
    EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");
    std::setlocale(LC_ALL, previous.c_str());
}

// --- Replace, Remove, Insert, Delete --------------------------------------

struct ReplaceCase {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* expected;
    // Number of replacements made, which is also what Replace returns.
    int count;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << label(c.text) << "_" << label(c.from) << "_to_" << label(c.to);
}

class CStringReplace : public ::testing::TestWithParam<ReplaceCase>
{
};

// The count and the text are checked apart: for "abc" with "x" the count of 0 says nothing was
// found, and the text must be untouched as well.
TEST_P(CStringReplace, ReplacesEveryOccurrence)
{
    const ReplaceCase& c = GetParam();
    CString s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count);
    EXPECT_EQ(s, c.expected);
}

// Matches are taken from left to right without overlap, and replaced text is not searched again.
// So "aaaa" with "aa" to "a" makes 2 replacements and stops at "aa", "aaa" has one match and keeps
// its last a, and "a" to "aa" ends after one step. An empty search text replaces nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CStringReplace,
    ::testing::Values(ReplaceCase{L"a.b.c", L".", L"--", L"a--b--c", 2},
                      ReplaceCase{L"aaaa", L"aa", L"a", L"aa", 2}, ReplaceCase{L"aaa", L"aa", L"b", L"ba", 1},
                      ReplaceCase{L"a", L"a", L"aa", L"aa", 1}, ReplaceCase{L"abab", L"ab", L"", L"", 2},
                      ReplaceCase{L"abc", L"x", L"y", L"abc", 0}, ReplaceCase{L"abc", L"", L"y", L"abc", 0},
                      ReplaceCase{L"", L"a", L"b", L"", 0}));

TEST(CStringReplace, CharactersAndTextFromItself)
{
    CString s(L"a,b,c");
    EXPECT_EQ(s.Replace(L',', L';'), 2);
    EXPECT_EQ(s, L"a;b;c");
    CString self(L"ab");
    // The search text is the string's own buffer. Replace has to finish reading it before it
    // overwrites or moves that buffer.
    EXPECT_EQ(self.Replace(self.GetString(), L"x"), 1);
    EXPECT_EQ(self, L"x");
}

// Every step goes on from the text the step before left, so inserting or reordering a line changes
// the expectations after it. Remove returns how many characters went; Insert and Delete return the
// new length.
TEST(CStringEdit, RemoveInsertDelete)
{
    CString s(L"a-b-c");
    EXPECT_EQ(s.Remove(L'-'), 2);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(s.Insert(1, L'X'), 4);
    EXPECT_EQ(s, L"aXbc");
    // Positions outside the text are moved to the nearest end: 99 appends and -5 puts the sign in
    // front.
    EXPECT_EQ(s.Insert(99, L"yz"), 6);
    EXPECT_EQ(s, L"aXbcyz");
    EXPECT_EQ(s.Insert(-5, L"<"), 7);
    EXPECT_EQ(s, L"<aXbcyz");
    // The count defaults to one character, here the a at index 1.
    EXPECT_EQ(s.Delete(1), 6);
    EXPECT_EQ(s, L"<Xbcyz");
    // A count that is too large deletes to the end: from index 4 the two characters "yz" go.
    // Below, a start past the end or a negative count changes nothing and returns the present
    // length.
    EXPECT_EQ(s.Delete(4, 99), 4);
    EXPECT_EQ(s, L"<Xbc");
    EXPECT_EQ(s.Delete(9, 1), 4);
    EXPECT_EQ(s.Delete(0, -1), 4);
    EXPECT_EQ(s, L"<Xbc");
}

// --- Spans, element access, buffers ---------------------------------------

TEST(CStringSpan, IncludingAndExcluding)
{
    const CString s(L"123abc456");
    EXPECT_EQ(s.SpanIncluding(L"0123456789"), L"123");
    // The span must begin at the first character; as '1' is not in the set the result is empty,
    // although "abc" occurs later.
    EXPECT_EQ(s.SpanIncluding(L"abc"), L"");
    EXPECT_EQ(s.SpanExcluding(L"abc"), L"123");
    EXPECT_EQ(s.SpanExcluding(L"xyz"), L"123abc456");
}

TEST(CStringAccess, GetAtSetAtAndBounds)
{
    CString s(L"abc");
    EXPECT_EQ(s.GetAt(1), L'b');
    EXPECT_EQ(s[2], L'c');
    // Reading at the length gives the terminator, so 0 to 3 are valid for three characters.
    // Writing is stricter: SetAt throws at 3, because overwriting the terminator would break the
    // text.
    EXPECT_EQ(s.GetAt(3), L'\0');
    s.SetAt(0, L'X');
    EXPECT_EQ(s, L"Xbc");
    EXPECT_THROW(s.GetAt(4), std::out_of_range);
    EXPECT_THROW(s.GetAt(-1), std::out_of_range);
    EXPECT_THROW(s.SetAt(3, L'x'), std::out_of_range);
}

TEST(CStringBuffer, GetBufferReleaseBuffer)
{
    CString s(L"ab");
    // Asks for room for 10 characters; the copied text needs 9 and its terminator.
    wchar_t* p = s.GetBuffer(10);
    std::wcscpy(p, L"filled in");
    // Without an argument the new length is found from the terminator, which is why the text
    // written must end with one. Until this call the length does not match the buffer.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"filled in");
    EXPECT_EQ(s.GetLength(), 9);

    // Asking for fewer characters than the string holds must not cut it: the old text is still
    // there, one letter is changed, and the explicit 6 then shortens "Filled in" to "Filled".
    p = s.GetBuffer(4);
    p[0] = L'F';
    s.ReleaseBuffer(6);
    EXPECT_EQ(s, L"Filled");
}

// --- Construction, conversion, operators, Format --------------------------

TEST(CStringBasics, ConstructionAndConversion)
{
    // The cast picks the constructor for wide text. A null pointer makes an empty string.
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(CString(L"abcdef", 3), L"abc");
    EXPECT_EQ(CString(L'*', 4), L"****");
    // Narrow text is read as UTF-8: C3 BC is ü and C3 9F is ß. The literal is split because a hex
    // escape takes in all hex digits that follow, so the e would become part of it.
    EXPECT_EQ(CString("gr\xC3\xBC\xC3\x9F"
                      "e"),
              L"grüße");
    EXPECT_EQ(CString(std::wstring(L"std")), L"std");

    const CString s(L"text");
    // Both conversions are implicit, so the string can be handed to functions that take a
    // std::wstring or a wide C string.
    const std::wstring& w = s;
    EXPECT_EQ(w, L"text");
    const wchar_t* p = s;
    EXPECT_STREQ(p, L"text");
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_FALSE(s.IsEmpty());
    CString e(L"x");
    e.Empty();
    EXPECT_TRUE(e.IsEmpty());
}

TEST(CStringBasics, OperatorsAndCompare)
{
    CString s(L"ab");
    s += L"cd";
    s += L'e';
    s += CString(L"f");
    EXPECT_EQ(s, L"abcdef");
    EXPECT_EQ(CString(L"x") + L"y" + L'z', L"xyz");
    // With a literal on the left, a member operator of CString could not be chosen; this and the
    // next line need the free operators.
    EXPECT_EQ(L"<" + CString(L"a") + L">", L"<a>");
    EXPECT_EQ(L'[' + CString(L"a"), L"[a");
    EXPECT_TRUE(CString(L"a") != L"b");
    EXPECT_TRUE(L"a" == CString(L"a"));
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    EXPECT_TRUE(CString(L"a") < L"b");
    EXPECT_FALSE(L"b" < CString(L"a"));
    EXPECT_LT(CString(L"abc").Compare(L"abd"), 0);
    EXPECT_EQ(CString(L"abc").Compare(L"abc"), 0);
    EXPECT_GT(CString(L"b").Compare(L"a"), 0);

    // The entries are given in the wrong order on purpose: the map sorts its keys with CString's
    // less-than, so a has to come first.
    std::map<CString, int> by_name{{L"b", 2}, {L"a", 1}};
    EXPECT_EQ(by_name.begin()->first, L"a");
}

TEST(CStringFormat, FormatAndAppendFormat)
{
    const CString name(L"Kanal");
    CString s;
    // The wide %s takes the CString object itself, with no cast, and %hs takes narrow text.
    s.Format(L"%s %d: %.2f %hs", name, 3, 1.5, "ok");
    EXPECT_EQ(s, L"Kanal 3: 1.50 ok");
    // I64 is the Microsoft length prefix for 64-bit integers; 05 pads 42 with zeros to five
    // digits.
    s.AppendFormat(L" [%05I64d]", int64_t{42});
    EXPECT_EQ(s, L"Kanal 3: 1.50 ok [00042]");
    // The first argument points into the string being written, so the result must be complete
    // before the old text is dropped.
    s.Format(L"%s+%s", s.GetString(), L"x");
    EXPECT_EQ(s, L"Kanal 3: 1.50 ok [00042]+x");
}

} // namespace
