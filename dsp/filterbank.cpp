/*
 * Builds one channel's tree of processing stages from requests and runs it block by block. Each
 * stage writes a node whose source points at the node it reads. Connect follows a request down
 * from the root, reusing a stage with the same source and settings and adding one where none
 * matches. Stages are matched and linked by address, so a node must not move while another stage
 * or a caller refers to it. Reset comes first, then the connections, then ProcessAll for each
 * block, which runs the stages in an order that gives each one finished input.
 */
#include "dsp/filterbank.h"

#include "core/base/freqtables.h"
#include "dsp/coeffiles.h"

#include <algorithm>

namespace
{

// The rate the Zokt and envelope stages see at a node.
int32_t effective_rate(const FilterNode& node)
{
    if (node.zoktDomain)
        return node.zoktFs;
    // A factor of 0 or 1 means no reduction, and testing for it keeps the division off zero. With
    // fs 65536 and factor 4 the result is 16384.
    return node.zoktFactor > 1 ? node.fs / node.zoktFactor : node.fs;
}

double scale_of(const IntegrationScale* owner, bool single)
{
    // Without an owner the filters get the neutral factor 1.0.
    if (!owner)
        return 1.0;
    return static_cast<double>(single ? owner->kSingle : owner->kDouble);
}

} // namespace

// ----------------------------------------------------------- ZoktProcessor

bool ZoktProcessor::Init(const FilterNode* source, int factor)
{
    extremes_.Init(static_cast<uint32_t>(factor));
    // A block whose length is not a multiple of the group completes at most
    // one group more than length / N.
    const int32_t group = 2 * factor;
    const int32_t cap = std::max(source->capacity, source->length);
    // Up to group - 1 samples may be waiting from the block before, so cap samples complete at
    // most cap / group groups, rounded up, of two values each. With factor 4 and cap 1001, group
    // is 8, (1001 + 7) / 8 is 126 and the buffer holds 252 values.
    const int32_t outCap = 2 * ((cap + group - 1) / group);
    buffer_.assign(size_t(outCap), 0.0);
    node = FilterNode();
    node.Inherit(source);
    node.zoktFactor = factor;
    node.data = buffer_.data();
    // A starting value: Process replaces it with the number of values the block really gave, which
    // varies when groups straddle blocks.
    node.length = source->length / factor;
    node.capacity = outCap;
    node.ScaleRatioDown(factor); // fs stays; users divide it by zoktFactor
    return true;
}

void ZoktProcessor::Process()
{
    const FilterNode* src = node.source;
    int32_t out = 0;
    // Add is tested before the room in the node, so every sample enters its group even when the
    // node is full. A pair that does not fit is dropped without shifting the groups after it.
    for (int32_t i = 0; i < src->length; ++i) {
        // The group and its extremes carry over into the next block.
        if (!extremes_.Add(src->data[i]) || out + 2 > node.capacity)
            continue;
        node.data[out++] = extremes_.first();
        node.data[out++] = extremes_.second();
    }
    node.length = out;
}

// ------------------------------------------------------- ZoktEnvelopeChain

bool ZoktEnvelopeChain::Init(const IntegrationScale* owner, const FilterNode* source)
{
    // The stages of an earlier Init read the node and buffer that are replaced below, so they go
    // first.
    Clear();
    owner_ = owner;
    node = FilterNode();
    node.Inherit(source);
    node.zoktFs = effective_rate(*source);
    node.zoktDomain = 1;
    // A lower limit of 0 and an upper limit equal to the rate describe the full band: nothing has
    // been filtered yet.
    node.zoktF2 = static_cast<float>(node.zoktFs);
    node.zoktF1 = 0.0f;
    node.zoktIntegration = 0;
    node.length = source->length;
    node.capacity = std::max(source->capacity, source->length);
    buffer_.assign(size_t(node.capacity), 0.0);
    node.data = buffer_.data();
    envelope_.Init(double(node.zoktFs));
    // The decimators are given the address of this chain's own node, so the chain must stay where
    // it is once Init has run.
    decimators_.Reset(&node);
    return true;
}

bool ZoktEnvelopeChain::Connect(const FilterRequest& request, const FilterNode*& out)
{
    if (request.channel != node.channel)
        return false;
    const FilterNode* at = &node;
    if (node.zoktFs != request.zoktFs)
        decimators_.Connect(request, at);
    // Source, corner and integration must all match for a stage to be shared. A new stage that
    // cannot be initialised is taken out again and the path goes on from the node before it, so
    // the caller then gets a node without this filter.
    if (request.zoktF1 != 0.0f) {
        auto hp = std::find_if(highPass_.begin(), highPass_.end(), [&](const IirStage& s) {
            return s.node.source == at && s.node.zoktF1 == request.zoktF1 &&
                   s.node.zoktIntegration == request.zoktIntegration;
        });
        if (hp != highPass_.end()) {
            at = &hp->node;
        } else {
            IirStage& s = highPass_.emplace_back();
            if (s.InitHighPass(at, false, request.zoktF1, request.zoktIntegration, scale_of(owner_, true),
                               scale_of(owner_, false)))
                at = &s.node;
            else
                highPass_.pop_back();
        }
    }
    // The source is now the high-pass node if there is one, so requests with equal zoktF2 but
    // different high-passes get separate low-passes.
    if (!needs_no_low_pass(request.zoktF2, request.zoktFs)) {
        auto lp = std::find_if(lowPass_.begin(), lowPass_.end(), [&](const IirStage& s) {
            return s.node.source == at && s.node.zoktF2 == request.zoktF2;
        });
        if (lp != lowPass_.end()) {
            at = &lp->node;
        } else {
            IirStage& s = lowPass_.emplace_back();
            if (s.InitLowPass(at, false, request.zoktF2))
                at = &s.node;
            else
                lowPass_.pop_back();
        }
    }
    out = at;
    return true;
}

void ZoktEnvelopeChain::Process()
{
    const FilterNode* src = node.source;
    // The buffer keeps the size Init gave it; a longer source block is cut to fit.
    node.length = std::min(src->length, node.capacity);
    envelope_.ProcessBlock(src->data, node.data, node.length);
    decimators_.ProcessAll();
    for (IirStage& s : highPass_)
        s.Process();
    for (IirStage& s : lowPass_)
        s.Process();
}

// The lowest high-pass corner decides: corners of 2 and 0.5 give 1.5 and 6, and 6 is returned.
// Rate steps and low-passes are not counted, and without a high-pass the result is 0.
float ZoktEnvelopeChain::SettlingTime() const
{
    float t = 0.0f;
    for (const IirStage& s : highPass_) {
        if (s.node.zoktF1 != 0.0f)
            t = std::max(t, 3.0f / s.node.zoktF1);
    }
    return t;
}

void ZoktEnvelopeChain::Clear()
{
    decimators_.Clear();
    highPass_.clear();
    lowPass_.clear();
}

// ------------------------------------------------------- ChannelFilterBank

void ChannelFilterBank::Reset(const IntegrationScale* owner, int32_t fs, uint8_t channel, double* data,
                              int32_t length)
{
    Clear();
    owner_ = owner;
    root_ = FilterNode();
    root_.fs = fs;
    root_.f2 = static_cast<float>(fs);
    root_.channel = channel;
    // The root points at the caller's array and copies nothing, so the array must stay in place
    // for as long as the bank is processed.
    root_.data = data;
    root_.length = length;
    root_.capacity = length;
    decimators_.Reset(&root_);
}

// Serves both the plain and the resampled path of Connect. Corners are compared exactly, so only
// identical values share a stage. With f1 at 0, or when the new stage cannot be initialised, the
// given node itself comes back.
const FilterNode* ChannelFilterBank::HighPassStep(const FilterNode* node, const FilterRequest& request)
{
    if (request.f1 == 0.0f)
        return node;
    for (IirStage& s : highPass_) {
        if (s.node.source == node && s.node.f1 == request.f1 && s.node.integration == request.integration &&
            s.node.iso == request.iso)
            return &s.node;
    }
    IirStage& s = highPass_.emplace_back();
    if (s.InitHighPass(node, request.iso != 0, request.f1, request.integration, scale_of(owner_, true),
                       scale_of(owner_, false)))
        return &s.node;
    highPass_.pop_back();
    return node;
}

// Follows the branches of Connect without building a stage, so a change to when Connect adds a
// filter belongs here too. Paths are appended and duplicates skipped, so one list can gather the
// files of several requests.
void ChannelFilterBank::CoefFiles(const FilterRequest& request, std::vector<std::wstring>& files)
{
    const auto add = [&files](std::wstring path) {
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(std::move(path));
    };
    if (request.f1 != 0.0f)
        add(high_pass_coef_path(request.integration, request.iso != 0));
    if (request.resample)
        return; // band-limited by the rate steps, then the high-pass only
    if (request.centred)
        return; // a zoom band: rate steps and the mixer only
    if (!needs_no_low_pass(request.f2, request.fs))
        add(GetLpCoefPath(request.iso != 0));
    if (!request.zoktDomain)
        return;
    if (request.zoktF1 != 0.0f)
        add(high_pass_coef_path(request.zoktIntegration, request.iso != 0));
    if (!needs_no_low_pass(request.zoktF2, request.zoktFs))
        add(GetLpCoefPath(request.iso != 0)); // the iso of the node it grows from
}

// False means only that the request is for another channel. True may still leave node as it was
// passed in, when there is no standard rate or the rate cannot be reached, so a caller that must
// tell the difference sets it to null first.
bool ChannelFilterBank::Connect(const FilterRequest& request, const FilterNode*& node)
{
    if (request.channel != root_.channel)
        return false;
    if (request.resample) {
        float fmax = 0.0f;
        int rate = 0;
        if (!k7700::normalize_fmax(&request.f2, &fmax, &rate) || rate == 0)
            return true; // no band limit, no standard rate
        const FilterNode* base = nullptr;
        if (root_.fs == rate) {
            base = &root_;
        } else {
            // Only the rate and the full band are asked for here, so the caller's high-pass plays
            // no part in choosing the base; it is applied after the interpolation.
            FilterRequest standard;
            standard.fs = rate;
            standard.f2 = static_cast<float>(rate);
            decimators_.Connect(standard, base);
            if (!base)
                return true;
        }
        if (base->fs == request.fs) {
            node = HighPassStep(base, request);
            return true;
        }
        auto set = std::find_if(interpolators_.begin(), interpolators_.end(),
                                [&](const InterpolatorSet& s) { return s.Source() == base; });
        if (set == interpolators_.end()) {
            set = interpolators_.emplace(interpolators_.end());
            set->Reset(base);
        }
        const FilterNode* at = base;
        set->Connect(request, at);
        node = HighPassStep(at, request);
        return true;
    }

    const FilterNode* at = nullptr;
    if (root_.fs == request.fs)
        at = &root_;
    else
        decimators_.Connect(request, at);
    if (!at)
        return true; // the rate cannot be reached: the node stays as given
    // Taking the high-pass first lets requests that differ only in f2 share it: f1 = 10 with f2 =
    // 1000 and f2 = 2000 at one rate needs one high-pass and at most two low-passes.
    at = HighPassStep(at, request);
    if (!needs_no_low_pass(request.f2, request.fs)) {
        auto lp = std::find_if(lowPass_.begin(), lowPass_.end(), [&](const IirStage& s) {
            return s.node.source == at && s.node.f2 == request.f2 && s.node.iso == request.iso;
        });
        if (lp != lowPass_.end()) {
            at = &lp->node;
        } else {
            IirStage& s = lowPass_.emplace_back();
            if (s.InitLowPass(at, request.iso != 0, request.f2))
                at = &s.node;
            else
                lowPass_.pop_back();
        }
    }
    if (request.zoktFactor >= 2) {
        auto z = std::find_if(zokt_.begin(), zokt_.end(), [&](const std::shared_ptr<ZoktProcessor>& p) {
            return p->node.source == at && p->node.zoktFactor == request.zoktFactor;
        });
        if (z == zokt_.end()) {
            // Each processor has its own heap object, so the address of its node survives when the
            // list grows.
            auto p = std::make_shared<ZoktProcessor>();
            p->Init(at, request.zoktFactor);
            zokt_.push_back(p);
            z = zokt_.end() - 1;
        }
        at = &(*z)->node;
    }
    // The envelope grows from the reduced node when a factor was given, and then starts at the
    // reduced rate. Requests that arrive at the same node share one chain and branch inside it.
    if (request.zoktDomain) {
        auto e = std::find_if(envelopes_.begin(), envelopes_.end(),
                              [&](const ZoktEnvelopeChain& c) { return c.node.source == at; });
        if (e == envelopes_.end()) {
            e = envelopes_.emplace(envelopes_.end());
            e->Init(owner_, at);
        }
        e->Connect(request, at);
    }
    node = at;
    return true;
}

bool ChannelFilterBank::ConnectCentred(const FilterRequest& request, const FilterNode*& real,
                                       const FilterNode*& imaginary)
{
    if (request.channel != root_.channel || !request.centred)
        return false;
    const FilterNode* at = &root_;
    if (root_.fs != request.fs)
        decimators_.Connect(request, at);
    // Bands with the same source node and centre share one mixer.
    auto z = std::find_if(zooms_.begin(), zooms_.end(), [&](const ZoomMixerStage& s) {
        return s.Source() == at && s.Centre() == request.fcentral;
    });
    if (z == zooms_.end()) {
        z = zooms_.emplace(zooms_.end());
        z->Init(at, request.fcentral);
    }
    z->Connect(request, real, imaginary);
    return true;
}

// From here until Want names a node, no stage counts as wanted.
void ChannelFilterBank::BeginDemand()
{
    demand_ = true;
    wanted_.clear();
}

// The whole path up to the root is marked, because a stage gives current data only if the stages
// it reads from ran on the same block.
void ChannelFilterBank::Want(const FilterNode* node)
{
    for (; node != nullptr; node = node->source)
        if (std::find(wanted_.begin(), wanted_.end(), node) == wanted_.end())
            wanted_.push_back(node);
}

void ChannelFilterBank::WantAll()
{
    demand_ = false;
    wanted_.clear();
}

// Interpolators, reductions, envelopes and zoom mixers run without asking Wanted, and they read
// nodes that may not be marked. A single one of them therefore makes the whole bank run, even
// after BeginDemand.
bool ChannelFilterBank::RunsWhole() const
{
    return !demand_ || !interpolators_.empty() || !zokt_.empty() || !envelopes_.empty() || !zooms_.empty();
}

bool ChannelFilterBank::Wanted(const FilterNode* node) const
{
    return std::find(wanted_.begin(), wanted_.end(), node) != wanted_.end();
}

void ChannelFilterBank::ProcessAll(ChannelFilterBank* const* banks, size_t count)
{
    // Stages read only nodes of the steps before them: rate changes, then
    // high-passes, then low-passes, then the rest. The list of stages is
    // the first bank's, kept from call to call so as not to allocate.
    if (count == 0)
        return;
    // As these lists belong to the first bank, two calls running at once must not have the same
    // first bank.
    std::vector<IirStage*>& stages = banks[0]->togetherStages_;
    std::vector<IirStage*>& readers = banks[0]->togetherReaders_;
    stages.clear();
    readers.clear();
    // The rate steps of all the banks finish in this loop, before the filters gathered from them
    // run together. A filter left out keeps its node's earlier contents.
    for (size_t b = 0; b < count; ++b) {
        ChannelFilterBank& bank = *banks[b];
        const bool whole = bank.RunsWhole();
        bank.decimators_.ProcessAll([&](const FilterNode* out) { return whole || bank.Wanted(out); });
        for (InterpolatorSet& s : bank.interpolators_)
            s.ProcessAll();
        for (IirStage& s : bank.highPass_)
            if (whole || bank.Wanted(&s.node))
                stages.push_back(&s);
        for (IirStage& s : bank.lowPass_)
            if (whole || bank.Wanted(&s.node))
                readers.push_back(&s);
    }
    // The low-passes read the high-passes' nodes or the rate steps': a
    // channel's high-pass and the low-pass after it may run as one chain.
    IirStage::ProcessTogether(stages.data(), stages.size(), readers.data(), readers.size());
    // Reductions come before envelopes, since an envelope may read a reduced node.
    for (size_t b = 0; b < count; ++b) {
        ChannelFilterBank& bank = *banks[b];
        for (const auto& z : bank.zokt_)
            z->Process();
        for (ZoktEnvelopeChain& e : bank.envelopes_)
            e.Process();
        for (ZoomMixerStage& z : bank.zooms_)
            z.Process();
    }
}

// Takes the largest single time, not a sum along a path: a high-pass needing 1.5 followed by an
// envelope needing 6 gives 6.
float ChannelFilterBank::SettlingTime() const
{
    float t = 0.0f;
    for (const IirStage& s : highPass_) {
        if (s.node.f1 != 0.0f)
            t = std::max(t, 3.0f / s.node.f1);
    }
    for (const ZoktEnvelopeChain& e : envelopes_)
        t = std::max(t, e.SettlingTime());
    return t;
}

// Stage nodes handed out by Connect are invalid after this and must be connected again; the root
// keeps its settings.
void ChannelFilterBank::Clear()
{
    decimators_.Clear();
    interpolators_.clear();
    highPass_.clear();
    lowPass_.clear();
    zokt_.clear();
    envelopes_.clear();
    zooms_.clear();
    // New stages start from no demand: every one runs.
    WantAll();
}
