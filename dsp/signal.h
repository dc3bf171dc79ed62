#pragma once
// Questions asked of a spectrum (or any sampled function) over a buffer's
// value array, without copying it: the value at an abscissa, band energies,
// harmonic energies of a running speed, the strongest peak near a frequency,
// quantiles. Index ranges that overlap the valid part of the data are cut to
// it; ranges wholly outside it (or inverted) raise std::out_of_range with the
// texts "Signal: zero length", "Signal: index is less than min", "Signal:
// index is greater than max" and "Signal: lower index is greater than upper".
// The caller holds the buffer's lock while it asks.

#include "dsp/abscissaforpeak.h"

#include <vector>

namespace k7700
{
struct Marker;
class MarkerList;
} // namespace k7700

namespace SignalAnalysis
{

class Signal
{
  public:
    // divisor: every energy is divided by it (the window energy factor, so an
    // energy is the mean square of the signal in the band).
    Signal(const double* values, const AbscissaRecord* abscissa, double divisor);

    // round((x − x0) / dx), halves away from zero.
    int IndexOf(double x) const;
    double AbscissaAt(int i) const;
    double ValueAt(double x) const;
    double ValueAtIndex(int i) const;
    void CheckIndex(int i) const;
    // Cuts lo … hi to the valid range; throws when nothing of it is left.
    void ClampRange(int& lo, int& hi) const;

    // Σ values[i]² over the clamped range, divided by the divisor.
    double Energy(int ilo, int ihi) const;
    double Energy(double xlo, double xhi) const;
    double EnergyAround(double xc, double xh) const;
    // Lines IndexOf(x) ± n.
    double EnergyAtBin(double x, int n) const;
    // The same, 0 instead of an exception.
    double EnergyAtBinOrZero(double x, int n) const;
    // The band first limited to the valid abscissas; 0 on error.
    double EnergyBetweenClamped(double xlo, double xhi) const;
    // Energy of the valid range; 0 on error.
    double TotalEnergy() const;
    double Rms() const;

    // √ of: total, 1×, 2×, 3×, all harmonics 1 … n, harmonics 2 … n, and the
    // non-harmonic rest (never negative), each harmonic band ± 1 line.
    void HarmonicValues(double f0, double out[7], int n) const;
    // √(energy at 2 … n × f0) / √(energy at f0); a failing 1× band throws.
    double HarmonicRatio(double f0, int n) const;
    // Walking from ilo towards ihi (ihi excluded): true as soon as
    // values[ilo] / values[i] exceeds ratio. False on any range error.
    bool HasDrop(int ilo, int ihi, double ratio) const;
    bool HasDrop(double xa, double xb, double ratio) const;

    double Max(int ilo, int ihi) const;
    double Max(double xlo, double xhi) const;
    // Largest of values[0 … count − 1] (the whole array); 0 when empty.
    double Max() const;
    // The value at the fraction num/den of the sorted clamped range.
    double Quantile(int num, int den, int ilo, int ihi) const;
    double Quantile(int num, int den, double xlo, double xhi) const;

    // The interpolated frequency of the strongest peak in xc ± xh (abscissa
    // counted from 0 with the signal's dx); std::runtime_error "not a peak"
    // when there is none.
    double PeakFrequency(double xc, double xh, int width, unsigned mode) const;

    // Mirrors the pair of markers about the middle of their nominal
    // positions (position2): the marker on the weaker value is moved
    // opposite the other. Nothing changes when a value cannot be read.
    void MirrorPair(k7700::Marker& a, k7700::Marker& b) const;
    // MirrorPair for every band of the list; pairs with an index outside the
    // marker list are skipped.
    void MirrorPairs(k7700::MarkerList& set) const;

    const double* Values() const { return values_; }
    const AbscissaRecord* Abscissa() const { return abscissa_; }
    double Divisor() const { return divisor_; }

  private:
    // The valid range, limited to the array.
    int MinIndex() const;
    int MaxIndex() const;
    double SumSquares(int lo, int hi) const;

    const double* values_;
    const AbscissaRecord* abscissa_;
    double divisor_;
};

} // namespace SignalAnalysis
