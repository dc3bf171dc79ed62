/*
 * Turns a project's measured runs and trial weights into the solver's input on a background thread
 * and converts the solver's complex answers back into polar results in a private project copy. The
 * caller's thread fills that copy before the thread starts, and the thread then works on it alone
 * until it clears busy_, so the flag takes the place of a lock. Each new start first ends and
 * joins the previous thread.
 */
#include "modules/advbalancer/advworker.h"

#include <exception>

#include "modules/advbalancer/advsolver.h"
#include "modules/balancer/balancecalc.h"

namespace k7700
{

AdvBalancerWorker::AdvBalancerWorker(Post post) : post_(std::move(post)) {}

AdvBalancerWorker::~AdvBalancerWorker()
{
    // The thread uses the members of this object, so it has to end before they are destroyed.
    Stop();
}

bool AdvBalancerWorker::Start(AdvBalancerProject& project, uint32_t run)
{
    // A previous thread may still be writing copy_ and diagnostics_, so it must be gone before
    // either is replaced below.
    Stop();
    run_ = run;
    // With 2 planes, runs 0 to 2 all give target 2, the first correction, while run 3 gives target
    // 3.
    targetRun_ = std::max(run, project.GetPlaneCount());
    if (!project.HasAllAmplitudes(targetRun_) || !project.HasAllAmplitudes(run)) {
        project.ValidateRun(run, true);
        return false;
    }
    project.ValidateUpTo(targetRun_);
    if (project.HasErrors())
        return false;
    copy_ = project;
    diagnostics_.str(std::wstring());
    // Set before the thread starts, because a short computation could clear the flag first and a
    // later assignment here would leave it set for good.
    busy_ = true;
    if (!worker_.Start([this] { ThreadBody(); })) {
        busy_ = false;
        return false;
    }
    return true;
}

void AdvBalancerWorker::Stop()
{
    worker_.RequestStop();
    worker_.Stop(sys::INFINITE);
    busy_ = false;
}

namespace
{

// The complex measured vectors of a run, one per point.
AdvVector measured_run_vector(const AdvBalancerProject& project, uint32_t run)
{
    AdvVector v(project.GetPointCount());
    for (uint32_t i = 0; i < project.GetPointCount(); ++i) {
        const AdvMeasuredVector m = project.GetMeasuredVectorRaw(run, i);
        v(i) = AdvPolarValue(m.amplitude, m.phase).ToComplex();
    }
    return v;
}

} // namespace

bool AdvBalancerWorker::Compute()
{
    const uint32_t planes = copy_.GetPlaneCount();
    AdvSolverInput input;
    for (uint32_t r = 0; r <= planes; ++r)
        input.runs.push_back(measured_run_vector(copy_, r));
    for (uint32_t p = 0; p < planes; ++p) {
        // Trial weights are asked for by run number, so plane p needs p + 1; the two flags below
        // take the plane index itself.
        input.trialWeights.push_back(copy_.GetTrialWeight(p + 1).ToComplex());
        input.staysForNextTrials.push_back(copy_.StaysForNextTrials(p));
        input.leftOn.push_back(copy_.IsTrialWeightLeftOn(p));
    }
    // The input keeps only a pointer to this vector, so it has to live as long as the input is
    // used. A target equal to the plane count leaves the pointer null and the solver cancels the
    // state after the trial runs.
    const AdvVector correction = measured_run_vector(copy_, targetRun_);
    if (targetRun_ != planes)
        input.correctionRun = &correction;
    AdvBalancerAlgorithm algorithm([this] { return worker_.KeepRunning(); });
    std::string error;
    if (!algorithm.BuildSystem(input, &error))
        throw std::runtime_error(error);
    algorithm.WriteSystem(diagnostics_);
    std::vector<AdvSolution> solutions;
    if (!algorithm.Compute(solutions))
        return false; // stopped
    std::vector<AdvBalancerProject::Polars> corrections;
    std::vector<AdvBalancerProject::Polars> residuals;
    std::vector<AdvSensitivitySet> sensitivities;
    for (const AdvSolution& s : solutions) {
        AdvBalancerProject::Polars weights;
        for (Eigen::Index p = 0; p < s.weights.size(); ++p)
            weights.emplace_back(std::abs(s.weights(p)), adv_angle_360(s.weights(p)));
        corrections.push_back(std::move(weights));
        // A square system has no residuals, so this list can be shorter than the list of
        // corrections.
        if (!s.residualAmplitudes.empty()) {
            AdvBalancerProject::Polars rest;
            for (size_t i = 0; i < s.residualAmplitudes.size(); ++i)
                rest.emplace_back(s.residualAmplitudes[i], s.residualAngles[i]);
            residuals.push_back(std::move(rest));
        }
        AdvSensitivitySet set;
        for (size_t c = 0; c < s.sensitivities.size(); ++c)
            set.curves.push_back(
                {0, static_cast<float>(AdvBalancerAlgorithm::kSensitivityPercents[c]), s.sensitivities[c]});
        sensitivities.push_back(std::move(set));
    }
    // The copy is written only here, after every solution is converted, so a stopped computation
    // leaves no partial results.
    copy_.SetResults(targetRun_, corrections, residuals, sensitivities);
    return true;
}

void AdvBalancerWorker::ThreadBody()
{
    if (post_)
        post_(kStarted);
    bool finished = true;
    try {
        finished = Compute();
    } catch (const std::exception&) {
        // finished is still true after an exception, so kDone is posted and the window finds the
        // error bit in the copy.
        copy_.SetErrors(kUnknownError);
    }
    // The results are in place before anyone is told, so the window can
    // take them on kDone even while this thread is still ending.
    busy_ = false;
    if (finished && post_)
        post_(kDone);
}

} // namespace k7700
