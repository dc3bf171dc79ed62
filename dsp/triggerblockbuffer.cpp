/*
 * Collects samples in a ring for a trigger with some history. The base class keeps the write
 * position, the settling countdown and the full flag, while the derived buffers hold the values. A
 * push first uses up the countdown, then stores and advances; the one-channel buffer stops when
 * full, the two-channel one goes on overwriting its oldest values.
 */
#include "dsp/triggerblockbuffer.h"

#include <algorithm>

namespace SignalAnalysis
{
namespace
{

// Settling time after a trigger that came before the buffer was full, in
// multiples of the history.
constexpr int kRefillFactor = 5;

// The ring's values oldest first: data[pos …] then data[… pos).
void copy_ring(const std::vector<double>& data, int pos, double* out, int n)
{
    // Needs n no larger than the ring, which CountFor ensures. With size 5, pos 3 and n 4, it
    // copies elements 3 and 4, then 0 and 1.
    const int size = static_cast<int>(data.size());
    const int tail = std::min(n, size - pos);
    std::copy_n(data.begin() + pos, tail, out);
    std::copy_n(data.begin(), n - tail, out + tail);
}

} // namespace

// History 100, block 400 and factor 2 give 200 skipped pushes and room for 500. A buffer without
// room counts as full from the start, so it accepts triggers at once.
TriggerBufferState::TriggerBufferState(int history, int block, int settleFactor)
    : history_(std::max(history, 0)), skip_(settleFactor * history_),
      capacity_(history_ + std::max(block, 0)), hasCapacity_(capacity_ > 0), full_(!hasCapacity_)
{
}

// A trigger before the buffer is full is cleared in the caller's variable and collection restarts:
// with history 100, the next 500 pushes are dropped before the ring fills again.
bool TriggerBufferState::CheckTrigger(bool& trigger)
{
    if (!trigger)
        return false;
    if (full_)
        return true;
    trigger = false;
    pos_ = 0;
    full_ = !hasCapacity_;
    skip_ = kRefillFactor * history_;
    return false;
}

bool TriggerBufferState::Settled()
{
    if (skip_ > 0) {
        --skip_;
        return false;
    }
    return true;
}

void TriggerBufferState::Advance()
{
    if (++pos_ == capacity_) {
        full_ = true;
        pos_ = 0;
    }
}

int TriggerBufferState::CountFor(int capacity) const
{
    // Until the first wrap, just the elements below pos_ have been written.
    const int stored = full_ ? capacity_ : pos_;
    return std::clamp(std::min(stored, capacity), 0, capacity_);
}

TriggerBlockBuffer::TriggerBlockBuffer(int history, int block)
    : TriggerBufferState(history, block, 1), data_(static_cast<size_t>(capacity_))
{
}

void TriggerBlockBuffer::Push(double value)
{
    // Settled counts down as it is asked, so it must be called once per push.
    if (!Settled() || full_)
        return;
    data_[static_cast<size_t>(pos_)] = value;
    Advance();
}

void TriggerBlockBuffer::CopyOut(double* out, int capacity, int& count, bool& full) const
{
    count = CountFor(capacity);
    copy_ring(data_, Oldest(), out, count);
    // Full here means that the caller's requested count was reached, which can happen before the
    // ring itself is full.
    full = count >= capacity;
}

TriggerBlockBuffer2::TriggerBlockBuffer2(int history, int block)
    : TriggerBufferState(history, block, 2), data1_(static_cast<size_t>(capacity_)),
      data2_(static_cast<size_t>(capacity_))
{
}

void TriggerBlockBuffer2::Push(double first, double second)
{
    // Without room there is nothing to keep.
    if (!Settled() || !hasCapacity_)
        return;
    data1_[static_cast<size_t>(pos_)] = first;
    data2_[static_cast<size_t>(pos_)] = second;
    Advance();
}

void TriggerBlockBuffer2::CopyOut(double* out1, double* out2, int capacity, int& count, bool& full) const
{
    count = CountFor(capacity);
    copy_ring(data1_, Oldest(), out1, count);
    copy_ring(data2_, Oldest(), out2, count);
    full = count >= capacity;
}

} // namespace SignalAnalysis
