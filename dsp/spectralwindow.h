#pragma once
// Time windows of the spectra. The coefficients are scaled to a mean of about
// 1 (the hanning window is twice the textbook Hann window, the flat top has a
// constant term of 1), so a line of a windowed sine keeps the sine's
// amplitude without a further factor. The transient and exponential windows
// are time gates for impact tests, placed on the block by a shift and a
// length in milliseconds.
//
// The type is a WindowType (dsp/windowmath.h); a code outside its list gets
// the hanning coefficients.

#include "dsp/windowmath.h"

#include <vector>

namespace SignalAnalysis
{

// The three fields of a measurement's window settings that shape a window.
struct WindowSettings {
    WindowType type = WindowType::Hanning;
    float shift = 0.0f;  // ms: where a time gate starts, after the start offset
    float length = 0.0f; // ms: open time of the transient window, or decay time to 5 % of the exponential one
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// The N coefficients of the settings' window into out (the rectangular
// window writes N ones). dt: sample interval in seconds; offset: the start
// offset in samples from which a time gate's shift counts.
void fill_window(const WindowSettings& settings, double* out, int n, double dt, int offset);
void flat_top_window(double* out, int n);

// The coefficients a spectrum processor holds and applies per block. An
// empty window (length 0) is rectangular: Apply copies.
class SpectralWindow
{
  public:
    SpectralWindow() = default;
    SpectralWindow(const SpectralWindow&) = delete;
    SpectralWindow& operator=(const SpectralWindow&) = delete;

    // As fill_window into the own array, except that the rectangular type
    // makes the window empty.
    void Build(const WindowSettings& settings, int n, double dt, int offset);
    void BuildHann(int n);
    void BuildFlatTop(int n);
    // 0 before index s, 1 at s, then ×c per sample (c^(i−s) when s < 0).
    void BuildExponential(int n, int s, double c);
    // Ones for s ≤ i ≤ s + L, zeros elsewhere.
    void BuildGate(int n, int s, int L);
    void SetRectangular() { length_ = 0; }

    // dst = src·w when the window has n coefficients; a copy when it is
    // empty; otherwise dst is left unchanged and false is returned.
    bool Apply(const double* src, double* dst, int n) const;
    // Apply over the part [from, from + count) of a frame of n samples:
    // dst[i] = src[i]·w[from + i] (src[i] when the window is empty), and
    // with `copy`, copy[i] = src[i] in the same pass. The same values as
    // Apply gives there. False, and nothing done, when the part lies outside
    // the frame or the window has neither n coefficients nor none.
    bool ApplyPart(const double* src, double* dst, int from, int count, int n, double* copy = nullptr) const;
    // p ·= w when the window has n coefficients; nothing when it is empty
    // (rectangular). False, and nothing done, for another n.
    bool ApplyInPlace(double* p, int n) const;
    void Free();
    // Length n; the array grows when it is too small, never shrinks. False
    // (and an empty window) when it cannot be allocated.
    bool Reserve(int n);

    int Length() const { return length_; }
    int Capacity() const { return static_cast<int>(coefficients_.size()); }
    const double* Coefficients() const { return coefficients_.data(); }

  private:
    int length_ = 0;
    std::vector<double> coefficients_; // its size is the capacity
};

} // namespace SignalAnalysis
