#pragma once
// Spectra shown in another quantity than the one measured: an amplitude
// spectrum integrated (acceleration → velocity → displacement) or
// differentiated line by line in the frequency domain, and the phase spectrum
// shifted to match. A conversion is a small object made for one pass, chosen
// by the integration order; the graphs and their transform caches
// (dsp/transformcache.h) make one per array they convert.
//
// Also the few complex-number helpers kept with them (amplitude, phase in
// 0 … 360°, polar to Cartesian, whole powers).

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>

// What an amplitude conversion needs to know of its spectrum.
struct SpectrumDescriptor {
    int order = 0;   // +1/+2 single/double integration, −1/−2 derivation, 0 none
    double f0 = 0.0; // Hz, frequency of line 0
    double df = 0.0; // Hz, line spacing
};

// What a phase conversion needs to know.
struct PhaseDescriptor {
    int order = 0;             // as SpectrumDescriptor::order
    uint8_t callerFlag = 0;    // kept for the caller; the conversion never reads it
    uint8_t phaseSignFlag = 0; // set: an integration shifts by +90°, else by −90°
};

// One conversion of n values from src into dst (src may equal dst).
class Proc
{
  public:
    virtual ~Proc() = default;
    virtual void Run(const double* src, double* dst, int n) = 0;
};

// Copies.
class NullProc : public Proc
{
  public:
    void Run(const double* src, double* dst, int n) override;
};

// The amplitude conversions, with ω_i = 2π·(f0 + i·df) stepped by addition.
class AmplIntegral : public Proc
{
  protected:
    explicit AmplIntegral(const SpectrumDescriptor& spectrum) : spectrum_(spectrum) {}
    SpectrumDescriptor spectrum_;
};

// src / |ω|; 0 where ω is 0.
class AmplIntegral1 : public AmplIntegral
{
  public:
    explicit AmplIntegral1(const SpectrumDescriptor& spectrum) : AmplIntegral(spectrum) {}
    void Run(const double* src, double* dst, int n) override;
};

// src / ω²; 0 where ω is 0.
class AmplIntegral2 : public AmplIntegral
{
  public:
    explicit AmplIntegral2(const SpectrumDescriptor& spectrum) : AmplIntegral(spectrum) {}
    void Run(const double* src, double* dst, int n) override;
};

// |ω|·src.
class AmplDeriv1 : public AmplIntegral
{
  public:
    explicit AmplDeriv1(const SpectrumDescriptor& spectrum) : AmplIntegral(spectrum) {}
    void Run(const double* src, double* dst, int n) override;
};

// ω²·src.
class AmplDeriv2 : public AmplIntegral
{
  public:
    explicit AmplDeriv2(const SpectrumDescriptor& spectrum) : AmplIntegral(spectrum) {}
    void Run(const double* src, double* dst, int n) override;
};

// src + shift (degrees), not wrapped into a range.
class PhaseIntegral : public Proc
{
  public:
    explicit PhaseIntegral(const PhaseDescriptor& phase);
    void Run(const double* src, double* dst, int n) override;
    double Shift() const { return shift_; }

  private:
    PhaseDescriptor phase_;
    double shift_ = 0.0; // degrees
};

// The phase shift in degrees of an integration order: −90° per integration
// (+90° with the phase-sign flag), the opposite per derivation; 0 for an
// order outside −2 … 2.
double phase_shift_deg(int order, bool phaseSignFlag);

// Order −2, −1, +1, +2 give the matching conversion; any other NullProc.
std::unique_ptr<Proc> make_ampl_proc(const SpectrumDescriptor& spectrum);
// Order 0 gives NullProc; any other a PhaseIntegral (shift 0 outside −2 … 2).
std::unique_ptr<Proc> make_phase_proc(const PhaseDescriptor& phase);

namespace SignalAnalysis
{

// |z|, without overflow for large parts.
double magnitude(std::complex<double> z);
// atan2(im, re) in degrees, brought into [0, 360); the no-value sentinel
// passes unchanged.
double phase_deg(std::complex<double> z);
double phase_deg_into_range(double degrees);
// (a·cos φ, a·sin φ) with φ in degrees.
std::complex<double> from_polar_deg(double amplitude, double angleDeg);
// a multiplied n times into 1; 1 for n ≤ 0.
double int_pow(double a, int n);

} // namespace SignalAnalysis

namespace k7700
{

// A spectrum's lines converted in place by the integration order of a unit
// conversion: divided by |ω| (order 1) or ω² (order 2), multiplied for orders
// -1 and -2, ω = 2π·(first + i·step); lines with |ω| < 1e-15 stay as they are
// when integrating. Other orders leave the lines unchanged.
void integrate_spectrum(double* values, size_t count, double step, int32_t order, double first);

} // namespace k7700
