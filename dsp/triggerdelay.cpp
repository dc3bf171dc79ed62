/*
 * Turns a signed percentage of a record length into a sample count, and follows per-sample marks
 * to decide when a processor counts as triggered. Init takes the delay from SignedTriggerOffset,
 * Step watches for an event and then counts the delay off, and Reset arms the same delay again.
 */
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <climits>

namespace
{

// share·length/100 rounded down, below length. The product is formed in
// 64 bits: a 32-bit one wraps for records above 42 949 672 samples.
uint32_t share_of(uint32_t share, uint32_t length)
{
    // The callers rule out length 0, for which length - 1 would wrap. 150 percent of 1000 samples
    // gives 1500, cut to 999.
    const uint64_t t = static_cast<uint64_t>(share) * length / 100u;
    return static_cast<uint32_t>(std::min<uint64_t>(t, length - 1u));
}

} // namespace

uint32_t PretriggerSamples(int percent, uint32_t length)
{
    if (percent <= 0 || length == 0)
        return 0;
    return share_of(static_cast<uint32_t>(percent), length);
}

int SignedTriggerOffset(int percent, uint32_t length)
{
    if (percent > 0)
        return static_cast<int>(PretriggerSamples(percent, length));
    // INT_MIN has no positive counterpart, so negating it below would overflow.
    if (percent == 0 || percent == INT_MIN || length == 0)
        return 0;
    return -static_cast<int>(share_of(static_cast<uint32_t>(-percent), length));
}

bool TriggerDelay::Init(bool startTriggered, int percent, uint32_t length)
{
    startTriggered_ = startTriggered;
    delay_ = percent < 0 ? static_cast<uint32_t>(-SignedTriggerOffset(percent, length)) : 0u;
    count_ = 0;
    counting_ = false;
    delayEnabled_ = delay_ != 0;
    triggered_ = startTriggered;
    return true;
}

bool TriggerDelay::Step(const uint8_t& event)
{
    // Marks are not looked at while the count runs, so a second event cannot restart the delay.
    if (counting_) {
        ++count_;
        if (count_ > delay_)
            triggered_ = true;
        return triggered_;
    }
    if (event == 1) {
        if (delayEnabled_) {
            count_ = 0;
            counting_ = true;
            return triggered_;
        }
        triggered_ = true;
    }
    return triggered_;
}

void TriggerDelay::Reset()
{
    triggered_ = startTriggered_;
    count_ = 0;
    counting_ = false;
}

void TriggerDelay::Latch(const uint8_t& source)
{
    if (source != 0)
        triggered_ = true;
}
