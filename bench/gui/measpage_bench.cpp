// A measuring page on 8 channels at 65536 S/s from two simulated boards
// (loaded through the driver loader, streaming in real time), with a
// spectrum and a time graph per channel in one graph container that the
// page redraws on its timer while the engine measures:
// - updates_per_s: graph redraws per second over the run, and
//   updates_of_goal its ratio to the goal of 10 per second (1.0 = at the
//   goal, more is better);
// - longest_step_ms: the longest single timer step of the page (reading
//   the buffers under the engine's lock and redrawing 16 graphs), and
//   step_of_limit its ratio to the limit of 50 ms (below 1.0 is within).
// The page timer runs at its usual 125 ms (argument 0) or its fast 25 ms
// (argument 1). The run lasts KR7_BENCH_SECONDS seconds (60 unless set). Repetitions give
// the min and median rows.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/qtlocale.h"
#include "platform/sys/codepage.h"
#include "ui/pages/measenginegui.h"
#include "ui/pages/screenmodul.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"

#include "tests/ui/ui_fixture.h"

namespace
{

using Clock = std::chrono::steady_clock;

struct Sim {
    Sim()
    {
        handle = dlopen(KR7_BOARDSIM_PATH, RTLD_NOW | RTLD_LOCAL);
        reset = reinterpret_cast<void (*)(int32_t)>(dlsym(handle, "kr7sim_reset"));
        pace = reinterpret_cast<void (*)(double)>(dlsym(handle, "kr7sim_set_pace"));
    }
    ~Sim() { dlclose(handle); }
    void* handle;
    void (*reset)(int32_t);
    void (*pace)(double);
};

std::unique_ptr<k7700::DataBuffer> make_buffer(k7700::DataType type, uint8_t channel, int32_t id)
{
    k7700::DataCellTypeParam record;
    record.SetType(type, 0, true);
    record.SetChannel(&channel);
    record.SetUnit(&k7700::units::gAcc);
    const float fmax = 25600.0f;
    record.SetFmax(&fmax);
    // The spectra average for longer than any run; a time record takes one.
    const uint32_t averages = type == k7700::DT_SPEC ? 100000000 : 1;
    record.SetAvgnum(&averages);
    k7700::MeasItem item;
    item.id = id;
    item.name = L"bench";
    item.typeParam = record;
    return std::unique_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

class BenchPage : public ScreenModul
{
  public:
    ~BenchPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    void Cleanup(int) override {}
    CString GetName() override { return L"bench"; }
    void FillKeys() override {}
    void FillKeysOld() override {}
    void UpdateTitle() override {}
    void StopMeas() override { StopEngine(); }
    void OnMeasStopped() override { EndEngine(); }
    void RefreshGraph() override
    {
        if (auto* graphs = dynamic_cast<CGraphWnd*>(GetGraphWindow())) {
            graphs->RefreshAll(false);
            ++updates;
        }
    }

    // One timer step, timed.
    void OnTimer(UINT_PTR id) override
    {
        const auto start = Clock::now();
        ScreenModul::OnTimer(id);
        if (id == kMeasTimer)
            longest = std::max(longest, Clock::now() - start);
    }

    std::vector<k7700::DataBuffer*> buffers;
    int64_t updates = 0;
    Clock::duration longest{};
};

double run_seconds()
{
    const char* text = std::getenv("KR7_BENCH_SECONDS");
    const double s = text != nullptr ? std::atof(text) : 60.0;
    return s > 0.0 ? s : 60.0;
}

void BM_EightChannelPage(benchmark::State& state)
{
    Sim sim;
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    if (!FtdiDriver::IsLoaded()) {
        state.SkipWithError("the simulated board is not loaded");
        return;
    }
    const double seconds = run_seconds();
    for (auto _ : state) {
        uitest::UiEnvironment env(0);
        btn_windows().Create(env.main());
        NormalKeyLegend().Attach(&btn_windows());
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
        std::vector<std::unique_ptr<k7700::DataBuffer>> owned;
        // The page only points at its graph window, so the window outlives it.
        std::unique_ptr<CGraphWnd> graphs;
        auto page = std::make_unique<BenchPage>();
        for (uint8_t c = 0; c < 8; ++c) {
            owned.push_back(make_buffer(k7700::DT_SPEC, c, 100 + c));
            owned.push_back(make_buffer(k7700::DT_TIME, c, 200 + c));
        }
        for (auto& b : owned)
            page->buffers.push_back(b.get());
        if (!page->Create(env.main())) {
            state.SkipWithError("the page was not created");
            return;
        }
        graphs = std::make_unique<CGraphWnd>(page.get(), &page->KeyStrip1(), nullptr, page->GraphArea());
        graphs->AddGraphsFromList(page->buffers);
        page->SetGraphWindow(graphs.get());
        std::vector<CString> errors;
        if (!page->StartEngine(page->buffers, errors, state.range(0) != 0)) {
            std::string why = "the engine did not start";
            for (const CString& e : errors)
                why += ": " + sys::wide_to_utf8(e.str());
            state.SkipWithError(why.c_str());
            return;
        }
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            gui::PumpMessages(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const bool ran = page->IsMeasuring();
        page->StopMeas();
        while (page->IsMeasuring())
            gui::PumpMessages(false);
        if (!ran) {
            state.SkipWithError("the measurement ended before the run did");
            return;
        }
        const double perSecond = static_cast<double>(page->updates) / elapsed;
        const double longestMs = std::chrono::duration<double, std::milli>(page->longest).count();
        state.counters["updates_per_s"] = perSecond;
        state.counters["updates_of_goal"] = perSecond / 10.0;
        state.counters["longest_step_ms"] = longestMs;
        state.counters["step_of_limit"] = longestMs / 50.0;
        page.reset();
        MeasEngineGuiUtils::Destroy();
        KR7Device::SetSourceFactory(nullptr);
        btn_windows().DestroyWindows();
    }
    FtdiDriver::Unload();
}

double min_of(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Argument 0: the page timer's usual 125 ms (at most 8 steps a second);
// 1: its fast 25 ms.
BENCHMARK(BM_EightChannelPage)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", min_of);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    kr7_restore_numeric_locale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
