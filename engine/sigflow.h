#pragma once
// The signal hub of one hardware module. It stands between the module's
// block of samples and the module's data processors: a processor asks for
// its input (a channel, optionally filtered, decimated or zoomed, optionally
// paired with a second node) and gets a shared connection that delivers
// that input, with the trigger marks lined up with it, step by step through
// every block. Processors asking for the same input share one connection,
// and each channel is filtered and decimated once however many processors
// read it. The hub also runs the octave filter banks, keeps the module's
// DC values for the processors that read them (SignalInputs), shares the
// spectral front ends (speed checks) of the processors, and lines the
// recorder's marks up with the rate it records at.
//
// No lock: the module's measuring thread uses the hub only, Init and the
// connect calls while the processors are prepared, BeginBlock and NextStep
// inside the module's per-block step under the module's own lock.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "dsp/filterbank.h"
#include "dsp/octavebank.h"
#include "dsp/processors/signalinputs.h"
#include "dsp/spectralfrontend.h"
#include "dsp/triggerconnector.h"

class ModulSettings;

// The module's block as the hub reads it; owned by the module, whose
// arrays stay in place from Init until the next Init or Reset.
struct SigBlock {
    static constexpr int kChannels = 4;
    std::array<double*, kChannels> samples{}; // per AC channel, `steps` values
    int32_t steps = 0;                        // samples (steps) per block
    int32_t sampleRate = 0;                   // of every channel
    const uint8_t* triggerFlags = nullptr;    // per step; 1 where a trigger fell
    const uint8_t* marks = nullptr;           // the second per-step mark array
    double speed = 0.0;                       // Hz, of the block
    std::array<double, kChannels> dcValues{};
    // The mark stream the recorder writes with the samples (one byte per
    // step, 1 where a trigger fell) and its length.
    const uint8_t* recordMarks = nullptr;
    int32_t recordMarkCount = 0;
};

// Walks one (decimation, phase) pair through the hub's steps: per step the
// range of node samples that fall on it. A decimating node gets a sample
// every few steps, an interpolating one several per step.
class SigStepper
{
  public:
    // A node sample spans ratioNum / ratioDen channel samples.
    SigStepper(int32_t ratioNum, int32_t ratioDen);

    bool Matches(int32_t ratioNum, int32_t ratioDen) const { return num_ == ratioNum && den_ == ratioDen; }
    // The first step of a block; the phase carries over from the last block.
    void Restart();
    void Advance();
    // `steps` further steps at once, as many Advance calls would end.
    void Skip(int32_t steps);
    int32_t From() const { return from_; }
    int32_t To() const { return to_; }

  private:
    void Take();

    int32_t num_ = 1;
    int32_t den_ = 1;
    int32_t accum_ = 0; // channel samples (× den) towards the next node sample
    int32_t from_ = 0;
    int32_t to_ = 0;
};

// What a processor holds: the node (or two nodes of a pair), the marks lined
// up with the first node and the stepper of its rate.
struct SigConnection {
    const FilterNode* first = nullptr;
    const FilterNode* second = nullptr; // a pair's second signal, or none
    const TriggerConnector* marks = nullptr;
    bool fromSecond = false; // starts from the second marks (free run), else from the trigger marks
    SigStepper* stepper = nullptr;
    // Some reader still takes its samples (SigFlow::BeginDemand and Want);
    // when none does, its nodes are no longer filtered and hold an earlier
    // block's samples.
    bool read = true;

    // The node samples of the current step: [from, to). The last step of a
    // block also takes what the stepper left (a node may give one sample
    // more or less than its nominal share when its phase moves).
    int32_t From() const;
    int32_t To(bool lastStep) const;
    // The node samples of the whole block: what the steps of a block give
    // together, [0, Length()).
    int32_t Length() const { return first->length; }
    // The aligned marks the processor starts its readings from.
    const uint8_t* StartMarks() const { return fromSecond ? marks->marksB : marks->marksA; }
};

// Input request: the channel's node request and how its two filter
// frequencies are limited (kind 1: a high-pass corner, kind 2: a band
// limit; other kinds are taken as they are).
struct SigInputRequest {
    FilterRequest filter;
    int32_t f1Kind = 0;
    int32_t f2Kind = 0;
};

// The DC values of a module for the DC and gap processors.
struct SigDcValues {
    std::array<double, SigBlock::kChannels> values{};
    bool triggered = false;
    uint8_t fresh = 0; // `triggered` as the processors' update flag
};

class SigFlow : public SignalAnalysis::SignalInputs
{
  public:
    // The limits of the filter frequencies of a request, in Hz: the lowest
    // high-pass corner (kind 1) the coefficient tables cover, the lowest
    // band limit (kind 2), and the highest frequency of any analysis.
    static constexpr float kHighPassMin = 0.5f;
    static constexpr float kBandLimitMin = 10.0f;
    static constexpr float kFrequencyMax = 25600.0f;

    SigFlow() = default;
    SigFlow(const SigFlow&) = delete;
    SigFlow& operator=(const SigFlow&) = delete;

    // Reset, then binds the block and the settings (not owned), derives the
    // trigger fields and makes the four channel nodes.
    void Init(const SigBlock* block, const ModulSettings* settings, int32_t triggerType,
              int32_t triggerSlope);
    // Unbinds the block and drops every node, connection, stepper, bank and
    // the DC values. The front ends and the record aligner stay with the
    // hub; the next Init prepares them for its block.
    void Reset();

    // The connection for the request (shared with earlier equal requests);
    // null when the channel is missing or its node cannot give the input.
    // `second`, when given, pairs the input with another channel's.
    SigConnection* ConnectInput(const SigInputRequest& request, const SigInputRequest* second = nullptr);
    // The zoom band of the request's channel (centred at fcentral, decimated
    // to zoomFs) as a pair of real and imaginary part; no frequency limits.
    SigConnection* ConnectZoom(const SigInputRequest& request);
    // A channel's DC value, updated at every block; null for a missing
    // channel.
    const double* GetDcValues(int32_t channel);
    const SigDcValues* DcValues() const { return dcValues_.get(); }
    // Which connections the next blocks must fill: after BeginDemand only
    // those passed to Want (and the octave banks' inputs, which the hub
    // reads itself); the channels' filter stages that none of them reads
    // through stop. Without BeginDemand every stage runs. A connection
    // left out must not be wanted again in this pass (see
    // ChannelFilterBank::BeginDemand).
    void BeginDemand();
    void Want(SigConnection& connection);

    // Connects the channel's input at the settings' rate, then the bank
    // over it with these settings (one per distinct input, block length and
    // settings, made on first demand); null when the input cannot be
    // connected or the bank cannot be initialised.
    const SignalAnalysis::OctaveFilterBank* GetOctaveBank(const SigInputRequest& request,
                                                          const SignalAnalysis::OctaveBankSettings& settings);
    size_t BankCount() const { return banks_.size(); }

    // SignalInputs: the processors' view of the banks and DC values.
    const SignalAnalysis::OctaveFilterBank*
    GetOctaveBank(int channel, const SignalAnalysis::OctaveBankSettings& settings) override;
    const double* GetDcValue(int channel) override { return GetDcValues(channel); }
    const uint8_t* GetDcFresh() override;
    const double* GetSpeedCheckValue() override { return speedCheckOn_ ? &speedCheckValue_ : nullptr; }
    // The module runs a speed check; its value is set every block.
    void EnableSpeedCheck(bool on)
    {
        speedCheckOn_ = on;
        speedCheckValue_ = 0.0;
    }
    void SetSpeedCheckValue(double speed) { speedCheckValue_ = speed; }
    // The processors' own speed checks: the value of the front end with
    // these settings.
    const double* GetValueSource(const SpeedCheckSettings& settings) override;
    // The front end of these settings, shared by every request with equal
    // settings and made with the module's rate on first demand; it takes
    // its channel's samples at every block. Null when the settings are off
    // or name a channel that is not the module's. Front ends stay over
    // Reset; Init starts their frames anew (and drops those of another
    // rate).
    SignalAnalysis::SpectralFrontEnd* GetFrontEnd(const SpeedCheckSettings& settings);
    size_t FrontEndCount() const { return frontEnds_.size(); }
    // The instrument's number of the module's local channel 0: speed-check
    // settings name the instrument's channels. Kept over Reset.
    void SetFirstChannel(int32_t first) { firstChannel_ = first; }
    // The module's speed for this block: its speed source's, else the
    // block's own (HwModul sets it after BeginBlock).
    const double* GetModulSpeed() override { return &modulSpeed_; }
    const uint8_t* GetModulSpeedValid() override { return &modulSpeedValid_; }
    // `valid`: the speed is measured, so 0 is a reading.
    void SetModulSpeed(double hz, bool valid)
    {
        modulSpeed_ = hz;
        modulSpeedValid_ = valid ? 1 : 0;
    }
    unsigned GetSamplePosition() override { return unsigned(stepCount_); }
    // The board's flags of the module's inputs in this block (HwModul sets
    // them after BeginBlock).
    const SignalAnalysis::ChannelFlags* GetChannelFlags() override { return &channelFlags_; }
    void SetChannelFlags(const SignalAnalysis::ChannelFlags& flags) { channelFlags_ = flags; }
    double SpeedCheckValue() const { return speedCheckValue_; }

    // The recorder's marks lined up with the node the request resolves to
    // (its channel at its rate): delayed and decimated like the samples.
    // The aligner is made from the block's record marks on first demand;
    // null when the request cannot be resolved.
    const TriggerConnector1* ConnectRecordAligner(const SigInputRequest& request);
    // n × the rate of the node the request resolves to over the module's
    // rate (n module samples give that many node samples); 0 when the
    // request cannot be resolved.
    int32_t RateRatio(const SigInputRequest& request, int32_t n);

    int32_t GetSampleRate() const { return block_ ? block_->sampleRate : 0; }
    // Seconds the filter stages need to settle; at least 1.
    float GetSettleSeconds() const;
    // Seconds of full-level signal the octave banks need before their
    // first buffer reads right (the longest low-octave delay); 0 without a
    // bank.
    double GetBankDelaySeconds() const;
    // Samples before every consumer has valid input: a front end's frame,
    // 4 × the largest delay of the processors' and the recorder's marks.
    int32_t GetWarmUpSamples() const;

    void BeginBlock();
    // Ends the current step; true while the block has steps left.
    bool NextStep();
    // Ends every step left in the block at once (nobody reads them), with
    // the steppers where the steps would have left them.
    void SkipSteps();
    // The last step of the block is being processed.
    bool IsLastStep() const { return !block_ || stepCount_ + 1 >= block_->steps; }

    bool IsFreeRun() const { return freeRun_; }
    bool IsLevelTrigger() const { return levelTrigger_; }
    int32_t TriggerType() const { return triggerType_; }
    int32_t TriggerSlope() const { return triggerSlope_; }
    bool IsTriggered() const { return triggered_; }
    double BlockSpeed() const { return blockSpeed_; }
    int32_t StepCount() const { return stepCount_; }
    size_t ConnectionCount() const { return connections_.size(); }
    size_t StepperCount() const { return steppers_.size(); }
    const ModulSettings* Settings() const { return settings_; }

  private:
    static void Clamp(float& frequency, int32_t kind);
    // The node that serves the request, made when missing; null when none.
    const FilterNode* Resolve(const SigInputRequest& request);
    bool speedCheckOn_ = false;
    double speedCheckValue_ = 0.0;
    SignalAnalysis::ChannelFlags channelFlags_;
    SigConnection* Connect(const FilterNode* first, const FilterNode* second);
    void WantNode(const FilterNode* node);

    const SigBlock* block_ = nullptr;
    const ModulSettings* settings_ = nullptr;
    bool freeRun_ = true;
    int32_t triggerType_ = 0;
    int32_t triggerSlope_ = 0;
    bool levelTrigger_ = false;
    bool triggered_ = false;
    double blockSpeed_ = 0.0;
    double modulSpeed_ = 0.0;
    uint8_t modulSpeedValid_ = 0;
    // One filter tree per channel; their roots are the channel nodes.
    std::array<std::unique_ptr<ChannelFilterBank>, SigBlock::kChannels> channels_;
    std::list<SigStepper> steppers_; // connections point at them
    std::vector<std::unique_ptr<SigConnection>> connections_;
    TriggerConnectorPool markAligner_;
    std::unique_ptr<TriggerConnectorPool1> recordAligner_; // made on first demand
    std::vector<std::unique_ptr<SignalAnalysis::OctaveFilterBank>> banks_;
    std::vector<const FilterNode*> bankInputs_; // the nodes the octave banks read
    std::unique_ptr<SigDcValues> dcValues_;
    int32_t stepCount_ = 0;
    // Processors keep the addresses of the front ends' values.
    std::vector<std::unique_ptr<SignalAnalysis::SpectralFrontEnd>> frontEnds_;
    int32_t firstChannel_ = 0;
};
