/*
 * Reads one sub-channel of a data buffer and turns its stored values into displayed ones. Init
 * picks the value array, works out the static offset, and lets the signal kind decide which units,
 * display mode and detection apply; from these it builds a unit transform and a display transform.
 * A read then adds the offset, applies the unit transform and last the display transform.
 * InitWithTexts runs Init first because the label and unit text depend on what it chose. The phase
 * range setting comes from one process-wide function pointer.
 */
#include "dsp/valuechannel.h"

#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "text/unittexts.h"

#include <array>
#include <atomic>
#include <cmath>

namespace
{

constexpr double kDegToRad = 0.017453292519943295;
constexpr int32_t kDecibels = 2;
// The size of the label table, and the bound a kind is checked against before it indexes that
// table.
constexpr int kKinds = 24;

std::atomic<PhaseRangeSource> g_phaseRange{nullptr};

// Kinds whose values have a display mode, a detection kind, no unit.
bool has_display_mode(int kind)
{
    return kind == 6 || kind == 20 || kind == 21;
}

bool has_detection(int kind)
{
    switch (kind) {
    case 6:
    case 7:
    case 11:
    case 12:
    case 20:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

bool has_no_unit(int kind)
{
    return kind == 0 || kind == 8 || kind == 17 || kind == 18 || kind == 19;
}

// The label of each signal kind (kind 1 is the demodulation's name or "Y").
constexpr std::array<const wchar_t*, kKinds> kLabels = {
    L"",   L"",   L"X",  L"Y",   L"A",   L"B",  L"A",   L"A",     L"A",    L"P",    L"S",    L"Re",
    L"Im", L"Re", L"Im", L"Min", L"Max", L"dB", L"Coh", L"Crest", L"Amin", L"Amax", L"Amin", L"Amax",
};

// A NaN fails each of these comparisons and so counts as unusable.
bool angle_usable(double a)
{
    return a == 0.0 || (a >= -360.0 && a <= 360.0);
}

} // namespace

void set_phase_range_source(PhaseRangeSource source)
{
    g_phaseRange.store(source);
}

int phase_range()
{
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // replaces the source in between.
    const PhaseRangeSource source = g_phaseRange.load();
    return source != nullptr ? source() : 0;
}

double channel_offset(int c, float t0, float t1, double a, double b)
{
    if (c == 0 || c == 1) {
        const double t = c == 0 ? t0 : t1;
        return k7700::is_undef(t) ? k7700::undef_value() : t;
    }
    if (c != 2 && c != 3)
        return 0.0;
    if (k7700::is_undef(t0) || k7700::is_undef(t1) || (a == 0.0 && b == 0.0))
        return k7700::undef_value();
    // Reached with at most one angle at 0, since a pair of zeros has already given the sentinel.
    if (!angle_usable(a) || !angle_usable(b))
        return 0.0;
    const double ra = a * kDegToRad;
    const double rb = b * kDegToRad;
    const double s = std::sin(ra - rb);
    // The sine is the divisor below. Sensors within 30° of parallel or opposite are refused
    // because they barely separate X from Y: angles 45 and 30 give sin 15° = 0.26, hence offset 0.
    // With 90 and 0 the sine is 1, and X comes out as -t0, Y as -t1.
    if (std::fabs(s) < 0.5)
        return 0.0;
    if (c == 2)
        return (std::cos(ra) * t1 - std::cos(rb) * t0) / s;
    return (std::sin(rb) * t0 - std::sin(ra) * t1) / s;
}

std::unique_ptr<Transform> make_unit_transform(const k7700::Unit* measured, const k7700::Unit* display)
{
    // An angle never goes through unit conversion, whatever the display unit. The setting is read
    // here, once, so a later change shows only after the next Init.
    if (measured != nullptr && measured->GetQuantityClass() == k7700::QUANTITY_ANGLE) {
        if (phase_range() == 1)
            return std::make_unique<TransformPhase>();
        return std::make_unique<TransformIdentity>();
    }
    double a = 1.0;
    double b = 0.0;
    if (measured != nullptr && display != nullptr && k7700::unit_conversion(measured, display, a, b))
        return std::make_unique<TransformLin1>(a, b);
    return std::make_unique<TransformIdentity>();
}

std::unique_ptr<Transform> make_display_transform(const k7700::Unit* display, const int32_t* displayMode,
                                                  const int32_t* detection)
{
    constexpr int kRms = 3;
    // Decibels win over detection: the detection factor is not applied to them. A value ten times
    // the reference reads 20 dB.
    if (displayMode != nullptr && *displayMode == kDecibels)
        return std::make_unique<TransformLog1>(20.0, display != nullptr ? display->GetScale() : 1.0);
    if (detection != nullptr) {
        const double f = k7700::detect_type_factor(kRms, *detection);
        if (f != 1.0)
            return std::make_unique<TransformLin1>(f, 0.0);
    }
    return std::make_unique<TransformIdentity>();
}

void ValueChannel::Init(const ValueChannelBuffer& buffer, int c, bool current, bool convert)
{
    Free();
    values_ = buffer.Values(c, current);
    offset_ = 0.0;
    if (current) {
        float t0 = 0.0f;
        float t1 = 0.0f;
        buffer.ChannelOffsets(t0, t1);
        double a = 0.0;
        double b = 0.0;
        // Only the X and Y components need the sensor angles.
        if (c == 2 || c == 3)
            buffer.SensorAngles(a, b);
        offset_ = channel_offset(c, t0, t1, a, b);
    }
    // The kind selects what is kept below: a null display mode or detection makes the later steps
    // skip it.
    kind_ = buffer.Kind(c);
    displayMode_ = has_display_mode(kind_) ? buffer.DisplayMode() : nullptr;
    detection_ = has_detection(kind_) ? buffer.Detection() : nullptr;
    if (has_no_unit(kind_)) {
        measuredUnit_ = displayUnit_ = nullptr;
    } else if (kind_ == 9) {
        measuredUnit_ = displayUnit_ = &k7700::units::degree;
    } else if (kind_ == 10) {
        measuredUnit_ = displayUnit_ = &k7700::units::Hz;
    } else {
        measuredUnit_ = buffer.TypeUnit();
        displayUnit_ = buffer.DisplayUnit() != nullptr ? buffer.DisplayUnit() : measuredUnit_;
    }
    // Stored form: mode and detection are cleared too, so that the unit text describes the values
    // as stored and not as displayed.
    if (!convert) {
        displayUnit_ = measuredUnit_;
        displayMode_ = nullptr;
        detection_ = nullptr;
        unit_ = std::make_unique<TransformIdentity>();
        display_ = std::make_unique<TransformIdentity>();
        return;
    }
    unit_ = make_unit_transform(measuredUnit_, displayUnit_);
    display_ = make_display_transform(displayUnit_, displayMode_, detection_);
}

void ValueChannel::InitWithTexts(const ValueChannelBuffer& buffer, int c, bool current, bool convert)
{
    // Must come first, as Init empties both texts through Free.
    Init(buffer, c, current, convert);
    if (kind_ == 1) {
        const std::wstring name = buffer.DemodulationName();
        label_ = name.empty() ? CString(L"Y") : CString(name);
    } else if (kind_ >= 0 && kind_ < kKinds) {
        // A kind outside the table leaves the label empty.
        label_ = kLabels[static_cast<size_t>(kind_)];
    }
    if (displayUnit_ != nullptr)
        UnitWithReferenceText(unitText_, displayUnit_, detection_, displayMode_, false, false, true, nullptr);
}

double ValueChannel::RawValueAt(int i) const
{
    // The caller keeps i within the record; only a missing array is caught here.
    if (values_ == nullptr)
        return k7700::undef_value();
    const double v = values_[i];
    // An absent value or offset leaves no value rather than a sum near the sentinel.
    if (k7700::is_undef(v) || k7700::is_undef(offset_))
        return k7700::undef_value();
    return v + offset_;
}

// Drops the transforms and texts only. Without transforms, Unit and Display hand a value through
// unchanged.
void ValueChannel::Free()
{
    unit_.reset();
    display_.reset();
    label_.Empty();
    unitText_.Empty();
}
