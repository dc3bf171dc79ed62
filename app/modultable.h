#pragma once
// The measuring and service modules by number: the launcher's icons, the
// start-module setting and the page-switch message all name a module by its
// type. The table gives each type its key text (the start-module setting's
// word), the log line of its opening, its display name and whether its page
// takes the start argument. Types 15 to 17 have no page: they open the
// launcher.

#include <cstdint>
#include <string>

enum ModulType : int32_t {
    MODUL_MAIN = 0, // the launcher
    MODUL_ANALYZER = 1,
    MODUL_ROUTE = 2,
    MODUL_RUNUP = 3,
    MODUL_BALANCER = 4,
    MODUL_RECORDER = 5,
    MODUL_STETHOSCOPE = 6,
    MODUL_UNGUO = 7,
    MODUL_MEROL = 8,
    MODUL_OCTAVE = 9,
    MODUL_CALIB = 10,
    MODUL_BUMPTEST = 11,
    MODUL_OWX = 12,
    MODUL_TESTS = 13,
    MODUL_ULTRASOUND = 14,
    MODUL_THERMO = 15,
    MODUL_CAMERA = 16,
    MODUL_GALERY = 17,
    MODUL_MCSA = 18,
    MODUL_ADVBALANCER = 19,
    MODUL_WAVANIMATION = 20,
};

constexpr int32_t kModulCount = 21;

struct ModulInfo {
    const wchar_t* key;     // the module key text
    const wchar_t* logText; // logged when the page opens; null: no page
    // The display name (section "Moduls"); null: none.
    const std::wstring& (*displayName)();
    bool takesArgument; // the page receives the start argument
};

// The entry of a type; null outside 0..20.
const ModulInfo* ModulInfoOf(int32_t type);
// True for the types that open a page of their own (not 0, 15, 16, 17).
bool ModulHasPage(int32_t type);

// The type whose key equals `key` exactly; 0 when none does (callers put
// the key into lower case first).
int32_t ModulKeyToType(const std::wstring& key);

// The start module of the setting "open": its first "/"-separated part,
// trimmed and in lower case, looked up in the table; the trimmed second part
// is the argument.
struct StartModule {
    int32_t type = MODUL_MAIN;
    std::wstring argument;
};
StartModule ParseStartModule(const std::wstring& setting);

// The module whose page is open (or opening): the analyser page learns its
// mode from it. User-interface thread only.
int32_t CurrentModulType();
void SetCurrentModulType(int32_t type);
