#pragma once
// Frames of sample pairs for the processors whose signal flow delivers two
// values per step: the zoom spectrum (real and imaginary part of the band
// shifted to 0 Hz) and the full spectrum (two probes). The frame fills when
// the trigger gate is open, starts with the pairs kept before the trigger
// when the cell asks for a pre-trigger, and keeps the overlap for the next
// frame. All arrays are sized in InitFrames; nothing is allocated per pair.

#include "dsp/processors/dataprocessor.h"
#include "dsp/samplering.h"

#include <vector>

namespace SignalAnalysis
{

class PairFrameProcessor : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    // A single value is the pair (x, 0).
    void ProcessSample(double x, uint8_t mark) override { ProcessPair(x, 0.0, mark); }
    void ProcessPair(double first, double second, uint8_t mark) override;
    // n pairs (marks may be null: no trigger marks).
    void ProcessPairs(const double* first, const double* second, const uint8_t* marks, int n);
    bool IsDone() const override { return done_ && preTrigger_.Full(); }
    unsigned GetSamplesCollected() const override { return position_; }

    int FrameLength() const { return n_; }

  protected:
    // Frames of n pairs overlapping by the overlap percent (0 … 99); the
    // gate and the pre-trigger ring from the cell's trigger settings.
    void InitFrames(int n, int overlapPercent);
    // Frame and ring emptied, gate reset.
    void RestartFrames();
    // Frames averaged in time (time-synchronous) must start on a trigger
    // mark: with a free-running gate a frame then waits for one, and a
    // reading that sees none within the trigger time-out ends with 0x80.
    void StartFramesOnMarks(bool on)
    {
        startOnMark_ = on;
        RestartStartMarkWait();
    }
    // A full frame: first_ and second_ hold its n pairs.
    virtual void ProcessFrame() = 0;
    // After ProcessFrame published its reading: a finished reading restarts;
    // otherwise the overlap moves to the front of the frame.
    void NextFrame();
    // A pair that goes into no frame (the reading is done, or the gate
    // stays closed), and the trigger mark of a pair while the gate is
    // closed, before the gate sees it (a hook may clear it): what the
    // background of an amplitude-triggered zoom is taken from.
    virtual void KeepWaitingPair(double first, double second)
    {
        (void)first;
        (void)second;
    }
    virtual void WaitingMark(uint8_t& mark) { (void)mark; }
    // The frame starts empty again.
    void EmptyFrame() { position_ = 0; }

    int n_ = 0;
    std::vector<double> first_;
    std::vector<double> second_;

  private:
    void AddToFrame(double first, double second);
    bool WaitsForMark() const { return startOnMark_ && gate_.IsStartTriggered() && position_ == 0; }

    uint32_t overlap_ = 0;
    uint32_t position_ = 0;
    bool startOnMark_ = false;
    SampleRing preTrigger_;
};

} // namespace SignalAnalysis
