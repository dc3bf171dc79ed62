/*
 * Finds local maxima in an array of spectrum lines and places each between the lines by
 * interpolation. The searches slide a window over the array, test its shape and energy through
 * PeakCandidate, and turn the middle line plus an offset into an abscissa through the
 * AbscissaForPeak object. Candidates and finders point into the caller's array without copying it,
 * so it must outlive them and stay unchanged once a candidate has cached its results. PeakList
 * runs the index search over a whole spectrum and sorts the hits by energy.
 */
#include "dsp/peakfinder.h"

#include "platform/sys/wformat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace SignalAnalysis
{
namespace
{

// Position of the interpolated peak relative to the middle line c, from its
// neighbours L and R.
double offset_from_middle(double L, double c, double R, unsigned mode)
{
    // Mode 0 with L = 0.5, c = 1, R = 0.8 takes the pair (1, 0.8): (1.6 - 1) / 1.8 = 0.33 towards
    // R. Mirrored, the pair (0.8, 1) starts one line lower: -1 + 1.2 / 1.8 = -0.33.
    if (mode == 0 || mode == 1) {
        // The larger neighbouring pair (A, B), based at its first line.
        const bool left = L > R;
        const double A = left ? L : c;
        const double B = left ? c : R;
        const double base = left ? -1.0 : 0.0;
        const double delta = mode == 0 ? (2 * B - A) / (B + A) : B / (B + A);
        return base + delta;
    }
    // Vertex of the parabola: L = 1, c = 3, R = 2 gives -0.5 / -3 = 0.17, towards the larger
    // neighbour.
    return 0.5 * (L - R) / (L - 2 * c + R);
}

} // namespace

// ------------------------------------------------------------ PeakCandidate

PeakCandidate::PeakCandidate(const double* window, int start, int width, double f1, double f2)
    : window_(window), start_(start), width_(width), f1_(f1), f2_(f2)
{
}

bool PeakCandidate::IsPeak() const
{
    if (peakState_ >= 0)
        return peakState_ == 1;
    bool peak = window_ != nullptr && width_ > 0;
    if (peak) {
        const int m = width_ / 2;
        const double* v = window_;
        // Both flanks are walked inwards to the middle. Width 5 has m = 2 and checks v0 <= v1 <=
        // v2, then v4 <= v3 <= v2. A NaN beside another line fails its comparison, so such a
        // window is no peak.
        for (int i = 0; i < m && peak; ++i)
            peak = v[i] <= v[i + 1];
        for (int i = width_ - 1; i > m && peak; --i)
            peak = v[i] <= v[i - 1];
    }
    peakState_ = peak ? 1 : 0;
    return peak;
}

double PeakCandidate::Energy() const
{
    // NaN marks an energy not computed yet; a window that is no peak caches 0.
    if (std::isnan(energy_)) {
        double e = 0.0;
        if (IsPeak()) {
            for (int i = 0; i < width_; ++i)
                e += window_[i] * window_[i];
        }
        energy_ = e;
    }
    return energy_;
}

std::wstring PeakCandidate::Describe() const
{
    // The frequency is printed as cached and not computed here, so a peak that has not been
    // through PeakFinder::Frequency shows NaN. The energy is computed on demand.
    if (!IsPeak())
        return sys::wformat(L"f1: %6.4g, f2: %6.4g, f: -, E: -", f1_, f2_);
    return sys::wformat(L"f1: %6.4g, f2: %6.4g, f: %6.4g, E: %6.4g", f1_, f2_, frequency_, Energy());
}

bool operator<(const PeakCandidate& a, const PeakCandidate& b)
{
    return a.Energy() < b.Energy();
}

// --------------------------------------------------------------- PeakFinder

PeakFinder::PeakFinder(const double* values, int count, std::shared_ptr<const AbscissaForPeak> abscissa,
                       unsigned mode)
    : values_(values), count_(count), abscissa_(std::move(abscissa)), mode_(mode)
{
}

double PeakFinder::Frequency(const PeakCandidate& candidate, const AbscissaForPeak& abscissa, unsigned mode)
{
    if (!candidate.window_ || candidate.width_ <= 0)
        return 0.0;
    const int w = candidate.width_;
    const int m = w / 2;
    const double* v = candidate.window_;
    const double c = v[m];
    // Neighbours are taken from the candidate's window only: a window of one or two lines uses 0
    // for a missing one, even where the spectrum goes on.
    const double L = w >= 2 ? v[m - 1] : 0.0;
    const double R = m + 1 < w ? v[m + 1] : 0.0;
    return abscissa.AbscissaAt(candidate.start_ + m + offset_from_middle(L, c, R, mode));
}

double PeakFinder::Frequency(const PeakCandidate& candidate) const
{
    if (!candidate.window_)
        return 0.0;
    // The first finder to ask fixes the result: a later call returns the cached value even if that
    // finder has another mode or abscissa.
    if (std::isnan(candidate.frequency_))
        candidate.frequency_ = Frequency(candidate, *abscissa_, mode_);
    return candidate.frequency_;
}

void PeakFinder::CandidateRange(int width, int count, int from, int to, int& first, int& last)
{
    const int lastIndex = count - 1;
    // A negative or too large end means the last line. It is cut before width / 2 is added, so
    // INT_MAX cannot overflow the sum.
    if (to > lastIndex || to < 0)
        to = lastIndex;
    // Width 5 with from 10 and to 20 gives starts 8 to 18, hence middles 10 to 20. Near the ends
    // the windows stay inside the array, and a width above the count gives last < first, an empty
    // loop for the callers.
    first = std::max(0, from - width / 2);
    last = std::min(lastIndex, to + width / 2) - width + 1;
}

std::vector<PeakCandidate> PeakFinder::FindPeaks(int width, double threshold, int from, int to) const
{
    std::vector<PeakCandidate> found;
    if (!values_ || width <= 0)
        return found;
    const double f1 = abscissa_->AbscissaAtIndex(from);
    const double f2 = abscissa_->AbscissaAtIndex(to);
    int first, last;
    CandidateRange(width, count_, from, to, first, last);
    for (int start = first; start <= last; ++start) {
        PeakCandidate c(values_ + start, start, width, f1, f2);
        if (c.IsPeak() && c.Energy() > threshold)
            found.push_back(c);
    }
    return found;
}

void PeakFinder::ClampToRange(double& x1, double& x2) const
{
    // std::clamp needs xf <= xl, so the abscissas must not descend, and there must be at least one
    // line; the callers here check the count first.
    const double xf = abscissa_->AbscissaAtIndex(0);
    const double xl = abscissa_->AbscissaAtIndex(count_ - 1);
    x1 = std::clamp(x1, xf, xl);
    x2 = std::clamp(x2, xf, xl);
}

namespace
{

// A fractional index to an int, limited to the int range (NaN gives INT_MIN).
int to_index(double v)
{
    // Written as a negation so that NaN takes this branch too; casting NaN or an out-of-range
    // double to int is undefined.
    if (!(v >= double(INT_MIN)))
        return INT_MIN;
    if (v > double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

} // namespace

double PeakFinder::PeakInBand(double xlo, double xhi, double threshold) const
{
    if (!values_ || count_ <= 0)
        return 0.0;
    ClampToRange(xlo, xhi);
    const int ilo = to_index(std::ceil(abscissa_->IndexOf(xlo)));
    const int ihi = to_index(std::floor(abscissa_->IndexOf(xhi)));
    if (ilo < 0 || ihi >= count_ || ilo > ihi)
        return 0.0;
    const int top = static_cast<int>(std::max_element(values_ + ilo, values_ + ihi + 1) - values_);
    if (top == 0 || top == count_ - 1)
        return 0.0;
    // The neighbours may lie outside the band. A band that cuts the flank of a higher peak has its
    // largest line at the edge, and IsPeak rejects it there.
    PeakCandidate c(values_ + top - 1, top - 1, 3, xlo, xhi);
    if (!c.IsPeak() || !(threshold < c.Energy()))
        return 0.0;
    const double f = Frequency(c);
    // Interpolation can move the peak past the band edge even though its line lies inside.
    return f >= xlo && f <= xhi ? f : 0.0;
}

PeakCandidate PeakFinder::StrongestPeak(int width, double threshold, double xlo, double xhi) const
{
    PeakCandidate best(nullptr, -1, 0, xlo, xhi);
    if (!values_ || count_ <= 0 || width <= 0)
        return best;
    ClampToRange(xlo, xhi);
    // Built again after clamping so that an empty result carries the band really searched.
    best = PeakCandidate(nullptr, -1, 0, xlo, xhi);
    const int u = to_index(std::floor(abscissa_->IndexOf(xlo)));
    int t = to_index(std::ceil(abscissa_->IndexOf(xhi)));
    if (t > count_ - 1 || t < 0)
        t = count_ - 1;
    const int first = std::max(0, u - width / 2);
    const int last = std::min(count_ - 1, t + width / 2) - width + 1;
    for (int start = first; start <= last; ++start) {
        PeakCandidate c(values_ + start, start, width, xlo, xhi);
        // The empty candidate has energy 0, so the first accepted peak must exceed 0 even with a
        // negative threshold.
        if (!c.IsPeak() || !(c.Energy() > best.Energy()) || !(c.Energy() > threshold))
            continue;
        const double f = Frequency(c);
        if (f >= xlo && f <= xhi)
            best = c; // strictly stronger only: of equal ones the lowest stays
    }
    return best;
}

PeakCandidate PeakFinder::StrongestPeakAround(int width, double threshold, double xc, double xh) const
{
    return StrongestPeak(width, threshold, xc - xh, xc + xh);
}

// ------------------------------------------------------------- free helpers

double interpolate_peak(const double* values, int count, int index, unsigned mode)
{
    if (!values || index < 0 || index >= count)
        return 0.0;
    const double c = values[index];
    const double L = index >= 1 ? values[index - 1] : 0.0;
    const double R = index + 1 < count ? values[index + 1] : 0.0;
    return index + offset_from_middle(L, c, R, mode);
}

std::wstring describe_peaks(const std::vector<PeakCandidate>& peaks)
{
    std::wstring text;
    for (size_t i = 0; i < peaks.size(); ++i)
        text += sys::wformat(L"%d. %s ", int(i + 1), peaks[i].Describe().c_str());
    return text;
}

// ----------------------------------------------------------------- PeakList

PeakList::PeakList(const double* values, int count, double dx, int width, int mode)
    : values_(values), count_(count), dx_(dx), width_(width), mode_(mode)
{
}

void PeakList::Frequencies(std::vector<double>& out) const
{
    if (!values_ || count_ <= 0)
        return;
    double total = 0.0;
    for (int i = 0; i < count_; ++i)
        total += values_[i] * values_[i];
    // A negative mode becomes a large unsigned number and so selects the parabola.
    const PeakFinder finder(values_, count_, std::make_shared<AbscissaForPeakByParams>(0.0, dx_),
                            static_cast<unsigned>(mode_));
    std::vector<PeakCandidate> peaks = finder.FindPeaks(width_, 0.05 * total, 0, INT_MAX);
    std::vector<std::pair<double, double>> found; // (frequency, energy)
    found.reserve(peaks.size());
    for (const PeakCandidate& c : peaks)
        found.emplace_back(finder.Frequency(c), c.Energy());
    // Stable, so peaks of equal energy keep their ascending order from FindPeaks.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& f : found)
        out.push_back(f.first);
}

} // namespace SignalAnalysis
