#pragma once
// The value series of a data buffer as the exports write them: one entry per
// series of the current record, or of the buffer's record trend, each with
// its name by the series kind, its unit text and its values. With convert on,
// the values pass through the series' view transform: into the display unit
// (phases into the "phase range"), or decibels against the unit's reference
// where the item shows decibels; with convert off they are the stored
// values. The exports write that; the value files (Form::Shown) write the
// values as the item shows them: also in the detection chosen for it, and
// those of the current record with the reading's static channel offsets.
//
// The list reads the buffer's arrays in place: build it and read it while
// holding the buffer's lock, and drop it before the buffer's record changes.

#include <cstddef>
#include <memory>
#include <vector>

#include "dsp/valuechannel.h"
#include "platform/sys/cstring.h"

namespace k7700
{
class DataBuffer;
}

class ChannelSeries
{
  public:
    enum class Mode {
        Current, // the value arrays of the current record
        Trend,   // the series of the record trend (speed included where shown)
    };

    enum class Form {
        Export, // units and decibels
        Shown,  // also the detection and the channel offsets
    };

    ChannelSeries(k7700::DataBuffer& buffer, Mode mode, bool convert, Form form = Form::Export);
    ~ChannelSeries();
    ChannelSeries(const ChannelSeries&) = delete;
    ChannelSeries& operator=(const ChannelSeries&) = delete;

    size_t Count() const { return channels_.size(); }
    const CString& Name(size_t series) const { return channels_[series]->Label(); }
    const CString& Unit(size_t series) const { return channels_[series]->UnitText(); }
    // The value at index j; the no-value marker where the series has none.
    double ValueAt(size_t series, int j) const { return channels_[series]->ValueAt(j); }

  private:
    class Source;
    std::unique_ptr<Source> source_;
    std::vector<std::unique_ptr<ValueChannel>> channels_;
};
