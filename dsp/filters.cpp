/*
 * Owns the vector layer's filter states and turns its status codes into true or false. Init must
 * succeed before a filter call does anything: with no state, the single-state calls return false
 * without touching the samples. Each successful call advances the delay line, so blocks must be
 * given in order and once only. The lane methods run several owners' states at once, each keeping
 * its own delay line.
 */
#include "dsp/filters.h"

#include "dsp/ipp.h"

#include <algorithm>

// ---------------------------------------------------------------- FirState

bool FirState::Init(const double* taps, int tapsLen)
{
    Free();
    if (ippsFIRInitAlloc_64f(&state_, taps, tapsLen, nullptr) != ippStsNoErr) {
        // A cleared pointer keeps the destructor from freeing a failed state and makes later
        // filter calls return false.
        state_ = nullptr;
        return false;
    }
    return true;
}

bool FirState::Filter(const double* src, double* dst, int n)
{
    return state_ && ippsFIR_64f(src, dst, n, state_) == ippStsNoErr;
}

bool FirState::FilterInPlace(double* p, int n)
{
    return state_ && ippsFIR_64f_I(p, n, state_) == ippStsNoErr;
}

bool FirState::FilterDown(const double* src, int n, int kept, double* dst, int factor, int* phase,
                          int* produced)
{
    return state_ && ippsFIRSampleDown_64f(src, n, kept, dst, produced, factor, phase, state_) == ippStsNoErr;
}

void FirState::Free()
{
    if (state_)
        ippsFIRFree_64f(state_);
    // Init and the destructor both come through here, so the pointer must be null for a second
    // call to do nothing.
    state_ = nullptr;
}

// ---------------------------------------------------------------- IirState

bool IirState::Init(const double* taps, int count)
{
    Free();
    // Here count is the number of sections, so taps must hold 6 x count doubles.
    if (ippsIIRInitAlloc_BiQuad_64f(&state_, taps, count, nullptr) != ippStsNoErr) {
        state_ = nullptr;
        return false;
    }
    return true;
}

bool IirState::Filter(const double* src, double* dst, int n)
{
    return state_ && ippsIIR_64f(src, dst, n, state_) == ippStsNoErr;
}

bool IirState::FilterInPlace(double* p, int n)
{
    return state_ && ippsIIR_64f_I(p, n, state_) == ippStsNoErr;
}

bool IirState::FilterOne(const double* src, double* dst)
{
    // Advances the same delay line as the block calls, so single samples and blocks can be mixed
    // in time order.
    return state_ && ippsIIR_64f(src, dst, 1, state_) == ippStsNoErr;
}

void IirState::Free()
{
    if (state_)
        ippsIIRFree_64f(state_);
    state_ = nullptr;
}

bool IirState::SameCascade(const IirState& other) const
{
    return ippsIIRSameCascade(state_, other.state_);
}

bool IirState::OneSection(const double*& coef, double*& delay)
{
    return ippsIIROneSection(state_, &coef, &delay);
}

bool IirState::FilterLanes(IirState* const* states, const double* const* src, double* const* dst, int lanes,
                           int n, double gainIn, double gainOut)
{
    if (lanes <= 0)
        return true;
    // All lanes are checked before the first is filtered, so a mismatch leaves each delay line as
    // it was.
    for (int l = 0; l < lanes; ++l)
        if (!states[l]->SameCascade(*states[0]))
            return false;
    // The vector layer takes lanes in eights (and fours); its states in one
    // small array.
    constexpr int kChunk = 8;
    for (int l = 0; l < lanes; l += kChunk) {
        // Eleven lanes run as a chunk of eight and one of three.
        const int count = std::min(kChunk, lanes - l);
        IppsIIRState_64f* chunk[kChunk];
        for (int k = 0; k < count; ++k)
            chunk[k] = states[l + k]->state_;
        if (ippsIIRLanes_64f(src + l, dst + l, n, chunk, count, gainIn, gainOut) != ippStsNoErr)
            return false;
    }
    return true;
}

bool IirState::FilterChainLanes(IirState* const* first, IirState* const* second, const double* const* src,
                                double* const* mid, double* const* dst, int lanes, int n, double gainIn1,
                                double gainOut1, double gainIn2, double gainOut2)
{
    constexpr int kLanes = 4;
    // Unlike FilterLanes, no lanes or no samples count as a refusal here, and the caller must then
    // use another way.
    if (lanes < 1 || lanes > kLanes || n <= 0)
        return false;
    IppsIIRState_64f* a[kLanes];
    IppsIIRState_64f* b[kLanes];
    for (int l = 0; l < lanes; ++l) {
        if (!first[l]->state_ || !second[l]->state_)
            return false;
        a[l] = first[l]->state_;
        b[l] = second[l]->state_;
    }
    return ippsIIRChainLanes_64f(src, mid, dst, n, a, b, lanes, gainIn1, gainOut1, gainIn2, gainOut2) ==
           ippStsNoErr;
}
