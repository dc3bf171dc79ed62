// The bearing database: converting a text table, the stored file's header,
// count and entries, failing conversions that keep the old database, the
// import of a ready database, case-insensitive lookup, the cached reader and
// the start-up import from the data volume.

#include "modules/conditions/bearingdb.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        ASSERT_TRUE(database.Write(wide(path)));
    }

    TempDir dir;
};

} // namespace

TEST_F(BearingDbTest, ConvertsTheTextTable)
{
    const auto csv = dir / "BearTable.csv";
    std::filesystem::copy_file(kr7test::fixture("conditions/BearTable.csv"), csv);
    const auto target = dir / "bdx01.kr7";
    CString message;
    ASSERT_TRUE(ConvertBearingTable(wide(csv), wide(target), message)) << message.str();
    EXPECT_EQ(message, CString(L"Conversion succesful (4 items)\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bdx01.kr7.tmp"));

    const BearingDatabase database = load(target);
    ASSERT_EQ(database.error, BEARDB_OK);
    ASSERT_EQ(database.records.size(), 4u);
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

    const BearingData* found = database.FindByName(L"6204-2rs");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->number, 12u);
    EXPECT_EQ(database.FindByName(L"6204"), nullptr);
}

TEST_F(BearingDbTest, BrokenLinesKeepTheOldDatabase)
{
    const auto target = dir / "bdx01.kr7";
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto csv = dir / "BearTable.csv";
        write_bytes(csv, c.text);
        CString message;
        EXPECT_FALSE(ConvertBearingTable(wide(csv), wide(target), message));
        EXPECT_EQ(message.Find(L"Could not read database\nBearing database error (6): "), 0) << message.str();
        EXPECT_NE(message.Find(c.brokenLine), -1) << message.str();
        EXPECT_EQ(read_bytes(target), before);
        EXPECT_TRUE(std::filesystem::exists(csv));
    }

    CString message;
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
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BearTable.csv", "bdx01.kr7"}));
}

TEST_F(BearingDbTest, StoredLayoutAndDamagedFiles)
{
    const auto path = dir / "bdx01.kr7";
    WriteTwo(path);
    const std::string bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 16u + 2 * (80 + 2 * 4));
    EXPECT_EQ(bytes.substr(0, 4), "BEAR");
    uint32_t words[4];
    std::memcpy(words, bytes.data(), 16);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 8u);
    EXPECT_EQ(words[3], 2u);
    uint32_t blockSize = 0;
    std::memcpy(&blockSize, bytes.data() + 16, 4);
    EXPECT_EQ(blockSize, 88u);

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
    EXPECT_EQ(load(path).error, BEARDB_OK);
}

TEST_F(BearingDbTest, ImportChecksTheHeader)
{
    const auto source = dir / "ready.kr7";
    const auto target = dir / "bdx01.kr7";
    WriteTwo(source);
    BearingDatabase importer;
    ASSERT_TRUE(importer.Import(wide(source), wide(target)));
    EXPECT_EQ(read_bytes(target), read_bytes(source));

    std::string newer = read_bytes(source);
    newer[4] = 3;
    write_bytes(source, newer);
    BearingDatabase refused;
    EXPECT_FALSE(refused.Import(wide(source), wide(target)));
    EXPECT_EQ(refused.error, BEARDB_BAD_VERSION);
    EXPECT_NE(read_bytes(target), newer);

    BearingDatabase missing;
    EXPECT_FALSE(missing.Import(wide(dir / "none.kr7"), wide(target)));
    EXPECT_EQ(missing.error, BEARDB_CANNOT_OPEN);
}

TEST_F(BearingDbTest, ReaderLoadsOnceAndKeepsItsError)
{
    const auto path = dir / "bdx01.kr7";
    BearDtbReader absent(wide(path));
    EXPECT_EQ(absent.GetDatabase().error, BEARDB_CANNOT_OPEN);
    WriteTwo(path);
    // Never reloaded during the run.
    EXPECT_EQ(absent.GetDatabase().error, BEARDB_CANNOT_OPEN);

    BearDtbReader reader(wide(path));
    const BearingDatabase& database = reader.GetDatabase();
    EXPECT_EQ(database.error, BEARDB_OK);
    EXPECT_EQ(database.records.size(), 2u);
    EXPECT_EQ(&reader.GetDatabase(), &database);
}

namespace
{

// The busy notes and message boxes of a start-up import, in order.
struct ImportUi : BearingImportUi {
    void ShowBusy(const std::wstring& text) override { shown.push_back(L"busy " + text); }
    void CloseBusy() override { shown.push_back(L"closed"); }
    void MsgOk(const std::wstring& text, const std::wstring& detail) override
    {
        shown.push_back(text);
        details.push_back(detail);
    }
    std::vector<std::wstring> shown;
    std::vector<std::wstring> details;
};

// A data volume host that records the busy notes and message boxes; the
// rest of the start-up's requests do nothing.
class VolumeHost final : public DataVolumeHost
{
  public:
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
        ASSERT_EQ(host.shown.size(), c.message != nullptr ? 3u : 2u);
        EXPECT_EQ(host.shown[0], L"busy Importing Bearing Database");
        EXPECT_EQ(host.shown[1], L"closed");
        if (c.message != nullptr) {
            EXPECT_EQ(host.shown[2], c.message);
            EXPECT_EQ(host.details.back().rfind(L"Could not read database\n", 0), 0u);
        }
    }
    DataVolumeStartup::InstallBearingImport(nullptr);
}

TEST_F(BearingDbTest, StartUpImportFromTheVolume)
{
    const auto volume = dir / "volume";
    const auto dtb = dir / "data" / "Dtb";
    const auto live = dtb / "bdx01.kr7";
    // The volume's files by name (empty: absent), what the live database
    // then holds, what stays on the volume and the message shown.
    struct Case {
        const char* what;
        bool table;         // the fixture table
        std::string broken; // a table whose line 2 is broken
        bool ready;         // a ready database of two entries
        bool readyNewer;    // the same in version 3
        bool oldDatabase;   // a live database of two entries before
        size_t entries;     // in the live database afterwards (0: none)
        bool tableStays, readyStays;
        const wchar_t* message;
        const wchar_t* detail; // begins so
    };
    const Case cases[] = {
        {"a table, no database yet", true, "", false, false, false, 4, false, false, nullptr, nullptr},
        {"a table over a database", true, "", false, false, true, 4, false, false, nullptr, nullptr},
        {"a broken table", false, "1;\"6205\";9;8;40;0;0;0;0;0;0\n2;\"6206\"\n", false, false, true, 2, true,
         false, L"Could not convert bearing database", L"Could not read database\n"},
        {"a ready database", false, "", true, false, false, 2, false, false, nullptr, nullptr},
        {"a ready database after a table", true, "", true, false, false, 2, false, false, nullptr, nullptr},
        {"a newer ready database", false, "", false, true, true, 2, false, false,
         L"Bearing database error (5)", L"Uncompatible bearing database file"},
        {"nothing to import", false, "", false, false, false, 0, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(volume);
        std::filesystem::remove_all(dir / "data");
        std::filesystem::create_directories(volume);
        if (c.oldDatabase) {
            std::filesystem::create_directories(dtb);
            WriteTwo(live);
        }
        const auto table = volume / "BearTable.csv";
        if (c.table)
            std::filesystem::copy_file(kr7test::fixture("conditions/BearTable.csv"), table);
        if (!c.broken.empty())
            write_bytes(table, c.broken);
        const auto ready = volume / "bdx01.kr7";
        if (c.ready || c.readyNewer) {
            WriteTwo(ready);
            if (c.readyNewer) {
                std::string newer = read_bytes(ready);
                newer[4] = 3;
                write_bytes(ready, newer);
            }
        }

        ImportUi ui;
        ImportBearingDatabase(wide(volume), wide(dtb), ui);
        EXPECT_TRUE(std::filesystem::is_directory(dtb));
        if (c.entries == 0) {
            EXPECT_FALSE(std::filesystem::exists(live));
        } else {
            const BearingDatabase database = load(live);
            EXPECT_EQ(database.error, BEARDB_OK);
            EXPECT_EQ(database.records.size(), c.entries);
        }
        EXPECT_EQ(std::filesystem::exists(table), c.tableStays);
        EXPECT_EQ(std::filesystem::exists(ready), c.readyStays);
        const size_t imports = size_t(c.table || !c.broken.empty()) + size_t(c.ready || c.readyNewer);
        const size_t messages = c.message != nullptr ? 1 : 0;
        ASSERT_EQ(ui.shown.size(), 2 * imports + messages);
        if (imports > 0) {
            EXPECT_EQ(ui.shown[0], L"busy Importing Bearing Database");
            EXPECT_EQ(ui.shown[1], L"closed");
        }
        if (c.message != nullptr) {
            EXPECT_EQ(ui.shown.back(), c.message);
            EXPECT_EQ(ui.details.back().rfind(c.detail, 0), 0u) << sys::wide_to_utf8(ui.details.back());
        }
    }
}
