#pragma once
// Orbits: the path of a shaft centre from two probes. A record holds both
// probe waveforms, the two orthogonal components made from them and the
// tacho marks of every sample. The orbit takes blocks of a fixed length
// (with pre-trigger and time-synchronous averaging, locked to the tacho
// when averaging runs free); the speed-controlled orbit takes exactly N
// shaft revolutions per record, tacho mark to tacho mark, unaveraged.

#include "dsp/averagers.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/orbitconverter.h"
#include "dsp/processors/revolutioncollector.h"
#include "dsp/samplering.h"

#include <vector>

namespace SignalAnalysis
{

// Where an orbit record goes: the layer that keeps orbit buffers gives its
// ProcessorOutput this interface too.
class OrbitRecordSink
{
  public:
    virtual ~OrbitRecordSink() = default;
    // n samples of each array; minimum and maximum over all four.
    virtual void SetOrbit(const double* probe1, const double* probe2, const double* first,
                          const double* second, const uint8_t* marks, int n, double minimum,
                          double maximum) = 0;
};

// The orbit arrays of one record and their publication.
class OrbitRecord
{
  protected:
    void SizeRecord(int n);
    // Converts the first m probe pairs, publishes the record with the RMS
    // of each probe as its values.
    void WriteRecord(ProcessorOutput& out, const OrbitConverter& converter, const double* probe1,
                     const double* probe2, const uint8_t* marks, int m);

    std::vector<double> c1_, c2_;
    // √(Σ v² ÷ m) of each probe's samples of the last record.
    double rms_[2] = {0.0, 0.0};
    void StoreProbeRms(ProcessorOutput& out) const
    {
        const std::complex<double> scalars[2] = {{rms_[0], 0.0}, {rms_[1], 0.0}};
        out.SetScalarValues(scalars, 2);
    }
};

class DataProcessorOrbit : public DataProcessor, protected OrbitRecord
{
  public:
    using DataProcessor::DataProcessor;

    void ProcessSample(double x, uint8_t mark) override { ProcessPair(x, 0.0, mark); }
    void ProcessPair(double first, double second, uint8_t mark) override;
    // The two probes' RMS values.
    void StoreResult(ProcessorOutput& out) override { StoreProbeRms(out); }
    // Done, and the pre-trigger ring not waiting to fill.
    bool IsDone() const override { return done_ && preTrigger_.Full(); }
    unsigned GetSamplesCollected() const override { return position_; }
    unsigned GetScalarCount() const override { return 1; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void Append(double first, double second, uint8_t mark);
    void FinishBlock();

    OrbitConverter converter_;
    TimeAverager averager1_, averager2_;
    SampleRing preTrigger_;
    int n_ = 0;
    uint32_t position_ = 0;
    std::vector<double> probe1_, probe2_;
    std::vector<uint8_t> marks_;
};

class DataProcessorOrbitSpeedControled : public DataProcessor, protected OrbitRecord
{
  public:
    using DataProcessor::DataProcessor;

    void ProcessSample(double x, uint8_t mark) override { ProcessPair(x, 0.0, mark); }
    void ProcessPair(double first, double second, uint8_t mark) override;
    unsigned GetSamplesCollected() const override { return unsigned(collector_.Count()); }
    // The two probes' RMS values.
    void StoreResult(ProcessorOutput& out) override { StoreProbeRms(out); }
    unsigned GetScalarCount() const override { return 1; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    OrbitConverter converter_;
    RevolutionCollector collector_;
};

} // namespace SignalAnalysis
