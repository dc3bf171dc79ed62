#include "engine/channelseries.h"

#include <mutex>

#include "device/instrument/instrumentglobals.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"

// What a value channel reads of the buffer: the chosen mode's arrays, the
// item's display form (decibels; shown, also the detection the user chose,
// the instrument default for none) and, of the current record, the
// reading's channel offsets and the sensors' angles.
class ChannelSeries::Source : public ValueChannelBuffer
{
  public:
    Source(k7700::DataBuffer& buffer, Mode mode, Form form) : buffer_(buffer), mode_(mode), form_(form)
    {
        const k7700::MeasParams& view = buffer.item.measParams;
        displayMode_ = view.scaleKind;
        detection_ = view.detectType >= 1 && view.detectType <= 3 ? view.detectType
                                                                  : GlobalSettings().GetDefaultDetection();
    }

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
    const int32_t* DisplayMode() const override { return &displayMode_; }
    const int32_t* Detection() const override { return form_ == Form::Shown ? &detection_ : nullptr; }
    const k7700::Unit* TypeUnit() const override
    {
        return buffer_.currentType ? buffer_.currentType->GetUnit() : nullptr;
    }
    const k7700::Unit* DisplayUnit() const override
    {
        return buffer_.currentType ? buffer_.currentType->GetDisplayUnit() : nullptr;
    }
    void ChannelOffsets(float& t0, float& t1) const override
    {
        t0 = buffer_.currentHeader ? float(buffer_.currentHeader->dcValue0) : 0.0f;
        t1 = buffer_.currentHeader ? float(buffer_.currentHeader->dcValue1) : 0.0f;
    }
    void SensorAngles(double& a, double& b) const override
    {
        a = double(buffer_.GetSensor(0).GetAngle());
        b = double(buffer_.GetSensor(1).GetAngle());
    }
    std::wstring DemodulationName() const override { return std::wstring(); }

  private:
    k7700::DataBuffer& buffer_;
    Mode mode_;
    Form form_;
    int32_t displayMode_ = 0;
    int32_t detection_ = 0;
};

ChannelSeries::ChannelSeries(k7700::DataBuffer& buffer, Mode mode, bool convert, Form form)
    : source_(std::make_unique<Source>(buffer, mode, form))
{
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    const int32_t count = buffer.GetSeriesCount(mode == Mode::Current);
    for (int32_t c = 0; c < count; ++c) {
        auto channel = std::make_unique<ValueChannel>();
        // The current record's values as shown carry its channel offsets;
        // a trend has none.
        channel->InitWithTexts(*source_, c, mode == Mode::Current && form == Form::Shown, convert);
        channels_.push_back(std::move(channel));
    }
}

ChannelSeries::~ChannelSeries() = default;
