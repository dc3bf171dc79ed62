#pragma once
// The work the dependents of an order analyzer share on every resampled
// block: one windowing (and, when someone asks, one spectrum) per distinct
// window, and the complex value of single order lines. Dependents register
// during set-up and keep the pointers they get; every Process refreshes
// what they point at. Registrations are never removed, so the pointers stay
// valid as long as the post-processor lives.

#include "dsp/fft.h"
#include "dsp/spectralwindow.h"

#include <memory>
#include <string>
#include <vector>

namespace SignalAnalysis
{

// The owner's resampled block: its samples and the highest line H that
// can be evaluated (lines 0 … H).
struct OrderBlock {
    std::vector<double> samples;
    int lastLine = -1;
};

// What a spectrum user reads after each block.
struct OrderSpectrumResult {
    const double* samples = nullptr;  // the windowed block (see Process)
    int count = 0;                    // its samples
    const double* spectrum = nullptr; // count + 2 values (CCS, RMS-scaled); null without one
    int lines = 0;                    // valid lines H + 1
};

// A complex line value; both parts are kNoLineValue when the line lies
// above the block's last valid line.
struct OrderLineValue {
    double re = 0.0;
    double im = 0.0;
};
inline constexpr double kNoLineValue = 1.7976931348623157e308; // DBL_MAX

// Window parameters of an order request: two requests share a windowing
// when their types are equal and, for the time gates (transient and
// exponential), their shift and length too.
bool same_order_window(const WindowSettings& a, const WindowSettings& b);

class OrdaPostProcessor
{
  public:
    OrdaPostProcessor(std::wstring name, OrderBlock* input);
    OrdaPostProcessor(const OrdaPostProcessor&) = delete;
    OrdaPostProcessor& operator=(const OrdaPostProcessor&) = delete;

    const OrderSpectrumResult* RegisterSpectrum(const WindowSettings& window, bool withSpectrum);
    const OrderLineValue* RegisterValue(const WindowSettings& window, int line);
    // Refreshes every result and line value from the current block.
    void Process();

    size_t SpecProcessorCount() const { return specProcessors_.size(); }
    size_t ConnectorCount() const { return connectors_.size(); }

    class SpecProcessor;

  private:
    struct Connector {
        SpecProcessor* processor = nullptr;
        int line = 0;
        OrderLineValue value;
    };

    SpecProcessor* FindOrCreate(const WindowSettings& window, std::wstring& logText);

    std::wstring name_;
    OrderBlock* input_;
    std::vector<std::shared_ptr<SpecProcessor>> specProcessors_;
    std::vector<std::shared_ptr<Connector>> connectors_;
};

// One windowing of the block: in place for the newest windowed one and for
// rectangular ones, into its own copy for older windowed ones.
class OrdaPostProcessor::SpecProcessor
{
  public:
    SpecProcessor(const WindowSettings& window, OrderBlock* input);
    SpecProcessor(const SpecProcessor&) = delete;
    SpecProcessor& operator=(const SpecProcessor&) = delete;

    const WindowSettings& Window() const { return window_; }
    bool InPlace() const { return inPlace_; }
    bool WantsSpectrum() const { return spectrumOn_; }
    // Switches a windowed processor to its own copy.
    void UseOwnCopy();
    void EnableSpectrum();
    // Window (and spectrum) sized for the input's current sample count.
    void Resize();
    void Process();
    // The value of line k (0 ≤ k ≤ H), RMS-scaled like the spectrum lines.
    OrderLineValue Line(int k) const;
    const OrderSpectrumResult* Result() const { return &result_; }

  private:
    bool Rectangular() const;
    const double* Analysed() const { return inPlace_ ? input_->samples.data() : copy_.data(); }

    int n_ = 0;
    WindowSettings window_;
    OrderBlock* input_;
    bool inPlace_ = true;
    std::vector<double> copy_;
    SpectralWindow coefficients_;
    bool spectrumOn_ = false;
    Fft fft_;
    std::vector<double> spectrum_;
    OrderSpectrumResult result_;
};

// The single-frequency DFT Σ x[i]·e^(−j2π·f·i) of n samples at relative
// frequency f (cycles per sample), by the Goertzel recurrence.
void goertzel(const double* x, int n, double f, double& re, double& im);

} // namespace SignalAnalysis
