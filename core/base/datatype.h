#pragma once
// What a measurement cell measures (its data type) and whether its value is
// measured or entered by hand (its subtype). Both are stored as 32-bit
// numbers; the numbers are fixed. 0, 5, 8 and 36 to 46 name no type.

#include <cstdint>

namespace k7700
{

enum DataType : int32_t {
    DT_UNDEF = 0,
    DT_WIDEBAND = 1,
    DT_TIME = 2,
    DT_ORBIT = 3,
    DT_SPEC = 4,
    DT_SPEED = 6,
    DT_ZOKT_TIME = 7,
    DT_ORDERS = 9,
    DT_APS = 10,
    DT_FRESP = 11,
    DT_DEMOD_WIDEBAND = 12,
    DT_DEMOD_SPEC = 13,
    DT_DEMOD_TIME = 14,
    DT_DC = 15,
    DT_CENTER_LINE = 16,
    DT_SMAX = 17,
    DT_BINARY_INPUT = 18,
    DT_OCTAVE_SPECTRUM = 19,
    DT_SOUND_LEVEL = 20,
    DT_EQ_SOUND_LEVEL = 21,
    DT_CEPSTRUM = 22,
    DT_MEROL = 23,
    DT_PHASE_SHIFT = 24,
    DT_RECORD = 25,
    DT_IR_TEMPERATURE = 26,
    DT_ULTRASOUND = 27,
    DT_FILTERED_ORBIT = 28,
    DT_ORDER_SPECTRUM = 29,
    DT_IR_CAMERA = 30,
    DT_IMAGE = 31,
    DT_MCSA = 32,
    DT_COMPLEX_SMAX = 33,
    DT_DENSITY = 34,
    DT_MIN_MAX = 35,
    DT_ZOKT_DEMOD_TIME = 47,
    DT_ZOKT_SPEC = 48,
    DT_ZOKT_DEMOD_SPEC = 49,
    DT_ZOKT_WIDEBAND = 50,
    DT_ZOKT_DEMOD_WIDEBAND = 51,
    DT_SORVU_POINT = 52,
    DT_VFD_BEARING = 53,
    DT_VFD_BEARING_SPEC = 54,
    DT_ORDER_TIME = 55,
    DT_ORDER_ANALYZER = 56,
};

// Number of positions of the data-type texts (0 to 56).
inline constexpr int32_t kDataTypeCount = 57;

// 0 measured; 1000 typed in by hand. Other numbers are the older subtypes of
// a measured value.
enum KR7_Subtype : int32_t {
    KR7_SUBTYPE_MEASURED = 0,
    KR7_SUBTYPE_MANUAL_ENTRY = 1000,
};

} // namespace k7700
