#pragma once
// What the ultrasound engine measured last, as the ultrasound page copies it
// out on its timer for the level display.

#include <array>
#include <cstdint>
#include <vector>

struct UltrasoundState {
    double level = 0.0;       // linear, in the engine's unit; 0: none
    double shockFactor = 0.0; // 0: none
    uint8_t overload = 0;
    uint8_t icpError = 0;
    double reference = 0.001; // reference of the decibel value
    std::array<std::vector<double>, 4> series;
};
