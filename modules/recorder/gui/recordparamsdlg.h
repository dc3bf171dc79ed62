#pragma once
// The settings of a record before it is recorded: the channels, the sample
// rate, the length, the start trigger and the pretrigger, over a copy of
// the record's settings. The caller copies `record` back after Save.

#include <memory>

#include "model/celltype/paramlist.h"
#include "model/celltype/recorderlist.h"
#include "model/celltype/recordersettings.h"
#include "ui/dialogs/paramsnewdlg.h"

// The parameter conditions of the program's instrument: its sensors, its
// modules (the recorder's groups) with their channel counts, and the
// display settings.
std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> InstrumentRecorderConditions();
// The recorder limits those conditions give; they point into the
// conditions' sensors, which must outlive them.
k7700::RecorderLimits InstrumentRecorderLimits(const k7700::DataCellTypeParam::ParamsConditions& conditions);

class RecordParamsDlg : public ParamsNewDlg
{
  public:
    RecordParamsDlg(const k7700::SignalSourceSettings& source, const k7700::RecordSettings& settings);

    // The edited copies.
    const k7700::SignalSourceSettings& GetSignalSourceSettings() const { return record.signalSource; }
    const k7700::RecordSettings& GetRecordSettings() const { return record.recordSettings; }

    k7700::RecorderParams record;
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> conditions;
    k7700::RecorderLimits limits;

  protected:
    void CollectParams(k7700::ParamList& out) override { out = record.ToParamList(limits); }
};
