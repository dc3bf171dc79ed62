/*
 * Converts amplitude spectra by powers of ω and phase spectra by a constant shift in degrees. The
 * two make functions pick a Proc by the integration order, and its Run then does the pass from src
 * to dst. integrate_spectrum does the amplitude conversion in place without a Proc and treats
 * lines near ω = 0 differently: it leaves them unchanged when integrating, where the Procs give 0
 * at ω = 0. The complex-number helpers stand apart from both.
 */
#include "dsp/spectralintegration.h"

#include "core/base/undef.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

// Runs f(src[i], ω_i) over the lines, ω stepped by addition from 2π·f0.
template <class F> void over_lines(const SpectrumDescriptor& s, const double* src, double* dst, int n, F f)
{
    // ω is summed up line by line, so rounding accumulates and the last digits can differ from
    // integrate_spectrum, which multiplies by the index. Each src[i] is read before dst[i] is
    // written, which lets both be the same array.
    double w = kTwoPi * s.f0;
    const double dw = kTwoPi * s.df;
    for (int i = 0; i < n; ++i, w += dw)
        dst[i] = f(src[i], w);
}

} // namespace

void NullProc::Run(const double* src, double* dst, int n)
{
    // std::copy does not allow the destination to start inside the source range, so equal pointers
    // are left alone; the data are already in place.
    if (src != dst && n > 0)
        std::copy(src, src + n, dst);
}

void AmplIntegral1::Run(const double* src, double* dst, int n)
{
    over_lines(spectrum_, src, dst, n, [](double x, double w) { return w == 0.0 ? 0.0 : x / std::fabs(w); });
}

void AmplIntegral2::Run(const double* src, double* dst, int n)
{
    over_lines(spectrum_, src, dst, n, [](double x, double w) { return w == 0.0 ? 0.0 : x / (w * w); });
}

void AmplDeriv1::Run(const double* src, double* dst, int n)
{
    // The absolute value keeps an amplitude's sign on lines of negative frequency; ω² needs no
    // such care.
    over_lines(spectrum_, src, dst, n, [](double x, double w) { return std::fabs(w) * x; });
}

void AmplDeriv2::Run(const double* src, double* dst, int n)
{
    over_lines(spectrum_, src, dst, n, [](double x, double w) { return x * (w * w); });
}

PhaseIntegral::PhaseIntegral(const PhaseDescriptor& phase)
    : phase_(phase), shift_(phase_shift_deg(phase.order, phase.phaseSignFlag != 0))
{
}

void PhaseIntegral::Run(const double* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] + shift_;
}

double phase_shift_deg(int order, bool phaseSignFlag)
{
    if (order < -2 || order > 2)
        return 0.0;
    // Order 2 gives −180 and order −1 gives +90; the flag reverses both.
    const double shift = -90.0 * order;
    return phaseSignFlag ? -shift : shift;
}

std::unique_ptr<Proc> make_ampl_proc(const SpectrumDescriptor& spectrum)
{
    switch (spectrum.order) {
    case -2:
        return std::make_unique<AmplDeriv2>(spectrum);
    case -1:
        return std::make_unique<AmplDeriv1>(spectrum);
    case 1:
        return std::make_unique<AmplIntegral1>(spectrum);
    case 2:
        return std::make_unique<AmplIntegral2>(spectrum);
    // Order 0 and orders outside −2 … 2 both end here and leave the amplitudes as they are.
    default:
        return std::make_unique<NullProc>();
    }
}

std::unique_ptr<Proc> make_phase_proc(const PhaseDescriptor& phase)
{
    if (phase.order == 0)
        return std::make_unique<NullProc>();
    return std::make_unique<PhaseIntegral>(phase);
}

namespace SignalAnalysis
{

double magnitude(std::complex<double> z)
{
    return std::abs(z);
}

double phase_deg_into_range(double degrees)
{
    // The sentinel must be caught before fmod, which could turn it into an ordinary angle.
    // Otherwise −30 becomes 330 and 725 becomes 5.
    if (k7700::is_undef(degrees) || (degrees >= 0.0 && degrees < 360.0))
        return degrees;
    double r = std::fmod(degrees, 360.0);
    if (r >= 360.0)
        r -= 360.0;
    else if (r < 0.0)
        r += 360.0;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    return r >= 360.0 ? 0.0 : r;
}

double phase_deg(std::complex<double> z)
{
    // atan2 yields −180 … 180, so the lower half plane is moved up: z = −i gives −90 and then 270.
    return phase_deg_into_range(std::atan2(z.imag(), z.real()) * kRadToDeg);
}

std::complex<double> from_polar_deg(double amplitude, double angleDeg)
{
    return {amplitude * std::cos(angleDeg * kDegToRad), amplitude * std::sin(angleDeg * kDegToRad)};
}

double int_pow(double a, int n)
{
    double r = 1.0;
    for (int i = 0; i < n; ++i)
        r *= a;
    return r;
}

} // namespace SignalAnalysis

namespace k7700
{

void integrate_spectrum(double* values, size_t count, double step, int32_t order, double first)
{
    // Leaves only four orders, so the default branch of the switch below means −2 and nothing
    // else.
    if (order != 1 && order != 2 && order != -1 && order != -2)
        return;
    for (size_t i = 0; i < count; ++i) {
        const double w = static_cast<double>(i) * (kTwoPi * step) + kTwoPi * first;
        const double aw = std::fabs(w);
        switch (order) {
        case 1:
            // A line this close to ω = 0 keeps its value, since the division would blow it up or
            // divide by zero.
            if (aw >= 1e-15)
                values[i] /= aw;
            break;
        case 2:
            if (aw >= 1e-15)
                values[i] /= w * w;
            break;
        case -1:
            values[i] *= aw;
            break;
        default:
            values[i] *= w * w;
            break;
        }
    }
}

} // namespace k7700
