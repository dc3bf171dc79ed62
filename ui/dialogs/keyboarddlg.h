#pragma once
// The keyboard dialog: one row that switches the keyboard board's
// backlight in a copy of the global settings. With its single row the
// choice list opens at once.

#include "device/instrument/instrumentglobals.h"
#include "ui/dialogs/modalparamdlg.h"

class KeyboardDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowBacklight = 31;

    InstrumentGlobals settings;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
};
