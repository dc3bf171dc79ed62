/*
 * Holds the permitted values of measurement settings and tests settings against them, mostly by
 * data type. The type predicates decide which limit applies; a type without the limit in question
 * passes. In the branches written out here, repair mode writes a replacement or lets the value
 * stand, and the other mode reports a violation and returns false. The Get methods expose the same
 * limits by pointer, with null for a type that has none. One shared record from
 * instrument_limits() carries the values, and its lists view the constant arrays at the top.
 */
#include "core/base/instrumentlimits.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/base/datatype.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"

namespace k7700
{

namespace
{

// The constant lists the record's views point at.
const float kBoardSamplingRates[] = {196608, 65536, 32768, 16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64};
// The closing 0 is absent from the board rates; it is the value for which effective_fs derives the
// sampling frequency from fmax.
const float kSamplingFreqs[] = {196608, 65536, 32768, 16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 0};
// The entries of kFmaxList without the extended range of 90000.
const float kVfdFmaxList[] = {25600, 12800, 6400, 3200, 1600, 800, 400, 200, 100, 50, 25};
const float kFmaxList[] = {90000, 25600, 12800, 6400, 3200, 1600, 800, 400, 200, 100, 50, 25};
const float kZoomRanges[] = {12800, 6400, 3200, 1600, 800, 400, 200, 100, 50, 25};
// The powers of two from 64 to 64 x 2^17, the same sizes as the FFT blocks in the line table of
// freqtables.cpp; keep the two in step.
const int32_t kSampleCounts[] = {64,    128,   256,    512,    1024,   2048,    4096,    8192,    16384,
                                 32768, 65536, 131072, 262144, 524288, 1048576, 2097152, 4194304, 8388608};
// Pairs by position with kSampleCounts at a ratio of 2.56: 25 lines with 64 samples, up to 3276800
// with 8388608.
const int32_t kLinesList[] = {25,    50,    100,   200,    400,    800,    1600,   3200,    6400,
                              12800, 25600, 51200, 102400, 204800, 409600, 819200, 1638400, 3276800};
const int32_t kOrderLinesList[] = {25, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600};
// Each entry is a quarter of the one at the same position in kOrderLinesList, from 6.25 for 25 to
// 6400 for 25600, so these pairs just meet the rule in CheckLinesForOrders.
const float kOrdersList[] = {6.25f, 12.5f, 25, 50, 100, 200, 400, 800, 1600, 3200, 6400};
const float kZoktSamplingList[] = {8192, 4096, 2048, 1024, 512, 256, 128, 64};
const float kDemodRanges[] = {6400, 3200, 1600, 800, 400, 200, 100, 50, 25};
// Single values handed over beside the range minFmin to maxFmin by CheckFmin and CheckAccFmin.
const float kFminExtras[] = {10, 1, 0};
const int32_t kDemodQuantities[] = {QUANTITY_ACCELERATION, QUANTITY_VOLTAGE};
const int32_t kSoundQuantities[] = {QUANTITY_PRESSURE};

// 76800 x 2.56 = 196608, the highest sampling frequency in the lists above.
constexpr float kExtendedFmaxFloor = 76800.0f; // lowest fmax of the extended-range flag

bool type_in(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Both ends count. The callers depend on the numeric order of the DT_ values, so a type inserted
// between two bounds joins each group that spans them.
bool type_between(int type, int first, int last)
{
    return type >= first && type <= last;
}

// CheckFmin and the GetFmin queries share this test, so a type added here gets its check and its
// bounds together.
bool is_fmin_band_type(int type)
{
    return type_between(type, DT_WIDEBAND, DT_SPEC) || type_in(type, {DT_SMAX, DT_CEPSTRUM, DT_COMPLEX_SMAX});
}

bool is_vfd_type(int type)
{
    return type_in(type, {DT_VFD_BEARING, DT_VFD_BEARING_SPEC});
}

bool is_zokt_type(int type)
{
    return type_in(type, {DT_ZOKT_TIME, 8});
}

bool is_demod_type(int type)
{
    return type_between(type, DT_DEMOD_WIDEBAND, DT_DEMOD_TIME);
}

// The fmin band types plus DT_FRESP.
bool is_fmax_list_type(int type)
{
    return type_between(type, DT_WIDEBAND, DT_SPEC) ||
           type_in(type, {DT_FRESP, DT_SMAX, DT_CEPSTRUM, DT_COMPLEX_SMAX});
}

bool is_order_fmax_type(int type)
{
    return type_in(type, {DT_ORDERS, DT_APS, DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM,
                          DT_ORDER_TIME, DT_ORDER_ANALYZER});
}

// For these types the sample count must be an entry of sampleCounts; CheckSamples lets other types
// take any count above 0.
bool is_sample_list_type(int type)
{
    return type_in(type, {DT_TIME, DT_ORBIT, DT_ZOKT_TIME, 8, DT_DEMOD_TIME, DT_SMAX, DT_COMPLEX_SMAX});
}

bool is_lines_type(int type)
{
    return type_in(type, {DT_SPEC, 5, DT_FRESP, DT_DEMOD_SPEC, DT_CEPSTRUM, DT_VFD_BEARING_SPEC});
}

// The lines types without DT_DEMOD_SPEC, which thus has a line list but no overlap limit.
bool is_overlap_type(int type)
{
    return type_in(type, {DT_SPEC, 5, DT_FRESP, DT_CEPSTRUM, DT_VFD_BEARING_SPEC});
}

// Types are listed here, whereas is_ac_type takes in whatever it does not exclude. A new type
// outside these ranges must be added by hand, or GetChannelCount finds no AC count for it and the
// channel checks pass it untested.
bool is_ac_channel_type(int type)
{
    return type_between(type, DT_WIDEBAND, 5) || type_between(type, DT_ZOKT_TIME, DT_DEMOD_TIME) ||
           type_between(type, DT_CEPSTRUM, DT_PHASE_SHIFT) ||
           type_between(type, DT_VFD_BEARING, DT_ORDER_ANALYZER) ||
           type_in(type, {DT_SMAX, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_MCSA, DT_COMPLEX_SMAX});
}

// A count of a fixed list: code 1 when it is not an entry (the float
// settings use check_in_list).
bool check_list(int32_t code, int32_t* value, const int32_t* defaultValue, LimitCheckContext& context,
                const LimitList<int32_t>& list)
{
    if (value == nullptr || list.Contains(*value))
        return true;
    return context.Fail(value, defaultValue, LimitViolation(VIOLATION_INVALID, code));
}

// A setting that must not exceed a maximum: code 4.
template <typename T, typename L>
bool check_at_most(int32_t code, T* value, const T* defaultValue, LimitCheckContext& context, L maximum,
                   int32_t kind)
{
    // The maximum has its own template type because the overlap is an 8-bit value compared with a
    // 32-bit maximum. The maximum travels in the violation together with its kind.
    if (value == nullptr || *value <= maximum)
        return true;
    return context.Fail(value, defaultValue,
                        LimitViolation(VIOLATION_ABOVE_MAXIMUM, code, make_limit(kind, maximum)));
}

// Makes the same comparison as check_at_most but reports an invalid value without naming the
// limit. There is no lower test; both callers pass unsigned settings.
template <typename T>
bool check_code1_above(int32_t code, T* value, const T* defaultValue, LimitCheckContext& context, T maximum)
{
    if (value == nullptr || *value <= maximum)
        return true;
    return context.Fail(value, defaultValue, LimitViolation(VIOLATION_INVALID, code));
}

// Collects the channel problems of one check: only the last one found is
// reported, as a single violation record that each problem overwrites.
struct ChannelProblems {
    bool found = false;
    // Means nothing until Set has run, so the checks look at found first.
    LimitViolation violation{0, 0};

    void Set(int32_t code, int32_t param, int32_t param2 = 0)
    {
        found = true;
        violation.Assign(code, param, param2);
    }
};

} // namespace

// The views refer to constant arrays that live as long as the program. orderFmaxList and fmaxList
// view the same array but are separate fields, so one can be pointed elsewhere without moving the
// other.
InstrumentLimits::InstrumentLimits()
    : boardSamplingRates(kBoardSamplingRates), samplingFreqs(kSamplingFreqs), vfdFmaxList(kVfdFmaxList),
      orderFmaxList(kFmaxList), fmaxList(kFmaxList), zoomRanges(kZoomRanges), sampleCounts(kSampleCounts),
      linesList(kLinesList), orderLinesList(kOrderLinesList), ordersList(kOrdersList),
      zoktSamplingList(kZoktSamplingList), demodRanges(kDemodRanges), fminExtras(kFminExtras),
      demodQuantities(kDemodQuantities), soundQuantities(kSoundQuantities)
{
}

InstrumentLimits& instrument_limits()
{
    // Built on the first call, and by the language rules just once even if several threads arrive
    // together. The returned reference is writable: a change reaches each user of the shared
    // record, including the multiplier searches in freqtables.cpp.
    static InstrumentLimits limits;
    return limits;
}

// ------------------------------------------------------------------ checks

bool InstrumentLimits::CheckFmin(int type, float* value, const float* defaultValue,
                                 LimitCheckContext& context) const
{
    // Band types may take one of fminExtras as well as a value in the range; the VFD types get a
    // plain range with their own ends.
    if (is_fmin_band_type(type))
        return check_range_or_list(LIMIT_PARAM_FMIN, value, defaultValue, context, &minFmin, &maxFmin,
                                   &fminExtras, kLimitKindFrequency);
    if (is_vfd_type(type))
        return check_range(LIMIT_PARAM_FMIN, value, defaultValue, context, &minVfdFmin, &maxVfdFmin,
                           kLimitKindFrequency);
    return true;
}

bool InstrumentLimits::CheckFmax(int type, float* value, const float* defaultValue,
                                 LimitCheckContext& context, const float* linked, bool extended) const
{
    if (value == nullptr)
        return true;
    // Zero is accepted for a band-limited type unless linked is given and is zero as well; in that
    // case 0 has to get through the ordinary check below.
    if (*value == 0.0f && is_band_limited_type(type) && (linked == nullptr || *linked != 0.0f))
        return true;
    // Lets through values that are no list entry, such as 80000, when the caller sets the flag and
    // maxFmax allows it. NaN fails the comparisons and moves on to the ordinary check.
    if (extended && *value >= kExtendedFmaxFloor && *value <= maxFmax)
        return true;
    // Types that are not band-limited get null range ends and depend on their list: the fmax of
    // DT_FRESP, for example, is looked up in fmaxList.
    const bool ranged = is_band_limited_type(type);
    return check_range_or_list(LIMIT_PARAM_FMAX, value, defaultValue, context, ranged ? &minFmax : nullptr,
                               ranged ? &maxFmax : nullptr, GetFmaxList(type), kLimitKindFrequency);
}

bool InstrumentLimits::CheckZoktFmin(int type, float* value, const float* defaultValue,
                                     LimitCheckContext& context) const
{
    if (!is_zokt_type(type))
        return true;
    // The lower end belongs to these types, while the upper end is the general maxFmin; raising
    // maxFmin therefore widens this range too.
    return check_range(LIMIT_PARAM_ZOKT_FMIN, value, defaultValue, context, &minZoktFmin, &maxFmin,
                       kLimitKindFrequency);
}

bool InstrumentLimits::CheckZoktSampling(int type, float* value, const float* defaultValue,
                                         LimitCheckContext& context) const
{
    if (!is_zokt_type(type))
        return true;
    return check_in_list(LIMIT_PARAM_ZOKT_SAMPLING, value, defaultValue, context, zoktSamplingList);
}

bool InstrumentLimits::CheckDemodFmin(int type, float* value, const float* defaultValue,
                                      LimitCheckContext& context) const
{
    // The demodulation types carry separate limits for fmin, fmax and band fmin, so each of the
    // three methods has its own pair of fields and its own code.
    if (!is_demod_type(type))
        return true;
    return check_range(LIMIT_PARAM_DEMOD_FMIN, value, defaultValue, context, &minDemodFmin, &maxDemodFmin,
                       kLimitKindFrequency);
}

bool InstrumentLimits::CheckDemodFmax(int type, float* value, const float* defaultValue,
                                      LimitCheckContext& context) const
{
    if (!is_demod_type(type))
        return true;
    return check_range(LIMIT_PARAM_DEMOD_FMAX, value, defaultValue, context, &minDemodFmax, &maxDemodFmax,
                       kLimitKindFrequency);
}

bool InstrumentLimits::CheckDemodBandFmin(int type, float* value, const float* defaultValue,
                                          LimitCheckContext& context) const
{
    if (!is_demod_type(type))
        return true;
    return check_range(LIMIT_PARAM_DEMOD_BAND_FMIN, value, defaultValue, context, &minDemodBandFmin,
                       &maxDemodBandFmin, kLimitKindFrequency);
}

bool InstrumentLimits::CheckDemodRange(int type, float* value, const float* defaultValue,
                                       LimitCheckContext& context) const
{
    // The range list applies to the spectrum type alone, not to the whole demodulation group;
    // GetDemodRanges makes the same test.
    if (type != DT_DEMOD_SPEC)
        return true;
    return check_in_list(LIMIT_PARAM_DEMOD_RANGE, value, defaultValue, context, demodRanges);
}

bool InstrumentLimits::CheckCenterFreq(float* value, const float* defaultValue,
                                       LimitCheckContext& context) const
{
    // There is no type test, so the caller decides whether a centre frequency applies to the
    // measurement.
    return check_range(LIMIT_PARAM_CENTER_FREQ, value, defaultValue, context, &minCenterFreq, &maxCenterFreq,
                       kLimitKindFrequency);
}

bool InstrumentLimits::CheckZoomRange(float* value, const float* defaultValue,
                                      LimitCheckContext& context) const
{
    // A bad zoom range is reported under the fmax code, so the violation looks the same as one
    // from CheckFmax.
    return check_in_list(LIMIT_PARAM_FMAX, value, defaultValue, context, zoomRanges);
}

bool InstrumentLimits::CheckSamplingFreq(int type, float* value, const float* defaultValue,
                                         LimitCheckContext& context, float fmax) const
{
    if (value == nullptr)
        return true;
    // A wideband fmax already fixes the sampling frequency, so the two may not both be set: an
    // fmax of 1600 passes with a sampling frequency of 0 and fails with 8192.
    if (type == DT_WIDEBAND && fmax != 0.0f) {
        if (*value == 0.0f)
            return true;
        // Stands in for the caller's default, which may be non-zero and would then break the same
        // rule again.
        const float byFmax = 0.0f;
        return context.Fail(value, &byFmax, LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_SAMPLING_FREQ));
    }
    return check_in_list(LIMIT_PARAM_SAMPLING_FREQ, value, defaultValue, context, samplingFreqs);
}

bool InstrumentLimits::CheckSamples(int type, int32_t* value, const int32_t* defaultValue,
                                    LimitCheckContext& context, bool triggered) const
{
    if (value == nullptr)
        return true;
    // In this mode the number is held to the trigger limits, so neither the sample list nor the
    // caller's default applies; defaultTriggers is passed instead.
    if (triggered)
        return check_range(LIMIT_PARAM_SAMPLES, value, &defaultTriggers, context, &minTriggers, &maxTriggers,
                           kLimitKindInteger);
    // A count of 1000 fails for DT_TIME, which needs a listed value, but passes for a type outside
    // that group. Zero and negative counts fail in both cases.
    const bool fits = is_sample_list_type(type) ? sampleCounts.Contains(*value) : *value > 0;
    if (fits)
        return true;
    return context.Fail(value, defaultValue, LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_SAMPLES));
}

bool InstrumentLimits::CheckLines(int type, int32_t* value, const int32_t* defaultValue,
                                  LimitCheckContext& context) const
{
    // The list already depends on the type, so the order spectrum is held to its shorter list
    // without a separate test here.
    const LimitList<int32_t>* list = GetLinesList(type);
    if (list == nullptr)
        return true;
    return check_list(LIMIT_PARAM_LINES, value, defaultValue, context, *list);
}

bool InstrumentLimits::CheckOverlap(int type, uint8_t* value, const uint8_t* defaultValue,
                                    LimitCheckContext& context) const
{
    if (!is_overlap_type(type))
        return true;
    // The maximum is widened to 32 bits for the violation record. An unsigned setting needs no
    // lower test.
    return check_at_most(LIMIT_PARAM_OVERLAP, value, defaultValue, context, static_cast<int32_t>(maxOverlap),
                         kLimitKindInteger);
}

bool InstrumentLimits::CheckOrders(float* value, const float* defaultValue, LimitCheckContext& context) const
{
    return check_in_list(LIMIT_PARAM_ORDERS, value, defaultValue, context, ordersList);
}

bool InstrumentLimits::CheckOrder(float* value, const float* defaultValue, LimitCheckContext& context) const
{
    // The interval is open below and closed above: minOrder itself is refused and maxOrder passes,
    // which is why the two ends report different violations.
    if (value == nullptr)
        return true;
    // Negated tests, so that NaN is refused.
    if (!(*value > minOrder))
        return context.Fail(value, defaultValue,
                            LimitViolation(VIOLATION_MUST_BE_GREATER, LIMIT_PARAM_ORDER,
                                           make_limit(kLimitKindOrder, minOrder)));
    if (!(*value <= maxOrder))
        return context.Fail(value, defaultValue,
                            LimitViolation(VIOLATION_ABOVE_MAXIMUM, LIMIT_PARAM_ORDER,
                                           make_limit(kLimitKindOrder, maxOrder)));
    return true;
}

bool InstrumentLimits::CheckLinesForOrders(int32_t ordersCode, int32_t linesCode, float* orders,
                                           int32_t* lines, LimitCheckContext& context,
                                           const float* ordersDefault, const int32_t* linesDefault) const
{
    if (orders == nullptr || lines == nullptr)
        return true;
    // Each order needs four lines: 100 orders pass with 400 lines and fail with 200. Both sides
    // are compared as double, which holds any 32-bit line count exactly.
    if (static_cast<double>(*orders) * 4.0 <= static_cast<double>(*lines))
        return true;
    // Both settings are reset together, since the rule does not tell which one is wrong. The new
    // pair is not tested, so the caller must supply defaults that fit each other; a null default
    // leaves its setting alone.
    if (context.repair) {
        if (ordersDefault != nullptr)
            *orders = *ordersDefault;
        if (linesDefault != nullptr)
            *lines = *linesDefault;
        return true;
    }
    context.Report(LimitViolation(VIOLATION_LINES_FOR_ORDERS, ordersCode, linesCode));
    return false;
}

bool InstrumentLimits::CheckResolution(uint32_t* value, const uint32_t* defaultValue,
                                       LimitCheckContext& context) const
{
    // These two fields also bound the multiplier searches of freqtables.cpp, and maxResolution
    // sets their tolerance, so changing them changes those results as well.
    return check_range(LIMIT_PARAM_RESOLUTION, value, defaultValue, context, &minResolution, &maxResolution,
                       kLimitKindInteger);
}

bool InstrumentLimits::CheckBandsPerInterval(uint32_t* value, const uint32_t* defaultValue,
                                             LimitCheckContext& context) const
{
    return check_range(LIMIT_PARAM_BANDS_PER_INTERVAL, value, defaultValue, context, &minBandsPerInterval,
                       &maxBandsPerInterval, kLimitKindInteger);
}

bool InstrumentLimits::CheckDuration(int32_t code, uint32_t* value, const uint32_t* defaultValue,
                                     LimitCheckContext& context) const
{
    // The code comes from the caller, so several duration settings can share one range and still
    // be told apart in the violation.
    return check_range(code, value, defaultValue, context, &minDuration, &maxDuration, kLimitKindInteger);
}

bool InstrumentLimits::CheckDetect(uint32_t* value, const uint32_t* defaultValue,
                                   LimitCheckContext& context) const
{
    // The bound is written here and is not a field of the record: 0 to 7 pass. CheckResultType
    // does the same with 0 to 3.
    return check_code1_above(LIMIT_PARAM_DETECT, value, defaultValue, context, 7u);
}

bool InstrumentLimits::CheckResultType(uint32_t* value, const uint32_t* defaultValue,
                                       LimitCheckContext& context) const
{
    return check_code1_above(LIMIT_PARAM_RESULT_TYPE, value, defaultValue, context, 3u);
}

bool InstrumentLimits::CheckFrequency(double* value, const double* defaultValue,
                                      LimitCheckContext& context) const
{
    // Zero passes before the range is looked at, so it is accepted even when minFrequency is above
    // it.
    if (value == nullptr || *value == 0.0)
        return true;
    return check_range(LIMIT_PARAM_FREQUENCY, value, defaultValue, context, &minFrequency, &maxFrequency,
                       kLimitKindFrequency);
}

bool InstrumentLimits::CheckPoles(uint16_t* value, const uint16_t* defaultValue,
                                  LimitCheckContext& context) const
{
    return check_range(LIMIT_PARAM_POLES, value, defaultValue, context, &minPoles, &maxPoles,
                       kLimitKindInteger);
}

bool InstrumentLimits::CheckRotorBars(uint16_t* value, const uint16_t* defaultValue,
                                      LimitCheckContext& context) const
{
    return check_range(LIMIT_PARAM_ROTOR_BARS, value, defaultValue, context, &minRotorBars, &maxRotorBars,
                       kLimitKindInteger);
}

namespace
{

// A value (not a setting) that must not exceed a maximum; repairing passes
// and leaves the caller's setting alone. NaN is refused.
bool check_value_at_most(int32_t code, float value, float maximum, LimitCheckContext& context)
{
    // The value arrives as a copy, so repair mode has nothing to write back to and just lets it
    // pass.
    if (value <= maximum || context.repair)
        return true;
    context.Report(LimitViolation(VIOLATION_ABOVE_MAXIMUM, code, make_limit(kLimitKindFrequency, maximum)));
    return false;
}

} // namespace

bool InstrumentLimits::CheckLineFrequency(float value, const float* /*defaultValue*/,
                                          LimitCheckContext& context) const
{
    // No minimum is tested, so 0 and negative values pass; CheckSpeedFrequency works the same way
    // with its own maximum.
    return check_value_at_most(LIMIT_PARAM_LINE_FREQUENCY, value, maxLineFrequency, context);
}

bool InstrumentLimits::CheckSpeedFrequency(float value, const float* /*defaultValue*/,
                                           LimitCheckContext& context) const
{
    return check_value_at_most(LIMIT_PARAM_SPEED_FREQUENCY, value, maxSpeedFrequency, context);
}

bool InstrumentLimits::CheckVelFmin(float* value, const float* defaultValue, LimitCheckContext& context) const
{
    return check_range(LIMIT_PARAM_VEL_FMIN, value, defaultValue, context, &minVelFmin, &maxVelFmin,
                       kLimitKindFrequency);
}

bool InstrumentLimits::CheckAccFmin(float* value, const float* defaultValue, LimitCheckContext& context) const
{
    // Uses the general fmin limits with their extras, whereas CheckVelFmin has its own two bounds
    // and no extras.
    return check_range_or_list(LIMIT_PARAM_ACC_FMIN, value, defaultValue, context, &minFmin, &maxFmin,
                               &fminExtras, kLimitKindFrequency);
}

bool InstrumentLimits::CheckVelLimitsMultiplier(float* value, const float* defaultValue,
                                                LimitCheckContext& context) const
{
    return check_positive(LIMIT_PARAM_VEL_LIMITS_MULTIPLIER, value, defaultValue, context);
}

bool InstrumentLimits::CheckAccLimitsMultiplier(float* value, const float* defaultValue,
                                                LimitCheckContext& context) const
{
    return check_positive(LIMIT_PARAM_ACC_LIMITS_MULTIPLIER, value, defaultValue, context);
}

bool InstrumentLimits::CheckTwoChannels(int type, uint8_t* first, uint8_t* second,
                                        const uint8_t* firstDefault, const uint8_t* secondDefault,
                                        LimitCheckContext& context) const
{
    // The count follows from the kind of input the type reads; a type without a count has no
    // channels to test and passes.
    const uint8_t* count = GetChannelCount(type);
    if (count == nullptr || first == nullptr || second == nullptr)
        return true;
    ChannelProblems problems;
    // Channels are numbered from 0, so with a count of 4 the highest valid one is 3.
    if (*first >= *count)
        problems.Set(VIOLATION_INVALID, LIMIT_PARAM_CHANNEL1);
    if (*second >= *count)
        problems.Set(VIOLATION_INVALID, LIMIT_PARAM_CHANNEL2);
    // Runs last and so overwrites the range problems: with 4 channels, the pair 5 and 5 is
    // reported as the same channel twice, not as invalid.
    if (*first == *second)
        problems.Set(VIOLATION_SAME_CHANNELS, LIMIT_PARAM_CHANNEL1, LIMIT_PARAM_CHANNEL2);
    if (!problems.found)
        return true;
    // Both are replaced even when one was at fault. With defaults 0 and 1, mending just the second
    // of the pair 1 and 9 would give 1 and 1.
    if (context.repair) {
        if (firstDefault != nullptr)
            *first = *firstDefault;
        if (secondDefault != nullptr)
            *second = *secondDefault;
        return true;
    }
    context.Report(problems.violation);
    return false;
}

bool InstrumentLimits::CheckThreeChannels(int type, uint8_t* first, uint8_t* second, uint8_t* third,
                                          LimitCheckContext& context) const
{
    const uint8_t* count = GetChannelCount(type);
    if (count == nullptr || first == nullptr || second == nullptr || third == nullptr)
        return true;
    ChannelProblems problems;
    if (*first >= *count)
        problems.Set(VIOLATION_INVALID, LIMIT_PARAM_CHANNEL1);
    if (*second >= *count)
        problems.Set(VIOLATION_INVALID, LIMIT_PARAM_CHANNEL2);
    if (*third >= *count)
        problems.Set(VIOLATION_INVALID, LIMIT_PARAM_CHANNEL3);
    // The pair tests follow the range tests, and the last hit is the one kept: three equal
    // channels are reported as a clash of the first and the third.
    if (*first == *second)
        problems.Set(VIOLATION_SAME_CHANNELS, LIMIT_PARAM_CHANNEL1, LIMIT_PARAM_CHANNEL2);
    if (*second == *third)
        problems.Set(VIOLATION_SAME_CHANNELS, LIMIT_PARAM_CHANNEL2, LIMIT_PARAM_CHANNEL3);
    if (*first == *third)
        problems.Set(VIOLATION_SAME_CHANNELS, LIMIT_PARAM_CHANNEL1, LIMIT_PARAM_CHANNEL3);
    if (!problems.found)
        return true;
    // No defaults are passed in, so the first three inputs are taken. This presumes a type whose
    // channel count is at least 3.
    if (context.repair) {
        *first = 0;
        *second = 1;
        *third = 2;
        return true;
    }
    context.Report(problems.violation);
    return false;
}

namespace
{

// Names the window types whose length is checked; for other types CheckWindow and
// CheckSecondWindow do not look at the times.
bool has_window_times(const SpecWindowParams& window)
{
    return window.type == SPEC_WIN_TRANSIENT || window.type == SPEC_WIN_EXPONENTIAL;
}

} // namespace

bool InstrumentLimits::CheckWindowTimes(SpecWindowParams& window, int32_t samples, float samplingFreq,
                                        int32_t lengthCode, LimitCheckContext& context) const
{
    // The length alone decides; shift_ms is not tested, though a repair rewrites it along with the
    // length.
    if (window.length_ms > minWindowTime)
        return true;
    if (context.repair) {
        // Half the record; without a usable sampling frequency there is no
        // record length to take it from.
        if (!(samplingFreq > 0.0f))
            return false;
        // 2048 samples at 1024 per second last 2000 ms, so the length becomes 1000 ms and the
        // shift 500 ms.
        const float length = static_cast<float>(samples) / samplingFreq * 1000.0f * 0.5f;
        window.length_ms = length;
        window.shift_ms = length - length * 0.5f;
        return true;
    }
    context.Report(
        LimitViolation(VIOLATION_MUST_BE_GREATER, lengthCode, make_limit(kLimitKindOrder, minWindowTime)));
    return false;
}

bool InstrumentLimits::CheckWindow(SpecWindowParams* window, int32_t samples, float samplingFreq,
                                   LimitCheckContext& context) const
{
    if (window == nullptr || !has_window_times(*window))
        return true;
    // Without samples there is no record length, so the time check is skipped and the window goes
    // to the fallback below. A repair that finds no usable sampling frequency ends up there too.
    if (samples != 0 && CheckWindowTimes(*window, samples, samplingFreq, LIMIT_PARAM_WINDOW_LENGTH, context))
        return true;
    // Hanning is not one of the types with checked times, so replacing the type is enough. Outside
    // repair mode a bad length has been reported by CheckWindowTimes before this second violation
    // is passed on.
    const SpecWindows plain = SPEC_WIN_HANNING;
    return context.Fail(&window->type, &plain, LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_WINDOW));
}

bool InstrumentLimits::CheckSecondWindow(SpecWindowParams* window, int32_t samples, float samplingFreq,
                                         LimitCheckContext& context) const
{
    if (window == nullptr)
        return true;
    // Compared as the stored unsigned word: a negative type is out of range too.
    if (static_cast<uint32_t>(window->type) > SPEC_WIN_FLAT_TOP) {
        const SpecWindows plain = SPEC_WIN_HANNING;
        return context.Fail(&window->type, &plain, LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_WINDOW2));
    }
    if (!has_window_times(*window))
        return true;
    // The outcome of the time check is the result itself; unlike CheckWindow, this method does not
    // fall back to Hanning when the times cannot be repaired.
    return CheckWindowTimes(*window, samples, samplingFreq, LIMIT_PARAM_WINDOW2_LENGTH, context);
}

bool InstrumentLimits::IsUnitAllowed(int type, bool dcCurrent, const std::vector<const Unit*>& sensorUnits,
                                     const Unit& unit) const
{
    // These flags open extra routes to a unit: from mV except for the three types named, and from
    // mA for DC types with a current input. Otherwise the unit must be reachable from the sensor's
    // own.
    const bool allowVoltage = !type_in(type, {DT_SPEED, DT_BINARY_INPUT, DT_IR_TEMPERATURE});
    const bool allowCurrent = is_dc_type(type) && dcCurrent;
    // A quantity list filters ahead of the conversions: for DT_SOUND_LEVEL a unit outside
    // QUANTITY_PRESSURE fails whatever the sensors are.
    if (const LimitList<int32_t>* quantities = GetUnitQuantities(type))
        if (!quantities->Contains(unit.GetQuantityClass()))
            return false;
    return unit_fits_sensors(allowVoltage, allowCurrent, sensorUnits, unit, allows_integration(type),
                             allows_derivation(type));
}

bool InstrumentLimits::CheckUnit(int type, Unit* unit, LimitCheckContext& context) const
{
    if (unit == nullptr || IsUnitAllowed(type, context.currentInput, context.sensorUnits, *unit))
        return true;
    // Each path of default_unit returns a non-null pointer, so the result is dereferenced without
    // a test. It is not run through IsUnitAllowed again.
    if (context.repair) {
        *unit = *default_unit(type, context.sensorUnits, context.unitSystem);
        return true;
    }
    context.Report(LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_UNIT));
    return false;
}

void InstrumentLimits::ClampIntegrationFmin(int type, float* fmin, const Unit& unit,
                                            const std::vector<const Unit*>& sensorUnits) const
{
    if (fmin == nullptr || !allows_integration(type) || sensorUnits.empty())
        return;
    // The largest relation over the sensors decides: sensors with relations 1 and 2 together count
    // as 2 and get the double-integration floor. Starting from 0 leaves negative results without
    // effect.
    int distance = 0;
    for (const Unit* sensor : sensorUnits)
        distance = std::max(distance, unit_relation(sensor, &unit));
    // Relations other than 1 and 2 leave fmin as it is, without even the upper bound.
    float lower = 0.0f;
    if (distance == 1)
        lower = minIntegrationFmin;
    else if (distance == 2)
        lower = minDoubleIntegrationFmin;
    else
        return;
    // The setting is changed directly, with no violation, because the method takes no context and
    // so knows no repair mode. NaN fails both comparisons and stays.
    if (*fmin < lower)
        *fmin = lower;
    else if (*fmin > maxIntegrationFmin)
        *fmin = maxIntegrationFmin;
}

// ----------------------------------------------------------------- queries

const uint8_t* InstrumentLimits::GetChannelCount(int type) const
{
    // The result points into the record, so it shows later changes to the field and must not
    // outlive the record. The other Get methods return pointers of the same kind.
    if (is_ac_channel_type(type))
        return &acChannels;
    if (is_dc_type(type))
        return &dcChannels;
    if (is_binary_input_type(type))
        return &binaryInputs;
    return nullptr;
}

const float* InstrumentLimits::GetFminMin(int type) const
{
    // Keep these predicates the same as in CheckFmin, or the bounds offered to a caller and those
    // enforced drift apart.
    if (is_fmin_band_type(type))
        return &minFmin;
    return is_vfd_type(type) ? &minVfdFmin : nullptr;
}

const float* InstrumentLimits::GetFminMax(int type) const
{
    if (is_fmin_band_type(type))
        return &maxFmin;
    return is_vfd_type(type) ? &maxVfdFmin : nullptr;
}

const LimitList<float>* InstrumentLimits::GetFminExtras(int type) const
{
    return is_fmin_band_type(type) ? &fminExtras : nullptr;
}

const float* InstrumentLimits::GetFmaxMin(int type) const
{
    // Null does not mean that fmax is free: the type may still be held to the list from
    // GetFmaxList.
    return is_band_limited_type(type) ? &minFmax : nullptr;
}

const float* InstrumentLimits::GetFmaxMax(int type) const
{
    return is_band_limited_type(type) ? &maxFmax : nullptr;
}

const LimitList<float>* InstrumentLimits::GetFmaxList(int type) const
{
    // The groups are tried in this order and the first one holding the type wins, so a type added
    // to two groups gets the earlier list.
    if (is_fmax_list_type(type))
        return &fmaxList;
    if (type_in(type, {5, DT_VFD_BEARING}))
        return &vfdFmaxList;
    if (is_order_fmax_type(type))
        return &orderFmaxList;
    return nullptr;
}

const float* InstrumentLimits::GetZoktFminMin(int type) const
{
    return is_zokt_type(type) ? &minZoktFmin : nullptr;
}

const float* InstrumentLimits::GetZoktFminMax(int type) const
{
    return is_zokt_type(type) ? &maxFmin : nullptr;
}

const LimitList<float>* InstrumentLimits::GetZoktSamplingList(int type) const
{
    return is_zokt_type(type) ? &zoktSamplingList : nullptr;
}

const float* InstrumentLimits::GetDemodFminMin(int type) const
{
    // Null tells the caller that the setting does not apply, in line with the early pass in the
    // demodulation checks.
    return is_demod_type(type) ? &minDemodFmin : nullptr;
}

const float* InstrumentLimits::GetDemodFminMax(int type) const
{
    return is_demod_type(type) ? &maxDemodFmin : nullptr;
}

const float* InstrumentLimits::GetDemodFmaxMin(int type) const
{
    return is_demod_type(type) ? &minDemodFmax : nullptr;
}

const float* InstrumentLimits::GetDemodFmaxMax(int type) const
{
    return is_demod_type(type) ? &maxDemodFmax : nullptr;
}

const float* InstrumentLimits::GetDemodBandFminMin(int type) const
{
    return is_demod_type(type) ? &minDemodBandFmin : nullptr;
}

const float* InstrumentLimits::GetDemodBandFminMax(int type) const
{
    return is_demod_type(type) ? &maxDemodBandFmin : nullptr;
}

const LimitList<float>* InstrumentLimits::GetDemodRanges(int type) const
{
    return type == DT_DEMOD_SPEC ? &demodRanges : nullptr;
}

const LimitList<int32_t>* InstrumentLimits::GetLinesList(int type) const
{
    if (is_lines_type(type))
        return &linesList;
    // The order spectrum stops at 25600 lines, where the general list runs on to 3276800.
    return type == DT_ORDER_SPECTRUM ? &orderLinesList : nullptr;
}

const uint8_t* InstrumentLimits::GetMaxOverlap(int type) const
{
    return is_overlap_type(type) ? &maxOverlap : nullptr;
}

const LimitList<int32_t>* InstrumentLimits::GetSampleCounts(int type) const
{
    // Null stands for a free count, for which CheckSamples asks no more than a value above 0.
    return is_sample_list_type(type) ? &sampleCounts : nullptr;
}

const LimitList<int32_t>* InstrumentLimits::GetUnitQuantities(int type) const
{
    // Null means no restriction by quantity; IsUnitAllowed then goes straight to the conversion
    // test.
    if (is_demod_type(type))
        return &demodQuantities;
    return type_in(type, {DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL}) ? &soundQuantities : nullptr;
}

// ------------------------------------------------------------------- units

bool unit_fits_sensor(bool allowVoltage, bool allowCurrent, const Unit* sensorUnit, const Unit& unit,
                      bool allowIntegration, bool allowDerivation)
{
    // One route is enough: from the sensor's own unit, from mV, or from mA. The integration and
    // derivation flags apply to all three alike.
    if (units_convertible(sensorUnit, &unit, allowIntegration, allowDerivation))
        return true;
    if (allowVoltage && units_convertible(&units::mV, &unit, allowIntegration, allowDerivation))
        return true;
    return allowCurrent && units_convertible(&units::mA, &unit, allowIntegration, allowDerivation);
}

bool unit_fits_sensors(bool allowVoltage, bool allowCurrent, const std::vector<const Unit*>& sensorUnits,
                       const Unit& unit, bool allowIntegration, bool allowDerivation)
{
    // The unit must fit each sensor, though by a different route if need be. An empty sensor list
    // passes, so without sensors the unit is not restricted here.
    return std::all_of(sensorUnits.begin(), sensorUnits.end(), [&](const Unit* sensor) {
        return unit_fits_sensor(allowVoltage, allowCurrent, sensor, unit, allowIntegration, allowDerivation);
    });
}

const Unit* default_unit(int type, const std::vector<const Unit*>& sensorUnits, uint32_t unitSystem)
{
    const bool imperial = unitSystem == 1;
    // The groups down to the sound levels have one fixed unit, returned without a look at the
    // sensors or the unit system.
    if (is_speed_type(type))
        return &units::RPM;
    if (is_demod_type(type) || type == DT_VFD_BEARING)
        return &units::gAcc;
    if (type_in(type, {DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL}))
        return &units::Pa;
    const Unit* preferred = nullptr;
    // Displacement units for these four types, velocity units for the rest. A unitSystem of 1
    // picks mil or ips; any other value picks um or mm/s.
    if (type_in(type, {DT_ORBIT, DT_CENTER_LINE, DT_SMAX, DT_COMPLEX_SMAX}))
        preferred = imperial ? &units::mil : &units::um;
    else
        preferred = imperial ? &units::ips : &units::mm_s;

    // DT_SPEED is named in the matching test of IsUnitAllowed but not here, because it has already
    // returned above.
    const bool allowVoltage = !type_in(type, {DT_BINARY_INPUT, DT_IR_TEMPERATURE});
    // The current flag is fixed to false, so mA opens no route here even for a DC type with a
    // current input.
    const auto fits = [&](const Unit& unit) {
        return unit_fits_sensors(allowVoltage, false, sensorUnits, unit, allows_integration(type),
                                 allows_derivation(type));
    };
    if (fits(*preferred))
        return preferred;
    // The second choice is the first sensor's own unit, but it must fit the other sensors as well;
    // mV comes after it.
    if (!sensorUnits.empty() && sensorUnits.front() != nullptr && fits(*sensorUnits.front()))
        return sensorUnits.front();
    if (fits(units::mV))
        return &units::mV;
    // Nothing fits, yet a unit is returned and not null, since CheckUnit dereferences the result.
    return preferred;
}

// ---------------------------------------------------- data-type predicates

bool is_ac_type(int type)
{
    // Defined by exclusion: any number not listed counts as AC, so a new type that is not AC must
    // be entered here.
    return !type_in(type, {DT_SPEED, DT_DC, DT_CENTER_LINE, DT_BINARY_INPUT, DT_IR_TEMPERATURE});
}

bool is_binary_input_type(int type)
{
    return type == DT_BINARY_INPUT;
}

bool is_dc_type(int type)
{
    // Selects dcChannels in GetChannelCount and is one of the two conditions for mA in
    // IsUnitAllowed.
    return type == DT_DC || type == DT_CENTER_LINE;
}

bool is_speed_type(int type)
{
    return type == DT_SPEED;
}

bool is_ir_temperature_type(int type)
{
    return type == DT_IR_TEMPERATURE;
}

bool is_not_wideband_type(int type)
{
    return type != DT_WIDEBAND;
}

bool is_density_source_type(int type)
{
    // An explicit list, like those of is_minmax_source_type and is_graph_unit_type: a new type
    // stays out until it is entered.
    return type_in(type, {DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL,
                          DT_EQ_SOUND_LEVEL, DT_IR_TEMPERATURE, DT_VFD_BEARING});
}

bool is_minmax_source_type(int type)
{
    return type_in(type, {DT_SPEC, DT_ORDERS, DT_DEMOD_SPEC, DT_ORDER_SPECTRUM, DT_VFD_BEARING_SPEC});
}

bool allows_integration(int type)
{
    // The answer goes into the unit conversions and also decides whether ClampIntegrationFmin acts
    // at all. The ranges take in each number between their ends, so check them when types are
    // renumbered.
    return type_between(type, DT_WIDEBAND, 5) || type_between(type, DT_ORDERS, DT_FRESP) ||
           type_between(type, DT_OCTAVE_SPECTRUM, DT_CEPSTRUM) ||
           type_in(type, {DT_SMAX, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_COMPLEX_SMAX, DT_SORVU_POINT,
                          DT_ORDER_TIME, DT_ORDER_ANALYZER});
}

bool allows_derivation(int type)
{
    return type_in(type, {DT_ORDERS, DT_APS, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_ORDER_ANALYZER});
}

bool is_band_limited_type(int type)
{
    // Decides in CheckFmax whether a type may use 0 and the range minFmax to maxFmax, or is held
    // to its list.
    return type_in(type, {DT_WIDEBAND, DT_TIME, DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX});
}

bool is_graph_unit_type(int type)
{
    return type_in(type, {DT_SPEC, DT_ORDERS, DT_APS, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM});
}

bool is_non_negative(float value)
{
    // NaN compares false and is refused; negative zero passes.
    return value >= 0.0f;
}

} // namespace k7700
