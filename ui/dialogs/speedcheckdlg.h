#pragma once
// The speed-check dialog: whether the speed measured on one channel is
// compared with an expected speed, which channel, the expected speed in the
// user's speed unit and the tolerance, in a copy of the global record.

#include "dsp/speedchecksettings.h"
#include "ui/dialogs/modalparamdlg.h"

class SpeedCheckParamDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowUse = 1;
    static constexpr int kRowChannel = 2;
    static constexpr int kRowExpected = 3;
    static constexpr int kRowTolerance = 4;

    SpeedCheckSettings settings;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    // Rows without choices open the text editor at once.
    bool IsTextRow(int) override { return true; }
};
