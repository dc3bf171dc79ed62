#include "dsp/processors/orbitconverter.h"

#include <cmath>

namespace SignalAnalysis
{
namespace
{

constexpr double kRadPerDeg = 0.017453292519943295;
// Below this |sin(α − β)| the probes are taken as collinear. The double
// sine of ±π is about 1.2e-16, so probes 180° apart would otherwise pass
// and divide the components by rounding noise.
constexpr double kMinDeterminant = 1e-9;

} // namespace

bool OrbitConverter::SetAngles(double alphaDeg, double betaDeg)
{
    Reset();
    d_ = 0.0;
    if (!std::isfinite(alphaDeg) || !std::isfinite(betaDeg))
        return false;
    alpha_ = alphaDeg * kRadPerDeg;
    beta_ = betaDeg * kRadPerDeg;
    sinA_ = std::sin(alpha_);
    cosA_ = std::cos(alpha_);
    sinB_ = std::sin(beta_);
    cosB_ = std::cos(beta_);
    const double d = std::sin(alpha_ - beta_);
    if (!(std::fabs(d) >= kMinDeterminant))
        return false;
    d_ = d;
    return true;
}

bool OrbitConverter::Bind(const double* s1, const double* s2, unsigned n, double alphaDeg, double betaDeg)
{
    Reset();
    if (!s1 || !s2)
        return false;
    if (!SetAngles(alphaDeg, betaDeg))
        return false;
    s1_ = s1;
    s2_ = s2;
    n_ = n;
    return true;
}

void OrbitConverter::Convert(double* out1, double* out2, unsigned count) const
{
    if (n_ == 0 || !out1 || !out2)
        return;
    if (count > n_)
        count = n_;
    for (unsigned i = 0; i < count; ++i)
        ConvertPair(s1_[i], s2_[i], out1[i], out2[i]);
}

void OrbitConverter::ConvertPair(double s1, double s2, double& out1, double& out2) const
{
    out1 = (s2 * cosA_ - s1 * cosB_) / d_;
    out2 = (s1 * sinB_ - s2 * sinA_) / d_;
}

void OrbitConverter::Reset()
{
    n_ = 0;
    s1_ = nullptr;
    s2_ = nullptr;
}

} // namespace SignalAnalysis
