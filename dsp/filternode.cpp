/*
 * Fills in and compares the records that describe a signal in the filter tree. A stage calls
 * Inherit first and then narrows the copy through SetRate, SetBandLimit and the ratio methods,
 * which follow the domain the node is in. Matches then tells whether a finished node already
 * serves a request. The divider and link records serve the routing that reads the nodes.
 */
#include "dsp/filternode.h"

#include <cstdio>

void FilterNode::Inherit(const FilterNode* from)
{
    source = from;
    if (!from)
        return;
    // Assigning through the base part leaves data, length and capacity alone, as they belong to
    // the stage's own buffer.
    static_cast<FilterSignal&>(*this) = *from;
    delay = from->delay;
    ratioNum = from->ratioNum;
    ratioDen = from->ratioDen;
}

void FilterNode::SetRate(int32_t rate)
{
    (zoktDomain ? zoktFs : fs) = rate;
}

void FilterNode::SetBandLimit(float limit)
{
    (zoktDomain ? zoktF2 : f2) = limit;
}

void FilterNode::ScaleRatioDown(int32_t factor)
{
    // Cancelling first keeps the fraction small: 1/3 stepped down by 3 gives 1/1, while 1/3
    // stepped down by 2 gives 2/3.
    if (ratioDen % factor == 0)
        ratioDen /= factor;
    else
        ratioNum *= factor;
}

void FilterNode::ScaleRatioUp(int32_t factor)
{
    if (ratioNum % factor == 0)
        ratioNum /= factor;
    else
        ratioDen *= factor;
}

bool needs_no_low_pass(float limit, int32_t rate)
{
    // At 65536 Hz the bound is 26214.4 Hz, so a limit of 25600 Hz still needs its stage.
    return limit == 0.0f || limit >= static_cast<float>(rate) / 2.5f;
}

bool FilterNode::MatchesZoktHighPass(const FilterRequest& r) const
{
    return zoktF1 == r.zoktF1 && zoktIntegration == r.zoktIntegration;
}

bool FilterNode::MatchesZoktLowPass(const FilterRequest& r) const
{
    return needs_no_low_pass(r.zoktF2, r.zoktFs) || r.zoktF2 == zoktF2;
}

bool FilterNode::MatchesHighPass(const FilterRequest& r) const
{
    return f1 == r.f1 && integration == r.integration && iso == r.iso;
}

bool FilterNode::MatchesLowPass(const FilterRequest& r) const
{
    // Without a low-pass stage no low-pass file matters, so iso counts only in the second case.
    return needs_no_low_pass(r.f2, r.fs) || (r.f2 == f2 && iso == r.iso);
}

bool FilterNode::MatchesCentring(const FilterRequest& r) const
{
    // An uncentred node ignores fcentral and zoomFs, which then hold mere defaults.
    if (!centred)
        return !r.centred;
    return r.centred && fcentral == r.fcentral && zoomFs == r.zoomFs;
}

bool FilterNode::Matches(const FilterRequest& r) const
{
    if (!MatchesChannel(r) || !MatchesCentring(r) || !MatchesFs(r) || !MatchesLowPass(r))
        return false;
    if (f1 != r.f1 || integration != r.integration || iso != r.iso || zoktFactor != r.zoktFactor)
        return false;
    if (!MatchesZoktDomain(r))
        return false;
    // Outside the Zokt domain its rate and corners have no effect and must not block sharing.
    if (!zoktDomain)
        return true;
    return MatchesZoktFs(r) && MatchesZoktLowPass(r) && MatchesZoktHighPass(r);
}

std::string FilterNode::Describe() const
{
    char head[160];
    if (centred)
        std::snprintf(head, sizeof head, "ch: %2d, fcentral: %5gHz", int(channel), fcentral);
    else
        std::snprintf(head, sizeof head, "ch: %2d, fsc: %5dHz, f1: %4gHz, f2: %5gHz, I: %2d", int(channel),
                      fs, double(f1), double(f2), integration);
    char out[200];
    std::snprintf(out, sizeof out, "%s, len: %5d", head, length);
    return out;
}

// ------------------------------------------------------------ BlockDivider

bool BlockDivider::Init(int32_t periodIn, int32_t stepIn)
{
    period = periodIn;
    step = stepIn;
    return true;
}

void BlockDivider::Tick()
{
    ++count;
    // With period 3, ticks one and two are not ready and the third is; period 0 or 1 is ready on
    // each tick.
    if (count < period) {
        ready = false;
        return;
    }
    total += step;
    ++ticks;
    count = 0;
    ready = true;
}

void BlockDivider::Reset()
{
    count = 0;
    total = 0;
    ticks = 0;
    // Ready holds from a reset until the next tick; period and step survive.
    ready = true;
}

// ---------------------------------------------------------------- NodeLink

bool NodeLink::Init(BlockDivider* owner, const FilterNode* first, const FilterNode* second,
                    const NodeListenerPair& pair, bool useSecond)
{
    divider = owner;
    firstNode = first;
    secondNode = second;
    // The data pointers are taken once, here, so a stage that reallocates its buffer needs its
    // links made anew.
    firstData = first ? first->data : nullptr;
    secondData = second ? second->data : nullptr;
    listeners = pair;
    chosen = useSecond ? pair.second : pair.first;
    length = first ? first->length : 0;
    return true;
}

bool NodeLink::Matches(const FilterNode* first, const FilterNode* second, const NodeListenerPair& pair) const
{
    return firstNode == first && secondNode == second && listeners.first == pair.first &&
           listeners.second == pair.second;
}
