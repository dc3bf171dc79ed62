#pragma once
// The calibration page: a calibration station drives the instrument over a
// serial link (F10 connects: the page tries every 2000 ms to open the
// station's port, then measures as the station commands), or the user runs
// the same calibration measurement from the keys (Enter). The results
// window shows the results on the page's 125 ms tick; the settings live in
// "calib.cfg" and are edited in the settings dialog, which opens with the
// page; a run can append its results to "calibration.csv" on the data
// volume.

#include <functional>
#include <memory>

#include "modules/calibration/kpmeasurement.h"
#include "modules/calibration/kpsettings.h"
#include "ui/pages/screenmodul.h"

class CommDev;
class KpEngine;
class KpThread;
class KpWnd;

enum CalibPageState : int32_t { CALIB_DISCONNECTED = 0, CALIB_CONNECTING = 1, CALIB_CONNECTED = 2 };

// How the page reaches the station: the port object and its opening, which
// reports failures to the thread. By default the FTDI converter named by
// the connection record.
struct StationLink {
    std::function<std::unique_ptr<CommDev>()> make;
    std::function<void(CommDev& port, KpThread& thread, const KpConnection& connection)> open;
};

class ScreenModulCalib : public ScreenModul
{
  public:
    static constexpr UINT_PTR kConnectTimer = 1;
    static constexpr UINT kConnectMs = 2000;

    ScreenModulCalib();
    ~ScreenModulCalib() override;

    static void SetStationLink(StationLink link);
    static void ResetStationLink();

    void OnOpened() override;
    void Initialize() override;
    void Cleanup(int code) override;
    CString GetName() override { return CString(); }
    bool IsMeasuring() override { return kpEngine_ != nullptr; }
    bool IsIdle() override { return kpEngine_ == nullptr; }
    bool IsShortcut7Available() override { return false; }
    bool IsShortcut11Available() override { return false; }
    bool IsShortcut12Available() override { return false; }
    bool IsShortcut14Available() override { return false; }
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    bool OnKeyMenu3() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF10() override;
    bool OnKeySpace() override { return false; }
    void RefreshAll() override;

    void StartMeas(bool stationDriven) override;
    void StopMeas() override;
    void OnMeasStopped() override;
    void SetupInstrument() override;

    // ---- for the window's tests
    CalibPageState State() const { return state_; }
    const KpSettings& Settings() const { return settings_; }
    const KpResults& Results() const { return results_; }
    KpWnd* ResultsWindow() const { return resultsWindow_.get(); }
    KpEngine* CalibEngine() const { return kpEngine_.get(); }
    KpThread* StationThread() const { return stationThread_.get(); }
    static std::wstring SettingsPath();
    static std::wstring ReportPath();

  protected:
    void OnTimer(UINT_PTR id) override;

  private:
    void LoadSettings();
    void SaveSettings();
    void EditSettings();
    void TryConnect();
    void MeasTick();
    void WriteReport();
    void IcpOff();
    void CreateResultsWindow();
    void DestroyResultsWindow();
    CString StateKeyText() const;
    void StopByKey() { StopMeas(); }
    void ConnectKey() { OnKeyF10(); }
    void IcpKey() { OnKeyTab(); }
    void SettingsKey() { OnKeyMenu3(); }
    void MenuKey() { OnKeyMenu4(); }
    void StartUserRun() { StartMeas(false); }

    KpResults results_;
    KpSettings settings_;
    KpConnection connection_;
    std::unique_ptr<KpEngine> kpEngine_;
    std::unique_ptr<CommDev> port_;
    std::unique_ptr<KpThread> stationThread_;
    std::unique_ptr<KpWnd> resultsWindow_;
    CalibPageState state_ = CALIB_DISCONNECTED;

    FtionVoid<ScreenModulCalib> connectKey_;
    FtionVoid<ScreenModulCalib> icpKey_;
    FtionVoid<ScreenModulCalib> settingsKey_;
    FtionVoid<ScreenModulCalib> menuKey_;
    FtionVoid<ScreenModulCalib> userStartKey_;
    FtionVoid<ScreenModulCalib> stopKey_;
};
