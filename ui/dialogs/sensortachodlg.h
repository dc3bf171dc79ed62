#pragma once
// The dialog of a tacho (speed) input: the trigger level and edge that make
// pulses of the signal, the pulses per rotation, the lowest speed measured
// (shown in the user's speed unit, kept in Hz) and the factor the measured
// speed is scaled by. It edits a copy; the opener takes it back after Save.

#include "core/base/sensor.h"
#include "ui/dialogs/modalparamdlg.h"

class CSensorTachoDlg : public ModalParamDlg
{
  public:
    static constexpr double kMaxSpeedMultiplier = 100000.0;

    void Setup(const k7700::SensorTacho& tacho) { tacho_ = tacho; }
    const k7700::SensorTacho& GetTacho() const { return tacho_; }

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    bool IsTextRow(int id) override;

  private:
    k7700::SensorTacho tacho_;
};
