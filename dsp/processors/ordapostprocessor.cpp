/*
 * Turns each resampled block into windowed samples, optional spectra and single complex line
 * values. Requests whose windows count as equal share one SpecProcessor, and requests for the same
 * line of it share one Connector. Registering returns pointers into these heap-held objects.
 * Process first runs the windowings in order of creation, then fills the connectors from their
 * results. A windowing may overwrite the caller's block, so Process runs once per freshly filled
 * block.
 */
#include "dsp/processors/ordapostprocessor.h"

#include "core/log/logger.h"
#include "dsp/anglescounting.h"

#include <cmath>
#include <utility>

namespace SignalAnalysis
{
namespace
{

constexpr double kSqrt2 = 1.4142135623730951;

bool is_time_gate(WindowType type)
{
    return type == WindowType::Transient || type == WindowType::Exponential;
}

} // namespace

// Shift and length count only for the time gates: two windows of another type match even when
// these differ, and then share one processor.
bool same_order_window(const WindowSettings& a, const WindowSettings& b)
{
    if (a.type != b.type)
        return false;
    return !is_time_gate(a.type) || (a.shift == b.shift && a.length == b.length);
}

// With w = 2πf the recurrence needs one real multiplication per sample; the phase is corrected
// once at the end. For x = {0, 1, 0, 0} and f = 0.25 it leaves s1 = −1 and s2 = 0, and turning by
// −3π/2 gives 0 − 1j, the expected e^(−jπ/2).
void goertzel(const double* x, int n, double f, double& re, double& im)
{
    const double w = 2.0 * M_PI * f;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // y = s1 − e^(−jw)·s2 is the sum delayed by n − 1 samples.
    const double yr = s1 - std::cos(w) * s2;
    const double yi = std::sin(w) * s2;
    const double back = -w * (n - 1);
    re = yr * std::cos(back) - yi * std::sin(back);
    im = yr * std::sin(back) + yi * std::cos(back);
}

OrdaPostProcessor::SpecProcessor::SpecProcessor(const WindowSettings& window, OrderBlock* input)
    : window_(window), input_(input)
{
    Resize();
}

bool OrdaPostProcessor::SpecProcessor::Rectangular() const
{
    return window_.type == WindowType::Rectangular;
}

void OrdaPostProcessor::SpecProcessor::UseOwnCopy()
{
    if (!inPlace_ || Rectangular())
        return;
    inPlace_ = false;
    Resize();
}

void OrdaPostProcessor::SpecProcessor::EnableSpectrum()
{
    if (spectrumOn_)
        return;
    spectrumOn_ = true;
    Resize();
}

void OrdaPostProcessor::SpecProcessor::Resize()
{
    n_ = int(input_->samples.size());
    // A time gate's shift and length count in milliseconds of a block taken
    // as one second long: the block has no fixed duration of its own.
    coefficients_.Build(window_, n_, n_ > 0 ? 1.0 / n_ : 0.0, 0);
    if (!inPlace_)
        copy_.assign(size_t(n_), 0.0);
    if (spectrumOn_) {
        // A real block of n samples has n/2 + 1 complex lines, held as n + 2 doubles.
        spectrum_.assign(size_t(n_) + 2, 0.0);
        fft_.SetLength(n_);
    }
}

void OrdaPostProcessor::SpecProcessor::Process()
{
    std::vector<double>& samples = input_->samples;
    // The owner may change the block's length between two calls; window, copy and spectrum must
    // fit it before they are used.
    if (int(samples.size()) != n_)
        Resize();
    result_.samples = samples.data();
    result_.count = n_;
    result_.lines = input_->lastLine + 1;
    if (inPlace_)
        coefficients_.ApplyInPlace(samples.data(), n_);
    else
        coefficients_.Apply(samples.data(), copy_.data(), n_);
    // Cleared before the transform, so that after a failed one Line computes its value by goertzel
    // instead of reading old data.
    result_.spectrum = nullptr;
    if (!spectrumOn_ || n_ < 1)
        return;
    if (!fft_.Forward(Analysed(), spectrum_.data(), n_))
        return;
    // RMS amplitudes; line N/2 lies above every line a value may ask for.
    for (int i = 0; i < n_; ++i)
        spectrum_[size_t(i)] *= kSqrt2;
    result_.spectrum = spectrum_.data();
}

OrderLineValue OrdaPostProcessor::SpecProcessor::Line(int k) const
{
    OrderLineValue v;
    if (k < 0 || k > n_ / 2)
        return {kNoLineValue, kNoLineValue};
    if (result_.spectrum) {
        v.re = spectrum_[2 * size_t(k)];
        v.im = spectrum_[2 * size_t(k) + 1];
        return v;
    }
    goertzel(Analysed(), n_, double(k) / n_, v.re, v.im);
    // A sine of peak A sums to n·A/2 on its line; this factor makes it A/√2. With n = 64 and A =
    // 1, 32 becomes 0.707.
    const double scale = 2.0 / (n_ * kSqrt2);
    v.re *= scale;
    v.im *= angles_counting() ? -scale : scale;
    return v;
}

OrdaPostProcessor::OrdaPostProcessor(std::wstring name, OrderBlock* input)
    : name_(std::move(name)), input_(input)
{
    MainLog.LogFormat(0, L"%s: created", name_.c_str());
}

OrdaPostProcessor::SpecProcessor* OrdaPostProcessor::FindOrCreate(const WindowSettings& window,
                                                                  std::wstring& logText)
{
    for (const auto& p : specProcessors_) {
        if (same_order_window(p->Window(), window)) {
            logText += L"\nspec processor found";
            return p.get();
        }
    }
    // Only the newest windowed processor may window the block in place
    // (it runs last); the older ones window a copy of the raw block.
    for (const auto& p : specProcessors_)
        p->UseOwnCopy();
    // Added after the loop above, which would otherwise switch the new processor to a copy as
    // well.
    specProcessors_.push_back(std::make_shared<SpecProcessor>(window, input_));
    logText += L"\nspec processor created";
    return specProcessors_.back().get();
}

const OrderSpectrumResult* OrdaPostProcessor::RegisterSpectrum(const WindowSettings& window,
                                                               bool withSpectrum)
{
    std::wstring text =
        name_ + L": register spectrum winParam = " + std::to_wstring(static_cast<int>(window.type));
    SpecProcessor* p = FindOrCreate(window, text);
    // This also holds for a processor found by its window: from then on its registered line values
    // are read from the spectrum.
    if (withSpectrum)
        p->EnableSpectrum();
    MainLog.Log(0, text);
    return p->Result();
}

const OrderLineValue* OrdaPostProcessor::RegisterValue(const WindowSettings& window, int line)
{
    std::wstring text = name_ + L": register value winParam = " +
                        std::to_wstring(static_cast<int>(window.type)) + L", line = " + std::to_wstring(line);
    SpecProcessor* p = FindOrCreate(window, text);
    for (const auto& c : connectors_) {
        if (c->processor == p && c->line == line) {
            MainLog.Log(0, text + L"\nconnector found");
            return &c->value;
        }
    }
    // Allocated on its own, so the address of its value survives when the vector grows.
    auto c = std::make_shared<Connector>();
    c->processor = p;
    c->line = line;
    connectors_.push_back(c);
    MainLog.Log(0, text + L"\nconnector created");
    return &c->value;
}

void OrdaPostProcessor::Process()
{
    for (const auto& p : specProcessors_)
        p->Process();
    // A negative line compares as a huge unsigned one: above every block.
    const unsigned last = input_->lastLine < 0 ? 0u : unsigned(input_->lastLine);
    const bool anyLine = input_->lastLine >= 0;
    for (const auto& c : connectors_) {
        if (!anyLine || unsigned(c->line) > last)
            c->value = {kNoLineValue, kNoLineValue};
        else
            c->value = c->processor->Line(c->line);
    }
}

} // namespace SignalAnalysis
