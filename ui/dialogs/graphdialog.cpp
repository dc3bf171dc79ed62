#include "ui/dialogs/graphdialog.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "core/base/instrumentlimits.h"
#include "device/instrument/instrumentglobals.h"
#include "model/celltype/celltypetexts.h"
#include "model/celltype/meastexts.h"
#include "model/celltype/paramlist.h"
#include "model/param/paramchannel.h"
#include "model/param/paramcommon.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/triggertexts.h"
#include "ui/dialogs/msgdlg.h"

CGraphDialog::CGraphDialog() : instrument_(&GlobalInstrument()), globals_(&GlobalSettings()) {}

void CGraphDialog::Init(const k7700::MeasDefinition& definition, const k7700::InstrumentLimits* limits,
                        bool viewOnly, bool offerAllChannels, bool acoustic, bool keepTriggers)
{
    committed_ = definition;
    working_ = definition;
    readOnly = viewOnly ? 1 : 0;
    limits_ = limits;
    offerAllChannels_ = offerAllChannels;
    acoustic_ = acoustic;
    allChannels_ = false;
    hideTypeRow = 0;
    hideChannelRows = 0;
    if (!keepTriggers && instrument_ != nullptr)
        instrument_->ResetTriggers();
}

void CGraphDialog::SetInstrument(Instrument* instrument, const InstrumentGlobals* globals)
{
    instrument_ = instrument;
    globals_ = globals;
}

void CGraphDialog::GetResult(k7700::MeasDefinition& out, bool* allChannels) const
{
    out = committed_;
    if (allChannels != nullptr)
        *allChannels = offerAllChannels_ && allChannels_;
}

std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> CGraphDialog::MakeConditions()
{
    auto conditions = instrument_ != nullptr ? instrument_->GetParamsConditions(acoustic_, globals_)
                                             : std::make_shared<k7700::DataCellTypeParam::ParamsConditions>();
    conditions->hideDataType = hideTypeRow != 0;
    conditions->hideChannels = hideChannelRows != 0;
    conditions->allChannels = offerAllChannels_ ? &allChannels_ : nullptr;
    // The type rows offer only what this instrument can measure.
    if (const Instrument* instrument = instrument_)
        conditions->typeSupported = [instrument](k7700::DataType type) {
            return instrument->IsMeasTypeSupported(type);
        };
    // Beside the type: how the module that measures it is triggered.
    if (const int16_t modul = working_.cell_type.GetFirstGroup(); instrument_ != nullptr && modul >= 0) {
        const k7700::TriggerParam* trigger = instrument_->GetModulTrigger(static_cast<uint32_t>(modul));
        const int32_t* startMode = instrument_->GetModulStartMode(static_cast<uint32_t>(modul));
        if (trigger != nullptr && startMode != nullptr)
            conditions->typeSetText = TriggerText(&trigger->source, startMode);
    }
    return conditions;
}

void CGraphDialog::CollectParams(k7700::ParamList& out)
{
    rowConditions_ = MakeConditions();
    out = working_.cell_type.ToParamList(rowConditions_, true);
    // The switch keeps its value only while its row is there: a type or a
    // manual entry that takes the row away also turns it off.
    const bool shown = std::any_of(out.begin(), out.end(), [](const std::shared_ptr<k7700::Param>& p) {
        return std::dynamic_pointer_cast<k7700::ParamDstAllChannels>(p) != nullptr;
    });
    if (!shown)
        allChannels_ = false;
}

void CGraphDialog::PrepareCommitted()
{
    k7700::DataCellTypeParam& cell = committed_.cell_type;
    // Exponential averaging belongs to the acoustic measurements.
    if (!acoustic_) {
        if (k7700::SpecAveragingTypes* avg = cell.GetSpecAvgType();
            avg && *avg == k7700::SPEC_AVG_EXPONENTIAL)
            *avg = k7700::SPEC_AVG_LINEAR;
        if (k7700::SpecAveragingTypesEx* avg = cell.GetSpecAvgTypeEx();
            avg && *avg == k7700::SPEC_AVG_EX_EXPONENTIAL)
            *avg = k7700::SPEC_AVG_EX_LINEAR;
    }
    // An integrated signal needs a lower band edge the integration can keep.
    const k7700::Unit* unit = cell.GetUnit();
    if (limits_ != nullptr && instrument_ != nullptr && unit != nullptr) {
        const std::vector<k7700::Unit> sensors = instrument_->GetCellChannelUnits(cell);
        std::vector<const k7700::Unit*> pointers;
        for (const k7700::Unit& u : sensors)
            pointers.push_back(&u);
        limits_->ClampIntegrationFmin(static_cast<int>(cell.GetEffectiveType()), cell.GetFmin(), *unit,
                                      pointers);
    }
}

std::vector<k7700::Unit> CGraphDialog::SensorUnits() const
{
    if (instrument_ == nullptr)
        return {};
    return instrument_->GetCellChannelUnits(working_.cell_type);
}

namespace
{

// The sensors' units as the limit checks take them, and whether a DC
// channel carries a current.
struct SensorUnitList {
    explicit SensorUnitList(const std::vector<k7700::Unit>& units)
    {
        for (const k7700::Unit& u : units) {
            pointers.push_back(&u);
            current = current || u == k7700::units::mA;
        }
    }
    std::vector<const k7700::Unit*> pointers;
    bool current = false;
};

} // namespace

void CGraphDialog::RepairLimits()
{
    if (limits_ == nullptr)
        return;
    const std::vector<k7700::Unit> sensors = SensorUnits();
    const SensorUnitList list(sensors);
    const uint32_t unitSystem = globals_ != nullptr && globals_->IsImperial() ? 1u : 0u;
    k7700::LimitCheckContext context(nullptr, true, unitSystem, list.pointers, list.current);
    working_.cell_type.CheckLimits(&context, limits_);
}

namespace
{

// The band rows' choices: the frequencies the record offers, then the typed
// entry where the type has one and the row's parameter takes one.
void offer_frequencies(k7700::VariableList& choices, const float* list, int32_t count, bool typedEntry)
{
    const bool parameterTakesTyped =
        std::any_of(choices.begin(), choices.end(),
                    [](const std::shared_ptr<k7700::Variable>& v) { return v->IsUser(); });
    k7700::VariableList offered;
    for (int32_t i = 0; i < count; ++i)
        offered.push_back(std::make_shared<k7700::VariableTemplate<float>>(list[i]));
    if (typedEntry && parameterTakesTyped)
        offered.push_back(std::make_shared<k7700::VariableUser>());
    choices = std::move(offered);
}

// The entries of a limits list as choices, the last entry first.
template <class T> k7700::VariableList largest_first(const k7700::LimitList<T>& list, bool withUser)
{
    const std::vector<T> values(std::make_reverse_iterator(list.end()),
                                std::make_reverse_iterator(list.begin()));
    return k7700::values_list<T>(values, withUser);
}

} // namespace

void CGraphDialog::AdjustChoices(int, const k7700::Param& param, k7700::VariableList& choices)
{
    const k7700::DataCellTypeParam& cell = working_.cell_type;
    const int32_t row = k7700::param_row_id(cell, param);
    const float* presets = nullptr;
    int32_t count = 0;
    // The lower band rows offer the frequencies for the largest sensor kind
    // of the record's modules, the upper band rows the ranges of the type;
    // the types with a typed lower band are those whose upper-band presets
    // have an extra entry, and the other way round.
    if (row == 11 || row == 12 || row == 13) {
        cell.GetFminPresets(instrument_ != nullptr ? instrument_->GetMaxSensorKind(cell) : 0, presets, count);
        offer_frequencies(choices, presets, count, cell.HasFmaxPresetExtra());
        return;
    }
    if (row == 15 || row == 16) {
        cell.GetFmaxPresets(presets, count);
        offer_frequencies(choices, presets, count, cell.HasFminPresetExtra());
        return;
    }
    if (limits_ == nullptr)
        return;
    const int type = static_cast<int>(cell.GetEffectiveType());
    switch (row) {
    case 21:
        // The sample counts the instrument can take; a type without a list
        // of its own may also be given any count.
        if (!cell.GetTriggerControlValue())
            choices = largest_first(limits_->sampleCounts, limits_->GetSampleCounts(type) == nullptr);
        return;
    case 22: {
        const k7700::LimitList<int32_t>* lines = limits_->GetLinesList(type);
        choices = largest_first(lines != nullptr ? *lines : limits_->linesList, false);
        return;
    }
    case 30:
        choices = k7700::values_list<float>(limits_->ordersList, false);
        return;
    case 28:
        break;
    default:
        return;
    }
    if (cell.IsManualEntry())
        return;
    const std::vector<k7700::Unit> sensors = SensorUnits();
    const SensorUnitList list(sensors);
    std::erase_if(choices, [&](const std::shared_ptr<k7700::Variable>& choice) {
        const auto* unit = dynamic_cast<const k7700::VariableTemplate<k7700::Unit>*>(choice.get());
        return unit != nullptr && !limits_->IsUnitAllowed(type, list.current, list.pointers, unit->value);
    });
}

void CGraphDialog::BuildRows()
{
    PrepareCommitted();
    // The rows always show the kept definition: a refused change is gone.
    working_ = committed_;
    ParamsNewDlg::BuildRows();
}

bool CGraphDialog::Commit()
{
    std::vector<CString> messages;
    if (working_.cell_type.CheckParams(MakeConditions(), &messages)) {
        committed_ = working_;
        return true;
    }
    if (messages.empty())
        messages.push_back(CString(lang::Messages::Error()));
    // The recorder settings of a record definition refuse under their own
    // heading.
    const bool record = working_.cell_type.GetEffectiveType() == k7700::DT_RECORD;
    MsgDlgOkJoined(CString(record ? lang::Messages::RecordError() : lang::Messages::Error()), messages);
    working_ = committed_;
    suppressChangeMark = 1;
    return false;
}

void CGraphDialog::ApplyChoice()
{
    const k7700::DataType type = working_.cell_type.dataType;
    const k7700::DataType inner = working_.cell_type.innerType;
    const std::shared_ptr<k7700::Param> param = ParamOf(GetCurId());
    const int32_t row = param ? k7700::param_row_id(working_.cell_type, *param) : 0;
    const int32_t fs0 = working_.cell_type.GetSampleRate();
    ParamsNewDlg::ApplyChoice();
    // Only a scalar value is typed in by hand: another type measures.
    k7700::DataCellTypeParam& cell = working_.cell_type;
    if (cell.subtype == k7700::KR7_SUBTYPE_MANUAL_ENTRY && !cell.IsManualEntryType())
        cell.subtype = k7700::KR7_SUBTYPE_MEASURED;
    // A new type brings its defaults, a changed trigger control (row 40) a
    // count of the other kind: both are fitted to this instrument.
    if (cell.dataType != type || cell.innerType != inner || row == 40)
        RepairLimits();
    // The sampling frequency (row 62) and the range (row 15) stay
    // consistent: a range above what the frequency allows is lowered; a
    // new range keeps the frequency the record had, or drops one that is
    // too low for it.
    if (row == 62)
        cell.LimitFmax();
    else if (row == 15)
        cell.AdjustFs(static_cast<float>(fs0));
    Commit();
}

namespace
{

// The averaging time's row: a typed time is brought into 1 to 100000 s.
constexpr int32_t kAveragingTimeRow = 46;
constexpr long kLongestAveragingTime = 100000;

// The decimal integer at the start of `text` within the averaging time's
// bounds; a time above them is told before it is cut.
CString bounded_averaging_time(const CString& text, const k7700::Param& param)
{
    long seconds = std::wcstol(text.GetString(), nullptr, 10);
    if (seconds < 1)
        seconds = 1;
    if (seconds > kLongestAveragingTime) {
        CString name, limit;
        param.GetName(name);
        limit.Format(L"%ld", kLongestAveragingTime);
        MsgDlgMustBeLessOrEq(name.GetString(), text.GetString(), limit.GetString());
        seconds = kLongestAveragingTime;
    }
    CString bounded;
    bounded.Format(L"%ld", seconds);
    return bounded;
}

} // namespace

bool CGraphDialog::SetTextValue(const CString& text, int id)
{
    working_ = committed_;
    const std::shared_ptr<k7700::Param> param = ParamOf(id);
    if (param && k7700::param_row_id(working_.cell_type, *param) == kAveragingTimeRow)
        return ParamsNewDlg::SetTextValue(bounded_averaging_time(text, *param), id) && Commit();
    if (!ParamsNewDlg::SetTextValue(text, id)) {
        working_ = committed_;
        return false;
    }
    if (!Commit())
        return false;
    double frequency = 0.0;
    if (instrument_ != nullptr && committed_.cell_type.GetFrequency(frequency) && frequency > 0.0)
        instrument_->AddPhaseShiftFrequency(frequency);
    return true;
}

namespace
{

// The rows whose value the measurement's value texts word: the band limits,
// the Zokt sampling frequency, the counts, the window times, the averaging
// time and the Merol rows. A row with a choice list shows the text of its
// list entry instead, as the list does.
bool shows_row_value_text(int32_t row)
{
    switch (row) {
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 35:
    case 36:
    case 38:
    case 39:
    case 46:
    case 56:
    case 57:
    case 58:
    case 59:
        return true;
    default:
        return false;
    }
}

} // namespace

void CGraphDialog::RowTexts(const k7700::Param& param, CString& name, CString& value)
{
    ParamsNewDlg::RowTexts(param, name, value);
    const int32_t row = k7700::param_row_id(working_.cell_type, param);
    if (row == 0)
        return;
    // A row the row names do not know keeps the parameter's own name; so
    // does the duration, whose own name adds the seconds while the duration
    // is not a whole number of minutes.
    const CString rowName = ParamNameText(row, working_.cell_type);
    if (row != 3 && rowName != UnknownValueText())
        name = rowName;
    if (shows_row_value_text(row))
        ParamValueText(value, row, working_.cell_type, false);
}
