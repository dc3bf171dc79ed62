#pragma once
// The properties of one recorder record, shown and never edited: sampling
// frequency and frequency range, start, length, the channels it holds with
// their sensors, the tacho channel and whether triggers were lost. It has
// no Save row and no selection; Right or Enter closes it.

#include "core/base/recordheader.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class RecPropertiesDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowId = 999;

    // `length` in 100-ns units; a null header keeps the default one.
    void Init(const k7700::RecordHeader* header, uint64_t length, bool trigsLost);

  protected:
    void BuildRows() override;

  private:
    k7700::RecordHeader header_;
    uint64_t length_ = 0;
    uint8_t trigsLost_ = 0;
};

// The name of a record's channel: "AC3" with fewer than two modules, else
// "AC B7" of the record's module; with the DC label the same for DC inputs.
CString RecordChannelLabel(const CString& prefix, int32_t channel, int32_t module);
