#pragma once
// The settings of the speed check: whether the running speed is confirmed
// from a vibration channel, which channel, the expected speed, the tolerance
// band and the wanted resolution. A measurement definition may carry one.

#include <cstdint>

namespace k7700
{
class Stream;
} // namespace k7700

struct SpeedCheckSettings {
    static const SpeedCheckSettings& Default();

    // Starts from the defaults; a field beyond the stored block keeps its
    // default, a use byte above 1 reads as 1, the channel byte as stored.
    // A stream that ends inside the block gives 20.
    bool Read(k7700::Stream& stream);
    bool Write(k7700::Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 26; }

    // use, channel and tolerance equal; expected and resolution equal or
    // both NaN.
    bool operator==(const SpeedCheckSettings& other) const;
    bool operator!=(const SpeedCheckSettings& other) const { return !(*this == other); }

    bool use = false;
    uint8_t channel = 0;
    double expected = 50.0;  // Hz
    int32_t tolerance = 5;   // percent of expected, half the band
    double resolution = 0.5; // Hz
};
