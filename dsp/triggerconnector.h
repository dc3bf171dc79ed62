#pragma once
// Trigger marks lined up with a consumer's own samples. A hardware module
// delivers, with every block, one mark byte per sample (1 where a trigger
// fell). A consumer works on the output of its filter chain, which lags the
// module's stream by the chain's delay and may run at a lower rate; its
// connector gives it the marks delayed by that lag and reduced to that rate,
// one byte per consumer sample.
//
// A pool shares the work: one delay line per distinct delay, one decimator
// per distinct input and output length, one connector per distinct result,
// all advanced once per block. The signal routing owns the pools; the data
// processors keep plain references to their connectors, which stay readable
// until the pool is destroyed (their arrays only until the next Reset).
// Nothing allocates in Step. No lock: set-up and Step come from the
// measurement engine's calls, one at a time. Kept in the signal analysis
// layer, below the routing, because the data processors read them.

#include <cstdint>
#include <memory>
#include <vector>

// A mark stream delayed by `history` samples: after each Slide, Window()
// holds the history marks before the current block, then the block, so its
// first blockLength bytes are the stream delayed.
class TriggerMarkDelay
{
  public:
    // history > 0; a new window of history + blockLength zero bytes.
    void Init(const uint8_t* source, int blockLength, int history);
    void Slide();

    const uint8_t* Window() const { return window_.data(); }
    int History() const { return history_; }

  private:
    int history_ = 0;
    int blockLength_ = 0;
    const uint8_t* source_ = nullptr; // the module's marks of the current block
    std::vector<uint8_t> window_;     // tail at blockLength_, new blocks at history_
};

// Marks reduced to a lower rate: output j is 1 when a mark fell in the
// factor inputs centred on input j·factor (half before, the rest after; the
// window of output 0 reaches back into the previous block).
class TriggerMarkDecimator
{
  public:
    void Init(const uint8_t* input, int inputLength, int outputLength);
    void Run();

    const uint8_t* Input() const { return input_; }
    int OutputLength() const { return outputLength_; }
    const uint8_t* Output() const { return output_.data(); }
    // Two marks in one output window, ever since Init.
    bool DoubleMarkSticky() const { return doubleMarkSticky_; }
    // The same, in the last Run.
    bool DoubleMarkInBlock() const { return doubleMarkInBlock_; }

  private:
    void Look(int& i);

    int inputLength_ = 0;
    const uint8_t* input_ = nullptr; // a delay's window or the module's marks
    int outputLength_ = 0;
    std::vector<uint8_t> output_; // 0 or 1 each
    bool doubleMarkSticky_ = false;
    bool doubleMarkInBlock_ = false;
    int factor_ = 0;       // inputLength / outputLength
    bool pending_ = false; // a mark seen for the output being built, kept across blocks
};

// The marks of one consumer: count bytes per block.
struct TriggerConnector1 {
    const uint8_t* marks = nullptr;
    int count = 0;
    const TriggerMarkDecimator* decimator = nullptr; // that made marks, or none
    friend bool operator==(const TriggerConnector1&, const TriggerConnector1&) = default;
};

// The two mark streams of one consumer.
struct TriggerConnector {
    const uint8_t* marksA = nullptr;
    const uint8_t* marksB = nullptr;
    int count = 0;
    const TriggerMarkDecimator* decimator = nullptr; // that of stream B, or none
    friend bool operator==(const TriggerConnector&, const TriggerConnector&) = default;
};

// The timing of a consumer's chain: its lag in module samples, the module
// samples one of its samples spans (ratioNum; 1 or more), and its samples
// per block.
struct TriggerStageTiming {
    int delay = 0;
    int ratioNum = 1;
    int length = 0;
};

// A single mark stream, for the recorder.
class TriggerConnectorPool1
{
  public:
    // Frees every delay line and decimator; the connectors stay listed.
    void Reset(const uint8_t* source, int blockLength);
    const TriggerConnector1& Get(const TriggerStageTiming& stage);
    // For a stage description with the fields delay, ratioNum and length.
    template <class Stage> const TriggerConnector1& Get(const Stage& stage)
    {
        return Get(TriggerStageTiming{stage.delay, stage.ratioNum, stage.length});
    }
    // Every delay line slides, then every decimator runs.
    void Step();
    // The largest delay asked for since the last Reset.
    int MaxHistory() const { return maxHistory_; }

  private:
    const uint8_t* source_ = nullptr;
    int blockLength_ = 0;
    int maxHistory_ = 0;
    std::vector<std::unique_ptr<TriggerMarkDelay>> delays_;
    std::vector<std::unique_ptr<TriggerMarkDecimator>> decimators_;
    std::vector<std::shared_ptr<TriggerConnector1>> connectors_;
};

// The two mark streams of a module's input, for the data processors. Entry i
// of each B list belongs to entry i of the A list.
class TriggerConnectorPool
{
  public:
    void Reset(const uint8_t* sourceA, const uint8_t* sourceB, int blockLength);
    const TriggerConnector& Get(const TriggerStageTiming& stage);
    template <class Stage> const TriggerConnector& Get(const Stage& stage)
    {
        return Get(TriggerStageTiming{stage.delay, stage.ratioNum, stage.length});
    }
    void Step();
    int MaxHistory() const { return maxHistory_; }

  private:
    const uint8_t* sourceA_ = nullptr;
    const uint8_t* sourceB_ = nullptr;
    int blockLength_ = 0;
    int maxHistory_ = 0;
    std::vector<std::unique_ptr<TriggerMarkDelay>> delaysA_;
    std::vector<std::unique_ptr<TriggerMarkDecimator>> decimatorsA_;
    std::vector<std::unique_ptr<TriggerMarkDelay>> delaysB_;
    std::vector<std::unique_ptr<TriggerMarkDecimator>> decimatorsB_;
    std::vector<std::shared_ptr<TriggerConnector>> connectors_;
};
