#pragma once
// Quick band energies of spectra that never fail (the Merol processor, the
// spectrum graph's cursor texts) and the small array statistics that the
// signal-analysis routines share. All energies are sums of squared lines
// divided by the window energy factor, so they are mean squares of the
// signal in those lines.

#include <vector>

namespace SignalAnalysis
{

// ------------------------------------------------------- array statistics

// Σ p[i]².
double energy(const double* p, int n);
// √Σ p[i]².
double norm(const double* p, int n);
// √(Σ p[i]² / n); 0 for no values.
double rms(const double* p, int n);
// √(x / n).
double sqrt_mean(double x, int n);
// Σ p[i]² over lo … hi after both are clamped into [0, n − 1] and hi is
// raised to lo when below it; both written back. 0 when n is 0.
double clamped_energy(const double* p, int n, int& lo, int& hi);
// The k-th smallest (from 0) of the n values; 0 when n is 0. k outside
// [0, n − 1] is clamped into it.
double kth_smallest(const double* p, int n, int k);
double kth_smallest(std::vector<double> values, int k);
// Middle value (mean of the two middle ones for even n); 0 when n is 0.
double median(const double* p, int n);
// round((x − x0) / dx), halves away from zero (limited to the int range).
int index_of(double x, double x0, double dx);
// The same with (x − x0) / dx first clamped into [0, n − 1].
int index_of(double x, double x0, double dx, int n);
// i clamped into [0, n] (n itself allowed).
int clamp_index(int i, int n);
// Both clamped into [0, n]; the second raised to the first when below it.
void clamp_index(int& i1, int& i2, int n);
// max(minimum, trunc(span / dx + 0.5) + 1).
int lines_for(double dx, int minimum, double span);

} // namespace SignalAnalysis

// A view on a spectrum (owns nothing); no operation throws.
class SpectrumBands
{
  public:
    SpectrumBands(const double* values, int count, double divisor, double x0, double dx);
    SpectrumBands(const double* values, int count, double divisor);

    // Lines lo … hi (clamped).
    double Energy(int lo, int hi) const;
    // Lines index_of(xlo) … index_of(xhi).
    double EnergyBetween(double xlo, double xhi) const;
    // Lines index_of(x) ± m; 0 when x0 < 0, dx ≤ 0, x ≤ 0 or m < 0.
    double EnergyAround(double x, int m) const;
    double TotalEnergy() const;
    // Σ over the harmonics h·f (from the first at or above x0) of lines ± m.
    double HarmonicsEnergy(double f, int m) const;
    // √(energy at 2f … n·f) / √(energy at f), each ± 1 line.
    double HarmonicRatio(double f, int n) const;
    // Total energy, and the energies at f, 2f and 3f … 7f, each ± 2 lines.
    void HarmonicBreakdown(double f, double& total, double& e1, double& e2, double& e3to7) const;

  private:
    bool Resolvable(double f) const { return x0_ >= 0.0 && dx_ > 0.0 && f > 0.0; }
    // Raw sum of lines index_of(f) ± m (clamped), or 0 when f is not resolvable.
    double LinesAround(double f, int m) const;

    const double* values_;
    int count_;
    double divisor_;
    double x0_;
    double dx_;
};

// How much of a spectrum's energy is sub-synchronous, at the harmonics of
// the running speed, at the harmonics of a second frequency, and the rest.
// Values that cannot be computed are DBL_MAX.
struct SyncBreakdown {
    bool valid = false;
    double sub = 0.0; // √ of the energy below the running speed
    double subPercent = 0.0;
    double sync = 0.0; // √ of the energy at the harmonics of the running speed
    double syncPercent = 0.0;
    double rest = 0.0; // √ of the remaining energy
    double restPercent = 0.0;
    double second = 0.0; // √ of the energy at the harmonics of f2
    double secondPercent = 0.0;

    // overall: the overall RMS value, whose square is the total energy; f1
    // the running speed, f2 the second frequency; m the band half-width in
    // lines. A frequency of at most four lines is not resolvable.
    void Compute(const double* values, int count, double overall, double x0, double dx, double f1, double f2,
                 double divisor, int m);
};
