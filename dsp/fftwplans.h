#pragma once
// The FFTW plans of the whole process: made once per transform length and
// direction, kept until the process ends, and shared by every transform spec
// of that length. Plans are made for arrays aligned as fftw_malloc aligns
// them and are executed through FFTW's new-array functions on the caller's
// arrays, from any thread.

#include <fftw3.h>

#include <mutex>
#include <string>
#include <vector>

namespace SignalAnalysis::fftw
{

// Every call into FFTW's planner (making or destroying a plan, wisdom) must
// hold this lock: the planner keeps global state and is not thread-safe.
// Executing a plan needs no lock.
std::mutex& planner_mutex();

// New plans are measured from now on (FFTW_MEASURE: the fastest algorithm
// for the length, timed once at set-up) instead of estimated. A non-empty
// wisdom file is read now and rewritten after every new plan, so a length
// measured once is not measured again on the next start. Plans already made
// stay as they are.
void measure_plans(const std::string& wisdomFile);

// Plans stored once: the wisdom file (made by store_measured_plans) is read
// now; how new plans are made does not change. FFTW's estimating planner
// takes a stored measured plan of the same transform when it has one, so the
// stored lengths run their measured plans with no measuring at any
// measurement's start, and every other length is estimated as before. False
// when the file is absent or cannot be read whole (nothing is taken then).
bool use_stored_plans(const std::wstring& wisdomFile);

// The work folder's stored plans: "fftw.wisdom" beside the settings file
// (empty before the program's paths are set).
std::wstring stored_plans_file();

// Plans the real forward transforms of `realLengths` patiently (FFTW_PATIENT:
// of two searches, each bounded in time, the plan that runs faster; a search
// that runs out of time gives its measured plan) and measures the complex transforms (both directions) of
// `complexLengths`, as the cache makes them, and saves everything the
// planner knows into `wisdomFile`
// (whole or not at all). Plans the cache already holds are not measured
// again. Takes as long as the measuring: for tools, not for a measurement.
bool store_measured_plans(const std::wstring& wisdomFile, const std::vector<int>& realLengths,
                          const std::vector<int>& complexLengths);

// A real-to-complex forward plan of n points, out of place. `in` (n values)
// and `out` (n/2 + 1 values) are the arrays it was planned on; they stay
// allocated so the plan can also be run with a plain fftw_execute.
struct RealForwardPlan {
    fftw_plan plan = nullptr;
    int n = 0;
    double* in = nullptr;
    fftw_complex* out = nullptr;
};

// An in-place complex plan of n points on interleaved values; sign is
// FFTW_FORWARD or FFTW_BACKWARD. `data` (n values) is its planning array.
struct ComplexPlan {
    fftw_plan plan = nullptr;
    int n = 0;
    int sign = FFTW_FORWARD;
    fftw_complex* data = nullptr;
};

// The cached plan, made on first use; null when n < 1 or FFTW cannot plan it.
// The pointer stays valid until the process ends.
const RealForwardPlan* real_forward_plan(int n);
const ComplexPlan* complex_plan(int n, int sign);

// True when p has the alignment the cached plans were made for, so a plan
// may run directly on it.
inline bool plan_aligned(const void* p)
{
    return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))) == 0;
}

} // namespace SignalAnalysis::fftw
