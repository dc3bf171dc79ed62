#include "app/gui/kr7dlg.h"

#include "app/calibchecker.h"
#include "app/commandline.h"
#include "app/datavolume.h"
#include "app/disccheck.h"
#include "app/gui/batterygauge.h"
#include "app/gui/datadiscwindows.h"
#include "app/gui/pcindicator.h"
#include "app/iniconfig.h"
#include "app/languagefiles.h"
#include "app/startup.h"
#include "app/useraccounts.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/sourceplaylist.h"
#include "device/kr7device.h"
#include "device/links/batterychecker.h"
#include "device/links/devcon.h"
#include "device/links/powerscheme.h"
#include "device/links/usbmanager.h"
#include "engine/sources/signalsourcehw.h"
#include "files/datadisc.h"
#include "files/fsutils.h"
#include "files/gui/volumecommanddlg.h"
#include "files/utilserror.h"
#include "platform/gui/app.h"
#include "platform/gui/cursor.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/picture.h"
#include "platform/gui/qtlocale.h"
#include "platform/gui/sysmetrics.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "platform/sys/codepage.h"
#include "text/counttexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/blockingwnd.h"
#include "ui/dialogs/brightnessdlg.h"
#include "ui/dialogs/datetimedlg.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/clockbar.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/picture.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{

CKR7Dlg* g_mainDialog = nullptr;
std::atomic<uint64_t> g_wakeUpTick{0};

std::map<int32_t, PageFactory>& page_factories()
{
    static std::map<int32_t, PageFactory> factories;
    return factories;
}

uint64_t boot_clock_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int statvfs_used_percent()
{
    struct statvfs st {
    };
    const std::string path = sys::wide_to_utf8(k7700::app_paths().work_dir);
    if (statvfs(path.c_str(), &st) != 0 || st.f_blocks == 0)
        return 0;
    const double freeShare = static_cast<double>(st.f_bavail) / static_cast<double>(st.f_blocks);
    return 100 - static_cast<int>(freeShare * 100.0);
}

// The file layer's errors (a failed copy to the data volume, a folder that
// cannot be made) in the program's own message box, while the window lives.
class ProgramErrorBox final : public utils::MessageBox
{
  public:
    void MsgDlgOk(const std::wstring& text, const std::wstring& detail) override
    {
        ::MsgDlgOk(CString(text.c_str()), CString(detail.c_str()));
    }
};

ProgramErrorBox g_errorBox;

// The key board's lock-key commands need synthetic key input, which the
// host gives where the system has it; without it nothing is sent.
class MainKeyHost final : public UsbKeyHost
{
  public:
    MainKeyHost(CWnd* main, const MainDialogHost& host) : main_(main), host_(host) {}
    bool LockState(uint16_t virtualKey) override
    {
        return host_.lockState ? host_.lockState(virtualKey) : (GetKeyState(virtualKey) & 1) != 0;
    }
    uint32_t SendKeys(const std::vector<KeyInput>& keys) override
    {
        return host_.sendKeys ? host_.sendKeys(keys) : 0;
    }
    void PostUsbManager(uint32_t wParam) override { main_->PostMessage(WM_USB_MANAGER_TICKS, wParam, 0); }

  private:
    CWnd* main_;
    const MainDialogHost& host_;
};

// The long-process dialog's view of the USB manager: it switches the key
// board's set-up (only where commands can be sent, as every other sender)
// and waits while a command is under way. IsBusy is read on the dialog's
// worker thread, which HasWork allows.
class ManagerCommandPort final : public UsbCommandPort
{
  public:
    ManagerCommandPort(UsbManager& usb, bool keysAvailable) : usb_(usb), keysAvailable_(keysAvailable) {}
    bool IsBusy() override { return usb_.HasWork(); }
    void RegisterCmd(int command, int argument) override
    {
        if (keysAvailable_)
            usb_.RegisterCmd(command, argument);
    }

  private:
    UsbManager& usb_;
    const bool keysAvailable_;
};

// The start-up work on the data volume with the main window's boxes.
class VolumeHost final : public DataVolumeHost
{
  public:
    VolumeHost(CWnd* main, const MainDialogHost& host) : main_(main), host_(host) {}
    std::wstring GetVolumeRoot() override { return GetFlashDiscPathPrompt(); }
    void ShowBusy(const std::wstring& text) override
    {
        busy_.Show(text.c_str(), false, false, 0, 0);
        main_->UpdateWindow();
    }
    void CloseBusy() override
    {
        busy_.Close();
        main_->UpdateWindow();
    }
    void MsgOk(const std::wstring& text, const std::wstring& detail) override
    {
        host_.msgOk(text.c_str(), detail.c_str());
    }
    void MsgOkList(const std::wstring& text, const std::vector<std::wstring>& names) override
    {
        CString joined;
        for (const std::wstring& name : names) {
            if (!joined.IsEmpty())
                joined += L"\n";
            joined += name.c_str();
        }
        host_.msgOk(text.c_str(), joined);
    }
    // The check's outcome in the window's OK box.
    void CheckVolume(const std::wstring& root) override
    {
        CheckDataDisc(root, [this](const std::wstring& text) { MsgOk(text, std::wstring()); });
    }
    void ClearVolume(const std::wstring&) override { ClearFlashDisc(); }
    void AskDateTime() override
    {
        CDateTimeDialog dialog;
        dialog.Init(GlobalSettings());
        if (dialog.DoModal(false))
            dialog.Save();
    }
    void RunVolumeCommands(const std::wstring& root, const std::wstring& pattern) override
    {
        RunVolumeCommandsWithDialogs(root, pattern, main_);
    }
    void SetRemoteFlag(bool present) override { page_facts().remoteScriptFound = present; }

  private:
    CWnd* main_;
    const MainDialogHost& host_;
    BusyNote busy_{CString()};
};

// The program's build date as "Aug 31 2026".
std::string build_date()
{
    return __DATE__;
}

SystemPowerManagement& program_power()
{
    static SystemPowerManagement power;
    return power;
}

bool has_display()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (platform != nullptr && *platform != '\0') || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool modal_dialog_running(CWnd* main)
{
    CWnd* modal = gui::current_modal_window();
    return modal != nullptr && modal != main && dynamic_cast<Screen*>(modal) == nullptr;
}

bool is_edit_window(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd != nullptr && wnd->GetClassNameText() == L"Edit";
}

} // namespace

// ---------------------------------------------------------------- pages

void InstallModulPage(int32_t type, PageFactory factory)
{
    page_factories()[type] = std::move(factory);
}

void ClearModulPages()
{
    page_factories().clear();
}

bool HasModulPage(int32_t type)
{
    const auto it = page_factories().find(type);
    return it != page_factories().end() && it->second;
}

CKR7Dlg* MainDialog()
{
    return g_mainDialog;
}

uint64_t CKR7Dlg::WakeUpTick()
{
    return g_wakeUpTick;
}

CKR7Dlg::CKR7Dlg(MainDialogHost host)
    : host_(std::move(host)), logo_(std::make_unique<Picture>()), splash_(std::make_unique<CImage>())
{
    if (!host_.tickCount)
        host_.tickCount = boot_clock_ms;
    if (!host_.sleep)
        host_.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!host_.msgOk)
        host_.msgOk = [](const CString& text, const CString& detail) { MsgDlgOk(text, detail); };
    if (!host_.askYesNo)
        host_.askYesNo = [](const CString& text) { return MsgDlgYesNo(text) == msgbtn::Yes; };
    if (!host_.discUsedPercent)
        host_.discUsedPercent = statvfs_used_percent;
    if (!host_.processorCount)
        host_.processorCount = [] { return std::thread::hardware_concurrency(); };
    if (!host_.calibrationDue)
        host_.calibrationDue = [] { return calib_checker().Check(); };
    if (!host_.userAccountExists)
        host_.userAccountExists = [](const std::wstring& name) { return EnumerateUserAccounts(name); };
    if (host_.layoutFile.empty())
        host_.layoutFile =
            k7700::join_path(k7700::parent_path(k7700::app_paths().settings_file), L"layout.cfg");
    if (host_.batteryLevelsFile.empty())
        host_.batteryLevelsFile = host_.layoutFile;
    MainLog.Log(-1, L"CKR7Dlg::Ctor");
}

CKR7Dlg::~CKR7Dlg()
{
    MainLog.Log(-1, L"CKR7Dlg::Dtor");
    // The USB manager goes with this window: no board loop asks it after.
    KR7Device::SetUsbPendingQuery(nullptr);
    DestroyPages(false);
    set_data_disc_ui(nullptr);
    utils::set_message_box(nullptr);
    // The pages' devices are this window's members: none outlives it.
    page_devices() = PageDevices{};
    if (usbPort_ && usb_command_port() == usbPort_.get())
        set_usb_command_port(nullptr);
    // Records chosen in this window to be measured one after the other end
    // with it: a later window takes its sources from the settings.
    SetMultiRecordSource(nullptr);
    countDownNotice_.reset();
    batteryNotice_.reset();
    if (m_hWnd)
        DestroyWindow();
    logo_->Clear();
    splash_->Destroy();
    if (g_mainDialog == this)
        g_mainDialog = nullptr;
}

uint64_t CKR7Dlg::Ticks() const
{
    return host_.tickCount();
}

bool CKR7Dlg::CreateMain()
{
    LayoutMetrics& lm = layout_metrics();
    MainLog.Log(-1, L"CKR7Dlg::OnInitDialog");
    lm.LoadSettings(host_.layoutFile);
    const RECT rect{0, 0, lm.clientWidth > 0 ? lm.clientWidth : 800,
                    lm.clientHeight > 0 ? lm.clientHeight : 600};
    if (!Create(nullptr, L"KR7", WS_POPUP, rect, nullptr, 0))
        return false;
    g_mainDialog = this;
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = this;
    OnInitDialog();
    return true;
}

int CKR7Dlg::DoModal()
{
    if (!CreateMain())
        return -1;
    ShowWindow(SW_SHOW);
    return RunModalLoop(0);
}

BOOL CKR7Dlg::OnInitDialog()
{
    LayoutMetrics& lm = layout_metrics();
    const int kind = lm.layoutType;
    LoadLanguageFiles(true);
    utils::set_message_box(&g_errorBox);

    // The key board of the USB manager. The long-process dialog switches
    // it and waits for its commands. The pages send commands of their own,
    // so they get it only where commands can be sent: a command that cannot
    // be sent is sent again for ever, and every dialog would wait for it.
    usbKeysAvailable_ = static_cast<bool>(host_.sendKeys);
    usbHost_ = std::make_unique<MainKeyHost>(this, host_);
    usb_ = std::make_unique<UsbManager>(*usbHost_);
    usbPort_ = std::make_unique<ManagerCommandPort>(*usb_, usbKeysAvailable_);
    set_usb_command_port(usbPort_.get());
    // A board loop about to connect waits while the key board's commands
    // are under way (the lock keys and the board share the USB link). The
    // loop's thread reads HasWork, which the manager allows.
    KR7Device::SetUsbPendingQuery([usb = usb_.get()] { return usb->HasWork(); });
    if (usbKeysAvailable_) {
        page_devices().usb = usb_.get();
        page_devices().usbConnected = [this] { return usbConnected_; };
    }
    if (kind > 0) {
        if (usbKeysAvailable_) {
            if (kind > 1) {
                usb_->RegisterCmd(2, GlobalSettings().extUsbDefSetup);
                usb_->SetMode(GlobalSettings().keyboardBacklight);
            }
            usb_->RegisterCmd(4, 1);
        } else {
            MainLog.Log(-1, L"USB Manager: no key output on this system, commands are not sent");
        }
    }
    // The main menu offers to log off only where the instrument's system
    // has the account that log-off leads to.
    page_facts().windowsAccount = kind >= 2 && host_.userAccountExists(L"Windows");

    // Keeping the system awake needs an inhibitor of the session manager,
    // which this system does not offer the program: its own idle settings
    // apply.
    MainLog.Log(-1, L"Keep awake: not available, the system's idle settings apply");

    mouseTrap_ = std::make_unique<CWnd>();
    mouseTrap_->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, 0);
    SendMessage(WM_TOUCH_SETTING, 0, 0);
    LogFunctionKey();

    lm.ApplyMainWindowPlacement();
    lm.ComputeKeyPositions();

    const k7700::AppPaths& paths = k7700::app_paths();
    const std::wstring root = GetFlashDiscPath();
    ImportSkin(root);
    // A brand's own module pictures stand in icon folders named after it.
    skin().brandName = GlobalInstrument().GetBrandText();
    skin().Load(paths.data_bmp_dir, paths.bmp_dir);
    logo_->Load(&skin().pictures[Skin::kLogo]);
    // An OEM instrument's serial number carries its product's prefix.
    GlobalInstrument().SetOemProductPrefix(GlobalInstrument().GetOemProductPrefix());
    InitTheme(this);
    ApplyColorScheme();
    // The key buttons take their faces from the shared key pictures when
    // they are created: the pictures come first, so that no button keeps a
    // face of an earlier window's set.
    CreateSharedKeyPictures();
    if (kind > 1) {
        SoftKeys::BuildPanel();
    } else {
        btn_windows().Create(this);
        NormalKeyLegend().Attach(&btn_windows());
        NormalKeyLegend().InitEnabled(1);
        LayoutBtnLabels();
    }
    ShowSplash();

    // Power management: the display's turn-off time.
    SystemPowerManagement& power = program_power();
    power = SystemPowerManagement(host_.powerRoot);
    if (power.Init()) {
        power.SetDisplayTurnoffMinutes(GlobalSettings().turnOffDisplayAfter);
        page_devices().power = &power;
        page_facts().powerManagementLoaded = true;
    }
    // The brightness dialog steps the backlight through the same scheme.
    static PowerSchemeBrightness brightness(power);
    set_brightness_service(&brightness);
    clock_ = std::make_unique<ClockBar>();
    clock_->Create(this);
    page_devices().clock = clock_.get();

    // Power events: the power-supply status is polled, and a change comes
    // in as the power-status event.
    powerStatusEvent_ = PBT_APMPOWERSTATUSCHANGE;
    MainLog.Log(-1, L"RegisterPowerNotify no register");
    CreateIndicators();

    // The instrument has no mouse: its cursor is hidden, as a system without
    // one keeps it, until "show cursor" shows it. A desktop's cursor stays.
    if (ExitFlags::MachineIsInstrument) {
        ShowCursor(FALSE);
        --cursorShift_;
    }
    if (GlobalSettings().showCursor) {
        ShowCursor(TRUE);
        ++cursorShift_;
    }
    UpdateWindow();
    // The layout file read once more through the settings store and written
    // back whole, so that every layout value it holds stays in it.
    GlobalConfig().LoadLayout(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    GlobalConfig().SaveGlobals();
    GlobalConfig().SaveSpecSettings();
    ArmShutdownTimer();

    // From here on the data volume's lookups and transfers show their
    // windows: the box while the volume is missing, the progress dialog
    // around each transfer.
    set_data_disc_ui(&ProgramDataDiscWindows());
    // The disc's settings files refused before the window was there.
    for (const std::wstring& refused : GlobalConfig().TakeRefusedImports())
        host_.msgOk(lang::Messages::Error(), refused.c_str());
    for (const std::wstring& refused : std::exchange(skinRefusals_, {}))
        host_.msgOk(lang::Messages::Error(), refused.c_str());
    bool calibration = false;
    if (host_.processDataVolume) {
        calibration = host_.processDataVolume();
    } else if (UseFlashDisc()) {
        VolumeHost volumeHost(this, host_);
        DataVolumeStartup startup(volumeHost, paths.data_dir, build_date());
        calibration = startup.ProcessDataVolume();
    }

    // The boards need about 30 s after the system started.
    uint64_t tick = Ticks();
    g_wakeUpTick = tick;
    SignalSourceHw::SetWakeUpTick(tick);
    if (tick > 29999) {
        MainLog.LogFormat(-1, L"uptime = %u miliseconds - no sleep", static_cast<uint32_t>(tick));
    } else {
        MainLog.LogFormat(-1, L"uptime = %u miliseconds - sleep %u miliseconds", static_cast<uint32_t>(tick),
                          3000u);
        host_.sleep(3000);
    }
    g_wakeUpTick = 0;
    SignalSourceHw::SetWakeUpTick(0);

    // The data volume tells a PC program which instrument this is.
    if (const std::wstring volume = GetFlashDiscPath(); !volume.empty())
        GlobalInstrument().WriteInfoFile(volume, kind);

    GlobalConfig().Load(true);
    Instrument& instrument = GlobalInstrument();
    Instrument::SignalSourcePlaces places;
    places.settingsFile = paths.settings_file;
    places.recordsFolder = paths.recorder_dir;
    places.commandLineRecord = CommandLineRecordPath();
    places.record = GlobalSettings().record;
    places.boardsFound = instrument.HasBoards();
    // A stored signal of the settings that cannot be played is said, as
    // when it is chosen in the list.
    for (const std::wstring& unplayable : instrument.LoadSignalSources(places))
        host_.msgOk(lang::Messages::Error(), unplayable.c_str());
    MainLog.LogFormat(-1, L"Signal source: %s (%u module(s), %hs)", instrument.GetSourceName().c_str(),
                      instrument.GetModulCount(), instrument.HasBoards() ? "boards found" : "no board");
    instrument.InitChannelsCnt(4, 4);
    // The module letters and channel names follow the instrument as its
    // sources made it.
    ApplyFormatSettings();
    instrument.ResetTriggers();

    const int used = host_.discUsedPercent();
    if (used > 80) {
        CString text;
        text.Format(lang::Messages::FullDisk().c_str(), used);
        host_.msgOk(text, CString());
    }
    const unsigned cores = host_.processorCount();
    if (cores == 1) {
        CString text;
        text.Format(L"Warning (%d core)", 1);
        host_.msgOk(text, CString());
    }
    const std::wstring due = host_.calibrationDue();
    if (!due.empty())
        host_.msgOk(due.c_str(), CString());

    if (calibration) {
        OpenModule(MODUL_CALIB, CString());
    } else {
        const StartModule start = ParseStartModule(GlobalSettings().open);
        OpenModule(start.type, start.argument.c_str());
    }
    ArmShutdownTimer();
    splash_->Destroy();
    Invalidate();
    return FALSE;
}

// The start-up picture of the edition that has one, on a panel layout's
// screen: drawn by OnPaint over the page area while the start-up waits.
void CKR7Dlg::ShowSplash()
{
    if (layout_metrics().layoutType <= 1 || GlobalInstrument().GetBrand() != 3)
        return;
    MainLog.Log(-1, L"KR7Dlg: Loading splash...");
    const std::wstring path = k7700::join_path(k7700::app_paths().bmp_dir, L"StartScreenKelmarh.png");
    if (FAILED(splash_->Load(path.c_str())) || splash_->IsNull()) {
        splash_->Destroy();
        MainLog.Log(-1, L"KR7Dlg: Splash not loaded.");
        return;
    }
    MainLog.Log(-1, L"KR7Dlg: Showing splash...");
    Invalidate();
    UpdateWindow();
    host_.sleep(kSplashMs);
}

const CImage* CKR7Dlg::Splash() const
{
    return splash_->IsNull() ? nullptr : splash_.get();
}

void CKR7Dlg::ImportSkin(const std::wstring& root)
{
    utils::ImportSkinFolder(root, k7700::join_path(k7700::app_paths().data_dir, L"Bmp"), &skinRefusals_);
}

CWnd* CKR7Dlg::ClockWindow() const
{
    return clock_.get();
}

CWnd* CKR7Dlg::GaugeWindow() const
{
    return gauge_.get();
}

void CKR7Dlg::CreateIndicators()
{
    BatteryChecker::Hooks hooks;
    const std::string root = host_.powerRoot;
    hooks.readStatus = [root] { return sys::GetSystemPowerStatus(root); };
    hooks.postShutdown = [this] { PostMessage(WM_SHUTDOWN_REQUEST, 1, 0); };
    // The checker's boxes: OK alone, or Continue and Stop Meas, whose answer
    // (Stop Meas) is the checker's cancel.
    static_assert(BatteryChecker::kBoxStop == msgbtn::Ok);
    static_assert(BatteryChecker::kBoxAsk == (msgbtn::Continue | msgbtn::StopMeas));
    static_assert(BatteryChecker::kResultCancel == msgbtn::StopMeas);
    hooks.messageBox = [this](const std::wstring& text, uint32_t buttons) -> int32_t {
        if (buttons == BatteryChecker::kBoxStop) {
            host_.msgOk(text.c_str(), CString());
            return 0;
        }
        CMsgDlg box(CString(text.c_str()), buttons, 0, CString());
        return static_cast<int32_t>(box.DoModal());
    };
    hooks.blinkTimer = [this](bool on) {
        if (!gauge_ || !gauge_->m_hWnd)
            return;
        if (on)
            gauge_->SetTimer(BatteryChecker::kBlinkTimer, BatteryChecker::kBlinkMs);
        else
            gauge_->KillTimer(BatteryChecker::kBlinkTimer);
    };
    hooks.repaint = [this] {
        if (!gauge_ || !gauge_->m_hWnd)
            return;
        // Without a battery (a PC, or an instrument on mains only) the
        // gauge has nothing to show, and an empty box would say nothing:
        // it is not drawn. The status display shows the raw power status
        // with or without one.
        const bool shown = battery_ && (battery_->IsPresent() || GlobalSettings().batteryShowStatus);
        gauge_->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        gauge_->Redraw();
    };
    battery_ = std::make_unique<BatteryChecker>(hooks);
    page_devices().battery = battery_.get();

    RECT clock{0, 0, 0, 0};
    if (clock_ && clock_->m_hWnd) {
        clock_->GetWindowRect(&clock);
        ScreenToClient(&clock);
    }
    // At the right end of the page's status row (in the panel layouts left
    // of the clock, which stands there too); right above the clock only
    // while the row has not been measured.
    RECT gauge{clock.left + 2, clock.top - 2 - BatteryGauge::kHeight, clock.left + 2 + BatteryGauge::kWidth,
               clock.top - 2};
    const RECT indicators = layout_metrics().GetIndicatorsRect();
    if (indicators.right > indicators.left) {
        const int top = (indicators.top + indicators.bottom - BatteryGauge::kHeight) / 2;
        gauge =
            RECT{indicators.right - BatteryGauge::kWidth, top, indicators.right, top + BatteryGauge::kHeight};
    }
    gauge_ = std::make_unique<BatteryGauge>(*battery_);
    gauge_->Create(this, gauge, 0);
    // Over whatever else shares the corner.
    gauge_->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    battery_->Create(host_.batteryLevelsFile);
    lastPower_ = battery_->LastStatus();
    powerKnown_ = true;
    SetTimer(kTimerPowerPoll, host_.powerPollMs);

    // The PC-connection mark, the picture "computer" right beside the gauge
    // and bottom-aligned with it, shown while a PC holds the instrument over
    // USB.
    pcIndicator_ = std::make_unique<PcIndicator>();
    pcIndicator_->Load(k7700::app_paths().bmp_dir);
    const SIZE mark = pcIndicator_->Size();
    const RECT pc{gauge.left - mark.cx, gauge.bottom - mark.cy, gauge.left, gauge.bottom};
    pcIndicator_->CreateMark(this, pc);
}

void CKR7Dlg::ApplyTouchSetting()
{
    if (layout_metrics().layoutType < 2 || !mouseTrap_ || !mouseTrap_->m_hWnd)
        return;
    if (GlobalSettings().enableTouchscreen) {
        if (CWnd::GetCapture() == mouseTrap_.get())
            ReleaseCapture();
    } else {
        mouseTrap_->SetCapture();
    }
}

void CKR7Dlg::LogFunctionKey()
{
    static const std::array<std::pair<int, const wchar_t*>, 20> kKeys{{
        {VK_F1, L"F1 pressed"},        {VK_F2, L"F2 pressed"},          {VK_F3, L"F3 pressed"},
        {VK_F4, L"F4 pressed"},        {VK_F5, L"F5 pressed"},          {VK_F6, L"F6 pressed"},
        {VK_F7, L"F7 pressed"},        {VK_F8, L"F8 pressed"},          {VK_F9, L"F9 pressed"},
        {VK_F10, L"F10 pressed"},      {VK_F11, L"F11 pressed"},        {VK_UP, L"Up pressed"},
        {VK_DOWN, L"Down pressed"},    {VK_LEFT, L"Left pressed"},      {VK_RIGHT, L"Right pressed"},
        {VK_RETURN, L"Enter pressed"}, {VK_ESCAPE, L"Escape pressed"},  {VK_TAB, L"Tab pressed"},
        {VK_HOME, L"Home pressed"},    {VK_BACK, L"Backspace pressed"},
    }};
    for (const auto& [vk, text] : kKeys)
        if (GetAsyncKeyState(vk) < 0)
            MainLog.Log(-1, text);
}

// ------------------------------------------------------------ painting

BOOL CKR7Dlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CKR7Dlg::OnPaint()
{
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc.FillRect(&r, theme().Brush(16));
    const LayoutMetrics& lm = layout_metrics();
    if (lm.layoutType >= 2 && lm.topMargin > 0 && !logo_->IsEmpty()) {
        const SIZE size = logo_->GetSize();
        const int left = (r.right - r.left - size.cx) / 2;
        logo_->Draw(&dc, RECT{left, 0, left + size.cx, size.cy});
    }
    if (!splash_->IsNull())
        splash_->BitBlt(dc.m_hDC, lm.pageRect.left, lm.pageRect.top, SRCCOPY);
}

void CKR7Dlg::OnDestroy()
{
    MainLog.Log(-1, L"OnDestroy");
    for (; cursorShift_ < 0; ++cursorShift_)
        ShowCursor(TRUE);
    for (; cursorShift_ > 0; --cursorShift_)
        ShowCursor(FALSE);
    // The key buttons are this window's children: they go with it, so that
    // a main window made later builds its own.
    SoftKeys::DestroyPanel();
    btn_windows().DestroyWindows();
    CWnd::OnDestroy();
}

// --------------------------------------------------------------- pages

void CKR7Dlg::DestroyPages(bool cleanupPage)
{
    if (launcher_) {
        launcher_->DestroyWindow();
        launcher_.reset();
    }
    if (page_) {
        if (cleanupPage)
            page_->Cleanup(false);
        page_->DestroyWindow();
        page_.reset();
    }
}

void CKR7Dlg::OpenModule(int32_t type, const CString& argument)
{
    if (shutdownArmed_)
        KillShutdownTimers();
    DestroyPages(true);
    SetCurrentModulType(type);
    modulName_ = nullptr;
    const ModulInfo* info = ModulInfoOf(type);
    if (info != nullptr && info->logText != nullptr && HasModulPage(type)) {
        MainLog.Log(-1, info->logText);
        page_ = page_factories()[type](info->takesArgument ? argument : CString());
        if (page_ && page_->Create(this)) {
            modulName_ = &info->displayName();
        } else {
            MainLog.LogFormat(-1, L"The page of %s could not be created", info->key);
            page_.reset();
            OpenMainScreen();
        }
    } else {
        if (info != nullptr && info->logText != nullptr)
            MainLog.LogFormat(-1, L"The module \"%s\" is not available in this program", info->key);
        OpenMainScreen();
    }
    Invalidate();
    if (page_)
        page_->OnOpened();
    Invalidate();
}

void CKR7Dlg::OpenMainScreen()
{
    DestroyPages(false);
    MainLog.Log(-1, L"opening main screen");
    modulName_ = nullptr;
    if (!HasModulPage(MODUL_MAIN)) {
        MainLog.Log(-1, L"No launcher page in this program");
        return;
    }
    launcher_ = page_factories()[MODUL_MAIN](CString());
    if (!launcher_ || !launcher_->Create(this)) {
        launcher_.reset();
        return;
    }
    launcher_->OnOpened();
}

// ------------------------------------------------- timers, power, shutdown

void CKR7Dlg::ArmShutdownTimer()
{
    MainLog.Log(-1, L"Set Timer Shutdown 1");
    shutdownArmed_ = true;
    SetTimer(kTimerShutdown, host_.idleMs);
    countDown_ = kCountDownSeconds;
}

bool CKR7Dlg::KillShutdownTimers()
{
    MainLog.Log(-1, L"Timer Shutdown killed");
    KillTimer(kTimerShutdown);
    KillTimer(kTimerCountDown);
    shutdownArmed_ = false;
    if (countDownNotice_) {
        countDownNotice_.reset();
        return true;
    }
    return false;
}

void CKR7Dlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kTimerShutdown: {
        MainLog.Log(-1, L"Timer shutdown 1 elapsed");
        KillTimer(kTimerShutdown);
        countDownNotice_ = std::make_unique<CNotifyWnd>(lang::Messages::AutoPowerOff().c_str(), false, false);
        countDownNotice_->SetSecondText(SecondsText(countDown_));
        SetTimer(kTimerCountDown, 1000);
        return;
    }
    case kTimerCountDown: {
        --countDown_;
        if (countDown_ > 0) {
            if (countDownNotice_)
                countDownNotice_->SetSecondText(SecondsText(countDown_));
            return;
        }
        MainLog.Log(-1, L"Timer shutdown 2 elapsed");
        KillTimer(kTimerCountDown);
        countDownNotice_.reset();
        PostMessage(WM_AUTOSHUTDOWN, 0, 0);
        return;
    }
    case kTimerShutdownGuard:
        MainLog.Log(-1, L"Shutdown timeout");
        KillTimer(kTimerShutdownGuard);
        ShutdownNow();
        return;
    case kTimerUsbManager:
        if (usb_)
            usb_->Tick();
        return;
    case kTimerEject:
        MainLog.Log(-1, L"Timer Eject Flash");
        if (usb_ && usbKeysAvailable_)
            usb_->RegisterCmd(4, 1);
        KillTimer(kTimerEject);
        return;
    case kTimerPowerPoll:
        PollPowerStatus();
        return;
    default:
        CWnd::OnTimer(id);
    }
}

void CKR7Dlg::PollPowerStatus()
{
    const sys::SystemPowerStatus now = sys::GetSystemPowerStatus(host_.powerRoot);
    const bool changed = !powerKnown_ || now.acLineStatus != lastPower_.acLineStatus ||
                         now.batteryFlag != lastPower_.batteryFlag ||
                         now.batteryLifePercent != lastPower_.batteryLifePercent;
    lastPower_ = now;
    powerKnown_ = true;
    if (changed)
        SendMessage(WM_POWERBROADCAST, powerStatusEvent_, 0);
}

void CKR7Dlg::OnPowerEvent(WPARAM event)
{
    if (event == powerStatusEvent_) {
        if (battery_)
            battery_->Refresh();
    } else if (event == PBT_APMRESUMESUSPEND) {
        g_wakeUpTick = Ticks();
        SignalSourceHw::SetWakeUpTick(g_wakeUpTick);
        MainLog.Log(-1, L"waking from stand by...");
    } else if (event == PBT_APMSUSPEND) {
        MainLog.Log(-1, L"going to stand by...");
    }
}

void CKR7Dlg::ShutdownNow()
{
    shuttingDown_ = true;
    ExitFlags::ShutdownTaken = true;
    // Powering off, the system ends the session and the window with it.
    if (SystemShutdown(false))
        return;
    // The machine stays on (not the instrument, the power-off blocked or
    // refused): the program ends rather than leave a window without a page.
    if (m_hWnd)
        PostMessage(WM_CLOSE, 0, 0);
}

BOOL CKR7Dlg::OnQueryEndSession()
{
    MainLog.Log(-1, L"OnQueryEndSession");
    if (cleanedUp_) {
        MainLog.Log(-1, L"OnQueryEndSession: cleaned");
        return TRUE;
    }
    if (shuttingDown_) {
        MainLog.Log(-1, L"OnQueryEndSession: shutingDown");
        return TRUE;
    }
    if (questionOpen_) {
        MainLog.Log(-1, L"OnQueryEndSession: shutdown_dlg_opened");
    } else {
        MainLog.Log(-1, L"OnQueryEndSession: shutdown_dlg_opening");
        questionOpen_ = true;
        PostMessage(WM_POWER_OFF_QUESTION, 0, 0);
    }
    return FALSE;
}

void CKR7Dlg::OnPowerOffQuestion()
{
    if (page_ && page_->IsMeasuring()) {
        questionOpen_ = false;
        return;
    }
    host_.sleep(1000);
    MainLog.Log(-1, L"Power Off Question");
    if (host_.askYesNo(lang::Messages::PowerOffQuestion().c_str())) {
        MainLog.Log(-1, L"Power Off Question: answered yes");
        PostMessage(WM_CLOSE, 0, 0);
    } else {
        MainLog.Log(-1, L"Power Off Question: answered no");
        questionOpen_ = false;
    }
}

void CKR7Dlg::Cleanup()
{
    if (cleanedUp_)
        return;
    MainLog.Log(-1, L"Cleanup");
    KillTimer(kTimerShutdown);
    KillTimer(kTimerCountDown);
    countDownNotice_.reset();
    if (page_)
        page_->Cleanup(true);
    DestroyPages(false);
    MainLog.Log(-1, L"Saving cfg");
    // The window is closing (the machine may be powering off): a settings
    // file that cannot be written is logged, not asked about.
    GlobalConfig().SetSaveFailureReports(false);
    GlobalConfig().Save();
    GlobalConfig().SetSaveFailureReports(true);
    MainLog.Log(-1, L"Cleanup done");
    cleanedUp_ = true;
}

LRESULT CKR7Dlg::HandleClose()
{
    MainLog.Log(-1, L"WM_CLOSE");
    if (page_ && page_->IsMeasuring()) {
        // The instrument is not closed during a measurement; the page's
        // status row says why nothing happens.
        ShowStatusText(CString(lang::DeviceMsg::MeasNotComplet()));
        return 0;
    }
    Cleanup();
    if (ContinueModal())
        EndModalLoop(IDOK);
    DestroyWindow();
    return 0;
}

// ------------------------------------------------------------------ keys

BOOL CKR7Dlg::PreTranslateMessage(MSG* msg)
{
    const UINT message = msg->message;
    const UINT vk = static_cast<UINT>(msg->wParam);
    const bool usbKey = vk >= VK_F13 && vk <= VK_F24;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        if (usbKey) {
            MainLog.LogFormat(-1, L"USB Manager: received keydown F%d (code = %d)",
                              static_cast<int>(vk) - 111, static_cast<int>(vk) - 123);
            return TRUE;
        }
        if (vk != VK_RETURN && vk != VK_ESCAPE && is_edit_window(msg->hwnd))
            return FALSE;
        // A dialog's modal loop keeps its keys; a modal page is the current
        // page and gets them below.
        if (modal_dialog_running(this))
            return FALSE;
        if (shutdownArmed_ && vk != VK_CAPITAL && vk != VK_NUMLOCK && vk != VK_SCROLL) {
            if (KillShutdownTimers())
                return TRUE;
        }
        if (Screen* screen = CurrentScreen())
            screen->HandleKey(vk, msg->lParam);
        return TRUE;
    }
    if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        if (modal_dialog_running(this) && !usbKey)
            return FALSE;
        if (usbKey) {
            MainLog.LogFormat(-1, L"USB Manager: received keyup F%d (code = %d)", static_cast<int>(vk) - 111,
                              static_cast<int>(vk) - 123);
            OnUsbKeyUp(static_cast<int>(vk) - 123);
        }
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CKR7Dlg::OnUsbKeyUp(int code)
{
    if (code >= 1 && code <= 7) {
        if (usb_)
            usb_->Confirm(code);
        return;
    }
    if (code == 8) {
        usbConnected_ = true;
        if (pcIndicator_ && pcIndicator_->m_hWnd) {
            pcIndicator_->ShowWindow(SW_SHOW);
            pcIndicator_->Redraw();
        }
        MainLog.Log(-1, L"USB Manager: usb connected");
        if (usb_)
            usb_->ConfirmIfExpected(4);
        const std::wstring root = k7700::find_data_disc();
        if (root.empty()) {
            MainLog.Log(-1, L"KR7_DISC not found");
            if (usb_ && usbKeysAvailable_)
                usb_->RegisterCmd(3, 2);
        } else if (launcher_ && !page_ && launcher_->HasFocus()) {
            // Only on the launcher, with the focus on it: a module page may
            // have files open on the volume, and so may a window over the
            // launcher; there it stays mounted.
            EjectDataVolume(root);
        }
        return;
    }
    if (code == 9) {
        usbConnected_ = false;
        if (pcIndicator_ && pcIndicator_->m_hWnd)
            pcIndicator_->ShowWindow(SW_HIDE);
        MainLog.Log(-1, L"USB Manager: usb disconnected");
        if (usb_)
            usb_->ConfirmIfExpected(4);
        if (usb_ && usbKeysAvailable_)
            usb_->RegisterCmd(3, 1);
    }
}

void CKR7Dlg::EjectDataVolume(const std::wstring& root)
{
    if (!device_control().EjectVolume(root)) {
        MainLog.Log(-1, L"KR7_DISC not ejected");
        SetTimer(kTimerEject, 2000);
        return;
    }
    MainLog.Log(-1, L"KR7_DISC ejected");
    if (usb_ && usbKeysAvailable_)
        usb_->RegisterCmd(3, 2);
    if (!k7700::find_data_disc().empty())
        return;
    // The PC holds the volume now: the window waits until it is back.
    BlockingWnd box(CString(lang::Messages::ConnectedToPC().c_str()), 0);
    box.DoModal();
}

void CKR7Dlg::SaveScreenPicture()
{
    const int target = GlobalSettings().screenshotOnBattery;
    if (target != 1 && target != 2)
        return;
    if (Screen* screen = CurrentScreen())
        screen->BeforeScreenshot();
    MainLog.Log(-1, L"PrintScreen: Start begin");
    MainLog.Log(-1, L"PrintScreen error: NOT IMPLEMENTED for thid version");
}

// -------------------------------------------------------------- messages

LRESULT CKR7Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SWITCH_SCREEN:
        if (lParam != 0 || (!launcher_ && wParam != 1))
            OpenModule(static_cast<int32_t>(lParam), CString());
        else
            PostMessage(WM_CLOSE, 0, 0);
        return 0;
    case WM_MEAS_STOPPED:
        if (page_) {
            if (auto* modul = dynamic_cast<Screen*>(page_.get()))
                modul->SendMessage(WM_MEAS_STOPPED, wParam, lParam);
        }
        return 0;
    case WM_SHUTDOWN_REQUEST:
        if (wParam == 1) {
            batteryNotice_ = std::make_unique<CNotifyWnd>(lang::Messages::BatteryLow().c_str(), false, false);
            PostMessage(WM_AUTOSHUTDOWN, 0, 0);
        }
        return 0;
    case WM_POWER_OFF_QUESTION:
        OnPowerOffQuestion();
        return 0;
    case WM_AUTOSHUTDOWN:
        MainLog.Log(-1, L"WM_AUTOSHUTDOWN");
        SetTimer(kTimerShutdownGuard, 60000);
        Cleanup();
        KillTimer(kTimerShutdownGuard);
        ShutdownNow();
        return 0;
    case WM_USB_MANAGER_TICKS:
        if (wParam == 0) {
            if (SetTimer(kTimerUsbManager, UsbManager::kTickMs) == 0)
                MainLog.LogWinError(L"WM_USB_MANAGER settimer error");
        } else if (wParam == 1) {
            KillTimer(kTimerUsbManager);
        }
        break;
    case WM_REFRESH_KEYS:
        if (Screen* screen = CurrentScreen())
            screen->RefreshKeys();
        break;
    case WM_SET_KEY_CONTEXT:
        if (Screen* screen = CurrentScreen())
            screen->SetKeyContext(static_cast<int>(wParam));
        break;
    case WM_TOUCH_SETTING:
        ApplyTouchSetting();
        break;
    case WM_LEAVE_IF_IDLE:
        if (Screen* screen = CurrentScreen())
            screen->LeaveIfIdle();
        break;
    case WM_SAVE_PICTURE:
        SaveScreenPicture();
        break;
    case WM_CLOSE:
        return HandleClose();
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        MainLog.LogFormat(-1, L"WM_ENDSESSION wParam=%d lParam=%x ", static_cast<int>(wParam),
                          static_cast<unsigned>(lParam));
        if (wParam == 1)
            Cleanup();
        break;
    case WM_POWERBROADCAST:
        OnPowerEvent(wParam);
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ the program

bool PowerManagementLoaded()
{
    return program_power().IsLoaded();
}

void SetDisplayTurnoffMinutes(int32_t minutes)
{
    program_power().SetDisplayTurnoffMinutes(minutes);
}

void ShowStartupError(const std::wstring& text, const std::wstring& caption)
{
    std::fprintf(stderr, "kr7: %s\n", sys::wide_to_utf8(text).c_str());
    if (!has_display())
        return;
    int argc = 1;
    char name[] = "kr7";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    QMessageBox::critical(nullptr, QString::fromStdWString(caption), QString::fromStdWString(text));
}

namespace
{

class FirstFrameExit : public QObject
{
  public:
    explicit FirstFrameExit(CKR7Dlg* dialog) : dialog_(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!armed_ && event->type() == QEvent::Paint && dialog_->Launcher() != nullptr) {
            armed_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("first frame\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    CKR7Dlg* dialog_;
    bool armed_ = false;
};

// While the application object is made, Qt's fatal message means its
// platform could not start (DISPLAY names an X server that cannot be
// reached, say): the program ends as without a display, with its line and
// exit code, instead of in Qt's abort.
QtMessageHandler previousHandler = nullptr;

void NoPlatformHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler != nullptr)
            previousHandler(type, context, message);
        return;
    }
    MainLog.LogFormat(-1, L"No display: the instrument window cannot open (%s)",
                      message.toStdWString().c_str());
    std::fprintf(stderr, "kr7: no display to open the instrument window on (%s)\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
}

} // namespace

bool RunMainDialog(int argc, char** argv)
{
    if (!has_display()) {
        MainLog.Log(-1, L"No display: the instrument window cannot open");
        std::fprintf(stderr, "kr7: no display to open the instrument window on (set DISPLAY, or "
                             "QT_QPA_PLATFORM=offscreen)\n");
        return false;
    }
    previousHandler = qInstallMessageHandler(NoPlatformHandler);
    QApplication qapp(argc, argv);
    qInstallMessageHandler(previousHandler);
    kr7_restore_numeric_locale();
    CWinApp app(L"KR7");
    {
        MainDialogHost host;
        if (const char* idle = std::getenv("KR7_IDLE_MS"); idle && *idle && !ExitFlags::MachineIsInstrument) {
            char* end = nullptr;
            const unsigned long ms = std::strtoul(idle, &end, 10);
            if (*end == '\0' && ms > 0 && ms <= CKR7Dlg::kShutdownMs)
                host.idleMs = static_cast<uint32_t>(ms);
        }
        CKR7Dlg dialog(host);
        // The session manager asks before the session ends: the instrument
        // answers as to a system shutdown.
        QObject::connect(&qapp, &QGuiApplication::commitDataRequest, [&dialog](QSessionManager& manager) {
            if (dialog.m_hWnd && !dialog.SendMessage(WM_QUERYENDSESSION, 0, 0))
                manager.cancel();
        });
        QObject::connect(&qapp, &QGuiApplication::aboutToQuit, [&dialog] {
            if (dialog.m_hWnd)
                dialog.SendMessage(WM_ENDSESSION, 1, 0);
        });
        // For the start-up benchmark: with KR7_EXIT_AT_FIRST_FRAME=1 the
        // program prints "first frame" and ends as soon as the first frame
        // with the launcher in it has been painted (the timer runs after
        // every window of that frame has had its paint event).
        std::unique_ptr<FirstFrameExit> firstFrame;
        if (const char* exit = std::getenv("KR7_EXIT_AT_FIRST_FRAME"); exit && std::strcmp(exit, "1") == 0) {
            firstFrame = std::make_unique<FirstFrameExit>(&dialog);
            qapp.installEventFilter(firstFrame.get());
        }
        dialog.DoModal();
    }
    app.m_pMainWnd = nullptr;
    return true;
}
