#pragma once
// The greasing page's settings: the AC channel it measures.

#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class UnguoDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowChannel = 1;

    uint8_t channel = 0; // 0-based

  protected:
    void BuildRows() override;
    // Every AC channel of the instrument.
    void FillChoices(int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
};
