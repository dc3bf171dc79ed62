// The value texts of the parameter rows and the one-line description of a
// measurement, read from its data-cell type record: which field each row
// and each piece of a description takes for which data type, in English and
// under a loaded language file.

#include "model/celltype/datacelltype.h"
#include "model/celltype/meastexts.h"
#include "tests/text/fmt_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace k7700;

// A record of a type with fields set through its accessors; setting a field
// the type does not have fails the test that asked for it.
class Rec
{
  public:
    // Starts from what SetType gives for the type, so a case has to set just the fields its text
    // depends on.
    explicit Rec(DataType type) { r_.SetType(type, 0, true); }

    // Takes an accessor that returns a pointer into the record, or null where the type has no such
    // field. T is deduced from both the accessor and the value, so the two must agree exactly;
    // that is why callers write uint8_t(1) or 1600u. A missing field is reported without stopping
    // the test, and returning the object lets calls be chained.
    template <typename T> Rec& Set(T* (DataCellTypeParam::*field)(), T value)
    {
        T* place = (r_.*field)();
        if (place == nullptr)
            ADD_FAILURE() << "type " << r_.dataType << " lacks a field";
        else
            *place = value;
        return *this;
    }
    // Wraps the record in an outer type such as a density. The present type has to move to
    // innerType before it is overwritten. The parameters stay untouched, so the fields of the
    // inner type are set first and this call comes last.
    Rec& Condensed(DataType outer)
    {
        r_.innerType = r_.dataType;
        r_.dataType = outer;
        return *this;
    }
    // Sets the three frequencies together, so the type must have an accessor for each. The zokt
    // types are set through accessors of their own instead.
    Rec& Band(float fmin, float fmax, float fs)
    {
        return Set(&DataCellTypeParam::GetFmin, fmin)
            .Set(&DataCellTypeParam::GetFmax, fmax)
            .Set(&DataCellTypeParam::GetFs, fs);
    }
    // Replaces the whole window, so members not named here take the defaults of SpecWindowParams,
    // not the former values of the record.
    Rec& Window(SpecWindows type, float shift)
    {
        SpecWindowParams window;
        window.type = type;
        window.shift_ms = shift;
        return Set(&DataCellTypeParam::GetWindow, window);
    }
    // Lets a chain of calls stand wherever a record is expected, in a table row or as an argument.
    // The reference points into this object, so a temporary chain must be copied or used within
    // the same expression.
    operator const DataCellTypeParam&() const { return r_; }
    DataCellTypeParam& record() { return r_; }

  private:
    DataCellTypeParam r_;
};

using P = DataCellTypeParam;

class MeasTexts : public fmttest::FmtSettings
{
};

// One parameter row read from one record. With always set, a value that would be shown as a word
// appears as a number.
struct ValueCase {
    const char* name;
    DataCellTypeParam record;
    int32_t row;
    bool always;
    const wchar_t* english;
    const wchar_t* translated; // under kLanguage
};

// An empty line ends each section of a language file.
const wchar_t kLanguage[] = L"[Common]\r\noff=vyp\r\nno=ne\r\n\r\n[MeasDlg]\r\nDataTypeSpec=spektrum\r\n"
                            L"DetectRMS=efektivni\r\nFminNone=zadna\r\n";

std::vector<ValueCase> ValueCases()
{
    // clang-format off
    return {
        {"data type", Rec(DT_SPEC), 1, false, L"spectrum", L"spektrum"},
        {"inner type of a density", Rec(DT_SPEC).Condensed(DT_DENSITY), 2, false, L"spectrum", L"spektrum"},
        {"no inner type", Rec(DT_SPEC), 2, false, L"???", L"???"},
        {"detection", Rec(DT_WIDEBAND).Set(&P::GetDetectType, DetectTypes(0)), 5, false, L"RMS", L"efektivni"},
        {"lines", Rec(DT_SPEC).Set(&P::GetLines, 1600u), 22, false, L"1600", L"1600"},
        {"no lines", Rec(DT_SPEED), 22, false, L"???", L"???"},
        {"lower limit", Rec(DT_TIME).Band(10, 1000, 4096), 11, false, L"10", L"10"},
        {"lower limit 0", Rec(DT_TIME).Band(0, 1000, 4096), 11, false, L"none", L"zadna"},
        {"lower limit 0, always", Rec(DT_TIME).Band(0, 1000, 4096), 11, true, L"0", L"0"},
        {"upper limit", Rec(DT_TIME).Band(0, 1000, 4096), 15, false, L"1000", L"1000"},
        {"sampling frequency", Rec(DT_TIME).Band(0, 1000, 4096), 62, false, L"4096", L"4096"},
        {"zokt lower limit", Rec(DT_ZOKT_TIME).Set(&P::GetZoktFmin, 5.0f), 12, false, L"5", L"5"},
        {"zokt sampling", Rec(DT_ZOKT_TIME).Set(&P::GetZoktFs, 2560.0f), 20, false, L"2560", L"2560"},
        {"demodulation band", Rec(DT_DEMOD_TIME).Set(&P::GetEnvFmax, 10000.0f), 16, false, L"10000", L"10000"},
        {"dc on the second input", Rec(DT_DC).Set(&P::GetChannel, uint8_t(1)), 7, false, L"2", L"2"},
        {"speed on tacho input 0", Rec(DT_SPEED).Set(&P::GetChannel, uint8_t(0)), 7, false, L"1", L"1"},
        {"binary input 3", Rec(DT_BINARY_INPUT).Set(&P::GetChannel, uint8_t(2)), 7, false, L"3", L"3"},
        {"second channel", Rec(DT_ORBIT).Set(&P::GetChannel2, uint8_t(3)), 8, false, L"4", L"4"},
        {"no second channel", Rec(DT_TIME), 8, false, L"???", L"???"},
        {"no parameter", Rec(DT_SPEC), 49, false, L"???", L"???"},
        {"row without value", Rec(DT_SPEC), 4, false, L"???", L"???"},
        {"row past the end", Rec(DT_SPEC), 63, false, L"???", L"???"},
        {"hanning has no shift", Rec(DT_SPEC).Window(SPEC_WIN_HANNING, 5), 35, false, L"???", L"???"},
        {"transient shift", Rec(DT_SPEC).Window(SpecWindows(2), 5), 35, false, L"5", L"5"},
        {"averaging 1", Rec(DT_SPEC).Set(&P::GetAvgnum, 1u), 26, false, L"off", L"vyp"},
        {"averaging 8", Rec(DT_SPEC).Set(&P::GetAvgnum, 8u), 26, false, L"8", L"8"},
        {"pole pairs", Rec(DT_MCSA).Set(&P::GetMcsaCount1, uint16_t(2)), 51, false, L"4", L"4"},
        {"three phases", Rec(DT_MCSA).Set(&P::GetMcsaThreeChannels, false), 55, false, L"no", L"ne"},
        {"reference frequency", Rec(DT_APS).Set(&P::GetFrequency, 25.0), 47, false, L"25", L"25"},
        {"orders", Rec(DT_ORDERS).Set(&P::GetOrders, OrdersParam{8, 1, 5, {0, 0}}), 29, false, L"1/2, 1-5",
         L"1/2, 1-5"},
        {"inner lines of a min/max", Rec(DT_SPEC).Set(&P::GetLines, 800u).Condensed(DT_MIN_MAX), 22, false,
         L"800", L"800"},
    };
    // clang-format on
}

TEST_F(MeasTexts, ParameterValues)
{
    const std::vector<ValueCase> cases = ValueCases();
    for (const ValueCase& c : cases) {
        EXPECT_EQ(ParamValueText(c.row, c.record, c.always), CString(c.english)) << c.name;
        // The old text must be gone afterwards: this form replaces the string and does not append
        // to it.
        CString into = L"old";
        ParamValueText(into, c.row, c.record, c.always);
        EXPECT_EQ(into, CString(c.english)) << c.name;
    }
    LoadLanguage(kLanguage);
    for (const ValueCase& c : cases)
        EXPECT_EQ(ParamValueText(c.row, c.record, c.always), CString(c.translated)) << c.name;
}

// The trigger flag changes how the same 1024 samples are labelled: NS:1024 without a trigger,
// R:1024 with one.
DataCellTypeParam TimeRecord(bool triggered)
{
    Rec r(DT_TIME);
    r.Band(0, 1000, 4096).Set(&P::GetSamples, 1024u).Set(&P::GetChannel, uint8_t(0));
    r.Set(&P::GetTriggerControl, triggered);
    return r;
}

// For a zoomed spectrum fmax is the width of the range around fcenter, so 125 and 50 give 125 - 25
// = 100 to 125 + 25 = 150, shown as R:100-150Hz. The flag full has to be false, or the record
// would not count as zoomed.
DataCellTypeParam ZoomedSpectrum()
{
    Rec r(DT_SPEC);
    DataCellTypeParam& p = r.record();
    p.params.spec.truezoom = true;
    p.params.spec.full = false;
    p.params.spec.fcenter = 125.0f;
    p.params.spec.fmax = 50.0f;
    p.params.spec.lines = 800;
    p.params.spec.channel = 0;
    return r;
}

// A record and the whole line expected for it in English.
struct DescriptionCase {
    const char* name;
    DataCellTypeParam record;
    const wchar_t* text;
};

// The line begins with the type, except that an overall value begins with its detection and a
// density names itself before its inner type. Amplitude and phase shows 1x from its order while
// the frequency is 0, and f:25Hz once a frequency is set. Speed leaves out its input, since the
// default settings have one board.
TEST_F(MeasTexts, Descriptions)
{
    const DataCellTypeParam time = TimeRecord(false);
    DataCellTypeParam manual = Rec(DT_WIDEBAND);
    // The subtype alone turns the whole description into the manual-entry words; the band and
    // channel are no longer shown.
    manual.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    // clang-format off
    const DescriptionCase cases[] = {
        {"time", time, L"time ch:1 B:0-1000Hz FS:4096Hz NS:1024"},
        {"triggered time", TimeRecord(true), L"time ch:1 B:0-1000Hz FS:4096Hz R:1024"},
        {"overall", Rec(DT_WIDEBAND).Band(10, 1000, 4096).Set(&P::GetDetectType, DetectTypes(0))
             .Set(&P::GetChannel, uint8_t(1)).Set(&P::GetSamples, 100u).Set(&P::GetTriggerControl, false),
         L"RMS ch:2 B:10-1000Hz FS:4096Hz NS:100"},
        {"zokt time", Rec(DT_ZOKT_TIME).Set(&P::GetChannel, uint8_t(0)).Set(&P::GetZoktFmin, 5.0f)
             .Set(&P::GetZoktFs, 2560.0f).Set(&P::GetSamples, 1024u),
         L"zokt time ch:1 Bmin:5Hz FS:2560Hz NS:1024"},
        {"zoomed spectrum", ZoomedSpectrum(), L"spectrum ch:1 R:100-150Hz L:800"},
        {"density of a spectrum", Rec(DT_SPEC).Set(&P::GetZoomFlag, false).Set(&P::GetChannel, uint8_t(0))
             .Set(&P::GetFmax, 1000.0f).Set(&P::GetFmin, 0.0f).Set(&P::GetLines, 400u).Condensed(DT_DENSITY),
         L"density - spectrum ch:1 R:0-1000Hz L:400"},
        {"speed on one board", Rec(DT_SPEED).Set(&P::GetChannel, uint8_t(0)), L"speed"},
        {"amp+phase by order", Rec(DT_APS).Set(&P::GetChannel, uint8_t(0)).Set(&P::GetFrequency, 0.0)
             .Set(&P::GetOrder, 1.0f), L"1x amp+phase ch:1"},
        {"amp+phase at a frequency", Rec(DT_APS).Set(&P::GetChannel, uint8_t(0)).Set(&P::GetFrequency, 25.0),
         L"amp+phase ch:1 f:25Hz"},
        {"orders", Rec(DT_ORDERS).Set(&P::GetChannel, uint8_t(2)).Set(&P::GetOrders, OrdersParam{8, 0, 10, {0, 0}}),
         L"orders ch:3 1-10"},
        {"dc", Rec(DT_DC).Set(&P::GetChannel, uint8_t(1)), L"dc ch:2"},
        {"ir temperature", Rec(DT_IR_TEMPERATURE), L"ir temperature"},
        {"unknown type", Rec(DataType(40)), L"???"},
        {"manual entry", manual, L"Manual Entry"},
    };
    // clang-format on
    for (const DescriptionCase& c : cases) {
        // The last argument asks for the cut. It is off here and on in the second form below, and
        // both must agree for these lines.
        EXPECT_EQ(MeasDescriptionText(c.record, true, false), CString(c.text)) << c.name;
        CString into = L"old";
        MeasDescriptionText(into, c.record, true, true);
        EXPECT_EQ(into, CString(c.text)) << c.name; // all short enough to stay whole
    }
}

TEST_F(MeasTexts, SpeedShowsItsInputOnSeveralBoards)
{
    FormatSettings settings;
    settings.boardCount = 2;
    // The changed settings count only once applied. With two boards the input number is needed to
    // tell the speeds apart.
    Apply(settings);
    EXPECT_EQ(MeasDescriptionText(Rec(DT_SPEED).Set(&P::GetChannel, uint8_t(0)), true, false),
              CString(L"speed ch:1"));
    // boardCount stays at 2, so the missing input in the next text comes from this flag alone.
    settings.dcAndTachoMultiplexed = true; // then the modules count, and there is one
    Apply(settings);
    EXPECT_EQ(MeasDescriptionText(Rec(DT_SPEED).Set(&P::GetChannel, uint8_t(0)), true, false),
              CString(L"speed"));
}

TEST_F(MeasTexts, CutKeepsTheFirst49Characters)
{
    // Both channels are shown as 1;2, and the large numbers make the line long enough to reach the
    // limit.
    const DataCellTypeParam smax = Rec(DT_COMPLEX_SMAX)
                                       .Band(10, 10000, 32768)
                                       .Set(&P::GetChannel, uint8_t(0))
                                       .Set(&P::GetChannel2, uint8_t(1))
                                       .Set(&P::GetSamples, 65536u);
    const CString whole = L"complex Smax ch:1;2 B:10-10000Hz FS:32768Hz NS:65536";
    EXPECT_EQ(MeasDescriptionText(smax, true, false), whole);
    // The whole line has 52 characters, so the cut drops the last three and ends in NS:65. It
    // falls in the middle of a number and adds no mark to show that something is missing.
    EXPECT_EQ(MeasDescriptionText(smax, true, true), whole.Left(49));
}

TEST_F(MeasTexts, DescriptionWordsOfTheLanguageFile)
{
    // Replaces the words that descriptions are built from. DetectRMS, which names a row's value in
    // the table above, also begins the line of an overall measurement.
    LoadLanguage(L"[MeasDlg]\r\nDataTypeImage=obrazek\r\nManualEntry=Rucne\r\nDetectRMS=efektivni\r\n");
    // No channel is set here, so ch:1 comes from the default input 0. The labels ch, B, FS and NS
    // stay the same under this language file.
    EXPECT_EQ(
        MeasDescriptionText(
            Rec(DT_WIDEBAND).Band(10, 1000, 4096).Set(&P::GetSamples, 100u).Set(&P::GetTriggerControl, false),
            true, false),
        CString(L"efektivni ch:1 B:10-1000Hz FS:4096Hz NS:100"));
    EXPECT_EQ(MeasDescriptionText(Rec(DT_IMAGE), true, false), CString(L"obrazek"));
    DataCellTypeParam manual = Rec(DT_DC);
    // The manual-entry rule holds for a dc value as well, and its words follow the loaded file.
    manual.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    EXPECT_EQ(MeasDescriptionText(manual, true, false), CString(L"Rucne"));
}

} // namespace
