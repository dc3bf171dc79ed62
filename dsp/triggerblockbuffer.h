#pragma once
// The samples before an amplitude trigger for the spectrum processors: a
// buffer of one second of samples (the processor's rate) plus one block,
// filled after a settling time, that the processor copies out when the
// trigger comes. A trigger that comes before the buffer is full is dropped
// and the buffer starts again after a longer settling time. The one-channel
// buffer stops when full; the two-channel buffer keeps rolling.

#include <vector>

namespace SignalAnalysis
{

// What both buffers share: the settling count, the write position and the
// trigger check.
class TriggerBufferState
{
  public:
    // No pending trigger: false. A pending trigger with the buffer full:
    // true (copy out and compute). A trigger that came too early is
    // consumed (trigger cleared), the buffer emptied and the next 5 ×
    // history values dropped: false.
    bool CheckTrigger(bool& trigger);
    bool IsFull() const { return full_; }
    int Capacity() const { return capacity_; }

  protected:
    // history: samples of the buffer beyond the block (negative counts as
    // 0); block: the block length; settle: values dropped at the start.
    TriggerBufferState(int history, int block, int settleFactor);
    // False while the value is to be dropped (settling).
    bool Settled();
    // The value was stored at pos_: moves on, wrapping and marking the
    // buffer full at capacity.
    void Advance();
    // Values stored, at most `capacity`, and where the oldest lies.
    int CountFor(int capacity) const;
    int Oldest() const { return full_ ? pos_ : 0; }

    int history_;
    int skip_;
    int capacity_;
    int pos_ = 0;
    bool hasCapacity_;
    bool full_;
};

class TriggerBlockBuffer : public TriggerBufferState
{
  public:
    // The settling time is `history` values.
    TriggerBlockBuffer(int history, int block);

    // While settling the value is dropped; then it is stored until full.
    void Push(double value);
    // The stored values oldest first, at most `capacity` of them; count
    // gets how many, full whether they reached capacity.
    void CopyOut(double* out, int capacity, int& count, bool& full) const;

  private:
    std::vector<double> data_;
};

class TriggerBlockBuffer2 : public TriggerBufferState
{
  public:
    // The settling time is 2 × history pairs.
    TriggerBlockBuffer2(int history, int block);

    // Once settled, every pair is stored, the oldest overwritten when full.
    void Push(double first, double second);
    void CopyOut(double* out1, double* out2, int capacity, int& count, bool& full) const;

  private:
    std::vector<double> data1_;
    std::vector<double> data2_;
};

} // namespace SignalAnalysis
