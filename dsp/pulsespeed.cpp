/*
 * Counts samples between tacho pulses to estimate a rotation speed, and delays a byte stream
 * through a small ring. In Tick a pulse must first pass the too-early test and then the divider;
 * only one that completes a revolution updates the frequency. Init comes first, as it sets the
 * limits Tick compares against.
 */
#include "dsp/pulsespeed.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace SignalAnalysis
{

void PulseSpeed::Init(double fs, double ppr, double multiplier, double lowestSpeed, int glitchFactor,
                      int maxRejects)
{
    if (!(ppr > 0.0))
        ppr = 1.0;
    fs_ = fs;
    multiplier_ = multiplier;
    glitchFactor_ = glitchFactor;
    maxRejects_ = maxRejects;
    hasDivider_ = ppr != 1.0 && ppr == std::floor(ppr) && ppr <= INT_MAX;
    if (hasDivider_) {
        divider_.Init(static_cast<int>(ppr));
        glitchPulses_ = static_cast<int>(ppr);
        divisor_ = 1.0;
    } else {
        glitchPulses_ = 1;
        divisor_ = ppr;
    }
    // One revolution at the lowest speed with a divider, one pulse interval
    // without; kept below INT_MAX so the sample count cannot overflow.
    const double t = lowestSpeed > 0.0 ? std::round(fs / (divisor_ * lowestSpeed)) : INFINITY;
    // Infinity and NaN also fail this comparison, so neither reaches the cast.
    timeOut_ = t < INT_MAX - 1 ? static_cast<int>(t) : INT_MAX - 1;
    Reset();
    newValue_ = false;
}

void PulseSpeed::Reset()
{
    started_ = false;
    lastPeriod_ = 0;
    count_ = 0;
    lastFrequency_ = 0.0;
    previousFrequency_ = 0.0;
    output_ = 0.0;
    rejectMark_ = 0;
    rejects_ = 0;
    divider_.Reset();
}

bool PulseSpeed::Tick(bool pulse, bool& passed)
{
    ++count_;
    passed = false;
    if (pulse) {
        if (!started_) {
            started_ = true;
            count_ = 0;
            return false;
        }
        // With a last period of 1000 samples, 4 pulses and a factor of 5, a distance under 50
        // samples is rejected. While lastPeriod_ is 0 the test rejects nothing.
        if (static_cast<long long>(count_ - rejectMark_) * glitchPulses_ * glitchFactor_ < lastPeriod_) {
            rejectMark_ = count_;
            if (++rejects_ >= maxRejects_)
                Reset();
            return false;
        }
        rejectMark_ = 0;
        rejects_ = 0;
        passed = hasDivider_ ? divider_.Tick(true) : true;
        if (passed) {
            newValue_ = true;
            const double f = fs_ / count_;
            if (lastPeriod_ == 0) {
                lastFrequency_ = output_ = f;
            } else {
                previousFrequency_ = f;
                // At 1000 samples per second, periods of 500 and then 400 samples give 2 Hz, then
                // (2 + 2.5) / 2 = 2.25 Hz.
                output_ = (lastFrequency_ + f) / 2.0;
                lastFrequency_ = f;
            }
            lastPeriod_ = count_;
            count_ = 0;
        }
        return false;
    }
    if (count_ > timeOut_) {
        Reset();
        newValue_ = true;
        return true;
    }
    return false;
}

void ByteDelay::Init(int n)
{
    // The extra byte lets Push write before it reads: with n = 2 the third push wraps to position
    // 0 and returns the first byte.
    const int size = (n < 0 || n > kMaxDelay) ? 1 : n + 1;
    ring_.assign(static_cast<size_t>(size), 0);
    position_ = 0;
}

void ByteDelay::Push(uint8_t b, uint8_t& out)
{
    if (ring_.empty()) {
        out = b;
        return;
    }
    ring_[position_] = b;
    position_ = (position_ + 1) % ring_.size();
    out = ring_[position_];
}

void ByteDelay::Clear()
{
    std::fill(ring_.begin(), ring_.end(), 0);
    position_ = 0;
}

} // namespace SignalAnalysis
