// The real forward transform of the spectrum processors against FFTW alone,
// and the cost of whole spectrum frames per second of signal.
//
// BM_FftWrapper runs SignalAnalysis::Fft::Forward (CCS output divided by N,
// phase-convention check included) on the caller's arrays; BM_FftwBare runs
// fftw_execute on the very plan the wrapper uses, on the plan's own arrays,
// with no scaling. Their ratio is the wrapper's overhead.
//
// BM_SpectrumSecond computes spectra over one second of signal at 65536 S/s
// in frames of N samples, each frame as the spectrum processor does it:
// window, forward transform, power spectrum, linear averaging, amplitude
// (square root). Its "realtime" counter is seconds of signal per second of
// computing.

#include "dsp/avgspec.h"
#include "dsp/fft.h"
#include "dsp/fftwplans.h"
#include "dsp/spectralwindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

std::vector<double> test_signal(int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(0.01 * i) + 0.25 * std::sin(0.37 * i + 1.0);
    return x;
}

void BM_FftWrapper(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = test_signal(n);
    std::vector<double> out(size_t(n) + 2);
    SignalAnalysis::Fft fft;
    fft.SetLength(n);
    for (auto _ : state) {
        fft.Forward(x.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FftwBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const SignalAnalysis::fftw::RealForwardPlan* plan = SignalAnalysis::fftw::real_forward_plan(n);
    if (!plan) {
        state.SkipWithError("no plan");
        return;
    }
    const std::vector<double> x = test_signal(n);
    std::copy(x.begin(), x.end(), plan->in);
    for (auto _ : state) {
        fftw_execute(plan->plan);
        benchmark::DoNotOptimize(plan->out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SpectrumSecond(benchmark::State& state)
{
    constexpr int kRate = 65536;
    const int n = static_cast<int>(state.range(0));
    const int frames = kRate / n;
    const int lines = n / 2;
    const std::vector<double> signal = test_signal(kRate);

    // Set-up, as a processor's Prepare does it: nothing below allocates per frame.
    SignalAnalysis::SpectralWindow window;
    window.BuildHann(n);
    SignalAnalysis::Fft fft;
    fft.SetLength(n);
    SignalAnalysis::AvgSpecLinear averager;
    averager.Init(static_cast<uint32_t>(frames), lines);
    std::vector<double> windowed(static_cast<size_t>(n)), spectrum(size_t(n) + 2),
        power(static_cast<size_t>(lines));

    for (auto _ : state) {
        averager.Reset();
        for (int f = 0; f < frames; ++f) {
            window.Apply(signal.data() + size_t(f) * n, windowed.data(), n);
            fft.Forward(windowed.data(), spectrum.data(), n);
            SignalAnalysis::power_spectrum(spectrum.data(), power.data(), lines);
            averager.Add(power.data(), lines);
        }
        SignalAnalysis::amplitudes_from_powers(power.data(), lines);
        benchmark::DoNotOptimize(power.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FftWrapper)->RangeMultiplier(2)->Range(1024, 65536);
BENCHMARK(BM_FftwBare)->RangeMultiplier(2)->Range(1024, 65536);
BENCHMARK(BM_SpectrumSecond)->Arg(1024)->Arg(8192)->Arg(65536);
