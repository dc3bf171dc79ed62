#include "dsp/ipp.h"

#include "dsp/biquadstep.h"
#include "dsp/phase.h"
#include "dsp/simdclones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <vector>

using SignalAnalysis::wrap_phase;

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool bad(const void* p)
{
    return p == nullptr;
}

// The one scaling pass of every forward transform, the only cost the
// transform adds to FFTW's own. Written with explicit 4-wide vectors so it
// runs as SIMD at every optimisation level; on x86-64 a second copy for AVX2
// is picked at load time when the processor has it (dsp/simdclones.h).

using v4d = double __attribute__((vector_size(32)));
using v8d = double __attribute__((vector_size(64)));

// The vector of W doubles (named outside the templates that use it: GCC
// drops a vector size that depends on a template parameter).
template <int W> struct VecOf;
template <> struct VecOf<4> {
    using type = v4d;
};
template <> struct VecOf<8> {
    using type = v8d;
};

// KR7_AVX512 before a function's definition builds it for processors with
// AVX-512, which the caller has checked with has_avx512() (its 8-wide loops
// do on each lane what the 4-wide ones do, so the results are the same).
// KR7_NO_AVX512 leaves them out.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES) && !defined(KR7_NO_AVX512)
#define KR7_AVX512 __attribute__((target("avx512f")))
bool has_avx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#else
#define KR7_AVX512
bool has_avx512()
{
    return false;
}
#endif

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

} // namespace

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

// The window multiply of every spectrum frame: an AVX2 copy as well. The
// copies are of a file-local function: clang resolves a multiversioned
// function only for callers in its own file.
KR7_SIMD_CLONES static void multiply_64f(const Ipp64f* src1, const Ipp64f* src2, Ipp64f* dst, int len)
{
    for (int i = 0; i < len; ++i)
        dst[i] = src1[i] * src2[i];
}

IppStatus ippsMul_64f(const Ipp64f* src1, const Ipp64f* src2, Ipp64f* dst, int len)
{
    if (const IppStatus st = check(len, {src1, src2, dst}); st != ippStsNoErr)
        return st;
    multiply_64f(src1, src2, dst, len);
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

namespace
{

// The checks of both tone routines: pointers, length, rFreq in [0, 0.5),
// phase in [0, 2π).
IppStatus check_tone(const void* dst, int len, Ipp64f rFreq, const Ipp64f* phase)
{
    if (const IppStatus st = check(len, {dst, phase}); st != ippStsNoErr)
        return st;
    if (!(rFreq >= 0.0 && rFreq < 0.5))
        return ippStsToneFreqErr;
    if (!(*phase >= 0.0 && *phase < kTwoPi))
        return ippStsTonePhaseErr;
    return ippStsNoErr;
}

} // namespace

IppStatus ippsTone_Direct_64f(Ipp64f* dst, int len, Ipp64f magn, Ipp64f rFreq, Ipp64f* phase,
                              IppHintAlgorithm)
{
    if (const IppStatus st = check_tone(dst, len, rFreq, phase); st != ippStsNoErr)
        return st;
    const double w = kTwoPi * rFreq;
    const double p0 = *phase;
    // Each sample from its own argument: no drift over long blocks.
    for (int n = 0; n < len; ++n)
        dst[n] = magn * std::cos(w * n + p0);
    *phase = wrap_phase(p0 + w * len);
    return ippStsNoErr;
}

IppStatus ippsTone_Direct_64fc(Ipp64fc* dst, int len, Ipp64f magn, Ipp64f rFreq, Ipp64f* phase,
                               IppHintAlgorithm)
{
    if (const IppStatus st = check_tone(dst, len, rFreq, phase); st != ippStsNoErr)
        return st;
    const double w = kTwoPi * rFreq;
    const double p0 = *phase;
    for (int n = 0; n < len; ++n) {
        const double a = w * n + p0;
        dst[n] = {magn * std::cos(a), magn * std::sin(a)};
    }
    *phase = wrap_phase(p0 + w * len);
    return ippStsNoErr;
}

// ------------------------------------------------------ complex vectors

IppStatus ippsRealToCplx_64f(const Ipp64f* re, const Ipp64f* im, Ipp64fc* dst, int len)
{
    if (const IppStatus st = check(len, {re, dst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        dst[i] = {re[i], im ? im[i] : 0.0};
    return ippStsNoErr;
}

IppStatus ippsCplxToReal_64fc(const Ipp64fc* src, Ipp64f* dstRe, Ipp64f* dstIm, int len)
{
    if (const IppStatus st = check(len, {src, dstRe, dstIm}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i) {
        dstRe[i] = src[i].re;
        dstIm[i] = src[i].im;
    }
    return ippStsNoErr;
}

IppStatus ippsConj_64fc_I(Ipp64fc* srcDst, int len)
{
    if (const IppStatus st = check(len, {srcDst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i)
        srcDst[i].im = -srcDst[i].im;
    return ippStsNoErr;
}

IppStatus ippsMul_64fc_I(const Ipp64fc* src, Ipp64fc* srcDst, int len)
{
    if (const IppStatus st = check(len, {src, srcDst}); st != ippStsNoErr)
        return st;
    for (int i = 0; i < len; ++i) {
        const Ipp64fc a = src[i], b = srcDst[i];
        srcDst[i] = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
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
    std::vector<double> line;         // the decimating filter's work: the last L − 1 inputs, then the block
    std::vector<double> phases;       // the line split by phase, one run per phase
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

namespace
{

// One output of the FIR: the dot product of the reversed taps with the
// window of the last L inputs, summed in two 4-wide vector accumulators.
// Inlined into both loops below, so that the full-rate and the decimating
// loop give the same value to the bit.
[[gnu::always_inline]] inline double fir_dot(const double* h, const double* w, int L)
{
    v4d a0 = {0, 0, 0, 0}, a1 = {0, 0, 0, 0};
    int k = 0;
    for (; k + 8 <= L; k += 8) {
        v4d h0, h1, w0, w1;
        std::memcpy(&h0, h + k, sizeof h0);
        std::memcpy(&h1, h + k + 4, sizeof h1);
        std::memcpy(&w0, w + k, sizeof w0);
        std::memcpy(&w1, w + k + 4, sizeof w1);
        a0 += h0 * w0;
        a1 += h1 * w1;
    }
    a0 += a1;
    double sum = (a0[0] + a0[1]) + (a0[2] + a0[3]);
    for (; k < L; ++k)
        sum += h[k] * w[k];
    return sum;
}

// The block loop of the FIR: each output is the dot product of the reversed
// taps with the window of the last L inputs (SIMD at every optimisation
// level; an AVX2 copy is picked at load time where the processor has it).
KR7_SIMD_CLONES int fir_block(const double* h, double* ring, int L, int pos, const double* src, double* dst,
                              int n)
{
    for (int i = 0; i < n; ++i) {
        const double x = src[i]; // read before dst[i] is written: in place works
        ring[pos] = ring[pos + L] = x;
        pos = pos + 1 == L ? 0 : pos + 1;
        dst[i] = fir_dot(h, ring + pos, L);
    }
    return pos;
}

// Kept outputs one at a time, over `line`: the last L − 1 inputs before the
// block, then the block's n. The window of input i is line[i .. i + L − 1],
// oldest first, as the ring gives it. Outputs `first` to first + count − 1
// of those kept from `phase` on, one in `factor`.
KR7_SIMD_CLONES void fir_line_down(const double* h, const double* line, int L, double* dst, int factor,
                                   int phase, int first, int count)
{
    for (int out = first; out < first + count; ++out)
        dst[out] = fir_dot(h, line + phase + out * factor, L);
}

// One tap's product added to a vector of partial sums, the vector of inputs
// read from `at`.
template <typename Vec> [[gnu::always_inline]] inline void fir_tap_add(Vec& sum, const double* at, double tap)
{
    Vec x;
    std::memcpy(&x, at, sizeof x);
    sum += tap * x;
}

// G groups of W consecutive kept outputs side by side, one output per
// vector lane, from output m on, for a step down by F. The input that tap k
// meets in output m + j is line[phase + F·(m + j) + k]: with the line split
// by phase from the decimation phase on (split[c·stride + a] =
// line[phase + F·a + c]), that is element m + j + k / F of run k % F, so
// the W outputs' inputs of a tap lie one after another. Each lane sums
// exactly as fir_dot sums its output: eight partial sums, one per tap
// position modulo 8, each over its taps in their order; the two halves
// added pairwise, then (0 + 1) + (2 + 3); then the taps left over one by
// one. The same operations in the same order, so the same values to the
// bit, without the horizontal sums and with the taps left over done for
// W outputs at once. Taps go in runs of 8·F, whose runs and places are
// known to the compiler.
template <int F, int W, int G>
[[gnu::always_inline]] inline void fir_split_group(const double* h, const double* split, int stride, int L,
                                                   int m, double* dst)
{
    using vec = typename VecOf<W>::type;
    vec acc[G][8];
    for (int g = 0; g < G; ++g)
        for (vec& a : acc[g])
            a = vec{} + 0.0;
    const double* run[F];
    for (int c = 0; c < F; ++c)
        run[c] = split + size_t(c) * size_t(stride) + size_t(m);
    int k = 0;
    for (; k + 8 * F <= L; k += 8 * F) {
#pragma GCC unroll 24
        for (int t = 0; t < 8 * F; ++t) {
            const double* at = run[t % F] + (k / F + t / F);
            for (int g = 0; g < G; ++g)
                fir_tap_add(acc[g][t % 8], at + W * g, h[k + t]);
        }
    }
    for (; k + 8 <= L; k += 8) {
        for (int t = 0; t < 8; ++t) {
            const double* at = run[(k + t) % F] + (k + t) / F;
            for (int g = 0; g < G; ++g)
                fir_tap_add(acc[g][t], at + W * g, h[k + t]);
        }
    }
    vec sum[G];
    for (int g = 0; g < G; ++g)
        sum[g] = ((acc[g][0] + acc[g][4]) + (acc[g][1] + acc[g][5])) +
                 ((acc[g][2] + acc[g][6]) + (acc[g][3] + acc[g][7]));
    for (; k < L; ++k) {
        const double* at = run[k % F] + k / F;
        for (int g = 0; g < G; ++g)
            fir_tap_add(sum[g], at + W * g, h[k]);
    }
    for (int g = 0; g < G; ++g)
        std::memcpy(dst + m + W * g, &sum[g], sizeof sum[g]);
}

// Kept outputs in groups of G·W from output `first` on while `count` lasts;
// gives the number of outputs done.
template <int F, int W, int G>
[[gnu::always_inline]] inline int fir_split_groups(const double* h, const double* split, int stride, int L,
                                                   double* dst, int first, int count)
{
    int m = first;
    for (; m + G * W <= first + count; m += G * W)
        fir_split_group<F, W, G>(h, split, stride, L, m, dst);
    return m - first;
}

// Splits line[from ..] by phase: run c (at c·stride) gets the inputs
// from + F·a + c, a = 0, 1, … A fixed F lets the compiler do it with
// vector shuffles.
template <int F>
[[gnu::always_inline]] inline void fir_split_line(const double* line, int lineLen, int from, double* split,
                                                  int stride)
{
    const int whole = (lineLen - from) / F;
    const double* in = line + from;
    for (int a = 0; a < whole; ++a)
        for (int c = 0; c < F; ++c)
            split[c * stride + a] = in[F * a + c];
    for (int c = 0; from + F * whole + c < lineLen; ++c)
        split[c * stride + whole] = in[F * whole + c];
}

// The runs a step down by F sums over, from the decimation phase on: the
// line itself for F = 1, else the line split by phase into `split`; sets
// `stride` to the distance between two phases' runs.
template <int F>
[[gnu::always_inline]] inline const double* fir_split_runs(const double* line, int lineLen, int phase,
                                                           double* split, int& stride)
{
    stride = (lineLen - phase + F - 1) / F;
    if (F == 1)
        return line + phase;
    fir_split_line<F>(line, lineLen, phase, split, stride);
    return split;
}

// The kernel of one step down: splits the line from the decimation phase
// on into `split` (for F > 1) and sums the kept outputs in groups; gives
// the number of outputs done.
using FirSplitKernel = int (*)(const double* h, const double* line, int lineLen, int phase, double* split,
                               int L, double* dst, int count);

#define KR7_FIR_SPLIT(F)                                                                                     \
    KR7_SIMD_CLONES int fir_split_down4_##F(const double* h, const double* line, int lineLen, int phase,     \
                                            double* split, int L, double* dst, int count)                    \
    {                                                                                                        \
        int stride = 0;                                                                                      \
        const double* runs = fir_split_runs<F>(line, lineLen, phase, split, stride);                         \
        return fir_split_groups<F, 4, 1>(h, runs, stride, L, dst, 0, count);                                 \
    }                                                                                                        \
    KR7_AVX512 int fir_split_down8_##F(const double* h, const double* line, int lineLen, int phase,          \
                                       double* split, int L, double* dst, int count)                         \
    {                                                                                                        \
        int stride = 0;                                                                                      \
        const double* runs = fir_split_runs<F>(line, lineLen, phase, split, stride);                         \
        int done = fir_split_groups<F, 8, 2>(h, runs, stride, L, dst, 0, count);                             \
        done += fir_split_groups<F, 8, 1>(h, runs, stride, L, dst, done, count - done);                      \
        return done + fir_split_groups<F, 4, 1>(h, runs, stride, L, dst, done, count - done);                \
    }
KR7_FIR_SPLIT(1)
KR7_FIR_SPLIT(2)
KR7_FIR_SPLIT(3)
#undef KR7_FIR_SPLIT

// The kernel for a step down by `factor` (1, 2 or 3, the steps of the
// decimation chains), or null.
FirSplitKernel fir_split_kernel(int factor)
{
    static const FirSplitKernel wide[3] = {fir_split_down8_1, fir_split_down8_2, fir_split_down8_3};
    static const FirSplitKernel narrow[3] = {fir_split_down4_1, fir_split_down4_2, fir_split_down4_3};
    if (factor < 1 || factor > 3)
        return nullptr;
    return (has_avx512() ? wide : narrow)[factor - 1];
}

} // namespace

IppStatus ippsFIR_64f(const Ipp64f* src, Ipp64f* dst, int numIters, IppsFIRState_64f* state)
{
    if (bad(src) || bad(dst) || bad(state))
        return ippStsNullPtrErr;
    if (numIters <= 0)
        return ippStsSizeErr;
    state->pos =
        fir_block(state->reversedTaps.data(), state->ring.data(), state->len, state->pos, src, dst, numIters);
    return ippStsNoErr;
}

IppStatus ippsFIR_64f_I(Ipp64f* srcDst, int numIters, IppsFIRState_64f* state)
{
    return ippsFIR_64f(srcDst, srcDst, numIters, state);
}

IppStatus ippsFIRSampleDown_64f(const Ipp64f* src, int srcLen, int keptLen, Ipp64f* dst, int* dstLen,
                                int factor, int* phase, IppsFIRState_64f* state)
{
    if (bad(src) || bad(dst) || bad(dstLen) || bad(phase) || bad(state))
        return ippStsNullPtrErr;
    if (srcLen <= 0 || keptLen < 0)
        return ippStsSizeErr;
    if (factor < 1)
        return ippStsSampleFactorErr;
    if (*phase < 0 || *phase >= factor)
        return ippStsSamplePhaseErr;
    keptLen = std::min(keptLen, srcLen);
    const int L = state->len;
    // The last L − 1 inputs (the ring's window without its oldest), then
    // the block, in one line.
    std::vector<double>& line = state->line;
    line.resize(size_t(L - 1 + srcLen));
    std::copy_n(state->ring.data() + state->pos + 1, L - 1, line.data());
    std::copy_n(src, srcLen, line.data() + (L - 1));
    const int count = keptLen > *phase ? (keptLen - *phase + factor - 1) / factor : 0;
    const double* h = state->reversedTaps.data();
    int grouped = 0;
    if (const FirSplitKernel kernel = fir_split_kernel(factor)) {
        // The kernel splits the line by phase from the decimation phase on
        // (input phase + factor·a + c at a of run c), so that the inputs a
        // tap meets in consecutive kept outputs lie one after another.
        const int lineLen = int(line.size());
        state->phases.resize(size_t(lineLen - *phase + factor - 1) / size_t(factor) * size_t(factor));
        grouped = kernel(h, line.data(), lineLen, *phase, state->phases.data(), L, dst, count);
    }
    fir_line_down(h, line.data(), L, dst, factor, *phase, grouped, count - grouped);
    *dstLen = count;
    // The ring holds the last L inputs again, its window at the start.
    const double* last = line.data() + srcLen - 1;
    std::copy_n(last, L, state->ring.data());
    std::copy_n(last, L, state->ring.data() + L);
    state->pos = 0;
    const long long next = (static_cast<long long>(*phase) - keptLen) % factor;
    *phase = static_cast<int>(next < 0 ? next + factor : next);
    return ippStsNoErr;
}

// ------------------------------------------------------------ IIR biquads

// Transposed direct form II per section (the form the reference filters
// use): y = b0·x + z1; z1 = b1·x − a1·y + z2; z2 = b2·x − a2·y.
// Only the sections that change the signal are kept: a section b = 1, 0, 0
// over a = 1, 0, 0 with an empty delay line passes every sample unchanged
// and is left out.
struct IppsIIRState_64f {
    int sections = 0;          // as given, pass-through sections included
    std::vector<double> coef;  // b0, b1, b2, a1, a2 per kept section, divided by a0
    std::vector<double> delay; // z1, z2 per kept section
};

namespace
{

// S sections at once, sample by sample through the cascade: each section's
// arithmetic is the one of a section-by-section pass (the same operations
// in the same order, so the same result to the bit), but the sections'
// recurrences overlap in the processor instead of waiting on each other.
template <int S> void iir_cascade(const double* coef, double* delay, double* p, int len)
{
    double b0[S], b1[S], b2[S], a1[S], a2[S], z1[S], z2[S];
    for (int s = 0; s < S; ++s) {
        b0[s] = coef[5 * s];
        b1[s] = coef[5 * s + 1];
        b2[s] = coef[5 * s + 2];
        a1[s] = coef[5 * s + 3];
        a2[s] = coef[5 * s + 4];
        z1[s] = delay[2 * s];
        z2[s] = delay[2 * s + 1];
    }
    for (int i = 0; i < len; ++i) {
        double x = p[i];
        for (int s = 0; s < S; ++s)
            biquad_step<false>(b0[s], b1[s], b2[s], a1[s], a2[s], z1[s], z2[s], x);
        p[i] = x;
    }
    for (int s = 0; s < S; ++s) {
        delay[2 * s] = z1[s];
        delay[2 * s + 1] = z2[s];
    }
}

} // namespace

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
    st->coef.reserve(5 * size_t(numBq));
    st->delay.reserve(2 * size_t(numBq));
    for (int s = 0; s < numBq; ++s) {
        const double* t = taps + 6 * s;
        const double a0 = t[3];
        const double c[5] = {t[0] / a0, t[1] / a0, t[2] / a0, t[4] / a0, t[5] / a0};
        const double z1 = dlyLine ? dlyLine[2 * s] : 0.0;
        const double z2 = dlyLine ? dlyLine[2 * s + 1] : 0.0;
        const bool passes =
            c[0] == 1.0 && c[1] == 0.0 && c[2] == 0.0 && c[3] == 0.0 && c[4] == 0.0 && z1 == 0.0 && z2 == 0.0;
        if (passes)
            continue;
        st->coef.insert(st->coef.end(), c, c + 5);
        st->delay.push_back(z1);
        st->delay.push_back(z2);
    }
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
    // Up to four sections go through the block together; a longer cascade
    // takes the block once per group of four.
    const int kept = int(state->delay.size() / 2);
    for (int s = 0; s < kept;) {
        const double* c = state->coef.data() + 5 * s;
        double* z = state->delay.data() + 2 * s;
        const int group = std::min(kept - s, 4);
        switch (group) {
        case 4:
            iir_cascade<4>(c, z, dst, len);
            break;
        case 3:
            iir_cascade<3>(c, z, dst, len);
            break;
        case 2:
            iir_cascade<2>(c, z, dst, len);
            break;
        default:
            iir_cascade<1>(c, z, dst, len);
            break;
        }
        s += group;
    }
    return ippStsNoErr;
}

IppStatus ippsIIR_64f_I(Ipp64f* srcDst, int len, IppsIIRState_64f* state)
{
    return ippsIIR_64f(srcDst, srcDst, len, state);
}

namespace
{

// W blocks through one cascade side by side, one block per vector lane:
// lane l computes exactly what iir_cascade computes for its block (the same
// operations in the same order, each lane its own delay line), with the
// input scaled by gainIn and the output by gainOut on the way. Every copy
// keeps the separate multiply and add (no fused multiply-add), so they all
// give the same bits. Bit s of UnitB0: section s's b0 is exactly 1, so b0·x
// is x itself (a product by 1 is exact) and its multiply is left out; the
// multiplies, not the additions, bound the loop. Bit s of UnitB2 the same
// for b2·x. ScaleIn false: gainIn is exactly 1 and its multiply is left
// out for the same reason.
template <int W, int S, unsigned UnitB0, unsigned UnitB2, bool ScaleIn>
inline __attribute__((always_inline)) void iir_lanes(const double* coef, double* const* delay,
                                                     const double* const* src, double* const* dst, int len,
                                                     double gainIn, double gainOut)
{
    using vec = typename VecOf<W>::type;
    vec b0[S], b1[S], b2[S], a1[S], a2[S], z1[S], z2[S];
    for (int s = 0; s < S; ++s) {
        b0[s] = vec{} + coef[5 * s];
        b1[s] = vec{} + coef[5 * s + 1];
        b2[s] = vec{} + coef[5 * s + 2];
        a1[s] = vec{} + coef[5 * s + 3];
        a2[s] = vec{} + coef[5 * s + 4];
        for (int l = 0; l < W; ++l) {
            z1[s][l] = delay[l][2 * s];
            z2[s][l] = delay[l][2 * s + 1];
        }
    }
    const vec gi = vec{} + gainIn;
    const vec go = vec{} + gainOut;
    const double* from[W];
    double* to[W];
    for (int l = 0; l < W; ++l) {
        from[l] = src[l];
        to[l] = dst[l];
    }
    for (int i = 0; i < len; ++i) {
        vec x;
        for (int l = 0; l < W; ++l)
            x[l] = from[l][i];
        if (ScaleIn)
            x *= gi;
        // S is a constant, so the loop unrolls and each test is decided at
        // compile time.
        for (int s = 0; s < S; ++s) {
            const bool unitB2 = (UnitB2 >> s) & 1u;
            if ((UnitB0 >> s) & 1u) {
                if (unitB2)
                    biquad_step<true, true>(b0[s], b1[s], b2[s], a1[s], a2[s], z1[s], z2[s], x);
                else
                    biquad_step<true, false>(b0[s], b1[s], b2[s], a1[s], a2[s], z1[s], z2[s], x);
            } else {
                if (unitB2)
                    biquad_step<false, true>(b0[s], b1[s], b2[s], a1[s], a2[s], z1[s], z2[s], x);
                else
                    biquad_step<false, false>(b0[s], b1[s], b2[s], a1[s], a2[s], z1[s], z2[s], x);
            }
        }
        x *= go;
        for (int l = 0; l < W; ++l)
            to[l][i] = x[l];
    }
    for (int l = 0; l < W; ++l)
        for (int s = 0; s < S; ++s) {
            delay[l][2 * s] = z1[s][l];
            delay[l][2 * s + 1] = z2[s][l];
        }
}

// iir_lanes with gainIn's multiply left out where gainIn is exactly 1 (the
// coefficient files' input gain, and every pass after the first).
template <int W, int S, unsigned UnitB0, unsigned UnitB2>
inline __attribute__((always_inline)) void iir_lanes_gained(const double* coef, double* const* delay,
                                                            const double* const* src, double* const* dst,
                                                            int len, double gainIn, double gainOut)
{
    if (gainIn == 1.0)
        iir_lanes<W, S, UnitB0, UnitB2, false>(coef, delay, src, dst, len, gainIn, gainOut);
    else
        iir_lanes<W, S, UnitB0, UnitB2, true>(coef, delay, src, dst, len, gainIn, gainOut);
}

// Up to five sections (a high-pass filter's whole cascade) go through the
// block in one pass: a section left to a pass of its own waits on its own
// recursion at every sample, while beside the others its work overlaps
// theirs: the five-section high-pass in one pass takes about a quarter less
// time than in a pass of four and one of one.
constexpr int kLaneGroup = 5;

using IirLanesKernel = void (*)(const double*, double* const*, const double* const*, double* const*, int,
                                double, double);

constexpr unsigned all_unit(int sections)
{
    return (1u << sections) - 1u;
}

// The kernels of S sections by which of them have a b0 and a b2 of exactly
// 1, the families the coefficient files hold: none (any cascade); b0 in all
// (the octave bands) and b2 too (the low-passes and the plain high-passes,
// b = 1, ∓2, 1); b0 in all but the last (the integrating high-passes, whose
// last section integrates), and b2 too, or b2 in all but the first and the
// last (those whose first section is b = 1, 0, −1). Each family leaves out
// the multiplies of its units; a cascade takes the family that leaves out
// the most of those it may (every unit of the family one of the cascade's).
enum IirFamily { IIR_ANY, IIR_B2_INNER, IIR_B2_BUT_LAST, IIR_BUT_LAST, IIR_UNIT, IIR_UNIT_B2, kIirFamilies };
constexpr unsigned family_b0(IirFamily f, int sections)
{
    return f == IIR_ANY                        ? 0u
           : f == IIR_UNIT || f == IIR_UNIT_B2 ? all_unit(sections)
                                               : all_unit(sections - 1);
}
constexpr unsigned family_b2(IirFamily f, int sections)
{
    return f == IIR_UNIT_B2       ? all_unit(sections)
           : f == IIR_B2_BUT_LAST ? all_unit(sections - 1)
           : f == IIR_B2_INNER    ? all_unit(sections - 1) & ~1u
                                  : 0u;
}

#define KR7_IIR_LANES_OF(F, S)                                                                               \
    KR7_SIMD_CLONES void iir_lanes4_##F##_##S(const double* coef, double* const* delay,                      \
                                              const double* const* src, double* const* dst, int len,         \
                                              double gainIn, double gainOut)                                 \
    {                                                                                                        \
        iir_lanes_gained<4, S, family_b0(F, S), family_b2(F, S)>(coef, delay, src, dst, len, gainIn,         \
                                                                 gainOut);                                   \
    }                                                                                                        \
    KR7_AVX512 void iir_lanes8_##F##_##S(const double* coef, double* const* delay, const double* const* src, \
                                         double* const* dst, int len, double gainIn, double gainOut)         \
    {                                                                                                        \
        iir_lanes_gained<8, S, family_b0(F, S), family_b2(F, S)>(coef, delay, src, dst, len, gainIn,         \
                                                                 gainOut);                                   \
    }
#define KR7_IIR_LANES(F)                                                                                     \
    KR7_IIR_LANES_OF(F, 1)                                                                                   \
    KR7_IIR_LANES_OF(F, 2)                                                                                   \
    KR7_IIR_LANES_OF(F, 3)                                                                                   \
    KR7_IIR_LANES_OF(F, 4)                                                                                   \
    KR7_IIR_LANES_OF(F, 5)
KR7_IIR_LANES(IIR_ANY)
KR7_IIR_LANES(IIR_B2_INNER)
KR7_IIR_LANES(IIR_B2_BUT_LAST)
KR7_IIR_LANES(IIR_BUT_LAST)
KR7_IIR_LANES(IIR_UNIT)
KR7_IIR_LANES(IIR_UNIT_B2)
#undef KR7_IIR_LANES
#undef KR7_IIR_LANES_OF

#define KR7_IIR_KERNELS(W, F)                                                                                \
    {                                                                                                        \
        iir_lanes##W##_##F##_1, iir_lanes##W##_##F##_2, iir_lanes##W##_##F##_3, iir_lanes##W##_##F##_4,      \
            iir_lanes##W##_##F##_5                                                                           \
    }
// By width (4, 8), family and count of sections less one.
const IirLanesKernel kIirKernels[2][kIirFamilies][kLaneGroup] = {
    {KR7_IIR_KERNELS(4, IIR_ANY), KR7_IIR_KERNELS(4, IIR_B2_INNER), KR7_IIR_KERNELS(4, IIR_B2_BUT_LAST),
     KR7_IIR_KERNELS(4, IIR_BUT_LAST), KR7_IIR_KERNELS(4, IIR_UNIT), KR7_IIR_KERNELS(4, IIR_UNIT_B2)},
    {KR7_IIR_KERNELS(8, IIR_ANY), KR7_IIR_KERNELS(8, IIR_B2_INNER), KR7_IIR_KERNELS(8, IIR_B2_BUT_LAST),
     KR7_IIR_KERNELS(8, IIR_BUT_LAST), KR7_IIR_KERNELS(8, IIR_UNIT), KR7_IIR_KERNELS(8, IIR_UNIT_B2)}};
#undef KR7_IIR_KERNELS

// The kernel of a group of `sections` sections from `c` on: of the family
// that leaves out the most multiplies among those whose units are all the
// group's own.
IirLanesKernel iir_lanes_kernel(const double* c, int sections, int width)
{
    unsigned b0 = 0;
    unsigned b2 = 0;
    for (int k = 0; k < sections; ++k) {
        b0 |= c[5 * k] == 1.0 ? 1u << k : 0u;
        b2 |= c[5 * k + 2] == 1.0 ? 1u << k : 0u;
    }
    IirFamily family = IIR_ANY;
    int most = 0;
    for (int f = 0; f < kIirFamilies; ++f) {
        const unsigned unitB0 = family_b0(IirFamily(f), sections);
        const unsigned unitB2 = family_b2(IirFamily(f), sections);
        const int left = std::popcount(unitB0) + std::popcount(unitB2);
        if ((unitB0 & ~b0) == 0 && (unitB2 & ~b2) == 0 && left > most) {
            family = IirFamily(f);
            most = left;
        }
    }
    return kIirKernels[width == 8 ? 1 : 0][family][sections - 1];
}

// `width` lanes (4, or 8 where the processor has AVX-512) through the
// cascade of states[0], a group of up to kLaneGroup sections per pass. The
// lanes from `real` on are padding of a partial group: they have no state;
// they share one delay line of our own, emptied before each group, and
// their src and dst are scratch (their values are never used: a kernel's
// lanes never meet, so each real lane gets what it gets in a full group).
void iir_lanes_pass(IppsIIRState_64f* const* states, int real, const Ipp64f* const* src, Ipp64f* const* dst,
                    int len, int width, double gainIn, double gainOut)
{
    const int kept = int(states[0]->coef.size() / 5);
    double* delay[8];
    double padDelay[2 * kLaneGroup];
    for (int s = 0; s < kept;) {
        const int group = std::min(kept - s, kLaneGroup);
        for (int k = 0; k < real; ++k)
            delay[k] = states[k]->delay.data() + 2 * s;
        std::fill_n(padDelay, 2 * kLaneGroup, 0.0);
        for (int k = real; k < width; ++k)
            delay[k] = padDelay;
        const double* const* from = s == 0 ? src : dst;
        const double in = s == 0 ? gainIn : 1.0;
        const double out = s + group == kept ? gainOut : 1.0;
        const double* c = states[0]->coef.data() + 5 * s;
        iir_lanes_kernel(c, group, width)(c, delay, from, dst, len, in, out);
        s += group;
    }
}

// Fewer lanes than `width` (1 to width − 1) through the kernel of that
// width, padded up to it: the block goes in pieces through scratch of our
// own for the padding lanes' input (zeros) and output, so no caller's
// buffer is read or written beyond its own lanes and nothing is allocated.
// Each piece runs the whole cascade, so every section still meets its
// samples in order with its delay line carried: the same bits as one pass.
void iir_lanes_padded(IppsIIRState_64f* const* states, const Ipp64f* const* src, Ipp64f* const* dst, int len,
                      int lanes, int width, double gainIn, double gainOut)
{
    constexpr int kPiece = 512;
    static constexpr double zeros[kPiece] = {};
    double sink[kPiece];
    const double* from[8];
    double* to[8];
    for (int k = lanes; k < width; ++k) {
        from[k] = zeros;
        to[k] = sink;
    }
    for (int at = 0; at < len; at += kPiece) {
        const int n = std::min(kPiece, len - at);
        for (int k = 0; k < lanes; ++k) {
            from[k] = src[k] + at;
            to[k] = dst[k] + at;
        }
        iir_lanes_pass(states, lanes, from, to, n, width, gainIn, gainOut);
    }
}

} // namespace

bool ippsIIRSameCascade(const IppsIIRState_64f* a, const IppsIIRState_64f* b)
{
    return a != nullptr && b != nullptr && a->coef == b->coef;
}

bool ippsIIROneSection(IppsIIRState_64f* state, const Ipp64f** coef, Ipp64f** delay)
{
    if (bad(state) || bad(coef) || bad(delay) || state->delay.size() != 2)
        return false;
    *coef = state->coef.data();
    *delay = state->delay.data();
    return true;
}

IppStatus ippsIIRLanes_64f(const Ipp64f* const* src, Ipp64f* const* dst, int len,
                           IppsIIRState_64f* const* states, int lanes, Ipp64f gainIn, Ipp64f gainOut)
{
    if (bad(src) || bad(dst) || bad(states))
        return ippStsNullPtrErr;
    if (len <= 0 || lanes < 0)
        return ippStsSizeErr;
    for (int l = 0; l < lanes; ++l) {
        if (bad(src[l]) || bad(dst[l]) || bad(states[l]))
            return ippStsNullPtrErr;
        if (!ippsIIRSameCascade(states[0], states[l]))
            return ippStsBadArgErr;
    }
    int l = 0;
    if (lanes > 0 && !states[0]->coef.empty()) {
        const int wide = has_avx512() ? 8 : 4;
        for (; l + wide <= lanes; l += wide)
            iir_lanes_pass(states + l, wide, src + l, dst + l, len, wide, gainIn, gainOut);
        // The rest, fewer than a full group, on the vector kernels too: four
        // of them as a group of four, fewer padded to four (so 1 to 3 lanes
        // cost what 4 do), more padded to eight (so 5 to 7 cost what 8 do,
        // where two passes of four would cost more).
        const int rest = lanes - l;
        if (rest == 4)
            iir_lanes_pass(states + l, 4, src + l, dst + l, len, 4, gainIn, gainOut);
        else if (rest > 0)
            iir_lanes_padded(states + l, src + l, dst + l, len, rest, rest > 4 ? 8 : 4, gainIn, gainOut);
        l = lanes;
    }
    // A cascade of pass-through sections only: the gains alone.
    for (; l < lanes; ++l) {
        ippsMulC_64f(src[l], gainIn, dst[l], len);
        ippsIIR_64f_I(dst[l], len, states[l]);
        ippsMulC_64f_I(gainOut, dst[l], len);
    }
    return ippStsNoErr;
}

namespace
{

// Two cascades one after the other over four lanes, the second filtering
// what the first gives (mid[l] = gainOut1 · first(gainIn1 · src[l]), dst[l]
// = gainOut2 · second(gainIn2 · mid[l])), every section's b0 and b2 exactly
// 1 (the plain high-passes' and the low-passes', b = 1, ∓2, 1), on 8-wide
// vectors: every vector holds two sections of the chain for the four
// lanes, and section s works on sample i − s while section 0 takes sample
// i, so that no section waits on the one before it within a sample (each
// takes what its predecessor gave one step earlier, held in the
// registers). Every lane of every section does what iir_cascade does for
// it, in the same order (b0·x and b2·x are x itself), and the gains are
// lane-wise products with 1 in the lanes they do not scale, which is exact:
// the bits are those of the sections one after the other. SA and SB: the
// sections of the two cascades; P vectors hold their T = SA + SB sections
// (an odd chain's last half is padding, its values never read). Vector p's
// input is the high half of vector p − 1's output (section 2p − 1's)
// beside the low half of its own (section 2p's), one shuffle.
struct ChainLanes {
    double b1[10], a1[10], a2[10]; // of section s
    double* delay[10][4];          // z1, z2 of section s of lane l
    int sections = 0;              // of both cascades
    int first = 0;                 // of the first
};

template <int SA, int SB>
inline __attribute__((always_inline)) void
iir_chain4(const ChainLanes& c, const double* const* src, double* const* mid, double* const* dst, int len,
           double gainIn1, double gainOut1, double gainIn2, double gainOut2)
{
    using vec = v8d;
    constexpr int T = SA + SB;
    constexpr int P = (T + 1) / 2;
    vec b1[P], a1[P], a2[P], z1[P], z2[P], out[P];
    for (int p = 0; p < P; ++p) {
        for (int k = 0; k < 8; ++k) {
            const int s = 2 * p + k / 4;
            const bool real = s < T;
            b1[p][k] = real ? c.b1[s] : 0.0;
            a1[p][k] = real ? c.a1[s] : 0.0;
            a2[p][k] = real ? c.a2[s] : 0.0;
            z1[p][k] = real ? c.delay[s][k % 4][0] : 0.0;
            z2[p][k] = real ? c.delay[s][k % 4][1] : 0.0;
        }
        out[p] = vec{} + 0.0;
    }
    // The second cascade's first section takes the first one's output,
    // scaled by gainOut1 (that is mid) and then by gainIn2.
    constexpr int joinPack = SA / 2;
    constexpr int joinHalf = SA % 2;
    vec scaleOut1 = vec{} + 1.0;
    vec scaleIn2 = vec{} + 1.0;
    for (int l = 0; l < 4; ++l) {
        scaleOut1[4 * joinHalf + l] = gainOut1;
        scaleIn2[4 * joinHalf + l] = gainIn2;
    }
    const bool scalesIn1 = gainIn1 != 1.0;
    const bool scalesIn2 = gainIn2 != 1.0;
    constexpr int lastPack = (T - 1) / 2;
    constexpr int lastHalf = (T - 1) % 2;
    // One step at i; Edge: some section has no sample at i (the chain
    // filling or draining), so its delay line stays as it was and its
    // output is not stored.
    const auto step = [&]<bool Edge>(int i) __attribute__((always_inline))
    {
        vec x = vec{} + 0.0;
        if (!Edge || i < len) {
            for (int l = 0; l < 4; ++l)
                x[l] = src[l][i];
            if (scalesIn1)
                x *= gainIn1;
        }
        vec in[P];
        in[0] = __builtin_shufflevector(x, out[0], 0, 1, 2, 3, 8, 9, 10, 11);
        for (int p = 1; p < P; ++p)
            in[p] = __builtin_shufflevector(out[p - 1], out[p], 4, 5, 6, 7, 8, 9, 10, 11);
        in[joinPack] *= scaleOut1;
        const int midAt = i - SA;
        if (!Edge || (midAt >= 0 && midAt < len))
            for (int l = 0; l < 4; ++l)
                mid[l][midAt] = in[joinPack][4 * joinHalf + l];
        if (scalesIn2)
            in[joinPack] *= scaleIn2;
        for (int p = 0; p < P; ++p) {
            vec v = in[p];
            vec w1 = z1[p];
            vec w2 = z2[p];
            biquad_step<true, true>(v, b1[p], v, a1[p], a2[p], w1, w2, v);
            if (Edge) {
                for (int k = 0; k < 8; ++k) {
                    const int s = 2 * p + k / 4;
                    if (s < T && (i - s < 0 || i - s >= len)) {
                        w1[k] = z1[p][k];
                        w2[k] = z2[p][k];
                    }
                }
            }
            z1[p] = w1;
            z2[p] = w2;
            out[p] = v;
        }
        const int outAt = i - (T - 1);
        if (!Edge || (outAt >= 0 && outAt < len)) {
            const vec y = out[lastPack] * gainOut2;
            for (int l = 0; l < 4; ++l)
                dst[l][outAt] = y[4 * lastHalf + l];
        }
    };
    const int steps = len + T - 1;
    int i = 0;
    for (; i < std::min(T - 1, steps); ++i)
        step.template operator()<true>(i);
    for (; i < len; ++i)
        step.template operator()<false>(i);
    for (; i < steps; ++i)
        step.template operator()<true>(i);
    for (int p = 0; p < P; ++p)
        for (int k = 0; k < 8; ++k) {
            const int s = 2 * p + k / 4;
            if (s < T) {
                c.delay[s][k % 4][0] = z1[p][k];
                c.delay[s][k % 4][1] = z2[p][k];
            }
        }
}

using IirChainKernel = void (*)(const ChainLanes&, const double* const*, double* const*, double* const*, int,
                                double, double, double, double);

#define KR7_IIR_CHAIN_OF(A, B)                                                                               \
    KR7_AVX512 void iir_chain4_##A##_##B(const ChainLanes& c, const double* const* src, double* const* mid,  \
                                         double* const* dst, int len, double gainIn1, double gainOut1,       \
                                         double gainIn2, double gainOut2)                                    \
    {                                                                                                        \
        iir_chain4<A, B>(c, src, mid, dst, len, gainIn1, gainOut1, gainIn2, gainOut2);                       \
    }
#define KR7_IIR_CHAIN(A)                                                                                     \
    KR7_IIR_CHAIN_OF(A, 1)                                                                                   \
    KR7_IIR_CHAIN_OF(A, 2) KR7_IIR_CHAIN_OF(A, 3) KR7_IIR_CHAIN_OF(A, 4) KR7_IIR_CHAIN_OF(A, 5)
KR7_IIR_CHAIN(1)
KR7_IIR_CHAIN(2)
KR7_IIR_CHAIN(3)
KR7_IIR_CHAIN(4)
KR7_IIR_CHAIN(5)
#undef KR7_IIR_CHAIN
#undef KR7_IIR_CHAIN_OF

#define KR7_IIR_CHAINS(A)                                                                                    \
    {                                                                                                        \
        iir_chain4_##A##_1, iir_chain4_##A##_2, iir_chain4_##A##_3, iir_chain4_##A##_4, iir_chain4_##A##_5   \
    }
// By the sections of the first cascade and of the second, less one (a stage
// holds five sections).
constexpr int kChainSections = 5;
const IirChainKernel kIirChainKernels[kChainSections][kChainSections] = {
    KR7_IIR_CHAINS(1), KR7_IIR_CHAINS(2), KR7_IIR_CHAINS(3), KR7_IIR_CHAINS(4), KR7_IIR_CHAINS(5)};
#undef KR7_IIR_CHAINS

} // namespace

IppStatus ippsIIRChainLanes_64f(const Ipp64f* const* src, Ipp64f* const* mid, Ipp64f* const* dst, int len,
                                IppsIIRState_64f* const* first, IppsIIRState_64f* const* second, int lanes,
                                Ipp64f gainIn1, Ipp64f gainOut1, Ipp64f gainIn2, Ipp64f gainOut2)
{
    if (bad(src) || bad(mid) || bad(dst) || bad(first) || bad(second))
        return ippStsNullPtrErr;
    if (len <= 0 || lanes < 1 || lanes > 4)
        return ippStsSizeErr;
    for (int l = 0; l < lanes; ++l) {
        if (bad(src[l]) || bad(mid[l]) || bad(dst[l]) || bad(first[l]) || bad(second[l]))
            return ippStsNullPtrErr;
        if (!ippsIIRSameCascade(first[0], first[l]) || !ippsIIRSameCascade(second[0], second[l]))
            return ippStsBadArgErr;
    }
    ChainLanes c;
    c.first = int(first[0]->coef.size() / 5);
    c.sections = c.first + int(second[0]->coef.size() / 5);
    const int rest = c.sections - c.first;
    if (!has_avx512() || c.first < 1 || c.first > kChainSections || rest < 1 || rest > kChainSections)
        return ippStsBadArgErr;
    for (int s = 0; s < c.sections; ++s) {
        const bool inFirst = s < c.first;
        const int t = inFirst ? s : s - c.first;
        const double* k = (inFirst ? first[0] : second[0])->coef.data() + 5 * t;
        // Sections with a b0 or b2 other than 1 take the passes with their
        // multiplies (ippsIIRLanes_64f), faster for them than a chain.
        if (k[0] != 1.0 || k[2] != 1.0)
            return ippStsBadArgErr;
        c.b1[s] = k[1];
        c.a1[s] = k[3];
        c.a2[s] = k[4];
        for (int l = 0; l < lanes; ++l)
            c.delay[s][l] = (inFirst ? first[l] : second[l])->delay.data() + 2 * t;
    }
    const IirChainKernel kernel = kIirChainKernels[c.first - 1][rest - 1];
    if (lanes == 4) {
        kernel(c, src, mid, dst, len, gainIn1, gainOut1, gainIn2, gainOut2);
        return ippStsNoErr;
    }
    // Fewer lanes, padded to four as ippsIIRLanes_64f pads them: the
    // padding lanes read the first lane's samples into delay lines and
    // outputs of our own, never read, so the block goes in pieces as long
    // as those outputs (each piece carries every real delay line on).
    constexpr int kPiece = 2048;
    double padDelay[2 * 2 * kChainSections * 4] = {};
    double sink[2][kPiece];
    for (int s = 0; s < c.sections; ++s)
        for (int l = lanes; l < 4; ++l)
            c.delay[s][l] = padDelay + 2 * (4 * s + l);
    const double* from[4];
    double* middle[4];
    double* to[4];
    for (int at = 0; at < len; at += kPiece) {
        const int n = std::min(kPiece, len - at);
        for (int l = 0; l < 4; ++l) {
            from[l] = src[l < lanes ? l : 0] + at;
            middle[l] = l < lanes ? mid[l] + at : sink[0];
            to[l] = l < lanes ? dst[l] + at : sink[1];
        }
        kernel(c, from, middle, to, n, gainIn1, gainOut1, gainIn2, gainOut2);
    }
    return ippStsNoErr;
}
