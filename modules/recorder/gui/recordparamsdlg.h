#pragma once
// The settings of a record before it is recorded: the channels, the sample
// rate, the length, the start trigger and the pretrigger, over a copy of
// the record's settings. The caller copies `record` back after Save.

#include "model/celltype/recorderlist.h"
#include "model/celltype/recordersettings.h"
#include "ui/dialogs/paramsnewdlg.h"

// The recorder limits of the program's instrument: its AC sensors, one
// group per module and the display settings.
k7700::RecorderLimits InstrumentRecorderLimits();

class RecordParamsDlg : public ParamsNewDlg
{
  public:
    RecordParamsDlg(const k7700::SignalSourceSettings& source, const k7700::RecordSettings& settings);

    // The edited copies.
    const k7700::SignalSourceSettings& GetSignalSourceSettings() const { return record.signalSource; }
    const k7700::RecordSettings& GetRecordSettings() const { return record.recordSettings; }

    k7700::RecorderParams record;
    k7700::RecorderLimits limits;

  protected:
    void CollectParams(k7700::ParamList& out) override { out = record.ToParamList(limits); }
};
