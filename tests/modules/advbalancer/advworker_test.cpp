// The advanced balancer's computation on its worker: refused starts, the
// results handed back with the end message, and a failed computation.

#include "modules/advbalancer/advworker.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/base/undef.h"

namespace k7700
{
namespace
{

AdvMeasuredVector Vec(double a, double ph)
{
    AdvMeasuredVector v;
    v.amplitude = a;
    v.phase = ph;
    v.speed = 25.0;
    return v;
}

// Collects the posted messages and what the window would see on each.
struct Window {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uint32_t> messages;
    bool busyAtDone = true;
    AdvPolarValue weightAtDone;
    AdvBalancerWorker* worker = nullptr;

    void Post(uint32_t message)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (message == AdvBalancerWorker::kDone) {
            // The worker's thread has not ended yet, but the results are in.
            busyAtDone = worker->IsBusy();
            weightAtDone = worker->GetResult().GetCorrectionWeight(worker->GetTargetRun(), 0, 0);
        }
        messages.push_back(message);
        changed.notify_all();
    }
    void WaitForDone()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return !messages.empty() && messages.back() == AdvBalancerWorker::kDone; });
    }
};

// One plane, one point: 10 at 0 deg, then 20 at 0 deg with `trial` g at 0.
AdvBalancerProject OnePlane(double trial)
{
    AdvBalancerProject p;
    p.GetSettings().Normalize();
    p.SetMeasuredVector(0, 0, Vec(10.0, 0.0));
    p.SetMeasuredVector(1, 0, Vec(20.0, 0.0));
    p.SetTrialWeight(1, trial, 0.0);
    return p;
}

TEST(AdvBalancerWorker, HandsTheResultBackWithTheEndMessage)
{
    Window window;
    AdvBalancerWorker worker([&](uint32_t m) { window.Post(m); });
    window.worker = &worker;
    AdvBalancerProject p = OnePlane(10.0);
    ASSERT_TRUE(worker.Start(p, 0));
    EXPECT_EQ(worker.GetTargetRun(), 1u);
    window.WaitForDone();
    EXPECT_EQ(window.messages,
              (std::vector<uint32_t>{AdvBalancerWorker::kStarted, AdvBalancerWorker::kDone}));
    EXPECT_FALSE(window.busyAtDone);
    EXPECT_NEAR(window.weightAtDone.magnitude, 10.0, 1e-9);
    EXPECT_NEAR(window.weightAtDone.angle, 180.0, 1e-9);
    worker.Stop();
    const AdvBalancerProject& result = worker.GetResult();
    EXPECT_EQ(result.GetSolutionCount(1), 1u);
    EXPECT_TRUE(result.GetResiduals(1, 0).empty()); // square system
    EXPECT_EQ(result.GetSensitivity(1, 0, 3).curves.size(), 3u);
    EXPECT_EQ(p.GetSolutionCount(1), 0u); // the caller's project is untouched
    // The solved system: A = (20 - 10) / 0.01 kg at 0 deg, b = -10.
    EXPECT_EQ(worker.GetDiagnostics(), L"A:\n       1       0       1       0\n"
                                       L"b:\n     -10      -0      10     180\n");
}

TEST(AdvBalancerWorker, RefusedStarts)
{
    Window window;
    AdvBalancerWorker worker([&](uint32_t m) { window.Post(m); });
    window.worker = &worker;

    AdvBalancerProject noTrial = OnePlane(DBL_MAX);
    EXPECT_FALSE(worker.Start(noTrial, 0));
    EXPECT_EQ(noTrial.GetErrors() & 0x04u, 0x04u);

    AdvBalancerProject missing;
    missing.GetSettings().Normalize();
    missing.SetMeasuredVector(0, 0, Vec(10.0, 0.0));
    EXPECT_FALSE(worker.Start(missing, 0));
    EXPECT_FALSE(worker.IsBusy());
    EXPECT_TRUE(window.messages.empty());
}

TEST(AdvBalancerWorker, AFailedComputationIsReported)
{
    Window window;
    AdvBalancerWorker worker([&](uint32_t m) { window.Post(m); });
    window.worker = &worker;
    AdvBalancerProject zeroTrial = OnePlane(0.0); // a mass of 0 passes the checks
    ASSERT_TRUE(worker.Start(zeroTrial, 0));
    window.WaitForDone();
    worker.Stop();
    EXPECT_EQ(worker.GetResult().GetErrors(), 0x80000000u);
    EXPECT_EQ(worker.GetResult().GetSolutionCount(1), 0u);
}

} // namespace
} // namespace k7700
