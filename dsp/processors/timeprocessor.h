#pragma once
// Time waveforms of a fixed number of samples per reading with the trigger
// mark of every sample, optionally averaged synchronously over triggered
// records.

#include "dsp/averagers.h"
#include "dsp/bands.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/revolutionblock.h"
#include "dsp/samplering.h"

#include <vector>

namespace SignalAnalysis
{

class DataProcessorTime : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    void ProcessSample(double x, uint8_t mark) override;
    // An open gate takes whole runs of samples into the record at once.
    void ProcessBlock(const double* x, const uint8_t* marks, int n) override;
    bool IsDone() const override;
    unsigned GetScalarCount() const override { return 1; }
    unsigned GetSamplesCollected() const override { return frame_.Position(); }

    // The last record (scaled, averaged) and its marks.
    const std::vector<double>& Record() const { return record_; }
    const std::vector<uint8_t>& Marks() const { return marks_; }
    // √(Σ x² ÷ L) of the last record.
    double Rms() const;
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(Rms(), 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void Evaluate();

    int length_ = 0;
    SampleRingOf<1, true> frame_;
    SampleRingOf<1, true> preTrigger_;
    TimeAverager averager_;
    std::vector<double> record_;
    std::vector<uint8_t> marks_;
};

// A time waveform of a whole number R of shaft revolutions, counted on the
// trigger marks: the record starts on a mark and ends with the R-th mark
// after it, at most L samples (the cell's value count). Without a mark
// within one revolution at the lowest speed, or when L samples hold fewer
// than R revolutions, the reading ends with status 0x80 (0x80000 when it
// waited for a trigger).
class DataProcessorTimeSpeedControled : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    void ProcessSample(double x, uint8_t mark) override;
    unsigned GetScalarCount() const override { return 1; }
    unsigned GetSamplesCollected() const override { return position_; }

    int Revolutions() const { return revolutionsWanted_; }
    // √(Σ x² ÷ m) over the m samples of the last record.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(rms(record_.data(), int(header_.valueCount)), 0.0);
        out.SetScalarValues(&scalar, 1);
    }
    // The last record: header().valueCount samples (scaled) and their marks.
    const std::vector<double>& Record() const { return record_; }
    const std::vector<uint8_t>& Marks() const { return marks_; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void Evaluate();

    int length_ = 0;
    int revolutionsWanted_ = 1;
    uint32_t position_ = 0;
    RevolutionBlock block_;
    std::vector<double> samples_;
    std::vector<double> record_;
    std::vector<uint8_t> marks_;
};

} // namespace SignalAnalysis
