// The comparison of the advanced balancer's computation with the offline
// least-squares reference (tools/advbalancer_comparison_reference.py), and
// the comparison's own bookkeeping: counters, worst cases, report.

#include "modules/advbalancer/comparisontest.h"

#include "modules/advbalancer/advworker.h"
#include "platform/sys/wformat.h"
#include "tests/support/fixtures.h"

#include "kr7_test_paths.h"
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace k7700
{
namespace
{

namespace fs = std::filesystem;

std::wstring fixture_folder()
{
    return fs::path(std::string(KR7_FIXTURES_DIR) + "/advbalancer").wstring();
}

// The comparison gets this text while the project gets the full double. Reference inputs therefore
// need to fit one decimal, or the two sides would work on different cases.
std::wstring text_of(double v)
{
    return sys::wformat(L"%.1f", v);
}

// Runs the worker to its end on `project`; false when it did not start.
bool compute(AdvBalancerProject& project, uint32_t run, AdvBalancerProject& result)
{
    // These three are declared before the worker because its callback refers to them; they are
    // destroyed after it.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    AdvBalancerWorker worker([&](uint32_t message) {
        // The start message comes through the same callback and must not end the wait.
        if (message != AdvBalancerWorker::kDone)
            return;
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        changed.notify_all();
    });
    // A refused start posts no end message, so waiting for one would never return.
    if (!worker.Start(project, run))
        return false;
    std::unique_lock<std::mutex> guard(lock);
    // The predicate also covers an end message that arrived before the wait began.
    changed.wait(guard, [&] { return done; });
    // The callback takes the same lock, so it is released before Stop to let the worker's thread
    // leave the callback.
    guard.unlock();
    worker.Stop();
    // Copied out, because the worker and its result go away when this function returns.
    result = worker.GetResult();
    return true;
}

// Types one case into the comparison and the project as the window's
// comparison pass does.
void type_case(ComparisonTest& test, AdvBalancerProject& project, const std::vector<double>& values)
{
    const uint32_t planes = project.GetPlaneCount();
    const uint32_t points = project.GetPointCount();
    size_t k = 0;
    // Run 0 is the initial run without a trial weight, so there are planes + 1 runs. Two points
    // and one plane take 4 values for run 0, 4 for run 1 and 2 for the trial weight, 10 in all.
    // Both sides must be filled in exactly this order.
    for (uint32_t run = 0; run <= planes; ++run) {
        for (uint32_t j = 0; j < points; ++j) {
            AdvMeasuredVector v;
            v.amplitude = values[k++];
            v.phase = values[k++];
            // The speed is not among the reference's values and has no box; every vector gets the
            // same one.
            v.speed = 50.0;
            project.SetMeasuredVector(run, j, v);
            test.TypeInput(text_of(v.amplitude));
            test.TypeInput(text_of(v.phase));
        }
        if (run > 0) {
            const double mass = values[k++];
            const double angle = values[k++];
            project.SetTrialWeight(run, mass, angle);
            test.TypeInput(text_of(mass));
            test.TypeInput(text_of(angle));
        }
    }
}

struct Size {
    int32_t points, planes;
};

TEST(ComparisonTest, SolverMatchesTheLeastSquaresReferenceOnEveryCase)
{
    kr7test::TempDir dir;
    // No size has fewer points than planes. The 3 by 3 system is square and so has no residuals to
    // compare.
    const std::vector<Size> sizes{{2, 1}, {3, 2}, {4, 2}, {3, 3}, {5, 3}, {8, 4}};
    int32_t compared = 0;
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.points << "x" << size.planes);
        auto boxes = LoadComparisonReference(fixture_folder(), size.points, size.planes);
        ASSERT_NE(boxes, nullptr);
        ComparisonTest test(size.points, size.planes, std::move(boxes), dir.path().wstring());
        std::vector<double> values;
        for (int n = 0; n < 20; ++n) {
            ASSERT_TRUE(test.NextCase(values));
            AdvBalancerSettings settings;
            settings.planeCount = static_cast<uint32_t>(size.planes);
            settings.pointCount = static_cast<uint32_t>(size.points);
            settings.Normalize();
            AdvBalancerProject project(settings);
            type_case(test, project, values);
            AdvBalancerProject result;
            ASSERT_TRUE(compute(project, project.GetPlaneCount(), result)) << "case " << n;
            const uint32_t target = project.GetPlaneCount();
            // Solution 0 is the plain least-squares one, the kind the reference holds; the refined
            // solution would differ from it.
            test.Evaluate(result.GetCorrectionWeights(target, 0), result.GetResiduals(target, 0));
            ASSERT_EQ(test.Tested(), n + 1);
            const ComparisonCase& c = test.LastEvaluated();
            // 1e-6 relative, in percent.
            EXPECT_LT(c.largestError1, 1e-4) << "case " << n;
            EXPECT_LT(std::abs(c.residualError), 1e-4) << "case " << n;
            ++compared;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(test.Error1Counters()[k], 0);
            EXPECT_EQ(test.Error2Counters()[k], 0);
        }
        // Counters 0 and 4 are left out: they split the cases at an error of zero, so rounding
        // alone puts a case into one of them.
        for (int k : {1, 2, 3, 5, 6, 7})
            EXPECT_EQ(test.ResidualCounters()[k], 0) << k;
        EXPECT_TRUE(fs::exists(fs::path(test.ReportPath())));
    }
    // Six sizes with 20 cases each make 120 when the loops run to their end.
    EXPECT_GE(compared, 100);
}

// A reference whose boxes hold given texts.
class FixedBoxes : public ComparisonBoxes
{
  public:
    std::vector<std::string> inputs, weights, residuals;
    size_t InputCount() const override { return inputs.size(); }
    // The index is not checked here, so inputs must be resized before anything is typed.
    void SetInput(size_t index, const std::string& text) override { inputs[index] = text; }
    size_t WeightCount() const override { return weights.size(); }
    std::string WeightText(size_t index) override { return weights[index]; }
    size_t ResidualCount() const override { return residuals.size(); }
    std::string ResidualText(size_t index) override { return residuals[index]; }
    // There is no list of cases to step through; the tests fill the boxes themselves.
    bool NextCase(std::vector<double>&) override { return false; }
};

// One plane, one point: the reference says weight 10 g at 0 and residual
// `residual`; the own side gives 10 g at 0 and residual 1.
ComparisonCase evaluate_one(ComparisonTest& test, FixedBoxes* boxes, const std::string& residual)
{
    boxes->residuals = {residual};
    test.Evaluate({AdvPolarValue(10.0, 0.0)}, {AdvPolarValue(1.0, 0.0)});
    // Returned by value, so a caller can keep one case while the next evaluation replaces the last
    // one.
    return test.LastEvaluated();
}

TEST(ComparisonTest, CountsErrorBandsAndReadsDecimalCommas)
{
    kr7test::TempDir dir;
    auto owned = std::make_unique<FixedBoxes>();
    // The comparison takes ownership below; this pointer stays usable for changing the texts as
    // long as test lives.
    FixedBoxes* boxes = owned.get();
    boxes->inputs.resize(2);
    boxes->weights = {"9,5", "0"};
    ComparisonTest test(1, 1, std::move(owned), dir.path().wstring());
    test.TypeInput(L"1.0");
    test.TypeInput(L"2.0");
    test.TypeInput(L"3.0"); // no third box: not typed
    EXPECT_EQ(boxes->inputs, (std::vector<std::string>{"1.0", "2.0"}));
    // |10 - 9.5| / 9.5 = 5.26 %: above 1 and 5, not 10. Residual 1 against
    // 0.8: +25 %, above 0, 5 and 10 but not 25.
    const ComparisonCase c = evaluate_one(test, boxes, "0,8");
    EXPECT_NEAR(c.largestError1, 0.5 / 9.5 * 100.0, 1e-9);
    EXPECT_NEAR(c.residualError, 25.0, 1e-9);
    EXPECT_EQ(c.inputs, (std::vector<std::string>{"1.0", "2.0"}));
    EXPECT_EQ((std::vector<int32_t>(test.Error1Counters(), test.Error1Counters() + 3)),
              (std::vector<int32_t>{1, 1, 0}));
    // The first four counters are for errors above 0, 5, 10 and 25 %, the last four for the same
    // steps downwards. One case counts in each band it passes.
    EXPECT_EQ((std::vector<int32_t>(test.ResidualCounters(), test.ResidualCounters() + 8)),
              (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    // The next case starts empty.
    const ComparisonCase d = evaluate_one(test, boxes, "2");
    EXPECT_TRUE(d.inputs.empty());
    // (1 - 2) / 2 = -50 %, which passes all four lower bands and leaves the upper ones as they
    // were.
    EXPECT_NEAR(d.residualError, -50.0, 1e-9);
    EXPECT_EQ((std::vector<int32_t>(test.ResidualCounters(), test.ResidualCounters() + 8)),
              (std::vector<int32_t>{1, 1, 1, 0, 1, 1, 1, 1}));

    std::ifstream in(fs::path(test.ReportPath()));
    std::string line;
    std::getline(in, line);
    // The report shows the totals after both cases; only the first of them lies above the
    // reference.
    EXPECT_EQ(line,
              "tested: 2, residual error >0%:    1, residual error >+5%:    1, residual error >+10%:    1, "
              "residual error >+25%:    0");
    // The second line, with the lower bands, is read and overwritten; the third one is checked.
    std::getline(in, line);
    std::getline(in, line);
    // Both cases have the same weight error of 5.26 %, so each counts above 1 and 5 but not above
    // 10.
    EXPECT_EQ(line, "tested: 2, error1 >1%:    2, error1 >5%:    2, error1 >10%:    0");
}

TEST(ComparisonTest, WorstCasesKeepTheLargestResidualErrorsFirst)
{
    kr7test::TempDir dir;
    auto owned = std::make_unique<FixedBoxes>();
    FixedBoxes* boxes = owned.get();
    boxes->weights = {"10", "0"};
    ComparisonTest test(1, 1, std::move(owned), dir.path().wstring());
    // Own residual 1 against e: residual error (1 - e) / e.
    auto run = [&](double e) { evaluate_one(test, boxes, std::to_string(e)); };
    run(1.0 / 1.03); // +3 %
    run(1.0 / 1.07); // +7 %
    ASSERT_EQ(test.WorstCases().size(), 2u);
    EXPECT_NEAR(test.WorstCases()[0].residualError, 7.0, 1e-4);
    EXPECT_NEAR(test.WorstCases()[1].residualError, 3.0, 1e-4);
    // Together with the two cases above these make 100 and fill the list, with +3 % as its last
    // entry.
    for (int i = 0; i < 98; ++i)
        run(1.0 / 1.05);
    ASSERT_EQ(test.WorstCases().size(), ComparisonTest::kWorstCases);
    run(1.0 / 1.01); // smaller than every kept case: not kept
    EXPECT_NEAR(test.WorstCases().back().residualError, 3.0, 1e-4);
    run(1.0 / 1.2); // +20 %: first, and the +3 % case leaves
    EXPECT_EQ(test.WorstCases().size(), ComparisonTest::kWorstCases);
    EXPECT_NEAR(test.WorstCases().front().residualError, 20.0, 1e-4);
    // One case came in and one left, so the end of the list is now one of the 98 cases at +5 %.
    EXPECT_NEAR(test.WorstCases().back().residualError, 5.0, 1e-4);
}

TEST(ComparisonTest, WithoutReferenceOrResidualsNothingIsMiscounted)
{
    kr7test::TempDir dir;
    // Without boxes, typing and evaluating do nothing: no case is counted and no report is
    // written.
    ComparisonTest absent(2, 1, nullptr, dir.path().wstring());
    absent.TypeInput(L"1.0");
    absent.Evaluate({AdvPolarValue(1.0, 0.0)}, {AdvPolarValue(1.0, 0.0), AdvPolarValue(1.0, 0.0)});
    EXPECT_EQ(absent.Tested(), 0);
    EXPECT_FALSE(fs::exists(fs::path(absent.ReportPath())));

    // A square system has no residuals on either side: no residual error
    // (not 0 / 0).
    auto owned = std::make_unique<FixedBoxes>();
    owned->weights = {"10", "0"};
    ComparisonTest square(1, 1, std::move(owned), dir.path().wstring());
    // The weights agree and both residual lists are empty, yet the case still counts as tested.
    square.Evaluate({AdvPolarValue(10.0, 0.0)}, {});
    EXPECT_EQ(square.Tested(), 1);
    EXPECT_EQ(square.LastEvaluated().residualError, 0.0);
    // An error of exactly 0 goes into the fifth counter, so that one means zero or below, while
    // the first means strictly above zero.
    EXPECT_EQ((std::vector<int32_t>(square.ResidualCounters(), square.ResidualCounters() + 8)),
              (std::vector<int32_t>{0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(ComparisonTest, FixtureAnswersOnlyTheCaseThatWasTyped)
{
    auto boxes = LoadComparisonReference(fixture_folder(), 2, 1);
    ASSERT_NE(boxes, nullptr);
    std::vector<double> values;
    ASSERT_TRUE(boxes->NextCase(values));
    ASSERT_EQ(values.size(), boxes->InputCount());
    // Only the first value is off, by 1; the rest are those of the case.
    for (size_t i = 0; i < values.size(); ++i)
        boxes->SetInput(i, i == 0 ? std::to_string(values[0] + 1.0) : std::to_string(values[i]));
    // A case the file does not hold gives an empty text and not the weights of a similar one.
    EXPECT_EQ(boxes->WeightText(0), "");
    // Correcting the one box is enough, so the match has to follow the current contents of the
    // boxes.
    boxes->SetInput(0, std::to_string(values[0]));
    EXPECT_NE(boxes->WeightText(0), "");
    // A size without a reference file gives null, which the comparison accepts as having no
    // reference.
    EXPECT_EQ(LoadComparisonReference(fixture_folder(), 7, 5), nullptr);
}

} // namespace
} // namespace k7700
