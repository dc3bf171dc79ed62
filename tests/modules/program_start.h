#pragma once
// The instrument as the program starts it, for the window tests: main's own
// start-up parts and services (app/gui/programstartup.h) load the boards'
// driver (none here: the tests name a library that does not exist) and run
// the board discovery, which finds no board and gives the instrument one
// module; with the simulated board's library named, the boards it holds.
// The main window then reads the module's signal source from the
// settings, where choose_generator puts a generator file as the
// signal-source list would.

#include "app/gui/programstartup.h"
#include "app/iniconfig.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "engine/hwmodul.h"
#include "platform/sys/codepage.h"
#include "platform/sys/profile.h"

#include "tests/support/fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace modultest
{

class ProgramStart
{
  public:
    // `driver`: the driver library the program loads; empty, one that does
    // not exist (so no board).
    explicit ProgramStart(const std::filesystem::path& work, const std::string& driver = {})
    {
        setenv("KR7_FTDI_LIBRARY", driver.empty() ? (work / "no-driver.so").c_str() : driver.c_str(), 1);
        InstallProgramParts();
        services_ = ProgramServices(0, nullptr);
        services_.loadFtdiDriver();
        services_.discoverBoards();
    }
    ~ProgramStart()
    {
        // A test may have put a paced generator in: the program's own
        // factory again.
        HwModul::InstallSourceFactory();
        services_.unloadFtdiDriver();
        unsetenv("KR7_FTDI_LIBRARY");
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

  private:
    StartupServices services_;
};

// The program's generator folder of the work folder the paths name.
inline std::filesystem::path generator_folder()
{
    return std::filesystem::path(sys::wide_to_utf8(k7700::GetGeneratorDir()));
}

// The generator file `name` (with `json` when not empty) becomes the first
// module's source when the main window starts: the settings name it, as the
// signal-source list stores a choice.
inline void choose_generator(const std::string& name, const std::string& json = {})
{
    std::filesystem::create_directories(generator_folder());
    if (!json.empty())
        kr7test::write_bytes(generator_folder() / name, json);
    const k7700::AppPaths& paths = k7700::app_paths();
    const wchar_t* settings = paths.settings_file.c_str();
    // What the settings store holds goes to the file first, so that the
    // store keeps the sections written beside it.
    if (GlobalConfig().Document())
        GlobalConfig().Document()->Save();
    sys::WritePrivateProfileStringW(L"SIGNAL SOURCE 0", L"type", L"3", settings);
    sys::WritePrivateProfileStringW(L"SIGNAL SOURCE 0", L"name", sys::utf8_to_wide(name).c_str(), settings);
    // The settings store reads the file as the program's start does.
    GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
}

} // namespace modultest
