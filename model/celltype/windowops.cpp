/*
 * Compares, stores and converts the record of a spectral window, and hands it to the signal
 * processors in their own form. One test of the type decides whether shift and length mean
 * anything; the getters return null where they do not, and the conversion and the comparison by
 * type both rely on it. The block form carries all four fields in a fixed order, while the JSON
 * form leaves out the reserved word.
 */
#include "model/celltype/windowops.h"

#include "core/base/json.h"
#include "core/base/specwindowparams.h"
#include "core/io/block.h"
#include "model/celltype/datacelltype.h"

namespace k7700
{

namespace
{

// The single place that names the types with a shift and a length. A new type of that kind has to
// be added here, or its values are ignored by the getters and by EqualsForType.
bool has_shift_and_length(SpecWindows type)
{
    return type == SPEC_WIN_TRANSIENT || type == SPEC_WIN_EXPONENTIAL;
}

} // namespace

SignalAnalysis::CellWindow cell_window_of(const SpecWindowParams* record)
{
    SignalAnalysis::CellWindow window;
    // A missing record becomes -1, which fails the range test below just as an unknown code such
    // as 7 does, so both end as the rectangular window.
    const int32_t code = record != nullptr ? static_cast<int32_t>(record->type) : -1;
    window.code = code >= 0 && code <= 4 ? code : SPEC_WIN_RECTANGULAR;
    if (record != nullptr) {
        // The getters go by the type in the record. When they return null, the cell window keeps
        // its own initial shift and length.
        if (const float* shift = record->GetShift())
            window.shift = *shift;
        if (const float* length = record->GetLength())
            window.length = *length;
    }
    return window;
}

// A measurement without the requested window yields a null record and so the rectangular window.
SignalAnalysis::CellWindow cell_window_of(const DataCellTypeParam& type, bool second)
{
    return cell_window_of(second ? type.GetWindow2() : type.GetWindow());
}

// ---------------------------------------------------------- SpecWindowParams

bool SpecWindowParams::Equals(const SpecWindowParams& other) const
{
    return type == other.type && shift_ms == other.shift_ms && length_ms == other.length_ms;
}

// Ignores leftovers that have no effect: two rectangular windows with shifts 0 and 5 are equal
// here but differ under Equals.
bool SpecWindowParams::EqualsForType(const SpecWindowParams& other) const
{
    if (type != other.type)
        return false;
    if (!has_shift_and_length(type))
        return true;
    return shift_ms == other.shift_ms && length_ms == other.length_ms;
}

// The pointer leads into this record and can be used to edit it. Whether there is one depends on
// the type at the time of the call, so ask again after changing the type.
float* SpecWindowParams::GetShift()
{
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

// The old contents are gone even when reading fails, and a failure midway leaves the fields read
// so far. The fields come in the order in which Write puts them.
bool SpecWindowParams::Read(Stream& stream)
{
    *this = SpecWindowParams();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!reader.ReadEnum(type) || !reader.ReadInt32(reserved) || !reader.ReadInt32(shift_ms) ||
        !reader.ReadInt32(length_ms))
        return false;
    return reader.End();
}

bool SpecWindowParams::Write(Stream& stream) const
{
    // The block's size is announced before its fields, so StoredSize, this sequence and the one in
    // Read must change together.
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
    json_set(value["type"], static_cast<uint32_t>(type));
    json_set(value["shift_ms"], shift_ms);
    json_set(value["length_ms"], length_ms);
}

// Works as an update: a member absent from the JSON leaves its field as it was, and the reserved
// word is not touched.
void SpecWindowParams::FromJson(const Json::Value& value)
{
    if (const Json::Value* member = json_find(value, "type")) {
        // Goes through a local number so that the type survives a failed conversion. The number is
        // not checked against the known types; cell_window_of later treats one outside its range
        // as rectangular.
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

} // namespace k7700
