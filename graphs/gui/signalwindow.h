#pragma once
// Plot areas of a graph: the rectangle the graph gives a window, the plot
// rectangle left after the axis margins, their clip regions, the axes that
// map data onto pixels, and the cursor finder the last drawn curve left
// behind. The drawing routines of curves, cursors, markers, bars, slices
// and axes are members of the window they draw through.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/filetimes.h"
#include "graphs/axis/axis.h"
#include "graphs/axis/curvestrokes.h"
#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

namespace Gdiplus
{
class Graphics;
class Pen;
} // namespace Gdiplus

class Pt2Cursor;
class Pt2Cursor2;
namespace Tools
{
class Table;
}
namespace utils
{
class TextRunList;
}

// The badge of a value display: a circle in the brush left of the value
// with a letter in it, and a text (with a second one under it) at the top
// right of the window. No brush, no badge.
struct ValueBadge {
    CBrush* brush = nullptr;
    CString text;
    CString secondText;
    wchar_t letter = L' ';
};

class SignalWindow
{
  public:
    SignalWindow();
    virtual ~SignalWindow();
    SignalWindow(const SignalWindow&) = delete;
    SignalWindow& operator=(const SignalWindow&) = delete;

    virtual int GetLeftMargin();
    bool FindCursor(const POINT& pt, int& index) const;
    bool FindCursorInSlices(const POINT& pt, int& index, double& depth) const;
    virtual void SetAbscissaRange(int first, int last, bool fullView);
    virtual void ZoomAt(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate);
    virtual void DragTo(int fromX, int fromY, int toX, int toY);
    virtual void BeginDrag();

    // Recomputes the rectangles and regions (see the .cpp).
    void Layout(const RECT& rect, int titleLines, bool withAxes);

    void ClipToPlot(CDC& dc);
    void ClearClip(CDC& dc);
    // Single line in the window rectangle, moved down by whole lines.
    void DrawWindowText(CDC& dc, const CString& text, int line, bool right);
    void DrawPlotTextCentred(CDC& dc, const CString& text);
    // Right aligned in the plot rectangle, moved down by whole lines of the
    // selected font.
    void DrawPlotText(CDC& dc, const CString& text, int line);
    // The title centred in the frame in the title font, the suffix just
    // right of it; nothing for an empty title.
    void DrawTitle(CDC& dc, const CString& title, const CString& suffix);
    // In the axis font and the colour, one pixel inside the top-left (or
    // top-right) corner of the window.
    void DrawCornerText(CDC& dc, const CString& text, COLORREF colour, bool right);
    // Bottom-right aligned at (right - 1, bottom - 1) of the rectangle, or
    // left aligned at (left + 2, top).
    static void DrawTextAtCorner(CDC& dc, const CString& text, const RECT& rect, bool bottomRight);
    // The outline of the plot rectangle in the cursor pen.
    void DrawPlotFrame(CDC& dc);

    // ---- the large value display (valuedisplay.cpp)
    // The largest value font, from fontIndex down, whose text centred in
    // rect (widened left by its height) stays inside rect clear of every
    // obstacle (touching counts); fonts 4 and up also need their minimum
    // window height. fontIndex ends one below the last font tried, so at -1
    // when nothing fits; placed is the text's centred rectangle.
    static void FitTextFont(CDC& dc, const CString& text, const RECT& rect,
                            const std::vector<CRect>& obstacles, CRect& placed, int& fontIndex);
    static void FitRunsFont(utils::TextRunList& runs, const RECT& rect, const std::vector<CRect>& obstacles,
                            CRect& placed, int& fontIndex);
    // The value (with its unit in a smaller run) as large as fits in the
    // window around the table, the min/max line and the badge texts, which
    // are drawn first; with a badge brush, the badge circle left of it. The
    // texts are in the value colour of the plot resources unless a colour
    // is given.
    void DrawValueDisplay(CDC& dc, const CString& valueText, const CString& unitText, Tools::Table* table,
                          const ValueBadge& badge, const CString& badgeSuffix, double minValue,
                          double maxValue, bool hideMinMax, bool showMinMax,
                          const std::vector<CRect>& obstacles, const COLORREF* colour = nullptr);
    void DrawValueDisplayPlain(CDC& dc, const CString& valueText, Tools::Table* table, double minValue,
                               double maxValue, bool hideMinMax, bool showMinMax,
                               const std::vector<CRect>& obstacles, const COLORREF* colour = nullptr);

    // Replace the finders (the old one is deleted); null removes them.
    void SetFinder(std::unique_ptr<Pt2Cursor> newFinder);
    void SetSliceFinder(std::unique_ptr<Pt2Cursor2> newFinder);
    const Pt2Cursor* finder() const { return finder_.get(); }
    const Pt2Cursor2* sliceFinder() const { return sliceFinder_.get(); }

    bool fixedZones = false; // the wheel always zooms both axes
    CRect frameRect;
    CRect windowRect;
    CRgn windowRegion;
    CRect plotRect;
    CRgn plotRegion; // plotRect one pixel wider and taller: the curves' clip
    int lineHeight = 0;
    int fontFitIndex = 7;
    bool hasOrdinateLabels = true;
    // The ordinate's bottom label stands centred on its tick, half in the
    // abscissa's label band, where the layout keeps it inside the axis: in a
    // short plot, pushed up, it would stand beside the next line up (the
    // zero line, a cursor's level) and read as that line's value.
    bool bottomLabelOnTick = false;

  private:
    std::unique_ptr<Pt2Cursor> finder_;
    std::unique_ptr<Pt2Cursor2> sliceFinder_;
};

class SignalWindowStatic : public SignalWindow
{
};

class SignalWindowDynamic : public SignalWindow
{
  public:
    SignalWindowDynamic();

    void ZoomAt(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate) override;
    void DragTo(int fromX, int fromY, int toX, int toY) override;
    void BeginDrag() override;

    // Layout, then the abscissa over the plot's columns (left to right) and
    // the ordinate over its rows (bottom to top).
    void LayoutWithAxes(const RECT& rect, int titleLines, bool withAxes);
    // LayoutWithAxes with one unit as long on both axes.
    void LayoutEqualScale(const RECT& rect, int titleLines, bool withAxes);
    // The ordinate shows phases in degrees over the instrument's fixed phase
    // range (0 to 360, negative phases folded into it, or -180 to 180).
    void SetPhaseOrdinate();

    // ---- cursor keys (cursorstepping.cpp)
    // Lines per key step: 1 for the first ten repeats when accelerating,
    // then one pixel column's worth, growing by one every five repeats.
    int CursorStepSize(int span, int repeat, bool accelerate) const;
    // The cursor one step right (left) within [minIndex, maxIndex]. Without
    // a plain step on a linear abscissa the step lands on the next pixel
    // column and, unless plainStep, on the largest value within it; 0 when
    // there are no lines.
    int StepCursorRight(const double* values, int minIndex, int maxIndex, int cursor, int first, int last,
                        int repeat, bool plainStep, bool accelerate) const;
    int StepCursorLeft(const double* values, int minIndex, int maxIndex, int cursor, int first, int last,
                       int repeat, bool plainStep, bool accelerate) const;

    // For curves with free abscissa values (trends): the next index to the
    // right (left) whose abscissa pixel lies at least minPixels away from
    // that of the current one (fallback when current < 0); false when there
    // is none to step to.
    bool StepIndexRightByPixels(const double* xs, int current, int fallback, int count, int minPixels,
                                int& result) const;
    bool StepIndexLeftByPixels(const double* xs, int current, int fallback, int count, int minPixels,
                               int& result) const;

    // ---- axes, grids (axisdrawing.cpp)
    void DrawAbscissaLabels(CDC& dc, const Axe& axis, int y);
    void DrawAbscissa(CDC& dc, const RECT& rect);
    void DrawOrdinateLabels(CDC& dc, const Axe& axis, int x);
    void DrawOrdinate(CDC& dc, const RECT& rect);
    // Time axes: calendar labels of seconds after origin, or elapsed
    // seconds; the labels are laid out anew only when the window, the
    // pixels or the kind of labels changed.
    void DrawAbscissaDates(CDC& dc, const RECT& rect, const sys::FILETIME& origin);
    void DrawAbscissaSeconds(CDC& dc, const RECT& rect);
    void DrawOrdinateDates(CDC& dc, const RECT& rect, const sys::FILETIME& origin);
    // The axis of a band spectrum under the plot: the line from the
    // abscissa's start to endX, the band labels centred on their ticks, and
    // up to two extra marks (the totals) at x > 0 with their texts.
    void DrawBandAxis(CDC& dc, const std::vector<AxeLabel>& labels, int endX, int marker1X,
                      const CString& marker1Text, int marker2X, const CString& marker2Text);
    void DrawAbscissaGrid(CDC& dc, const RECT& rect, bool drawMinor);
    // The labels of a band spectrum (bands first..last of ascending centre
    // frequencies): every step-th band, the step growing until no two texts
    // touch; the 1000 Hz band is always among them when it is in range.
    void BuildBandLabels(std::vector<AxeLabel>& labels, CDC& dc, const double* bandValues, int count,
                         int first, int last, int bandsPerOctave);
    void DrawOrdinateGrid(CDC& dc, const RECT& rect, bool drawMinor);

    // ---- cursors, lines and markers (cursordrawing.cpp)
    void DrawCursorLine(CDC& dc, double x);
    void DrawCursorLine(CDC& dc, CPen* pen, double x);
    void DrawSidebandCursors(CDC& dc, CPen* pen, double centre, double spacing, int count);
    void DrawLevelLine(CDC& dc, double y);
    void DrawLevelLine(CDC& dc, CPen* pen, double y);
    void DrawReferenceLevel(CDC& dc, double y);
    void DrawReferenceLine(CDC& dc, double line);
    void DrawCursorWithLevels(CDC& dc, double x, double y1, double y2);
    void DrawPointMarker(CDC& dc, double x, double y, int radius, CPen* pen, CBrush* brush);
    void DrawCursorTriangle(CDC& dc, double x);
    void DrawOctaveBars(CDC& dc, const double* values, int first, int last);
    // The cursor line at x, a horizontal line at y and the value box.
    void DrawCrossCursor(CDC& dc, CPen* pen, double x, double y, bool showX, bool showY);
    // The value box of the cross cursor: x ("%.4f", trimmed) over y (the
    // graph's significant digits), each passed through its axis's value
    // transform; right aligned on the cursor line when it would not fit
    // left aligned, stacked upwards near the bottom of the plot.
    void DrawCursorLabel(CDC& dc, double x, double y, bool showX, bool showY);
    // A line across the plot at an axis coordinate of the ordinate, mixed
    // by XOR: drawing it twice removes it.
    void DrawXorLevel(CDC& dc, double value, COLORREF colour);
    // A horizontal line at y from pixel x1 to pixel x2 (inclusive).
    void DrawLevelSegment(CDC& dc, int x1, int x2, double y);
    // From the pixel of (0, 0) to that of (x, y).
    void DrawLineFromOrigin(CDC& dc, CPen* pen, double x, double y);
    // A short tick at y across the left edge of the plot.
    void DrawOrdinateTick(CDC& dc, CPen* pen, double y);
    // A horizontal line at y from the abscissa's start pixel to endX and a
    // vertical one at pixel x over the ordinate; the pair form at two levels.
    void DrawLevelCursor(CDC& dc, int x, double y, int endX);
    void DrawLevelPairCursor(CDC& dc, int x, double y1, double y2, int endX);
    // A short tick (one and a half label heights) down from the top of the
    // plot at every line of first..last whose mark is 1 (the tachometer
    // pulses of a record), at most one per pixel column.
    void DrawPulseMarks(CDC& dc, CPen* pen, const uint8_t* marks, int first, int last);
    // A stroke down from the top of the plot at a line (the trigger), in the
    // mark pen.
    void DrawTopMark(CDC& dc, double line);
    // A labelled marker: the text centred at the top of the plot on X(x)
    // (one line lower with belowFirstLine), with showValue the abscissa value
    // under it, and a dashed half-transparent line from the texts down to
    // the bottom of the plot, all in the marker colour.
    // With `paintTexts` (the boxes of the paint's labels) the label goes to
    // the first free row from the top of the plot down, and is left out
    // (the dashed line from the plot's top) when none of three is free.
    void DrawMarkerLabel(CDC& dc, double x, const CString& text, bool showValue, bool belowFirstLine,
                         std::vector<CRect>* paintTexts = nullptr);
    // A text just above the right corner of the plot.
    void DrawPlotCaption(CDC& dc, const CString& text);

    // ---- bands and the frequency-response windows (banddrawing.cpp)
    // A bar per (band, value) of the map with the band in first..last, from
    // X(band) rightwards (or leftwards) to the next band's edge, at least 3
    // pixels high; finder over the bands.
    void DrawBandBars(CDC& dc, const std::map<int, double>& bands, int first, int last, bool rightwards);
    // The rectangle's columns from Y(y) down to the bottom of the ordinate.
    void DrawBandBar(CDC& dc, const RECT& rect, double y);
    // The cursor band: its bar up to Y(value) (a line when narrower than 2
    // pixels), then in the cursor pen a level line at its top from the
    // abscissa's start to endX and a vertical line through its middle.
    void DrawBandCursor(CDC& dc, int band, double value, int endX);
    // The same with the bar up to Y(value1) and level lines at both values.
    void DrawBandCursor2(CDC& dc, int band, double value1, double value2, int endX);
    // The force window: a rectangle from X(start) to X(end), 80 % of the
    // plot height above its base, in the cursor pen.
    void DrawRectangularWindow(CDC& dc, double start, double end);
    // The response window: a rise at X(start) to 80 % of the height, then a
    // curve falling to 5 % of it at X(decayEnd), drawn up to X(end).
    void DrawExponentialWindow(CDC& dc, double start, double decayEnd, double end);
    // X(1) - X(0) - 1 on the abscissa: the pixel width of one band.
    int UnitPixelWidth() const;

    // The pixel of x on the abscissa or of y on the ordinate; false when
    // missing.
    bool X(double x, int& pixel) const { return AxisPixel(abscissa, x, pixel); }
    bool Y(double y, int& pixel) const { return AxisPixel(ordinate, y, pixel); }
    // Whether a pixel lies between the axis's shifted start and end pixels.
    static bool WithinAxis(const Axe& axis, int pixel);

    Axe abscissa;
    Axe ordinate;

  protected:
    void VerticalLine(CDC& dc, int x, int top, int bottom);
    void HorizontalLine(CDC& dc, int y, int left, int right);
    // Whether the abscissa shows line indices directly (bar routines).
    virtual void SetIndexAbscissa(bool /*on*/) {}
};

// The pen and the brush of a curve; each is selected only when set.
struct CurveStyle {
    CPen* pen = nullptr;
    CBrush* brush = nullptr;
};

// The limits a trend is drawn against: the level lines with their pens,
// and the brush of a point's limit state.
class TrendLimitsStyle
{
  public:
    struct Line {
        double level = 0;
        CPen* pen = nullptr;
    };
    virtual ~TrendLimitsStyle() = default;
    virtual std::vector<Line> LimitLines() const = 0;
    // The brush of the point (x, y); null keeps the curve's own brush.
    virtual CBrush* PointBrush(double x, double y) const = 0;
};

class SignalWindow2D : public SignalWindowDynamic
{
  public:
    SignalWindow2D();
    // The pixels of (x, y) through both axes, rounded and held within
    // +-10000; a missing coordinate gives 10000.
    virtual POINT DataToPixel(double x, double y) const;

    // ---- curves (curvedrawing.cpp); each line-indexed curve leaves a
    // finder over exactly the data it drew.
    void DrawLineCurve(CDC& dc, CPen* pen, const double* values, int first, int last);
    void DrawPeakCurve(CDC& dc, CPen* pen, const double* values, int first, int last);
    void DrawStickCurve(CDC& dc, CPen* pen, const double* values, int first, int last);
    void DrawXYCurve(CDC& dc, CPen* pen, const double* xs, const double* ys, int first, int last);
    // The band between a minimum and a maximum curve; nothing drawn (the
    // finder still replaced) when either is null.
    void DrawMinMaxBand(CDC& dc, CPen* pen, const double* minValues, const double* maxValues, int first,
                        int last);
    // Bars from 0 to each value (line 0 at 0.5), half a bar as wide as an
    // 80th of the plot; a missing value is a cross in the no-value pen. Up
    // to two marks per bar (the warning and alarm levels of an order) as
    // thin rectangles in the mark pen.
    void DrawBarCurve(CDC& dc, const CurveStyle& style, const double* values, int first, int last,
                      const double* marks1, const double* marks2);
    // A horizontal segment per line across its own width, in the selected
    // pen; consecutive segments one pixel apart. No finder.
    void DrawStepCurve(CDC& dc, const double* values, int first, int last);
    // Anti-aliased: the area under the curve, one vertical stroke per pixel
    // column up to its highest point, leaving out the lines whose bit is set
    // in skipMask (bit i%32 of word i/32; null skips none).
    void DrawAreaAA(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen, const double* values,
                    const uint32_t* skipMask, int first, int last);
    // Anti-aliased line strips, a missing value ending the strip.
    void DrawCurveAA(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen, const double* values, int first,
                     int last);
    // The same over `count` ascending line indices with one value each:
    // indices below first - 1 are skipped, the first above last + 1 ends it.
    void DrawSparseCurveAA(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen, const int* indices,
                           const double* values, int count, int first, int last);

    // A polyline through the flagged points only (bit 0 of the flag), each
    // with a circle of radius 5.
    void DrawMarkedXYCurve(CDC& dc, CBrush* brush, CPen* pen, const double* xs, const double* ys,
                           const uint8_t* flags, int first, int last);
    // A trend: strokes broken at missing points, each starting with a dot
    // of radius 3; every point gets one when showDots and the points are
    // fewer than half the plot's pixel span.
    void DrawTrendCurve(CDC& dc, const CurveStyle& style, const double* xs, const double* ys, int first,
                        int last, bool showDots);
    // A trend with its limit lines (limits may be null) and its points
    // filled with the brush of their limit state: the first point, and with
    // showPoints every point, as circles of radius 5. More points than pixel
    // columns are drawn as gathered columns with dots of radius 3 at the
    // start of each stroke.
    void DrawTrendCurveWithLimits(CDC& dc, const CurveStyle& style, const double* xs, const double* ys,
                                  int first, int last, bool showPoints, const TrendLimitsStyle* limits);
    // The direction arrow at the start of an orbit: towards the first point
    // further than a tenth of |high - low| from the first one (or the last
    // point); nothing when that point is the first.
    void DrawOrbitArrow(CDC& dc, CPen* pen, const double* xs, const double* ys, int count, double low,
                        double high, int length);
    // At each flagged orbit point (bit 0) a stroke one label height long,
    // pointing away from the origin, or towards it where it would leave the
    // plot.
    void DrawKeyphasorMarks(CDC& dc, CPen* pen, const double* xs, const double* ys, const uint8_t* flags,
                            int first, int last);

  protected:
    void DrawStrokes(CDC& dc, const PixelStrokes& strokes);
    PixelStrokes strokes_; // reused between drawings
    std::vector<POINT> polyline_;
};

class SignalWindowProporcional : public SignalWindow2D
{
  public:
    // By index (indexAbscissa) or as the fixed value range first .. last.
    void SetAbscissaRange(int first, int last, bool fullView) override;
    bool indexAbscissa = false;

  protected:
    void SetIndexAbscissa(bool on) override { indexAbscissa = on; }
};

class SignalWindowPolar : public SignalWindow2D
{
};

// A time waveform wound round a circle: amplitudes map onto radii between
// the inner and the outer circle, angles (radians, counter-clockwise from
// the positive abscissa direction) onto directions.
class SignalWindowCircular : public SignalWindow2D
{
  public:
    SignalWindowCircular();
    // Layout, then the circles in the middle of the plot and the ordinate
    // over the radii r .. 3r.
    void LayoutCircular(const RECT& rect, int titleLines, bool withAxes);
    // (amplitude, angle) to a pixel; no clamping.
    POINT DataToPixel(double value, double angle) const override;

    // A curve of (value, angle) points, broken at missing ones; finder over
    // (values, angles).
    void DrawCircularCurve(CDC& dc, CPen* pen, const double* values, const double* angles, int first,
                           int last);
    // The cursor: a line from the centre to the point of (value, angle).
    void DrawRadialCursor(CDC& dc, CPen* pen, double value, double angle);
    // Radial strokes one label height long inwards from the outer circle at
    // the angles of the flagged points (bit 0).
    void DrawCircularMarks(CDC& dc, CPen* pen, const uint8_t* flags, const double* angles, int first,
                           int last);
    // A circle per ordinate label (the zero line always, the others with
    // drawMinor), and the frame: the axes through the centre and the inner
    // and outer circles in the major grid pen, the zero circle in the grid
    // pen. Nothing is filled.
    void DrawCircularGrid(CDC& dc, bool drawMinor);
    void DrawCircularFrame(CDC& dc);
    // The radial scale left of the plot: a line from the inner to the outer
    // radius above the centre's height with the ordinate's labels.
    void DrawCircularOrdinate(CDC& dc);

    POINT centre;
    int innerRadius = 0;
    int outerRadius = 0;
    int zeroRadius = 0;
};

// The waterfall: an oblique projection with a depth axis; a slice at depth
// pixel d is drawn shifted right by dxPerDepth * d and up by -dyPerDepth * d.
class SignalWindow3D : public SignalWindowDynamic
{
  public:
    SignalWindow3D();

    void ZoomAt(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate) override;

    void Layout3D(const RECT& rect, int titleLines, bool withAxes);
    // Layout3D, then the longer of abscissa and ordinate shows
    // proportionally more range, so that one unit has the same length on
    // both (the polar waterfall).
    void Layout3DEqualScale(const RECT& rect, int titleLines, bool withAxes);
    // The abscissa and ordinate shifted into the plane of depth z.
    void SetDepth(double z);
    void ResetAxisOffsets();
    void ClearClipAndOffsets(CDC& dc);
    POINT SliceDataToPixel(double x, double y) const;
    POINT DataToPixel3D(double x, double y, double z);
    CRect DepthPlotRect() const;
    // out = DepthPlotRect; the clip becomes the plot region within it.
    void ClipToDepthPlot(CDC& dc, RECT& out);
    // The finder of the waterfall's slices (slice k at depths[k]) and of its
    // front series (may be null), which sets the line only. A hit slice
    // reports times[k] (its record time in seconds) when given.
    void SetCascadeFinder(const std::vector<const double*>* slices, const std::vector<double>* depths,
                          const double* extraValues, double extraDepth, int first, int last,
                          const std::vector<double>* times = nullptr);

    // ---- slices (waterfalldrawing.cpp)
    // One slice as an area graded from the top colour down; colour 0 means
    // the gradient colours, any other a flat fill.
    void DrawGradientSlice(CDC& dc, COLORREF colour, const double* values, int first, int last, double depth);
    void Draw3DGrid(CDC& dc, bool drawMinor);

    // The profile polygon: (x, y) in the plane of a depth pixel, y held
    // within the ordinate's pixels, appended while the buffer has room.
    void AddSlicePoint(double x, double y, int depthPixel);
    // The same at a depth value; nothing when its pixel lies off the depth
    // axis.
    void AddSlicePointAtDepth(double x, double y, double depth);
    // The gathered polygon mixed by XOR in the slice pen and brush, so it
    // shows over the slices; nothing with fewer than 3 points.
    void FillSliceProfile(CDC& dc);
    // The values of one line through the slices (depths[i] for values[i]),
    // closed down to 0 at the front and back ends of the depth axis; slices
    // off the depth axis or with a missing value are left out. Nothing when
    // the line lies outside the abscissa's range.
    void DrawDepthProfile(CDC& dc, double line, const double* values, const double* depths, int count);
    // The same with the current value at its depth among them (taking the
    // place of a slice at exactly that depth) when that depth is in range.
    void DrawDepthProfileWithCurrent(CDC& dc, double line, double currentValue, double currentDepth,
                                     const double* values, const double* depths, int count);
    // Points (xs[i], ys[i]) each in the plane of zs[i] (3D trends): strokes
    // broken at missing points, each starting with a dot of radius 3; every
    // point gets one when showDots and the points are fewer than a quarter
    // of the depth axis's pixels. Finder over the points.
    void Draw3DPoints(CDC& dc, const CurveStyle& style, const double* xs, const double* ys, const double* zs,
                      int first, int last, bool showDots);
    // A line from (0, 0) to (x, y) in the plane of depth; nothing when x or
    // y is missing. The shifts stay at that depth.
    void DrawVectorAtDepth(CDC& dc, CPen* pen, double x, double y, double depth);
    // In the plane of depth, in the grid pen: the axes through the origin
    // and a circle per abscissa label right of the origin. The shifts stay
    // at that depth.
    void DrawPolarFrameAtDepth(CDC& dc, double depth);

    CRect frontRect;
    CRect backRect;
    Axe depthAxis;
    double dxPerDepth = 1.0;
    double dyPerDepth = 1.0;

  private:
    // The shifts of depth pixel d.
    void ShiftToDepthPixel(int d);
    void StartProfile(size_t capacity);
    // The front (or back) end of the depth axis, as a pixel.
    int DepthEndPixel(bool front) const;
    std::vector<PixelPoint> outline_;
    std::vector<POINT> polygon_;
    size_t polygonCapacity_ = 0;
    std::vector<uint32_t> rowColours_;
};

class SignalWindow3DProporcional : public SignalWindow3D
{
};

// The polar waterfall of order vectors: the wheel always zooms both axes.
class SignalWindow3DPolar : public SignalWindow3D
{
  public:
    SignalWindow3DPolar() { fixedZones = true; }
};

// The spectrogram: a colour map of the values over line and depth, with its
// colour legend left of the plot.
class SignalWindowFlat : public SignalWindow2D
{
  public:
    SignalWindowFlat();
    int GetLeftMargin() override;

    // Slice k's values at depth depths[k]; reference and rangeDb set the
    // colour scale (the reference white, rangeDb below it black).
    void DrawSpectrogram(CDC& dc, const std::vector<const double*>& slices, const std::vector<double>& depths,
                         double reference, double rangeDb, int first, int last);
    // The finder of the spectrogram's cells: line i of slice k at depths[k];
    // a hit slice reports times[k] (its record time in seconds) when given.
    void SetFlatFinder(const std::vector<double>* depths, int first, int last,
                       const std::vector<double>* times = nullptr);
    // One cell of a palette colour; indices are held within 0..255.
    void DrawSpectrogramCell(CDC& dc, int x1, int x2, int y1, int y2, int colourIndex);

    int legendWidth = 0;
    Axe colourAxis;

  private:
    std::vector<ColumnValue> columns_;
};

// The colour of a palette index as a COLORREF.
COLORREF SpectrogramColour(int index);

// Lays the axis's labels out, measured in the axis font.
void LayOutAxisLabels(CDC& dc, Axe& axis);

// With the pen and font already selected: per label a tick from
// (position, y) down by the plot gap and the text left-aligned at
// (start, y + gap); no axis line.
void DrawTickLabels(CDC& dc, const AxeLabels& labels, int y);

// Measures label texts in the font selected into a device context.
class DcTextMeasurer : public TextMeasurer
{
  public:
    explicit DcTextMeasurer(CDC& dc) : dc_(dc) {}
    TextExtent Measure(const CString& text) override;

  private:
    CDC& dc_;
};
