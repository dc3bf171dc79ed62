#pragma once
// The maths signal source: a fixed test signal computed into board data
// blocks. Channels 0 to 2 carry three 30 Hz waves 120 degrees apart with
// sidebands at 29.8 and 30.2 Hz, channel 0 a 15th harmonic, and all three a
// small 745 Hz wave with noise; channel 3 a 14.9 Hz wave; the tacho pulses
// at 14.9 Hz. For the first 120 blocks after each start the samples also
// go, as 16-bit values, to the dump file "signal.wav" in the data folder
// (raw values without a file header).

#include <cstdint>
#include <random>
#include <string>

#include "core/io/stream.h"
#include "engine/sources/signalsourcesynth.h"

class SignalSourceMath : public SignalSourceSynth
{
  public:
    static constexpr int kComponents = 11;
    static constexpr uint32_t kDumpBlocks = 120;
    static constexpr double kTachoFrequency = 14.9;

    // One cosine wave of a channel's sum.
    struct Component {
        double amplitude = 0.0;   // A
        double phaseDeg = 0.0;    // P
        double frequency = 0.0;   // F, Hz
        double phase = 0.0;       // R, radians
        double burst = 1.0;       // G
        double decay = 1.0;       // K
        double periods = 0.0;     // C
        double periodLimit = 0.0; // M
        int32_t noise = 0;        // N
        double step = 0.0;        // D, Hz per sample
        double fmin = 0.0;
        double fmax = 10000000.0;
    };

    SignalSourceMath();
    ~SignalSourceMath() override;

    void GetKindText(CString& text) override { text = L"MATH"; }
    // Sets the fixed signal up afresh, opens the dump and starts reading.
    bool StartTransfer(int32_t argument) override;

    // The dump file's folder (the data folder unless set).
    void SetDumpFolder(const std::wstring& folder) { dumpFolder_ = folder; }
    const Component& GetComponent(int channel, int index) const { return components_[channel][index]; }
    // The 16-bit dump value of a sample.
    static int16_t DumpValue(double value);

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override;

  private:
    void SetUpSignal();
    double NextValue(int channel);

    Component components_[kInputs][kComponents];
    double fs_ = 0.0;
    double tachoPhase_ = 0.0;
    std::minstd_rand random_;
    std::uniform_int_distribution<int32_t> draw_{0, 32767};
    std::wstring dumpFolder_;
    k7700::StreamFile dump_;
    uint32_t dumped_ = 0;
};
