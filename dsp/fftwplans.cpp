#include "dsp/fftwplans.h"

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

// The bound of the patient search for one real transform's plan when plans
// are stored: the longest length stored by default (16384 points) takes
// about 4 s on a current machine.
constexpr double kPatientSecondsPerLength = 6.0;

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
    // first. The complex transforms are measured, as the patient search for
    // them takes ten times as long. Patient wisdom also serves every
    // estimating or measuring request of the same transform.
    planner_flags = FFTW_PATIENT;
    fftw_set_timelimit(kPatientSecondsPerLength);
    bool planned = true;
    for (int n : realLengths)
        planned = n > 0 && c.Real(n) != nullptr && planned;
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
    planner_flags = FFTW_MEASURE;
    for (int n : complexLengths)
        planned = n > 0 && c.Complex(n, FFTW_FORWARD) != nullptr && c.Complex(n, FFTW_BACKWARD) != nullptr &&
                  planned;
    planner_flags = flags;
    wisdom_file = file;
    char* text = fftw_export_wisdom_to_string();
    if (text == nullptr)
        return false;
    const std::string bytes(text);
    std::free(text); // allocated by FFTW with malloc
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
