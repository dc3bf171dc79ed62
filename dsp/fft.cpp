#include "dsp/fft.h"

#include "core/base/numeric.h"
#include "dsp/anglescounting.h"

#include <cmath>

namespace
{

// Flag and hint of every spec built here: forward divided by N, inverse not
// scaled.
constexpr int kFlag = IPP_FFT_DIV_FWD_BY_N;
constexpr IppHintAlgorithm kHint = ippAlgHintFast;

// Sign-bit flips, so 0 becomes −0 exactly as a negation does.
void negate(double* p, int n, int step)
{
    for (int i = 0; i < n; i += step)
        p[i] = -p[i];
}

} // namespace

// ------------------------------------------------------------ IppWorkBuffer

void IppWorkBuffer::Resize(int bytes)
{
    Ipp8u* fresh = bytes > 0 ? ippsMalloc_8u(bytes) : nullptr;
    ippsFree(data_);
    data_ = fresh;
    if (data_)
        ippsZero_8u(data_, bytes);
}

// ----------------------------------------------------------------- IppDftR

IppDftR::IppDftR(int length) : length_(length)
{
    if (ippsDFTInitAlloc_R_64f(&spec_, length, kFlag, kHint) != ippStsNoErr) {
        spec_ = nullptr;
        return;
    }
    int bytes = 0;
    if (ippsDFTGetBufSize_R_64f(spec_, &bytes) == ippStsNoErr)
        buffer_.Resize(bytes);
}

IppDftR::~IppDftR()
{
    IppsDFTSpec_R_64f* spec = spec_;
    spec_ = nullptr;
    if (spec)
        ippsDFTFree_R_64f(spec);
    buffer_.Resize(0);
}

bool IppDftR::Forward(const double* src, double* dst)
{
    return ippsDFTFwd_RToCCS_64f(src, dst, spec_, buffer_.Data()) == ippStsNoErr;
}

// ----------------------------------------------------------------- IppFftR

IppFftR::IppFftR(int order) : order_(order)
{
    if (ippsFFTInitAlloc_R_64f(&spec_, order, kFlag, kHint) != ippStsNoErr) {
        spec_ = nullptr;
        return;
    }
    int bytes = 0;
    if (ippsFFTGetBufSize_R_64f(spec_, &bytes) == ippStsNoErr)
        buffer_.Resize(bytes);
}

IppFftR::~IppFftR()
{
    IppsFFTSpec_R_64f* spec = spec_;
    spec_ = nullptr;
    if (spec)
        ippsFFTFree_R_64f(spec);
    buffer_.Resize(0);
}

bool IppFftR::Forward(const double* src, double* dst)
{
    return ippsFFTFwd_RToCCS_64f(src, dst, spec_, buffer_.Data()) == ippStsNoErr;
}

// ----------------------------------------------------------------- IppFftC

bool IppFftC::Init(int order)
{
    Free();
    if (ippsFFTInitAlloc_C_64f(&spec_, order, kFlag, kHint) != ippStsNoErr) {
        spec_ = nullptr;
        return false;
    }
    int bytes = 0;
    if (ippsFFTGetBufSize_C_64f(spec_, &bytes) == ippStsNoErr)
        buffer_.Resize(bytes);
    return true;
}

void IppFftC::Free()
{
    if (spec_)
        ippsFFTFree_C_64f(spec_);
    spec_ = nullptr;
    buffer_.Resize(0);
}

bool IppFftC::Forward(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm)
{
    return ippsFFTFwd_CToC_64f(srcRe, srcIm, dstRe, dstIm, spec_, buffer_.Data()) == ippStsNoErr;
}

bool IppFftC::Inverse(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm)
{
    return ippsFFTInv_CToC_64f(srcRe, srcIm, dstRe, dstIm, spec_, buffer_.Data()) == ippStsNoErr;
}

bool IppFftC::InverseInPlace(double* re, double* im)
{
    return ippsFFTInv_CToC_64f_I(re, im, spec_, buffer_.Data()) == ippStsNoErr;
}

// ---------------------------------------------------------------- FirState

bool FirState::Init(const double* taps, int tapsLen)
{
    Free();
    if (ippsFIRInitAlloc_64f(&state_, taps, tapsLen, nullptr) != ippStsNoErr) {
        state_ = nullptr;
        return false;
    }
    return true;
}

bool FirState::Filter(const double* src, double* dst, int n)
{
    return state_ && ippsFIR_64f(src, dst, n, state_) == ippStsNoErr;
}

bool FirState::FilterInPlace(double* p, int n)
{
    return state_ && ippsFIR_64f_I(p, n, state_) == ippStsNoErr;
}

void FirState::Free()
{
    if (state_)
        ippsFIRFree_64f(state_);
    state_ = nullptr;
}

// ---------------------------------------------------------------- IirState

bool IirState::Init(const double* taps, int count)
{
    Free();
    if (ippsIIRInitAlloc_BiQuad_64f(&state_, taps, count, nullptr) != ippStsNoErr) {
        state_ = nullptr;
        return false;
    }
    return true;
}

bool IirState::Filter(const double* src, double* dst, int n)
{
    return state_ && ippsIIR_64f(src, dst, n, state_) == ippStsNoErr;
}

bool IirState::FilterInPlace(double* p, int n)
{
    return state_ && ippsIIR_64f_I(p, n, state_) == ippStsNoErr;
}

bool IirState::FilterOne(const double* src, double* dst)
{
    return state_ && ippsIIR_64f(src, dst, 1, state_) == ippStsNoErr;
}

void IirState::Free()
{
    if (state_)
        ippsIIRFree_64f(state_);
    state_ = nullptr;
}

namespace SignalAnalysis
{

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
    if (n == length_ && spec_)
        return;
    spec_.reset();
    length_ = 0;
    if (n < 1)
        return;
    length_ = n;
    if (k7700::is_power_of_two(n))
        spec_ = std::make_unique<IppFftR>(floor_log2(n));
    else
        spec_ = std::make_unique<IppDftR>(n);
}

bool Fft::Forward(const double* src, double* dst, int n)
{
    SetLength(n);
    if (!spec_ || !spec_->Forward(src, dst))
        return false;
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
    spec_.reset();
    length_ = 0;
}

// -------------------------------------------------------------- FftComplex

void FftComplex::Prepare(int n)
{
    if (n == length_ && fft_.IsBuilt())
        return;
    const int k = floor_log2(n);
    // Lengths of the same order share one spec; the stored length then keeps
    // its old value. A spec that was never built is built whatever the order.
    if (k == order_ && fft_.IsBuilt())
        return;
    fft_.Free();
    order_ = 0;
    length_ = 0;
    if (k < 0)
        return;
    order_ = k;
    length_ = n;
    fft_.Init(k);
}

bool FftComplex::Forward(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n)
{
    Prepare(n);
    if (!fft_.Forward(srcRe, srcIm, dstRe, dstIm))
        return false;
    if (angles_counting())
        negate(dstIm, n, 1);
    return true;
}

bool FftComplex::InverseInPlace(double* re, double* im, int n)
{
    Prepare(n);
    if (!fft_.IsBuilt())
        return false;
    if (angles_counting())
        negate(im, n, 1);
    return fft_.InverseInPlace(re, im);
}

void FftComplex::Free()
{
    fft_.Free();
    length_ = 0;
    order_ = 0;
}

} // namespace SignalAnalysis
