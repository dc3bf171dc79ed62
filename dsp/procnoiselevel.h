#pragma once
// The noise floor of a band of a spectrum (the motor-current analysis): the
// 75th percentile of the band, expressed in dB against the spectrum's
// largest line, with two lines at given offsets above it.

#include "dsp/signal.h"

#include <vector>

namespace SignalAnalysis
{

// A computation that runs once over data it was given.
class Proc
{
  public:
    virtual ~Proc() = default;
    virtual void Run() = 0;
};

// One output line of the noise floor.
struct NoiseLine {
    double level; // dB against the spectrum's largest line
    int kind;     // 0 noise floor, 1 first offset line, 2 second offset line
};

class ProcNoiseLevel : public Proc
{
  public:
    // offset1, offset2 in dB; bandStart, bandEnd in abscissa units.
    ProcNoiseLevel(const Signal& signal, std::vector<NoiseLine>* out, double offset1, double offset2,
                   double bandStart, double bandEnd);

    // Empties the output and appends the three lines; a band outside the
    // data leaves the level at 0 (and the lines appended before it).
    void Run() override;
    // The 75th percentile of the band (linear), 0 when it failed.
    double Level() const { return level_; }

  private:
    Signal signal_;
    std::vector<NoiseLine>* out_;
    double offset1_;
    double offset2_;
    double bandStart_;
    double bandEnd_;
    double level_ = 0.0;
};

} // namespace SignalAnalysis
