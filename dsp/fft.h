#pragma once
// Owners of the transform specs, work buffers and filter states of dsp/ipp.h,
// and the two transform objects the processors use: SignalAnalysis::Fft (real
// input, any length, CCS output divided by N) and SignalAnalysis::FftComplex
// (split complex input, power-of-two length). Specs and buffers are built
// when the length changes and reused for every later block; nothing here
// allocates per block. None of the owners is copied.

#include "dsp/ipp.h"

#include <memory>

// Scratch bytes of a transform, cleared when allocated.
class IppWorkBuffer
{
  public:
    explicit IppWorkBuffer(int bytes = 0) { Resize(bytes); }
    ~IppWorkBuffer() { ippsFree(data_); }
    IppWorkBuffer(const IppWorkBuffer&) = delete;
    IppWorkBuffer& operator=(const IppWorkBuffer&) = delete;

    // The new block is allocated before the old one is released; 0 gives none.
    void Resize(int bytes);
    Ipp8u* Data() const { return data_; }

  private:
    Ipp8u* data_ = nullptr;
};

// A real forward transform of one length: N doubles in, the CCS layout out
// (N + 2 doubles must fit in the destination), divided by N.
class IppSpec
{
  public:
    virtual ~IppSpec() = default;
    // False when the spec could not be built or the arrays are null; the
    // destination is then left as it was.
    virtual bool Forward(const double* src, double* dst) = 0;
};

// The transform of any length N.
class IppDftR : public IppSpec
{
  public:
    explicit IppDftR(int length);
    ~IppDftR() override;
    IppDftR(const IppDftR&) = delete;
    IppDftR& operator=(const IppDftR&) = delete;

    bool Forward(const double* src, double* dst) override;
    int Length() const { return length_; }

  private:
    IppWorkBuffer buffer_;
    IppsDFTSpec_R_64f* spec_ = nullptr;
    int length_;
};

// The transform of length 2^order.
class IppFftR : public IppSpec
{
  public:
    explicit IppFftR(int order);
    ~IppFftR() override;
    IppFftR(const IppFftR&) = delete;
    IppFftR& operator=(const IppFftR&) = delete;

    bool Forward(const double* src, double* dst) override;
    int Order() const { return order_; }

  private:
    IppWorkBuffer buffer_;
    IppsFFTSpec_R_64f* spec_ = nullptr;
    int order_;
};

// A complex transform of length 2^order on split arrays; the forward one is
// divided by N, the inverse is not scaled. Re-buildable for another order.
class IppFftC
{
  public:
    IppFftC() = default;
    ~IppFftC() { Free(); }
    IppFftC(const IppFftC&) = delete;
    IppFftC& operator=(const IppFftC&) = delete;

    bool Init(int order);
    void Free();
    bool IsBuilt() const { return spec_ != nullptr; }

    bool Forward(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm);
    bool Inverse(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm);
    bool InverseInPlace(double* re, double* im);

  private:
    IppWorkBuffer buffer_;
    IppsFFTSpec_C_64f* spec_ = nullptr;
};

// A FIR filter with its delay line, which carries over from block to block.
class FirState
{
  public:
    FirState() = default;
    ~FirState() { Free(); }
    FirState(const FirState&) = delete;
    FirState& operator=(const FirState&) = delete;

    // y[n] = Σ taps[k]·x[n − k]; the delay line starts at zero.
    bool Init(const double* taps, int tapsLen);
    bool Filter(const double* src, double* dst, int n);
    bool FilterInPlace(double* p, int n);
    void Free();

  private:
    IppsFIRState_64f* state_ = nullptr;
};

// A cascade of biquad sections with its delay line, carried from block to
// block. taps: six doubles per section, b0, b1, b2, a0, a1, a2.
class IirState
{
  public:
    IirState() = default;
    ~IirState() { Free(); }
    IirState(const IirState&) = delete;
    IirState& operator=(const IirState&) = delete;

    bool Init(const double* taps, int count);
    bool Filter(const double* src, double* dst, int n);
    bool FilterInPlace(double* p, int n);
    bool FilterOne(const double* src, double* dst);
    void Free();

  private:
    IppsIIRState_64f* state_ = nullptr;
};

namespace SignalAnalysis
{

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

    // Builds the spec for N points unless it already has that length: the
    // FFT for a power of two, the DFT of exactly N points otherwise (the
    // input is never padded). N < 1 frees the spec.
    void SetLength(int n);
    // SetLength(n), then the transform of n doubles into n + 2 (CCS, divided
    // by n), conjugated when "angles counting" is on. False when no spec
    // could be built; dst is then unchanged.
    bool Forward(const double* src, double* dst, int n);
    void Free();

    int Length() const { return length_; }
    const IppSpec* Spec() const { return spec_.get(); }

  private:
    int length_ = 0;
    std::unique_ptr<IppSpec> spec_;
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
    // counting".
    bool Forward(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n);
    // Inverse, not scaled; the imaginary input negated first under "angles
    // counting", so it undoes Forward.
    bool InverseInPlace(double* re, double* im, int n);
    void Free();

    int Length() const { return length_; }
    int Order() const { return order_; }
    bool IsBuilt() const { return fft_.IsBuilt(); }

  private:
    int length_ = 0;
    int order_ = 0;
    IppFftC fft_;
};

} // namespace SignalAnalysis
