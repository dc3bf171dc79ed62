#pragma once
// Fractional-octave analysis of one channel: the filter bank that splits the
// continuous signal into 1/1, 1/3, 1/12 or 1/24 octave bands and gives the
// RMS level of every band once per analysis buffer; the band centres; and
// the A, B, C and D frequency weightings that label and weight the levels.
//
// The bank runs the band designs of its top octave on the signal, halves the
// rate (anti-aliasing FIR DecimFirTaps2, every second sample kept) and runs
// the same designs again for the next octave down, `stages` times. Its
// analysis buffer is a multiple of 2^stages samples (blocks of any length
// fill it, what is over starts the next), so every halving is even. The
// designs are read from the coefficient files "oct1.txt", "oct3.txt",
// "oct12.txt" and "oct24.txt" (tools/octave_filter_design.py); every filter
// keeps its state from buffer to buffer, so the bands filter a continuous
// signal. Everything is allocated in Init.

#include "dsp/filters.h"
#include "dsp/iirfilter.h"

#include <memory>
#include <string>
#include <vector>

namespace SignalAnalysis
{

struct OctaveBankSettings {
    int stages = 0;         // halvings: the bank covers stages + 1 octaves
    int bandsPerOctave = 1; // 1, 3, 12 or 24
    int sampleRate = 65536; // Hz, of the bank's input
    // The input is integrated that many times (0 none, 1 once, 2 twice)
    // into the unit of the measurement.
    int integration = 0;
    bool operator==(const OctaveBankSettings&) const = default;
};

// The coefficient file of a band count per octave: "oct<b>.txt" in the
// coefficient directory.
std::wstring GetOctaveBandCoefPath(int bandsPerOctave);

class OctaveFilterBank
{
  public:
    OctaveFilterBank() = default;
    OctaveFilterBank(const OctaveFilterBank&) = delete;
    OctaveFilterBank& operator=(const OctaveFilterBank&) = delete;

    // input: blockLength samples that Process appends each time (the array
    // must stay valid while the bank runs). False, with everything released,
    // for no input, a block length or stage count below its minimum (1, 0),
    // bands per octave other than 1, 3, 12 or 24, or a missing or damaged
    // coefficient file.
    bool Init(const double* input, int blockLength, const OctaveBankSettings& settings);
    bool Matches(const double* input, int blockLength, const OctaveBankSettings& settings) const;
    // Appends one block; when the analysis buffer is full, computes every
    // band level, and the bank is ready until the next call.
    void Process();
    // Copies the levels when n equals the band count; otherwise nothing.
    void GetLevels(double* out, int n) const;
    // The buffer length halved `stages` times: samples of the lowest octave
    // per analysis.
    int GetLowestOctaveLength() const;
    // How long the filters take to settle, from the bank's sampling rate.
    float GetSettleSeconds() const;
    // How far back the lowest octave's levels reach into the input, in
    // seconds at the bank's rate: the decimation filters that lead to that
    // octave over their whole length, and its slowest band filter until its
    // impulse response has rung down to a hundredth (by absolute sum). A
    // signal at its full level for this long before a buffer reads right in
    // every band of that buffer. 0 before Init.
    double GetLowOctaveDelaySeconds() const;
    void Release();

    // The last Process call computed new levels.
    bool Ready() const { return ready_; }
    int BandCount() const { return bandCount_; }
    int BufferLength() const { return bufferLength_; }
    int Stages() const { return settings_.stages; }
    int BandsPerOctave() const { return settings_.bandsPerOctave; }
    int SampleRate() const { return settings_.sampleRate; }
    // bandCount levels, index 0 the lowest band.
    const double* Levels() const { return levels_.data(); }

  private:
    // Levels of one octave's bands from x (L samples), from band `top` down.
    void OctaveLevels(const double* x, int length, int top);

    const double* input_ = nullptr;
    int blockLength_ = 0;
    int filled_ = 0;
    OctaveBankSettings settings_;
    int bandCount_ = 0;
    int bufferLength_ = 0;
    bool ready_ = false;
    std::vector<double> buffer_;
    std::vector<std::unique_ptr<FirState>> decimators_;
    // The longest ring-down of the band designs, in samples of their octave.
    int bandRingDown_ = 0;
    std::vector<std::unique_ptr<IirFilter>> bands_;
    std::vector<double> work_[3];
    std::vector<double> levels_;
};

// The centres (Hz, ascending) of n bands of a bank at that sampling rate:
// the top octave at 65536 Hz is centred on 16000 Hz with its bands at
// 16000 · 2^((i − (b − 1) / 2) / b); each halving of the rate below 65536
// halves them, and each octave below the top halves them again. A rate of 0
// or less counts as 65536 and fewer than one band per octave as one.
void OctaveBandCenters(int sampleRate, int bandsPerOctave, double* out, int n);

// Frequency weightings as linear factors at f Hz (10^(dB / 20)): A and C of
// the sound level meter standard, B of its predecessor, D for aircraft
// noise. f of 0 or less gives 0.
double WeightA(double f);
double WeightB(double f);
double WeightC(double f);
double WeightD(double f);
// The weighting kind's factors at the n band centres (OctaveBandCenters):
// 1 A, 2 B, 3 C, 4 D; any other kind 1 for every band.
void OctaveBandWeights(int kind, int sampleRate, int bandsPerOctave, double* out, int n);

// overall = √Σ levels²; weightedOverall = √Σ (weights · levels)² with
// weights, else 0.
void OverallLevels(const double* levels, const double* weights, int n, double* overall,
                   double* weightedOverall);

} // namespace SignalAnalysis
