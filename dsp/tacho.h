#pragma once
// The tacho side of the raw block decoder: the delay line that lines the
// tacho bits up with the vibration samples, the internal pulse evaluator,
// and the interface of an external evaluator a hardware module registers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SignalAnalysis
{

// A ring of delay + 1 bytes: each bit written returns the bit written delay
// samples earlier (0 until the ring has filled).
class PulseDelayLine
{
  public:
    void Setup(uint32_t delay);
    uint8_t Push(uint8_t bit);
    // Push of each of n bits in order, each replaced by what Push returns.
    void Delay(uint8_t* bits, size_t n);
    void Restart();

  private:
    std::vector<uint8_t> ring_{0};
    size_t pos_ = 0;
    std::vector<uint8_t> waiting_; // Delay's copy of the bits in the line
};

// Accepts a tacho pulse on each rising edge of the tacho bit and gives the
// pulse rate (pulses per second) from the samples between the last two
// accepted pulses.
class TachoPulseEvaluator
{
  public:
    // The three record parameters are kept for the evaluator's thresholds;
    // `sampleRate` converts sample distances into a rate.
    void Setup(const double params[3], double sampleRate, int32_t, int32_t);
    // One delayed tacho bit per sample; true when a pulse was accepted.
    bool Add(uint8_t bit);
    // Add of each of n bits in order: pulses[i] is 1 where Add accepted a
    // pulse (else 0), speeds[i] the Speed() after bit i. The stretches
    // between two edges go at once.
    void AddBlock(const uint8_t* bits, size_t n, uint8_t* pulses, double* speeds);
    double Speed() const { return speed_; }
    void Restart();
    // 0: no pulse seen yet, 1: one pulse, 2: running (a speed is known).
    uint8_t State() const { return state_; }

  private:
    double params_[3] = {};
    double sampleRate_ = 1.0;
    uint8_t last_ = 0;
    uint64_t sinceLast_ = 0;
    double speed_ = 0.0;
    uint8_t state_ = 0;
};

} // namespace SignalAnalysis

namespace k7700
{

// An external tacho evaluator: receives the speed and pulse arrays of every
// complete record instead of the internal one.
class TachoEvaluator
{
  public:
    virtual ~TachoEvaluator() = default;
    virtual void Evaluate(int32_t mode, double* speeds, const uint8_t* pulses, uint32_t count,
                          uint32_t& state) = 0;
};

} // namespace k7700
