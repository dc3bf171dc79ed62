#pragma once
// The settings of one measurement: its data type and every parameter that
// type has, or the recorder settings of a record measurement. The rows come
// from the cell record's parameter list. The dialog edits a working copy of
// the definition; a change reaches the kept (committed) copy only when the
// whole record still passes the instrument's conditions, otherwise the
// "Error" box lists what is wrong and the rows show the kept copy again.
// The opener reads the kept copy after Save.

#include "device/instrument/instrument.h"
#include "model/project/measdef.h"
#include "ui/dialogs/paramsnewdlg.h"

#include <cstdint>
#include <memory>
#include <vector>

class InstrumentGlobals;
namespace k7700
{
struct InstrumentLimits;
} // namespace k7700

class CGraphDialog : public ParamsNewDlg
{
  public:
    CGraphDialog();

    // `limits` may be null. View-only shows no Save row and Right or Enter
    // cancels. "All Channels" is offered only with `offerAllChannels`;
    // `acoustic` offers only the acoustic types. Without `keepTriggers` every
    // module's working trigger is reset to its stored one.
    void Init(const k7700::MeasDefinition& definition, const k7700::InstrumentLimits* limits, bool viewOnly,
              bool offerAllChannels, bool acoustic, bool keepTriggers);
    // The instrument and global settings the rows are checked against;
    // the program's own unless set (before DoModal).
    void SetInstrument(Instrument* instrument, const InstrumentGlobals* globals);

    // The kept definition; `allChannels` (when given) the "All Channels"
    // row's value, false when the row was not offered.
    void GetResult(k7700::MeasDefinition& out, bool* allChannels) const;

    uint8_t hideTypeRow = 0;
    uint8_t hideChannelRows = 0;

  protected:
    // The kept definition, which the rows show after every rebuild.
    const k7700::MeasDefinition& Committed() const { return committed_; }

    void CollectParams(k7700::ParamList& out) override;
    void BuildRows() override;
    void ApplyChoice() override;
    bool SetTextValue(const CString& text, int id) override;
    // Every row over a field of the measurement takes its name from the
    // measurement's row names; the rows without a choice list (band limits,
    // counts, window times and the like) also their value text.
    void RowTexts(const k7700::Param& param, CString& name, CString& value) override;
    // The unit row of a measured value offers only the units the
    // instrument's limits allow for the type and the channels' sensors; the
    // sample count (without trigger control), line and order rows offer the
    // lists of the instrument's limits.
    void AdjustChoices(int id, const k7700::Param& param, k7700::VariableList& choices) override;

  private:
    // What the rows may not show: exponential averaging outside an acoustic
    // dialog, a lower band edge below what integrating the sensors needs.
    void PrepareCommitted();
    // The units of the sensors that feed the working record's channels.
    std::vector<k7700::Unit> SensorUnits() const;
    // Brings every setting of the working record inside what the
    // instrument can measure (the defaults of a new type, the count of a
    // changed trigger control).
    void RepairLimits();
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> MakeConditions();
    // Keeps the working copy when it is valid; else tells why and keeps
    // the last valid copy. True when kept.
    bool Commit();

    k7700::MeasDefinition committed_;
    k7700::MeasDefinition working_;
    const k7700::InstrumentLimits* limits_ = nullptr;
    Instrument* instrument_ = nullptr;
    const InstrumentGlobals* globals_ = nullptr;
    bool allChannels_ = false;
    bool offerAllChannels_ = false;
    bool acoustic_ = false;
    // The conditions the shown rows were made with: the frequency rows
    // point at its unit texts, so it lives as long as the rows.
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> rowConditions_;
};
