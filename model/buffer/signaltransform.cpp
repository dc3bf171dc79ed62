/*
 * Implements the transforms between signal nodes: unit conversion for viewing and display, real
 * and imaginary parts to amplitude and phase and back, and the phase correction that goes with a
 * unit conversion. Prepare settles the configuration once, such as factors and whether the output
 * merely links to its input; Compute then fills one index, updating the inputs first. Both return
 * at once when their flag is set, and invalidations from the nodes clear the flags. TransformUnit
 * holds the common flow and leaves the units and the arithmetic to SetUnits and ComputeValues.
 */
#include "model/buffer/signaltransform.h"

#include <cfloat>
#include <cmath>

#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"

namespace k7700
{

// ----------------------------------------------------------- TransformUnit

TransformUnit::TransformUnit(Signal* in) : input(in), output(in, this) {}

void TransformUnit::Prepare()
{
    if (prepared)
        return;
    input->Prepare();
    const SignalUnitPtr in = input->GetUnit();
    const SignalUnitPtr out = output.GetUnit();
    bool identity = in->Equals(*out);
    if (!identity) {
        SetUnits(*in, *out);
        identity = IsIdentity();
    }
    if (identity) {
        // The output shows the input's values without a copy.
        output.SetDataSource(input);
        // Equal units skip SetUnits, so factors of an earlier conversion would otherwise survive.
        Reset();
    } else {
        output.SetOwnData(CreateCharacteristics());
    }
    prepared = true;
}

void TransformUnit::Compute(int32_t index)
{
    if (computed[index])
        return;
    // Needed even when the output is linked, because readers then take the values straight from
    // the input.
    input->Update(index);
    if (!output.HasDataLink())
        ComputeValues(index);
    computed[index] = true;
}

// -------------------------------------------------- TransformAmplViewUnit

int32_t TransformAmplViewUnit::GetIntegrationOrder()
{
    // Prepared here so that a caller sets up the conversion just by asking, which makes later
    // invalidations of it travel on to that caller.
    Prepare();
    return 0;
}

void TransformAmplViewUnit::Reset()
{
    factor = 1.0;
    offset = 0.0;
}

void TransformAmplViewUnit::SetUnits(const SignalUnit& in, const SignalUnit& out)
{
    const Unit source = in.GetUnit();
    const Unit target = out.GetUnit();
    // Units that cannot be converted leave the numbers unchanged.
    if (!unit_conversion(&source, &target, factor, offset)) {
        factor = 1.0;
        offset = 0.0;
    }
}

void TransformAmplViewUnit::ComputeValues(int32_t index)
{
    scale_offset_values(input->FindValues(index), factor, offset, output.GetOutputValues(index));
}

// --------------------------------------------------- TransformFrfViewUnit

int32_t TransformFrfViewUnit::GetIntegrationOrder()
{
    Prepare();
    return integrationOrder;
}

bool TransformFrfViewUnit::IsInverted()
{
    Prepare();
    return inverted;
}

void TransformFrfViewUnit::Reset()
{
    factor = 1.0;
    integrationOrder = 0;
    inverted = false;
}

void TransformFrfViewUnit::SetUnits(const SignalUnit& in, const SignalUnit& out)
{
    const Unit inIn = in.GetInputUnit();
    const Unit inOut = in.GetOutputUnit();
    const Unit outIn = out.GetInputUnit();
    const Unit outOut = out.GetOutputUnit();
    auto force = [](const Unit& u) { return u.GetQuantityClass() == QUANTITY_FORCE; };
    // Force on opposite sides of the two units means that the target is the reciprocal of the
    // source ratio, so each source unit is matched with the target unit on the other side.
    const bool swapped = (force(inIn) && force(outOut)) || (force(inOut) && force(outIn));
    double excitation = 1.0;
    double response = 1.0;
    double offsetUnused = 0.0;
    int excitationCount = 0;
    int responseCount = 0;
    unit_conversion_ex(&inIn, swapped ? &outOut : &outIn, excitation, offsetUnused, excitationCount);
    unit_conversion_ex(&inOut, swapped ? &outIn : &outOut, response, offsetUnused, responseCount);
    // The value is response over excitation, so its factor is the quotient and its order the
    // difference: factors of 1000 and 10 give 100, and orders of 1 and 0 give 1.
    factor = response / excitation;
    integrationOrder = responseCount - excitationCount;
    inverted = swapped;
}

void TransformFrfViewUnit::ComputeValues(int32_t index)
{
    std::vector<double>& dst = output.GetOutputValues(index);
    scale_offset_values(input->FindValues(index), factor, 0.0, dst);
    // Factor and order belong to the ratio as it was before inversion, so the inversion has to
    // come last.
    if (integrationOrder != 0)
        integrate_spectrum(dst, *output.GetAbscissa(), integrationOrder);
    if (inverted)
        invert_values(dst);
}

// ------------------------------------------------ TransformAmplDisplayUnit

void TransformAmplDisplayUnit::Reset()
{
    factor = 1.0;
    dB = false;
}

void TransformAmplDisplayUnit::SetUnits(const SignalUnit&, const SignalUnit& out)
{
    const int32_t d = out.GetDetection();
    factor = d == 0 ? 1.0 : detect_type_factor(3, d);
    dB = out.GetScale() == 2;
    // Dividing by the reference here lets the dB step take a plain logarithm. With detection 0 and
    // a reference of 0.00002 the factor is 50000, and an input of 1 becomes about 94 dB.
    if (dB)
        factor /= out.GetReference();
}

void TransformAmplDisplayUnit::ComputeValues(int32_t index)
{
    std::vector<double>& dst = output.GetOutputValues(index);
    scale_values(input->FindValues(index), factor, dst);
    if (dB)
        to_db_values(dst);
}

SignalCharacteristicsPtr TransformAmplDisplayUnit::CreateCharacteristics()
{
    return std::make_shared<SignalCharacteristicsAmplInDisplayUnit>(this);
}

// Converts a single value with the factor set by the last Prepare, which it does not call itself.
// In dB, anything below 1e-18, including zero and negative values, gives DBL_MAX in place of a
// logarithm.
double TransformAmplDisplayUnit::ToDisplayValue(double x) const
{
    const double v = x * factor;
    if (!dB)
        return v;
    return v < 1e-18 ? DBL_MAX : 20.0 * std::log10(v);
}

// The clone is an ordinary amplitude characteristic without a tie to the transform.
SignalCharacteristicsPtr TransformAmplDisplayUnit::SignalCharacteristicsAmplInDisplayUnit::Clone() const
{
    return std::make_shared<SignalCharacteristicsAmpl>();
}

double TransformAmplDisplayUnit::SignalCharacteristicsAmplInDisplayUnit::FromInput(double inputMax) const
{
    const double r = transform->factor * inputMax;
    if (!transform->dB)
        return r;
    return r < 1e-18 ? DBL_MAX : 20.0 * std::log10(r);
}

// Converts the input's maximum instead of searching the output. In dB a search by absolute value
// would rank -60 above -20, although -20 is the larger level. The result is cached until it is set
// back to kNotComputed.
double TransformAmplDisplayUnit::SignalCharacteristicsAmplInDisplayUnit::GetMaxAbs()
{
    if (maxAbs != kNotComputed)
        return maxAbs;
    const int32_t index = owner ? owner->index : 0;
    // The input's characteristics of the same index; the networks feed this
    // transform amplitude packets, and any characteristics answer a maximum.
    maxAbs = FromInput(transform->input->GetCharacteristics(index)->GetMaxAbs());
    return maxAbs;
}

double TransformAmplDisplayUnit::SignalCharacteristicsAmplInDisplayUnit::GetPeakMaxAbs()
{
    if (peak != kNotComputed)
        return peak;
    const int32_t index = owner ? owner->index : 0;
    peak = FromInput(transform->input->GetCharacteristics(index)->GetPeakMaxAbs());
    return peak;
}

// ------------------------------------------------------ TransformTwoInputs

TransformTwoInputs::TransformTwoInputs(Signal* in1, Signal* in2)
    : input1(in1), input2(in2), output1(in1, in2, this), output2(in1, in2, this)
{
}

void TransformTwoInputs::Prepare()
{
    if (prepared)
        return;
    input1->Prepare();
    input2->Prepare();
    prepared = true;
}

// ------------------------------------------------------ TransformAmplPhase

TransformAmplPhase::TransformAmplPhase(Signal* re, Signal* im) : TransformTwoInputs(re, im)
{
    output1.SetName(L"A");
    output2.SetName(L"P");
    // Only the phase gets a unit of its own; the amplitude goes on showing the unit of the real
    // part through its link.
    output2.SetUnit(UserSignalUnit());
    // The constructor linked both outputs to the first input. This cuts the data links, which
    // SetOwnData needs to find in place, and gives each output a packet 0 with its own
    // characteristics.
    output1.SetOwnData(std::make_shared<SignalCharacteristicsAmpl>());
    output2.SetOwnData(std::make_shared<SignalCharacteristicsCommon>());
}

void TransformAmplPhase::Compute(int32_t index)
{
    if (computed[index])
        return;
    const std::vector<double>& re = input1->Update(index).FindValues(index);
    const std::vector<double>& im = input2->Update(index).FindValues(index);
    magnitude_values(re, im, output1.GetOutputValues(index));
    phase_degrees_values(re, im, output2.GetOutputValues(index));
    computed[index] = true;
}

// ------------------------------------------------------- TransformRealImag

TransformRealImag::TransformRealImag(Signal* ampl, Signal* phase) : TransformTwoInputs(ampl, phase)
{
    output1.SetName(L"Re");
    output2.SetName(L"Im");
    output1.SetOwnData(std::make_shared<SignalCharacteristicsCommon>());
    output2.SetOwnData(std::make_shared<SignalCharacteristicsCommon>());
}

void TransformRealImag::Compute(int32_t index)
{
    if (computed[index])
        return;
    // Degrees become radians in a work buffer, so the phase input stays untouched: 180 turns into
    // about 3.14159.
    scale_values(input2->Update(index).FindValues(index), 0.017453292519943295, work_);
    const std::vector<double>& m = input1->Update(index).FindValues(index);
    polar_to_cart_values(m, work_, output1.GetOutputValues(index), output2.GetOutputValues(index));
    computed[index] = true;
}

// -------------------------------------------------- TransformPhaseViewUnit

TransformPhaseViewUnit::TransformPhaseViewUnit(Signal* phase, TransformUnit* unitTransform)
    : input(phase), output(phase, this), unit(unitTransform)
{
    // Every invalidation of the unit conversion reaches the phase view.
    unit->output.AddDependent(&output);
}

void TransformPhaseViewUnit::Prepare()
{
    if (prepared)
        return;
    // Asking for the order prepares the unit conversion, so IsInverted and later invalidations
    // find it set up.
    const int32_t n = unit->GetIntegrationOrder();
    inverted = unit->IsInverted();
    // With nothing to change, the output shows the input itself. The 0 to 360 range rules this
    // out, because values then need wrapping even without an offset.
    if (n == 0 && !inverted && !range360) {
        output.LinkTo(input);
        offset = 0.0;
    } else {
        output.SetOwnData(nullptr);
        static constexpr double kOffsets[5] = {180.0, 90.0, 0.0, -90.0, -180.0}; // orders -2 … 2
        // Order -1 picks index 1, which is 90 degrees, and order 1 picks index 3, which is -90.
        // Orders outside -2 to 2 add no offset.
        offset = n >= -2 && n <= 2 ? kOffsets[n + 2] : 0.0;
        if (leadSign)
            offset = -offset;
    }
    // Set last, because the link setters above call Invalidate, which would clear the flag again
    // if it were already set.
    prepared = true;
}

void TransformPhaseViewUnit::Compute(int32_t index)
{
    if (computed[index])
        return;
    input->Update(index);
    if (!output.HasDataLink()) {
        std::vector<double>& dst = output.GetOutputValues(index);
        scale_offset_values(input->FindValues(index), 1.0, offset, dst);
        // The sign flips after the offset, matching the amplitude side, where integration precedes
        // inversion: 30 with an offset of 90 becomes -120.
        if (inverted)
            scale_values_in_place(-1.0, dst);
        for (double& v : dst) {
            if (is_undef(v))
                continue;
            if (range360) {
                if (v < 0.0 || v >= 360.0) {
                    // fmod keeps the sign of its operand, so negative results need a full turn
                    // added: -90 becomes 270, and 360 becomes 0.
                    v = std::fmod(v, 360.0);
                    if (v >= 360.0)
                        v -= 360.0;
                    else if (v < 0.0)
                        v += 360.0;
                }
            } else if (v <= -180.0 || v > 180.0) {
                // The range here excludes -180 and includes 180. For example, 260 becomes -100,
                // and -180 becomes 180.
                v = std::fmod(v, 360.0);
                if (v > 180.0)
                    v -= 360.0;
                else if (v <= -180.0)
                    v += 360.0;
            }
        }
    }
    computed[index] = true;
}

void TransformPhaseViewUnit::SetRange360(bool flag)
{
    if (flag == range360)
        return;
    range360 = flag;
    // The full invalidation is needed, not just that of the values, because Prepare has to decide
    // again between link and own data.
    output.Invalidate();
}

void TransformPhaseViewUnit::SetLeadSign(bool flag)
{
    if (flag == leadSign)
        return;
    leadSign = flag;
    // The offset gets its sign in Prepare, so clearing the computed flags alone would keep the old
    // one.
    output.Invalidate();
}

} // namespace k7700
