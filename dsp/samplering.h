#pragma once
// Small circular buffers of samples for pre-trigger history and for
// collecting a block sample by sample, in three widths: two sample arrays
// with a mark byte per instant (orbit and Smax: two probes and the tacho
// mark), one array with marks (time processors) and one array (spectrum and
// cepstrum processors). Allocated in the owner's Prepare; no locking.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace SignalAnalysis
{

template <int Channels, bool Marks> class SampleRingOf
{
    static_assert(Channels == 1 || Channels == 2);

  public:
    SampleRingOf() = default;
    SampleRingOf(const SampleRingOf&) = delete;
    SampleRingOf& operator=(const SampleRingOf&) = delete;

    // New arrays of `capacity` elements (when capacity > 0); the pre-trigger
    // count is capacity × percent / 100.
    void Init(uint32_t capacity, uint32_t percent)
    {
        Free();
        capacity_ = capacity;
        allocated_ = capacity > 0;
        if (allocated_) {
            for (auto& s : samples_)
                s = std::make_unique<double[]>(capacity);
            if constexpr (Marks)
                marks_ = std::make_unique<uint8_t[]>(capacity);
        }
        preTrigger_ = percent != 0 ? static_cast<uint32_t>(uint64_t(capacity) * percent / 100) : 0;
        position_ = 0;
        full_ = !allocated_;
    }

    void Push(double first, double second, uint8_t mark) requires(Channels == 2 && Marks)
    {
        const uint32_t i = Slot();
        if (i == kNone)
            return;
        samples_[0][i] = first;
        samples_[1][i] = second;
        marks_[i] = mark;
        Advance();
    }
    void Push(double x, uint8_t mark) requires(Channels == 1 && Marks)
    {
        const uint32_t i = Slot();
        if (i == kNone)
            return;
        samples_[0][i] = x;
        marks_[i] = mark;
        Advance();
    }
    void Push(double x) requires(Channels == 1 && !Marks)
    {
        const uint32_t i = Slot();
        if (i == kNone)
            return;
        samples_[0][i] = x;
        Advance();
    }

    // Push for each of up to n samples (marks may be null: no marks),
    // stopping after the sample that fills the ring; how many it took.
    uint32_t PushRun(const double* x, const uint8_t* marks, uint32_t n) requires(Channels == 1 && Marks)
    {
        if (!allocated_ || n == 0)
            return 0;
        if (position_ >= capacity_)
            position_ = 0;
        const uint32_t take = std::min(n, capacity_ - position_);
        std::copy_n(x, take, samples_[0].get() + position_);
        if (marks != nullptr)
            std::copy_n(marks, take, marks_.get() + position_);
        else
            std::fill_n(marks_.get() + position_, take, uint8_t(0));
        position_ += take;
        if (position_ == capacity_) {
            full_ = true;
            position_ = 0;
        }
        return take;
    }

    void Reset()
    {
        position_ = 0;
        full_ = !allocated_;
    }

    // This ring gets the other's contents oldest first (from the other's
    // position to its end, then from its start), as many as fit; the other
    // ring is taken as full. position = the number copied.
    void CopyFrom(const SampleRingOf& other)
    {
        uint32_t copied = 0;
        auto take = [&](uint32_t from, uint32_t to) {
            for (uint32_t j = from; j < to && copied < capacity_; ++j, ++copied) {
                for (int c = 0; c < Channels; ++c)
                    samples_[c][copied] = other.samples_[c][j];
                if constexpr (Marks)
                    marks_[copied] = other.marks_[j];
            }
        };
        if (other.allocated_ && allocated_) {
            take(other.position_, other.capacity_);
            take(0, other.position_);
        }
        position_ = copied;
        full_ = position_ >= capacity_;
    }

    // The whole ring, oldest first (from the position on, then from the
    // start), into arrays of Capacity() elements; a null array is skipped.
    void Unroll(double* first, double* second, uint8_t* marks) const requires(Channels == 2 && Marks)
    {
        if (!allocated_)
            return;
        const uint32_t start = position_ % capacity_;
        for (uint32_t i = 0; i < capacity_; ++i) {
            const uint32_t j = (start + i) % capacity_;
            if (first)
                first[i] = samples_[0][j];
            if (second)
                second[i] = samples_[1][j];
            if (marks)
                marks[i] = marks_[j];
        }
    }

    void Free()
    {
        for (auto& s : samples_)
            s.reset();
        if constexpr (Marks)
            marks_.reset();
        allocated_ = false;
        capacity_ = 0;
        position_ = 0;
        full_ = true;
    }

    bool Allocated() const { return allocated_; }
    // Wrapped at least once since the last reset (a ring without storage
    // counts as full).
    bool Full() const { return full_; }
    uint32_t Capacity() const { return capacity_; }
    // Index of the next write.
    uint32_t Position() const { return position_; }
    uint32_t PreTrigger() const { return preTrigger_; }
    const double* Samples(int channel = 0) const { return samples_[channel].get(); }
    const uint8_t* MarkBytes() const requires Marks { return marks_.get(); }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Where the next sample goes. A ring filled to its end by CopyFrom
    // reports position = capacity; the next push wraps to 0 instead of
    // writing past the end. A ring without storage takes nothing.
    uint32_t Slot()
    {
        if (!allocated_)
            return kNone;
        if (position_ >= capacity_)
            position_ = 0;
        return position_;
    }
    void Advance()
    {
        if (++position_ == capacity_) {
            full_ = true;
            position_ = 0;
        }
    }

    bool allocated_ = false;
    bool full_ = true;
    std::unique_ptr<double[]> samples_[Channels];
    struct NoMarks {
    };
    [[no_unique_address]] std::conditional_t<Marks, std::unique_ptr<uint8_t[]>, NoMarks> marks_;
    uint32_t capacity_ = 0;
    uint32_t position_ = 0;
    uint32_t preTrigger_ = 0;
};

// Two probe channels with the tacho mark of each pair (orbit, Smax).
using SampleRing = SampleRingOf<2, true>;
// One channel with marks (time processors).
using SampleRingMarked = SampleRingOf<1, true>;
// One channel (spectrum and cepstrum processors).
using SampleRingSingle = SampleRingOf<1, false>;

} // namespace SignalAnalysis
