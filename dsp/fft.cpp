#include "dsp/fft.h"

#include "dsp/anglescounting.h"
#include "dsp/fftwplans.h"
#include "dsp/ipp.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace SignalAnalysis
{
namespace
{

// Scratch arrays start on this boundary (a multiple of every alignment FFTW
// plans for), wherever the vector's block begins; each array gets this much
// slack.
constexpr size_t kAlignBytes = 64;
constexpr size_t kAlignSlack = kAlignBytes / sizeof(double);

double* align_up(double* p)
{
    auto a = reinterpret_cast<std::uintptr_t>(p);
    a = (a + kAlignBytes - 1) & ~std::uintptr_t(kAlignBytes - 1);
    return reinterpret_cast<double*>(a);
}

bool overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    auto pa = reinterpret_cast<std::uintptr_t>(a);
    auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

// Zeroed scratch of `count` doubles; empty when it cannot be allocated, so
// the transform that needs it fails instead of throwing.
void make_scratch(std::vector<double>& scratch, size_t count)
{
    try {
        scratch.assign(count, 0.0);
    } catch (const std::bad_alloc&) {
        std::vector<double>().swap(scratch);
    }
}

// Sign-bit flips, so 0 becomes −0 exactly as a negation does.
void negate(double* p, int n, int step)
{
    for (int i = 0; i < n; i += step)
        p[i] = -p[i];
}

// The complex transforms interleave the split arrays into the aligned
// scratch, run the in-place plan on it and split the result out again with
// the scaling; so any caller arrays (even the same ones) work.
bool run_complex(const fftw::ComplexPlan& plan, double scale, std::vector<double>& scratch,
                 const double* srcRe, const double* srcIm, double* dstRe, double* dstIm)
{
    if (!srcRe || !srcIm || !dstRe || !dstIm || scratch.empty())
        return false;
    const int n = plan.n;
    auto* data = reinterpret_cast<fftw_complex*>(align_up(scratch.data()));
    for (int i = 0; i < n; ++i) {
        data[i][0] = srcRe[i];
        data[i][1] = srcIm[i];
    }
    fftw_execute_dft(plan.plan, data, data);
    for (int i = 0; i < n; ++i) {
        dstRe[i] = data[i][0] * scale;
        dstIm[i] = data[i][1] * scale;
    }
    return true;
}

} // namespace

int floor_log2(long long n)
{
    if (n < 1)
        return -1;
    int k = 0;
    while (k < 32 && (1LL << (k + 1)) <= n)
        ++k;
    return k;
}

int ceil_log2(long long n)
{
    int k = 0;
    while (k < 32 && (1LL << k) < n)
        ++k;
    return k;
}

// --------------------------------------------------------------------- Fft

void Fft::SetLength(int n)
{
    if (n == length_ && plan_)
        return;
    Free();
    if (n < 1)
        return;
    length_ = n;
    plan_ = fftw::real_forward_plan(n);
    if (plan_)
        make_scratch(scratch_, size_t(n) + size_t(n) + 2 + 2 * kAlignSlack);
}

bool Fft::Forward(const double* src, double* dst, int n)
{
    return Transform(src, dst, n, n > 0 ? 1.0 / n : 1.0);
}

bool Fft::ForwardUnscaled(const double* src, double* dst, int n)
{
    return Transform(src, dst, n, 1.0);
}

bool Fft::Transform(const double* src, double* dst, int n, double scale)
{
    SetLength(n);
    if (!plan_ || !src || !dst)
        return false;
    const size_t outLen = (size_t(n) / 2 + 1) * 2;
    // The plan runs directly on the caller's arrays when they are aligned as
    // it expects and do not overlap (the common case: no copy at all);
    // otherwise through the aligned scratch. The scaling is the one pass the
    // transform adds to FFTW's own.
    const bool direct = fftw::plan_aligned(src) && fftw::plan_aligned(dst) &&
                        !overlaps(src, size_t(n) * sizeof(double), dst, outLen * sizeof(double));
    if (direct) {
        fftw_execute_dft_r2c(plan_->plan, const_cast<double*>(src), reinterpret_cast<fftw_complex*>(dst));
        if (scale != 1.0)
            ippsMulC_64f_I(scale, dst, int(outLen));
    } else {
        if (scratch_.empty())
            return false;
        double* in = align_up(scratch_.data());
        double* out = align_up(in + n);
        std::memcpy(in, src, size_t(n) * sizeof(double));
        fftw_execute_dft_r2c(plan_->plan, in, reinterpret_cast<fftw_complex*>(out));
        ippsMulC_64f(out, scale, dst, int(outLen));
    }
    if (angles_counting()) {
        // Conjugate: the imaginary parts sit at the odd indexes. For even N
        // the Nyquist bin's imaginary part (index N + 1, always 0) stays as
        // it is; for odd N the last bin is an ordinary one and index N is
        // its imaginary part, so it is conjugated too.
        negate(dst + 1, n % 2 == 0 ? n - 1 : n, 2);
    }
    return true;
}

void Fft::Free()
{
    plan_ = nullptr;
    length_ = 0;
    std::vector<double>().swap(scratch_);
}

// -------------------------------------------------------------- FftComplex

void FftComplex::Build(int order)
{
    const int n = 1 << order;
    forward_ = fftw::complex_plan(n, FFTW_FORWARD);
    inverse_ = fftw::complex_plan(n, FFTW_BACKWARD);
    if (!forward_ || !inverse_) {
        forward_ = inverse_ = nullptr;
        return;
    }
    make_scratch(scratch_, 2 * size_t(n) + kAlignSlack);
}

void FftComplex::Prepare(int n)
{
    if (n == length_ && IsBuilt())
        return;
    const int k = floor_log2(n);
    // Lengths of the same order share one transform; the stored length then
    // keeps its old value. One that was never built is built whatever the
    // order.
    if (k == order_ && IsBuilt())
        return;
    Free();
    if (k < 0)
        return;
    order_ = k;
    length_ = n;
    Build(k);
}

bool FftComplex::Forward(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n)
{
    Prepare(n);
    if (!IsBuilt() || !run_complex(*forward_, 1.0 / forward_->n, scratch_, srcRe, srcIm, dstRe, dstIm))
        return false;
    if (angles_counting())
        negate(dstIm, n, 1);
    return true;
}

bool FftComplex::InverseInPlace(double* re, double* im, int n)
{
    Prepare(n);
    if (!IsBuilt())
        return false;
    if (angles_counting())
        negate(im, n, 1);
    return run_complex(*inverse_, 1.0, scratch_, re, im, re, im);
}

void FftComplex::Free()
{
    forward_ = inverse_ = nullptr;
    length_ = 0;
    order_ = 0;
    std::vector<double>().swap(scratch_);
}

// ------------------------------------------------------- spectrum arrays

void power_spectrum(const double* ccs, double* power, int lines)
{
    // The CCS layout is re, im pairs, as the interleaved complex type is.
    ippsPowerSpectr_64fc(reinterpret_cast<const Ipp64fc*>(ccs), power, lines);
}

void amplitudes_from_powers(double* values, int n)
{
    ippsSqrt_64f_I(values, n);
}

} // namespace SignalAnalysis
