/*
 * Checks the solver of the complex system A * x = b that turns trial runs into correction weights.
 * The systems come from a file of solved references, from a linear rotor model whose influence
 * matrix is known, or from a few numbers set by hand. A test gives A and b to SetSystem or lets
 * BuildSystem derive them from the runs, and solves only after that. SolveLeastSquares returns the
 * plain solution, while Compute fills a list with residuals and sensitivities, which has a second,
 * refined entry for three points and two planes. The searches use random directions, so several
 * checks compare repeated calls for exactly equal figures.
 */
#include "modules/advbalancer/advsolver.h"

#include <fstream>
#include <sstream>

#include "kr7_test_paths.h"
#include <gtest/gtest.h>

namespace k7700
{
namespace
{

// One system with its expected solution: a is m by p, b has m entries and x has p.
struct LstsqCase {
    AdvMatrix a;
    AdvVector b, x;
};

AdvComplex ReadComplex(std::istream& in)
{
    // Both parts start at 0, so a stream that has already ended yields 0 and not an undefined
    // value.
    double re = 0, im = 0;
    in >> re >> im;
    return {re, im};
}

// The cases of tools/advbalancer_reference.py (numpy.linalg.lstsq).
std::vector<LstsqCase> LoadCases()
{
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/advbalancer/lstsq_reference.txt");
    std::vector<LstsqCase> cases;
    std::string word;
    int m = 0, p = 0;
    // A case is a word, m and p, then a row by row, b and x as pairs of real and imaginary part. A
    // 3 by 2 case has 6 + 3 + 2 = 11 pairs. A file that cannot be opened ends the loop at once and
    // gives an empty list.
    while (in >> word >> m >> p) {
        LstsqCase c{AdvMatrix(m, p), AdvVector(m), AdvVector(p)};
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < p; ++j)
                c.a(i, j) = ReadComplex(in);
        for (int i = 0; i < m; ++i)
            c.b(i) = ReadComplex(in);
        for (int j = 0; j < p; ++j)
            c.x(j) = ReadComplex(in);
        cases.push_back(c);
    }
    return cases;
}

TEST(AdvSolver, LeastSquaresMatchesTheReference)
{
    const std::vector<LstsqCase> cases = LoadCases();
    // With an empty list the loop below would pass without checking anything, so the count is
    // fixed first.
    ASSERT_EQ(cases.size(), 6u);
    for (const LstsqCase& c : cases) {
        AdvBalancerAlgorithm algo;
        algo.SetSystem(c.a, c.b);
        const AdvVector x = algo.SolveLeastSquares();
        ASSERT_EQ(x.size(), c.x.size());
        // The limit grows with the solution but does not fall below 1e-9: for a norm of 3 it is
        // 4e-9.
        EXPECT_LT((x - c.x).norm(), 1e-9 * (1.0 + c.x.norm())) << c.a.rows() << "x" << c.a.cols();
    }
}

// A rotor model: vibration at point i = sum over planes of H(i, p) * u(p).
struct Rotor {
    AdvMatrix h;
    AdvVector u0;
    // extra is what is mounted on top of the rotor's own unbalance u0; the result has one entry
    // per point.
    AdvVector Vibration(const AdvVector& extra) const { return h * (u0 + extra); }
};

Rotor MakeRotor(int points, int planes)
{
    Rotor r{AdvMatrix(points, planes), AdvVector(planes)};
    // The product term changes the angle between two planes from point to point, -41 degrees at
    // point 0 and -34 at point 1, so the columns of h are not multiples of each other.
    for (int i = 0; i < points; ++i)
        for (int p = 0; p < planes; ++p)
            r.h(i, p) = adv_from_polar(100.0 + 37.0 * i + 11.0 * p, 23.0 * i - 41.0 * p + 7.0 * i * p);
    for (int p = 0; p < planes; ++p)
        r.u0(p) = adv_from_polar(0.02 + 0.005 * p, 60.0 * p + 15.0);
    return r;
}

// The trial runs of the rotor: plane p's weight is on in run p + 1, and
// also later when it stays for the next trials or for good.
AdvSolverInput TrialRuns(const Rotor& rotor, const std::vector<bool>& stays, const std::vector<bool>& leftOn)
{
    const Eigen::Index planes = rotor.u0.size();
    AdvSolverInput in;
    in.staysForNextTrials = stays;
    in.leftOn = leftOn;
    // The weights still on the rotor when the next run begins.
    AdvVector on = AdvVector::Zero(planes);
    in.runs.push_back(rotor.Vibration(on));
    for (Eigen::Index p = 0; p < planes; ++p) {
        const AdvComplex w = adv_from_polar(0.01, 30.0 * p);
        in.trialWeights.push_back(w);
        // A copy, because the trial weight is on in its own run whatever its flags say, but must
        // not reach later runs unless a flag keeps it.
        AdvVector extra = on;
        extra(p) += w;
        in.runs.push_back(rotor.Vibration(extra));
        // With stays {true, false} run 2 is taken with both weights on, with all flags false only
        // with the second.
        if (stays[static_cast<size_t>(p)] || leftOn[static_cast<size_t>(p)])
            on(p) += w;
    }
    return in;
}

TEST(AdvSolver, InfluenceMatrixFollowsTheTrialWeightFlags)
{
    struct Case {
        std::vector<bool> stays, leftOn;
    } cases[] = {{{false, false}, {false, false}},
                 {{true, false}, {false, false}},
                 {{true, false}, {true, true}},
                 {{false, false}, {false, true}}};
    const Rotor rotor = MakeRotor(3, 2);
    for (const Case& c : cases) {
        const AdvSolverInput in = TrialRuns(rotor, c.stays, c.leftOn);
        AdvBalancerAlgorithm algo;
        ASSERT_TRUE(algo.BuildSystem(in));
        // The matrix must be the same in all four cases. Where the first weight is still on in run
        // 2, that run has to be compared with run 1 and not with run 0, or plane 0's effect would
        // end up in column 1.
        EXPECT_LT((algo.A() - rotor.h).norm(), 1e-9);
        // b is the negated vibration of the state the rotor is left in.
        AdvVector left = AdvVector::Zero(2);
        // Only leftOn counts here. A weight that merely stayed for the next trials is off at the
        // end, so the second case leaves the rotor as it was in run 0.
        for (int p = 0; p < 2; ++p)
            if (c.leftOn[static_cast<size_t>(p)])
                left(p) = in.trialWeights[static_cast<size_t>(p)];
        EXPECT_LT((algo.B() + rotor.Vibration(left)).norm(), 1e-12);
        // Square part of the system: the correction cancels what was left.
        const AdvVector x = algo.SolveLeastSquares();
        // Three points for two planes give more equations than unknowns, yet nothing remains,
        // because all runs come from one linear model.
        EXPECT_LT((rotor.Vibration(left + x)).norm(), 1e-9);
    }
}

TEST(AdvSolver, CorrectionRunReplacesTheVectorToCancel)
{
    const Rotor rotor = MakeRotor(4, 2);
    AdvSolverInput in = TrialRuns(rotor, {false, false}, {false, false});
    const AdvVector added =
        (AdvVector(2) << adv_from_polar(0.01, 10.0), adv_from_polar(0.003, 250.0)).finished();
    const AdvVector corrRun = rotor.Vibration(added);
    // The input holds a pointer, so corrRun has to outlive the BuildSystem call.
    in.correctionRun = &corrRun;
    AdvBalancerAlgorithm algo;
    ASSERT_TRUE(algo.BuildSystem(in));
    EXPECT_LT((algo.B() + corrRun).norm(), 1e-12);
    // The solution comes on top of what the correction run had mounted: u0 + added + x must be
    // zero.
    EXPECT_LT((algo.SolveLeastSquares() + rotor.u0 + added).norm(), 1e-9);
}

TEST(AdvSolver, BadInputIsRefused)
{
    const Rotor rotor = MakeRotor(3, 2);
    std::string error;
    AdvSolverInput zero = TrialRuns(rotor, {false, false}, {false, false});
    // The influence is a change of vibration divided by the trial weight, so a weight of 0 has no
    // answer.
    zero.trialWeights[1] = 0.0;
    AdvSolverInput shortRuns = TrialRuns(rotor, {false, false}, {false, false});
    // Two planes need three runs, the initial one and one per plane; this leaves two.
    shortRuns.runs.pop_back();
    AdvSolverInput flags = TrialRuns(rotor, {false, false}, {false, false});
    flags.leftOn.pop_back();
    AdvSolverInput points = TrialRuns(rotor, {false, false}, {false, false});
    // Run 2 now has two points while the other runs have three.
    points.runs[2] = AdvVector::Ones(2);
    for (const AdvSolverInput* in : {&zero, &shortRuns, &flags, &points}) {
        AdvBalancerAlgorithm algo;
        // The text is shared by the four inputs; without clearing, the message of one would
        // satisfy the check of the next.
        error.clear();
        EXPECT_FALSE(algo.BuildSystem(*in, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(AdvSolver, OnePlaneOnePointGivesOneExactSolution)
{
    AdvBalancerAlgorithm algo;
    AdvMatrix a(1, 1);
    a(0, 0) = adv_from_polar(500.0, 40.0);
    AdvVector b(1);
    b(0) = adv_from_polar(5.0, 100.0);
    algo.SetSystem(a, b);
    std::vector<AdvSolution> solutions;
    ASSERT_TRUE(algo.Compute(solutions));
    ASSERT_EQ(solutions.size(), 1u);
    // With one equation the solution is the quotient: 5 / 500 = 0.01 at 100 - 40 = 60 degrees.
    EXPECT_NEAR(std::abs(solutions[0].weights(0) - b(0) / a(0, 0)), 0.0, 1e-15);
    EXPECT_TRUE(solutions[0].residualAmplitudes.empty());
    ASSERT_EQ(solutions[0].sensitivities.size(), 3u);
    // Misplacing the weight by t % moves the vibration by at most t % of b.
    for (int k = 0; k < 3; ++k) {
        const double t = AdvBalancerAlgorithm::kSensitivityPercents[k];
        EXPECT_LE(solutions[0].sensitivities[static_cast<size_t>(k)][0], 5.0 * t / 100.0 + 1e-12);
        // The estimate must also come within 1 % of that bound: for t = 20 it has to lie between
        // 0.99 and 1.
        EXPECT_GT(solutions[0].sensitivities[static_cast<size_t>(k)][0], 5.0 * t / 100.0 * 0.99);
    }
}

TEST(AdvSolver, SystemTextShowsEveryElementInFourColumns)
{
    AdvBalancerAlgorithm algo;
    AdvMatrix a(2, 1);
    a(0, 0) = {3.0, 4.0};
    a(1, 0) = {-1e-5, 0.0};
    AdvVector b(2);
    b(0) = {0.0, 2.0};
    b(1) = {2.0 / 3.0, 0.0};
    algo.SetSystem(a, b);
    std::wostringstream out;
    // A value other than the stream's default of 6, so that a reset to the default would be
    // noticed as well.
    out.precision(9);
    algo.WriteSystem(out);
    // The four columns are real part, imaginary part, magnitude and angle in degrees: 3 + 4i gives
    // 5 at 53.1. A has one text line per row, while b puts its elements side by side on one.
    EXPECT_EQ(out.str(), L"A:\n"
                         L"       3       4       5    53.1\n"
                         L"  -1e-05       0   1e-05     180\n"
                         L"b:\n"
                         L"       0       2       2      90   0.667       0   0.667       0\n");
    EXPECT_EQ(out.precision(), 9); // the caller's precision is restored
}

TEST(AdvSolver, RefinementNeverRaisesTheLargestResidualAndRepeats)
{
    const std::vector<LstsqCase> cases = LoadCases();
    const LstsqCase& c = cases[1]; // 3 points, 2 planes
    AdvBalancerAlgorithm algo;
    algo.SetSystem(c.a, c.b);
    std::vector<AdvSolution> first, second;
    ASSERT_TRUE(algo.Compute(first));
    ASSERT_TRUE(algo.Compute(second));
    ASSERT_EQ(first.size(), 2u);
    const auto maxOf = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // Equal is allowed, since the search may find nothing better than its starting point.
    EXPECT_LE(maxOf(first[1].residualAmplitudes), maxOf(first[0].residualAmplitudes));
    EXPECT_EQ(first[0].residualAmplitudes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(first[0].residualAmplitudes[i],
                    std::abs(algo.Residual(first[0].weights)(Eigen::Index(i))), 1e-12);
    // A new random source per search and per estimate: the same figures.
    EXPECT_EQ(first[0].sensitivities, second[0].sensitivities);
    EXPECT_EQ(first[1].weights, second[1].weights);
}

TEST(AdvSolver, ZeroWeightsStayAndTheirSensitivityIsTheResidual)
{
    AdvBalancerAlgorithm algo;
    AdvMatrix a = AdvMatrix::Ones(3, 2);
    AdvVector b(3);
    b << 1.0, AdvComplex(0.0, 2.0), -3.0;
    algo.SetSystem(a, b);
    const AdvVector zero = AdvVector::Zero(2);
    EXPECT_EQ(algo.RefineRandom(zero), zero);
    const std::vector<double> worst = algo.WeightErrorSensitivity(zero, 20.0);
    // An error in percent of a zero weight is zero, so what remains is the magnitude of b: 1, |2i|
    // = 2 and |-3| = 3.
    EXPECT_EQ(worst, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(AdvSolver, AStopRequestEndsWithoutResults)
{
    const std::vector<LstsqCase> cases = LoadCases();
    int polls = 0;
    // The callback returns true to go on: the first two polls continue, the third stops the
    // computation.
    AdvBalancerAlgorithm algo([&polls] { return ++polls < 3; });
    algo.SetSystem(cases[2].a, cases[2].b);
    // Starts with one entry, so the check for an empty list shows that Compute drops old contents
    // when it is stopped.
    std::vector<AdvSolution> solutions(1);
    EXPECT_FALSE(algo.Compute(solutions));
    EXPECT_TRUE(solutions.empty());
}

TEST(AdvSolver, DirectionsAreUnitVectorsAndCounted)
{
    DirectionGeneratorRandom gen(3);
    EXPECT_EQ(gen.Name(), "Direction Generator Random (10000 iterations)");
    const AdvVector d = gen.Direction();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::abs(d(i)), 1.0, 1e-15);
    // A new generator of the same size repeats the sequence from its beginning.
    DirectionGeneratorRandom again(3);
    EXPECT_EQ(again.Direction(), d);
    int allowed = 0;
    while (gen.Next())
        ++allowed;
    // The Direction call above has not used up an iteration; only Next counts.
    EXPECT_EQ(allowed, DirectionGeneratorRandom::kIterationLimit);
    gen.Reset();
    EXPECT_TRUE(gen.Next());
    // std::arg would give -90 degrees here; the angle is brought into the range from 0 to 360.
    EXPECT_DOUBLE_EQ(adv_angle_360(AdvComplex(0.0, -1.0)), 270.0);
}

} // namespace
} // namespace k7700
