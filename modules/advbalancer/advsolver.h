#pragma once
// The computation of the advanced balancer: the complex influence-coefficient
// matrix from the trial runs, the least-squares correction (minimum norm,
// via the SVD, two-sided Jacobi), a random direction search
// that lowers the largest residual over the points, and how much the
// residuals grow when the weights are placed with a given error. Weights are
// free complex values, one per plane; vibrations enter as RMS.

#include <complex>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace k7700
{

using AdvComplex = std::complex<double>;
using AdvMatrix = Eigen::Matrix<AdvComplex, Eigen::Dynamic, Eigen::Dynamic>;
using AdvVector = Eigen::Matrix<AdvComplex, Eigen::Dynamic, 1>;

// A polar value with the angle in degrees as a complex number.
AdvComplex adv_from_polar(double magnitude, double angleDeg);
// The angle of z in [0, 360).
double adv_angle_360(AdvComplex z);

// Hands out random directions: every component a unit complex number with its
// own angle, uniform on [0, 360) from a 32-bit Mersenne Twister with its
// default seed, so a new generator repeats the same sequence.
class DirectionGenerator
{
  public:
    virtual ~DirectionGenerator() = default;
    virtual bool Next() = 0;
    virtual AdvVector Direction() = 0;
    virtual void Reset() = 0;
    virtual std::string Name() const = 0;
};

class DirectionGeneratorRandom : public DirectionGenerator
{
  public:
    static constexpr int kIterationLimit = 10000;

    explicit DirectionGeneratorRandom(int n);
    // Counts one more direction: true while the limit is not passed.
    bool Next() override;
    AdvVector Direction() override;
    void Reset() override { counter_ = 0; }
    std::string Name() const override;

  private:
    double DrawAngle();

    AdvVector direction_;
    int n_;
    int limit_ = kIterationLimit;
    int counter_ = 0;
    std::mt19937 engine_;
    std::uniform_real_distribution<double> angles_{0.0, 360.0};
};

// The runs of a project as the solver needs them: run 0 the initial run,
// run p + 1 the trial run of plane p; each run one complex vibration per
// point.
struct AdvSolverInput {
    std::vector<AdvVector> runs;          // at least planes + 1
    std::vector<AdvComplex> trialWeights; // one per plane
    // The trial weight of plane p is still on during the next trial runs.
    std::vector<bool> staysForNextTrials;
    // The trial weight of plane p stays on the rotor for good.
    std::vector<bool> leftOn;
    // A correction run to cancel instead of the state after the trial runs.
    const AdvVector* correctionRun = nullptr;
};

// One solution's figures: the weights (moduli, angles in [0, 360)), the
// residual per point (empty for a square system) and the largest residual
// per point when the weights are misplaced by 5, 10 and 20 %.
struct AdvSolution {
    AdvVector weights;
    std::vector<double> residualAmplitudes;
    std::vector<double> residualAngles;
    std::vector<std::vector<double>> sensitivities; // 3 curves of M values
};

class AdvBalancerAlgorithm
{
  public:
    static constexpr double kSensitivityPercents[3] = {5.0, 10.0, 20.0};
    static constexpr int kRefineBudgetMs = 5000;
    static constexpr double kMinStep = 0.001;

    // Polled between stages, once per pass of the search and once per
    // sensitivity iteration; the default never stops.
    using KeepRunning = std::function<bool()>;
    explicit AdvBalancerAlgorithm(KeepRunning keepRunning = {});

    // A = influence coefficients (points x planes), b = the negated
    // vibration to cancel. False when the runs, weights or flags do not fit
    // the plane and point counts, or a trial weight is 0.
    bool BuildSystem(const AdvSolverInput& input, std::string* error = nullptr);
    void SetSystem(const AdvMatrix& a, const AdvVector& b);
    const AdvMatrix& A() const { return a_; }
    const AdvVector& B() const { return b_; }
    // "A:" and one line per row of A, then "b:" and b on one line; every
    // element as real part, imaginary part, modulus and angle in [0, 360),
    // three significant digits, each right-aligned in 8 columns.
    void WriteSystem(std::wostream& out) const;

    // The minimum-norm least-squares solution of A x = b.
    AdvVector SolveLeastSquares() const;
    // A x - b.
    AdvVector Residual(const AdvVector& x) const;
    // The largest residual modulus over the points.
    double MaxResidual(const AdvVector& x) const;
    // Lowers MaxResidual from x0 by random steps that shrink by 5 when 10000
    // directions fail, down to kMinStep or the time budget.
    AdvVector RefineRandom(const AdvVector& x0) const;
    // Each point's largest residual modulus when every weight moves by
    // `percent` of its mass in a random direction (10000 tries).
    std::vector<double> WeightErrorSensitivity(const AdvVector& x, double percent) const;

    // The whole computation: the least-squares solution and, with more
    // points than planes, the refined one. False when stopped before the end
    // (nothing is returned then).
    bool Compute(std::vector<AdvSolution>& solutions) const;

  private:
    bool Stopped() const { return keepRunning_ && !keepRunning_(); }

    KeepRunning keepRunning_;
    AdvMatrix a_;
    AdvVector b_;
};

} // namespace k7700
