// The settings launchers of a page, driven by keys through the main-menu
// actions: what each dialog shows, what Save copies back, applies and
// writes to the settings file, and that a cancelled dialog writes nothing
// (except the repair of a colour scheme deleted while it ran).

#include "app/calibchecker.h"
#include "app/gui/aboutdlg.h"
#include "app/iniconfig.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/links/powerscheme.h"
#include "device/links/usbmanager.h"
#include "files/datadisc.h"
#include "files/moduleglobals.h"
#include "files/runupglobals.h"
#include "modules/analyzer/sequencetest.h"
#include "modules/calibration/gui/keyboardtest.h"
#include "platform/gui/msgloop.h"
#include "platform/sys/codepage.h"
#include "platform/sys/settime.h"
#include "tests/support/fixtures.h"
#include "tests/support/usb_key_board.h"
#include "tests/ui/screenshot.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/datetimedlg.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/dialogs/windowposdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include "tests/support/discovered_instrument.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <tuple>
#include <type_traits>

namespace
{

namespace fs = std::filesystem;
using uitest::DialogScript;
using uitest::TestPage;

std::wstring wide(const fs::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// The settings file as text (UTF-16LE after its mark).
std::wstring read_utf16(const fs::path& file)
{
    const std::string bytes = kr7test::read_bytes(file);
    std::wstring text;
    // Starts at 2 to pass the mark and joins two bytes, low byte first: 41 00 gives 0x0041. An odd
    // last byte is dropped, and fewer than four bytes give an empty text.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(
            static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return text;
}

// A page in a layout (key legend 0 or panel 2) over a settings store and
// program folders in a temporary folder. Typed values come from `typed`;
// message boxes are answered by `answers` (Return: Yes or OK, Escape: No)
// and remembered as "text|detail".
class SettingsTest : public testing::Test
{
  protected:
    // Builds the surroundings in the order in which they depend on each other: the environment,
    // the keys of the layout, the paths and the settings file, copies of the program's global
    // records, the typed-value hook, and last the page. A test calls it first, as the other
    // helpers use env_ and page.
    void Open(int layout)
    {
        env_ = std::make_unique<uitest::UiEnvironment>(layout);
        if (layout >= 2) {
            SoftKeys::BuildPanel();
        } else {
            btn_windows().Create(env_->main());
            NormalKeyLegend().Attach(&btn_windows());
            NormalKeyLegend().InitEnabled(1);
        }
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        // `paths` refers to the program's own object, so the copy must be taken before BuildPaths
        // overwrites it.
        savedPaths_ = paths;
        k7700::BuildPaths(paths, wide(dir / "bin" / "kr7"), wide(dir.path()));
        fs::create_directories(dir / "profiles");
        GlobalConfig().SetPaths(wide(dir / "KR7.cfg"), wide(dir / "profiles"));
        savedGlobals_ = GlobalSettings();
        savedRunup_ = GlobalRunupSettings();
        savedModules_ = GlobalModuleSettings();
        savedFormat_ = CurrentFormatSettings();
        // The exit flags are shared by the whole process, so a restart asked for by an earlier
        // test must not be seen here.
        ExitFlags::Reset();
        // The prompt is recorded even when no value is left. An empty queue then acts like a
        // cancelled entry.
        ParamTextEntry() = [this](const TextEntryRequest& request, CString& out) {
            prompts.push_back(request.prompt.str());
            if (typed.empty())
                return false;
            out = typed.front();
            typed.pop_front();
            return true;
        };
        page = std::make_unique<TestPage>();
        // A failed ASSERT here leaves Open only; the calling test runs on.
        ASSERT_TRUE(page->Create(env_->main()));
    }
    // Undoes Open after the test body. The page goes first, while the environment it was created
    // in still exists; the key windows follow, and the environment goes last.
    void TearDown() override
    {
        page.reset();
        ParamTextEntry() = nullptr;
        // Tests put pointers to their own local devices in here. Those objects ended with the test
        // body, so the pointers must be cleared.
        page_devices() = PageDevices{};
        GlobalConfig().SetPaths(std::wstring(), std::wstring());
        GlobalSettings() = savedGlobals_;
        GlobalRunupSettings() = savedRunup_;
        GlobalModuleSettings() = savedModules_;
        SetFormatSettings(savedFormat_);
        ExitFlags::Reset();
        // Without Open there is no environment and savedPaths_ was never filled, so it must not be
        // written over the program's paths.
        if (env_) {
            // Comes after the global settings are restored, so that the theme follows the restored
            // scheme.
            ApplyColorScheme();
            const_cast<k7700::AppPaths&>(k7700::app_paths()) = savedPaths_;
        }
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        env_.reset();
    }

    // One step of a dialog: a key, 0 to answer the next message box, or a
    // look at the dialog.
    struct Step {
        // The constructors are left implicit so that a list of steps can mix key codes, lambdas
        // and waits.
        Step(UINT k) : key(k) {}
        // Limited to things callable without arguments. Key codes are often plain int, and without
        // the limit this template would fit them better than the UINT constructor.
        template <typename F, typename = std::enable_if_t<std::is_invocable_v<F>>>
        Step(F f) : look(std::move(f))
        {
        }
        // A type of its own tells a condition from a look. Both are callables without arguments,
        // and a bare lambda returning bool would be taken as a look.
        struct Wait {
            std::function<bool()> ready;
        };
        Step(Wait w) : ready(std::move(w.ready)) {}
        UINT key = 0;
        std::function<void()> look;
        std::function<bool()> ready;
    };
    // Waits until the modal window is the dialog of type T.
    template <typename T> static Step::Wait Until()
    {
        // The cast gives null for another window as well as for none, so the script waits in both
        // cases.
        return {[] { return dynamic_cast<T*>(gui::current_modal_window()) != nullptr; }};
    }
    // Runs main-menu action `action` through the steps.
    void Run(int action, const std::vector<Step>& steps)
    {
        // The whole script is built and started before the action is called, because the action
        // returns only after its modal dialog has closed.
        DialogScript script;
        for (const Step& step : steps) {
            if (step.ready) {
                script.when(step.ready);
            } else if (step.look) {
                // Puts an empty script step ahead of the look, so the look does not run in the
                // step directly after a key.
                script.then([] {}).then(step.look);
            } else if (step.key == 0) {
                // Waits for a message box and records its texts before the answer closes it.
                script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
                    .then([this] {
                        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                        boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                    });
                // Answers are taken from the queue while the script is built, not while it runs. A
                // test must therefore fill `answers` before calling Run. With an empty queue the
                // answer is Return.
                const UINT answer = answers.empty() ? VK_RETURN : answers.front();
                if (!answers.empty())
                    answers.pop_front();
                script.key(answer);
            } else {
                script.key(step.key);
            }
        }
        script.start();
        CString text;
        EXPECT_TRUE(page->OnMenu4Item(0, action, text));
        gui::PumpMessages(false);
        // Steps left over would mean that the dialog closed earlier than the key sequence assumes.
        EXPECT_TRUE(script.finished());
    }
    // Remembers "label=value" of each row of the focused list: the dialog,
    // or its open choice list.
    std::function<void()> Look()
    {
        // Each look starts from an empty list, so a test that needs two looks copies `rows` in
        // between. Rows stay empty if the focus is not on a list. A row without a label, as in a
        // choice list, reads "=text".
        return [this] {
            rows.clear();
            if (auto* list = dynamic_cast<MyListBox*>(CWnd::GetFocus()))
                for (int i = 0; i < list->Count(); ++i)
                    rows.push_back(list->Row(i)->label.str() + L"=" + list->Row(i)->valueText.str());
        };
    }
    // The screen as it is now, its texts checked; with $KR7_DIALOG_PICTURES
    // set, into that folder as <name>.png (for looking at the dialogs).
    std::function<void()> Snap(const std::string& name)
    {
        // The name is captured by value, since the step runs long after Snap has returned.
        return [this, name] {
            uitest::check_screenshot(env_->Screen(), name);
            if (const char* folder = std::getenv("KR7_DIALOG_PICTURES"))
                env_->Screen().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        };
    }
    std::wstring Stored() const { return read_utf16(dir / "KR7.cfg"); }
    // A plain text search over the whole file, without regard to sections. A check that a line is
    // absent is therefore spoilt by an earlier run that wrote it to the same file.
    bool StoredHas(const std::wstring& line) const { return Stored().find(line) != std::wstring::npos; }
    // Counts what the main window has recorded since the environment was made, or since a test
    // last cleared the list.
    int Posted(UINT message) const
    {
        const auto& m = env_->main()->appMessages;
        return static_cast<int>(std::count(m.begin(), m.end(), message));
    }

    // Declared first, so it is destroyed after the other members of this class.
    kr7test::TempDir dir;
    std::unique_ptr<uitest::UiEnvironment> env_;
    std::unique_ptr<TestPage> page;
    // Both queues are used up from the front, one entry for each value asked for and one for each
    // message box.
    std::deque<CString> typed;
    std::deque<UINT> answers;
    std::vector<std::wstring> prompts, boxes, rows;

  private:
    k7700::AppPaths savedPaths_;
    InstrumentGlobals savedGlobals_;
    RunupGlobals savedRunup_;
    ModuleGlobals savedModules_;
    FormatSettings savedFormat_;
};

// The instrument as the board discovery finds `count` boards of one module
// each.
struct OneModule {
    // Has no destructor: the discovered modules stay in the global instrument, and tests that
    // change a module's defaults often put them back by hand.
    explicit OneModule(int32_t count = 1) { kr7test::discover_instrument(count); }
};

// A setting changed in memory only: it reaches the file only when a
// launcher saves the global settings.
constexpr const wchar_t* kUnsavedMark = L"cascade spectra=1024";

TEST_F(SettingsTest, KeyboardBacklightIsSavedAndSentOnlyWhenItChanged)
{
    struct Case {
        const char* name;
        std::vector<Step> keys; // in the list that opens at once
        bool backlight, saved;
    };
    const Case cases[] = {
        {"switched on", {VK_UP, VK_RETURN, VK_LEFT}, true, true},
        {"same state confirmed", {VK_RETURN, VK_LEFT}, false, false},
        {"cancelled in the list", {VK_UP, VK_ESCAPE}, false, false},
    };
    Open(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a settings file. Otherwise the mark written by the first case
        // would still be found in the two cases that expect no saving.
        fs::remove(dir / "KR7.cfg");
        GlobalConfig().SetPaths(wide(dir / "KR7.cfg"), wide(dir / "profiles"));
        kr7test::SilentKeyBoard host;
        // A new manager for each case, so HasWork cannot report a command left from the case
        // before.
        UsbManager usb(host);
        page_devices().usb = &usb;
        // The backlight starts off, so the list opens on "off". Up then chooses "on", while Return
        // at once confirms the same state.
        GlobalSettings().keyboardBacklight = false;
        GlobalSettings().cascadeSpectra = 1024;
        Run(3, c.keys);
        EXPECT_EQ(GlobalSettings().keyboardBacklight, c.backlight);
        EXPECT_EQ(StoredHas(kUnsavedMark), c.saved);
        EXPECT_EQ(usb.HasWork(), c.saved) << "the backlight command goes to the key board";
    }
}

TEST_F(SettingsTest, LanguageChoiceReloadsTextsSavesAndRefreshes)
{
    Open(2);
    fs::create_directories(dir / "bin" / "KR7lang");
    // Empty files are enough, as the choice list is made from the file names.
    for (const char* name : {"ENG.txt", "CZE.txt", "DEU_old.txt"})
        kr7test::write_bytes(dir / "bin" / "KR7lang" / name, "");
    // The files were written to a folder spelled out by the test. This makes sure the program
    // looks in the same one.
    ASSERT_EQ(k7700::app_paths().lang_dir, wide(dir / "bin" / "KR7lang"));
    GlobalSettings().language = L"ENG";
    GlobalSettings().cascadeSpectra = 1024;

    // The list offers CZE and ENG (never a name with "_"), on ENG; the
    // same language confirmed saves nothing.
    Run(4, {Look(), Snap("language"), VK_RETURN, VK_LEFT});
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"=CZE", L"=ENG"}));
    EXPECT_FALSE(StoredHas(kUnsavedMark));
    EXPECT_EQ(page->refreshAlls, 0);

    // CZE stands above ENG in the list, so one Up from the current language reaches it.
    Run(4, {VK_UP, VK_RETURN, VK_LEFT});
    EXPECT_EQ(GlobalSettings().language, L"CZE");
    EXPECT_TRUE(StoredHas(L"language=CZE"));
    // The counter runs on over both runs: the unchanged choice added nothing and the new one added
    // one.
    EXPECT_EQ(page->refreshAlls, 1);
}

TEST_F(SettingsTest, RunupSettingsCheckTypedValuesAndSaveTheirSection)
{
    Open(2);
    // Starts from the default record, as the key sequence below depends on where the choice lists
    // open.
    GlobalRunupSettings() = RunupGlobals{};
    // Max memory: 20000 is refused with the limit and becomes 10000; the
    // length takes a negative number as it is; the trend length its size.
    typed = {L"20000", L"-3", L"-7"};
    // One answer for the one box, which refuses 20000.
    answers = {VK_RETURN};
    // Row 0 asks for its value at once, and the box follows. Two Downs lead to the length, two
    // more steps to the trend length in all from there. These two open a list first, where Down
    // and Return lead to the typed value. Left saves.
    Run(13, {Snap("runup"), VK_RIGHT, 0, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN,
             VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT});
    const RunupGlobals& r = GlobalRunupSettings();
    EXPECT_EQ(r.maxMemorySize, 10000);
    EXPECT_EQ(r.length, -3);
    // The typed -7 loses its sign here, while the length above keeps its own.
    EXPECT_EQ(r.onlineTrendMinutes, 7);
    ASSERT_EQ(boxes.size(), 1u);
    // The box names the parameter and its limit, so the user learns what was refused.
    EXPECT_EQ(boxes[0], lang::Messages::Error() + L"|" + lang::RunupGlobals::MaxMemorySizeMB() + L": " +
                            lang::Messages::MustBeLessOrEq() + L" 10000");
    EXPECT_TRUE(StoredHas(L"max memory size=10000"));
    EXPECT_TRUE(StoredHas(L"length=-3"));
    EXPECT_EQ(page->refreshAlls, 1);

    // A cancelled dialog leaves the record alone.
    typed = {L"0"};
    Run(13, {VK_RIGHT, VK_ESCAPE});
    // 10000 is still the value saved by the first run; the typed 0 went no further than the
    // dialog.
    EXPECT_EQ(GlobalRunupSettings().maxMemorySize, 10000);
}

TEST_F(SettingsTest, RunupLengthLabelFollowsTheTimeUnitAtOnce)
{
    Open(2);
    GlobalRunupSettings() = RunupGlobals{};
    std::wstring before, after;
    // Makes a look that stores row 2, the length, in the given string. The string is held by
    // reference and must live until Run returns. With fewer rows it becomes empty.
    auto length_label = [this](std::wstring& out) {
        return [this, &out] {
            Look()();
            out = rows.size() > 2 ? rows[2] : std::wstring();
        };
    };
    // Down goes to the time unit, and its list moves from days to hours. The label is read again
    // before anything is saved, so the change must come from the open dialog itself.
    Run(13, {length_label(before), VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, length_label(after), VK_ESCAPE});
    EXPECT_EQ(before, lang::RunupGlobals::Length() + L"[" + lang::RunupGlobalsTimeUnits::days() + L"]=" +
                          lang::RunupGlobals::LengthUndef());
    EXPECT_EQ(after, lang::RunupGlobals::Length() + L"[" + lang::RunupGlobalsTimeUnits::hours() + L"]=" +
                         lang::RunupGlobals::LengthUndef());
    // The label followed the dialog's own copy; the global record still has the old unit.
    EXPECT_EQ(GlobalRunupSettings().timeUnit, 0) << "cancelled";
}

TEST_F(SettingsTest, SpeedCheckTakesTypedSpeedInTheUserUnit)
{
    Open(2);
    GlobalSettings().enableSpeedCheck = true;
    FormatSettings format = CurrentFormatSettings();
    format.speedUnitId = 14; // RPM
    SetFormatSettings(format);
    GlobalModuleSettings().speedCheck = SpeedCheckSettings{};
    // 1500 RPM divided by 60 gives the stored 25 turns per second. The tolerance drops its sign,
    // so -12 becomes 12.
    typed = {L"1500", L"-12"};
    Run(15, {Snap("speedcheck"), VK_RIGHT, VK_UP, VK_RETURN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT,
             VK_LEFT});
    const SpeedCheckSettings& s = GlobalModuleSettings().speedCheck;
    EXPECT_TRUE(s.use);
    EXPECT_DOUBLE_EQ(s.expected, 25.0);
    EXPECT_EQ(s.tolerance, 12);
    // The prompts carry the unit in brackets, and the speed prompt follows the unit set above.
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Expected Speed [RPM]", L"Tolerance [%]"}));
    EXPECT_TRUE(StoredHas(L"tolerance percent=12"));
}

// The rows are the record's own parameters; a refused typed value is told
// and changes nothing; Save copies back, writes the group and redraws the
// graphs, a cancel does none of it.
TEST_F(SettingsTest, GraphPropertiesEditACopyThatSaveCopiesBack)
{
    Open(0);
    // The cancelled run has to come first. Both use the same file, and the line from a saved run
    // would still be there for the check that cancelling writes nothing.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        GlobalSettings().graphProperties = InstrumentGlobalGraphProperties{};
        page->graphRefreshes = 0;
        boxes.clear();
        // The first value is refused with a box and the second is taken, so one run covers both
        // ways.
        typed = {L"0", L"12"};
        answers = {VK_RETURN};
        std::vector<std::wstring> before;
        // Detection: RMS, 0-P, P-P; the list opens on RMS. Then the
        // harmonic lines, typed at once: 0 is refused, 12 taken.
        Run(14, {[&] {
                     Look()();
                     before = rows;
                 },
                 Snap("graphproperties"), VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_DOWN,
                 VK_DOWN, VK_DOWN, VK_RIGHT, 0, VK_RIGHT, Look(), save ? VK_LEFT : VK_ESCAPE});

        // The expected rows are made from a record with the same two changes, through its own
        // parameter list. The test thus does not depend on how the rows are worded.
        InstrumentGlobalGraphProperties shown;
        shown.valueType = k7700::VALUE_TYPE_PP;
        shown.harmonicLines = 12;
        std::vector<std::wstring> expected;
        for (const auto& param : shown.ToParamList()) {
            CString name, value;
            expected.push_back(param->GetName(name).str() + L"=" + param->GetValueText(value).str());
        }
        // The dialog adds the Save row after the parameters; it has no value, so it ends in "=".
        expected.push_back(lang::Buttons::Save() + L"=");
        EXPECT_EQ(rows, expected);
        ASSERT_EQ(before.size(), expected.size());
        // Rows 0 and 5 are the two that the keys change. That they differ from the first look
        // proves the edits reached the list.
        EXPECT_NE(before[0], expected[0]);
        EXPECT_NE(before[5], expected[5]);
        ASSERT_EQ(boxes.size(), 1u);
        // rfind from position 0 tests for a prefix: the box must begin with the error heading.
        EXPECT_EQ(boxes[0].rfind(lang::Messages::Error() + L"|", 0), 0u) << boxes[0];

        const InstrumentGlobalGraphProperties& g = GlobalSettings().graphProperties;
        // The two comparisons belong together: after Save the record equals the edited one, after
        // a cancel it is still the default.
        EXPECT_EQ(g == shown, save);
        EXPECT_EQ(g == InstrumentGlobalGraphProperties{}, !save);
        EXPECT_EQ(StoredHas(L"harmonic lines=12"), save);
        EXPECT_EQ(page->graphRefreshes, save ? 1 : 0);
    }
}

TEST_F(SettingsTest, AppearanceAsksForTheRestartOnlyForTheRightButtons)
{
    struct Case {
        const char* name;
        // A 0 stands behind the final Left, because the question about the restart comes after
        // saving.
        std::vector<Step> steps;
        std::deque<UINT> answers;
        int32_t scheme;
        bool asked, restart;
    };
    // Rows in the panel layout: Use Right Buttons, Background Color.
    const std::vector<Case> cases = {
        {"scheme only", {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_LEFT}, {}, 1, false, false},
        {"right buttons, no restart", {VK_RIGHT, VK_UP, VK_RETURN, VK_LEFT, 0}, {VK_ESCAPE}, 0, true, false},
        {"right buttons, restart", {VK_RIGHT, VK_UP, VK_RETURN, VK_LEFT, 0}, {VK_RETURN}, 0, true, true},
    };
    Open(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalSettings().colorScheme = 0;
        ApplyColorScheme();
        // The layout in use and the stored layout values are separate, so both are set back before
        // each case.
        layout_metrics().useRightButtons = false;
        GlobalLayoutValues().useRightButtons = false;
        ExitFlags::Reset();
        boxes.clear();
        answers = c.answers;
        env_->main()->closeRequests = 0;
        // The refresh counter is not reset between cases, so each case is measured against its own
        // start and must add exactly one.
        const int refreshes = page->refreshAlls;
        Run(6, c.steps);
        EXPECT_EQ(GlobalSettings().colorScheme, c.scheme);
        EXPECT_EQ(theme().settings.colorScheme, c.scheme) << "applied at once";
        EXPECT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The box has no detail text, so nothing follows the bar.
            EXPECT_EQ(boxes[0], lang::Common::RestartNow() + L"|");
            // Holds for both answers: refusing the restart keeps the new button setting.
            EXPECT_TRUE(GlobalLayoutValues().useRightButtons);
        }
        // A restart needs two things: the flag that asks for it and a request to close the main
        // window.
        EXPECT_EQ(ExitFlags::RestartRequested.load(), c.restart);
        EXPECT_EQ(env_->main()->closeRequests, c.restart ? 1 : 0);
        EXPECT_EQ(page->refreshAlls, refreshes + 1);
    }
}

TEST_F(SettingsTest, KeyLegendAppearanceCreatesASchemeFileWithoutChangingTheScheme)
{
    Open(0);
    fs::create_directories(dir / "disc");
    // Makes a folder of the test the data disc. The program must see this before the scheme file
    // is created.
    setenv("KR7_DATA_DISC", (dir / "disc").c_str(), 1);
    // Scheme 1 is white. Its name returns in the name of the file created below.
    GlobalSettings().colorScheme = 1;
    ApplyColorScheme();
    std::vector<std::wstring> shown, choices;
    // Rows: Background Color, Button Text Color; "create" ends the list.
    Run(6, {[&] {
                // `shown` and `choices` are copies, since the next look clears `rows`.
                Look()();
                shown = rows;
            },
            VK_RIGHT,
            [&] {
                Look()();
                choices = rows;
            },
            VK_DOWN, VK_RETURN, Look(), VK_LEFT});
    // Set back right after the run, so that the variable does not reach later tests.
    unsetenv("KR7_DATA_DISC");
    EXPECT_EQ(shown, (std::vector<std::wstring>{
                         lang::GlobalDlg::ColorScheme() + L"=" + lang::GlobalDlg::ColorSchemeWhite(),
                         lang::GlobalDlg::ButtonTextColor() + L"=" + lang::GlobalDlg::ButtonTextColorWhite(),
                         lang::Buttons::Save() + L"="}));
    // The list opens on white and no custom scheme stands behind it, so one Down reaches "create".
    EXPECT_EQ(choices.back(), L"=" + lang::GlobalDlg::ColorSchemeCreate());
    // `rows` now holds the look taken after "create" was chosen, with the dialog back on its own
    // rows.
    EXPECT_EQ(rows[0], shown[0]) << "the scheme stays";
    // The new file is a copy named after the scheme in use and lies on the data disc, not among
    // the installed schemes.
    EXPECT_TRUE(fs::exists(dir / "disc" / "white.col.cpy"));
    EXPECT_EQ(GlobalSettings().colorScheme, 1);
}

TEST_F(SettingsTest, DeletingTheSchemeInUseRepairsTheColoursEvenWhenCancelled)
{
    Open(2);
    const fs::path colours = sys::wide_to_utf8(k7700::app_paths().colors_dir);
    fs::create_directories(colours);
    // Two custom schemes are needed: one to delete and one that must still be listed afterwards.
    for (const char* name : {"Forest", "Ocean"})
        ASSERT_TRUE(SaveGraphColours(wide(colours / (std::string(name) + ".col"))));
    // 0 and 1 are the built-in black and white. From 2 on the scheme is a custom one, and its name
    // tells which.
    GlobalSettings().colorScheme = 2;
    GlobalSettings().colorSchemeName = L"Ocean";
    ApplyColorScheme();
    // If the scheme had not been applied to begin with, the return to 0 at the end would prove
    // nothing.
    ASSERT_EQ(theme().settings.colorScheme, 2);
    GlobalSettings().cascadeSpectra = 1024;

    // The list opens on the second custom scheme, the one in use.
    int opened = -1;
    // The "Del" key (F3) as the list shows a custom scheme, then "black".
    std::vector<std::wstring> deleteKey;
    auto look_delete_key = [&] {
        // Records the caption and the state of the key in one text: "+" for enabled, "-" for
        // disabled. A key with neither caption nor function reads just "-".
        deleteKey.push_back(SoftKeys::GetKeyText(softkey::kF3).str() +
                            (SoftKeys::IsKeyEnabledAt(softkey::kF3) ? L"+" : L"-"));
    };
    // F3 asks before deleting, and with no answer queued the box gets Return, which is Yes. The
    // first Escape then closes the list and the second the dialog.
    Run(6, {VK_DOWN, VK_RIGHT, [&] { opened = dynamic_cast<MyListBox*>(CWnd::GetFocus())->CurIndex(); },
            look_delete_key, Snap("appearance"), VK_F3, 0, Look(), look_delete_key, VK_ESCAPE, VK_ESCAPE});
    // black, white, Forest and Ocean take the places 0 to 3, so the list opened on Ocean.
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(deleteKey, (std::vector<std::wstring>{lang::Buttons::Delete() + L"+", L"-"}));
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Delete Ocean?|"});
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"=black", L"=white", L"=Forest"}));
    EXPECT_FALSE(fs::exists(colours / "Ocean.col"));
    // With its file gone the scheme falls back to 0, in the settings and in the applied theme
    // alike.
    EXPECT_EQ(GlobalSettings().colorScheme, 0);
    EXPECT_EQ(theme().settings.colorScheme, 0);
    EXPECT_TRUE(StoredHas(kUnsavedMark)) << "the repaired settings are saved";
    EXPECT_EQ(page->refreshAlls, 1);
}

TEST_F(SettingsTest, GlobalSettingsRowsFollowTheLayoutAndTheFrequencyUnit)
{
    Open(0);
    fs::create_directories(dir / "bin" / "KR7lang");
    // One language file leaves nothing to choose, and the test expects the language row to be
    // missing then.
    kr7test::write_bytes(dir / "bin" / "KR7lang" / "ENG.txt", "");
    GlobalSettings().utilityFreq = 50;
    // Unit 13 shows as Hz and unit 24, chosen below, as CPM.
    GlobalSettings().frequencyUnit = 13;
    std::vector<std::wstring> first, routeChoices;
    // Display Route Values off, then the list of Route Auto Save; then the
    // frequency unit CPM (row 8).
    Run(1, {[&] {
                Look()();
                first = rows;
            },
            VK_RIGHT,
            VK_DOWN,
            VK_RETURN,
            VK_DOWN,
            VK_RIGHT,
            [&] {
                Look()();
                routeChoices = rows;
            },
            VK_ESCAPE,
            VK_DOWN,
            VK_DOWN,
            VK_DOWN,
            VK_DOWN,
            VK_DOWN,
            VK_DOWN,
            VK_RIGHT,
            VK_DOWN,
            VK_DOWN,
            VK_DOWN,
            VK_RETURN,
            Look(),
            Snap("globalsettings"),
            VK_LEFT});
    // Tests for a prefix, so a label alone finds its row whatever the value is.
    auto has = [](const std::vector<std::wstring>& list, const std::wstring& prefix) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::wstring& r) { return r.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has(first, lang::GlobalDlg::DateFormat() + L"=dd.mm.yyyy"));
    EXPECT_FALSE(has(first, lang::GlobalDlg::Language())) << "a single language file";
    EXPECT_TRUE(has(first, L"Power/Line Frequency[Hz]=50.000"));
    // With the route values no longer displayed, "on" is the one choice left for the automatic
    // saving.
    EXPECT_EQ(routeChoices, std::vector<std::wstring>{L"=on"});
    // The same frequency in the new unit: 50 Hz times 60 is 3000 CPM. The row changes before Save,
    // as this look was taken in the open dialog.
    EXPECT_TRUE(has(rows, L"Power/Line Frequency[CPM]=3000.000"));
    EXPECT_FALSE(GlobalSettings().routeGraphVisibility);
    EXPECT_EQ(GlobalSettings().frequencyUnit, 24);
    // Saving also passes the unit on to the format settings, which other displays of frequencies
    // read.
    EXPECT_EQ(CurrentFormatSettings().frequencyUnitId, 24);
    EXPECT_TRUE(StoredHas(L"frequency unit=24"));
    EXPECT_EQ(page->refreshAlls, 1);
}

TEST_F(SettingsTest, TriggerRowsDependOnTheSourceAndSaveGivesEveryModuleTheBlock)
{
    Open(2);
    Instrument& instrument = GlobalInstrument();
    OneModule one;
    ModulSettings& modul = *instrument.GetModul(0);
    // The module belongs to the global instrument and the fixture does not restore it, so the test
    // keeps the block and puts it back at its end.
    const k7700::TriggerParam saved = modul.triggerDefaults;
    modul.triggerDefaults = k7700::TriggerParam{};
    // No row shows this field, so it survives only if the dialog edits a copy of the whole block
    // and does not build a new one from its rows.
    modul.triggerDefaults.version = 7; // shown by no row, kept
    // Makes a look that lists the ids of the rows that cannot be selected. The failed ASSERT
    // inside would leave only this look, not the test.
    auto disabled = [](std::vector<int>& out) {
        return [&out] {
            out.clear();
            auto* dlg = dynamic_cast<ModalParamDlg*>(CWnd::GetFocus());
            ASSERT_NE(dlg, nullptr);
            for (int i = 0; i < dlg->Count(); ++i)
                if (!dlg->IsSelectable(i))
                    out.push_back(dlg->GetId(i));
        };
    };
    std::vector<int> freerun, amplitude;
    // Rows: 82, 86, 87, 88, 89, 90, 81, 91, 85, 84, 92, 93, 83, Save.
    typed = {L"-150", L"-100"};
    // One answer, for the box that refuses -150.
    answers = {VK_RETURN};
    // The selection skips disabled rows; the pretrigger list ends in "user".
    const std::vector<Step> toUser = {VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
    // Four Downs go from row 82 over 86, 89 and 90 to 81, skipping the disabled 87 and 88. Four
    // more in its list choose the amplitude source. Then five Downs lead over 91, 85, 84 and 93 to
    // 83, with 92 still disabled. A row added or enabled in between shifts this sequence.
    std::vector<Step> steps = {Snap("trigger"),
                               disabled(freerun),
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN,
                               VK_RIGHT,
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN,
                               VK_RETURN,
                               disabled(amplitude),
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN,
                               VK_DOWN};
    steps.insert(steps.end(), toUser.begin(), toUser.end());
    // Answers the box about -150. The value stays unchanged, and the list is opened again for the
    // second attempt.
    steps.push_back(0);
    steps.insert(steps.end(), toUser.begin(), toUser.end());
    steps.push_back(VK_LEFT);
    Run(12, steps);
    // The ids come in the order of the rows, not sorted by number.
    EXPECT_EQ(freerun, (std::vector<int>{87, 88, 85, 84, 92, 93, 83}));
    // The amplitude source enables 85, 84, 93 and 83. The rows 87 and 88 stay disabled, as they do
    // not depend on it here.
    EXPECT_EQ(amplitude, (std::vector<int>{87, 88, 92}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], lang::Messages::Error() + L"|" + lang::TrigDlg::Pretrig() + L": " +
                            lang::Messages::MustBeGreaterOrEq() + L" -100");
    EXPECT_EQ(modul.triggerDefaults.source, k7700::TRIGGER_AMPLITUDE);
    EXPECT_EQ(modul.triggerDefaults.pretrigger, -100);
    EXPECT_EQ(modul.triggerDefaults.version, 7);
    EXPECT_TRUE(StoredHas(L"pretrig=-100"));
    // Reached even after a failed EXPECT, but not after the failed ASSERT above.
    modul.triggerDefaults = saved;
}

TEST_F(SettingsTest, SeveralModulesHaveNoAmplitudeTriggerAndAllTakeTheSavedBlock)
{
    Open(2);
    OneModule two(2);
    Instrument& instrument = GlobalInstrument();
    // The two modules start with different sources, and the first has one that the dialog does not
    // offer for several modules.
    instrument.GetModul(0)->triggerDefaults.source = k7700::TRIGGER_AMPLITUDE;
    instrument.GetModul(0)->triggerDefaults.version = 7;
    instrument.GetModul(1)->triggerDefaults.source = k7700::TRIGGER_TACHO;
    std::vector<std::wstring> shown, sources;
    // Four Downs lead to the trigger source as in the test with one module, and its list is only
    // looked at. Escape closes the list and Left saves without a single edit.
    Run(12, {Look(), [&] { shown = rows; }, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, Look(),
             [&] { sources = rows; }, VK_ESCAPE, VK_LEFT});
    // Eight parameters and the Save row. With one module there are 13 and Save.
    ASSERT_EQ(shown.size(), 9u) << "no amplitude-trigger rows";
    // The stored amplitude source is shown as free run, since it is no longer a choice.
    EXPECT_EQ(shown[6], lang::TrigDlg::Trigger() + L"=" + lang::TrigDlg::TriggerFreerun());
    EXPECT_EQ(shown[7].rfind(lang::TrigDlg::Pretrig(), 0), 0u);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), L"=" + lang::TrigDlg::TriggerAmplitude()), 0);
    EXPECT_EQ(sources.size(), 5u);
    for (uint32_t m = 0; m < 2; ++m) {
        EXPECT_EQ(instrument.GetModul(m)->triggerDefaults.source, k7700::TRIGGER_FREE_RUN) << m;
        // The 7 was set in the first module only. Finding it in the second shows that the whole
        // block was copied, including fields without a row.
        EXPECT_EQ(instrument.GetModul(m)->triggerDefaults.version, 7) << m;
    }
}

TEST_F(SettingsTest, RunupStepsAreRaisedToTheSmallestStepInTheSpeedUnit)
{
    Open(2);
    FormatSettings format = CurrentFormatSettings();
    format.speedUnitId = 14; // RPM
    SetFormatSettings(format);
    OneModule one;
    ModulSettings& modul = *GlobalInstrument().GetModul(0);
    const k7700::TriggerParam saved = modul.triggerDefaults;
    struct Case {
        const wchar_t* speed;
        const wchar_t* time;
        float speedHz, seconds;
    };
    // 0.3 RPM is 0.005 turns per second and is raised to 0.01; 0.05 s is raised to 0.1 s. In the
    // second case -120 RPM becomes 2 and -2.5 s becomes 2.5, so the sign is dropped and larger
    // steps are kept.
    for (const Case c : {Case{L"0.3", L"0.05", 0.01f, 0.1f}, Case{L"-120", L"-2.5", 2.0f, 2.5f}}) {
        SCOPED_TRACE(c.speed);
        modul.triggerDefaults = k7700::TriggerParam{};
        // This start mode enables the rows for both steps, so two Downs now stop at the speed step
        // and a third reaches the time step.
        modul.triggerDefaults.runupStart = k7700::RUNUP_TIME_OR_SPEED;
        // The order matters: the speed row is edited before the time row.
        typed = {c.speed, c.time};
        Run(12, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_LEFT});
        EXPECT_FLOAT_EQ(modul.triggerDefaults.speedChange, c.speedHz);
        EXPECT_FLOAT_EQ(modul.triggerDefaults.timeChange, c.seconds);
    }
    modul.triggerDefaults = saved;
}

TEST_F(SettingsTest, DisplayTurnOffIsCheckedAndWrittenToThePowerSchemeWhenChanged)
{
    Open(2);
    const fs::path power = dir / "sys";
    // The fixture is copied because the test changes it, and the scheme writes its values into
    // this folder.
    fs::copy(kr7test::fixture("power/charging"), power, fs::copy_options::recursive);
    kr7test::write_bytes(power / "backlight/intel_backlight/max_brightness", "100\n");
    SystemPowerManagement scheme(power.string());
    ASSERT_TRUE(scheme.Init());
    // Five minutes is not among the choices, which is why the list opens on "user" below.
    scheme.SetDisplayTurnoffMinutes(5);
    // The scheme is local to this test. TearDown clears the pointer afterwards.
    page_devices().power = &scheme;
    // Rows: Brightness, Enable Touchscreen, Display Turn Off.
    typed = {L"601", L"600"};
    // 601 is refused with a box and 600, the largest value taken, follows.
    answers = {VK_RETURN};
    // The list opens on "user" while no choice names the value.
    Run(2, {Snap("display"), VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN, 0, VK_RIGHT, VK_RETURN, VK_LEFT});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(lang::Messages::MustBeLess() + L" 600"), std::wstring::npos) << boxes[0];
    EXPECT_EQ(GlobalSettings().turnOffDisplayAfter, 600);
    EXPECT_EQ(scheme.GetDisplayTurnoffMinutes(), 600);
    // Saving this dialog also tells the main window to apply the touchscreen setting.
    EXPECT_EQ(Posted(WM_APPLY_TOUCHSCREEN), 1);
    EXPECT_EQ(page->refreshAlls, 1);

    // "never" stores 0; cancelling writes nothing.
    Run(2, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, VK_ESCAPE});
    // The list had already been set to "never", so 600 shows that only Save passes the value to
    // the power scheme.
    EXPECT_EQ(scheme.GetDisplayTurnoffMinutes(), 600);
    Run(2, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, VK_LEFT});
    EXPECT_EQ(GlobalSettings().turnOffDisplayAfter, 0);
    EXPECT_EQ(scheme.GetDisplayTurnoffMinutes(), 0);
}

// The rows of the global settings and display dialogs word a stored value
// and every choice of its list alike; a value no choice names shows "???".
TEST_F(SettingsTest, SettingsRowsWordTheirValueAndTheirChoicesAlike)
{
    Open(0);
    const fs::path power = dir / "sys";
    fs::copy(kr7test::fixture("power/charging"), power, fs::copy_options::recursive);
    kr7test::write_bytes(power / "backlight/intel_backlight/max_brightness", "100\n");
    // Row texts for the display dialog come from this scheme, so it must be in place before action
    // 2 runs.
    SystemPowerManagement scheme(power.string());
    ASSERT_TRUE(scheme.Init());
    page_devices().power = &scheme;
    struct Case {
        int action; // 1 global settings, 2 display
        // Puts the value to be shown in its place before the dialog opens.
        std::function<void()> store;
        std::wstring row;
        std::vector<std::wstring> choices;
    };
    const std::wstring turnOff =
        lang::GlobalDlg::DisplayTurnoff() + L" [" + lang::RunupGlobalsTimeUnits::minutes() + L"]=";
    const std::vector<std::wstring> phaseChoices{L"=-180\u00B0;180\u00B0", L"=0\u00B0;360\u00B0"};
    const std::vector<std::wstring> isoChoices{L"=standard", L"=high"};
    const std::vector<std::wstring> turnOffChoices{L"=never", L"=" + lang::MeasDlg::user()};
    const Case cases[] = {
        {1, [] { GlobalSettings().phaseRange = 1; }, L"Phase Range=0\u00B0;360\u00B0", phaseChoices},
        {1, [] { GlobalSettings().phaseRange = 0; }, L"Phase Range=-180\u00B0;180\u00B0", phaseChoices},
        {1, [] { GlobalSettings().phaseRange = 7; }, L"Phase Range=???", phaseChoices},
        {1, [] { GlobalSettings().isoFilteringOrder = 0; }, L"ISO Filtering Order=standard", isoChoices},
        {1, [] { GlobalSettings().isoFilteringOrder = 1; }, L"ISO Filtering Order=high", isoChoices},
        {1, [] { GlobalSettings().isoFilteringOrder = 2; }, L"ISO Filtering Order=???", isoChoices},
        {2, [&] { scheme.SetDisplayTurnoffMinutes(5); }, turnOff + L"5", turnOffChoices},
        {2, [&] { scheme.SetDisplayTurnoffMinutes(0); }, turnOff + L"never", turnOffChoices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        c.store();
        // The label is the part before the first "=". For the turn-off row it includes the unit in
        // brackets.
        const std::wstring label = c.row.substr(0, c.row.find(L'='));
        std::wstring shown;
        bool found = false;
        // The row is taken by its label; Right opens its list.
        Run(c.action, {[&] {
                           Look()();
                           // Null if the focus is elsewhere. The loop then does not run and
                           // `found` stays false.
                           auto* list = dynamic_cast<MyListBox*>(CWnd::GetFocus());
                           for (size_t i = 0; list && i < rows.size(); ++i)
                               if (rows[i].rfind(label + L"=", 0) == 0) {
                                   shown = rows[i];
                                   // Moves the selection straight to the row, so the cases do not
                                   // depend on how many rows come before it.
                                   list->SetCurSel(static_cast<int>(i), true);
                                   found = true;
                               }
                       },
                       VK_RIGHT, Look(), VK_ESCAPE, VK_ESCAPE});
        // Without this check a missing row would show up only as a confusing difference in the
        // texts below.
        ASSERT_TRUE(found) << "no row " << sys::wide_to_utf8(label);
        EXPECT_EQ(shown, c.row);
        // The last look was taken with the list open, so `rows` now holds the choices; the row
        // itself was copied to `shown`.
        EXPECT_EQ(rows, c.choices);
    }
}

TEST(DateTimeCorrection, EntriesBecomeAValidTime)
{
    struct Case {
        sys::SYSTEMTIME entered;
        bool twelveHour;
        sys::SYSTEMTIME expected;
    };
    // The third field is the day of the week, left at 0 throughout. This time supplies the value
    // when an entered month cannot be used.
    const sys::SYSTEMTIME before{2024, 3, 0, 15, 10, 20, 30, 0};
    // A day past the end of its month becomes the last one: 31 April gives 30. 1900 is no leap
    // year and 2000 is. Month 13 is not cut to 12 but goes back to the earlier 3. Day 0 becomes 1,
    // and 25:60:75 becomes 23:59:59. On the 12-hour clock 0 becomes 1 and 13 becomes 12.
    const Case cases[] = {
        {{2024, 4, 0, 31, 10, 20, 30, 0}, false, {2024, 4, 0, 30, 10, 20, 30, 0}},
        {{1900, 2, 0, 29, 10, 20, 30, 0}, false, {1900, 2, 0, 28, 10, 20, 30, 0}},
        {{2000, 2, 0, 29, 10, 20, 30, 0}, false, {2000, 2, 0, 29, 10, 20, 30, 0}},
        {{2024, 13, 0, 15, 10, 20, 30, 0}, false, {2024, 3, 0, 15, 10, 20, 30, 0}},
        {{2024, 3, 0, 0, 25, 60, 75, 0}, false, {2024, 3, 0, 1, 23, 59, 59, 0}},
        {{2024, 3, 0, 15, 0, 20, 30, 0}, true, {2024, 3, 0, 15, 1, 20, 30, 0}},
        {{2024, 3, 0, 15, 13, 20, 30, 0}, true, {2024, 3, 0, 15, 12, 20, 30, 0}},
    };
    for (const Case& c : cases) {
        sys::SYSTEMTIME t = c.entered;
        CDateTimeDialog::Correct(t, before, c.twelveHour);
        // Compares the fields a user can enter; the day of the week and the milliseconds are left
        // out.
        EXPECT_EQ(std::tie(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond),
                  std::tie(c.expected.wYear, c.expected.wMonth, c.expected.wDay, c.expected.wHour,
                           c.expected.wMinute, c.expected.wSecond))
            << c.entered.wYear << "-" << c.entered.wMonth << "-" << c.entered.wDay << " " << c.entered.wHour;
    }
}

// Saving the dialog, from the main menu or from the start-up's date check,
// stores its date format in the global settings at once and sets the clock.
TEST(DateTimeSave, TheDateFormatIsStoredAtOnceAndTheClockSet)
{
    int setTimes = 0;
    // Stands in for setting the system clock, so the test leaves the machine's time alone, and
    // reports success.
    sys::set_local_time_setter([&](const sys::SYSTEMTIME&) {
        ++setTimes;
        return true;
    });
    const int32_t saved = GlobalSettings().dateFormat;
    GlobalSettings().dateFormat = 0;
    CDateTimeDialog dialog;
    dialog.Init(GlobalSettings());
    // Changes the dialog's own copy. The check that follows shows that the global settings wait
    // for Save.
    dialog.settings.dateFormat = 1;
    EXPECT_EQ(GlobalSettings().dateFormat, 0);
    dialog.Save();
    EXPECT_EQ(GlobalSettings().dateFormat, 1);
    // A single Save sets the clock twice.
    EXPECT_EQ(setTimes, 2);
    GlobalSettings().dateFormat = saved;
    // The setter counts in a local variable, so it must be removed before the test ends.
    sys::set_local_time_setter(nullptr);
}

TEST_F(SettingsTest, DateTimeTakesTheTwelveHourClockBackInto24HourForm)
{
    Open(2);
    std::vector<sys::SYSTEMTIME> set;
    // Records the times in the order in which they are set; the second one is the time that
    // remains.
    sys::set_local_time_setter([&](const sys::SYSTEMTIME& t) {
        set.push_back(t);
        return true;
    });
    // Date format 2 selects the 12-hour clock. Rows: Date Format, Year,
    // Month, Day, Hour, Minute, Second, a.m./p.m.
    GlobalSettings().dateFormat = 2;
    struct Case {
        int choose; // in the a.m./p.m. list
        const wchar_t* shown;
        uint16_t hour;
    };
    // The two ends of the 12-hour clock: 12:30 a.m. is 0:30 and 12:30 p.m. is 12:30, so adding 12
    // for p.m. would be wrong here.
    for (const Case c : {Case{0, L"=a.m.", 0}, Case{1, L"=p.m.", 12}}) {
        SCOPED_TRACE(c.hour);
        set.clear();
        typed = {L"12", L"30"};
        // Four Downs lead to the hour, which takes 12, and one more to the minute, which takes 30.
        // Two more pass the second and reach the a.m./p.m. row, whose list is set directly.
        Run(9, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT,
                [&] { dynamic_cast<MyListBox*>(CWnd::GetFocus())->SetCurSel(c.choose, true); }, VK_RETURN,
                Look(), Snap("datetime"), VK_LEFT});
        // Eight rows of the date and time, and Save.
        ASSERT_EQ(rows.size(), 9u);
        EXPECT_EQ(rows[4], lang::DateTimeDlg::Hour() + L"=12");
        EXPECT_EQ(rows[5], lang::DateTimeDlg::Minute() + L"=30");
        EXPECT_EQ(rows[7], c.shown);
        ASSERT_EQ(set.size(), 2u) << "the clock is set twice";
        EXPECT_EQ(set[1].wHour, c.hour);
        EXPECT_EQ(set[1].wMinute, 30);
    }
    sys::set_local_time_setter(nullptr);
}

TEST_F(SettingsTest, ShortcutsOfferThePageActionsAndSaveOnlyAfterSave)
{
    Open(2);
    // A reference into the global settings, so the checks below see what Save wrote.
    auto& table = GlobalSettings().shortcuts;
    table = {26, 0, 0, 0, 0, 0, 0, 16, 25};
    // Action 25 is never offered, yet the entry holding it shows its name.
    std::vector<std::wstring> shown, offered;
    // Down goes to shortcut 2, which is free, so its list opens on "not used". One Down there
    // reaches the first action, which is action 1, and Left saves.
    Run(10, {[&] {
                 Look()();
                 shown = rows;
             },
             VK_DOWN, VK_RIGHT,
             [&] {
                 Look()();
                 offered = rows;
             },
             Snap("shortcuts"), VK_DOWN, VK_RETURN, VK_LEFT});
    // Nine shortcuts and the Save row.
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[0], L"1=" + SingleLineText(26).str());
    EXPECT_EQ(shown[1], L"2=" + lang::ShortcutsDlg::NotUsed());
    EXPECT_EQ(shown[8], L"9=" + SingleLineText(25).str());
    EXPECT_EQ(std::count(offered.begin(), offered.end(), L"=" + SingleLineText(25).str()), 0);
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered[0], L"=" + lang::ShortcutsDlg::NotUsed());
    EXPECT_EQ(offered[1], L"=" + SingleLineText(1).str());
    EXPECT_EQ(table[1], 1u);
    EXPECT_TRUE(StoredHas(L"[SHORTCUTS]"));

    // An unassigned key opens the one-row dialog with its list open;
    // Escape there leaves everything as it was.
    std::vector<std::wstring> single;
    // Built by hand, as Run starts main-menu actions and this dialog is opened by the shortcut
    // itself.
    DialogScript script;
    script.then([] {})
        .then([&] {
            if (auto* list = dynamic_cast<MyListBox*>(CWnd::GetFocus()))
                single.push_back(std::to_wstring(list->Count()));
        })
        .key(VK_DOWN)
        .key(VK_ESCAPE)
        .start();
    // The index counts from 0: this is shortcut 3, whose entry in the table is 0.
    page->RunShortcut(2);
    gui::PumpMessages(false);
    // The dialog for one shortcut offers as many choices as the list in the full dialog.
    EXPECT_EQ(single, std::vector<std::wstring>{std::to_wstring(offered.size())});
    // The script had moved to another action before Escape, so the 0 shows that the move was
    // discarded.
    EXPECT_EQ(table[2], 0u);
}

TEST(AboutBattery, UnknownIsFullAndChargingShowsBelowFull)
{
    struct Case {
        uint8_t flag, percent;
        // Null stands for the charging text of the current language, which is looked up when the
        // case is checked.
        const wchar_t* text;
    };
    // An unknown state counts as full. While charging, 100 percent still shows the number and 40
    // shows the charging text. Without the charging flag the number is shown, as with 60.
    const Case cases[] = {
        {sys::POWER_STATUS_UNKNOWN, sys::POWER_STATUS_UNKNOWN, L"100%"},
        {sys::BATTERY_FLAG_CHARGING, 100, L"100%"},
        {sys::BATTERY_FLAG_CHARGING | sys::BATTERY_FLAG_HIGH, 40, nullptr},
        {sys::BATTERY_FLAG_HIGH, 60, L"60%"},
    };
    for (const Case& c : cases) {
        sys::SystemPowerStatus status;
        status.batteryFlag = c.flag;
        status.batteryLifePercent = c.percent;
        EXPECT_EQ(AboutDlg::BatteryText(status).str(),
                  c.text ? std::wstring(c.text) : lang::AboutDlg::charging())
            << int(c.flag) << " " << int(c.percent);
    }
}

// The About dialog in the panel layout on an instrument with the interface
// board; the data volume is a folder of the test.
class AboutTest : public SettingsTest
{
  protected:
    void SetUp() override { SetUpIn(2); }
    // Takes the layout as a parameter so that a derived fixture can run the same set-up with
    // another one.
    void SetUpIn(int layout)
    {
        Open(layout);
        // The dialog is to behave as with the interface board present, which the update tests
        // below need.
        data_disc_settings().extensionBoard = true;
        fs::create_directories(dir / "disc");
        setenv("KR7_DATA_DISC", (dir / "disc").c_str(), 1);
        PendingUpdate::Reset();
        // Takes its values from the same queue as the parameter entries. The longest length
        // allowed is recorded behind a slash, as in "Enter password/10".
        SetTextEntryDialog([this](const CString& prompt, CString& text, int maxLength, const CString&) {
            prompts.push_back(prompt.str() + L"/" + std::to_wstring(maxLength));
            if (typed.empty())
                return false;
            text = typed.front();
            typed.pop_front();
            return true;
        });
    }
    // The entry dialog uses members of this fixture, so it is removed first. The base version is
    // called by name at the end, since this override replaces it.
    void TearDown() override
    {
        SetTextEntryDialog(nullptr);
        unsetenv("KR7_DATA_DISC");
        data_disc_settings() = DataDiscSettings{};
        PendingUpdate::Reset();
        SettingsTest::TearDown();
    }
    std::function<void()> LookAbout(std::vector<std::wstring>& out)
    {
        // Leaves the given list as it was if another window is on top, so the tests check the size
        // before they use a row.
        return [&out] {
            if (auto* about = dynamic_cast<AboutDlg*>(gui::current_modal_window()))
                out = about->ShownRows();
        };
    }
};

TEST_F(AboutTest, RowsWithoutTheirFactsTakeNoPlace)
{
    std::vector<std::wstring> shown;
    Run(24, {Until<AboutDlg>(), LookAbout(shown), Snap("about"), VK_RETURN});
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(shown[0], lang::AboutDlg::Version() + L"|" + ProgramVersionText());
    EXPECT_EQ(ProgramVersionText(), version_text_of(KR7_VERSION));
    // The battery row comes directly after the four rows about space, which take the places 3 to
    // 6.
    EXPECT_EQ(shown[7].rfind(lang::AboutDlg::Battery() + L"|", 0), 0u);
    for (const std::wstring& row : shown)
        EXPECT_EQ(row.rfind(lang::AboutDlg::CalibrationDate(), 0), std::wstring::npos)
            << "no calibration file";
    EXPECT_EQ(Posted(WM_SWITCH_SCREEN), 0);
}

// The space rows read the volumes through the file-system layer: the work
// folder's and the data disc's sizes, used and free, in units of 2^30 bytes.
TEST_F(AboutTest, TheSpaceRowsGiveTheVolumesSizesInGigabytes)
{
    k7700::FsHooks hooks;
    // Gives the same sizes for every path, so the work folder and the data disc show the same
    // share.
    hooks.diskSpace = [](const std::wstring&, uint64_t& freeBytes, uint64_t& total) {
        total = uint64_t{10} << 30;
        freeBytes = uint64_t{3} << 29; // 1.5 GiB
        return true;
    };
    k7700::set_fs_hooks(&hooks);
    std::vector<std::wstring> shown;
    Run(24, {Until<AboutDlg>(), LookAbout(shown), VK_RETURN});
    // Taken back before the first ASSERT, as the hooks are a local object and a failed check would
    // leave the program with a pointer to them.
    k7700::set_fs_hooks(nullptr);
    namespace A = lang::AboutDlg;
    ASSERT_GE(shown.size(), 7u);
    EXPECT_EQ(shown[3], A::Capacity() + L"|10.0GB");
    // 10 less 1.5 leaves 8.5 in use, which is 85 percent; the free 1.5 is the other 15.
    EXPECT_EQ(shown[4], A::UsedSpace() + L"|8.5GB (85.0%)");
    EXPECT_EQ(shown[5], A::FreeSpace() + L"|1.5GB (15.0%)");
    EXPECT_EQ(shown[6], A::FlashFreeSpace() + L"|15.0%");
}

TEST_F(AboutTest, F6OpensTheKeyboardTestAndItsEscapeReturnsToTheDialog)
{
    // Both start as false, so a look that never runs fails the test as well.
    bool tested = false;
    bool backInAbout = false;
    // Looked at, not waited for: without the key the script runs on.
    Run(24,
        {Until<AboutDlg>(), VK_F6,
         [&] { tested = dynamic_cast<KeyboardTest*>(gui::current_modal_window()) != nullptr; },
         Snap("about-keyboardtest"), VK_ESCAPE,
         [&] { backInAbout = dynamic_cast<AboutDlg*>(gui::current_modal_window()) != nullptr; }, VK_RETURN});
    EXPECT_TRUE(tested);
    EXPECT_TRUE(backInAbout);
}

// Four function keys in a row unlock the test functions after the warning
// is answered Yes; another key in between starts the sequence over, No
// leaves them locked, and the keys are a setting.
TEST_F(AboutTest, TheTestFunctionsUnlockByTheirKeySequenceAndAYes)
{
    struct Case {
        const char* name;
        const wchar_t* setting; // null: the default
        std::vector<UINT> keys;
        // Also decides whether the script waits for a message box at all.
        UINT answer; // 0: no question expected
        bool unlocked;
    };
    // In the broken sequence the wrong third key throws away the first two, and the two keys that
    // then fit are only half of a new one. A changed setting replaces the default, and one that
    // cannot be read unlocks nothing.
    const Case cases[] = {
        {"the sequence, Yes", nullptr, {VK_F8, VK_F7, VK_F8, VK_F7}, VK_RETURN, true},
        {"the sequence, No", nullptr, {VK_F8, VK_F7, VK_F8, VK_F7}, VK_ESCAPE, false},
        {"broken by a key", nullptr, {VK_F8, VK_F7, VK_F7, VK_F8, VK_F7}, 0, false},
        {"the keys of the setting", L"F3 F3 F7 F3", {VK_F3, VK_F3, VK_F7, VK_F3}, VK_RETURN, true},
        {"the default after the setting changed", L"F3 F3 F7 F3", {VK_F8, VK_F7, VK_F8, VK_F7}, 0, false},
        {"a setting that does not read", L"F3 X F3 F7", {VK_F3, VK_F3, VK_F3, VK_F7}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock is shared by the whole process, so each case has to start locked.
        TestFunctionsUnlocked() = false;
        // Written in every case, with the default spelled out where the case names none. Otherwise
        // the keys of an earlier case would stay in force.
        GlobalConfig().SetString(L"SERVICE", L"test unlock keys panel",
                                 c.setting ? c.setting : L"F8 F7 F8 F7");
        boxes.clear();
        std::vector<Step> steps = {Until<AboutDlg>()};
        for (UINT key : c.keys)
            steps.push_back(key);
        // The step for the box is added only where a question is expected, as the script would
        // otherwise wait for a box that does not come.
        if (c.answer != 0) {
            answers = {c.answer};
            steps.push_back(0);
        }
        steps.push_back(VK_ESCAPE);
        Run(24, steps);
        EXPECT_EQ(boxes, c.answer != 0
                             ? std::vector<std::wstring>{L"Unlock Test function?|Warning! This function "
                                                         L"is meant only for development purposes."}
                             : std::vector<std::wstring>{});
        EXPECT_EQ(TestFunctionsUnlocked(), c.unlocked);
    }
    // Locks the functions again for the tests after this one.
    TestFunctionsUnlocked() = false;
}

TEST_F(AboutTest, ServicePasswordsComeFromTheSettingsAndLeaveTheirRequest)
{
    const fs::path marker = sys::wide_to_utf8(k7700::join_path(k7700::app_paths().data_dir, L"testextif"));
    // The folder has to exist before the program can leave its marker file in it.
    fs::create_directories(marker.parent_path());
    struct Case {
        const char* name;
        std::vector<CString> passwords;
        bool reinstall, testFile;
    };
    const Case cases[] = {
        {"wrong, then cancelled", {L"1234"}, false, false},
        {"original board file", {L"8051"}, true, false},
        {"test board file", {L"6907"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(marker);
        PendingUpdate::Reset();
        // The posted messages would add up over the cases, and the check below counts them per
        // case.
        env_->main()->appMessages.clear();
        boxes.clear();
        prompts.clear();
        typed.assign(c.passwords.begin(), c.passwords.end());
        answers = {VK_RETURN};
        // F4 brings the warning, the 0 answers it with Yes, and the password is then taken from
        // `typed`. Escape closes the dialog.
        Run(24, {Until<AboutDlg>(), VK_F4, 0, VK_ESCAPE});
        EXPECT_EQ(boxes,
                  std::vector<std::wstring>{
                      L"Update extif board?|Warning! This function is meant only for repair purposes."});
        EXPECT_EQ(prompts, std::vector<std::wstring>{L"Enter password/10"});
        // The two passwords leave different requests: one switches the screen and names the
        // original board file, the other leaves a marker file in the data folder. A wrong password
        // does neither.
        EXPECT_EQ(Posted(WM_SWITCH_SCREEN), c.reinstall ? 1 : 0);
        EXPECT_EQ(PendingUpdate::ScriptArgument,
                  c.reinstall ? k7700::join_path(k7700::app_paths().program_dir, L"original.extif") : L"");
        EXPECT_EQ(fs::exists(marker), c.testFile);
    }

    // A password changed in the settings replaces the built-in one.
    GlobalConfig().SetString(L"SERVICE", L"extif original password", L"4711");
    // The earlier password is tried first and must no longer work; then the one from the settings
    // is taken.
    for (const CString& password : {CString(L"8051"), CString(L"4711")}) {
        PendingUpdate::Reset();
        typed = {password};
        answers = {VK_RETURN};
        Run(24, {Until<AboutDlg>(), VK_F4, 0, VK_ESCAPE});
        EXPECT_EQ(!PendingUpdate::ScriptArgument.empty(), password == L"4711") << password.GetString();
    }
}

// The real entry dialog: the password is typed as bullets and still works.
TEST_F(AboutTest, TheServicePasswordIsShownAsBullets)
{
    // Removes the fixture's own entry, so that the program's dialog is used.
    SetTextEntryDialog(nullptr);
    std::wstring shown;
    answers = {VK_RETURN};
    // After the warning the script waits for the entry dialog, because characters posted earlier
    // would go to another window.
    Run(24, {Until<AboutDlg>(), VK_F4, 0, Until<CTextEditDlg>(),
             [] {
                 for (wchar_t c : std::wstring(L"8051"))
                     CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
             },
             [&] {
                 if (auto* entry = dynamic_cast<CTextEditDlg*>(gui::current_modal_window()))
                     shown = entry->Edit().ShownText();
             },
             Snap("about-password"), VK_RETURN});
    // Four typed characters show as four bullets. The check after it proves that the dialog still
    // returns the characters themselves.
    EXPECT_EQ(shown, std::wstring(4, L'\u25CF'));
    EXPECT_EQ(Posted(WM_SWITCH_SCREEN), 1) << "the typed password selected the reinstall";
}

// The same dialog with the key legend (layout 0).
class AboutLegendTest : public AboutTest
{
  protected:
    void SetUp() override { SetUpIn(0); }
};

// The window-position tool is offered only with "kontrola.flg" in the data
// disc's root: its key (F5 on the panel, F2 with the legend) has no caption
// and opens nothing without it.
void CheckWindowPositionKey(const std::function<void(bool flag, std::wstring&)>& run, const fs::path& disc)
{
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "with the check flag" : "without the check flag");
        // Removed at the start of both turns, so a file left from before cannot upset the turn
        // without it.
        fs::remove(disc / "kontrola.flg");
        if (flag)
            kr7test::write_bytes(disc / "kontrola.flg", "");
        std::wstring seen;
        run(flag, seen);
        // `seen` is the caption of the key, a bar, and "tool" if the tool opened. Without the flag
        // just the bar is left. A dialog that closed by mistake adds more text and fails the
        // comparison.
        EXPECT_EQ(seen, flag ? L"Wnd\nPos|tool" : L"|");
    }
}

TEST_F(AboutTest, TheWindowPositionKeyNeedsTheCheckFlag)
{
    CheckWindowPositionKey(
        [this](bool flag, std::wstring& seen) {
            std::vector<Step> steps = {
                Until<AboutDlg>(), [&] { seen = SoftKeys::GetKeyText(softkey::kF5).str() + L"|"; }, VK_F5};
            // With the flag the tool is waited for, closed with Escape, and the script goes on
            // once the About dialog is back on top.
            if (flag)
                steps.insert(steps.end(),
                             {Until<WindowPosDlg>(), [&] { seen += L"tool"; }, VK_ESCAPE, Until<AboutDlg>()});
            // Without the flag the key leaves the dialog as it is.
            steps.insert(steps.end(), {[&] {
                                           if (!dynamic_cast<AboutDlg*>(gui::current_modal_window()))
                                               seen += L"left the dialog";
                                       },
                                       VK_ESCAPE});
            Run(24, steps);
        },
        dir / "disc");
}

TEST_F(AboutLegendTest, TheWindowPositionKeyNeedsTheCheckFlag)
{
    CheckWindowPositionKey(
        [this](bool flag, std::wstring& seen) {
            // The same sequence with the key legend: the caption is read from the legend's F2
            // entry, not from the soft keys.
            std::vector<Step> steps = {
                Until<AboutDlg>(),
                [&] { seen = EditKeyLegend().Entry(KeyLegend::kF2Key, 0).DisplayText().str() + L"|"; },
                Snap(flag ? "about-legend-check-flag" : "about-legend"), VK_F2};
            if (flag)
                steps.insert(steps.end(),
                             {Until<WindowPosDlg>(), [&] { seen += L"tool"; }, VK_ESCAPE, Until<AboutDlg>()});
            steps.insert(steps.end(), {[&] {
                                           if (!dynamic_cast<AboutDlg*>(gui::current_modal_window()))
                                               seen += L"left the dialog";
                                       },
                                       VK_ESCAPE});
            Run(24, steps);
        },
        dir / "disc");
}

// With a calibration file the two calibration rows follow the others; a
// date the file does not hold reads "???".
TEST_F(AboutTest, TheCalibrationRowsShowTheDatesOfTheFile)
{
    const fs::path file =
        sys::wide_to_utf8(k7700::join_path(k7700::app_paths().data_dir, L"calibration.txt"));
    fs::create_directories(file.parent_path());
    namespace A = lang::AboutDlg;
    struct Case {
        const char* text;
        bool expirationRead;
    };
    // The first line of the file is the date of the calibration and the second its expiry. The
    // second case leaves out that line.
    for (const Case& c : {Case{"2023-04-17\n2099-04-17\n", true}, Case{"2023-04-17\n", false}}) {
        SCOPED_TRACE(c.text);
        kr7test::write_bytes(file, c.text);
        // The dialog shows what the checker has read, so the checker must read the file again
        // after each change.
        calib_checker().Check();
        std::vector<std::wstring> shown;
        Run(24, {Until<AboutDlg>(), LookAbout(shown), Snap("about-calibration"), VK_RETURN});
        ASSERT_GE(shown.size(), 2u);
        // The calibration rows are the last two, so they are counted from the end and do not
        // depend on the rows before them.
        const std::wstring& date = shown[shown.size() - 2];
        const std::wstring& expiry = shown.back();
        EXPECT_EQ(date, A::CalibrationDate() + L"|" + DateText(2023, 4, 17).str());
        EXPECT_EQ(expiry,
                  A::CalibrationExp() + L"|" + (c.expirationRead ? DateText(2099, 4, 17).str() : L"???"));
    }
    // The checker of the run forgets the file again for the tests after this one.
    fs::remove(file);
    calib_checker().Check();
}

TEST_F(AboutTest, ExportCopiesTheLogFilesIntoAFreshLogFolder)
{
    const fs::path logs = sys::wide_to_utf8(k7700::app_paths().log_dir);
    fs::create_directories(logs);
    kr7test::write_bytes(logs / "main_(1).log", "started\n");
    const fs::path target = dir / "disc" / "Log";
    fs::create_directories(target);
    // An earlier export. It has to be gone afterwards, which tells a fresh folder from one that is
    // merely added to.
    kr7test::write_bytes(target / "old.log", "from before\n");
    // The export is called directly; the dialog does not have to be open for it.
    AboutDlg about;
    about.ExportLogs();
    EXPECT_EQ(kr7test::read_bytes(target / "main_(1).log"), "started\n");
    EXPECT_FALSE(fs::exists(target / "old.log"));
}

} // namespace
