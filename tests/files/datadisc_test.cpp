// The data volume: waiting for it, folder operations, update files and the
// start-up clearing, which removes only what the program marked as its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/longprocess.h"
#include "files/datadisc.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "tests/files/utils_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/langtexts.h"

namespace fs = std::filesystem;

namespace
{

// Runs the data volume functions against a temporary folder used as the volume, with faked
// prompts, clock and disk space. The fixture points KR7_DATA_DISC at that folder, resets the
// settings and registers the FakeUi, so the functions find the folder through the variable and ask
// through the FakeUi. The tests put files of a chosen age there, call a function, then check the
// files that are left and the recorded prompts, boxes and log lines. The settings, the variable,
// the UI pointer and the hooks are shared by the whole process, so the destructor resets them
// after each test.
class FakeUi : public DataDiscUi
{
  public:
    bool AskDisconnectUsb(bool offerCancel) override
    {
        offers.push_back(offerCancel);
        // Runs while the box counts as open and after its offer is recorded, so the first box
        // passes 1. A test can read the clock or bring the volume back from here.
        if (onAsk)
            onAsk(static_cast<int>(offers.size()));
        // A box without a cancel offer is answered with OK. With the default setting, the first
        // box that offers cancel is cancelled, which ends a wait for a volume that stays away.
        return !(offerCancel && cancelWhenOffered);
    }
    int RunLongProcess(k7700::LongProcess& process, k7700::ILongProcessListener&, const std::wstring& title,
                       bool waitForUsb) override
    {
        titles.push_back(title);
        waits.push_back(waitForUsb);
        // Run is called directly and its result handed back, so a test can check the files as soon
        // as the function under test returns. The listener is not used.
        return process.Run();
    }
    std::vector<bool> offers;
    std::function<void(int)> onAsk;
    bool cancelWhenOffered = true;
    std::vector<std::wstring> titles;
    std::vector<bool> waits;
};

class DataDisc : public ::testing::Test
{
  protected:
    DataDisc()
    {
        // The value is copied into a string because a later setenv may make the pointer from
        // getenv invalid.
        if (const char* value = std::getenv("KR7_DATA_DISC"))
            savedEnv_ = value;
        fs::create_directories(Volume());
        setenv("KR7_DATA_DISC", Volume().c_str(), 1);
        data_disc_settings() = DataDiscSettings{};
        set_data_disc_ui(&ui);
    }
    ~DataDisc() override
    {
        // The UI and the hooks are members of this fixture and die right after this body, so the
        // global pointers to them must be cleared first.
        set_data_disc_ui(nullptr);
        k7700::set_fs_hooks(nullptr);
        data_disc_settings() = DataDiscSettings{};
        if (savedEnv_.empty())
            unsetenv("KR7_DATA_DISC");
        else
            setenv("KR7_DATA_DISC", savedEnv_.c_str(), 1);
    }
    fs::path Volume() const { return dir / "disc"; }
    std::wstring Root() const { return Volume().wstring(); }
    // Creates the missing folders, writes one byte and then moves the modification time back by
    // whole days. The time has to be set last, because writing the file sets it to the present.
    void Put(const std::string& relative, int daysOld = 0)
    {
        fs::create_directories((Volume() / relative).parent_path());
        kr7test::write_bytes(Volume() / relative, "x");
        fs::last_write_time(Volume() / relative,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * daysOld));
    }
    // free / total of the volume in percent (per mille for the fraction).
    void FreePerMille(uint64_t perMille)
    {
        // With a total of 1000000 bytes, one per mille is 1000 bytes: 499 gives 499000 free bytes,
        // or 49.9 %. A further call replaces the answer for the rest of the test.
        hooks.diskSpace = [perMille](const std::wstring&, uint64_t& freeBytes, uint64_t& total) {
            total = 1000000;
            freeBytes = perMille * 1000;
            return true;
        };
        k7700::set_fs_hooks(&hooks);
    }
    // Lists one level only, files and folders alike, as a set, because the order of a directory
    // listing is not fixed. It throws when the folder is missing, so an empty result also proves
    // that the folder itself is still there.
    std::set<std::string> Names(const std::string& relative)
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Volume() / relative))
            names.insert(e.path().filename().string());
        return names;
    }

    // The files' times are real, so the program's clock starts at the real
    // time; sleeps only move it.
    sys::FakeClock clock{static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count() +
                                               11644473600) *
                         10000000};
    // Refers to the clock and must be declared after it: members are built in order of declaration
    // and destroyed in reverse, so the clock outlives it.
    sys::ScopedClock scoped{clock};
    MainLogCapture log;
    RecordingMessageBox box;
    kr7test::TempDir dir;
    FakeUi ui;
    k7700::FsHooks hooks;

  private:
    std::string savedEnv_;
};

} // namespace

TEST(DataDiscSettingsBounds, ReadValuesAreBounded)
{
    // Space is held between 10 and 90 and days to at least 5: a space of 5 becomes 10, 95 becomes
    // 90, and 2 days become 5. Values inside the bounds, such as 50 and 30, pass unchanged.
    struct Case {
        int space, days, usedSpace, usedDays;
    } cases[] = {{5, 2, 10, 5}, {95, 5, 90, 5}, {50, 30, 50, 30}};
    for (const Case& c : cases) {
        DataDiscSettings s;
        s.SetObsoleteProjectSpace(c.space);
        s.SetObsoleteProjectDays(c.days);
        EXPECT_EQ(s.obsoleteProjectSpace, c.usedSpace);
        EXPECT_EQ(s.obsoleteProjectDays, c.usedDays);
    }
    DataDiscSettings s;
    // A path that is too long is cut, not refused: 300 characters leave 259.
    s.SetUpdatePath(std::wstring(300, L'u'));
    EXPECT_EQ(s.updatePath.size(), 259u);
}

TEST_F(DataDisc, WaitingForTheVolumeOffersCancelFromTheThirdBox)
{
    // The variable still names the folder, so this shows that a configured path counts only while
    // the folder exists.
    fs::remove_all(Volume());
    EXPECT_EQ(GetFlashDiscPath(), L"");
    // Each OK looks again 21 times, 200 ms apart.
    std::vector<uint64_t> ticks;
    // Waiting only moves the fake clock, so the time between two boxes is exactly 21 * 200 = 4200
    // ms and the test spends none of it.
    ui.onAsk = [this, &ticks](int) { ticks.push_back(clock.tick_ms()); };
    EXPECT_EQ(GetFlashDiscPathPrompt(), L"");
    EXPECT_EQ(ui.offers, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[1] - ticks[0], 21u * 200u);
    EXPECT_EQ(ticks[2] - ticks[1], 21u * 200u);

    // The volume comes back while the second box is open.
    ui.offers.clear();
    // The second box is answered with OK and the next look finds the folder, so the prompt returns
    // its path before a third box could offer cancel.
    ui.onAsk = [this](int showing) {
        if (showing == 2)
            fs::create_directories(Volume());
    };
    EXPECT_EQ(GetFlashDiscPathPrompt(), Root());
    EXPECT_EQ(ui.offers.size(), 2u);

    // The folder exists by now, so the empty result comes from the switch alone: a volume not in
    // use is neither looked up nor asked for.
    data_disc_settings().useFlash = false;
    ui.offers.clear();
    EXPECT_EQ(GetFlashDiscPathPrompt(), L"");
    EXPECT_TRUE(ui.offers.empty());
}

// A machine without a configured volume (a desktop) never asks for one
// that is missing: the volume takes no part, and the lookups, exports and
// folder operations find none. A volume that is there is used as before.
TEST_F(DataDisc, WithoutAConfiguredVolumeAMissingOneIsNeverAskedFor)
{
    data_disc_settings().discConfigured = false;
    unsetenv("KR7_DATA_DISC");
    // A machine with no labelled volume mounted.
    fs::create_directories(dir / "by-label");
    kr7test::write_bytes(dir / "mountinfo", "");
    // With the variable unset, the volume is looked for in these sources. The empty mount list and
    // label folder keep a volume of the machine running the test from being found.
    k7700::VolumeSources none;
    none.mountInfo = (dir / "mountinfo").wstring();
    none.byLabel = (dir / "by-label").wstring();
    k7700::set_volume_sources(none);

    EXPECT_FALSE(UseFlashDisc());
    EXPECT_EQ(GetFlashDiscPathPrompt(), L"");
    EXPECT_EQ(GetFlashDiscDir(L"KR7analyser"), L"");
    // Returns nothing to check; the empty offers and titles below show that it neither asked nor
    // started a long process.
    PrepareFlashDiscDir(L"KR7analyser", L"P1");
    EXPECT_FALSE(ExportProjectsToFlashDisc((dir / "data").wstring()));
    EXPECT_TRUE(ui.offers.empty());
    EXPECT_TRUE(ui.titles.empty());

    // The volume is still marked as not configured, so its presence alone is enough for it to be
    // used.
    setenv("KR7_DATA_DISC", Volume().c_str(), 1);
    EXPECT_TRUE(UseFlashDisc());
    EXPECT_EQ(GetFlashDiscPathPrompt(), Root());
    EXPECT_TRUE(ui.offers.empty());
    // The fixture does not reset the volume sources, so a test that changes them has to do it
    // before it ends.
    k7700::set_volume_sources(k7700::VolumeSources{});
}

TEST_F(DataDisc, ProjectFoldersOnTheVolume)
{
    // Makes the project folder together with its marker file script.kr7, by which the later calls
    // know the folder as the program's own.
    PrepareFlashDiscDir(L"KR7analyser", L"pump");
    EXPECT_TRUE(fs::exists(Volume() / "KR7analyser/pump/script.kr7"));
    fs::create_directories(Volume() / "KR7analyser/users");
    // Free means that the program may use the name: either nothing is there, or the folder carries
    // the marker. The users folder was made without one and is therefore refused.
    EXPECT_TRUE(IsFlashDiscProjectFree(L"KR7analyser", L"pump"));
    EXPECT_TRUE(IsFlashDiscProjectFree(L"KR7analyser", L"new"));
    EXPECT_FALSE(IsFlashDiscProjectFree(L"KR7analyser", L"users")); // not ours
    EXPECT_TRUE(ExistsOnFlashDisc(L"KR7analyser"));

    EXPECT_TRUE(RenameOnFlashDisc(L"KR7analyser", L"pump", L"fan"));
    EXPECT_TRUE(fs::exists(Volume() / "KR7analyser/fan/script.kr7"));
    // A missing source counts as success and shows no box; the single box checked below comes from
    // the refused rename after it.
    EXPECT_TRUE(RenameOnFlashDisc(L"KR7analyser", L"gone", L"x"));     // nothing to rename
    EXPECT_FALSE(RenameOnFlashDisc(L"KR7analyser", L"fan", L"users")); // never replaces
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, utils::InterfaceErrorText(24));
    EXPECT_TRUE(fs::exists(Volume() / "KR7analyser/fan"));

    std::wstring path = L"csv";
    utils::ToDataDiscPath(path);
    EXPECT_EQ(path, k7700::join_path(Root(), L"csv"));
    // With the volume out of use a rename reports success, while a path request throws. The path
    // is emptied as well, so a caller that catches the error does not go on with a relative path.
    data_disc_settings().useFlash = false;
    EXPECT_TRUE(RenameOnFlashDisc(L"KR7analyser", L"fan", L"x"));
    path = L"csv";
    EXPECT_THROW(utils::ToDataDiscPath(path), utils::UtilsError);
    EXPECT_TRUE(path.empty());
}

// Exports go to the volume while it is in use, else to the work folder's
// data folder; a configured volume the user gave up waiting for, and a
// folder that cannot be made, are said in a box and in the main log.
TEST_F(DataDisc, ExportsGoToTheVolumeElseToTheDataFolderAndAFailureIsSaid)
{
    const fs::path work = dir / "work";
    k7700::InitPaths(work.wstring());
    const std::wstring data = k7700::app_paths().data_dir;
    ASSERT_EQ(data, (work / "data").wstring());

    struct Case {
        const char* what;
        bool useFlash, configured, volumeThere;
        std::wstring root; // empty: none
    };
    const Case cases[] = {
        {"a volume in use", true, true, true, Root()},
        {"a present volume, not configured", true, false, true, Root()},
        {"a desktop without a volume", true, false, false, data},
        {"the volume not used", false, true, true, data},
        {"a configured volume given up", true, true, false, L""},
    };
    // Each round sets both switches and the folder anew, so no case depends on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data_disc_settings().useFlash = c.useFlash;
        data_disc_settings().discConfigured = c.configured;
        if (c.volumeThere)
            fs::create_directories(Volume());
        else
            fs::remove_all(Volume());
        box.shown.clear();
        // The log keeps its lines from round to round, unlike the boxes, so new failures are
        // counted from this value.
        const int failures = log.Count("Export failed: ");
        EXPECT_EQ(GetExportRoot(), c.root);
        const std::wstring csv = GetExportDir(L"csv");
        if (c.root.empty()) {
            EXPECT_EQ(csv, L"");
            // One box comes from GetExportRoot and one from GetExportDir, since each looks for the
            // volume and reports the failure by itself.
            ASSERT_EQ(box.shown.size(), 2u);
            EXPECT_EQ(box.shown[0].text, lang::Messages::KR7DiscNotFound());
            EXPECT_EQ(log.Count("Export failed: " + sys::wide_to_utf8(lang::Messages::KR7DiscNotFound())),
                      failures + 2);
            std::wstring path = L"images";
            // Giving up the wait has its own error type, so callers can tell it from other
            // failures. The path is emptied here too.
            EXPECT_THROW(utils::ToExportPath(path), utils::UtilsErrorUserAbort);
            EXPECT_TRUE(path.empty());
            continue;
        }
        EXPECT_EQ(csv, k7700::join_path(c.root, L"csv"));
        // GetExportDir also creates the folder, not just its name.
        EXPECT_TRUE(fs::is_directory(csv));
        EXPECT_TRUE(box.shown.empty());
        EXPECT_EQ(log.Count("Export failed: "), failures);
        std::wstring path = L"images";
        utils::ToExportPath(path);
        EXPECT_EQ(path, k7700::join_path(c.root, L"images"));
    }

    // A file where the folder should be: the folder and the cause are said.
    data_disc_settings().useFlash = false;
    // The data folder exists by now, because the rounds above made data/csv in it. A plain file
    // called uff then makes it impossible to create a folder of that name.
    kr7test::write_bytes(work / "data" / "uff", "not a folder");
    box.shown.clear();
    EXPECT_EQ(GetExportDir(L"uff"), L"");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, utils::InterfaceErrorText(14));
    // Only the start of the detail is compared, the folder and a line break, because the cause
    // after it is worded by the system. The log has the same parts on a single line.
    EXPECT_EQ(box.shown[0].detail.find((work / "data" / "uff").wstring() + L"\n"), 0u)
        << sys::wide_to_utf8(box.shown[0].detail);
    EXPECT_EQ(log.Count("Export failed: " + sys::wide_to_utf8(utils::InterfaceErrorText(14)) + ": " +
                        (work / "data" / "uff").string() + " "),
              1);
}

TEST_F(DataDisc, SurplusUpdateFilesAreClearedOldestNamesFirst)
{
    // The whole volume is free, so only the limit on the number of update files can remove
    // anything.
    FreePerMille(1000);
    const char* names[] = {"B_0101.up2", "a_0102.up2", "c_0103.driver", "d_0104.up2",
                           "e_0105.up2", "f_0106.up2", "g_0107.up2",    "h_0108.up2",
                           "i_0109.up2", "j_0110.up2", "k_0111.up2",    "L_0112.up2"};
    for (const char* name : names)
        Put(name);
    Put("notes.txt");
    Put("m_0113.extif"); // only with the extension board

    std::vector<std::wstring> listed;
    GetUpdateFiles(listed);
    ASSERT_EQ(listed.size(), 12u);
    // The order is by name without regard to case: a_0102 comes before B_0101, although a capital
    // B has the lower character code and 0101 is the lower number.
    EXPECT_EQ(listed[0], L"a_0102.up2");
    EXPECT_EQ(listed[1], L"B_0101.up2");

    // Zero means no limit, so all 14 files stay: 12 update files and 2 others.
    data_disc_settings().maxUpdateFiles = 0;
    ClearFlashDisc();
    EXPECT_EQ(Names("").size(), 14u);

    // Twelve update files against a limit of 10 leave two too many, and the first two of the
    // listing go. The other two files are not counted, so 12 names remain.
    data_disc_settings().maxUpdateFiles = 10;
    ClearFlashDisc();
    const std::set<std::string> left = Names("");
    EXPECT_EQ(left.size(), 12u);
    EXPECT_FALSE(left.count("a_0102.up2"));
    EXPECT_FALSE(left.count("B_0101.up2"));
    EXPECT_TRUE(left.count("notes.txt"));
    EXPECT_TRUE(left.count("m_0113.extif"));
}

TEST_F(DataDisc, ObsoleteProjectsGoOnlyWhenSpaceIsShort)
{
    Put("KR7analyser/old/script.kr7", 40);
    Put("KR7analyser/old/data/Data_00001.bin", 40);
    Put("KR7analyser/fresh/script.kr7", 0);
    // The old error.kr7 does not make the project obsolete, because script.kr7 beside it is new.
    Put("KR7analyser/fresh/error.kr7", 40);
    Put("KR7analyser/user/photo.jpg", 400); // no marker: the user's folder
    Put("KR7route/old/script.qlx", 40);
    Put("KR7route/loose.txt", 400); // a file of the user
    // Stays in spite of its age: the clearing does not go into KR7octave.
    Put("KR7octave/old/script.kr7", 400);
    Put("KR7runup/older/script", 31);

    FreePerMille(600); // 60 % free: nothing to clear
    ClearFlashDisc();
    EXPECT_EQ(Names("KR7analyser"), (std::set<std::string>{"old", "fresh", "user"}));

    FreePerMille(499); // 49.9 % gives 49, below 50
    ClearFlashDisc();
    EXPECT_EQ(Names("KR7analyser"), (std::set<std::string>{"fresh", "user"}));
    EXPECT_EQ(Names("KR7route"), (std::set<std::string>{"loose.txt"}));
    EXPECT_EQ(Names("KR7octave"), (std::set<std::string>{"old"}));
    EXPECT_TRUE(Names("KR7runup").empty());
    // One title after two calls: the first call found enough free space and started no process.
    EXPECT_EQ(ui.titles, std::vector<std::wstring>{L"Clearing KR7_DISC"});
    EXPECT_EQ(ui.waits, std::vector<bool>{false});
}

TEST_F(DataDisc, ProjectIsObsoleteWhenAllItsMarkersAreOld)
{
    // The function takes the present time and the span in seconds as arguments, so the real time
    // is used here to match the real times of the files. The span is 30 * 24 * 3600 = 2592000
    // seconds.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const int64_t span = 30 * 24 * 3600;
    Put("p/old/script", 31);
    Put("p/old/error.kr7", 40);
    Put("p/edge/script.kr7", 29);
    Put("p/none/readme.txt", 400);
    EXPECT_TRUE(IsProjectObsolete((Volume() / "p/old").wstring(), now, span));
    // A marker 29 days old lies within the 30 days and keeps the project. A folder without a
    // marker is not obsolete at any age, as the 400 days of the next one show.
    EXPECT_FALSE(IsProjectObsolete((Volume() / "p/edge").wstring(), now, span));
    EXPECT_FALSE(IsProjectObsolete((Volume() / "p/none").wstring(), now, span));
}

TEST_F(DataDisc, ProjectExportSkipsFoldersThatAreNotProjectsOfTheInstrument)
{
    const fs::path data = dir / "data";
    for (const char* p :
         {"KR7analyser/pump/script.kr7", "KR7analyser/pump/Data_00001.bin", "KR7analyser/taken/script.kr7",
          "KR7route/r1/script.kr7", "KR7balancer/b/script.kr7"}) {
        fs::create_directories((data / p).parent_path());
        kr7test::write_bytes(data / p, "d");
    }
    // Without a marker this folder is not the program's, so the project taken is left out. The
    // export still returns true, since a skipped project is not a failure.
    Put("KR7analyser/taken/mine.txt"); // the user's folder of the same name

    ASSERT_TRUE(ExportProjectsToFlashDisc(data.wstring()));
    EXPECT_EQ(kr7test::read_bytes(Volume() / "KR7analyser/pump/Data_00001.bin"), "d");
    EXPECT_EQ(Names("KR7analyser/taken"), std::set<std::string>{"mine.txt"});
    EXPECT_TRUE(fs::exists(Volume() / "KR7route/r1/script.kr7"));
    EXPECT_FALSE(fs::exists(Volume() / "KR7balancer"));
    // One process covers the projects of both KR7analyser and KR7route.
    EXPECT_EQ(ui.titles, std::vector<std::wstring>{L"Exporting to KR7_DISC..."});
}

TEST_F(DataDisc, CopyAndImportThroughTheVolume)
{
    const fs::path local = dir / "local";
    fs::create_directories(local);
    kr7test::write_bytes(local / "a.csv", "1;2;");
    ASSERT_TRUE(CopyDirToFlashDisc(L"csv", local.wstring(), {L"a.csv"}));
    EXPECT_EQ(kr7test::read_bytes(Volume() / "csv/a.csv"), "1;2;");

    // Only the name with a .import file beside it is brought over, and that file is then gone from
    // the volume. The lone other.json stays behind.
    Put("import/sensors.json");
    Put("import/sensors.json.import");
    Put("import/other.json");
    const fs::path target = dir / "target";
    fs::create_directories(target);
    ImportFilesFromFlashDisc(L"import", target.wstring());
    EXPECT_TRUE(fs::exists(target / "sensors.json"));
    EXPECT_FALSE(fs::exists(target / "other.json"));
    EXPECT_FALSE(fs::exists(Volume() / "import/sensors.json.import"));
}

TEST_F(DataDisc, DeletingOnTheVolumeAndLocally)
{
    struct Case {
        const char* name;
        bool useFlash, volumePresent;
        bool volumeDeleted, localDeleted;
    } cases[] = {{"both", true, true, true, true},
                 {"volume missing, wait cancelled", true, false, false, false},
                 {"volume not in use", false, true, false, true}};
    const fs::path local = dir / "local";
    const std::wstring folder = L"KR7analyser";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes both copies again, since the round before may have deleted either.
        Put("KR7analyser/p/script.kr7");
        fs::create_directories(local / "p");
        data_disc_settings().useFlash = c.useFlash;
        // Points at a folder that does not exist instead of removing the volume, so its contents
        // can still be checked after the call.
        if (!c.volumePresent)
            setenv("KR7_DATA_DISC", (dir / "nowhere").c_str(), 1);
        DeletePathsWithDialog(&folder, local.wstring(), {L"p"});
        setenv("KR7_DATA_DISC", Volume().c_str(), 1);
        EXPECT_EQ(!fs::exists(Volume() / "KR7analyser/p"), c.volumeDeleted);
        EXPECT_EQ(!fs::exists(local / "p"), c.localDeleted);
    }
    // A page without a folder on the volume never reaches the volume's top
    // folder, where a folder of the project's name is the user's; its local
    // project goes, and renaming touches the volume neither.
    data_disc_settings().useFlash = true;
    Put("p/mine.txt");
    fs::create_directories(local / "p");
    const std::wstring none;
    // The empty folder name joined with p would give exactly the user's folder p at the top of the
    // volume, so the call must leave the volume out altogether.
    DeletePathsWithDialog(&none, local.wstring(), {L"p"});
    EXPECT_TRUE(fs::exists(Volume() / "p/mine.txt"));
    EXPECT_FALSE(fs::exists(local / "p"));
    // Reports success without doing anything: p keeps its file and no q appears.
    EXPECT_TRUE(RenameOnFlashDisc(none, L"p", L"q"));
    EXPECT_TRUE(fs::exists(Volume() / "p/mine.txt"));
    EXPECT_FALSE(fs::exists(Volume() / "q"));
}
