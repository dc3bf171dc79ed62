/*
 * Loads, saves and compares a severity record, and derives its limits from a speed. The speed
 * methods act only on type 1 and leave the record unchanged otherwise. The stored block and the
 * JSON form carry the same five fields, without the size word.
 */
#include "online/sorvuseverity.h"

#include "core/base/json.h"
#include "core/base/numeric.h"
#include "core/io/block.h"
#include "online/packedfields.h"

namespace k7700
{

// The reset comes first, so nothing of the previous record survives. After a false return the
// record may be partly filled.
bool SorvuSeverity::Read(Stream& stream)
{
    *this = SorvuSeverity();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!packed::read<uint32_t>(reader, &type) || !packed::read<double>(reader, &warning) ||
        !packed::read<double>(reader, &danger) || !packed::read<double>(reader, &ref100) ||
        !packed::read<double>(reader, &multiplier))
        return false;
    return reader.End();
}

bool SorvuSeverity::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteInt32(uint32_t(type)) || !writer.WriteInt64(double(warning)) ||
        !writer.WriteInt64(double(danger)) || !writer.WriteInt64(double(ref100)) ||
        !writer.WriteInt64(double(multiplier)))
        return false;
    return writer.End();
}

bool SorvuSeverity::operator==(const SorvuSeverity& other) const
{
    // A plain == would make a record with a NaN limit differ from itself.
    return type == other.type && is_equal_or_nan(warning, other.warning) &&
           is_equal_or_nan(danger, other.danger) && is_equal_or_nan(ref100, other.ref100) &&
           is_equal_or_nan(multiplier, other.multiplier);
}

// The factors meet at their borders: 0.022 x 10 is 0.22 and 0.022 x 50 is 1.1. With multiplier 2
// and speed 25 the factor is 0.55, so warning becomes 1.1, danger and ref100 2.2. The multiplier
// itself stays, so repeated calls do not compound.
void SorvuSeverity::ApplySpeed(double speed)
{
    if (type != 1)
        return;
    double factor = 1.1;
    if (speed < 10.0)
        factor = 0.22;
    else if (speed < 50.0)
        factor = 0.022 * speed;
    warning = double(multiplier) * factor;
    danger = 2.0 * double(warning);
    ref100 = 2.0 * double(warning);
}

void SorvuSeverity::ApplySpeedRange(double minimum, double maximum)
{
    if (type != 1)
        return;
    ApplySpeed((minimum + maximum) * 0.5);
    // Must come last, because ApplySpeed does nothing once the type is not 1.
    type = 0;
}

void SorvuSeverity::FromJson(const Json::Value& value)
{
    json_take_packed<uint32_t>(value, "type", &type);
    json_take_packed<double>(value, "warning", &warning);
    json_take_packed<double>(value, "danger", &danger);
    json_take_packed<double>(value, "ref100", &ref100);
    json_take_packed<double>(value, "multiplier", &multiplier);
}

void SorvuSeverity::ToJson(Json::Value& value) const
{
    json_set(value["type"], uint32_t(type));
    json_set(value["warning"], double(warning));
    json_set(value["danger"], double(danger));
    json_set(value["ref100"], double(ref100));
    json_set(value["multiplier"], double(multiplier));
}

} // namespace k7700
