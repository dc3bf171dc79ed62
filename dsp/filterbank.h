#pragma once
// The tree of filter stages that grows from one channel's raw sample block:
// every processor's FilterRequest is served by the path of stages it needs,
// stages already built for another request are shared, and ProcessAll runs
// every stage once per block, sources before readers. Also the two Zokt
// stages only the bank uses: the min/max reduction and the peak-envelope
// chain with its own decimation, high-pass and low-pass stages.
//
// A bank has no lock: requests are connected while a measurement is set up,
// ProcessAll runs on the measurement worker only.

#include "core/base/numeric.h"
#include "dsp/filternode.h"
#include "dsp/firchains.h"
#include "dsp/octaveresampler.h"
#include "dsp/zoommixer.h"

#include <list>
#include <memory>
#include <vector>

// The integration scale factors of the module that owns a bank (its settings
// hold them as 32-bit floats).
struct IntegrationScale {
    float kSingle = 1.0f;
    float kDouble = 1.0f;
};

// Reduces a signal to the minimum and the maximum of every group of 2 x factor
// samples, emitted in their time order. A group may span two blocks.
class ZoktProcessor
{
  public:
    bool Init(const FilterNode* source, int factor);
    void Process();

    FilterNode node;

  private:
    k7700::BlockExtremes extremes_; // groups of N = 2 x factor samples
    std::vector<double> buffer_;
};

// The peak envelope of a signal (4.7 ms release) and, in that envelope
// domain, a decimator set and high-pass and low-pass stages.
class ZoktEnvelopeChain
{
  public:
    ZoktEnvelopeChain() = default;
    ZoktEnvelopeChain(const ZoktEnvelopeChain&) = delete;
    ZoktEnvelopeChain& operator=(const ZoktEnvelopeChain&) = delete;

    bool Init(const IntegrationScale* owner, const FilterNode* source);
    bool Connect(const FilterRequest& request, const FilterNode*& node);
    void Process();
    float SettlingTime() const;
    void Clear();

    FilterNode node;
    double Decay() const { return envelope_.Decay(); }

  private:
    const IntegrationScale* owner_ = nullptr;
    PeakFollower envelope_;
    std::vector<double> buffer_;
    DecimatorSet decimators_;
    std::list<IirStage> highPass_;
    std::list<IirStage> lowPass_;
};

class ChannelFilterBank
{
  public:
    ChannelFilterBank() = default;
    ChannelFilterBank(const ChannelFilterBank&) = delete;
    ChannelFilterBank& operator=(const ChannelFilterBank&) = delete;

    void Reset(const IntegrationScale* owner, int32_t fs, uint8_t channel, double* data, int32_t length);
    // False for a request of another channel; otherwise node is the end of
    // the request's path (left as given when the rate cannot be reached).
    // Coefficient-file errors throw std::runtime_error.
    bool Connect(const FilterRequest& request, const FilterNode*& node);
    // Appends the coefficient files the stages of Connect read for
    // `request` (its high-pass and low-pass stages, and those of its
    // envelope chain), so that a measurement can check them before it
    // starts.
    static void CoefFiles(const FilterRequest& request, std::vector<std::wstring>& files);
    bool ConnectCentred(const FilterRequest& request, const FilterNode*& real, const FilterNode*& imaginary);
    // Every stage once for the block, sources before readers: the module's
    // hub runs its channels' banks together (the static form), with the
    // channels' equal high-pass and low-pass stages filtered side by side
    // (the same output as one bank at a time).
    static void ProcessAll(ChannelFilterBank* const* banks, size_t count);
    void ProcessAll()
    {
        ChannelFilterBank* self = this;
        ProcessAll(&self, 1);
    }
    // Seconds until the high-pass stages have settled: 3 / corner, the
    // largest over the bank and its envelope chains.
    float SettlingTime() const;
    void Clear();

    // What the next ProcessAll calls must give: after BeginDemand only the
    // nodes passed to Want and the nodes they are made from; the rate
    // steps and IIR stages no wanted node is made through are left out (a
    // bank with interpolating, Zokt or zoom stages still runs whole).
    // Without BeginDemand, or after WantAll, every stage runs. Demand may
    // only narrow while the stages live: a stage left out keeps its delay
    // line from the block before, so its node must not be read again.
    void BeginDemand();
    void Want(const FilterNode* node);
    void WantAll();

    FilterNode& Root() { return root_; }
    size_t DecimatorCount() const { return decimators_.Count(); }
    size_t HighPassCount() const { return highPass_.size(); }
    size_t LowPassCount() const { return lowPass_.size(); }
    size_t ZoktCount() const { return zokt_.size(); }
    size_t EnvelopeCount() const { return envelopes_.size(); }
    size_t InterpolatorSetCount() const { return interpolators_.size(); }
    size_t ZoomCount() const { return zooms_.size(); }

  private:
    const FilterNode* HighPassStep(const FilterNode* node, const FilterRequest& request);
    // Every stage runs: no demand, or stages whose inputs the demand does
    // not follow.
    bool RunsWhole() const;
    bool Wanted(const FilterNode* node) const;

    FilterNode root_;
    const IntegrationScale* owner_ = nullptr;
    DecimatorSet decimators_;
    // Lists of stages whose nodes others point at: std::list keeps them in place.
    std::list<InterpolatorSet> interpolators_;
    std::list<IirStage> highPass_;
    std::list<IirStage> lowPass_;
    std::vector<std::shared_ptr<ZoktProcessor>> zokt_;
    std::list<ZoktEnvelopeChain> envelopes_;
    std::list<ZoomMixerStage> zooms_;
    bool demand_ = false;
    std::vector<const FilterNode*> wanted_;  // with demand_: the nodes ProcessAll gives
    std::vector<IirStage*> togetherStages_;  // ProcessAll of several banks: its high-pass stages
    std::vector<IirStage*> togetherReaders_; // and its low-pass stages
};
