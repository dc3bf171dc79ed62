// The system actions of a page: the update-file list and what choosing a
// file starts, power off and log off, the remote-control script, the
// battery check, the help pages and the factory profile's sensors folder.

#include "app/iniconfig.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/links/audioplayer.h"
#include "device/links/batterychecker.h"
#include "device/links/powerscheme.h"
#include "files/datadisc.h"
#include "modules/analyzer/meastemplates.h"
#include "platform/gui/cursor.h"
#include "platform/gui/msgloop.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "text/langtexts.h"
#include "ui/dialogs/htmldlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;
using uitest::DialogScript;
using uitest::TestPage;

std::wstring wide(const fs::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// A page in the panel layout; the program lives in work/bin, its drive root
// is work/drive, the data volume is work/disc. Message boxes are answered
// by `Answering` and remembered as "text|detail".
class ActionTest : public testing::Test
{
  protected:
    // Several tests change process-wide state (paths, environment variable, disc settings, pending
    // update, exit flags), so the old paths and variable are kept here and put back in TearDown.
    // The page comes last because it is created on the environment's main window.
    void SetUp() override
    {
        env_ = std::make_unique<uitest::UiEnvironment>(2);
        SoftKeys::BuildPanel();
        // app_paths() hands out a const reference, so the cast is what lets the test redirect the
        // program's one set of paths. The whole struct is copied first for TearDown.
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        saved_ = paths;
        k7700::BuildPaths(paths, wide(dir / "bin" / "kr7"), wide(dir.path()));
        // Must follow BuildPaths, which fills the same struct; set earlier, the drive root could
        // be overwritten.
        paths.program_drive = wide(dir / "drive");
        for (const char* folder : {"bin", "drive", "disc"})
            fs::create_directories(dir / folder);
        // An unset variable leaves savedDisc_ empty. A variable set to nothing looks the same, so
        // TearDown unsets it in both cases.
        if (const char* value = std::getenv("KR7_DATA_DISC"))
            savedDisc_ = value;
        setenv("KR7_DATA_DISC", (dir / "disc").c_str(), 1);
        data_disc_settings() = DataDiscSettings{};
        data_disc_settings().extensionBoard = true;
        PendingUpdate::Reset();
        ExitFlags::Reset();
        page = std::make_unique<TestPage>();
        // A fatal failure here skips the test body, but TearDown still runs and restores the
        // globals.
        ASSERT_TRUE(page->Create(env_->main()));
    }
    void TearDown() override
    {
        // The page goes before the environment that owns its parent window; env_ is released at
        // the very end, after the soft keys.
        page.reset();
        PendingUpdate::Reset();
        ExitFlags::Reset();
        GlobalInstrument().SetRequiresNewerFirmware(false);
        // Tests put addresses of their own local objects, such as a battery checker or a power
        // scheme, into this global. Clearing it keeps the next test from reaching an object that
        // no longer exists.
        page_devices() = PageDevices{};
        data_disc_settings() = DataDiscSettings{};
        if (savedDisc_.empty())
            unsetenv("KR7_DATA_DISC");
        else
            setenv("KR7_DATA_DISC", savedDisc_.c_str(), 1);
        const_cast<k7700::AppPaths&>(k7700::app_paths()) = saved_;
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }

    // Runs `work` while the next message boxes are answered with `answers`.
    void Answering(std::vector<UINT> answers, const std::function<void()>& work)
    {
        // Each answer becomes one step: wait for a modal window, note its texts, then send the
        // key. The steps are matched in order, so answers must be listed in the order the boxes
        // appear.
        DialogScript script;
        for (UINT key : answers) {
            script.when([] { return gui::current_modal_window() != nullptr; }).then([this] {
                // A modal window of another type is not noted in `boxes`, yet it still receives
                // the key. A missing entry can therefore mean that a different dialog was open.
                if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window()))
                    boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            });
            script.key(key);
        }
        // The script has to run before `work`, because a message box opened there does not return
        // until a key closes it.
        script.start();
        work();
        // `boxes` is not cleared here, so entries add up over several calls in one test; tests
        // that compare the whole list clear it first.
        gui::PumpMessages(false);
    }

    // Opens the update list, selects `file` and presses Enter.
    void ChooseUpdate(const std::wstring& file, std::vector<UINT> answers = {})
    {
        page->ShowUpdateList();
        // A fatal assertion in a helper leaves only the helper. The test body goes on, so its own
        // expectations then fail as well.
        ASSERT_NE(page->SecondList(), nullptr);
        page->SecondList()->SetCurSel(page->SecondList()->FindByText(CString(file)), true);
        // Moving the selection comes first, so that the keys are refreshed for the chosen row
        // before Enter is sent.
        page->RefreshKeys();
        Answering(answers, [&] {
            page->HandleKey(VK_RETURN, 0);
            // Pumping inside the answered work means that a box opened while queued messages are
            // handled still meets the script.
            gui::PumpMessages(false);
        });
    }

    int Switches() const
    {
        // The main window's message list is not emptied by the fixture between steps, so this is
        // the total since the test began: two files chosen in a row give 2.
        const auto& m = env_->main()->appMessages;
        return static_cast<int>(std::count(m.begin(), m.end(), WM_SWITCH_SCREEN));
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the page and
    // the environment that work in it.
    kr7test::TempDir dir;
    kr7test::RecordingControl control;
    std::unique_ptr<uitest::UiEnvironment> env_;
    std::unique_ptr<TestPage> page;
    std::vector<std::wstring> boxes;
    k7700::AppPaths saved_;
    std::string savedDisc_;
};

TEST_F(ActionTest, TheUpdateListShowsTheUpdateFilesOfTheVolume)
{
    // With an empty volume a message box takes the place of the list. The trailing bar with
    // nothing behind it means that the box has no detail text.
    Answering({VK_RETURN}, [&] { page->ShowUpdateList(); });
    EXPECT_EQ(boxes, std::vector<std::wstring>{lang::Messages::NoUpdateFiles() + L"|"});
    EXPECT_EQ(page->SecondList(), nullptr);

    // The files are created out of order and with mixed-case extensions. The list must leave out
    // notes.txt and come out sorted by name, with the original spelling kept.
    for (const char* name : {"kr7_0290.up2", "board.DRIVER", "a.extif", "notes.txt"})
        kr7test::write_bytes(dir / "disc" / name, "x");
    page->ShowUpdateList();
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetDlgCtrlID(), Screen::kUpdateList);
    std::vector<std::wstring> rows;
    for (int i = 0; i < page->SecondList()->Count(); ++i)
        rows.push_back(page->SecondList()->Cell(i)->GetText().str());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"a.extif", L"board.DRIVER", L"kr7_0290.up2"}));

    // Cancelling closes the list and starts nothing.
    page->RefreshKeys();
    page->HandleKey(VK_ESCAPE, 0);
    gui::PumpMessages(false);
    EXPECT_EQ(page->SecondList(), nullptr);
    EXPECT_EQ(Switches(), 0);
}

TEST_F(ActionTest, DriverAndInterfaceFilesBecomeTheExitCommand)
{
    // The second name has a blank and another mixed-case extension, to show that neither stops the
    // file from being recognised or splits its path.
    for (const wchar_t* name : {L"board.DRIVER", L"my board.ExtIf"}) {
        SCOPED_TRACE(sys::wide_to_utf8(name));
        kr7test::write_bytes(dir / "disc" / sys::wide_to_utf8(name), "x");
        // A program left from an earlier choice must be cleared: a driver or interface file sets
        // ScriptArgument alone, and the exit must not find both.
        PendingUpdate::Program = L"left over";
        ChooseUpdate(name);
        EXPECT_EQ(page->SecondList(), nullptr);
        EXPECT_EQ(PendingUpdate::ScriptArgument, wide(dir / "disc") + L"/" + name);
        EXPECT_TRUE(PendingUpdate::Program.empty());
        EXPECT_TRUE(boxes.empty());
    }
    // One screen switch for each of the two files, counted over the whole loop.
    EXPECT_EQ(Switches(), 2);
    // A name that is no plain file name of the update folder starts nothing.
    PendingUpdate::Reset();
    // Joined to the update folder, this name would lead out of it and into the program folder. The
    // reset before it matters, as the loop left ScriptArgument filled.
    page->RunUpdateCommand(L"../bin/kr7");
    EXPECT_TRUE(PendingUpdate::ScriptArgument.empty());
}

TEST_F(ActionTest, AnUpdatePackageHandsTheScriptItsArgumentsOneByOne)
{
    // The script starts out in the program folder. It is copied to the drive root, and the copy is
    // what gets started, hence the check of its content below.
    kr7test::write_bytes(dir / "bin" / "u44.bat", "update");
    kr7test::write_bytes(dir / "disc" / "kr7 new_028500.up2", "x");
    ChooseUpdate(L"kr7 new_028500.up2");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(kr7test::read_bytes(dir / "drive" / "u44.bat"), "update");
    EXPECT_EQ(PendingUpdate::Program, wide(dir / "drive" / "u44.bat"));
    // The package path holds a blank and must stay one element of the list, without quotes. The
    // second argument is the program folder with a closing slash.
    EXPECT_EQ(PendingUpdate::Arguments, (std::vector<std::wstring>{wide(dir / "disc" / "kr7 new_028500.up2"),
                                                                   wide(dir / "bin") + L"/"}));
    EXPECT_EQ(Switches(), 1);
}

TEST_F(ActionTest, HardwareNeedingNewerFirmwareRefusesOlderUpdates)
{
    GlobalInstrument().SetRequiresNewerFirmware(true);
    kr7test::write_bytes(dir / "bin" / "u44.bat", "update");
    // The limit is 2.84.10 and is itself allowed: 028409 is one step below and refused, 028410
    // passes, and the short form 0285 passes as a later version. A name without a number is
    // refused.
    const struct {
        const wchar_t* file;
        bool allowed;
    } cases[] = {
        {L"kr7_028409.up2", false}, {L"kr7_028410.up2", true}, {L"kr7_0285.up2", true}, {L"kr7.up2", false}};
    CString detail = lang::Messages::InstrumentHwRequiresLaterVersion();
    // The expected detail is built from the same text template, with the placeholder filled by the
    // lowest version that is allowed.
    detail.Replace(L"{version}", L"2.84.10");
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.file));
        kr7test::write_bytes(dir / "disc" / sys::wide_to_utf8(c.file), "x");
        boxes.clear();
        PendingUpdate::Reset();
        // An allowed file is given no answers because no box may appear; a refused one needs Enter
        // to close the refusal.
        ChooseUpdate(c.file, c.allowed ? std::vector<UINT>{} : std::vector<UINT>{VK_RETURN});
        EXPECT_EQ(PendingUpdate::Program.empty(), !c.allowed);
        EXPECT_EQ(boxes, c.allowed ? std::vector<std::wstring>{}
                                   : std::vector<std::wstring>{lang::Messages::UpdateNotAllowed() + L"|" +
                                                               detail.str()});
        // Removing the file leaves the next case with a list that holds just its own package.
        fs::remove(dir / "disc" / sys::wide_to_utf8(c.file));
    }
}

TEST_F(ActionTest, AMissingOrEmptyUpdateScriptIsNeverStarted)
{
    MainLogCapture log;
    kr7test::write_bytes(dir / "disc" / "kr7_0290.up2", "x");
    CString notCopied;
    notCopied.Format(lang::Messages::FileCouldNotBeCopied().c_str(), L"u44.bat");

    // Missing, and no spare copy: the copy fails and says so.
    ChooseUpdate(L"kr7_0290.up2", {VK_RETURN});
    // Fatal, because the next lines index boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find(L'|')), notCopied.str());
    // The length exceeds the bar's position plus one only if at least one character follows the
    // bar. The wording depends on the system, so just its presence is checked.
    EXPECT_GT(boxes[0].size(), boxes[0].find(L'|') + 1) << "the system's error text";
    EXPECT_EQ(log.Count("Alternative update error"), 1);

    // Empty: the spare does not replace it, and the empty script is not run.
    kr7test::write_bytes(dir / "bin" / "u44.bat", "");
    fs::create_directories(dir / "old");
    kr7test::write_bytes(dir / "old" / "u44.bat", "spare");
    boxes.clear();
    ChooseUpdate(L"kr7_0290.up2", {VK_RETURN});
    // The log count runs on from the first part, so 2 means that this attempt added exactly one
    // entry.
    EXPECT_EQ(log.Count("Alternative update error"), 2);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(PendingUpdate::Program.empty());
    EXPECT_EQ(Switches(), 0);

    // Missing, with the spare: the spare is taken.
    fs::remove(dir / "bin" / "u44.bat");
    boxes.clear();
    ChooseUpdate(L"kr7_0290.up2");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(kr7test::read_bytes(dir / "drive" / "u44.bat"), "spare");
    EXPECT_EQ(PendingUpdate::Program, wide(dir / "drive" / "u44.bat"));
    EXPECT_EQ(Switches(), 1);
}

TEST_F(ActionTest, PowerOffAndLogOffAskFirst)
{
    // Both questions are tried with both answers. Escape must leave the window open and the flag
    // unset; Enter closes it, and the log-off flag is set just for the log-off question.
    const struct {
        bool logOff;
        UINT answer;
        bool closes;
    } cases[] = {{false, VK_ESCAPE, false},
                 {true, VK_ESCAPE, false},
                 {false, VK_RETURN, true},
                 {true, VK_RETURN, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logOff);
        boxes.clear();
        ExitFlags::Reset();
        // Close requests are counted on the main window, so without this reset the second
        // confirmed case would read 2 instead of 1.
        env_->main()->closeRequests = 0;
        Answering({c.answer}, [&] { page->PowerOff(c.logOff); });
        EXPECT_EQ(boxes, std::vector<std::wstring>{(c.logOff ? lang::Messages::LogOffQuestion()
                                                             : lang::Messages::PowerOffQuestion()) +
                                                   L"|"});
        EXPECT_EQ(env_->main()->closeRequests, c.closes ? 1 : 0);
        EXPECT_EQ(ExitFlags::LogOffRequested.load(), c.closes && c.logOff);
    }
}

TEST_F(ActionTest, TheRemoteScriptStartsAsAProgramInTheVolumeRoot)
{
    CString text;
    // The mouse cursor is hidden until a remote session starts.
    ShowCursor(FALSE);
    // The flag says a script was found, but no file exists yet. The menu item still reports itself
    // handled, while nothing is started.
    page_facts().remoteScriptFound = true;
    EXPECT_TRUE(page->OnMenu4Item(0, 20, text));
    EXPECT_TRUE(control.requests.empty());

    kr7test::write_bytes(dir / "disc" / "remote.bat", "run");
    // Now the file exists but the flash setting is off: again nothing starts, and the cursor stays
    // hidden because no session began.
    data_disc_settings().useFlash = false;
    page->RunRemoteControl();
    EXPECT_TRUE(control.requests.empty());
    EXPECT_FALSE(IsCursorShown());

    data_disc_settings().useFlash = true;
    EXPECT_TRUE(page->OnMenu4Item(0, 20, text));
    const std::wstring root = wide(dir / "disc");
    EXPECT_EQ(control.requests,
              std::vector<std::wstring>{L"start [" + root + L"/remote.bat] in " + root + L"/"});
    EXPECT_TRUE(IsCursorShown());
    // ShowCursor returns its new counter. Hiding took it from 0 to -1 and the session raised it to
    // 0, so hiding again gives -1; a second show would have given 0. The next line evens it out.
    EXPECT_EQ(ShowCursor(FALSE), -1) << "shown once";
    ShowCursor(TRUE);
    // TearDown does not reset these facts, so the test does it itself.
    page_facts() = PageFacts{};
}

TEST_F(ActionTest, ALowBatteryAsksBeforeTheUpdateList)
{
    uint8_t percent = 50;
    BatteryChecker::Hooks hooks;
    // The hook captures `percent` by reference, so assigning to it later changes what the checker
    // reads without building a new one.
    hooks.readStatus = [&] {
        sys::SystemPowerStatus s;
        s.acLineStatus = 0;
        s.batteryFlag = 0;
        s.batteryLifePercent = percent;
        return s;
    };
    // A real message box is opened, so that Answering can find it as the modal window and record
    // its text.
    hooks.messageBox = [](const std::wstring& text, uint32_t buttons) {
        CMsgDlg box(CString(text.c_str()), buttons, 0, CString());
        return static_cast<int32_t>(box.DoModal());
    };
    BatteryChecker battery(hooks);
    EXPECT_FALSE(page->CheckBattery(true)) << "no battery checker";
    page_devices().battery = &battery;
    EXPECT_FALSE(page->CheckBattery(true));
    // Without an update file the menu item would end in the box about missing files, and the list
    // could not show that the user went on.
    kr7test::write_bytes(dir / "disc" / "kr7_0290.up2", "x");

    percent = 5;
    page->shortcut21 = true;
    const std::wstring low = lang::Messages::BatteryLow() + L"|";
    CString text;
    Answering({VK_ESCAPE}, [&] { EXPECT_TRUE(page->OnMenu4Item(0, 21, text)); });
    EXPECT_EQ(boxes, std::vector<std::wstring>{low});
    EXPECT_EQ(page->SecondList(), nullptr) << "cancelled at the battery question";

    Answering({VK_RETURN}, [&] { EXPECT_TRUE(page->OnMenu4Item(0, 21, text)); });
    EXPECT_NE(page->SecondList(), nullptr) << "continued";
    page->CloseDialogs();

    boxes.clear();
    // With false the low battery still gives true after Enter, although menu item 21 went on to
    // the list after the same answer.
    Answering({VK_RETURN}, [&] { EXPECT_TRUE(page->CheckBattery(false)); });
    EXPECT_EQ(boxes, std::vector<std::wstring>{low});
}

TEST_F(ActionTest, TheVolumeKeysStepWithinTheRange)
{
    AudioVolume& volume = AudioVolume::Instance();
    const int32_t saved = volume.GetVolume();
    // The range runs from -50 to 100 in steps of 1. Both ends hold their value, and 0 is no stop:
    // one step down gives -1.
    const struct {
        int32_t from;
        bool up;
        int32_t to;
    } cases[] = {{0, true, 1}, {0, false, -1}, {100, true, 100}, {-50, false, -50}, {-50, true, -49}};
    for (const auto& c : cases) {
        volume.SetVolume(c.from);
        (c.up ? page->volumeUpKey : page->volumeDownKey).CallResult();
        EXPECT_EQ(volume.GetVolume(), c.to) << c.from << (c.up ? " up" : " down");
    }
    volume.SetVolume(saved);
}

TEST_F(ActionTest, HelpFindsTheLanguageThenEnglishThenAnyFolder)
{
    const fs::path help = dir / "bin" / "help2";
    std::vector<std::wstring> shown;
    // Notes the address of the help dialog while it is open, then closes it with Escape so that
    // ShowHelp can return.
    auto show_help = [&] {
        DialogScript script;
        script.when([] { return dynamic_cast<HtmlDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] { shown.push_back(dynamic_cast<HtmlDlg*>(gui::current_modal_window())->address); })
            .key(VK_ESCAPE);
        script.start();
        page->ShowHelp();
        gui::PumpMessages(false);
    };
    GlobalSettings().language = L"DEU";
    // Nothing there: nothing is shown.
    page->ShowHelp();
    EXPECT_TRUE(shown.empty());

    // None of these is the set language or English, and none holds a help page. FRA is expected
    // all the same, so the address is built without the file being there. ENG and then DEU each
    // take over once added.
    for (const char* folder : {"_old", "CZE", "FRA"})
        fs::create_directories(help / folder);
    show_help();
    fs::create_directories(help / "ENG");
    kr7test::write_bytes(help / "ENG" / "help.htm", "<p>en</p>");
    show_help();
    fs::create_directories(help / "DEU");
    kr7test::write_bytes(help / "DEU" / "help.htm", "<p>de</p>");
    show_help();
    EXPECT_EQ(shown,
              (std::vector<std::wstring>{wide(help / "FRA" / "help.htm"), wide(help / "ENG" / "help.htm"),
                                         wide(help / "DEU" / "help.htm")}));

    // The brand with its own help pages has them in its sub-folder.
    const uint8_t brand = GlobalInstrument().GetBrand();
    GlobalInstrument().SetBrand(2);
    // The brand's name is read after SetBrand, so the folder belongs to the brand under test. Its
    // page must win over the general DEU page, which still exists.
    const fs::path own = help / GlobalInstrument().GetBrandName() / "DEU" / "help.htm";
    fs::create_directories(own.parent_path());
    kr7test::write_bytes(own, "<p>brand</p>");
    shown.clear();
    show_help();
    GlobalInstrument().SetBrand(brand);
    GlobalSettings().language = L"ENG";
    EXPECT_EQ(shown, std::vector<std::wstring>{wide(own)});
}

// After the settings changed, and after a profile was loaded, the page
// refreshes and the power scheme's display time-out follows the settings.
TEST_F(ActionTest, SettingsChangesReachThePageAndThePowerScheme)
{
    const fs::path power = dir / "sys";
    // The scheme works on a copy, so the shared fixture stays unchanged when the brightness file
    // below is rewritten.
    fs::copy(kr7test::fixture("power/charging"), power, fs::copy_options::recursive);
    kr7test::write_bytes(power / "backlight/intel_backlight/max_brightness", "100\n");
    SystemPowerManagement scheme(power.string());
    ASSERT_TRUE(scheme.Init());
    GlobalSettings().turnOffDisplayAfter = 7;
    page->ApplySettingsChange();
    EXPECT_EQ(page->refreshAlls, 1);
    EXPECT_EQ(scheme.GetDisplayTurnoffMinutes(), 0) << "no power management installed";

    page_devices().power = &scheme;
    page->ApplySettingsChange();
    EXPECT_EQ(page->refreshAlls, 2);
    EXPECT_EQ(scheme.GetDisplayTurnoffMinutes(), 7);

    // A loaded profile brings its own time-out (the default, 5 minutes).
    const fs::path profiles = dir / "profiles";
    fs::create_directories(profiles);
    GlobalConfig().SetPaths(wide(dir / "KR7.cfg"), wide(profiles));
    // An empty profile sets no value of its own, so loading it must replace the 7 minutes from
    // above with the default 5.
    kr7test::write_bytes(profiles / "Quiet.cfg", "");
    page->RunProfilesList();
    page->DialogList()->SetCurSel(page->DialogList()->FindByText(L"Quiet"), true);
    page->RefreshKeys();
    Answering({VK_RETURN}, [&] {
        page->HandleKey(VK_RETURN, 0);
        gui::PumpMessages(false);
    });
    EXPECT_EQ(boxes, std::vector<std::wstring>{lang::Profiles::SettingsLoaded() + L"|"});
    EXPECT_EQ(scheme.GetDisplayTurnoffMinutes(), GlobalSettings().turnOffDisplayAfter);
    EXPECT_EQ(GlobalSettings().turnOffDisplayAfter, 5);
    EXPECT_EQ(page->refreshAlls, 3);
    // The configuration is global; clearing its paths stops it from pointing into this test's
    // temporary folder.
    GlobalConfig().SetPaths(std::wstring(), std::wstring());
}

TEST_F(ActionTest, MeasurementTemplatesAreFoundByNameAndSavedToTheTemplateFolder)
{
    LoadMeasTemplates();
    MeasTemplateList& list = GlobalMeasTemplates(k7700::GetMeasTemplatesDir());
    ASSERT_FALSE(list.templates.empty());
    EXPECT_TRUE(HasMeasTemplate(list.templates[0].GetDisplayName()));
    EXPECT_FALSE(HasMeasTemplate(L"L\u00fcfter"));

    MeasTemplate custom = list.templates[0];
    custom.definition.subtype = static_cast<k7700::KR7_Subtype>(0);
    // The literal is split because a hex escape takes every hex digit that follows: joined, the f
    // of "fter" would become part of \xbc. The bytes are UTF-8, while the lookup uses the wide
    // form of the same name.
    custom.name = "L\xc3\xbc"
                  "fter";
    list.Insert(custom, list.templates.size());
    EXPECT_TRUE(HasMeasTemplate(L"L\u00fcfter"));

    const fs::path file = sys::wide_to_utf8(k7700::GetMeasTemplatesDir());
    // The target folder must not exist yet, which makes the test prove that saving creates it.
    ASSERT_FALSE(fs::exists(file.parent_path()));
    page->SaveMeasTemplates();
    MeasTemplateList stored;
    stored.Load(k7700::GetMeasTemplatesDir());
    ASSERT_EQ(stored.templates.size(), list.templates.size());
    EXPECT_EQ(stored.templates.back().name, custom.name);
    // The list is shared by the whole program, so the added template is taken out again.
    list.Erase(list.templates.size() - 1);
}

TEST_F(ActionTest, FactorySettingsRemoveTheSensorsFolderOnlyWhenTheUserAgrees)
{
    const fs::path profiles = dir / "profiles";
    fs::create_directories(profiles);
    GlobalConfig().SetPaths(wide(dir / "KR7.cfg"), wide(profiles));
    const fs::path sensors = sys::wide_to_utf8(k7700::GetSensorsDir());
    const std::wstring askDelete = [] {
        CString text;
        text.Format(lang::Common::DeleteQuestion().c_str(), L"Sensors");
        return text.str();
    }();
    // Escape comes first and must leave the folder in place; Enter then removes it. The folder is
    // created anew in each round, so the second does not depend on the first.
    for (const UINT answer : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(answer);
        fs::create_directories(sensors);
        kr7test::write_bytes(sensors / "accelerometer.json", "{}");
        boxes.clear();
        page->RunProfilesList();
        page->DialogList()->SelectById(3);
        page->RefreshKeys();
        // The first answer goes to the delete question, the second to the message that the
        // settings were loaded. Both boxes appear even when deleting is declined, so the refusal
        // spares the folder but does not stop the loading.
        Answering({answer, VK_RETURN}, [&] {
            page->HandleKey(VK_RETURN, 0);
            gui::PumpMessages(false);
        });
        EXPECT_EQ(boxes,
                  (std::vector<std::wstring>{askDelete + L"|", lang::Profiles::SettingsLoaded() + L"|"}));
        EXPECT_EQ(fs::exists(sensors), answer == VK_ESCAPE);
        EXPECT_EQ(page->DialogList(), nullptr);
    }
    GlobalConfig().SetPaths(std::wstring(), std::wstring());
}

} // namespace
