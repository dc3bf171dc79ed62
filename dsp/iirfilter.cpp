/*
 * Filters signals through a cascade of biquad sections between two gains, and removes DC with a
 * single fixed section. Load or SetCoefficients supplies taps and gains, Build makes the filter
 * state from them, and Filter applies input gain, cascade and output gain in that order. The state
 * carries the delay lines, so blocks must be passed in sequence.
 */
#include "dsp/iirfilter.h"

#include "dsp/ipp.h"

#include <cstring>

namespace SignalAnalysis
{

bool IirFilter::Load(const std::wstring& path, double key, double& found, bool allowLast)
{
    CoefBlock block;
    const CoefReadResult r = read_coef_block(path, key, allowLast, CoefBlankLines::AnyWhiteSpace, block);
    found = r.found;
    // On failure the taps and gains keep their earlier values, though found has been set.
    if (r.status != CoefReadStatus::Ok)
        return false;
    std::memcpy(taps_, block.taps, sizeof taps_);
    gain1_ = block.gainIn;
    gain2_ = block.gainOut;
    return true;
}

bool IirFilter::Build()
{
    for (int s = 0; s < kCoefSections; ++s) {
        // A section has six taps, b0 to b2 and then a0 to a2, so section 1 has its b0 at 6 and its
        // a0 at 9.
        for (const int i : {0, 3}) {
            if (taps_[6 * s + i] == 0.0)
                taps_[6 * s + i] = 1.0;
        }
    }
    built_ = state_.Init(taps_, kCoefSections);
    return true;
}

bool IirFilter::LoadFile(const std::wstring& path, double key)
{
    double found = 0.0;
    if (!Load(path, key, found, false))
        return false;
    return Build();
}

bool IirFilter::SetCoefficients(const double taps[kCoefTaps], double gain1, double gain2)
{
    std::memcpy(taps_, taps, sizeof taps_);
    gain1_ = gain1;
    gain2_ = gain2;
    return Build();
}

bool IirFilter::InitHighPass(bool iso, double fs, double fc, int type, double multiplier1, double multiplier2)
{
    Free();
    type_ = type;
    multiplier_ = 1.0;
    std::wstring path;
    if (type == 1)
        path = GetIhpCoefPath(iso);
    else if (type == 2)
        path = GetIihpCoefPath();
    else
        path = GetHpCoefPath(iso);
    // The response depends on fc / fs, and the files are keyed for 65536 Hz: 10 Hz at fs = 32768
    // is looked up as 20.
    const double scale = 65536.0 / fs;
    double found = 0.0;
    const bool loaded = Load(path, scale * fc, found, true);
    if (loaded)
        Build();
    if (type == 1) {
        multiplier_ = multiplier1;
        gain2_ = multiplier1 * scale * gain2_;
    } else if (type == 2) {
        multiplier_ = multiplier2;
        // Each integration brings in the scale once, so at 32768 Hz the gain grows by 4 here and
        // by 2 for single integration.
        gain2_ = scale * scale * multiplier2 * gain2_;
    }
    return loaded;
}

bool IirFilter::InitLowPass(bool iso, double fs, double fc)
{
    Free();
    multiplier_ = 1.0;
    type_ = 0;
    // At 65536 Hz the corner must lie below 26214.4 Hz; the negated tests also turn away NaN.
    if (!(fc > 0.0) || !(fs / fc > 2.5))
        return false;
    double found = 0.0;
    if (!Load(GetLpCoefPath(iso), 65536.0 / fs * fc, found, true))
        return false;
    return Build();
}

bool IirFilter::Filter(const double* src, double* dst, int n)
{
    if (ippsMulC_64f(src, gain1_, dst, n) != ippStsNoErr)
        return false;
    if (built_ && !state_.FilterInPlace(dst, n))
        return false;
    return ippsMulC_64f_I(gain2_, dst, n) == ippStsNoErr;
}

bool IirFilter::FilterInPlace(double* p, int n)
{
    return Filter(p, p, n);
}

void IirFilter::SetMultiplier(double m1, double m2)
{
    double m = 0.0;
    if (type_ == 1)
        m = m1;
    else if (type_ == 2)
        m = m2;
    else
        return;
    // Dividing out the old multiplier keeps the file's gain and the rate correction: going from 2
    // to 3 turns a gain of 10 into 15.
    gain2_ = gain2_ / multiplier_ * m;
    multiplier_ = m;
}

void IirFilter::Free()
{
    state_.Free();
    built_ = false;
}

// --------------------------------------------------------------- DcBlocker

bool DcBlocker::Init(double* data, int count, double fs)
{
    // The buffer is borrowed and must stay valid for as long as Filter() is called.
    data_ = data;
    count_ = count;
    return Init(fs);
}

bool DcBlocker::Init(double fs)
{
    // exp(−2π·0.1 / r) for r = 32768, 65536 and 196608 Hz.
    if (fs <= 32768.0)
        pole_ = 0.9999808254239848;
    else if (fs <= 65536.0)
        pole_ = 0.9999904126660344;
    else
        pole_ = 0.9999968042117985;
    // The zero at z = 1 cancels DC exactly, while the pole just inside the unit circle leaves
    // higher frequencies almost unchanged.
    const double taps[6] = {1.0, -1.0, 0.0, 1.0, -pole_, 0.0};
    return state_.Init(taps, 1);
}

bool DcBlocker::FilterInPlace(double* p, int n)
{
    return state_.FilterInPlace(p, n);
}

bool DcBlocker::FilterInPlaceTogether(DcBlocker* const* blockers, double* const* data, int count, int n)
{
    constexpr int kMost = 8;
    IirState* states[kMost];
    // More blockers than the state array holds are filtered one by one.
    bool together = count <= kMost;
    for (int k = 0; together && k < count; ++k)
        states[k] = &blockers[k]->state_;
    // Gains of 1 scale nothing: the lanes give the plain filter's values.
    if (together && IirState::FilterLanes(states, data, data, count, n, 1.0, 1.0))
        return true;
    bool ok = true;
    for (int k = 0; k < count; ++k)
        ok = blockers[k]->FilterInPlace(data[k], n) && ok;
    return ok;
}

bool DcBlocker::Section(const double*& coef, double*& delay)
{
    return state_.OneSection(coef, delay);
}

bool DcBlocker::Filter()
{
    return FilterInPlace(data_, count_);
}

} // namespace SignalAnalysis
