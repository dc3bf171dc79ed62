#pragma once
// What the benchmarks of the instrument window share: a main-window host
// that never waits or asks, and a main that starts the offscreen
// application with the program's pages over a fresh work folder, lets the
// benchmark prepare its data there and runs the benchmarks.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/gui/windowhooks.h"
#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "platform/gui/app.h"
#include "platform/gui/qtlocale.h"
#include "platform/sys/codepage.h"

namespace windowbench
{

inline MainDialogHost quiet_host()
{
    MainDialogHost host;
    host.tickCount = [] { return uint64_t{600000}; };
    host.sleep = [](uint32_t) {};
    host.msgOk = [](const CString&, const CString&) {};
    host.askYesNo = [](const CString&) { return false; };
    host.discUsedPercent = [] { return 10; };
    host.processDataVolume = [] { return false; };
    host.calibrationDue = [] { return std::wstring(); };
    return host;
}

inline double min_of(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// `prepare` gets the program's data folder; false ends the program with 1.
inline int run(int argc, char** argv, const std::function<bool(const std::wstring& dataDir)>& prepare)
{
    namespace fs = std::filesystem;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    kr7_restore_numeric_locale();
    InstallWindowHooks();
    InstallModulPages();
    char pattern[] = "/tmp/kr7benchXXXXXX";
    const char* work = mkdtemp(pattern);
    if (work == nullptr)
        return 1;
    unsetenv("KR7_DATA_DISC");
    k7700::InitPaths(sys::utf8_to_wide(work));
    const k7700::AppPaths& paths = k7700::app_paths();
    fs::create_directories(sys::wide_to_utf8(paths.data_dir));
    GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
    GlobalSettings().useFlash = false;
    data_disc_settings().useFlash = false;
    CWinApp app(L"kr7 bench");
    if (!prepare(paths.data_dir))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}

} // namespace windowbench
