#pragma once
// The instrument's information dialog: program version and file dates, the
// disc usage of the work directory's drive and of the data volume, the
// battery (refreshed every second), the processor and the calibration
// dates. Its keys export the log files to the data volume, open the
// window-position tool on instruments prepared for service, and on
// instruments with the interface board run the board's service function,
// which asks for a service password and leaves a request for the opener.

#include "platform/sys/cstring.h"
#include "platform/sys/powerstatus.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/mystaticdisplay.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AboutDlg : public MyDialog
{
  public:
    static constexpr int kRowCount = 11;
    static constexpr int kBatteryRow = 7;
    static constexpr UINT_PTR kBatteryTimer = 0;

    AboutDlg();
    ~AboutDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    void UpdateBattery();
    // The log folder's files into the folder "Log" of the data volume.
    void ExportLogs();

    // "charging" while charging below 100 %, else the percentage (an
    // unknown one counts as 100).
    static CString BatteryText(const sys::SystemPowerStatus& status);

    // The texts of the shown rows, "label|value", top to bottom.
    std::vector<std::wstring> ShownRows() const;

    // The system class folder the battery is read from.
    std::string powerRoot = sys::kSysClassRoot;
    // Set by the interface board's service function; read by the opener.
    uint8_t serviceModeA = 0; // reinstall the factory board file
    uint8_t serviceModeB = 0; // use the test board file

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

  private:
    void FillRows();
    void LayOut();
    void BindKeys();
    void RunBoardService();
    void RunWindowPosition();
    // Follows the test-unlock sequence of the layout; true when `vk` was its
    // last key (the question was asked and the key is used up).
    bool FollowUnlockSequence(UINT vk);

    std::array<MyStaticDisplay, kRowCount> labels_, values_;
    std::array<CString, kRowCount> labelTexts_, valueTexts_;
    bool checkFlag_ = false; // "kontrola.flg" on the data volume
    // Keys of the unlock sequence matched so far; -1 once it was completed.
    int unlockProgress_ = 0;
};

// The keys that unlock the test functions in the About dialog, in the
// soft-key panel layout or the key-legend layout: four function keys named
// ("F7") in the settings, separated by blanks; none when they do not read.
std::vector<UINT> TestUnlockKeys(bool panel);

// Makes this dialog the one the pages' information action runs.
void InstallAboutDialog();
