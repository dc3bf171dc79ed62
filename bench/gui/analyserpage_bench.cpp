// The analyser page in the instrument window, offscreen, over a project of
// 50 machines x 20 points x 5 measurements made before the runs:
// - ShowProjectList: from the launcher to the drawn project list of the
//   analyser module; the limit is 300 ms.
// - OpenProject: Enter on the project's row to the drawn machine list; the
//   limit is 300 ms.
// - KeyStep: one key in the tree, drawn: Enter into a machine (its list of
//   20 points) and Escape back to the machine list, each step timed; the
//   limit is 30 ms a step.
// Each reports its time over its limit as "of_limit" (1.0 = at the limit).
// Run with --benchmark_enable_random_interleaving=true: the min and median
// rows come from interleaved rounds.

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/gui/windowhooks.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "model/project/measdef.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/gui/screenmodulanalyser.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/qtlocale.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screen.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/softkeys.h"

#include "bench/gui/windowbench.h"

namespace
{

namespace fs = std::filesystem;

// Drives a real dialog by posted messages and direct key calls, and times how long the page takes
// until it is rendered into an image. The entry point hands over a builder that writes the project
// to disk, and the benchmarks then open that project through the page. Each benchmark makes its
// own dialog, times a step with its own clock, checks the resulting list with timing paused, and
// tears the dialog down. A step must end where the next one starts, so the untimed Escape or
// return to the launcher is part of the loop's contract.
constexpr const wchar_t* kProject = L"Plant";

// The project: 50 machines, each with 20 points of 5 measurements.
bool make_project(const std::wstring& moduleDir)
{
    fs::create_directories(fs::path(sys::wide_to_utf8(moduleDir)));
    k7700::k7700_item root;
    root.SetName("Plant", sys::CP_UTF8);
    if (k7700::ProjectAnalyser::CreateNew(moduleDir, kProject, root) != 0)
        return false;
    Analyzer analyzer;
    int error = 0;
    if (!analyzer.OpenProject(moduleDir.c_str(), kProject, &error, nullptr))
        return false;
    const k7700::MeasDefinition& definition = k7700::MeasDefinition::Default();
    // The item that is current right after opening is kept as the parent of the machines, because
    // the loops below move the current item.
    k7700::k7700_item* top = analyzer.GetCurrentItem();
    for (int m = 0; m < 50; ++m) {
        analyzer.SetCurrentItem(top);
        k7700::k7700_item* machine =
            analyzer.AddChild(CString(L"Machine ") + std::to_wstring(m).c_str(), 0, nullptr, nullptr);
        if (machine == nullptr)
            return false;
        for (int p = 0; p < 20; ++p) {
            // A child is added without naming its parent, so the current item is set back to the
            // machine before each point; otherwise a point could land under the previous point.
            analyzer.SetCurrentItem(machine);
            k7700::k7700_item* point =
                analyzer.AddChild(CString(L"Point ") + std::to_wstring(p).c_str(), 0, nullptr, nullptr);
            if (point == nullptr)
                return false;
            analyzer.SetCurrentItem(point);
            // Only the measurements get a definition; machines and points pass null for it.
            for (int c = 0; c < 5; ++c)
                if (analyzer.AddChild(CString(L"Meas ") + std::to_wstring(c).c_str(), 0, &definition,
                                      nullptr) == nullptr)
                    return false;
        }
    }
    // The save result is stored first so that the project is closed whether or not saving worked.
    const bool saved = analyzer.GetProject()->Save() == 0;
    analyzer.Close();
    return saved;
}

// Messages are pumped before the image is composed, so a page switch that was posted earlier takes
// place here and its cost falls inside the caller's timing.
void draw(CKR7Dlg& dialog)
{
    gui::PumpMessages(false);
    QImage image = gui::compose_window_image(&dialog);
    benchmark::DoNotOptimize(image.constBits());
}

// The key goes straight to the current page, not through the message queue. The page is looked up
// on every call since a key may change it; with no page, only the drawing happens.
void key(CKR7Dlg& dialog, UINT vk)
{
    if (Screen* page = CurrentScreen())
        page->HandleKey(vk, 0);
    draw(dialog);
}

// Null when the dialog shows a page of another type or none, which the benchmarks use as their
// failure test.
ScreenModulAnalyser* page_of(CKR7Dlg& dialog)
{
    return dynamic_cast<ScreenModulAnalyser*>(dialog.Page());
}

std::unique_ptr<CKR7Dlg> start()
{
    auto dialog = std::make_unique<CKR7Dlg>(windowbench::quiet_host());
    dialog->CreateMain();
    dialog->ShowWindow(SW_SHOW);
    gui::PumpMessages(false);
    return dialog;
}

// The soft keys and button windows are global, so they do not go with the dialog and are cleared
// after it; the last pump handles messages left over before another run starts.
void close_dialog(std::unique_ptr<CKR7Dlg>& dialog)
{
    dialog.reset();
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    btn_windows().DestroyWindows();
    gui::PumpMessages(false);
}

void BM_ShowProjectList(benchmark::State& state)
{
    auto dialog = start();
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        dialog->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ANALYZER);
        draw(*dialog);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        if (page_of(*dialog) == nullptr || page_of(*dialog)->SecondList() == nullptr)
            state.SkipWithError("no project list");
        // Back to the launcher, with its messages handled while timing is paused, so the next
        // round again starts from there.
        dialog->OpenMainScreen();
        gui::PumpMessages(false);
        state.ResumeTiming();
    }
    // The counter is divided by the iterations: 5 rounds taking 0.75 s in total give 0.75 / 0.3 /
    // 5 = 0.5, half the limit.
    state.counters["of_limit"] = benchmark::Counter(seconds / 0.3, benchmark::Counter::kAvgIterations);
    close_dialog(dialog);
}

void BM_OpenProject(benchmark::State& state)
{
    auto dialog = start();
    dialog->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ANALYZER);
    draw(*dialog);
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        key(*dialog, VK_RETURN);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        ScreenModulAnalyser* page = page_of(*dialog);
        if (page == nullptr || !page->IsItemListOpen() || page->SecondList()->Count() != 50)
            state.SkipWithError("the machine list did not open");
        // Escape leaves the machine list untimed, so that the next Enter opens the project again.
        key(*dialog, VK_ESCAPE);
        state.ResumeTiming();
    }
    state.counters["of_limit"] = benchmark::Counter(seconds / 0.3, benchmark::Counter::kAvgIterations);
    close_dialog(dialog);
}

void BM_KeyStep(benchmark::State& state)
{
    auto dialog = start();
    dialog->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ANALYZER);
    draw(*dialog);
    // The project is opened before the loop, so the timed keys start in the machine list.
    key(*dialog, VK_RETURN);
    double seconds = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        key(*dialog, VK_RETURN); // into the machine: its 20 points
        key(*dialog, VK_ESCAPE); // back to the 50 machines
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        steps += 2;
        state.PauseTiming();
        ScreenModulAnalyser* page = page_of(*dialog);
        if (page == nullptr || !page->IsItemListOpen() || page->SecondList()->Count() != 50)
            state.SkipWithError("the walk left the machine list");
        state.ResumeTiming();
    }
    // Divided by the steps, not the iterations: 10 rounds make 20 steps, so 0.3 s in total is
    // 0.015 s a step and 0.5 of the limit.
    state.counters["of_limit"] = benchmark::Counter(seconds / static_cast<double>(steps) / 0.03);
    close_dialog(dialog);
}

BENCHMARK(BM_ShowProjectList)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ComputeStatistics("min", windowbench::min_of);
BENCHMARK(BM_OpenProject)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ComputeStatistics("min", windowbench::min_of);
BENCHMARK(BM_KeyStep)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ComputeStatistics("min", windowbench::min_of);

} // namespace

int main(int argc, char** argv)
{
    return windowbench::run(
        argc, argv, [](const std::wstring& dataDir) { return make_project(dataDir + L"/KR7analyser"); });
}
