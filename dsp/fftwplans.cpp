#include "dsp/fftwplans.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "platform/sys/safesave.h"

namespace SignalAnalysis::fftw
{
namespace
{

// Until measured planning is switched on (the application does it at
// start-up, with a wisdom file in the work directory), plans are estimated:
// milliseconds per length instead of 0.15 s to 1.5 s, for transforms at most
// about 15-30 % slower. Protected by planner_mutex().
unsigned planner_flags = FFTW_ESTIMATE;
std::string wisdom_file;

// The bound of one patient search for a real transform's plan when plans
// are stored: the longest length stored by default (16384 points) takes
// about 4 s on a current machine.
constexpr double kPatientSecondsPerLength = 6.0;
// The patient planner picks its plan by its own timings, which other work on
// the machine disturbs: two searches made afresh may pick plans 2-15 % apart
// in speed. Of this many searches, the plan that runs fastest when they are
// timed by turns is stored.
constexpr int kPatientSearches = 3;
// Rounds of those turns: the least time of each plan over them.
constexpr int kTimingRounds = 15;

// Everything the planner knows, as FFTW's wisdom text.
std::string wisdom_text()
{
    char* text = fftw_export_wisdom_to_string();
    if (text == nullptr)
        return {};
    std::string bytes(text);
    std::free(text); // allocated by FFTW with malloc
    return bytes;
}

// The least time of one run of each plan over `rounds` rounds, the plans
// taking turns within each round, each run on the arrays it was made for.
std::vector<double> least_run_times(const std::vector<fftw_plan>& plans, int n, int rounds)
{
    std::vector<double> least(plans.size(), 1e300);
    // About a millisecond of runs a turn.
    const int runs = std::max(1, int(2000000 / std::max(n, 1) / 32));
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < plans.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < runs; ++k)
                fftw_execute(plans[i]);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            least[i] = std::min(least[i], t / runs);
        }
    }
    return least;
}

// Leaves the wisdom of the fastest of kPatientSearches patient plans of the
// real forward transform of n points (each searched afresh, bounded in time)
// beside the wisdom the planner held before. False when none was made.
bool find_fastest_patient_plan(int n)
{
    const std::string before = wisdom_text();
    double* in = fftw_alloc_real(size_t(n));
    fftw_complex* out = fftw_alloc_complex(size_t(n) / 2 + 1);
    std::vector<fftw_plan> plans;
    std::vector<std::string> found;
    for (int k = 0; k < kPatientSearches && in != nullptr && out != nullptr; ++k) {
        fftw_forget_wisdom();
        fftw_set_timelimit(kPatientSecondsPerLength);
        fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_PATIENT);
        fftw_set_timelimit(FFTW_NO_TIMELIMIT);
        if (plan == nullptr)
            continue;
        plans.push_back(plan);
        found.push_back(wisdom_text());
    }
    size_t best = 0;
    if (plans.size() > 1) {
        for (int i = 0; i < n; ++i)
            in[i] = std::sin(0.37 * i) + 0.25;
        const std::vector<double> times = least_run_times(plans, n, kTimingRounds);
        best = size_t(std::min_element(times.begin(), times.end()) - times.begin());
    }
    fftw_forget_wisdom();
    fftw_import_wisdom_from_string(before.c_str());
    if (!found.empty())
        fftw_import_wisdom_from_string(found[best].c_str());
    for (fftw_plan plan : plans)
        fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return !plans.empty();
}

// After a new plan: the wisdom file gets what the planner measured, so the
// next start plans that length from it at once.
void save_wisdom()
{
    if (planner_flags == FFTW_MEASURE && !wisdom_file.empty())
        fftw_export_wisdom_to_filename(wisdom_file.c_str());
}

// Owns the plans; destroyed after main returns, when nothing transforms.
// Protected by planner_mutex().
class PlanCache
{
  public:
    // The lock is made first so that it outlives the cache at exit.
    PlanCache() { planner_mutex(); }
    ~PlanCache()
    {
        std::lock_guard<std::mutex> lock(planner_mutex());
        for (auto& [n, p] : real_) {
            fftw_destroy_plan(p->plan);
            fftw_free(p->in);
            fftw_free(p->out);
        }
        for (auto& [key, p] : complex_) {
            fftw_destroy_plan(p->plan);
            fftw_free(p->data);
        }
    }

    bool HasReal(int n) const { return real_.count(n) != 0; }

    const RealForwardPlan* Real(int n)
    {
        auto it = real_.find(n);
        if (it != real_.end())
            return it->second.get();
        auto p = std::make_unique<RealForwardPlan>();
        p->n = n;
        p->in = fftw_alloc_real(size_t(n));
        p->out = fftw_alloc_complex(size_t(n) / 2 + 1);
        if (p->in && p->out)
            p->plan = fftw_plan_dft_r2c_1d(n, p->in, p->out, planner_flags);
        if (!p->plan) {
            fftw_free(p->in);
            fftw_free(p->out);
            return nullptr;
        }
        save_wisdom();
        return real_.emplace(n, std::move(p)).first->second.get();
    }

    const ComplexPlan* Complex(int n, int sign)
    {
        auto key = std::make_pair(n, sign);
        auto it = complex_.find(key);
        if (it != complex_.end())
            return it->second.get();
        auto p = std::make_unique<ComplexPlan>();
        p->n = n;
        p->sign = sign;
        p->data = fftw_alloc_complex(size_t(n));
        if (p->data)
            p->plan = fftw_plan_dft_1d(n, p->data, p->data, sign, planner_flags);
        if (!p->plan) {
            fftw_free(p->data);
            return nullptr;
        }
        save_wisdom();
        return complex_.emplace(key, std::move(p)).first->second.get();
    }

  private:
    std::map<int, std::unique_ptr<RealForwardPlan>> real_;
    std::map<std::pair<int, int>, std::unique_ptr<ComplexPlan>> complex_;
};

PlanCache& cache()
{
    static PlanCache instance;
    return instance;
}

} // namespace

std::mutex& planner_mutex()
{
    static std::mutex m;
    return m;
}

void measure_plans(const std::string& wisdomFile)
{
    cache();
    std::lock_guard<std::mutex> lock(planner_mutex());
    planner_flags = FFTW_MEASURE;
    wisdom_file = wisdomFile;
    if (!wisdom_file.empty())
        fftw_import_wisdom_from_filename(wisdom_file.c_str()); // absent or unreadable: plans are measured
}

std::wstring stored_plans_file()
{
    const std::wstring& folder = k7700::app_paths().data_dir;
    return folder.empty() ? std::wstring() : k7700::join_path(folder, L"fftw.wisdom");
}

bool use_stored_plans(const std::wstring& wisdomFile)
{
    cache();
    std::string bytes;
    std::lock_guard<std::mutex> lock(planner_mutex());
    // A file cut short or damaged gives way to its previous version when
    // one is kept; FFTW takes nothing from wisdom it cannot read whole.
    return sys::safe_load(
               wisdomFile, bytes,
               [](const std::string& text) { return fftw_import_wisdom_from_string(text.c_str()) != 0; })
        .Ok();
}

bool store_measured_plans(const std::wstring& wisdomFile, const std::vector<int>& realLengths,
                          const std::vector<int>& complexLengths)
{
    PlanCache& c = cache();
    std::lock_guard<std::mutex> lock(planner_mutex());
    const unsigned flags = planner_flags;
    const std::string file = wisdom_file;
    wisdom_file.clear(); // saved once below, by the save protocol
    // The real transforms (the spectra's) are planned patiently: the patient
    // planner tries more algorithms than the measuring one and finds a faster
    // plan for several lengths (an 8192-point transform some 5-7 % faster,
    // 4096 points up to a quarter). Its search is bounded per length: a
    // length whose search runs out of time keeps the measured plan, found
    // first. The cache's plan is then made from the wisdom of the fastest
    // search. The complex transforms are measured, as the patient search for
    // them takes ten times as long. Patient wisdom also serves every
    // estimating or measuring request of the same transform.
    planner_flags = FFTW_PATIENT;
    bool planned = true;
    for (int n : realLengths) {
        if (n > 0 && !c.HasReal(n))
            find_fastest_patient_plan(n);
        planned = n > 0 && c.Real(n) != nullptr && planned;
    }
    planner_flags = FFTW_MEASURE;
    for (int n : complexLengths)
        planned = n > 0 && c.Complex(n, FFTW_FORWARD) != nullptr && c.Complex(n, FFTW_BACKWARD) != nullptr &&
                  planned;
    planner_flags = flags;
    wisdom_file = file;
    const std::string bytes = wisdom_text();
    if (bytes.empty())
        return false;
    return sys::safe_save(wisdomFile, bytes).Ok() && planned;
}

const RealForwardPlan* real_forward_plan(int n)
{
    if (n < 1)
        return nullptr;
    PlanCache& c = cache(); // made before the lock is taken: its destructor takes it
    std::lock_guard<std::mutex> lock(planner_mutex());
    return c.Real(n);
}

const ComplexPlan* complex_plan(int n, int sign)
{
    if (n < 1 || (sign != FFTW_FORWARD && sign != FFTW_BACKWARD))
        return nullptr;
    PlanCache& c = cache();
    std::lock_guard<std::mutex> lock(planner_mutex());
    return c.Complex(n, sign);
}

} // namespace SignalAnalysis::fftw
