#include "dsp/ipp.h"

#include "dsp/fftwplans.h"
#include "dsp/phase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

namespace fftwp = SignalAnalysis::fftw;
using SignalAnalysis::wrap_phase;

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Slack added to work buffers so that a scratch array can start on a plan
// alignment boundary wherever the caller's block begins.
constexpr int kAlignSlack = 64;

bool bad(const void* p)
{
    return p == nullptr;
}

double* align_up(Ipp8u* p)
{
    auto a = reinterpret_cast<std::uintptr_t>(p);
    a = (a + kAlignSlack - 1) & ~std::uintptr_t(kAlignSlack - 1);
    return reinterpret_cast<double*>(a);
}

bool overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    auto pa = reinterpret_cast<std::uintptr_t>(a);
    auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

// The one scaling pass of every forward transform, the only cost the
// transform adds to FFTW's own. Written with explicit 4-wide vectors so it
// runs as SIMD at every optimisation level; on x86-64 a second copy for AVX2
// is picked at load time when the processor has it (not under TSan, whose
// build defines KR7_NO_TARGET_CLONES: it cannot run the load-time resolver).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
#define KR7_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KR7_SIMD_CLONES
#endif

using v4d = double __attribute__((vector_size(32)));

KR7_SIMD_CLONES void scale_copy(const double* src, double* dst, size_t n, double s)
{
    const v4d sv = {s, s, s, s};
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        v4d v;
        std::memcpy(&v, src + i, sizeof v); // unaligned loads and stores
        v *= sv;
        std::memcpy(dst + i, &v, sizeof v);
    }
    for (; i < n; ++i)
        dst[i] = src[i] * s;
}

void scale_in_place(double* p, size_t n, double s)
{
    scale_copy(p, p, n, s);
}

// Scaling of a forward transform: 1/N with IPP_FFT_DIV_FWD_BY_N, else 1.
// Only the flag combinations the program uses are accepted.
bool scales_for(int flag, int n, double* fwd, double* inv)
{
    switch (flag) {
    case IPP_FFT_DIV_FWD_BY_N:
        *fwd = 1.0 / n;
        *inv = 1.0;
        return true;
    case IPP_FFT_DIV_INV_BY_N:
        *fwd = 1.0;
        *inv = 1.0 / n;
        return true;
    case IPP_FFT_NODIV_BY_ANY:
        *fwd = 1.0;
        *inv = 1.0;
        return true;
    default:
        return false;
    }
}

} // namespace

// ----------------------------------------------------------------- memory

Ipp8u* ippsMalloc_8u(int len)
{
    if (len <= 0)
        return nullptr;
    return static_cast<Ipp8u*>(fftw_malloc(size_t(len)));
}

void ippsFree(void* p)
{
    fftw_free(p);
}

IppStatus ippsZero_8u(Ipp8u* dst, int len)
{
    if (bad(dst))
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memset(dst, 0, size_t(len));
    return ippStsNoErr;
}

// ------------------------------------------------------ vector arithmetic

namespace
{

// The checks every vector routine makes first: no null pointer, len ≥ 1.
IppStatus check(int len, std::initializer_list<const void*> ptrs)
{
    for (const void* p : ptrs) {
        if (bad(p))
            return ippStsNullPtrErr;
    }
    return len <= 0 ? ippStsSizeErr : ippStsNoErr;
}

} // namespace

IppStatus ippsZero_64f(Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {dst}); st != ippStsNoErr)
        return st;
    std::fill(dst, dst + len, 0.0);
    return ippStsNoErr;
}

IppStatus ippsCopy_64f(const Ipp64f* src, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    std::memmove(dst, src, size_t(len) * sizeof(double));
    return ippStsNoErr;
}

IppStatus ippsAdd_64f_I(const Ipp64f* src, Ipp64f* srcDst, int len)
{
    if (const IppStatus st = check(len, {src, srcDst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        srcDst[i] += src[i];
    return ippStsNoErr;
}

IppStatus ippsMul_64f(const Ipp64f* src1, const Ipp64f* src2, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src1, src2, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = src1[i] * src2[i];
    return ippStsNoErr;
}

IppStatus ippsMul_64f_I(const Ipp64f* src, Ipp64f* srcDst, int len)
{
    if (const IppStatus st = check(len, {src, srcDst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        srcDst[i] *= src[i];
    return ippStsNoErr;
}

IppStatus ippsMulC_64f(const Ipp64f* src, Ipp64f val, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    scale_copy(src, dst, size_t(len), val);
    return ippStsNoErr;
}

IppStatus ippsMulC_64f_I(Ipp64f val, Ipp64f* srcDst, int len)
{
    if (const IppStatus st = check(len, {srcDst}); st != ippStsNoErr)
        return st;
    scale_in_place(srcDst, size_t(len), val);
    return ippStsNoErr;
}

IppStatus ippsDivC_64f(const Ipp64f* src, Ipp64f val, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    if (val == 0.0)
        return ippStsDivByZeroErr;
    for (int i = 0; i < len; ++i)
        dst[i] = src[i] / val;
    return ippStsNoErr;
}

IppStatus ippsDivC_64f_I(Ipp64f val, Ipp64f* srcDst, int len)
{
    return ippsDivC_64f(srcDst, val, srcDst, len);
}

IppStatus ippsSqr_64f(const Ipp64f* src, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = src[i] * src[i];
    return ippStsNoErr;
}

IppStatus ippsSqr_64f_I(Ipp64f* srcDst, int len)
{
    return ippsSqr_64f(srcDst, srcDst, len);
}

IppStatus ippsSqrt_64f(const Ipp64f* src, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = std::sqrt(src[i]);
    return ippStsNoErr;
}

IppStatus ippsSqrt_64f_I(Ipp64f* srcDst, int len)
{
    return ippsSqrt_64f(srcDst, srcDst, len);
}

IppStatus ippsAbs_64f_I(Ipp64f* srcDst, int len)
{
    if (const IppStatus st = check(len, {srcDst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        srcDst[i] = std::fabs(srcDst[i]);
    return ippStsNoErr;
}

IppStatus ippsPhase_64f(const Ipp64f* srcRe, const Ipp64f* srcIm, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {srcRe, srcIm, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = std::atan2(srcIm[i], srcRe[i]);
    return ippStsNoErr;
}

IppStatus ippsPhase_64fc(const Ipp64fc* src, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = std::atan2(src[i].im, src[i].re);
    return ippStsNoErr;
}

IppStatus ippsReal_64fc(const Ipp64fc* src, Ipp64f* dstRe, int len)
{
    if (const IppStatus st = check(len, {src, dstRe}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dstRe[i] = src[i].re;
    return ippStsNoErr;
}

IppStatus ippsImag_64fc(const Ipp64fc* src, Ipp64f* dstIm, int len)
{
    if (const IppStatus st = check(len, {src, dstIm}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dstIm[i] = src[i].im;
    return ippStsNoErr;
}

IppStatus ippsPowerSpectr_64fc(const Ipp64fc* src, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = src[i].re * src[i].re + src[i].im * src[i].im;
    return ippStsNoErr;
}

// ------------------------------------------------------------- statistics

IppStatus ippsMinMax_64f(const Ipp64f* src, int len, Ipp64f* min, Ipp64f* max)
{
    if (bad(src) || bad(min) || bad(max))
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    double lo = src[0], hi = src[0];
    for (int i = 1; i < len; ++i) {
        if (src[i] < lo)
            lo = src[i];
        if (src[i] > hi)
            hi = src[i];
    }
    *min = lo;
    *max = hi;
    return ippStsNoErr;
}

IppStatus ippsSum_64f(const Ipp64f* src, int len, Ipp64f* sum, IppHintAlgorithm)
{
    if (const IppStatus st = check(len, {src, sum}); st != ippStsNoErr)
        return st;
    double s = 0.0;
    for (int i = 0; i < len; ++i)
        s += src[i];
    *sum = s;
    return ippStsNoErr;
}

// ------------------------------------------------------------------ tones

IppStatus ippsTone_Direct_64f(Ipp64f* dst, int len, Ipp64f magn, Ipp64f rFreq, Ipp64f* phase,
                              IppHintAlgorithm)
{
    if (const IppStatus st = check(len, {dst, phase}); st != ippStsNoErr)
        return st;
    if (!(rFreq >= 0.0 && rFreq < 0.5))
        return ippStsToneFreqErr;
    if (!(*phase >= 0.0 && *phase < kTwoPi))
        return ippStsTonePhaseErr;
    const double w = kTwoPi * rFreq;
    const double p0 = *phase;
    // Each sample from its own argument: no drift over long blocks.
    for (int n = 0; n < len; ++n)
        dst[n] = magn * std::cos(w * n + p0);
    *phase = wrap_phase(p0 + w * len);
    return ippStsNoErr;
}

// ----------------------------------------------------- sample-rate steps

IppStatus ippsSampleDown_64f(const Ipp64f* src, int srcLen, Ipp64f* dst, int* dstLen, int factor, int* phase)
{
    if (bad(src) || bad(dst) || bad(dstLen) || bad(phase))
        return ippStsNullPtrErr;
    if (srcLen <= 0)
        return ippStsSizeErr;
    if (factor < 1)
        return ippStsSampleFactorErr;
    if (*phase < 0 || *phase >= factor)
        return ippStsSamplePhaseErr;
    int k = 0;
    for (int i = *phase; i < srcLen; i += factor)
        dst[k++] = src[i];
    *dstLen = k;
    const long long next = (static_cast<long long>(*phase) - srcLen) % factor;
    *phase = static_cast<int>(next < 0 ? next + factor : next);
    return ippStsNoErr;
}

IppStatus ippsSampleUp_64f(const Ipp64f* src, int srcLen, Ipp64f* dst, int* dstLen, int factor, int* phase)
{
    if (bad(src) || bad(dst) || bad(dstLen) || bad(phase))
        return ippStsNullPtrErr;
    if (srcLen <= 0)
        return ippStsSizeErr;
    if (factor < 1)
        return ippStsSampleFactorErr;
    if (*phase < 0 || *phase >= factor)
        return ippStsSamplePhaseErr;
    // From the end, so that dst may be src itself.
    for (int i = srcLen - 1; i >= 0; --i) {
        const double x = src[i];
        double* group = dst + static_cast<size_t>(i) * factor;
        std::fill(group, group + factor, 0.0);
        group[*phase] = x;
    }
    *dstLen = srcLen * factor;
    return ippStsNoErr;
}

// -------------------------------------------------------------------- FIR

// The delay line is kept twice in a row (ring of length L stored at i and
// i + L), so the window of the last L samples is always one contiguous run
// starting at `pos`, oldest first.
struct IppsFIRState_64f {
    int len = 0;
    std::vector<double> reversedTaps; // taps[L − 1 − k], to pair with the window oldest first
    std::vector<double> ring;         // 2L values
    int pos = 0;                      // start of the window after the last sample
};

IppStatus ippsFIRInitAlloc_64f(IppsFIRState_64f** state, const Ipp64f* taps, int tapsLen,
                               const Ipp64f* dlyLine)
{
    if (bad(state) || bad(taps))
        return ippStsNullPtrErr;
    if (tapsLen < 1)
        return ippStsFIRLenErr;
    auto* s = new IppsFIRState_64f;
    s->len = tapsLen;
    s->reversedTaps.assign(taps, taps + tapsLen);
    std::reverse(s->reversedTaps.begin(), s->reversedTaps.end());
    s->ring.assign(2 * size_t(tapsLen), 0.0);
    if (dlyLine) {
        for (int k = 0; k < tapsLen; ++k)
            s->ring[k] = s->ring[k + tapsLen] = dlyLine[k];
    }
    *state = s;
    return ippStsNoErr;
}

IppStatus ippsFIRFree_64f(IppsFIRState_64f* state)
{
    if (bad(state))
        return ippStsNullPtrErr;
    delete state;
    return ippStsNoErr;
}

IppStatus ippsFIR_64f(const Ipp64f* src, Ipp64f* dst, int numIters, IppsFIRState_64f* state)
{
    if (bad(src) || bad(dst) || bad(state))
        return ippStsNullPtrErr;
    if (numIters <= 0)
        return ippStsSizeErr;
    const int L = state->len;
    const double* h = state->reversedTaps.data();
    double* ring = state->ring.data();
    int pos = state->pos;
    for (int i = 0; i < numIters; ++i) {
        const double x = src[i]; // read before dst[i] is written: in place works
        ring[pos] = ring[pos + L] = x;
        pos = pos + 1 == L ? 0 : pos + 1;
        const double* w = ring + pos;
        // Four partial sums break the dependency chain of one long sum.
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        int k = 0;
        for (; k + 4 <= L; k += 4) {
            a0 += h[k] * w[k];
            a1 += h[k + 1] * w[k + 1];
            a2 += h[k + 2] * w[k + 2];
            a3 += h[k + 3] * w[k + 3];
        }
        for (; k < L; ++k)
            a0 += h[k] * w[k];
        dst[i] = (a0 + a1) + (a2 + a3);
    }
    state->pos = pos;
    return ippStsNoErr;
}

IppStatus ippsFIR_64f_I(Ipp64f* srcDst, int numIters, IppsFIRState_64f* state)
{
    return ippsFIR_64f(srcDst, srcDst, numIters, state);
}

// ------------------------------------------------------------ IIR biquads

// Transposed direct form II per section (the form the reference filters
// use): y = b0·x + z1; z1 = b1·x − a1·y + z2; z2 = b2·x − a2·y.
struct IppsIIRState_64f {
    int sections = 0;
    std::vector<double> coef;  // b0, b1, b2, a1, a2 per section, divided by a0
    std::vector<double> delay; // z1, z2 per section
};

IppStatus ippsIIRInitAlloc_BiQuad_64f(IppsIIRState_64f** state, const Ipp64f* taps, int numBq,
                                      const Ipp64f* dlyLine)
{
    if (bad(state) || bad(taps))
        return ippStsNullPtrErr;
    if (numBq < 1)
        return ippStsSizeErr;
    for (int s = 0; s < numBq; ++s) {
        if (taps[6 * s + 3] == 0.0)
            return ippStsDivByZeroErr;
    }
    auto* st = new IppsIIRState_64f;
    st->sections = numBq;
    st->coef.resize(5 * size_t(numBq));
    for (int s = 0; s < numBq; ++s) {
        const double* t = taps + 6 * s;
        const double a0 = t[3];
        double* c = st->coef.data() + 5 * s;
        c[0] = t[0] / a0;
        c[1] = t[1] / a0;
        c[2] = t[2] / a0;
        c[3] = t[4] / a0;
        c[4] = t[5] / a0;
    }
    st->delay.assign(2 * size_t(numBq), 0.0);
    if (dlyLine)
        std::copy(dlyLine, dlyLine + 2 * numBq, st->delay.begin());
    *state = st;
    return ippStsNoErr;
}

IppStatus ippsIIRFree_64f(IppsIIRState_64f* state)
{
    if (bad(state))
        return ippStsNullPtrErr;
    delete state;
    return ippStsNoErr;
}

IppStatus ippsIIR_64f(const Ipp64f* src, Ipp64f* dst, int len, IppsIIRState_64f* state)
{
    if (bad(src) || bad(dst) || bad(state))
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    if (src != dst)
        std::memmove(dst, src, size_t(len) * sizeof(double));
    // Section by section over the whole block: the same arithmetic as sample
    // by sample through the cascade, with each section's state in registers.
    for (int s = 0; s < state->sections; ++s) {
        const double* c = state->coef.data() + 5 * s;
        const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        double z1 = state->delay[2 * s], z2 = state->delay[2 * s + 1];
        for (int i = 0; i < len; ++i) {
            const double x = dst[i];
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            dst[i] = y;
        }
        state->delay[2 * s] = z1;
        state->delay[2 * s + 1] = z2;
    }
    return ippStsNoErr;
}

IppStatus ippsIIR_64f_I(Ipp64f* srcDst, int len, IppsIIRState_64f* state)
{
    return ippsIIR_64f(srcDst, srcDst, len, state);
}

// ------------------------------------------------------------- transforms

struct IppsDFTSpec_R_64f {
    const fftwp::RealForwardPlan* plan = nullptr;
    int n = 0;
    double fwdScale = 1.0;
};

struct IppsFFTSpec_R_64f {
    IppsDFTSpec_R_64f real;
    int order = 0;
};

struct IppsFFTSpec_C_64f {
    const fftwp::ComplexPlan* fwd = nullptr;
    const fftwp::ComplexPlan* inv = nullptr;
    int n = 0;
    int order = 0;
    double fwdScale = 1.0;
    double invScale = 1.0;
};

namespace
{

constexpr int kMaxOrder = 30;

IppStatus init_real(IppsDFTSpec_R_64f& spec, int n, int flag)
{
    double inv;
    if (!scales_for(flag, n, &spec.fwdScale, &inv))
        return ippStsFftFlagErr;
    spec.plan = fftwp::real_forward_plan(n);
    if (!spec.plan)
        return ippStsMemAllocErr;
    spec.n = n;
    return ippStsNoErr;
}

int real_buffer_bytes(int n)
{
    return int((size_t(n) + size_t(n) + 2) * sizeof(double)) + 2 * kAlignSlack;
}

// A scratch block for one transform: the caller's work buffer or, when it
// gave none, a temporary one.
class Scratch
{
  public:
    Scratch(Ipp8u* given, int bytes)
        : owned_(given ? nullptr : ippsMalloc_8u(bytes)), p_(given ? given : owned_)
    {
    }
    ~Scratch() { ippsFree(owned_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Ipp8u* get() const { return p_; }

  private:
    Ipp8u* owned_;
    Ipp8u* p_;
};

// Runs the cached plan directly on the caller's arrays when they are aligned
// as the plan expects and do not overlap (the common case: no copy at all);
// otherwise through aligned scratch in the work buffer.
IppStatus forward_real(const Ipp64f* src, Ipp64f* dst, const IppsDFTSpec_R_64f* spec, Ipp8u* buffer)
{
    if (bad(src) || bad(dst) || bad(spec) || bad(spec->plan))
        return ippStsNullPtrErr;
    const int n = spec->n;
    const size_t outLen = (size_t(n) / 2 + 1) * 2;
    const bool directIn =
        fftwp::plan_aligned(src) && !overlaps(src, n * sizeof(double), dst, outLen * sizeof(double));
    const bool directOut = fftwp::plan_aligned(dst);
    if (directIn && directOut) {
        fftw_execute_dft_r2c(spec->plan->plan, const_cast<double*>(src),
                             reinterpret_cast<fftw_complex*>(dst));
        if (spec->fwdScale != 1.0)
            scale_in_place(dst, outLen, spec->fwdScale);
        return ippStsNoErr;
    }
    Scratch scratch(buffer, real_buffer_bytes(n));
    if (!scratch.get())
        return ippStsMemAllocErr;
    double* in = align_up(scratch.get());
    double* out = align_up(reinterpret_cast<Ipp8u*>(in + n));
    std::memcpy(in, src, size_t(n) * sizeof(double));
    fftw_execute_dft_r2c(spec->plan->plan, in, reinterpret_cast<fftw_complex*>(out));
    scale_copy(out, dst, outLen, spec->fwdScale);
    return ippStsNoErr;
}

int complex_buffer_bytes(int n)
{
    return int(size_t(n) * sizeof(fftw_complex)) + kAlignSlack;
}

// The complex transforms interleave the split arrays into aligned scratch,
// run an in-place plan on it and split the result out again with the
// scaling; so any caller arrays (even the same ones) work.
IppStatus run_complex(const fftwp::ComplexPlan* plan, double scale, const Ipp64f* srcRe, const Ipp64f* srcIm,
                      Ipp64f* dstRe, Ipp64f* dstIm, int n, Ipp8u* buffer)
{
    if (bad(srcRe) || bad(srcIm) || bad(dstRe) || bad(dstIm) || bad(plan))
        return ippStsNullPtrErr;
    Scratch scratch(buffer, complex_buffer_bytes(n));
    if (!scratch.get())
        return ippStsMemAllocErr;
    auto* data = reinterpret_cast<fftw_complex*>(align_up(scratch.get()));
    for (int i = 0; i < n; ++i) {
        data[i][0] = srcRe[i];
        data[i][1] = srcIm[i];
    }
    fftw_execute_dft(plan->plan, data, data);
    for (int i = 0; i < n; ++i) {
        dstRe[i] = data[i][0] * scale;
        dstIm[i] = data[i][1] * scale;
    }
    return ippStsNoErr;
}

} // namespace

IppStatus ippsDFTInitAlloc_R_64f(IppsDFTSpec_R_64f** spec, int length, int flag, IppHintAlgorithm)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    if (length < 1)
        return ippStsSizeErr;
    auto* s = new IppsDFTSpec_R_64f;
    const IppStatus st = init_real(*s, length, flag);
    if (st != ippStsNoErr) {
        delete s;
        return st;
    }
    *spec = s;
    return ippStsNoErr;
}

IppStatus ippsDFTFree_R_64f(IppsDFTSpec_R_64f* spec)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    delete spec;
    return ippStsNoErr;
}

IppStatus ippsDFTGetBufSize_R_64f(const IppsDFTSpec_R_64f* spec, int* size)
{
    if (bad(spec) || bad(size))
        return ippStsNullPtrErr;
    *size = real_buffer_bytes(spec->n);
    return ippStsNoErr;
}

IppStatus ippsDFTFwd_RToCCS_64f(const Ipp64f* src, Ipp64f* dst, const IppsDFTSpec_R_64f* spec, Ipp8u* buffer)
{
    return forward_real(src, dst, spec, buffer);
}

IppStatus ippsFFTInitAlloc_R_64f(IppsFFTSpec_R_64f** spec, int order, int flag, IppHintAlgorithm)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    auto* s = new IppsFFTSpec_R_64f;
    const IppStatus st = init_real(s->real, 1 << order, flag);
    if (st != ippStsNoErr) {
        delete s;
        return st;
    }
    s->order = order;
    *spec = s;
    return ippStsNoErr;
}

IppStatus ippsFFTFree_R_64f(IppsFFTSpec_R_64f* spec)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    delete spec;
    return ippStsNoErr;
}

IppStatus ippsFFTGetBufSize_R_64f(const IppsFFTSpec_R_64f* spec, int* size)
{
    if (bad(spec) || bad(size))
        return ippStsNullPtrErr;
    *size = real_buffer_bytes(spec->real.n);
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToCCS_64f(const Ipp64f* src, Ipp64f* dst, const IppsFFTSpec_R_64f* spec, Ipp8u* buffer)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    return forward_real(src, dst, &spec->real, buffer);
}

IppStatus ippsFFTInitAlloc_C_64f(IppsFFTSpec_C_64f** spec, int order, int flag, IppHintAlgorithm)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    const int n = 1 << order;
    auto s = std::make_unique<IppsFFTSpec_C_64f>();
    if (!scales_for(flag, n, &s->fwdScale, &s->invScale))
        return ippStsFftFlagErr;
    s->fwd = fftwp::complex_plan(n, FFTW_FORWARD);
    s->inv = fftwp::complex_plan(n, FFTW_BACKWARD);
    if (!s->fwd || !s->inv)
        return ippStsMemAllocErr;
    s->n = n;
    s->order = order;
    *spec = s.release();
    return ippStsNoErr;
}

IppStatus ippsFFTFree_C_64f(IppsFFTSpec_C_64f* spec)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    delete spec;
    return ippStsNoErr;
}

IppStatus ippsFFTGetBufSize_C_64f(const IppsFFTSpec_C_64f* spec, int* size)
{
    if (bad(spec) || bad(size))
        return ippStsNullPtrErr;
    *size = complex_buffer_bytes(spec->n);
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_CToC_64f(const Ipp64f* srcRe, const Ipp64f* srcIm, Ipp64f* dstRe, Ipp64f* dstIm,
                              const IppsFFTSpec_C_64f* spec, Ipp8u* buffer)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    return run_complex(spec->fwd, spec->fwdScale, srcRe, srcIm, dstRe, dstIm, spec->n, buffer);
}

IppStatus ippsFFTInv_CToC_64f(const Ipp64f* srcRe, const Ipp64f* srcIm, Ipp64f* dstRe, Ipp64f* dstIm,
                              const IppsFFTSpec_C_64f* spec, Ipp8u* buffer)
{
    if (bad(spec))
        return ippStsNullPtrErr;
    return run_complex(spec->inv, spec->invScale, srcRe, srcIm, dstRe, dstIm, spec->n, buffer);
}

IppStatus ippsFFTInv_CToC_64f_I(Ipp64f* srcDstRe, Ipp64f* srcDstIm, const IppsFFTSpec_C_64f* spec,
                                Ipp8u* buffer)
{
    return ippsFFTInv_CToC_64f(srcDstRe, srcDstIm, srcDstRe, srcDstIm, spec, buffer);
}
