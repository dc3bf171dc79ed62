// The texts of a measurement taken from its data-cell type record: which
// fields of the record the channel numbers, channel captions and band texts
// read for which data type, the inner type of a density or min/max record
// deciding.

#include "model/celltype/celltypetexts.h"
#include "model/celltype/datacelltype.h"
#include "tests/text/fmt_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace k7700;

// The base supplies Apply and LoadLanguage, with which a test sets the module offset, the
// frequency unit or the translated texts before it asks for any text.
class CellTypeTexts : public fmttest::FmtSettings
{
};

// Starting point of all records in these tests. The helpers below take a record by value and
// return the changed copy, so they can be nested, as in Condensed(DT_MIN_MAX,
// WithChannels(Of(DT_SPEED), 0, 0)).
DataCellTypeParam Of(DataType type)
{
    DataCellTypeParam record;
    record.SetType(type, 0, true);
    return record;
}

// The record of `inner` as a density or min/max record condenses it: the
// same parameters, read through the inner type.
DataCellTypeParam Condensed(DataType outer, DataCellTypeParam inner)
{
    // The inner type must be saved before the data type is overwritten, or both would name the
    // outer type and the parameters could no longer be read as what they are. Channels and bands
    // are therefore set before condensing, while the record still has its own type.
    inner.innerType = inner.dataType;
    inner.dataType = outer;
    return inner;
}

// Sets the first and, where the record has one, the second channel.
DataCellTypeParam WithChannels(DataCellTypeParam record, uint8_t first, uint8_t second)
{
    // The getters return a pointer into the record, or null when the type has no such channel;
    // such a type passes through unchanged. Channels count from 0 here, while the texts count from
    // 1 or from the module's first number.
    if (uint8_t* channel = record.GetChannel())
        *channel = first;
    if (uint8_t* channel = record.GetChannel2())
        *channel = second;
    return record;
}

DataCellTypeParam FullSpectrum(DataType type)
{
    DataCellTypeParam record = Of(type);
    // The flag makes a spectrum use both of its channels. It is set for drive-bearing spectra too,
    // which read the same part of the parameters.
    record.params.spec.full = true;
    return record;
}

DataCellTypeParam FullOrderSpectrum()
{
    DataCellTypeParam record = Of(DT_ORDER_SPECTRUM);
    // Order spectra keep their two-channel flag in their own part of the parameters, so
    // FullSpectrum cannot stand in for this helper.
    record.params.orderSpectrum.full = true;
    return record;
}

DataCellTypeParam Phases(bool three)
{
    DataCellTypeParam record = Of(DT_MCSA);
    // Decides whether the channel numbers show one channel or a pair; the captions of the phases
    // do not depend on it.
    record.params.mcsa.threeChannels = three;
    return record;
}

DataCellTypeParam ManualEntry(DataType type)
{
    DataCellTypeParam record = Of(type);
    // Marks a value typed in by hand. It has no input behind it, so its channel text is empty
    // although its type is an ordinary overall.
    record.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    return record;
}

// The module offset 1 tells the kinds of input apart: AC and DC inputs
// count from 5, binary inputs from 9, the tacho input from 2.
TEST_F(CellTypeTexts, ChannelNumbersOfTheRecordsChannelsAndInputKind)
{
    FormatSettings settings;
    settings.moduleOffset = 1;
    Apply(settings);

    struct Case {
        const char* name;
        DataCellTypeParam record;
        const wchar_t* text;
    };
    // The channel is added to the first number of its input kind: spectrum channel 2 gives 5 + 2 =
    // 07 and binary input 2 gives 9 + 2 = 11. Some records carry a second channel that must not
    // show, such as the 3 in the plain spectrum, because their two-channel flag is off. Min/max
    // and density records follow the inner type.
    const Case cases[] = {
        {"orbit: two channels", WithChannels(Of(DT_ORBIT), 0, 1), L"05-06"},
        {"spectrum: one channel", WithChannels(Of(DT_SPEC), 2, 3), L"07"},
        {"full spectrum: two channels", WithChannels(FullSpectrum(DT_SPEC), 0, 3), L"05-08"},
        {"order spectrum", WithChannels(Of(DT_ORDER_SPECTRUM), 1, 2), L"06"},
        {"two-channel order spectrum", WithChannels(FullOrderSpectrum(), 1, 2), L"06-07"},
        {"motor current, one phase", WithChannels(Phases(false), 0, 1), L"05"},
        {"motor current, three phases", WithChannels(Phases(true), 0, 1), L"05-06"},
        {"speed: the tacho input", WithChannels(Of(DT_SPEED), 0, 0), L"02"},
        {"dc input", WithChannels(Of(DT_DC), 1, 0), L"06"},
        {"binary input", WithChannels(Of(DT_BINARY_INPUT), 2, 0), L"11"},
        {"min/max of a speed", Condensed(DT_MIN_MAX, WithChannels(Of(DT_SPEED), 0, 0)), L"02"},
        {"density of a binary input", Condensed(DT_DENSITY, WithChannels(Of(DT_BINARY_INPUT), 0, 0)), L"09"},
        {"overall typed in by hand", ManualEntry(DT_WIDEBAND), L""},
        {"record without channels", Of(DT_RECORD), L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasChannelsText(c.record, 2, L"-"), c.text) << c.name;
        // The second form writes into a given string and must replace what it holds, also when the
        // result is empty; the old text would otherwise remain.
        CString into = L"old";
        MeasChannelsText(into, c.record, 2, L"-");
        EXPECT_EQ(into, c.text) << c.name;
    }
}

TEST_F(CellTypeTexts, ChannelNamesOfTheRecordJoinedByTheSeparator)
{
    // The format is applied to each name separately and the separator stands between the results,
    // which the <%s> case makes visible. Numbers count from 1, so channel 2 is AC 3. A speed shows
    // the bare number of its input.
    struct Case {
        const char* name;
        DataCellTypeParam record;
        const wchar_t* format;
        const wchar_t* text;
    } cases[] = {
        {"spectrum: one channel", WithChannels(Of(DT_SPEC), 2, 3), L"%s", L"AC 3"},
        {"full spectrum: both channels", WithChannels(FullSpectrum(DT_SPEC), 0, 3), L"%s", L"AC 1,AC 4"},
        {"format around each name", WithChannels(Of(DT_ORBIT), 0, 1), L"<%s>", L"<AC 1>,<AC 2>"},
        {"dc input", WithChannels(Of(DT_DC), 1, 0), L"%s", L"DC 2"},
        {"speed: the tacho input number", WithChannels(Of(DT_SPEED), 0, 0), L"%s", L"1"},
        {"density of a dc input", Condensed(DT_DENSITY, WithChannels(Of(DT_DC), 2, 0)), L"%s", L"DC 3"},
        {"record without channels", Of(DT_RECORD), L"%s", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelsText(c.record, c.format, L","), c.text) << c.name;
}

TEST_F(CellTypeTexts, ChannelCaptionsByEffectiveTypeAndTwoChannelFlags)
{
    struct Case {
        const char* name;
        DataCellTypeParam record;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* third; // "-" when the out text stays
    };
    // The first caption changes with the two-channel flag, but the second is Channel B even for
    // types that use one channel, so the caller has to decide whether to show it. Frequency
    // response and motor current have captions of their own. The motor current record has its
    // three-channel flag off and still gets all three phases.
    const Case cases[] = {
        {"orbit", Of(DT_ORBIT), L"Channel A", L"Channel B", L"-"},
        {"spectrum", Of(DT_SPEC), L"Channel", L"Channel B", L"-"},
        {"full spectrum", FullSpectrum(DT_SPEC), L"Channel A", L"Channel B", L"-"},
        {"drive-bearing spectrum", Of(DT_VFD_BEARING_SPEC), L"Channel", L"Channel B", L"-"},
        {"full drive-bearing spectrum", FullSpectrum(DT_VFD_BEARING_SPEC), L"Channel A", L"Channel B", L"-"},
        {"order spectrum", Of(DT_ORDER_SPECTRUM), L"Channel", L"Channel B", L"-"},
        {"two-channel order spectrum", FullOrderSpectrum(), L"Channel A", L"Channel B", L"-"},
        {"frequency response", Of(DT_FRESP), L"Input", L"Output", L"-"},
        {"motor current", Phases(false), L"Phase 1", L"Phase 2", L"Phase 3"},
        {"overall", Of(DT_WIDEBAND), L"Channel", L"Channel B", L"-"},
        {"min/max of an orbit", Condensed(DT_MIN_MAX, Of(DT_ORBIT)), L"Channel A", L"Channel B", L"-"},
        {"density of a full spectrum", Condensed(DT_DENSITY, FullSpectrum(DT_SPEC)), L"Channel A",
         L"Channel B", L"-"},
    };
    for (const Case& c : cases) {
        // The third text starts as "-" because that function writes only for motor current; the
        // mark shows that other types leave the target alone.
        CString first, second, third = L"-";
        FirstChannelCaption(first, c.record);
        SecondChannelCaption(second, c.record);
        ThirdChannelCaption(third, c.record);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
        EXPECT_EQ(third, c.third) << c.name;
    }

    // A loaded language replaces the words, while the phase number is still added by the code:
    // "Faze" becomes "Faze 3". The drive-bearing spectrum is used here to show that it takes its
    // caption from the same ChannelA entry.
    LoadLanguage(L"[MeasDlg]\r\nChannelA=Kanal A\r\n\r\n[MCADlg]\r\nPhase=Faze\r\n");
    CString first, third;
    FirstChannelCaption(first, FullSpectrum(DT_VFD_BEARING_SPEC));
    ThirdChannelCaption(third, Phases(true));
    EXPECT_EQ(first, L"Kanal A");
    EXPECT_EQ(third, L"Faze 3");
}

DataCellTypeParam Band(DataCellTypeParam record, float low, float high)
{
    // Types without a band return null for the limits and stay as they are. A limit that the type
    // does have is overwritten, also with 0.
    if (float* fmin = record.GetFmin())
        *fmin = low;
    if (float* fmax = record.GetFmax())
        *fmax = high;
    return record;
}

DataCellTypeParam Zoomed(DataCellTypeParam record)
{
    // Changes how the band is read: the upper field then holds a span and the lower limit is shown
    // as unknown, whatever fmin was set to.
    record.params.spec.truezoom = true;
    return record;
}

// The lower limit can sit in either of two fields, depending on the type. Callers give the two
// different values, mostly with 0 for the field that should not be read, so a text taken from the
// wrong one would show.
DataCellTypeParam DemodBand(DataCellTypeParam record, float zoktLow, float envelopeLow)
{
    if (float* low = record.GetZoktFmin())
        *low = zoktLow;
    if (float* low = record.GetEnvFmin())
        *low = envelopeLow;
    return record;
}

TEST_F(CellTypeTexts, BandTextsReadTheBandOfTheType)
{
    struct Case {
        const char* name;
        DataCellTypeParam record;
        bool rangeForm;
        const wchar_t* text;
    };
    const Case cases[] = {
        // The sampling rate of the smallest range that holds 1000 Hz.
        {"overall", Band(Of(DT_WIDEBAND), 10, 1000), false, L" B:10-1000Hz FS:4096Hz"},
        {"time from 0", Band(Of(DT_TIME), 0, 1000), true, L" R:0-1000Hz"},
        {"spectrum", Band(Of(DT_SPEC), 5, 800), true, L" R:5-800Hz"},
        // A zoomed spectrum has no lower limit of its own; its upper field
        // holds the span.
        {"zoomed spectrum", Zoomed(Band(Of(DT_SPEC), 5, 400)), true, L" R:\?\?\?-400Hz"},
        {"drive bearing", Band(Of(DT_VFD_BEARING), 20, 500), true, L" R:20-500Hz"},
        {"min/max of an overall", Condensed(DT_MIN_MAX, Band(Of(DT_WIDEBAND), 10, 1000)), false,
         L" B:10-1000Hz FS:4096Hz"},
        // A type without a band: no limits; in range form the range of the
        // sampling rate with the missing lower limit shown as such.
        {"dc", Of(DT_DC), false, L" B:none FS:65536Hz"},
        {"dc, range form", Of(DT_DC), true, L" R:\?\?\?-25600Hz"},
        {"g-demod overall: its band is no frequency band", DemodBand(Of(DT_DEMOD_WIDEBAND), 100, 500), true,
         L" R:\?\?\?-25600Hz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandText(c.record, c.rangeForm), c.text) << c.name;
}

TEST_F(CellTypeTexts, BminTextsReadTheDemodulationBandOfTheType)
{
    struct Case {
        const char* name;
        DataCellTypeParam record;
        const wchar_t* text;
    };
    // A lower limit of 0 reads as none, and a fraction is kept, as in 2.5. The trailing space
    // belongs to the text. Types without a demodulation band give an empty text, even when they
    // have an ordinary band, and a min/max record is read through its inner type.
    const Case cases[] = {
        {"zokt time", DemodBand(Of(DT_ZOKT_TIME), 5, 0), L"Bmin:5Hz "},
        {"zokt spectrum", DemodBand(Of(DT_ZOKT_SPEC), 2.5f, 0), L"Bmin:2.5Hz "},
        {"zokt overall", DemodBand(Of(DT_ZOKT_WIDEBAND), 0, 0), L"Bmin:none "},
        {"zokt g-demod time: the envelope band", DemodBand(Of(DT_ZOKT_DEMOD_TIME), 0, 10), L"Bmin:10Hz "},
        {"g-demod spectrum", DemodBand(Of(DT_DEMOD_SPEC), 0, 0), L"Bmin:none "},
        {"g-demod overall", DemodBand(Of(DT_DEMOD_WIDEBAND), 0, 1000), L"Bmin:1000Hz "},
        {"min/max of a g-demod time", Condensed(DT_MIN_MAX, DemodBand(Of(DT_DEMOD_TIME), 0, 50)),
         L"Bmin:50Hz "},
        {"spectrum: a band but no demodulation band", Band(Of(DT_SPEC), 10, 1000), L""},
        {"speed", Of(DT_SPEED), L""},
    };
    // Only the returned text is compared, so an empty string here means that the type has nothing
    // to show, not that the call failed.
    for (const Case& c : cases)
        EXPECT_EQ(BminText(c.record), c.text) << c.name;
}

// Row names: the ones that depend on the record, the frequency unit, the
// rows without a name, and the rows that leave the target as it is.
TEST_F(CellTypeTexts, ParamRowNames)
{
    // These four records differ from their defaults in one field each, the field on which the name
    // of a row depends. They appear beside the plain record of the same type in the table, so that
    // both names are checked.
    DataCellTypeParam full = Of(DT_SPEC);
    full.params.spec.full = true;
    DataCellTypeParam triggered = Of(DT_WIDEBAND);
    triggered.params.wideband.triggerControl = true;
    DataCellTypeParam decade = Of(DT_DENSITY);
    decade.extension.density.densityInterval = DENSITY_INTERVAL_DECADE;
    DataCellTypeParam atFrequency = Of(DT_APS);
    atFrequency.params.aps.frequency = 25.0;
    struct Case {
        int32_t row;
        DataCellTypeParam record;
        const wchar_t* name;
    };
    // Row 61 reads the interval only for density records, with octave as the default, and says
    // Interval for other types. Row 47 adds the unit once a frequency such as 25 is stored. Rows
    // 0, 4, 50 and 63 have no name and give question marks.
    const Case cases[] = {
        {3, Of(DT_DENSITY), L"Duration [hh:mm]"},
        {7, Of(DT_SPEC), L"Channel"},
        {7, full, L"Channel A"},
        {7, Condensed(DT_DENSITY, full), L"Channel A"},
        {8, Of(DT_FRESP), L"Output"},
        {11, Of(DT_DEMOD_SPEC), L"DEMOD fmin [Hz]"},
        {11, Of(DT_WIDEBAND), L"Band fmin [Hz]"},
        {15, Of(DT_SPEC), L"Range [Hz]"},
        {15, Of(DT_WIDEBAND), L"Band fmax [Hz]"},
        {20, Of(DT_ZOKT_TIME), L"Zokt Sampling [Hz]"},
        {21, Of(DT_WIDEBAND), L"Samples"},
        {21, triggered, L"Number of Triggers"},
        {35, Of(DT_SPEC), L"Shift [ms]"},
        {46, Of(DT_EQ_SOUND_LEVEL), L"Time [seconds]"},
        {47, Of(DT_APS), L"Frequency"},
        {47, atFrequency, L"Frequency [Hz]"},
        {61, Of(DT_DENSITY), L"Bands per Octave"},
        {61, decade, L"Bands per Decade"},
        {61, Of(DT_WIDEBAND), L"Bands per Interval"},
        {62, Of(DT_WIDEBAND), L"Sampling Freq [Hz]"},
        {0, Of(DT_WIDEBAND), L"???"},
        {4, Of(DT_WIDEBAND), L"???"},
        {50, Of(DT_WIDEBAND), L"???"},
        {63, Of(DT_WIDEBAND), L"???"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParamNameText(c.row, c.record), CString(c.name)) << c.row << " " << fmttest::Utf8(c.name);

    // Unlike the rows without a name, rows 9 and 49 can leave the target untouched: row 9 is
    // written only for motor current, and row 49 is not written even there. The old text must
    // survive both calls before the third one replaces it.
    CString kept = L"kept";
    ParamNameText(kept, 9, Of(DT_WIDEBAND));
    ParamNameText(kept, 49, Of(DT_MCSA));
    EXPECT_EQ(kept, CString(L"kept"));
    ParamNameText(kept, 9, Of(DT_MCSA));
    EXPECT_EQ(kept, CString(L"Phase 3"));

    // The unit comes from the settings and is added after the name, translated or not. The setting
    // stays in force when the language is loaded.
    FormatSettings cpm;
    cpm.frequencyUnitId = UNIT_CPM;
    Apply(cpm);
    EXPECT_EQ(ParamNameText(19, Of(DT_SPEC)), CString(L"Center Freq [CPM]"));
    LoadLanguage(L"[MeasDlg]\r\nCenterFreq=Stred %s\r\n");
    // The translated name is taken as plain text and not as a format, so its %s is kept and the
    // unit still follows at the end.
    EXPECT_EQ(ParamNameText(19, Of(DT_SPEC)), CString(L"Stred %s [CPM]"));
}

} // namespace
