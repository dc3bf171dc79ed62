/*
 * Gives units their equality, packets their lazily cached maxima, and the transforms their vector
 * arithmetic. A packet enters itself as owner of its characteristics object, which scans the
 * packet's values on the first request for a maximum and keeps the answer until InvalidateMax is
 * called, so whoever changes the values has to invalidate it. The shared default objects are
 * function-local statics, built on first use and returned by reference.
 */
#include "model/buffer/signalunit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "dsp/ipp.h"

namespace k7700
{

// --------------------------------------------------------------- units

bool SignalUnitCommon::Equals(const SignalUnit& other) const
{
    // The cast also accepts subclasses; the typeid comparison below is what keeps a unit from
    // equalling one of a derived class.
    const auto* o = dynamic_cast<const SignalUnitCommon*>(&other);
    return o && typeid(*o) == typeid(*this) && o->unit == unit;
}

bool SignalUnitAmpl::Equals(const SignalUnit& other) const
{
    const auto* o = dynamic_cast<const SignalUnitAmpl*>(&other);
    return o && typeid(*o) == typeid(*this) && o->unit == unit && o->detection == detection &&
           o->scale == scale && o->reference == reference && o->option == option;
}

bool SignalUnitFrf::Equals(const SignalUnit& other) const
{
    const auto* o = dynamic_cast<const SignalUnitFrf*>(&other);
    return o && typeid(*o) == typeid(*this) && o->inputUnit == inputUnit && o->outputUnit == outputUnit &&
           o->scale == scale;
}

const SignalUnitPtr& NoSignalUnit()
{
    static const SignalUnitPtr unit = std::make_shared<const SignalUnitCommon>(units::None);
    return unit;
}

const SignalUnitPtr& UserSignalUnit()
{
    static const SignalUnitPtr unit = std::make_shared<const SignalUnitCommon>(units::User);
    return unit;
}

// ------------------------------------------------------ characteristics

SignalCharacteristicsPtr SignalCharacteristics::Clone() const
{
    return std::make_shared<SignalCharacteristics>();
}

// A clone carries over the type alone: its maximum and peak start as not computed, and it has no
// owner until a packet takes it.
SignalCharacteristicsPtr SignalCharacteristicsCommon::Clone() const
{
    return std::make_shared<SignalCharacteristicsCommon>();
}

SignalCharacteristicsPtr SignalCharacteristicsAmpl::Clone() const
{
    return std::make_shared<SignalCharacteristicsAmpl>();
}

SignalCharacteristicsPtr SignalCharacteristicsTime::Clone() const
{
    return std::make_shared<SignalCharacteristicsTime>();
}

double SignalCharacteristicsCommon::GetMaxAbs()
{
    if (maxAbs != kNotComputed)
        return maxAbs;
    // A packet without values has no maximum to cache: answer 0 and scan
    // again once values arrive.
    if (!owner || owner->values.empty())
        return 0.0;
    double lo = 0.0;
    double hi = 0.0;
    ippsMinMax_64f(owner->values.data(), static_cast<int>(owner->values.size()), &lo, &hi);
    // The largest absolute value lies at one of the two extremes: values from -5 to 3 give 5.
    const double m = std::fabs(hi) > std::fabs(lo) ? std::fabs(hi) : std::fabs(lo);
    maxAbs = m;
    // InvalidateMax leaves the peak alone, so it grows over successive contents of the packet
    // until ResetPeak.
    if (m > peak)
        peak = m;
    return m;
}

double SignalCharacteristicsCommon::GetPeakMaxAbs()
{
    // The scan is wanted here for its effect on the peak; a packet without values leaves the peak
    // as it was.
    if (maxAbs == kNotComputed)
        GetMaxAbs();
    return peak;
}

const SignalCharacteristicsPtr& DefaultCharacteristics()
{
    static const SignalCharacteristicsPtr c = std::make_shared<SignalCharacteristics>();
    return c;
}

// ------------------------------------------------------------ abscissa

const SignalAbscissaPtr& DefaultAbscissa()
{
    static const SignalAbscissaPtr a = std::make_shared<const SignalAbscissa>();
    return a;
}

// -------------------------------------------------------------- packet

SignalPacket::SignalPacket(int32_t packetIndex, SignalCharacteristicsPtr c) : index(packetIndex)
{
    SetCharacteristics(std::move(c));
}

void SignalPacket::SetCharacteristics(SignalCharacteristicsPtr c)
{
    // A null argument selects the shared default, so the member is not null after this call.
    characteristics = c ? std::move(c) : DefaultCharacteristics();
    // The shared default object is read by no one through its owner; leaving
    // it unattached keeps packets of different networks from writing it.
    if (characteristics && characteristics != DefaultCharacteristics())
        characteristics->owner = this;
}

const SignalPacket& EmptyPacket()
{
    static const SignalPacket packet(0, DefaultCharacteristics());
    return packet;
}

// ---------------------------------------------------- vector functions

void scale_values(const std::vector<double>& src, double factor, std::vector<double>& dst)
{
    dst.resize(src.size());
    // IPP functions expect a length of at least 1, so an empty vector is left out.
    if (!src.empty())
        ippsMulC_64f(src.data(), factor, dst.data(), static_cast<int>(src.size()));
}

void scale_values_in_place(double factor, std::vector<double>& values)
{
    if (!values.empty())
        ippsMulC_64f_I(factor, values.data(), static_cast<int>(values.size()));
}

void scale_offset_values(const std::vector<double>& src, double factor, double offset,
                         std::vector<double>& dst)
{
    // Source and destination may be the same vector, since each element is read before its own
    // place is written.
    if (&dst != &src)
        dst.resize(src.size());
    const size_t n = src.size();
    if (factor == 1.0) {
        for (size_t i = 0; i < n; ++i)
            dst[i] = src[i] + offset;
        return;
    }
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i] * factor;
    // With factor 2 and offset 3, a value of 5 becomes 10 in the loop above and 13 here.
    if (offset != 0.0)
        for (size_t i = 0; i < n; ++i)
            dst[i] += offset;
}

void magnitude_values(const std::vector<double>& re, const std::vector<double>& im, std::vector<double>& dst)
{
    const size_t n = std::min(re.size(), im.size());
    // The result has the length of re, and places without an im partner stay 0. Because the vector
    // is zeroed before the inputs are read, dst must be neither re nor im.
    dst.assign(re.size(), 0.0);
    for (size_t i = 0; i < n; ++i)
        dst[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}

void phase_degrees_values(const std::vector<double>& re, const std::vector<double>& im,
                          std::vector<double>& dst)
{
    const size_t n = std::min(re.size(), im.size());
    dst.assign(re.size(), 0.0);
    if (n == 0)
        return;
    ippsPhase_64f(re.data(), im.data(), dst.data(), static_cast<int>(n));
    // The phase arrives in radians and is multiplied by 180/π: re 0 and im 1 give π/2, hence 90.
    ippsMulC_64f_I(57.29577951308232, dst.data(), static_cast<int>(n));
}

void polar_to_cart_values(const std::vector<double>& magnitude, const std::vector<double>& phase,
                          std::vector<double>& re, std::vector<double>& im)
{
    const size_t n = std::min(magnitude.size(), phase.size());
    // Both outputs are zeroed first, so neither may be the magnitude or the phase vector.
    re.assign(magnitude.size(), 0.0);
    im.assign(magnitude.size(), 0.0);
    for (size_t i = 0; i < n; ++i) {
        re[i] = magnitude[i] * std::cos(phase[i]);
        im[i] = magnitude[i] * std::sin(phase[i]);
    }
}

void to_db_values(std::vector<double>& values)
{
    // A value of 1 gives 0 dB and 10 gives 20 dB. A NaN fails the comparison and stays NaN.
    // GetMaxAbs on a vector that contains the mark returns DBL_MAX, not a level.
    for (double& v : values)
        v = v < 1e-18 ? DBL_MAX : 20.0 * std::log10(v);
}

void invert_values(std::vector<double>& values)
{
    // Meant for magnitudes: 4 becomes 0.25, but -2 becomes 0 just as a zero does, which also
    // avoids a division by zero.
    for (double& v : values)
        v = v < 1e-18 ? 0.0 : 1.0 / v;
}

void integrate_spectrum(std::vector<double>& values, const SignalAbscissa& abscissa, int32_t order)
{
    integrate_spectrum(values.data(), values.size(), abscissa.step, order, abscissa.first);
}

} // namespace k7700
