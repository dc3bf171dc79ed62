#pragma once
// When a data processor counts as triggered. The signal routing gives each
// processor a pretrigger percentage of its record length: positive keeps that
// share of the record from before the trigger, negative starts the record
// that share after it. TriggerDelay is the small state machine a processor
// steps with the per-sample trigger marks; it neither locks nor allocates.
//
// Owned by the data processors, so it sits in the signal analysis layer.

#include <cstdint>

// Samples to keep from before the trigger: percent·length/100 (rounded
// down), at most length − 1; 0 for percent ≤ 0 or
// length 0.
uint32_t PretriggerSamples(int percent, uint32_t length);
// Positive: the pretrigger samples; negative: minus the samples of delay
// after the trigger, at most length − 1; 0 for percent 0 and for the most
// negative int.
int SignedTriggerOffset(int percent, uint32_t length);

class TriggerDelay
{
  public:
    // startTriggered: the processor does not wait for a trigger. A negative
    // percent sets a delay after the trigger event. Always true.
    bool Init(bool startTriggered, int percent, uint32_t length);
    // One sample's trigger mark (1 is a trigger; any other value is not).
    // With a delay d the (d + 1)-th step after the event's step reports true.
    bool Step(const uint8_t& event);
    // Back to startTriggered; the delay stays.
    void Reset();
    // Takes the source's trigger state when it is not 0.
    void Latch(const uint8_t& source);

    bool IsTriggered() const { return triggered_; }
    bool IsStartTriggered() const { return startTriggered_; }

  private:
    bool triggered_ = false;
    bool startTriggered_ = false;
    bool delayEnabled_ = false;
    bool counting_ = false; // from the trigger event on, while the delay runs
    uint32_t count_ = 0;    // steps since the event
    uint32_t delay_ = 0;    // samples from the event until triggered
};
