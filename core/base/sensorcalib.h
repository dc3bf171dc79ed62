#pragma once
// The calibration of a measuring point's sensors: one small fixed record
// kept with the point settings and stored as a 40-byte block. Its fields are
// those of the point's tacho record (trigger level, pulses per rotation,
// minimum speed, edge, speed multiplier), in the tacho block's order.

#include <cstdint>

namespace k7700
{

class Stream;
struct SensorTacho;

struct SensorCalib {
    static const SensorCalib& Default();

    // Starts from the default. A first real of exactly 1.0 is taken from the
    // word that follows the float instead (older records kept it there).
    bool Read(Stream& stream);
    // The word after the float is always written as 1.
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 40; }

    // Every field but the word written as 1; reals NaN-aware.
    bool operator==(const SensorCalib& other) const;
    bool operator!=(const SensorCalib& other) const { return !(*this == other); }

    // The tacho record these fields describe, for the instrument's tacho
    // input of the point's module.
    SensorTacho ToTacho() const;
    // The fields of a tacho record, as a record header keeps them.
    static SensorCalib FromTacho(const SensorTacho& tacho);

    float factor = 1.0f;
    uint32_t version = 1; // written as 1
    double real_a = 1.0;
    double real_b = 0.5;
    uint32_t value = 0;
    double real_c = 1.0;
};

} // namespace k7700
