#include "engine/channelseries.h"

#include <mutex>

#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"

// What a value channel reads of the buffer. The series are bound as records
// without an offset (ValueChannel's "not current"), so Values hands out the
// arrays of the chosen mode whatever the flag says.
class ChannelSeries::Source : public ValueChannelBuffer
{
  public:
    Source(k7700::DataBuffer& buffer, Mode mode) : buffer_(buffer), mode_(mode) {}

    const double* Values(int c, bool) const override
    {
        if (mode_ == Mode::Trend)
            return buffer_.GetTrendSeries(c);
        return buffer_.GetValueArray(static_cast<uint32_t>(c));
    }
    int Kind(int c) const override
    {
        return static_cast<int>(buffer_.GetViewKindAt(static_cast<uint32_t>(c)));
    }
    // The exports convert units and decibels only; no detection factor.
    const int32_t* DisplayMode() const override { return nullptr; }
    const int32_t* Detection() const override { return nullptr; }
    const k7700::Unit* TypeUnit() const override
    {
        return buffer_.currentType ? buffer_.currentType->GetUnit() : nullptr;
    }
    const k7700::Unit* DisplayUnit() const override
    {
        return buffer_.currentType ? buffer_.currentType->GetDisplayUnit() : nullptr;
    }
    void ChannelOffsets(float& t0, float& t1) const override { t0 = t1 = 0.0f; }
    void SensorAngles(double& a, double& b) const override { a = b = 0.0; }
    std::wstring DemodulationName() const override { return std::wstring(); }

  private:
    k7700::DataBuffer& buffer_;
    Mode mode_;
};

ChannelSeries::ChannelSeries(k7700::DataBuffer& buffer, Mode mode, bool convert)
    : source_(std::make_unique<Source>(buffer, mode))
{
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    const int32_t count = buffer.GetSeriesCount(mode == Mode::Current);
    for (int32_t c = 0; c < count; ++c) {
        auto channel = std::make_unique<ValueChannel>();
        channel->InitWithTexts(*source_, c, false, convert);
        channels_.push_back(std::move(channel));
    }
}

ChannelSeries::~ChannelSeries() = default;
