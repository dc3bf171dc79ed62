#pragma once
// The base of the dependents whose record is a set of values taken from
// other processors' records (phase shift, filtered orbit): the reading is
// stored without forcing, so a partial average is not shown as a frame.

#include "dsp/processors/dependentprocessor.h"

namespace SignalAnalysis
{

class ValuesDependent : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

  protected:
    // Publishes the record's values and its scalar value, not forced.
    void StoreValues(const double* values, int n, double value, bool complete)
    {
        StoreLocked(complete, false, [&](ProcessorOutput& out) {
            out.SetRecordValues(values, n);
            out.SetValue(value, value);
        });
    }
    // Reads the two inputs; their channel 0 becomes this cell's channel 0
    // and 1.
    void AddInputPair(DataProcessor* first, DataProcessor* second)
    {
        AddChannelPair(AddInput(first), 0, 0);
        AddChannelPair(AddInput(second), 0, 1);
    }
};

} // namespace SignalAnalysis
