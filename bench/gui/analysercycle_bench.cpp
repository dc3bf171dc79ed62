// The analyser page's whole measurement cycle in the instrument window,
// offscreen, on 8 channels at 65536 S/s from two simulated boards streaming
// in real time: a point with a spectrum, a time waveform and an overall
// value per channel is open as its set; Enter starts the measurement, the
// engine ends it by itself, and Save Data stores the results.
// - cycle_s: seconds from the Enter key to all results stored;
// - signal_s: the measurement's own signal duration (the longest of its
//   measurements: averages times the frame step plus one frame);
// - of_goal: cycle_s over the goal of 1.05 × signal_s + 0.2 s (at most 1.0
//   meets it);
// - measuring_s, saving_s: its two parts, the Enter key to the engine's
//   end and Save Data;
// - first_result_s: the Enter key to the first result (what the engine
//   spends before its first reading: starting the boards and letting the
//   channel filters settle);
// - frames_per_s: passes of the window's event loop that painted, per
//   second of the measurement (what the user sees move).
// Repetitions give the min and median rows; run with
// --benchmark_enable_random_interleaving=true for interleaved rounds.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/modultable.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/project/measdef.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/gui/screenmodulanalyser.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/pages/screen.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/softkeys.h"

#include "bench/gui/windowbench.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kProject = L"Cycle";
constexpr int kChannels = 8;
constexpr uint32_t kAverages = 16;

struct BoardSim {
    BoardSim()
    {
        handle = dlopen(KR7_BOARDSIM_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            reset = reinterpret_cast<void (*)(int32_t)>(dlsym(handle, "kr7sim_reset"));
            pace = reinterpret_cast<void (*)(double)>(dlsym(handle, "kr7sim_set_pace"));
        }
    }
    ~BoardSim()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    bool ok() const { return reset != nullptr && pace != nullptr; }
    void* handle = nullptr;
    void (*reset)(int32_t) = nullptr;
    void (*pace)(double) = nullptr;
};

// Counts the event-loop passes in which some widget painted.
class PaintCounter : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
    // After one pass: counts it when it painted.
    void EndPass()
    {
        if (painted)
            ++frames;
        painted = false;
    }
    bool painted = false;
    int64_t frames = 0;
};

// The definitions of the point: per channel a spectrum (3200 lines to
// 25.6 kHz, 16 averages), a time waveform and an overall value.
std::vector<k7700::MeasDefinition> definitions()
{
    std::vector<k7700::MeasDefinition> out;
    const float fmax = 25600.0f;
    const uint32_t lines = 3200;
    for (uint8_t c = 0; c < kChannels; ++c) {
        for (const k7700::DataType type : {k7700::DT_SPEC, k7700::DT_TIME, k7700::DT_WIDEBAND}) {
            k7700::MeasDefinition d = k7700::MeasDefinition::Default();
            k7700::DataCellTypeParam& cell = d.cell_type;
            cell.SetType(type, 0, true);
            cell.SetChannel(&c);
            if (type == k7700::DT_SPEC) {
                cell.SetFmax(&fmax);
                cell.SetLines(&lines);
                cell.SetAvgnum(&kAverages);
            }
            out.push_back(d);
        }
    }
    return out;
}

double signal_seconds()
{
    double longest = 0.0;
    for (const k7700::MeasDefinition& d : definitions())
        longest = std::max(longest, d.cell_type.GetTotalDuration(0));
    return longest;
}

bool make_project(const std::wstring& moduleDir)
{
    fs::create_directories(fs::path(sys::wide_to_utf8(moduleDir)));
    k7700::k7700_item root;
    root.SetName("Cycle", sys::CP_UTF8);
    if (k7700::ProjectAnalyser::CreateNew(moduleDir, kProject, root) != 0)
        return false;
    Analyzer analyzer;
    int error = 0;
    if (!analyzer.OpenProject(moduleDir.c_str(), kProject, &error, nullptr))
        return false;
    k7700::k7700_item* top = analyzer.GetCurrentItem();
    analyzer.SetCurrentItem(top);
    k7700::k7700_item* machine = analyzer.AddChild(CString(L"Machine"), 0, nullptr, nullptr);
    if (machine == nullptr)
        return false;
    analyzer.SetCurrentItem(machine);
    k7700::k7700_item* point = analyzer.AddChild(CString(L"Point"), 0, nullptr, nullptr);
    if (point == nullptr)
        return false;
    analyzer.SetCurrentItem(point);
    int n = 0;
    for (const k7700::MeasDefinition& d : definitions())
        if (analyzer.AddChild(CString(L"Meas ") + std::to_wstring(n++).c_str(), 0, &d, nullptr) == nullptr)
            return false;
    const bool saved = analyzer.GetProject()->Save() == 0;
    analyzer.Close();
    return saved;
}

ScreenModulAnalyser* page_of(CKR7Dlg& dialog)
{
    return dynamic_cast<ScreenModulAnalyser*>(dialog.Page());
}

void key(UINT vk)
{
    if (Screen* page = CurrentScreen())
        page->HandleKey(vk, 0);
    gui::PumpMessages(false);
}

void BM_EightChannelCycle(benchmark::State& state)
{
    BoardSim sim;
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    if (!sim.ok() || !FtdiDriver::IsLoaded()) {
        state.SkipWithError("the simulated board is not loaded");
        return;
    }
    const double signal = signal_seconds();
    double cycle = 0.0, frames = 0.0, measuring = 0.0, saving = 0.0, first = 0.0;
    for (auto _ : state) {
        sim.reset(2);
        sim.pace(1.0);
        BoardTable::Clear();
        KR7Device::SetSourceFactory([](ModulSettings& m) -> std::unique_ptr<SignalSource> {
            if (m.sourceKind != SOURCE_BOARD)
                return nullptr;
            return std::make_unique<SignalSourceHw>();
        });
        GlobalInstrument().InitCnt(2, 2);
        for (uint32_t m = 0; m < 2; ++m)
            GlobalInstrument().GetModul(m)->SetBoardSource();

        auto dialog = std::make_unique<CKR7Dlg>(windowbench::quiet_host());
        dialog->CreateMain();
        dialog->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        dialog->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ANALYZER);
        gui::PumpMessages(false);
        ScreenModulAnalyser* page = page_of(*dialog);
        if (page == nullptr || page->SecondList() == nullptr) {
            state.SkipWithError("no project list");
            break;
        }
        page->SecondList()->SetCurSel(page->SecondList()->FindByText(CString(kProject)), true);
        key(VK_RETURN); // the machine list
        key(VK_RETURN); // the machine's point list
        key(VK_RETURN); // the point's set
        if (page->GraphWnd() == nullptr || page->GraphWnd()->graphs.size() != 3u * kChannels) {
            state.SkipWithError("the point's set did not open");
            break;
        }

        PaintCounter counter;
        qApp->installEventFilter(&counter);
        const auto start = Clock::now();
        key(VK_RETURN);
        if (!page->IsMeasuring()) {
            qApp->removeEventFilter(&counter);
            state.SkipWithError("the measurement did not start");
            break;
        }
        counter.EndPass();
        counter.frames = 0;
        first = -1.0;
        while (page->IsMeasuring()) {
            gui::PumpMessages(false);
            counter.EndPass();
            if (first < 0.0 && page->Model().IsModified())
                first = std::chrono::duration<double>(Clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto measured = Clock::now();
        qApp->removeEventFilter(&counter);
        page->SaveData();
        const auto stored = Clock::now();
        if (page->Model().IsModified()) {
            state.SkipWithError("the results were not stored");
            break;
        }
        bool all = true;
        for (CGraph* g : page->GraphWnd()->graphs)
            all = all && g->buffer->hasRecord != 0;
        if (!all) {
            state.SkipWithError("a measurement has no result");
            break;
        }
        cycle = std::chrono::duration<double>(stored - start).count();
        measuring = std::chrono::duration<double>(measured - start).count();
        saving = std::chrono::duration<double>(stored - measured).count();
        frames =
            static_cast<double>(counter.frames) / std::chrono::duration<double>(measured - start).count();

        key(VK_ESCAPE);
        dialog.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        MeasEngineGuiUtils::Destroy();
        KR7Device::SetSourceFactory(nullptr);
        gui::PumpMessages(false);
    }
    state.counters["cycle_s"] = cycle;
    state.counters["signal_s"] = signal;
    state.counters["of_goal"] = cycle / (1.05 * signal + 0.2);
    state.counters["frames_per_s"] = frames;
    state.counters["measuring_s"] = measuring;
    state.counters["saving_s"] = saving;
    state.counters["first_result_s"] = first;
    FtdiDriver::Unload();
}

BENCHMARK(BM_EightChannelCycle)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", windowbench::min_of);

} // namespace

int main(int argc, char** argv)
{
    return windowbench::run(argc, argv, [](const std::wstring& dataDir) {
        GlobalSettings().askSaveData = false;
        return make_project(dataDir + L"/KR7analyser");
    });
}
