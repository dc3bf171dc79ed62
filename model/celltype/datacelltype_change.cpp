// Changing the data type of a data cell: the new type's defaults are loaded
// and the settings the old and the new type share are taken over one by
// one, through the per-field setters, so that a spectrum becomes a time
// signal on the same channel with the same averaging. Which settings each
// new type takes over is the table below.

#include <algorithm>
#include <vector>

#include "core/base/freqtables.h"
#include "core/base/instrumentlimits.h"
#include "model/celltype/datacelltype.h"

namespace k7700
{

namespace
{

// Converts a record from one data type to another in place. SetType copies the whole record and
// switches the type; load_and_take_over then loads that type's defaults and walks its row of the
// table, while take_one pulls one setting at a time from the copy. The setters rest on getters
// that give null when a record lacks the field, so a setting passes only if both sides have it,
// and otherwise the default stays. The type must be switched before a setter runs, and the copy
// must keep its old type, because the getters choose the field by the record's own type.
template <typename T> bool set_field(T* place, const T* value)
{
    // Either pointer may be null: `place` when this record has no such field, `value` when the
    // source had none. Both cases return false with nothing written, so a caller can hand a
    // getter's result straight to a setter without testing it.
    if (place == nullptr || value == nullptr)
        return false;
    *place = *value;
    return true;
}

} // namespace

// ---------------------------------------------------------------- setters

bool DataCellTypeParam::SetChannel(const uint8_t* value)
{
    // The record's own getter finds the field, so the same call can write to a different place for
    // each type and fails where the type has no such field. The plain setters below follow this
    // pattern and check no range: the value is stored as given.
    return set_field(GetChannel(), value);
}
bool DataCellTypeParam::SetChannel2(const uint8_t* value)
{
    return set_field(GetChannel2(), value);
}
bool DataCellTypeParam::SetChannel3(const uint8_t* value)
{
    return set_field(GetChannel3(), value);
}
bool DataCellTypeParam::SetDetectType(const DetectTypes* value)
{
    return set_field(GetDetectType(), value);
}
bool DataCellTypeParam::SetComponent(const Component* value)
{
    return set_field(GetComponent(), value);
}
bool DataCellTypeParam::SetAvgnum(const uint32_t* value)
{
    return set_field(GetAvgnum(), value);
}
bool DataCellTypeParam::SetStatAvgType(const StatAveragingTypes* value)
{
    return set_field(GetStatAvgType(), value);
}
bool DataCellTypeParam::SetSpecAvgType(const SpecAveragingTypes* value)
{
    return set_field(GetSpecAvgType(), value);
}
bool DataCellTypeParam::SetSpecAvgTypeEx(const SpecAveragingTypesEx* value)
{
    return set_field(GetSpecAvgTypeEx(), value);
}
bool DataCellTypeParam::SetFmin(const float* value)
{
    return set_field(GetFmin(), value);
}
bool DataCellTypeParam::SetFmax(const float* value)
{
    return set_field(GetFmax(), value);
}

bool DataCellTypeParam::SetFmaxRounded(const float* value)
{
    // This test has to come before the rounding, which reads through the pointer; the one in
    // set_field would be too late.
    if (value == nullptr)
        return false;
    const float rounded = round_fmax(*value);
    // The address of a local is enough, as set_field copies the value before the call returns.
    return set_field(GetFmax(), &rounded);
}

bool DataCellTypeParam::SetFs(const float* value)
{
    return set_field(GetFs(), value);
}
bool DataCellTypeParam::SetZoktFs(const float* value)
{
    return set_field(GetZoktFs(), value);
}
bool DataCellTypeParam::SetZoktFmin(const float* value)
{
    return set_field(GetZoktFmin(), value);
}
bool DataCellTypeParam::SetZoktProcessorValue(const uint32_t* value)
{
    return set_field(GetZoktProcessorValue(), value);
}
bool DataCellTypeParam::SetEnvFmin(const float* value)
{
    return set_field(GetEnvFmin(), value);
}
bool DataCellTypeParam::SetEnvFmax(const float* value)
{
    return set_field(GetEnvFmax(), value);
}
bool DataCellTypeParam::SetEnvValue(const uint32_t* value)
{
    return set_field(GetEnvValue(), value);
}
bool DataCellTypeParam::SetEnvRange(const float* value)
{
    return set_field(GetEnvRange(), value);
}
bool DataCellTypeParam::SetVfdFmin(const float* value)
{
    return set_field(GetVfdFmin(), value);
}
bool DataCellTypeParam::SetVfdFmax(const float* value)
{
    return set_field(GetVfdFmax(), value);
}
bool DataCellTypeParam::SetLines(const uint32_t* value)
{
    return set_field(GetLines(), value);
}
bool DataCellTypeParam::SetSamples(const uint32_t* value)
{
    return set_field(GetSamples(), value);
}
bool DataCellTypeParam::SetOverlap(const uint8_t* value)
{
    return set_field(GetOverlap(), value);
}
bool DataCellTypeParam::SetWindow(const SpecWindowParams* value)
{
    return set_field(GetWindow(), value);
}
bool DataCellTypeParam::SetWindow2(const SpecWindowParams* value)
{
    return set_field(GetWindow2(), value);
}
bool DataCellTypeParam::SetZoomFlag(const bool* value)
{
    return set_field(GetZoomFlag(), value);
}
bool DataCellTypeParam::SetCenterFreq(const float* value)
{
    return set_field(GetCenterFreq(), value);
}
bool DataCellTypeParam::SetFull(const bool* value)
{
    return set_field(GetFull(), value);
}
bool DataCellTypeParam::SetTriggerControl(const bool* value)
{
    return set_field(GetTriggerControl(), value);
}
bool DataCellTypeParam::SetUnit(const Unit* value)
{
    return set_field(GetUnit(), value);
}
bool DataCellTypeParam::SetOrders(const OrdersParam* value)
{
    return set_field(GetOrders(), value);
}
bool DataCellTypeParam::SetFrequency(const double* value)
{
    return set_field(GetFrequency(), value);
}
bool DataCellTypeParam::SetFrespResult(const FrespResult* value)
{
    return set_field(GetFrespResult(), value);
}
bool DataCellTypeParam::SetOctResolution(const OctResolutions* value)
{
    return set_field(GetOctResolution(), value);
}
bool DataCellTypeParam::SetOctRange(const OctRanges* value)
{
    return set_field(GetOctRange(), value);
}
bool DataCellTypeParam::SetOctWeighting(const OctWeightings* value)
{
    return set_field(GetOctWeighting(), value);
}
bool DataCellTypeParam::SetTime(const int32_t* value)
{
    return set_field(GetTime(), value);
}
bool DataCellTypeParam::SetVelFmin(const float* value)
{
    return set_field(GetVelFmin(), value);
}
bool DataCellTypeParam::SetVelLimitsMultiplier(const float* value)
{
    return set_field(GetVelLimitsMultiplier(), value);
}
bool DataCellTypeParam::SetAccFmin(const float* value)
{
    return set_field(GetAccFmin(), value);
}
bool DataCellTypeParam::SetAccLimitsMultiplier(const float* value)
{
    return set_field(GetAccLimitsMultiplier(), value);
}
bool DataCellTypeParam::SetDuration(const uint32_t* value)
{
    return set_field(GetDuration(), value);
}
bool DataCellTypeParam::SetDensityInterval(const DensityInterval* value)
{
    return set_field(GetDensityInterval(), value);
}
bool DataCellTypeParam::SetDensityBands(const uint32_t* value)
{
    return set_field(GetDensityBands(), value);
}

void DataCellTypeParam::SetDefaultUnit(const std::vector<const Unit*>& allowed, int32_t unitSystem)
{
    // A type without a unit field is left alone. For the others the choice depends on the
    // effective type, so this has to run after the type has been switched.
    Unit* unit = GetUnit();
    if (unit == nullptr)
        return;
    *unit = *default_unit(GetEffectiveType(), allowed, static_cast<uint32_t>(unitSystem));
}

// Fills the line count from whichever size the other record carries: its line count as it stands,
// or else its sample count turned into lines. This is how the length of a time signal becomes the
// resolution of a spectrum. Returns false with nothing written when this record has no line count
// or the other has neither field.
bool DataCellTypeParam::SetLinesFrom(const DataCellTypeParam& other)
{
    if (GetLines() == nullptr)
        return false;
    if (const uint32_t* lines = other.GetLines())
        return SetLines(lines);
    const uint32_t* samples = other.GetSamples();
    if (samples == nullptr)
        return false;
    // The count is unsigned and the table function takes a signed number, so values above
    // 0x7FFFFFFF are cut to it first; 0xFFFFFFFF would otherwise arrive as -1.
    int32_t lines = 0;
    // Beyond the table the largest line count stands.
    lines_for_fft_size(static_cast<int32_t>(std::min<uint32_t>(*samples, 0x7FFFFFFF)), &lines, nullptr);
    const auto value = static_cast<uint32_t>(lines);
    return SetLines(&value);
}

// The reverse of SetLinesFrom: a sample count is copied as it stands, and a line count is turned
// into the size that round_lines gives for it.
bool DataCellTypeParam::SetSamplesFrom(const DataCellTypeParam& other)
{
    if (GetSamples() == nullptr)
        return false;
    if (const uint32_t* samples = other.GetSamples())
        return SetSamples(samples);
    const uint32_t* lines = other.GetLines();
    if (lines == nullptr)
        return false;
    int32_t size = 0;
    // Only the size is wanted, so null is passed for the other result. When round_lines refuses,
    // `size` is not used and the sample count already in this record, in a type change the new
    // type's default, stays.
    if (!round_lines(static_cast<int32_t>(std::min<uint32_t>(*lines, 0x7FFFFFFF)), nullptr, &size))
        return false;
    const auto value = static_cast<uint32_t>(size);
    return SetSamples(&value);
}

// Carries the averaging type between two encodings. The two spectrum types keep the extended form
// in params.spec, while types with a plain field are reached through GetSpecAvgType. Like forms
// are copied and mixed ones are converted by avgtype_from_ex or avgtype_to_ex. If the other record
// has neither form, nothing is written and the default stays.
void DataCellTypeParam::TakeSpecAvgType(const DataCellTypeParam& other)
{
    const auto is_spectrum = [](int32_t type) { return type == DT_SPEC || type == DT_VFD_BEARING_SPEC; };
    const int32_t otherType = other.GetEffectiveType();
    // A plain field settles how the target stores the type, so the part after this block is
    // reached only by records without one.
    if (SpecAveragingTypes* plain = GetSpecAvgType()) {
        if (const SpecAveragingTypes* source = other.GetSpecAvgType())
            *plain = *source;
        else if (is_spectrum(otherType))
            *plain = static_cast<SpecAveragingTypes>(
                avgtype_from_ex(static_cast<uint32_t>(other.params.spec.avgtype)));
        return;
    }
    // params.spec may be written only for the two spectrum types; in any other type the same bytes
    // belong to different fields.
    if (!is_spectrum(GetEffectiveType()))
        return;
    if (is_spectrum(otherType))
        params.spec.avgtype = other.params.spec.avgtype;
    else if (const SpecAveragingTypes* source = other.GetSpecAvgType())
        params.spec.avgtype =
            static_cast<SpecAveragingTypesEx>(avgtype_to_ex(static_cast<uint32_t>(*source)));
}

// -------------------------------------------------------------- take-over

namespace
{

// One setting taken over from the old record.
enum class Take : uint8_t {
    Avgnum,
    Channel,
    Channel2,
    DetectType,
    Fmin,
    Fmax,
    // Reads the old fmax just as Fmax does. The rows that use this entry also take Lines, while
    // the rows that take Fmax unrounded also take Samples.
    FmaxRounded,
    Samples, // SetSamplesFrom
    Lines,   // SetLinesFrom
    Unit,
    DefaultUnit, // the type's default unit instead of the old one
    TriggerControl,
    StatAvgType,
    SpecAvgType, // only a plain averaging type
    AvgTypeAny,  // TakeSpecAvgType: plain or extended, converted
    Overlap,
    Window,
    Window2,
    ZoomFlag,
    CenterFreq,
    Full,
    ZoktFs,
    ZoktFmin,
    ProcessorValue,
    EnvFmin,
    EnvFmax,
    EnvValue,
    EnvRange,
    VfdFmin,
    VfdFmax,
    Orders,
    Resolution, // orderResolution or apsResolution, whichever each has
    Frequency,
    // Stands after Frequency in the rows that use it, because the new record's frequency must be
    // settled before its order field can be reached. With an old frequency of 0 the order follows;
    // with 25 it is skipped and the default stays.
    Order, // only while both records' frequency is 0
    FrespResult,
    OctResolution,
    OctRange,
    OctWeighting,
    Time,
    VelFmin,
    VelLimitsMultiplier,
    AccFmin,
    AccLimitsMultiplier,
    McsaChannels, // from a DT_MCSA record with three channels
    McsaValues,
};

// An effective type and its settings, carried out from left to right. An empty list is not the
// same as no row: DT_RECORD gets its defaults and takes nothing, while a type without a row does
// not even get defaults.
struct TakeOverRow {
    int32_t type;
    std::vector<Take> takes;
};

using T = Take;

// The settings each new effective type takes over, in order. A type not in
// the table (DT_IR_TEMPERATURE, DT_ULTRASOUND and any other value) keeps its
// parameter bytes.
const std::vector<TakeOverRow>& take_over_table()
{
    // Built on the first call and constant afterwards, so row pointers handed out by take_over_row
    // stay valid. In a new row, a setting that makes others reachable has to stand before them.
    static const std::vector<TakeOverRow> table = {
        {DT_WIDEBAND,
         {T::DetectType, T::Avgnum, T::Channel, T::Fmin, T::Fmax, T::Samples, T::Unit, T::TriggerControl,
          T::StatAvgType}},
        {DT_TIME, {T::Avgnum, T::Channel, T::Fmin, T::Fmax, T::Samples, T::Unit, T::TriggerControl}},
        {DT_ORBIT,
         {T::Avgnum, T::Channel, T::Channel2, T::Fmax, T::Fmin, T::Samples, T::TriggerControl,
          T::DefaultUnit}},
        // Full is taken over before the second channel and window, which
        // exist only while it is set.
        {DT_SPEC,
         {T::Avgnum, T::Channel, T::Fmin, T::FmaxRounded, T::Lines, T::Overlap, T::Unit, T::Window,
          T::AvgTypeAny, T::ZoomFlag, T::CenterFreq, T::Full, T::Channel2, T::Window2}},
        {DT_VFD_BEARING_SPEC,
         {T::Avgnum, T::Channel, T::VfdFmin, T::VfdFmax, T::Overlap, T::Unit, T::Window, T::AvgTypeAny,
          T::ZoomFlag, T::CenterFreq, T::Channel2, T::Window2}},
        {5,
         {T::Avgnum, T::Channel, T::Channel2, T::Fmin, T::FmaxRounded, T::Lines, T::Overlap, T::Unit,
          T::Window}},
        {DT_SPEED, {T::Avgnum, T::StatAvgType}},
        {DT_ZOKT_TIME, {T::Channel, T::ZoktFs, T::ZoktFmin, T::Samples, T::Unit}},
        {8, {T::Channel, T::Channel2, T::ZoktFs, T::ZoktFmin, T::Samples, T::Unit, T::ProcessorValue}},
        {DT_ORDERS, {T::Avgnum, T::Channel, T::Unit, T::Orders, T::AvgTypeAny, T::Resolution}},
        {DT_APS, {T::Avgnum, T::Channel, T::Unit, T::SpecAvgType, T::Frequency, T::Order, T::Resolution}},
        {DT_FRESP,
         {T::Avgnum, T::Channel, T::Channel2, T::Lines, T::Overlap, T::FmaxRounded, T::FrespResult, T::Window,
          T::Window2}},
        {DT_DEMOD_WIDEBAND,
         {T::EnvFmin, T::EnvFmax, T::DetectType, T::Channel, T::Samples, T::Avgnum, T::StatAvgType}},
        {DT_DEMOD_SPEC,
         {T::EnvFmin, T::EnvFmax, T::EnvValue, T::EnvRange, T::Channel, T::Lines, T::Window, T::Avgnum,
          T::AvgTypeAny}},
        {DT_DEMOD_TIME, {T::EnvFmin, T::EnvFmax, T::Channel, T::Samples}},
        {DT_DC, {T::Channel, T::Unit, T::Avgnum, T::StatAvgType}},
        {DT_CENTER_LINE, {T::Channel, T::Channel2, T::DefaultUnit, T::Avgnum}},
        {DT_SMAX,
         {T::Avgnum, T::Channel, T::Channel2, T::Fmax, T::Fmin, T::Samples, T::TriggerControl, T::DefaultUnit,
          T::StatAvgType}},
        {DT_BINARY_INPUT, {}},
        {DT_RECORD, {}},
        {DT_IR_CAMERA, {}},
        {DT_IMAGE, {}},
        {DT_OCTAVE_SPECTRUM,
         {T::Channel, T::OctResolution, T::OctRange, T::OctWeighting, T::AvgTypeAny, T::Avgnum, T::Unit}},
        {DT_SOUND_LEVEL, {T::Channel, T::OctWeighting, T::AvgTypeAny, T::Avgnum}},
        {DT_EQ_SOUND_LEVEL, {T::Channel, T::OctWeighting, T::AvgTypeAny, T::Avgnum, T::Time}},
        {DT_CEPSTRUM,
         {T::Avgnum, T::Channel, T::Fmin, T::FmaxRounded, T::Lines, T::Overlap, T::Unit, T::Window}},
        {DT_MEROL, {T::Channel, T::VelFmin, T::VelLimitsMultiplier, T::AccFmin, T::AccLimitsMultiplier}},
        {DT_PHASE_SHIFT, {T::Channel, T::Channel2, T::Avgnum, T::Frequency, T::Order, T::Resolution}},
        {DT_FILTERED_ORBIT,
         {T::Avgnum, T::Channel, T::Channel2, T::Unit, T::Orders, T::SpecAvgType, T::Resolution}},
        {DT_ORDER_SPECTRUM, {T::Avgnum, T::Channel, T::Unit, T::AvgTypeAny}},
        {DT_MCSA, {T::McsaChannels, T::McsaValues}},
        {DT_COMPLEX_SMAX,
         {T::Avgnum, T::Channel, T::Channel2, T::Fmax, T::Fmin, T::Samples, T::TriggerControl, T::DefaultUnit,
          T::SpecAvgType}},
        {DT_ZOKT_DEMOD_TIME, {T::Channel, T::ZoktFs, T::ZoktFmin, T::Samples, T::Unit, T::ProcessorValue}},
        {DT_ZOKT_SPEC,
         {T::Channel, T::ZoktFs, T::ZoktFmin, T::Lines, T::Unit, T::ProcessorValue, T::Overlap, T::Window,
          T::SpecAvgType, T::Avgnum}},
        {DT_ZOKT_DEMOD_SPEC,
         {T::Channel, T::ZoktFs, T::ZoktFmin, T::Lines, T::Unit, T::ProcessorValue, T::Overlap, T::Window,
          T::SpecAvgType, T::Avgnum}},
        {DT_ZOKT_WIDEBAND,
         {T::Channel, T::ZoktFs, T::ZoktFmin, T::Samples, T::Unit, T::ProcessorValue, T::DetectType,
          T::StatAvgType, T::Avgnum}},
        {DT_ZOKT_DEMOD_WIDEBAND,
         {T::Channel, T::ZoktFs, T::ZoktFmin, T::Samples, T::Unit, T::ProcessorValue, T::DetectType,
          T::StatAvgType, T::Avgnum}},
        {DT_SORVU_POINT, {T::Channel}},
        {DT_VFD_BEARING, {T::VfdFmin, T::VfdFmax, T::Avgnum, T::Channel, T::Unit, T::StatAvgType}},
        {DT_ORDER_TIME, {T::Channel, T::Unit, T::Resolution, T::Frequency}},
        {DT_ORDER_ANALYZER, {T::Channel, T::Resolution, T::Frequency}},
    };
    return table;
}

const TakeOverRow* take_over_row(int32_t type)
{
    const auto& table = take_over_table();
    // The first match wins, so a second row for the same type would never be used.
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const TakeOverRow& row) { return row.type == type; });
    return it != table.end() ? &*it : nullptr;
}

// Does for fields copied without a setter what set_field does for the others, but reports nothing
// back.
template <typename V> void copy_if_both(V* target, const V* source)
{
    if (target != nullptr && source != nullptr)
        *target = *source;
}

// `r` must already hold the new type and its defaults, and `old` the untouched copy. The setters'
// results need no test: false means that one side lacks the field, and then what `r` holds is the
// wanted value.
void take_one(DataCellTypeParam& r, const DataCellTypeParam& old, Take take, int32_t unitSystem)
{
    switch (take) {
    case T::Avgnum:
        r.SetAvgnum(old.GetAvgnum());
        break;
    case T::Channel:
        r.SetChannel(old.GetChannel());
        break;
    case T::Channel2:
        r.SetChannel2(old.GetChannel2());
        break;
    case T::DetectType:
        r.SetDetectType(old.GetDetectType());
        break;
    case T::Fmin:
        r.SetFmin(old.GetFmin());
        break;
    case T::Fmax:
        r.SetFmax(old.GetFmax());
        break;
    case T::FmaxRounded:
        r.SetFmaxRounded(old.GetFmax());
        break;
    case T::Samples:
        r.SetSamplesFrom(old);
        break;
    case T::Lines:
        r.SetLinesFrom(old);
        break;
    case T::Unit:
        r.SetUnit(old.GetUnit());
        break;
    case T::DefaultUnit:
        // Only the type in `r` and the unit system are passed on here; nothing is read from `old`.
        r.SetDefaultUnit({}, unitSystem);
        break;
    case T::TriggerControl:
        r.SetTriggerControl(old.GetTriggerControl());
        break;
    case T::StatAvgType:
        r.SetStatAvgType(old.GetStatAvgType());
        break;
    case T::SpecAvgType:
        r.SetSpecAvgType(old.GetSpecAvgType());
        break;
    case T::AvgTypeAny:
        r.TakeSpecAvgType(old);
        break;
    case T::Overlap:
        r.SetOverlap(old.GetOverlap());
        break;
    case T::Window:
        r.SetWindow(old.GetWindow());
        break;
    case T::Window2:
        r.SetWindow2(old.GetWindow2());
        break;
    case T::ZoomFlag:
        r.SetZoomFlag(old.GetZoomFlag());
        break;
    case T::CenterFreq:
        r.SetCenterFreq(old.GetCenterFreq());
        break;
    case T::Full:
        r.SetFull(old.GetFull());
        break;
    case T::ZoktFs:
        r.SetZoktFs(old.GetZoktFs());
        break;
    case T::ZoktFmin:
        r.SetZoktFmin(old.GetZoktFmin());
        break;
    case T::ProcessorValue:
        r.SetZoktProcessorValue(old.GetZoktProcessorValue());
        break;
    case T::EnvFmin:
        r.SetEnvFmin(old.GetEnvFmin());
        break;
    case T::EnvFmax:
        r.SetEnvFmax(old.GetEnvFmax());
        break;
    case T::EnvValue:
        r.SetEnvValue(old.GetEnvValue());
        break;
    case T::EnvRange:
        r.SetEnvRange(old.GetEnvRange());
        break;
    case T::VfdFmin:
        r.SetVfdFmin(old.GetVfdFmin());
        break;
    case T::VfdFmax:
        r.SetVfdFmax(old.GetVfdFmax());
        break;
    case T::Orders:
        r.SetOrders(old.GetOrders());
        break;
    case T::Resolution:
        // GetResolution answers for either field, so a value can pass from the orderResolution of
        // one record to the apsResolution of another.
        copy_if_both(r.GetResolution(), old.GetResolution());
        break;
    case T::Frequency:
        r.SetFrequency(old.GetFrequency());
        break;
    case T::Order:
        copy_if_both(r.GetOrder(), old.GetOrder());
        break;
    case T::FrespResult:
        r.SetFrespResult(old.GetFrespResult());
        break;
    case T::OctResolution:
        r.SetOctResolution(old.GetOctResolution());
        break;
    case T::OctRange:
        r.SetOctRange(old.GetOctRange());
        break;
    case T::OctWeighting:
        r.SetOctWeighting(old.GetOctWeighting());
        break;
    case T::Time:
        r.SetTime(old.GetTime());
        break;
    case T::VelFmin:
        r.SetVelFmin(old.GetVelFmin());
        break;
    case T::VelLimitsMultiplier:
        r.SetVelLimitsMultiplier(old.GetVelLimitsMultiplier());
        break;
    case T::AccFmin:
        r.SetAccFmin(old.GetAccFmin());
        break;
    case T::AccLimitsMultiplier:
        r.SetAccLimitsMultiplier(old.GetAccLimitsMultiplier());
        break;
    case T::McsaChannels:
        // The type test must come first, since threeChannels has a meaning only while params holds
        // a DT_MCSA record. If either test fails, the three channels keep their defaults. The case
        // arises, for example, when a MinMax record with the inner type DT_MCSA becomes a plain
        // DT_MCSA record.
        if (old.GetEffectiveType() == DT_MCSA && old.params.mcsa.threeChannels) {
            r.SetChannel(old.GetChannel());
            r.SetChannel2(old.GetChannel2());
            r.SetChannel3(old.GetChannel3());
        }
        break;
    case T::McsaValues:
        // These four do not depend on threeChannels, so they can pass even when the channels above
        // do not.
        copy_if_both(r.GetMcsaCount1(), old.GetMcsaCount1());
        copy_if_both(r.GetMcsaCount2(), old.GetMcsaCount2());
        copy_if_both(r.GetMcsaValue1(), old.GetMcsaValue1());
        copy_if_both(r.GetMcsaValue2(), old.GetMcsaValue2());
        break;
    }
}

// The new type's defaults, then the settings of its row. A type without a
// row keeps its parameter bytes.
void load_and_take_over(DataCellTypeParam& r, const DataCellTypeParam& old, int32_t unitSystem)
{
    // The lookup goes by effective type, so inside a Density or MinMax record the row of the inner
    // type applies.
    const TakeOverRow* row = take_over_row(r.GetEffectiveType());
    if (row == nullptr)
        return;
    // This overwrites the whole parameter block, which is why `old` has to be a separate copy:
    // read from `r` itself, the settings would come back as defaults.
    r.params = default_params(row->type);
    for (const Take take : row->takes)
        take_one(r, old, take, unitSystem);
}

} // namespace

// Changes dataType when `outer` is true, otherwise the inner type. Asking for the type already in
// place changes nothing, so the call cannot serve to reset a record to its defaults. Going to
// Density or MinMax keeps the parameters if the old type is accepted as a source, and otherwise
// falls back to DT_WIDEBAND or DT_SPEC inside.
void DataCellTypeParam::SetType(DataType newType, int32_t unitSystem, bool outer)
{
    // This looks at the type before the change. The nested call further down relies on it: by then
    // dataType is already Density or MinMax, so that call gets past the early return and really
    // changes the inner type.
    const bool condensed = dataType == DT_DENSITY || dataType == DT_MIN_MAX;
    if (!outer && !condensed) {
        // Only a Density or MinMax record has an inner type that decides;
        // any other record keeps its parameters.
        innerType = newType;
        return;
    }
    const DataType current = outer ? dataType : innerType;
    if (current == newType)
        return;

    // The extension is copied along with the parameters, as the old duration is needed again near
    // the end.
    const DataCellTypeParam old = *this;
    if (outer)
        dataType = newType;
    else
        innerType = newType;

    // An inner change does not enter this branch, so the nested call below goes to the table and
    // the recursion ends after one step.
    if (outer && (newType == DT_DENSITY || newType == DT_MIN_MAX)) {
        const bool density = newType == DT_DENSITY;
        const bool oldCondensed = old.dataType == DT_DENSITY || old.dataType == DT_MIN_MAX;
        const bool accepted =
            density ? is_density_source_type(old.dataType) : is_minmax_source_type(old.dataType);
        if (accepted) {
            innerType = old.dataType; // the parameters stay as they are
        } else {
            // The innerType of a plain record need not describe its parameters, so it is set first
            // and the nested call then reads them under the right type. A condensed record has it
            // right already. Example: if DT_TIME is refused as a source for MinMax, the inner type
            // becomes DT_TIME and then DT_SPEC, with the samples turned into lines.
            if (!oldCondensed)
                innerType = old.dataType;
            // If the inner type already is the wanted one, the nested call returns at once and the
            // parameters stay as they are.
            SetType(density ? DT_WIDEBAND : DT_SPEC, unitSystem, false);
        }
        if (density) {
            extension.density.size = 0;
            extension.density.duration = 3600;
            extension.density.densityInterval = DENSITY_INTERVAL_OCTAVE;
            extension.density.bandsPerInterval = 5;
            if (old.dataType == DT_DENSITY)
                extension.density.bandsPerInterval = old.extension.density.bandsPerInterval;
        } else {
            // The Density fields behind the duration keep their values.
            extension.minMax.size = 0;
            extension.minMax.duration = 3600;
        }
        // Written through the density member for MinMax too, so the duration has to lie at the
        // same place in both extensions. Example: a MinMax record with duration 600 that becomes
        // Density is first given 3600 and then 600 again.
        if (oldCondensed)
            extension.density.duration = old.extension.density.duration;
    } else {
        // Reached by inner changes and by an outer change to a plain type. The latter leaves
        // innerType and the extension as they were.
        load_and_take_over(*this, old, unitSystem);
    }

    // Whatever the new type: the sampling frequency and the range of the
    // order types.
    SetFs(old.GetFs());
    // This and the sampling frequency have to follow the take-over, which replaces the parameter
    // block and would wipe them out.
    copy_if_both(GetOrderFmax(), old.GetOrderFmax());
}

} // namespace k7700
