/*
 * Checks reading and writing of INI files, mostly through functions that take the path on each
 * call. Lookups run over one sample text in three encodings and must give the same answer through
 * a caller's buffer, a returned string and a profile parsed once. Writes are compared byte for
 * byte, since they turn line ends into CR LF but keep encoding, comments and order. A write also
 * leaves the previous version beside the file, and a later read may put that version back, so the
 * order of puts, writes and reads within a test matters.
 */
#include "platform/sys/profile.h"

#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

using Encoding = sys::ProfileFile::Encoding;

// The same INI text in each of the encodings a profile file may have.
std::string encode_file(const std::wstring& text, Encoding encoding)
{
    // Ansi leaves the switch and is encoded with the code page in force at the time of the call,
    // so its bytes depend on set_ansi_code_page; those of the other two do not.
    switch (encoding) {
    case Encoding::Utf16Le:
        return "\xFF\xFE" + sys::wide_to_utf16le(text);
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + sys::wide_to_utf8(text);
    case Encoding::Ansi:
        break;
    }
    return sys::wide_to_multibyte(sys::CP_ACP, text);
}

// Main comes twice, in different case and with Other in between, so lookups and lists have to join
// both parts. The commented key and the line without '=' stand among real entries and must show up
// in neither.
const std::wstring kSample = L"; settings of the test\n"
                             L"[Main]\n"
                             L"  Name =  Value with blanks   \n"
                             L"quoted=\"  keep inner  \"\n"
                             L"single='x'\n"
                             L"lonequote=\"abc\n"
                             L"empty=\n"
                             L"dup=first\n"
                             L"dup=second\n"
                             L"umlaut=Gr\u00f6\u00dfe\n"
                             L";hidden=comment\n"
                             L"stray line\n"
                             L"\n"
                             L"[ Other ]\n"
                             L"k=v\n"
                             L"[MAIN]\n"
                             L"late=yes\n";

class ProfileRead : public ::testing::TestWithParam<Encoding>
{
  protected:
    void SetUp() override
    {
        kr7test::write_bytes(file_, encode_file(kSample, GetParam()));
        sys::set_ansi_code_page(1252);
    }
    std::wstring path() const { return file_.wstring(); }

    // Has to stand before file_, whose initialiser uses it: members are set up in the order of
    // their declaration.
    kr7test::TempDir dir_;
    std::filesystem::path file_ = dir_ / "sample.ini";
};

struct ReadCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* def;
    const wchar_t* expected;
};

TEST_P(ProfileRead, ValuesFollowTheLookupRules)
{
    const ReadCase cases[] = {
        {L"Main", L"Name", L"-", L"Value with blanks"},     // blanks around key and value go
        {L"mAIN", L"NAME", L"-", L"Value with blanks"},     // case-insensitive section and key
        {L"Main", L"quoted", L"-", L"  keep inner  "},      // matching quotes go, inner blanks stay
        {L"Main", L"single", L"-", L"x"},                   // single quotes too
        {L"Main", L"lonequote", L"-", L"\"abc"},            // an unmatched quote stays
        {L"Main", L"empty", L"-", L""},                     // an empty value is not the default
        {L"Main", L"dup", L"-", L"first"},                  // the first of equal keys wins
        {L"Main", L"umlaut", L"-", L"Gr\u00f6\u00dfe"},     // 8-bit text through the code page
        {L"Main", L"late", L"-", L"yes"},                   // a section may come again
        {L"other", L"K", L"-", L"v"},                       // blanks inside the brackets go
        {L"Main", L";hidden", L"dflt", L"dflt"},            // comments are no keys
        {L"Main", L"stray line", L"dflt", L"dflt"},         // nor lines without '='
        {L"Main", L"missing", L"default  \t ", L"default"}, // default loses trailing blanks
        {L"Main", L"missing", nullptr, L""},                // no default reads as empty
        {L"Nowhere", L"Name", L"  lead", L"  lead"},        // leading blanks of a default stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << sys::wide_to_utf8(c.section) << "/" << sys::wide_to_utf8(c.key));
        wchar_t buffer[256];
        // Each case is asked three ways: into a buffer, as a returned string, and from a profile
        // parsed beforehand. The expected text is the same for all, so a rule changed in one path
        // only makes the test fail.
        const uint32_t n =
            sys::GetPrivateProfileStringW(c.section, c.key, c.def, buffer, 256, path().c_str());
        EXPECT_EQ(std::wstring(buffer), c.expected);
        // The returned count leaves out the closing NUL, as wcslen does.
        EXPECT_EQ(n, std::wcslen(c.expected));
        EXPECT_EQ(sys::GetPrivateProfileStringW(c.section, c.key, c.def, path().c_str()), c.expected);
        EXPECT_EQ(sys::ReadProfileString(sys::ReadProfile(path()), c.section, c.key, c.def), c.expected);
    }
}

TEST_P(ProfileRead, ListsSectionsKeysAndEntries)
{
    const auto file = path();
    EXPECT_EQ(sys::GetPrivateProfileSectionNames(file.c_str()),
              (std::vector<std::wstring>{L"Main", L"Other"}));

    wchar_t buffer[64];
    uint32_t n = sys::GetPrivateProfileSectionNamesW(buffer, 64, file.c_str());
    // A list ends each item with a NUL and the whole with one more, and the count leaves out that
    // last one. Here 4 + 1 + 5 + 1 is 11, so n + 1 takes in all 12 characters. The second [MAIN]
    // adds no name of its own.
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"Main\0Other\0\0", 12));

    // A null key asks for the key names of the section; the default plays no part as there is one
    // to list.
    n = sys::GetPrivateProfileStringW(L"other", nullptr, L"ignored", buffer, 64, file.c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"k\0\0", 3));

    n = sys::GetPrivateProfileSectionW(L"OTHER", buffer, 64, file.c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"k=v\0\0", 5));

    const auto entries = sys::GetPrivateProfileSection(L"main", file.c_str());
    // Eight entries come from the first part of Main and one from the second. Both dup lines
    // count, though a lookup finds only the first.
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0], (std::pair<std::wstring, std::wstring>{L"Name", L"Value with blanks"}));
    EXPECT_EQ(entries[1].second, L"\"  keep inner  \""); // the list keeps quotes
    EXPECT_EQ(entries[8], (std::pair<std::wstring, std::wstring>{L"late", L"yes"}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ProfileRead,
                         ::testing::Values(Encoding::Ansi, Encoding::Utf8Bom, Encoding::Utf16Le),
                         [](const auto& info) {
                             // The returned text becomes the end of the test's name, where
                             // GoogleTest takes only letters, digits and underscores.
                             switch (info.param) {
                             case Encoding::Ansi:
                                 return "Ansi";
                             case Encoding::Utf8Bom:
                                 return "Utf8Bom";
                             case Encoding::Utf16Le:
                                 return "Utf16Le";
                             }
                             return "";
                         });

class ProfileFileTest : public ::testing::Test
{
  protected:
    // Tests use this default name unless they need a second file. A name that was written before
    // may have a previous version beside it, which affects later reads.
    std::wstring path(const std::string& name = "t.ini") const { return (dir_ / name).wstring(); }
    void put(const std::string& bytes, const std::string& name = "t.ini") const
    {
        kr7test::write_bytes(dir_ / name, bytes);
    }
    // Raw bytes, so that marks and line ends can be compared as they are on the disc.
    std::string bytes(const std::string& name = "t.ini") const { return kr7test::read_bytes(dir_ / name); }

    kr7test::TempDir dir_;
};

TEST_F(ProfileFileTest, BufferCapsCutLikeWindows)
{
    put("[s]\nv=abcdef\na=1\nbb=2\n");
    const auto file = path();
    wchar_t buffer[16];

    struct Case {
        uint32_t size;
        const wchar_t* text;
        uint32_t result;
    };
    // A value is cut to size - 1 characters.
    for (const Case& c : {Case{16, L"abcdef", 6}, Case{7, L"abcdef", 6}, Case{6, L"abcde", 5},
                          Case{4, L"abc", 3}, Case{1, L"", 0}}) {
        SCOPED_TRACE(c.size);
        // A result of size - 1 does not prove a cut: size 7 returns 6 with the whole value, size 6
        // returns 5 with the last letter lost. Size 1 has room for the NUL alone.
        EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"v", L"", buffer, c.size, file.c_str()), c.result);
        EXPECT_EQ(std::wstring(buffer), c.text);
    }
    // So is a default.
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"none", L"default", buffer, 4, file.c_str()), 3u);
    EXPECT_EQ(std::wstring(buffer), L"def");

    // A list that does not fit ends with two NULs and returns size - 2.
    std::wstring full(L"v\0a\0bb\0", 7);
    // The three names with their NULs take 7 characters and the closing NUL makes 8, an exact fit,
    // so the result is 7 and nothing is cut.
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", nullptr, nullptr, buffer, 8, file.c_str()), 7u);
    EXPECT_EQ(std::wstring(buffer, 8), full + L'\0');
    // One character less and the list is cut to 7 - 2 = 5 characters, which are v, NUL, a, NUL, b.
    // The two NULs after them keep the buffer a well-formed list, but the last name is now b and
    // not bb.
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", nullptr, nullptr, buffer, 7, file.c_str()), 5u);
    EXPECT_EQ(std::wstring(buffer, 7), std::wstring(L"v\0a\0b\0\0", 7));
    // Entries are cut by the same rule: 6 - 2 leaves four characters of v=abcdef.
    EXPECT_EQ(sys::GetPrivateProfileSectionW(L"s", buffer, 6, file.c_str()), 4u);
    EXPECT_EQ(std::wstring(buffer, 6), std::wstring(L"v=ab\0\0", 6));
}

TEST_F(ProfileFileTest, MissingFileGivesDefaults)
{
    const auto file = path("absent.ini");
    // Filled beforehand, so that a call that left the buffer alone would be noticed.
    wchar_t buffer[8] = L"junk";
    // The default loses its trailing blank here too, hence 4 and not 5.
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"k", L"dflt ", buffer, 8, file.c_str()), 4u);
    EXPECT_EQ(std::wstring(buffer), L"dflt");
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sys::GetPrivateProfileSectionNamesW(buffer, 8, file.c_str()), 0u);
    // An empty list still writes both NULs, so a caller that walks the buffer without looking at
    // the count stops at once.
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[1], L'\0');
    // The result is unsigned, so a negative default comes back as the same 32 bits: -5 reads as
    // 4294967291 until it is cast back.
    EXPECT_EQ(sys::GetPrivateProfileIntW(L"s", L"k", -5, file.c_str()), static_cast<uint32_t>(-5));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.ini"));
}

TEST_F(ProfileFileTest, IntegersReadLikeWindows)
{
    put("[n]\na=42\nb= -7 \nc=0x1F\nd=12abc\ne=abc\nf=\ng=+3\n");
    const auto file = path();
    struct Case {
        const wchar_t* key;
        int32_t expected;
    };
    // Reading stops at the first character that does not belong to the number, so 12abc gives 12
    // and abc gives 0. The default 99 is for a missing key or an empty value, not for text without
    // digits. The prefix 0x is understood: 0x1F is 31.
    for (const Case& c : {Case{L"a", 42}, Case{L"b", -7}, Case{L"c", 31}, Case{L"d", 12}, Case{L"e", 0},
                          Case{L"f", 99}, Case{L"g", 3}, Case{L"missing", 99}}) {
        SCOPED_TRACE(sys::wide_to_utf8(c.key));
        EXPECT_EQ(static_cast<int32_t>(sys::GetPrivateProfileIntW(L"N", c.key, 99, file.c_str())),
                  c.expected);
    }
}

TEST_F(ProfileFileTest, IntegerIntoAValueKeepsItWithoutANumber)
{
    // This reader differs from GetPrivateProfileIntW on purpose-made cases: abc is no number here
    // and not 0, 0x1F is read as decimal and stops after the 0, and 99999999999 does not fit 32
    // bits and counts as not read.
    put("[n]\na=42\nb= -7 \nd=12abc\ne=abc\nf=\ng=+3\nh=0x1F\ni=99999999999\n");
    const auto file = path();
    const sys::ProfileFile profile = sys::ReadProfile(file);
    struct Case {
        const wchar_t* key;
        bool read;
        int32_t expected;
    };
    for (const Case& c : {Case{L"a", true, 42}, Case{L"b", true, -7}, Case{L"d", true, 12},
                          Case{L"e", false, 5}, Case{L"f", false, 5}, Case{L"g", true, 3},
                          Case{L"h", true, 0}, Case{L"i", false, 5}, Case{L"missing", false, 5}}) {
        SCOPED_TRACE(sys::wide_to_utf8(c.key));
        // 5 is the result of none of the readable cases, so it shows that a failed read left the
        // variable as it was.
        int32_t value = 5;
        EXPECT_EQ(sys::ReadProfileInt(L"N", c.key, value, file.c_str()), c.read);
        EXPECT_EQ(value, c.expected);
        // The same from the file read once.
        int32_t once = 5;
        EXPECT_EQ(sys::ReadProfileInt(profile, L"N", c.key, once), c.read);
        EXPECT_EQ(once, c.expected);
    }
    int32_t value = 5;
    // A missing section and a missing file behave like a missing key: false, and the check after
    // both calls finds the value unchanged.
    EXPECT_FALSE(sys::ReadProfileInt(profile, L"other", L"a", value));
    EXPECT_FALSE(sys::ReadProfileInt(sys::ReadProfile(file + L".missing"), L"N", L"a", value));
    EXPECT_EQ(value, 5);
}

// What each kind of write does to a file with comments, blank lines and LF
// line ends: only the lines concerned change, every line ends in CR LF.
struct WriteCase {
    // Used as the end of the test's name too, so it has to be unique and free of blanks.
    const char* name;
    const wchar_t* section;
    // Null removes the whole section.
    const wchar_t* key;
    // Null removes the key, while an empty string keeps it with nothing after the '='.
    const wchar_t* value;
    const char* expected;
};

// GoogleTest finds this by the type of its argument and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ProfileWrite : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase>
{
};

// The odd blanks around Alpha, the comment between two keys and the blank line before the next
// section are there to show what a write leaves alone.
constexpr const char* kBefore = "; header comment\n"
                                "[First]\n"
                                "  Alpha = 1\n"
                                "; inner comment\n"
                                "beta=2\n"
                                "\n"
                                "[Second]\n"
                                "gamma=3\n";

TEST_P(ProfileWrite, ChangesOnlyTheLinesConcerned)
{
    const WriteCase& c = GetParam();
    put(kBefore);
    ASSERT_TRUE(sys::WritePrivateProfileStringW(c.section, c.key, c.value, path().c_str()));
    EXPECT_EQ(bytes(), c.expected);
}

// A replaced line is written afresh: "  Alpha = 1" becomes "Alpha=10", with the file's spelling of
// the key but without its blanks. A new key goes after beta and before the blank line, so that it
// stays with its section. Removing a section takes its comments and blank lines along, while the
// header comment above it stays.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProfileWrite,
    ::testing::Values(
        WriteCase{"ReplaceKeepsKeySpelling", L"FIRST", L"ALPHA", L"10",
                  "; header comment\r\n[First]\r\nAlpha=10\r\n; inner "
                  "comment\r\nbeta=2\r\n\r\n[Second]\r\ngamma=3\r\n"},
        WriteCase{"NewKeyAfterLastEntry", L"first", L"delta", L"4",
                  "; header comment\r\n[First]\r\n  Alpha = 1\r\n; inner comment\r\nbeta=2\r\ndelta=4\r\n\r\n"
                  "[Second]\r\ngamma=3\r\n"},
        WriteCase{
            "NewSectionAtEnd", L"Third", L"x", L"y z",
            "; header comment\r\n[First]\r\n  Alpha = 1\r\n; inner comment\r\nbeta=2\r\n\r\n[Second]\r\n"
            "gamma=3\r\n[Third]\r\nx=y z\r\n"},
        WriteCase{
            "NullValueDeletesKey", L"first", L"beta", nullptr,
            "; header comment\r\n[First]\r\n  Alpha = 1\r\n; inner comment\r\n\r\n[Second]\r\ngamma=3\r\n"},
        WriteCase{"NullKeyDeletesSection", L"FIRST", nullptr, nullptr,
                  "; header comment\r\n[Second]\r\ngamma=3\r\n"},
        WriteCase{
            "EmptyValueStaysAKey", L"Second", L"gamma", L"",
            "; header comment\r\n[First]\r\n  Alpha = 1\r\n; inner comment\r\nbeta=2\r\n\r\n[Second]\r\n"
            "gamma=\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFileTest, WriteKeepsEncodingAndMark)
{
    for (const Encoding encoding : {Encoding::Utf16Le, Encoding::Utf8Bom, Encoding::Ansi}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        // The put starts each round from a file in another encoding. The expected bytes come from
        // the same helper, so a lost, doubled or changed mark fails the comparison.
        put(encode_file(L"; \u00e4 comment\n[S]\nk=old\n", encoding));
        ASSERT_TRUE(sys::WritePrivateProfileStringW(L"s", L"k", L"n\u00e9w", path().c_str()));
        // Works on the file that the first write produced, so the encoding has to survive two
        // rounds of reading and writing. It also adds a section where the first write replaced a
        // value.
        ASSERT_TRUE(sys::WritePrivateProfileStringW(L"T", L"x", L"\u00fc", path().c_str()));
        EXPECT_EQ(bytes(),
                  encode_file(L"; \u00e4 comment\r\n[S]\r\nk=n\u00e9w\r\n[T]\r\nx=\u00fc\r\n", encoding));
        EXPECT_EQ(sys::GetPrivateProfileStringW(L"S", L"K", L"", path().c_str()), L"n\u00e9w");
    }
}

TEST_F(ProfileFileTest, WriteToMissingFileCreatesAnAnsiFile)
{
    // The file to be created has no mark to go by, so the code page decides: in 1252 the umlaut is
    // the single byte E4.
    sys::set_ansi_code_page(1252);
    ASSERT_TRUE(sys::WritePrivateProfileStringW(L"Sec", L"key", L"\u00e4", path("new.ini").c_str()));
    EXPECT_EQ(bytes("new.ini"), "[Sec]\r\nkey=\xE4\r\n");
    // Deleting from a missing file succeeds and creates nothing.
    EXPECT_TRUE(sys::WritePrivateProfileStringW(L"Sec", nullptr, nullptr, path("other.ini").c_str()));
    EXPECT_TRUE(sys::WritePrivateProfileStringW(L"Sec", L"key", nullptr, path("other.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other.ini"));
}

TEST_F(ProfileFileTest, WriteReplacesTheFileWholeAndKeepsItsMode)
{
    put("[s]\nk=1\n");
    // The write puts a new file in place of the old one, which would otherwise get the mode of a
    // newly created file. 0640 means read and write for the owner and read for the group.
    ASSERT_EQ(::chmod((dir_ / "t.ini").c_str(), 0640), 0);
    ASSERT_TRUE(sys::WritePrivateProfileStringW(L"s", L"k", L"2", path().c_str()));
    EXPECT_EQ(bytes(), "[s]\r\nk=2\r\n");
    const auto perms = std::filesystem::status(dir_ / "t.ini").permissions();
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                         std::filesystem::perms::group_read);
    // No temporary file is left behind; the replaced file is the previous
    // version.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        files.push_back(entry.path().filename().string());
    // A folder is listed in no particular order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"t.ini", "t.ini.backup"}));
    // Still with LF alone: the previous version holds the old bytes, not a rewritten form of them.
    EXPECT_EQ(bytes("t.ini.backup"), "[s]\nk=1\n");
}

TEST_F(ProfileFileTest, AFileCutToNothingGivesWayToItsPreviousVersion)
{
    put("[s]\nk=1\n");
    // This write creates the previous version, with k=1, that the read below falls back to.
    ASSERT_TRUE(sys::WritePrivateProfileStringW(L"s", L"k", L"2", path().c_str()));
    put("");
    // The read changes the folder: it moves the empty file to t.ini.damaged and puts the previous
    // version under the name before it answers 1.
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"k", L"none", path().c_str()), L"1");
    EXPECT_EQ(bytes(), "[s]\nk=1\n"); // back under its name
    EXPECT_EQ(bytes("t.ini.damaged"), "");

    // Without a previous version an empty file is an empty profile.
    put("", "fresh.ini");
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"k", L"none", path("fresh.ini").c_str()), L"none");
    ASSERT_TRUE(sys::WritePrivateProfileStringW(L"s", L"k", L"3", path("fresh.ini").c_str()));
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"k", L"none", path("fresh.ini").c_str()), L"3");
}

// A profile beyond the size limit of whole reads is set aside unread; its
// previous version is read where there is one, else the defaults.
TEST_F(ProfileFileTest, AFileBeyondTheSizeLimitIsSetAsideUnread)
{
    put("[s]\nk=1\n");
    // Leaves k=1 as the previous version, as the first half of the test needs one.
    ASSERT_TRUE(sys::WritePrivateProfileStringW(L"s", L"k", L"2", path().c_str()));
    // The 64-bit type is needed, as 2 << 30 does not fit a 32-bit int. Growing a file this way
    // leaves a hole on file systems that support it, so the 2 GiB take next to no room.
    std::filesystem::resize_file(path(), uint64_t{2} << 30);
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"k", L"none", path().c_str()), L"1");
    EXPECT_EQ(bytes(), "[s]\nk=1\n");
    EXPECT_EQ(std::filesystem::file_size(path() + L".damaged"), uint64_t{2} << 30);

    put("", "layout.cfg");
    std::filesystem::resize_file(path("layout.cfg"), uint64_t{2} << 30);
    sys::ProfileFile layout;
    // With no previous version to turn to, Load fails and has already moved the file aside. The
    // read that follows finds nothing under the name and returns the default.
    EXPECT_FALSE(layout.Load(path("layout.cfg")));
    EXPECT_EQ(sys::GetPrivateProfileStringW(L"s", L"k", L"none", path("layout.cfg").c_str()), L"none");
    EXPECT_EQ(std::filesystem::file_size(path("layout.cfg") + L".damaged"), uint64_t{2} << 30);
}

TEST_F(ProfileFileTest, FailedWritesLeaveFilesAlone)
{
    put("[s]\nk=1\n");
    // A text with a line break would split the line and add entries.
    EXPECT_FALSE(sys::WritePrivateProfileStringW(L"s", L"k", L"2\r\n[evil]", path().c_str()));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(sys::WritePrivateProfileStringW(nullptr, L"k", L"2", path().c_str()));
    // Even the LF line ends are unchanged, so the refused calls did not rewrite the file with the
    // same content.
    EXPECT_EQ(bytes(), "[s]\nk=1\n");

    // A folder that does not exist.
    EXPECT_FALSE(sys::WritePrivateProfileStringW(L"s", L"k", L"2", path("no/such.ini").c_str()));
    EXPECT_NE(sys::GetLastError(), sys::ERROR_SUCCESS);

    // A "file" that is a folder cannot be read and is not replaced.
    std::filesystem::create_directory(dir_ / "folder.ini");
    // Reading the old content comes first and fails on a folder, so the write ends before anything
    // takes its name.
    EXPECT_FALSE(sys::WritePrivateProfileStringW(L"s", L"k", L"2", path("folder.ini").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.ini"));
}

TEST_F(ProfileFileTest, ProfileFileEditsInMemory)
{
    put("\xFF\xFE" + sys::wide_to_utf16le(L"[a]\r\nx=1\r\n[b]\r\ny=2\r\n"));
    sys::ProfileFile profile;
    ASSERT_TRUE(profile.Load(path()));
    EXPECT_EQ(profile.encoding(), Encoding::Utf16Le);
    EXPECT_EQ(profile.KeyNames(L"A"), std::vector<std::wstring>{L"x"});
    // Set tells whether the profile changed, not whether the key exists. A and X match a and x,
    // and the value is equal, so there is nothing to do.
    EXPECT_FALSE(profile.Set(L"A", L"X", L"1")); // same value: no change
    EXPECT_TRUE(profile.Set(L"b", L"z", L"3"));
    EXPECT_TRUE(profile.RemoveSection(L"a"));
    // Depends on the line above: the section is gone, and its key with it.
    EXPECT_FALSE(profile.RemoveKey(L"a", L"x"));
    ASSERT_TRUE(profile.Save(path("copy.ini")));
    // The file is written in the encoding it was loaded with, mark included, although it goes to
    // another name. The new key z follows y in its section, and nothing of [a] is left.
    EXPECT_EQ(bytes("copy.ini"), "\xFF\xFE" + sys::wide_to_utf16le(L"[b]\r\ny=2\r\nz=3\r\n"));

    sys::ProfileFile missing;
    EXPECT_FALSE(missing.Load(path("absent.ini")));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(missing.lines().empty());
}

} // namespace
