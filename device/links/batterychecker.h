#pragma once
// The battery gauge's model: it reads the machine's power status, keeps the
// charge, warns (blinking) when it is low, asks the main window to shut the
// instrument down when it is critically low, and answers whether a
// measurement may start. The window that draws it reaches it through the
// hooks below; this side knows no window.

#include "platform/sys/powerstatus.h"

#include <cstdint>
#include <functional>
#include <string>

class BatteryChecker
{
  public:
    static constexpr const wchar_t* kSection = L"BATTERY LEVELS";
    static constexpr int32_t kDefaultWarning = 6;
    static constexpr int32_t kDefaultShutdown = 4;
    // The charge bar's colour bands: first level above 30 %, second above 10 %.
    static constexpr int32_t kLevelHigh = 30;
    static constexpr int32_t kLevelLow = 10;
    static constexpr uint32_t kBlinkTimer = 1;
    static constexpr uint32_t kBlinkMs = 500;
    static constexpr uint32_t kMsgBatteryShutdown = 0x8012; // WM_APP+18, wParam 1
    // Message box buttons and the result of its cancel button.
    static constexpr uint32_t kBoxStop = 0x20;
    static constexpr uint32_t kBoxAsk = 0x110;
    static constexpr int32_t kResultCancel = 256;

    struct Hooks {
        // The machine's power status; the default reads "/sys/class".
        std::function<sys::SystemPowerStatus()> readStatus;
        // Starts (true) or stops the blink timer of kBlinkMs.
        std::function<void(bool)> blinkTimer;
        // Posts kMsgBatteryShutdown to the main window.
        std::function<void()> postShutdown;
        std::function<void()> repaint;
        // Shows the text with the button flags; returns the button pressed.
        std::function<int32_t(const std::wstring&, uint32_t)> messageBox;
    };

    explicit BatteryChecker(Hooks hooks = {});

    // Reads the thresholds from section "BATTERY LEVELS" of the hardware
    // settings file (keys "critical" and "shutdown"; a missing key or one that
    // is not a number keeps the default), resets the state and refreshes.
    void Create(const std::wstring& hwIniFile);
    // Reads the power status and updates.
    void Refresh();
    // Stores a changed state, logs it, drives the warning and the shutdown
    // request; true when the gauge must be repainted.
    bool Update(int32_t percent, bool charging, bool plugged, bool present);
    // The blink timer's tick.
    void OnTimer();
    // Refreshes; the warning flag.
    bool IsLow();
    // Before a measurement starts: true means stop. Without a warning false;
    // with one the low-battery text is shown, and with `ask` the user may go
    // on (any answer but cancel).
    bool CheckBattery(bool ask);

    // Width of the charge bar in a body `bodyWidth` pixels wide: the body's
    // share of the charge, at least 5 pixels.
    int32_t ChargeBarWidth(int32_t bodyWidth) const;
    // 0, 1 or 2: the bar's colour band (above 30 %, above 10 %, the rest).
    int32_t LevelBand() const;
    // The status display's two lines, from the last power status read: the
    // battery's remaining and full life time in seconds ("%ds, %ds"), and
    // the raw mains status, battery flag and percentage ("%02x, %02x, %02x").
    std::wstring StatusLifeText() const;
    std::wstring StatusRawText() const;

    int32_t Percent() const { return percent_; }
    const std::wstring& PercentText() const { return text_; }
    bool IsCharging() const { return charging_; }
    bool IsPlugged() const { return plugged_; }
    bool IsPresent() const { return present_; }
    bool IsWarning() const { return warning_; }
    bool IsBlinkOn() const { return blink_; }
    int32_t WarningThreshold() const { return warningLevel_; }
    int32_t ShutdownThreshold() const { return shutdownLevel_; }
    const sys::SystemPowerStatus& LastStatus() const { return status_; }

  private:
    Hooks hooks_;
    sys::SystemPowerStatus status_;
    int32_t percent_ = -1; // capped at 100
    bool charging_ = false;
    bool plugged_ = false;
    bool present_ = false;
    std::wstring text_;
    int32_t warningLevel_ = kDefaultWarning;
    int32_t shutdownLevel_ = kDefaultShutdown;
    bool warning_ = false;
    bool blink_ = false;
};
