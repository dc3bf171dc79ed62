#pragma once
// The base of the graphs that show one number (or a few) per record over
// time: overall values, order values, gaps, phase shift, ultrasound levels.
// In live mode a graph shows the buffer's live trend in a window of fixed
// length that scrolls with the newest value; in history mode the trend of
// the stored records, with the time cursor and the visible window that all
// trend graphs share (TrendTimeState). The base keeps the visible window,
// maps it to trend indices, finds the value at the time cursor, fits value
// ranges, draws one trend plot with its cursor and reference lines, and
// writes the cursor read-out and the window times under the plot.
// Subclasses choose the rows, the plots and the read-outs, and show the
// current value instead of a trend when there is none to show.

#include "graphs/axis/axisfeedback.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/graph.h"

#include <cfloat>

namespace k7700
{
class TrendStore;
}

class CGraphStatic;

// The feedback of a trend's time axis: a window proposed by a drag or a
// wheel turn becomes the graph's visible time window.
class AxeFeedbackTrend : public AxeFeedback
{
  public:
    void SetGraph(CGraphStatic* graph) { graph_ = graph; }
    void SetAxisWindow(Axe* axis, double low, double high) override;

  private:
    CGraphStatic* graph_ = nullptr; // not owned
};

class CGraphStatic : public CGraph
{
  public:
    CGraphStatic();

    bool CanMoveCursorRight() override { return false; }
    bool CanMoveCursorLeft() override { return false; }
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    void ZoomOutX() override;
    void ZoomInX() override;
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    // In history mode: builds the buffer's history trend when it has none
    // (the window then starts as the home window) and keeps the time cursor
    // visible.
    void BuildHeader() override;
    // Decides asTrend; subclasses call it first.
    void CreateView() override;
    // Drops the view and the drawn flags, then DrawTrend when asTrend,
    // else DrawCurrentValues.
    void DrawCurves() override;
    // The averaging, speed and status texts of a valid record, else none.
    void Recompute() override;
    bool HasData() override { return true; }
    // The curves are always drawn; the value presentations make the
    // drawing decision themselves.
    bool HasAveragingProgress() override { return true; }

    // The drawing decision of the current-value presentations: "No Data"
    // without a record; the record's status text in place of the value
    // unless the record is still being averaged.
    bool ValueDrawCheck();

    // The visible window in seconds from the data start (the time axis's
    // feedback), then a redraw under the lock.
    void SetTimeWindowSeconds(double startSec, double endSec);
    // The trend plot while a trend is drawn, else null.
    virtual SignalWindow* GetTrendWindow() { return nullptr; }
    // In history mode, the record time of the count-th point after
    // (forward) or before the time cursor among the points the trend plot
    // drew last; false without a drawn trend or when fewer points lie that
    // way. Under the buffer's lock.
    bool StepDrawnPoints(int count, bool forward, sys::FILETIME& time);

    // The history trend in history mode, else the live trend (null without).
    k7700::TrendStore* ShownTrend() const;
    // The visible window and the indices to draw; false without entries or
    // for a window of no length.
    bool ComputeVisibleRange(const k7700::TrendStore* trend);
    TrendCursorValue ValueAtCursor(const k7700::TrendStore& trend, size_t row) const;
    int IndexAtCursor(const k7700::TrendStore& trend) const;

    // ---- ranges of a plot; nothing when a bound exceeds the float range
    void PutTimeWindowOnAxis(SignalWindowDynamic& plot);
    // The current Y range from the data (widened to the reference), and a
    // fixed range from the full scale when the buffer's range mode is fixed.
    void FitValueRange(SignalWindowDynamic& plot, double min, double max, bool withReference,
                       double reference);

    // The first value of entries 0 .. last that has one; 0 without.
    static double FirstDefinedValue(const double* values, int last);
    // Square ranges about the middle of the data: both axes get the nice
    // rounding of the wider data span as half width, and a fixed range of
    // the full scale about the centre.
    void FitSquareRange(SignalWindowDynamic& plot, double xMin, double xMax, double yMin, double yMax);
    // Square ranges about the first defined point (up to lastIndex): both
    // axes get the same half width, the nice rounding of the largest
    // distance of a bound from its centre, and a fixed range of the full
    // scale about the centre.
    void FitSquareFromFirst(SignalWindowDynamic& plot, const double* xs, const double* ys, double xMin,
                            double xMax, double yMin, double yMax);
    // The Y range about the first defined value, as wide as the farther
    // bound (widened to the reference).
    void FitAroundFirst(SignalWindowDynamic& plot, const double* values, double min, double max,
                        bool withReference, double reference);

    // ---- drawing
    // One time plot: axes, grids, the curve from firstIndex to lastIndex,
    // marked entries with the trend's caption, the reference line, in
    // history mode the time cursor and the level of the shown value, and
    // the unit text. With limits, their lines are drawn under the curve and
    // the points take the colours of their bands.
    void DrawTrendPlot(SignalWindow2D& plot, const k7700::TrendStore& trend, size_t row, COLORREF colour,
                       const CString& unitText, double shownValue, bool withReference, double reference,
                       const TrendLimitsStyle* limits = nullptr);
    // The plot joins the graph's trend view (made on first use).
    void AddToTrendView(SignalWindow& plot, const k7700::TrendStore& trend);
    // The same for values beside the rows (the speeds of the entries).
    void DrawTrendValues(SignalWindow2D& plot, const k7700::TrendStore& trend, const double* ys,
                         COLORREF colour, const CString& unitText, double shownValue, bool withReference,
                         double reference, const TrendLimitsStyle* limits = nullptr);
    void DrawXYFrame(SignalWindow2D& plot);
    // A curve of ys against xs (not time, e.g. speed): axes, grids, the
    // curve from firstIndex to lastIndex, in history mode the cursor line at
    // cursorX and the level line at cursorY (each when defined); xTitle at
    // the lower right, yTitle at the upper left.
    void DrawXYPlot(SignalWindow2D& plot, const double* xs, const double* ys, COLORREF colour,
                    const CString& xTitle, double cursorX, const CString& yTitle, double cursorY);
    // A locus of ys against xs in a plane: axes, grids, the points from
    // firstIndex to lastIndex, in history mode a line from the origin to the
    // cursor point; title1 at the upper left, title2 at the lower right.
    void DrawXYPlotWithMarker(SignalWindow2D& plot, const double* xs, const double* ys, COLORREF colour,
                              const CString& title1, double cursorX, const CString& title2, double cursorY);
    // "<prefix><x label>=<x>;<y label>=<y>" through the plot's axes.
    void ReadoutXYValues(SignalWindowDynamic& plot, const CString& labelX, double x, const CString& labelY,
                         double y);
    // "<prefix><label>=<value>" through the plot's ordinate, drawn as the
    // plot's read-out; the signed form with one decimal.
    void ReadoutOneValue(SignalWindowDynamic& plot, const CString& label, double value,
                         const CString& lead = CString());
    void ReadoutOneSignedValue(SignalWindowDynamic& plot, const CString& label, double value,
                               const CString& lead = CString());
    // The date and time of the window ends under the plot.
    void DrawWindowTimes(SignalWindow& plot);
    // The current value of a phase-carrying measurement: a phase dial of
    // `phase` in the right part of the plot (below the status line when
    // there is one; left out without `withDial`) and `valueText` in the
    // display kept clear of it. The dial's rectangle, empty without a dial.
    // `minimum` and `maximum` (display units; DBL_MAX: none) are the
    // min/max line an averaged measurement shows.
    RECT DrawValueWithDial(double phase, bool withDial, double minimum = DBL_MAX, double maximum = DBL_MAX);
    // The current-value text as the plain value display in the plot, with
    // the read-out table at the top left, kept clear of the obstacles.
    // With `colour`, the value text in it instead of the plot's value colour.
    void DrawValuePlain(const std::vector<CRect>& obstacles, double minimum = DBL_MAX,
                        double maximum = DBL_MAX, const COLORREF* colour = nullptr);

    bool runupTrend = false;
    bool timeMode = false;
    bool asTrend = false;
    bool trendDrawn = false;
    bool showPoints = false;
    bool curvesDrawn = false;
    int drawOptions = 3; // bit 0: the value curve; bit 1: the marked entries
    CString readoutPrefix;
    sys::FILETIME windowStart, windowEnd;
    double windowStartSec = 0.0, windowEndSec = 0.0;
    int firstIndex = 0, lastIndex = 0;
    AxeFeedbackTrend timeFeedback;
    int bottomTextY = 0;

  protected:
    // A graph in a container whose analyser uses the run-up checker may
    // show its trend (runupTrend).
    int OnCreate(LPCREATESTRUCT cs) override;
    // The trend presentation; it falls back to DrawCurrentValues when there
    // is no trend to show.
    virtual void DrawTrend() = 0;
    virtual void DrawCurrentValues() = 0;
    TrendTimeState& State() const { return TrendTimeState::Instance(); }
    // The shared state in the graph's own mode (the mode it was made in).
    TrendTimeState ModeState() const;

  private:
    void FitSquareAbout(SignalWindowDynamic& plot, double cx, double cy, double halfWidth);
    bool windowChosen = false;
};

// Status bits of a record whose values are not to be trusted.
constexpr uint32_t kRecordWarningBits = 0x1u | 0x2u | 0x10u | 0x2000000u;

// The axis can zoom out: zoomable, its window inside the full range at one
// end at least.
bool AxisCanZoomOut(const Axe& axis);
// The axis is laid out, so it can zoom in.
bool AxisCanZoomIn(const Axe& axis);
// Its window lies below / above the end of its full range.
bool AxisCanMoveDown(const Axe& axis);
bool AxisCanMoveUp(const Axe& axis);

// The largest magnitude a range bound may have to be used.
bool RangeBoundUsable(double value);
