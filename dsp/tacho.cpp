#include "dsp/tacho.h"

#include <algorithm>
#include <cstring>

namespace SignalAnalysis
{

void PulseDelayLine::Setup(uint32_t delay)
{
    ring_.assign(static_cast<size_t>(delay) + 1, 0);
    pos_ = 0;
}

uint8_t PulseDelayLine::Push(uint8_t bit)
{
    ring_[pos_] = bit;
    if (++pos_ == ring_.size())
        pos_ = 0;
    return ring_[pos_];
}

void PulseDelayLine::Delay(uint8_t* bits, size_t n)
{
    const size_t size = ring_.size();
    uint8_t* ring = ring_.data();
    size_t pos = pos_;
    const size_t delay = size - 1;
    if (n > 0 && delay <= n) {
        // A block at least as long as the line: the bits still in the line
        // (oldest first), then the block's own bits moved on by the delay.
        // The ring ends as bit by bit: from the next write position on, the
        // last bit handed out, then the block's last `delay` bits.
        waiting_.resize(delay);
        for (size_t k = 0; k < delay; ++k)
            waiting_[k] = ring[(pos + 1 + k) % size];
        const size_t end = (pos + n) % size;
        ring[end] = delay > 0 ? (n > delay ? bits[n - 1 - delay] : waiting_[n - 1]) : bits[n - 1];
        for (size_t k = 1; k < size; ++k)
            ring[(end + k) % size] = bits[n - 1 + k - delay];
        // Without a delay the bits stay as they are.
        if (delay > 0) {
            std::memmove(bits + delay, bits, n - delay);
            std::memcpy(bits, waiting_.data(), delay);
        }
        pos_ = end;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        ring[pos] = bits[i];
        if (++pos == size)
            pos = 0;
        bits[i] = ring[pos];
    }
    pos_ = pos;
}

void PulseDelayLine::Restart()
{
    std::fill(ring_.begin(), ring_.end(), 0);
    pos_ = 0;
}

void TachoPulseEvaluator::Setup(const double params[3], double sampleRate, int32_t, int32_t)
{
    std::copy(params, params + 3, params_);
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 1.0;
    Restart();
}

bool TachoPulseEvaluator::Add(uint8_t bit)
{
    bit = bit ? 1 : 0;
    const bool rising = bit && !last_;
    last_ = bit;
    ++sinceLast_;
    if (!rising)
        return false;
    if (state_ > 0)
        speed_ = sampleRate_ / static_cast<double>(sinceLast_);
    state_ = state_ == 0 ? 1 : 2;
    sinceLast_ = 0;
    return true;
}

namespace
{

// The first index from `from` on (at most n) whose bit is set.
size_t next_set(const uint8_t* bits, size_t from, size_t n)
{
    size_t i = from;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bits + i, sizeof word);
        if (word != 0)
            break;
    }
    while (i < n && bits[i] == 0)
        ++i;
    return i;
}

} // namespace

void TachoPulseEvaluator::AddBlock(const uint8_t* bits, size_t n, uint8_t* pulses, double* speeds)
{
    size_t i = 0;
    while (i < n) {
        // While the bit stays as it was (clear, or set after an edge), no
        // pulse comes: the count of samples goes on and the speed stays.
        const size_t end = last_ ? std::find(bits + i, bits + n, uint8_t{0}) - bits : next_set(bits, i, n);
        std::fill(pulses + i, pulses + end, uint8_t{0});
        std::fill(speeds + i, speeds + end, speed_);
        sinceLast_ += end - i;
        i = end;
        if (i == n)
            break;
        // A change: a rising edge is a pulse, a falling one only clears.
        pulses[i] = Add(bits[i]) ? 1 : 0;
        speeds[i] = speed_;
        ++i;
    }
}

void TachoPulseEvaluator::Restart()
{
    last_ = 0;
    sinceLast_ = 0;
    speed_ = 0.0;
    state_ = 0;
}

} // namespace SignalAnalysis
