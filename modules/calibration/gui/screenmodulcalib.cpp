/*
 * Runs the calibration measurement, for a user at the keys or for a station on a serial link. Both
 * ways pass through StartMeas, which creates the engine; it starts the engine for a user, while a
 * station run gets a KpThread from TryConnect. Timer ticks carry the rest: one timer repeats the
 * opening of the port, and MeasTick copies settings and results out of the engine, refreshes the
 * window and notices the end. OnMeasStopped then takes the run apart; until it does, the engine
 * pointer stays set and the page counts as measuring.
 */
#include "modules/calibration/gui/screenmodulcalib.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "app/iniconfig.h"

#include "core/base/units.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/links/commdev.h"
#include "files/datadisc.h"
#include "modules/calibration/gui/calibdialog.h"
#include "modules/calibration/gui/kpwnd.h"
#include "modules/calibration/gui/testscreen.h"
#include "modules/calibration/kpengine.h"
#include "modules/calibration/kpthread.h"
#include "modules/calibration/kpview.h"
#include "platform/gui/msgloop.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

namespace
{

// The two functions belong together: open casts the port to CommDevFtdi without a check, which
// holds because make of the same link created it. Replace both or neither.
StationLink DefaultStationLink()
{
    StationLink link;
    link.make = [] { return std::make_unique<CommDevFtdi>(); };
    link.open = [](CommDev& port, KpThread& thread, const KpConnection& connection) {
        KpOpenPort(static_cast<CommDevFtdi&>(port), thread, connection, 500, 500);
    };
    return link;
}

// Decides whether the ICP-off key is lit. Channels without a sensor are skipped, and one sensor
// with ICP on is enough.
bool AnyIcpOn()
{
    const Instrument& instrument = GlobalInstrument();
    for (uint32_t c = 0; c < instrument.GetAcChannelCount(); ++c)
        if (const k7700::Sensor* sensor = instrument.GetChannel(c); sensor != nullptr && sensor->icp)
            return true;
    return false;
}

// One link shared by all instances of the page, built on first use. TryConnect works through a
// reference to it, so a replaced link takes effect at the next attempt.
StationLink& station_link()
{
    static StationLink link = DefaultStationLink();
    return link;
}

} // namespace

ScreenModulCalib::ScreenModulCalib()
    : connectKey_(this, &ScreenModulCalib::ConnectKey), icpKey_(this, &ScreenModulCalib::IcpKey),
      settingsKey_(this, &ScreenModulCalib::SettingsKey), menuKey_(this, &ScreenModulCalib::MenuKey),
      userStartKey_(this, &ScreenModulCalib::StartUserRun), stopKey_(this, &ScreenModulCalib::StopByKey)
{
}

// The order matters: the window reads settings_ through a pointer, and the thread holds plain
// pointers to port and engine, so it has to be gone before either of them.
ScreenModulCalib::~ScreenModulCalib()
{
    resultsWindow_.reset();
    if (stationThread_) {
        stationThread_->Stop();
        stationThread_.reset();
    }
    port_.reset();
    kpEngine_.reset();
    if (m_hWnd)
        DestroyWindow();
}

void ScreenModulCalib::SetStationLink(StationLink link)
{
    station_link() = std::move(link);
}

void ScreenModulCalib::ResetStationLink()
{
    station_link() = DefaultStationLink();
}

std::wstring ScreenModulCalib::SettingsPath()
{
    return k7700::GetCalibCfgPath();
}

// An empty result means there is no export root; WriteReport then writes nothing.
std::wstring ScreenModulCalib::ReportPath()
{
    const std::wstring root = GetExportRoot();
    return root.empty() ? root : k7700::join_path(root, L"calibration.csv");
}

// ------------------------------------------------------------ lifecycle

void ScreenModulCalib::OnOpened()
{
    // Loaded first, because the title shows the channel from the settings and the dialog starts
    // from them.
    LoadSettings();
    UpdateTitle();
    EditSettings();
}

void ScreenModulCalib::Initialize()
{
    // The page measures from the boards; the user's sources come back when
    // the page is left.
    TakeOverSignalSources();
    ApplyBoardChannels();
    IcpOff();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulCalib::Cleanup(int code)
{
    StopMeas();
    // The run's status line goes with the page.
    MeasEngineGuiUtils::Destroy();
    DestroyResultsWindow();
    SaveSettings();
    // The ICP-off sensors of the page do not outlive it.
    GlobalConfig().LoadSensors(true);
    ApplyBoardChannels();
    // The user's sources come back for code 0 alone; with another code the page leaves the sources
    // as they are.
    if (code == 0)
        GiveBackSignalSources();
}

void ScreenModulCalib::LoadSettings()
{
    // The connection starts from its defaults on every load, whereas settings_ goes into the
    // reading with the values it already holds.
    connection_ = KpConnection{};
    ReadKpConfigFile(SettingsPath(), connection_, settings_);
}

void ScreenModulCalib::SaveSettings()
{
    WriteKpConfigFile(SettingsPath(), connection_, settings_);
}

// The dialog edits a copy, so leaving it without accepting keeps settings, results and an existing
// window as they are. The window is created here when the page opens, and again after accepted
// changes.
void ScreenModulCalib::EditSettings()
{
    std::wstring status = lang::Calib::Settings();
    // The text doubles as a key caption, which may break over lines; the status note wants it on
    // one.
    std::replace(status.begin(), status.end(), L'\n', L' ');
    ShowStatusText(CString(status.c_str()));
    CalibDialog dialog;
    dialog.settings = settings_;
    if (dialog.DoModal(false)) {
        // The window goes before settings_ is overwritten, since it reads that very object through
        // its pointer. The old results are cleared because they were measured with the former
        // settings.
        DestroyResultsWindow();
        settings_ = dialog.settings;
        results_.Clear();
        SaveSettings();
    }
    if (!resultsWindow_)
        CreateResultsWindow();
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
}

void ScreenModulCalib::CreateResultsWindow()
{
    // The window gets the address of settings_, not a copy, and is filled at once from results_,
    // so a rebuilt window shows the same values as the one before.
    const RECT area = PageWorkArea(*this);
    resultsWindow_ = std::make_unique<KpWnd>(&settings_);
    resultsWindow_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area, this, 0);
    resultsWindow_->ShowResults(results_);
}

void ScreenModulCalib::DestroyResultsWindow()
{
    resultsWindow_.reset();
}

void ScreenModulCalib::RefreshAll()
{
    DestroyResultsWindow();
    CreateResultsWindow();
}

// Overwrites every channel with one plain voltage sensor of sensitivity 1, so the user's own
// sensors are lost in the instrument until Cleanup loads them from the configuration again.
void ScreenModulCalib::IcpOff()
{
    k7700::Sensor sensor = k7700::Sensor::Default();
    sensor.icp = false;
    sensor.sensitivity = 1.0f;
    sensor.unit = k7700::Unit{k7700::UNIT_VOLT, 5};
    GlobalInstrument().SetAllChannels(sensor);
    ApplyBoardChannels();
}

// ------------------------------------------------------------ keys, title

CString ScreenModulCalib::StateKeyText() const
{
    // The caption names what the next press of the key does, not the present state: while
    // connected it reads "Disconnect".
    switch (state_) {
    case CALIB_DISCONNECTED:
        return CString(lang::Calib::Connect());
    case CALIB_CONNECTING:
        return L"Stop\nConnect";
    case CALIB_CONNECTED:
        return L"Disconnect";
    }
    return CString();
}

void ScreenModulCalib::FillKeys()
{
    // An open list claims the keys for itself, so nothing of the page may be written over them.
    if (SetOpenListKeys())
        return;
    const bool measuring = IsMeasuring();
    SoftKeys::SetKeyText(0, StateKeyText(), true, nullptr, &connectKey_);
    SoftKeys::SetKeyText(1, L"ICP\noff", !measuring && AnyIcpOn(), nullptr, &icpKey_);
    // The panel's Enter shows only its arrow: the run is started and
    // stopped by a key that says so, as Enter does.
    SoftKeys::SetKeyText(2, measuring ? lang::Buttons::Stop() : lang::Buttons::Start(),
                         measuring || state_ == CALIB_DISCONNECTED, nullptr, &enterKey);
    for (int key = 3; key <= 6; ++key)
        SoftKeys::DisableKey(key);
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), IsShortcutUsable(7) && !measuring, nullptr,
                         shortcutKeys[7].get());
    SoftKeys::SetKeyText(8, lang::Calib::Settings(), true, nullptr, &settingsKey_);
    SoftKeys::SetKeyText(9, lang::MenuGlobals::MENU(), true, nullptr, &menuKey_);
    // Keys 10 and 15 are opposites: the first stops and is live during a run, the second starts a
    // user run and is live otherwise.
    SoftKeys::SetKeyText(10, CString(), measuring, nullptr, &stopKey_);
    for (int key = 11; key <= 14; ++key)
        SoftKeys::DisableKey(key);
    SoftKeys::SetKeyText(15, CString(), !measuring, nullptr, &userStartKey_);
}

void ScreenModulCalib::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = IsMeasuring();
    if (measuring) {
        for (int key = KeyLegend::kF5Key; key <= 9; ++key)
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
    } else {
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::Menu::Sensors(), 0, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::Calib::Settings(), 1, 0);
        legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
        legend.SetKeyText(9, nullptr, lang::Menu::MainScreen(), 1, 0);
    }
    // The function keys above are set even with a list open; the list takes over from here on.
    if (SetOpenListKeysOld())
        return;
    for (int key : {KeyLegend::kEscapeKey, KeyLegend::kF2Key, KeyLegend::kF3Key, KeyLegend::kRightKey,
                    KeyLegend::kLeftKey, KeyLegend::kDownKey, KeyLegend::kUpKey})
        legend.SetKeyText(key, nullptr, CString(), 0, 0);
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr,
                      measuring ? lang::Buttons::Stop() : lang::Buttons::Start(), 1, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, L"ICP\noff", !measuring && AnyIcpOn(), 0);
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, StateKeyText(), 1, 0);
}

void ScreenModulCalib::UpdateTitle()
{
    // The hint selects the fields that may be written: 0 leaves the title field alone, 1 leaves
    // the state field alone, and other values allow both. The channel counts from 0 inside and
    // from 1 on screen, so channel 0 appears as 1.
    const int hint = ShowListHint();
    if (hint != 0) {
        CString title;
        title.Format(L"%s (%s %d)", lang::Moduls::Calibration().c_str(), lang::MenuSensors::Ac().c_str(),
                     settings_.meas.board.channel + 1);
        KeyStrip1().SetText(title, 0, CMyStatusBar::kLeft);
    }
    if (hint == 1)
        return;
    // The station's state; a run from the keys says it is measuring in
    // the status line of the run.
    const CString word = state_ == CALIB_DISCONNECTED ? CString()
                         : state_ == CALIB_CONNECTING ? CString(L"Connecting")
                         : state_ == CALIB_CONNECTED  ? CString(L"Connected")
                                                      : CString(L"???");
    KeyStrip1().SetText(word, 1, CMyStatusBar::kLeft);
    KeyStrip1().Invalidate();
}

bool ScreenModulCalib::OnKeyMenu3()
{
    EditSettings();
    return true;
}

// During a run Enter stops it. Without one it starts a user run, but not while the page is
// connecting to a station or connected to it.
bool ScreenModulCalib::OnKeyEnter()
{
    if (IsMeasuring())
        StopMeas();
    else if (state_ == CALIB_DISCONNECTED)
        StartMeas(false);
    return true;
}

bool ScreenModulCalib::OnKeyEscape()
{
    // Esc only stops a run that the remote-control link started.
    return true;
}

bool ScreenModulCalib::OnKeyTab()
{
    IcpOff();
    RefreshKeys();
    return true;
}

// One key steps through the connection: it begins the attempts, breaks them off, or stops a
// connected run.
bool ScreenModulCalib::OnKeyF10()
{
    switch (state_) {
    case CALIB_DISCONNECTED:
        MainLog.Log(0, L"shift kdown: start connecting");
        if (IsMeasuring())
            break;
        // Nothing is opened yet; the first attempt comes with the first timer tick, 2000 ms from
        // now.
        state_ = CALIB_CONNECTING;
        SetTimer(kConnectTimer, kConnectMs);
        break;
    case CALIB_CONNECTING:
        MainLog.Log(0, L"shift kdown: stop connecting");
        KillTimer(kConnectTimer);
        state_ = stationThread_ ? CALIB_CONNECTED : CALIB_DISCONNECTED;
        break;
    case CALIB_CONNECTED:
        MainLog.Log(0, L"shift kdown: seasuring");
        // The state remains CALIB_CONNECTED here. It changes in OnMeasStopped, once a tick has
        // seen the run end.
        StopMeas();
        break;
    }
    RefreshKeys();
    UpdateTitle();
    return true;
}

// ------------------------------------------------------------ measuring

void ScreenModulCalib::TryConnect()
{
    // Runs once per connect tick until the port opens. The thread made first is there to take the
    // failure reports of the opening, and is never started.
    StationLink& link = station_link();
    // An earlier thread goes before its port is replaced, because it points to that port.
    stationThread_.reset();
    port_ = link.make();
    stationThread_ = std::make_unique<KpThread>(port_.get(), kpEngine_.get());
    link.open(*port_, *stationThread_, connection_);
    if (!stationThread_->IsOk()) {
        // Dropped without a word; the timer tries again.
        stationThread_.reset();
        port_.reset();
        return;
    }
    // From here the attempts are over. The state is set before StartMeas because that redraws keys
    // and title from it.
    KillTimer(kConnectTimer);
    state_ = CALIB_CONNECTED;
    StartMeas(true);
    if (IsMeasuring()) {
        const std::wstring serial = GlobalInstrument().GetSerialNumber();
        // StartMeas has just created the engine, so the working thread is built anew with a valid
        // engine pointer. The serial number is read here and captured by value, so the callback
        // does not reach into the instrument when it is called.
        stationThread_ =
            std::make_unique<KpThread>(port_.get(), kpEngine_.get(), [serial] { return serial; });
        stationThread_->Start();
    }
    RefreshKeys();
    UpdateTitle();
}

// All refusals come before the engine is created, so a refused start leaves no run behind and
// IsMeasuring() stays false.
void ScreenModulCalib::StartMeas(bool stationDriven)
{
    if (IsMeasuring())
        return;
    // The page measures from the boards alone: without one the engine's
    // device could only fail after its start.
    if (RefuseStartWithoutBoard())
        return;
    // Its filters read coefficient files: one that cannot serve is said now
    // rather than measured around.
    if (const std::string failure = KpEngine::CoefFileFailure(settings_); !failure.empty()) {
        RefuseStart({CString(sys::utf8_to_wide(failure).c_str())});
        return;
    }
    if (CheckBattery(true))
        return;
    LogMeasStarting();
    UpdateTitle();
    kpEngine_ = std::make_unique<KpEngine>(GlobalInstrument());
    // The stamp has to be in settings_ before they are handed over, or the engine would run with
    // the stamp of the previous run.
    settings_.stamp = KpNewStamp();
    kpEngine_->SetSettings(settings_);
    CheckStartMode(false);
    // The run's status line: the page owns no hardware module of the
    // engine, so the display has none to show.
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Create(&KeyStrip1(), {}, false, false);
    if (!stationDriven)
        kpEngine_->Start();
    gui->StartTimer(this, false);
    RefreshKeys();
    UpdateTitle();
}

// Stops engine and thread but frees neither: IsMeasuring() stays true until a later tick reaches
// OnMeasStopped.
void ScreenModulCalib::StopMeas()
{
    if (kpEngine_)
        kpEngine_->Stop();
    if (stationThread_)
        stationThread_->Stop();
}

void ScreenModulCalib::OnTimer(UINT_PTR id)
{
    // A thread that already exists means there is nothing left to open, so the tick passes without
    // an attempt.
    if (id == kConnectTimer) {
        if (!stationThread_)
            TryConnect();
        return;
    }
    if (id == kMeasTimer) {
        MeasTick();
        return;
    }
    ScreenModul::OnTimer(id);
}

// One tick of a run: passes on a stop request, fetches the engine's state, reacts to a failed
// thread, and finally decides whether the run has ended.
void ScreenModulCalib::MeasTick()
{
    if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance()) {
        gui->OnTimer();
        if (gui->stopRequested && kpEngine_)
            kpEngine_->Stop();
    }
    if (kpEngine_) {
        bool settingsChanged = false, resultsChanged = false;
        kpEngine_->GetState(settings_, results_, settingsChanged, resultsChanged);
        // Changed settings need a new window, and RefreshAll fills it from results_, so new
        // results arriving in the same tick are shown as well.
        if (settingsChanged)
            RefreshAll();
        else if (resultsChanged && !results_.a.empty() && resultsWindow_)
            resultsWindow_->ShowResults(results_);
    }
    if (stationThread_ && !stationThread_->IsOk()) {
        stationThread_->Stop();
        if (kpEngine_)
            kpEngine_->Stop();
    }
    // With a station the thread decides the end: while it works, an idle engine does not finish
    // the run. Without a station the engine's own state decides.
    if (state_ == CALIB_CONNECTED) {
        if (!stationThread_ || !kpEngine_) {
            OnMeasStopped();
            return;
        }
        if (stationThread_->IsWorking())
            return;
    } else if (state_ == CALIB_CONNECTING) {
        return;
    }
    if (kpEngine_ && !kpEngine_->IsRunning())
        OnMeasStopped();
}

void ScreenModulCalib::OnMeasStopped()
{
    // Stopped first, so that no further tick enters this teardown while the message boxes below
    // are open.
    KillTimer(kMeasTimer);
    if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance()) {
        gui->OnMeasEnd();
        MeasEngineGuiUtils::Destroy();
    }
    if (stationThread_) {
        stationThread_->Stop();
        // The join comes before the error text is read and before the port is freed, as the thread
        // may use the port until it has ended.
        stationThread_->Join();
        if (!stationThread_->IsOk())
            MsgDlgOk(L"KpThread error", CString(stationThread_->GetErrorText().c_str()));
        stationThread_.reset();
        port_.reset();
    }
    if (kpEngine_) {
        kpEngine_->Stop();
        bool settingsChanged = false, resultsChanged = false;
        // Last fetch before the engine is destroyed; results that came after the last tick would
        // be lost without it.
        kpEngine_->GetState(settings_, results_, settingsChanged, resultsChanged);
        if (!kpEngine_->IsOk())
            MsgDlgOk(L"KpEngine error", CString(kpEngine_->GetErrorText().c_str()));
        kpEngine_.reset();
    }
    if (resultsWindow_)
        resultsWindow_->ShowResults(results_);
    KillTimer(kConnectTimer);
    // The thread was released above, so this gives CALIB_DISCONNECTED, and another station run
    // needs F10 again.
    state_ = stationThread_ ? CALIB_CONNECTED : CALIB_DISCONNECTED;
    RefreshKeys();
    UpdateTitle();
    if (settings_.view.exportCsv)
        WriteReport();
    LogMeasStopped();
}

void ScreenModulCalib::SetupInstrument()
{
    GlobalInstrument().ResetTriggers();
}

void ScreenModulCalib::WriteReport()
{
    ShowStatusText(lang::Calib::ExportToCsv());
    // The note stays a moment on the repainted page before the file is
    // written.
    UpdateWindow();
    sys::Sleep(1000);
    const std::wstring path = ReportPath();
    bool ok = !path.empty();
    std::wstring cause;
    if (ok) {
        // Opened for appending, so earlier lines stay in the file; binary mode keeps the line ends
        // as they were composed.
        std::ofstream file(sys::wide_to_utf8(path), std::ios::app | std::ios::binary);
        // errno is taken right after opening, before other calls can change it. It serves as the
        // cause if the opening failed; a failure without a code is reported as EIO.
        const int error = file ? 0 : errno;
        file << KpReportLine(results_, settings_.view.view);
        file.flush();
        // Checked after the flush, so this one test covers opening, writing and flushing: a stream
        // that failed to open ignores the output and stays failed.
        ok = file.good();
        if (!ok)
            cause = path + L"\n" + GetWinErrorText(sys::win32_from_errno(error != 0 ? error : EIO));
    }
    HideStatusPopup();
    UpdateTitle();
    // Without an export root the user was told already.
    if (!ok && !path.empty())
        ReportExportFailure(L"Error write report", cause);
}
