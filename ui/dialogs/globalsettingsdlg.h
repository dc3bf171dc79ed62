#pragma once
// The global settings dialog: route behaviour, units, the power-line
// frequency, spectra and graph displays, the date format and language of
// the key-legend layouts, record analysis, WAV encoding, angle counting and
// the ISO filtering order, in a copy of the global settings.

#include "device/instrument/instrumentglobals.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>
#include <string>
#include <vector>

class CGlobalSettingsDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowRouteValues = 2;
    static constexpr int kRowSmallValues = 3;
    static constexpr int kRowStopIfIcpError = 4;
    static constexpr int kRowRouteAutoSave = 5;
    static constexpr int kRowRouteAutoForward = 6;
    static constexpr int kRowCheckRouteSensors = 8;
    static constexpr int kRowUnits = 9;
    static constexpr int kRowCascade = 10;
    static constexpr int kRowDateFormat = 11;
    static constexpr int kRowLanguage = 12;
    static constexpr int kRowSpeedUnit = 15;
    static constexpr int kRowFrequencyUnit = 16;
    static constexpr int kRowLineFrequency = 17;
    static constexpr int kRowPhaseRange = 18;
    static constexpr int kRowAlignGraphs = 19;
    static constexpr int kRowGraphGrid = 20;
    static constexpr int kRowCursorType = 25;
    static constexpr int kRowRecordSpeed = 26;
    static constexpr int kRowRecordStart = 27;
    static constexpr int kRowWavEncoding = 32;
    static constexpr int kRowAnglesCounting = 33;
    static constexpr int kRowIsoOrder = 36;

    // Copies the settings and lists the language files of `folder`.
    void Init(const InstrumentGlobals& globals, const std::wstring& languageFolder);

    InstrumentGlobals settings;
    std::vector<std::wstring> languages;
    int32_t languageIndex = -1;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;

  private:
    // The name and factor from Hz of the copy's frequency unit (Hz when it
    // is no frequency unit).
    void FrequencyUnit(std::wstring& name, double& factor) const;
    CString LineFrequencyText(double hz) const;
};
