#pragma once
// The transforms of the signal network. Each computes the values of its
// output nodes from its input nodes, one packet index at a time and only
// when a reader asks; the frequency-response buffers chain them to turn
// measured real and imaginary parts into amplitude and phase, into the
// user's units and phase convention, into display units (detection, dB) and
// back into real and imaginary parts.
//
// No lock of their own: all work happens under the owning buffer's lock.

#include <cstdint>
#include <vector>

#include "model/buffer/signalnode.h"

namespace k7700
{

// One input, one output; the units come from the two nodes.
class TransformUnit : public SignalTransform
{
  public:
    explicit TransformUnit(Signal* in);

    void Prepare() override;
    void Compute(int32_t index) override;

    virtual int32_t GetIntegrationOrder() { return 0; }
    virtual bool IsInverted() { return false; }
    virtual bool IsIdentity() const = 0;
    virtual void Reset() = 0;
    virtual void SetUnits(const SignalUnit& in, const SignalUnit& out) = 0;
    virtual void ComputeValues(int32_t index) = 0;
    // Characteristics for an output with values of its own; empty: a clone
    // of the input's.
    virtual SignalCharacteristicsPtr CreateCharacteristics() { return {}; }

    // The unit the output shows.
    void SetOutputUnit(SignalUnitPtr unit) { output.SetUnit(std::move(unit)); }

    Signal* input;
    Signal output;
};

// Linear unit conversion of amplitudes: factor and offset.
class TransformAmplViewUnit : public TransformUnit
{
  public:
    explicit TransformAmplViewUnit(Signal* in) : TransformUnit(in) {}

    int32_t GetIntegrationOrder() override;
    bool IsIdentity() const override { return factor == 1.0 && offset == 0.0; }
    void Reset() override;
    void SetUnits(const SignalUnit& in, const SignalUnit& out) override;
    void ComputeValues(int32_t index) override;

    double factor = 1.0;
    double offset = 0.0;
};

// Unit conversion of a response function: factor, integration or
// differentiation by 2π·f, and inversion when excitation and response swap.
class TransformFrfViewUnit : public TransformUnit
{
  public:
    explicit TransformFrfViewUnit(Signal* in) : TransformUnit(in) {}

    int32_t GetIntegrationOrder() override;
    bool IsInverted() override;
    bool IsIdentity() const override { return factor == 1.0 && integrationOrder == 0 && !inverted; }
    void Reset() override;
    void SetUnits(const SignalUnit& in, const SignalUnit& out) override;
    void ComputeValues(int32_t index) override;

    double factor = 1.0;
    int32_t integrationOrder = 0;
    bool inverted = false;
};

// RMS amplitudes into the display detection, optionally in dB.
class TransformAmplDisplayUnit : public TransformUnit
{
  public:
    // The maximum of a display output derived from the input's maximum,
    // without computing the display values.
    class SignalCharacteristicsAmplInDisplayUnit : public SignalCharacteristicsAmpl
    {
      public:
        explicit SignalCharacteristicsAmplInDisplayUnit(TransformAmplDisplayUnit* t) : transform(t) {}
        // A plain amplitude object without a transform.
        SignalCharacteristicsPtr Clone() const override;
        double GetMaxAbs() override;
        double GetPeakMaxAbs() override;

        TransformAmplDisplayUnit* transform;

      private:
        double FromInput(double inputMax) const;
    };

    explicit TransformAmplDisplayUnit(Signal* in) : TransformUnit(in) {}

    bool IsIdentity() const override { return factor == 1.0 && !dB; }
    void Reset() override;
    void SetUnits(const SignalUnit& in, const SignalUnit& out) override;
    void ComputeValues(int32_t index) override;
    SignalCharacteristicsPtr CreateCharacteristics() override;

    // One value (a cursor read-out) in display units.
    double ToDisplayValue(double x) const;

    double factor = 1.0;
    bool dB = false;
};

// Two inputs, two outputs linked to input 1 and dependent on both; prepared
// once its inputs are.
class TransformTwoInputs : public SignalTransform
{
  public:
    TransformTwoInputs(Signal* in1, Signal* in2);
    void Prepare() override;

    Signal* input1;
    Signal* input2;
    Signal output1;
    Signal output2;
};

// Real part, imaginary part → "A" (magnitude) and "P" (phase in degrees).
class TransformAmplPhase : public TransformTwoInputs
{
  public:
    TransformAmplPhase(Signal* re, Signal* im);
    void Compute(int32_t index) override;
};

// Amplitude, phase in degrees → "Re" and "Im".
class TransformRealImag : public TransformTwoInputs
{
  public:
    TransformRealImag(Signal* ampl, Signal* phase);
    void Compute(int32_t index) override;

  private:
    std::vector<double> work_; // the phase in radians
};

// A phase that follows the integration order and the inversion of a unit
// transform: ±90° per order, sign reversal, wrapped into (-180, 180] or
// [0, 360).
class TransformPhaseViewUnit : public SignalTransform
{
  public:
    TransformPhaseViewUnit(Signal* phase, TransformUnit* unitTransform);
    void Prepare() override;
    void Compute(int32_t index) override;

    void SetRange360(bool flag);
    void SetLeadSign(bool flag);

    Signal* input;
    Signal output;
    TransformUnit* unit;
    double offset = 0.0;
    bool inverted = false;
    bool range360 = false;
    bool leadSign = false; // false: -90° per integration order
};

} // namespace k7700
