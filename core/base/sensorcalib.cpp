/*
 * Writes and reads the calibration record as one block, compares two such records, and copies its
 * five meaningful fields to and from a tacho record.
 */
#include "core/base/sensorcalib.h"

#include "core/base/numeric.h"
#include "core/base/sensor.h"
#include "core/io/block.h"

namespace k7700
{

const SensorCalib& SensorCalib::Default()
{
    static const SensorCalib calib;
    return calib;
}

bool SensorCalib::Write(Stream& stream) const
{
    BlockWriter w;
    // The chain stops at the first failed step, and Read has to take the fields in this same
    // order.
    return w.Begin(stream, StoredSize()) && w.WriteInt32(factor) && w.WriteInt32(uint32_t{1}) &&
           w.WriteInt64(real_a) && w.WriteInt64(real_b) && w.WriteInt32(value) && w.WriteInt64(real_c) &&
           w.End();
}

bool SensorCalib::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(factor) && r.ReadInt32(version) && r.ReadInt64(real_a)))
        return false;
    // Write puts 1 in the word, so a real_a of 1.0 survives a round trip; a record with 60 in the
    // word and 1.0 here yields 60.0.
    if (real_a == 1.0)
        real_a = static_cast<double>(version);
    return r.ReadInt64(real_b) && r.ReadInt32(value) && r.ReadInt64(real_c) && r.End();
}

bool SensorCalib::operator==(const SensorCalib& o) const
{
    return is_equal_or_nan(factor, o.factor) && is_equal_or_nan(real_a, o.real_a) &&
           is_equal_or_nan(real_b, o.real_b) && value == o.value && is_equal_or_nan(real_c, o.real_c);
}

SensorTacho SensorCalib::ToTacho() const
{
    // The fields without a counterpart here, such as pprLegacy, keep what the default record
    // holds.
    SensorTacho tacho = SensorTacho::Default();
    tacho.trigThreshold = factor;
    tacho.ppr = real_a;
    tacho.minSpeedHz = real_b;
    tacho.trigEdge = static_cast<int32_t>(value);
    tacho.speedCoef = real_c;
    return tacho;
}

SensorCalib SensorCalib::FromTacho(const SensorTacho& tacho)
{
    SensorCalib calib;
    calib.factor = tacho.trigThreshold;
    calib.real_a = tacho.ppr;
    calib.real_b = tacho.minSpeedHz;
    calib.value = static_cast<uint32_t>(tacho.trigEdge);
    calib.real_c = tacho.speedCoef;
    return calib;
}

} // namespace k7700
