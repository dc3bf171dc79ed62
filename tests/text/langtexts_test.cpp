// The built-in texts and the program's store: the table against the number
// of texts of every section and the section order, the written file against the
// golden file of tools/langfile_golden.py, the core words that share entries,
// and reading texts while a language file loads.

#include "core/base/exceptions.h"
#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/wait_testutil.h"
#include "text/langshared.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "text/langtexts_table.h"
#include "text/limitskeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using lang::SectionId;
using lang::TextId;

// The narrow form of the path is taken as UTF-8 and widened for the store's calls.
std::wstring WidePath(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

std::string Utf16File(const std::wstring& content)
{
    // The literal holds the two bytes of the UTF-16LE mark; the files the store saves start with
    // them as well.
    return "\xFF\xFE" + sys::wide_to_utf16le(content);
}

// Every section with the number of texts it must hold, in the order
// of a written language file; WavAnimation last, as it is in no file.
struct SectionCount {
    // Compared with case, both as the section's own name and as the name the store finds it by.
    const wchar_t* name;
    std::size_t count;
};
// The position in this table is the SectionId: row 0 is Localization, and the tests below cast the
// index to the id. A new section therefore needs its row at the place of its id, and a new text
// needs its section's count raised here along with the total of 1722 checked further down.
constexpr SectionCount kSections[] = {
    {L"Localization", 3},
    {L"Alphabet", 10},
    {L"Keyboard", 18},
    {L"Common", 181},
    {L"SignalSource", 7},
    {L"Moduls", 20},
    {L"Buttons", 58},
    {L"DlgFind", 1},
    {L"Graph", 25},
    {L"Menu", 23},
    {L"MenuSensors", 9},
    {L"MenuGlobals", 18},
    {L"ShortcutsDlg", 1},
    {L"Profiles", 12},
    {L"RunupGlobals", 9},
    {L"RunupGlobalsTimeUnits", 4},
    {L"MenuBalancer", 3},
    {L"MenuBalancerSettings", 3},
    {L"MenuMeas", 12},
    {L"MenuAnalyzer", 18},
    {L"MenuProject", 14},
    {L"Launcher", 2},
    {L"Analyzer", 13},
    {L"Messages", 190},
    {L"MeasDlg", 149},
    {L"GlobalDlg", 63},
    {L"TrigDlg", 28},
    {L"TachoSensorDlg", 7},
    {L"SensorDlg", 21},
    {L"Balancer", 53},
    {L"BalancerError", 12},
    {L"BalancerProtocol", 14},
    {L"BalancerBasicDlg", 39},
    {L"BalancerRotorDlg", 7},
    {L"Error", 28},
    {L"DeviceMsg", 29},
    {L"GraphPropertiesDlg", 102},
    {L"SynchTable", 4},
    {L"RecordDlg", 15},
    {L"Recorder", 11},
    {L"MerolDlg", 8},
    {L"Merol", 10},
    {L"MCADlg", 9},
    {L"MCA", 14},
    {L"UnguoDlg", 1},
    {L"Unguo", 4},
    {L"BumpTest", 8},
    {L"BumpTestDlg", 4},
    {L"CalibDlg", 22},
    {L"Calib", 11},
    {L"Subtypes", 17},
    {L"DateFormat", 3},
    {L"DateTimeDlg", 6},
    {L"AboutDlg", 18},
    {L"InterfaceError", 34},
    {L"BufferError", 13},
    {L"IsoSettingsDlg", 12},
    {L"NotesDlg", 11},
    {L"PredefNotes", 26},
    {L"Stethoscope", 8},
    {L"StethoscopeDialog", 2},
    {L"BearingSettingsDlg", 19},
    {L"BearingDatabaseError", 9},
    {L"AnalyzerExport", 4},
    {L"OWX", 33},
    {L"SpeedDetection", 13},
    {L"Ultrasound", 7},
    {L"Camera", 10},
    {L"IRCamera", 28},
    {L"Galery", 5},
    {L"Calculator", 11},
    {L"BearingsCalculator", 5},
    {L"BeltFreqCalculator", 7},
    {L"GearboxCalculator", 4},
    {L"Limits", 18},
    {L"Advisor", 67},
    {L"WavAnimation", 5},
};
// Stops the build when a section is added or taken away without a row here. The loops below run
// over this table and cast the index, so another length would leave a section unchecked or ask for
// one that does not exist.
static_assert(std::size(kSections) == lang::kBuiltinSectionCount);

// The program's store is shared by the tests of this program: every test
// leaves it at the defaults.
class LangProgramStore : public ::testing::Test
{
  protected:
    void SetUp() override { lang::language_store().RestoreAllDefaults(); }
    // Keeps a loaded language from reaching the tests that read the texts without this fixture,
    // such as TypedAccessorsReadTheirEntries, which expects the English.
    void TearDown() override { lang::language_store().RestoreAllDefaults(); }

    // Goes through Load, so the texts start from the defaults each time, with an empty brand path
    // so that no brand file overlays them. In the content, a header below entries needs an empty
    // line ahead of it, or the whole section is lost.
    void Load(const std::wstring& content)
    {
        kr7test::write_bytes(dir / "lang.txt", Utf16File(content));
        lang::language_store().Load(WidePath(dir / "lang.txt"), L"");
    }

    kr7test::TempDir dir;
};

TEST(LangBuiltinTexts, EverySectionHoldsItsNumberOfTexts)
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < std::size(kSections); ++i) {
        // Names and counts stay the same under any loaded language, since unknown keys are skipped
        // and add no entry, so this test needs no reset.
        const lang::LanguageSection& s = lang::builtin_section(static_cast<SectionId>(i));
        EXPECT_EQ(s.Name(), kSections[i].name);
        EXPECT_EQ(s.EntryCount(), kSections[i].count) << sys::wide_to_utf8(s.Name());
        total += s.EntryCount();
    }
    // The 76 sections that go into a file hold 1717 texts, and the 5 of WavAnimation make 1722.
    EXPECT_EQ(total, 1722u);
    // Ties the sum over the sections to the length of the table, so a row that was not registered
    // would show.
    EXPECT_EQ(total, static_cast<std::size_t>(lang::kBuiltinTextCount));
}

TEST(LangBuiltinTexts, StoreHoldsTheSectionsInFileOrderWithoutWavAnimation)
{
    lang::LanguageStore& store = lang::language_store();
    // One fewer than the 77 rows of kSections, since WavAnimation is a built-in section that the
    // store does not hold.
    ASSERT_EQ(store.SectionCount(), 76u);
    // The bound leaves out the last row, WavAnimation. Addresses are compared, so the store must
    // hold the very sections that builtin_section returns; equal copies would fail.
    for (std::size_t i = 0; i + 1 < std::size(kSections); ++i)
        EXPECT_EQ(store.FindSection(kSections[i].name), &lang::builtin_section(static_cast<SectionId>(i)));
    EXPECT_EQ(store.FindSection(L"WavAnimation"), nullptr);
}

// Rows are in id order, grouped by section, each section numbered from 0
// without gaps, keys unique within their section.
TEST(LangBuiltinTexts, TableRowsAreConsistent)
{
    // The id of a section equals its index, which lets code reach the row by casting the id.
    for (int i = 0; i < lang::kBuiltinSectionCount; ++i)
        EXPECT_EQ(static_cast<int>(lang::kBuiltinSections[i].id), i);
    // These follow the rows: the section at hand, the order expected next in it, and the keys seen
    // in it so far.
    int section = 0;
    int order = 0;
    std::set<std::wstring> keys;
    for (int i = 0; i < lang::kBuiltinTextCount; ++i) {
        const lang::BuiltinText& row = lang::kBuiltinTexts[i];
        EXPECT_EQ(static_cast<int>(row.id), i);
        // A change of section must be to the next id. Localization has three texts, so rows 0 to 2
        // carry the orders 0, 1 and 2, and row 3 opens Alphabet with order 0 again. A section that
        // came back later, or one left without rows between two others, would fail here.
        if (static_cast<int>(row.section) != section) {
            EXPECT_EQ(static_cast<int>(row.section), section + 1) << i;
            section = static_cast<int>(row.section);
            order = 0;
            keys.clear();
        }
        EXPECT_EQ(row.order, order++) << i;
        // The second member is false when the key is already in the set. Keys that differ in case
        // count as different, as they do when a section registers them; a repeated key would add
        // no entry there and leave the section a text short.
        EXPECT_TRUE(keys.insert(row.key).second) << i;
    }
}

struct TextCase {
    TextId id;
    const wchar_t* text;
};

// Texts whose letters are easy to get wrong: odd spellings, quotes, line
// breaks, characters beyond ASCII, a lone backslash.
TEST(LangBuiltinTexts, TextsAreCopiedLetterForLetter)
{
    // The misspellings are expected letter for letter. A text that is corrected in the table,
    // Meassure for one, has to be changed here and in the golden file as well, or both comparisons
    // break.
    const TextCase cases[] = {
        {TextId::Keyboard_symbols3, L"/\\ ; : \" ' ?\u00BF *"},
        {TextId::Keyboard_lower2,
         L"a\u00E1\u00E5\u00E4\u00E0\u00E2\u0105\u0103 s\u0161\u015B\u00DF\u015F\u00A7 "
         L"d\u010F\u0111 f g\u0123\u011F h j k\u0137 l\u013E\u013A\u0142\u013C '\""},
        {TextId::Keyboard_Enter, L"\u23CE"},
        {TextId::Alphabet_0, L"0@0.,;-+_/?!:<>%@.,;"},
        {TextId::Messages_MeasureAllEmptyQuestion, L"Meassure ALL or EMPTY measurements only?"},
        {TextId::Messages_FullDisk, L"%d%% of disc is full.\nLonger measurements not available."},
        {TextId::Messages_DeleteBasicMeasurementQuestion,
         L"Do you really want to delete \"%s\" from the basic measurement list?"},
        {TextId::Messages_InstrumentHwRequiresLaterVersion,
         L"The instrument\u2019s hardware requires firmware version {version} or later."},
        {TextId::Messages_SensorPositionsError,
         L"Positions of sensors A = %d\u00B0 and B = %d\u00B0 do not enable orbit graph."},
        {TextId::Buttons_Delete, L"Del"},
        {TextId::Buttons_SaveSelectionAs, L"Save\nSelection\nAs"},
        {TextId::Common_PrepositionOn_OnChannel, L"on"},
        {TextId::BumpTestDlg_AmplTrigLevelPewrcent, L"Ampl Trig Level [%]"},
        {TextId::Merol_ConditionDanger,
         L"There is a dangerous defect found on the machine,which can cause a damage "
         L"of the machine. Machine shouldn\u2019t be in operation."},
        {TextId::OWX_ButtonSave180, L"Save\n180\u00B0"},
        {TextId::Limits_delete, L"delete"},
        {TextId::Localization_Keyboard, L"00000409"},
        {TextId::WavAnimation_ChannelForDirection, L"Channel for direction %d"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(lang::default_text(c.id), c.text) << static_cast<int>(c.id);
    // Notes are held to the same exactness as texts, odd grammar included.
    EXPECT_EQ(lang::builtin_section(SectionId::Advisor).FindEntry(L"UnbalanceAndLoosenessAdvice")->Note(),
              L"{name} will be replace by point name");
    // Both percent signs are in the note: it is compared as plain text, and no formatting step
    // folds them into one.
    EXPECT_EQ(lang::builtin_section(SectionId::SensorDlg).FindEntry(L"SensorAlreadyDefined")->Note(),
              L"%%s will be replaced by name of the sensor");
}

TEST(LangBuiltinTexts, TypedAccessorsReadTheirEntries)
{
    EXPECT_EQ(lang::Buttons::Ok(), L"OK");
    EXPECT_EQ(lang::Buttons::BackSpace(), L"BackSp");
    // The words delete, or and default are reserved in C++, and a name cannot start with a digit,
    // so these accessors carry an underscore that their texts do not have.
    EXPECT_EQ(lang::Limits::delete_(), L"delete");
    EXPECT_EQ(lang::Common::or_(), L"or");
    EXPECT_EQ(lang::GraphPropertiesDlg::default_(), L"default");
    EXPECT_EQ(lang::MCADlg::_3Phases(), L"3 Phases");
    EXPECT_EQ(lang::alphabet_text(9), L"9@wxyz9@wxyz");
    // Alphabet has ten texts, numbered 0 to 9; the first number past them gives an empty text
    // instead of reading beyond the section.
    EXPECT_EQ(lang::alphabet_text(10), L"");
}

// A number that selects a text and the text it must give; an empty one stands for a number that
// has none.
struct NumberCase {
    int number;
    const wchar_t* text;
};

// Numbers without a text are tried on all sides: below the units with -1, above them with 118,
// above the prefixes with 13, and inside the ranges with 16, 17 and 4. None of them may give the
// text of a neighbour, and the numbers behind a gap must not slip by one: prefix 5 is mili.
TEST(LangBuiltinTexts, TextsSelectedByNumber)
{
    // Unit names by unit id; 0, 1, 16, 17 and ids past the table have none.
    for (const NumberCase& c : {NumberCase{2, L"meter"},
                                {13, L"Hertz"},
                                {15, L"RPS"},
                                {16, L""},
                                {17, L""},
                                {18, L"gram"},
                                {24, L"CPM"},
                                {31, L"degree"},
                                {39, L"yard"},
                                {117, L"tesla"},
                                {0, L""},
                                {1, L""},
                                {118, L""},
                                {-1, L""}})
        EXPECT_EQ(lang::unit_name_text(c.number), c.text) << c.number;
    // Prefix names; 4 is no prefix.
    for (const NumberCase& c :
         {NumberCase{0, L"tera"}, {3, L"kilo"}, {4, L""}, {5, L"mili"}, {12, L"hecto"}, {13, L""}})
        EXPECT_EQ(lang::prefix_name_text(c.number), c.text) << c.number;
    // Error codes select by position: code n is entry n.
    EXPECT_EQ(lang::text_at(SectionId::InterfaceError, 13), L"Unknown Error");
    EXPECT_EQ(lang::text_at(SectionId::InterfaceError, 33), L"The project is locked");
    // InterfaceError has 34 texts, so 33 is the last position and 34 the first one without a text.
    EXPECT_EQ(lang::text_at(SectionId::InterfaceError, 34), L"");
    // Position 16 is the last of the 17 texts of Subtypes.
    EXPECT_EQ(lang::text_at(SectionId::Subtypes, 15 + 1), L"OVERALL SPECTRUM");
}

TEST(LangBuiltinTexts, LimitsKeyTablePairs)
{
    // A pair joins a narrow key to the id of a text. There are 25 pairs while Limits holds 18
    // texts, so some of them take their text from another section or share one.
    const auto pairs = lang::limits_key_pairs();
    ASSERT_EQ(pairs.size(), 25u);
    EXPECT_STREQ(pairs[0].key, "limits");
    // Key and text differ in the number, so the text cannot be worked out from the key; it has to
    // come from the table.
    EXPECT_EQ(lang::text(pairs[3].text), L"ISO 20816"); // "iso10816"
    EXPECT_EQ(lang::text(pairs[9].text), L"Unit");      // "lim_unit", from MeasDlg
    // Compares ids, not texts: both keys lead to one entry, so a translation changes both at once.
    EXPECT_EQ(pairs[23].text, pairs[24].text);          // invalid_value and null_value
}

// The words of the core that share an entry bring the same text and note as
// the table, so the written file does not depend on which are bound yet.
TEST(LangBuiltinTexts, SharedCoreWordsAgreeWithTheTable)
{
    int bound = 0;
    for (int i = 0; i < lang::kBuiltinTextCount; ++i) {
        const lang::BuiltinText& row = lang::kBuiltinTexts[i];
        // Null for a row that shares no word. This test checks that a row with a word is flagged
        // as shared; StoreMadeWordsFollowTheLanguage checks the opposite direction too.
        const LangText* word = lang::shared_word(row.id);
        if (!word)
            continue;
        ++bound;
        EXPECT_TRUE(row.shared) << i;
        // An entry registered through a word takes its default from the word's key, so a key that
        // differed from the row would change the English text in the written file.
        EXPECT_EQ(word->GetKey().str(), row.text) << i;
        // Compares whether there is a note, not how it is worded.
        EXPECT_EQ(word->GetNote() == nullptr, row.note == nullptr) << i;
    }
    // A lower bound keeps the loop from passing by finding no words at all, while further bound
    // words do no harm.
    EXPECT_GE(bound, 11); // at least the validation messages
}

TEST_F(LangProgramStore, WrittenDefaultsEqualTheGoldenFile)
{
    const std::filesystem::path written = dir / "written.txt";
    ASSERT_TRUE(lang::language_store().SaveFile(WidePath(written)));
    const std::string golden = kr7test::read_bytes(kr7test::fixture("lang/builtin_english.txt"));
    // Ends the test when the fixture gave no bytes, before a comparison that would then blame the
    // written file.
    ASSERT_FALSE(golden.empty());
    // Comparing inside EXPECT_TRUE means that a mismatch prints the hint and not both files in
    // full.
    EXPECT_TRUE(kr7test::read_bytes(written) == golden) << "regenerate with tools/langfile_golden.py";
}

TEST_F(LangProgramStore, GoldenFileReadsBackUnchanged)
{
    // The golden file serves as a language file here. Its stars, notes and escaped line breaks all
    // have to survive the reading and the writing for the bytes to match.
    lang::language_store().Load(WidePath(kr7test::fixture("lang/builtin_english.txt")), L"");
    const std::filesystem::path written = dir / "written.txt";
    ASSERT_TRUE(lang::language_store().SaveFile(WidePath(written)));
    EXPECT_TRUE(kr7test::read_bytes(written) ==
                kr7test::read_bytes(kr7test::fixture("lang/builtin_english.txt")));
}

// Texts the program added to the sections stand at their section's end, so
// every earlier key keeps its place in a written language file; a file
// written before they came loads every text under its own key, and the
// added texts keep their English.
TEST_F(LangProgramStore, AddedTextsCloseTheirSectionAndOlderFilesLoad)
{
    // When a text is added at the end of one of these sections, its key becomes the second of the
    // pair and the key that was last becomes the first.
    const struct {
        SectionId section;
        const wchar_t* last[2]; // the section's last keys, in order
    } ends[] = {
        {SectionId::Messages, {L"InstrumentHwRequiresLaterVersion", L"SignalBoardOnly"}},
        {SectionId::Recorder, {L"EmptyRecordHint", L"EmptyRecordNoBoard"}},
        {SectionId::BumpTest, {L"RecordPressStart", L"RecordSetsTrigger"}},
        {SectionId::Moduls, {L"MCSA", L"WavAnimation"}},
    };
    for (const auto& e : ends) {
        const lang::LanguageSection& s = lang::builtin_section(e.section);
        // Guards the two indexes below, which subtract up to 2 from the count; ASSERT ends the
        // test, where EXPECT would go on to them.
        ASSERT_GE(s.EntryCount(), 2u);
        EXPECT_EQ(s.Entry(s.EntryCount() - 2).Key(), e.last[0]) << sys::wide_to_utf8(s.Name());
        EXPECT_EQ(s.Entry(s.EntryCount() - 1).Key(), e.last[1]) << sys::wide_to_utf8(s.Name());
    }

    // Stands for a file written before the added texts: it has neither SignalBoardOnly nor the two
    // EmptyRecord keys nor RecordPressStart. The translations keep the {version} field and the %d
    // of Mesg3; otherwise the one would be reported as differing and the other refused.
    Load(L"[Messages]\r\nSignalBoardNotConnected=Karte fehlt\r\nEnterValue=Wert eingeben\r\n"
         L"InstrumentHwRequiresLaterVersion=Version {version} n\u00F6tig\r\n\r\n"
         L"[Recorder]\r\nRecPreviewLoading=Vorschau\r\nRecSavingSelection=Kopieren\r\n"
         L"WavOverload=\u00DCberlast\r\n\r\n"
         L"[BumpTest]\r\nMesg3=%d Schl\u00E4ge\r\n");
    EXPECT_EQ(lang::Messages::SignalBoardNotConnected(), L"Karte fehlt");
    EXPECT_EQ(lang::Messages::EnterValue(), L"Wert eingeben");
    EXPECT_EQ(lang::Messages::InstrumentHwRequiresLaterVersion(), L"Version {version} n\u00F6tig");
    EXPECT_EQ(lang::Recorder::RecPreviewLoading(), L"Vorschau");
    EXPECT_EQ(lang::Recorder::RecSavingSelection(), L"Kopieren");
    EXPECT_EQ(lang::Recorder::WavOverload(), L"\u00DCberlast");
    EXPECT_EQ(lang::BumpTest::Mesg3(), L"%d Schl\u00E4ge");
    // From here on come texts the file does not name. They must be their own English, neither
    // empty nor taken from a neighbouring key.
    EXPECT_EQ(lang::Messages::SignalBoardOnly(),
              L"Signal board is not connected. This page measures from the signal board only.");
    EXPECT_EQ(lang::Recorder::EmptyRecordHint(), L"The record holds no data yet. Press START to record.");
    EXPECT_EQ(lang::Recorder::EmptyRecordNoBoard(),
              L"The record holds no data. No signal board to record from.");
    EXPECT_EQ(lang::BumpTest::RecordPressStart(), L"Press Start: the record's largest peak sets the trigger");
}

TEST_F(LangProgramStore, RenamedSharedEntryRenamesTheCoreWord)
{
    // A reference to the core's own word, so the checks after the load look at the object the core
    // itself uses.
    LangText& word = k7700::Exceptions::entry_invalid_text();
    Load(L"[Messages]\r\nInvalidText=neplatn\u00FD text\r\nInvalidValue=neplatn\u00E1 hodnota\r\n");
    EXPECT_EQ(lang::Messages::InvalidText(), L"neplatn\u00FD text");
    EXPECT_EQ(word.GetText().str(), L"neplatn\u00FD text");
    EXPECT_EQ(k7700::Exceptions::entry_invalid_value().GetText().str(), L"neplatn\u00E1 hodnota");
    CString message;
    // The message of the exception draws on the same word, so it comes out translated too.
    EXPECT_EQ(k7700::Exceptions::TextConversionError().GetMessage(message).str(), L"neplatn\u00FD text");
    // The English text still matches while the shown one is translated, as the word's key does not
    // change.
    EXPECT_TRUE(word.Matches(CString(L"invalid text")));

    lang::language_store().RestoreAllDefaults();
    EXPECT_EQ(word.GetText().str(), L"invalid text");
}

// The parameter words are made by the store from its own rows and bound when
// it registers the built-in sections: a loaded language renames them, the
// defaults bring the English back. Texts that share no core word have none.
TEST_F(LangProgramStore, StoreMadeWordsFollowTheLanguage)
{
    struct WordCase {
        TextId id;
        const wchar_t* english;
        const wchar_t* translated;
    };
    const WordCase cases[] = {
        {TextId::Common_on, L"on", L"ein"},
        {TextId::MenuSensors_Ac, L"AC", L"Wechsel"},
        {TextId::MeasDlg_Fmax_noband, L"Fmax", L"Fmax ohne Band"},
        {TextId::RecordDlg_Length, L"Length", L"L\u00E4nge"},
        {TextId::Advisor_Unbalance, L"Unbalance", L"Unwucht"},
        {TextId::Messages_RecordAllChannelsOff, L"All Channels Off", L"Alle Kan\u00E4le aus"},
        {TextId::SensorDlg_wired, L"wired", L"verdrahtet"},
    };
    // The file names the keys of the rows, which need not resemble the English: Fmax_noband has
    // the text Fmax, and RecordAllChannelsOff the text All Channels Off.
    Load(L"[Common]\r\non=ein\r\n\r\n[MenuSensors]\r\nAc=Wechsel\r\n\r\n"
         L"[MeasDlg]\r\nFmax_noband=Fmax ohne Band\r\n\r\n[RecordDlg]\r\nLength=L\u00E4nge\r\n\r\n"
         L"[Advisor]\r\nUnbalance=Unwucht\r\n\r\n[Messages]\r\nRecordAllChannelsOff=Alle Kan\u00E4le "
         L"aus\r\n\r\n"
         L"[SensorDlg]\r\nwired=verdrahtet\r\n");
    for (const WordCase& c : cases) {
        const LangText* word = lang::shared_word(c.id);
        // ASSERT, since the lines below read through the pointer.
        ASSERT_NE(word, nullptr) << static_cast<int>(c.id);
        // A word made anew on each call would have another address.
        EXPECT_EQ(word, lang::shared_word(c.id)) << "one word per entry";
        // The key stays English under a loaded language, while the word's text and the entry
        // reached by its id both follow the load.
        EXPECT_EQ(word->GetKey().str(), c.english);
        EXPECT_EQ(word->GetText().str(), c.translated);
        EXPECT_EQ(lang::text(c.id), c.translated);
    }
    // After the reset the words are looked up again and must show their English, with no new
    // binding by the test.
    lang::language_store().RestoreAllDefaults();
    for (const WordCase& c : cases)
        EXPECT_EQ(lang::shared_word(c.id)->GetText().str(), c.english);

    // Every shared entry has its word; the validation messages keep theirs.
    for (const lang::BuiltinText& row : lang::kBuiltinTexts)
        EXPECT_EQ(lang::shared_word(row.id) != nullptr, row.shared) << static_cast<int>(row.id);
    // The core already has a word for this message, so the lookup must give that very object and
    // not a second one with the same text.
    EXPECT_EQ(lang::shared_word(TextId::Messages_InvalidText), &k7700::Exceptions::entry_invalid_text());
    EXPECT_EQ(lang::shared_word(TextId::Buttons_Ok), nullptr);
    // The id 1722 is one past the last row; the lookup answers null rather than reading beyond the
    // table.
    EXPECT_EQ(lang::shared_word(static_cast<TextId>(lang::kBuiltinTextCount)), nullptr);
}

TEST_F(LangProgramStore, WavAnimationIsNeverLoaded)
{
    // The store does not hold WavAnimation, so its lines are skipped like those of an unknown
    // section. The empty line lets the Buttons header be read, and the text of Ok shows that the
    // file was loaded at all.
    Load(L"[WavAnimation]\r\nControl=Ovl\u00E1d\u00E1n\u00ED\r\n\r\n[Buttons]\r\nOk=Budi\u017E\r\n");
    EXPECT_EQ(lang::WavAnimation::Control(), L"Control");
    EXPECT_EQ(lang::Buttons::Ok(), L"Budi\u017E");
}

// The main log of this test program: its folder stays until the program
// ends, since later loads may log into it as well.
const std::filesystem::path& LogFolder()
{
    // Made on the first call and destroyed at program exit, so the reference returned below stays
    // valid until then.
    static const kr7test::TempDir folder;
    return folder.path();
}

TEST_F(LangProgramStore, MismatchedTranslationOfAFormatIsLoggedAndNotUsed)
{
    // Opened before the load, so that the report of the refused text goes to this file.
    MainLog.Open(WidePath(LogFolder() / "main.log"), 100000, 1);
    // OverwriteQuestion is built in as Overwrite %s?, so the %d in its translation would take a
    // string argument for a number, and the text is refused. The translation of DeleteItems keeps
    // the %d and is accepted, however much the words around it differ.
    Load(L"[Messages]\r\nOverwriteQuestion=P\u0159epsat %d?\r\nDeleteItems=Smazat (%d polo\u017Eek)?\r\n");
    EXPECT_EQ(lang::Messages::OverwriteQuestion(), L"Overwrite %s?");
    // A refused text counts as untranslated, so a saved file would show it with a star.
    EXPECT_TRUE(lang::builtin_section(SectionId::Messages).FindEntry(L"OverwriteQuestion")->Marked());
    EXPECT_EQ(lang::Messages::DeleteItems(), L"Smazat (%d polo\u017Eek)?");

    // Read while the log is open, so the lines must have reached the file by now.
    const std::string logged = kr7test::read_bytes(sys::wide_to_utf8(MainLog.CurrentPath()));
    EXPECT_NE(logged.find("Messages.OverwriteQuestion"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Messages.DeleteItems"), std::string::npos) << logged;
}

// A reader on another thread sees, for every read, one whole text of one of
// the languages, never a text in the making.
TEST_F(LangProgramStore, TextsCanBeReadWhileALanguageLoads)
{
    // The two files give the same three entries different texts, so going from one to the other
    // changes all three.
    kr7test::write_bytes(dir / "a.txt",
                         Utf16File(L"[Buttons]\r\nOk=Budi\u017E\r\n\r\n"
                                   L"[Messages]\r\nError=Chyba\r\nInvalidValue=neplatn\u00E1\r\n"));
    kr7test::write_bytes(dir / "b.txt",
                         Utf16File(L"[Buttons]\r\nOk=Gut so\r\n\r\n"
                                   L"[Messages]\r\nError=Fehler\r\nInvalidValue=ung\u00FCltig\r\n"));
    // English belongs in each set: the reader may run before the first load, and Load goes back to
    // the defaults before it sets the texts of the file.
    const std::set<std::wstring> ok{L"OK", L"Budi\u017E", L"Gut so"};
    const std::set<std::wstring> error{L"Error", L"Chyba", L"Fehler"};
    const std::set<std::wstring> invalid{L"invalid value", L"neplatn\u00E1", L"ung\u00FCltig"};
    // The word is read besides the accessors, so a load has to change it whole as well.
    const LangText& word = k7700::Exceptions::entry_invalid_value();
    // These are shared by the two threads, hence atomic. The reader merely counts; the result is
    // judged on the main thread after the join.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // A half-changed text is in none of the sets and counts as bad. Each text is judged on
            // its own: one round may meet Ok in one language and Error in another, as nothing here
            // asks the three to change together.
            if (!ok.count(lang::Buttons::Ok()) || !error.count(lang::Messages::Error()) ||
                !invalid.count(word.GetText().str()))
                ++bad;
            ++reads;
        }
    });
    // Even rounds load b.txt and odd ones a.txt, so each load brings the other language, and the
    // last round, 49, ends on a.txt.
    for (int i = 0; i < 50; ++i)
        lang::language_store().Load(WidePath(dir / (i % 2 ? "a.txt" : "b.txt")), L"");
    // The loads may be over before the reader has done much. Waiting for 100 rounds makes sure
    // that a zero in bad stands for texts that were really read.
    kr7test::wait_until([&reads] { return reads.load() >= 100; }, "100 reads of the texts");
    // The thread refers to locals of this test, and destroying a std::thread that was not joined
    // ends the program, so it is told to stop and joined before the results are looked at.
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(lang::Messages::Error(), L"Chyba"); // the last load was a.txt
}

} // namespace
