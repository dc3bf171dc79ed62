#pragma once
// An output that keeps what a processor publishes, for the processor tests.

#include "dsp/processors/processoroutput.h"

#include <complex>
#include <mutex>
#include <optional>
#include <vector>

struct StoredReading {
    SignalAnalysis::ReadingHeader header;
    bool complete = false;
    bool forced = false;
    double value = 0.0;
    std::vector<double> spectrum;
    std::vector<double> phase;
    std::vector<double> record;
    std::vector<uint8_t> marks;
    std::vector<double> minimum; // envelopes given with this reading
    std::vector<double> maximum;
    std::vector<double> values;                // of records that hold several
    std::vector<double> harmonics;             // of spectra: total, 1x, 2x, 3x, 1 … n, 2 … n, rest
    std::vector<std::complex<double>> scalars; // given with this reading
};

class RecordingOutput : public SignalAnalysis::ProcessorOutput
{
  public:
    // The processor holds the lock while it publishes; a test thread that
    // polls while a measurement runs reads through ReadingCount.
    void Lock() override
    {
        mutex_.lock();
        ++locks;
    }
    void Unlock() override
    {
        --locks;
        mutex_.unlock();
    }
    size_t ReadingCount()
    {
        std::lock_guard guard(mutex_);
        return readings.size();
    }
    void SetAbscissa(int l, double df, double first) override
    {
        lines = l;
        lineSpacing = df;
        x0 = first;
    }
    void SetSpectrum(const double* amplitude, const double* transform, int n) override
    {
        current.spectrum.assign(amplitude, amplitude + n);
        current.phase.resize(size_t(n));
        SignalAnalysis::phase_of_lines(transform, current.phase.data(), n);
    }
    void SetEnvelopes(const double* minimum, const double* maximum, int n) override
    {
        if (minimum)
            current.minimum.assign(minimum, minimum + n);
        if (maximum)
            current.maximum.assign(maximum, maximum + n);
    }
    void SetHarmonics(const double* values) override
    {
        current.harmonics.assign(values, values + SignalAnalysis::kHarmonicValues);
    }
    void SetTimeRecord(const double* samples, const uint8_t* m, int n) override
    {
        current.record.assign(samples, samples + n);
        if (m != nullptr)
            current.marks.assign(m, m + n);
        else
            current.marks.clear();
    }
    void SetValue(double value, double raw) override
    {
        current.value = value;
        rawValues.push_back(raw);
    }
    void SetRecordValues(const double* v, int n) override { current.values.assign(v, v + n); }
    void SetScalarValues(const std::complex<double>* v, int n) override { current.scalars.assign(v, v + n); }
    bool TakesScalarValues() override { return takesScalars; }
    // The cell's condition as a test sets it: holding readings back or not.
    bool TestCondition(uint32_t& status) override
    {
        status |= conditionStatus;
        return conditionBlocks;
    }
    void StoreReading(const SignalAnalysis::ReadingHeader& header, bool complete, bool forced) override
    {
        current.header = header;
        current.complete = complete;
        current.forced = forced;
        readings.push_back(current);
        current.minimum.clear();
        current.maximum.clear();
        current.scalars.clear();
    }

    // The cell's windows as the settings would hold them now: none (the
    // processor keeps its own) until a test sets one.
    bool CurrentWindow(bool second, SignalAnalysis::CellWindow& window) override
    {
        const std::optional<SignalAnalysis::CellWindow>& set = windows[second ? 1 : 0];
        if (set)
            window = *set;
        return set.has_value();
    }

    std::optional<SignalAnalysis::CellWindow> windows[2];
    int locks = 0;
    bool takesScalars = false; // as an output sized for scalar values
    bool conditionBlocks = false;
    uint32_t conditionStatus = 0;
    int lines = 0;
    double lineSpacing = 0.0;
    double x0 = 0.0;
    StoredReading current;
    std::vector<StoredReading> readings;
    std::vector<double> rawValues;

  private:
    std::recursive_mutex mutex_;
};
