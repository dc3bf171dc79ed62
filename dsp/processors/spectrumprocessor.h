#pragma once
// Amplitude spectra of one channel: frames with overlap and pre-trigger,
// window, real transform, power spectrum, averaging of the power spectra (or
// of the time frames, time-synchronous), amplitude scaling and phase.

#include "dsp/averagers.h"
#include "dsp/avgspec.h"
#include "dsp/fft.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/samplering.h"
#include "dsp/signal.h"
#include "dsp/spectralwindow.h"
#include "dsp/triggerblockbuffer.h"

#include <array>
#include <memory>
#include <vector>

namespace SignalAnalysis
{

// The window a stored code gives: codes outside the list are hanning.
WindowType window_type_from_code(int code);
// The first (or the second) window of a cell: its type by the stored code,
// with the shift and length of a time gate.
WindowSettings cell_window(const CellSettings& cell, bool second = false);
// The spectrum averager of a frame processor over `size` bins: the kind's
// (1 peak hold, 2 exponential, else linear) for a reading of n averages; for
// a time-limited reading the mean with both envelopes over every frame.
std::unique_ptr<AvgSpec> make_spectrum_averager(int kind, bool timeLimited, uint32_t n, int size);
// √(Σ amplitude² ÷ energyFactor) over the lines: the RMS a windowed
// spectrum's lines stand for.
double spectrum_total(const double* amplitude, int lines, double energyFactor);

// Told about every spectrum of a spectrum processor (speed detection by a
// spectrum peak and the like).
class DataProcessorSpecListener
{
  public:
    virtual ~DataProcessorSpecListener() = default;
    // At Prepare: the processor's amplitude lines, valid until its next
    // Prepare.
    virtual void SetSpectrum(const double* amplitude, int lines) = 0;
    // After every spectrum, before it is published.
    virtual void OnSpectrum() = 0;
};

class DataProcessorSpec : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    // Before Init; the listener is not owned and must outlive the
    // processor's measurement.
    void AddSpectrumListener(DataProcessorSpecListener* listener) { listeners_.push_back(listener); }

    void ProcessSample(double x, uint8_t mark) override;
    void ProcessBlock(const double* x, const uint8_t* marks, int n) override;
    bool IsDone() const override;
    unsigned GetScalarCount() const override { return 1; }
    // The overall value: the total of the lines.
    void StoreResult(ProcessorOutput& out) override;
    unsigned GetSamplesCollected() const override { return position_; }

    // A background history exists and is not yet full.
    bool IsCollectingBackground() const override
    {
        return collectingBackground_ && history_ && !history_->IsFull();
    }
    // The background taken off every spectrum (its lines; empty when none).
    const std::vector<double>& Background() const { return background_; }
    // The spectrum as the peak searches read it (valid after Prepare).
    const Signal& GetSignal() const;

    int FrameLength() const { return n_; }
    int Lines() const { return lines_; }
    // Of the last frame: amplitude per line, phase per line (degrees,
    // formed here from the transform).
    const double* Amplitude() const
    {
        FormAmplitude();
        return amplitude_.data();
    }
    const double* Phase();
    // Of the last frame: the transform lines (re, im pairs) the phases are
    // formed from, averaged like them.
    const double* PhaseLines() const { return phaseLines_; }
    // √(Σ amplitude² ÷ the window's energy factor): the RMS of the lines.
    double Total() const;
    double EnergyFactor() const { return energyFactor_; }
    // Every reading carries the total (Total()) among its harmonic values;
    // without the request the total is 0 like the other six.
    void EnableTotal() { totalRequested_ = true; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    // Where a frame starts afresh (Restart, after the background): the
    // first frame of the store unless the frame last handed over lies
    // there, then the last.
    uint32_t FreshStart() const { return handedOver_ >= 0 && handedOver_ < n_ ? 2 * uint32_t(n_) : 0; }
    void AddToFrame(double x);
    // Time-synchronous frames of a free-running gate start on a trigger
    // mark; true while the processor waits for it.
    bool WaitsForMark() const
    {
        return timeSynchronous_ && wanted_ >= 2 && gate_.IsStartTriggered() && position_ == 0;
    }
    void ProcessFrame();
    // The window (and its energy factor) built anew from the cell's.
    void BuildWindow();
    // The amplitude of the last frame when it was left to be formed from the
    // sums of a linear average (only an output or a reader here may look
    // at it, and often none does before the next frame).
    void FormAmplitude() const;
    // The envelope of powers as amplitudes in out; null when the averager
    // keeps none.
    const double* ScaledEnvelope(const std::vector<double>& powers, std::vector<double>& out) const;
    // Of a gate still closed: the sample goes into the background history
    // (after its skip, until it is full).
    void AddToHistory(double x)
    {
        if (collectingBackground_)
            history_->Push(x);
    }
    // A trigger mark while the background is collected: a full history
    // becomes the background spectrum; an early mark restarts the history
    // and is not taken as a trigger (mark cleared).
    void BackgroundMark(uint8_t& mark);
    // Amplitudes less the background, never negative.
    void SubtractBackground(double* amplitude) const;

    int n_ = 0;
    int lines_ = 0;
    uint32_t overlap_ = 0;
    uint32_t position_ = 0;
    uint32_t start_ = 0; // of the current frame in frame_
    // Where the frame last handed to the output starts in frame_ (-1: none
    // since Prepare); the frames built after it lie elsewhere.
    int64_t handedOver_ = -1;
    bool timeSynchronous_ = false;
    bool totalRequested_ = false;
    uint32_t wanted_ = 1;
    double amplitudeScale_ = 0.0;
    double timeScale_ = 0.0;
    double energyFactor_ = 1.0;
    // Three frames long: the frames are built one after the other in it,
    // and the output may read the frame handed over to it until the next
    // one is (HandOverScaledTimeRecord), so a frame is never built over the
    // last one handed over. The output keeps a share of the memory.
    std::shared_ptr<std::vector<double>> frameStore_;
    double* frame_ = nullptr; // frameStore_'s samples
    // The samples of the current frame from this position up to position_
    // were windowed into windowed_ as they were taken in (-1: none were);
    // the frame's transform windows only the samples before it.
    int64_t windowedFrom_ = -1;
    uint32_t frameLength_ = 0;
    // The transform runs straight from the one into the other.
    PlanAlignedArray windowed_;
    PlanAlignedArray transform_; // N + 2: complex pairs
    std::vector<double> power_;
    // Formed from the sums only when read while amplitudeSums_ is set.
    mutable std::vector<double> amplitude_;
    mutable const double* amplitudeSums_ = nullptr;
    double amplitudeScale0_ = 0.0; // the roots' factors of line 0 and the others
    double amplitudeScaleK_ = 0.0;
    std::vector<double> phase_;
    std::vector<double> minimum_; // envelopes, scaled like the amplitude
    std::vector<double> maximum_;
    std::vector<double> timeRecord_; // room for the frame's samples × |scale|, for outputs that want it
    // The lines whose phases are the averaged ones (the transform itself
    // without averaging).
    const double* phaseLines_ = nullptr;
    // The sums of the lines of a linear average (2 × lines: re, im pairs),
    // then the sums of their powers (lines), formed by turns in the one and
    // the other array from the sums before: the output may read the sums
    // handed over to it until the next ones are (HandOverSpectrum,
    // HandOverPowerSums), so they are never formed over the last ones
    // handed over. The output keeps a share of the memory.
    std::shared_ptr<std::array<std::vector<double>, 2>> lineSums_;
    int lineSumsNext_ = 0; // the array the next sums are formed in
    PhaseAverager phaseAverager_;
    bool phaseRestart_ = false;
    std::unique_ptr<TriggerBlockBuffer> history_; // samples before the first trigger
    bool collectingBackground_ = false;
    std::vector<double> background_;
    AbscissaRecord abscissa_;
    std::unique_ptr<Signal> signal_;
    std::vector<DataProcessorSpecListener*> listeners_;
    SpectralWindow window_;
    Fft fft_;
    std::unique_ptr<AvgSpec> averager_;
    SampleRingOf<1, false> preTrigger_;
};

} // namespace SignalAnalysis
