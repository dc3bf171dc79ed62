/*
 * Builds and edits the list of display settings for one measurement graph, working on a copy of
 * the buffer's options. Init takes that copy along with the graph's cursor, axis and band data,
 * and BuildRows turns the measurement type into rows, so Init has to run first. FieldOf and
 * ChoicesOf tie a row's id to its field and to the bytes a choice stores there. A picked entry
 * goes through ApplyChoice, a typed one through SetTextValue, which converts the displayed number
 * back to a stored value or an index. The scale helpers depend on two pointers, to the detection
 * and the Y axis kind in force, which AddScaleRows sets while the rows are built.
 */
#include "ui/dialogs/graphpropertiesdlg.h"

#include "graphs/gui/graph.h"

#include "core/base/helpers.h"
#include "core/base/numeric.h"
#include "core/base/unitconv.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphaxisparams.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/frespdisplay.h"
#include "model/celltype/datacelltype.h"
#include "model/project/measpoint.h"
#include "text/counttexts.h"
#include "text/enumtexts.h"
#include "text/fixedformat.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"
#include "text/settingstexts.h"
#include "text/unittexts.h"
#include "text/valuetexts.h"
#include "ui/dialogs/msgdlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ios>

namespace
{

namespace G = lang::GraphPropertiesDlg;

// The leading decimal number of a typed text; a text without one reads as 0.
double leading_number(const CString& text)
{
    // ParseDouble reports unreadable text by throwing; catching it here lets SetTextValue work
    // with a plain number. The resulting 0 still has consequences there: a linear scale falls back
    // to kind 0, and a decibel range is refused.
    try {
        return ParseDouble(text.str());
    } catch (const std::ios_base::failure&) {
        return 0.0;
    }
}

// The nearest integer, halves away from zero, saturated to the int range.
int nearest_index(double value)
{
    // Infinities and NaN are settled before rounding. NaN compares false with 0, so it ends as
    // INT32_MIN.
    if (!std::isfinite(value))
        return value > 0 ? INT32_MAX : INT32_MIN;
    const double r = std::round(value);
    // The comparison is done in double before the cast, because converting a double outside the
    // int range is undefined. An index of 3e9 becomes INT32_MAX, which the cursor rows then clamp
    // to the data.
    if (r >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (r <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int>(r);
}

// An X value back to its index through the axis's value transform.
double axis_index_of(const Axe& axis, double value)
{
    // Without a transform the value itself is taken as the index. The result can be fractional, so
    // callers round it with nearest_index.
    const Transform* t = axis.valueTransform();
    return t ? t->ApplyInverse(value) : value;
}

CString label_with_unit(const std::wstring& label, const CString& unit)
{
    CString s;
    s.Format(L"%s [%s]", label.c_str(), unit.GetString());
    return s;
}

// A decibel value with 3 significant digits, trailing zeros trimmed.
CString DbText(double db)
{
    return FormatNumber(db, 3, true, false, false, false);
}

// Produces the raw bytes that ChoiceValueText compares with a field, so T has to be trivially
// copyable and match the field's type. A double of 60.0 gives eight bytes and cannot match a
// four-byte field.
template <typename T> std::vector<uint8_t> bytes_of(T value)
{
    std::vector<uint8_t> b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// The period-marker flags: speed, FTF, BSF2, BPFO, BPFI; the sixth switch
// is the synchronous table.
constexpr int kSynchTableSwitch = 5;

// BuildRows asks this in its default branch, after its own cases, so a type named in neither place
// gets no rows.
bool is_spectrum_type(int32_t t)
{
    return t == k7700::DT_SPEC || t == k7700::DT_DEMOD_SPEC || t == k7700::DT_ORDER_SPECTRUM ||
           t == k7700::DT_ZOKT_SPEC || t == k7700::DT_ZOKT_DEMOD_SPEC || t == k7700::DT_VFD_BEARING_SPEC;
}

} // namespace

// ------------------------------------------------------------------- opening

void GraphPropertiesDlg::Init(k7700::DataBuffer* buffer, const GraphPropertiesInput& in)
{
    // Static because scaleUnit_ keeps its address after Init has returned.
    static constexpr k7700::Unit kPercent{k7700::UNIT_PERCENT, k7700::kNoPrefix};
    scaleYAxisKind_ = nullptr;
    scaleDetection_ = nullptr;
    buffer_ = buffer;
    // A current type on the buffer takes precedence over the parameters stored with its item. The
    // pointer refers into the buffer, so the buffer has to outlive the dialog's use of it.
    descriptor_ = buffer ? (buffer->currentType ? buffer->currentType : &buffer->item.typeParam) : nullptr;
    channel_ = 0;
    storedType_ = effectiveType_ = 0;
    xScaleUnit_ = scaleUnit_ = nullptr;
    if (descriptor_) {
        descriptor_->GetChannelByIndex(0, channel_);
        storedType_ = descriptor_->dataType;
        effectiveType_ = descriptor_->GetEffectiveType();
        // A density has two scales in different units: the X limits are in the unit of the
        // measured value, the Y scale in percent. For the other types xScaleUnit_ stays null, so
        // ScaleLabel adds no unit to an X row.
        if (storedType_ == k7700::DT_DENSITY) {
            xScaleUnit_ = descriptor_->GetUnit();
            scaleUnit_ = &kPercent;
        } else {
            scaleUnit_ = descriptor_->GetUnit();
        }
    }

    trendDisplay_ = in.trendDisplay;
    maximumAllowed_ = in.maximumAllowed;
    statisticsAllowed_ = in.statisticsAllowed;
    runup_ = in.runup;

    if (buffer) {
        // The rows edit this copy, so the buffer's own options stay as they were while the dialog
        // changes values.
        params_ = buffer->item.options;
        revolutionSteps_ = buffer->GetDefaultBand();
    }

    cursorIndex_ = in.cursorIndex;
    dataFirst_ = in.dataFirst;
    dataLast_ = in.dataLast;
    deltaCount_ = std::max(in.deltaCount, 0);
    dataSpan_ = in.dataSpan;
    xUnitText_ = in.xUnitText;
    xAxis_ = in.xAxis;
    bandCentres_ = in.bandCentres;
    // Forcing the count to 0 for a null array lets later code test the count alone before it
    // indexes the array.
    bandCentreCount_ = in.bandCentres ? in.bandCentreCount : 0;
    bandLabels_ = in.bandLabels;
    bandLabelCount_ = in.bandLabels ? in.bandLabelCount : 0;
    secondCursorIndex_ = in.secondCursorIndex;
    secondDataFirst_ = in.secondDataFirst;
    secondDataLast_ = in.secondDataLast;
    secondXUnitText_ = in.secondXUnitText;
    secondXAxis_ = in.secondXAxis;

    // Kind 0 is the maximum scale, which ChoicesOf leaves out when it is not allowed. Moving it to
    // 1, automatic, keeps the stored kind among the offered ones. This has to follow the copying
    // of the options above.
    if (!maximumAllowed_ && params_.enum21 == 0)
        params_.enum21 = 1;

    rangeResetPending_ = in.rangeResetPending;
    // With a range reset pending, the cursor is not marked for writing back until the user types a
    // position, which sets the mark in SetTextValue.
    cursorWriteBack_ = !in.rangeResetPending;
}

// The centres must be in ascending order for the binary search. With centres 10, 20 and 40, a
// value of 29 is 9 from 20 and 11 from 40 and gives index 1; 5 gives 0 and 100 gives 2. An empty
// or null list gives -1.
int GraphPropertiesDlg::FindNearestIndex(const double* centres, int count, double value)
{
    if (centres == nullptr || count <= 0)
        return -1;
    const double* end = centres + count;
    const double* upper = std::lower_bound(centres, end, value);
    if (upper == centres)
        return 0;
    if (upper == end)
        return count - 1;
    const double* lower = upper - 1;
    // Between two centres the nearer one, the lower one on a tie.
    return static_cast<int>((value - *lower <= *upper - value ? lower : upper) - centres);
}

// ------------------------------------------------------------------ helpers

CString GraphPropertiesDlg::IndexText(const Axe& axis, double index) const
{
    return FormatFixed4(CGraph::AxisValue(axis, index));
}

bool GraphPropertiesDlg::IsDensity() const
{
    return storedType_ == k7700::DT_DENSITY;
}

bool GraphPropertiesDlg::IsZoom() const
{
    return descriptor_ && descriptor_->IsZoomed();
}

// A field of 0, or no field at all, asks the global settings for their default detection. The
// codes are those stored by the detection row: 1 for 0-P, 2 for P-P and 3 for RMS.
int32_t GraphPropertiesDlg::ShownDetection() const
{
    const int32_t field = scaleDetection_ ? *scaleDetection_ : 0;
    return GlobalSettings().graphProperties.GetValueType(field);
}

// Judges by the bearing of the measurement's first channel. A missing bearing and one of kind 2
// both count as having no fault frequencies, which makes the fault rows unselectable unless their
// switch is already on.
bool GraphPropertiesDlg::BearingHasFaults() const
{
    const k7700::Bearing* bearing = GlobalInstrument().GetChannelBearing(channel_);
    return bearing != nullptr && bearing->GetDefinedKind() != 2;
}

// Converts a typed X value to a data index: by nearest band centre for an octave spectrum,
// otherwise through the axis. False means there is no axis and `index` is untouched. The result is
// not limited to the data range here.
bool GraphPropertiesDlg::TypedIndex(double number, int& index) const
{
    if (IsOctave()) {
        index = FindNearestIndex(bandCentres_, bandCentreCount_, number);
        return true;
    }
    if (xAxis_) {
        index = nearest_index(axis_index_of(*xAxis_, number));
        return true;
    }
    return false;
}

// The inverse of FormatScaleValue. In decibels the number is a level over the unit's reference:
// with a reference of 1, 20 dB becomes 10^(20/20) = 10. Otherwise the number is converted from the
// shown detection to code 3, RMS, in which the limit is stored. Because the decibel branch returns
// first, neither `keepSign` nor the detection affects it.
double GraphPropertiesDlg::ParseScaleValue(const CString& text, bool keepSign) const
{
    const double number = leading_number(text);
    if (scaleYAxisKind_ && *scaleYAxisKind_ == 2) {
        const double reference = scaleUnit_ ? scaleUnit_->GetScale() : 1.0;
        return std::pow(10.0, number / 20.0) * reference;
    }
    double value = keepSign ? number : std::fabs(number);
    if (scaleDetection_)
        value *= k7700::detect_type_factor(ShownDetection(), 3);
    return value;
}

// Turns a stored limit into what the user sees, with the branches in the same order as in
// ParseScaleValue so that the two stay inverse. A stored 10 over a reference of 1 shows as 20 dB.
// Zero and negative values have no logarithm and show as 0.
CString GraphPropertiesDlg::FormatScaleValue(double value) const
{
    if (scaleYAxisKind_ && *scaleYAxisKind_ == 2) {
        const double reference = scaleUnit_ ? scaleUnit_->GetScale() : 1.0;
        return DbText(value > 0.0 ? 20.0 * std::log10(value / reference) : 0.0);
    }
    if (scaleDetection_)
        value *= k7700::detect_type_factor(3, ShownDetection());
    return FormatNumberDefault(value);
}

CString GraphPropertiesDlg::ScaleLabel(int id) const
{
    CString label = id == kRowXScaleMin   ? CString(G::XScaleMinimum())
                    : id == kRowXScaleMax ? CString(G::XScaleMaximum())
                                          : CString(G::Scale());
    // Only the two X rows of a density take the X unit. Detection and Y axis kind are copied to
    // locals because the unit text takes them by pointer, with null standing for a row that has no
    // such setting.
    const k7700::Unit* unit = id == kRowScale ? scaleUnit_ : xScaleUnit_;
    if (!unit || !descriptor_)
        return label;
    int32_t detection = 0;
    if (scaleDetection_)
        detection = ShownDetection();
    int32_t yKind = scaleYAxisKind_ ? static_cast<int32_t>(*scaleYAxisKind_) : 0;
    const bool cepstrum = descriptor_->IsCepstrum();
    const CString unitText = UnitWithReferenceText(
        unit, scaleDetection_ ? &detection : nullptr, scaleYAxisKind_ ? &yKind : nullptr,
        descriptor_->IsEnvelopeDetection(), cepstrum, !cepstrum, nullptr);
    if (!unitText.IsEmpty())
        label += L" [" + unitText.str() + L"]";
    return label;
}

CString GraphPropertiesDlg::AxisScaleLabel() const
{
    CString label(G::Scale());
    const CString& unit = ownAxis_.titleText();
    if (!unit.IsEmpty())
        label += L" [" + unit.str() + L"]";
    return label;
}

// Kind 2 is the user's own limit and shows the number; the other kinds show their word, and
// `value` is ignored. AxisScaleText follows the same rule for the spectrum row.
CString GraphPropertiesDlg::ScaleRowText(uint32_t kind, double value) const
{
    if (kind == 2)
        return FormatScaleValue(value);
    const int32_t k = static_cast<int32_t>(kind);
    return ScaleText(&k);
}

// Here the limit is converted by the transform of the dialog's own axis instead of by the
// detection and decibel rules, so SetupOwnAxis must have run for the current options.
CString GraphPropertiesDlg::AxisScaleText(uint32_t kind, double value) const
{
    if (kind == 2) {
        const Transform* t = ownAxis_.valueTransform();
        return FormatNumberDefault(t ? t->ApplyForward(value) : value);
    }
    const int32_t k = static_cast<int32_t>(kind);
    return ScaleText(&k);
}

// Configures the axis that the spectrum's scale row uses for its title, its number and the parsing
// of typed limits. It has to run again whenever the options change, and it needs a descriptor.
// View 1 of a single spectrum, its time view, takes the plain settings.
void GraphPropertiesDlg::SetupOwnAxis()
{
    k7700::MeasParams shown;
    k7700::ApplyOptionsToParams(params_, shown);
    const AxisMeasurement measurement = AxisMeasurementOf(*descriptor_);
    const AxisDisplayParams display = AxisDisplayParamsOf(shown);
    if (!trendDisplay_ && params_.enum97 == 1)
        ownAxis_.ApplyPlainSettings(measurement, display);
    else
        ownAxis_.ApplyDisplaySettings(measurement, display);
}

// ------------------------------------------------------------- row fields

GraphPropertiesDlg::Field GraphPropertiesDlg::FieldOf(int id)
{
    // Each field is returned with its own size, since the fields differ in width: a bool switch
    // takes one byte, a decibel range eight. ChoicesOf builds its values to that size and
    // ChoiceValueText requires it to match.
    auto f = [](auto& field) { return Field{&field, static_cast<int>(sizeof(field))}; };
    k7700::MeasOptions& o = params_;
    switch (id) {
    case kRowFrespView:
        return f(o.int5);
    case kRowOrbitView:
        return f(o.int9);
    case kRowBandView:
        return f(o.int13);
    case kRowFilteredOrbitView:
        return f(o.enum117);
    case kRowPhaseShiftView:
        return f(o.enum109);
    case kRowSpectrumTrendView:
        return f(o.int17);
    case kRowSpectrumView:
        return f(o.enum97);
    case kRowTimeView:
        return f(o.enum113);
    case kRowScale:
    case kRowAxisScale:
        return f(o.enum21);
    case kRowAxisX:
        return f(o.enum41);
    case kRowAxisY:
        return f(o.enum45);
    case kRowAxisZ:
        return f(o.int50);
    case kRowOrderZ:
        return f(o.int73);
    case kRowRangeDb:
        return f(o.real54);
    case kRowOrdersTable:
        return f(o.flag62);
    case kRowPrimaryCursor:
        return f(o.byte63);
    case kRowSpectrumCursor:
        return f(o.mode64);
    case kRowCursorKind:
        return f(o.mode68);
    case kRowBearingFaults:
        return f(o.flag72);
    case kRowDetect:
        return f(o.detectType);
    case kRowPeaksList:
        return f(o.flag81);
    case kRowSynchTable:
        return f(o.switches91[kSynchTableSwitch]);
    case kRowStatisticsTable:
        return f(o.flag82);
    case kRowSpeedPeriod:
    case kRowFtfPeriod:
    case kRowBsf2Period:
    case kRowBpfoPeriod:
    case kRowBpfiPeriod:
        // The subtraction works because the five period ids are consecutive and in the order of
        // the switches: the speed row gives element 0 and the FTF row element 1. Renumbering one
        // id would make it edit another marker.
        return f(o.switches91[id - kRowSpeedPeriod]);
    case kRowDisplay:
        return f(o.enum101);
    case kRowGraphLines:
        return f(o.enum105);
    case kRowFrfGraphLines:
        return f(o.enum200);
    case kRowFftOutput:
        return f(o.binaryChoice);
    case kRowGraphUnit:
        return f(o.unit136);
    case kRowXScaleMin:
        return f(o.enum172);
    case kRowXScaleMax:
        return f(o.enum176);
    case kRowFrfFormat:
        return f(o.enum196);
    case kRowTimeAxisUnit:
        return f(o.enum204);
    default:
        // The extra table row at the end has an id past the last entry, so it gets an empty field
        // instead of an out-of-range element.
        if (id >= kRowTable && static_cast<size_t>(id - kRowTable) < o.values208.size())
            return f(o.values208[static_cast<size_t>(id - kRowTable)]);
        return {};
    }
}

std::vector<GraphPropertiesDlg::Choice> GraphPropertiesDlg::ChoicesOf(int id)
{
    std::vector<Choice> out;
    const Field field = FieldOf(id);
    // Choices whose value is their position in the list, stored in the
    // field's width.
    auto value_bytes = [&](int64_t v) {
        // Copies the low bytes of the 64-bit value, which relies on little-endian storage. For a
        // four-byte field, 2 becomes 02 00 00 00.
        std::vector<uint8_t> b(static_cast<size_t>(field.size));
        std::memcpy(b.data(), &v, std::min<size_t>(b.size(), sizeof(v)));
        return b;
    };
    auto add = [&](const CString& text, int64_t value, bool selectable = true) {
        out.push_back(Choice{text, value_bytes(value), selectable});
    };
    // The words of the enumeration formatters, value v at list position v.
    auto enumerated = [&](CString (*text)(const int32_t*), int32_t count) {
        for (int32_t v = 0; v < count; ++v)
            add(text(&v), v);
    };
    auto on_off = [&] {
        add(CString(lang::Common::on()), 1);
        add(CString(lang::Common::off()), 0);
    };
    // The user entry has no bytes, which marks it as one to be typed: FillChoices gives it a
    // different row kind, and the number arrives through SetTextValue, which sets kind 2 itself.
    auto scale = [&] {
        const int32_t max = 0, automatic = 1, user = 2;
        if (maximumAllowed_)
            add(ScaleText(&max), 0);
        add(ScaleText(&automatic), 1);
        out.push_back(Choice{ScaleText(&user), {}, true});
    };
    switch (id) {
    case kRowFrespView:
        // The last two views stay listed but cannot be picked in a trend, so a stored 6 or 7 still
        // finds its text.
        for (int32_t v = 0; v < 8; ++v)
            add(FrespViewText(&v), v, !(trendDisplay_ && v >= 6));
        break;
    case kRowOrbitView:
        for (int32_t v = 0; v < 3; ++v)
            add(OrbitViewText(static_cast<int32_t>(effectiveType_), &v), v);
        break;
    case kRowBandView: {
        // When the measurement has exactly one value, view 0 is left out and the list begins at 1.
        // The stored values stay the same, since each entry carries its own number and not its
        // place in the list.
        const bool single = !(descriptor_ && descriptor_->GetValueCount() == 1);
        for (int32_t v = single ? 0 : 1; v < 6; ++v)
            add(ApsViewText(&v), v);
        break;
    }
    case kRowFilteredOrbitView:
        enumerated(OrbitOrOrdersViewText, 2);
        break;
    case kRowPhaseShiftView:
        enumerated(PhaseShiftViewText, 2);
        break;
    case kRowSpectrumTrendView:
        enumerated(SpecViewText, 4);
        break;
    case kRowSpectrumView: {
        // A zoom or order spectrum has no time view, unless it shows one.
        const bool noTime = IsZoom() || (descriptor_ && descriptor_->IsOrderSpectrum());
        // The time view is kept in the list while it is the current one, because otherwise
        // ChoiceValueText would find no entry for the stored 1.
        for (int32_t v = 0; v < 3; ++v)
            if (v != 1 || !noTime || (!trendDisplay_ && params_.enum97 == 1))
                add(SpecViewShortText(&v), v);
        break;
    }
    case kRowTimeView:
        enumerated(TimeViewText, 2);
        break;
    case kRowScale:
    case kRowAxisScale:
    case kRowXScaleMin:
    case kRowXScaleMax:
        scale();
        break;
    case kRowAxisX:
        // The leading :: is needed: the dialog has a member of the same name, which would hide the
        // free function.
        enumerated(::AxisScaleText, 2); // lin, log
        break;
    case kRowAxisY:
        enumerated(::AxisScaleText, 3); // and dB
        break;
    case kRowAxisZ:
        enumerated(AxisZText, 3);
        break;
    case kRowOrderZ:
        enumerated(OrderZText, 2);
        break;
    case kRowRangeDb:
        // The listed ranges are stored as doubles and compared bit for bit, so a typed range such
        // as 70 matches none of them. AddRangeRow therefore formats the stored number directly.
        for (double db : {120.0, 100.0, 80.0, 60.0, 40.0, 20.0})
            out.push_back(Choice{DbText(db), bytes_of(db), true});
        out.push_back(Choice{CString(lang::MeasDlg::user()), {}, true});
        break;
    case kRowPrimaryCursor:
        // The names of the cursor choices depend on the view in force, so this list has to be made
        // again after a change of view. A type other than these two gets an empty list.
        if (storedType_ == k7700::DT_FRESP) {
            for (uint8_t v = 0; v < 3; ++v)
                add(CursorComponentText(params_.int5, &v), v);
        } else if (storedType_ == k7700::DT_ORBIT) {
            for (uint8_t v = 0; v < 2; ++v)
                add(CursorNameText(params_.int9, &v), v);
        }
        break;
    case kRowSpectrumCursor:
        // A zoomed spectrum loses the last cursor, mode 3, which is the one that reserves room for
        // the delta distance in AddSpectrumRows.
        enumerated(GraphCursorText, IsZoom() ? 3 : 4);
        break;
    case kRowCursorKind:
        enumerated(TimeCursorText, storedType_ != k7700::DT_ZOKT_TIME ? 3 : 2);
        break;
    case kRowDetect:
        // The menu order differs from the stored codes, so each entry names its code explicitly.
        add(CString(lang::MeasDlg::DetectRMS()), 3);
        add(CString(lang::MeasDlg::Detect0P()), 1);
        add(CString(lang::MeasDlg::DetectPP()), 2);
        break;
    case kRowOrdersTable:
    case kRowBearingFaults:
    case kRowPeaksList:
    case kRowSynchTable:
    case kRowStatisticsTable:
    case kRowSpeedPeriod:
    case kRowFtfPeriod:
    case kRowBsf2Period:
    case kRowBpfoPeriod:
    case kRowBpfiPeriod:
    case kRowOrder:
        on_off();
        break;
    case kRowDisplay:
        enumerated(DisplayModeText, 2);
        break;
    case kRowGraphLines:
        enumerated(GraphLinesText, 2);
        break;
    case kRowFrfGraphLines:
        enumerated(GraphLinesText3, 3);
        break;
    case kRowFftOutput:
        // An order spectrum has no spectral densities.
        enumerated(SpectrumScaleText, descriptor_ && descriptor_->IsOrderSpectrum() ? 2 : 5);
        break;
    case kRowGraphUnit: {
        const k7700::Unit same{k7700::UNIT_NONE, k7700::kNoPrefix};
        out.push_back(Choice{UnitOrSameText(&same), bytes_of(same), true});
        const k7700::Unit* measured = descriptor_ ? descriptor_->GetUnit() : nullptr;
        const bool related = effectiveType_ == k7700::DT_SPEC || effectiveType_ == k7700::DT_ORDER_SPECTRUM;
        const int32_t system = GlobalSettings().unitsType;
        namespace u = k7700::units;
        // The array order is the menu order. A unit is offered when it belongs to the chosen unit
        // system and can be converted from the measured one; spectra and order spectra pass flags
        // that affect that test. Without a measured unit only the first entry, the measurement's
        // own unit, remains.
        for (const k7700::Unit& c : {u::RPM, u::Hz, u::CPM, u::CPS,     u::gAcc, u::m_s2, u::mm_s, u::m_s,
                                     u::ips, u::um, u::mm,  u::mil,     u::degC, u::degF, u::K,    u::N,
                                     u::Pa,  u::W,  u::T,   u::percent, u::mA,   u::A,    u::mV,   u::V}) {
            if (c.IsInSystem(system) && measured && k7700::units_convertible(measured, &c, related, related))
                out.push_back(Choice{UnitText(&c), bytes_of(c), true});
        }
        break;
    }
    case kRowTimeAxisUnit:
        enumerated(XAxisUnitText, 2);
        break;
    case kRowFrfFormat: {
        const k7700::FrespDisplaySettings units = k7700::fresp_display_settings(GlobalSettings());
        for (int32_t v = 0; v <= 6; ++v) {
            std::pair<k7700::Unit, k7700::Unit> pair;
            k7700::frf_unit_pair(pair, v, k7700::Unit(), k7700::Unit(), units);
            add(FrfFormatText(&v, pair.first, pair.second), v);
        }
        break;
    }
    default:
        if (id >= kRowTable) {
            // Also on the extra row, where it stores nothing.
            out.push_back(Choice{CString(lang::Common::off()), bytes_of(int32_t{-1}), true});
            out.push_back(Choice{CString(G::ScaleFix()), {}, true});
        }
        break;
    }
    return out;
}

CString GraphPropertiesDlg::ChoiceValueText(int id)
{
    const Field field = FieldOf(id);
    if (field.ptr) {
        // The current text is found by comparing bytes, not by list position, and the first match
        // wins. Entries without bytes are passed over, so a typed value is not recognised here and
        // its row has to format it separately.
        for (const Choice& c : ChoicesOf(id))
            if (!c.bytes.empty() && static_cast<int>(c.bytes.size()) == field.size &&
                std::memcmp(c.bytes.data(), field.ptr, c.bytes.size()) == 0)
                return c.text;
    }
    // A detection left to the instrument shows the detection it stands for.
    if (id == kRowDetect && params_.detectType == 0) {
        const int32_t shown = GlobalSettings().graphProperties.GetValueType(0);
        return ValueTypeText(&shown);
    }
    return UnknownValueText();
}

void GraphPropertiesDlg::AddChoiceRow(int id, const CString& label, bool selectable, const CString& corner)
{
    const Field field = FieldOf(id);
    AddRow(label, ChoiceValueText(id), id, field.ptr, field.ptr, field.size, CString(), CString(), 0,
           selectable ? 1 : 0, corner);
}

// -------------------------------------------------------------- row builders

void GraphPropertiesDlg::AddScaleRows(bool onlyInTrend, int32_t* detection, uint32_t* yAxisKind, bool second)
{
    // Both pointers are set before the early return, so typed numbers and labels follow the
    // settings of the current type even when no row is added. They point into params_, so they see
    // later changes to the detection or Y axis kind without being set again.
    scaleDetection_ = detection;
    scaleYAxisKind_ = yAxisKind;
    // Outside a trend such a scale has nothing to act on, so callers that pass `onlyInTrend` need
    // no test of their own.
    if (onlyInTrend && !trendDisplay_)
        return;
    if (!second) {
        AddRow(ScaleLabel(kRowScale), ScaleRowText(params_.enum21, params_.real25), kRowScale,
               &params_.enum21, &params_.enum21, 4);
        return;
    }
    AddRow(ScaleLabel(kRowXScaleMin), ScaleRowText(params_.enum172, params_.real180), kRowXScaleMin,
           &params_.enum172, &params_.enum172, 4);
    AddRow(ScaleLabel(kRowXScaleMax), ScaleRowText(params_.enum176, params_.real188), kRowXScaleMax,
           &params_.enum176, &params_.enum176, 4);
}

void GraphPropertiesDlg::AddAxisScaleRow()
{
    AddRow(AxisScaleLabel(), AxisScaleText(params_.enum21, params_.real25), kRowAxisScale, &params_.enum21,
           &params_.enum21, 4);
}

void GraphPropertiesDlg::AddDetectTypeRow()
{
    AddChoiceRow(kRowDetect, CString(lang::MeasDlg::Detect()));
}

// While the graph unit is the measurement's own (unit id 0), the row's
// corner names that unit.
void GraphPropertiesDlg::AddGraphUnitRow()
{
    AddChoiceRow(kRowGraphUnit, CString(G::GraphUnit()), true,
                 params_.unit136.id == k7700::UNIT_NONE && descriptor_ ? UnitText(descriptor_->GetUnit())
                                                                       : CString());
}

void GraphPropertiesDlg::AddDisplayRow()
{
    if (!trendDisplay_)
        AddChoiceRow(kRowDisplay, CString(G::Display()));
}

void GraphPropertiesDlg::AddCursorPositionRow()
{
    const std::wstring label = G::CursorPosition();
    if (bandLabelCount_ > 0) {
        // An index outside the labels shows the first label without changing cursorIndex_. With
        // neither labels nor an axis no row is added.
        const int i = cursorIndex_ >= 0 && cursorIndex_ < bandLabelCount_ ? cursorIndex_ : 0;
        AddRow(label_with_unit(label, xUnitText_), bandLabels_[i], kRowCursor, &cursorIndex_, &cursorIndex_,
               4);
    } else if (xAxis_) {
        AddRow(label_with_unit(label, xUnitText_), IndexText(*xAxis_, cursorIndex_), kRowCursor,
               &cursorIndex_, &cursorIndex_, 4);
    }
}

void GraphPropertiesDlg::AddSecondCursorPositionRow()
{
    if (secondXAxis_)
        AddRow(label_with_unit(G::CursorPosition(), secondXUnitText_),
               IndexText(*secondXAxis_, secondCursorIndex_), kRowSecondCursor, &secondCursorIndex_,
               &secondCursorIndex_, 4);
}

void GraphPropertiesDlg::AddDeltaXRow(bool selectable)
{
    if (!xAxis_)
        return;
    // The distance is kept as a count of samples and shown in axis units, using the step between
    // indices 0 and 1 for the whole axis. A count of 40 at a step of 0.5 shows 20. SetTextValue
    // divides by the same step.
    const double step = CGraph::AxisValue(*xAxis_, 1.0) - CGraph::AxisValue(*xAxis_, 0.0);
    AddRow(label_with_unit(lang::Graph::DeltaX(), xUnitText_), FormatFixed4(deltaCount_ * step), kRowDeltaX,
           &deltaCount_, &deltaCount_, 4, CString(), CString(), 0, selectable ? 1 : 0);
}

void GraphPropertiesDlg::AddStatisticsTableRow()
{
    static constexpr int32_t kTypes[] = {k7700::DT_WIDEBAND, k7700::DT_SPEED, k7700::DT_DEMOD_WIDEBAND,
                                         k7700::DT_DC,       k7700::DT_SMAX,  k7700::DT_VFD_BEARING};
    // The row belongs to trends of these single-valued types. It tests the stored type, not the
    // effective one that BuildRows switches on, and it stays visible but unselectable when
    // statistics are not allowed.
    if (trendDisplay_ && std::find(std::begin(kTypes), std::end(kTypes), storedType_) != std::end(kTypes))
        AddChoiceRow(kRowStatisticsTable, CString(G::StatisticsTable()), statisticsAllowed_ != 0);
}

void GraphPropertiesDlg::AddPeriodRows(bool speed, bool bearing)
{
    if (speed)
        AddChoiceRow(kRowSpeedPeriod, CString(G::SpeedPeriod()));
    if (!bearing)
        return;
    const bool faults = BearingHasFaults();
    using TextFn = const std::wstring& (*)();
    const TextFn labels[] = {&G::FTFPeriod, &G::BSF2Period, &G::BPFOPeriod, &G::BPFIPeriod};
    for (int i = 0; i < 4; ++i) {
        const int id = kRowFtfPeriod + i;
        // A marker that is already on stays selectable even if the bearing has no faults;
        // otherwise the user could not turn it off after the bearing was changed. The ids run from
        // the FTF row in the order of `labels`.
        AddChoiceRow(id, CString(labels[i]()), faults || params_.switches91[id - kRowSpeedPeriod]);
    }
}

void GraphPropertiesDlg::PrepareDeltaCursor(bool deltaInUse, bool deltaKind)
{
    // A delta cursor needs a distance of at least one sample, so an unset one starts from the
    // default band that Init took from the buffer.
    if (deltaInUse && deltaCount_ < 1)
        deltaCount_ = revolutionSteps_;
    // In the delta kind the second cursor lies deltaCount_ samples above the first, so the first
    // has to stop that much earlier. With a last index of 1023 and a distance of 100, a cursor at
    // 1000 moves to 923. This must happen before the position row is built, because that row shows
    // the index.
    const int highest = dataLast_ - (deltaKind ? deltaCount_ : 0);
    if (cursorIndex_ > highest)
        cursorIndex_ = highest;
}

void GraphPropertiesDlg::AddTimeRows(bool withView)
{
    // Modes 1 and 2 both use the distance, so both make the delta row selectable; only mode 2 also
    // reserves room for it at the end of the data.
    const bool delta = params_.mode68 == 1 || params_.mode68 == 2;
    PrepareDeltaCursor(delta, params_.mode68 == 2);
    AddCursorPositionRow();
    AddDeltaXRow(delta);
    AddScaleRows(false, nullptr, nullptr, false);
    AddChoiceRow(kRowCursorKind, CString(G::CursorType()));
    if (withView)
        AddChoiceRow(kRowTimeView, CString(G::View()));
    AddChoiceRow(kRowTimeAxisUnit, CString(G::TimeAxisUnit()));
}

void GraphPropertiesDlg::AddApsRows(bool withDetection)
{
    // View 0 is replaced before any row reads it, so these types always show one of the views from
    // 1 upwards.
    if (params_.int13 == 0)
        params_.int13 = 1;
    if (trendDisplay_) {
        AddScaleRows(true, nullptr, nullptr, false);
        AddChoiceRow(kRowBandView, CString(G::View()));
    } else if (runup_) {
        AddDisplayRow();
        // The scale and view concern display mode 1 alone; in mode 0 the display row is the only
        // way to bring them back.
        if (params_.enum101 == 1) {
            AddScaleRows(false, nullptr, nullptr, false);
            AddChoiceRow(kRowBandView, CString(G::View()));
        }
    }
    if (withDetection)
        AddDetectTypeRow();
}

void GraphPropertiesDlg::AddYAxisRow(bool withUnitColumn, const CString& unitColumn)
{
    AddChoiceRow(kRowAxisY, CString(G::AxisY()), true,
                 withUnitColumn && params_.enum45 == 2 ? unitColumn : CString());
}

void GraphPropertiesDlg::AddRangeRow()
{
    AddRow(CString(G::RangeDb()), DbText(params_.real54), kRowRangeDb, &params_.real54, &params_.real54, 8);
}

void GraphPropertiesDlg::AddOrderRows()
{
    k7700::OrdersParam orders;
    const bool known = descriptor_ && descriptor_->GetOrders(orders);
    for (int i = 0; i <= 10; ++i) {
        // Row 0 is the half order, shown if the measurement has it; rows 1 to 10 are the whole
        // orders up to its count. With a count of 3 and no half order, the rows are 1, 2 and 3.
        const bool allowed = known && (i == 0 ? orders.halfOrder != 0 : i <= orders.count);
        if (!allowed)
            continue;
        bool& flag = params_.flags125[i];
        CString label(G::Order());
        label += L" " + OrderNumberText(i).str();
        AddRow(label, flag ? CString(lang::Common::on()) : CString(lang::Common::off()), kRowOrder, &flag,
               &flag, 1);
    }
}

void GraphPropertiesDlg::AddSpectrumRows()
{
    // Comes first because the scale row's label and number and the decibel reference of the Y axis
    // row are all read from this axis.
    SetupOwnAxis();
    if (trendDisplay_) {
        // The trend view int17 and the single view enum97 are kept in step, with the one in use
        // leading: 0 matches 0 and 3 matches 2. The rows below read int17 even outside a trend. A
        // single spectrum with enum97 at 0 and a leftover int17 of 2 would lose its Y axis row if
        // int17 were not set to 0 here.
        if (params_.int17 == 0)
            params_.enum97 = 0;
        else if (params_.int17 == 3)
            params_.enum97 = 2;
    } else {
        if (params_.enum97 == 0)
            params_.int17 = 0;
        else if (params_.enum97 == 2)
            params_.int17 = 3;
    }
    const bool timeView = !trendDisplay_ && params_.enum97 == 1;
    // The time view runs along a different X axis, so it has its own cursor position, and the
    // delta, graph unit and cursor type rows are left out.
    if (timeView) {
        AddSecondCursorPositionRow();
    } else {
        // Here the codes are one higher than in the time rows: modes 2 and 3 use the distance, and
        // 3 reserves room for it.
        const bool delta = params_.mode64 == 2 || params_.mode64 == 3;
        PrepareDeltaCursor(delta, params_.mode64 == 3);
        AddCursorPositionRow();
        AddDeltaXRow(delta);
    }
    AddAxisScaleRow();
    if (trendDisplay_)
        AddChoiceRow(kRowSpectrumTrendView, CString(G::View()));
    else
        AddChoiceRow(kRowSpectrumView, CString(G::View()));
    if (!timeView)
        AddGraphUnitRow();
    const bool amplitudes = trendDisplay_ ? params_.int17 != 3 : params_.enum97 == 0;
    if (amplitudes) {
        // Done before the row looks up its text, because an order spectrum offers only the first
        // two of the five outputs.
        if (storedType_ == k7700::DT_ORDER_SPECTRUM)
            params_.NormaliseBinaryChoice();
        AddChoiceRow(kRowFftOutput, CString(G::FftOutput()));
        if (!IsZoom())
            AddChoiceRow(kRowAxisX, CString(G::AxisX()));
        // Trend view 2 has no choice of Y axis, but it still gets the decibel range below. In the
        // other views the range appears once the Y axis is logarithmic or in decibels.
        if (params_.int17 != 2)
            AddYAxisRow(true, ownAxis_.ReferenceText());
        if (params_.enum45 != 0 || params_.int17 == 2)
            AddRangeRow();
    }
    if (trendDisplay_ || params_.enum97 != 1)
        AddChoiceRow(kRowSpectrumCursor, CString(G::CursorType()));
    if (trendDisplay_) {
        if (params_.int17 == 1 || params_.int17 == 2)
            AddChoiceRow(kRowAxisZ, CString(G::AxisZ()));
        if (params_.int17 == 1)
            AddChoiceRow(kRowOrderZ, CString(G::OrderZ()));
    }
    if (amplitudes) {
        AddDetectTypeRow();
        AddChoiceRow(kRowPeaksList, CString(lang::GlobalDlg::PeakList()));
        if (!IsZoom()) {
            float zoktFs = 0.0f;
            // Only the return value matters here; zoktFs just receives the frequency. A
            // demodulated spectrum or one with that frequency gets no synchronous table row.
            if (!descriptor_->IsDemodulated() && !descriptor_->GetZoktFs(zoktFs))
                AddChoiceRow(kRowSynchTable, CString(G::SynchTable()));
            AddChoiceRow(kRowBearingFaults, CString(lang::BearingSettingsDlg::BearingFaults()),
                         BearingHasFaults() || params_.flag72);
        }
        AddChoiceRow(kRowGraphLines, CString(G::GraphLines()));
    }
}

void GraphPropertiesDlg::AddFrespRows()
{
    // View 6 uses the second X axis and drops the axis, range and primary cursor rows; view 7 is
    // the one that adds the detection row.
    const int32_t view = params_.int5;
    if (view == 6)
        AddSecondCursorPositionRow();
    else
        AddCursorPositionRow();
    AddScaleRows(false, nullptr, &params_.enum45, false);
    AddChoiceRow(kRowFrespView, CString(G::View()));
    if (view != 6) {
        AddChoiceRow(kRowAxisX, CString(G::AxisX()));
        AddYAxisRow(false, CString());
        if (params_.enum45 != 0)
            AddRangeRow();
        AddChoiceRow(kRowPrimaryCursor, CString(G::PrimaryCursor()));
    }
    if (view == 7)
        AddDetectTypeRow();
    // The format of the ratio needs a force and a vibration channel: those
    // the record was measured with, or, outside the trend display, those the
    // measurement's two channels are set to now.
    if (const auto* frf = dynamic_cast<const k7700::DataBufferFrf*>(buffer_)) {
        bool impact = frf->HasImpactSensors();
        uint8_t a = 0, b = 0;
        if (!impact && !trendDisplay_ && descriptor_ && descriptor_->GetChannelByIndex(0, a) &&
            descriptor_->GetChannelByIndex(1, b))
            impact = k7700::DataBufferFresp::IsImpactPair(GlobalInstrument().GetChannel(a),
                                                          GlobalInstrument().GetChannel(b));
        if (impact)
            AddChoiceRow(kRowFrfFormat, CString(G::FrfFormat()));
    }
    if (view == 0 || view == 3)
        AddChoiceRow(kRowFrfGraphLines, CString(G::GraphLines()));
    else if (view == 7)
        AddChoiceRow(kRowGraphLines, CString(G::GraphLines()));
    const size_t count = params_.values208.size();
    // Runs one step past the entries on purpose, so the list ends with a free row. With two
    // entries the rows are Table 1, Table 2 and an empty Table 3.
    for (size_t k = 0; k <= count; ++k) {
        CString label;
        label.Format(L"Table %d [%s]", static_cast<int>(k + 1), xUnitText_.GetString());
        const int id = kRowTable + static_cast<int>(k);
        if (k == count) {
            // No field stands behind this row yet. Typing a value into it makes SetTextValue
            // append an entry, and the next build then adds a new free row.
            AddRow(label, CString(lang::Common::off()), id, nullptr, nullptr, 0);
            continue;
        }
        int32_t& entry = params_.values208[k];
        const CString text = xAxis_ ? IndexText(*xAxis_, entry) : CString();
        AddRow(label, text, id, &entry, &entry, 4);
    }
}

void GraphPropertiesDlg::BuildRows()
{
    // Cleared first because types that do not call AddScaleRows, such as the spectra, would
    // otherwise keep the detection and Y axis kind of an earlier build.
    scaleDetection_ = nullptr;
    scaleYAxisKind_ = nullptr;
    if (!descriptor_)
        return;
    // Tested on the stored type ahead of the switch, since the effective type of a density can be
    // that of the value it was made from, such as DC, and would lead to the wrong rows.
    if (storedType_ == k7700::DT_DENSITY) {
        AddScaleRows(false, nullptr, nullptr, false);
        AddScaleRows(false, nullptr, nullptr, true);
        return;
    }
    k7700::MeasOptions& o = params_;
    const bool trend = trendDisplay_ != 0;
    const int32_t t = effectiveType_;
    // The overall values with an optional trend view.
    auto overall = [&](uint32_t* yKind) {
        if (trend) {
            AddScaleRows(true, nullptr, yKind, false);
            AddStatisticsTableRow();
        } else if (runup_) {
            AddDisplayRow();
            if (o.enum101 == 1)
                AddScaleRows(false, nullptr, yKind, false);
        }
    };
    switch (t) {
    case k7700::DT_WIDEBAND:
    case k7700::DT_VFD_BEARING:
        overall(&o.enum45);
        AddYAxisRow(true, UnitReferenceText(scaleUnit_));
        if (trend && o.enum45 != 0)
            AddRangeRow();
        break;
    case k7700::DT_TIME:
    case k7700::DT_ZOKT_TIME:
    case k7700::DT_DEMOD_TIME:
    case k7700::DT_ZOKT_DEMOD_TIME:
        AddTimeRows(true);
        AddPeriodRows(true, true);
        break;
    case k7700::DT_ORBIT:
        AddTimeRows(false);
        AddChoiceRow(kRowOrbitView, CString(G::View()));
        AddChoiceRow(kRowPrimaryCursor, CString(G::PrimaryCursor()));
        AddPeriodRows(true, false);
        break;
    case k7700::DT_SPEED:
    case k7700::DT_DEMOD_WIDEBAND:
    case k7700::DT_DC:
    case k7700::DT_SMAX:
    case k7700::DT_IR_TEMPERATURE:
    case k7700::DT_ULTRASOUND:
    case k7700::DT_ZOKT_WIDEBAND:
    case k7700::DT_ZOKT_DEMOD_WIDEBAND:
        if (trend) {
            AddScaleRows(true, nullptr, nullptr, false);
            AddStatisticsTableRow();
        } else {
            AddDisplayRow();
            if (o.enum101 == 1)
                AddScaleRows(false, nullptr, nullptr, false);
        }
        break;
    case k7700::DT_ORDERS:
        // The detection is passed so that the scale limit is shown and typed in the detection
        // chosen two rows further down, while it stays stored as RMS.
        AddScaleRows(false, &o.detectType, nullptr, false);
        if (trend || runup_)
            AddChoiceRow(kRowBandView, CString(G::View()));
        AddDetectTypeRow();
        // In a trend of a view other than 0 the table cannot be switched, but its row still shows
        // the setting.
        AddChoiceRow(kRowOrdersTable, CString(G::OrdaTable()), !(trend && o.int13 != 0));
        break;
    case k7700::DT_APS:
        AddApsRows(true);
        break;
    case k7700::DT_COMPLEX_SMAX:
        AddApsRows(false);
        break;
    case k7700::DT_FRESP:
        AddFrespRows();
        break;
    case k7700::DT_CENTER_LINE:
        if (trend) {
            AddScaleRows(true, nullptr, nullptr, false);
            AddChoiceRow(kRowOrbitView, CString(G::View()));
        } else {
            AddDisplayRow();
            if (o.enum101 == 1) {
                AddScaleRows(false, nullptr, nullptr, false);
                AddChoiceRow(kRowOrbitView, CString(G::View()));
            }
        }
        break;
    case k7700::DT_OCTAVE_SPECTRUM:
        AddCursorPositionRow();
        AddScaleRows(false, &o.detectType, &o.enum45, false);
        AddYAxisRow(true, UnitReferenceText(scaleUnit_));
        if (o.enum45 != 0)
            AddRangeRow();
        // In decibels the scale conversion returns before it applies a detection, so the choice
        // would have no effect on the limit. The sound level types follow the same rule.
        if (o.enum45 != 2)
            AddDetectTypeRow();
        break;
    case k7700::DT_SOUND_LEVEL:
    case k7700::DT_EQ_SOUND_LEVEL: {
        const CString reference = UnitReferenceText(scaleUnit_);
        if (trend) {
            AddScaleRows(false, &o.detectType, &o.enum45, false);
            AddYAxisRow(true, reference);
            if (o.enum45 != 0)
                AddRangeRow();
        } else if (runup_) {
            AddDisplayRow();
            if (o.enum101 == 1) {
                AddScaleRows(false, &o.detectType, &o.enum45, false);
                AddYAxisRow(true, reference);
                if (o.enum45 != 0)
                    AddRangeRow();
            } else {
                AddYAxisRow(true, reference);
            }
        } else {
            AddYAxisRow(true, reference);
        }
        if (o.enum45 != 2)
            AddDetectTypeRow();
        break;
    }
    case k7700::DT_CEPSTRUM: {
        const bool delta = o.mode68 == 1 || o.mode68 == 2;
        PrepareDeltaCursor(delta, o.mode68 == 2);
        AddCursorPositionRow();
        AddDeltaXRow(delta);
        AddScaleRows(false, nullptr, nullptr, false);
        AddChoiceRow(kRowCursorKind, CString(G::CursorType()));
        AddPeriodRows(true, true);
        break;
    }
    case k7700::DT_PHASE_SHIFT:
        if (trend) {
            AddScaleRows(true, nullptr, nullptr, false);
            AddChoiceRow(kRowPhaseShiftView, CString(G::View()));
        } else if (runup_) {
            AddDisplayRow();
            if (o.enum101 == 1) {
                AddScaleRows(false, nullptr, nullptr, false);
                AddChoiceRow(kRowPhaseShiftView, CString(G::View()));
            }
        }
        break;
    case k7700::DT_FILTERED_ORBIT:
        // The detection is handed over in view 1 alone, the view that shows its row. In the orders
        // view the limit is used as it is stored, and a row for each order takes the place of the
        // detection.
        AddScaleRows(false, o.enum117 == 1 ? &o.detectType : nullptr, nullptr, false);
        AddChoiceRow(kRowFilteredOrbitView, CString(G::View()));
        if (o.enum117 == 1)
            AddDetectTypeRow();
        else if (o.enum117 == 0)
            AddOrderRows();
        break;
    default:
        if (is_spectrum_type(t))
            AddSpectrumRows();
        break;
    }
}

// ------------------------------------------------------------------ choices

void GraphPropertiesDlg::FillChoices(int id)
{
    for (const Choice& c : ChoicesOf(id)) {
        // An entry without bytes becomes a row of kind 1 with no value, the one that asks for
        // typed input. The others are of kind 0 and carry the bytes to store.
        if (c.bytes.empty())
            Submenu()->AddRow(CString(), c.text, 1, nullptr, nullptr, 0);
        else
            Submenu()->AddRow(CString(), c.text, 0, nullptr, c.bytes.data(), static_cast<int>(c.bytes.size()),
                              CString(), CString(), 0, c.selectable ? 1 : 0);
    }
}

void GraphPropertiesDlg::ApplyChoice()
{
    // The base stores the choice first, because the tests below read the new state of the
    // switches. Turning the peak list on clears the synchronous table and the reverse; turning
    // either off leaves the other alone.
    StoreChoiceValue();
    const int id = GetCurId();
    k7700::MeasOptions& o = params_;
    if (id == kRowPeaksList && o.flag81) {
        o.switches91[kSynchTableSwitch] = false;
    } else if (id == kRowSynchTable && o.switches91[kSynchTableSwitch]) {
        o.flag81 = false;
    } else if (id >= kRowSpeedPeriod && id <= kRowBpfiPeriod && o.switches91[id - kRowSpeedPeriod]) {
        // One period marker at a time.
        o.ClearFirstFiveSwitches();
        // Set again because the clearing above also removed the marker just chosen.
        o.switches91[id - kRowSpeedPeriod] = true;
    } else if (id >= kRowTable) {
        // Choosing off on a table row removes that entry and those after it: with four entries,
        // off on Table 2 keeps one. On the free row at the end the size equals `keep` and nothing
        // is removed.
        const size_t keep = static_cast<size_t>(id - kRowTable);
        if (o.values208.size() > keep)
            o.values208.resize(keep);
    }
}

// -------------------------------------------------------------- typed values

bool GraphPropertiesDlg::SetTextValue(const CString& text, int id)
{
    const double number = leading_number(text);
    switch (id) {
    case kRowCursor: {
        cursorWriteBack_ = 1;
        int index = 0;
        if (!TypedIndex(number, index))
            return true;
        // The upper bound is raised to dataFirst_ when the data is empty, because std::clamp is
        // undefined if its upper bound lies below the lower one.
        cursorIndex_ = std::clamp(index, dataFirst_, std::max(dataFirst_, dataLast_));
        return true;
    }
    case kRowSecondCursor:
        if (secondXAxis_) {
            const int index = nearest_index(axis_index_of(*secondXAxis_, number));
            secondCursorIndex_ =
                std::clamp(index, secondDataFirst_, std::max(secondDataFirst_, secondDataLast_));
        }
        return true;
    case kRowDeltaX:
        if (xAxis_) {
            const double step = std::fabs(CGraph::AxisValue(*xAxis_, 1.0) - CGraph::AxisValue(*xAxis_, 0.0));
            // A step that cannot divide leaves the smallest distance.
            const int count = step > 0.0 ? nearest_index(std::fabs(number) / step) : 1;
            // Limits the count to the data span but keeps it at least 1, even for a span of 0. At
            // a step of 0.5, a typed 20.3 gives 40.6 and so 41 samples; a minus sign is ignored.
            deltaCount_ = std::max(1, std::min(count, dataSpan_));
        }
        return true;
    case kRowScale: {
        const double value = ParseScaleValue(text, false);
        // A value of 0 selects kind 0 and leaves the previous limit stored. In decibels a typed 0
        // is not such a value: it means the reference itself, so it is kept as a user limit of
        // kind 2.
        params_.enum21 = value == 0.0 ? 0 : 2;
        if (value != 0.0)
            params_.real25 = value;
        return true;
    }
    case kRowAxisScale: {
        const Transform* t = ownAxis_.valueTransform();
        // Undoes the conversion of AxisScaleText, and the zero test applies to the converted
        // value. The axis still has the settings of the last SetupOwnAxis call.
        const double value = t ? t->ApplyInverse(number) : number;
        params_.enum21 = value == 0.0 ? 0 : 2;
        if (value != 0.0)
            params_.real25 = value;
        return true;
    }
    case kRowRangeDb:
        // Refused because a range of 0 dB leaves no span to draw; text without a number also ends
        // here, since it reads as 0. A typed -60 is accepted as 60.
        if (std::fabs(number) == 0.0) {
            MsgDlgInvalidValue(G::RangeDb().c_str(), text.GetString());
            return false;
        }
        params_.real54 = std::fabs(number);
        return true;
    case kRowXScaleMin:
    case kRowXScaleMax: {
        // Only the density of a DC value may have negative limits: there -5 stays -5, for the
        // others it becomes 5.
        const bool keepSign = IsDensity() && effectiveType_ == k7700::DT_DC;
        const double value = ParseScaleValue(text, keepSign);
        uint32_t& kind = id == kRowXScaleMin ? params_.enum172 : params_.enum176;
        double& stored = id == kRowXScaleMin ? params_.real180 : params_.real188;
        kind = value == 0.0 ? 0 : 2;
        if (value != 0.0)
            stored = value;
        return true;
    }
    default:
        if (id >= kRowTable) {
            const size_t k = static_cast<size_t>(id - kRowTable);
            int index = 0;
            if (!TypedIndex(number, index))
                return true;
            // Typing into the free row lengthens the list to take the new entry. Growing the
            // vector can move its elements, so pointers to entries that were given to rows earlier
            // must not be used afterwards.
            if (params_.values208.size() <= k)
                params_.values208.resize(k + 1, 0);
            params_.values208[k] = index;
        }
        return true;
    }
}

CString GraphPropertiesDlg::GetCurTextTrimmed()
{
    // The label is made afresh, so its unit text reflects the detection and Y axis kind stored
    // now.
    switch (GetCurId()) {
    case kRowScale:
    case kRowXScaleMin:
    case kRowXScaleMax:
        return ScaleLabel(GetCurId());
    case kRowAxisScale:
        return AxisScaleLabel();
    default:
        return ModalParamDlg::GetCurTextTrimmed();
    }
}

CString GraphPropertiesDlg::GetCurNumberText()
{
    // Offers the stored limit in the same units as the row shows, so that confirming it unchanged
    // parses back to nearly the same value. A stored 10 over a reference of 1 is offered as 20 in
    // decibels.
    switch (GetCurId()) {
    case kRowScale:
        return FormatScaleValue(params_.real25);
    case kRowAxisScale: {
        const Transform* t = ownAxis_.valueTransform();
        return FormatNumberDefault(t ? t->ApplyForward(params_.real25) : params_.real25);
    }
    default:
        return ModalParamDlg::GetCurNumberText();
    }
}

void InstallGraphPropertiesDialog()
{
    // Hands CGraph a factory, so the graph code can open this dialog without depending on its
    // class. The lambda captures nothing, and each call gives the caller ownership of a new
    // dialog, which still needs Init.
    CGraph::InstallPropertiesEditor([] { return std::make_unique<GraphPropertiesDlg>(); });
}
