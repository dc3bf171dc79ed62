#include "graphs/axis/ticks.h"

#include <cmath>
#include <cstddef>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "text/fixedformat.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"

namespace
{

// Mantissas computed as x / 10^floor(log10 x) carry rounding errors of a few
// units in the last place (0.6 / 0.1 = 5.999...); comparisons with the table
// entries allow for them so that a value already on a table entry keeps it.
constexpr double kMantissaTolerance = 1e-9;

bool AtMost(double m, double t)
{
    return m <= t * (1.0 + kMantissaTolerance);
}

bool AtLeast(double m, double t)
{
    return m >= t * (1.0 - kMantissaTolerance);
}

double DecadeOf(double x)
{
    return std::pow(10.0, std::floor(std::log10(x)));
}

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondTicks = kTicksPerSecond;
constexpr int64_t kMinuteTicks = 60 * kTicksPerSecond;
constexpr int64_t kHourTicks = 3600 * kTicksPerSecond;
constexpr int64_t kDayTicks = 86400 * kTicksPerSecond;

// How a candidate of ChooseTimeStep accepts a raw step: up to 5x (as x, 2x,
// 5x), up to 3x (x, 2x, 3x), up to 12x (x, 2x, 6x, 12x) or up to x (x).
enum class Test { UpTo5, UpTo3, UpTo12, UpTo1 };

struct TimeCandidate {
    Test test;
    double x; // seconds
    int kind;
    int64_t roundingTicks;
};

// From the smallest candidate up, so that every candidate serves the raw
// steps just below it; day steps beyond three weeks in size order.
constexpr TimeCandidate kTimeCandidates[] = {
    {Test::UpTo5, 0.001, kTimeSecondsMs, kSecondTicks},   {Test::UpTo5, 0.01, kTimeSecondsMs, kSecondTicks},
    {Test::UpTo5, 0.1, kTimeSecondsMs, kSecondTicks},     {Test::UpTo5, 1, kTimeMinutesSeconds, kMinuteTicks},
    {Test::UpTo3, 10, kTimeMinutesSeconds, kMinuteTicks}, {Test::UpTo5, 60, kTimeHoursMinutes, kHourTicks},
    {Test::UpTo3, 600, kTimeHoursMinutes, kHourTicks},    {Test::UpTo12, 3600, kTimeHoursMinutes, kDayTicks},
    {Test::UpTo1, 86400, kTimeDayMonth, kDayTicks},     // 1 day
    {Test::UpTo3, 604800, kTimeDayMonth, kDayTicks},    // 1, 2, 3 weeks
    {Test::UpTo1, 1209600, kTimeDayMonth, kDayTicks},   // 14 days
    {Test::UpTo1, 2678400, kTimeMonthYear, kDayTicks},  // 31 days
    {Test::UpTo1, 5270400, kTimeMonthYear, kDayTicks},  // 61 days
    {Test::UpTo1, 6134400, kTimeDayMonth, kDayTicks},   // 71 days
    {Test::UpTo1, 15811200, kTimeMonthYear, kDayTicks}, // 183 days
    {Test::UpTo5, 31536000, kTimeYear, kDayTicks},      // 1, 2, 5 years
    {Test::UpTo5, 315360000, kTimeYear, kDayTicks},     // 10, 20, 50 years
};

// The accepted step, or 0 when the candidate does not accept the raw step.
double Accept(const TimeCandidate& c, double raw)
{
    const double x = c.x;
    switch (c.test) {
    case Test::UpTo5:
        if (!(raw <= 5 * x))
            return 0;
        return raw <= x ? x : raw <= 2 * x ? 2 * x : 5 * x;
    case Test::UpTo3:
        if (!(raw <= 3 * x))
            return 0;
        return raw <= x ? x : raw <= 2 * x ? 2 * x : 3 * x;
    case Test::UpTo12:
        if (!(raw <= 12 * x))
            return 0;
        return raw <= x ? x : raw <= 2 * x ? 2 * x : raw <= 6 * x ? 6 * x : 12 * x;
    case Test::UpTo1:
        return raw <= x ? x : 0;
    }
    return 0;
}

} // namespace

const double kNiceRangeMantissas[10] = {1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
const double kSecondSteps[13] = {1, 2, 5, 10, 20, 30, 60, 120, 300, 600, 900, 1800, 3600};
const int kDegreeSteps[9] = {1, 5, 10, 15, 30, 45, 90, 180, 360};

double Nice125(double x)
{
    if (!(x > 0))
        return 0;
    const double b = DecadeOf(x);
    const double m = x / b;
    if (AtMost(m, 1))
        return b;
    if (AtMost(m, 2))
        return 2 * b;
    if (AtMost(m, 5))
        return 5 * b;
    return 10 * b;
}

double PhaseStep(double x)
{
    if (x <= 10)
        return 10;
    if (x <= 45)
        return 45;
    if (x <= 90)
        return 90;
    return 180;
}

double TenStep(double x)
{
    const double n = std::trunc(x);
    return std::floor(n / 10) * 10 + 10;
}

double RoundUpToNiceValue(double x, const double* table, int count)
{
    if (x == 0 || !std::isfinite(x))
        return x;
    if (x < 0)
        return -RoundDownToNiceValue(-x, table, count);
    const double b = DecadeOf(x);
    const double m = x / b;
    for (int i = 0; i < count; ++i)
        if (AtMost(m, table[i]))
            return b * table[i];
    return 10 * b;
}

double RoundDownToNiceValue(double x, const double* table, int count)
{
    if (x == 0 || !std::isfinite(x))
        return x;
    if (x < 0)
        return -RoundUpToNiceValue(-x, table, count);
    const double b = DecadeOf(x);
    const double m = x / b;
    for (int i = count - 1; i >= 0; --i)
        if (AtLeast(m, table[i]))
            return b * table[i];
    return 10 * b;
}

void NiceRange(double& lo, double& hi)
{
    if (lo == 0 && hi == 0) {
        hi = 1;
        return;
    }
    lo = RoundDownToNiceValue(lo - std::fabs(lo) / 10);
    hi = RoundUpToNiceValue(hi + std::fabs(hi) / 10);
}

double RoundLevelUp(double level, int span)
{
    int k = span / 2;
    if (k > 20)
        k = 20;
    if (k < 1)
        k = 1;
    // A level with no sensible integer part (no value, infinity, NaN) stays.
    if (!(std::fabs(level) < 1e15))
        return level;
    const double n = std::trunc(level);
    return std::floor(n / k) * k + k;
}

double RoundMaxUp(double x)
{
    if (!(x > 0))
        return 0;
    if (!std::isfinite(x))
        return x;
    const double b = DecadeOf(x);
    const double m = x / b;
    // The mantissa is 1 or more: a value on the decade itself (a time axis
    // of exactly 1000 ms) ends there rather than half a decade further.
    if (m <= 1.0 + kMantissaTolerance)
        return b;
    if (m < 1.5)
        return 1.5 * b;
    return std::ceil(m - kMantissaTolerance) * b;
}

void PadRange(double& lo, double& hi)
{
    if (hi < lo) {
        lo = 0;
        hi = 1;
    }
    if (hi == 0)
        hi = 1;
    // The size of the top, so that a narrow range below zero is widened as
    // one above zero is. The padding never takes a lower end at or above
    // zero below it (the range is narrower than a tenth of the top), so no
    // end is cut back to zero: the range always contains the data.
    const double tenth = std::fabs(hi) / 10;
    if (tenth > hi - lo) {
        lo -= tenth / 2;
        hi += tenth / 2;
    }
}

int BandLabelInterval(double ratio, int bandsPerOctave)
{
    if (!(ratio > 0))
        return 1;
    if (ratio < 3)
        return bandsPerOctave == 1 ? static_cast<int>(ratio + 1) : 3;
    int v = 6;
    while (v <= ratio && v < (1 << 29))
        v *= 2;
    return v;
}

CString FixedText4(double x)
{
    return FormatFixed4(x);
}

CString OctaveBandText(double frequency, int bandsPerOctave)
{
    if (k7700::is_undef(frequency))
        return k7700::no_value_text();
    return OctaveBandNumberText(frequency, bandsPerOctave);
}

CString OrderLabelText(int order)
{
    return OrderNumberText(order);
}

TimeStep ChooseTimeStep(double rawSeconds)
{
    for (const TimeCandidate& c : kTimeCandidates) {
        const double step = Accept(c, rawSeconds);
        if (step > 0)
            return TimeStep{step, c.kind, c.roundingTicks};
    }
    return TimeStep{rawSeconds, kTimeYear, kDayTicks};
}

int64_t TimeStepTicks(const TimeStep& step)
{
    return std::llround(step.seconds * static_cast<double>(kTicksPerSecond));
}
