// The analyser page's whole measurement cycle in the instrument window,
// offscreen, on 8 channels at 65536 S/s from two simulated boards streaming
// in real time, the instrument started as the program starts it (the
// driver library, the board discovery, the main window reading the
// sources): a point with a spectrum, a time waveform and an overall value
// per channel is open as its set; Enter starts the measurement, the engine
// ends it by itself, and Save Data stores the results.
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
// - settle_s: the settling the devices' set-up demands (their loops' own
//   reckoning of the init blocks, the DC cancellers and the codec wait), and
//   first_of_settle: first_result_s over settle_s + 0.2 s (at most 1.0: no
//   more than the settling and one step of the page);
// - frames_per_s: passes of the window's event loop that painted, per
//   second of the measurement (what the user sees move), and
//   frames_of_goal its ratio to the goal of 10 (1.0 or more meets it);
// - key_to_paint_ms: a key (Down, the next graph) pressed while the
//   engine measures, to the window's first paint after it, and
//   key_of_limit its ratio to the limit of 50 ms;
// - blocks_dropped: blocks the devices refused by their headers (never
//   measured), with the goal 0.
// - signal_s_per_s: seconds of signal per second from the Enter key to the
//   engine's end; BM_EightChannelThroughput runs a 200 s point with the
//   boards read as fast as the engine takes their blocks (not paced);
// - fixed_wait_s: the part of that time in which every module's loop sat in
//   its fixed extra wait before the transfer (the codec canceller's and the
//   ICP supply's settling, a wait of wall time that no speed of the program
//   shortens), as the modules measured it;
// - engine_signal_s_per_s: seconds of signal per second of the same span
//   without fixed_wait_s: what the engine's work itself achieves.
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
#include "app/gui/programstartup.h"
#include "app/modultable.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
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
#include "platform/sys/wintime.h"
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
// The throughput run: the same point with averages enough for 200 s of
// signal, the boards read as fast as the engine takes their blocks.
constexpr const wchar_t* kThroughputProject = L"Throughput";
constexpr uint32_t kThroughputAverages = 1600;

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
std::vector<k7700::MeasDefinition> definitions(uint32_t averages = kAverages)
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
                cell.SetAvgnum(&averages);
            }
            out.push_back(d);
        }
    }
    return out;
}

double signal_seconds(uint32_t averages = kAverages)
{
    double longest = 0.0;
    for (const k7700::MeasDefinition& d : definitions(averages))
        longest = std::max(longest, d.cell_type.GetTotalDuration(0));
    return longest;
}

bool make_project(const std::wstring& moduleDir, const wchar_t* name, uint32_t averages)
{
    fs::create_directories(fs::path(sys::wide_to_utf8(moduleDir)));
    k7700::k7700_item root;
    root.SetName(sys::wide_to_utf8(name).c_str(), sys::CP_UTF8);
    if (k7700::ProjectAnalyser::CreateNew(moduleDir, name, root) != 0)
        return false;
    Analyzer analyzer;
    int error = 0;
    if (!analyzer.OpenProject(moduleDir.c_str(), name, &error, nullptr))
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
    for (const k7700::MeasDefinition& d : definitions(averages))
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

// One cycle per iteration: the cycle's point at the boards' pace, or
// (`throughput`) the long point with the boards read as fast as the
// engine takes their blocks.
void run_cycles(benchmark::State& state, bool throughput)
{
    const wchar_t* project = throughput ? kThroughputProject : kProject;
    BoardSim sim;
    // The program's own start-up with the simulated board's library as the
    // driver: two boards, so two modules measuring live.
    setenv("KR7_FTDI_LIBRARY", KR7_BOARDSIM_PATH, 1);
    setenv("KR7SIM_BOARDS", "2", 1);
    InstallProgramParts();
    StartupServices services = ProgramServices(0, nullptr);
    if (!sim.ok()) {
        state.SkipWithError("the simulated board is not loaded");
        return;
    }
    sim.reset(2);
    services.loadFtdiDriver();
    services.discoverBoards();
    if (!FtdiDriver::IsLoaded() || GlobalInstrument().GetModulCount() != 2) {
        state.SkipWithError("the start-up did not find the two simulated boards");
        return;
    }
    const double signal = signal_seconds(throughput ? kThroughputAverages : kAverages);
    double cycle = 0.0, frames = 0.0, measuring = 0.0, saving = 0.0, first = 0.0, settle = 0.0;
    double keyToPaint = 0.0, dropped = 0.0, fixedWait = 0.0;
    for (auto _ : state) {
        sim.reset(2);
        sim.pace(throughput ? 0.0 : 1.0);
        BoardTable::Clear();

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
        page->SecondList()->SetCurSel(page->SecondList()->FindByText(CString(project)), true);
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
        const uint64_t startMs = sys::GetTickCount64();
        key(VK_RETURN);
        if (!page->IsMeasuring()) {
            qApp->removeEventFilter(&counter);
            state.SkipWithError("the measurement did not start");
            break;
        }
        counter.EndPass();
        counter.frames = 0;
        first = -1.0;
        keyToPaint = -1.0;
        settle = 0.0;
        dropped = 0.0;
        // The span in which every module sat in its fixed extra wait (the
        // program clock's ms): the latest begin to the earliest end of the
        // modules' waits of this measurement.
        std::vector<uint64_t> waitBegin, waitEnd;
        while (page->IsMeasuring()) {
            gui::PumpMessages(false);
            counter.EndPass();
            const double now = std::chrono::duration<double>(Clock::now() - start).count();
            if (first < 0.0 && page->Model().IsModified())
                first = now;
            // Once the graphs move: a key, and the time to the paint after it.
            if (first >= 0.0 && keyToPaint < 0.0 && now > first + 0.5) {
                const auto pressed = Clock::now();
                key(VK_DOWN);
                while (!counter.painted && Clock::now() - pressed < std::chrono::seconds(2))
                    gui::PumpMessages(false);
                keyToPaint = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
                counter.EndPass();
            }
            if (MeasEngine* engine = page->Engine()) {
                double refused = 0.0;
                for (size_t m = 0; m < engine->ModulCount(); ++m) {
                    const HwModul* device = engine->Modul(m);
                    settle = std::max(settle, static_cast<double>(device->SettlingTicks()) / 1e7);
                    refused += device->DroppedBlocks();
                    if (waitBegin.size() < engine->ModulCount()) {
                        waitBegin.resize(engine->ModulCount(), 0);
                        waitEnd.resize(engine->ModulCount(), 0);
                    }
                    uint64_t begin = 0, end = 0;
                    if (device->ExtraWait(begin, end) && begin >= startMs) {
                        waitBegin[m] = begin;
                        waitEnd[m] = end;
                    }
                }
                dropped = std::max(dropped, refused);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto measured = Clock::now();
        fixedWait = 0.0;
        if (!waitBegin.empty() &&
            std::all_of(waitEnd.begin(), waitEnd.end(), [](uint64_t e) { return e > 0; })) {
            const uint64_t latest = *std::max_element(waitBegin.begin(), waitBegin.end());
            const uint64_t earliest = *std::min_element(waitEnd.begin(), waitEnd.end());
            fixedWait = earliest > latest ? static_cast<double>(earliest - latest) / 1e3 : 0.0;
        }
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
        gui::PumpMessages(false);
    }
    state.counters["cycle_s"] = cycle;
    state.counters["signal_s"] = signal;
    state.counters["of_goal"] = cycle / (1.05 * signal + 0.2);
    state.counters["frames_per_s"] = frames;
    state.counters["measuring_s"] = measuring;
    state.counters["saving_s"] = saving;
    state.counters["first_result_s"] = first;
    state.counters["settle_s"] = settle;
    state.counters["first_of_settle"] = first / (settle + 0.2);
    state.counters["frames_of_goal"] = frames / 10.0;
    state.counters["key_to_paint_ms"] = keyToPaint;
    state.counters["key_of_limit"] = keyToPaint / 50.0;
    state.counters["blocks_dropped"] = dropped;
    // Seconds of signal per second from the Enter key to the engine's end
    // (its start and settling included), and the same without the span in
    // which all modules sat in their fixed wait.
    state.counters["signal_s_per_s"] = signal / measuring;
    state.counters["fixed_wait_s"] = fixedWait;
    state.counters["engine_signal_s_per_s"] = signal / (measuring - fixedWait);
    services.unloadFtdiDriver();
}

void BM_EightChannelCycle(benchmark::State& state)
{
    run_cycles(state, false);
}

BENCHMARK(BM_EightChannelCycle)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", windowbench::min_of);

// The same measurement through the engine with the two boards unpaced: 8
// channels at 65536 S/s, a spectrum, a time waveform and an overall value
// each, 200 s of signal; signal_s_per_s against the goal of 200.
void BM_EightChannelThroughput(benchmark::State& state)
{
    run_cycles(state, true);
}
BENCHMARK(BM_EightChannelThroughput)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", windowbench::min_of);

} // namespace

int main(int argc, char** argv)
{
    return windowbench::run(argc, argv, [](const std::wstring& dataDir) {
        GlobalSettings().askSaveData = false;
        return make_project(dataDir + L"/KR7analyser", kProject, kAverages) &&
               make_project(dataDir + L"/KR7analyser", kThroughputProject, kThroughputAverages);
    });
}
