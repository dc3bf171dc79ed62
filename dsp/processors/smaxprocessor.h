#pragma once
// Smax: the largest distance of the shaft centre from the origin within a
// block of two-probe samples, max √(c1² + c2²) over the block's orthogonal
// components. The core collects the blocks like the other two-probe frames
// (trigger gate, pre-trigger) and finds the sample; the real Smax averages
// the distance statistically, the complex Smax vector-averages the point
// as amplitude and angle. A speed-controlled cell takes blocks of N shaft
// revolutions, tacho mark to tacho mark, instead of a fixed length.

#include "dsp/averagers.h"
#include "dsp/avgstat.h"
#include "dsp/processors/orbitconverter.h"
#include "dsp/processors/pairframeprocessor.h"
#include "dsp/processors/revolutioncollector.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

class DataProcessorSmaxCommon : public PairFrameProcessor
{
  public:
    using PairFrameProcessor::PairFrameProcessor;

    void ProcessPair(double first, double second, uint8_t mark) override;
    unsigned GetScalarCount() const override { return 1; }
    // Of the last block: the orthogonal components and the index of the
    // farthest sample.
    const std::vector<double>& First() const { return c1_; }
    const std::vector<double>& Second() const { return c2_; }
    int FarthestIndex() const { return farthest_; }

  protected:
    bool Prepare() override;
    void Restart() override;
    void ProcessFrame() override;

    virtual void CreateAverager() = 0;
    // Publishes the reading of the block whose farthest sample is k.
    virtual void StoreSmax(int k) = 0;
    virtual void ResetAverager() = 0;
    // Lowers and raises the single-block extremes (set both on the first
    // average).
    static void UpdateExtremes(double single, int averagesDone, double& minimum, double& maximum);

    // The Smax of the first m samples of the block arrays.
    void FinishBlock(int m);

    OrbitConverter converter_;
    std::vector<double> c1_, c2_, d2_;
    int farthest_ = 0;
    RevolutionCollector revolutions_; // speed-controlled blocks
    double* probe1_ = nullptr;        // the block arrays: the frame's or the collector's
    double* probe2_ = nullptr;
};

class DataProcessorRealSmax : public DataProcessorSmaxCommon
{
  public:
    using DataProcessorSmaxCommon::DataProcessorSmaxCommon;
    // Of the last reading: Smax, minimum and maximum of the single blocks.
    const double* Values() const { return values_; }
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(values_[0], 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void CreateAverager() override;
    void StoreSmax(int k) override;
    void ResetAverager() override;

  private:
    std::unique_ptr<AvgStat<double>> averager_;
    double values_[3] = {};
};

class DataProcessorComplexSmax : public DataProcessorSmaxCommon
{
  public:
    using DataProcessorSmaxCommon::DataProcessorSmaxCommon;
    // Of the last reading: amplitude, angle (degrees), minimum, maximum.
    const double* Values() const { return values_; }
    // The amplitude and the angle as a phasor.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar = scalar_phasor(values_[0], values_[1]);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void CreateAverager() override;
    void StoreSmax(int k) override;
    void ResetAverager() override;

  private:
    OrderAverager averager_;
    double values_[4] = {};
};

} // namespace SignalAnalysis
