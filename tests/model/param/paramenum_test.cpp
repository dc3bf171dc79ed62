// The enumerated parameters: one table row per parameter (allowed values,
// their texts, the parse of each text, the stored number, default, names and
// refused values), then the edge cases of the bases and of each family.

#include "core/io/stream.h"
#include "model/param/paramenums.h"
#include "model/param/paramwindowtimes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace k7700;

// A parameter over a field of its own, with direct access to the field's
// number (as an older record would hold it).
struct Subject {
    // Owns the field that the parameter and the functions below reach through raw pointers.
    // Members are destroyed in reverse order, so being declared first keeps the field alive until
    // the parameter is gone. A shared_ptr<void> still destroys the object with its real type.
    std::shared_ptr<void> storage;
    std::shared_ptr<Param> param;
    // Reads the field itself, so a test sees what was really stored and not what the parameter
    // reports.
    std::function<int32_t()> stored;
    // Writes the field directly, past checks and callbacks.
    std::function<void(int32_t)> put;
    std::function<void(int32_t)> setTyped; // through the full protocol
};

// Builds a parameter P over a new field of enumeration E. The extra arguments follow the field
// pointer in P's constructor; they are copied, so a pointer among them must refer to something
// that outlives the Subject.
template <class P, class E, class... Args> Subject subject(int32_t initial, Args... args)
{
    // The cast takes numbers that E does not name, which lets a test start from a value the
    // parameter would refuse.
    auto field = std::make_shared<E>(static_cast<E>(initial));
    E* at = field.get();
    Subject s;
    s.storage = field;
    auto param = std::make_shared<P>(at, args...);
    s.param = param;
    // SetTyped takes the enumeration's own type, which the Param base in the Subject cannot
    // express, so the concrete pointer is caught here. It stays valid while a copy of the Subject
    // holds param.
    s.setTyped = [raw = param.get()](int32_t v) { raw->SetTyped(static_cast<E>(v)); };
    s.stored = [at] { return static_cast<int32_t>(*at); };
    s.put = [at](int32_t v) { *at = static_cast<E>(v); };
    return s;
}

// The window parameter works on a whole record, not on a lone enumeration field, so the template
// above does not fit. The functions reach the type member instead.
Subject window_subject(int32_t initial)
{
    auto record = std::make_shared<SpecWindowParams>();
    record->type = static_cast<SpecWindows>(initial);
    SpecWindowParams* at = record.get();
    Subject s;
    s.storage = record;
    // The empty function means that no record time is known.
    auto param = std::make_shared<ParamDstWindow>(at, DisplayPrecision{}, std::function<double()>());
    s.param = param;
    s.setTyped = [raw = param.get()](int32_t v) { raw->SetTyped(static_cast<SpecWindows>(v)); };
    s.stored = [at] { return static_cast<int32_t>(at->type); };
    s.put = [at](int32_t v) { at->type = static_cast<SpecWindows>(v); };
    return s;
}

// The getters write into a string supplied by the caller; this and the next helpers provide one
// and return the result by value.
CString name_of(const Param& p)
{
    CString out;
    return p.GetName(out);
}

CString name_ex_of(const Param& p)
{
    CString out;
    return p.GetNameEx(out);
}

CString key_of(const Param& p)
{
    CString out;
    return p.GetKey(out);
}

CString text_of(const Param& p)
{
    CString out;
    return p.GetValueText(out);
}

// Gives the form kept in the settings store, which for these parameters is the stored number and
// not the wording.
CString settings_text_of(const Param& p)
{
    CString out;
    return p.GetValueTextEx(out);
}

// Words each offered value in list order. The values need not be current, so the parameter itself
// is left as it is.
std::vector<std::wstring> allowed_texts(const Param& p)
{
    std::vector<std::wstring> texts;
    CString out;
    // The same string serves as scratch space for each text, so str() has to be copied into the
    // vector before the next turn.
    for (const auto& v : p.GetAllowedValues())
        texts.push_back(p.GetValueTextOf(out, *v).str());
    return texts;
}

std::vector<uint8_t> saved_bytes(const Param& p)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(16);
    StreamMem stream;
    // The stream writes into the local vector, which therefore has to exist until Save has
    // returned.
    stream.AttachVector(&bytes);
    // A failed save is reported but does not stop the helper; the caller's comparison of the bytes
    // still runs.
    EXPECT_TRUE(p.Save(stream));
    return bytes;
}

// Lowest byte first: 1000 is 0x3E8 and gives E8 03 00 00. Going through uint32_t keeps the shifts
// well defined for negative numbers.
std::vector<uint8_t> le32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

CString decimal(int32_t v)
{
    return CString(std::to_wstring(v));
}

// The scale below keeps a pointer to this string, so the string is defined first and has static
// lifetime.
const CString kHz(L"Hz");
const FreqDisplayUnit kHzScale{1.0, &kHz};

// One parameter's expected behaviour. The allowed numbers and the texts are parallel lists: the
// same index means the same value.
struct EnumRow {
    const char* what;
    // Called more than once per row, so that the restore step can work on a second, independent
    // instance.
    std::function<Subject(int32_t)> make;
    std::vector<int32_t> allowed; // offered, in display order
    std::vector<std::wstring> texts;
    const wchar_t* name;
    const wchar_t* nameEx; // the settings store's key
    const wchar_t* key;
    // Need not be among the allowed numbers: the value type that permits undefined defaults to 0
    // while offering 3, 1 and 2.
    int32_t def;
    // Numbers that the full protocol must turn down with InvalidValue.
    std::vector<int32_t> refused;
};

std::vector<EnumRow> enum_rows()
{
    // Agrees to each change. The rows copy it into their functions, since those are called after
    // this function has returned.
    const auto noCallback =
        ParamDstTemplate<DataType>::Callback([](const DataType&, const DataType&) { return true; });
    // The position in a list is not the stored number. In the detection row index 1 is "Scaled
    // 0-P" with number 6, and index 3 is "True 0-P" with number 1. Parameters with a permission
    // flag have a row for either setting, as the flag changes what is offered and what is refused.
    return {
        {"window",
         window_subject,
         {0, 1, 2, 3, 4},
         {L"hanning", L"rectangular", L"transient", L"exponential", L"flat top"},
         L"Window",
         L"Window",
         L"",
         0,
         {5, -1}},
        {"spectrum averaging",
         [](int32_t v) { return subject<ParamDstSpecAvg, SpecAveragingTypes>(v, true); },
         {0, 1, 2},
         {L"linear", L"peak hold", L"exponential"},
         L"Averaging",
         L"Averaging",
         L"",
         0,
         {3}},
        {"spectrum averaging, no exponential",
         [](int32_t v) { return subject<ParamDstSpecAvg, SpecAveragingTypes>(v, false); },
         {0, 1},
         {L"linear", L"peak hold"},
         L"Averaging",
         L"Averaging",
         L"",
         0,
         {2}},
        {"extended averaging",
         [](int32_t v) { return subject<ParamDstSpecAvgEx, SpecAveragingTypesEx>(v, true); },
         {0, 1, 2, 3},
         {L"linear", L"peak hold", L"exponential", L"time synchro"},
         L"Averaging",
         L"Averaging",
         L"",
         0,
         {4}},
        {"extended averaging, no exponential",
         [](int32_t v) { return subject<ParamDstSpecAvgEx, SpecAveragingTypesEx>(v, false); },
         {0, 1, 3},
         {L"linear", L"peak hold", L"time synchro"},
         L"Averaging",
         L"Averaging",
         L"",
         0,
         {2}},
        {"overall averaging",
         [](int32_t v) { return subject<ParamDstStatAvg, StatAveragingTypes>(v); },
         {0, 1, 2, 3},
         {L"linear", L"maximum", L"minimum", L"median"},
         L"Averaging",
         L"Averaging",
         L"",
         0,
         {4}},
        {"detection",
         [](int32_t v) { return subject<ParamDstDetectType, DetectTypes>(v); },
         {0, 6, 7, 1, 2, 5, 3, 4},
         {L"RMS", L"Scaled 0-P", L"Scaled P-P", L"True 0-P", L"True P-P", L"AVG", L"Crest", L"Kurtosis"},
         L"Detect Type",
         L"Detect Type",
         L"detect",
         0,
         {8, -1}},
        {"zokt detection",
         [](int32_t v) { return subject<ParamDstDetectTypeZokt, ZoktDetectType>(v); },
         {0, 1},
         {L"RMS", L"PEAK"},
         L"Detect Type",
         L"Detect Type",
         L"",
         0,
         {2}},
        {"value type, undefined allowed",
         [](int32_t v) { return subject<ParamDstValueType, ValueTypes>(v, true); },
         {3, 1, 2},
         {L"RMS", L"0-P", L"P-P"},
         L"Detect Type",
         L"detect",
         L"",
         0,
         {4}},
        {"value type",
         [](int32_t v) { return subject<ParamDstValueType, ValueTypes>(v, false); },
         {3, 1, 2},
         {L"RMS", L"0-P", L"P-P"},
         L"Detect Type",
         L"detect",
         L"",
         3,
         {0, 4}},
        {"data type, sound category",
         [noCallback](int32_t v) {
             return subject<ParamDstDataType, DataType>(v, DataTypeSetup{3, CString(), false, {}},
                                                        noCallback);
         },
         {19, 20, 21},
         {L"octave spectrum", L"sound level", L"equivalent sound level"},
         L"Type",
         L"Type",
         L"type",
         19,
         {1, 0}},
        {"data type, density inner types",
         [noCallback](int32_t v) {
             return subject<ParamDstDataType, DataType>(v, DataTypeSetup{5, CString(), false, {}},
                                                        noCallback);
         },
         {1, 12, 53, 6, 15, 17},
         {L"overall", L"g-demod overall", L"vfd bearing", L"speed", L"dc", L"Smax"},
         L"Subtype",
         L"Subtype",
         L"type",
         1,
         {4, 34}},
        {"data type, min/max inner types",
         [noCallback](int32_t v) {
             return subject<ParamDstDataType, DataType>(v, DataTypeSetup{6, CString(), false, {}},
                                                        noCallback);
         },
         {4, 13, 49, 9, 29},
         {L"spectrum", L"g-demod spectrum", L"Zokt g-demod spectrum", L"orders", L"order spectrum"},
         L"Subtype",
         L"Subtype",
         L"type",
         4,
         {1}},
        {"sampling",
         [](int32_t v) { return subject<ParamDstSampling, Sampling>(v, true); },
         {0, 1},
         {L"standard", L"fast"},
         L"Sampling",
         L"Sampling",
         L"",
         0,
         {2}},
        {"start of recording",
         [](int32_t v) { return subject<ParamDstStartOfRec, KR7_RecorderTrigger>(v); },
         {0, 1, 2},
         {L"freerun", L"external", L"amplitude"},
         L"Start of Rec",
         L"Start of Rec",
         L"",
         0,
         {3}},
        {"octave resolution",
         [](int32_t v) { return subject<ParamDstOctResolution, OctResolutions>(v); },
         {0, 1, 2, 3},
         {L"1/1", L"1/3", L"1/12", L"1/24"},
         L"Resolution",
         L"Resolution",
         L"",
         0,
         {4}},
        {"octave weighting",
         [](int32_t v) { return subject<ParamDstOctWeighting, OctWeightings>(v); },
         {0, 1, 2, 3, 4},
         {L"none", L"A", L"B", L"C", L"D"},
         L"Frequency Weighting",
         L"Frequency Weighting",
         L"",
         0,
         {5}},
        {"octave range",
         [](int32_t v) { return subject<ParamDstOctRange, OctRanges>(v, &kHzScale); },
         {0, 4, 3, 2, 1, 5, 6, 7, 8},
         {L"16-16000", L"8-8000", L"4-4000", L"2-2000", L"1-1000", L"1-500", L"1-250", L"1-125", L"1-63"},
         L"Frequency Range [Hz]",
         L"Frequency Range [Hz]",
         L"",
         0,
         {9}},
        {"density interval",
         [](int32_t v) { return subject<ParamDstDensityInterval, DensityInterval>(v); },
         {2, 10},
         {L"octave", L"decade"},
         L"Interval",
         L"Interval",
         L"",
         2,
         {0, 5}},
        {"component",
         [](int32_t v) { return subject<ParamDstComponent, Component>(v, nullptr); },
         {0, 1, 2},
         {L"ac+dc", L"ac", L"dc"},
         L"Component",
         L"component",
         L"component",
         0,
         {3}},
        {"point direction",
         [](int32_t v) { return subject<ParamDstPointDirection, PointDirection>(v); },
         {0, 1},
         {L"radial", L"axial"},
         L"Point Direction",
         L"point direction",
         L"",
         0,
         {2}},
        {"severity type",
         [](int32_t v) { return subject<ParamDstSeverityType, SeverityType>(v); },
         {0, 1},
         {L"absolute", L"by speed"},
         L"Severity Type",
         L"severity_type",
         L"",
         0,
         {2}},
        {"frequency-response result",
         [](int32_t v) { return subject<ParamDstFrespResult, FrespResult>(v); },
         {0, 1, 2, 3},
         {L"H1", L"H2", L"H3", L"PAS"},
         L"Result Type",
         L"Result Type",
         L"",
         0,
         {4}},
        {"autocorrelation",
         [](int32_t v) { return subject<ParamDstAutocor, Autocorr>(v); },
         {0, 1, 2, 3},
         {L"no", L"normal", L"biased", L"unbiased"},
         L"Autocorrelation",
         L"Autocorrelation",
         L"",
         0,
         {4}},
        {"axis x",
         [](int32_t v) { return subject<ParamDstAxeX, AxeMetrics>(v); },
         {0, 1},
         {L"lin", L"log"},
         L"Axis X",
         L"metric x",
         L"",
         0,
         {2}},
        {"axis y",
         [](int32_t v) { return subject<ParamDstAxeY, AxeMetrics>(v); },
         {0, 1, 2},
         {L"lin", L"log", L"dB"},
         L"Axis Y",
         L"metric y",
         L"",
         0,
         {3}},
        {"graph lines",
         [](int32_t v) { return subject<ParamDstGraphLines, GraphLines>(v); },
         {0, 1},
         {L"continuous", L"discrete"},
         L"Graph Lines",
         L"graph lines",
         L"",
         0,
         {2}},
    };
}

// Takes each row through the same steps: names, picking from the list, parsing texts, restoring
// from settings, default, refusal. The steps share one instance, so a step starts from whatever
// value the previous one left.
TEST(ParamEnumTableTest, EveryEnumeratedParameter)
{
    for (const EnumRow& row : enum_rows()) {
        SCOPED_TRACE(row.what);
        // The loops below use one index for both lists, so a row with unequal lengths has to stop
        // here.
        ASSERT_EQ(row.allowed.size(), row.texts.size());
        const std::size_t n = row.allowed.size();
        // Starts on an offered value. A current value outside the list could be appended to it,
        // and the size check below would then fail.
        Subject s = row.make(row.allowed[0]);
        Param& p = *s.param;

        EXPECT_EQ(name_of(p), CString(row.name));
        EXPECT_EQ(name_ex_of(p), CString(row.nameEx));
        EXPECT_EQ(key_of(p), CString(row.key));
        EXPECT_EQ(p.GetInputType(), PARAM_INPUT_LIST);
        EXPECT_TRUE(p.IsVisible());
        EXPECT_TRUE(p.IsEditable());
        EXPECT_TRUE(p.IsApplicable());

        // Allowed values, their texts and stored numbers.
        const VariableList allowed = p.GetAllowedValues();
        ASSERT_EQ(allowed.size(), n);
        EXPECT_EQ(allowed_texts(p), row.texts);
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(p.IsValid(*allowed[i]));
            p.Set(*allowed[i]);
            // Looks at the field, so a parameter that stored the list index instead of the number
            // is caught. For detection, index 1 has to store 6.
            EXPECT_EQ(s.stored(), row.allowed[i]);
            EXPECT_TRUE(p.Equals(*allowed[i]));
            EXPECT_EQ(text_of(p).str(), row.texts[i]);
            // Record and settings hold the same number in two forms: 6 is saved as the bytes 06 00
            // 00 00 and written to the settings as "6".
            EXPECT_EQ(saved_bytes(p), le32(row.allowed[i]));
            EXPECT_EQ(settings_text_of(p), decimal(row.allowed[i]));
        }

        // Each text parses back to its value.
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            // Moves to the next value first, wrapping at the end, so that parsing has to change
            // the field. With n = 5 and i = 4 this picks index 0. It needs at least two allowed
            // values per row.
            p.Set(*allowed[(i + 1) % n]);
            p.SetText(CString(row.texts[i]));
            EXPECT_EQ(s.stored(), row.allowed[i]);
        }

        // The settings text restores the value on another instance.
        Subject fresh = row.make(row.allowed[0]);
        for (std::size_t i = 0; i < n; ++i) {
            // The decimal text equals what the first instance would have written, as the loop over
            // the allowed values has compared the two.
            fresh.param->SetTextEx2(decimal(row.allowed[i]));
            EXPECT_EQ(fresh.stored(), row.allowed[i]);
        }

        // The default.
        for (const int32_t v : row.allowed) {
            // Leaves the default on purpose, otherwise SetDefault could do nothing and still pass.
            // The first offered value that differs is enough.
            if (v != row.def) {
                s.put(v);
                break;
            }
        }
        p.SetDefault();
        EXPECT_EQ(s.stored(), row.def);

        // Refused values change nothing.
        for (const int32_t r : row.refused) {
            SCOPED_TRACE(r);
            const int32_t before = s.stored();
            EXPECT_THROW(s.setTyped(r), Exceptions::InvalidValue);
            // The refusal must leave the field as it was, so a rejected number never stays behind
            // in the record.
            EXPECT_EQ(s.stored(), before);
        }
    }
}

// ------------------------------------------------------------ the bases

TEST(ParamEnumBaseTest, ACurrentValueThatIsNotOfferedIsListedLast)
{
    // A stored 2 from a record made while exponential averaging was allowed.
    Subject s = subject<ParamDstSpecAvg, SpecAveragingTypes>(2, false);
    EXPECT_EQ(text_of(*s.param), CString(L"exponential"));
    // Two values are offered without exponential averaging; the stored third one is appended so
    // that the list can still show the current choice.
    EXPECT_EQ(allowed_texts(*s.param), (std::vector<std::wstring>{L"linear", L"peak hold", L"exponential"}));
    // Being listed does not make the appended entry valid: picking it again would be refused.
    EXPECT_FALSE(s.param->IsValid(*s.param->GetAllowedValues().back()));
    EXPECT_THROW(s.param->CheckCurrent(), Exceptions::InvalidValue);
    s.param->Repair();
    EXPECT_EQ(s.stored(), 0);
    // After the repair the current value is an offered one, so the extra entry is gone.
    EXPECT_EQ(s.param->GetAllowedValues().size(), 2u);
}

// The detection texts cover the numbers 0 to 7, so -1 and 8 lie just outside on either side and
// must not index the texts.
TEST(ParamEnumBaseTest, AValueWithoutATextReadsUndef)
{
    DetectTypes d = DETECT_RMS;
    ParamDstDetectType p(&d);
    CString out;
    EXPECT_EQ(p.GetValueTextOf(out, VariableTemplate<DetectTypes>(static_cast<DetectTypes>(-1))),
              CString(L"undef"));
    EXPECT_EQ(p.GetValueTextOf(out, VariableTemplate<DetectTypes>(static_cast<DetectTypes>(8))),
              CString(L"undef"));
    // An unknown text fails as InvalidText, before any value exists that could be checked.
    EXPECT_THROW(p.SetText(L"Peak"), Exceptions::InvalidText);
}

// Parsing and checking are separate steps. The word is recognised in both cases and gives 0; the
// flag then decides, so the refusal is InvalidValue and not InvalidText.
TEST(ParamEnumBaseTest, UndefAtIndexZeroParsesToZeroWhichTheCheckDecides)
{
    ValueTypes v = VALUE_TYPE_RMS;
    ParamDstValueType withoutUndef(&v, false);
    EXPECT_THROW(withoutUndef.SetText(L"undef"), Exceptions::InvalidValue);
    EXPECT_EQ(v, VALUE_TYPE_RMS);
    // Works on the same field v, which still holds RMS after the refused attempt.
    ParamDstValueType withUndef(&v, true);
    withUndef.SetText(L"undef");
    EXPECT_EQ(v, VALUE_TYPE_UNDEF);
}

TEST(ParamEnumBaseTest, SettingsTextConversion)
{
    DetectTypes d = DETECT_RMS;
    ParamDstDetectType p(&d);
    // A minus sign, no digits, nothing at all, and 2^32, which is one more than 32 bits can hold.
    // None of them reaches the field.
    for (const wchar_t* bad : {L"-1", L"abc", L"", L"4294967296"}) {
        SCOPED_TRACE(testing::Message() << bad);
        EXPECT_THROW(p.SetTextEx2(bad), Exceptions::TextConversionError);
        EXPECT_EQ(d, DETECT_RMS);
    }
    p.SetTextEx2(L"7x");
    EXPECT_EQ(d, DETECT_SCALED_PP) << "the digits before the first non-digit";
    // Leading white space and a plus sign are skipped, and 3 is the number of Crest.
    p.SetTextEx2(L" +3");
    EXPECT_EQ(d, DETECT_CREST);
    // The largest 32-bit number still converts, so it fails one step later than 4294967296 above,
    // in the check of the value.
    EXPECT_THROW(p.SetTextEx2(L"4294967295"), Exceptions::InvalidValue) << "a number, but no detection";
}

// The type decides, not the number: 1 would be a valid detection, but it arrives as another
// enumeration or as a plain integer. Set throws for it, while IsValid simply answers false.
TEST(ParamEnumBaseTest, ForeignEnumerationsAreIncompatible)
{
    DetectTypes d = DETECT_RMS;
    ParamDstDetectType p(&d);
    EXPECT_THROW(p.Set(VariableTemplate<ZoktDetectType>(ZOKT_DETECT_PEAK)), Exceptions::IncompatibleValue);
    EXPECT_THROW(p.Set(VariableTemplate<int32_t>(1)), Exceptions::IncompatibleValue);
    EXPECT_FALSE(p.IsValid(VariableTemplate<int32_t>(1)));
}

// ------------------------------------------------------------ window

TEST(ParamWindowTest, TransientAndExponentialWindowsHaveShiftAndLengthRows)
{
    SpecWindowParams record;
    record.shift_ms = 3.0f;
    record.length_ms = 40.0f;
    // The function supplies the record time used for the limits of shift and length.
    ParamDstWindow window(&record, DisplayPrecision{}, [] { return 2.0; });
    EXPECT_TRUE(window.GetSubParams().empty());

    window.SetText(L"exponential");
    // The rows depend on the current window type, so they have to be fetched again after the type
    // changes.
    const ParamList rows = window.GetSubParams();
    // Must hold before rows[0] and rows[1] are used.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(name_of(*rows[0]), CString(L"Shift [ms]"));
    EXPECT_EQ(name_of(*rows[1]), CString(L"Length [ms]"));
    EXPECT_EQ(text_of(*rows[0]), CString(L"3"));
    EXPECT_EQ(text_of(*rows[1]), CString(L"40"));
    // A shift may be negative and a length may not, which shows in the kind of input.
    EXPECT_EQ(rows[0]->GetInputType(), PARAM_INPUT_SIGNED_REAL);
    EXPECT_EQ(rows[1]->GetInputType(), PARAM_INPUT_UNSIGNED_REAL);
    rows[1]->SetText(L"55");
    EXPECT_EQ(record.length_ms, 55.0f) << "the rows edit the record's fields";

    window.SetText(L"flat top");
    EXPECT_TRUE(window.GetSubParams().empty());
    // Switching to a window without rows leaves shift and length in the record, so they are there
    // again when the type goes back.
    EXPECT_EQ(record.shift_ms, 3.0f);
    EXPECT_EQ(record.length_ms, 55.0f);

    ParamDstWindow noRecordTime(&record, DisplayPrecision{}, std::function<double()>());
    // The type is set directly in the record; the rows follow it, and they exist even when no
    // record time is available.
    record.type = SPEC_WIN_TRANSIENT;
    EXPECT_EQ(noRecordTime.GetSubParams().size(), 2u);
}

// The source gives 2.0 seconds, which makes 2000 ms. Length must lie between 0 and 2000 and shift
// between -2000 and 2000, with the ends themselves refused: 1999.9 passes and 2000 does not.
TEST(ParamWindowTest, ShiftAndLengthBoundsFollowTheRecordTime)
{
    float shift = 0.0f;
    float length = 5.0f;
    ParamDstShift s(&shift, DisplayPrecision{}, [] { return 2.0; });
    ParamDstLength l(&length, DisplayPrecision{}, [] { return 2.0; });
    EXPECT_THROW(l.SetText(L"2000"), Exceptions::MustBeLess);
    EXPECT_THROW(l.SetText(L"0"), Exceptions::MustBeGreater);
    l.SetText(L"1999.9");
    EXPECT_FLOAT_EQ(length, 1999.9f);
    EXPECT_THROW(s.SetText(L"-2000"), Exceptions::MustBeGreater);
    s.SetText(L"-1999");
    EXPECT_FLOAT_EQ(shift, -1999.0f);
    // Caught by hand because the message is examined too: it joins the parameter's name and the
    // limit in milliseconds.
    try {
        s.SetText(L"2500");
        FAIL();
    } catch (const Exceptions::MustBeLess& e) {
        CString m;
        EXPECT_EQ(e.GetMessage(m), CString(L"Shift [ms]: must be less than 2000"));
    }
    // 2000 ms / 10 = 200 ms.
    l.SetDefault();
    EXPECT_FLOAT_EQ(length, 200.0f) << "a tenth of the record";

    // Same field, but with an empty source: the default becomes a fixed 10 and the upper limit
    // disappears.
    ParamDstLength free(&length, DisplayPrecision{}, RecordTimeSource());
    free.SetDefault();
    EXPECT_FLOAT_EQ(length, 10.0f);
    free.SetText(L"99999");
    EXPECT_FLOAT_EQ(length, 99999.0f) << "no record time: no bound";
    // The single entry is the free one, so no fixed lengths are offered.
    ASSERT_EQ(free.GetAllowedValues().size(), 1u);
    EXPECT_TRUE(free.GetAllowedValues()[0]->IsUser());
}

// ------------------------------------------------------------ detection and value type

TEST(ParamDetectTest, UndefinedValueTypeIsListedOnlyWhileCurrent)
{
    // Starts on 0, which is valid here because undefined is permitted, yet it is appended only as
    // the current value.
    Subject s = subject<ParamDstValueType, ValueTypes>(0, true);
    EXPECT_EQ(allowed_texts(*s.param), (std::vector<std::wstring>{L"RMS", L"0-P", L"P-P", L"undef"}));
    // Index 0 is RMS with the number 3. Once it is stored, undef is no longer current and leaves
    // the list.
    s.param->Set(*s.param->GetAllowedValues()[0]);
    EXPECT_EQ(s.stored(), 3);
    EXPECT_EQ(s.param->GetAllowedValues().size(), 3u);
}

TEST(ParamDetectTest, RefusedValuesAreRepairedToTheDefault)
{
    // The same 0 without the permission is refused by the check, and the repair turns it into the
    // default 3, RMS.
    Subject valueType = subject<ParamDstValueType, ValueTypes>(0, false);
    EXPECT_THROW(valueType.param->CheckCurrent(), Exceptions::InvalidValue);
    valueType.param->Repair();
    EXPECT_EQ(valueType.stored(), 3);

    ZoktDetectType z = ZOKT_DETECT_RMS;
    ParamDstDetectTypeZokt zokt(&z);
    EXPECT_THROW(zokt.Set(VariableTemplate<ZoktDetectType>(static_cast<ZoktDetectType>(2))),
                 Exceptions::InvalidValue);
    CString out;
    // Wording a number never throws, even for one that Set has just refused.
    EXPECT_EQ(zokt.ValueToText(out, static_cast<ZoktDetectType>(2)), CString(L"undef"));
}

// ------------------------------------------------------------ data type

class ParamDataTypeTest : public ::testing::Test
{
  protected:
    // Parameters made here share the fixture's field and its callback, so a test with several of
    // them sees each one's changes in type. The callback holds this and must not be used after the
    // fixture is gone.
    std::shared_ptr<ParamDstDataType> Make(int32_t category, bool shortTexts = false)
    {
        return std::make_shared<ParamDstDataType>(&type,
                                                  DataTypeSetup{category, CString(L"info"), shortTexts, {}},
                                                  [this](const DataType& v, const DataType& old) {
                                                      // Notes the new value first and the old one second,
                                                      // whether or not the change is then allowed.
                                                      asked.push_back({v, old});
                                                      return allow;
                                                  });
    }

    DataType type = DT_WIDEBAND;
    // The callback's answer; a test sets it to false to veto changes.
    bool allow = true;
    std::vector<std::pair<DataType, DataType>> asked;
};

TEST_F(ParamDataTypeTest, GeneralCategoryOffers31TypesAndKeepsAValidUnofferedOne)
{
    auto p = Make(1);
    const std::vector<std::wstring> texts = allowed_texts(*p);
    // Guards the range of the first four texts below.
    ASSERT_EQ(texts.size(), 31u);
    EXPECT_EQ(std::vector<std::wstring>(texts.begin(), texts.begin() + 4),
              (std::vector<std::wstring>{L"merol", L"overall", L"spectrum", L"time"}));
    EXPECT_EQ(texts.back(), L"image");

    type = DT_DENSITY; // valid, not offered
    // Offered and valid are different sets in this family. Density passes the check although the
    // list of 31 does not contain it, and as the current value it becomes entry 32.
    EXPECT_NO_THROW(p->CheckCurrent());
    const std::vector<std::wstring> withDensity = allowed_texts(*p);
    ASSERT_EQ(withDensity.size(), 32u);
    EXPECT_EQ(withDensity.back(), L"density");
    CString out;
    EXPECT_EQ(p->GetInfoText(out), CString(L"info"));
}

// Validity depends on the category: DT_MCSA passes in 1, 2, 3's neighbours aside, and 7, but not
// in 0 or 4.
TEST_F(ParamDataTypeTest, ValidListsByCategory)
{
    struct Case {
        int32_t category;
        std::vector<DataType> valid;
        std::vector<DataType> invalid;
    };
    // The rows are samples and not full lists. They include types at the border between
    // categories, such as DT_IR_CAMERA, valid in 1 and invalid in 2.
    const std::vector<Case> cases = {
        {0, {DT_MEROL, DT_IR_TEMPERATURE, DT_RECORD}, {DT_DENSITY, DT_MCSA, DT_SORVU_POINT}},
        {1,
         {DT_IR_CAMERA, DT_MCSA, DT_ZOKT_SPEC, DT_SORVU_POINT, DT_ORDER_ANALYZER, DT_BINARY_INPUT},
         {DT_UNDEF}},
        {2, {DT_MCSA, DT_MIN_MAX, DT_ZOKT_WIDEBAND}, {DT_IR_CAMERA, DT_IMAGE}},
        {3, {DT_OCTAVE_SPECTRUM, DT_EQ_SOUND_LEVEL}, {DT_WIDEBAND}},
        {4,
         {DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_VFD_BEARING_SPEC, DT_SORVU_POINT},
         {DT_MCSA, DT_IR_CAMERA}},
        {7, {DT_MCSA, DT_SORVU_POINT, DT_ORDER_TIME}, {static_cast<DataType>(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        auto p = Make(c.category);
        for (const DataType t : c.valid)
            EXPECT_TRUE(p->IsValidTyped(t)) << t;
        for (const DataType t : c.invalid)
            EXPECT_FALSE(p->IsValidTyped(t)) << t;
    }
}

TEST_F(ParamDataTypeTest, CategoryWithoutDefaultOrTables)
{
    auto seven = Make(7);
    EXPECT_EQ(seven->GetAllowedValues().size(), 41u);
    // This category has offered types but no default, so asking for one is an unknown constraint
    // and not an invalid value.
    EXPECT_THROW(seven->SetDefault(), Exceptions::UnknownConstrain);
    seven->SetTyped(DT_MCSA); // valid without being offered
    EXPECT_EQ(type, DT_MCSA);

    auto unknown = Make(9);
    // Category 9 has no tables: listing and setting throw, whereas Repair leaves the value alone
    // and IsValid answers false. A record with such a category can therefore pass through a repair
    // without an exception.
    EXPECT_THROW(unknown->GetAllowedValues(), Exceptions::UnknownConstrain);
    EXPECT_THROW(unknown->SetTyped(DT_SPEC), Exceptions::UnknownConstrain);
    EXPECT_NO_THROW(unknown->Repair());
    EXPECT_EQ(type, DT_MCSA);
    EXPECT_FALSE(unknown->IsValid(VariableTemplate<DataType>(DT_SPEC)));
}

TEST_F(ParamDataTypeTest, ShortTexts)
{
    auto p = Make(1, true);
    CString out;
    // An overall value has an empty short text. The trailing blanks in the two texts below belong
    // to the expected result.
    EXPECT_EQ(p->ValueToText(out, DT_WIDEBAND), CString(L""));
    EXPECT_EQ(p->ValueToText(out, DT_DEMOD_WIDEBAND), CString(L"g-demod "));
    EXPECT_EQ(p->ValueToText(out, DT_ZOKT_WIDEBAND), CString(L"zokt "));
    EXPECT_EQ(p->ValueToText(out, static_cast<DataType>(40)), CString(L"undef"));
    // With short texts switched on, parsing takes the short words as well.
    EXPECT_EQ(p->TextToValue(L"spec"), DT_SPEC);

    auto full = Make(1);
    // The types without a language word keep their English names.
    EXPECT_EQ(full->ValueToText(out, DT_ZOKT_SPEC), CString(L"ZOKT spectrum"));
    EXPECT_EQ(full->ValueToText(out, DT_ZOKT_WIDEBAND), CString(L"ZOKT overall"));
    EXPECT_EQ(full->ValueToText(out, DT_ZOKT_DEMOD_WIDEBAND), CString(L"ZOKT g-demod overall"));
    EXPECT_EQ(full->ValueToText(out, static_cast<DataType>(5)), CString(L"undef"));
    // Both tables have the same length, so a data type added to one needs an entry in the other.
    EXPECT_EQ(data_type_texts().size(), 57u);
    EXPECT_EQ(data_type_short_texts().size(), 57u);
}

// Two callbacks are in play: the one given to the constructor, which may refuse, and an added one,
// which must hear nothing of a refused change.
TEST_F(ParamDataTypeTest, TheConstructorsCallbackVetoesFirst)
{
    auto p = Make(1);
    bool told = false;
    // The assignment also yields true, so this callback agrees to the change.
    p->AddChangedCallback([&](const DataType&, const DataType&) { return told = true; });
    allow = false;
    // A veto is no error: SetText returns normally and the type is simply unchanged.
    p->SetText(L"spectrum");
    EXPECT_EQ(type, DT_WIDEBAND);
    EXPECT_FALSE(told);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(DT_SPEC, DT_WIDEBAND));

    // The same text again, now allowed, reaches the field and the added callback.
    allow = true;
    p->SetText(L"spectrum");
    EXPECT_EQ(type, DT_SPEC);
    EXPECT_TRUE(told);
}

// ------------------------------------------------------------ sampling, start of recording, manual entry

TEST(ParamSamplingTest, FastSamplingWithheld)
{
    Subject s = subject<ParamDstSampling, Sampling>(1, false); // from an older record
    // Withheld fast sampling would hide the parameter, but a stored 1 keeps it visible so that the
    // value can be seen.
    EXPECT_TRUE(s.param->IsVisible());
    EXPECT_EQ(allowed_texts(*s.param), (std::vector<std::wstring>{L"standard", L"fast"}));
    EXPECT_THROW(s.param->CheckCurrent(), Exceptions::InvalidValue);
    s.param->Repair();
    EXPECT_EQ(s.stored(), 0);
    // With the value back at standard there is nothing left to choose, and the parameter hides.
    EXPECT_FALSE(s.param->IsVisible());
    // The word is still recognised, so the refusal comes from the check as InvalidValue.
    EXPECT_THROW(s.param->SetText(L"fast"), Exceptions::InvalidValue);

    Subject allowed = subject<ParamDstSampling, Sampling>(0, true);
    EXPECT_TRUE(allowed.param->IsVisible());
    allowed.param->SetText(L"fast");
    EXPECT_TRUE(allowed.param->IsVisible());
}

TEST(ParamSamplingTest, RecorderStartRefusesAnUnknownStart)
{
    KR7_RecorderTrigger t = KR7_REC_TRIGGER_FREERUN;
    ParamDstStartOfRec p(&t);
    // The known starts are 0 to 2, so 3 is the first number past them.
    EXPECT_THROW(p.Set(VariableTemplate<KR7_RecorderTrigger>(static_cast<KR7_RecorderTrigger>(3))),
                 Exceptions::InvalidValue);
    CString out;
    EXPECT_EQ(p.ValueToText(out, static_cast<KR7_RecorderTrigger>(3)), CString(L"undef"));
}

class ParamManualEntryTest : public ::testing::Test
{
  protected:
    // Declared before p, which takes its address and whose callback also uses calls. Members are
    // initialised in order of declaration, so p has to stay last.
    KR7_Subtype subtype = KR7_SUBTYPE_MEASURED;
    std::vector<std::pair<int32_t, int32_t>> calls;
    ParamDstManualEntry p{&subtype, [this](const KR7_Subtype& v, const KR7_Subtype& old) {
                              // Runs after the value is stored.
                              EXPECT_EQ(subtype, v);
                              // Kept as plain numbers, new value first, so that a test can compare
                              // them with the stored 1000 and 0.
                              calls.push_back({v, old});
                              return true;
                          }};
};

TEST_F(ParamManualEntryTest, YesOrNoOverTheSubtype)
{
    EXPECT_EQ(allowed_texts(p), (std::vector<std::wstring>{L"yes", L"no"}));
    // Index 0 is yes, which stores the subtype 1000 and not 1.
    p.Set(*p.GetAllowedValues()[0]);
    EXPECT_EQ(subtype, KR7_SUBTYPE_MANUAL_ENTRY);
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{1000, 0}}));
    p.Set(*p.GetAllowedValues()[0]);
    EXPECT_EQ(calls.size(), 1u) << "the same value again runs nothing";
    EXPECT_EQ(text_of(p), CString(L"yes"));
    EXPECT_THROW(p.SetText(L"no"), Exceptions::InvalidText) << "only picked from the list";
}

TEST_F(ParamManualEntryTest, AnOlderSubtypeShowsNoAndIsRepaired)
{
    // A number that is neither measured nor manual entry. Whatever is not manual entry reads as
    // no, so the text alone does not show that the value is invalid.
    subtype = static_cast<KR7_Subtype>(5);
    EXPECT_EQ(text_of(p), CString(L"no"));
    EXPECT_EQ(p.GetAllowedValues().size(), 2u) << "never appended";
    EXPECT_THROW(p.CheckCurrent(), Exceptions::InvalidValue);
    p.Repair();
    EXPECT_EQ(subtype, KR7_SUBTYPE_MEASURED);
}

TEST_F(ParamManualEntryTest, RestoresFromItsSettingsText)
{
    subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    const CString stored = settings_text_of(p);
    EXPECT_EQ(stored, CString(L"1000"));

    // A separate field with the other value, so the restore has to change it.
    KR7_Subtype other = KR7_SUBTYPE_MEASURED;
    ParamDstManualEntry fresh(&other, [](const KR7_Subtype&, const KR7_Subtype&) { return true; });
    fresh.SetTextEx2(stored);
    EXPECT_EQ(other, KR7_SUBTYPE_MANUAL_ENTRY);
    fresh.SetTextEx2(L"0");
    EXPECT_EQ(other, KR7_SUBTYPE_MEASURED);
    // Read as a number and then refused, while the word yes is no number at all and fails in the
    // conversion.
    EXPECT_THROW(fresh.SetTextEx2(L"5"), Exceptions::InvalidValue);
    EXPECT_THROW(fresh.SetTextEx2(L"yes"), Exceptions::TextConversionError);
    EXPECT_EQ(other, KR7_SUBTYPE_MEASURED);
}

// ------------------------------------------------------------ octave and density

TEST(ParamOctaveTest, RangeTextsFollowTheDisplayScale)
{
    const CString cpm(L"CPM");
    // The factor turns hertz into the displayed unit: the range 1-63 becomes 60-3780, and 16-16000
    // becomes 960-960000.
    FreqDisplayUnit scale{60.0, &cpm};
    OctRanges r = OCT_RANGE_1_63;
    ParamDstOctRange p(&r, &scale);
    EXPECT_EQ(name_of(p), CString(L"Frequency Range [CPM]"));
    EXPECT_EQ(text_of(p), CString(L"60-3780"));
    r = OCT_RANGE_16_16000;
    EXPECT_EQ(text_of(p), CString(L"960-960000"));
    EXPECT_THROW(p.SetText(L"16-16000"), Exceptions::InvalidText) << "formed under another scale";
    // Parsing compares with the texts of the current scale, so this one is found while the hertz
    // form above is not.
    p.SetText(L"60-3780");
    EXPECT_EQ(r, OCT_RANGE_1_63);

    // Overwrites the scale in place; the parameter keeps its pointer and needs no rebuilding.
    scale = kHzScale; // read at every call
    EXPECT_EQ(name_of(p), CString(L"Frequency Range [Hz]"));
    p.SetText(L"16-16000");
    EXPECT_EQ(r, OCT_RANGE_16_16000);

    // A scale without a unit name gives question marks in the name instead of failing.
    FreqDisplayUnit unfilled;
    ParamDstOctRange noUnit(&r, &unfilled);
    EXPECT_EQ(name_of(noUnit), CString(L"Frequency Range [???]"));
}

TEST(ParamOctaveTest, UnlistedCurrentValues)
{
    // The known ranges end at 8. Unlike the resolution below, an unknown range is worded undef but
    // not added to the list.
    Subject range = subject<ParamDstOctRange, OctRanges>(9, &kHzScale);
    EXPECT_EQ(range.param->GetAllowedValues().size(), 9u) << "never appended";
    EXPECT_EQ(text_of(*range.param), CString(L"undef"));

    // Four resolutions are offered, and the unknown stored 4 becomes a fifth entry.
    Subject resolution = subject<ParamDstOctResolution, OctResolutions>(4);
    const std::vector<std::wstring> texts = allowed_texts(*resolution.param);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts.back(), L"undef");

    Subject interval = subject<ParamDstDensityInterval, DensityInterval>(0);
    EXPECT_EQ(interval.param->GetAllowedValues().size(), 2u);
    EXPECT_EQ(text_of(*interval.param), CString(L"undef"));
    interval.param->SetDefault();
    EXPECT_EQ(interval.stored(), 2);
    interval.param->SetText(L"decade");
    // Decade is second in the list but is saved under its own number 10.
    EXPECT_EQ(saved_bytes(*interval.param), le32(10));
}

// ------------------------------------------------------------ component, point direction

TEST(ParamComponentTest, ShownOnlyWhileTheDetectionIsRms)
{
    DetectTypes d = DETECT_RMS;
    auto detect = std::make_shared<ParamDstDetectType>(&d);
    Component c = COMPONENT_DC;
    ParamDstComponent p(&c, detect);
    EXPECT_TRUE(p.IsVisible());
    // Changed through the detection parameter alone; the component asks it again and needs no
    // notice of the change.
    detect->SetText(L"True 0-P");
    EXPECT_FALSE(p.IsVisible());
    EXPECT_EQ(text_of(p), CString(L"dc")) << "hidden, still worded";
    EXPECT_EQ(saved_bytes(p), le32(2)) << "hidden, still saved";
    detect->SetText(L"RMS");
    EXPECT_TRUE(p.IsVisible());

    // A weak pointer does not count as an owner, so after the reset it tells whether the component
    // still holds the detection.
    std::weak_ptr<ParamDstDetectType> held = detect;
    detect.reset();
    EXPECT_FALSE(held.expired()) << "the component keeps its detection alive";
    // Without a detection parameter nothing can hide the component.
    EXPECT_TRUE(ParamDstComponent(&c, nullptr).IsVisible());
}

TEST(ParamComponentTest, AnUnknownStoredValueIsListedAndRefused)
{
    // Radial is 0 and axial 1, so a stored 2 has no text of its own.
    Subject s = subject<ParamDstPointDirection, PointDirection>(2);
    EXPECT_EQ(allowed_texts(*s.param), (std::vector<std::wstring>{L"radial", L"axial", L"undef"}));
    EXPECT_FALSE(s.param->IsValid(*s.param->GetAllowedValues().back()));
}

// ------------------------------------------------------------ graph axes and lines

TEST(ParamGraphTest, ValuesWithATextButNotValidAreShownAndRepaired)
{
    // Both axes use the same enumeration. The number 2 is dB, valid for axis y, so axis x can word
    // it but must refuse it.
    Subject x = subject<ParamDstAxeX, AxeMetrics>(2);
    EXPECT_EQ(text_of(*x.param), CString(L"dB"));
    EXPECT_EQ(allowed_texts(*x.param), (std::vector<std::wstring>{L"lin", L"log", L"dB"}));
    EXPECT_THROW(x.param->CheckCurrent(), Exceptions::InvalidValue);
    x.param->Repair();
    EXPECT_EQ(x.stored(), 0);
    EXPECT_THROW(x.param->SetText(L"dB"), Exceptions::InvalidValue) << "recognised, then refused";

    // Graph lines behave alike: 2 has the text both, yet it is not valid and is repaired to 0.
    Subject lines = subject<ParamDstGraphLines, GraphLines>(2);
    EXPECT_EQ(text_of(*lines.param), CString(L"both"));
    lines.param->Repair();
    EXPECT_EQ(lines.stored(), 0);
}

} // namespace
