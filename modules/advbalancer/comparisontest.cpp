/*
 * Compares the balancer's weights and residuals with those of a reference that is reached through
 * text boxes, and keeps running statistics of the differences. A case goes through in a fixed
 * order: its inputs are typed one by one, then the evaluation reads the result boxes, updates the
 * counters, files the case among the worst, rewrites the report and clears the case. The
 * file-backed reference answers only after a case has been served and its inputs have been typed
 * back, so fetching the next case comes before typing.
 */
#include "modules/advbalancer/comparisontest.h"

#include "core/fs/filesystem.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace k7700
{

namespace
{

std::complex<double> complex_of(double magnitude, double angleDeg)
{
    return AdvPolarValue(magnitude, angleDeg).ToComplex();
}

} // namespace

ComparisonTest::ComparisonTest(int32_t points, int32_t planes, std::unique_ptr<ComparisonBoxes> boxes,
                               std::wstring reportFolder)
    : points_(points), planes_(planes), boxes_(std::move(boxes)), reportFolder_(std::move(reportFolder))
{
}

void ComparisonTest::TypeInput(const std::wstring& text)
{
    // Input beyond the last box is dropped, so it reaches neither the reference nor the recorded
    // case.
    if (!boxes_ || inputIndex_ >= boxes_->InputCount())
        return;
    const std::string narrow = sys::wide_to_utf8(text);
    // The same text is kept for the report, so a listed case can be typed in again exactly as it
    // was.
    current_.inputs.push_back(narrow);
    boxes_->SetInput(inputIndex_, narrow);
    ++inputIndex_;
}

void ComparisonTest::ResetCase()
{
    // The next text goes to box 0 again; the position here is the only link between a value and
    // its box.
    inputIndex_ = 0;
    current_ = ComparisonCase();
}

double ComparisonTest::ReadBox(const std::string& text) const
{
    // At most 31 characters are read, with a decimal comma accepted as a point: "12,5" gives 12.5.
    // Text that does not begin with a number gives 0.
    std::string t = text.substr(0, 31);
    std::replace(t.begin(), t.end(), ',', '.');
    std::istringstream in(t);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value))
        return 0.0;
    return value;
}

void ComparisonTest::Evaluate(const AdvBalancerProject::Polars& weights,
                              const AdvBalancerProject::Polars& residuals)
{
    // Each weight takes two boxes, mass and angle, so 2 planes need 4. On any other count the case
    // is discarded uncounted.
    if (!weights.empty() && boxes_ && boxes_->WeightCount() == 2 * weights.size()) {
        ++tested_;
        ComparisonCase& c = current_;
        std::vector<std::complex<double>> other, own;
        double largest = 0.0;
        size_t box = 0;
        for (const AdvPolarValue& w : weights) {
            const double mass = ReadBox(boxes_->WeightText(box++));
            const double angle = ReadBox(boxes_->WeightText(box++));
            other.push_back(complex_of(mass, angle));
            own.push_back(complex_of(w.magnitude, w.angle));
            // The reference's heaviest weight is the common scale for error2 below.
            largest = std::max(largest, std::abs(other.back()));
            c.otherWeights.push_back(mass);
            c.otherWeights.push_back(angle);
            c.ownWeights.push_back(w.magnitude);
            c.ownWeights.push_back(w.angle);
        }
        for (size_t i = 0; i < weights.size(); ++i) {
            // The distance between the two weights as vectors, so mass and angle errors are judged
            // together. error1 relates it to the same plane's reference weight, error2 to the
            // heaviest one: 11 against 10 at the same angle, with a heaviest weight of 20, gives
            // 10 % and 5 %. A small weight can thus have a large error1 and a small error2.
            const double d = std::abs(own[i] - other[i]);
            const double e1 = d / std::abs(other[i]) * 100.0;
            const double e2 = d / largest * 100.0;
            c.error1.push_back(e1);
            c.error2.push_back(e2);
            c.largestError1 = std::max(c.largestError1, e1);
            c.largestError2 = std::max(c.largestError2, e2);
        }
        c.ownResiduals = residuals;
        double e = 0.0;
        double r = 0.0;
        for (size_t j = 0; j < residuals.size(); ++j) {
            // A point without a box in the reference counts as 0. Only the largest value of each
            // side enters the residual error, and the two may come from different points: own 2.2
            // against 2.0 gives +10 %, and a negative result means the own solution leaves less
            // vibration.
            const double value = j < boxes_->ResidualCount() ? ReadBox(boxes_->ResidualText(j)) : 0.0;
            c.otherResiduals.emplace_back(value, 0.0);
            e = std::max(e, value);
            r = std::max(r, residuals[j].magnitude);
        }
        // Without residuals on either side (a square system) there is
        // nothing to compare: no error rather than 0 / 0.
        c.residualError = e > 0.0 ? (r - e) / e * 100.0 : (r > 0.0 ? 100.0 : 0.0);

        const double bands1[3] = {1.0, 5.0, 10.0};
        // The bands are cumulative and strict: a largest error of 7 % raises the >1 and >5
        // counters but not >10.
        for (int k = 0; k < 3; ++k) {
            error1_[k] += c.largestError1 > bands1[k];
            error2_[k] += c.largestError2 > bands1[k];
        }
        const double bands[4] = {0.0, 5.0, 10.0, 25.0};
        // Slots 0 to 3 count positive errors and 4 to 7 negative ones. An error of -10 raises
        // slots 4, 5 and 6, and an exact 0 raises slot 4 alone.
        for (int k = 0; k < 4; ++k) {
            residual_[k] += c.residualError > bands[k];
            residual_[4 + k] += c.residualError <= -bands[k];
        }
        // Saved before the reset at the end clears current_, which c refers to.
        last_ = c;
        KeepWorst(c);
        WriteReport();
    }
    ResetCase();
}

void ComparisonTest::KeepWorst(const ComparisonCase& c)
{
    // The list stays sorted from the largest signed residual error down, so the cases where the
    // own solution does worst against the reference come first. A new case goes in front of equal
    // ones, and in a full list it then pushes out the last entry. If all 100 entries are larger,
    // it is not kept.
    auto it = worst_.begin();
    while (it != worst_.end() && it->residualError > c.residualError)
        ++it;
    if (it == worst_.end() && worst_.size() >= kWorstCases)
        return;
    worst_.insert(it, c);
    if (worst_.size() > kWorstCases)
        worst_.resize(kWorstCases);
}

std::wstring ComparisonTest::ReportPath() const
{
    // Points come before planes in the name: 4 points and 2 planes give "vtools_4x2.txt".
    return join_path(reportFolder_, sys::wformat(L"vtools_%dx%d.txt", points_, planes_));
}

void ComparisonTest::WriteReport() const
{
    if (!ensure_dir(reportFolder_))
        throw std::runtime_error("the comparison report folder cannot be created");
    // The whole file is rewritten after every counted case, so it holds the current totals even if
    // the test is broken off. The classic locale keeps the decimal point whatever the system's
    // settings are.
    std::ofstream out(sys::wide_to_utf8(ReportPath()), std::ios::binary | std::ios::trunc);
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2);
    auto counters = [&](const char* const labels[4], const int32_t* values) {
        out << "tested: " << tested_;
        for (int k = 0; k < 4; ++k)
            out << labels[k] << std::setw(4) << values[k];
        out << "\n";
    };
    const char* const above[4] = {", residual error >0%: ", ", residual error >+5%: ",
                                  ", residual error >+10%: ", ", residual error >+25%: "};
    const char* const below[4] = {", residual error <0%: ", ", residual error <-5%: ",
                                  ", residual error <-10%: ", ", residual error <-25%: "};
    // The same layout prints both halves of the residual counters; the negative bands start at
    // slot 4.
    counters(above, residual_);
    counters(below, residual_ + 4);
    auto errors = [&](const char* name, const int32_t* values) {
        out << "tested: " << tested_;
        const char* bands[3] = {" >1%: ", " >5%: ", " >10%: "};
        for (int k = 0; k < 3; ++k)
            out << ", " << name << bands[k] << std::setw(4) << values[k];
        out << "\n";
    };
    errors("error1", error1_);
    errors("error2", error2_);
    auto values = [&](const std::vector<double>& list) {
        for (double v : list)
            out << std::setw(6) << v << ", ";
    };
    for (const ComparisonCase& c : worst_) {
        out << "\n";
        out << "residual error [%]: " << std::setw(6) << c.residualError << "\n";
        out << "input: ";
        for (const std::string& text : c.inputs)
            out << text << ", ";
        out << "\n";
        // The first output line holds the own weights as mass and angle pairs followed by the
        // residual amplitudes; the second holds the reference's in the same order, so the columns
        // can be compared.
        out << "outputBrenk:  ";
        values(c.ownWeights);
        for (const AdvPolarValue& r : c.ownResiduals)
            out << std::setw(6) << r.magnitude << ", ";
        out << "\n";
        out << "outputVtool:  ";
        values(c.otherWeights);
        for (const AdvPolarValue& r : c.otherResiduals)
            out << std::setw(6) << r.magnitude << ", ";
        out << "\n";
        out << "errorPercent1: ";
        values(c.error1);
        out << "\n";
        out << "errorPercent2: ";
        values(c.error2);
        out << "\n";
    }
}

// ----------------------------------------------------------- the fixture

std::unique_ptr<FixtureComparisonBoxes> FixtureComparisonBoxes::Load(const std::wstring& path, int32_t points,
                                                                     int32_t planes)
{
    std::ifstream in(sys::wide_to_utf8(path));
    if (!in)
        return nullptr;
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        row.imbue(std::locale::classic());
        int32_t p = 0, m = 0;
        // Lines that do not start with two counts from 1 to 8 are skipped, which also bounds the
        // sizes computed from them.
        if (!(row >> p >> m) || p <= 0 || m <= 0 || p > 8 || m > 8)
            continue;
        Case c;
        // Every run has an amplitude and a phase per point, and each trial run adds a mass and an
        // angle. With P = 2 and M = 3 that is 3 * 6 + 4 = 22 values.
        const size_t inputs = static_cast<size_t>((p + 1) * 2 * m + 2 * p);
        auto read = [&](std::vector<double>& into, size_t count) {
            into.resize(count);
            for (double& v : into)
                if (!(row >> v))
                    return false;
            return true;
        };
        // The order of the reads is the order of the columns, and a line that runs out of numbers
        // is dropped whole.
        if (!read(c.inputs, inputs) || !read(c.weights, static_cast<size_t>(2 * p)) ||
            !read(c.residuals, static_cast<size_t>(m)))
            continue;
        if (p == planes && m == points)
            cases.push_back(std::move(c));
    }
    if (cases.empty())
        return nullptr;
    return std::make_unique<FixtureComparisonBoxes>(std::move(cases));
}

size_t FixtureComparisonBoxes::InputCount() const
{
    // Load keeps cases of one size only, so the first one speaks for all; the weight and residual
    // counts rely on the same rule.
    return cases_.empty() ? 0 : cases_.front().inputs.size();
}

void FixtureComparisonBoxes::SetInput(size_t index, const std::string& text)
{
    // Boxes may be filled in any order; skipped ones hold empty text, which does not parse and so
    // prevents a match.
    if (typed_.size() <= index)
        typed_.resize(index + 1);
    typed_[index] = text;
}

// Before the first NextCase no case is served and nothing matches; a partly typed case fails on
// its count. The tolerance absorbs rounding in the typed text: it is 1e-9 for values up to 1 and
// grows with the value beyond that, to 1e-6 at 1000.
bool FixtureComparisonBoxes::TypedMatches() const
{
    const Case* c = Served();
    if (c == nullptr || typed_.size() != c->inputs.size())
        return false;
    for (size_t i = 0; i < typed_.size(); ++i) {
        std::istringstream in(typed_[i]);
        in.imbue(std::locale::classic());
        double v = 0.0;
        if (!(in >> v) || std::abs(v - c->inputs[i]) > 1e-9 * std::max(1.0, std::abs(v)))
            return false;
    }
    return true;
}

size_t FixtureComparisonBoxes::WeightCount() const
{
    return cases_.empty() ? 0 : cases_.front().weights.size();
}

namespace
{

std::string number_text(double v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // 17 significant digits bring a double back unchanged when the text is read, and the result
    // still fits the 31 characters that ReadBox looks at.
    out << std::setprecision(17) << v;
    return out.str();
}

} // namespace

std::string FixtureComparisonBoxes::WeightText(size_t index)
{
    const Case* c = Served();
    // Result text appears only for a full match, so stored weights are not compared with a
    // solution of other inputs.
    if (c == nullptr || index >= c->weights.size() || !TypedMatches())
        return std::string();
    return number_text(c->weights[index]);
}

size_t FixtureComparisonBoxes::ResidualCount() const
{
    return cases_.empty() ? 0 : cases_.front().residuals.size();
}

std::string FixtureComparisonBoxes::ResidualText(size_t index)
{
    const Case* c = Served();
    if (c == nullptr || index >= c->residuals.size() || !TypedMatches())
        return std::string();
    return number_text(c->residuals[index]);
}

bool FixtureComparisonBoxes::NextCase(std::vector<double>& values)
{
    if (cases_.empty())
        return false;
    // Cases are handed out in file order and start over after the last: three cases give 0, 1, 2,
    // 0. The typed text is cleared with each new case, while ComparisonTest's own box position is
    // reset separately by ResetCase.
    served_ = next_;
    next_ = (next_ + 1) % cases_.size();
    typed_.clear();
    values = cases_[served_].inputs;
    return true;
}

std::unique_ptr<ComparisonBoxes> LoadComparisonReference(const std::wstring& folder, int32_t points,
                                                         int32_t planes)
{
    // The size is in the file name and is also checked line by line in Load, so lines of another
    // size in this file are ignored.
    const std::wstring path = join_path(folder, sys::wformat(L"reference_%dx%d.txt", points, planes));
    return FixtureComparisonBoxes::Load(path, points, planes);
}

} // namespace k7700
