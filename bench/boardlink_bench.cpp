// The measurement-board link against the simulated board, loaded through the
// driver loader like the real driver: the time from StopTransfer until the
// reading thread has ended, with the board streaming in real time (meant to
// stay below 100 ms). The decoding of data blocks is measured through the
// data handler in blockdecode_bench.cpp.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"

namespace
{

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

struct Board {
    Board(int32_t board, int32_t channels, int32_t rate)
    {
        modul.boardNumber = static_cast<uint32_t>(board);
        settings.sampleRate = rate;
        settings.flag = false;
        for (int32_t c = 0; c < 4; ++c)
            settings.acOn[c] = c < channels;
        source.SetModul(&modul);
        source.SetChannels(settings);
    }
    bool Start() { return source.Connect() && source.ApplySettings() && source.StartTransfer(0); }

    ModulSettings modul;
    k7700::SignalSourceSettings settings;
    SignalSourceHw source;
};

void BM_StopLatency(benchmark::State& state)
{
    Sim sim;
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    sim.reset(1);
    sim.pace(1.0);
    BoardTable::Clear();
    for (auto _ : state) {
        Board board(0, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
        if (!board.Start()) {
            state.SkipWithError("the simulated board did not start");
            return;
        }
        const uint8_t* chunk = nullptr;
        uint32_t length = 0;
        board.source.GetBlock(chunk, length);
        const auto start = std::chrono::steady_clock::now();
        board.source.StopTransfer();
        while (board.source.IsThreadAlive())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        board.source.Disconnect();
    }
    FtdiDriver::Unload();
}

} // namespace

BENCHMARK(BM_StopLatency)
    ->Args({1, 32768})
    ->Args({4, 196608})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
