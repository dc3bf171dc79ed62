#pragma once
// The values of one sub-channel of a data buffer as the user sees them: in
// the display unit, with the chosen detection (peak, peak-to-peak, RMS), in
// decibels when asked, phases in 0 … 360° when the "phase range" setting asks
// for it, and with the channel's static offset added. The processors' value
// files and the text-table signal source read buffers through it.
//
// The buffers are a higher layer: they offer what a channel reads through
// ValueChannelBuffer. The caller holds the buffer's lock while it reads.

#include "dsp/valuetransform.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <memory>
#include <string>

namespace k7700
{
class Unit;
}

// What a value channel reads of a data buffer.
class ValueChannelBuffer
{
  public:
    virtual ~ValueChannelBuffer() = default;
    // The values of sub-channel c of the current record, or of the
    // reference record.
    virtual const double* Values(int subChannel, bool current) const = 0;
    // The signal kind of sub-channel c (0 … 23).
    virtual int Kind(int subChannel) const = 0;
    // The type's display mode (2: decibels) and detection kind; null when
    // the type has none.
    virtual const int32_t* DisplayMode() const = 0;
    virtual const int32_t* Detection() const = 0;
    // The type's unit, and the buffer's display unit (null when not valid).
    virtual const k7700::Unit* TypeUnit() const = 0;
    virtual const k7700::Unit* DisplayUnit() const = 0;
    // The two channel offsets of the current record's reading header.
    virtual void ChannelOffsets(float& t0, float& t1) const = 0;
    // The angles in degrees of the buffer's first two sensors.
    virtual void SensorAngles(double& a, double& b) const = 0;
    // The name of the type's demodulation setting; empty when it has none.
    virtual std::wstring DemodulationName() const = 0;
};

// The global setting "phase range" (1: phases shown in 0 … 360°). The
// instrument's globals install the reader; null restores the default (0).
using PhaseRangeSource = int (*)();
void set_phase_range_source(PhaseRangeSource source);
int phase_range();

// The static offset of sub-channel c from the two stored channel offsets
// and the sensor angles A and B (degrees): t0 for c = 0, t1 for c = 1, the X
// (c = 2) and Y (c = 3) components of a two-sensor pair; 0 for another c or
// unusable angles; the no-value sentinel when an offset is absent or both
// angles are 0.
double channel_offset(int c, float t0, float t1, double a, double b);

// The unit transform: phase folding for a phase unit when "phase range" is
// 1, a*x + b for convertible units, else the identity.
std::unique_ptr<Transform> make_unit_transform(const k7700::Unit* measured, const k7700::Unit* display);
// Decibels (display mode 2) against the display unit's reference, else the
// detection factor from the stored RMS value, else the identity.
std::unique_ptr<Transform> make_display_transform(const k7700::Unit* display, const int32_t* displayMode,
                                                  const int32_t* detection);

class ValueChannel
{
  public:
    // current: the current record (with its offset), else the reference
    // record. convert: into the display unit and form; else as stored.
    void Init(const ValueChannelBuffer& buffer, int subChannel, bool current, bool convert);
    // Init, then the label and the unit text.
    void InitWithTexts(const ValueChannelBuffer& buffer, int subChannel, bool current, bool convert);

    // display(unit(values[i] + offset)).
    double ValueAt(int i) const { return Convert(RawValueAt(i)); }
    // values[i] + offset; the no-value sentinel when either is, or when the
    // buffer gave no values.
    double RawValueAt(int i) const;
    double UnitValueAt(int i) const { return Unit(RawValueAt(i)); }
    double Convert(double x) const { return Display(Unit(x)); }
    double Unit(double x) const { return unit_ ? unit_->ApplyForward(x) : x; }
    double Display(double x) const { return display_ ? display_->ApplyForward(x) : x; }

    const CString& Label() const { return label_; }
    const CString& UnitText() const { return unitText_; }
    int Kind() const { return kind_; }
    double Offset() const { return offset_; }
    const k7700::Unit* MeasuredUnit() const { return measuredUnit_; }
    const k7700::Unit* DisplayUnit() const { return displayUnit_; }
    void Free();

  private:
    const double* values_ = nullptr;
    int kind_ = 0;
    const int32_t* displayMode_ = nullptr;
    const int32_t* detection_ = nullptr;
    const k7700::Unit* measuredUnit_ = nullptr;
    const k7700::Unit* displayUnit_ = nullptr;
    double offset_ = 0.0;
    std::unique_ptr<Transform> unit_;
    std::unique_ptr<Transform> display_;
    CString label_;
    CString unitText_;
};
