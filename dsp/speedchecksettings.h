#pragma once
// The settings of the speed check (dsp/speedcheck.h): whether the running
// speed is confirmed from a vibration channel, which channel, the expected
// speed, the tolerance and the wanted resolution.

#include "core/base/numeric.h"

#include <cstdint>

struct SpeedCheckSettings {
    uint8_t use = 0;
    uint8_t channel = 0;     // channel index of the checked signal
    double expected = 50.0;  // Hz of rotation
    int32_t tolerance = 5;   // half-width of the band, percent of expected
    double resolution = 0.5; // Hz, the wanted line spacing

    friend bool operator==(const SpeedCheckSettings& a, const SpeedCheckSettings& b)
    {
        return a.use == b.use && a.channel == b.channel && a.tolerance == b.tolerance &&
               k7700::is_equal_or_nan(a.expected, b.expected) &&
               k7700::is_equal_or_nan(a.resolution, b.resolution);
    }
};
