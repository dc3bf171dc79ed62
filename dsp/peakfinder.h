#pragma once
// Peak search over a spectrum with window-dependent interpolation of the peak
// frequency. A candidate is a window of w lines whose middle line must be a
// local maximum; its energy and interpolated frequency are computed once and
// cached in the candidate (a copy keeps the caches).
//
// Interpolation modes follow the spectrum's window type code: 0 (hanning)
// and 1 (rectangular) have their own formulas over the larger neighbouring
// pair of lines, any other mode fits a parabola through three lines.

#include "dsp/abscissaforpeak.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace SignalAnalysis
{

class PeakCandidate
{
  public:
    // An empty candidate: never a peak, energy 0.
    PeakCandidate() = default;
    PeakCandidate(const double* window, int start, int width, double f1, double f2);

    bool IsEmpty() const { return window_ == nullptr; }
    // Rising to the middle line and falling after it (equal neighbours
    // allowed).
    bool IsPeak() const;
    // Σ v² over the window when it is a peak, else 0. Candidates compare by
    // energy: greater is stronger.
    double Energy() const;

    const double* Window() const { return window_; }
    int Start() const { return start_; }
    int Width() const { return width_; }
    double F1() const { return f1_; }
    double F2() const { return f2_; }
    // The cached interpolated abscissa (NaN until PeakFinder::Frequency ran).
    double CachedFrequency() const { return frequency_; }

    // "f1: %6.4g, f2: %6.4g, f: %6.4g, E: %6.4g", or with "-" for frequency
    // and energy when it is not a peak.
    std::wstring Describe() const;

  private:
    friend class PeakFinder;

    const double* window_ = nullptr;
    int start_ = -1;
    int width_ = 0;
    mutable double energy_ = std::numeric_limits<double>::quiet_NaN();
    mutable double frequency_ = std::numeric_limits<double>::quiet_NaN();
    double f1_ = 0.0; // the searched band
    double f2_ = 0.0;
    mutable int peakState_ = -1; // −1 not yet known, 0 not a peak, 1 a peak
};

bool operator<(const PeakCandidate& a, const PeakCandidate& b);

class PeakFinder
{
  public:
    PeakFinder(const double* values, int count, std::shared_ptr<const AbscissaForPeak> abscissa,
               unsigned mode);

    // The candidate's interpolated abscissa (cached in it); 0 for an empty one.
    double Frequency(const PeakCandidate& candidate) const;
    static double Frequency(const PeakCandidate& candidate, const AbscissaForPeak& abscissa, unsigned mode);

    // Every candidate of width w whose middle lies in from … to that is a
    // peak with an energy above threshold, in ascending order.
    std::vector<PeakCandidate> FindPeaks(int width, double threshold, int from, int to) const;
    // The interpolated abscissa of the largest line in the band when it is a
    // three-line peak above threshold inside the band; 0 otherwise.
    double PeakInBand(double xlo, double xhi, double threshold) const;
    // The strongest peak of width w inside the band (of equal ones the
    // lowest); an empty candidate when there is none.
    PeakCandidate StrongestPeak(int width, double threshold, double xlo, double xhi) const;
    PeakCandidate StrongestPeakAround(int width, double threshold, double xc, double xh) const;
    // Both abscissas clamped into the abscissas of the first and last line.
    void ClampToRange(double& x1, double& x2) const;
    // First and last window start whose middles cover from … to.
    static void CandidateRange(int width, int count, int from, int to, int& first, int& last);

  private:
    const double* values_;
    int count_;
    std::shared_ptr<const AbscissaForPeak> abscissa_;
    unsigned mode_;
};

// The fractional index of a peak at an array index, by the formulas of the
// mode (0 when values is null or the index lies outside the array).
double interpolate_peak(const double* values, int count, int index, unsigned mode);

// The descriptions of a list joined as "%d. %s " numbered from 1.
std::wstring describe_peaks(const std::vector<PeakCandidate>& peaks);

// All strong peaks of a spectrum: those holding more than 5 % of its energy.
class PeakList
{
  public:
    PeakList(const double* values, int count, double dx, int width, int mode);
    // Appends their frequencies, strongest first.
    void Frequencies(std::vector<double>& out) const;

  private:
    const double* values_;
    int count_;
    double dx_;
    int width_;
    int mode_;
};

} // namespace SignalAnalysis
