#pragma once
// The two transform objects the processors use: SignalAnalysis::Fft (real
// input, any length, CCS output divided by N) and SignalAnalysis::FftComplex
// (split complex input, power-of-two length). Each runs the process-wide
// FFTW plan of its length (dsp/fftwplans.h) and owns aligned scratch arrays;
// both are set up when the length changes and reused for every later block,
// so nothing here allocates per block. Neither object is copied.

#include <cstddef>
#include <new>
#include <vector>

namespace SignalAnalysis
{

// Storage for the arrays a transform runs on directly, without going
// through its aligned copies: aligned as the plans expect (64 bytes covers
// every vector width the plans use).
template <class T> struct PlanAlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};
    PlanAlignedAllocator() = default;
    template <class U> PlanAlignedAllocator(const PlanAlignedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
    template <class U> bool operator==(const PlanAlignedAllocator<U>&) const noexcept { return true; }
};
using PlanAlignedArray = std::vector<double, PlanAlignedAllocator<double>>;

namespace fftw
{
struct RealForwardPlan;
struct ComplexPlan;
} // namespace fftw

// The largest k with 2^k ≤ n (−1 for n < 1), at most 32.
int floor_log2(long long n);
// The smallest k ≥ 0 with 2^k ≥ n (0 for n ≤ 1), at most 32.
int ceil_log2(long long n);

// The real forward transform of the spectrum processors.
class Fft
{
  public:
    Fft() = default;
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // Takes the plan for N points unless it already has that length: the
    // transform of exactly N points, a power of two or not (the input is
    // never padded). N < 1 frees it.
    void SetLength(int n);
    // SetLength(n), then the transform of n doubles into n + 2 (CCS, divided
    // by n), conjugated when "angles counting" is on. False when no plan
    // could be made or an array is null; dst is then unchanged.
    bool Forward(const double* src, double* dst, int n);
    // Forward without the division by N, for callers that fold the 1/N
    // into the pass that follows the transform.
    bool ForwardUnscaled(const double* src, double* dst, int n);
    void Free();

    int Length() const { return length_; }
    // The shared plan the transform runs; null after Free, for N < 1 and when
    // FFTW could not plan the length.
    const fftw::RealForwardPlan* Plan() const { return plan_; }

  private:
    bool Transform(const double* src, double* dst, int n, double scale);

    int length_ = 0;
    const fftw::RealForwardPlan* plan_ = nullptr;
    // Aligned copies of the input (N values) and the output (N + 2) for
    // callers whose arrays the plan cannot run on directly.
    std::vector<double> scratch_;
};

// The complex transform of the full-spectrum, zoom and order processors and
// the cepstrum engine. Callers pass powers of two; for another N the
// transform covers the first 2^floor_log2(N) points.
class FftComplex
{
  public:
    FftComplex() = default;
    FftComplex(const FftComplex&) = delete;
    FftComplex& operator=(const FftComplex&) = delete;

    void Prepare(int n);
    // Forward, divided by N; the imaginary output negated under "angles
    // counting". False, and nothing written, when no transform is built.
    bool Forward(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n);
    // Inverse, not scaled; the imaginary input negated first under "angles
    // counting", so it undoes Forward.
    bool InverseInPlace(double* re, double* im, int n);
    void Free();

    int Length() const { return length_; }
    int Order() const { return order_; }
    bool IsBuilt() const { return forward_ != nullptr; }

  private:
    // Both plans of 2^order points, or neither.
    void Build(int order);

    int length_ = 0;
    int order_ = 0;
    const fftw::ComplexPlan* forward_ = nullptr;
    const fftw::ComplexPlan* inverse_ = nullptr;
    // 2^order interleaved complex values, aligned for the plans.
    std::vector<double> scratch_;
};

// The powers re² + im² of the first `lines` bins of a CCS spectrum (the
// output of Fft::Forward) into power.
void power_spectrum(const double* ccs, double* power, int lines);
// Amplitudes from powers: the square root of each of the n values, in place.
void amplitudes_from_powers(double* values, int n);

} // namespace SignalAnalysis
