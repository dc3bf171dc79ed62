// The measuring path of the record run: 8 channels (two modules of four) of
// a stored record at 65536 samples a second, each channel measured by a
// 400-line spectrum, a 1024-sample time waveform and an overall value whose
// readings never finish, so that every run plays the whole record. The rate
// counter "signal_s_per_s" is seconds of signal measured per second of run
// time (run it under `taskset -c 0` for the figure of one core).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/recordinfo.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "model/project/projectrecorder.h"
#include "modules/analyzer/recordrundemo.h"

namespace
{

constexpr double kSeconds = 10.0;

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

void BM_RecordRun(benchmark::State& state)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kr7_recordrun_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "generators");
    if (recordrundemo::MakeRecord((dir / "generators").wstring(), dir.wstring(), L"rec", kSeconds) != 0) {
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

    for (auto _ : state) {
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
            break;
        }
        while (engine.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!engine.IsEndOfRecord()) {
            state.SkipWithError("the run ended before the record");
            break;
        }
        engine.Close();
    }
    state.counters["signal_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    KR7Device::SetSourceFactory(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecordRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
