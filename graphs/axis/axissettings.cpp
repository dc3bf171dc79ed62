// The value axis of a measurement: units and their conversion, detection
// and density factors, the unit texts and the title, and the fixed range.

#include "graphs/axis/axissettings.h"

#include <cmath>

#include "core/base/numeric.h"
#include "core/base/unitconv.h"
#include "graphs/axis/axis.h"
#include "text/numberformat.h"
#include "text/unittexts.h"

namespace
{

// The detection type the factors start from: both detect_type_factor calls convert from it, and it
// is the last fallback when neither parameter names a type.
constexpr int kRms = 3;

// The detection type of the parameters, the instrument default when 0,
// RMS when that is 0 too.
int DetectTypeOrDefault(const AxisDisplayParams& params)
{
    if (params.detectType != 0)
        return params.detectType;
    if (params.defaultDetectType != 0)
        return params.defaultDetectType;
    return kRms;
}

CString DetectText(int detectType)
{
    return ValueTypeText(static_cast<int32_t>(detectType));
}

} // namespace

// Works out all new values in locals first, compares them with the members, stores them, and only
// then calls Reset or Update, so that both see the complete new settings. The texts and the fixed
// range follow on every call.
void Axe::ApplyDisplaySettings(AxisMeasurement descriptor, AxisDisplayParams params)
{
    const k7700::Unit measured = descriptor.unit;
    k7700::Unit display = params.displayUnit.IsNone() ? measured : params.displayUnit;

    double factor = 1.0;
    double offset = 0.0;
    int integrations = 0;
    // Without a conversion the axis shows the measured unit one to one. Unit and factors are
    // replaced together, so the unit text below still matches the numbers.
    if (!k7700::unit_conversion_ex(&measured, &display, factor, offset, integrations)) {
        display = measured;
        factor = 1.0;
        offset = 0.0;
        integrations = 0;
    }
    // Compared here because integrations_ is overwritten further down; after that a change could
    // no longer be seen.
    if (integrations != integrations_)
        ResetDataRange();

    const int detectType = DetectTypeOrDefault(params);
    double det = k7700::detect_type_factor(kRms, detectType);

    // The density decoration: squaring, the bandwidth divisor u and the
    // unit text. B is the window's equivalent noise bandwidth in Hz.
    const double bandwidth = descriptor.windowNoiseBandwidth * descriptor.deltaX;
    const CString u = UnitText(&display);
    bool square = false;
    double divisor = 1.0;
    CString unitText = u;
    // Example: a noise bandwidth of 1.5 lines at a deltaX of 2 Hz gives B = 3 Hz. Amplitude
    // density then divides by the root of 3 (about 1.73), power density by 3, and energy density
    // by 3 with det halved as well. Mode 0 and unknown modes keep the divisor 1 and the bare unit.
    switch (params.densityMode) {
    case kDensityPower:
        square = true;
        unitText = L"(" + u.str() + L")\u00B2";
        break;
    case kDensityAmplitude:
        divisor = std::sqrt(bandwidth);
        unitText = u.str() + L"/\u221AHz";
        break;
    case kDensityPowerDensity:
        square = true;
        divisor = bandwidth;
        unitText = L"(" + u.str() + L")\u00B2/Hz";
        break;
    case kDensityEnergy:
        square = true;
        divisor = bandwidth;
        det /= descriptor.deltaX;
        unitText = L"(" + u.str() + L")\u00B2s/Hz";
        break;
    default:
        break;
    }
    // Detection and density go into one factor; the divisor is also kept by itself in
    // densityFactor_.
    const double unitFactor = det / divisor;
    const double densityFactor = divisor;
    const double reference = display.GetScale();

    // Must be evaluated before the assignments below, which would make every comparison equal. A
    // setting added to this method belongs in both places. phase_ stands alone because this method
    // stores false: a phase axis always counts as changed.
    const bool structural = measuredUnit_ != measured || displayUnit_ != display ||
                            scale_ != params.scaleKind || rangeMode_ != params.rangeMode || phase_ ||
                            square_ != square || scaleFactor_ != factor || scaleOffset_ != offset ||
                            integrations_ != integrations || reference_ != reference ||
                            decibelSpan_ != params.decibelSpan;
    // Changes that alter factors only. Going from no density to amplitude density changes just the
    // divisor and leads to Update; going to power also sets square_ and so leads to Reset.
    const bool factorChange = unitFactor_ != unitFactor || densityFactor_ != densityFactor;
    measuredUnit_ = measured;
    displayUnit_ = display;
    scale_ = params.scaleKind;
    rangeMode_ = params.rangeMode;
    phase_ = false;
    square_ = square;
    scaleFactor_ = factor;
    scaleOffset_ = offset;
    integrations_ = integrations;
    reference_ = reference;
    decibelSpan_ = params.decibelSpan;
    unitFactor_ = unitFactor;
    densityFactor_ = densityFactor;

    const bool relative = params.relativeDecibel != 0;
    // At most one of the three branches runs. A switch between absolute and relative decibels
    // comes first and resets the axis even when nothing else changed.
    if (relative != relativeDecibel_) {
        relativeDecibel_ = relative;
        Reset();
    } else if (structural) {
        Reset();
    } else if (factorChange) {
        Update();
    }

    measuredUnitText_ = UnitText(&measured);
    displayUnitText_ = unitText.str() + L" " + DetectText(detectType).str();
    // An absolute decibel title reads "dB (unit / reference)", a relative one just "dB". The
    // reference is formatted here, after reference_ has taken its new value.
    if (scale_ == kScaleDecibel) {
        titleText_ = L"dB";
        if (!relativeDecibel_) {
            titleText_ += L" (";
            titleText_ += displayUnitText_;
            titleText_ += L" / ";
            titleText_ += FormatNumber(GetReference(), 3, true, true, true, false);
            titleText_ += L")";
        }
    } else {
        titleText_ = displayUnitText_;
    }
    SetFixedRange(0, params.fullScale);
}

// The counterpart for trends: always linear and never squared, whatever scaleKind, densityMode and
// relativeDecibel in the parameters say.
void Axe::ApplyTrendSettings(AxisMeasurement descriptor, AxisDisplayParams params)
{
    const k7700::Unit measured = descriptor.unit;
    k7700::Unit display = params.displayUnit.IsNone() ? measured : params.displayUnit;

    double factor = 1.0;
    double offset = 0.0;
    if (!k7700::unit_conversion(&measured, &display, factor, offset)) {
        display = measured;
        factor = 1.0;
        offset = 0.0;
    }

    // A complex overall value has no detection, so its factor stays 1 and, further down, its unit
    // text gets no detection suffix. Both places must use the same test.
    const bool complexOverall = descriptor.effectiveDataType == kDataTypeComplexSmax;
    const int detectType = DetectTypeOrDefault(params);
    const double det = complexOverall ? 1.0 : k7700::detect_type_factor(kRms, detectType);
    const double reference = display.GetScale();

    // Scale, phase and squaring are compared with the constants stored below, so a decibel, phase
    // or power axis reused for a trend is reset.
    const bool structural = measuredUnit_ != measured || displayUnit_ != display || scale_ != kScaleLinear ||
                            rangeMode_ != params.rangeMode || phase_ || square_ || scaleFactor_ != factor ||
                            scaleOffset_ != offset || reference_ != reference ||
                            decibelSpan_ != params.decibelSpan;
    const bool factorChange = unitFactor_ != det || densityFactor_ != 1.0;
    measuredUnit_ = measured;
    displayUnit_ = display;
    scale_ = kScaleLinear;
    rangeMode_ = params.rangeMode;
    phase_ = false;
    square_ = false;
    scaleFactor_ = factor;
    scaleOffset_ = offset;
    reference_ = reference;
    decibelSpan_ = params.decibelSpan;
    unitFactor_ = det;
    densityFactor_ = 1.0;

    // A relative decibel setting left by ApplyDisplaySettings is cleared here and forces a Reset,
    // even if the other settings match.
    if (relativeDecibel_) {
        relativeDecibel_ = false;
        Reset();
    } else if (structural) {
        Reset();
    } else if (factorChange) {
        Update();
    }

    measuredUnitText_ = UnitText(&measured);
    displayUnitText_ = UnitText(&display);
    if (!complexOverall)
        displayUnitText_ = displayUnitText_.str() + L" " + DetectText(detectType).str();
    titleText_ = displayUnitText_;
    SetFixedRange(0, params.fullScale);
}

// For values shown as measured: displayUnit and the detection types are ignored, and the measured
// unit serves as display unit with factor 1 and offset 0.
void Axe::ApplyPlainSettings(AxisMeasurement descriptor, AxisDisplayParams params)
{
    const k7700::Unit unit = descriptor.unit;
    const double reference = unit.GetScale();
    const bool structural = measuredUnit_ != unit || displayUnit_ != unit || scale_ != kScaleLinear ||
                            phase_ || square_ || scaleFactor_ != 1.0 || scaleOffset_ != 0.0 ||
                            rangeMode_ != params.rangeMode || decibelSpan_ != params.decibelSpan ||
                            reference_ != reference;
    const bool factorChange = unitFactor_ != 1.0;
    measuredUnit_ = unit;
    displayUnit_ = unit;
    scale_ = kScaleLinear;
    phase_ = false;
    square_ = false;
    scaleFactor_ = 1.0;
    scaleOffset_ = 0.0;
    rangeMode_ = params.rangeMode;
    decibelSpan_ = params.decibelSpan;
    reference_ = reference;
    unitFactor_ = 1.0;
    if (structural)
        Reset();
    else if (factorChange)
        Update();

    measuredUnitText_ = UnitText(&unit);
    displayUnitText_ = measuredUnitText_;
    titleText_ = measuredUnitText_;
    // Symmetric about zero, unlike the other two methods: a fullScale of 10 gives -10 to 10 here
    // and 0 to 10 there.
    SetFixedRange(-params.fullScale, params.fullScale);
}
