#pragma once
// The settings dialogs of the listening pages: the playback speed and the
// stereo switch of the stethoscope, and the scale of the ultrasound level
// bar. Each edits a copy of its global record; the page copies it back after
// Save.

#include "files/moduleglobals.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

// The stethoscope's playback settings. Only the stereo flag is kept in the
// settings file; the speed starts at 1 whenever the page opens.
struct StethoscopeSettings {
    static constexpr double kMaxSpeed = 10.0;
    bool operator==(const StethoscopeSettings&) const = default;
    double playbackSpeed = 1.0; // above 0, at most 10
    uint8_t stereo = 0;         // 1: two audio outputs
};

// The program's one record.
StethoscopeSettings& GlobalStethoscopeSettings();

// "%.3f" of the factor without trailing zeros and point, then "x": 0.25x, 1x.
CString PlaybackSpeedText(double speed);
// A decimal number at the start of the text above 0 becomes the speed,
// limited to 10; anything else leaves it unchanged (false).
bool ParsePlaybackSpeed(const CString& text, double& speed);

class StethoscopeDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowSpeed = 1;
    static constexpr int kRowStereo = 2;

    void Init(const StethoscopeSettings& record, bool offerSpeed);
    const StethoscopeSettings& Settings() const { return settings_; }

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }

  private:
    StethoscopeSettings settings_;
    bool offerSpeed_ = false;
};

class UltrasoundDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowMin = 1;
    static constexpr int kRowMax = 2;

    UltrasoundSettings settings;

  protected:
    void BuildRows() override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    // Both rows open the text editor at once.
    bool IsTextRow(int) override { return true; }
};
