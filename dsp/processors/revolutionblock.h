#pragma once
// The block of a speed-controlled reading: once the trigger gate is open it
// starts on a trigger mark and ends with the R-th mark after that one. While
// it waits for its first mark, one revolution at the lowest speed may pass
// before the reading ends for want of a trigger. The owner keeps the
// samples and asks what to do with each.

#include "dsp/triggerdelay.h"

#include <cstdint>

namespace SignalAnalysis
{

class RevolutionBlock
{
  public:
    enum class Step {
        Skip,     // not part of a block
        Take,     // add the sample
        TakeLast, // add the sample: it ends the block
        TimedOut, // no mark within the time-out: end the reading
    };

    void Init(int revolutions, uint32_t timeout)
    {
        wanted_ = revolutions;
        timeout_ = timeout;
        Restart();
    }
    void Restart()
    {
        counted_ = 0;
        waited_ = 0;
    }
    // The gate is stepped with the mark while it is closed; started: the
    // block already holds samples.
    Step Next(TriggerDelay& gate, uint8_t mark, bool started)
    {
        if (!gate.IsTriggered()) {
            if (!gate.Step(mark))
                return Step::Skip;
            Restart();
            return mark == 1 ? Step::Take : Step::Skip;
        }
        if (started) {
            if (mark == 1 && ++counted_ >= wanted_) {
                counted_ = 0;
                return Step::TakeLast;
            }
            return Step::Take;
        }
        if (mark == 1) {
            Restart();
            return Step::Take;
        }
        if (++waited_ > timeout_) {
            waited_ = 0;
            return Step::TimedOut;
        }
        return Step::Skip;
    }

  private:
    int wanted_ = 1;
    int counted_ = 0;
    uint32_t timeout_ = 0;
    uint32_t waited_ = 0;
};

} // namespace SignalAnalysis
