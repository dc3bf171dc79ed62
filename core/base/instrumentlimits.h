#pragma once
// What the instrument can measure: channel counts, frequency ranges, line
// and sample counts, sampling frequencies, trigger counts, durations, orders
// and the other bounds of a measurement's settings, with one check per kind
// of setting. The data-cell type validation calls the checks on the fields of
// a settings record with a LimitCheckContext that collects violations or
// repairs (core/base/limits.h). Data types are the numbers of k7700::DataType.
//
// One global record exists (instrument_limits()), built with the defaults
// below; the instrument set-up writes the counted channels into it on the
// main thread before anything reads it. No lock.

#include <cstdint>
#include <vector>

#include "core/base/limits.h"
#include "core/base/specwindowparams.h"

namespace k7700
{

class Unit;

// Parameter codes the instrument-limit checks report (shared with the
// parameter titles).
enum LimitParamCode : int32_t {
    LIMIT_PARAM_DURATION = 3,
    LIMIT_PARAM_DETECT = 5,
    LIMIT_PARAM_CHANNEL1 = 7,
    LIMIT_PARAM_CHANNEL2 = 8,
    LIMIT_PARAM_CHANNEL3 = 9,
    LIMIT_PARAM_FMIN = 11,
    LIMIT_PARAM_ZOKT_FMIN = 12,
    LIMIT_PARAM_DEMOD_FMIN = 13,
    LIMIT_PARAM_DEMOD_BAND_FMIN = 14,
    LIMIT_PARAM_FMAX = 15,
    LIMIT_PARAM_DEMOD_FMAX = 16,
    LIMIT_PARAM_DEMOD_RANGE = 17,
    LIMIT_PARAM_CENTER_FREQ = 19,
    LIMIT_PARAM_ZOKT_SAMPLING = 20,
    LIMIT_PARAM_SAMPLES = 21,
    LIMIT_PARAM_LINES = 22,
    LIMIT_PARAM_OVERLAP = 27,
    LIMIT_PARAM_UNIT = 28,
    LIMIT_PARAM_ORDERS = 30,
    LIMIT_PARAM_ORDER = 31,
    LIMIT_PARAM_RESOLUTION = 32,
    LIMIT_PARAM_RESULT_TYPE = 33,
    LIMIT_PARAM_WINDOW = 34,
    LIMIT_PARAM_WINDOW_SHIFT = 35,
    LIMIT_PARAM_WINDOW_LENGTH = 36,
    LIMIT_PARAM_WINDOW2 = 37,
    LIMIT_PARAM_WINDOW2_SHIFT = 38,
    LIMIT_PARAM_WINDOW2_LENGTH = 39,
    LIMIT_PARAM_FREQUENCY = 47,
    LIMIT_PARAM_POLES = 51,
    LIMIT_PARAM_ROTOR_BARS = 52,
    LIMIT_PARAM_LINE_FREQUENCY = 53,
    LIMIT_PARAM_SPEED_FREQUENCY = 54,
    LIMIT_PARAM_VEL_FMIN = 56,
    LIMIT_PARAM_ACC_FMIN = 57,
    LIMIT_PARAM_VEL_LIMITS_MULTIPLIER = 58,
    LIMIT_PARAM_ACC_LIMITS_MULTIPLIER = 59,
    LIMIT_PARAM_BANDS_PER_INTERVAL = 61,
    LIMIT_PARAM_SAMPLING_FREQ = 62,
    // The recorder settings of a recording (core/base/recordsource.h).
    LIMIT_PARAM_RECORD_SAMPLE_RATE = 106,
    LIMIT_PARAM_RECORD_LENGTH = 112,
    LIMIT_PARAM_RECORD_START = 113,
    LIMIT_PARAM_RECORD_TRIGGER_LEVEL = 114,
    LIMIT_PARAM_RECORD_TRIGGER_CHANNEL = 115,
    LIMIT_PARAM_RECORD_PRETRIGGER = 116,
};

// Kinds of a reported bound.
constexpr int32_t kLimitKindInteger = 1;
constexpr int32_t kLimitKindOrder = 2; // orders and window times
constexpr int32_t kLimitKindFrequency = 3;

struct InstrumentLimits {
    uint8_t acChannels = 4;
    uint8_t dcChannels = 4;
    uint8_t boards = 1; // written with the channel counts; no check reads it
    uint8_t binaryInputs = 8;
    uint8_t maxOverlap = 100; // percent
    uint8_t unnamedByte = 10; // not read by these checks
    int32_t minTriggers = 1;
    int32_t maxTriggers = 16;
    int32_t defaultTriggers = 4; // given when repairing
    float minFmin = 1.0f;        // Hz, types 1-4, 17, 22, 33
    float maxFmin = 12800.0f;    // also the highest fmin of types 7 and 8
    float minVelFmin = 1.0f;
    float maxVelFmin = 10.0f;
    float minVfdFmin = 500.0f; // types 53, 54
    float maxVfdFmin = 25600.0f;
    float minFmax = 25.0f;     // types 1, 2, 3, 17, 33
    float maxFmax = 90000.0f;  // also the instrument's highest frequency
    float minZoktFmin = 0.0f;  // types 7, 8
    float minDemodFmin = 5.0f; // types 12-14
    float maxDemodFmin = 12800.0f;
    float minDemodFmax = 25.0f;
    float maxDemodFmax = 90000.0f;
    float minDemodBandFmin = 0.0f;
    float maxDemodBandFmin = 0.0f;
    double minFrequency = 0.1; // Hz, single-frequency measurements
    double maxFrequency = 2000.0;
    float minIntegrationFmin = 1.0f;       // one integration
    float minDoubleIntegrationFmin = 1.0f; // two integrations
    float maxIntegrationFmin = 12800.0f;
    float minCenterFreq = 0.0f;
    float maxCenterFreq = 90000.0f;
    float maxTachoEntry = 10.0f; // read by the tacho sensor dialog
    int32_t unnamedInt1 = -100;  // the six unnamed fields are not read here
    int32_t unnamedInt2 = 100;
    float unnamedFloat1 = 0.01f;
    float unnamedFloat2 = 0.1f;
    double unnamedDouble = 0.5;
    float minWindowTime = 0.0f; // ms; a window length must be greater
    uint16_t minPoles = 1;
    uint16_t maxPoles = 100;
    uint16_t minRotorBars = 0;
    uint16_t maxRotorBars = 500;
    float maxLineFrequency = 1000.0f; // Hz
    float maxSpeedFrequency = 1000.0f;
    float minOrder = 0.0f; // an order must be greater
    float maxOrder = 6400.0f;
    uint32_t minResolution = 4;
    uint32_t maxResolution = 100000;
    uint32_t minBandsPerInterval = 1;
    uint32_t maxBandsPerInterval = 10000;
    uint32_t minDuration = 1; // s
    uint32_t maxDuration = 3600000;
    LimitList<float> boardSamplingRates; // not read by the checks
    LimitList<float> samplingFreqs;      // 0: chosen by fmax
    LimitList<float> vfdFmaxList;        // types 5, 53
    LimitList<float> orderFmaxList;      // types 9, 10, 24, 28, 29, 55, 56
    LimitList<float> fmaxList;           // types 1-4, 11, 17, 22, 33
    LimitList<float> zoomRanges;
    LimitList<int32_t> sampleCounts;   // types 2, 3, 7, 8, 14, 17, 33
    LimitList<int32_t> linesList;      // types 4, 5, 11, 13, 22, 54
    LimitList<int32_t> orderLinesList; // type 29
    LimitList<float> ordersList;
    LimitList<float> zoktSamplingList;  // types 7, 8
    LimitList<float> demodRanges;       // type 13
    LimitList<float> fminExtras;        // fmin values allowed outside the range
    LimitList<int32_t> demodQuantities; // unit quantities of types 12-14
    LimitList<int32_t> soundQuantities; // unit quantities of types 20, 21

    InstrumentLimits();

    // ---------------------------------------------------------- checks
    // Each: the data type where the bounds depend on it, the setting (null
    // passes), its default, the context; true when it passes or was
    // repaired. A data type without bounds passes.

    bool CheckFmin(int type, float* value, const float* defaultValue, LimitCheckContext& context) const;
    // fmax 0 passes for types 1, 2, 3, 17, 33 unless the linked setting is 0;
    // with `extended` set, 76800 to maxFmax passes.
    bool CheckFmax(int type, float* value, const float* defaultValue, LimitCheckContext& context,
                   const float* linked, bool extended) const;
    bool CheckZoktFmin(int type, float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckZoktSampling(int type, float* value, const float* defaultValue,
                           LimitCheckContext& context) const;
    bool CheckDemodFmin(int type, float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckDemodFmax(int type, float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckDemodBandFmin(int type, float* value, const float* defaultValue,
                            LimitCheckContext& context) const;
    bool CheckDemodRange(int type, float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckCenterFreq(float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckZoomRange(float* value, const float* defaultValue, LimitCheckContext& context) const;
    // Type 1 with an fmax takes its sampling frequency from it: any other
    // than 0 fails (repair: 0). Otherwise one of samplingFreqs.
    bool CheckSamplingFreq(int type, float* value, const float* defaultValue, LimitCheckContext& context,
                           float fmax) const;
    // With `triggered`, a trigger count in [minTriggers, maxTriggers]
    // (repair: defaultTriggers); else a sample count.
    bool CheckSamples(int type, int32_t* value, const int32_t* defaultValue, LimitCheckContext& context,
                      bool triggered) const;
    bool CheckLines(int type, int32_t* value, const int32_t* defaultValue, LimitCheckContext& context) const;
    bool CheckOverlap(int type, uint8_t* value, const uint8_t* defaultValue,
                      LimitCheckContext& context) const;
    bool CheckOrders(float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckOrder(float* value, const float* defaultValue, LimitCheckContext& context) const;
    // orders x 4 must not exceed the lines: code 12 (param the orders code,
    // param2 the lines code); repairing sets both defaults.
    bool CheckLinesForOrders(int32_t ordersCode, int32_t linesCode, float* orders, int32_t* lines,
                             LimitCheckContext& context, const float* ordersDefault,
                             const int32_t* linesDefault) const;
    bool CheckResolution(uint32_t* value, const uint32_t* defaultValue, LimitCheckContext& context) const;
    bool CheckBandsPerInterval(uint32_t* value, const uint32_t* defaultValue,
                               LimitCheckContext& context) const;
    bool CheckDuration(int32_t code, uint32_t* value, const uint32_t* defaultValue,
                       LimitCheckContext& context) const;
    bool CheckDetect(uint32_t* value, const uint32_t* defaultValue, LimitCheckContext& context) const;
    bool CheckResultType(uint32_t* value, const uint32_t* defaultValue, LimitCheckContext& context) const;
    bool CheckFrequency(double* value, const double* defaultValue, LimitCheckContext& context) const;
    bool CheckPoles(uint16_t* value, const uint16_t* defaultValue, LimitCheckContext& context) const;
    bool CheckRotorBars(uint16_t* value, const uint16_t* defaultValue, LimitCheckContext& context) const;
    // These two take the value itself: repairing passes and changes nothing.
    bool CheckLineFrequency(float value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckSpeedFrequency(float value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckVelFmin(float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckAccFmin(float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckVelLimitsMultiplier(float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckAccLimitsMultiplier(float* value, const float* defaultValue, LimitCheckContext& context) const;
    bool CheckNone() const { return true; }

    // Channel numbers are 0-based. One violation at most is reported: the
    // last problem found (ranges first, then the pairs).
    bool CheckTwoChannels(int type, uint8_t* first, uint8_t* second, const uint8_t* firstDefault,
                          const uint8_t* secondDefault, LimitCheckContext& context) const;
    // Pairs compared in the order (1, 2), (2, 3), (1, 3); repair: 0, 1, 2.
    bool CheckThreeChannels(int type, uint8_t* first, uint8_t* second, uint8_t* third,
                            LimitCheckContext& context) const;
    // Transient and exponential windows (types 2 and 3) need a sample count
    // and a length above minWindowTime; a repaired length is half the record
    // (samples / sampling frequency). A null window passes.
    bool CheckWindow(SpecWindowParams* window, int32_t samples, float samplingFreq,
                     LimitCheckContext& context) const;
    // Also refuses a window type above 4.
    bool CheckSecondWindow(SpecWindowParams* window, int32_t samples, float samplingFreq,
                           LimitCheckContext& context) const;

    // Repairing writes default_unit.
    bool CheckUnit(int type, Unit* unit, LimitCheckContext& context) const;
    bool IsUnitAllowed(int type, bool dcCurrent, const std::vector<const Unit*>& sensorUnits,
                       const Unit& unit) const;
    // Holds fmin within the bounds that integrating the sensors' signals into
    // `unit` needs.
    void ClampIntegrationFmin(int type, float* fmin, const Unit& unit,
                              const std::vector<const Unit*>& sensorUnits) const;

    // --------------------------------------------------------- queries
    // The field for the data type, or null when it has none.
    const uint8_t* GetChannelCount(int type) const;
    const float* GetFminMin(int type) const;
    const float* GetFminMax(int type) const;
    const LimitList<float>* GetFminExtras(int type) const;
    const float* GetFmaxMin(int type) const;
    const float* GetFmaxMax(int type) const;
    const LimitList<float>* GetFmaxList(int type) const;
    const float* GetZoktFminMin(int type) const;
    const float* GetZoktFminMax(int type) const;
    const LimitList<float>* GetZoktSamplingList(int type) const;
    const float* GetDemodFminMin(int type) const;
    const float* GetDemodFminMax(int type) const;
    const float* GetDemodFmaxMin(int type) const;
    const float* GetDemodFmaxMax(int type) const;
    const float* GetDemodBandFminMin(int type) const;
    const float* GetDemodBandFminMax(int type) const;
    const LimitList<float>* GetDemodRanges(int type) const;
    const LimitList<int32_t>* GetLinesList(int type) const;
    const uint8_t* GetMaxOverlap(int type) const;
    const LimitList<int32_t>* GetSampleCounts(int type) const;
    const LimitList<int32_t>* GetUnitQuantities(int type) const;

  private:
    bool CheckWindowTimes(SpecWindowParams& window, int32_t samples, float samplingFreq, int32_t lengthCode,
                          LimitCheckContext& context) const;
};

// The global record.
InstrumentLimits& instrument_limits();

// A sensor unit fits `unit` when it converts into it (with the integration
// and derivation permissions), or when voltage (current) is allowed and mV
// (mA) converts into it. An empty list fits.
bool unit_fits_sensor(bool allowVoltage, bool allowCurrent, const Unit* sensorUnit, const Unit& unit,
                      bool allowIntegration, bool allowDerivation);
bool unit_fits_sensors(bool allowVoltage, bool allowCurrent, const std::vector<const Unit*>& sensorUnits,
                       const Unit& unit, bool allowIntegration, bool allowDerivation);
// The unit a measurement of the type shows by default (unitSystem 1:
// imperial), checked against the sensors.
const Unit* default_unit(int type, const std::vector<const Unit*>& sensorUnits, uint32_t unitSystem);

// ---------------------------------------------------- data-type predicates
bool is_ac_type(int type);
bool is_binary_input_type(int type);
bool is_dc_type(int type);
bool is_speed_type(int type);
bool is_ir_temperature_type(int type);
bool is_not_wideband_type(int type);
bool is_density_source_type(int type);
bool is_minmax_source_type(int type);
bool allows_integration(int type);
bool allows_derivation(int type);
bool is_band_limited_type(int type);
bool is_graph_unit_type(int type);
bool is_non_negative(float value);

} // namespace k7700
