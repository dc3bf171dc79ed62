#pragma once
// Follows a shaft by its once-per-revolution pulses: the samples between
// two pulses form one revolution segment, and a block of N revolutions
// (with one neighbour on each side, which only lends its speed) is
// resampled to a fixed number of samples per revolution. The neighbours'
// speeds tell whether the shaft runs steadily through a revolution or
// accelerates; then the new samples follow the constant-acceleration
// angle instead of equal time steps. A typed-in speed replaces the pulses
// with generated ones.

#include "dsp/processors/ordapostprocessor.h"

#include <cstdint>
#include <vector>

namespace SignalAnalysis
{

class OrderTracker
{
  public:
    enum class Answer {
        Continue,  // keep going
        BlockDone, // a block of N revolutions is resampled
        TooFast,   // revolutions shorter than fmax allows, or the first order above fmax
        TooSlow,   // a revolution longer than the capacity, or too many lines needed
    };

    static constexpr unsigned kMaxBlockSamples = 0x400000;
    static constexpr unsigned kMaxLines = 6553600;
    static constexpr unsigned kMaxLength = 0x1000000;

    // fs and fmax in Hz; lowestSpeed in Hz (raised so that one block never
    // needs more than kMaxBlockSamples samples); userSpeed > 0: pulses are
    // generated at that speed. False for settings that cannot be tracked.
    bool Init(double fs, double fmax, unsigned revolutions, double scale, double userSpeed,
              double lowestSpeed);
    // Drops the segments and the pulse phase; the plan stays.
    void ResetSegments();
    // Switches to generated pulses at that speed (Hz); ≤ 0 drops the
    // segments and goes back to the input's pulses.
    void SetUserSpeed(double speed);
    double UserSpeed() const { return userSpeed_; }

    // The pulse of this sample: the input's tacho mark, or the generator's
    // pulse when a user speed is set.
    bool Pulse(bool tachoMark);
    // One sample with its pulse; `opens`: the pulse may begin a block (it
    // passed the owner's pulse divider).
    Answer Feed(double x, bool pulse, bool opens);

    OrderBlock& Block() { return block_; }
    const OrderBlock& Block() const { return block_; }
    // Of the last complete block: its mean rotation frequency (Hz).
    double MeanSpeed() const { return meanSpeed_; }
    unsigned Length() const { return length_; }
    unsigned Lines() const { return lines_; }
    unsigned SamplesPerRevolution() const { return revolutions_ ? length_ / revolutions_ : 0; }
    double LowestSpeed() const { return lowestSpeed_; }
    bool Collecting() const { return segments_ > 0; }

  private:
    void DropSegments();
    Answer CloseSegment();
    Answer CompleteBlock();
    bool Plan(unsigned needed);
    void Resample();

    double fs_ = 0.0;
    double fmax_ = 0.0;
    unsigned revolutions_ = 1;
    double scale_ = 1.0;
    double userSpeed_ = 0.0;
    double pulsePhase_ = 0.0; // revolutions of the generator since its last pulse
    double lowestSpeed_ = 0.0;
    double capacity_ = 0.0; // samples of a revolution at the lowest speed
    double shortest_ = 0.0; // ceil(fs / fmax): a revolution this short is too fast
    double tooShortLimit_ = 0.0;
    double tooShort_ = 0.0; // samples of too-short revolutions since the last answer
    double sinceMark_ = 0.0;

    // N + 2 segments, each a revolution's samples with its rotation
    // frequency; segments_ counts the open one too.
    std::vector<std::vector<double>> samples_;
    std::vector<double> frequency_;
    unsigned segments_ = 0;

    unsigned length_ = 0; // L: resampled samples of a block
    unsigned lines_ = 0;
    OrderBlock block_;
    double meanSpeed_ = 0.0;
};

} // namespace SignalAnalysis
