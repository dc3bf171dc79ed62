/*
 * Maps module types to their fixed properties and remembers which module is current. Lookups index
 * one constant table by type, so its rows must stay in the order of the ModulType values.
 * ParseStartModule turns a setting text into a type through the key search, and an unknown key
 * ends at the launcher. The current type is a plain variable without a lock, and setting it also
 * updates the deflection shape state.
 */
#include "app/modultable.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/sys/cstring.h"
#include "text/langtexts.h"

#include <array>

namespace
{

// For a module that has a page but no name text. The string is static because the table's
// functions return a reference, which must outlive the call.
const std::wstring& no_name()
{
    static const std::wstring empty;
    return empty;
}

// Index = type.
const std::array<ModulInfo, kModulCount> kTable{{
    {L"", nullptr, nullptr, false},
    {L"analyzer", L"opening analyzer", &lang::Moduls::Analyzer, true},
    {L"route", L"opening route", &lang::Moduls::Route, true},
    {L"runup", L"opening runup", &lang::Moduls::Runup, true},
    {L"balancer", L"opening balancer", &lang::Moduls::Balancer, true},
    {L"recorder", L"opening recorder", &lang::Moduls::Recorder, true},
    {L"stethoscope", L"opening stethoscope", &lang::Moduls::Stethoscope, false},
    {L"unguo", L"opening unguo", &lang::Moduls::Unguo, false},
    {L"merol", L"opening merol", &lang::Moduls::MEROL, false},
    {L"octave", L"opening octave", &lang::Moduls::Octave, false},
    {L"calib", L"opening calib", &lang::Moduls::Calibration, false},
    {L"bumptest", L"opening bumptest", &lang::Moduls::BumpTest, false},
    {L"owx", L"opening owx", &lang::Moduls::Owx, true},
    {L"tests", L"opening tests", &lang::Moduls::Tests, false},
    {L"ultrasound", L"opening ultrasound", &lang::Moduls::Ultrasound, false},
    {L"thermo", nullptr, nullptr, false},
    {L"camera", nullptr, nullptr, false},
    {L"galery", nullptr, nullptr, false},
    {L"mcsa", L"opening mcsa", &lang::Moduls::MCSA, false},
    {L"advanced balancer", L"opening advbalancer", &lang::Moduls::AdvBalancer, true},
    {L"wav animation", L"opening waveform animation", &no_name, false},
}};

int32_t g_currentType = MODUL_MAIN;

// Inner blanks stay: " a b " has first 1 and last 3, so three characters are kept. A blank text
// gives an empty one.
std::wstring trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    const size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

const ModulInfo* ModulInfoOf(int32_t type)
{
    if (type < 0 || type >= kModulCount)
        return nullptr;
    return &kTable[static_cast<size_t>(type)];
}

// A null logText doubles as the mark for "no page", so giving a row a log text also makes it count
// as having one.
bool ModulHasPage(int32_t type)
{
    const ModulInfo* info = ModulInfoOf(type);
    return info != nullptr && info->logText != nullptr;
}

// An empty key matches row 0 at once, so it gives the same result as an unknown one. Keys of types
// without a page are found too: "thermo" gives 15.
int32_t ModulKeyToType(const std::wstring& key)
{
    for (int32_t type = 0; type < kModulCount; ++type)
        if (key == kTable[static_cast<size_t>(type)].key)
            return type;
    return MODUL_MAIN;
}

// " Route / 12 /x" gives key "route", type 2 and argument "12"; whatever follows a second slash is
// dropped. Without a slash the whole text is the key and the argument stays empty. The argument is
// filled whether or not the module takes one.
StartModule ParseStartModule(const std::wstring& setting)
{
    const std::wstring text = trimmed(setting);
    const size_t slash = text.find(L'/');
    std::wstring key = trimmed(text.substr(0, slash));
    for (wchar_t& c : key)
        c = sys::to_lower(c);
    StartModule start;
    start.type = ModulKeyToType(key);
    if (slash != std::wstring::npos) {
        const std::wstring rest = text.substr(slash + 1);
        start.argument = trimmed(rest.substr(0, rest.find(L'/')));
    }
    return start;
}

int32_t CurrentModulType()
{
    return g_currentType;
}

void SetCurrentModulType(int32_t type)
{
    g_currentType = type;
    // The deflection shapes count their angles with the rotation whatever
    // "angles counting" says.
    SetDeflectionShapePageOpen(type == MODUL_OWX);
}
