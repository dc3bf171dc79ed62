#pragma once
// Averaging of results that are arrays or complex line values rather than one
// scalar (dsp/avgstat.h) or one spectrum (dsp/avgspec.h):
// - TimeAverager: element-wise average of equally long arrays (time blocks,
//   octave bands, gap values): linear, energy (RMS) or peak hold, in blocks
//   of n or as an exponential moving average;
// - OrderAverager: complex line values (orders, amplitude and phase):
//   amplitude by power or peak, phase by the vector sum with a stability
//   test, optional minimum and maximum amplitudes;
// - PhaseAverager: phases of complex spectra in degrees, through the sums of
//   the real and imaginary parts;
// - TransferAverager: gain, phase difference and coherence of two channels.
// Absent values are the no-value sentinel (k7700::is_undef); results that
// cannot be computed are DBL_MAX. Each object belongs to one processor.

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace SignalAnalysis
{

// A phase in degrees mapped into (−180, 180]; NaN stays NaN.
double wrap_degrees(double degrees);

class TimeAverager
{
  public:
    // Kinds (the cell's averaging type).
    enum { Linear = 0, PeakHold = 1, Exponential = 2 };

    TimeAverager() = default;
    TimeAverager(const TimeAverager&) = delete;
    TimeAverager& operator=(const TimeAverager&) = delete;

    // n of 0 becomes 1; kind 2 becomes 0 unless allowExponential.
    void Init(int length, uint32_t n, int kind, bool allowExponential);
    // The same with absent n (1) and kind (0); true when n < 2 (no averaging).
    bool Init(int length, const uint32_t* n, const int* kind, bool allowExponential);
    void Reset();
    // count ≥ n; an exponential average never completes.
    bool IsComplete() const;
    // values (length doubles) averaged in place: mean or peak hold.
    void AddLinear(double* values);
    // values averaged in place by energy: RMS or peak hold; the exponential
    // kind keeps a moving mean square with weight 1/n.
    void AddEnergy(double* values);

    uint32_t Count() const { return count_; }
    uint32_t N() const { return n_; }
    int Kind() const { return kind_; }

  private:
    void Advance();

    std::vector<double> sum_; // length_ values when n > 1
    int length_ = 0;
    int kind_ = Linear;
    uint32_t n_ = 1;
    uint32_t count_ = 1;
};

class OrderAverager
{
  public:
    using PhaseFunction = std::function<double(double re, double im)>;

    OrderAverager();
    OrderAverager(const OrderAverager&) = delete;
    OrderAverager& operator=(const OrderAverager&) = delete;

    // kind: 1 peak hold, anything else (or null) power average. trackMinMax
    // keeps the minimum and maximum amplitude of every entry.
    void Init(uint32_t entries, uint32_t n, double stabilityThreshold, const int* kind, bool trackMinMax);
    // After all entries of one measurement: count moves on, back to 1 after n.
    void Next();
    void Reset() { count_ = 1; }
    void SetPhaseFunction(PhaseFunction f) { phaseOf_ = std::move(f); }
    void SetRestart(bool restart) { restart_ = restart; }

    // One line value of entry `index`: the averaged amplitude and the phase
    // of the vector sum (DBL_MAX when the phase is not stable or the entry is
    // absent in this average).
    void Add(uint32_t index, double re, double im, double& amplitude, double& phase);

    // atan2(im, re) in degrees, in (−180, 180].
    static double DefaultPhase(double re, double im);

    uint32_t Count() const { return count_; }
    const std::vector<double>& MinimumAmplitudes() const { return minAmp_; }
    const std::vector<double>& MaximumAmplitudes() const { return maxAmp_; }

  private:
    uint32_t entries_ = 0;
    std::vector<double> power_;
    std::vector<double> ampSum_;
    std::vector<double> reSum_;
    std::vector<double> imSum_;
    double threshold_ = 0.0;
    int kind_ = 0;
    PhaseFunction phaseOf_;
    std::vector<double> minAmp_; // empty when not tracked
    std::vector<double> maxAmp_;
    uint32_t n_ = 1;
    uint32_t count_ = 1;
    bool restart_ = true;
};

class PhaseAverager
{
  public:
    PhaseAverager() = default;
    PhaseAverager(const PhaseAverager&) = delete;
    PhaseAverager& operator=(const PhaseAverager&) = delete;

    // n of 0 becomes 1; the sums exist when averaging (always or n > 1).
    void Init(uint32_t n, int length);
    void Reset();
    void SetAlways(bool always) { always_ = always; }
    void SetRestart(bool restart) { restart_ = restart; }

    // Phases in degrees, (−180, 180], into out. When averaging, the first
    // min(length, given) inputs are added to the sums and out receives the
    // phase of the sums over the whole length; otherwise out receives the
    // phases of the inputs over min(length, given) elements.
    void Add(const double* re, const double* im, double* out, int given);
    // The same with interleaved complex input.
    void AddComplex(const std::complex<double>* values, double* out, int given);
    // Full spectra made of two halves around a centre line: part 1 belongs at
    // centre + 1 … centre + half, part 2 at centre − half … centre − 1.
    void AddTwoSided(const double* re1, const double* im1, const double* re2, const double* im2, double* out,
                     int centre, int half);
    // Interleaved complex lines (re, im pairs) whose phases are formed only
    // when they are read: returns the lines whose phases are the averaged
    // ones, the running sums when averaging, else the input itself. Valid
    // until the next Add or Reset.
    const double* AddLines(const double* lines, int given);
    // AddLines for a caller that adds the lines in a pass of its own: counts
    // the input and returns the sums the first `pairs` lines (re, im pairs)
    // are to be added into; null (pairs 0) when not averaging, and the
    // input lines are then the phase lines themselves.
    double* BeginLines(int given, int& pairs);

    uint32_t Count() const { return count_; }

  private:
    bool Averaging() const;
    void BeginAdd();
    // Phase of the sums over [from, to) into out, in degrees.
    void PhaseOfSums(double* out, int from, int to) const;

    std::vector<double> reSum_;
    std::vector<double> imSum_;
    std::vector<double> lineSums_; // of AddLines: re, im pairs
    uint32_t n_ = 1;
    uint32_t count_ = 0;
    int length_ = 0;
    bool restart_ = true;
    bool always_ = false;
};

class TransferAverager
{
  public:
    void Init(uint32_t n);
    void Reset();
    // Amplitudes and phases (degrees) of channels 1 and 2 of one measurement
    // → gain (2 over 1), phase difference and coherence.
    void Add(double a1, double phi1, double a2, double phi2, double& gain, double& phase, double& coherence);

    uint32_t Count() const { return count_; }

  private:
    uint32_t n_ = 0; // construction clears every member; Init sets n ≥ 1
    uint32_t count_ = 0;
    double sum1_ = 0.0; // Σ A1²
    double sum2_ = 0.0; // Σ A2²
    std::complex<double> cross_{0.0, 0.0};
};

} // namespace SignalAnalysis
