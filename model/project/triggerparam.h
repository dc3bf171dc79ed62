#pragma once
// The trigger settings of a measuring point's module: when a measurement
// starts (at once, on a trigger, on a speed or time step of a run-up) and
// what the trigger watches.

#include <cfloat>
#include <cstdint>

namespace k7700
{

enum TriggerSource : int32_t {
    TRIGGER_FREE_RUN = 0,
    TRIGGER_EXTERNAL = 1,
    TRIGGER_MANUAL = 2,
    TRIGGER_AMPLITUDE = 3, // a level on a channel
    TRIGGER_TACHO = 4,
    TRIGGER_MANUAL_SEQUENTIAL = 5,
};

enum RunupStart : int32_t {
    RUNUP_ASAP = 0,
    RUNUP_MANUAL = 1,
    RUNUP_SPEED = 2,
    RUNUP_TIME = 3,
    RUNUP_TIME_OR_SPEED = 4,
    RUNUP_ASAP_ALL = 5,
};

struct TriggerParam {
    bool operator==(const TriggerParam&) const = default;

    int32_t version = 0;        // copied with the record; no meaning here
    int32_t startOnTrigger = 0; // non-zero: the measurement starts on the trigger
    int32_t source = TRIGGER_FREE_RUN;
    int32_t slope = 0;
    float level = 0;
    uint8_t channel = 0; // of the module, 0..3, for an amplitude trigger
    int32_t runupStart = RUNUP_ASAP;
    float speedChange = 0; // Hz between run-up readings
    float timeChange = 0;  // seconds between run-up readings
    uint8_t levelTacho = 0;
    float hysteresis = 0;
    float runupMinSpeed = 0;
    float runupMaxSpeed = FLT_MAX;
    int8_t pretrigger = 0; // percent of the record before the trigger, -100..100
};

} // namespace k7700
