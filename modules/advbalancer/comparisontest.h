#pragma once
// Checks the advanced balancer's computation against an independent
// reference solver. The window types every input of a generated case both
// into its own project and, as text, into the reference's input boxes; when
// its own computation has finished it hands its correction weights and
// residual vibrations over, the test reads the reference's result boxes,
// compares, keeps error counters and the worst cases, and rewrites the text
// report "vtools_<points>x<planes>.txt" in its report folder.
//
// The reference is reached only through its boxes of text (ComparisonBoxes).
// FixtureComparisonBoxes serves the least-squares solutions of a case file
// computed offline (tools/advbalancer_reference.py).

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/advbalancer/advproject.h"

namespace k7700
{

// The reference's text boxes: inputs in typing order; weights two per plane
// (mass, angle); residuals one per point.
class ComparisonBoxes
{
  public:
    virtual ~ComparisonBoxes() = default;
    virtual size_t InputCount() const = 0;
    virtual void SetInput(size_t index, const std::string& text) = 0;
    virtual size_t WeightCount() const = 0;
    virtual std::string WeightText(size_t index) = 0;
    virtual size_t ResidualCount() const = 0;
    virtual std::string ResidualText(size_t index) = 0;
    // The values of the next case to type, in typing order: for each run
    // the amplitude and phase of every point, after a trial run's points its
    // trial mass and angle. False when the reference does not choose cases
    // (the caller generates them).
    virtual bool NextCase(std::vector<double>& values) = 0;
};

struct ComparisonCase {
    std::vector<std::string> inputs;
    std::vector<double> otherWeights; // mass, angle, mass, angle ...
    std::vector<double> ownWeights;
    std::vector<AdvPolarValue> otherResiduals; // phase 0
    std::vector<AdvPolarValue> ownResiduals;
    std::vector<double> error1;
    std::vector<double> error2;
    double largestError1 = 0.0;
    double largestError2 = 0.0;
    double residualError = 0.0;
};

class ComparisonTest
{
  public:
    static constexpr size_t kWorstCases = 100;

    // `boxes` null: no reference, nothing is compared. `reportFolder`: where
    // the report goes (created when missing).
    ComparisonTest(int32_t points, int32_t planes, std::unique_ptr<ComparisonBoxes> boxes,
                   std::wstring reportFolder);

    void TypeInput(const std::wstring& text);
    void ResetCase();
    // Compares and counts when the reference has a box for every weight;
    // in every case the current case starts afresh. Throws when the report
    // folder cannot be created (the case is then kept).
    void Evaluate(const AdvBalancerProject::Polars& weights, const AdvBalancerProject::Polars& residuals);

    bool NextCase(std::vector<double>& values) { return boxes_ && boxes_->NextCase(values); }
    int32_t Tested() const { return tested_; }
    const int32_t* Error1Counters() const { return error1_; }
    const int32_t* Error2Counters() const { return error2_; }
    // > 0, > 5, > 10, > 25, <= 0, <= -5, <= -10, <= -25.
    const int32_t* ResidualCounters() const { return residual_; }
    const std::vector<ComparisonCase>& WorstCases() const { return worst_; }
    // The case that the last counted evaluation compared.
    const ComparisonCase& LastEvaluated() const { return last_; }
    std::wstring ReportPath() const;

  private:
    double ReadBox(const std::string& text) const;
    void KeepWorst(const ComparisonCase& c);
    void WriteReport() const;

    int32_t points_;
    int32_t planes_;
    std::unique_ptr<ComparisonBoxes> boxes_;
    std::wstring reportFolder_;
    uint32_t inputIndex_ = 0;
    std::vector<ComparisonCase> worst_;
    ComparisonCase current_;
    ComparisonCase last_;
    int32_t tested_ = 0;
    int32_t error1_[3] = {};
    int32_t error2_[3] = {};
    int32_t residual_[8] = {};
};

// The reference from a case file, one case per line of numbers: planes P,
// points M, the (P + 1) * 2M + 2P inputs in typing order, the 2P weights
// (mass, angle in [0, 360)) and the M residual amplitudes of the
// least-squares solution. Only cases of the given size are served, one
// after the other; the result boxes answer only when what was typed is the
// served case (otherwise they stay empty and read as 0).
class FixtureComparisonBoxes : public ComparisonBoxes
{
  public:
    struct Case {
        std::vector<double> inputs, weights, residuals;
    };
    // Null when the file cannot be read or holds no case of this size.
    static std::unique_ptr<FixtureComparisonBoxes> Load(const std::wstring& path, int32_t points,
                                                        int32_t planes);
    explicit FixtureComparisonBoxes(std::vector<Case> cases) : cases_(std::move(cases)) {}

    size_t InputCount() const override;
    void SetInput(size_t index, const std::string& text) override;
    size_t WeightCount() const override;
    std::string WeightText(size_t index) override;
    size_t ResidualCount() const override;
    std::string ResidualText(size_t index) override;
    bool NextCase(std::vector<double>& values) override;
    size_t CaseCount() const { return cases_.size(); }

  private:
    bool TypedMatches() const;
    const Case* Served() const { return served_ < cases_.size() ? &cases_[served_] : nullptr; }

    std::vector<Case> cases_;
    size_t next_ = 0;
    size_t served_ = static_cast<size_t>(-1);
    std::vector<std::string> typed_;
};

// Reads the case file of `points` x `planes` cases from the work folder
// "vtools" ("reference_<points>x<planes>.txt"); null when there is none.
std::unique_ptr<ComparisonBoxes> LoadComparisonReference(const std::wstring& folder, int32_t points,
                                                         int32_t planes);

} // namespace k7700
