// Stress run of the safe saving: a child process saves a file in a loop and
// is killed with SIGKILL at random moments, 1,000 times; after each kill the
// file must load whole, with the state before or after the interrupted
// save. The analyser project first, then every other kind of file the user
// keeps. Prints the number of kills and of whole loads.
//
//   build/bench_savecrash_bench [--benchmark_filter=<kind>]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/kill_saves.h"
#include "tests/support/save_crash.h"
#include "tests/support/save_kinds.h"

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
        const savecrash::Outcome outcome = savecrash::run(std::filesystem::path(dir).wstring(), L"proj",
                                                          savekinds::kills_per_kind(1000), 1000u);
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

// One kind of file, killed 1,000 times ($KR7_KILLS) while it saves; after
// each kill it loads whole and no fresh file of a cut-short save is left.
void KindKilled1000Times(benchmark::State& state, const savekinds::SaveKind* kind)
{
    for (auto _ : state) {
        const std::string dir = killsaves::make_scratch_dir();
        if (dir.empty()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const std::wstring folder = std::filesystem::path(dir).wstring();
        killsaves::Kind kill;
        kill.save = [&](int g) { return kind->save(folder, g); };
        kill.check = [&](int lo, int hi, std::string& why) {
            return savekinds::loads_whole(*kind, folder, lo, hi, why);
        };
        const killsaves::Outcome outcome = killsaves::run(kill, savekinds::kills_per_kind(1000), 1000u);
        std::filesystem::remove_all(dir);
        std::printf("%s: kills %d (%d during a save), whole after kill %d, saves reported %d%s%s\n",
                    kind->name, outcome.kills, outcome.inFlight, outcome.whole, outcome.saved,
                    outcome.failure.empty() ? "" : ", FAILED: ", outcome.failure.c_str());
        // The recorder's records: where the kills found the newest one.
        const savekinds::RecordingPhases& phases = savekinds::recording_phases();
        if (phases.halfMade + phases.notBegun + phases.complete > 0)
            std::printf("  newest record after a kill: without header (removed) %d, made %d, "
                        "cut with 0/1/2/3 whole blocks %d/%d/%d/%d, complete %d\n",
                        phases.halfMade, phases.notBegun, phases.cut[0], phases.cut[1], phases.cut[2],
                        phases.cut[3], phases.complete);
        savekinds::recording_phases() = {};
        state.counters["kills"] = outcome.kills;
        state.counters["whole"] = outcome.whole;
        if (!outcome.failure.empty())
            state.SkipWithError(outcome.failure.c_str());
    }
}

const bool registered = [] {
    for (const savekinds::SaveKind& kind : savekinds::all()) {
        std::string name = "KindKilled1000Times/";
        for (const char c : std::string(kind.name))
            name += c == ' ' ? '_' : c;
        benchmark::RegisterBenchmark(name.c_str(), KindKilled1000Times, &kind)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
