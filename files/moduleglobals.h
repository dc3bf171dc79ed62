#pragma once
// The global settings of the measuring modules that the settings file keeps
// (sections "MEROL", "UNGUO", "SPEED CHECK", "Wav Export", "ULTRASOUND",
// "IR CAMERA", "STETHOSCOPE", "MCA" and "LONG TERM AVG"). The comment after
// each field is its key; the initial values are the built-in defaults.

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/sensor.h"
#include "dsp/speedchecksettings.h"

struct MerolSettings {
    bool operator==(const MerolSettings&) const = default;
    uint8_t channel = 0; // "channel"
    float fmin = 10;     // "fmin"
    float velCoef = 1;   // "vel coef"
    float accFmin = 500; // "acc fmin"
    float accCoef = 1;   // "acc coef"
    // The evaluation parameter of the measurement; not in the file.
    uint32_t evaluation = 5;
};

struct WavExportSettings {
    static constexpr size_t kChannels = 4;
    bool operator==(const WavExportSettings&) const = default;
    std::vector<double> channels = std::vector<double>(kChannels, 1.0); // "ac1" ... "ac4"
    int32_t rangeType = 1;                                              // "range.type"
    double rangeValue = 1.5;                                            // "range.value"
    bool mixer = false;                                                 // "mixer"
    bool tacho = false;                                                 // "tacho"
};

struct UltrasoundSettings {
    bool operator==(const UltrasoundSettings&) const = default;
    int32_t dbMin = 0;                                       // "db min"
    int32_t dbMax = 120;                                     // "db max"
    k7700::Sensor sensor = k7700::Sensor::DefaultPressure(); // section "Ultrasound Sensor"
};

struct IrCameraSettings {
    bool operator==(const IrCameraSettings&) const = default;
    int32_t unit = 10;            // "unit" (unit id, °C)
    float emissivity = 0.95f;     // "emissivity"
    int32_t colorSpectrum = 0;    // "color spectrum"
    bool isUserScale = false;     // "is user scale"
    double scaleMinimum = 273.15; // "scale minimum"
    double scaleMaximum = 373.15; // "scale maximum"
};

// Motor-current analysis.
struct McaSettings {
    static constexpr size_t kSensors = 4;
    bool operator==(const McaSettings&) const = default;
    bool threeChannels = true;                   // "3 ch"
    std::array<uint8_t, 3> channels = {0, 1, 2}; // "ch1", "ch2", "ch3"
    uint16_t polePairs = 1;                      // "pole pairs"
    uint16_t rotorBars = 0;                      // "rotor bars"
    float lineFreq = -1;                         // "line freq"
    float speedFreq = -1;                        // "speed freq"
    // Sections "MCA SENSOR 1" to "MCA SENSOR 4"; never reset.
    std::array<k7700::Sensor, kSensors> sensors = {k7700::Sensor::Default(), k7700::Sensor::Default(),
                                                   k7700::Sensor::Default(), k7700::Sensor::Default()};
};

// Read from the settings file, never written.
struct LongTermAvgSettings {
    bool operator==(const LongTermAvgSettings&) const = default;
    int32_t report = 0;                                                 // "report"
    bool createTrend = false;                                           // "create trend"
    std::array<uint32_t, 4> intervals = {3600, 82800, 518400, 1814400}; // "interval1 [sec]" ...
};

struct ModuleGlobals {
    bool operator==(const ModuleGlobals&) const = default;
    MerolSettings merol;             // "MEROL"
    uint8_t unguoChannel = 0;        // "UNGUO"/"channel"
    SpeedCheckSettings speedCheck;   // "SPEED CHECK"
    WavExportSettings wavExport;     // "Wav Export"
    UltrasoundSettings ultrasound;   // "ULTRASOUND"
    IrCameraSettings irCamera;       // "IR CAMERA"
    bool stethoscopeStereo = false;  // "STETHOSCOPE"/"stereo"
    McaSettings mca;                 // "MCA"
    LongTermAvgSettings longTermAvg; // "LONG TERM AVG"
};

// The one global record.
ModuleGlobals& GlobalModuleSettings();
