#pragma once
// Our own 64-bit signal-processing layer, shaped like the vendor routines the
// processors are written against: pointer-and-length vector operations, FIR
// and biquad IIR states with a carried delay line, sample-rate steps with a
// carried phase, tones, and the forward/inverse transform specs. Every
// transform runs on FFTW (dsp/fftwplans.h); everything else is plain C++.
//
// Conventions kept from that shape, because the callers rely on them:
// - every function returns a status, ippStsNoErr (0) on success; a failed
//   call leaves its destination unchanged;
// - the real forward transforms write the CCS layout (re, im of bins 0 … N/2,
//   N + 2 doubles for even N, N + 1 for odd N) and, with the flag
//   IPP_FFT_DIV_FWD_BY_N, are divided by N; the inverse is not scaled;
// - specs are read-only during a transform; the work buffer is the caller's
//   scratch (size from the GetBufSize function), so one spec may serve
//   several threads as long as each passes its own buffer.

#include <cstdint>

using Ipp8u = unsigned char;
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

// Transform scaling flags.
constexpr int IPP_FFT_DIV_FWD_BY_N = 1;
constexpr int IPP_FFT_DIV_INV_BY_N = 2;
constexpr int IPP_FFT_NODIV_BY_ANY = 8;

// ----------------------------------------------------------------- memory

// Blocks aligned for the transforms; release with ippsFree.
Ipp8u* ippsMalloc_8u(int len);
void ippsFree(void* p);
IppStatus ippsZero_8u(Ipp8u* dst, int len);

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

// ------------------------------------------------------------- transforms

struct IppsDFTSpec_R_64f;
struct IppsFFTSpec_R_64f;
struct IppsFFTSpec_C_64f;

// Real forward DFT of any length ≥ 1.
IppStatus ippsDFTInitAlloc_R_64f(IppsDFTSpec_R_64f** spec, int length, int flag, IppHintAlgorithm hint);
IppStatus ippsDFTFree_R_64f(IppsDFTSpec_R_64f* spec);
IppStatus ippsDFTGetBufSize_R_64f(const IppsDFTSpec_R_64f* spec, int* size);
IppStatus ippsDFTFwd_RToCCS_64f(const Ipp64f* src, Ipp64f* dst, const IppsDFTSpec_R_64f* spec, Ipp8u* buffer);

// Real forward FFT of length 2^order.
IppStatus ippsFFTInitAlloc_R_64f(IppsFFTSpec_R_64f** spec, int order, int flag, IppHintAlgorithm hint);
IppStatus ippsFFTFree_R_64f(IppsFFTSpec_R_64f* spec);
IppStatus ippsFFTGetBufSize_R_64f(const IppsFFTSpec_R_64f* spec, int* size);
IppStatus ippsFFTFwd_RToCCS_64f(const Ipp64f* src, Ipp64f* dst, const IppsFFTSpec_R_64f* spec, Ipp8u* buffer);

// Complex FFT of length 2^order on split real and imaginary arrays. The
// forward transform uses e^(−2πi·kn/N), the inverse e^(+2πi·kn/N).
IppStatus ippsFFTInitAlloc_C_64f(IppsFFTSpec_C_64f** spec, int order, int flag, IppHintAlgorithm hint);
IppStatus ippsFFTFree_C_64f(IppsFFTSpec_C_64f* spec);
IppStatus ippsFFTGetBufSize_C_64f(const IppsFFTSpec_C_64f* spec, int* size);
IppStatus ippsFFTFwd_CToC_64f(const Ipp64f* srcRe, const Ipp64f* srcIm, Ipp64f* dstRe, Ipp64f* dstIm,
                              const IppsFFTSpec_C_64f* spec, Ipp8u* buffer);
IppStatus ippsFFTInv_CToC_64f(const Ipp64f* srcRe, const Ipp64f* srcIm, Ipp64f* dstRe, Ipp64f* dstIm,
                              const IppsFFTSpec_C_64f* spec, Ipp8u* buffer);
IppStatus ippsFFTInv_CToC_64f_I(Ipp64f* srcDstRe, Ipp64f* srcDstIm, const IppsFFTSpec_C_64f* spec,
                                Ipp8u* buffer);
