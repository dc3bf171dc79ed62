// The page's launchers of the global settings dialogs: each dialog edits a
// copy of its settings record; after Save the page copies it back, applies
// what changed, has the settings store write the record's group and
// refreshes itself. A cancelled dialog writes nothing, except that a colour
// scheme the dialog deleted while it ran is repaired.

#include "app/iniconfig.h"
#include "app/startup.h"
#include "core/base/instrumentlimits.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/links/powerscheme.h"
#include "device/links/usbmanager.h"
#include "files/moduleglobals.h"
#include "files/runupglobals.h"
#include "platform/gui/app.h"
#include "platform/sys/codepage.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/appearancedlg.h"
#include "ui/dialogs/brightnessdlg.h"
#include "ui/dialogs/datetimedlg.h"
#include "ui/dialogs/displaydlg.h"
#include "ui/dialogs/globalsettingsdlg.h"
#include "ui/dialogs/keyboarddlg.h"
#include "ui/dialogs/languagedlg.h"
#include "ui/dialogs/meassettingsdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/runupglobalsdlg.h"
#include "ui/dialogs/speedcheckdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/clockbar.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/theme.h"

#include <cstdio>

namespace
{

// Posting queues the message, so the main window handles it after the running launcher has gone
// on, not in the middle of it. Without a main window the message is dropped.
void post_to_main(UINT message)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(message, 0, 0);
}

void refresh_clock()
{
    if (ClockBar* clock = page_devices().clock)
        clock->Refresh();
}

// Does nothing on an instrument without the USB interface board.
void set_keyboard_backlight(bool on)
{
    if (UsbManager* usb = page_devices().usb)
        usb->SetMode(on);
}

// The formatters take the display settings as the dialogs left them.
void apply_display_units()
{
    ApplyFormatSettings();
}

// What the colour dialogs compare after they end.
struct SchemeState {
    // Holds values, not references: the global settings are overwritten after Save and may change
    // while a dialog runs, and the old state is still needed for the comparison then.
    int32_t scheme;
    std::wstring name;
    int32_t buttonText;

    static SchemeState Now()
    {
        const InstrumentGlobals& g = GlobalSettings();
        return {g.colorScheme, g.colorSchemeName, g.buttonTextColor};
    }
};

// After a cancelled dialog: a scheme deleted while it ran left the global
// settings on another scheme, which the display must follow.
void repair_colour_scheme(Screen& page, const SchemeState& before)
{
    const InstrumentGlobals& g = GlobalSettings();
    // The usual cancel ends here: with the scheme as it was before the dialog, nothing is applied,
    // written or redrawn.
    if (!g.IsColorSchemeChanged(before.scheme, before.name))
        return;
    ApplyColorScheme();
    GlobalConfig().SaveViewGlobals();
    page.RefreshAll();
}

} // namespace

void Screen::RunGlobalSettingsDlg()
{
    // Taken before the dialog runs, because deleting a scheme in it changes the global settings at
    // once.
    const SchemeState before = SchemeState::Now();
    CGlobalSettingsDialog dialog;
    dialog.Init(GlobalSettings(), k7700::app_paths().lang_dir);
    if (!dialog.DoModal(false)) {
        repair_colour_scheme(*this, before);
        return;
    }
    InstrumentGlobals& g = GlobalSettings();
    // g refers to the live settings, so the old language and backlight state must be copied before
    // the assignment below replaces them.
    const std::wstring language = g.language;
    const bool backlight = g.keyboardBacklight;
    g = dialog.settings;
    if (g.IsColorSchemeChanged(before.scheme, before.name))
        ApplyColorScheme();
    // A new button text colour takes the same route as a new language, because ReloadTexts also
    // refreshes the keys and the legend.
    if (g.language != language || g.buttonTextColor != before.buttonText)
        ReloadTexts();
    GlobalConfig().SaveViewGlobals();
    refresh_clock();
    apply_display_units();
    // The touch screen and the key backlight are handled only in the panel layouts, and the
    // backlight command is sent only when its setting changed.
    if (IsPanelLayout()) {
        post_to_main(WM_APPLY_TOUCHSCREEN);
        if (g.keyboardBacklight != backlight)
            set_keyboard_backlight(g.keyboardBacklight);
    }
    RefreshAll();
}

void Screen::RunAppearanceDlg()
{
    const SchemeState before = SchemeState::Now();
    // The button side in use now; it is compared with the choice after Save to decide whether a
    // restart has to be offered.
    const bool rightButtons = layout_metrics().useRightButtons;
    CAppearanceDlg dialog;
    dialog.Init(GlobalSettings(), layout_metrics().layoutType, rightButtons, k7700::app_paths().colors_dir);
    if (!dialog.DoModal(false)) {
        repair_colour_scheme(*this, before);
        return;
    }
    // The key-legend layouts have no right-hand buttons to choose.
    const bool chosenRight = dialog.layoutMode >= 2 ? dialog.rightButtons != 0 : rightButtons;
    InstrumentGlobals& g = GlobalSettings();
    g = dialog.settings;
    if (g.IsColorSchemeChanged(before.scheme, before.name))
        ApplyColorScheme();
    // Compared with the snapshot, since g already holds the new colour at this point.
    if (g.buttonTextColor != before.buttonText)
        ReloadTexts();
    GlobalConfig().SaveViewGlobals();
    // In the key-legend layouts chosenRight was given the old value, so this block is skipped
    // there.
    if (chosenRight != rightButtons) {
        // Stored before the question is asked, so the choice is kept even when the user does not
        // restart now.
        GlobalConfig().SetUseRightButtons(chosenRight);
        if (MsgDlgYesNo(CString(lang::Common::RestartNow())) == msgbtn::Yes) {
            // Set before the close message is posted, so that the flag is already there when the
            // main window handles it.
            ExitFlags::RestartRequested = true;
            post_to_main(WM_CLOSE);
        }
    }
    RefreshAll();
}

void Screen::RunDisplayDlg()
{
    SystemPowerManagement* power = page_devices().power;
    DisplayDlg dialog;
    dialog.Init(GlobalSettings(), power);
    if (!dialog.DoModal(false))
        return; // a brightness set in the brightness dialog stays
    // The power scheme is changed only after Save and only for a new value: with 10 minutes found
    // and 10 chosen nothing is sent.
    if (dialog.powerLoaded && dialog.settings.turnOffDisplayAfter != dialog.turnOffFound)
        power->SetDisplayTurnoffMinutes(dialog.settings.turnOffDisplayAfter);
    GlobalSettings() = dialog.settings;
    GlobalConfig().SaveViewGlobals();
    post_to_main(WM_APPLY_TOUCHSCREEN);
    RefreshAll();
}

void Screen::RunKeyboardDlg()
{
    KeyboardDlg dialog;
    dialog.settings = GlobalSettings();
    if (!dialog.DoModal(false))
        return;
    InstrumentGlobals& g = GlobalSettings();
    // Read before the assignment below, which overwrites it through the reference.
    const bool backlight = g.keyboardBacklight;
    g = dialog.settings;
    if (g.keyboardBacklight == backlight)
        return;
    GlobalConfig().SaveViewGlobals();
    set_keyboard_backlight(g.keyboardBacklight);
}

void Screen::RunLanguageDlg()
{
    LanguageDlg dialog;
    dialog.Init(GlobalSettings(), k7700::app_paths().lang_dir);
    if (!dialog.DoModal(false))
        return;
    InstrumentGlobals& g = GlobalSettings();
    // A copy, not a reference: g.language changes with the next assignment and the two are
    // compared after it.
    const std::wstring language = g.language;
    g = dialog.settings;
    if (g.language == language)
        return;
    // Runs after the settings hold the new language, for the reload itself is not told which one
    // to load.
    ReloadTexts();
    GlobalConfig().SaveViewGlobals();
    RefreshAll();
}

void Screen::RunDateTimeDlg()
{
    CDateTimeDialog dialog;
    dialog.Init(GlobalSettings());
    if (!dialog.DoModal(false))
        return;
    // This dialog puts its values back itself, so nothing is copied here. It has to come before
    // the formatters and the clock are refreshed, or they would still work with the old settings.
    dialog.Save();
    apply_display_units();
    refresh_clock();
    GlobalConfig().SaveViewGlobals();
}

void Screen::RunTriggerSettingsDlg()
{
    Instrument& instrument = GlobalInstrument();
    // Module 0 stands for all: its values fill the dialog, and without any module there is nothing
    // to edit.
    const ModulSettings* first = instrument.GetModul(0);
    if (first == nullptr)
        return;
    MeasTriggerSettings settings;
    settings.trigger = first->triggerDefaults;
    // The dialog's record holds the flag as a number, so it is turned into 1 or 0 here and back
    // into a bool with != 0 after Save.
    settings.negativeAveraging = first->pointSettings.meas_settings.neg_averaging ? 1 : 0;
    CMeasSettingsDialog dialog;
    dialog.Setup(settings, k7700::instrument_limits(), *first, instrument.GetModulCount(),
                 instrument.GetAcPerModul());
    if (!dialog.DoModal(false))
        return;
    const MeasTriggerSettings result = dialog.Result();
    // Every module of a DC and tacho input takes the same block.
    for (uint32_t m = 0; m < instrument.GetTachoCount(); ++m)
        if (ModulSettings* modul = instrument.GetModul(m)) {
            modul->triggerDefaults = result.trigger;
            modul->pointSettings.meas_settings.neg_averaging = result.negativeAveraging != 0;
        }
    // Written once, after the loop has given all modules the same values.
    GlobalConfig().SaveMeasSettings();
}

void Screen::RunRunupGlobalsDlg()
{
    RunupGlobalsDlg dialog;
    dialog.settings = GlobalRunupSettings();
    if (!dialog.DoModal(false))
        return;
    // Only an accepted dialog replaces the run-up settings; they are stored before the page
    // redraws with them.
    GlobalRunupSettings() = dialog.settings;
    GlobalConfig().SaveRunupGlobals();
    RefreshAll();
}

void Screen::RunSpeedCheckDlg()
{
    SpeedCheckParamDlg dialog;
    dialog.settings = GlobalModuleSettings().speedCheck;
    if (!dialog.DoModal(false))
        return;
    // Only the speed-check part of the module settings is replaced; the other parts keep their
    // values.
    GlobalModuleSettings().speedCheck = dialog.settings;
    GlobalConfig().SaveSpeedCheck();
}

void Screen::RunBrightnessDlg()
{
    // The dialog sets the backlight itself at every step; nothing to apply
    // afterwards.
    MyDialogBrightness dialog;
    dialog.DoModal();
}

namespace
{

// Empty until InstallAboutDialog is called; RunAboutDlg does nothing until then.
std::function<AboutOutcome()>& about_dialog()
{
    static std::function<AboutOutcome()> run;
    return run;
}

} // namespace

namespace
{

// Filled by InstallCalculator, which lets the page start the calculator without including its
// code.
std::function<void()>& calculator_menu()
{
    static std::function<void()> run;
    return run;
}

} // namespace

void Screen::InstallCalculator(std::function<void()> run)
{
    calculator_menu() = std::move(run);
}

void Screen::RunCalculator()
{
    // The test is needed because calling an empty std::function throws.
    if (calculator_menu())
        calculator_menu()();
}

namespace
{

// Holds a maker and not a page, so each start of the stethoscope gets a new page object.
std::function<std::unique_ptr<Screen>()>& stethoscope_page()
{
    static std::function<std::unique_ptr<Screen>()> make;
    return make;
}

} // namespace

void Screen::InstallStethoscope(std::function<std::unique_ptr<Screen>()> make)
{
    stethoscope_page() = std::move(make);
}

void Screen::RunStethoscope()
{
    if (!stethoscope_page())
        return;
    // The page is owned here and destroyed when this method ends, after RunModal has returned. The
    // maker may also give no page, and then nothing is shown.
    std::unique_ptr<Screen> page = stethoscope_page()();
    if (page)
        page->RunModal();
}

void Screen::InstallAboutDialog(std::function<AboutOutcome()> run)
{
    about_dialog() = std::move(run);
}

void Screen::RunAboutDlg()
{
    if (!about_dialog())
        return;
    // The two wishes exclude each other here: when both flags are set, the reinstall wins and no
    // marker is written.
    const AboutOutcome outcome = about_dialog()();
    if (outcome.reinstallBoardFile) {
        // The program ends and reinstalls the factory interface-board file.
        PendingUpdate::ScriptArgument = k7700::join_path(k7700::app_paths().program_dir, L"original.extif");
        // Posted after the script argument is set, so the main window finds the argument when it
        // handles the message.
        post_to_main(WM_SWITCH_SCREEN);
    } else if (outcome.testBoardFile) {
        // An empty marker; an existing one stays as it is.
        const std::string marker =
            sys::wide_to_utf8(k7700::join_path(k7700::app_paths().data_dir, L"testextif"));
        // Mode "wx" makes fopen fail when the file exists, where a plain "w" would empty it. A
        // folder that cannot be written gives null too, and then no marker is made and no message
        // appears.
        if (std::FILE* file = std::fopen(marker.c_str(), "wx"))
            std::fclose(file);
    }
}
