#pragma once
// The machine speed the processors read for every block: constant sources
// (a fixed value, "no speed", a value the monitoring server sets), a DC
// channel scaled into hertz, the revolution pulses of an AC channel or of
// the tacho input turned into a speed per sample, and a peak in the
// spectrum of a spectrum processor, searched in a fixed band or in a band
// that follows another speed (the line frequency).
//
// Threads: every source has its own lock, taken for every read and every
// update of its value, flag or arrays; reads copy out under it. Writers are
// the device's data thread (the listeners), the spectrum processor and the
// monitoring server; readers the processors on the measuring thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/hysteresis.h"
#include "dsp/iirfilter.h"
#include "dsp/peakfinder.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/processors/speedsource.h"
#include "dsp/pulsespeed.h"
#include "dsp/signallisteners.h"

namespace SignalAnalysis
{

// A single value for every sample, marks all 0.
class ValueBasedSpeedSource : public SpeedSource
{
  public:
    void GetSpeeds(bool withMarks, double* speeds, uint8_t* marks, unsigned n, bool* valid) override;
    double GetSpeed(unsigned index) override;
    bool HasSpeed() override;

  protected:
    // Under the lock: valid, and the value (0 below the minimum).
    void Store(double v);
    void Invalidate();
    void SetMinimum(double minimum);

  private:
    std::mutex lock_; // guards value_, valid_ and minimum_
    double value_ = 0.0;
    bool valid_ = false;
    double minimum_ = 0.0;
};

// "no speed", a fixed value, or a value the server sets later.
class ValueSpeedSource : public ValueBasedSpeedSource
{
  public:
    // Without a value: invalid until SetValue.
    ValueSpeedSource() = default;
    explicit ValueSpeedSource(double value) { SetValue(value); }
    // A negative value is stored as 0.
    void SetValue(double v) { Store(v); }
};

// The DC value of a module channel, offset and scaled by its sensor type
// into hertz.
class DcSpeedSource : public ValueBasedSpeedSource, public DcSignalListener
{
  public:
    // minimumSpeed in hertz: the module's tacho record. Throws
    // std::invalid_argument for a module channel outside 0 … 3.
    DcSpeedSource(int32_t moduleChannel, double minimumSpeed);
    void Setup(const k7700::RecordHeader& header) override;
    void OnValue(double value) override;
    void OnError() override { Invalidate(); }

  private:
    double offset_ = 0.0;
    double scale_ = 1.0;
    double minimumSpeed_;
};

// The speeds and marks of the latest block, one per sample.
class SignalSpeedSource : public SpeedSource
{
  public:
    void GetSpeeds(bool withMarks, double* speeds, uint8_t* marks, unsigned n, bool* valid) override;
    double GetSpeed(unsigned index) override;
    bool HasSpeed() override;
    void OnError() override;

  protected:
    // Replaces both arrays under the lock.
    void Replace(const double* speeds, const uint8_t* marks, unsigned n);

    std::mutex lock_; // guards speeds_ and marks_
    std::vector<double> speeds_;
    std::vector<uint8_t> marks_;
};

// One pulse per upward zero crossing of an AC channel (low-pass filtered
// when the rate allows), turned into a speed by the period estimator.
class AcSignalSpeedSource : public SignalSpeedSource, public AcSignalListener
{
  public:
    // minimumSpeed in hertz: the module's tacho record. Throws
    // std::invalid_argument for a module channel outside 0 … 3.
    AcSignalSpeedSource(int32_t moduleChannel, double minimumSpeed);
    void Setup(const k7700::RecordHeader& header) override;
    void OnSamples(const double* values, uint32_t count) override;

  private:
    double minimumSpeed_;
    std::unique_ptr<IirFilter> filter_;
    std::vector<double> scratch_;
    double minLevel_ = 0.0;
    double level_ = 0.0;
    Hysteresis trigger_;
    PulseSpeed estimator_;
};

// Keeps whatever the tacho input delivered last.
class TachoSpeedSource : public SignalSpeedSource, public TachoSignalListener
{
  public:
    TachoSpeedSource() : TachoSignalListener(0) {}
    void Setup(const k7700::RecordHeader&) override {}
    void OnSpeeds(const double* speeds, const uint8_t* pulses, uint32_t count) override
    {
        Replace(speeds, pulses, count);
    }
};

// The band a spectrum source searches and its answer when nothing is found.
class SpeedInterval
{
  public:
    virtual ~SpeedInterval() = default;
    virtual void GetInterval(double& low, double& high) = 0;
    virtual double GetFallbackSpeed() = 0;
};

class SpeedIntervalValues : public SpeedInterval
{
  public:
    SpeedIntervalValues(double low, double high) : low_(low), high_(high) {}
    void GetInterval(double& low, double& high) override
    {
        low = low_;
        high = high_;
    }
    double GetFallbackSpeed() override { return 0.0; }

  private:
    double low_;
    double high_;
};

// Just below a line-frequency speed times a factor: (s − s·t / 100, s).
class SpeedIntervalSpeedSource : public SpeedInterval
{
  public:
    // tolerancePercent: the speed-detection tolerance [%].
    SpeedIntervalSpeedSource(std::shared_ptr<SpeedSource> lineSource, double coef, double tolerancePercent)
        : lineSource_(std::move(lineSource)), coef_(coef), tolerance_(tolerancePercent)
    {
    }
    void GetInterval(double& low, double& high) override;
    double GetFallbackSpeed() override;

  private:
    double Speed() const { return lineSource_->GetSpeed(0) * coef_; }

    std::shared_ptr<SpeedSource> lineSource_;
    double coef_;
    double tolerance_;
};

// The strongest line of a spectrum processor inside the interval.
class SpectrumSpeedSource : public ValueBasedSpeedSource, public DataProcessorSpecListener
{
  public:
    // Listens to the processor, which must outlive the measurement of this
    // source; minPeak compares with the energy of the three peak lines.
    SpectrumSpeedSource(DataProcessorSpec& processor, std::shared_ptr<SpeedInterval> interval,
                        double minPeak);
    bool IsSpectral() const override { return true; }
    DataProcessorSpec* GetSpectrumProcessor() const override { return &processor_; }
    void SetSpectrum(const double* amplitude, int lines) override;
    void OnSpectrum() override;
    // At the end of each of the processor's readings: a newer reading than
    // the last spectrum taken that ends with a status beyond the warning
    // and channel-error bits leaves the source without a speed.
    void OnReadingEnd(const ReadingHeader& header);

  private:
    DataProcessorSpec& processor_;
    uint32_t lastReading_ = 0; // the processor's record counter at the last spectrum
    bool hasSpectrum_ = false;
    std::shared_ptr<SpeedInterval> interval_;
    double minPeak_;
    std::unique_ptr<PeakFinder> finder_;
};

// Turns the raw tacho pulses of the device into speeds and revolution
// marks with the period estimator, for a tacho speed source.
class TachoPulseListener : public TachoSignalListener
{
  public:
    // ppr: pulses per revolution; minimumSpeed in hertz (both from the
    // module's tacho record).
    TachoPulseListener(std::shared_ptr<TachoSpeedSource> target, double ppr, double minimumSpeed)
        : TachoSignalListener(0), target_(std::move(target)), ppr_(ppr), minimumSpeed_(minimumSpeed)
    {
    }
    void Setup(const k7700::RecordHeader& header) override;
    void OnSpeeds(const double* speeds, const uint8_t* pulses, uint32_t count) override;

  private:
    std::shared_ptr<TachoSpeedSource> target_;
    double ppr_;
    double minimumSpeed_;
    PulseSpeed estimator_;
    std::vector<double> speeds_;
    std::vector<uint8_t> marks_;
};

} // namespace SignalAnalysis
