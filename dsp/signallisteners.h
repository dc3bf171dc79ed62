#pragma once
// The receivers of decoded raw data: every listener is set up with the
// recorder header record; AC listeners get the values of their channel per
// complete record, DC listeners the DC value of their channel per raw block,
// tacho listeners the speed and pulse arrays per complete record.

#include <cstdint>

namespace k7700
{
struct RecordHeader;
} // namespace k7700

namespace SignalAnalysis
{

class SignalListener
{
  public:
    explicit SignalListener(int32_t channelIndex) : channel(channelIndex) {}
    virtual ~SignalListener() = default;
    virtual void Setup(const k7700::RecordHeader& header) = 0;

    const int32_t channel; // 0 to 3
};

class AcSignalListener : public SignalListener
{
  public:
    using SignalListener::SignalListener;
    // Values in physical units.
    virtual void OnSamples(const double* values, uint32_t count) = 0;
};

class DcSignalListener : public SignalListener
{
  public:
    using SignalListener::SignalListener;
    virtual void OnValue(double value) = 0;
};

class TachoSignalListener : public SignalListener
{
  public:
    using SignalListener::SignalListener;
    virtual void OnSpeeds(const double* speeds, const uint8_t* pulses, uint32_t count) = 0;
};

} // namespace SignalAnalysis
