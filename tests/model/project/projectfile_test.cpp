#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "platform/sys/safesave.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/save_crash.h"
#include "tests/support/save_faults.h"

namespace
{

namespace fs = std::filesystem;
using k7700::ProjectAnalyser;

class ProjectFile : public ::testing::Test
{
  protected:
    void SetUp() override { fs::create_directories(folder()); }
    fs::path folder() const { return dir_.path() / "proj"; }
    std::wstring root() const { return dir_.path().wstring(); }
    fs::path script() const { return folder() / "script"; }
    std::string bytes(const std::string& name) const { return kr7test::read_bytes(folder() / name); }
    void put(const std::string& name, const std::string& content) const
    {
        kr7test::write_bytes(folder() / name, content);
    }
    void save_generation(int g)
    {
        ProjectAnalyser project;
        savecrash::make_generation(project, g);
        ASSERT_EQ(project.SaveAs(root(), L"proj"), 0);
    }
    // The generation the project loads with, and the load's code.
    int load(int32_t* code = nullptr, bool readOnly = false)
    {
        ProjectAnalyser project;
        const int32_t result = project.Load(root(), L"proj", readOnly);
        if (code != nullptr)
            *code = result;
        return result == 0 ? savecrash::generation_of(project) : -1;
    }

    kr7test::TempDir dir_;
};

TEST_F(ProjectFile, RoundTripKeepsEveryItemAndTheTreeOrder)
{
    ProjectAnalyser saved;
    savecrash::make_generation(saved, 5);
    // A second machine with a place, inserted before the first machine's end.
    k7700::k7700_item* machine2 = nullptr;
    ASSERT_EQ(saved.CreateItem(&machine2, 1, -1, "second", 0, true), 0);
    k7700::k7700_item* place2 = nullptr;
    ASSERT_EQ(saved.CreateItem(&place2, machine2->id, -1, "", 0, true), 0);
    ASSERT_EQ(saved.SaveAs(root(), L"proj"), 0);
    EXPECT_FALSE(saved.IsStructureModified());

    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(root(), L"proj", false), 0);
    EXPECT_TRUE(loaded.IsOpen());
    EXPECT_FALSE(loaded.IsSaved());
    EXPECT_TRUE(savecrash::same_items(saved, loaded));
    EXPECT_EQ(loaded.GetItem(place2->id)->extension, &loaded.Extension());

    const std::string file = bytes("script");
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x05\0\0\0\0\0\0\0", 8));
}

TEST_F(ProjectFile, TwoSavesLeaveScriptAndBackupWithTheLastTwoStates)
{
    save_generation(1);
    save_generation(2);
    EXPECT_FALSE(fs::exists(folder() / "script.tmp"));
    EXPECT_EQ(load(), 2);
    // The backup holds generation 1: set the script aside and load again.
    fs::remove(script());
    EXPECT_EQ(load(), 1);
    EXPECT_TRUE(fs::exists(script()));
}

TEST_F(ProjectFile, InfoSummarisesTheMeasurements)
{
    // Generation 3 has 4 measurements with states 3, 0, 1, 2: some measured, one flagged.
    save_generation(3);
    k7700::ProjectInfo info;
    ASSERT_TRUE(ProjectAnalyser::ReadInfo(folder().wstring(), info));
    EXPECT_EQ(info.status, 4 | 2);
    EXPECT_EQ(info.root_kind, 0u);
    EXPECT_EQ(bytes("info").size(), 25u);
    EXPECT_EQ(bytes("info").substr(0, 4), "INFO");

    ProjectAnalyser empty;
    empty.Reset();
    ASSERT_EQ(empty.SaveAs(root(), L"proj"), 0);
    ASSERT_TRUE(ProjectAnalyser::ReadInfo(folder().wstring(), info));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.root_kind, 3u);

    // A summary cut short gives way to its previous version (generation 3's).
    const std::string saved = bytes("info");
    put("info", saved.substr(0, 10));
    ASSERT_TRUE(ProjectAnalyser::ReadInfo(folder().wstring(), info));
    EXPECT_EQ(info.status, 4 | 2);
    EXPECT_EQ(bytes("info.damaged"), saved.substr(0, 10));

    put("info", "INFO\x02\0\0\0" + std::string(17, '\0'));
    EXPECT_FALSE(ProjectAnalyser::ReadInfo(folder().wstring(), info));
}

TEST_F(ProjectFile, SaveWithoutFolderOrNameWritesNothing)
{
    ProjectAnalyser project;
    savecrash::make_generation(project, 1);
    EXPECT_EQ(project.Save(), k7700::kProjectEmptyName);
    EXPECT_FALSE(project.IsSaved());
    EXPECT_EQ(project.SaveAs(root(), L"missing"), k7700::STREAM_OPEN_FAILURE);
    EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(ProjectFile, FailedRenameReportsFailureAndKeepsThePreviousScript)
{
    save_generation(1);
    const std::string before = bytes("script");
    // A folder in the backup's place makes keeping the backup fail.
    fs::create_directories(folder() / "script.backup" / "x");
    ProjectAnalyser project;
    savecrash::make_generation(project, 2);
    EXPECT_EQ(project.SaveAs(root(), L"proj"), k7700::kProjectRenameFailed);
    EXPECT_TRUE(project.IsSaved());
    EXPECT_EQ(bytes("script"), before);
    EXPECT_EQ(load(), 1);
}

TEST_F(ProjectFile, AFullDiscIsAWriteFailureThatLeavesNoPartialScript)
{
    save_generation(1);
    const std::string before = bytes("script");
    for (unsigned long room : {0ul, 20ul}) {
        SCOPED_TRACE(room);
        {
            kr7test::FullDisc full(room);
            ProjectAnalyser project;
            savecrash::make_generation(project, 2);
            EXPECT_EQ(project.SaveAs(root(), L"proj"), k7700::STREAM_WRITE_FAILURE);
        }
        EXPECT_EQ(bytes("script"), before);
        for (const auto& entry : fs::directory_iterator(folder()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        EXPECT_EQ(load(), 1);
    }
}

TEST_F(ProjectFile, OpeningTheProjectRemovesWhatCutShortSavesLeft)
{
    save_generation(1);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    put(".info.tmp" + dead + "_3", "half");
    put(".script.tmp" + dead + "_0", "half");
    put("script.tmp", "half of an older program's save");
    EXPECT_EQ(load(), 1);
    for (const auto& entry : fs::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A save that writes through "script.tmp" and is cut between keeping the
// backup and renaming the new copy into place leaves "script" missing, the
// last good copy as "script.backup" and the newer one in "script.tmp".
TEST_F(ProjectFile, SaveCutBetweenItsLastStepsRestoresTheBackupAndKeepsACompleteTmp)
{
    struct Case {
        const char* what;
        bool scriptMissing; // cut after keeping the backup, else before it
        std::function<std::string(const std::string&)> tmp;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"complete newer copy", true, [](const std::string& s) { return s; }, true},
        {"complete newer copy beside the script", false, [](const std::string& s) { return s; }, true},
        {"cut inside its last item", true, [](const std::string& s) { return s.substr(0, s.size() - 3); },
         false},
        {"cut after the header", true, [](const std::string& s) { return s.substr(0, 8); }, false},
        {"cut inside the header", true, [](const std::string& s) { return s.substr(0, 5); }, false},
        {"empty", true, [](const std::string&) { return std::string(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        save_generation(1);
        save_generation(2);
        const std::string good = bytes("script");
        save_generation(3);
        const std::string tmp = c.tmp(bytes("script"));
        put("script", good);
        put("script.backup", good);
        if (c.scriptMissing)
            fs::remove(script());
        put("script.tmp", tmp);

        EXPECT_EQ(load(), 2);
        EXPECT_EQ(bytes("script"), good);
        EXPECT_EQ(fs::exists(folder() / "script.tmp"), c.kept);
        if (c.kept) {
            EXPECT_EQ(bytes("script.tmp"), tmp);
        }
    }
}

TEST_F(ProjectFile, InactiveMeasurementWithoutDataIsDroppedWithDataKept)
{
    ProjectAnalyser project;
    savecrash::make_generation(project, 1); // measurements 4 and 5
    for (int32_t id : {4, 5}) {
        k7700::k7700_item meas = *project.GetItem(id);
        meas.data.definition.active = false;
        ASSERT_EQ(project.UpdateItem(meas, true), 0);
    }
    ASSERT_EQ(project.SaveAs(root(), L"proj"), 0);
    // Measurement 5 gets a data file: it stays while its data are there.
    fs::create_directories(folder() / "data");
    kr7test::write_bytes(fs::path(k7700::project_data_file(folder().wstring(), 5)), "d");
    ASSERT_EQ(project.Save(), 0);

    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(root(), L"proj", false), 0);
    EXPECT_EQ(loaded.GetItem(4), nullptr);
    ASSERT_NE(loaded.GetItem(5), nullptr);
    EXPECT_FALSE(loaded.GetItem(5)->data.definition.active);

    fs::remove(fs::path(k7700::project_data_file(folder().wstring(), 5)));
    ASSERT_EQ(loaded.Load(root(), L"proj", false), 0);
    EXPECT_EQ(loaded.GetItem(5), nullptr);
}

TEST_F(ProjectFile, LockBlocksWritingButNotReading)
{
    save_generation(1);
    EXPECT_EQ(ProjectAnalyser::CreateLock(root(), L"proj"), 0);
    EXPECT_EQ(ProjectAnalyser::CreateLock(root(), L"proj"), k7700::kProjectLocked);
    int32_t code = 0;
    EXPECT_EQ(load(&code), -1);
    EXPECT_EQ(code, k7700::kProjectLocked);
    EXPECT_EQ(load(nullptr, true), 1);
    EXPECT_EQ(ProjectAnalyser::RemoveLock(root(), L"proj"), 0);
    EXPECT_EQ(load(), 1);
}

// ---------------------------------------------------------------- damage

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    int32_t firstCode; // what the damaged script alone gives
};

// The script's second item (the machine) made its own parent: two roots.
void make_second_root(std::string& s)
{
    const size_t second = 8 + (static_cast<uint8_t>(s[8]) | static_cast<uint8_t>(s[9]) << 8);
    for (int i = 0; i < 4; ++i)
        s[second + 58 + i] = s[second + 4 + i];
}

TEST_F(ProjectFile, DamagedScriptIsSetAsideAndTheBackupLoads)
{
    const std::vector<Damage> cases = {
        {"cut inside the header", [](std::string& s) { s.resize(6); }, k7700::STREAM_END_OF_DATA},
        {"only the header", [](std::string& s) { s.resize(8); }, k7700::kTreeOrderNoRoot},
        // The machine (second item) made its own parent: two roots.
        {"second root", make_second_root, k7700::kTreeOrderTwoRoots},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        save_generation(1);
        save_generation(2);
        std::string broken = bytes("script");
        c.apply(broken);
        put("script", broken);

        ProjectAnalyser alone;
        EXPECT_EQ(alone.ReadScript(script().wstring()), c.firstCode);

        EXPECT_EQ(load(), 1);
        EXPECT_EQ(bytes("script.damaged"), broken);
        EXPECT_FALSE(fs::exists(folder() / "script.backup"));
    }
}

TEST_F(ProjectFile, ScriptCutInsideAnItemWithoutABackupLoadsTheItemsBeforeTheCutAndSaysSo)
{
    MainLogCapture log;
    save_generation(1);
    std::string s = bytes("script");
    const uint32_t first = static_cast<uint8_t>(s[8]) | static_cast<uint8_t>(s[9]) << 8;
    const uint32_t second = static_cast<uint8_t>(s[8 + first]) | static_cast<uint8_t>(s[9 + first]) << 8;
    s.resize(8 + first + second + 10); // inside the third item
    put("script", s);
    ProjectAnalyser project;
    ASSERT_EQ(project.Load(root(), L"proj", false), 0);
    EXPECT_EQ(project.Count(), 2u);
    EXPECT_EQ(project.LastLoad(), ProjectAnalyser::ScriptLoad::ItemsLost);
    // The damaged script is kept aside at once, and the loss is in the log.
    EXPECT_EQ(bytes("script.damaged"), s);
    EXPECT_EQ(log.Count("is damaged and has no whole previous version: 2 items read"), 1);
}

// Offset of item `index` (0 = the root) in a script's bytes.
size_t item_offset(const std::string& s, int index)
{
    size_t at = 8;
    for (int i = 0; i < index; ++i)
        at += static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
    return at;
}

void put_u32_at(std::string& s, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(ProjectFile, DamagedItemInTheMiddleIsSkippedAndTheScriptKept)
{
    // An item's data block starts after its size, id, name and four links.
    constexpr size_t kDataBlock = 4 + 4 + 50 + 16;
    const std::vector<Damage> cases = {
        {"unknown item kind", [](std::string& s) { put_u32_at(s, item_offset(s, 4) + kDataBlock + 4, 9); },
         0},
        {"data block larger than its item",
         [](std::string& s) { put_u32_at(s, item_offset(s, 4) + kDataBlock, 0x00FFFFFF); }, 0},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        // Generation 3: root, machine, place and measurements m0 to m3.
        save_generation(3);
        std::string broken = bytes("script");
        c.apply(broken); // the second measurement
        put("script", broken);

        ProjectAnalyser project;
        ASSERT_EQ(project.Load(root(), L"proj", false), c.firstCode);
        ASSERT_EQ(project.Count(), 6u);
        EXPECT_EQ(project.GetItem(5), nullptr);
        for (int32_t id : {4, 6, 7})
            EXPECT_NE(project.GetItem(id), nullptr) << id;

        // Two saves later the damaged script is still on disc.
        ASSERT_EQ(project.Save(), 0);
        ASSERT_EQ(project.Save(), 0);
        EXPECT_EQ(bytes("script.damaged"), broken);
        ProjectAnalyser again;
        ASSERT_EQ(again.Load(root(), L"proj", false), 0);
        EXPECT_EQ(again.Count(), 6u);
    }
}

// A script cut anywhere after its header, or with bytes overwritten inside
// an item, is damaged: the whole previous version loads with every item,
// and the damaged script is kept aside.
TEST_F(ProjectFile, DamagedScriptBesideAWholeBackupLoadsEveryItemOfTheBackup)
{
    fs::remove_all(folder());
    fs::create_directories(folder());
    save_generation(3);
    save_generation(3);
    const std::string whole = bytes("script");
    const std::string backup = bytes("script.backup");
    ProjectAnalyser reference;
    ASSERT_EQ(reference.Load(root(), L"proj", true), 0);
    const size_t items = reference.Count();
    // The script has no count and no end mark: a cut exactly between two
    // items leaves a smaller script that is whole (the save protocol never
    // leaves one; only a damaged disc could), so those offsets are left out.
    std::vector<size_t> boundaries;
    for (int i = 0; item_offset(whole, i) < whole.size(); ++i)
        boundaries.push_back(item_offset(whole, i));
    std::vector<std::pair<std::string, std::string>> damages;
    for (size_t cut = 9; cut < whole.size(); cut += 10) {
        if (std::find(boundaries.begin(), boundaries.end(), cut) == boundaries.end())
            damages.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    }
    std::string overwritten = whole;
    for (size_t i = 0; i < 64; ++i)
        overwritten[item_offset(whole, 3) + 30 + i] = static_cast<char>(0xA5 ^ (i * 37));
    damages.emplace_back("64 bytes overwritten inside an item", overwritten);
    for (const auto& [what, broken] : damages) {
        SCOPED_TRACE(what);
        for (const char* name : {"script", "script.backup", "script.damaged"})
            fs::remove(folder() / name);
        put("script", broken);
        put("script.backup", backup);
        ProjectAnalyser project;
        ASSERT_EQ(project.Load(root(), L"proj", false), 0);
        EXPECT_EQ(project.Count(), items);
        EXPECT_EQ(project.LastLoad(), ProjectAnalyser::ScriptLoad::FromBackup);
        EXPECT_TRUE(bytes("script.damaged") == broken);
        EXPECT_TRUE(bytes("script") == backup);
    }
}

// A script that cannot be read gives way to its previous version as it
// stands: one cut inside an item loads with its items before the cut, one
// that cannot be read either ends the opening with its own code. Whatever
// is opened how often, every damaged file's bytes stay on disc, each under
// a name of its own.
TEST_F(ProjectFile, RescueFromAPreviousVersionThatIsItselfDamaged)
{
    using Load = ProjectAnalyser::ScriptLoad;
    struct Opening {
        int32_t code;
        int items;          // -1: not looked at
        Load load;          // of an opening that gives 0
        const char* keptAs; // KeptDamaged(), "" for none
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&g3, const std::string&g1)> script, backup;
        std::vector<Opening> openings;
        // Every file of the folder's script series afterwards: name, bytes.
        std::function<std::vector<std::pair<std::string, std::string>>(const std::string& script,
                                                                       const std::string& backup)>
            files;
    };
    const auto header5 = [](const std::string& g3, const std::string&) { return g3.substr(0, 5); };
    // Generation 3: root, machine, place and four measurements.
    const auto cutInFifthItem = [](const std::string& g3, const std::string&) {
        return g3.substr(0, item_offset(g3, 4) + 30);
    };
    const auto twoRoots = [](const std::string& g3, const std::string&) {
        std::string s = g3;
        make_second_root(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"unreadable script beside a previous version cut inside an item",
         header5,
         cutInFifthItem,
         {{0, 4, Load::FromBackup, "script.damaged"},
          {0, 4, Load::ItemsLost, "script.damaged1"},
          {0, 4, Load::ItemsLost, "script.damaged1"}},
         [](const std::string& script, const std::string& backup) {
             return std::vector<std::pair<std::string, std::string>>{
                 {"script", backup}, {"script.damaged", script}, {"script.damaged1", backup}};
         }},
        {"unreadable script beside a previous version with two roots",
         header5,
         twoRoots,
         {{k7700::kTreeOrderTwoRoots, -1, Load::Whole, "script.damaged"},
          // Its items stay, not open; with no previous version left to put
          // back it stays where it is, and so does the project in the list.
          {k7700::kTreeOrderTwoRoots, 7, Load::Whole, ""},
          {k7700::kTreeOrderTwoRoots, 7, Load::Whole, ""}},
         [](const std::string& script, const std::string& backup) {
             return std::vector<std::pair<std::string, std::string>>{{"script", backup},
                                                                     {"script.damaged", script}};
         }},
        {"two roots beside a previous version cut inside its header",
         twoRoots,
         [](const std::string& g3, const std::string&) { return g3.substr(0, 6); },
         {{k7700::STREAM_END_OF_DATA, 0, Load::Whole, "script.damaged"},
          {k7700::STREAM_END_OF_DATA, 0, Load::Whole, ""},
          {k7700::STREAM_END_OF_DATA, 0, Load::Whole, ""}},
         [](const std::string& script, const std::string& backup) {
             return std::vector<std::pair<std::string, std::string>>{{"script", backup},
                                                                     {"script.damaged", script}};
         }},
        {"script cut inside an item beside a previous version cut too",
         cutInFifthItem,
         [](const std::string&, const std::string& g1) { return g1.substr(0, item_offset(g1, 3) + 30); },
         {{0, 4, Load::ItemsLost, "script.damaged"}, {0, 4, Load::ItemsLost, "script.damaged"}},
         [](const std::string& script, const std::string& backup) {
             return std::vector<std::pair<std::string, std::string>>{
                 {"script", script}, {"script.backup", backup}, {"script.damaged", script}};
         }},
    };
    save_generation(1);
    const std::string g1 = bytes("script");
    save_generation(3);
    const std::string g3 = bytes("script");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        const std::string script = c.script(g3, g1);
        const std::string backup = c.backup(g3, g1);
        put("script", script);
        put("script.backup", backup);
        for (size_t i = 0; i < c.openings.size(); ++i) {
            const Opening& o = c.openings[i];
            SCOPED_TRACE("opening " + std::to_string(i + 1));
            ProjectAnalyser project;
            EXPECT_EQ(project.Load(root(), L"proj", false), o.code);
            EXPECT_EQ(project.IsOpen(), o.code == 0);
            if (o.items >= 0) {
                EXPECT_EQ(project.Count(), static_cast<uint32_t>(o.items));
            }
            if (o.code == 0) {
                EXPECT_EQ(project.LastLoad(), o.load);
                EXPECT_EQ(savecrash::generation_of(project), 3);
            }
            EXPECT_EQ(fs::path(project.KeptDamaged()).filename().string(), o.keptAs);
        }
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename().string().rfind("script", 0) == 0)
                found.emplace_back(entry.path().filename().string(), kr7test::read_bytes(entry.path()));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.files(script, backup));
    }
}

// A script damaged again after a rescue and a save: the damaged copy of
// the first time stays as it was, the second one is kept beside it, and the
// project and the fall-back notice name the one it kept.
TEST_F(ProjectFile, EveryDamagedScriptKeepsItsOwnCopy)
{
    std::vector<std::wstring> told; // the kept names the notice was given
    const sys::FallbackNotice notice = [&](const std::wstring&, const std::wstring& keptAs) {
        told.push_back(keptAs);
    };
    sys::set_fallback_notice(&notice);
    const std::unique_ptr<void, void (*)(void*)> removeNotice(
        &told, [](void*) { sys::set_fallback_notice(nullptr); });
    save_generation(1);
    save_generation(2);
    const std::vector<std::string> damages = {bytes("script").substr(0, 5), bytes("script").substr(0, 7)};
    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(i);
        put("script", damages[i]);
        ProjectAnalyser project;
        ASSERT_EQ(project.Load(root(), L"proj", false), 0);
        EXPECT_EQ(project.LastLoad(), ProjectAnalyser::ScriptLoad::FromBackup);
        const std::string keptAs = i == 0 ? "script.damaged" : "script.damaged" + std::to_string(i);
        EXPECT_EQ(fs::path(project.KeptDamaged()).filename().string(), keptAs);
        EXPECT_EQ(told, std::vector<std::wstring>{project.KeptDamaged()});
        told.clear();
        // Saved twice: whole again, with a whole previous version.
        ASSERT_EQ(project.Save(), 0);
        ASSERT_EQ(project.Save(), 0);
        for (size_t j = 0; j <= i; ++j)
            EXPECT_EQ(bytes(j == 0 ? "script.damaged" : "script.damaged" + std::to_string(j)), damages[j])
                << j;
    }
    EXPECT_EQ(load(), 1);
}

TEST_F(ProjectFile, WholeScriptLeavesNoDamagedCopy)
{
    save_generation(3);
    ProjectAnalyser project;
    ASSERT_EQ(project.Load(root(), L"proj", false), 0);
    ASSERT_EQ(project.Save(), 0);
    EXPECT_FALSE(fs::exists(folder() / "script.damaged"));
}

TEST_F(ProjectFile, VersionsAreClassifiedAndTheOlderFormatIsNeverRescued)
{
    const std::vector<std::pair<uint32_t, int32_t>> versions = {{5, 0}, {6, 0}, {3, 4},         {4, 4},
                                                                {7, 3}, {0, 3}, {0xFFFFFFFF, 3}};
    for (const auto& [version, code] : versions)
        EXPECT_EQ(ProjectAnalyser::ClassifyScriptVersion(version), code) << version;

    save_generation(1);
    save_generation(2);
    std::string s = bytes("script");
    s[0] = 4;
    put("script", s);
    int32_t code = 0;
    load(&code);
    EXPECT_EQ(code, k7700::kProjectOldVersion);
    EXPECT_EQ(bytes("script"), s);
    EXPECT_FALSE(fs::exists(folder() / "script.damaged"));
    EXPECT_TRUE(fs::exists(folder() / "script.backup"));
}

// A first word that no script was written with is damage like any other:
// beside a whole previous version the script is set aside with its bytes
// and that version opens; without one nothing is moved and the code says
// what was read.
TEST_F(ProjectFile, ADamagedFirstWordGivesWayToAWholePreviousVersion)
{
    save_generation(1);
    const std::string g1 = bytes("script");
    save_generation(2);
    const std::string g2 = bytes("script");
    std::string random = g2;
    uint32_t x = 0x2545F491u;
    for (char& c : random) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    uint32_t randomWord = 0;
    std::memcpy(&randomWord, random.data(), 4);
    ASSERT_EQ(ProjectAnalyser::ClassifyScriptVersion(randomWord), k7700::kProjectOtherVersion);
    std::string firstWordZeroed = g2;
    firstWordZeroed.replace(0, 4, 4, '\0');
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"zero-filled", std::string(g2.size(), '\0')},
        {"random bytes", random},
        {"first word zeroed", firstWordZeroed},
    };
    struct Backup {
        const char* what;
        std::string bytes; // empty: none
    };
    const std::vector<Backup> backups = {{"a whole previous version", g1},
                                         {"no previous version", ""},
                                         {"a previous version cut short", g1.substr(0, 5)}};
    for (const auto& [what, broken] : damages) {
        for (const Backup& backup : backups) {
            SCOPED_TRACE(std::string(what) + " beside " + backup.what);
            fs::remove_all(folder());
            fs::create_directories(folder());
            put("script", broken);
            if (!backup.bytes.empty())
                put("script.backup", backup.bytes);
            const bool rescued = backup.bytes == g1;
            MainLogCapture log;
            // Opened twice: the second time finds what the first left.
            for (int opening = 1; opening <= 2; ++opening) {
                SCOPED_TRACE(opening);
                ProjectAnalyser project;
                const int32_t code = project.Load(root(), L"proj", false);
                EXPECT_EQ(code, rescued ? k7700::kProjectOk : k7700::kProjectOtherVersion);
                EXPECT_EQ(project.IsOpen(), rescued);
                if (rescued) {
                    EXPECT_EQ(savecrash::generation_of(project), 1);
                    EXPECT_EQ(project.LastLoad(), opening == 1 ? ProjectAnalyser::ScriptLoad::FromBackup
                                                               : ProjectAnalyser::ScriptLoad::Whole);
                    EXPECT_EQ(fs::path(project.KeptDamaged()).filename().string(),
                              opening == 1 ? "script.damaged" : "");
                }
            }
            EXPECT_EQ(bytes("script"), rescued ? g1 : broken);
            // Said once for each opening that left it as it is.
            EXPECT_EQ(
                log.Count("script begins with a version no script is written with (damaged, or of another "
                          "program) and has no whole previous version; it is left as it is"),
                rescued ? 0 : 2);
            if (rescued) {
                EXPECT_EQ(bytes("script.damaged"), broken);
                EXPECT_FALSE(fs::exists(folder() / "script.backup"));
            } else {
                EXPECT_FALSE(fs::exists(folder() / "script.damaged"));
                EXPECT_EQ(fs::exists(folder() / "script.backup"), !backup.bytes.empty());
            }
        }
    }
}

// The first word of the script is its version. One that a newer program
// may write (above 6, up to 255) is "another version": refused with code 3,
// the script left with its bytes, nothing set aside, nothing rescued, and
// the log says why. One that no version can be (zeros, a number beyond a
// byte, random bytes) is damage: beside a whole previous version the
// script is set aside and that version opens.
TEST_F(ProjectFile, ANewerVersionIsRefusedAsItStandsAndADamagedFirstWordIsRescued)
{
    save_generation(1);
    const std::string g1 = bytes("script");
    save_generation(2);
    const std::string g2 = bytes("script");
    struct Case {
        const char* what;
        uint32_t word;
        bool newer;
    };
    const Case cases[] = {
        {"version 7", 7, true},
        {"version 8", 8, true},
        {"version 255", 255, true},
        {"zeros", 0, false},
        {"256", 256, false},
        {"random bytes", 0x1AE2719Du, false},
        {"all ones", 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        std::string script = g2;
        std::memcpy(script.data(), &c.word, 4);
        put("script", script);
        put("script.backup", g1);
        MainLogCapture log;
        ProjectAnalyser project;
        const int32_t code = project.Load(root(), L"proj", false);
        const int said = log.Count("script is of a newer version (" + std::to_string(c.word) +
                                   ") than this program reads; it is left as it is");
        if (c.newer) {
            EXPECT_EQ(code, k7700::kProjectOtherVersion);
            EXPECT_FALSE(project.IsOpen());
            EXPECT_EQ(bytes("script"), script);
            EXPECT_EQ(bytes("script.backup"), g1);
            EXPECT_FALSE(fs::exists(folder() / "script.damaged"));
            EXPECT_TRUE(project.KeptDamaged().empty());
            EXPECT_EQ(said, 1);
        } else {
            EXPECT_EQ(code, k7700::kProjectOk);
            EXPECT_EQ(project.LastLoad(), ProjectAnalyser::ScriptLoad::FromBackup);
            EXPECT_EQ(savecrash::generation_of(project), 1);
            EXPECT_EQ(bytes("script.damaged"), script);
            EXPECT_EQ(bytes("script"), g1);
            EXPECT_EQ(said, 0);
        }
    }
}

TEST_F(ProjectFile, RescueWithoutUsableBackupLosesNothing)
{
    save_generation(1);
    const std::string broken("\x05\0\0\0\0\0\0\0garbage!", 16);
    put("script", broken);
    int32_t code = 0;
    // No backup: the error is reported and the broken script stays where it
    // is, with nothing to put in its place.
    EXPECT_EQ(load(&code), -1);
    EXPECT_NE(code, 0);
    EXPECT_EQ(bytes("script"), broken);
    EXPECT_FALSE(fs::exists(folder() / "script.damaged"));

    // A broken backup too: both broken copies stay on disc.
    fs::remove_all(folder());
    fs::create_directories(folder());
    put("script", std::string("\x05\0\0\0\0\0\0\0", 8));
    put("script.backup", std::string("\x05\0\0\0\0\0\0\0\x01", 9));
    EXPECT_EQ(load(&code), -1);
    EXPECT_NE(code, 0);
    EXPECT_EQ(bytes("script.damaged").size(), 8u);
    EXPECT_EQ(bytes("script").size(), 9u);
}

TEST_F(ProjectFile, ScriptThatCannotBeOpenedIsNotReplacedByTheBackup)
{
    save_generation(1);
    save_generation(2);
    // A "script" that exists but cannot be read as a file (a folder here;
    // missing rights or a failing disc alike) is no sign of a broken save.
    fs::rename(script(), folder() / "kept");
    fs::create_directories(script() / "x");
    int32_t code = 0;
    EXPECT_EQ(load(&code), -1);
    EXPECT_EQ(code, k7700::STREAM_OPEN_FAILURE);
    EXPECT_TRUE(fs::is_directory(script()));
    EXPECT_FALSE(fs::exists(folder() / "script.damaged"));
    fs::remove_all(script());
    fs::rename(folder() / "kept", script());
    EXPECT_EQ(load(), 2);
}

// A script beyond the size limit of whole reads is set aside unread (still
// sparse): its backup loads where there is one, else the opening fails.
TEST_F(ProjectFile, AScriptBeyondTheSizeLimitIsSetAsideUnread)
{
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with its backup" : "alone");
        fs::remove_all(folder());
        fs::create_directories(folder());
        save_generation(1);
        if (backup)
            save_generation(2);
        fs::resize_file(script(), uint64_t{2} << 30);
        int32_t code = 0;
        EXPECT_EQ(load(&code), backup ? 1 : -1);
        EXPECT_EQ(code, backup ? 0 : k7700::STREAM_OPEN_FAILURE);
        EXPECT_EQ(fs::file_size(folder() / "script.damaged"), uint64_t{2} << 30);
        EXPECT_EQ(fs::exists(script()), backup);
    }
}

// ---------------------------------------------------------------- crash

TEST_F(ProjectFile, KilledSavesAlwaysLeaveOneWholeState)
{
    constexpr int kRounds = 200;
    const std::string scratch = savecrash::make_scratch_dir();
    ASSERT_FALSE(scratch.empty());
    fs::create_directories(fs::path(scratch) / "proj");
    const savecrash::Outcome outcome = savecrash::run(fs::path(scratch).wstring(), L"proj", kRounds, 2207u);
    fs::remove_all(scratch);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.kills, kRounds);
    EXPECT_EQ(outcome.whole, kRounds);
    // The saves went on between the kills.
    EXPECT_GT(outcome.last, 10);
}

} // namespace
