#pragma once
// Several tacho pulses per revolution reduced to one: every N-th pulse
// passes, the others are suppressed.

namespace SignalAnalysis
{

class PulseDivider
{
  public:
    // n < 1 is read as 1 (every pulse passes).
    void Init(int n)
    {
        n_ = n < 1 ? 1 : n;
        Reset();
    }
    // True for the pulse that brings the counter to N (the counter restarts).
    bool Tick(bool pulse)
    {
        lastOutput_ = false;
        if (pulse && ++counter_ >= n_) {
            counter_ = 0;
            lastOutput_ = true;
        }
        return lastOutput_;
    }
    void Reset()
    {
        counter_ = 0;
        lastOutput_ = false;
    }
    int N() const { return n_; }

  private:
    bool lastOutput_ = false;
    int n_ = 1;
    int counter_ = 0; // pulses since the last one passed
};

} // namespace SignalAnalysis
