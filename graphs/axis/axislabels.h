#pragma once
// The label list of one axis: the labels along it, the rules that keep them
// from overlapping (two sweeps away from a first value, end slots for labels
// that stick out over an end), the number format of the values, and the tick
// generators that fill it (linear, logarithmic, order numbers, seconds, dates
// and times). A window without an axis may own one and call the generators
// directly.
//
// Pixels run along the axis: on a horizontal axis from a smaller start pixel
// to a larger end pixel ("ascending"), on a vertical axis from a larger start
// pixel (the low values, at the bottom) to a smaller end pixel.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/filetimes.h"
#include "graphs/axis/textmeasurer.h"
#include "platform/sys/cstring.h"

class AxeValuesCreator;
class Transform;

struct AxeLabel {
    CString text;
    int start = 0;         // first pixel of the text along the axis
    int position = 0;      // pixel of the value (centre of the text)
    bool emphasis = false; // the value is zero, or a reference mark
};

// Which generator filled the list.
enum AxeLabelsMode : int {
    kLabelsByCreator = 0,
    kLabelsLinear = 1,
    kLabelsLog = 2,
    kLabelsOrders = 3,
    kLabelsSeconds = 4,
    kLabelsDates = 5,
};

// Step styles of DrawLinear.
enum LinearLabelStyle : int {
    kStylePlain = 0,   // steps 1, 2, 5 x 10^k
    kStylePhase = 1,   // 10, 45, 90 or 180 degrees
    kStyleOrders = 2,  // as plain (order axes use DrawOrders)
    kStyleUpToOne = 3, // as plain, no label above 1
    kStyleDecibel = 4, // multiples of ten
};

class AxeLabels
{
  public:
    AxeLabels();
    ~AxeLabels();
    AxeLabels(const AxeLabels&) = delete;
    AxeLabels& operator=(const AxeLabels&) = delete;

    // Empties the list and starts a drawing. False (nothing to draw) when the
    // two pixels are equal or the range is reversed or not finite. Measures
    // the probe text "88888" for the spacing of labels; the measurer is used
    // by Place and CurrentExtent until the next Begin and must live as long.
    bool Begin(TextMeasurer& dc, int startPixel, int endPixel, double lo, double hi);
    // The list was drawn for exactly these pixels, range and generator.
    bool IsUnchanged(int startPixel, int endPixel, double lo, double hi, int mode) const;
    // Forgets the drawn range and empties the list.
    void Invalidate();

    // Places `current`. True when it was placed, parked in an end slot, or
    // dropped because its value lies outside the axis; false when it does not
    // fit (the generator's step was too fine).
    bool Place(bool clampEnds, bool lenient);
    void PlaceEndLabels(double lo, double hi);
    void PlaceLowEnd(double lo);
    void PlaceHighEnd(double hi);
    // Removes every label whose position lies outside the axis extent.
    void Prune();

    // The value as label text in the precision chosen by SetPrecision.
    CString FormatLabelValue(double value) const;
    void SetPrecision(double lo, double hi, double step);
    // The extent of `current` along the axis.
    int CurrentExtent();

    // Replaces the creator (owned; the old one is deleted); null removes it.
    void SetCreator(std::unique_ptr<AxeValuesCreator> newCreator);
    AxeValuesCreator* GetCreator() const { return creator.get(); }
    // x itself without a creator, else the creator's conversion; the no-value
    // mark stays.
    double ToAxis(double x) const;

    // Tick generators. Values map onto pixels by the straight line through
    // (lo, startPixel) and (hi, endPixel), or through `mapping` for DrawLog.
    void DrawLinear(TextMeasurer& dc, int startPixel, int endPixel, double lo, double hi, int style);
    void DrawLog(TextMeasurer& dc, int startPixel, int endPixel, double lo, double hi,
                 const Transform& mapping);
    void DrawOrders(TextMeasurer& dc, int startPixel, int endPixel, double lo, double hi);
    // Values in seconds.
    void DrawSeconds(TextMeasurer& dc, int startPixel, int endPixel, double lo, double hi);
    // Values in seconds after baseTime.
    void DrawDates(TextMeasurer& dc, int startPixel, int endPixel, double lo, double hi,
                   const sys::FILETIME& baseTime);

    // Settings of the owner.
    bool keepInside = true;       // push far-end labels back inside the axis
    bool ensureEndLabels = false; // linear: fewer than four labels -> the ends (and 0)
    // Linear: fewer than two labels (a short axis; on a vertical one fewer
    // than three) -> the two ends, inside the axis, and 0 between them where
    // it stays clear of both; the steps' labels stay when the ends do not
    // fit. On for every axis: a single label gives no scale to read a value
    // by.
    bool endsWhenShort = true;
    // With endsWhenShort: the owner's layout leaves room for half a label
    // past the axis' ends (stacked panes), so the ends may stand centred on
    // them where they do not fit inside.
    bool endsMayOverhang = false;

    // The labels and the state of the last drawing.
    std::vector<AxeLabel> list;
    int mode = kLabelsByCreator;
    int startPixel = 0;
    int endPixel = 0;
    double lastMin;
    double lastMax = 0.0;
    int gap = 0; // free pixels kept on each side of a label
    AxeLabel current;
    bool ascending = true;
    AxeLabel lowEnd;  // parked at the low-value end (empty text: free)
    AxeLabel highEnd; // parked at the high-value end
    int reservedLow = 0;
    int reservedHigh = 0;
    bool upward = true;
    int textHeight = 0;
    int probeWidth = 0;
    int pitch = 1; // smallest distance between label positions

    // Number format of the values.
    bool useFormatNumber = true;
    bool engineering = false;
    int decimals = 0;
    double mantissaScale = 1.0;
    CString exponentText;

  private:
    // Frees both end slots, gives the whole axis back and empties the list:
    // the start of one attempt of a generator.
    void ResetAttempt();
    void LabelTimeEnds(const sys::FILETIME& timeLo, const sys::FILETIME& timeHi, uint32_t level);
    // Number of label places that fit along the axis.
    int LabelPlaces() const;
    // One sweep of a linear generator over f + i*step; false when a label did
    // not fit.
    template <typename TextOf>
    bool Sweep(double f, double step, double lo, double hi, bool up, double upperLimit, const Transform& lin,
               TextOf textOf);
    template <typename StepOf, typename TextOf>
    void DrawStepped(double lo, double hi, StepOf stepOf, TextOf textOf, bool setPrecision, double upperLimit,
                     const Transform& lin);

    std::unique_ptr<AxeValuesCreator> creator;
    TextMeasurer* dc = nullptr;
};

// The number of decimals x needs when printed with `limit` decimals: "%.*f",
// trailing zeros cut, the characters after the point (0 without one).
int Decimals(double x, int limit);
