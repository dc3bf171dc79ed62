#pragma once
// One overall value per reading from a block of samples: RMS, peak,
// peak-to-peak, crest, kurtosis or mean absolute, scaled by the channel,
// optionally with the mean removed or alone, averaged over readings.

#include "dsp/avgstat.h"
#include "dsp/overallstats.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/samplering.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

// The value of a detection type (k7700::DetectTypes) from the statistics of
// a block, with the channel scale s0; crest and kurtosis have no unit.
double detect_value(const OverallStats& stats, int detectType, double s0);

class DataProcessorWideband : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    void ProcessSample(double x, uint8_t mark) override;
    bool IsDone() const override;
    bool IsStaticResult() const override { return true; }
    unsigned GetScalarCount() const override { return 1; }
    unsigned GetSamplesCollected() const override { return unsigned(stats_.Count()); }

    int BlockLength() const { return stats_.Length(); }
    // The last published value (averaged) and the value before averaging.
    double Value() const { return value_; }
    double RawValue() const { return raw_; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void Evaluate();

    OverallStats stats_;
    std::unique_ptr<AvgStat<double>> averager_;
    SampleRingOf<1, false> preTrigger_;
    std::vector<double> preScratch_;
    double value_ = 0.0;
    double raw_ = 0.0;
};

} // namespace SignalAnalysis
