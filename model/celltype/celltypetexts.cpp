/*
 * Builds the display texts of a data cell type: the names of its channels, the captions of its
 * channel fields, its band texts and the label of a numbered parameter row. Most functions here
 * unpack the parameter record and hand plain values to overloads of the same name, chosen by their
 * argument lists. Texts follow the effective type rather than a stored one, so captions and
 * channel names agree on what is measured. No state is kept between calls.
 */
#include "model/celltype/celltypetexts.h"

#include "core/base/instrumentlimits.h"
#include "model/celltype/datacelltype.h"
#include "text/channelnames.h"
#include "text/fixedformat.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"

namespace
{

// The flag that makes a spectrum or an order spectrum a measurement of two
// channels. A drive-bearing spectrum (54) keeps the spectrum's record.
bool TwoChannelFlag(const k7700::DataCellTypeParam& type)
{
    // Types outside these cases count as single-channel, whatever flags their records hold.
    switch (type.GetEffectiveType()) {
    case k7700::DT_SPEC:
    case k7700::DT_VFD_BEARING_SPEC:
        return type.params.spec.full;
    case k7700::DT_ORDER_SPECTRUM:
        return type.params.orderSpectrum.full;
    default:
        return false;
    }
}

// The name of one input of the kind the effective type measures.
CString TypedChannelName(uint8_t channel, int32_t effectiveType)
{
    // The first matching group wins, so the order of these tests matters if a type belongs to more
    // than one. The number text takes an array of channels, here the address of one with a count
    // of 1.
    if (k7700::is_binary_input_type(effectiveType) || k7700::is_speed_type(effectiveType))
        return TypedChannelNumberText(&channel, effectiveType, 1);
    if (k7700::is_dc_type(effectiveType))
        return DcChannelName(channel);
    if (k7700::is_ac_type(effectiveType))
        return ChannelName(channel);
    return MissingValueText();
}

} // namespace

// Formats the name of the first channel and, if there is one, the second, with the separator
// between them. The format must hold exactly one string placeholder, as it is applied to one name
// at a time: "<%s>" with separator ", " turns names A and B into "<A>, <B>".
CString ChannelsText(const k7700::DataCellTypeParam& type, const CString& format, const CString& separator)
{
    CString text;
    const uint8_t* first = type.GetChannel();
    // Without a first channel the result is empty, and a second one is not looked at.
    if (first == nullptr)
        return text;
    const int32_t effective = type.GetEffectiveType();
    text.Format(format.GetString(), TypedChannelName(*first, effective).GetString());
    // A null second channel also drops the separator, so a single name has no trailing one.
    if (const uint8_t* second = type.GetChannel2()) {
        CString name;
        name.Format(format.GetString(), TypedChannelName(*second, effective).GetString());
        text += separator + name;
    }
    return text;
}

void MeasChannelsText(CString& out, const k7700::DataCellTypeParam& type, int32_t width,
                      const CString& separator)
{
    // The channel pointers go on unchecked, so either may be null here, unlike in ChannelsText,
    // which tests them first.
    MeasChannelsText(out, type.GetChannel(), type.GetChannel2(), type.GetEffectiveType(), width, separator);
}

CString MeasChannelsText(const k7700::DataCellTypeParam& type, int32_t width, const CString& separator)
{
    CString text;
    MeasChannelsText(text, type, width, separator);
    return text;
}

void FirstChannelCaption(CString& out, const k7700::DataCellTypeParam& type)
{
    // The two-channel flag affects this caption alone; the second and third depend on just the
    // effective type.
    FirstChannelCaption(out, type.GetEffectiveType(), TwoChannelFlag(type));
}

void SecondChannelCaption(CString& out, const k7700::DataCellTypeParam& type)
{
    SecondChannelCaption(out, type.GetEffectiveType());
}

void ThirdChannelCaption(CString& out, const k7700::DataCellTypeParam& type)
{
    ThirdChannelCaption(out, type.GetEffectiveType());
}

CString BandText(const k7700::DataCellTypeParam& type, bool rangeForm)
{
    return BandText(type.GetFmin(), type.GetFmax(), type.GetSampleRate(), rangeForm);
}

CString BminText(const k7700::DataCellTypeParam& type)
{
    return BminText(type.GetZoktFmin(), type.GetEnvFmin());
}

// Maps a parameter row number to its label. The numbers are a contract with the callers: several
// rows share a label, and 4, 10, 24 and 50 are gaps that get the unknown-value text, like numbers
// outside 1 to 62.
void ParamNameText(CString& out, int32_t row, const k7700::DataCellTypeParam& type)
{
    const int32_t effective = type.GetEffectiveType();
    // Every case returns by itself and nothing follows the switch, so a new case without a return
    // would run into the next one and overwrite its label.
    switch (row) {
    case 1:
        out = lang::MeasDlg::DataType();
        return;
    case 2:
        out = lang::MeasDlg::DataSubtype();
        return;
    case 3: {
        const std::wstring& h = lang::Common::hourShortcut();
        const std::wstring& m = lang::Common::minuteShortcut();
        // The translated shortcuts are doubled to form the pattern: "h" and "m" give "[hh:mm]"
        // after the duration label.
        out.Format(L"%s [%s%s:%s%s]", lang::MeasDlg::Duration().c_str(), h.c_str(), h.c_str(), m.c_str(),
                   m.c_str());
        return;
    }
    case 5:
    case 6:
        out = lang::MeasDlg::Detect();
        return;
    case 7:
        FirstChannelCaption(out, type);
        return;
    case 8:
        SecondChannelCaption(out, type);
        return;
    case 9:
        ThirdChannelCaption(out, type);
        return;
    case 11:
    case 12:
    case 13:
        // Rows 11 to 13 take a label that depends on the effective type, while row 14 uses the
        // fixed lower-frequency text.
        out = WithFrequencyUnit(BandFminLabel(effective).str());
        return;
    case 14:
        out = WithFrequencyUnit(lang::MeasDlg::Fmin());
        return;
    case 15:
    case 16:
        out = WithFrequencyUnit(BandFmaxLabel(effective).str());
        return;
    case 17:
        out = WithFrequencyUnit(lang::MeasDlg::Range());
        return;
    case 18:
        out = lang::MeasDlg::ZoomSpec();
        return;
    case 19:
        out = WithFrequencyUnit(lang::MeasDlg::CenterFreq());
        return;
    case 20:
        out = WithFrequencyUnit(lang::MeasDlg::ZoktSampling());
        return;
    case 21:
        // The same count row is named for triggers when the measurement is trigger controlled,
        // otherwise for samples.
        out = type.GetTriggerControlValue() ? lang::MeasDlg::Triggers() : lang::MeasDlg::Samples();
        return;
    case 22:
        out = lang::MeasDlg::Lines();
        return;
    case 23:
    case 25:
        out = lang::MeasDlg::AvgType();
        return;
    case 26:
        out = lang::MeasDlg::Avg();
        return;
    case 27:
        out = lang::MeasDlg::Overlap();
        return;
    case 28:
        out = lang::MeasDlg::Unit();
        return;
    case 29:
    case 30:
        out = lang::MeasDlg::Orders();
        return;
    case 31:
        out = lang::MeasDlg::Order();
        return;
    case 32:
    case 42:
        out = lang::MeasDlg::Resolution();
        return;
    case 33:
        out = lang::MeasDlg::FrespResultType();
        return;
    case 34:
    case 37:
        out = lang::MeasDlg::Win();
        return;
    case 35:
    case 38:
        // The millisecond unit is literal here and in the window length rows, whereas row 46 takes
        // its seconds from the language texts.
        out.Format(L"%s [ms]", lang::MeasDlg::WinShift().c_str());
        return;
    case 36:
    case 39:
        out.Format(L"%s [ms]", lang::MeasDlg::WinLength().c_str());
        return;
    case 40:
        out = lang::MeasDlg::TriggerControled();
        return;
    case 41:
        out = lang::MeasDlg::ManualEntry();
        return;
    case 43:
        out = lang::MeasDlg::OctResolution();
        return;
    case 44:
        out = WithFrequencyUnit(lang::MeasDlg::OctFreqRange());
        return;
    case 45:
        out = lang::MeasDlg::OctFrequencyWeighting();
        return;
    case 46:
        out.Format(L"%s [%s]", lang::MeasDlg::EqLevelTime().c_str(),
                   lang::RunupGlobalsTimeUnits::seconds().c_str());
        return;
    case 47:
        // The unit is appended only when the type has a positive frequency; otherwise the bare
        // label stands.
        out = type.HasPositiveFrequency() ? WithFrequencyUnit(lang::MeasDlg::Frequency())
                                          : CString(lang::MeasDlg::Frequency());
        return;
    case 48:
        out = lang::MeasDlg::FullSpectrum();
        return;
    case 49:
        // Row 49 leaves the text as the caller passed it, so a reused string keeps its previous
        // content.
        return;
    case 51:
        out = lang::MCADlg::Poles();
        return;
    case 52:
        out = lang::MCADlg::RotorBars();
        return;
    case 53:
        out = WithFrequencyUnit(lang::MCADlg::LineFreq());
        return;
    case 54:
        // This row carries the speed unit, unlike the line frequency above it, which carries the
        // frequency unit.
        out = WithSpeedUnit(lang::MCADlg::SpeedFreq());
        return;
    case 55:
        out = lang::MCADlg::_3Phases();
        return;
    case 56:
        out = WithFrequencyUnit(lang::MerolDlg::Velfmin());
        return;
    case 57:
        out = WithFrequencyUnit(lang::MerolDlg::Accfmin());
        return;
    case 58:
        out = lang::MerolDlg::VelLimitsMultiplier();
        return;
    case 59:
        out = lang::MerolDlg::AccLimitsMultiplier();
        return;
    case 60:
        out = lang::MeasDlg::Interval();
        return;
    case 61: {
        k7700::DensityInterval interval{};
        const bool has = type.GetDensityInterval(interval);
        // The interval is consulted only if the call delivered one. A failed call, or an interval
        // that is neither octave nor decade, falls back to the general bands-per-interval label.
        out = has && interval == k7700::DENSITY_INTERVAL_OCTAVE   ? lang::MeasDlg::BandsPerOctave()
              : has && interval == k7700::DENSITY_INTERVAL_DECADE ? lang::MeasDlg::BandsPerDecade()
                                                                  : lang::MeasDlg::BandsPerInterval();
        return;
    }
    case 62:
        out = WithFrequencyUnit(lang::MeasDlg::SamplingFreq());
        return;
    default:
        out = UnknownValueText();
        return;
    }
}

// Starts from an empty string, so row 49, which sets nothing, yields an empty label here.
CString ParamNameText(int32_t row, const k7700::DataCellTypeParam& type)
{
    CString out;
    ParamNameText(out, row, type);
    return out;
}
