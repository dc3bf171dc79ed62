/*
 * Implements the spectrum window's parameters and the choice of unit in which frequencies and
 * speeds are shown. Shift and length matter for the transient and exponential windows only, and
 * the accessors and EqualsForType share that rule. The unit functions look up the current format
 * settings at each call and fall back to Hz for an id that is no frequency unit.
 */
#include "core/celltype/windowops.h"

#include "core/base/json.h"
#include "core/base/specwindowparams.h"
#include "core/io/block.h"
#include "text/formatsettings.h"

namespace k7700
{

namespace
{

// The single place that decides which windows use shift and length; a new window with these
// settings must be added here.
bool has_shift_and_length(SpecWindows type)
{
    return type == SPEC_WIN_TRANSIENT || type == SPEC_WIN_EXPONENTIAL;
}

// The row that shows a display unit: the id's own row when it is a
// frequency unit, else that of Hz.
int32_t display_unit_id(int32_t unitId)
{
    // The range check comes first so that unit_info is asked only for ids from 0 to kUnitCount -
    // 1.
    if (unitId >= 0 && unitId < kUnitCount && unit_info(unitId).quantity == QUANTITY_FREQUENCY)
        return unitId;
    return UNIT_HZ;
}

double display_factor(int32_t unitId)
{
    std::wstring label;
    double factor = 1.0;
    frequency_unit_of(unitId, label, factor);
    return factor;
}

std::wstring display_label(int32_t unitId)
{
    std::wstring label;
    double factor = 1.0;
    frequency_unit_of(unitId, label, factor);
    return label;
}

} // namespace

// ---------------------------------------------------------- SpecWindowParams

bool SpecWindowParams::Equals(const SpecWindowParams& other) const
{
    // Compares shift and length even for windows that ignore them; the reserved word is left out.
    return type == other.type && shift_ms == other.shift_ms && length_ms == other.length_ms;
}

bool SpecWindowParams::EqualsForType(const SpecWindowParams& other) const
{
    if (type != other.type)
        return false;
    // Two windows of a type without shift and length are equal here even if leftover values
    // differ, where Equals would return false.
    if (!has_shift_and_length(type))
        return true;
    return shift_ms == other.shift_ms && length_ms == other.length_ms;
}

float* SpecWindowParams::GetShift()
{
    // Null tells the caller that the window has no such setting. Otherwise the pointer leads into
    // this object, so writing through it changes the parameters and it must not outlive them.
    return has_shift_and_length(type) ? &shift_ms : nullptr;
}

float* SpecWindowParams::GetLength()
{
    return has_shift_and_length(type) ? &length_ms : nullptr;
}

const float* SpecWindowParams::GetShift() const
{
    return has_shift_and_length(type) ? &shift_ms : nullptr;
}

const float* SpecWindowParams::GetLength() const
{
    return has_shift_and_length(type) ? &length_ms : nullptr;
}

double SpecWindowParams::NoiseBandwidth() const
{
    return window_noise_bandwidth(type);
}

bool SpecWindowParams::Read(Stream& stream)
{
    *this = SpecWindowParams();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    // Must keep the field order of Write; the reserved word is carried along so that it survives a
    // load and save.
    if (!reader.ReadEnum(type) || !reader.ReadInt32(reserved) || !reader.ReadInt32(shift_ms) ||
        !reader.ReadInt32(length_ms))
        return false;
    return reader.End();
}

bool SpecWindowParams::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteEnum(type) || !writer.WriteInt32(reserved) || !writer.WriteInt32(shift_ms) ||
        !writer.WriteInt32(length_ms))
        return false;
    return writer.End();
}

void SpecWindowParams::ToJson(Json::Value& value) const
{
    // The reserved word has no member in the JSON form, unlike in the block form.
    json_set(value["type"], static_cast<uint32_t>(type));
    json_set(value["shift_ms"], shift_ms);
    json_set(value["length_ms"], length_ms);
}

void SpecWindowParams::FromJson(const Json::Value& value)
{
    // Unlike Read, this does not reset to defaults first: a missing member leaves the present
    // value. A type number is taken without a range check.
    if (const Json::Value* member = json_find(value, "type")) {
        uint32_t number = 0;
        if (json_get(*member, number))
            type = static_cast<SpecWindows>(number);
    }
    if (const Json::Value* member = json_find(value, "shift_ms"))
        json_get(*member, shift_ms);
    if (const Json::Value* member = json_find(value, "length_ms"))
        json_get(*member, length_ms);
}

// --------------------------------------------------------------- conversions

double window_noise_bandwidth(int32_t type)
{
    // The stored code converts as it is: WindowType reuses the SpecWindows
    // values, unknown codes included.
    return SignalAnalysis::window_energy_factor(static_cast<SignalAnalysis::WindowType>(type));
}

// ------------------------------------------------------- display units

bool frequency_unit_of(int32_t unitId, std::wstring& label, double& factor)
{
    // The fallback to Hz means there is a row for every id, so the result is true in each case and
    // the helpers above ignore it.
    const UnitInfo& row = unit_info(display_unit_id(unitId));
    factor = row.factor;
    label = row.display;
    return true;
}

double frequency_unit_factor()
{
    return display_factor(CurrentFormatSettings().frequencyUnitId);
}

std::wstring frequency_unit_label()
{
    return display_label(CurrentFormatSettings().frequencyUnitId);
}

Unit frequency_unit()
{
    return Unit(display_unit_id(CurrentFormatSettings().frequencyUnitId), kNoPrefix);
}

double speed_unit_factor()
{
    return display_factor(CurrentFormatSettings().speedUnitId);
}

std::wstring speed_unit_label()
{
    return display_label(CurrentFormatSettings().speedUnitId);
}

Unit speed_unit()
{
    return Unit(display_unit_id(CurrentFormatSettings().speedUnitId), kNoPrefix);
}

} // namespace k7700
