#pragma once
// Our own 64-bit signal-processing layer, shaped like the vendor routines the
// processors are written against: pointer-and-length vector operations, FIR
// and biquad IIR states with a carried delay line, sample-rate steps with a
// carried phase, and tones. It is private to dsp/: the .cpp files of dsp call
// it, and the public headers offer what others need (dsp/filters.h for the
// filter states, dsp/fft.h for the transforms, which run FFTW directly).
//
// Convention kept from that shape, because the callers rely on it: every
// function returns a status, ippStsNoErr (0) on success; a failed call
// leaves its destination unchanged.

#include <cstdint>

using Ipp64f = double;

struct Ipp64fc {
    double re;
    double im;
};

using IppStatus = int;

enum : IppStatus {
    ippStsNoErr = 0,
    ippStsBadArgErr = -5,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsMemAllocErr = -9,
    ippStsDivByZeroErr = -10,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
    ippStsFIRLenErr = -26,
    ippStsTonePhaseErr = -44,
    ippStsToneFreqErr = -45,
    ippStsSamplePhaseErr = -58,
    ippStsSampleFactorErr = -59,
};

enum IppHintAlgorithm { ippAlgHintNone = 0, ippAlgHintFast = 1, ippAlgHintAccurate = 2 };

// ------------------------------------------------------ vector arithmetic

IppStatus ippsZero_64f(Ipp64f* dst, int len);
IppStatus ippsCopy_64f(const Ipp64f* src, Ipp64f* dst, int len);
IppStatus ippsAdd_64f_I(const Ipp64f* src, Ipp64f* srcDst, int len);
IppStatus ippsMul_64f(const Ipp64f* src1, const Ipp64f* src2, Ipp64f* dst, int len);
IppStatus ippsMul_64f_I(const Ipp64f* src, Ipp64f* srcDst, int len);
IppStatus ippsMulC_64f(const Ipp64f* src, Ipp64f val, Ipp64f* dst, int len);
IppStatus ippsMulC_64f_I(Ipp64f val, Ipp64f* srcDst, int len);
// Division by 0 fails with ippStsDivByZeroErr and writes nothing.
IppStatus ippsDivC_64f(const Ipp64f* src, Ipp64f val, Ipp64f* dst, int len);
IppStatus ippsDivC_64f_I(Ipp64f val, Ipp64f* srcDst, int len);
IppStatus ippsSqr_64f(const Ipp64f* src, Ipp64f* dst, int len);
IppStatus ippsSqr_64f_I(Ipp64f* srcDst, int len);
IppStatus ippsSqrt_64f(const Ipp64f* src, Ipp64f* dst, int len);
IppStatus ippsSqrt_64f_I(Ipp64f* srcDst, int len);
IppStatus ippsAbs_64f_I(Ipp64f* srcDst, int len);

// Phases in radians, atan2(im, re).
IppStatus ippsPhase_64f(const Ipp64f* srcRe, const Ipp64f* srcIm, Ipp64f* dst, int len);
IppStatus ippsPhase_64fc(const Ipp64fc* src, Ipp64f* dst, int len);
IppStatus ippsReal_64fc(const Ipp64fc* src, Ipp64f* dstRe, int len);
IppStatus ippsImag_64fc(const Ipp64fc* src, Ipp64f* dstIm, int len);
// dst[i] = re² + im².
IppStatus ippsPowerSpectr_64fc(const Ipp64fc* src, Ipp64f* dst, int len);

// ------------------------------------------------------------- statistics

IppStatus ippsMinMax_64f(const Ipp64f* src, int len, Ipp64f* min, Ipp64f* max);
IppStatus ippsSum_64f(const Ipp64f* src, int len, Ipp64f* sum, IppHintAlgorithm hint = ippAlgHintNone);

// ------------------------------------------------------------------ tones

// dst[n] = magn·cos(2π·rFreq·n + *phase) for n < len; *phase then moves on
// by 2π·rFreq·len, wrapped into [0, 2π). rFreq must lie in [0, 0.5) and the
// phase in [0, 2π).
IppStatus ippsTone_Direct_64f(Ipp64f* dst, int len, Ipp64f magn, Ipp64f rFreq, Ipp64f* phase,
                              IppHintAlgorithm hint);

// dst[n] = magn·(cos(2π·rFreq·n + *phase) + i·sin(…)), with the phase moved on
// as for the real tone.
IppStatus ippsTone_Direct_64fc(Ipp64fc* dst, int len, Ipp64f magn, Ipp64f rFreq, Ipp64f* phase,
                               IppHintAlgorithm hint);

// ------------------------------------------------------ complex vectors

// dst = re + i·0 (im may be null for zero imaginary parts).
IppStatus ippsRealToCplx_64f(const Ipp64f* re, const Ipp64f* im, Ipp64fc* dst, int len);
IppStatus ippsCplxToReal_64fc(const Ipp64fc* src, Ipp64f* dstRe, Ipp64f* dstIm, int len);
IppStatus ippsConj_64fc_I(Ipp64fc* srcDst, int len);
IppStatus ippsMul_64fc_I(const Ipp64fc* src, Ipp64fc* srcDst, int len);

// ----------------------------------------------------- sample-rate steps

// Keeps src[i] for every i ≡ *phase (mod factor); *dstLen gets the count and
// *phase the position of the next kept sample counted from the next block's
// start, so consecutive blocks join without a seam. 0 ≤ *phase < factor.
IppStatus ippsSampleDown_64f(const Ipp64f* src, int srcLen, Ipp64f* dst, int* dstLen, int factor, int* phase);
// Writes srcLen·factor samples: src[i] at i·factor + *phase, zeros elsewhere.
// A block always produces whole groups, so the phase stays as it is.
IppStatus ippsSampleUp_64f(const Ipp64f* src, int srcLen, Ipp64f* dst, int* dstLen, int factor, int* phase);

// -------------------------------------------------------------------- FIR

struct IppsFIRState_64f;
// y[n] = Σ taps[k]·x[n − k]; dlyLine (tapsLen values, newest last) or null
// for a zero delay line.
IppStatus ippsFIRInitAlloc_64f(IppsFIRState_64f** state, const Ipp64f* taps, int tapsLen,
                               const Ipp64f* dlyLine);
IppStatus ippsFIRFree_64f(IppsFIRState_64f* state);
IppStatus ippsFIR_64f(const Ipp64f* src, Ipp64f* dst, int numIters, IppsFIRState_64f* state);
IppStatus ippsFIR_64f_I(Ipp64f* srcDst, int numIters, IppsFIRState_64f* state);
// The FIR over srcLen inputs, of whose outputs only those of the first
// keptLen inputs from *phase on, one in `factor`, are computed and stored
// (ippsFIR_64f and then ippsSampleDown_64f over keptLen, to the bit);
// *phase is advanced as ippsSampleDown_64f advances it.
IppStatus ippsFIRSampleDown_64f(const Ipp64f* src, int srcLen, int keptLen, Ipp64f* dst, int* dstLen,
                                int factor, int* phase, IppsFIRState_64f* state);

// ------------------------------------------------------------ IIR biquads

struct IppsIIRState_64f;
// A cascade of numBq sections, six taps each: b0, b1, b2, a0, a1, a2 (every
// section is normalised by its a0, which must not be 0). dlyLine (two values
// per section) or null for a zero delay line.
IppStatus ippsIIRInitAlloc_BiQuad_64f(IppsIIRState_64f** state, const Ipp64f* taps, int numBq,
                                      const Ipp64f* dlyLine);
IppStatus ippsIIRFree_64f(IppsIIRState_64f* state);
IppStatus ippsIIR_64f(const Ipp64f* src, Ipp64f* dst, int len, IppsIIRState_64f* state);
IppStatus ippsIIR_64f_I(Ipp64f* srcDst, int len, IppsIIRState_64f* state);
// Not a vendor routine: lanes states made from the same taps each filter
// their own block side by side, dst[l] = gainOut · cascade(gainIn · src[l]),
// bit for bit what ippsMulC_64f, ippsIIR_64f_I and ippsMulC_64f_I give one
// block after the other. A src[l] may be its dst[l]. States of different
// cascades give ippStsBadArgErr and change nothing.
IppStatus ippsIIRLanes_64f(const Ipp64f* const* src, Ipp64f* const* dst, int len,
                           IppsIIRState_64f* const* states, int lanes, Ipp64f gainIn, Ipp64f gainOut);
// Not a vendor routine: two cascades one after the other over 1 to 4 lanes
// (fewer than 4 at the cost of 4), the second filtering the first one's
// output: mid[l] = gainOut1 · first(gainIn1 · src[l]) and dst[l] = gainOut2
// · second(gainIn2 · mid[l]), bit for bit what ippsIIRLanes_64f gives for
// the first cascade and then for the second. src[l] may be mid[l] or
// dst[l]; mid[l] and dst[l] are apart. ippStsSizeErr for more lanes;
// ippStsBadArgErr, nothing changed, where the vector layer has no such pass
// (no AVX-512, more than five sections in either, an empty cascade, a
// section whose b0 or b2 is not 1) or the lanes' cascades differ.
IppStatus ippsIIRChainLanes_64f(const Ipp64f* const* src, Ipp64f* const* mid, Ipp64f* const* dst, int len,
                                IppsIIRState_64f* const* first, IppsIIRState_64f* const* second, int lanes,
                                Ipp64f gainIn1, Ipp64f gainOut1, Ipp64f gainIn2, Ipp64f gainOut2);
// Whether two states filter with the same sections (delay lines aside).
bool ippsIIRSameCascade(const IppsIIRState_64f* a, const IppsIIRState_64f* b);
// Not a vendor routine: the state's one section that changes the signal (b0,
// b1, b2, a1, a2, divided by a0) and its delay line (z1, z2), for a loop that
// runs the section itself with biquad_step (dsp/biquadstep.h) and writes the
// delay line back as it ends. False (nothing set) for a null state and for
// one with no such section or more than one.
bool ippsIIROneSection(IppsIIRState_64f* state, const Ipp64f** coef, Ipp64f** delay);
