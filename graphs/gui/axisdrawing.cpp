// Axis lines with their ticks and label texts below and left of the plot,
// and the grid lines inside it. The labels are laid out by the axis; these
// routines only draw them.

#include <algorithm>
#include <vector>

#include "graphs/axis/ticks.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"

namespace
{

// Selects the axis pen, the axis font, the axis text colour and a
// transparent background, and restores what was selected before.
class AxisDrawingScope
{
  public:
    // Each CDC setter returns the value it replaces, and that value is kept here for the
    // destructor. The drawing routines open the scope first and change the alignment afterwards,
    // so everything they alter is put back on leaving the block.
    explicit AxisDrawingScope(CDC& dc) : dc_(dc)
    {
        PlotResources& res = GetPlotResources();
        pen_ = dc.SelectObject(&res.axisPen);
        font_ = dc.SelectObject(&res.axisFont);
        colour_ = dc.SetTextColor(res.axisTextColour);
        bkMode_ = dc.SetBkMode(TRANSPARENT);
        // The alignment is read but not set, because abscissa, ordinate and band axis each choose
        // their own after opening the scope.
        align_ = dc.GetTextAlign();
    }
    ~AxisDrawingScope()
    {
        // SelectObject returns null when the selection failed; then there is no earlier object to
        // put back.
        if (pen_ != nullptr)
            dc_.SelectObject(pen_);
        if (font_ != nullptr)
            dc_.SelectObject(font_);
        dc_.SetTextColor(colour_);
        dc_.SetBkMode(bkMode_);
        dc_.SetTextAlign(align_);
    }
    // A copy would restore the DC a second time, possibly after other code had changed it.
    AxisDrawingScope(const AxisDrawingScope&) = delete;
    AxisDrawingScope& operator=(const AxisDrawingScope&) = delete;

  private:
    CDC& dc_;
    CPen* pen_ = nullptr;
    CFont* font_ = nullptr;
    COLORREF colour_ = 0;
    int bkMode_ = 0;
    UINT align_ = 0;
};

// Emphasised labels (the zero line) always with the major grid pen, the
// others with the grid pen and only when minor lines are wanted.
CPen* GridPenFor(const AxeLabel& label, bool drawMinor)
{
    // A null result means that the label gets no line; DrawGridLines skips it.
    PlotResources& res = GetPlotResources();
    if (label.emphasis)
        return &res.majorGridPen;
    return drawMinor ? &res.gridPen : nullptr;
}

// One grid line per label, except at `edge` (the plot's own border), with
// the pen of the label.
template <typename Line>
void DrawGridLines(CDC& dc, const std::vector<AxeLabel>& labels, int edge, bool drawMinor, Line line)
{
    // The pen may change from label to label, so the one found at the start is remembered and put
    // back once after the loop.
    CPen* old = dc.GetCurrentPen();
    for (const AxeLabel& label : labels) {
        CPen* pen = GridPenFor(label, drawMinor);
        if (label.position == edge || pen == nullptr)
            continue;
        dc.SelectObject(pen);
        line(label.position);
    }
    if (old != nullptr)
        dc.SelectObject(old);
}

} // namespace

// The texts must be measured in the font they are drawn with, so the axis font is selected before
// the axis lays itself out. The Draw...Labels routines read axis.labels() as it stands, which is
// why this runs before them.
void LayOutAxisLabels(CDC& dc, Axe& axis)
{
    CFont* old = dc.SelectObject(&GetPlotResources().axisFont);
    DcTextMeasurer measurer(dc);
    axis.DrawLabels(measurer);
    dc.SelectObject(old);
}

// Pen, font and colour are those the caller has selected; just the alignment is set here and
// restored. With TA_LEFT, label.start is the left edge of the text, while label.position is the
// tick.
void DrawTickLabels(CDC& dc, const AxeLabels& labels, int y)
{
    const UINT align = dc.SetTextAlign(TA_LEFT | TA_TOP);
    for (const AxeLabel& label : labels.list) {
        dc.MoveTo(label.position, y);
        dc.LineTo(label.position, y + kPlotGap);
        dc.TextOut(label.start, y + kPlotGap, label.text.str());
    }
    dc.SetTextAlign(align);
}

// Draws the labels the axis holds at the moment, so one of the layout calls (LayOutAxisLabels,
// DrawDateLabels or DrawSecondLabels) has to come first. Here label.start is the left edge of each
// text.
void SignalWindowDynamic::DrawAbscissaLabels(CDC& dc, const Axe& axis, int y)
{
    AxisDrawingScope scope(dc);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    // pixelStart and pixelEnd are relative to pixelShift; the sum gives the DC coordinate.
    HorizontalLine(dc, y, axis.pixelShift() + axis.pixelStart(), axis.pixelShift() + axis.pixelEnd());
    for (const AxeLabel& label : axis.labels().list) {
        VerticalLine(dc, label.position, y + kPlotGap, y);
        dc.TextOut(label.start, y + kPlotGap, label.text.str());
    }
}

void SignalWindowDynamic::DrawAbscissa(CDC& dc, const RECT& rect)
{
    LayOutAxisLabels(dc, abscissa);
    DrawAbscissaLabels(dc, abscissa, rect.bottom + 1);
}

// The vertical counterpart of DrawAbscissaLabels, also drawing the labels as last laid out. With
// TA_RIGHT and TA_TOP, x - kPlotGap is the right edge of each text and label.start its top edge.
void SignalWindowDynamic::DrawOrdinateLabels(CDC& dc, const Axe& axis, int x)
{
    AxisDrawingScope scope(dc);
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    // The end comes first because an ordinate runs upwards: its start is the bottom row.
    VerticalLine(dc, x, axis.pixelShift() + axis.pixelEnd(), axis.pixelShift() + axis.pixelStart());
    const int bottom = axis.pixelShift() + axis.pixelStart();
    // The height of the string alone is used, as half a text line for centring.
    const int half = dc.GetTextExtent(L"88888").cy / 2;
    for (const AxeLabel& label : axis.labels().list) {
        HorizontalLine(dc, label.position, x, x - kPlotGap);
        int top = label.start;
        // Applies to the label on the lowest tick when the layout has placed it higher than
        // centred. With the tick at 400 and half = 7, the centred top is 393; a laid-out top of
        // 386 lies above that, so the text may move down.
        if (bottomLabelOnTick && label.position == bottom && label.position - half > top) {
            // Centred on the tick, but above the abscissa's texts (drawn
            // from the plot's bottom + 1 + gap) where one stands beside it.
            const CSize size = dc.GetTextExtent(label.text.str());
            const int right = x - kPlotGap;
            const int left = right - size.cx;
            int centred = label.position - half;
            // The abscissa's labels must be up to date here, as their extents decide how far down
            // the text may go. Where one overlaps it sideways, its bottom is held at the row where
            // the abscissa texts begin: with the plot's bottom at 400, a gap of 5 and a text 14
            // high, the top is at most 392.
            for (const AxeLabel& a : abscissa.labels().list) {
                const int start = a.start;
                if (start < right && start + dc.GetTextExtent(a.text.str()).cx > left)
                    centred = std::min(centred, plotRect.bottom + 1 + kPlotGap - size.cy);
            }
            // The text moves down just when it still ends inside the window, and the maximum keeps
            // it from rising above its laid-out place.
            if (centred + size.cy <= windowRect.bottom)
                top = std::max(top, centred);
        }
        dc.TextOut(x - kPlotGap, top, label.text.str());
    }
}

void SignalWindowDynamic::DrawOrdinate(CDC& dc, const RECT& rect)
{
    LayOutAxisLabels(dc, ordinate);
    DrawOrdinateLabels(dc, ordinate, rect.left - 1);
}

// The inner block ends the measuring scope, and so restores the DC, before DrawAbscissaLabels
// opens a scope of its own. DrawDateLabels takes the place of the DrawLabels call in
// LayOutAxisLabels.
void SignalWindowDynamic::DrawAbscissaDates(CDC& dc, const RECT& rect, const sys::FILETIME& origin)
{
    {
        AxisDrawingScope scope(dc);
        DcTextMeasurer measurer(dc);
        abscissa.DrawDateLabels(measurer, origin);
    }
    DrawAbscissaLabels(dc, abscissa, rect.bottom + 1);
}

void SignalWindowDynamic::DrawAbscissaSeconds(CDC& dc, const RECT& rect)
{
    {
        AxisDrawingScope scope(dc);
        DcTextMeasurer measurer(dc);
        abscissa.DrawSecondLabels(measurer);
    }
    DrawAbscissaLabels(dc, abscissa, rect.bottom + 1);
}

// The same two stages as DrawAbscissaDates, on the ordinate; the axis line stands one pixel left
// of rect.
void SignalWindowDynamic::DrawOrdinateDates(CDC& dc, const RECT& rect, const sys::FILETIME& origin)
{
    {
        AxisDrawingScope scope(dc);
        DcTextMeasurer measurer(dc);
        ordinate.DrawDateLabels(measurer, origin);
    }
    DrawOrdinateLabels(dc, ordinate, rect.left - 1);
}

// Expects labels as BuildBandLabels makes them, with start equal to position: the texts are
// centred, so start is the middle of the text here and not its left edge. The line runs to endX
// rather than to the end of the abscissa.
void SignalWindowDynamic::DrawBandAxis(CDC& dc, const std::vector<AxeLabel>& labels, int endX, int marker1X,
                                       const CString& marker1Text, int marker2X, const CString& marker2Text)
{
    AxisDrawingScope scope(dc);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const int y = plotRect.bottom + 1;
    HorizontalLine(dc, y, abscissa.pixelShift() + abscissa.pixelStart() - 2, endX);
    const auto tick = [&](int position, int start, const CString& text) {
        VerticalLine(dc, position, y + kPlotGap, y);
        dc.TextOut(start, y + kPlotGap, text.str());
    };
    for (const AxeLabel& label : labels)
        tick(label.position, label.start, label.text);
    // A marker pixel of zero or less means that there is no marker.
    if (marker1X > 0)
        tick(marker1X, marker1X, marker1Text);
    if (marker2X > 0)
        tick(marker2X, marker2X, marker2Text);
}

// Uses the labels of the last layout, so the grid matches the ticks. A label at rect.left gets no
// line, since the border is there.
void SignalWindowDynamic::DrawAbscissaGrid(CDC& dc, const RECT& rect, bool drawMinor)
{
    DrawGridLines(dc, abscissa.labels().list, rect.left, drawMinor,
                  [&](int p) { VerticalLine(dc, p, rect.top, rect.bottom); });
}

void SignalWindowDynamic::DrawOrdinateGrid(CDC& dc, const RECT& rect, bool drawMinor)
{
    DrawGridLines(dc, ordinate.labels().list, rect.bottom, drawMinor,
                  [&](int p) { HorizontalLine(dc, p, rect.left - 1, rect.right); });
}

namespace
{

// The band whose value is 1000, or the nearer of its two neighbours (the
// lower on a tie; the last band when all lie below).
int ThousandHertzBand(const double* bandValues, int count)
{
    // The binary search needs the band values in ascending order, and the caller makes sure that
    // count is above zero. For 500 and 1500 both distances are 500, so the lower band wins.
    const double* end = bandValues + count;
    const double* it = std::lower_bound(bandValues, end, 1000.0);
    if (it == end)
        return count - 1;
    // The second test also keeps the step back to the lower neighbour from leaving the array.
    if (*it == 1000.0 || it == bandValues)
        return static_cast<int>(it - bandValues);
    const double* below = it - 1;
    return static_cast<int>((1000.0 - *below <= *it - 1000.0 ? below : it) - bandValues);
}

} // namespace

// Lays out all labels with one step and, as soon as two collide, starts again with a wider one.
// The list is cleared first, so missing bands leave it empty.
void SignalWindowDynamic::BuildBandLabels(std::vector<AxeLabel>& labels, CDC& dc, const double* bandValues,
                                          int count, int first, int last, int bandsPerOctave)
{
    labels.clear();
    if (bandValues == nullptr || count <= 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    CFont* oldFont = dc.SelectObject(&GetPlotResources().axisFont);
    const int probe = dc.GetTextExtent(L"888").cx;
    // How many texts of the width of the probe fit along the axis. Zero means no labels, and also
    // avoids the division below.
    const int capacity = probe > 0 ? (abscissa.pixelEnd() - abscissa.pixelStart()) / probe : 0;
    if (capacity > 0) {
        int step = BandLabelInterval(static_cast<double>(count) / capacity, bandsPerOctave);
        const int halfBand = UnitPixelWidth() / 2;
        for (;;) {
            int start = first;
            // With a step above 1 the labels are counted from the 1000 band, so the same bands
            // stay labelled when the view moves. With that band at index 17, step 3 and first =
            // 10, start goes 17, 14, 11, 8 and then back up to 11.
            if (step > 1) {
                start = ThousandHertzBand(bandValues, count);
                while (start > first)
                    start -= step;
                while (start < first)
                    start += step;
            }
            bool collided = false;
            int previousRight = windowRect.left;
            for (int b = start; b <= last; b += step) {
                int x = 0;
                if (!X(b, x))
                    continue;
                // X gives the edge of the band; half a band width moves the label to its middle.
                x += halfBand;
                const CString text = OctaveBandText(bandValues[b], bandsPerOctave);
                const int w = dc.GetTextExtent(text.str()).cx;
                // Texts may touch but not overlap. For the first label the limit is the left edge
                // of the window, so a text cut off there counts as a collision too.
                if (x - w / 2 < previousRight) {
                    collided = true;
                    break;
                }
                previousRight = x + w / 2;
                // A text reaching past the right edge of the window is left out without forcing a
                // wider step.
                if (previousRight <= windowRect.right + 1) {
                    AxeLabel label;
                    label.text = text;
                    label.start = x;
                    label.position = x;
                    labels.push_back(label);
                }
            }
            if (!collided)
                break;
            labels.clear();
            // The list has just been cleared, so giving up here returns no labels rather than
            // overlapping ones.
            const int wider = BandLabelInterval(step, bandsPerOctave);
            // A step that no longer grows (or exceeds the bands) cannot help.
            if (wider <= step || step > count)
                break;
            step = wider;
        }
    }
    dc.SelectObject(oldFont);
}
