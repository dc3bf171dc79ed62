/*
 * Checks the settings document Tools::Config against real files in a temporary folder: how text
 * becomes ordered sections and entries, how lookups convert it, and which bytes a save writes. The
 * tests prepare or omit a file, open a document on it, and compare the values in memory with the
 * bytes on disk. A document saves its changes when it is destroyed, so some tests use a scope to
 * force a write. Opening one can itself change the folder, because a damaged file is set aside and
 * its previous version put back.
 */
#include "app/config.h"

#include "model/param/paramcount.h"
#include "model/param/paramenums.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

// Builds the bytes of a UTF-16 settings file: the mark FF FE, which says low byte first, then the
// text. Line ends are taken as given, so a comparison with saved bytes has to spell out \r\n.
std::string utf16_file(const std::wstring& text)
{
    return "\xFF\xFE" + sys::wide_to_utf16le(text);
}

// The folder belongs to one test, so a .backup or .damaged file left by one cannot change what
// another reads.
class ConfigTest : public ::testing::Test
{
  protected:
    std::wstring PathOf(const std::string& name) const { return (dir / name).wstring(); }
    std::wstring Write(const std::string& name, const std::string& bytes) const
    {
        kr7test::write_bytes(dir / name, bytes);
        return PathOf(name);
    }
    kr7test::TempDir dir;
};

TEST_F(ConfigTest, ReadsLinesAsHeadersEntriesOrNothing)
{
    // lost=1 stands before any header and is dropped. The header with blanks inside and around its
    // brackets is read as LOG, and the later [LOG] continues that section instead of starting a
    // second one. A semicolon starts no comment: "; note" is an ordinary key.
    const std::wstring path = Write("a.cfg", "lost=1\n"
                                             "  [ LOG ]  \r\n"
                                             "a = b = c\r\n"
                                             "; note=x\n"
                                             "no equal sign\n"
                                             " = empty key\n"
                                             "\n"
                                             "[Log]\n"
                                             "k=first\n"
                                             "[LOG]\n"
                                             "z=1\n"
                                             "a=again\n");
    Tools::Config doc(path);
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::wstring>{L"LOG", L"Log"}));
    EXPECT_EQ(doc.GetString(L"LOG", L"a", L"-"), L"again"); // later value, first position
    EXPECT_EQ(doc.GetString(L"LOG", L"; note", L"-"), L"x");
    EXPECT_EQ(doc.GetString(L"LOG", L"lost", L"-"), L"-");
    EXPECT_EQ(doc.GetString(L"Log", L"z", L"-"), L"-"); // names are case-sensitive
    // The three entries are a, "; note" and z, in the order their keys first appeared. The line
    // without an equal sign and the one with an empty key left none.
    const auto& entries = doc.Section(L"LOG")->Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, L"a");
    EXPECT_EQ(entries[2].first, L"z");
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(ConfigTest, TypedLookupsConvertOrGiveTheDefault)
{
    MainLogCapture log;
    // 7x gives 7, as the leading digits count and the rest is ignored. abc has no leading digits
    // and 99999999999 does not fit an int, so both give the default.
    Tools::Config doc(Write("t.cfg", utf16_file(L"[S]\nint=7x\nneg=-12\nempty=\nword=abc\nbig=99999999999\n"
                                                L"b1=ON\nb2=yes\nb3=False\nreal=0.866\nnan=nan\n"
                                                L"id40=40\nidm1=-1\nid7=7\nplus=+5\nus=70000\n")));
    EXPECT_EQ(doc.GetInt(L"S", L"int", 0), 7);
    EXPECT_EQ(doc.GetInt(L"S", L"neg", 0), -12);
    EXPECT_EQ(doc.GetInt(L"S", L"empty", 3), 3);
    EXPECT_EQ(doc.GetInt(L"S", L"word", 4), 4);
    EXPECT_EQ(doc.GetInt(L"S", L"big", 5), 5);
    EXPECT_EQ(doc.GetInt(L"S", L"plus", 0), 5);
    EXPECT_EQ(doc.GetInt(L"S", L"missing", 6), 6);
    EXPECT_EQ(doc.GetInt(L"Missing", L"int", 6), 6);
    // 70000 is above 65535, so the default comes back instead of a wrapped number. GetByte
    // differs: -12 keeps its low eight bits and gives 244.
    EXPECT_EQ(doc.GetUShort(L"S", L"us", 9), 9);
    EXPECT_EQ(doc.GetByte(L"S", L"neg", 0), static_cast<uint8_t>(-12));
    EXPECT_TRUE(doc.GetBool(L"S", L"b1", false));
    // yes is no accepted word. Asking with both defaults shows that the answer is the default and
    // not a fixed true or false.
    EXPECT_TRUE(doc.GetBool(L"S", L"b2", true));
    EXPECT_FALSE(doc.GetBool(L"S", L"b2", false));
    EXPECT_FALSE(doc.GetBool(L"S", L"b3", true));
    EXPECT_DOUBLE_EQ(doc.GetDouble(L"S", L"real", 0), 0.866);
    EXPECT_DOUBLE_EQ(doc.GetDouble(L"S", L"nan", 1.5), 1.5);
    // Action numbers above 31 are held at 31, so 40 gives 31, while 7 passes unchanged.
    EXPECT_EQ(doc.GetActionId(L"S", L"id40", 0), 31u);
    // Negative numbers count back from 2^32, as the stream extraction of an
    // unsigned number reads them: "-1" is 4294967295, so action 31.
    EXPECT_EQ(doc.GetActionId(L"S", L"idm1", 0), 31u);
    EXPECT_EQ(doc.GetUInt(L"S", L"idm1", 0), 4294967295u);
    EXPECT_EQ(doc.GetUInt(L"S", L"neg", 0), 4294967284u);
    EXPECT_EQ(doc.GetUInt(L"S", L"big", 8), 8u); // beyond 32 bits: the default
    EXPECT_EQ(doc.GetActionId(L"S", L"id7", 0), 7u);
    // Each damaged value left a line naming it; missing and empty ones none.
    EXPECT_EQ(log.Count("is not valid"), 7);
    // The seven lines come from word, us and nan once each, and from b2 and big twice each, since
    // those were looked up twice.
    EXPECT_EQ(log.Count("[S] word"), 1);
}

TEST_F(ConfigTest, ChangesMarkDirtyOnlyWhenTheTextChanges)
{
    Tools::Config doc(PathOf("new.cfg"));
    EXPECT_EQ(doc.SectionNames().size(), 0u);
    doc.SetDouble(L"S", L"d", 250);
    EXPECT_EQ(doc.GetString(L"S", L"d", L""), L"250.000000");
    ASSERT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsDirty());
    // Produces the text 250.000000 again, so nothing becomes unsaved. The Set that follows differs
    // as text though not as a number, and that counts as a change.
    doc.SetDouble(L"S", L"d", 250);
    EXPECT_FALSE(doc.IsDirty());
    doc.Set(L"S", L"d", L"250.0");
    EXPECT_TRUE(doc.IsDirty());
    ASSERT_TRUE(doc.Save());
    // Numbers are stored with six decimals, so 1.2e-6 becomes 0.000001 and loses its second digit.
    doc.SetFloat(L"S", L"f", 1.2e-6f);
    EXPECT_EQ(doc.GetString(L"S", L"f", L""), L"0.000001");
}

TEST_F(ConfigTest, WritesUtf16WithMarkAndCrLf)
{
    const std::wstring path = PathOf("w.cfg");
    {
        Tools::Config doc(path);
        doc.SetInt(L"LOG", L"loglevel", 0);
        doc.Set(L"LOG", L"log alive", L"on");
        doc.SetInt(L"MULTIPLEXER", L"port", -1);
    } // saved when released
    EXPECT_EQ(kr7test::read_bytes(dir / "w.cfg"),
              utf16_file(L"[LOG]\r\nloglevel=0\r\nlog alive=on\r\n[MULTIPLEXER]\r\nport=-1\r\n"));
}

TEST_F(ConfigTest, ASettingsFileCutToNothingGivesWayToItsPreviousVersion)
{
    const std::wstring path = PathOf("s.cfg");
    // The first round creates the file with port=1. The second opens it, sets 2 and saves on
    // destruction, which leaves the version with 1 as s.cfg.backup.
    for (const wchar_t* port : {L"1", L"2"}) {
        Tools::Config doc(path);
        doc.Set(L"MULTIPLEXER", L"port", port);
    }
    EXPECT_EQ(kr7test::read_bytes(dir / "s.cfg.backup"), utf16_file(L"[MULTIPLEXER]\r\nport=1\r\n"));
    kr7test::write_bytes(dir / "s.cfg", "");
    // Construction does the recovery: it finds the file empty, reads the backup and puts it back
    // as s.cfg. Even a const document therefore changes the folder.
    const Tools::Config back(path);
    EXPECT_EQ(back.GetInt(L"MULTIPLEXER", L"port", 0), 1);
    EXPECT_EQ(kr7test::read_bytes(dir / "s.cfg"), utf16_file(L"[MULTIPLEXER]\r\nport=1\r\n"));
}

// A settings file beyond the size limit of whole reads is set aside unread
// and its previous version put back under its name.
TEST_F(ConfigTest, ASettingsFileBeyondTheSizeLimitGivesWayToItsPreviousVersion)
{
    const std::wstring path = PathOf("s.cfg");
    for (const wchar_t* port : {L"1", L"2"}) {
        Tools::Config doc(path);
        doc.Set(L"MULTIPLEXER", L"port", port);
    }
    // Growing the file to 2 GiB this way adds zeros without writing them, so a file system with
    // sparse files needs hardly any space for it.
    std::filesystem::resize_file(dir / "s.cfg", uint64_t{2} << 30);
    const Tools::Config back(path);
    EXPECT_EQ(back.GetInt(L"MULTIPLEXER", L"port", 0), 1);
    EXPECT_EQ(kr7test::read_bytes(dir / "s.cfg"), utf16_file(L"[MULTIPLEXER]\r\nport=1\r\n"));
    EXPECT_EQ(std::filesystem::file_size(dir / "s.cfg.damaged"), uint64_t{2} << 30);
}

// Every kind of damage gives way to the whole previous version, which is
// put back under the file's name; the damaged file is kept aside, and what
// passes as whole is read as it stands.
TEST_F(ConfigTest, ADamagedSettingsFileGivesWayToItsPreviousVersion)
{
    const std::string previous = utf16_file(L"[MULTIPLEXER]\r\nport=1\r\n");
    const std::string current = utf16_file(L"[MULTIPLEXER]\r\nport=2\r\n");
    std::string random(512, '\0');
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    // current has 48 bytes: the mark and 23 characters of two bytes. One byte less leaves half a
    // character; eight less take away "=2\r\n", so the last line is a bare "port" without a line
    // end. A mark with nothing behind it counts as whole, and so does a file with a stray line
    // among real entries.
    const Case cases[] = {
        {"cut to nothing", "", false},
        {"cut inside a character", current.substr(0, current.size() - 1), false},
        {"cut inside its last line", current.substr(0, current.size() - 8), false},
        {"random bytes", random, false},
        {"text that is no settings file", "Lorem ipsum dolor sit amet\n", false},
        {"whole", current, true},
        {"only the mark", "\xFF\xFE", true},
        {"8-bit, with a line that is no entry", "[MULTIPLEXER]\nnote\nport=2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tools::config_bytes_whole(c.bytes), c.whole);
        // The fall-back links the previous version under the file's name:
        // each case starts from files of its own.
        for (const char* name : {"s.cfg", "s.cfg.backup", "s.cfg.damaged"})
            std::filesystem::remove(dir / name);
        kr7test::write_bytes(dir / "s.cfg.backup", previous);
        const std::wstring path = Write("s.cfg", c.bytes);
        const Tools::Config doc(path);
        // Port 2 comes from a whole file and 1 from the backup. The file that holds just the two
        // bytes of the mark is whole but has no entry, so the default 0 comes back.
        EXPECT_EQ(doc.GetInt(L"MULTIPLEXER", L"port", 0), c.whole ? (c.bytes.size() > 2 ? 2 : 0) : 1);
        EXPECT_EQ(std::filesystem::exists(dir / "s.cfg.damaged"), !c.whole);
        if (!c.whole) {
            EXPECT_EQ(kr7test::read_bytes(dir / "s.cfg.damaged"), c.bytes);
            EXPECT_EQ(kr7test::read_bytes(dir / "s.cfg"), previous);
            EXPECT_EQ(kr7test::read_bytes(dir / "s.cfg.backup"), previous);
        }
    }
}

TEST_F(ConfigTest, ReadsEveryMarkAndRewritesAsUtf16)
{
    const std::wstring text = L"[S]\nname=Gr\u00fc\u00dfe\n";
    std::string be;
    for (char c : sys::wide_to_utf16le(text))
        be += c;
    for (size_t i = 0; i + 1 < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    // The 8-bit literal is split before its last e, because e is a hex digit and would otherwise
    // be read as part of the escape \xDF.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"le", utf16_file(text)},
        {"be", "\xFE\xFF" + be},
        {"utf8", "\xEF\xBB\xBF" + sys::wide_to_utf8(text)},
        {"ansi", "[S]\nname=Gr\xFC\xDF"
                 "e\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tools::Config doc(Write(c.name, c.bytes));
        EXPECT_EQ(doc.GetString(L"S", L"name", L""), L"Gr\u00fc\u00dfe");
        doc.Set(L"S", L"x", L"1");
        ASSERT_TRUE(doc.Save());
        EXPECT_EQ(kr7test::read_bytes(dir / c.name), utf16_file(L"[S]\r\nname=Gr\u00fc\u00dfe\r\nx=1\r\n"));
    }
}

TEST_F(ConfigTest, DamagedFilesGiveWhatCanBeRead)
{
    // Cut in the middle of a UTF-16 unit, bytes that are not text, a file cut
    // inside a header: the lines that stand whole are read, nothing throws.
    const std::string whole = utf16_file(L"[A]\r\nk=1\r\n[B]\r\nm=2\r\n");
    // The second case puts half a surrogate pair on a line of its own before [A]. The explicit
    // lengths 6 and 17 keep the zero bytes, at which a string built from a plain literal would
    // end. No previous version lies beside d.cfg, so the damaged bytes have to serve.
    const std::string cases[] = {
        whole.substr(0, whole.size() - 1),
        std::string("\xFF\xFE\x00\xD8\n\x00", 6) + whole.substr(2),
        std::string("[A]\nk=1\n\x81\x00\xFF\xFEzz\n[B", 17),
    };
    for (const std::string& bytes : cases) {
        Tools::Config doc(Write("d.cfg", bytes));
        EXPECT_EQ(doc.GetInt(L"A", L"k", 0), 1);
    }
}

TEST_F(ConfigTest, RemoveSectionMovesTheLaterOnesUp)
{
    Tools::Config doc(Write("r.cfg", utf16_file(L"[A]\nk=1\n[B]\nk=2\n[C]\nk=3\n")));
    // C moves from third to second place, so a lookup that kept the old positions would miss it;
    // it still gives 3.
    doc.RemoveSection(L"B");
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::wstring>{L"A", L"C"}));
    EXPECT_EQ(doc.GetInt(L"C", L"k", 0), 3);
    // A key set in a removed section creates that section anew at the end, not in its old place.
    doc.Set(L"B", L"n", L"x");
    EXPECT_EQ(doc.SectionNames().back(), L"B");
}

TEST_F(ConfigTest, MergeWritesTheMergedResultToTheOwnFile)
{
    const std::wstring own = Write("own.cfg", utf16_file(L"[MULTIPLEXER]\r\nbaud=115200\r\nport=-1\r\n"));
    const std::wstring other = Write("ex.cfg", "[MULTIPLEXER]\nbaud=9600\n[NEW]\nk=v\n");
    Tools::Config doc(own);
    // Values of the other file win (baud becomes 9600), keys it lacks stay (port), and its new
    // section is appended. Merge saves by itself: the bytes are compared while the document still
    // exists, so its destructor has no part in them.
    doc.Merge(other);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(kr7test::read_bytes(dir / "own.cfg"),
              utf16_file(L"[MULTIPLEXER]\r\nbaud=9600\r\nport=-1\r\n[NEW]\r\nk=v\r\n"));
}

TEST_F(ConfigTest, ReloadTakesTheFileButKeepsUnsavedChanges)
{
    MainLogCapture log;
    const std::wstring path = Write("re.cfg", utf16_file(L"[S]\r\na=1\r\nb=1\r\nc=1\r\n"));
    Tools::Config doc(path);
    EXPECT_FALSE(doc.ReloadIfChanged());
    doc.Set(L"S", L"a", L"mine");
    doc.Set(L"T", L"only", L"mem");
    // Another writer changes the file (a different size: a new stamp).
    Write("re.cfg", utf16_file(L"[S]\r\na=theirs\r\nb=2\r\n[U]\r\nu=1\r\n"));
    // a was changed on both sides and the unsaved value wins, b was untouched in memory and
    // follows the file, and section T exists just in memory and survives. The document stays dirty
    // because a and T still differ from the file.
    ASSERT_TRUE(doc.ReloadIfChanged());
    EXPECT_EQ(doc.GetString(L"S", L"a", L""), L"mine");
    EXPECT_EQ(doc.GetString(L"S", L"b", L""), L"2");
    // The other writer removed c: it does not come back from memory.
    EXPECT_EQ(doc.GetString(L"S", L"c", L"gone"), L"gone");
    EXPECT_EQ(doc.GetString(L"T", L"only", L""), L"mem");
    EXPECT_EQ(doc.GetString(L"U", L"u", L""), L"1");
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(log.Count("keeps the unsaved \"mine\"; the file's \"theirs\" is overridden"), 1);
    ASSERT_TRUE(doc.Save());
    Tools::Config again(path);
    EXPECT_EQ(again.GetString(L"S", L"a", L""), L"mine");
    EXPECT_EQ(again.GetString(L"U", L"u", L""), L"1");
    EXPECT_EQ(again.GetString(L"S", L"c", L"gone"), L"gone");
}

TEST_F(ConfigTest, ReloadOfAFileThatWentAwayKeepsTheDocument)
{
    const std::wstring path = Write("gone.cfg", utf16_file(L"[S]\r\na=1\r\n"));
    Tools::Config doc(path);
    std::filesystem::remove(dir / "gone.cfg");
    // A missing file is not taken for an empty one, which would wipe the values in memory.
    EXPECT_FALSE(doc.ReloadIfChanged());
    EXPECT_EQ(doc.GetString(L"S", L"a", L""), L"1");
}

TEST_F(ConfigTest, ParameterListsLoadAndSaveByTheirKeys)
{
    k7700::ValueTypes detect = k7700::VALUE_TYPE_PP;
    uint32_t harmonics = 3;
    bool peaks = true;
    // The parameters are given the addresses of the three local variables: saving reads them and
    // loading writes into them, so they must live as long as the list is used.
    const k7700::ParamList list = {std::make_shared<k7700::ParamDstValueType>(&detect, false),
                                   std::make_shared<k7700::ParamDstHarmonicLines>(&harmonics),
                                   std::make_shared<k7700::ParamDstUsePeaksList>(&peaks)};
    Tools::Config doc(PathOf("p.cfg"));
    doc.SetSection(L"SPEC SETTINGS");
    doc.SaveParams(list);
    EXPECT_EQ(doc.GetString(L"SPEC SETTINGS", L"detect", L""), L"2");
    EXPECT_EQ(doc.GetString(L"SPEC SETTINGS", L"harmonic lines", L""), L"3");

    detect = k7700::VALUE_TYPE_0P;
    harmonics = 1;
    peaks = false;
    doc.LoadParams(list, false);
    EXPECT_EQ(detect, k7700::VALUE_TYPE_PP);
    EXPECT_EQ(harmonics, 3u);
    EXPECT_TRUE(peaks);

    // A refused text: kept without reset, the default with it.
    doc.Set(L"SPEC SETTINGS", L"detect", L"77");
    // An empty text is handled like a refused one: harmonics stays 3 without reset and becomes 8,
    // its default, with it.
    doc.Set(L"SPEC SETTINGS", L"harmonic lines", L"");
    doc.LoadParams(list, false);
    EXPECT_EQ(detect, k7700::VALUE_TYPE_PP);
    EXPECT_EQ(harmonics, 3u);
    doc.LoadParams(list, true);
    EXPECT_EQ(detect, k7700::VALUE_TYPE_RMS);
    EXPECT_EQ(harmonics, 8u);
}

} // namespace
