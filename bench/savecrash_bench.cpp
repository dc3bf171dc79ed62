// Stress run of the project's safe saving: a child process saves a project
// in a loop and is killed with SIGKILL at random moments, 1,000 times; after
// each kill the project must load whole, with the state before or after the
// interrupted save. Prints the number of kills and of whole loads.
//
//   build/bench_savecrash_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/save_crash.h"

namespace
{

void SaveKilled1000Times(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string dir = savecrash::make_scratch_dir();
        if (dir.empty()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        std::filesystem::create_directories(std::filesystem::path(dir) / "proj");
        const savecrash::Outcome outcome =
            savecrash::run(std::filesystem::path(dir).wstring(), L"proj", 1000, 1000u, 20000);
        std::filesystem::remove_all(dir);
        std::printf("kills %d, whole after kill %d, generations saved %d%s%s\n", outcome.kills, outcome.whole,
                    outcome.last, outcome.failure.empty() ? "" : ", FAILED: ", outcome.failure.c_str());
        state.counters["kills"] = outcome.kills;
        state.counters["whole"] = outcome.whole;
        if (!outcome.failure.empty())
            state.SkipWithError(outcome.failure.c_str());
    }
}

BENCHMARK(SaveKilled1000Times)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
