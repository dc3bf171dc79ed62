#include "dsp/ipp.h"

#include "dsp/phase.h"
#include "dsp/simdclones.h"

#include <algorithm>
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

// Four outputs of the FIR side by side, each summed exactly as fir_dot sums
// it (the same operations in the same order, so the same values to the
// bit); the four sums overlap in the processor instead of waiting on each
// other's additions.
[[gnu::always_inline]] inline void fir_dot4(const double* h, const double* const w[4], int L, double out[4])
{
    v4d a0[4], a1[4];
    for (int j = 0; j < 4; ++j)
        a0[j] = a1[j] = v4d{0, 0, 0, 0};
    int k = 0;
    for (; k + 8 <= L; k += 8) {
        v4d h0, h1;
        std::memcpy(&h0, h + k, sizeof h0);
        std::memcpy(&h1, h + k + 4, sizeof h1);
        for (int j = 0; j < 4; ++j) {
            v4d w0, w1;
            std::memcpy(&w0, w[j] + k, sizeof w0);
            std::memcpy(&w1, w[j] + k + 4, sizeof w1);
            a0[j] += h0 * w0;
            a1[j] += h1 * w1;
        }
    }
    for (int j = 0; j < 4; ++j) {
        a0[j] += a1[j];
        out[j] = (a0[j][0] + a0[j][1]) + (a0[j][2] + a0[j][3]);
    }
    for (; k < L; ++k)
        for (int j = 0; j < 4; ++j)
            out[j] += h[k] * w[j][k];
}

// The FIR followed by keeping every factor-th output from `phase` on, over
// `line`: the last L − 1 inputs before the block, then the block's n. The
// window of input i is line[i .. i + L − 1], oldest first, as the ring
// gives it; only the outputs kept (of the first `kept` inputs) are summed.
KR7_SIMD_CLONES int fir_line_down(const double* h, const double* line, int L, int kept, double* dst,
                                  int factor, int phase)
{
    int out = 0;
    int i = phase;
    for (; i + 3 * factor < kept; i += 4 * factor, out += 4) {
        const double* const w[4] = {line + i, line + i + factor, line + i + 2 * factor,
                                    line + i + 3 * factor};
        fir_dot4(h, w, L, dst + out);
    }
    for (; i < kept; i += factor)
        dst[out++] = fir_dot(h, line + i, L);
    return out;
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
    *dstLen = fir_line_down(state->reversedTaps.data(), line.data(), L, keptLen, dst, factor, *phase);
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
        for (int s = 0; s < S; ++s) {
            const double y = b0[s] * x + z1[s];
            z1[s] = b1[s] * x - a1[s] * y + z2[s];
            z2[s] = b2[s] * x - a2[s] * y;
            x = y;
        }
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

// Four blocks through one cascade side by side, one block per vector lane:
// lane l computes exactly what iir_cascade computes for its block (the same
// operations in the same order, each lane its own delay line), with the
// input scaled by gainIn and the output by gainOut on the way. The AVX2
// copies keep the separate multiply and add (no fused multiply-add), so
// they give the same bits.
template <int S>
inline __attribute__((always_inline)) void iir_lanes4(const double* coef, double* const* delay,
                                                      const double* const* src, double* const* dst, int len,
                                                      double gainIn, double gainOut)
{
    v4d b0[S], b1[S], b2[S], a1[S], a2[S], z1[S], z2[S];
    for (int s = 0; s < S; ++s) {
        b0[s] = v4d{} + coef[5 * s];
        b1[s] = v4d{} + coef[5 * s + 1];
        b2[s] = v4d{} + coef[5 * s + 2];
        a1[s] = v4d{} + coef[5 * s + 3];
        a2[s] = v4d{} + coef[5 * s + 4];
        z1[s] = v4d{delay[0][2 * s], delay[1][2 * s], delay[2][2 * s], delay[3][2 * s]};
        z2[s] = v4d{delay[0][2 * s + 1], delay[1][2 * s + 1], delay[2][2 * s + 1], delay[3][2 * s + 1]};
    }
    const v4d gi = v4d{} + gainIn;
    const v4d go = v4d{} + gainOut;
    const double* s0 = src[0];
    const double* s1 = src[1];
    const double* s2 = src[2];
    const double* s3 = src[3];
    double* d0 = dst[0];
    double* d1 = dst[1];
    double* d2 = dst[2];
    double* d3 = dst[3];
    for (int i = 0; i < len; ++i) {
        v4d x = v4d{s0[i], s1[i], s2[i], s3[i]} * gi;
        for (int s = 0; s < S; ++s) {
            const v4d y = b0[s] * x + z1[s];
            z1[s] = b1[s] * x - a1[s] * y + z2[s];
            z2[s] = b2[s] * x - a2[s] * y;
            x = y;
        }
        x *= go;
        d0[i] = x[0];
        d1[i] = x[1];
        d2[i] = x[2];
        d3[i] = x[3];
    }
    for (int l = 0; l < 4; ++l)
        for (int s = 0; s < S; ++s) {
            delay[l][2 * s] = z1[s][l];
            delay[l][2 * s + 1] = z2[s][l];
        }
}

// Up to five sections (a high-pass filter's whole cascade) go through the
// block in one pass: a section left to a pass of its own waits on its own
// recursion at every sample, while beside the others its work overlaps
// theirs: the five-section high-pass in one pass takes about a quarter less
// time than in a pass of four and one of one.
constexpr int kLaneGroup = 5;

using IirLanesKernel = void (*)(const double*, double* const*, const double* const*, double* const*, int,
                                double, double);

#define KR7_IIR_LANES(S)                                                                                     \
    KR7_SIMD_CLONES void iir_lanes4_##S(const double* coef, double* const* delay, const double* const* src,  \
                                        double* const* dst, int len, double gainIn, double gainOut)          \
    {                                                                                                        \
        iir_lanes4<S>(coef, delay, src, dst, len, gainIn, gainOut);                                          \
    }
KR7_IIR_LANES(1)
KR7_IIR_LANES(2)
KR7_IIR_LANES(3)
KR7_IIR_LANES(4)
KR7_IIR_LANES(5)
#undef KR7_IIR_LANES

} // namespace

bool ippsIIRSameCascade(const IppsIIRState_64f* a, const IppsIIRState_64f* b)
{
    return a != nullptr && b != nullptr && a->coef == b->coef;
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
    const int kept = lanes > 0 ? int(states[0]->coef.size() / 5) : 0;
    for (; kept > 0 && l + 4 <= lanes; l += 4) {
        double* delay[4];
        for (int s = 0; s < kept;) {
            const int group = std::min(kept - s, kLaneGroup);
            for (int k = 0; k < 4; ++k)
                delay[k] = states[l + k]->delay.data() + 2 * s;
            const double* const* from = s == 0 ? src + l : dst + l;
            const double in = s == 0 ? gainIn : 1.0;
            const double out = s + group == kept ? gainOut : 1.0;
            const double* c = states[l]->coef.data() + 5 * s;
            static const IirLanesKernel kernels[kLaneGroup] = {iir_lanes4_1, iir_lanes4_2, iir_lanes4_3,
                                                               iir_lanes4_4, iir_lanes4_5};
            kernels[group - 1](c, delay, from, dst + l, len, in, out);
            s += group;
        }
    }
    // The lanes left over (or a cascade of pass-through sections only), one
    // after the other.
    for (; l < lanes; ++l) {
        ippsMulC_64f(src[l], gainIn, dst[l], len);
        ippsIIR_64f_I(dst[l], len, states[l]);
        ippsMulC_64f_I(gainOut, dst[l], len);
    }
    return ippStsNoErr;
}
