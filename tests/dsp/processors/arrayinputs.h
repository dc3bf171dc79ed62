#pragma once
// Hub inputs over a test's own arrays: one octave bank and four DC values
// with their update flag, as a module's hub gives them.

#include "dsp/octavebank.h"
#include "dsp/processors/signalinputs.h"

#include <array>
#include <vector>

struct ArrayInputs : SignalAnalysis::SignalInputs {
    const SignalAnalysis::OctaveFilterBank*
    GetOctaveBank(int channel, const SignalAnalysis::OctaveBankSettings& settings) override
    {
        bankRequests.push_back(channel);
        return bank != nullptr && bank->Matches(bankInput, bankBlock, settings) ? bank : nullptr;
    }
    const double* GetDcValue(int channel) override
    {
        return channel >= 0 && channel < int(dc.size()) ? &dc[size_t(channel)] : nullptr;
    }
    const uint8_t* GetDcFresh() override { return &fresh; }

    // The bank handed out for the settings it was made with.
    const SignalAnalysis::OctaveFilterBank* bank = nullptr;
    const double* bankInput = nullptr;
    int bankBlock = 0;
    std::vector<int> bankRequests; // the channels asked for
    std::array<double, 4> dc{};
    uint8_t fresh = 0;
};
