/*
 * Turns a DataCellTypeParam into display text in two ways: the value of one numbered parameter
 * row, and a one-line description of the whole measurement. Both work by table lookup:
 * ParamValueText searches kRows for the row number, and MeasDescriptionText searches kDescriptions
 * for the data type and lets the matching lambda append pieces through a Description. The getters
 * hand out pointers that may be null, and these are passed on to the text formatters so that an
 * absent field needs no special case in the tables. Description writes straight into the caller's
 * string, so that string has to be emptied before an entry runs. Condensed types (density,
 * min/max) are described by a second, inner call that is placed behind a prefix.
 */
#include "model/celltype/meastexts.h"

#include "model/celltype/celltypetexts.h"
#include "model/celltype/datacelltype.h"
#include "model/param/paramenums.h"
#include "text/channelnames.h"
#include "text/counttexts.h"
#include "text/datatypetexts.h"
#include "text/enumtexts.h"
#include "text/fixedformat.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"
#include "text/unittexts.h"
#include "text/valuetexts.h"

namespace
{

using k7700::DataCellTypeParam;

// A field of an integer or enumeration type as the int32 the formatters
// take; null stays null.
template <typename T> class AsInt
{
  public:
    // The initializer of value_ reads has_, so has_ must stay declared before value_: members are
    // initialized in declaration order, whatever the order written here. The input is dereferenced
    // only when it is not null.
    explicit AsInt(const T* value) : has_(value != nullptr), value_(has_ ? static_cast<int32_t>(*value) : 0)
    {
    }
    // The pointer refers to the copy inside this object and not to the original field, so it is
    // valid only while the AsInt lives.
    const int32_t* get() const { return has_ ? &value_ : nullptr; }

  private:
    bool has_;
    int32_t value_;
};

// Takes a const reference so that a temporary can be passed, as in Int(AsInt(x)). That temporary
// lives until the end of the full expression, which covers the formatter call around it. Keeping
// the result in a variable for a later statement would leave a dangling pointer.
template <typename T> const int32_t* Int(const AsInt<T>& value)
{
    return value.get();
}

// The shift or the length of a window that has them (types 2 and 3), else
// null.
const float* WindowShift(const k7700::SpecWindowParams* window)
{
    if (window == nullptr)
        return nullptr;
    // The getter is called on a local copy and used only to learn whether this window has a shift.
    // The address returned is taken from the caller's struct, because the copy is gone after the
    // return.
    k7700::SpecWindowParams copy = *window;
    return copy.GetShift() != nullptr ? &window->shift_ms : nullptr;
}

const float* WindowLength(const k7700::SpecWindowParams* window)
{
    if (window == nullptr)
        return nullptr;
    // Same scheme as in WindowShift: the copy answers whether a length exists, and the result
    // points into the original, so it lives as long as the caller's window.
    k7700::SpecWindowParams copy = *window;
    return copy.GetLength() != nullptr ? &window->length_ms : nullptr;
}

CString InnerTypeText(const DataCellTypeParam& type)
{
    // The inner type is shown only for the two condensed types; with other types the field is not
    // read and the missing-value text appears.
    if (type.dataType != k7700::DT_DENSITY && type.dataType != k7700::DT_MIN_MAX)
        return MissingValueText();
    return DataTypeText(type.innerType);
}

// A channel number by the kind of input the record measures: binary input,
// tacho, DC, and every other type an AC channel.
CString ChannelText(const uint8_t* channel, const DataCellTypeParam& type)
{
    // The tests run in order and the first that holds decides. The same channel pointer goes on in
    // each case; only the numbering scheme of the formatter differs. Rows 7, 8 and 9 share this
    // choice for the first, second and third channel.
    if (type.IsBinaryInput())
        return BinaryInputNumberText(channel, 1);
    if (type.IsSpeedType())
        return TachoChannelNumberText(channel, 1);
    if (type.IsDcType())
        return DcChannelNumberText(channel, 1);
    return ChannelNumberText(channel, 1);
}

CString OrdersText(const DataCellTypeParam& type)
{
    const k7700::OrdersParam* orders = type.GetOrders();
    if (orders == nullptr)
        return MissingValueText();
    // halfOrder is compared with zero, so any non-zero value selects the half-order form.
    return OrdersRangeText(orders->halfOrder != 0, orders->count);
}

CString WindowTypeText(const k7700::SpecWindowParams* window)
{
    // The null test has to come before the member access. A null window becomes a null field
    // pointer, which AsInt keeps as null for WindowText.
    return WindowText(Int(AsInt(window != nullptr ? &window->type : nullptr)));
}

using RowText = CString (*)(const DataCellTypeParam& type, bool always);

// One row number with the function that renders it. The lambdas in kRows capture nothing, which is
// what lets them convert to the plain function pointer RowText; an entry that needs more input
// must get it through the parameters.
struct RowEntry {
    int32_t row;
    RowText text;
};

// clang-format off
const RowEntry kRows[] = {
    {1, [](const DataCellTypeParam& t, bool) { return DataTypeText(t.dataType); }},
    {2, [](const DataCellTypeParam& t, bool) { return InnerTypeText(t); }},
    {5, [](const DataCellTypeParam& t, bool) { return DetectTypeText(Int(AsInt(t.GetDetectType()))); }},
    {7, [](const DataCellTypeParam& t, bool) { return ChannelText(t.GetChannel(), t); }},
    {8, [](const DataCellTypeParam& t, bool) { return ChannelText(t.GetChannel2(), t); }},
    {9, [](const DataCellTypeParam& t, bool) { return ChannelText(t.GetChannel3(), t); }},
    {11, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetFmin(), a); }},
    {12, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetZoktFmin(), a); }},
    {13, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetEnvFmin(), a); }},
    {14, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetEnvFmin(), a); }},
    {15, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetFmax(), a); }},
    {16, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetEnvFmax(), a); }},
    {17, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetEnvRange(), a); }},
    {18, [](const DataCellTypeParam& t, bool) { return BoolText(t.GetZoomFlag()); }},
    {19, [](const DataCellTypeParam& t, bool) { return FminValueText(t.GetCenterFreq(), true); }},
    {20, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetZoktFs(), a); }},
    {21, [](const DataCellTypeParam& t, bool) { return IntPtrText(Int(AsInt(t.GetSamples()))); }},
    {22, [](const DataCellTypeParam& t, bool) { return IntPtrText(Int(AsInt(t.GetLines()))); }},
    {26, [](const DataCellTypeParam& t, bool) { return OffOrCountText(t.GetAvgnum()); }},
    {27, [](const DataCellTypeParam& t, bool) { return PercentPtrText(t.GetOverlap()); }},
    {28, [](const DataCellTypeParam& t, bool) { return UnitText(t.GetUnit()); }},
    {29, [](const DataCellTypeParam& t, bool) { return OrdersText(t); }},
    {31, [](const DataCellTypeParam& t, bool) { return Float6Text(t.GetOrder()); }},
    {32, [](const DataCellTypeParam& t, bool) { return IntPtrText(Int(AsInt(t.GetResolution()))); }},
    {33, [](const DataCellTypeParam& t, bool) { return FrespResultText(Int(AsInt(t.GetFrespResult()))); }},
    {34, [](const DataCellTypeParam& t, bool) { return WindowTypeText(t.GetWindow()); }},
    {35, [](const DataCellTypeParam& t, bool) { return FormatFloatOrNone(WindowShift(t.GetWindow())); }},
    {36, [](const DataCellTypeParam& t, bool) { return FormatFloatOrNone(WindowLength(t.GetWindow())); }},
    {37, [](const DataCellTypeParam& t, bool) { return WindowTypeText(t.GetWindow2()); }},
    {38, [](const DataCellTypeParam& t, bool) { return FormatFloatOrNone(WindowShift(t.GetWindow2())); }},
    {39, [](const DataCellTypeParam& t, bool) { return FormatFloatOrNone(WindowLength(t.GetWindow2())); }},
    {40, [](const DataCellTypeParam& t, bool) { return OnOffText(t.GetTriggerControl()); }},
    {43, [](const DataCellTypeParam& t, bool) { return OctaveResolutionText(Int(AsInt(t.GetOctResolution()))); }},
    {44, [](const DataCellTypeParam& t, bool) { return OctaveRangeText(Int(AsInt(t.GetOctRange()))); }},
    {45, [](const DataCellTypeParam& t, bool) { return OctaveWeightingText(Int(AsInt(t.GetOctWeighting()))); }},
    {46, [](const DataCellTypeParam& t, bool) { return IntPtrText(t.GetTime()); }},
    {47, [](const DataCellTypeParam& t, bool) { return RefFrequencyText(t.GetFrequency()); }},
    {48, [](const DataCellTypeParam& t, bool) { return BoolText(t.GetFull()); }},
    {49, [](const DataCellTypeParam&, bool) { return MissingValueText(); }},
    {51, [](const DataCellTypeParam& t, bool) { return DoubledUShortText(t.GetMcsaCount1()); }},
    {52, [](const DataCellTypeParam& t, bool) { return UShortUndefText(t.GetMcsaCount2()); }},
    {53, [](const DataCellTypeParam& t, bool) { return McaSpeedDetectText(t.GetMcsaValue1()); }},
    {54, [](const DataCellTypeParam& t, bool) { return McaSpeedTachoText(t.GetMcsaValue2()); }},
    {55, [](const DataCellTypeParam& t, bool) { return BoolText(t.GetMcsaThreeChannels()); }},
    {56, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetVelFmin(), a); }},
    {57, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetAccFmin(), a); }},
    {58, [](const DataCellTypeParam& t, bool) { return ThreeDecimalsText(t.GetVelLimitsMultiplier()); }},
    {59, [](const DataCellTypeParam& t, bool) { return ThreeDecimalsText(t.GetAccLimitsMultiplier()); }},
    {62, [](const DataCellTypeParam& t, bool a) { return FminValueText(t.GetFs(), a); }},
};
// clang-format on

} // namespace

// Linear search in which the first entry with the number wins, so a second entry for the same row
// would never be reached. Numbers without an entry, such as 3 or 10, give the unknown-value text.
// The flag `always` is handed to the entry, and only entries that name the parameter use it; row
// 19 passes true regardless. `out` is overwritten on both paths.
void ParamValueText(CString& out, int32_t row, const k7700::DataCellTypeParam& type, bool always)
{
    for (const RowEntry& entry : kRows) {
        if (entry.row == row) {
            out = entry.text(type, always);
            return;
        }
    }
    out = UnknownValueText();
}

// Convenience form that returns the text by value; the lookup itself stays in the overload above.
CString ParamValueText(int32_t row, const k7700::DataCellTypeParam& type, bool always)
{
    CString out;
    ParamValueText(out, row, type, always);
    return out;
}

namespace
{

// Builds one description: each method appends one piece.
class Description
{
  public:
    // Keeps references only, so the type and the string must both outlive the object. The
    // constructor does not clear the string: pieces land behind whatever it already holds.
    Description(const DataCellTypeParam& type, CString& out) : t_(type), out_(out) {}

    const DataCellTypeParam& type() const { return t_; }

    // Returns the object itself so that calls can be chained; the pieces appear in the order of
    // the chain.
    Description& Add(const CString& text)
    {
        out_ += text;
        return *this;
    }
    Description& Add(const wchar_t* text) { return Add(CString(text)); }
    Description& Blank() { return Add(L" "); }
    // blank, "ch:" and the first channel.
    Description& Channel() { return Add(L" ch:").Add(ChannelNumberText(t_.GetChannel(), 1)); }
    // Channel, ";" and the second channel.
    Description& Channels() { return Channel().Add(L";").Add(ChannelNumberText(t_.GetChannel2(), 1)); }
    // Takes computed values, such as the end of a zoom band, which have no field to point to. Both
    // overloads pass true as the second argument of FminValueText, unlike the kRows entries that
    // forward the caller's flag.
    Description& Frequency(double value) { return Add(FminValueText(value, true)); }
    Description& Frequency(const float* value) { return Add(FminValueText(value, true)); }
    Description& Unit() { return Add(FrequencyUnitLabel()); }
    // The temporary AsInt lives until Add has returned, so the pointer into it is still valid
    // while the number is formatted.
    Description& Count(const uint32_t* value) { return Add(IntPtrText(Int(AsInt(value)))); }
    Description& Lines() { return Add(L" L:").Count(t_.GetLines()); }
    Description& Detection() { return Add(DetectTypeText(Int(AsInt(t_.GetDetectType())))); }
    // Band and RangeBand have no parameters so that either can be handed to ZoomBandOr as a member
    // pointer; they differ only in the flag given to BandText.
    Description& Band() { return Add(BandText(t_, false)); }
    Description& RangeBand() { return Add(BandText(t_, true)); }
    // blank, "R:", the lower and the upper limit and the unit.
    Description& Range(const float* low, const float* high)
    {
        // The unit is written once, behind the upper limit: limits of 10 and 1000 give " R:", 10,
        // "-", 1000 and then the unit.
        return Add(L" R:").Frequency(low).Add(L"-").Frequency(high).Unit();
    }
    // blank, "B:", the demodulation band and the unit.
    Description& DemodBand()
    {
        return Add(L" B:").Frequency(t_.GetEnvFmin()).Add(L"-").Frequency(t_.GetEnvFmax()).Unit();
    }
    // blank, "R:" when trigger controlled, else "NS:"; the interval.
    Description& Tail() { return Add(t_.GetTriggerControlValue() ? L" R:" : L" NS:").Count(t_.GetSamples()); }
    // blank, "NS:" and the interval.
    Description& Samples() { return Add(L" NS:").Count(t_.GetSamples()); }
    // The lower band limit and the Zokt sampling frequency of the Zokt
    // types: blank, "Bmin:5Hz ", "FS:2560Hz ".
    Description& ZoktBand()
    {
        // The text ends with a blank, so the entries that use it add "NS:" or "L:" without a
        // leading one. Samples() and Lines() bring their own blank and would double it here.
        return Blank().Add(BminText(t_)).Add(L"FS:").Frequency(t_.GetZoktFs()).Unit().Blank();
    }
    Description& Reference()
    {
        // Counterpart of OrderFactor, with the same condition reversed. An entry that calls both
        // shows either the order in front of the title or the frequency at the end, never both.
        if (t_.HasPositiveFrequency())
            Add(L" f:").Add(RefFrequencyText(t_.GetFrequency())).Unit();
        return *this;
    }
    Description& OrderFactor()
    {
        // Must be called before the title is added, since it ends in "x " and is meant to stand in
        // front of it.
        if (!t_.HasPositiveFrequency())
            Add(Float6Text(t_.GetOrder())).Add(L"x ");
        return *this;
    }
    // The band of a spectrum given by its zoom start and span, when the
    // zoom is centred; else the band that `otherwise` appends.
    Description& ZoomBandOr(Description& (Description::*otherwise)())
    {
        // A missing flag counts as not full.
        const bool full = t_.GetFull() != nullptr && *t_.GetFull();
        const float* span = t_.GetFmax();
        // The null test on span guards the dereference below; without a span, the fallback
        // supplies the band.
        if (!IsCentredZoom(t_.GetZoomFlagValue(), full ? 1 : 0) || span == nullptr)
            return (this->*otherwise)();
        // Here fmax serves as the width of the band and not as its upper limit: a start of 100 and
        // an fmax of 400 give the limits 100 and 500.
        const double start = t_.GetZoomStart();
        return Add(L" R:").Frequency(start).Add(L"-").Frequency(start + *span).Unit();
    }

  private:
    const DataCellTypeParam& t_;
    CString& out_;
};

// Tells whether a speed record needs its channel number, which is the case when there is more than
// one unit to tell apart. Multiplexing decides what is counted: with 1 module and 4 boards the
// answer is false when multiplexed and true otherwise. The settings are fetched on each call, so
// the same record can read differently after they change.
bool SpeedHasChannels()
{
    const FormatSettings settings = CurrentFormatSettings();
    return (settings.dcAndTachoMultiplexed ? settings.moduleCount : settings.boardCount) > 1;
}

// Each text starts with a blank because it is appended directly behind the detection text. A type
// without a component adds nothing, while a value outside 0 to 2 adds a single blank.
CString ComponentText(const DataCellTypeParam& type)
{
    const k7700::Component* component = type.GetComponent();
    if (component == nullptr)
        return CString();
    switch (static_cast<int32_t>(*component)) {
    case 0:
        return L" AC+DC";
    case 1:
        return L" AC";
    case 2:
        return L" DC";
    default:
        return L" ";
    }
}

CString PointDirectionText(const DataCellTypeParam& type)
{
    const k7700::SorvuPointParams* point = type.GetSorvuPoint();
    if (point == nullptr)
        return MissingValueText();
    // The record is const here, so the wrapper gets the address of a local copy. That copy has to
    // exist until GetValueText has filled the string.
    k7700::PointDirection direction = point->direction;
    CString text;
    k7700::ParamDstPointDirection(&direction).GetValueText(text);
    return text;
}

using DescribeFn = void (*)(Description& d);

// Pairs a data type with the function that composes its description. DT_DENSITY and DT_MIN_MAX
// have no entry in kDescriptions, because MeasDescriptionText handles them before the search.
struct TypeDescription {
    k7700::DataType type;
    DescribeFn describe;
};

using D = Description;

// clang-format off
const TypeDescription kDescriptions[] = {
    {k7700::DT_WIDEBAND, [](D& d) { d.Detection().Channel().Band().Tail(); }},
    {k7700::DT_TIME, [](D& d) { d.Add(L"time").Channel().Band().Tail(); }},
    {k7700::DT_ORBIT, [](D& d) { d.Add(L"orbit").Channels().Band().Tail(); }},
    {k7700::DT_SPEC, [](D& d) {
        // A full spectrum names two channels, an ordinary one only the first. Both branches return
        // the same Description, so the band and the line count are chained behind either.
        const bool full = d.type().IsFullSpectrum();
        d.Add(full ? L"full spectrum" : L"spectrum");
        (full ? d.Channels() : d.Channel()).ZoomBandOr(&D::RangeBand).Lines();
    }},
    {static_cast<k7700::DataType>(5), [](D& d) {
        // Shows the plain fmin to fmax range without looking at the zoom fields, unlike the
        // DT_SPEC entry.
        d.Add(L"spectrum").Channels().Range(d.type().GetFmin(), d.type().GetFmax()).Lines();
    }},
    {k7700::DT_SPEED, [](D& d) {
        d.Add(L"speed");
        // The channel is left out when there is only one unit that could have measured the speed.
        if (SpeedHasChannels())
            d.Channel();
    }},
    {k7700::DT_ZOKT_TIME, [](D& d) { d.Add(L"zokt time").Channel().ZoktBand().Add(L"NS:").Count(d.type().GetSamples()); }},
    {static_cast<k7700::DataType>(8), [](D& d) {
        // ZoktBand is not used here, as this type shows no lower band limit; the sampling
        // frequency therefore brings its own leading blank, and Samples() adds the next one.
        d.Add(L"zokt").Channels().Add(L" FS:").Frequency(d.type().GetZoktFs()).Unit().Samples();
    }},
    {k7700::DT_ORDERS, [](D& d) { d.Add(L"orders").Channel().Blank().Add(OrdersText(d.type())); }},
    {k7700::DT_APS, [](D& d) { d.OrderFactor().Add(L"amp+phase").Channel().Reference(); }},
    {k7700::DT_FRESP, [](D& d) {
        // The arrow replaces the ";" of Channels(), so the second channel is appended by hand. The
        // range is given by its upper limit alone.
        d.Add(L"frf").Channel().Add(L"->").Add(ChannelNumberText(d.type().GetChannel2(), 1))
            .Add(L" R:").Frequency(d.type().GetFmax()).Unit().Lines();
    }},
    {k7700::DT_DEMOD_WIDEBAND, [](D& d) {
        // The title ends in a blank because Detection() adds none, while the component text and
        // Channel() each start with one.
        d.Add(L"g-demod ").Detection().Add(ComponentText(d.type())).Channel().DemodBand().Samples();
    }},
    {k7700::DT_DEMOD_SPEC, [](D& d) {
        // A single value follows "R:" here, the envelope range, and not a pair of limits as in
        // Range().
        d.Add(L"g-demod spectrum").Channel().Add(L" R:").Frequency(d.type().GetEnvRange()).Unit().Lines();
    }},
    {k7700::DT_DEMOD_TIME, [](D& d) { d.Add(L"g-demod time").Channel().DemodBand().Samples(); }},
    {k7700::DT_DC, [](D& d) { d.Add(L"dc ch:").Add(DcChannelNumberText(d.type().GetChannel(), 1)); }},
    {k7700::DT_CENTER_LINE, [](D& d) {
        // Channels() would number these as AC channels, so both numbers are formatted with the DC
        // numbering.
        d.Add(L"center line ch:").Add(DcChannelNumberText(d.type().GetChannel(), 1)).Add(L";")
            .Add(DcChannelNumberText(d.type().GetChannel2(), 1));
    }},
    {k7700::DT_SMAX, [](D& d) { d.Add(L"Smax").Channels().Band().Tail(); }},
    {k7700::DT_BINARY_INPUT, [](D& d) {
        d.Add(L"binary input ch:").Add(BinaryInputNumberText(d.type().GetChannel(), 1));
    }},
    {k7700::DT_OCTAVE_SPECTRUM, [](D& d) {
        // The channel comes last in this text, behind the octave range and its unit.
        d.Add(L"oct ").Add(OctaveResolutionText(Int(AsInt(d.type().GetOctResolution())))).Add(L" R:")
            .Add(OctaveRangeText(Int(AsInt(d.type().GetOctRange())))).Unit().Channel();
    }},
    {k7700::DT_SOUND_LEVEL, [](D& d) { d.Add(L"L").Channel(); }},
    {k7700::DT_EQ_SOUND_LEVEL, [](D& d) { d.Add(L"Leq").Channel(); }},
    {k7700::DT_CEPSTRUM, [](D& d) {
        d.Add(L"cepstrum").Channel().Range(d.type().GetFmin(), d.type().GetFmax()).Lines();
    }},
    {k7700::DT_MEROL, [](D& d) { d.Add(L"merol").Channel(); }},
    {k7700::DT_PHASE_SHIFT, [](D& d) { d.OrderFactor().Add(L"phase shift").Channels().Reference(); }},
    {k7700::DT_RECORD, [](D& d) { d.Add(L"record"); }},
    {k7700::DT_IR_TEMPERATURE, [](D& d) { d.Add(L"ir temperature"); }},
    {k7700::DT_ULTRASOUND, [](D& d) { d.Add(L"ultrasound"); }},
    {k7700::DT_FILTERED_ORBIT, [](D& d) { d.Add(L"filtered orbit").Channels().Blank().Add(OrdersText(d.type())); }},
    {k7700::DT_ORDER_SPECTRUM, [](D& d) {
        // Same choice of channels as for DT_SPEC, but no band is shown, only the line count.
        const bool full = d.type().IsFullSpectrum();
        d.Add(full ? L"order full spectrum" : L"order spectrum");
        (full ? d.Channels() : d.Channel()).Lines();
    }},
    {k7700::DT_IR_CAMERA, [](D& d) { d.Add(lang::MeasDlg::DataTypeIRCamera()); }},
    {k7700::DT_IMAGE, [](D& d) { d.Add(lang::MeasDlg::DataTypeImage()); }},
    {k7700::DT_MCSA, [](D& d) {
        // The pointer is tested before it is read, so a record without the flag is described with
        // one channel.
        const bool three = d.type().GetMcsaThreeChannels() != nullptr && *d.type().GetMcsaThreeChannels();
        d.Add(L"mcsa");
        if (three)
            d.Channels().Add(L";").Add(ChannelNumberText(d.type().GetChannel3(), 1));
        else
            d.Channel();
    }},
    {k7700::DT_COMPLEX_SMAX, [](D& d) { d.Add(L"complex Smax").Channels().Band().Tail(); }},
    {k7700::DT_ZOKT_DEMOD_TIME, [](D& d) {
        d.Add(L"zokt g-demod time").Channel().ZoktBand().Add(L"NS:").Count(d.type().GetSamples());
    }},
    {k7700::DT_ZOKT_SPEC, [](D& d) { d.Add(L"zokt spectrum").Channel().ZoktBand().Add(L"L:").Count(d.type().GetLines()); }},
    {k7700::DT_ZOKT_DEMOD_SPEC, [](D& d) {
        d.Add(L"zokt g-demod spectrum").Channel().ZoktBand().Add(L"L:").Count(d.type().GetLines());
    }},
    {k7700::DT_ZOKT_WIDEBAND, [](D& d) {
        d.Add(L"zokt ").Detection().Channel().ZoktBand().Add(L"NS:").Count(d.type().GetSamples());
    }},
    {k7700::DT_ZOKT_DEMOD_WIDEBAND, [](D& d) {
        d.Add(L"zokt g-demod ").Detection().Channel().ZoktBand().Add(L"NS:").Count(d.type().GetSamples());
    }},
    {k7700::DT_SORVU_POINT, [](D& d) { d.Add(L"Sorvu point").Channel().Blank().Add(PointDirectionText(d.type())); }},
    {k7700::DT_VFD_BEARING, [](D& d) { d.Add(L"vfd bearing").Channel().Band(); }},
    {k7700::DT_VFD_BEARING_SPEC, [](D& d) { d.Add(L"vfd bearing spectrum").Channel().ZoomBandOr(&D::Band).Lines(); }},
    {k7700::DT_ORDER_TIME, [](D& d) { d.Add(L"order time").Channel().Reference(); }},
    {k7700::DT_ORDER_ANALYZER, [](D& d) { d.Add(L"order analyzer").Channel().Reference(); }},
};
// clang-format on

constexpr size_t kCutLength = 49;

} // namespace

// Writes the description of `type` into `out`. With ownType true, a density or min/max record is
// described as such, with its inner type behind a prefix; with false, the type from
// GetEffectiveType() is described directly. Types without a table entry give the unknown-value
// text.
void MeasDescriptionText(CString& out, const k7700::DataCellTypeParam& type, bool ownType, bool cut)
{
    // The table entries only append, so text left over from the caller would otherwise stay in
    // front of the description.
    out.Empty();
    // Manual entry overrides the data type, and the early return also skips the cut, so this text
    // is not shortened.
    if (type.IsManualEntry()) {
        out = lang::MeasDlg::ManualEntry();
        return;
    }
    const k7700::DataType effective = ownType ? type.dataType : type.GetEffectiveType();
    // The ownType condition limits the nesting to one level: the inner call passes false and so
    // takes the table branch. If the effective type there is still a condensed one, the search
    // finds no entry and the unknown-value text results.
    if (ownType && (effective == k7700::DT_DENSITY || effective == k7700::DT_MIN_MAX)) {
        const bool inner34or35 = type.innerType == k7700::DT_DENSITY || type.innerType == k7700::DT_MIN_MAX;
        // A condensed record of a condensed record has no description of its
        // own: it would describe itself without end.
        const CString inner = inner34or35 ? UnknownValueText() : MeasDescriptionText(type, false, cut);
        out = CString(effective == k7700::DT_DENSITY ? L"density - " : L"min/max - ") + inner;
    } else {
        bool found = false;
        for (const TypeDescription& entry : kDescriptions) {
            if (entry.type == effective) {
                // Bound to `out` by reference, so the entry's result is already in place when it
                // returns and nothing has to be copied back.
                Description description(type, out);
                entry.describe(description);
                found = true;
                break;
            }
        }
        if (!found)
            out = UnknownValueText();
    }
    // Applies to the finished text, prefix included. With `cut` set, an inner text has already
    // been limited to 49 characters; the 10 characters of "density - " or "min/max - " then leave
    // room for its first 39. A text of exactly 49 characters stays as it is. The casts match the
    // signed int that CString uses for lengths.
    if (cut && out.GetLength() > static_cast<int>(kCutLength))
        out = out.Left(static_cast<int>(kCutLength));
}

// Returns the text by value, which lets the overload above use it for the inner description
// without disturbing its own `out`.
CString MeasDescriptionText(const k7700::DataCellTypeParam& type, bool ownType, bool cut)
{
    CString out;
    MeasDescriptionText(out, type, ownType, cut);
    return out;
}
