// The bearing database: converting a text table, the stored file's header,
// count and entries, failing conversions that keep the old database, the
// import of a ready database, case-insensitive lookup, the cached reader and
// the start-up import from the data volume.

#include "modules/conditions/bearingdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <vector>

#include "app/datavolume.h"
#include "core/fs/apppaths.h"
#include "core/io/stream.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

using namespace k7700;
using kr7test::read_bytes;
using kr7test::TempDir;
using kr7test::write_bytes;

namespace
{

std::wstring wide(const std::filesystem::path& path)
{
    return path.wstring();
}

// Builds an entry with finite, plausible numbers. Fields not set here keep the defaults of
// BearingData, and tests that need a NaN or an infinity overwrite a single field afterwards.
BearingData entry(const wchar_t* name, uint32_t ident)
{
    BearingData e;
    e.SetName(name);
    e.number = ident;
    e.balls = 9;
    e.ball_diameter = 7.94;
    e.pitch_diameter = 39.04;
    return e;
}

// Loads a stored database and hands back whatever was read together with its error. Load is not
// reached when the file does not open, so that error has to be set here.
BearingDatabase load(const std::filesystem::path& path)
{
    BearingDatabase database;
    StreamFile file;
    if (!file.OpenRead(wide(path)))
        database.error = BEARDB_CANNOT_OPEN;
    else
        database.Load(file);
    return database;
}

class BearingDbTest : public testing::Test
{
  protected:
    // A valid database of two entries at `path`.
    void WriteTwo(const std::filesystem::path& path)
    {
        BearingDatabase database;
        database.records = {entry(L"6205", 1), entry(L"6206", 2)};
        // A failed ASSERT in a helper returns only from the helper; the calling test goes on and
        // would then fail at its own checks of the file.
        ASSERT_TRUE(database.Write(wide(path)));
    }

    TempDir dir;
};

} // namespace

TEST_F(BearingDbTest, ConvertsTheTextTable)
{
    const auto csv = dir / "BearTable.csv";
    // The conversion works on a copy in the temporary folder, so the shared fixture stays as it is
    // whatever happens to the input file.
    std::filesystem::copy_file(kr7test::fixture("conditions/BearTable.csv"), csv);
    const auto target = dir / "bdx01.kr7";
    CString message;
    ASSERT_TRUE(ConvertBearingTable(wide(csv), wide(target), message)) << message.str();
    EXPECT_EQ(message, CString(L"Conversion succesful (4 items)\n"));
    // After a successful conversion no temporary file may be left beside the target.
    EXPECT_FALSE(std::filesystem::exists(dir / "bdx01.kr7.tmp"));

    const BearingDatabase database = load(target);
    ASSERT_EQ(database.error, BEARDB_OK);
    ASSERT_EQ(database.records.size(), 4u);
    // The entries are stored in ascending order of their names, compared character by character:
    // "-" (0x2D) comes before "2" (0x32), so 6204-2RS precedes 62042RS, and "Type" comes last.
    const wchar_t* order[] = {L"6204-2RS", L"62042RS", L"NU206ECP", L"Type"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(database.records[i].name, order[i]);
    const BearingData& spaced = database.records[1];
    EXPECT_EQ(spaced.number, 7u);
    EXPECT_EQ(spaced.balls, 8.0);
    EXPECT_EQ(spaced.ball_diameter, 7.94);
    EXPECT_EQ(spaced.pitch_diameter, 33.5);
    EXPECT_EQ(spaced.contact_angle, 0.0);
    EXPECT_EQ(spaced.bpfi, 0.0);
    EXPECT_EQ(spaced.flags, 0u);
    const BearingData& commas = database.records[2];
    EXPECT_EQ(commas.pitch_diameter, 46.5);
    EXPECT_EQ(commas.ftf, 0.43);
    EXPECT_EQ(commas.bpfi, 7.43);
    EXPECT_EQ(commas.flags, 1u);
    // The quoted header line is an entry whose numbers read as 0.
    EXPECT_EQ(database.records[3].number, 0u);
    EXPECT_EQ(database.records[3].balls, 0.0);

    // The lookup ignores case but needs the whole designation: "6204-2rs" finds its entry, while
    // the mere beginning "6204" finds none.
    const BearingData* found = database.FindByName(L"6204-2rs");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->number, 12u);
    EXPECT_EQ(database.FindByName(L"6204"), nullptr);
}

// The designation is what stands between the quotes of its field, whatever
// comes before the opening quote; a field whose quotes do not close before
// its ";" is a broken line.
TEST_F(BearingDbTest, TheDesignationIsTheQuotedPartOfItsField)
{
    // A line has eleven fields: number, designation, ball count, two diameters and six more. The
    // second case shows that blanks inside the quotes are dropped, "6300 Z" becoming 6300Z. In the
    // third the field ends at the first ";", which leaves "63 with just one quote; the fourth has
    // no quotes at all.
    const struct {
        const char* line;
        bool read;
        const wchar_t* name;
    } cases[] = {
        {"3;\"6300\";8;1;2;0;0;0;0;0;0\n", true, L"6300"},
        {"3; x\"6300 Z\" y;8;1;2;0;0;0;0;0;0\n", true, L"6300Z"},
        {"3;\"63;00\";8;1;2;0;0;0;0;0;0\n", false, L""},
        {"3;6300;8;1;2;0;0;0;0;0;0\n", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        BearingDatabase database;
        EXPECT_EQ(database.ReadTable(c.line), c.read);
        if (c.read) {
            ASSERT_EQ(database.records.size(), 1u);
            EXPECT_EQ(database.records[0].name, c.name);
            EXPECT_EQ(database.records[0].balls, 8.0);
        } else {
            // A refused line makes ReadTable return false and also leaves the reason in the
            // database's error, which the conversion tests see as number 6.
            EXPECT_EQ(database.error, BEARDB_DAMAGED);
        }
    }
}

TEST_F(BearingDbTest, BrokenLinesKeepTheOldDatabase)
{
    const auto target = dir / "bdx01.kr7";
    // A valid target has to exist before the failing conversions, since the test compares its
    // bytes with this first state after each of them.
    WriteTwo(target);
    const std::string before = read_bytes(target);
    struct Case {
        const char* what;
        std::string text;
        const wchar_t* brokenLine;
    };
    const Case cases[] = {
        {"unquoted header", "Id;Type;Nb\n1;\"6205\";9;8;40;0;0;0;0;0;0\n", L"Broken line 1: Id;Type;Nb\n"},
        {"empty line", "1;\"6205\";9;8;40;0;0;0;0;0;0\n\n", L"Broken line 2: \n"},
        {"missing fields", "1;\"6205\";9;8;40;0;0;0;0;0;0\n2;\"6206\";9;8\n",
         L"Broken line 2: 2;\"6206\";9;8\n"},
        {"NaN", "1;\"6205\";9;8;40;0;0;0;0;0;0\n2;\"6206\";9;nan;40;0;0;0;0;0;0\n",
         L"Broken line 2: 2;\"6206\";9;nan;"},
        {"infinity", "1;\"6205\";inf;8;40;0;0;0;0;0;0\n", L"Broken line 1: 1;\"6205\";inf;"},
        {"beyond a double", "1;\"6205\";9;8;40;0;0;0;0;-1e999;0\n", L"Broken line 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto csv = dir / "BearTable.csv";
        write_bytes(csv, c.text);
        CString message;
        EXPECT_FALSE(ConvertBearingTable(wide(csv), wide(target), message));
        // A position of 0 means that the message starts with this text. The broken line is
        // searched for separately, because it comes after the error's description.
        EXPECT_EQ(message.Find(L"Could not read database\nBearing database error (6): "), 0) << message.str();
        EXPECT_NE(message.Find(c.brokenLine), -1) << message.str();
        EXPECT_EQ(read_bytes(target), before);
        EXPECT_TRUE(std::filesystem::exists(csv));
    }

    CString message;
    // A table that cannot be opened is still reported as a failed read, but with error 1 instead
    // of 6. The check on the position makes sure that the error follows directly after the first
    // line of the message.
    EXPECT_FALSE(ConvertBearingTable(wide(dir / "missing.csv"), wide(target), message));
    EXPECT_EQ(message.Find(L"Bearing database error (1): "),
              static_cast<int>(std::wcslen(L"Could not read database\n")));
    EXPECT_EQ(read_bytes(target), before);
}

TEST_F(BearingDbTest, UnwritableTargetKeepsTheOldDatabase)
{
    const auto csv = dir / "BearTable.csv";
    write_bytes(csv, "1;\"6205\";9;8;40;0;0;0;0;0;0\n");
    // The target's folder is missing: nothing can be written there.
    CString message;
    // The table itself is fine, so reading succeeds and the failure belongs to the write step.
    // Error 1 appears here as well as for a missing table; only the first line of the message
    // tells the two apart.
    EXPECT_FALSE(ConvertBearingTable(wide(csv), wide(dir / "no" / "bdx01.kr7"), message));
    EXPECT_EQ(message.Find(L"Could not write database\nBearing database error (1): "), 0) << message.str();
    EXPECT_TRUE(std::filesystem::exists(csv));
}

TEST_F(BearingDbTest, AFullDiscKeepsTheOldDatabaseAndLeavesNothingBesideIt)
{
    const auto target = dir / "bdx01.kr7";
    WriteTwo(target);
    const std::string before = read_bytes(target);
    const auto csv = dir / "BearTable.csv";
    write_bytes(csv, "1;\"6205\";9;8;40;0;0;0;0;0;0\n");
    for (unsigned long room : {0ul, 20ul}) {
        // The simulated full disc lasts for one pass of the loop, as the object is destroyed at
        // its end. The comparison and the folder listing after the loop therefore run without it.
        kr7test::FullDisc full(room);
        CString message;
        EXPECT_FALSE(ConvertBearingTable(wide(csv), wide(target), message));
        EXPECT_EQ(message.Find(L"Could not write database\nBearing database error (3): "), 0)
            << message.str();
    }
    EXPECT_EQ(read_bytes(target), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before the comparison; "B"
    // (0x42) sorts before "b" (0x62). Exactly the table and the old database may be left, which
    // rules out a forgotten temporary file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BearTable.csv", "bdx01.kr7"}));
}

TEST_F(BearingDbTest, StoredLayoutAndDamagedFiles)
{
    const auto path = dir / "bdx01.kr7";
    WriteTwo(path);
    const std::string bytes = read_bytes(path);
    // The file is a header of 16 bytes followed by one block per entry. A block takes 80 bytes
    // plus two for each character of the name, so "6205" gives 80 + 2 * 4 = 88 and the two entries
    // give 16 + 176 = 192 bytes in all.
    ASSERT_EQ(bytes.size(), 16u + 2 * (80 + 2 * 4));
    EXPECT_EQ(bytes.substr(0, 4), "BEAR");
    uint32_t words[4];
    std::memcpy(words, bytes.data(), 16);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 8u);
    EXPECT_EQ(words[3], 2u);
    // Each block starts with its own size, and the 88 includes these four bytes: two blocks of 88
    // fill the file exactly.
    uint32_t blockSize = 0;
    std::memcpy(&blockSize, bytes.data() + 16, 4);
    EXPECT_EQ(blockSize, 88u);

    // Returns a copy with one 32-bit word replaced and leaves the good bytes alone. Offset 4 is
    // the version and offset 12 the count; offset 16 + 8 lies inside the first entry's block,
    // where 400 exceeds the block's 88 bytes.
    auto patched = [&](size_t offset, uint32_t value) {
        std::string copy = bytes;
        std::memcpy(copy.data() + offset, &value, 4);
        return copy;
    };
    struct Case {
        const char* what;
        std::string content;
        int32_t error;
    };
    // The kind of damage decides the error. A count of 10 with two whole entries is damage,
    // whereas a cut or a surplus byte is a failed read: without its last 10 bytes the file ends at
    // 182, inside the second block, which runs from 104 to 192.
    const Case cases[] = {
        {"one byte more", bytes + std::string(1, '\0'), BEARDB_CANNOT_READ},
        {"count 10", patched(12, 10), BEARDB_DAMAGED},
        {"magic", "BEAD" + bytes.substr(4), BEARDB_BAD_MAGIC},
        {"version 3", patched(4, 3), BEARDB_BAD_VERSION},
        {"short header", bytes.substr(0, 6), BEARDB_CANNOT_READ},
        {"cut inside an entry", bytes.substr(0, bytes.size() - 10), BEARDB_CANNOT_READ},
        {"designation past its block", patched(16 + 8, 400), BEARDB_CANNOT_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto damaged = dir / "damaged.kr7";
        write_bytes(damaged, c.content);
        EXPECT_EQ(load(damaged).error, c.error);
    }
    // The undamaged file still loads, so the errors above come from the changes made to the copies
    // and not from the written file itself.
    EXPECT_EQ(load(path).error, BEARDB_OK);
}

// What an import takes as a ready database: every byte of it reads into
// its entries, and every number of them is finite. Bytes that do not read
// as an entry are a failed read (2), fewer entries than counted damage (6).
TEST_F(BearingDbTest, AWholeDatabaseIsEveryEntryAndFiniteNumbers)
{
    BearingDatabase two;
    two.records = {entry(L"6205", 1), entry(L"6206", 2)};
    const std::string bytes = two.Bytes();
    BearingDatabase nan = two;
    // Bytes writes a NaN or an infinity without objection; the refusal comes from LoadWhole when
    // it reads the numbers back. That is why such databases can be built here from ordinary
    // entries.
    nan.records[1].bpfo = std::nan("");
    BearingDatabase infinite = two;
    infinite.records[0].contact_angle = -INFINITY;
    std::string garbage = bytes;
    // The header stays valid, so the failure has to come from the entries. The first block's size
    // is read from the bytes 0x5B, 0x80, 0xA5 and 0xCA, a length of more than three billion in a
    // file of 192 bytes.
    for (size_t i = 16; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 37 + 11);
    const struct {
        const char* what;
        std::string content;
        int32_t error;
    } cases[] = {
        {"whole", bytes, BEARDB_OK},
        {"cut inside an entry", bytes.substr(0, bytes.size() - 10), BEARDB_CANNOT_READ},
        {"cut after the count", bytes.substr(0, 16), BEARDB_DAMAGED},
        {"garbage after the header", garbage, BEARDB_CANNOT_READ},
        {"a byte more", bytes + '\0', BEARDB_CANNOT_READ},
        {"a NaN", nan.Bytes(), BEARDB_DAMAGED},
        {"an infinity", infinite.Bytes(), BEARDB_DAMAGED},
        {"another magic", "BEAD" + bytes.substr(4), BEARDB_BAD_MAGIC},
        {"version 3", bytes.substr(0, 4) + '\3' + bytes.substr(5), BEARDB_BAD_VERSION},
        {"nothing", "", BEARDB_CANNOT_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BearingDatabase database;
        // The return value and the stored error must agree: LoadWhole is true exactly when the
        // error is BEARDB_OK.
        EXPECT_EQ(database.LoadWhole(c.content), c.error == BEARDB_OK);
        EXPECT_EQ(database.error, c.error);
    }
}

TEST_F(BearingDbTest, ReaderLoadsOnceAndKeepsItsError)
{
    const auto path = dir / "bdx01.kr7";
    // The reader remembers its first result even when that is a failure. The file written
    // afterwards is valid, yet this reader goes on reporting that it cannot open it; a new reader
    // is needed to see it.
    BearDtbReader absent(wide(path));
    EXPECT_EQ(absent.GetDatabase().error, BEARDB_CANNOT_OPEN);
    WriteTwo(path);
    // Never reloaded during the run.
    EXPECT_EQ(absent.GetDatabase().error, BEARDB_CANNOT_OPEN);

    BearDtbReader reader(wide(path));
    const BearingDatabase& database = reader.GetDatabase();
    EXPECT_EQ(database.error, BEARDB_OK);
    EXPECT_EQ(database.records.size(), 2u);
    // The same address means that the second call returned the cached object, so a reference taken
    // earlier stays usable as long as the reader lives.
    EXPECT_EQ(&reader.GetDatabase(), &database);
}

namespace
{

// The busy notes and message boxes of a start-up import, in order.
struct ImportUi : BearingImportUi {
    // Busy notes, their closing and the message boxes all go into one list, so a test can check
    // their order and not just that they appeared. The "busy " prefix keeps a note distinct from a
    // box with the same text.
    void ShowBusy(const std::wstring& text) override { shown.push_back(L"busy " + text); }
    void CloseBusy() override { shown.push_back(L"closed"); }
    void MsgOk(const std::wstring& text, const std::wstring& detail) override
    {
        shown.push_back(text);
        details.push_back(detail);
    }
    std::vector<std::wstring> shown;
    // Filled by MsgOk alone, so its size is the number of message boxes shown.
    std::vector<std::wstring> details;
};

// A data volume host that records the busy notes and message boxes; the
// rest of the start-up's requests do nothing.
class VolumeHost final : public DataVolumeHost
{
  public:
    // The empty root is enough here, as the test passes its volume folder directly to
    // RunStartupScripts.
    std::wstring GetVolumeRoot() override { return {}; }
    void ShowBusy(const std::wstring& text) override { shown.push_back(L"busy " + text); }
    void CloseBusy() override { shown.push_back(L"closed"); }
    void MsgOk(const std::wstring& text, const std::wstring& detail) override
    {
        shown.push_back(text);
        details.push_back(detail);
    }
    void MsgOkList(const std::wstring&, const std::vector<std::wstring>&) override {}
    void CheckVolume(const std::wstring&) override {}
    void ClearVolume(const std::wstring&) override {}
    void AskDateTime() override {}
    void RunVolumeCommands(const std::wstring&, const std::wstring&) override {}
    void SetRemoteFlag(bool) override {}

    std::vector<std::wstring> shown;
    std::vector<std::wstring> details;
};

} // namespace

// The program installs the import into the data volume's start-up: the
// volume's table reaches the database of the instrument's bearing folder
// under the host's busy note, and a table that fails is reported in the
// host's message box and stays on the volume.
TEST_F(BearingDbTest, TheDataVolumesStartUpImportsItsBearingTable)
{
    // The paths have to be set up before app_paths() is asked for the bearing file below, so that
    // the live database lies under the temporary folder.
    InitPaths(wide(dir / "work"));
    InstallVolumeBearingImport();
    const auto volume = dir / "volume";
    const auto table = volume / "BearTable.csv";
    const auto live = std::filesystem::path(app_paths().bearing_file);
    const struct {
        const char* what;
        std::string broken; // empty: the fixture table
        size_t entries;     // in the live database afterwards (0: none)
        bool tableStays;
        const wchar_t* message;
    } cases[] = {
        {"a table", "", 4, false, nullptr},
        {"a broken table", "1;\"6205\";9;8;40;0;0;0;0;0;0\n2;\"6206\"\n", 0, true,
         L"Could not convert bearing database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass starts without a live database. The broken table must therefore leave none
        // behind, and the four entries of the first pass cannot be mistaken for a result of the
        // second.
        std::filesystem::remove_all(volume);
        std::filesystem::remove(live);
        std::filesystem::create_directories(volume);
        if (c.broken.empty())
            std::filesystem::copy_file(kr7test::fixture("conditions/BearTable.csv"), table);
        else
            write_bytes(table, c.broken);

        VolumeHost host;
        DataVolumeStartup startup(host, wide(dir / "work" / "data"), "Aug 31 2023");
        startup.RunStartupScripts(wide(volume));

        EXPECT_EQ(std::filesystem::exists(table), c.tableStays);
        if (c.entries == 0) {
            EXPECT_FALSE(std::filesystem::exists(live));
        } else {
            const BearingDatabase database = load(live);
            EXPECT_EQ(database.error, BEARDB_OK);
            EXPECT_EQ(database.records.size(), c.entries);
        }
        // A successful import records the busy note and its closing; a refused one adds the
        // message box as a third item, after the note is closed. The size is asserted because the
        // following lines index into the list.
        ASSERT_EQ(host.shown.size(), c.message != nullptr ? 3u : 2u);
        EXPECT_EQ(host.shown[0], L"busy Importing Bearing Database");
        EXPECT_EQ(host.shown[1], L"closed");
        if (c.message != nullptr) {
            EXPECT_EQ(host.shown[2], c.message);
            // The detail joins the conversion's own message, which quotes the broken line with its
            // newline, to a sentence that names the file and repeats the line without it.
            EXPECT_EQ(host.details.back(),
                      L"Could not read database\nBearing database error (6): Damaged bearing "
                      L"database file\nBroken line 2: 2;\"6206\"\n" +
                          wide(table) +
                          L" was not imported: broken line 2: 2;\"6206\". It stays on "
                          L"KR7_DISC.");
        }
    }
    // The installed import outlives the test, as it belongs to the class and not to one startup
    // object. Setting it to null keeps it out of tests that run later in the same process.
    DataVolumeStartup::InstallBearingImport(nullptr);
}

// The start-up import takes each file of the volume through the checked
// import: what is taken replaces the database, the one replaced kept as its
// previous version; what is refused leaves the database as it was (byte for
// byte), stays on the volume, and a box says which file and why.
TEST_F(BearingDbTest, StartUpImportFromTheVolume)
{
    const auto volume = dir / "volume";
    const auto dtb = dir / "data" / "Dtb";
    const auto live = dtb / "bdx01.kr7";
    BearingDatabase twoEntries;
    twoEntries.records = {entry(L"6205", 1), entry(L"6206", 2)};
    const std::string two = twoEntries.Bytes();
    BearingDatabase withNan = twoEntries;
    withNan.records[0].ball_diameter = std::nan("");
    std::string garbage = two;
    // As the 16 bytes of the header stay intact, magic, version and count pass. The first block's
    // size then reads from 0xB5, 0xB4, 0xB7 and 0xB6, far more than the bytes that follow.
    for (size_t i = 16; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(0xA5 ^ i);
    const std::string fixture = read_bytes(kr7test::fixture("conditions/BearTable.csv"));
    const std::string kSparse = "sparse"; // a sparse file of 2 GB
    // Both words are markers that the loop compares with a case's content. "none" must differ from
    // an empty string, because an empty file on the volume is a case of its own that is refused
    // with a message.
    const std::string kNone = "none";     // no such file
    // The volume's files, whether a live database of one entry lies there
    // before, what the live database then holds, what stays on the volume
    // and the box shown (the detail starts with the lead, then names the
    // file, and ends so).
    struct Case {
        const char* what;
        std::string table;
        std::string ready;
        bool oldDatabase;
        size_t entries; // in the live database afterwards (0: none)
        bool tableStays, readyStays;
        const wchar_t* message;
        std::wstring lead;
        std::wstring detail;
    };
    // The expected detail is put together from pieces: a lead, the path of the refused file, and
    // the reason with this ending. The path is known only inside the loop, so a case holds just
    // the parts around it.
    const std::wstring kept = L". It stays on KR7_DISC.";
    const std::wstring unread = L"Could not read database\nBearing database error ";
    const std::wstring damaged = unread + L"(6): Damaged bearing database file\n";
    const std::wstring cutShort = unread + L"(2): Could not read from bearing database\n";
    const wchar_t* kConvert = L"Could not convert bearing database";
    // A refused table is reported under the conversion's title, a refused ready database under its
    // error number. The limit of 67108864 bytes is 64 * 1024 * 1024, well below the 2 GB table.
    // With both files present the table's 4 entries are replaced by the ready database's 2, so 2
    // remain.
    const Case cases[] = {
        {"a table, no database yet", fixture, kNone, false, 4, false, false, nullptr, L"", L""},
        {"a table over a database", fixture, kNone, true, 4, false, false, nullptr, L"", L""},
        {"a broken table", "1;\"6205\";9;8;40;0;0;0;0;0;0\n2;\"6206\"\n", kNone, true, 1, true, false,
         kConvert, damaged + L"Broken line 2: 2;\"6206\"\n",
         L"was not imported: broken line 2: 2;\"6206\"" + kept},
        {"a table with NaN", "1;\"6205\";9;8;40;0;0;0;0;0;0\n2;\"6206\";9;8;40;0;0;0;NaN;0;0\n", kNone, true,
         1, true, false, kConvert, damaged + L"Broken line 2: 2;\"6206\";9;8;40;0;0;0;NaN;0;0\n",
         L"was not imported: broken line 2: 2;\"6206\";9;8;40;0;0;0;NaN;0;0" + kept},
        {"a table of 2 GB", kSparse, kNone, true, 1, true, false, kConvert, cutShort,
         L"was not imported: larger than 67108864 bytes" + kept},
        {"an empty table", "", kNone, true, 1, true, false, kConvert, cutShort,
         L"was not imported: empty" + kept},
        {"a ready database", kNone, two, false, 2, false, false, nullptr, L"", L""},
        {"a ready database over one", kNone, two, true, 2, false, false, nullptr, L"", L""},
        // The ready database comes after the table and has the last word.
        {"a ready database after a table", fixture, two, false, 2, false, false, nullptr, L"", L""},
        {"a newer ready database", kNone, two.substr(0, 4) + '\3' + two.substr(5), true, 1, false, true,
         L"Bearing database error (5)", L"Uncompatible bearing database file\n",
         L"was not imported: Uncompatible bearing database file" + kept},
        {"a ready database cut short", kNone, two.substr(0, two.size() - 30), true, 1, false, true,
         L"Bearing database error (2)", L"Could not read from bearing database\n",
         L"was not imported: Could not read from bearing database" + kept},
        {"a ready database with a byte after its last entry", kNone, two + '\0', true, 1, false, true,
         L"Bearing database error (2)", L"Could not read from bearing database\n",
         L"was not imported: Could not read from bearing database" + kept},
        {"a ready database of garbage", kNone, garbage, true, 1, false, true, L"Bearing database error (2)",
         L"Could not read from bearing database\n",
         L"was not imported: Could not read from bearing database" + kept},
        {"a ready database with NaN", kNone, withNan.Bytes(), true, 1, false, true,
         L"Bearing database error (6)", L"Damaged bearing database file\n",
         L"was not imported: Damaged bearing database file" + kept},
        {"an empty ready database", kNone, "", true, 1, false, true, L"Bearing database error (2)",
         L"Could not read from bearing database\n", L"was not imported: empty" + kept},
        {"nothing to import", kNone, kNone, false, 0, false, false, nullptr, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(volume);
        // Removing the whole data folder also removes the backup of the previous case, which would
        // otherwise upset the checks for a missing or matching backup.
        std::filesystem::remove_all(dir / "data");
        std::filesystem::create_directories(volume);
        std::string before;
        if (c.oldDatabase) {
            std::filesystem::create_directories(dtb);
            BearingDatabase one;
            // One entry makes the old database distinguishable by its count from the fixture's
            // four and the ready database's two.
            one.records = {entry(L"6000", 9)};
            ASSERT_TRUE(one.Write(wide(live)));
            before = read_bytes(live);
        }
        const auto table = volume / "BearTable.csv";
        const auto ready = volume / "bdx01.kr7";
        for (const auto& [file, content] : {std::pair{table, c.table}, std::pair{ready, c.ready}}) {
            if (content == kNone)
                continue;
            // The large file is first written empty and then extended by resize_file, so the test
            // never has to build or write 2 GB of content.
            write_bytes(file, content == kSparse ? std::string() : content);
            if (content == kSparse)
                std::filesystem::resize_file(file, uint64_t{2} << 30);
        }

        ImportUi ui;
        ImportBearingDatabase(wide(volume), wide(dtb), ui);
        // The import creates the database folder itself, even with nothing to import: in that case
        // neither the folder nor its parent existed before the call.
        EXPECT_TRUE(std::filesystem::is_directory(dtb));
        if (c.entries == 0) {
            EXPECT_FALSE(std::filesystem::exists(live));
        } else {
            const BearingDatabase database = load(live);
            EXPECT_EQ(database.error, BEARDB_OK);
            EXPECT_EQ(database.records.size(), c.entries);
        }
        // A refused import may not touch the old database or make a backup, while a successful one
        // must leave the exact old bytes in the backup. Cases that started without a database have
        // nothing to compare and skip both branches.
        if (c.message != nullptr && c.oldDatabase) {
            EXPECT_EQ(read_bytes(live), before);
            EXPECT_FALSE(std::filesystem::exists(dtb / "bdx01.kr7.backup"));
        } else if (c.oldDatabase) {
            // The database replaced is kept, a file of its own.
            EXPECT_EQ(read_bytes(dtb / "bdx01.kr7.backup"), before);
            // A link count of 1 shows that the backup is no second name for another file. If it
            // shared its data with the live database, writing to that in place would change the
            // backup too.
            EXPECT_EQ(std::filesystem::hard_link_count(dtb / "bdx01.kr7.backup"), 1u);
        }
        // A file that was taken is gone from the volume afterwards, so the next start does not
        // import it again; a refused one stays there unchanged.
        EXPECT_EQ(std::filesystem::exists(table), c.tableStays);
        EXPECT_EQ(std::filesystem::exists(ready), c.readyStays);
        // For the 2 GB table the size alone is compared, which avoids reading the whole file into
        // memory.
        if (c.tableStays && c.table == kSparse)
            EXPECT_EQ(std::filesystem::file_size(table), uint64_t{2} << 30);
        else if (c.tableStays)
            EXPECT_EQ(read_bytes(table), c.table);
        if (c.readyStays)
            EXPECT_EQ(read_bytes(ready), c.ready);
        if (c.message != nullptr) {
            EXPECT_EQ(ui.shown.back(), c.message);
            const std::wstring& detail = ui.details.back();
            // With a start position of 0, rfind can only match at the very beginning, so this
            // checks that the detail starts with the lead followed directly by the path of the
            // refused file.
            EXPECT_EQ(detail.rfind(c.lead + wide(c.tableStays ? table : ready), 0), 0u)
                << sys::wide_to_utf8(detail);
            EXPECT_TRUE(detail.ends_with(c.detail)) << sys::wide_to_utf8(detail);
            EXPECT_EQ(ui.details.size(), 1u);
        } else {
            EXPECT_TRUE(ui.details.empty());
        }
        // A busy note around each import, a box after the one refused.
        const size_t imports = size_t(c.table != kNone) + size_t(c.ready != kNone);
        // Each file on the volume gives two items, the note and its closing, and a refusal gives
        // one more. A table followed by a ready database makes 2 * 2 = 4, a single broken table 2
        // + 1 = 3, and an empty volume 0.
        ASSERT_EQ(ui.shown.size(), 2 * imports + (c.message != nullptr ? 1 : 0));
        if (imports > 0) {
            EXPECT_EQ(ui.shown[0], L"busy Importing Bearing Database");
            EXPECT_EQ(ui.shown[1], L"closed");
        }
    }
}
