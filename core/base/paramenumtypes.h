#pragma once
// The enumerations held in settings records and edited by the enumerated
// parameters. Each is stored as a 32-bit number; the numbers are fixed (they
// are in records and settings files).

#include <cstdint>

namespace k7700
{

enum SpecWindows : int32_t {
    SPEC_WIN_HANNING = 0,
    SPEC_WIN_RECTANGULAR = 1,
    SPEC_WIN_TRANSIENT = 2,
    SPEC_WIN_EXPONENTIAL = 3,
    SPEC_WIN_FLAT_TOP = 4,
};

enum SpecAveragingTypes : int32_t {
    SPEC_AVG_LINEAR = 0,
    SPEC_AVG_PEAK_HOLD = 1,
    SPEC_AVG_EXPONENTIAL = 2,
};

enum SpecAveragingTypesEx : int32_t {
    SPEC_AVG_EX_LINEAR = 0,
    SPEC_AVG_EX_PEAK_HOLD = 1,
    SPEC_AVG_EX_EXPONENTIAL = 2,
    SPEC_AVG_EX_TIME_SYNCHRO = 3,
};

enum StatAveragingTypes : int32_t {
    STAT_AVG_LINEAR = 0,
    STAT_AVG_MAXIMUM = 1,
    STAT_AVG_MINIMUM = 2,
    STAT_AVG_MEDIAN = 3,
};

enum DetectTypes : int32_t {
    DETECT_RMS = 0,
    DETECT_TRUE_0P = 1,
    DETECT_TRUE_PP = 2,
    DETECT_CREST = 3,
    DETECT_KURTOSIS = 4,
    DETECT_AVG = 5,
    DETECT_SCALED_0P = 6,
    DETECT_SCALED_PP = 7,
};

enum ZoktDetectType : int32_t {
    ZOKT_DETECT_RMS = 0,
    ZOKT_DETECT_PEAK = 1,
};

// The value type of shown amplitudes; 0 leaves it undefined.
enum ValueTypes : int32_t {
    VALUE_TYPE_UNDEF = 0,
    VALUE_TYPE_0P = 1,
    VALUE_TYPE_PP = 2,
    VALUE_TYPE_RMS = 3,
};

enum Sampling : int32_t {
    SAMPLING_STANDARD = 0,
    SAMPLING_FAST = 1,
};

enum KR7_RecorderTrigger : int32_t {
    KR7_REC_TRIGGER_FREERUN = 0,
    KR7_REC_TRIGGER_EXTERNAL = 1,
    KR7_REC_TRIGGER_AMPLITUDE = 2,
};

// Band width of an octave spectrum, as a fraction of an octave.
enum OctResolutions : int32_t {
    OCT_RES_1_1 = 0,
    OCT_RES_1_3 = 1,
    OCT_RES_1_12 = 2,
    OCT_RES_1_24 = 3,
};

// Bands per octave of a resolution code: 1 -> 3, 2 -> 12, 3 -> 24, any other
// code -> 1.
constexpr int octave_bands_per_octave(int32_t resolution)
{
    switch (resolution) {
    case OCT_RES_1_3:
        return 3;
    case OCT_RES_1_12:
        return 12;
    case OCT_RES_1_24:
        return 24;
    default:
        return 1;
    }
}

enum OctWeightings : int32_t {
    OCT_WEIGHTING_NONE = 0,
    OCT_WEIGHTING_A = 1,
    OCT_WEIGHTING_B = 2,
    OCT_WEIGHTING_C = 3,
    OCT_WEIGHTING_D = 4,
};

// The span of the octave bands; the comments give lower-upper in Hz.
enum OctRanges : int32_t {
    OCT_RANGE_16_16000 = 0,
    OCT_RANGE_1_1000 = 1,
    OCT_RANGE_2_2000 = 2,
    OCT_RANGE_4_4000 = 3,
    OCT_RANGE_8_8000 = 4,
    OCT_RANGE_1_500 = 5,
    OCT_RANGE_1_250 = 6,
    OCT_RANGE_1_125 = 7,
    OCT_RANGE_1_63 = 8,
};

// The frequency ratio of one interval of a density result.
enum DensityInterval : int32_t {
    DENSITY_INTERVAL_OCTAVE = 2,
    DENSITY_INTERVAL_DECADE = 10,
};

enum Component : int32_t {
    COMPONENT_AC_DC = 0,
    COMPONENT_AC = 1,
    COMPONENT_DC = 2,
};

enum PointDirection : int32_t {
    POINT_DIRECTION_RADIAL = 0,
    POINT_DIRECTION_AXIAL = 1,
};

enum SeverityType : int32_t {
    SEVERITY_ABSOLUTE = 0,
    SEVERITY_BY_SPEED = 1,
};

enum FrespResult : int32_t {
    FRESP_RESULT_H1 = 0,
    FRESP_RESULT_H2 = 1,
    FRESP_RESULT_H3 = 2,
    FRESP_RESULT_PAS = 3, // phase-assigned spectrum
};

enum Autocorr : int32_t {
    AUTOCORR_NONE = 0,
    AUTOCORR_NORMAL = 1,
    AUTOCORR_BIASED = 2,
    AUTOCORR_UNBIASED = 3,
};

enum AxeMetrics : int32_t {
    AXE_LIN = 0,
    AXE_LOG = 1,
    AXE_DB = 2,
};

enum GraphLines : int32_t {
    GRAPH_LINES_CONTINUOUS = 0,
    GRAPH_LINES_DISCRETE = 1,
    GRAPH_LINES_BOTH = 2,
};

} // namespace k7700
