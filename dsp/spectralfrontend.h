#pragma once
// A spectral front end of a module's signal hub: the speed check of one
// settings record on one of the module's channels, shared by every
// processor that asks with equal settings (the motor-current analysis
// checks its supply frequency this way). The hub hands it its channel's
// samples block by block; each time it holds a frame of Length() samples
// it finds the strongest peak in its band, and Value() keeps the last
// frequency found (Hz; 0 none yet).

#include "dsp/speedcheck.h"

namespace SignalAnalysis
{

class SpectralFrontEnd
{
  public:
    // `channel`: the module's local channel whose samples it takes.
    SpectralFrontEnd(const SpeedCheckSettings& settings, double fs, int channel)
        : check_(settings, fs, channel), fs_(fs)
    {
    }
    SpectralFrontEnd(const SpectralFrontEnd&) = delete;
    SpectralFrontEnd& operator=(const SpectralFrontEnd&) = delete;

    bool Matches(const SpeedCheckSettings& settings, double fs, int channel) const
    {
        return check_.Settings() == settings && fs_ == fs && Channel() == channel;
    }
    void Feed(const double* samples, int n) { value_ = check_.Feed(samples, n); }
    // Collects a new frame from the next block on; no value until it is full.
    void Restart()
    {
        check_.Reset();
        value_ = 0.0;
    }

    // Stays in place as long as the front end: processors keep it.
    const double* Value() const { return &value_; }
    int Channel() const { return check_.Tag(); }
    double SampleRate() const { return fs_; }
    // Samples of a frame: before the first frame is full there is no value.
    int Length() const { return check_.N(); }

  private:
    SpeedCheck check_;
    double fs_;
    double value_ = 0.0;
};

} // namespace SignalAnalysis
