#pragma once
// The value types of the signal network: what a vector of doubles means
// (signal units), how large it is (characteristics with a cached largest
// absolute value and its running peak), where it lies on the x axis
// (abscissa), and one indexed vector of values (packet). Next to them the
// vector functions the transforms use.
//
// Units and abscissas are immutable once made and shared: a node that needs
// another one gets a new object. Characteristics caches are written by
// readers, so all access to one network happens under its owner's lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "dsp/spectralintegration.h"

namespace k7700
{

// --------------------------------------------------------------- units

class SignalUnit
{
  public:
    virtual ~SignalUnit() = default;

    virtual Unit GetUnit() const { return units::None; }
    virtual Unit GetInputUnit() const { return units::None; }
    virtual Unit GetOutputUnit() const { return units::None; }
    virtual int32_t GetDetection() const { return 0; }
    virtual int32_t GetScale() const { return 0; }
    virtual double GetReference() const { return 1.0; }
    virtual int32_t GetOption() const { return 0; }
    // Equal only to a unit of the same class with equal fields.
    virtual bool Equals(const SignalUnit& other) const = 0;
};

using SignalUnitPtr = std::shared_ptr<const SignalUnit>;

class SignalUnitCommon : public SignalUnit
{
  public:
    explicit SignalUnitCommon(const Unit& u) : unit(u) {}
    Unit GetUnit() const override { return unit; }
    bool Equals(const SignalUnit& other) const override;

    const Unit unit;
};

class SignalUnitAmpl : public SignalUnit
{
  public:
    explicit SignalUnitAmpl(const Unit& u) : unit(u) {}
    SignalUnitAmpl(const Unit& u, int32_t detect, int32_t scaleKind, double ref)
        : unit(u), detection(detect), scale(scaleKind), reference(ref)
    {
    }
    Unit GetUnit() const override { return unit; }
    int32_t GetDetection() const override { return detection; }
    int32_t GetScale() const override { return scale; }
    double GetReference() const override { return reference; }
    int32_t GetOption() const override { return option; }
    bool Equals(const SignalUnit& other) const override;

    const Unit unit;
    const int32_t detection = 3;  // 1 peak, 2 peak-to-peak, 3 RMS
    const int32_t scale = 0;      // 2: dB, anything else linear
    const double reference = 1.0; // the value that is 0 dB
    const int32_t option = 0;
};

// A frequency response: output (response) over input (excitation).
class SignalUnitFrf : public SignalUnit
{
  public:
    SignalUnitFrf(const Unit& in, const Unit& out, int32_t scaleKind)
        : inputUnit(in), outputUnit(out), scale(scaleKind)
    {
    }
    Unit GetUnit() const override { return outputUnit; }
    Unit GetInputUnit() const override { return inputUnit; }
    Unit GetOutputUnit() const override { return outputUnit; }
    int32_t GetScale() const override { return scale; }
    bool Equals(const SignalUnit& other) const override;

    const Unit inputUnit;
    const Unit outputUnit;
    const int32_t scale;
};

// The no-unit unit every source node starts with.
const SignalUnitPtr& NoSignalUnit();
// A user-defined unit without a name; phase outputs carry it.
const SignalUnitPtr& UserSignalUnit();

// ------------------------------------------------------ characteristics

struct SignalPacket;
class SignalCharacteristics;
using SignalCharacteristicsPtr = std::shared_ptr<SignalCharacteristics>;

// The base answers 0 for both maxima and caches nothing.
class SignalCharacteristics
{
  public:
    virtual ~SignalCharacteristics() = default;

    virtual SignalCharacteristicsPtr Clone() const;
    virtual void InvalidateMax() {}
    virtual void ResetPeak() {}
    virtual double GetMaxAbs() { return 0.0; }
    virtual double GetPeakMaxAbs() { return 0.0; }

    SignalPacket* owner = nullptr; // the packet that holds this object
};

inline constexpr double kNotComputed = -1.7976931348623157e308; // -DBL_MAX

class SignalCharacteristicsCommon : public SignalCharacteristics
{
  public:
    SignalCharacteristicsPtr Clone() const override;
    void InvalidateMax() override { maxAbs = kNotComputed; }
    void ResetPeak() override { peak = kNotComputed; }
    // Scans the owner's values once until invalidated; raises the peak.
    double GetMaxAbs() override;
    double GetPeakMaxAbs() override;

    double maxAbs = kNotComputed;
    double peak = kNotComputed;
};

// Amplitudes (spectra, magnitudes).
class SignalCharacteristicsAmpl : public SignalCharacteristicsCommon
{
  public:
    SignalCharacteristicsPtr Clone() const override;
};

// Time samples.
class SignalCharacteristicsTime : public SignalCharacteristicsCommon
{
  public:
    SignalCharacteristicsPtr Clone() const override;
};

// Shared by packets that have no characteristics of their own; never
// attached to a packet (its owner stays null, it reads no values).
const SignalCharacteristicsPtr& DefaultCharacteristics();

// ------------------------------------------------------------ abscissa

struct SignalAbscissa {
    double first = 0.0; // x of value 0
    double step = 1.0;  // x distance of neighbouring values
    std::wstring name;
    Unit unit;

    double X(size_t i) const { return first + static_cast<double>(i) * step; }
};

using SignalAbscissaPtr = std::shared_ptr<const SignalAbscissa>;

// first 0, step 1, no name, no unit: every source node starts with it.
const SignalAbscissaPtr& DefaultAbscissa();

// -------------------------------------------------------------- packet

struct SignalPacket {
    SignalPacket(int32_t packetIndex, SignalCharacteristicsPtr c);
    SignalPacket(const SignalPacket&) = delete;
    SignalPacket& operator=(const SignalPacket&) = delete;

    // Replaces the characteristics and attaches the new object here.
    void SetCharacteristics(SignalCharacteristicsPtr c);

    int32_t index;
    std::vector<double> values;
    SignalCharacteristicsPtr characteristics;
};

using SignalPacketPtr = std::shared_ptr<SignalPacket>;

// Index 0, no values, the default characteristics; never written.
const SignalPacket& EmptyPacket();

// ---------------------------------------------------- vector functions

void scale_values(const std::vector<double>& src, double factor, std::vector<double>& dst);
void scale_values_in_place(double factor, std::vector<double>& values);
void scale_offset_values(const std::vector<double>& src, double factor, double offset,
                         std::vector<double>& dst);
// dst = |re + i·im|; im holds at least as many values as re.
void magnitude_values(const std::vector<double>& re, const std::vector<double>& im, std::vector<double>& dst);
// dst = atan2(im, re) in degrees.
void phase_degrees_values(const std::vector<double>& re, const std::vector<double>& im,
                          std::vector<double>& dst);
// Phase in radians.
void polar_to_cart_values(const std::vector<double>& magnitude, const std::vector<double>& phase,
                          std::vector<double>& re, std::vector<double>& im);
// Below 1e-18 (zero and negative values too): the no-value mark.
void to_db_values(std::vector<double>& values);
// Below 1e-18: 0.
void invert_values(std::vector<double>& values);
// integrate_spectrum on an array (dsp/spectralintegration.h) with the
// abscissa's first line and step.
void integrate_spectrum(std::vector<double>& values, const SignalAbscissa& abscissa, int32_t order);

} // namespace k7700
