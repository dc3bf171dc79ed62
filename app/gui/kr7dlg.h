#pragma once
// The instrument window: the program's one top-level window. It covers the
// screen the layout file describes and hosts exactly one page at a time (the
// launcher or the page of one module), the clock, the function-key strip,
// the battery gauge and the pop-up notices. It routes every key to the
// current page, switches pages when a page asks for it, powers the
// instrument off after five untouched minutes or on a low battery, and
// cleans up once, whichever way the program ends. Where the machine is not
// the instrument (or the power-off is blocked) the same events end the
// program instead, and the machine stays on.
//
// What reaches outside the process (the clock, sleeping, the power-supply
// folders, message boxes, the data volume) comes through MainDialogHost, so
// tests drive it with fakes; the shutdown itself goes through the system
// control of platform/sys.

#include "app/modultable.h"
#include "device/links/usbmanager.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "platform/sys/powerstatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BatteryChecker;
class BatteryGauge;
class CImage;
class Picture;
class PcIndicator;
class CNotifyWnd;
class Screen;
class UsbCommandPort;

// Messages of the main window (besides those of the page base).
constexpr UINT WM_MEAS_STOPPED = 0x8008;
constexpr UINT WM_SHUTDOWN_REQUEST = 0x8012;
constexpr UINT WM_POWER_OFF_QUESTION = 0x8014;
constexpr UINT WM_AUTOSHUTDOWN = 0x801A;
constexpr UINT WM_USB_MANAGER_TICKS = 0x801D;
constexpr UINT WM_TOUCH_SETTING = 0x8021;

// The power-broadcast message and its events, as the power-status poll
// delivers them.
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr WPARAM PBT_APMSUSPEND = 4;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr WPARAM PBT_APMPOWERSTATUSCHANGE = 10;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_ENDSESSION = 0x0016;

// A page made for a module; the argument is the start argument (empty for
// modules that take none).
using PageFactory = std::function<std::unique_ptr<Screen>(const CString& argument)>;
// The page of a module type (0: the launcher). Types without a factory open
// the launcher. Installed by the program before the window opens.
void InstallModulPage(int32_t type, PageFactory factory);
// Removes every installed page (tests).
void ClearModulPages();
bool HasModulPage(int32_t type);

struct MainDialogHost {
    // Milliseconds since the system started; default: the boot clock.
    std::function<uint64_t()> tickCount;
    // Waits; default: the thread sleeps.
    std::function<void(uint32_t ms)> sleep;
    // The power-supply class folder's root (fixture trees in tests).
    std::string powerRoot = sys::kSysClassRoot;
    // The battery thresholds' file ("BATTERY LEVELS"); default: the layout
    // file.
    std::wstring batteryLevelsFile;
    // An OK box; default: the program's message box.
    std::function<void(const CString& text, const CString& detail)> msgOk;
    // A Yes/No question; true for Yes. Default: the program's message box.
    std::function<bool(const CString& text)> askYesNo;
    // The percentage of the work folder's volume in use; default: statvfs.
    std::function<int()> discUsedPercent;
    // The processors of the machine; default: the system's count.
    std::function<unsigned()> processorCount;
    // The start-up work on the data volume; true when the calibration
    // marker lies on it. Default: the real work when "use flash" is on.
    std::function<bool()> processDataVolume;
    // The calibration-due text; default: the program's calibration check.
    std::function<std::wstring()> calibrationDue;
    // Whether a local user account of that name exists; default: the
    // password database (EnumerateUserAccounts).
    std::function<bool(const std::wstring& name)> userAccountExists;
    // The layout file; default: "layout.cfg" beside the settings file.
    std::wstring layoutFile;
    // Period of the power-status poll.
    uint32_t powerPollMs = 5000;
    // Untouched time after the start before the auto power-off count-down
    // (five minutes; a desktop's process tests shorten it, see
    // RunMainDialog).
    uint32_t idleMs = 300000;
    // The key board's commands travel as presses of the lock keys: their
    // toggle state, and presses sent in one go (the number sent). Without
    // `sendKeys` (the default: this system gives the program no synthetic
    // key input) no command is sent, so the USB manager never has work to
    // wait for.
    std::function<bool(uint16_t virtualKey)> lockState;
    std::function<uint32_t(const std::vector<UsbKeyHost::KeyInput>& keys)> sendKeys;
};

class CKR7Dlg : public CWnd
{
  public:
    // Timer ids of the window.
    static constexpr UINT_PTR kTimerShutdown = 1;
    static constexpr UINT_PTR kTimerCountDown = 2;
    static constexpr UINT_PTR kTimerShutdownGuard = 5;
    static constexpr UINT_PTR kTimerUsbManager = 6;
    static constexpr UINT_PTR kTimerEject = 7;
    static constexpr UINT_PTR kTimerPowerPoll = 8;
    static constexpr UINT kShutdownMs = 300000;
    // How long the start-up picture of the edition that has one stays.
    static constexpr uint32_t kSplashMs = 2000;
    static constexpr int kCountDownSeconds = 10;

    explicit CKR7Dlg(MainDialogHost host = {});
    ~CKR7Dlg() override;

    // Creates the window and runs the start-up (OnInitDialog); false when
    // the window could not be made.
    bool CreateMain();
    // CreateMain, then the window's modal loop until it closes.
    int DoModal();
    // The start-up sequence, ending with the first page open.
    BOOL OnInitDialog();
    // Runs once, whichever way the program ends.
    void Cleanup();

    // ---- pages
    void OpenModule(int32_t type, const CString& argument);
    void OpenMainScreen();
    Screen* Launcher() const { return launcher_.get(); }
    Screen* Page() const { return page_.get(); }
    // The page shown: the module page, else the launcher.
    Screen* Shown() const { return page_ ? page_.get() : launcher_.get(); }
    // The status indicators: the clock and the battery gauge.
    CWnd* ClockWindow() const;
    CWnd* GaugeWindow() const;
    // The display name of the open module; null on the launcher.
    const std::wstring* ModulName() const { return modulName_; }
    // The skin's logo, drawn centred at the top of a panel layout's top
    // band; empty when the skin has none.
    const Picture& Logo() const { return *logo_; }
    // The start-up picture while the start-up shows it; null otherwise.
    const CImage* Splash() const;

    // ---- timers and power
    bool KillShutdownTimers();
    void ShutdownNow();
    BOOL OnQueryEndSession();
    void OnPowerOffQuestion();
    bool IsShutdownArmed() const { return shutdownArmed_; }
    int CountDownSeconds() const { return countDown_; }
    CNotifyWnd* CountDownNotice() const { return countDownNotice_.get(); }
    CNotifyWnd* BatteryNotice() const { return batteryNotice_.get(); }
    bool IsCleanedUp() const { return cleanedUp_; }
    bool IsShuttingDown() const { return shuttingDown_; }
    BatteryChecker* Battery() const { return battery_.get(); }
    // Reads the power status now and reports a change as a power event.
    void PollPowerStatus();
    // The tick count the hardware waits after (0 outside the start-up wait
    // and before a resume).
    static uint64_t WakeUpTick();

    // ---- keys
    BOOL PreTranslateMessage(MSG* msg) override;
    void LogFunctionKey();
    bool IsUsbConnected() const { return usbConnected_; }
    // The PC-connection mark beside the battery gauge.
    PcIndicator* ConnectionMark() const { return pcIndicator_.get(); }

    void OnTimer(UINT_PTR id) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnDestroy() override;

  private:
    void DestroyPages(bool cleanupPage);
    void ArmShutdownTimer();
    void ApplyTouchSetting();
    void ImportSkin(const std::wstring& root);
    void ShowSplash();
    void CreateIndicators();
    void OnUsbKeyUp(int code);
    // Ejects the data volume at `root` for the PC that was connected.
    void EjectDataVolume(const std::wstring& root);
    void SaveScreenPicture();
    void OnPowerEvent(WPARAM event);
    LRESULT HandleClose();
    uint64_t Ticks() const;

    MainDialogHost host_;
    std::unique_ptr<CNotifyWnd> batteryNotice_;
    std::unique_ptr<CNotifyWnd> countDownNotice_;
    std::unique_ptr<Screen> launcher_;
    std::unique_ptr<Screen> page_;
    const std::wstring* modulName_ = nullptr;
    std::unique_ptr<PcIndicator> pcIndicator_;
    std::unique_ptr<CWnd> mouseTrap_;
    std::unique_ptr<BatteryGauge> gauge_;
    std::unique_ptr<BatteryChecker> battery_;
    std::unique_ptr<UsbKeyHost> usbHost_;
    std::unique_ptr<UsbManager> usb_;
    std::unique_ptr<UsbCommandPort> usbPort_; // the USB manager as the long-process dialog uses it
    std::unique_ptr<class ClockBar> clock_;
    std::unique_ptr<Picture> logo_;
    std::unique_ptr<CImage> splash_; // filled only while the start-up shows it
    sys::SystemPowerStatus lastPower_;
    std::vector<std::wstring> skinRefusals_; // said in boxes once the window is there
    bool powerKnown_ = false;
    bool questionOpen_ = false;
    bool cleanedUp_ = false;
    bool shuttingDown_ = false;
    bool shutdownArmed_ = false;
    bool usbConnected_ = false;
    bool usbKeysAvailable_ = false;
    int countDown_ = kCountDownSeconds;
    WPARAM powerStatusEvent_ = PBT_APMPOWERSTATUSCHANGE;
    // What this window added to the mouse cursor's display count, taken
    // back when it is destroyed.
    int cursorShift_ = 0;
};

// The running main window; null when none.
CKR7Dlg* MainDialog();

// The instrument's power scheme, loaded by the main window's start-up; the
// update hand-off after the window has closed uses it too.
bool PowerManagementLoaded();
void SetDisplayTurnoffMinutes(int32_t minutes);

// A start-up error without a main window (a second instance): a message
// box where there is a display, else standard error.
void ShowStartupError(const std::wstring& text, const std::wstring& caption);

// The program's interactive run: the main window, modally, until it
// closes. Returns false (and says why on standard error) when the program
// has no display to open a window on. On a machine that is not the
// instrument, $KR7_IDLE_MS (milliseconds) shortens the untouched time before
// the auto power-off count-down, for tests of the whole program; the
// instrument ignores it.
bool RunMainDialog(int argc, char** argv);
