/*
 * Finds the complex weights x that make the predicted vibration A*x - b small at the measuring
 * points. BuildSystem or SetSystem must run first, because the other methods work on the stored a_
 * and b_. Compute takes the least-squares solution, adds one refined for the smallest worst-point
 * residual when there are more points than planes, and samples how weight errors change the
 * residuals. A stop request is checked between and inside these steps, and an interrupted Compute
 * returns false with an empty list.
 */
#include "modules/advbalancer/advsolver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "modules/balancer/correction.h"

namespace k7700
{

namespace
{

constexpr double kRadToDeg = 57.29577951308232;

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

AdvComplex adv_from_polar(double magnitude, double angleDeg)
{
    const double r = angleDeg * M_PI / 180.0;
    return {magnitude * std::cos(r), magnitude * std::sin(r)};
}

double adv_angle_360(AdvComplex z)
{
    return normalize_angle_360(std::atan2(z.imag(), z.real()) * kRadToDeg);
}

DirectionGeneratorRandom::DirectionGeneratorRandom(int n) : direction_(AdvVector::Zero(n)), n_(n) {}

bool DirectionGeneratorRandom::Next()
{
    // Counting before comparing gives exactly limit_ true results from a counter of 0.
    ++counter_;
    return counter_ <= limit_;
}

double DirectionGeneratorRandom::DrawAngle()
{
    // The distribution may round up to its upper end; that angle is drawn
    // again so that the range stays [0, 360).
    double a;
    do {
        a = angles_(engine_);
    } while (a >= 360.0);
    return a;
}

// Every component has magnitude 1 and its own random angle, so scaling the vector by a step moves
// each plane's weight by exactly that step.
AdvVector DirectionGeneratorRandom::Direction()
{
    for (int i = 0; i < n_; ++i)
        direction_(i) = adv_from_polar(1.0, DrawAngle());
    return direction_;
}

std::string DirectionGeneratorRandom::Name() const
{
    char text[80];
    std::snprintf(text, sizeof text, "Direction Generator Random (%d iterations)", limit_);
    return text;
}

AdvBalancerAlgorithm::AdvBalancerAlgorithm(KeepRunning keepRunning) : keepRunning_(std::move(keepRunning)) {}

// Column p of A is the vibration change per unit of trial weight at plane p. With a reference of
// 2, a trial reading of 5 and a weight of 10 at 0 degrees, the coefficient is (5 - 2) / 10 = 0.3.
// All failing checks return before SetSystem, so a refused input leaves the previous system in
// place.
bool AdvBalancerAlgorithm::BuildSystem(const AdvSolverInput& in, std::string* error)
{
    const size_t planes = in.trialWeights.size();
    if (planes == 0)
        return Fail(error, "no plane");
    if (in.runs.size() < planes + 1 || in.staysForNextTrials.size() != planes || in.leftOn.size() != planes)
        return Fail(error, "runs or flags do not match the planes");
    const Eigen::Index points = in.runs[0].size();
    if (points == 0)
        return Fail(error, "no point");
    for (size_t r = 0; r <= planes; ++r)
        if (in.runs[r].size() != points)
            return Fail(error, "runs differ in their point count");
    if (in.correctionRun && in.correctionRun->size() != points)
        return Fail(error, "correction run differs in its point count");
    // The weights are divisors below; the finite test also catches NaN, which compares unequal to
    // zero.
    for (const AdvComplex& w : in.trialWeights)
        if (std::abs(w) == 0.0 || !std::isfinite(std::abs(w)))
            return Fail(error, "trial weight without mass");

    AdvVector s = in.runs[0];
    // b is the negated present vibration, so A*x - b adds the effect of x to it. With 0.3 and an
    // initial reading of 2, x = -6.67 brings the sum to 0.
    AdvVector b = -s;
    AdvMatrix a(points, static_cast<Eigen::Index>(planes));
    for (size_t p = 0; p < planes; ++p) {
        const AdvVector& trial = in.runs[p + 1];
        a.col(static_cast<Eigen::Index>(p)) = (trial - s) / in.trialWeights[p];
        // The next column's reference is the state that differs from its
        // trial run only by that plane's weight.
        if (in.staysForNextTrials[p])
            s = trial;
        // The last plane whose weight is left on decides b, and the solved weights then come on
        // top of those still mounted. A correction run, being the newest state, overrides this
        // below.
        if (in.leftOn[p])
            b = -trial;
    }
    if (in.correctionRun)
        b = -*in.correctionRun;
    SetSystem(a, b);
    return true;
}

void AdvBalancerAlgorithm::SetSystem(const AdvMatrix& a, const AdvVector& b)
{
    a_ = a;
    b_ = b;
}

namespace
{

void write_element(std::wostream& out, AdvComplex z)
{
    out << std::setw(8) << z.real() << std::setw(8) << z.imag() << std::setw(8) << std::abs(z) << std::setw(8)
        << adv_angle_360(z);
}

} // namespace

void AdvBalancerAlgorithm::WriteSystem(std::wostream& out) const
{
    const std::streamsize precision = out.precision(3);
    out << L"A:\n";
    for (Eigen::Index i = 0; i < a_.rows(); ++i) {
        for (Eigen::Index j = 0; j < a_.cols(); ++j)
            write_element(out, a_(i, j));
        out << L'\n';
    }
    out << L"b:\n";
    for (Eigen::Index i = 0; i < b_.size(); ++i)
        write_element(out, b_(i));
    out << L'\n';
    out.precision(precision);
}

AdvVector AdvBalancerAlgorithm::SolveLeastSquares() const
{
    // The two-sided Jacobi SVD: for fewer than 16 columns (a project has at
    // most eight planes) the divide-and-conquer SVD hands its work to exactly
    // this one, so the solution is the same to the bit, and this file compiles
    // in a third of the time without the unused divide-and-conquer code.
    Eigen::JacobiSVD<AdvMatrix> svd(a_, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // If the columns are linearly dependent, this gives the least-squares solution of smallest
    // norm instead of failing.
    return svd.solve(b_);
}

AdvVector AdvBalancerAlgorithm::Residual(const AdvVector& x) const
{
    return a_ * x - b_;
}

double AdvBalancerAlgorithm::MaxResidual(const AdvVector& x) const
{
    const AdvVector r = Residual(x);
    double worst = 0.0;
    for (Eigen::Index i = 0; i < r.size(); ++i)
        worst = std::max(worst, std::abs(r(i)));
    return worst;
}

// Least squares minimises the sum of squares, not the largest residual, so this random search
// lowers the latter. The step starts at half the largest weight and shrinks fivefold after a pass
// without gain: a largest weight of 8 gives 4, 0.8, 0.16. Only strict improvements are accepted,
// so the result is never worse than x0.
AdvVector AdvBalancerAlgorithm::RefineRandom(const AdvVector& x0) const
{
    AdvVector result = x0;
    double best = MaxResidual(x0);
    double step = 0.0;
    for (Eigen::Index p = 0; p < x0.size(); ++p)
        step = std::max(step, std::abs(x0(p)));
    step *= 0.5;
    const auto start = std::chrono::steady_clock::now();
    if (Stopped())
        return result;

    DirectionGeneratorRandom directions(static_cast<int>(x0.size()));
    // The budget is checked per pass only: one pass may run past it.
    while (step >= kMinStep &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kRefineBudgetMs)) {
        directions.Reset();
        bool improved = false;
        while (directions.Next()) {
            const AdvVector y = result + step * directions.Direction();
            const double f = MaxResidual(y);
            if (f < best) {
                result = y;
                best = f;
                improved = true;
                // The next pass draws around the new point with the same step.
                break;
            }
        }
        if (!improved)
            step /= 5.0;
        if (Stopped())
            break;
    }
    return result;
}

// Shifts each weight by the given percentage of its own magnitude in random directions and keeps
// the largest residual amplitude per point; a weight of 20 at 5 percent moves by 1. The values are
// full amplitudes, not increases over the unshifted residual, and being sampled they may lie below
// the true maximum. After a stop they cover only the draws made so far.
std::vector<double> AdvBalancerAlgorithm::WeightErrorSensitivity(const AdvVector& x, double percent) const
{
    std::vector<double> worst(static_cast<size_t>(b_.size()), 0.0);
    if (Stopped())
        return worst;
    std::vector<double> radius(static_cast<size_t>(x.size()));
    for (Eigen::Index p = 0; p < x.size(); ++p)
        radius[static_cast<size_t>(p)] = std::abs(x(p)) * percent / 100.0;

    DirectionGeneratorRandom directions(static_cast<int>(x.size()));
    for (int k = 0; k < DirectionGeneratorRandom::kIterationLimit; ++k) {
        if (Stopped())
            break;
        const AdvVector d = directions.Direction();
        AdvVector y = x;
        for (Eigen::Index p = 0; p < x.size(); ++p)
            y(p) += radius[static_cast<size_t>(p)] * d(p);
        const AdvVector r = Residual(y);
        for (Eigen::Index i = 0; i < r.size(); ++i)
            worst[static_cast<size_t>(i)] = std::max(worst[static_cast<size_t>(i)], std::abs(r(i)));
    }
    return worst;
}

bool AdvBalancerAlgorithm::Compute(std::vector<AdvSolution>& solutions) const
{
    solutions.clear();
    if (Stopped())
        return false;
    std::vector<AdvVector> xs{SolveLeastSquares()};
    if (Stopped())
        return false;
    // Without surplus points there is no second solution, and the residual lists stay empty.
    const bool overdetermined = a_.cols() < a_.rows();
    if (overdetermined)
        xs.push_back(RefineRandom(xs[0]));
    if (Stopped())
        return false;

    std::vector<AdvSolution> out;
    for (const AdvVector& x : xs) {
        AdvSolution s;
        s.weights = x;
        if (overdetermined) {
            const AdvVector r = Residual(x);
            for (Eigen::Index i = 0; i < r.size(); ++i) {
                s.residualAmplitudes.push_back(std::abs(r(i)));
                s.residualAngles.push_back(adv_angle_360(r(i)));
            }
        }
        for (double percent : kSensitivityPercents)
            s.sensitivities.push_back(WeightErrorSensitivity(x, percent));
        // A stop may have cut the sensitivities short, so the whole result is dropped rather than
        // passed on incomplete.
        if (Stopped())
            return false;
        out.push_back(std::move(s));
    }
    solutions = std::move(out);
    return true;
}

} // namespace k7700
