#pragma once
// Two ways of doing one job timed in pairs: in every iteration of a
// benchmark the one and then the other, the one and the other first by
// turns (the second finds what the first left in the caches). A change of
// the machine's speed (other work on the host) between two benchmarks' own
// runs, seconds apart, enters the ratio of their times; within a pair, a
// tenth of a second apart, it mostly cancels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace benchpairs
{

// The seconds `run` (a callable that returns false when it failed) took;
// `ok` is what it returned.
template <class Run> double timed(Run&& run, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of `values` (the upper one of an even count), 0 for none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Times `job` and `peer` (callables that return false when they failed)
// once per iteration of `state`, each pair after an untimed `prepare()`;
// the counter `ratio` is the median over the iterations of job time / peer
// time, and each iteration's time is the pair's. False, with the state's
// error set to `failure`, when a run failed.
template <class Prepare, class Job, class Peer>
bool run_in_pairs(benchmark::State& state, Prepare&& prepare, Job&& job, Peer&& peer, const char* failure)
{
    std::vector<double> ratios;
    bool jobFirst = true;
    for (auto _ : state) {
        prepare();
        bool jobOk = true, peerOk = true;
        double j = 0.0, p = 0.0;
        if (jobFirst) {
            j = timed(job, jobOk);
            p = timed(peer, peerOk);
        } else {
            p = timed(peer, peerOk);
            j = timed(job, jobOk);
        }
        jobFirst = !jobFirst;
        if (!jobOk || !peerOk) {
            state.SkipWithError(failure);
            return false;
        }
        ratios.push_back(j / p);
        state.SetIterationTime(j + p);
    }
    state.counters["ratio"] = median(std::move(ratios));
    return true;
}

} // namespace benchpairs
