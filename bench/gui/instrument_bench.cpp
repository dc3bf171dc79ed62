// The instrument window offscreen, with the program's installed pages:
// - StartToLauncherDrawn: the main window made and started (layout file,
//   skin, theme, key strip, clock, battery gauge, settings, first page)
//   until the launcher is drawn on the screen image; the limit is 1 s.
// - PageSwitch: a page-switch request to the first paint of the new page
//   (the old page destroyed, the new one made and drawn); the limit is
//   100 ms.
// Each reports its time over its limit as "of_limit" (1.0 = at the limit)
// and the peak resident memory after every page was opened once. Run with
// --benchmark_enable_random_interleaving=true: the min and median rows come
// from interleaved rounds.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/gui/windowhooks.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "core/fs/apppaths.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/qtlocale.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "ui/pages/screen.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/softkeys.h"

#include <QImage>

namespace
{

namespace fs = std::filesystem;

MainDialogHost quiet_host()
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

void close_dialog(std::unique_ptr<CKR7Dlg>& dialog)
{
    dialog.reset();
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    btn_windows().DestroyWindows();
    gui::PumpMessages(false);
}

double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_StartToLauncherDrawn(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto dialog = std::make_unique<CKR7Dlg>(quiet_host());
        dialog->CreateMain();
        dialog->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        QImage image = gui::compose_window_image(dialog.get());
        benchmark::DoNotOptimize(image.constBits());
        const auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - begin).count();
        state.PauseTiming();
        close_dialog(dialog);
        state.ResumeTiming();
    }
    state.counters["of_limit"] = benchmark::Counter(seconds / 1.0, benchmark::Counter::kAvgIterations);
}
double min_of(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_StartToLauncherDrawn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ComputeStatistics("min", min_of);

void BM_PageSwitch(benchmark::State& state)
{
    auto dialog = std::make_unique<CKR7Dlg>(quiet_host());
    dialog->CreateMain();
    dialog->ShowWindow(SW_SHOW);
    gui::PumpMessages(false);
    // Every page once, for the memory figure; then back and forth between
    // the launcher and the first module page the program has (the launcher
    // made anew when there is none).
    int32_t target = MODUL_THERMO;
    for (int32_t type = 1; type < kModulCount; ++type) {
        if (!HasModulPage(type) || !ModulHasPage(type))
            continue;
        if (target == MODUL_THERMO)
            target = type;
        dialog->OpenModule(type, CString());
        gui::PumpMessages(false);
        gui::compose_window_image(dialog.get());
    }
    dialog->OpenMainScreen();
    gui::PumpMessages(false);
    double seconds = 0;
    bool toModule = true;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        dialog->PostMessage(WM_SWITCH_SCREEN, 0, toModule ? target : MODUL_THERMO);
        gui::PumpMessages(false);
        QImage image = gui::compose_window_image(dialog.get());
        benchmark::DoNotOptimize(image.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        toModule = !toModule;
    }
    state.counters["of_limit"] = benchmark::Counter(seconds / 0.1, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = peak_rss_mb();
    close_dialog(dialog);
}
BENCHMARK(BM_PageSwitch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(7)
    ->ComputeStatistics("min", min_of);

} // namespace

int main(int argc, char** argv)
{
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
    k7700::InitPaths(sys::utf8_to_wide(work));
    const k7700::AppPaths& paths = k7700::app_paths();
    fs::create_directories(sys::wide_to_utf8(paths.data_dir));
    GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
    CWinApp app(L"kr7 bench");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
