#pragma once
// Rotation speed from per-sample tacho marks: the interval between
// revolution pulses in samples, with too-early pulses (noise on the tacho
// line) rejected, several pulses per revolution reduced to one, the last two
// revolution frequencies averaged, and the speed dropped to 0 when no pulse
// comes within one revolution at the lowest speed. Also a fixed delay for a
// byte stream such as tacho marks. Neither allocates after Init.

#include "dsp/pulsedivider.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SignalAnalysis
{

class PulseSpeed
{
  public:
    // fs in Hz; ppr pulses per revolution (a whole number above 1 gets a
    // divider, any other value divides the speed instead; ppr ≤ 0 is read as
    // 1); multiplier turns revolutions per second into the caller's unit;
    // lowestSpeed in revolutions per second (≤ 0: no time-out); a pulse
    // closer than last period / (glitch factor · pulses) to the previous one
    // is rejected, and maxRejects rejections in a row reset the estimator.
    void Init(double fs, double ppr, double multiplier, double lowestSpeed, int glitchFactor, int maxRejects);
    // One sample's tacho mark. passed: the pulse ended a revolution. True
    // only when the time-out has just dropped the speed.
    bool Tick(bool pulse, bool& passed);
    double Speed() const { return output_ / divisor_ * multiplier_; }
    void Reset();

    bool NewValue() const { return newValue_; }
    void ClearNewValue() { newValue_ = false; }
    int TimeOut() const { return timeOut_; }

  private:
    bool started_ = false;
    double fs_ = 0.0;
    double lastFrequency_ = 0.0; // Hz of revolutions, before divisor and multiplier
    double previousFrequency_ = 0.0;
    double output_ = 0.0;
    int count_ = 0;      // samples since the last revolution pulse
    int lastPeriod_ = 0; // samples of the last revolution; 0 = none yet
    int glitchFactor_ = 0;
    int rejectMark_ = 0; // count at the last rejected pulse
    int rejects_ = 0;    // rejected pulses in a row
    int maxRejects_ = 0;
    int timeOut_ = 0; // samples
    double divisor_ = 1.0;
    int glitchPulses_ = 1; // pulses per revolution for the glitch test
    double multiplier_ = 1.0;
    bool newValue_ = false;
    bool hasDivider_ = false;
    PulseDivider divider_;
};

// A byte stream delayed by n pushes (zeros at first).
class ByteDelay
{
  public:
    // A negative or too large n (above kMaxDelay) gives no delay.
    void Init(int n);
    void Push(uint8_t b, uint8_t& out);
    void Clear();

    static constexpr int kMaxDelay = 1 << 26;

  private:
    std::vector<uint8_t> ring_; // n + 1 bytes
    size_t position_ = 0;
};

} // namespace SignalAnalysis
