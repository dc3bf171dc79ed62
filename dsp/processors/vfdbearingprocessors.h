#pragma once
// A bearing-condition value for machines on variable-frequency drives,
// whose spectra carry strong discrete drive tones. One processor smooths a
// spectrum by a moving median over its lines, which removes narrow tones
// and keeps the broadband floor; the other compares the RMS of the raw
// spectrum with that of the smoothed one and keeps the smaller,
// statistically averaged over readings.

#include "core/base/numeric.h"
#include "dsp/avgstat.h"
#include "dsp/processors/dependentprocessor.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

class DataProcessorSpec;

// The spectrum cell a VFD bearing cell asks its masters for: a plain
// spectrum (no full spectrum, no zoom) of single frames, linearly averaged
// (so it runs without a trigger), whose readings are the cell's readings
// (at least one) times its averages.
CellSettings vfd_bearing_spectrum_cell(const CellSettings& cell);

// The master's spectrum smoothed by a moving median of 2h + 1 lines, h the
// cell's median half size in lines (rounded; 0 keeps the spectrum).
class DataProcessorVfdBearingSpec : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    // False without a master, or when its line spacing cannot size the
    // median (not positive, or not a number).
    bool SetDependencyInput(DataProcessorSpec* master);
    // The hidden spectrum master of the cell's settings.
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }

    // Half width of the median in lines.
    int HalfWidth() const { return halfWidth_; }
    // The smoothed lines of the last reading.
    const std::vector<double>& Smoothed() const { return smoothed_; }
    // The overall value of the smoothed lines.
    void StoreResult(ProcessorOutput& out) override;

  protected:
    bool Prepare() override;
    void ComputeFromInputs() override;

  private:
    DataProcessorSpec* master_ = nullptr;
    int halfWidth_ = 0;
    std::unique_ptr<k7700::MedianFilter> median_;
    std::vector<double> smoothed_;
};

// min(RMS of the raw spectrum, RMS of the smoothed spectrum), each the
// square root of the lines' energy divided by the window's energy factor;
// averaged by the cell's statistical averaging (the quadratic mean for the
// linear kind).
class DataProcessorVfdBearing : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    // False unless both masters exist.
    bool SetDependencyInput(DataProcessorSpec* spectrum, DataProcessorVfdBearingSpec* smoothed);
    // The hidden spectrum and smoothed-spectrum (type 54) cells of the same
    // settings, which share one spectrum master.
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    bool IsStaticResult() const override { return true; }
    unsigned GetScalarCount() const override { return 1; }
    // The last published value.
    double Value() const { return value_; }
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(value_, 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    DataProcessorSpec* spectrum_ = nullptr;
    DataProcessorVfdBearingSpec* smoothed_ = nullptr;
    std::unique_ptr<AvgStat<double>> averager_;
    double value_ = 0.0;
};

} // namespace SignalAnalysis
