#include "app/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/sourceplaylist.h"
#include "dsp/fftwplans.h"
#include "files/datadisc.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/namedlock.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "tests/support/recording_runner.h"

namespace fs = std::filesystem;

namespace
{

// One start of the application in a temporary work folder, with every
// service recording that it was called and the system control recording
// the exit requests.
class AppStart : public ::testing::Test
{
  protected:
    AppStart()
    {
        // Named locks of this test only, whatever else runs on the machine.
        const char* saved = std::getenv("KR7_RUNTIME_DIR");
        savedRuntime_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("KR7_RUNTIME_DIR", (runtime_ / "run").c_str(), 1);
        ExitFlags::Reset();
        PendingUpdate::Reset();
        services_.versionText = L"0290";
        services_.checkUpdatePending = [this] {
            calls_ += "bootcheck ";
            return bootloader_;
        };
        services_.loadFtdiDriver = [this] { calls_ += "ftdi "; };
        services_.unloadFtdiDriver = [this] { calls_ += "unftdi "; };
        services_.setStartupVolume = [this] { calls_ += "volume "; };
        services_.createSerialPorts = [this] { calls_ += "serial "; };
        services_.destroySerialPorts = [this] { calls_ += "unserial "; };
        services_.runBatch = [this](const KR7CCommandLineInfo& info) {
            calls_ += "batch ";
            batchProject_ = info.projectPath;
            batchRecord_ = info.recordPath;
            batchId_ = info.id;
            return batchResult_;
        };
        services_.runMainDialog = [this] { calls_ += "dialog "; };
        services_.showError = [this](const std::wstring& text, const std::wstring& caption) {
            calls_ += "error ";
            shown_ = caption + L": " + text;
        };
    }
    ~AppStart() override
    {
        // The run's log stood in the work folder, which goes with the test.
        release_main_log();
        ExitFlags::Reset();
        data_disc_settings().discConfigured = true;
        PendingUpdate::Reset();
        if (savedRuntime_)
            setenv("KR7_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        else
            unsetenv("KR7_RUNTIME_DIR");
    }

    int32_t run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "kr7");
        args.insert(args.begin() + 1, "-workdir:" + work_.path().string());
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        KR7App app(services_);
        const int32_t code = app.Run(static_cast<int>(argv.size()), argv.data());
        log_ = kr7test::read_bytes(fs::path(MainLog.CurrentPath()));
        MainLog.Close();
        return code;
    }

    bool logged(const std::string& line) const { return log_.find(line) != std::string::npos; }
    // The lines appear in this order.
    void expect_in_order(const std::vector<std::string>& lines) const
    {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log_.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log_;
            at = found + line.size();
        }
    }

    kr7test::TempDir runtime_;
    std::optional<std::string> savedRuntime_;
    kr7test::TempDir work_;
    kr7test::RecordingControl control_;
    StartupServices services_;
    std::string calls_;
    std::string log_;
    std::wstring shown_;
    bool bootloader_ = false;
    int32_t batchResult_ = 0;
    std::wstring batchProject_;
    std::wstring batchRecord_;
    uint32_t batchId_ = 0;
};

} // namespace

TEST_F(AppStart, BatchRunGivesItsResultCodeWithoutWindowOrDesktop)
{
    batchResult_ = 9;
    const fs::path project = work_ / "proj";
    EXPECT_EQ(run({"-record:/r/a.rec", "-proj:" + project.string(), "-id:3"}), 9);

    EXPECT_EQ(calls_, "bootcheck ftdi serial batch ");
    EXPECT_EQ(batchProject_, project.wstring());
    EXPECT_EQ(batchRecord_, L"/r/a.rec");
    EXPECT_EQ(batchId_, 3u);
    EXPECT_TRUE(control_.requests.empty());

    const fs::path data = work_ / "data";
    for (const char* dir :
         {"KR7log", "KR7analyser", "KR7balancer", "KR7route", "KR7runup", "KR7recorder", "KR7octave"})
        EXPECT_TRUE(fs::is_directory(data / dir)) << dir;
    EXPECT_TRUE(fs::exists(data / "kr7ver"));
    EXPECT_TRUE(fs::exists(data / "KR7.cfg")); // the settings were saved
    expect_in_order({"Instrument started...", "Version: 0290", "args = -workdir:", "pathRecord = /r/a.rec",
                     "pathProject = " + project.string(), "id = 3"});
}

// The transform plans measured once into the work folder (kr7_plans) are
// read at every start; a file cut short is not (the lengths stay estimated).
TEST_F(AppStart, TheWorkFoldersStoredTransformPlansAreReadAtTheStart)
{
    const fs::path plans = work_ / "data" / "fftw.wisdom";
    fs::create_directories(plans.parent_path());
    ASSERT_TRUE(SignalAnalysis::fftw::store_measured_plans(plans.wstring(), {1215}, {}));
    const std::string whole = kr7test::read_bytes(plans);
    const std::string line = "Transform plans read from " + plans.string();

    run({"-proj:" + (work_ / "p").string()});
    EXPECT_TRUE(logged(line)) << log_;

    kr7test::write_bytes(plans, whole.substr(0, whole.size() / 2));
    run({"-proj:" + (work_ / "p").string()});
    EXPECT_FALSE(logged(line)) << log_;
}

TEST_F(AppStart, TheBrandFileOfTheWorkFoldersDataSetsTheInstrumentsBrand)
{
    Instrument& instrument = GlobalInstrument();
    const uint8_t before = instrument.GetBrand();
    fs::create_directories(work_ / "data");
    kr7test::write_bytes(work_ / "data" / "brand.txt", "Brenk");
    run({"-proj:" + (work_ / "p").string()});
    EXPECT_EQ(instrument.GetBrand(), 1);
    EXPECT_TRUE(logged("Instruemnt: brand: Brenk")) << log_;
    instrument.SetBrand(before);
}

// Record runs with a read-only data disc (its deletes refused as a
// write-protected volume refuses them) offering a settings file: the first
// run imports it, the user's change after it stays through two more runs,
// and the runs say that the disc is read-only.
TEST_F(AppStart, RecordRunsImportAReadOnlyDiscsSettingsOnce)
{
    kr7test::TempDir disc;
    const std::string discSettings = "[globals]\r\ncascade spectra=10\r\n";
    kr7test::write_bytes(disc / "KR7.cfg", discSettings);
    fstest::HookScope readOnly;
    readOnly.hooks.beforeStep = fstest::write_protected(disc.path().wstring());
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    const std::string source = (disc / "KR7.cfg").string();
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("record run " + std::to_string(run + 1));
        this->run({"-proj:" + (work_ / "p").string()});
        if (run == 0) {
            EXPECT_TRUE(logged("KR7_DISC is read-only: " + source + " stays on it and is not imported again"))
                << log_;
            EXPECT_EQ(GlobalSettings().cascadeSpectra, 10);
            GlobalSettings().cascadeSpectra = 20; // the user's change
            ASSERT_TRUE(GlobalConfig().Save());
        } else {
            EXPECT_TRUE(
                logged("KR7_DISC is read-only: " + source + " was imported before and is not imported again"))
                << log_;
            EXPECT_FALSE(logged("importing config")) << log_;
            EXPECT_EQ(GlobalSettings().cascadeSpectra, 20);
        }
    }
    unsetenv("KR7_DATA_DISC");
    EXPECT_EQ(kr7test::read_bytes(disc / "KR7.cfg"), discSettings);
}

// The log housekeeping with the clock a day behind the logs' times (a
// real-time clock that was reset): over the folder's limit of 500 files,
// it trims the older runs' logs and keeps the run's own open main log,
// which goes on taking lines.
TEST_F(AppStart, TheLogHousekeepingKeepsTheOpenMainLogWhenTheClockIsBehind)
{
    const fs::path logs = work_ / "data" / "KR7log";
    fs::create_directories(logs);
    const auto tomorrow = fs::file_time_type::clock::now() + std::chrono::hours(24);
    for (int run = 1; run <= 510; ++run) {
        char name[64];
        std::snprintf(name, sizeof name, "%010d_2026_12_20_10_00_00_(1).log", run);
        kr7test::write_bytes(logs / name, "an older run's lines\n");
        fs::last_write_time(logs / name, tomorrow);
    }

    run({"-proj:" + (work_ / "p").string()});
    EXPECT_TRUE(logged("Instrument started...")) << log_.substr(0, 500);
    EXPECT_TRUE(logged("pathProject = ")) << log_.substr(0, 2000);
    std::size_t left = 0;
    for (const auto& entry : fs::directory_iterator(logs))
        left += entry.path().extension() == ".log";
    EXPECT_EQ(left, 251u); // the 250 kept and the run's own
}

// Record folders that a kill left without a header, as the readers of the
// recorder folder meet them once the start-up is done: one with its
// previous header put back and whole, one without data gone; while another
// instance runs (it may be making a record) nothing is touched.
TEST_F(AppStart, RecordFoldersCutBeforeTheirHeaderAreSettledBeforeAnyReaderSeesThem)
{
    const fs::path records = work_ / "data" / "KR7recorder";
    const std::wstring dir = records.wstring();
    const auto prepare = [&] {
        fs::remove_all(records);
        fs::create_directories(records);
        ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(dir, L"whole"), 0);
        kr7test::write_bytes(records / "whole" / "data", "blocks");
        const std::string header = kr7test::read_bytes(records / "whole" / "header");
        // Cut while its header was first written: nothing but a fresh file
        // of a process that is gone.
        fs::create_directories(records / "cut");
        kr7test::write_bytes(records / "cut" / ".header.tmp999999_0", header.substr(0, 10));
        // Cut between its header's previous version and the new one.
        fs::create_directories(records / "kept");
        kr7test::write_bytes(records / "kept" / "header.backup", header);
        kr7test::write_bytes(records / "kept" / "data", "blocks");
    };
    std::vector<std::wstring> listed;
    int32_t opened = -1;
    const auto read = [&] {
        listed.clear();
        for (const CString& name : SourcePlaylist::ListRecords(dir))
            listed.push_back(name.str());
        k7700::ProjectRecorder record;
        opened = record.Open(dir, L"kept");
    };
    services_.runMainDialog = [&] { read(); };
    services_.runBatch = [&](const KR7CCommandLineInfo&) {
        read();
        return 0;
    };
    const std::vector<std::wstring> both = {L"kept", L"whole"};

    prepare();
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(listed, both);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(fs::exists(records / "cut"));
    EXPECT_TRUE(logged("record cut had no header and no data; removed")) << log_;

    // The record run settles the record it was given.
    prepare();
    EXPECT_EQ(run({"-record:kept", "-proj:" + (work_ / "p").string(), "-id:1"}), 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(listed, both);
    EXPECT_TRUE(fs::exists(records / "cut"));

    prepare();
    sys::SingleInstance first("Global\\K7700_RUNNING");
    ASSERT_FALSE(first.AlreadyRunning());
    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(fs::exists(records / "cut"));
    EXPECT_FALSE(fs::exists(records / "kept" / "header"));
}

TEST_F(AppStart, ProjectWithoutRecordStillRunsTheBatch)
{
    batchResult_ = 1;
    EXPECT_EQ(run({"-proj:" + (work_ / "p").string()}), 1);
    EXPECT_EQ(batchRecord_, L"");
    EXPECT_EQ(batchId_, KR7CCommandLineInfo::kNoId);
}

TEST_F(AppStart, BatchRunHoldsTheProjectLock)
{
    const fs::path project = work_ / "proj";
    bool takenByOther = true;
    services_.runBatch = [&](const KR7CCommandLineInfo&) {
        // Another run (here another thread) of the same folder, spelt
        // differently, finds the lock taken.
        std::thread other([&] {
            sys::NamedLock lock(ProjectLockName((project / "." / "").wstring()));
            takenByOther = lock.TryLock();
            if (takenByOther)
                lock.Unlock();
        });
        other.join();
        return 0;
    };
    EXPECT_EQ(run({"-proj:" + project.string()}), 0);
    EXPECT_FALSE(takenByOther);
    sys::NamedLock after(ProjectLockName(project.wstring()));
    EXPECT_TRUE(after.TryLock());
    after.Unlock();
}

TEST_F(AppStart, EmptyProjectOptionIsNoBatchRun)
{
    services_.runMainDialog = nullptr;
    EXPECT_EQ(run({"-record:/r/a.rec", "-proj:"}), 0);
    EXPECT_EQ(calls_, "bootcheck ftdi volume serial ");
    EXPECT_TRUE(control_.requests.empty());
}

TEST_F(AppStart, AWorkFolderThatCannotBeMadeStopsTheStartUp)
{
    const fs::path file = work_ / "a-file";
    kr7test::write_bytes(file, "not a folder");
    for (const char* option : {"-proj:/p/demo", "-record:/r/a.rec"}) {
        SCOPED_TRACE(option);
        calls_.clear();
        // The later work folder option wins over the fixture's.
        EXPECT_EQ(run({"-workdir:" + (file / "sub").string(), option}), kExitWorkFolderUnusable);
        EXPECT_EQ(calls_, "");
        EXPECT_FALSE(fs::exists(file / "sub"));
    }
}

// The boot-loader check comes first in every way of running: a batch run
// is handed over as an interactive start is.
TEST_F(AppStart, BootloaderHandsOverBeforeAnythingElse)
{
    const std::vector<std::vector<std::string>> commandLines = {{}, {"-proj:" + (work_ / "p").string()}};
    for (const auto& args : commandLines) {
        SCOPED_TRACE(args.empty() ? "interactive" : "batch");
        calls_.clear();
        control_.requests.clear();
        PendingUpdate::Reset();
        bootloader_ = true;
        EXPECT_EQ(run(args), 0);
        EXPECT_EQ(calls_, "bootcheck ");
        ASSERT_EQ(control_.requests.size(), 1u);
        const std::wstring& start = control_.requests[0];
        EXPECT_EQ(start.rfind(L"start [", 0), 0u) << start;
        EXPECT_NE(start.find(L"u45exsfx.bat] ["), std::wstring::npos) << start;
        EXPECT_NE(start.find(L"original.extif]"), std::wstring::npos) << start;
        EXPECT_TRUE(logged("Updating "));
    }
}

TEST_F(AppStart, ExitChoices)
{
    const struct {
        const char* name;
        bool instrument, blocked, restart, logoff;
        const wchar_t* program;
        const wchar_t* parameters;
        const wchar_t* script;
        std::vector<std::wstring> requests;
        const char* line;
    } cases[] = {
        {"power off",
         true,
         false,
         false,
         false,
         L"",
         L"",
         L"",
         {L"priority", L"poweroff"},
         "System Shutdown: reboot = 0"},
        {"blocked", true, true, false, false, L"", L"", L"", {L"priority"}, "Shutdown blocked"},
        {"restart", true, false, true, true, L"", L"", L"", {L"priority", L"reboot"}, "Restarting..."},
        {"restart blocked", true, true, true, false, L"", L"", L"", {L"priority"}, "Shutdown blocked"},
        {"log off", true, true, false, true, L"/u/upd", L"", L"", {L"priority", L"logoff"}, "Logging off..."},
        {"program first",
         true,
         false,
         false,
         false,
         L"/u/upd",
         L"-x ver0290.up",
         L"arg",
         {L"priority", L"start [/u/upd] [-x] [ver0290.up] in /"},
         "Updating version 0290"},
        {"program needs parameters",
         true,
         false,
         false,
         false,
         L"/u/upd",
         L"",
         L"",
         {L"priority", L"poweroff"},
         "System shutdown"},
        // A machine that is not the instrument is neither powered off nor
        // restarted by the program's end.
        {"desktop: power off",
         false,
         false,
         false,
         false,
         L"",
         L"",
         L"",
         {L"priority"},
         "Not the instrument: the machine stays on"},
        {"desktop: restart",
         false,
         false,
         true,
         false,
         L"",
         L"",
         L"",
         {L"priority"},
         "Not the instrument: the machine stays on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control_.requests.clear();
        calls_.clear();
        fs::create_directories(work_ / "data");
        kr7test::write_bytes(work_ / "data" / "layout.cfg",
                             std::string("[globals]\r\ninstrument=") + (c.instrument ? "1" : "0") + "\r\n");
        services_.runMainDialog = [&] {
            calls_ += "dialog ";
            EXPECT_EQ(ExitFlags::MachineIsInstrument, c.instrument);
            ExitFlags::ShutdownBlocked = c.blocked;
            // A board or port that does not come back restarts the
            // instrument, and never another machine.
            RecordingRunner runner;
            sys::set_system_runner(&runner);
            EXPECT_EQ(RequestSystemRestart(L"board 1 not back"), c.instrument && !c.blocked);
            sys::set_system_runner(nullptr);
            EXPECT_EQ(runner.restarts.size(), c.instrument && !c.blocked ? 1u : 0u);
            ExitFlags::RestartRequested = c.restart;
            ExitFlags::LogOffRequested = c.logoff;
            PendingUpdate::Program = c.program;
            PendingUpdate::Parameters = c.parameters;
            PendingUpdate::ScriptArgument = c.script;
        };
        EXPECT_EQ(run({}), 0);
        EXPECT_EQ(calls_, "bootcheck ftdi volume serial dialog unserial unftdi ");
        EXPECT_EQ(control_.requests, c.requests);
        expect_in_order(
            {c.instrument ? "This machine is the instrument" : "This machine is not the instrument",
             "Set priority ok", "App Endpoint", c.line});
        ExitFlags::Reset();
        PendingUpdate::Reset();
    }
}

// Without the layout file's "instrument" key the machine is a desktop, and
// a window that took the shutdown step itself (its idle count-down or a
// critical battery) leaves the program's end no exit step of its own.
TEST_F(AppStart, ADesktopByDefaultAndNoSecondShutdownAfterTheWindows)
{
    for (const bool windowTookIt : {false, true}) {
        SCOPED_TRACE(windowTookIt);
        control_.requests.clear();
        services_.runMainDialog = [&] {
            EXPECT_FALSE(ExitFlags::MachineIsInstrument);
            if (windowTookIt) {
                SystemShutdown(false);
                ExitFlags::ShutdownTaken = true;
            }
        };
        EXPECT_EQ(run({}), 0);
        EXPECT_EQ(control_.requests, std::vector<std::wstring>{L"priority"});
        size_t lines = 0;
        for (size_t at = log_.find("System shutdown"); at != std::string::npos;
             at = log_.find("System shutdown", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log_;
        expect_in_order(windowTookIt ? std::vector<std::string>{"System shutdown", "App Endpoint"}
                                     : std::vector<std::string>{"App Endpoint", "System shutdown"});
        ExitFlags::Reset();
    }
}

TEST_F(AppStart, UpdateArgumentsWithBlanksStayWhole)
{
    services_.runMainDialog = [&] {
        PendingUpdate::Program = L"/u/u44.bat";
        PendingUpdate::Parameters = L"\"/d/kr7 new_028500.up2\" \"/p/\"";
        PendingUpdate::Arguments = {L"/d/kr7 new_028500.up2", L"/p/"};
    };
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(control_.requests, (std::vector<std::wstring>{
                                     L"priority", L"start [/u/u44.bat] [/d/kr7 new_028500.up2] [/p/] in /"}));
    PendingUpdate::Reset();
    EXPECT_TRUE(PendingUpdate::Arguments.empty());
}

TEST_F(AppStart, SecondInstanceStopsBeforeTheWindow)
{
    sys::SingleInstance first("Global\\K7700_RUNNING");
    ASSERT_FALSE(first.AlreadyRunning());
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(calls_, "bootcheck ftdi volume serial error ");
    EXPECT_EQ(shown_, L"Error: Another instance of the application is already running");
    EXPECT_TRUE(logged("Another instance of the application is already running"));
    EXPECT_TRUE(control_.requests.empty());
}

// A second start while the instrument runs stops at the lock before it
// imports from the data disc: the disc's settings files stay there for the
// running instance, and neither is laid over the settings.
TEST_F(AppStart, ASecondInstanceLeavesTheDiscsSettingsFilesWhereTheyAre)
{
    const fs::path settings = fs::path(work_.path()) / "data" / "KR7.cfg";
    fs::create_directories(settings.parent_path());
    const std::string own = "[globals]\r\ncascade spectra=20\r\n";
    kr7test::write_bytes(settings, own);
    kr7test::TempDir disc;
    const std::map<std::string, std::string> offered{{"KR7.cfg", "[globals]\r\ncascade spectra=10\r\n"},
                                                     {"kr7ex.cfg", "[globals]\r\ncascade spectra=12\r\n"}};
    for (const auto& [name, bytes] : offered)
        kr7test::write_bytes(disc / name, bytes);
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    sys::SingleInstance first("Global\\K7700_RUNNING");
    ASSERT_FALSE(first.AlreadyRunning());
    EXPECT_EQ(run({}), 0);
    unsetenv("KR7_DATA_DISC");

    EXPECT_EQ(shown_, L"Error: Another instance of the application is already running");
    EXPECT_FALSE(logged("importing config")) << log_;
    for (const auto& [name, bytes] : offered)
        EXPECT_EQ(kr7test::read_bytes(disc / name), bytes) << name;
    // Neither merged into the settings it read.
    EXPECT_EQ(GlobalSettings().cascadeSpectra, 20);
}

TEST(UpdateVersion, DisplayRestoreOnlyForOldTwoDigitPairs)
{
    const struct {
        const wchar_t* parameters;
        bool restore;
    } cases[] = {
        {L"-s ver0282.up", true}, {L"ver0283.up", false}, {L"ver0350.up", false}, {L"ver02a2.up", false},
        {L"ver2.82.up", false},   {L"-s 0282.up", false}, {L"ver023", true},      {L"ver02.up", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateNeedsDisplayRestore(c.parameters), c.restore) << sys::wide_to_utf8(c.parameters);
}

TEST_F(AppStart, UpdateToAnOldVersionRestoresTheDisplayTurnOff)
{
    const struct {
        bool powerManagement;
        const wchar_t* parameters;
        int32_t minutes;
    } cases[] = {{true, L"ver0282.up", 0}, {false, L"ver0282.up", -1}, {true, L"ver0283.up", -1}};
    for (const auto& c : cases) {
        int32_t minutes = -1;
        services_.runMainDialog = [&] {
            PendingUpdate::Program = L"/u/upd";
            PendingUpdate::Parameters = c.parameters;
        };
        services_.powerManagementLoaded = [&] { return c.powerManagement; };
        services_.setDisplayTurnoffMinutes = [&](int32_t m) { minutes = m; };
        EXPECT_EQ(run({}), 0);
        EXPECT_EQ(minutes, c.minutes) << sys::wide_to_utf8(c.parameters);
        EXPECT_EQ(logged("Downgrade which needs restoring display turn off"), c.minutes == 0);
        PendingUpdate::Reset();
    }
}

TEST(BootloaderCheck, FindsTheDeviceByProductOrMaker)
{
    const struct {
        const char* product;
        const char* manufacturer;
        bool pending;
    } cases[] = {
        {"stm32  bootloader", "", true},
        {"Keyboard", "STM32 BOOTLOADER", true},
        {"stm32 boot loader", "x", true},
        {"STM32 Virtual COM", "STMicro", false},
    };
    for (const auto& c : cases) {
        kr7test::TempDir usb;
        fs::create_directories(usb / "1-1");
        kr7test::write_bytes(usb / "1-1" / "product", std::string(c.product) + "\n");
        kr7test::write_bytes(usb / "1-1" / "manufacturer", std::string(c.manufacturer) + "\n");
        fs::create_directories(usb / "1-1:1.0");
        EXPECT_EQ(CheckUpdatePending(usb.path().string()), c.pending) << c.product;
    }
    EXPECT_FALSE(CheckUpdatePending("/nonexistent/usb"));
}
