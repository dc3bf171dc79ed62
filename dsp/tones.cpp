/*
 * Makes sine signals sample by sample or cosine tones block by block. Each Tone carries its phase
 * from call to call, so consecutive blocks join without a jump; ToneSet adds its tones through a
 * shared scratch array and can move their phases backwards to repeat a block.
 */
#include "dsp/tones.h"

#include "dsp/ipp.h"
#include "dsp/phase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kRadiansPerCycle = 2.0 * std::numbers::pi;
using SignalAnalysis::wrap_phase;
} // namespace

// ------------------------------------------------------------ SineGenerator

SineGenerator::SineGenerator(double amplitude, double phase, double f, double fs)
    : amplitude_(amplitude), step_(kRadiansPerCycle * f / fs)
{
    // Next advances before it takes the sine, so the start lies one step early.
    phase_ = phase - step_;
}

double SineGenerator::Next()
{
    phase_ += step_;
    return amplitude_ * std::sin(phase_);
}

// --------------------------------------------------------------------- Tone

void Tone::Init(double rFreq_, double amplitude_, double phase_)
{
    rFreq = rFreq_;
    amplitude = amplitude_;
    step = kRadiansPerCycle * rFreq_;
    phase = wrap_phase(phase_);
}

bool Tone::Generate(double* dst, int len)
{
    if (len <= 0)
        return false;
    double p = phase;
    // The library writes the advanced phase back into p, a copy. The member moves by len steps
    // instead, so it advances for a refused tone too: at rFreq 0.25, six samples add 3π, which
    // wraps to π from phase 0.
    const bool ok = ippsTone_Direct_64f(dst, len, amplitude, rFreq, &p, ippAlgHintFast) == ippStsNoErr;
    phase = wrap_phase(phase + len * step);
    return ok;
}

void Tone::NormalisePhase()
{
    phase = wrap_phase(phase);
}

void Tone::StepBack(int n)
{
    phase = wrap_phase(phase - n * step);
}

double Tone::PreviousValue()
{
    // Adding one turn is enough while the step is at most a full turn.
    phase -= step;
    if (phase < 0.0)
        phase += kRadiansPerCycle;
    return amplitude * std::cos(phase);
}

// ------------------------------------------------------------------ ToneSet

void ToneSet::Init(const double* rFreqs, const double* amplitudes, const double* phases, int count)
{
    tones_.assign(size_t(std::max(count, 0)), Tone{});
    for (int i = 0; i < count; ++i)
        tones_[size_t(i)].Init(rFreqs[i], amplitudes[i], phases[i]);
}

void ToneSet::InitHarmonics(double rFreq0, const double* amplitudes, const double* phases, int count)
{
    tones_.assign(size_t(std::max(count, 0)), Tone{});
    // With rFreq0 0.125, tone 4 falls on 0.5 and Generate leaves it out of the sum.
    for (int i = 0; i < count; ++i)
        tones_[size_t(i)].Init(i * rFreq0, amplitudes[i], phases[i]);
}

void ToneSet::Generate(double* out, int len)
{
    if (!out || len <= 0)
        return;
    std::fill(out, out + len, 0.0);
    if (scratch_.size() < size_t(len))
        scratch_.resize(size_t(len));
    for (Tone& t : tones_) {
        if (t.Generate(scratch_.data(), len))
            ippsAdd_64f_I(scratch_.data(), out, len);
    }
}

void ToneSet::Regenerate(double* out, int len)
{
    // This gives the last block again when len equals the length of that block.
    for (Tone& t : tones_)
        t.StepBack(len);
    Generate(out, len);
}

double ToneSet::PreviousSum()
{
    double sum = 0.0;
    for (Tone& t : tones_) {
        // Called before the test because the phase of a left-out tone has to step back too.
        const double v = t.PreviousValue();
        if (t.Generates())
            sum += v;
    }
    return sum;
}
