#pragma once
// The carried-state owners of the filter stages: a FIR filter and a cascade
// of biquad IIR sections, each with the delay line that carries over from
// block to block. A stage sets its filter up once with Init and then runs it
// on spans of samples without allocating; Init again restarts the delay line
// at zero. Neither owner is copied.

// The states are those of dsp's vector layer (dsp/ipp.cpp); callers only
// hold them through these owners.
struct IppsFIRState_64f;
struct IppsIIRState_64f;

// A FIR filter with its delay line, which carries over from block to block.
class FirState
{
  public:
    FirState() = default;
    ~FirState() { Free(); }
    FirState(const FirState&) = delete;
    FirState& operator=(const FirState&) = delete;

    // y[n] = Σ taps[k]·x[n − k]; the delay line starts at zero.
    bool Init(const double* taps, int tapsLen);
    bool Filter(const double* src, double* dst, int n);
    bool FilterInPlace(double* p, int n);
    // Filter(src, n) and then every factor-th output of the first `kept`
    // from *phase on into dst (*produced of them), without computing the
    // outputs that are dropped; *phase is carried to the next block.
    bool FilterDown(const double* src, int n, int kept, double* dst, int factor, int* phase, int* produced);
    void Free();

  private:
    IppsFIRState_64f* state_ = nullptr;
};

// A cascade of biquad sections with its delay line, carried from block to
// block. taps: six doubles per section, b0, b1, b2, a0, a1, a2.
class IirState
{
  public:
    IirState() = default;
    ~IirState() { Free(); }
    IirState(const IirState&) = delete;
    IirState& operator=(const IirState&) = delete;

    bool Init(const double* taps, int count);
    bool Filter(const double* src, double* dst, int n);
    bool FilterInPlace(double* p, int n);
    bool FilterOne(const double* src, double* dst);
    void Free();

    // Whether other filters with the same sections (delay lines aside).
    bool SameCascade(const IirState& other) const;
    // The one section that changes the signal (b0, b1, b2, a1, a2 over a0)
    // and its delay line (z1, z2), for a loop that runs it itself with
    // biquad_step (dsp/biquadstep.h) and writes the delay line back; false
    // for an empty state or a cascade of more sections.
    bool OneSection(const double*& coef, double*& delay);
    // Several states of the same cascade side by side: dst[l] =
    // gainOut · filtered(gainIn · src[l]) for each lane, n samples each, bit
    // for bit what scaling, FilterInPlace and scaling again give one lane
    // after the other. src[l] may be dst[l]. False (nothing changed) when a
    // state is empty or filters with other sections than the first.
    static bool FilterLanes(IirState* const* states, const double* const* src, double* const* dst, int lanes,
                            int n, double gainIn, double gainOut);
    // One to four lanes through two cascades one after the other, the second
    // filtering the first one's output: mid[l] = gainOut1 · first(gainIn1 ·
    // src[l]) and dst[l] = gainOut2 · second(gainIn2 · mid[l]), bit for bit
    // what FilterLanes gives for the first states and then for the second,
    // in about three quarters of their time. Only where the processor has
    // AVX-512 and every section's b0 and b2 are 1 (the plain high-passes'
    // and the low-passes'); false (nothing changed) otherwise, for more
    // lanes, or for states that FilterLanes would refuse.
    static bool FilterChainLanes(IirState* const* first, IirState* const* second, const double* const* src,
                                 double* const* mid, double* const* dst, int lanes, int n, double gainIn1,
                                 double gainOut1, double gainIn2, double gainOut2);

  private:
    IppsIIRState_64f* state_ = nullptr;
};
