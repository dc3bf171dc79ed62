// Cursors, level and reference lines, markers and octave bars of a plot
// window. Vertical lines run from the plot's bottom to its top, horizontal
// ones from its left to its right.

#include <algorithm>
#include <cmath>

#include "core/base/clampround.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/textplacer.h"

// Draws with the pen that is currently selected. The line is left out when x has no pixel or when
// the pixel lies outside the axis.
void SignalWindowDynamic::DrawCursorLine(CDC& dc, double x)
{
    int px = 0;
    if (!X(x, px) || !WithinAxis(abscissa, px))
        return;
    DcObjectsScope scope(dc);
    // Leaves the gaps of a dashed pen unpainted, so the curve shows through.
    dc.SetBkMode(TRANSPARENT);
    VerticalLine(dc, px, plotRect.top, plotRect.bottom);
}

// The scope holds the pen while the other overload draws, which selects no pen of its own.
void SignalWindowDynamic::DrawCursorLine(CDC& dc, CPen* pen, double x)
{
    DcObjectsScope scope(dc, pen);
    DrawCursorLine(dc, x);
}

// Draws the lines on both sides without the centre: centre 100, spacing 5 and count 2 give 105,
// 110, 95 and 90. DrawCursorLine decides for each line, so one beyond the axis does not stop the
// others.
void SignalWindowDynamic::DrawSidebandCursors(CDC& dc, CPen* pen, double centre, double spacing, int count)
{
    for (int k = 1; k <= count; ++k)
        DrawCursorLine(dc, pen, centre + k * spacing);
    for (int k = 1; k <= count; ++k)
        DrawCursorLine(dc, pen, centre - k * spacing);
}

// Uses the current pen and, unlike DrawReferenceLevel, does not test the pixel against the axis.
void SignalWindowDynamic::DrawLevelLine(CDC& dc, double y)
{
    int py = 0;
    if (Y(y, py))
        HorizontalLine(dc, py, plotRect.left, plotRect.right);
}

void SignalWindowDynamic::DrawLevelLine(CDC& dc, CPen* pen, double y)
{
    DcObjectsScope scope(dc, pen);
    DrawLevelLine(dc, y);
}

void SignalWindowDynamic::DrawReferenceLevel(CDC& dc, double y)
{
    int py = 0;
    // A level beyond the ends of the ordinate is dropped instead of being drawn outside the plot.
    if (!Y(y, py) || !WithinAxis(ordinate, py))
        return;
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().referencePen);
    HorizontalLine(dc, py, plotRect.left, plotRect.right);
}

void SignalWindowDynamic::DrawReferenceLine(CDC& dc, double line)
{
    int px = 0;
    if (!X(line, px) || !WithinAxis(abscissa, px))
        return;
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().referencePen);
    VerticalLine(dc, px, plotRect.top, plotRect.bottom);
}

// The three lines are independent: when x has no pixel, the levels are still drawn. DrawLevelLine
// picks up the cursor pen selected here.
void SignalWindowDynamic::DrawCursorWithLevels(CDC& dc, double x, double y1, double y2)
{
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().cursorPen);
    int px = 0;
    if (X(x, px))
        VerticalLine(dc, px, plotRect.top, plotRect.bottom);
    DrawLevelLine(dc, y1);
    DrawLevelLine(dc, y2);
}

void SignalWindowDynamic::DrawPointMarker(CDC& dc, double x, double y, int radius, CPen* pen, CBrush* brush)
{
    int px = 0;
    int py = 0;
    if (!X(x, px) || !Y(y, py))
        return;
    DcObjectsScope scope(dc, pen);
    // Without a brush the marker is filled with whichever brush is selected in the DC.
    if (brush != nullptr)
        dc.SelectObject(brush);
    dc.Ellipse(px - radius, py - radius, px + radius, py + radius);
}

void SignalWindowDynamic::DrawCursorTriangle(CDC& dc, double x)
{
    int px = 0;
    // Snaps to the nearest whole position, halves going up: 2.5 becomes 3 and -2.5 becomes -2.
    if (!X(std::floor(x + 0.5), px))
        return;
    // The triangle points up at the plot from just below it. With a gap of 4, a is 3: the tip lies
    // 2 pixels below the plot's bottom, the base 7 pixels below it and 6 pixels wide.
    const int a = kPlotGap / 2 + 1;
    const POINT corners[3] = {{px, plotRect.bottom + 2},
                              {px - a, plotRect.bottom + 2 * a + 1},
                              {px + a, plotRect.bottom + 2 * a + 1}};
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().cursorPen);
    dc.SelectObject(&GetPlotResources().cursorBrush);
    dc.Polygon(corners, 3);
}

void SignalWindowDynamic::DrawOctaveBars(CDC& dc, const double* values, int first, int last)
{
    // Set before the null test, so the cursor finder suits octave bars even when there are no
    // values. The caller must keep first and last within the array, as they are not clamped here.
    SetFinder(std::make_unique<Pt2CursorOctBars>(&abscissa));
    SetIndexAbscissa(true);
    if (values == nullptr)
        return;
    const int bottom = ordinate.pixelShift() + ordinate.pixelStart() + 1;
    for (int i = first; i <= last; ++i) {
        int left = 0;
        int right = 0;
        int top = 0;
        if (!X(i, left) || !X(i + 1, right) || !Y(values[i], top))
            continue;
        // Bars at least 10 pixels wide give up one pixel as a gap; narrower ones keep their full
        // width. For left = 100, a right of 110 becomes 109, while 109 stays.
        if (left + 8 < right - 1)
            --right;
        dc.Rectangle(left, top, right, bottom);
    }
}

// Vertical line, horizontal line and label are decided separately, so a y without a pixel still
// leaves the vertical line and the label call.
void SignalWindowDynamic::DrawCrossCursor(CDC& dc, CPen* pen, double x, double y, bool showX, bool showY)
{
    DrawCursorLine(dc, pen, x);
    int py = 0;
    if (Y(y, py)) {
        DcObjectsScope scope(dc);
        if (pen != nullptr)
            dc.SelectObject(pen);
        dc.SetBkMode(TRANSPARENT);
        HorizontalLine(dc, py, plotRect.left, plotRect.right);
    }
    DrawCursorLabel(dc, x, y, showX, showY);
}

void SignalWindowDynamic::DrawCursorLabel(CDC& dc, double x, double y, bool showX, bool showY)
{
    int px = 0;
    if ((!showX && !showY) || !X(x, px))
        return;
    PlotResources& res = GetPlotResources();
    const UINT oldAlign = dc.GetTextAlign();
    CFont* oldFont = dc.SelectObject(&res.axisFont);
    const COLORREF oldColour = dc.SetTextColor(res.cursorLabelColour);
    // The opaque background makes the text cover the curve behind it.
    const int oldMode = dc.SetBkMode(OPAQUE);

    // The value transforms turn the positions into the numbers shown. A text that is not wanted
    // stays empty with a zero size, so it takes no part in the placing below.
    const CString xText = showX ? FormatFixed4(abscissa.valueTransform()->ApplyForward(x)) : CString();
    const CString yText = showY ? FormatNumberDefault(ordinate.valueTransform()->ApplyForward(y)) : CString();
    const CSize xSize = showX ? dc.GetTextExtent(xText.str()) : CSize(0, 0);
    const CSize ySize = showY ? dc.GetTextExtent(yText.str()) : CSize(0, 0);
    // The wider of the two texts decides for both, so they share one edge. When it would pass the
    // plot's right border, both move to the left of the cursor.
    const bool rightAligned = px + 1 + std::max(xSize.cx, ySize.cx) > plotRect.right;
    dc.SetTextAlign((rightAligned ? TA_RIGHT : TA_LEFT) | TA_TOP);
    const int tx = rightAligned ? px : px + 1;

    // The result of Y is not tested; p is preset to the plot's top for a y without a pixel.
    int p = plotRect.top;
    Y(y, p);
    const int h1 = xSize.cy;
    const int h2 = ySize.cy;
    int top = 0;
    // The x text stands above the level and the y text below it; without room below, both go
    // above. With heights of 14 and the plot's bottom at 400, p = 200 gives top = 186, while p =
    // 395 gives 367, because 409 would pass the bottom.
    if (showX)
        top = (showY && p + h2 > plotRect.bottom) ? p - h2 - h1 : p - h1;
    else
        top = p - h2;
    // Near the upper border the texts move down into the plot, even if they then cover the level.
    top = std::max(top, static_cast<int>(plotRect.top));
    if (showX)
        dc.TextOut(tx, top, xText.str());
    // With no x text h1 is zero, so the y text takes the upper place.
    if (showY)
        dc.TextOut(tx, top + h1, yText.str());

    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    dc.SetTextAlign(oldAlign);
}

// Places the label, then optionally the value, and draws a dashed line from below them to the
// plot's bottom. Throughout, y is the row where the next item starts. paintTexts selects the mode:
// with a list the texts are fitted around the boxes in it, and without one they are drawn straight
// below each other.
void SignalWindowDynamic::DrawMarkerLabel(CDC& dc, double x, const CString& text, bool showValue,
                                          bool belowFirstLine, std::vector<CRect>* paintTexts)
{
    int g = 0;
    if (!X(x, g))
        return;
    PlotResources& res = GetPlotResources();
    const UINT oldAlign = dc.GetTextAlign();
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(res.markerColour);
    CFont* oldFont = dc.SelectObject(&res.axisFont);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    int y = plotRect.top;
    const int lineHeight = dc.GetTextExtent(L"8").cy;
    // Leaves the first text row free.
    if (belowFirstLine)
        y += lineHeight;
    CString value;
    if (showValue)
        value.Format(L"%.1f", abscissa.valueTransform()->ApplyForward(x));
    if (paintTexts != nullptr) {
        // Staggered down past the labels already there, the value under
        // its label; neither when the label finds no row.
        TextPlacer placer(dc, plotRect, paintTexts);
        CRect box;
        // An empty text skips the placer, so the value can still be placed on its own at y.
        if (text.IsEmpty() || placer.PlaceMarker(text.str(), g, y, 1, 3, &box)) {
            if (!text.IsEmpty())
                y = box.bottom;
            if (showValue) {
                // The small font replaces the axis font; oldFont, saved before either, is what
                // gets restored below.
                dc.SelectObject(&res.smallFont);
                if (placer.PlaceMarker(value.str(), g, y, 1, 1, &box))
                    y = box.bottom;
            }
        }
    } else {
        dc.TextOut(g, y, text.str());
        // An empty label is measured as a space, so it still takes up one line and the value keeps
        // its usual row.
        y += dc.GetTextExtent(text.IsEmpty() ? L" " : text.str()).cy;
        if (showValue) {
            dc.SelectObject(&res.smallFont);
            dc.TextOut(g, y, value.str());
            y += dc.GetTextExtent(value.str()).cy;
        }
    }
    dc.SetTextAlign(oldAlign);
    if (oldFont != nullptr)
        dc.SelectObject(oldFont);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    // The line runs down to the axis, broken where the labels of the marks
    // placed before stand across it (staggered rows of crowded marks).
    std::vector<CRect> across;
    // A box matters when it spans column g and lies partly between y and the plot's bottom. Boxes
    // ending at or above y, where the texts of this mark end, drop out.
    if (paintTexts != nullptr)
        for (const CRect& t : *paintTexts)
            if (t.left <= g && g <= t.right && t.bottom > y && t.top < plotRect.bottom)
                across.push_back(t);
    // The loop below walks downwards once and needs the boxes ordered by their top edge.
    std::sort(across.begin(), across.end(), [](const CRect& a, const CRect& b) { return a.top < b.top; });
    int from = y;
    // Draws the free stretch above each box and continues below it. From 50 with boxes 80 to 94
    // and 90 to 104, the first stretch is 50 to 79, the overlapping second box adds none, and the
    // last stretch starts at 105.
    for (const CRect& t : across) {
        if (t.top - 1 > from)
            utils::DrawDashedLine(&dc, res.markerColour, 150, 1.0f, POINT{g, from}, POINT{g, t.top - 1});
        // The maximum keeps the line from stepping back up when a box ends inside an earlier one.
        from = std::max(from, static_cast<int>(t.bottom) + 1);
    }
    if (from < plotRect.bottom)
        utils::DrawDashedLine(&dc, res.markerColour, 150, 1.0f, POINT{g, from}, POINT{g, plotRect.bottom});
}

void SignalWindowDynamic::DrawPlotCaption(CDC& dc, const CString& text)
{
    // With TA_BOTTOM the caption stands above the plot's top edge, ending at its right border.
    const UINT oldAlign = dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(plotRect.right, plotRect.top, text.str());
    dc.SetTextAlign(oldAlign);
}

// Drawing in XOR mode means that a second call with the same value and colour removes the line
// again, provided the axis has not changed in between.
void SignalWindowDynamic::DrawXorLevel(CDC& dc, double value, COLORREF colour)
{
    // The transform is used directly instead of Y, so the value need not lie within the axis; the
    // finite test comes before the conversion to an integer row.
    const double p = ordinate.axisToPixel()->ApplyForward(value);
    if (!std::isfinite(p))
        return;
    const int y = ClampRound(p);
    const COLORREF xorColour = RGB(255, 255, 255);
    // The pen colour is chosen so that XOR with a white background gives the wanted colour: for
    // red the pen is cyan, and white XOR cyan is red. The pen is declared before the scope, so the
    // scope ends first and the pen is no longer selected when it is destroyed.
    CPen pen(PS_SOLID, 1, xorColour ^ colour);
    DcObjectsScope scope(dc);
    dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(R2_XORPEN);
    HorizontalLine(dc, y, plotRect.left, plotRect.right);
    dc.SetROP2(oldRop);
}

void SignalWindowDynamic::DrawLevelSegment(CDC& dc, int x1, int x2, double y)
{
    int py = 0;
    // The end is one pixel past x2, or two when both ends coincide, so that a level of a single
    // column still shows: 10 to 20 ends at 21, and 10 to 10 ends at 12.
    if (Y(y, py))
        HorizontalLine(dc, py, x1, x1 == x2 ? x2 + 2 : x2 + 1);
}

void SignalWindowDynamic::DrawLineFromOrigin(CDC& dc, CPen* pen, double x, double y)
{
    int x0 = 0;
    int y0 = 0;
    int px = 0;
    int py = 0;
    // The origin needs a pixel as well: if zero cannot be placed on either axis, no line is drawn.
    if (!X(0, x0) || !Y(0, y0) || !X(x, px) || !Y(y, py))
        return;
    DcObjectsScope scope(dc, pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(px, py);
}

void SignalWindowDynamic::DrawOrdinateTick(CDC& dc, CPen* pen, double y)
{
    int py = 0;
    if (!Y(y, py))
        return;
    DcObjectsScope scope(dc, pen);
    // The tick crosses the plot's left border: with a gap of 4 and the border at 100, it runs from
    // 96 to 108.
    HorizontalLine(dc, py, plotRect.left - kPlotGap, plotRect.left + 2 * kPlotGap);
}

// Here x is already a pixel column, while y is a value. The vertical line spans the ordinate and
// is drawn even when y has no pixel.
void SignalWindowDynamic::DrawLevelCursor(CDC& dc, int x, double y, int endX)
{
    int py = 0;
    if (Y(y, py))
        HorizontalLine(dc, py, abscissa.pixelShift() + abscissa.pixelStart(), endX);
    VerticalLine(dc, x, ordinate.pixelShift() + ordinate.pixelEnd(),
                 ordinate.pixelShift() + ordinate.pixelStart() + 1);
}

// The second level adds just a horizontal line, since both share the vertical one from
// DrawLevelCursor.
void SignalWindowDynamic::DrawLevelPairCursor(CDC& dc, int x, double y1, double y2, int endX)
{
    DrawLevelCursor(dc, x, y1, endX);
    int py = 0;
    if (Y(y2, py))
        HorizontalLine(dc, py, abscissa.pixelShift() + abscissa.pixelStart(), endX);
}

void SignalWindowDynamic::DrawPulseMarks(CDC& dc, CPen* pen, const uint8_t* marks, int first, int last)
{
    if (marks == nullptr)
        return;
    DcObjectsScope scope(dc, pen);
    const int top = plotRect.top + 1;
    // One and a half text lines high: 21 pixels for a text height of 14.
    const int bottom = top + GetPlotMetrics().labelTextHeight * 3 / 2;
    bool drawn = false;
    int lastColumn = 0;
    for (int i = first; i <= last; ++i) {
        int px = 0;
        // A mark counts when its byte is exactly 1. When many samples share a pixel column,
        // repeated marks in it are drawn once; drawn is needed because column 0 is a possible
        // pixel and lastColumn starts there.
        if (marks[i] != 1 || !X(i, px) || (drawn && px == lastColumn))
            continue;
        dc.MoveTo(px, top);
        dc.LineTo(px, bottom);
        drawn = true;
        lastColumn = px;
    }
}

// A short stroke of fixed length from just inside the plot's top, independent of the text height,
// unlike the pulse marks.
void SignalWindowDynamic::DrawTopMark(CDC& dc, double line)
{
    int px = 0;
    if (!X(line, px))
        return;
    DcObjectsScope scope(dc, &GetPlotResources().markPen);
    dc.MoveTo(px, plotRect.top + 1);
    dc.LineTo(px, plotRect.top + 24);
}
