#include "dsp/triggerconnector.h"

#include <algorithm>
#include <cstring>

void TriggerMarkDelay::Init(const uint8_t* source, int blockLength, int history)
{
    source_ = source;
    blockLength_ = std::max(blockLength, 0);
    history_ = std::max(history, 0);
    window_.assign(static_cast<size_t>(history_) + static_cast<size_t>(blockLength_), 0);
}

void TriggerMarkDelay::Slide()
{
    if (window_.empty())
        return;
    // The ranges overlap when the history is longer than a block.
    std::memmove(window_.data(), window_.data() + blockLength_, static_cast<size_t>(history_));
    if (source_ != nullptr && blockLength_ > 0)
        std::memcpy(window_.data() + history_, source_, static_cast<size_t>(blockLength_));
}

void TriggerMarkDecimator::Init(const uint8_t* input, int inputLength, int outputLength)
{
    input_ = input;
    inputLength_ = std::max(inputLength, 0);
    outputLength_ = std::max(outputLength, 0);
    // No output samples (a rate ratio above the block length): nothing to
    // decimate, instead of a division by zero.
    factor_ = outputLength_ > 0 ? inputLength_ / outputLength_ : 0;
    output_.assign(static_cast<size_t>(outputLength_), 0);
    doubleMarkSticky_ = false;
    doubleMarkInBlock_ = false;
    pending_ = false;
}

void TriggerMarkDecimator::Look(int& i)
{
    if (i >= inputLength_)
        return;
    if (input_[i] != 0) {
        if (pending_) {
            doubleMarkSticky_ = true;
            doubleMarkInBlock_ = true;
        } else {
            pending_ = true;
        }
    }
    ++i;
}

void TriggerMarkDecimator::Run()
{
    doubleMarkInBlock_ = false;
    if (input_ == nullptr)
        return;
    const int half = factor_ / 2;
    if (factor_ == 0) {
        // No input per output: the carried mark goes to the first output.
        int i = 0;
        for (int j = 0; j < outputLength_; ++j) {
            for (int k = 0; k < half; ++k)
                Look(i);
            output_[static_cast<size_t>(j)] = pending_ ? 1 : 0;
            pending_ = false;
            for (int k = half; k < factor_; ++k)
                Look(i);
        }
        return;
    }
    // Output j is whether a mark lies in inputs (j - 1)·factor + half up to
    // j·factor + half (output 0 also takes the mark carried from the last
    // block); a mark from the last output's middle on is carried into the
    // next block, and inputs beyond outputs × factor are not read. Marks
    // are few: the input is passed over eight bytes at a time and only the
    // marks found are placed.
    std::fill(output_.begin(), output_.end(), uint8_t{0});
    uint8_t carried = pending_ ? 1 : 0;
    if (outputLength_ > 0)
        std::swap(output_[0], carried);
    const int end = std::min(outputLength_ * factor_, inputLength_);
    const auto place = [&](int p) {
        const int j = p < half ? 0 : (p - half) / factor_ + 1;
        uint8_t& slot = j < outputLength_ ? output_[static_cast<size_t>(j)] : carried;
        if (slot != 0)
            doubleMarkSticky_ = doubleMarkInBlock_ = true;
        slot = 1;
    };
    int p = 0;
    for (; p + 8 <= end; p += 8) {
        uint64_t word;
        std::memcpy(&word, input_ + p, sizeof word);
        if (word == 0)
            continue;
        for (int k = 0; k < 8; ++k)
            if (input_[p + k] != 0)
                place(p + k);
    }
    for (; p < end; ++p)
        if (input_[p] != 0)
            place(p);
    pending_ = carried != 0;
}

namespace
{

// The first entry for which match is true, or null.
template <class T, class Match> T* find_first(const std::vector<std::unique_ptr<T>>& list, Match match)
{
    for (const auto& p : list)
        if (match(*p))
            return p.get();
    return nullptr;
}

// The listed connector equal to the candidate, appended when there is none.
template <class C> const C& find_or_add(std::vector<std::shared_ptr<C>>& list, const C& candidate)
{
    for (const auto& c : list)
        if (*c == candidate)
            return *c;
    list.push_back(std::make_shared<C>(candidate));
    return *list.back();
}

// A ratio below 1 is read as 1. A stage at the module's rate gets at most a
// block of marks: longer (up-sampled) stages have no more marks to read.
int stage_ratio(const TriggerStageTiming& stage)
{
    return std::max(stage.ratioNum, 1);
}

} // namespace

void TriggerConnectorPool1::Reset(const uint8_t* source, int blockLength)
{
    delays_.clear();
    decimators_.clear();
    source_ = source;
    blockLength_ = std::max(blockLength, 0);
    maxHistory_ = 0;
}

const TriggerConnector1& TriggerConnectorPool1::Get(const TriggerStageTiming& stage)
{
    const int h = stage.delay;
    maxHistory_ = std::max(maxHistory_, h);
    const uint8_t* marks = source_;
    if (h > 0) {
        TriggerMarkDelay* delay =
            find_first(delays_, [h](const TriggerMarkDelay& d) { return d.History() == h; });
        if (delay == nullptr) {
            delays_.push_back(std::make_unique<TriggerMarkDelay>());
            delay = delays_.back().get();
            delay->Init(source_, blockLength_, h);
        }
        marks = delay->Window();
    }
    const int n = stage_ratio(stage);
    if (n == 1)
        return find_or_add(connectors_,
                           TriggerConnector1{marks, std::min(stage.length, blockLength_), nullptr});
    const int c = blockLength_ / n;
    TriggerMarkDecimator* dec = find_first(decimators_, [c, marks](const TriggerMarkDecimator& d) {
        return d.OutputLength() == c && d.Input() == marks;
    });
    if (dec == nullptr) {
        decimators_.push_back(std::make_unique<TriggerMarkDecimator>());
        dec = decimators_.back().get();
        dec->Init(marks, blockLength_, c);
    }
    return find_or_add(connectors_, TriggerConnector1{dec->Output(), c, dec});
}

void TriggerConnectorPool1::Step()
{
    for (auto& d : delays_)
        d->Slide();
    for (auto& d : decimators_)
        d->Run();
}

void TriggerConnectorPool::Reset(const uint8_t* sourceA, const uint8_t* sourceB, int blockLength)
{
    delaysA_.clear();
    delaysB_.clear();
    decimatorsA_.clear();
    decimatorsB_.clear();
    sourceA_ = sourceA;
    sourceB_ = sourceB;
    blockLength_ = std::max(blockLength, 0);
    maxHistory_ = 0;
}

const TriggerConnector& TriggerConnectorPool::Get(const TriggerStageTiming& stage)
{
    const int h = stage.delay;
    maxHistory_ = std::max(maxHistory_, h);
    const uint8_t* marksA = sourceA_;
    const uint8_t* marksB = sourceB_;
    if (h > 0) {
        size_t i = 0;
        while (i < delaysA_.size() && delaysA_[i]->History() != h)
            ++i;
        if (i == delaysA_.size()) {
            delaysA_.push_back(std::make_unique<TriggerMarkDelay>());
            delaysA_.back()->Init(sourceA_, blockLength_, h);
            delaysB_.push_back(std::make_unique<TriggerMarkDelay>());
            delaysB_.back()->Init(sourceB_, blockLength_, h);
        }
        marksA = delaysA_[i]->Window();
        marksB = delaysB_[i]->Window();
    }
    const int n = stage_ratio(stage);
    if (n == 1)
        return find_or_add(connectors_,
                           TriggerConnector{marksA, marksB, std::min(stage.length, blockLength_), nullptr});
    const int c = blockLength_ / n;
    size_t i = 0;
    while (i < decimatorsA_.size() &&
           !(decimatorsA_[i]->OutputLength() == c && decimatorsA_[i]->Input() == marksA))
        ++i;
    if (i == decimatorsA_.size()) {
        decimatorsA_.push_back(std::make_unique<TriggerMarkDecimator>());
        decimatorsA_.back()->Init(marksA, blockLength_, c);
        decimatorsB_.push_back(std::make_unique<TriggerMarkDecimator>());
        decimatorsB_.back()->Init(marksB, blockLength_, c);
    }
    const TriggerMarkDecimator* b = decimatorsB_[i].get();
    return find_or_add(connectors_, TriggerConnector{decimatorsA_[i]->Output(), b->Output(), c, b});
}

void TriggerConnectorPool::Step()
{
    for (size_t i = 0; i < delaysA_.size(); ++i) {
        delaysA_[i]->Slide();
        delaysB_[i]->Slide();
    }
    for (size_t i = 0; i < decimatorsA_.size(); ++i) {
        decimatorsA_[i]->Run();
        decimatorsB_[i]->Run();
    }
}
