#pragma once
// Label makers that replace the tick generators of an axis: the degree
// labels of time and orbit graphs shown over shaft revolutions: where every
// turn is wide enough, a "0" at each once-per-revolution pulse and angles
// between; where turns are narrow, each pulse (or every n-th) labelled by the
// angle turned since the first pulse (0, 360, 720, ...).

#include <cstdint>
#include <vector>

#include "graphs/axis/axislabels.h"
#include "graphs/axis/textmeasurer.h"

class Axe;

class AxeValuesCreator
{
  public:
    virtual ~AxeValuesCreator() = default;
    // The labels of the axis over the value range lo .. hi.
    virtual std::vector<AxeLabel> CreateLabels(TextMeasurer& dc, const Axe& axis, double lo, double hi) = 0;
    virtual double ToAxis(double x) const = 0;
    virtual double FromAxis(double x) const = 0;
};

// What the degree labels read of a buffer: one byte per sample, non-zero
// where a once-per-revolution pulse fell; the view window of sample indices;
// and the rotation-direction flag of the current record. Implemented over
// the buffer by its owner.
class DegreesSource
{
  public:
    virtual ~DegreesSource() = default;
    // The pulse bytes, indexed by sample (valid from DataFirst to DataLast);
    // null when there are none.
    virtual const uint8_t* Pulses() const = 0;
    virtual int First() const = 0;     // first visible sample
    virtual int Last() const = 0;      // last visible sample
    virtual int DataFirst() const = 0; // first sample with data
    virtual int DataLast() const = 0;  // last sample with data
    // Angles are counted against the direction of rotation (shown negative).
    virtual bool AnglesAgainstRotation() const = 0;
};

class AxeValuesCreatorDegrees : public AxeValuesCreator
{
  public:
    explicit AxeValuesCreatorDegrees(const DegreesSource* source) : source_(source) {}

    std::vector<AxeLabel> CreateLabels(TextMeasurer& dc, const Axe& axis, double lo, double hi) override;
    // The angle of sample position x within its revolution; no value when
    // the revolution has no pulse on either side.
    double ToAxis(double x) const override;
    double FromAxis(double x) const override { return x; }

    // The labels are made again at the next CreateLabels.
    void Invalidate() { stale_ = true; }

  private:
    // The pulse at or before index (searching down to the first sample with
    // data, else up to the last); -1 when none.
    int PulseAtOrBefore(int index) const;
    // The first pulse after index; -1 when none.
    int PulseAfter(int index) const;
    // Labels the turn from pulse i to pulse j by angles step apart.
    void LabelRevolution(TextMeasurer& dc, const Axe& axis, int i, int j, int step);
    // The step of the angle labels when the narrowest turn is that wide.
    int TurnStep(double narrowest) const;
    // Labels the pulses by the angle turned since the first pulse with data,
    // every pulse or every 2nd, 5th, 10th, ... as room allows.
    void LabelTurnCounts(TextMeasurer& dc, const Axe& axis, const std::vector<int>& pulses);
    void AppendZeroMark(TextMeasurer& dc, double x, bool removeNearPrevious);
    void Append(TextMeasurer& dc, const CString& text, int position, bool emphasis);

    const DegreesSource* source_; // not owned
    std::vector<AxeLabel> labels_;
    int wideWidth_ = 0; // width of "8888"
    int zeroWidth_ = 0; // width of "0 "
    int cachedStart_ = 0;
    int cachedEnd_ = 0;
    int cachedFirst_ = 0;
    int cachedLast_ = 0;
    bool stale_ = true;
};
