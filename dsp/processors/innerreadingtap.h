#pragma once
// The output a processor gives the inner processors it runs itself (the
// density's inner cell, the ultrasound's two overall values): every write
// goes on to the inner cell's own output, when there is one, and the tap
// notes the value, speed and status of each complete inner reading.

#include "dsp/processors/processoroutput.h"

namespace SignalAnalysis
{

class InnerReadingTap : public ProcessorOutput
{
  public:
    void Lock() override;
    void Unlock() override;
    void SetAbscissa(int lines, double lineSpacing, double x0) override;
    void SetSpectrum(const double* amplitude, const double* transform, int lines) override;
    void SetTimeRecord(const double* samples, const uint8_t* marks, int n) override;
    void SetValue(double value, double raw) override;
    void SetRecordValues(const double* values, int n) override;
    void StoreReading(const ReadingHeader& header, bool complete, bool forced) override;

    ProcessorOutput* downstream = nullptr;
    // Of the last complete reading.
    double value = 0.0;
    uint32_t status = 0;
    double speed = 0.0;
    uint32_t completed = 0; // complete readings so far
};

} // namespace SignalAnalysis
