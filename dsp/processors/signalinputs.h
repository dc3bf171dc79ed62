#pragma once
// What a module's signal hub offers the processors that read more than the
// samples of their channel: the shared octave filter banks and the module's
// DC values. The hub lives in a higher layer and implements this; a
// processor given one (DataProcessor::SetInputs) takes its inputs from it at
// the start of every pass (DataProcessor::Connect), once the hub is bound to
// the pass's block.

#include <cstdint>

struct SpeedCheckSettings;

namespace SignalAnalysis
{

class OctaveFilterBank;
struct OctaveBankSettings;

// What the board said of a module's inputs in the current block, by the
// module's local channel: an ICP (sensor supply) fault and an overload of
// each AC input, an overload of each DC input.
struct ChannelFlags {
    static constexpr int kChannels = 4;
    bool icpError[kChannels] = {};
    bool acOverload[kChannels] = {};
    bool dcOverload[kChannels] = {};
};

class SignalInputs
{
  public:
    // The bank over the module's local AC channel with these settings,
    // shared by every processor asking for the same; null when the channel
    // or the settings cannot give one.
    virtual const OctaveFilterBank* GetOctaveBank(int channel, const OctaveBankSettings& settings) = 0;
    // The DC value of the module's local DC channel, updated every block;
    // null for a channel the module does not have.
    virtual const double* GetDcValue(int channel) = 0;
    // 1 while the block's DC values are fresh (the block is triggered).
    virtual const uint8_t* GetDcFresh() = 0;
    // The speed the module's speed check found in the last block (Hz; 0
    // none yet); null when the module runs no speed check.
    virtual const double* GetSpeedCheckValue() { return nullptr; }
    // The speed a check with these settings finds on its channel (the
    // instrument's channel number) in the last block (Hz; 0 none yet): the
    // hub runs one check for every processor asking with equal settings,
    // apart from the module's own. Null when the settings are off or the
    // channel is not one of the module's.
    virtual const double* GetValueSource(const SpeedCheckSettings& settings)
    {
        (void)settings;
        return nullptr;
    }
    // The module's speed in the current block (Hz; 0 without a speed): its
    // speed source's, else the block's own; updated every block; null when
    // the hub keeps none.
    virtual const double* GetModulSpeed() { return nullptr; }
    // Set (1) while the module's speed is a measured one, so that a speed of
    // 0 is a reading (the machine stands) and not the lack of one; updated
    // with the speed; null when the hub keeps no such flag.
    virtual const uint8_t* GetModulSpeedValid() { return nullptr; }
    // The board's flags of the module's inputs in the current block (ICP
    // faults and overloads); null when the hub keeps none.
    virtual const ChannelFlags* GetChannelFlags() { return nullptr; }
    // The position of the current step in the module's block: the sample
    // whose speed a speed source gives.
    virtual unsigned GetSamplePosition() { return 0; }

  protected:
    ~SignalInputs() = default;
};

} // namespace SignalAnalysis
