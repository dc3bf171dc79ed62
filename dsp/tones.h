#pragma once
// Test and demonstration signals made of sines: a generator that yields one
// sample per call, and tones that fill blocks and keep each tone's phase from
// block to block so a stream of blocks is continuous.

#include <cstddef>
#include <vector>

class SineGenerator
{
  public:
    // f and fs in the same unit; the first Next returns amplitude·sin(phase).
    SineGenerator(double amplitude, double phase, double f, double fs);
    virtual ~SineGenerator() = default;
    virtual double Next();

  private:
    double amplitude_;
    double phase_; // radians, not wrapped
    double step_;  // radians per sample
};

// One cosine tone.
struct Tone {
    double amplitude = 0.0;
    double phase = 0.0; // radians, kept in [0, 2π)
    double rFreq = 0.0; // frequency as a fraction of the sampling rate
    double step = 0.0;  // 2π·rFreq

    void Init(double rFreq, double amplitude, double phase);
    // dst[n] = amplitude·cos(2π·rFreq·n + phase) for n < len; the phase then
    // moves on by len·step. A tone at or above half the sampling rate is
    // refused (false, dst unchanged); its phase moves on all the same.
    bool Generate(double* dst, int len);
    // rFreq in [0, 0.5): the tone can be generated.
    bool Generates() const { return rFreq >= 0.0 && rFreq < 0.5; }
    void NormalisePhase();
    void StepBack(int n);
    // Steps back one sample and returns the value there.
    double PreviousValue();
};

class ToneSet
{
  public:
    void Init(const double* rFreqs, const double* amplitudes, const double* phases, int count);
    // Tone i at i·rFreq0 (tone 0 is the constant amplitude·cos(phase)).
    void InitHarmonics(double rFreq0, const double* amplitudes, const double* phases, int count);
    // out = the sum of the tones over len samples; every phase moves on. A
    // refused tone adds nothing.
    void Generate(double* out, int len);
    // The previous block again: every phase steps back by len, then Generate.
    void Regenerate(double* out, int len);
    // Every tone steps back one sample; the sum of their values there (of
    // the tones Generate adds).
    double PreviousSum();

    int Count() const { return static_cast<int>(tones_.size()); }
    const Tone& At(int i) const { return tones_[std::size_t(i)]; }

  private:
    std::vector<Tone> tones_;
    std::vector<double> scratch_; // grown to the longest block, then reused
};
