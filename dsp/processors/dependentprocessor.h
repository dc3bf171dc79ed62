#pragma once
// The base of the processors that compute from the stored readings of other
// processors (their inputs) instead of samples: it waits until every input
// has stored a new reading, then lets the subclass compute; when an input's
// reading was ended instead, it stores a reading that carries the inputs'
// status without computing. It runs inside the input's StoreReading, with
// the input's output locked, so output locks are taken input first.

#include "dsp/processors/dataprocessor.h"

#include <vector>

namespace SignalAnalysis
{

class DataProcessorDependent : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;
    ~DataProcessorDependent() override;

    // Reads the input's readings from now on; the input with the longest
    // whole measurement becomes the master. Returns the input's index.
    int AddInput(DataProcessor* input);
    // The header merge takes the channel flags of the input's channel a as
    // those of this cell's channel b (0 … 3).
    void AddChannelPair(int input, int a, int b);

    void ProcessSample(double, uint8_t) override {}
    void Interrupt() override {}
    void Enable(bool) override {}
    void ApplyChannelFlags(const ChannelFlags&) override {}
    void Poll() override;
    bool IsIdle() const override;
    unsigned GetSamplesCollected() const override { return master_ ? master_->GetSamplesCollected() : 0; }
    const DataProcessor* GetMaster() const override { return master_ ? master_ : this; }
    // Also true when the other processor is an input (direct) or an input
    // depends on it (indirect).
    bool CheckDependency(const DataProcessor& other) const override;
    bool IsDependencyValid() const override { return false; }

    int InputCount() const { return int(inputs_.size()); }
    const DataProcessor* Input(int i) const { return inputs_[size_t(i)].processor; }

  protected:
    // The processor of `cell` on the module as a T: found or created there;
    // null when it is missing or of another class.
    template <class T>
    static T* ProcessorFor(ProcessorProvider& module, const CellSettings& cell, std::vector<CString>& errors)
    {
        return dynamic_cast<T*>(module.GetOrCreateProcessor(cell, errors));
    }
    // The same, starting together with the master `related`.
    template <class T>
    static T* ProcessorFor(ProcessorProvider& module, const CellSettings& cell, DataProcessor* related,
                           std::vector<CString>& errors)
    {
        return dynamic_cast<T*>(module.GetOrCreateRelatedProcessor(cell, related, errors));
    }

    bool Prepare() override;
    void Restart() override {}
    // Computes this processor's reading from its inputs and publishes it.
    virtual void ComputeFromInputs() = 0;
    // The inputs' headers into this one's: the first input's status
    // without its channel bits replaces the status, later ones add theirs;
    // the channel bits follow the channel pairs.
    void MergeHeaders();
    // Compute even when an input's reading was ended.
    bool computeAlways_ = false;

  private:
    friend class DataProcessor;

    struct Link {
        DataProcessor* processor = nullptr;
        uint32_t lastSeen = 0;
        std::vector<std::pair<int, int>> channels;
    };

    // Run by an input after it stored a reading.
    void OnInputStored();
    // The input is being destroyed: it is read no more.
    void ForgetInput(const DataProcessor* input);
    void RememberCounters();
    void TakeInputFlags();
    bool AnyInputEnded() const;

    std::vector<Link> inputs_;
    const DataProcessor* master_ = nullptr;
};

} // namespace SignalAnalysis
