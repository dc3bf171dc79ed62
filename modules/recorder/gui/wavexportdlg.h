#pragma once
// The settings with which records are exported as WAV files: the voltage
// that maps to full scale (a typed range, the boards' maximum or found from
// the record), whether the AC channels are mixed into one, whether the
// tacho channel goes along, and a gain per AC channel (0 leaves the channel
// out). The dialog edits a copy; the caller copies `settings` back after
// Save.

#include "files/moduleglobals.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class WavExportDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowRange = 1, kRowMixer = 2, kRowTacho = 3, kRowFirstGain = 4;
    static constexpr double kMinimumRange = 0.1, kMaximumRange = 12.0;

    // The range as one choice value: its type (0 typed, 1 max, 2 auto) and
    // the typed volts.
    struct Range {
        int32_t type = 2;
        double value = 1.5;
    };

    WavExportSettings settings;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;

  private:
    CString RangeLabel() const;
    // The row values live here while the dialog runs; every rebuild copies
    // them into `settings` (the first one the other way round).
    void SyncSettings();
    bool loaded_ = false;
    Range range_;
    uint8_t mixer_ = 0;
    uint8_t tacho_ = 0;
};
