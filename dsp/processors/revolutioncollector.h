#pragma once
// Pairs of probe samples collected over N shaft revolutions, tacho mark to
// tacho mark (speed-controlled orbits and Smax): once the trigger gate is
// open a block starts on a mark and ends with the N-th mark after it,
// whose sample is the block's last. The owner sizes the arrays once.

#include "dsp/processors/revolutionblock.h"

#include <cstdint>
#include <vector>

namespace SignalAnalysis
{

class RevolutionCollector
{
  public:
    enum class Event {
        None,     // keep going
        Block,    // Count() pairs hold N revolutions
        TimedOut, // no mark within one revolution at the lowest speed
        Overflow, // N revolutions do not fit into the capacity
    };

    void Init(int capacity, int revolutions, uint32_t timeout)
    {
        first.assign(size_t(capacity), 0.0);
        second.assign(size_t(capacity), 0.0);
        marks.assign(size_t(capacity), 0);
        block_.Init(revolutions, timeout);
        count_ = 0;
    }
    void Restart()
    {
        block_.Restart();
        count_ = 0;
    }
    // One pair; after Block, TimedOut or Overflow the collector is empty
    // again for the next pair (the block's pairs stay in the arrays).
    Event Push(TriggerDelay& gate, double a, double b, uint8_t mark)
    {
        const RevolutionBlock::Step step = block_.Next(gate, mark, count_ > 0);
        if (step == RevolutionBlock::Step::Skip)
            return Event::None;
        if (step == RevolutionBlock::Step::TimedOut)
            return Event::TimedOut;
        if (count_ >= int(first.size())) {
            Restart();
            return Event::Overflow;
        }
        first[size_t(count_)] = a;
        second[size_t(count_)] = b;
        marks[size_t(count_)] = mark == 1 ? 1 : 0;
        ++count_;
        if (step == RevolutionBlock::Step::TakeLast) {
            last_ = count_;
            count_ = 0;
            return Event::Block;
        }
        if (count_ == int(first.size())) {
            Restart();
            return Event::Overflow;
        }
        return Event::None;
    }
    // Pairs in the block being collected, and in the last complete one.
    int Count() const { return count_; }
    int BlockLength() const { return last_; }

    std::vector<double> first, second;
    std::vector<uint8_t> marks;

  private:
    RevolutionBlock block_;
    int count_ = 0;
    int last_ = 0;
};

} // namespace SignalAnalysis
