#pragma once
// The trigger settings dialog: how measurements start (trigger source and
// the analyser's trigger mode, pretrigger, amplitude trigger and amplitude
// tacho) and the run-up trigger with its steps and speed range. It edits a
// copy of the first module's trigger record; the opener gives the saved
// copy to every module.

#include "model/project/triggerparam.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class ModulSettings;
namespace k7700
{
struct InstrumentLimits;
} // namespace k7700

// What the dialog edits: the module's trigger record and its negative
// averaging switch, which the amplitude trigger offers.
struct MeasTriggerSettings {
    k7700::TriggerParam trigger;
    uint8_t negativeAveraging = 0;
};

class CMeasSettingsDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowTriggerSource = 81;
    static constexpr int kRowAnalyzerMode = 82;
    static constexpr int kRowPretrigger = 83;
    static constexpr int kRowLevel = 84;
    static constexpr int kRowChannel = 85;
    static constexpr int kRowRunupMode = 86;
    static constexpr int kRowSpeedChange = 87;
    static constexpr int kRowTimeChange = 88;
    static constexpr int kRowMinSpeed = 89;
    static constexpr int kRowMaxSpeed = 90;
    static constexpr int kRowUseAmplTacho = 91;
    static constexpr int kRowHysteresis = 92;
    static constexpr int kRowNegativeAveraging = 93;

    // `modul` gives the threshold channel's sensor; `modulCount` the
    // instrument's modules (the amplitude trigger needs a single one);
    // `acPerModul` the channels offered.
    void Setup(const MeasTriggerSettings& settings, const k7700::InstrumentLimits& limits,
               const ModulSettings& modul, uint32_t modulCount, uint32_t acPerModul);
    // The edited record.
    MeasTriggerSettings Result() const;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    bool IsTextRow(int id) override
    {
        return id == kRowLevel || id == kRowSpeedChange || id == kRowTimeChange || id == kRowHysteresis;
    }

  private:
    CString UnitLabel(const std::wstring& text) const;
    // "Ampl Trig Level [<unit>]" of the trigger channel's sensor.
    CString TriggerLevelLabel() const;

    MeasTriggerSettings settings_;
    // The pretrigger as the rows edit it (percent); the record holds a byte.
    int32_t pretrigger_ = 0;
    const k7700::InstrumentLimits* limits_ = nullptr;
    const ModulSettings* modul_ = nullptr;
    uint32_t modulCount_ = 1;
    uint32_t acPerModul_ = 4;
};
