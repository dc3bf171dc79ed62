// The measuring path of the record run: 8 channels (two modules of four) of
// a stored record at 65536 samples a second, each channel measured by a
// 400-line spectrum, a 1024-sample time waveform and an overall value whose
// readings never finish, so that every run plays the whole record. The rate
// counter "signal_s_per_s" is seconds of signal measured per second of run
// time (run it under `taskset -c 0` for the figure of one core). A run takes
// well under a tenth of a second, so one interruption of the machine moves
// a short measurement a lot: the benchmark is repeated 5 times, 4 runs of
// the record each (every run timed whole), and scripts/bench takes the
// fastest repetition as the figure of its round.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/recordinfo.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/status/instrumentstatus.h"
#include "dsp/fftwplans.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "model/project/projectrecorder.h"
#include "modules/analyzer/recordrundemo.h"
#include "modules/analyzer/recordrunner.h"
#include "platform/sys/codepage.h"

namespace
{

constexpr double kSeconds = 10.0;

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// The 8-channel record, made once per process for every repetition and
// removed at its end.
struct EightChannelRecord {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kr7_recordrun_bench_" + std::to_string(::getpid()));
    bool made = false;
    EightChannelRecord()
    {
        std::filesystem::create_directories(dir / "generators");
        made =
            recordrundemo::MakeRecord((dir / "generators").wstring(), dir.wstring(), L"rec", kSeconds) == 0;
    }
    ~EightChannelRecord() { std::filesystem::remove_all(dir); }
};

void BM_RecordRun(benchmark::State& state)
{
    static const EightChannelRecord record;
    const std::filesystem::path& dir = record.dir;
    if (!record.made) {
        state.SkipWithError("the record could not be made");
        return;
    }
    k7700::RecordInfo info;
    k7700::ProjectRecorder::ReadHeaderFile(dir.wstring(), L"rec", info);

    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(2, 2); // two boards at one position: both modules run at once
    HwModul::InstallSourceFactory();

    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    int32_t id = 1;
    for (uint8_t channel = 0; channel < 8; ++channel)
        for (k7700::DataType type : {k7700::DT_SPEC, k7700::DT_TIME, k7700::DT_WIDEBAND}) {
            k7700::MeasItem item;
            item.id = id++;
            // Readings that never finish: the record's end stops the run.
            item.typeParam = recordrundemo::CellRecord(type, channel, 100000000);
            buffers.emplace_back(k7700::DataBuffer::Create(&item, nullptr));
        }
    std::vector<k7700::DataBuffer*> set;
    for (auto& buffer : buffers)
        set.push_back(buffer.get());

    // Measured plans, as the program runs them from its stored plans
    // (kr7_plans).
    SignalAnalysis::fftw::measure_plans("");
    // One run of the record: the engine set up, started, run to the
    // record's end and closed.
    const auto run = [&]() -> bool {
        // Each module plays the record from its start.
        for (uint32_t m = 0; m < 2; ++m) {
            ModulSettings& modul = *instrument.GetModul(m);
            modul.sourceKind = SOURCE_RECORD;
            modul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
            modul.recordPlayer->Open((dir / "rec").wstring(), info.header);
            modul.recordPlayer->SetStopMode(k7700::RECORD_FROM_START);
        }
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        engine.BeginInit(errors);
        for (k7700::DataBuffer* buffer : set) {
            int32_t code = 0;
            engine.AddMeas(buffer, set, code, errors, warnings);
        }
        if (!engine.EndInitialisation(errors) || !engine.Start(errors)) {
            state.SkipWithError("the engine did not start");
            return false;
        }
        while (engine.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!engine.IsEndOfRecord()) {
            // A module whose set-up failed (its filter coefficients not
            // found) says why.
            std::string why = "the run ended before the record";
            for (const auto& status : engine.GetModuls()) {
                if (status->GetErrorCode() != 0) {
                    why += ": " + sys::wide_to_utf8(status->GetErrorText());
                    break;
                }
            }
            state.SkipWithError(why.c_str());
            return false;
        }
        engine.Close();
        return true;
    };
    // A first run outside the timing: the program measures its transform
    // plans once and keeps them (the planner's measuring of a length takes
    // longer than a whole run of this record); every timed run is one after
    // start-up.
    if (!run())
        return;
    for (auto _ : state) {
        if (!run())
            break;
    }
    state.counters["signal_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    KR7Device::SetSourceFactory(nullptr);
}
BENCHMARK(BM_RecordRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(5);

// The unattended record run as the program runs it (the record runner:
// project, set, engine, measuring, saving) over the demo record of 60 s, 4
// channels at 65536 samples a second, with the demo cells (per channel a
// 400-line spectrum, a 1024-sample time waveform and an overall value)
// averaging over the whole record. bench/peers/recordrun_peer.py does the
// same job in numpy/scipy on the same record (its folder is printed as the
// label). The counter "signal_s_per_s" is seconds of record per second,
// over 5 runs of the record (the project is made anew before each, outside
// the timing).
constexpr double kDemoSeconds = 60.0;

// The folder of the demo record and the planner's wisdom: $KR7_BENCH_DIR,
// kept for the peer and the next rounds (scripts/bench), or a temporary one.
struct DemoFolder {
    std::filesystem::path dir;
    bool keep = false;
    DemoFolder()
    {
        const char* given = std::getenv("KR7_BENCH_DIR");
        keep = given != nullptr && *given != 0;
        dir = keep ? std::filesystem::path(given)
                   : std::filesystem::temp_directory_path() /
                         ("kr7_demorun_bench_" + std::to_string(::getpid()));
    }
    ~DemoFolder()
    {
        if (!keep)
            std::filesystem::remove_all(dir);
    }
};

void BM_DemoRecordRun(benchmark::State& state)
{
    const DemoFolder folder;
    const std::filesystem::path& dir = folder.dir;
    const std::filesystem::path recorder = dir / "KR7recorder";
    std::filesystem::create_directories(dir / "generators");
    std::filesystem::create_directories(recorder);
    if (!std::filesystem::exists(recorder / "rec" / "data") &&
        recordrundemo::MakeRecord((dir / "generators").wstring(), recorder.wstring(), L"rec", kDemoSeconds) !=
            0) {
        state.SkipWithError("the record could not be made");
        return;
    }
    // Measured plans, kept in a wisdom file, as the program runs them from
    // its stored plans (kr7_plans).
    SignalAnalysis::fftw::measure_plans((dir / "fftw.wisdom").string());
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    HwModul::InstallSourceFactory();
    recordrundemo::CellPlan plan;
    plan.averages = 100000000; // the whole record in one reading
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir / "analyser");
        std::filesystem::create_directories(dir / "analyser");
        int32_t point = 0;
        if (recordrundemo::MakeProject((dir / "analyser").wstring(), L"demo", point, plan) != 0) {
            state.SkipWithError("the project could not be made");
            break;
        }
        const std::wstring project = (dir / "analyser" / "demo").wstring();
        state.ResumeTiming();
        RecordRunner runner(L"rec", project.c_str(), static_cast<uint32_t>(point), &instrument,
                            recorder.wstring().c_str());
        runner.Run();
        if (runner.GetError() != 0 || !runner.IsEndOfRecord()) {
            state.SkipWithError("the run failed or ended before the record");
            break;
        }
    }
    state.SetLabel((recorder / "rec").string());
    state.counters["signal_s_per_s"] = benchmark::Counter(
        kDemoSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    KR7Device::SetSourceFactory(nullptr);
    std::filesystem::remove_all(dir / "analyser");
}
BENCHMARK(BM_DemoRecordRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
