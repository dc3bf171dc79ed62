// Module keys and names and the main-menu action texts, in English and
// under a loaded language file: the keys and the fixed action texts never
// follow the language, the bound names do.

#include "tests/text/fmt_support.h"
#include "text/moduletexts.h"

namespace
{

// Adds nothing to FmtSettings; it only gives these tests a suite name of their own.
class ModuleTexts : public fmttest::FmtSettings
{
};

TEST_F(ModuleTexts, KeysAreFixedBytes)
{
    // Both ends of the id range are covered: 20 is the last id with a key and 21 the first without
    // one. The cast turns -1 into 4294967295, which must also give an empty key and not reach past
    // a table.
    const std::pair<uint32_t, const char*> keys[] = {
        {0, "mainscreen"},
        {1, "analyzer"},
        {8, "merol"},
        {10, "calib"},
        {15, "thermal camera"},
        {17, "galery"},
        {18, "MCSA"},
        {19, "advbalancer"},
        {20, "waveform animation"},
        {21, ""},
        {static_cast<uint32_t>(-1), ""},
    };
    for (const auto& [type, key] : keys) {
        EXPECT_EQ(ModuleKey(type), key) << type;
        EXPECT_EQ(ModuleKeyText(type), CString(sys::utf8_to_wide(key))) << type;
    }
}

// Runs in two halves, first English and then the loaded file. The English checks must come first
// because the loaded texts stay in force for the rest of the test.
TEST_F(ModuleTexts, NamesFollowTheLanguage)
{
    EXPECT_EQ(ModuleNameText(0), L"Main\nScreen");
    EXPECT_EQ(ModuleNameText(9), L"Octave Analysis");
    EXPECT_EQ(ModuleNameText(15), L"IR Camera");
    EXPECT_EQ(ModuleNameText(20), L"Waveform Animation");
    EXPECT_EQ(ModuleNameText(21), L"");

    // An empty line ends each section of a language file.
    LoadLanguage(
        L"[Moduls]\r\nOctave=Oktavy\r\nIRCamera=Termokamera\r\nWavAnimation=Animace\r\n\r\n[Menu]\r\n"
        L"MainScreen=Hlavni\\nobrazovka\r\n");
    // Module 0 takes its name from the [Menu] section, the other three from [Moduls]. The file
    // holds a backslash and an n, which loading turns into one real line break.
    EXPECT_EQ(ModuleNameText(15), L"Termokamera");
    EXPECT_EQ(ModuleNameText(9), L"Oktavy");
    EXPECT_EQ(ModuleNameText(0), L"Hlavni\nobrazovka");
    EXPECT_EQ(ModuleNameText(20), L"Animace");
    EXPECT_EQ(ModuleKey(15), "thermal camera");
}

// Where both columns are equal, the file loaded in the test has no entry for that action, so the
// English text must survive the load.
struct ActionCase {
    int32_t id;
    const wchar_t* english;
    const wchar_t* translated;
};

// clang-format off
const ActionCase kActions[] = {
    {0, L"not used", L"nepouzito"},
    {4, L"Language", L"Jazyk"},
    {8, L"User Notes list", L"User Notes list"},
    {13, L"Runup", L"Rozbeh"},
    {14, L"Graph Properties", L"Vlastnosti grafu"},
    {15, L"Speed Check", L"Speed Check"},
    {20, L"Remote Control", L"Remote Control"},
    {24, L"About...", L"O programu"},
    {25, L"EXT USB IF SETUP", L"EXT USB IF SETUP"},
    {29, L"Log\nOff", L"Odhlasit\nse"},
    {31, L"Test", L"Test"},
    {32, L"???", L"???"},
    {-1, L"???", L"???"},
};
// clang-format on

TEST_F(ModuleTexts, MainMenuActions)
{
    for (const ActionCase& c : kActions)
        EXPECT_EQ(MainMenuActionText(c.id), CString(c.english)) << c.id;
    // The translations are spread over five sections. Two entries contain a break, yet only action
    // 29 keeps it: GraphProperties must come out as "Vlastnosti grafu" with a space.
    LoadLanguage(L"[Moduls]\r\nRunup=Rozbeh\r\n\r\n[Buttons]\r\nGraphProperties=Vlastnosti\\ngrafu\r\n"
                 L"LogOff=Odhlasit\\nse\r\n\r\n[MenuGlobals]\r\nAbout=O programu\r\n\r\n[ShortcutsDlg]\r\n"
                 L"NotUsed=nepouzito\r\n\r\n[GlobalDlg]\r\nLanguage=Jazyk\r\n");
    for (const ActionCase& c : kActions)
        EXPECT_EQ(MainMenuActionText(c.id), CString(c.translated)) << c.id;
}

TEST_F(ModuleTexts, SingleLineReplacesOnlyLineBreaks)
{
    EXPECT_EQ(SingleLineText(29), CString(L"Log Off"));
    EXPECT_EQ(SingleLineText(24), CString(L"About..."));
    EXPECT_EQ(SingleLineText(40), CString(L"???"));
    // The old content shows that the form with an output argument replaces the text and does not
    // append to it.
    CString out = L"old";
    MainMenuActionText(out, 2);
    EXPECT_EQ(out, CString(L"Display"));
}

} // namespace
