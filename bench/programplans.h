#pragma once
// The transform plans of a benchmark, as the program has them: kr7 reads
// the plans kr7_plans stored once in its work folder when it starts
// (use_stored_plans) and estimates every length they do not hold. The
// benchmarks read the file that $KR7_BENCH_PLANS names (scripts/bench makes
// it with kr7_plans before its rounds) the same way; without one they run
// with estimated plans, as the program does before kr7_plans ran.

#include <cstdlib>

#include "dsp/fftwplans.h"
#include "platform/sys/codepage.h"

namespace benchplans
{

// The plans in use from now on, in words for the benchmark's label.
inline const char* use_program_plans()
{
    static const char* const used = [] {
        const char* file = std::getenv("KR7_BENCH_PLANS");
        if (file != nullptr && *file != 0 && SignalAnalysis::fftw::use_stored_plans(sys::utf8_to_wide(file)))
            return "stored plans";
        return "estimated plans";
    }();
    return used;
}

} // namespace benchplans
