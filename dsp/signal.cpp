/*
 * Answers questions about a borrowed value array: abscissas become line indexes through IndexOf,
 * and most index ranges pass ClampRange before the array is read. Single values go through
 * CheckIndex instead, which refuses an index rather than cutting it. The double overloads only
 * convert and hand on to the int ones, so the argument type decides whether a number means an
 * abscissa or a line. Range failures travel as std::out_of_range; some methods let them pass,
 * others turn them into 0 or false. The signal itself is never written; the mirror methods change
 * only the markers they are given.
 */
#include "dsp/signal.h"

#include "core/base/markers.h"
#include "dsp/bands.h"
#include "dsp/peakfinder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace SignalAnalysis
{

// Keeps the two pointers and copies nothing, so the array and the record must outlive this object,
// and a later change to either shows in the next call.
Signal::Signal(const double* values, const AbscissaRecord* abscissa, double divisor)
    : values_(values), abscissa_(abscissa), divisor_(divisor)
{
}

int Signal::IndexOf(double x) const
{
    return index_of(x, abscissa_->x0, abscissa_->dx);
}

double Signal::AbscissaAt(int i) const
{
    return i * abscissa_->dx + abscissa_->x0;
}

// A record whose valid range reaches past its value count is read only up to
// the count, so a stale record can never make a read leave the array.
int Signal::MinIndex() const
{
    return std::max(abscissa_->minIndex, 0);
}

int Signal::MaxIndex() const
{
    return std::min(abscissa_->maxIndex, abscissa_->count - 1);
}

void Signal::CheckIndex(int i) const
{
    // Tested first because a count of 0 makes MaxIndex negative, and the index tests would then
    // report the wrong reason.
    if (abscissa_->count <= 0 || !values_)
        throw std::out_of_range("Signal: zero length");
    if (i < MinIndex())
        throw std::out_of_range("Signal: index is less than min");
    if (i > MaxIndex())
        throw std::out_of_range("Signal: index is greater than max");
}

double Signal::ValueAt(double x) const
{
    return ValueAtIndex(IndexOf(x));
}

double Signal::ValueAtIndex(int i) const
{
    CheckIndex(i);
    return values_[i];
}

void Signal::ClampRange(int& lo, int& hi) const
{
    const int mn = MinIndex(), mx = MaxIndex();
    if (lo < mn)
        lo = mn;
    if (hi > mx)
        hi = mx;
    if (abscissa_->count <= 0 || !values_)
        throw std::out_of_range("Signal: zero length");
    if (lo > mx) {
        lo = mx;
        throw std::out_of_range("Signal: index is greater than max");
    }
    if (hi < mn) {
        hi = mn;
        throw std::out_of_range("Signal: index is less than min");
    }
    if (lo > hi) {
        lo = hi;
        throw std::out_of_range("Signal: lower index is greater than upper");
    }
}

// Checks nothing itself: lo and hi must come out of ClampRange.
double Signal::SumSquares(int lo, int hi) const
{
    double e = 0.0;
    for (int i = lo; i <= hi; ++i)
        e += values_[i] * values_[i];
    return e;
}

double Signal::Energy(int ilo, int ihi) const
{
    ClampRange(ilo, ihi);
    return SumSquares(ilo, ihi) / divisor_;
}

// Both ends round to the nearest line, and that line counts whole.
double Signal::Energy(double xlo, double xhi) const
{
    return Energy(IndexOf(xlo), IndexOf(xhi));
}

double Signal::EnergyAround(double xc, double xh) const
{
    return Energy(xc - xh, xc + xh);
}

double Signal::EnergyAtBin(double x, int n) const
{
    const int k = IndexOf(x);
    return Energy(k - n, k + n);
}

double Signal::EnergyAtBinOrZero(double x, int n) const
{
    try {
        return EnergyAtBin(x, n);
    } catch (const std::out_of_range&) {
        return 0.0;
    }
}

double Signal::EnergyBetweenClamped(double xlo, double xhi) const
{
    // Cuts in abscissas by the record's own limits; Energy still cuts the indexes to the array. A
    // band wholly above the data, say 150 … 200 with the last line at 100, becomes 150 … 100 and
    // ends in the catch as 0.
    xhi = std::min(xhi, abscissa_->maxIndex * abscissa_->dx + abscissa_->x0);
    xlo = std::max(xlo, abscissa_->minIndex * abscissa_->dx + abscissa_->x0);
    try {
        return Energy(xlo, xhi);
    } catch (const std::out_of_range&) {
        return 0.0;
    }
}

double Signal::TotalEnergy() const
{
    try {
        return Energy(abscissa_->minIndex, abscissa_->maxIndex);
    } catch (const std::out_of_range&) {
        return 0.0;
    }
}

double Signal::Rms() const
{
    return std::sqrt(TotalEnergy());
}

void Signal::HarmonicValues(double f0, double out[7], int n) const
{
    const double total = TotalEnergy();
    const double e1 = EnergyAtBinOrZero(f0, 1);
    const double e2 = EnergyAtBinOrZero(2 * f0, 1);
    const double e3 = EnergyAtBinOrZero(3 * f0, 1);
    // Harmonics 2 and 3 are already in the sum, so the loop starts at 4.
    double s = e2 + e3;
    for (int k = 4; k <= n; ++k) {
        try {
            s += EnergyAtBin(k * f0, 1);
        } catch (const std::out_of_range&) {
            break; // the first band beyond the data ends the harmonics
        }
    }
    const double h = e1 + s;
    double rest = total - h;
    // Bands of neighbouring harmonics overlap when f0 spans fewer than three lines, and shared
    // lines then count twice, so h can exceed the total. The negated test also turns NaN into 0
    // before the root is taken.
    if (!(rest > 0.0))
        rest = 0.0;
    out[0] = std::sqrt(total);
    out[1] = std::sqrt(e1);
    out[2] = std::sqrt(e2);
    out[3] = std::sqrt(e3);
    out[4] = std::sqrt(h);
    out[5] = std::sqrt(s);
    out[6] = std::sqrt(rest);
}

double Signal::HarmonicRatio(double f0, int n) const
{
    // Stands outside the try, so a missing 1× band reaches the caller, whereas a missing higher
    // harmonic only ends the sum.
    const double e1 = EnergyAtBin(f0, 1);
    double s = 0.0;
    for (int k = 2; k <= n; ++k) {
        try {
            s += EnergyAtBin(k * f0, 1);
        } catch (const std::out_of_range&) {
            break;
        }
    }
    return std::sqrt(s) / std::sqrt(e1);
}

bool Signal::HasDrop(int ilo, int ihi, double ratio) const
{
    // ClampRange rejects an inverted range, so a downward walk is put in order for the cut and
    // turned back afterwards.
    int a = std::min(ilo, ihi), b = std::max(ilo, ihi);
    try {
        ClampRange(a, b);
    } catch (const std::out_of_range&) {
        return false;
    }
    // The walk keeps its direction.
    if (ilo <= ihi) {
        ilo = a;
        ihi = b;
    } else {
        ilo = b;
        ihi = a;
    }
    if (ilo == ihi)
        return false;
    // The reference is the start after the cut, so a start outside the data uses the nearest valid
    // line. With c = 10 and ratio = 2, a value of 4 gives 2.5 and ends the walk with true.
    const double c = values_[ilo];
    const int step = ilo < ihi ? 1 : -1;
    for (int i = ilo; i != ihi; i += step) {
        if (c / values_[i] > ratio)
            return true;
    }
    return false;
}

bool Signal::HasDrop(double xa, double xb, double ratio) const
{
    return HasDrop(IndexOf(xa), IndexOf(xb), ratio);
}

double Signal::Max(int ilo, int ihi) const
{
    ClampRange(ilo, ihi);
    return *std::max_element(values_ + ilo, values_ + ihi + 1);
}

double Signal::Max(double xlo, double xhi) const
{
    return Max(IndexOf(xlo), IndexOf(xhi));
}

double Signal::Max() const
{
    if (!values_ || abscissa_->count <= 0)
        return 0.0;
    return *std::max_element(values_, values_ + abscissa_->count);
}

double Signal::Quantile(int num, int den, int ilo, int ihi) const
{
    ClampRange(ilo, ihi);
    // The product is formed in 64 bits so that m * num cannot overflow an int. For m = 10 and 1/2,
    // k = 5; for num = den, k would be m and is cut to the last element.
    const int m = ihi - ilo + 1;
    // A zero denominator would divide by zero: it takes the top value.
    int k = den > 0 ? static_cast<int>(static_cast<long long>(m) * num / den) : m - 1;
    k = std::min(k, m - 1);
    return kth_smallest(values_ + ilo, m, k);
}

double Signal::Quantile(int num, int den, double xlo, double xhi) const
{
    return Quantile(num, den, IndexOf(xlo), IndexOf(xhi));
}

double Signal::PeakFrequency(double xc, double xh, int width, unsigned mode) const
{
    const PeakFinder finder(values_, abscissa_->count,
                            std::make_shared<AbscissaForPeakByParams>(0.0, abscissa_->dx), mode);
    const PeakCandidate peak = finder.StrongestPeakAround(width, 0.0, xc, xh);
    // This runtime_error is not a std::out_of_range, so handlers for range failures do not catch
    // it.
    if (!peak.IsPeak())
        throw std::runtime_error("not a peak");
    return finder.Frequency(peak);
}

void Signal::MirrorPair(k7700::Marker& a, k7700::Marker& b) const
{
    // Only the pointers are swapped, so both markers stay in their places in the list.
    k7700::Marker* lo = &a;
    k7700::Marker* hi = &b;
    if (lo->position2 > hi->position2)
        std::swap(lo, hi);
    const double middle = (lo->position2 + hi->position2) / 2;
    // Both values are read before either marker is moved, so a failed read leaves the pair
    // untouched.
    double vlo, vhi;
    try {
        vlo = ValueAt(lo->position);
        vhi = ValueAt(hi->position);
    } catch (const std::out_of_range&) {
        return;
    }
    // With position2 at 100 and 200 the middle is 150; if the lower marker at 110 has the larger
    // value, the upper one goes to 190. On equal values the lower marker moves.
    if (vlo > vhi)
        hi->position = 2 * middle - lo->position;
    else
        lo->position = 2 * middle - hi->position;
}

void Signal::MirrorPairs(k7700::MarkerList& set) const
{
    const int n = static_cast<int>(set.markers.size());
    for (const auto& [first, second] : set.Pairs()) {
        if (first < 0 || first >= n || second < 0 || second >= n)
            continue;
        // Works on the list's own markers, so a marker shared by two pairs enters the later one
        // where the earlier one left it.
        MirrorPair(set.markers[size_t(first)], set.markers[size_t(second)]);
    }
}

} // namespace SignalAnalysis
