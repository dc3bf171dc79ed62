#pragma once
// The ultrasound listening path of one channel: the 30 to 50 kHz band of the
// signal, its peak and crest factor, and the band mixed down with a 35 kHz
// carrier into the audible range. One object per playback; it reads the
// channel's sample array in place at every Step.

#include "dsp/avgstat.h"
#include "dsp/iirfilter.h"
#include "dsp/tones.h"

#include <string>
#include <vector>

// What the ultrasound page shows: the band's peak and crest factor, the
// status flags of the channel, and the last complete lists of band and
// mixed-down samples (65536 values at the input rate).
struct UltrasoundResult {
    double peak = 0.0;
    double crest = 0.0;
    bool icpError = false;
    bool overload = false;
    std::vector<double> bandSamples;
    std::vector<double> mixedSamples;
};

class UltrasoundDemodulator
{
  public:
    static constexpr double kBandLow = 30000.0;  // Hz
    static constexpr double kBandHigh = 50000.0; // Hz
    static constexpr double kCarrier = 35000.0;  // Hz
    static constexpr std::size_t kListLength = 65536;

    // `input` holds `n` samples at `fs` whenever Step runs; `size` keeps every
    // size-th sample of the mixed-down block. False when a band filter
    // cannot be set up.
    UltrasoundDemodulator(const double* input, int n, double fs, int size = 1);
    bool IsReady() const { return ready_; }
    // The coefficient files of the band filters (the plain high-pass and
    // low-pass designs), which a playback checks before it starts.
    static std::vector<std::wstring> CoefFiles();

    // One block into `result`.
    void Step(UltrasoundResult& result);

    const std::vector<double>& Mixed() const { return mixed_; }
    int MixedCount() const { return static_cast<int>(mixed_.size()); }
    double MixedRate() const { return fs_ / size_; }

  private:
    const double* input_;
    int n_;
    double fs_;
    int size_;
    bool ready_ = false;
    SignalAnalysis::IirFilter highPass_;
    SignalAnalysis::IirFilter lowPass_;
    SignalAnalysis::AvgStatSqr<double> rmsAverage_;
    SignalAnalysis::AvgStatMax<double> peakAverage_;
    SineGenerator carrier_;
    std::vector<double> filtered_;
    std::vector<double> mixed_;
    std::vector<double> bandList_;
    std::vector<double> mixedList_;
};
