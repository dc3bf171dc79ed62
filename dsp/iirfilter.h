#pragma once
// High-pass, integrating and low-pass filtering of time signals by a cascade
// of five biquad sections between an input and an output gain, read from the
// coefficient files (dsp/coeffiles.h); and a fixed first-order DC blocker.
// Both keep their delay lines from block to block.

#include "dsp/coeffiles.h"
#include "dsp/filters.h"

#include <string>

namespace SignalAnalysis
{

class IirFilter
{
  public:
    // Selects the block for `key` (see read_coef_block; here every line that
    // starts with white space is blank) and stores its taps and gains; found
    // gets the key of the last key line read. False for a missing file, a
    // damaged one, or a key above every block without allowLast.
    bool Load(const std::wstring& path, double key, double& found, bool allowLast);
    // Every b0 and a0 of 0 becomes 1 (such a section passes the signal), then
    // the cascade is built.
    bool Build();
    bool LoadFile(const std::wstring& path, double key);
    bool SetCoefficients(const double taps[kCoefTaps], double gain1, double gain2);
    // type 0 plain high-pass, 1 with single, 2 with double integration; the
    // output gain of the integrating types is corrected by 65536 / fs per
    // integration and multiplied by multiplier1 or multiplier2.
    bool InitHighPass(bool iso, double fs, double fc, int type, double multiplier1, double multiplier2);
    // False when fc ≤ 0 or fs / fc ≤ 2.5: no low-pass is wanted.
    bool InitLowPass(bool iso, double fs, double fc);
    // Without a built cascade the gains alone are applied.
    bool Filter(const double* src, double* dst, int n);
    bool FilterInPlace(double* p, int n);
    void SetMultiplier(double m1, double m2);
    void Free();

    bool IsBuilt() const { return built_; }
    int Type() const { return type_; }
    double Multiplier() const { return multiplier_; }
    double Gain1() const { return gain1_; }
    double Gain2() const { return gain2_; }
    const double* Taps() const { return taps_; }

  private:
    int type_ = 0;
    double multiplier_ = 1.0;
    double gain1_ = 1.0;
    double gain2_ = 1.0;
    double taps_[kCoefTaps] = {};
    IirState state_;
    bool built_ = false;
};

// Removes the DC part with one section 1 − z⁻¹ over 1 − p·z⁻¹: the pole of a
// 0.1 Hz high-pass at 32768, 65536 or 196608 Hz, chosen by the rate.
class DcBlocker
{
  public:
    bool Init(double* data, int count, double fs);
    bool Init(double fs);
    bool FilterInPlace(double* p, int n);
    // Several blockers, each over its own n samples in place, side by side:
    // to the bit what FilterInPlace gives one after the other (which it
    // falls back to when their filters differ).
    static bool FilterInPlaceTogether(DcBlocker* const* blockers, double* const* data, int count, int n);
    // The canceller's section (b0, b1, b2, a1, a2; b0 is 1) and its delay
    // line (z1, z2), for a loop that runs it itself, sample by sample with
    // biquad_step (dsp/biquadstep.h), and writes the delay line back: to the
    // bit what FilterInPlace gives. False for a canceller not initialised.
    bool Section(const double*& coef, double*& delay);
    bool Filter();
    double Pole() const { return pole_; }

  private:
    int count_ = 0;
    double* data_ = nullptr;
    double pole_ = 0.0;
    IirState state_;
};

} // namespace SignalAnalysis
