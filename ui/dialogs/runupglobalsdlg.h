#pragma once
// The run-up settings dialog: the memory a run-up may use, the time unit
// and length of its time axis, and the time axis and length of the online
// trend, in a copy of the global run-up record.

#include "files/runupglobals.h"
#include "ui/dialogs/modalparamdlg.h"

class RunupGlobalsDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowMaxMemory = 1;
    static constexpr int kRowTimeUnit = 2;
    static constexpr int kRowLength = 3;
    static constexpr int kRowTrendAxis = 4;
    static constexpr int kRowTrendLength = 5;
    static constexpr int32_t kMaxMemoryMB = 10000;

    RunupGlobals settings;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    bool IsTextRow(int id) override { return id == kRowMaxMemory || id == kRowTrendLength; }
};
