#pragma once
// One overall value per reading from a block of samples: RMS, peak,
// peak-to-peak, crest, kurtosis or mean absolute, scaled by the channel,
// optionally with the mean removed or alone, averaged over readings.

#include "dsp/avgstat.h"
#include "dsp/overallstats.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/revolutionblock.h"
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
    // An open gate takes whole runs of samples into the statistics at once.
    void ProcessBlock(const double* x, const uint8_t* marks, int n) override;
    // ProcessBlock(x[k], marks[k], n) for each of `count` processors of
    // this class (not of a derived one), to the bit what each gives alone:
    // the runs that all of a group take at once go through the statistics'
    // vector lanes together, the rest of a block through ProcessBlock.
    static void ProcessBlocksTogether(DataProcessorWideband* const* processors, const double* const* x,
                                      const uint8_t* const* marks, int count, int n);
    bool IsDone() const override;
    bool IsStaticResult() const override { return true; }
    unsigned GetScalarCount() const override { return 1; }
    unsigned GetSamplesCollected() const override { return unsigned(stats_.Count()); }

    int BlockLength() const { return stats_.Length(); }
    // The last published value (averaged) and the value before averaging.
    double Value() const { return value_; }
    double RawValue() const { return raw_; }
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(value_, 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    bool Prepare() override;
    void Restart() override;
    // Detects, averages and publishes the block's value; the DC mode applies
    // when dcMode is set.
    void Evaluate(bool dcMode);
    // Room left in the block of statistics while the gate is open and the
    // reading takes samples; 0 otherwise.
    int OpenRoom() const;
    // The averager of the values and the statistics of blocks of `length`
    // samples.
    bool PrepareValues(int length);

    OverallStats stats_;

  private:
    std::unique_ptr<AvgStat<double>> averager_;
    SampleRingOf<1, false> preTrigger_;
    std::vector<double> preScratch_;
    double value_ = 0.0;
    double raw_ = 0.0;
};

// The overall value of a whole number R of shaft revolutions, counted on
// the trigger marks: a block starts on a mark and ends on the R-th mark
// after it. Without a mark within one revolution at the lowest speed, or
// when the block reaches its longest length (two seconds per revolution, at
// most 819200 samples) first, the reading ends with status 0x80 (0x80000
// when it waited for a trigger).
class DataProcessorWidebandSpeedControled : public DataProcessorWideband
{
  public:
    using DataProcessorWideband::DataProcessorWideband;

    void ProcessSample(double x, uint8_t mark) override;
    // Sample by sample: every sample may carry the mark that ends a block.
    void ProcessBlock(const double* x, const uint8_t* marks, int n) override
    {
        DataProcessor::ProcessBlock(x, marks, n);
    }
    bool IsDone() const override { return done_; }
    // Crest and kurtosis carry no scalar value.
    unsigned GetScalarCount() const override
    {
        return cell_.detectType == 3 || cell_.detectType == 4 ? 0 : 1;
    }
    int Revolutions() const { return revolutionsWanted_; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    int revolutionsWanted_ = 1;
    RevolutionBlock block_;
};

// A revolution count clamped into the instrument's limits (1 … 16 by
// default).
int clamp_revolutions(int revolutions);

} // namespace SignalAnalysis
