/*
 * Turns the number of a measurement module or a main-menu action into its key or display text by
 * indexing two constant tables. The number is the row's position, so a row put in or moved renames
 * everything after it. The rows hold functions of the language store instead of texts, so the
 * wording is fetched at the call and not when the tables are built. The action functions build on
 * each other: the form that fills the caller's text does the lookup, the returning form wraps it,
 * and SingleLineText then flattens line breaks.
 */
#include "text/moduletexts.h"

#include <algorithm>
#include <iterator>

#include "platform/sys/codepage.h"
#include "text/formatdetail.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textutils.h"

using fmtdetail::TextFn;

namespace
{

// One row for a page type. The key is a plain literal that stays the same in every language, while
// the name is fetched through a function.
struct Module {
    const char* key;
    TextFn name; // null: the empty text
};

// Indexed by the module page type.
const Module kModules[] = {
    {"mainscreen", &lang::Menu::MainScreen},
    {"analyzer", &lang::Moduls::Analyzer},
    {"route", &lang::Moduls::Route},
    {"runup", &lang::Moduls::Runup},
    {"balancer", &lang::Moduls::Balancer},
    {"recorder", &lang::Moduls::Recorder},
    {"stethoscope", &lang::Moduls::Stethoscope},
    {"unguo", &lang::Moduls::Unguo},
    {"merol", &lang::Moduls::MEROL},
    {"octave", &lang::Moduls::Octave},
    {"calib", &lang::Moduls::Calibration},
    {"bumptest", &lang::Moduls::BumpTest},
    {"owx", &lang::Moduls::Owx},
    {"tests", &lang::Moduls::Tests},
    {"ultrasound", &lang::Moduls::Ultrasound},
    {"thermal camera", &lang::Moduls::IRCamera},
    {"camera", &lang::Moduls::Camera},
    {"galery", &lang::Moduls::Gallery},
    {"MCSA", &lang::Moduls::MCSA},
    {"advbalancer", &lang::Moduls::AdvBalancer},
    {"waveform animation", &lang::Moduls::WavAnimation},
};

// Gives ModuleNameText something to refer to when there is no name: it returns a reference, so a
// temporary string would be gone before the caller reads it.
const std::wstring& EmptyText()
{
    static const std::wstring empty;
    return empty;
}

// A main-menu action: its language text (on one line when oneLine is set),
// or a fixed English text.
struct Action {
    // Checked first: when it is null, the fixed text is shown, so a row must fill one of the two.
    TextFn text;
    const wchar_t* fixed;
    bool oneLine = false;
};

// Indexed by the action id.
const Action kActions[] = {
    {&lang::ShortcutsDlg::NotUsed, nullptr},
    {&lang::MenuGlobals::GlobalSettings, nullptr},
    {&lang::MenuGlobals::Display, nullptr},
    {&lang::MenuGlobals::Keyboard, nullptr},
    {&lang::GlobalDlg::Language, nullptr},
    {&lang::MenuGlobals::Brightness, nullptr},
    {&lang::MenuGlobals::Appearance, nullptr},
    {&lang::MenuGlobals::Profiles, nullptr},
    {&lang::NotesDlg::UserNotesList, nullptr},
    {&lang::MenuGlobals::DateTime, nullptr},
    {&lang::MenuGlobals::Shortcuts, nullptr},
    {&lang::SignalSource::SignalSource, nullptr},
    {&lang::MenuGlobals::TriggerSettings, nullptr},
    {&lang::Moduls::Runup, nullptr},
    {&lang::Buttons::GraphProperties, nullptr, true},
    {nullptr, L"Speed Check"},
    {&lang::Menu::Sensors, nullptr},
    {&lang::Moduls::Camera, nullptr},
    {&lang::Moduls::IRCamera, nullptr},
    {&lang::Moduls::Gallery, nullptr},
    {nullptr, L"Remote Control"},
    {&lang::Menu::Update, nullptr},
    {&lang::MenuGlobals::Help, nullptr},
    {&lang::MenuGlobals::Screenshot, nullptr},
    {&lang::MenuGlobals::About, nullptr},
    {nullptr, L"EXT USB IF SETUP"},
    {&lang::MenuGlobals::PowerOff, nullptr},
    {&lang::MenuGlobals::ExportAll, nullptr},
    {&lang::MenuGlobals::Calculator, nullptr},
    {&lang::Buttons::LogOff, nullptr},
    {&lang::Moduls::Stethoscope, nullptr},
    {nullptr, L"Test"},
};

} // namespace

std::string ModuleKey(uint32_t type)
{
    return type < std::size(kModules) ? std::string(kModules[type].key) : std::string();
}

CString ModuleKeyText(uint32_t type)
{
    return CString(sys::multibyte_to_wide(sys::CP_ACP, ModuleKey(type)));
}

const std::wstring& ModuleNameText(uint32_t type)
{
    // The range test has to stand first, since the second test already reads the row. With 21
    // rows, type 21 is the first to be turned away.
    if (type >= std::size(kModules) || kModules[type].name == nullptr)
        return EmptyText();
    return kModules[type].name();
}

void MainMenuActionText(CString& out, int32_t id)
{
    // Negative ids are sorted out before the cast, which only makes the comparison with the table
    // size unsigned. Id 31 is the last row, 32 gives the unknown text.
    if (id < 0 || static_cast<uint32_t>(id) >= std::size(kActions)) {
        out = UnknownValueText();
        return;
    }
    const Action& action = kActions[id];
    // Id 15 has no language function and reads "Speed Check" in every language. The line-joining
    // is applied only to rows that ask for it, here id 14.
    if (action.text == nullptr)
        out = action.fixed;
    else
        out = action.oneLine ? ReplaceNewlinesCopy(action.text()) : action.text();
}

CString MainMenuActionText(int32_t id)
{
    CString text;
    MainMenuActionText(text, id);
    return text;
}

CString SingleLineText(int32_t id)
{
    // Works on a copy, so the text in the language store keeps its line breaks. Each '\n' becomes
    // one blank and the length does not change.
    std::wstring text = MainMenuActionText(id).str();
    std::replace(text.begin(), text.end(), L'\n', L' ');
    return CString(text);
}
