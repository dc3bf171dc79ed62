#pragma once
// The machine speed a processor or a module reads: per sample of the block
// being processed, with its revolution marks. The sources themselves (a
// fixed value, a DC channel, pulses of an AC channel or of the tacho input,
// a peak in a spectrum) are made by the measurement engine.

#include <cstdint>

namespace SignalAnalysis
{

class DataProcessorSpec;

class SpeedSource
{
  public:
    virtual ~SpeedSource() = default;
    // n speeds and n marks for the block being processed; valid tells
    // whether the source has a speed.
    virtual void GetSpeeds(bool withMarks, double* speeds, uint8_t* marks, unsigned n, bool* valid) = 0;
    virtual double GetSpeed(unsigned index) = 0;
    virtual bool HasSpeed() = 0;
    virtual bool IsSpectral() const { return false; }
    virtual DataProcessorSpec* GetSpectrumProcessor() const { return nullptr; }
    // A pass of the device ended with an error: the speed is gone.
    virtual void OnError() {}
};

} // namespace SignalAnalysis
