#pragma once
// The codes of the settings that the all-channels dialogs show as rows: the
// instrument compares them over every channel and copies the changed ones
// into every channel (Instrument::Compare... and Apply...ToAll), and the
// sensor, tacho, machine and bearing dialogs use them as their row ids, so
// that a row the user changed names the field that is copied.

#include <cstdint>

enum SettingCode : int32_t {
    CODE_UNIT = 28,
    CODE_KIND = 64,        // the sensor's direction code
    CODE_SOURCE_TYPE = 65, // 0 own (wired) sensor, 1 wireless
    CODE_SOURCE_SN = 66,   // the wireless sensor's serial number
    CODE_SOURCE_SENSITIVITY = 67,
    CODE_NAME = 68,
    CODE_SOURCE_CHANNEL = 70, // the wireless sensor's axis
    CODE_ICP = 71,
    CODE_SENSITIVITY = 72,
    CODE_OFFSET = 73,
    CODE_RANGE = 74, // the mounting angle
    CODE_TRIG_LEVEL = 75,
    CODE_TRIG_EDGE = 76,
    CODE_PPR = 77,
    CODE_OPTION = 78, // the DC channel of the probe's gap
    CODE_MIN_SPEED = 79,
    CODE_SPEED_COEF = 80,
    CODE_FLAG1 = 94, // the ISO machine group
    CODE_FLAG2 = 95, // the ISO machine foundation
    CODE_BEARING = 96,
    CODE_BEARING_ROTATION = 97,
    CODE_BEARING_BALLS = 98, // 98 to 101: the first four reals of the data
    CODE_BEARING_BALL_DIAMETER = 99,
    CODE_BEARING_PITCH_DIAMETER = 100,
    CODE_BEARING_CONTACT_ANGLE = 101,
    CODE_BEARING_LAST = 105,
};
