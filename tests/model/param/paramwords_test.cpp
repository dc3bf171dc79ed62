// The parameters under a change of language: their words are the language
// store's shared entries, a loaded language renames names and value texts,
// and the settings text of every parameter stays the same and reads back in
// any language.

#include "model/param/paramchannel.h"
#include "model/param/paramenums.h"
#include "model/param/paramnumeric.h"
#include "model/param/paramwords.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "text/langshared.h"
#include "text/langstore.h"
#include "text/langtexts_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace k7700;

// ------------------------------------------------------------ the words

TEST(ParamWordsTest, EveryWordIsTheSharedEntryOfItsSectionAndKey)
{
    // Checks the parameter word table against the language store's built-in table, row by row. The
    // two are separate tables and have to agree in text, note and entry number.
    for (const ParamWordRow& row : param_word_rows()) {
        SCOPED_TRACE(testing::Message() << row.section << "." << row.key);
        const lang::BuiltinText* entry = nullptr;
        for (const lang::BuiltinText& text : lang::kBuiltinTexts) {
            // The section enumerator is used as an index, so the order of kBuiltinSections has to
            // match the enumeration.
            const lang::BuiltinSection& section = lang::kBuiltinSections[static_cast<int>(text.section)];
            if (std::wstring_view(section.name) == row.section && std::wstring_view(text.key) == row.key)
                entry = &text;
        }
        // Stops here on a missing entry, because the checks below dereference it.
        ASSERT_NE(entry, nullptr) << "no such language entry";
        EXPECT_TRUE(entry->shared);
        EXPECT_EQ(std::wstring(entry->text), row.text);
        // A note may be null in both tables but not in just one. The guard below keeps a null note
        // from being turned into a string.
        EXPECT_EQ(entry->note == nullptr, row.note == nullptr);
        if (entry->note != nullptr && row.note != nullptr) {
            EXPECT_EQ(std::wstring(entry->note), row.note);
        }

        const LangText& word = param_word(row.id);
        // The key of a LangText is its built-in English text, not the key used in the language
        // file.
        EXPECT_EQ(word.GetKey(), CString(row.text));
        // Compared by address: both lookups have to return the very same object, otherwise a
        // loaded language could rename one copy and leave the other in English.
        EXPECT_EQ(find_param_word(row.section, row.key), &word);
        EXPECT_EQ(lang::shared_word(row.entry), &word) << "the store's word of the entry";
        EXPECT_EQ(&lang::kBuiltinTexts[static_cast<int>(row.entry)], entry);
    }
    EXPECT_EQ(find_param_word(L"MeasDlg", L"NoSuchKey"), nullptr);
    // "Win" belongs to MeasDlg, so a search that ignored the section would wrongly find it here.
    EXPECT_EQ(find_param_word(L"Common", L"Win"), nullptr) << "the section counts";
}

// ------------------------------------------------------------ a record with every parameter

template <class Base> class Switch : public Base
{
  public:
    // Supplies the name and default that the on/off and yes/no bases need before they can be used
    // on their own.
    explicit Switch(bool* destination, const wchar_t* name) : Base(destination), name_(name) {}
    CString& GetName(CString& out) const override { return out = name_; }
    bool GetDefault() const override { return false; }

  private:
    // Only the pointer is kept, so the name has to outlive the parameter; the tests pass string
    // literals.
    const wchar_t* name_;
};

// Holds the fields that the parameters of every_parameter() point into. It has to outlive the list
// and must not move while the list is in use.
struct Record {
    SpecWindowParams window;
    SpecAveragingTypes specAvg = SPEC_AVG_LINEAR;
    SpecAveragingTypesEx specAvgEx = SPEC_AVG_EX_LINEAR;
    StatAveragingTypes statAvg = STAT_AVG_LINEAR;
    DetectTypes detect = DETECT_RMS;
    ZoktDetectType zoktDetect = ZOKT_DETECT_RMS;
    ValueTypes valueType = VALUE_TYPE_RMS;
    DataType dataType = DT_WIDEBAND;
    Sampling sampling = SAMPLING_STANDARD;
    KR7_RecorderTrigger start = KR7_REC_TRIGGER_FREERUN;
    KR7_Subtype subtype = KR7_SUBTYPE_MEASURED;
    OctResolutions octResolution = OCT_RES_1_1;
    OctWeightings octWeighting = OCT_WEIGHTING_NONE;
    OctRanges octRange = OCT_RANGE_16_16000;
    DensityInterval interval = DENSITY_INTERVAL_OCTAVE;
    Component component = COMPONENT_AC_DC;
    PointDirection direction = POINT_DIRECTION_RADIAL;
    SeverityType severity = SEVERITY_ABSOLUTE;
    FrespResult fresp = FRESP_RESULT_H1;
    Autocorr autocorr = AUTOCORR_NONE;
    AxeMetrics axisX = AXE_LIN;
    AxeMetrics axisY = AXE_LIN;
    GraphLines lines = GRAPH_LINES_CONTINUOUS;
    bool onOff = false;
    bool yesNo = false;

    // Every field away from its default.
    void Fill()
    {
        // A record filled this way differs from a fresh one, so a parameter that fails to load its
        // text shows up in the reload tests. A new field should be set here too.
        window.type = SPEC_WIN_FLAT_TOP;
        specAvg = SPEC_AVG_EXPONENTIAL;
        specAvgEx = SPEC_AVG_EX_TIME_SYNCHRO;
        statAvg = STAT_AVG_MEDIAN;
        detect = DETECT_SCALED_PP;
        zoktDetect = ZOKT_DETECT_PEAK;
        valueType = VALUE_TYPE_PP;
        dataType = DT_SPEC;
        sampling = SAMPLING_FAST;
        start = KR7_REC_TRIGGER_EXTERNAL;
        subtype = KR7_SUBTYPE_MANUAL_ENTRY;
        octResolution = OCT_RES_1_12;
        octWeighting = OCT_WEIGHTING_C;
        octRange = OCT_RANGE_1_63;
        interval = DENSITY_INTERVAL_DECADE;
        component = COMPONENT_DC;
        direction = POINT_DIRECTION_AXIAL;
        severity = SEVERITY_BY_SPEED;
        fresp = FRESP_RESULT_PAS;
        autocorr = AUTOCORR_UNBIASED;
        axisX = AXE_LOG;
        axisY = AXE_DB;
        lines = GRAPH_LINES_DISCRETE;
        onOff = true;
        yesNo = true;
    }
};

const CString kHz(L"Hz");
const FreqDisplayUnit kHzScale{1.0, &kHz};

// The tests address this list by position, for example 4 for the detector and 23 for the on/off
// switch. Add new parameters at the end, or adjust the indices in the tests.
ParamList every_parameter(Record& r)
{
    // Created ahead of the list because two entries need it: it is listed itself, and the
    // component parameter is built on the same object.
    auto detect = std::make_shared<ParamDstDetectType>(&r.detect);
    return {
        std::make_shared<ParamDstWindow>(&r.window, DisplayPrecision{}, std::function<double()>()),
        std::make_shared<ParamDstSpecAvg>(&r.specAvg, true),
        std::make_shared<ParamDstSpecAvgEx>(&r.specAvgEx, true),
        std::make_shared<ParamDstStatAvg>(&r.statAvg),
        detect,
        std::make_shared<ParamDstDetectTypeZokt>(&r.zoktDetect),
        std::make_shared<ParamDstValueType>(&r.valueType, false),
        std::make_shared<ParamDstDataType>(&r.dataType, DataTypeSetup{1, CString(), false, {}},
                                           [](const DataType&, const DataType&) { return true; }),
        std::make_shared<ParamDstSampling>(&r.sampling, true),
        std::make_shared<ParamDstStartOfRec>(&r.start),
        std::make_shared<ParamDstManualEntry>(&r.subtype,
                                              [](const KR7_Subtype&, const KR7_Subtype&) { return true; }),
        std::make_shared<ParamDstOctResolution>(&r.octResolution),
        std::make_shared<ParamDstOctWeighting>(&r.octWeighting),
        std::make_shared<ParamDstOctRange>(&r.octRange, &kHzScale),
        std::make_shared<ParamDstDensityInterval>(&r.interval),
        std::make_shared<ParamDstComponent>(&r.component, detect),
        std::make_shared<ParamDstPointDirection>(&r.direction),
        std::make_shared<ParamDstSeverityType>(&r.severity),
        std::make_shared<ParamDstFrespResult>(&r.fresp),
        std::make_shared<ParamDstAutocor>(&r.autocorr),
        std::make_shared<ParamDstAxeX>(&r.axisX),
        std::make_shared<ParamDstAxeY>(&r.axisY),
        std::make_shared<ParamDstGraphLines>(&r.lines),
        std::make_shared<Switch<ParamDstBoolOnOff>>(&r.onOff, L"Switch"),
        std::make_shared<Switch<ParamDstBoolYesNo>>(&r.yesNo, L"Question"),
    };
}

// What the settings store writes: key and value text of each parameter.
struct Stored {
    std::wstring key;
    std::wstring value;
    // Lets whole lists be compared at once, so a difference in either key or value fails the
    // comparison.
    bool operator==(const Stored&) const = default;
};

std::vector<Stored> store_texts(const ParamList& list)
{
    // One key buffer and one value buffer serve the whole list; each text is copied into its
    // Stored entry before the next parameter overwrites them.
    std::vector<Stored> out;
    CString key;
    CString value;
    for (const auto& p : list)
        out.push_back({p->GetNameEx(key).str(), p->GetValueTextEx(value).str()});
    return out;
}

// The texts shown to the user, which follow the language, as opposed to the settings texts that
// store_texts() collects.
std::vector<std::wstring> value_texts(const ParamList& list)
{
    std::vector<std::wstring> out;
    CString value;
    for (const auto& p : list)
        out.push_back(p->GetValueText(value).str());
    return out;
}

// The program's language store with the parameter words bound to their
// entries (as the store's start-up registration binds them); every test
// leaves it at the built-in texts.
class ParamLanguageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        lang::LanguageStore& store = lang::language_store();
        for (const ParamWordRow& row : param_word_rows()) {
            lang::LanguageSection* section = store.FindSection(row.section);
            // The assertions guard the calls that follow them: a missing section must not be used
            // to register a word.
            ASSERT_NE(section, nullptr);
            ASSERT_NE(section->RegisterText(row.key, param_word(row.id)), nullptr);
        }
        // Comes after the binding, so that each bound word starts from its built-in text even if
        // the store held something else before.
        store.RestoreAllDefaults();
    }
    // The store is shared by the whole program, so a language left loaded would leak into later
    // tests. TearDown also runs when a test stops at a failed ASSERT.
    void TearDown() override { lang::language_store().RestoreAllDefaults(); }

    void LoadLanguage(const std::wstring& content)
    {
        const auto file = dir / "language.txt";
        // Language files are written as UTF-16 little endian, led by the byte order mark FF FE. A
        // second call in the same test overwrites the first file.
        kr7test::write_bytes(file, "\xFF\xFE" + sys::wide_to_utf16le(content));
        lang::language_store().Load(sys::utf8_to_wide(file.string()), L"");
    }

    // A small language that renames some of the words of every family.
    void LoadRenaming()
    {
        // Contains both titles, such as Win and AxisX, and values that Fill() selects, such as
        // WinFlatTop and AxisDb. The expected texts in the tests below are taken from here.
        LoadLanguage(L"[Common]\r\n"
                     L"on=ein\r\n"
                     L"off=aus\r\n"
                     L"yes=ja\r\n"
                     L"no=nein\r\n"
                     L"\r\n"
                     L"[MeasDlg]\r\n"
                     L"Win=Fenster\r\n"
                     L"WinFlatTop=Flat-Top\r\n"
                     L"AvgType=Mittelung\r\n"
                     L"AvgTypeExponential=exponentiell\r\n"
                     L"AvgTypeMedian=Median\r\n"
                     L"AvgTypeTimeSynchro=zeitsynchron\r\n"
                     L"Detect=Detektor\r\n"
                     L"DetectScaledPP=skaliert S-S\r\n"
                     L"DetectPEAK=Spitze\r\n"
                     L"DetectPP=S-S\r\n"
                     L"DataType=Typ\r\n"
                     L"DataTypeSpec=Spektrum\r\n"
                     L"SamplingFast=schnell\r\n"
                     L"ManualEntry=Handeingabe\r\n"
                     L"OctResolution=Aufloesung\r\n"
                     L"OctFrequencyWeighting=Bewertung\r\n"
                     L"OctFreqRange=Frequenzbereich\r\n"
                     L"decade=Dekade\r\n"
                     L"dc=Gleich\r\n"
                     L"PointDirectionAxial=axial-de\r\n"
                     L"FrespResultTypePAS=PZS\r\n"
                     L"user=Benutzer\r\n"
                     L"undef=undefiniert\r\n"
                     L"\r\n"
                     L"[RecordDlg]\r\n"
                     L"RecTriggerExternal=extern\r\n"
                     L"\r\n"
                     L"[GraphPropertiesDlg]\r\n"
                     L"AxisX=Achse X\r\n"
                     L"AxisLogaritmic=logarithmisch\r\n"
                     L"AxisDb=Dezibel\r\n"
                     L"GraphLinesDiscrete=diskret\r\n");
    }

    kr7test::TempDir dir;
};

TEST_F(ParamLanguageTest, NamesAndValueTextsFollowTheLanguage)
{
    Record r;
    r.Fill();
    const ParamList list = every_parameter(r);
    // Taken before the language is loaded, to be compared again after the defaults are restored.
    const std::vector<std::wstring> english = value_texts(list);

    LoadRenaming();
    const std::vector<std::wstring> renamed = value_texts(list);
    // The indices are positions in every_parameter(): 0 is the window, 4 the detector, 7 the data
    // type, 10 the manual entry and 23 the on/off switch.
    EXPECT_EQ(renamed[0], L"Flat-Top");
    EXPECT_EQ(renamed[4], L"skaliert S-S");
    EXPECT_EQ(renamed[7], L"Spektrum");
    // The manual entry is an enumeration but is shown as yes or no, so it follows the common word
    // for yes.
    EXPECT_EQ(renamed[10], L"ja");
    EXPECT_EQ(renamed[12], L"C") << "English only";
    EXPECT_EQ(renamed[11], L"1/12") << "English only";
    EXPECT_EQ(renamed[17], L"by speed") << "English only";
    EXPECT_EQ(renamed[18], L"PZS");
    EXPECT_EQ(renamed[21], L"Dezibel");
    EXPECT_EQ(renamed[23], L"ein");
    EXPECT_NE(renamed, english);

    CString out;
    EXPECT_EQ(list[0]->GetName(out), CString(L"Fenster"));
    // The word is translated, while the unit in brackets comes from kHzScale and stays as it is.
    EXPECT_EQ(list[13]->GetName(out), CString(L"Frequenzbereich [Hz]"));
    EXPECT_EQ(list[17]->GetName(out), CString(L"Severity Type")) << "English only";
    EXPECT_EQ(list[19]->GetName(out), CString(L"Autocorrelation")) << "English only";
    EXPECT_EQ(VariableUser().GetText(out), CString(L"Benutzer"));

    lang::language_store().RestoreAllDefaults();
    // The same parameter objects have to return to English, which works only if they look their
    // words up on each call instead of keeping a copy.
    EXPECT_EQ(value_texts(list), english);
}

TEST_F(ParamLanguageTest, SettingsTextOfEveryParameterDoesNotDependOnTheLanguage)
{
    Record r;
    r.Fill();
    const ParamList list = every_parameter(r);
    const std::vector<Stored> english = store_texts(list);

    LoadRenaming();
    const std::vector<Stored> renamed = store_texts(list);
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(renamed.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(testing::Message() << english[i].key);
        // Only the values are compared for the whole list. A key may follow the language where a
        // parameter has no fixed one, so keys are checked just for the positions listed below.
        EXPECT_EQ(renamed[i].value, english[i].value);
    }
    // The parameters that the settings store keeps give fixed keys.
    for (const std::size_t i : {6u, 15u, 16u, 17u, 20u, 21u, 22u})
        EXPECT_EQ(renamed[i].key, english[i].key) << i;
    // Position 6 is the value type, not the detector at position 4; its fixed key is nevertheless
    // "detect".
    EXPECT_EQ(renamed[6].key, L"detect");
    EXPECT_EQ(renamed[20].key, L"metric x");
    EXPECT_EQ(renamed[23].value, L"on");
    EXPECT_EQ(renamed[24].value, L"yes");
    // The settings text of the manual entry is a number, although the same parameter is shown as
    // yes or no.
    EXPECT_EQ(renamed[10].value, L"1000");

    // Written in English, read back under the renamed language...
    Record fresh;
    // Bound to a record still at its defaults, so the values found afterwards can only come from
    // the loaded texts. Loading in list order sets the detector before the component that is built
    // on it.
    const ParamList reloaded = every_parameter(fresh);
    for (std::size_t i = 0; i < reloaded.size(); ++i)
        reloaded[i]->SetTextEx2(CString(english[i].value));
    // Compared with renamed rather than english, because the keys are read under the loaded
    // language too and some of them may differ.
    EXPECT_EQ(store_texts(reloaded), renamed);
    // Compares the window as a whole, so its other contents are covered as well as the type that
    // Fill() changes.
    EXPECT_EQ(std::memcmp(&fresh.window, &r.window, sizeof r.window), 0);
    EXPECT_EQ(fresh.subtype, KR7_SUBTYPE_MANUAL_ENTRY);
    EXPECT_TRUE(fresh.yesNo);

    // ...and written under it, read back in English.
    lang::language_store().RestoreAllDefaults();
    // The defaults were restored first, so both keys and values can now be compared with the
    // English list.
    Record back;
    const ParamList again = every_parameter(back);
    for (std::size_t i = 0; i < again.size(); ++i)
        again[i]->SetTextEx2(CString(renamed[i].value));
    EXPECT_EQ(store_texts(again), english);
}

TEST_F(ParamLanguageTest, TextsParseInTheCurrentLanguageAndInEnglish)
{
    LoadRenaming();
    AxeMetrics axis = AXE_LIN;
    ParamDstAxeY y(&axis);
    y.SetText(L"logarithmisch");
    EXPECT_EQ(axis, AXE_LOG);
    // The English text is accepted although this word is currently renamed to "Dezibel".
    y.SetText(L"dB");
    EXPECT_EQ(axis, AXE_DB);
    y.SetText(L"lin");
    EXPECT_EQ(axis, AXE_LIN);

    // Switching translation off changes what is written out, not what is understood: "Dezibel" is
    // still read, while the value is shown as "dB".
    y.SetTranslate(false);
    y.SetText(L"Dezibel");
    EXPECT_EQ(axis, AXE_DB) << "both texts whatever translate holds";
    CString out;
    EXPECT_EQ(y.GetValueText(out), CString(L"dB")) << "built-in text without translation";
    // A value without a word of its own gives the "undef" word instead of an error, and that word
    // obeys the translate switch as well.
    EXPECT_EQ(y.ValueToText(out, static_cast<AxeMetrics>(7)), CString(L"undef"));
    y.SetTranslate(true);
    EXPECT_EQ(y.GetValueText(out), CString(L"Dezibel"));
    EXPECT_EQ(y.ValueToText(out, static_cast<AxeMetrics>(7)), CString(L"undefiniert"));

    bool b = false;
    Switch<ParamDstBoolOnOff> onOff(&b, L"Switch");
    onOff.SetText(L"ein");
    EXPECT_TRUE(b);
    onOff.SetText(L"off");
    EXPECT_FALSE(b);
    // The on/off switch also takes the word for yes, here in the loaded language, and not just its
    // own pair.
    onOff.SetText(L"ja");
    EXPECT_TRUE(b);
}

TEST_F(ParamLanguageTest, YesNoWrittenInALanguageReadsBackInItOrInEnglishButNotInAThird)
{
    LoadRenaming();
    bool b = false;
    Switch<ParamDstBoolYesNo> p(&b, L"Question");
    p.SetTextEx2(L"ja"); // a setting written by an older program in this language
    EXPECT_TRUE(b);
    p.SetTextEx2(L"no");
    EXPECT_FALSE(b);

    LoadLanguage(L"[Common]\r\nyes=oui\r\nno=non\r\n");
    // Loading the new language replaced "ja" with "oui", so the old word matches neither the
    // current language nor English and is refused. This is why settings are written in English,
    // which reads back under each language.
    EXPECT_THROW(p.SetTextEx2(L"ja"), Exceptions::InvalidText);
    p.SetTextEx2(L"yes");
    EXPECT_TRUE(b);
    CString out;
    EXPECT_EQ(p.GetValueText(out), CString(L"oui"));
    // With the same value stored, the shown text is the current language's word and the settings
    // text remains English.
    EXPECT_EQ(p.GetValueTextEx(out), CString(L"yes"));
}

TEST_F(ParamLanguageTest, TheExceptionMessageUsesTheNameOfTheMoment)
{
    SpecAveragingTypes avg = SPEC_AVG_LINEAR;
    ParamDstSpecAvg p(&avg, false);
    try {
        // The word is recognised, but this parameter is built with false where every_parameter()
        // passes true, so the value is refused.
        p.SetText(L"exponential");
        // Reached only if nothing was thrown; without it the test would pass silently.
        FAIL();
    } catch (const Exceptions::Exception& e) {
        // The language changes after the throw and before the message is asked for. The expected
        // "Mittelung" shows that the name is looked up in GetMessage and not frozen when the
        // exception is made. The parameter is declared outside the try block, so it still exists
        // here.
        LoadRenaming();
        CString message;
        EXPECT_EQ(e.GetMessage(message), CString(L"Mittelung: invalid value"));
    }
}

// The all-channels switch words its value with its own yes and no, which a
// language renames apart from the common ones; the settings text stays.
TEST_F(ParamLanguageTest, TheAllChannelsSwitchHasItsOwnYesAndNo)
{
    bool all = true;
    ParamDstAllChannels p(&all);
    CString out;
    EXPECT_EQ(p.GetValueText(out), CString(L"yes"));
    // Renames the common yes and the switch's own yes to different words, so the expected "alle"
    // proves which of the two is used; with the common word it would be "ja".
    LoadLanguage(L"[Common]\r\nyes=ja\r\n\r\n[MeasDlg]\r\nAllChannelsYes=alle\r\nAllChannelsNo=einer\r\n");
    EXPECT_EQ(p.GetValueText(out), CString(L"alle"));
    all = false;
    EXPECT_EQ(p.GetValueText(out), CString(L"einer"));
    // The settings text stays the plain English "no", untouched by the switch's own renamed word
    // "einer".
    EXPECT_EQ(p.GetValueTextEx(out), CString(L"no"));
}

} // namespace
