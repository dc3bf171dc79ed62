/*
 * Sums squared spectrum lines over bands given by line index or by abscissa. index_of turns an
 * abscissa into the nearest line, clamped_energy limits the band to the array, and SpectrumBands
 * divides the sum by its divisor. SyncBreakdown::Compute builds on these to split the squared
 * overall value into the parts below f1, at its multiples and the remainder, with the multiples of
 * f2 apart. DBL_MAX marks a figure that cannot be given.
 */
#include "dsp/bands.h"

#include "dsp/avgstat.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace SignalAnalysis
{

double energy(const double* p, int n)
{
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e += p[i] * p[i];
    return e;
}

double norm(const double* p, int n)
{
    return std::sqrt(energy(p, n));
}

double rms(const double* p, int n)
{
    return n > 0 ? std::sqrt(energy(p, n) / n) : 0.0;
}

double sqrt_mean(double x, int n)
{
    return std::sqrt(x / n);
}

double clamped_energy(const double* p, int n, int& lo, int& hi)
{
    if (n <= 0)
        return 0.0;
    // The limits are written back to the caller. A band wholly outside shrinks to the edge line:
    // 120 to 130 of 100 lines becomes 99 to 99.
    lo = std::clamp(lo, 0, n - 1);
    hi = std::clamp(hi, 0, n - 1);
    if (hi < lo)
        hi = lo;
    return energy(p + lo, hi - lo + 1);
}

double kth_smallest(std::vector<double> values, int k)
{
    if (values.empty())
        return 0.0;
    // Sorts the by-value copy, so the caller's order survives; k counts from 0, the smallest.
    std::sort(values.begin(), values.end());
    return values[size_t(std::clamp(k, 0, int(values.size()) - 1))];
}

double kth_smallest(const double* p, int n, int k)
{
    if (n <= 0)
        return 0.0;
    return kth_smallest(std::vector<double>(p, p + n), k);
}

double median(const double* p, int n)
{
    if (n <= 0)
        return 0.0;
    return vector_median(std::vector<double>(p, p + n));
}

namespace
{

// Rounds half away from zero into the int range (NaN gives INT_MIN), so a
// far-off abscissa is an index outside every array instead of undefined
// behaviour.
int round_to_int(double v)
{
    const double r = std::round(v);
    // Negated so that NaN, which fails every comparison, also ends here and never reaches the
    // cast.
    if (!(r >= double(INT_MIN)))
        return INT_MIN;
    if (r > double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(r);
}

} // namespace

int index_of(double x, double x0, double dx)
{
    return round_to_int((x - x0) / dx);
}

int index_of(double x, double x0, double dx, int n)
{
    // Clamped before rounding, so far-off abscissas land on the first or last line; NaN passes
    // through std::clamp and is caught below.
    const double v = std::clamp((x - x0) / dx, 0.0, double(std::max(n - 1, 0)));
    return round_to_int(std::isnan(v) ? 0.0 : v);
}

int clamp_index(int i, int n)
{
    // The upper limit is n itself, one past the last line, not n - 1.
    return std::clamp(i, 0, std::max(n, 0));
}

void clamp_index(int& i1, int& i2, int n)
{
    i1 = clamp_index(i1, n);
    i2 = clamp_index(i2, n);
    if (i2 < i1)
        i2 = i1;
}

int lines_for(double dx, int minimum, double span)
{
    // Rounds to the nearest number of steps and adds the line at the start: a span of 100 with dx
    // 0.5 gives 201 lines.
    return std::max(minimum, static_cast<int>(std::trunc(span / dx + 0.5)) + 1);
}

} // namespace SignalAnalysis

using namespace SignalAnalysis;

// ------------------------------------------------------------ SpectrumBands

SpectrumBands::SpectrumBands(const double* values, int count, double divisor, double x0, double dx)
    : values_(values), count_(count), divisor_(divisor), x0_(x0), dx_(dx)
{
}

// With dx 0 there is no axis, so this form suits Energy by index and TotalEnergy; EnergyBetween
// would divide by zero.
SpectrumBands::SpectrumBands(const double* values, int count, double divisor)
    : SpectrumBands(values, count, divisor, 0.0, 0.0)
{
}

double SpectrumBands::Energy(int lo, int hi) const
{
    return clamped_energy(values_, count_, lo, hi) / divisor_;
}

double SpectrumBands::EnergyBetween(double xlo, double xhi) const
{
    return Energy(index_of(xlo, x0_, dx_), index_of(xhi, x0_, dx_));
}

double SpectrumBands::LinesAround(double f, int m) const
{
    if (!Resolvable(f) || m < 0)
        return 0.0;
    const int k = index_of(f, x0_, dx_);
    int lo = k - m, hi = k + m;
    // The sum of up to 2m + 1 lines is not yet divided by divisor_; the callers do that.
    return clamped_energy(values_, count_, lo, hi);
}

double SpectrumBands::EnergyAround(double x, int m) const
{
    return LinesAround(x, m) / divisor_;
}

double SpectrumBands::TotalEnergy() const
{
    return Energy(0, count_ - 1);
}

double SpectrumBands::HarmonicsEnergy(double f, int m) const
{
    if (!Resolvable(f) || m < 0)
        return 0.0;
    // Starts near x0 instead of at the first harmonic: x0 1000 and f 30 give h = 33, at 990. Lines
    // before the start are then skipped.
    double h = std::max(std::trunc(x0_ / f), 1.0);
    double sum = 0.0;
    for (;; h += 1.0) {
        const int k = index_of(h * f, x0_, dx_);
        if (k < 0)
            continue;
        if (k >= count_)
            break;
        int lo = k - m, hi = k + m;
        // Neighbouring bands that overlap would count their shared lines twice, so m has to be
        // small against f / dx.
        sum += clamped_energy(values_, count_, lo, hi);
    }
    return sum / divisor_;
}

double SpectrumBands::HarmonicRatio(double f, int n) const
{
    const double e1 = LinesAround(f, 1) / divisor_;
    double s = 0.0;
    for (int i = 2; i <= n; ++i)
        s += LinesAround(i * f, 1) / divisor_;
    // Harmonic energies 9 and 16 over a fundamental of 100 give 5 / 10 = 0.5.
    return std::sqrt(s) / std::sqrt(e1);
}

void SpectrumBands::HarmonicBreakdown(double f, double& total, double& e1, double& e2, double& e3to7) const
{
    total = TotalEnergy();
    e1 = LinesAround(f, 2) / divisor_;
    e2 = LinesAround(2 * f, 2) / divisor_;
    e3to7 = 0.0;
    for (int i = 3; i <= 7; ++i)
        e3to7 += LinesAround(i * f, 2) / divisor_;
}

// ------------------------------------------------------------ SyncBreakdown

namespace
{

// The band half-width, narrowed until the bands around f and 2f no longer
// touch.
int separated_half_width(double f, double x0, double dx, int m)
{
    int w = m;
    while (w > 0 && index_of(2 * f, x0, dx) - w <= index_of(f, x0, dx) + w)
        --w;
    return w;
}

} // namespace

void SyncBreakdown::Compute(const double* values, int count, double overall, double x0, double dx, double f1,
                            double f2, double divisor, int m)
{
    const SpectrumBands bands(values, count, divisor, x0, dx);
    const double total = overall * overall;
    // A share of nothing cannot be given.
    auto percent = [total](double e) { return total > 0.0 ? e / total * 100.0 : DBL_MAX; };
    valid = true;

    if (f1 <= 4 * dx) {
        sub = subPercent = sync = syncPercent = rest = restPercent = DBL_MAX;
    } else {
        const int m1 = separated_half_width(f1, x0, dx, m);
        const int lastSub = static_cast<int>(std::trunc((f1 - x0) / dx + 0.5)) - m1 - 1;
        const double eSub = std::min(bands.Energy(0, lastSub), total);
        const double eSync = std::min(bands.HarmonicsEnergy(f1, m1), total);
        // Since the parts are capped one by one, they can still exceed the total together: 100 -
        // 80 - 30 becomes 0, which keeps the root real.
        const double eRest = std::clamp(total - eSync - eSub, 0.0, std::max(total, 0.0));
        sub = std::sqrt(eSub);
        subPercent = percent(eSub);
        sync = std::sqrt(eSync);
        syncPercent = percent(eSync);
        rest = std::sqrt(eRest);
        restPercent = percent(eRest);
    }

    // Judged apart from f1: this share may overlap the others and is not taken out of rest.
    if (f2 <= 4 * dx) {
        second = secondPercent = DBL_MAX;
        return;
    }
    const int m2 = separated_half_width(f2, x0, dx, m);
    const double e2 = std::min(bands.HarmonicsEnergy(f2, m2), total);
    second = std::sqrt(e2);
    secondPercent = percent(e2);
}
