/*
 * Turns input requests into shared filter nodes and walks their samples through a block step by
 * step. A request is resolved in its channel's filter tree to a node; Connect joins that node with
 * its aligned marks and a stepper for its rate ratio, reusing equal ones. Requests succeed only
 * after Init has bound a block, and Reset ends the connections, banks and DC addresses handed out,
 * so readers must ask again after the next Init. For a block, BeginBlock first refreshes nodes,
 * marks, DC values, banks and front ends; NextStep or SkipSteps then moves the steppers and the
 * step count together.
 */
#include "engine/sigflow.h"

#include <algorithm>

#include "device/instrument/modulsettings.h"

// ------------------------------------------------------------- SigStepper

SigStepper::SigStepper(int32_t ratioNum, int32_t ratioDen)
    : num_(std::max(ratioNum, 1)), den_(std::max(ratioDen, 1)), accum_(std::max(num_ - den_, 0))
{
}

// Works in whole numbers, so no rounding error builds up over blocks. For a ratio of 5 / 2 the
// constructor starts accum_ at 3; the first five steps raise it to 5, 2, 4, 6 and 3, so the first
// and fourth get a node sample. Starting at num - den makes the very first step of a decimating
// node deliver one.
void SigStepper::Take()
{
    // The step's channel sample brings den / num node samples.
    accum_ += den_;
    // A loop, not a test, because an interpolating node gives several samples per step: for 1 / 2
    // it runs twice. It leaves accum_ in [0, num_), which Skip relies on.
    while (accum_ >= num_) {
        accum_ -= num_;
        ++to_;
    }
}

void SigStepper::Restart()
{
    // Only the range starts again at the node's first sample; accum_ is kept, since clearing it
    // would shift the decimation phase at every block.
    from_ = to_ = 0;
    Take();
}

void SigStepper::Advance()
{
    from_ = to_;
    Take();
}

void SigStepper::Skip(int32_t steps)
{
    // Zero or fewer steps must change nothing; past this test total - den_ cannot be negative.
    if (steps <= 0)
        return;
    // Each step adds den and takes a node sample per num it holds.
    const int64_t total = int64_t(accum_) + int64_t(steps) * den_;
    // from_ is where to_ stood before the last of the skipped steps, hence one den_ less. With
    // ratio 4 / 1, accum_ 2, to_ 1 and 5 steps, total is 7: from_ becomes 1 + 6 / 4 = 2, to_ 1 + 7
    // / 4 = 2 and accum_ 3. from_ must be set first, as it needs the old to_.
    from_ = to_ + static_cast<int32_t>((total - den_) / num_);
    to_ += static_cast<int32_t>(total / num_);
    accum_ = static_cast<int32_t>(total % num_);
}

// ---------------------------------------------------------- SigConnection

int32_t SigConnection::From() const
{
    // Both ends are cut to the node's length, so a stepper that runs ahead of the node yields an
    // empty range instead of reading past its samples.
    return std::min(stepper->From(), first->length);
}

int32_t SigConnection::To(bool lastStep) const
{
    return lastStep ? first->length : std::min(stepper->To(), first->length);
}

// ---------------------------------------------------------------- SigFlow

void SigFlow::Init(const SigBlock* block, const ModulSettings* settings, int32_t triggerType,
                   int32_t triggerSlope)
{
    // Comes before the new values are stored, because Reset clears block_; the trigger fields are
    // set even when there is no block.
    Reset();
    block_ = block;
    settings_ = settings;
    freeRun_ = triggerType == 0;
    triggerType_ = triggerType;
    triggerSlope_ = triggerType != 0 ? triggerSlope : 0;
    levelTrigger_ = triggerType > 2;
    if (block_ == nullptr)
        return;
    for (size_t c = 0; c < channels_.size(); ++c) {
        channels_[c] = std::make_unique<ChannelFilterBank>();
        // A bank is made for all four channels, even where the block has no samples, so a non-null
        // block_ implies non-null entries in channels_. Resolve and ConnectZoom depend on that.
        channels_[c]->Reset(nullptr, block_->sampleRate, static_cast<uint8_t>(c), block_->samples[c],
                            block_->steps);
    }
    markAligner_.Reset(block_->triggerFlags, block_->marks, block_->steps);
    // The recorder fetches its marks anew for every pass.
    if (recordAligner_)
        recordAligner_->Reset(block_->recordMarks, block_->recordMarkCount);
    // A frame begun in the last pass holds another stretch of signal (the
    // multiplexer may have switched); a front end of another rate, or of a
    // channel the block lacks, cannot serve this pass, and its processors
    // ask again.
    std::erase_if(frontEnds_, [this](const auto& frontEnd) {
        // The channel index needs no range check here: GetFrontEnd makes front ends only for local
        // channels 0 to 3.
        return frontEnd->SampleRate() != double(block_->sampleRate) ||
               block_->samples[size_t(frontEnd->Channel())] == nullptr;
    });
    for (const auto& frontEnd : frontEnds_)
        frontEnd->Restart();
}

void SigFlow::Reset()
{
    channelFlags_ = {};
    block_ = nullptr;
    // Connections point at the nodes and steppers: they go first.
    connections_.clear();
    steppers_.clear();
    // The banks read the channel nodes.
    banks_.clear();
    bankInputs_.clear();
    for (auto& channel : channels_)
        channel.reset();
    // Addresses given out by GetDcValues and GetDcFresh end here.
    dcValues_.reset();
    stepCount_ = 0;
}

SignalAnalysis::SpectralFrontEnd* SigFlow::GetFrontEnd(const SpeedCheckSettings& settings)
{
    if (!settings.use || block_ == nullptr || block_->sampleRate <= 0)
        return nullptr;
    // Settings count channels across the instrument: with firstChannel_ 4, channel 6 is local
    // channel 2, and channel 3 gives -1 and is refused.
    const int32_t channel = int32_t(settings.channel) - firstChannel_;
    if (channel < 0 || channel >= SigBlock::kChannels || block_->samples[size_t(channel)] == nullptr)
        return nullptr;
    const double fs = double(block_->sampleRate);
    for (const auto& frontEnd : frontEnds_)
        if (frontEnd->Matches(settings, fs, channel))
            return frontEnd.get();
    // Held by pointer, so growth of the vector does not move a front end whose value address a
    // processor keeps.
    frontEnds_.push_back(std::make_unique<SignalAnalysis::SpectralFrontEnd>(settings, fs, channel));
    return frontEnds_.back().get();
}

const double* SigFlow::GetValueSource(const SpeedCheckSettings& settings)
{
    const SignalAnalysis::SpectralFrontEnd* frontEnd = GetFrontEnd(settings);
    return frontEnd != nullptr ? frontEnd->Value() : nullptr;
}

// A frequency of 0 is raised too: kind 1 turns it into 0.5 Hz and kind 2 into 10 Hz. A request
// that means 0 literally must therefore carry another kind.
void SigFlow::Clamp(float& frequency, int32_t kind)
{
    if (kind != 1 && kind != 2)
        return;
    const float lowest = kind == 1 ? kHighPassMin : kBandLimitMin;
    frequency = std::clamp(frequency, lowest, kFrequencyMax);
}

SigConnection* SigFlow::Connect(const FilterNode* first, const FilterNode* second)
{
    const TriggerConnector& marks = markAligner_.Get(*first);
    // Marks are compared by address, and they follow the first node only; a pair's second signal
    // is read with the first one's marks.
    for (const auto& c : connections_)
        if (c->first == first && c->second == second && c->marks == &marks)
            return c.get();
    auto stepper = std::find_if(steppers_.begin(), steppers_.end(), [&](const SigStepper& s) {
        return s.Matches(first->ratioNum, first->ratioDen);
    });
    if (stepper == steppers_.end())
        stepper = steppers_.emplace(steppers_.end(), first->ratioNum, first->ratioDen);
    auto connection = std::make_unique<SigConnection>();
    connection->first = first;
    connection->second = second;
    connection->marks = &marks;
    connection->fromSecond = freeRun_;
    connection->stepper = &*stepper;
    connections_.push_back(std::move(connection));
    return connections_.back().get();
}

// Starts a new demand from nothing, so the Want calls for the connections still read must follow
// before the next BeginBlock.
void SigFlow::BeginDemand()
{
    for (const auto& channel : channels_)
        if (channel)
            channel->BeginDemand();
    for (const auto& c : connections_)
        c->read = false;
    // BeginBlock runs the octave banks whatever the processors want, so their input nodes have to
    // stay filtered.
    for (const FilterNode* node : bankInputs_)
        WantNode(node);
}

void SigFlow::Want(SigConnection& connection)
{
    connection.read = true;
    WantNode(connection.first);
    WantNode(connection.second);
}

void SigFlow::WantNode(const FilterNode* node)
{
    if (node == nullptr)
        return;
    // A node belongs to its channel's tree; one that names no tree of the
    // hub is followed in every tree.
    if (node->channel < channels_.size() && channels_[node->channel]) {
        channels_[node->channel]->Want(node);
        return;
    }
    for (const auto& channel : channels_)
        if (channel)
            channel->Want(node);
}

SigConnection* SigFlow::ConnectInput(const SigInputRequest& request, const SigInputRequest* second)
{
    const FilterNode* first = Resolve(request);
    if (first == nullptr)
        return nullptr;
    const FilterNode* pair = nullptr;
    if (second != nullptr) {
        pair = Resolve(*second);
        // A missing second node refuses the whole request; passing null on would make a
        // single-input connection that looks valid.
        if (pair == nullptr)
            return nullptr;
        // The pair is stepped together: both nodes must run at one rate.
        if (pair->ratioNum != first->ratioNum || pair->ratioDen != first->ratioDen)
            return nullptr;
    }
    return Connect(first, pair);
}

const FilterNode* SigFlow::Resolve(const SigInputRequest& request)
{
    // Limits a copy, so the caller's request keeps the frequencies it asked for. Requests that
    // differ only beyond a limit become equal here and can share a node.
    SigInputRequest r = request;
    Clamp(r.filter.f1, r.f1Kind);
    Clamp(r.filter.f2, r.f2Kind);
    if (block_ == nullptr || r.filter.channel >= channels_.size())
        return nullptr;
    const FilterNode* node = nullptr;
    if (!channels_[r.filter.channel]->Connect(r.filter, node))
        return nullptr;
    return node;
}

const TriggerConnector1* SigFlow::ConnectRecordAligner(const SigInputRequest& request)
{
    const FilterNode* node = Resolve(request);
    if (node == nullptr)
        return nullptr;
    // A successful Resolve proves that block_ is set. On later passes Init resets the existing
    // aligner.
    if (!recordAligner_) {
        recordAligner_ = std::make_unique<TriggerConnectorPool1>();
        recordAligner_->Reset(block_->recordMarks, block_->recordMarkCount);
    }
    return &recordAligner_->Get(*node);
}

int32_t SigFlow::RateRatio(const SigInputRequest& request, int32_t n)
{
    const FilterNode* node = Resolve(request);
    if (node == nullptr)
        return 0;
    // The product is formed in 64 bits to avoid overflow, and the division rounds down: at ratio 4
    // / 1, 1024 samples give 256 and 10 give 2.
    return static_cast<int32_t>(int64_t(n) * node->ratioDen / node->ratioNum);
}

SigConnection* SigFlow::ConnectZoom(const SigInputRequest& request)
{
    if (block_ == nullptr || request.filter.channel >= channels_.size())
        return nullptr;
    FilterRequest r = request.filter;
    r.centred = 1;
    const FilterNode* real = nullptr;
    const FilterNode* imaginary = nullptr;
    if (!channels_[r.channel]->ConnectCentred(r, real, imaginary) || real == nullptr)
        return nullptr;
    return Connect(real, imaginary);
}

const double* SigFlow::GetDcValues(int32_t channel)
{
    if (channel < 0 || channel >= SigBlock::kChannels)
        return nullptr;
    // Made on first demand and filled at once, so a reader that connects after BeginBlock still
    // sees the current block. BeginBlock later overwrites it in place, which keeps the addresses
    // valid.
    if (!dcValues_) {
        dcValues_ = std::make_unique<SigDcValues>();
        if (block_ != nullptr)
            dcValues_->values = block_->dcValues;
        dcValues_->triggered = triggered_;
        dcValues_->fresh = triggered_ ? 1 : 0;
    }
    return &dcValues_->values[static_cast<size_t>(channel)];
}

const uint8_t* SigFlow::GetDcFresh()
{
    // Any valid channel would do; the call is made only to create the values.
    if (!dcValues_)
        GetDcValues(0);
    return &dcValues_->fresh;
}

const SignalAnalysis::OctaveFilterBank*
SigFlow::GetOctaveBank(int channel, const SignalAnalysis::OctaveBankSettings& settings)
{
    if (channel < 0 || channel >= SigBlock::kChannels)
        return nullptr;
    SigInputRequest request;
    request.filter.channel = static_cast<uint8_t>(channel);
    return GetOctaveBank(request, settings);
}

const SignalAnalysis::OctaveFilterBank*
SigFlow::GetOctaveBank(const SigInputRequest& request, const SignalAnalysis::OctaveBankSettings& settings)
{
    SigInputRequest input = request;
    input.filter.fs = settings.sampleRate;
    if (settings.integration > 0) {
        // The integrator is a high-pass as well: its corner lies three
        // octaves below the bank's lowest octave (centred near rate / 2^(2 +
        // stages)), so that the lowest band keeps its level.
        input.filter.integration = settings.integration;
        // At 25600 Hz with 5 stages the lowest octave lies near 200 Hz and the corner is 25600 /
        // 1024 = 25 Hz. The clamp keeps the shift within an int.
        input.filter.f1 = float(settings.sampleRate) / float(1 << std::clamp(settings.stages + 5, 0, 30));
    }
    const SigConnection* connection = ConnectInput(input);
    if (connection == nullptr)
        return nullptr;
    const FilterNode& node = *connection->first;
    bankInputs_.push_back(&node);
    // The bank appends a fixed count of node samples per block: the node
    // must give a whole number of them.
    const int64_t scaled = int64_t(block_->steps) * node.ratioDen;
    // With 1024 steps a ratio of 4 / 1 gives 256 samples, while 3 / 1 leaves a remainder and is
    // refused.
    if (scaled % node.ratioNum != 0)
        return nullptr;
    const auto length = static_cast<int>(scaled / node.ratioNum);
    for (const auto& bank : banks_)
        if (bank->Matches(node.data, length, settings))
            return bank.get();
    auto bank = std::make_unique<SignalAnalysis::OctaveFilterBank>();
    if (!bank->Init(node.data, length, settings))
        return nullptr;
    banks_.push_back(std::move(bank));
    return banks_.back().get();
}

float SigFlow::GetSettleSeconds() const
{
    float seconds = 1.0f;
    for (const auto& channel : channels_)
        if (channel)
            seconds = std::max(seconds, channel->SettlingTime());
    for (const auto& bank : banks_)
        seconds = std::max(seconds, bank->GetSettleSeconds());
    return seconds;
}

double SigFlow::GetBankDelaySeconds() const
{
    double seconds = 0.0;
    for (const auto& bank : banks_)
        seconds = std::max(seconds, bank->GetLowOctaveDelaySeconds());
    return seconds;
}

int32_t SigFlow::GetWarmUpSamples() const
{
    int32_t samples = 4 * markAligner_.MaxHistory();
    if (recordAligner_)
        samples = std::max(samples, 4 * recordAligner_->MaxHistory());
    for (const auto& frontEnd : frontEnds_)
        samples = std::max(samples, frontEnd->Length());
    return samples;
}

void SigFlow::BeginBlock()
{
    stepCount_ = 0;
    if (block_ == nullptr)
        return;
    // The channels' filter stages together: equal stages of several
    // channels run side by side.
    std::array<ChannelFilterBank*, SigBlock::kChannels> banks{};
    size_t count = 0;
    for (const auto& channel : channels_)
        if (channel)
            banks[count++] = channel.get();
    // Must come before the octave banks below, which read the nodes filled here.
    ChannelFilterBank::ProcessAll(banks.data(), count);
    markAligner_.Step();
    if (recordAligner_)
        recordAligner_->Step();
    // In free run every block counts as triggered; otherwise one flag equal to 1 is enough, and
    // other non-zero flags do not count.
    triggered_ = freeRun_;
    if (!triggered_ && block_->triggerFlags != nullptr)
        triggered_ = std::any_of(block_->triggerFlags, block_->triggerFlags + block_->steps,
                                 [](uint8_t flag) { return flag == 1; });
    if (dcValues_) {
        dcValues_->values = block_->dcValues;
        dcValues_->triggered = triggered_;
        dcValues_->fresh = triggered_ ? 1 : 0;
    }
    for (SigStepper& stepper : steppers_)
        stepper.Restart();
    for (const auto& bank : banks_)
        bank->Process();
    blockSpeed_ = block_->speed;
    // Front ends take the channel's unfiltered samples, so BeginDemand does not affect them.
    for (const auto& frontEnd : frontEnds_)
        frontEnd->Feed(block_->samples[size_t(frontEnd->Channel())], block_->steps);
}

bool SigFlow::NextStep()
{
    ++stepCount_;
    for (SigStepper& stepper : steppers_)
        stepper.Advance();
    // With 8 steps the first seven calls return true and the eighth false.
    return block_ != nullptr && stepCount_ < block_->steps;
}

void SigFlow::SkipSteps()
{
    if (block_ == nullptr)
        return;
    // The steps NextStep would still end: up to and past the last one.
    const int32_t left = std::max(block_->steps - stepCount_, 1);
    for (SigStepper& stepper : steppers_)
        stepper.Skip(left);
    // From step 3 of 8 this skips 5 and leaves the count at 8, as five NextStep calls would; once
    // the block has ended it acts like one more call.
    stepCount_ = std::max(block_->steps, stepCount_ + 1);
}
