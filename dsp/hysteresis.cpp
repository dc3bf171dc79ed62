/*
 * Detects level crossings by comparing each value with the one before, and takes logarithms of
 * arrays. After an Init call Update works in two states: armed it looks for a crossing, disarmed
 * it waits for the rearm level to be passed.
 */
#include "dsp/hysteresis.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

void Hysteresis::InitLevel(double x)
{
    InitEdge(x, !(x >= 0.0));
}

void Hysteresis::InitEdge(double x, bool falling)
{
    level_ = x;
    positive_ = !falling;
    autoRearm_ = true;
    armed_ = true;
    rearmLevel_ = 0.0;
    last_ = x;
}

void Hysteresis::InitHysteresis(double level, double h)
{
    level_ = level;
    positive_ = level >= 0.0;
    armed_ = true;
    // Starting on the level keeps the first value from counting, since a crossing needs a previous
    // value strictly beyond it.
    last_ = level;
    SetHysteresis(h);
}

void Hysteresis::SetHysteresis(double h)
{
    autoRearm_ = false;
    rearmLevel_ = positive_ ? level_ - h : level_ + h;
}

void Hysteresis::Rearm()
{
    last_ = level_;
    armed_ = true;
}

bool Hysteresis::Update(double x)
{
    if (armed_) {
        const bool crossed = positive_ ? (last_ < level_ && level_ <= x) : (last_ > level_ && level_ >= x);
        last_ = x;
        if (crossed) {
            armed_ = autoRearm_;
            return true;
        }
        return false;
    }
    // Rising with level 1 and h = 0.2, only a value below 0.8 rearms.
    armed_ = positive_ ? x < rearmLevel_ : x > rearmLevel_;
    last_ = x;
    return false;
}

void log10_floor(double* values, int count)
{
    if (!values || count <= 0)
        return;
    const double smallest = *std::min_element(values, values + count);
    if (!(smallest > 0.0)) {
        // Two steps, as the rule reads: the smallest value becomes exactly 1e-6.
        const double lift = smallest < 0.0 ? -smallest : 0.0;
        // A smallest value of -2 is lifted to 1e-6 and ends as -6.
        for (int i = 0; i < count; ++i)
            values[i] = (values[i] + lift) + 1e-6;
    }
    for (int i = 0; i < count; ++i)
        values[i] = std::log10(values[i]);
}

} // namespace SignalAnalysis
