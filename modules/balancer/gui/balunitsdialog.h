#pragma once
// The units a balancing job shows (amplitudes, speeds, weights and, with the
// rotor rows, rotor mass, radius and unbalance) and the detection of the
// amplitude. It edits a copy of the record; the owner applies it after Save.

#include <cstdint>

#include "model/project/balancerrecords.h"
#include "ui/dialogs/modalparamdlg.h"

class BalUnitsDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowDetect = 130, kRowAmplitude = 138, kRowSpeed = 139, kRowMass = 140,
                         kRowRotorMass = 141, kRowRadius = 142, kRowUnbalance = 143;

    void Init(const k7700::BalancerRecord& source) { record = source; }

    k7700::BalancerRecord record;
    // The rotor-mass, radius and unbalance rows; set by the owner.
    uint8_t showRotorRows = 1;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    void SelectCurrentChoice(int id) override;
};
