// The waterfall (slices in oblique projection, each a graded area that hides
// what lies behind its curve), its box with the grid, and the spectrogram
// (a colour map of the values over line and depth) with its colour legend.

#include <QImage>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/undef.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"
#include "ui/widgets/layoutmetrics.h"

namespace
{

// One solid pen and brush per palette colour, made once and kept.
struct SpectrogramPalette {
    // Entry i of the three arrays has the same colour, so one index serves for an area, a line or
    // a single pixel.
    CPen pens[256];
    CBrush brushes[256];
    COLORREF colours[256];

    SpectrogramPalette()
    {
        for (int i = 0; i < 256; ++i) {
            colours[i] = SpectrogramColour(i);
            pens[i].CreatePen(PS_SOLID, 1, colours[i]);
            brushes[i].CreateSolidBrush(colours[i]);
        }
    }
};

SpectrogramPalette& Palette()
{
    // Built on the first call and never deleted, so no pen or brush is destroyed during static
    // destruction at exit.
    static SpectrogramPalette* palette = new SpectrogramPalette;
    return *palette;
}

TRIVERTEX Vertex(int x, int y, COLORREF c)
{
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    // TRIVERTEX channels are 16 bits wide, so the 8-bit value goes into the high byte: 0x80
    // becomes 0x8000.
    v.Red = static_cast<WORD>(GetRValue(c) << 8);
    v.Green = static_cast<WORD>(GetGValue(c) << 8);
    v.Blue = static_cast<WORD>(GetBValue(c) << 8);
    return v;
}

// The colour of each row from top to bottom of a slice: six bands of equal
// height, band k running from gradient colour k to k + 1, or one flat
// colour.
void SliceRowColours(COLORREF flat, int top, int bottom, std::vector<QRgb>& rows)
{
    rows.resize(static_cast<size_t>(std::max(0, bottom - top)));
    // Zero is the request for the gradient, so a flat black cannot be asked for. DrawGradientSlice
    // applies the same rule on its clipped path.
    if (flat != 0) {
        std::fill(rows.begin(), rows.end(), qRgb(GetRValue(flat), GetGValue(flat), GetBValue(flat)));
        return;
    }
    const COLORREF* stops = GetPlotResources().gradient;
    // The division rounds down and the last band takes the remainder: 100 rows give five bands of
    // 16 and a last one of 20. Below six rows the first five bands are empty and the last holds
    // everything; the inner loop does not run for an empty band, so steps is never zero as a
    // divisor.
    const int band = (bottom - top) / 6;
    for (int k = 0; k < 6; ++k) {
        const int y0 = top + k * band;
        const int y1 = k == 5 ? bottom : y0 + band;
        const int steps = y1 - y0;
        for (int j = 0; j < steps; ++j) {
            // Starts at c0 and stops just short of c1, which the next band begins with. From 0 to
            // 200 in 16 steps the last row gets 200 * 15 / 16 = 187.
            const auto mix = [&](int c0, int c1) { return c0 + (c1 - c0) * j / steps; };
            rows[static_cast<size_t>(y0 - top + j)] = qRgb(mix(GetRValue(stops[k]), GetRValue(stops[k + 1])),
                                                           mix(GetGValue(stops[k]), GetGValue(stops[k + 1])),
                                                           mix(GetBValue(stops[k]), GetBValue(stops[k + 1])));
        }
    }
}

// Whether the slices can be written straight into the DC's image: a 32-bit
// surface without a world transform and a clip that is one rectangle.
bool CanFillDirectly(CDC& dc, CRect& clip)
{
    // Writing to the image bypasses the DC, so neither a transform nor a clip shape would be
    // honoured. QRgb rows also need 32-bit pixels. The clip box is handed back because
    // FillUnderOutline must apply it itself.
    const QImage* image = dc.GetImage();
    if (image == nullptr || dc.GetGraphicsMode() == GM_ADVANCED)
        return false;
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    return dc.GetClipBox(&clip) == SIMPLEREGION || clip == CRect(0, 0, image->width(), image->height());
}

// Fills under the outline (left to right, straight edges between its
// points) down to `bottom`, each row in its colour, within `clip`. The area
// under the curve only is written, one run of pixels per column.
void FillUnderOutline(QImage& image, const std::vector<PixelPoint>& outline, int top, int bottom,
                      const std::vector<QRgb>& rows, const CRect& clip)
{
    // Rows run from yLow up to but not including yHigh. As yLow is at least top and yHigh at most
    // bottom, row - top stays inside the colour table, provided rows was built for the same top
    // and bottom.
    const int yLow = std::max(top, static_cast<int>(clip.top));
    const int yHigh = std::min(bottom, static_cast<int>(clip.bottom));
    if (yLow >= yHigh)
        return;
    const auto column = [&](int x, int y) {
        if (x < clip.left || x >= clip.right)
            return;
        // A curve point above the visible area starts at yLow; one below yHigh writes nothing.
        for (int row = std::max(y, yLow); row < yHigh; ++row)
            reinterpret_cast<QRgb*>(image.scanLine(row))[x] = rows[static_cast<size_t>(row - top)];
    };
    for (size_t k = 0; k + 1 < outline.size(); ++k) {
        const PixelPoint a = outline[k];
        const PixelPoint b = outline[k + 1];
        // A vertical or backward edge spans no column of its own. If it is the last edge, no later
        // one begins at a.x, so that column is written here from the higher of the two ends.
        if (b.x <= a.x) {
            if (k + 2 == outline.size())
                column(a.x, std::min(a.y, b.y));
            continue;
        }
        // The column of b.x is left to the next edge, so neighbouring edges do not write it twice.
        // An edge from (10, 40) to (14, 20) fills columns 10 to 13 from rows 40, 35, 30 and 25.
        for (int x = a.x; x < b.x; ++x) {
            // The edge's higher end within the pixel column is what the
            // polygon covers.
            const int yAtX = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            column(x, yAtX);
        }
    }
}

} // namespace

COLORREF SpectrogramColour(int index)
{
    // The palette value has red in the high byte while a COLORREF has it in the low one: 0x112233
    // becomes 0x332211.
    const uint32_t rgb = SpectrogramPaletteRgb(index);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// ------------------------------------------------------------- waterfall

void SignalWindow3D::DrawGradientSlice(CDC& dc, COLORREF colour, const double* values, int first, int last,
                                       double depth)
{
    int d = 0;
    if (!AxisPixel(depthAxis, depth, d) || !WithinAxis(depthAxis, d))
        return;
    // Must precede the bounds below, which read the axes' pixelShift and so describe the slice at
    // its own depth.
    ShiftToDepthPixel(d);
    // The bounds are the slice's plane cut to the plot. Right and bottom get one added because
    // they are exclusive, so the axis end pixels are still painted. Pixel rows grow downwards,
    // which is why the ordinate's pixelEnd gives the top.
    const int left = std::max(abscissa.pixelShift() + abscissa.pixelStart(), static_cast<int>(plotRect.left));
    const int right =
        std::min(static_cast<int>(plotRect.right), abscissa.pixelShift() + abscissa.pixelEnd()) + 1;
    const int top = std::max(ordinate.pixelShift() + ordinate.pixelEnd(), static_cast<int>(plotRect.top));
    const int bottom =
        std::min(static_cast<int>(plotRect.bottom), ordinate.pixelShift() + ordinate.pixelStart()) + 1;
    if (right <= left || bottom <= top)
        return;

    BuildSliceOutline(abscissa, ordinate, values, first, last, left, top, right, bottom, outline_);
    CRect clip;
    if (CanFillDirectly(dc, clip)) {
        // The same picture as the clipped gradient below, with only the
        // area under the curve written.
        SliceRowColours(colour, top, bottom, rowColours_);
        FillUnderOutline(*dc.GetImage(), outline_, top, bottom, rowColours_, clip);
        return;
    }
    // polygon_ also collects the points of a depth profile, so a slice must not be drawn between
    // StartProfile and FillSliceProfile.
    polygon_.resize(outline_.size());
    for (size_t k = 0; k < outline_.size(); ++k)
        polygon_[k] = POINT{outline_[k].x, outline_[k].y};
    CRgn region;
    region.CreatePolygonRgn(polygon_.data(), static_cast<int>(polygon_.size()), WINDING);
    // The outline becomes the clip, so the plain rectangles painted below show only under the
    // curve.
    dc.SelectObject(&region);

    if (colour != 0) {
        dc.FillSolidRect(left, top, right - left, bottom - top, colour);
    } else {
        const COLORREF* stops = GetPlotResources().gradient;
        // The bands are split as in SliceRowColours, so that both paths give the same picture.
        // Band k uses vertex 2k as its upper left corner and 2k + 1 as its lower right one.
        const int band = (bottom - top) / 6;
        TRIVERTEX vertices[12];
        GRADIENT_RECT bands[6];
        for (int k = 0; k < 6; ++k) {
            const int y0 = top + k * band;
            const int y1 = k == 5 ? bottom : y0 + band;
            vertices[2 * k] = Vertex(left, y0, stops[k]);
            vertices[2 * k + 1] = Vertex(right, y1, stops[k + 1]);
            bands[k].UpperLeft = static_cast<DWORD>(2 * k);
            bands[k].LowerRight = static_cast<DWORD>(2 * k + 1);
        }
        dc.GradientFill(vertices, 12, bands, 6, GRADIENT_FILL_RECT_V);
    }
    // Replaces the slice's clip with the plot's; otherwise later drawing would stay confined to
    // the area under this curve.
    dc.SelectObject(&plotRegion);
}

void SignalWindow3D::Draw3DGrid(CDC& dc, bool drawMinor)
{
    PlotResources& res = GetPlotResources();
    CPen* old = dc.SelectObject(&res.axisPen);
    const CRect& front = frontRect;
    const CRect& back = backRect;
    // The back edges lie one pixel outside the back rectangle at the left and bottom. The front
    // corner has the same offset, so the oblique edge joins them exactly.
    const POINT floorAndWall[3] = {
        {back.right, back.bottom + 1}, {back.left - 1, back.bottom + 1}, {back.left - 1, back.top}};
    dc.Polyline(floorAndWall, 3);
    dc.MoveTo(back.left - 1, back.bottom + 1);
    dc.LineTo(front.left - 1, front.bottom + 1);

    // A null pen means no line: labels without emphasis are left out when drawMinor is false.
    const auto penFor = [&](const AxeLabel& label) -> CPen* {
        if (label.emphasis)
            return &res.majorGridPen;
        return drawMinor ? &res.gridPen : nullptr;
    };
    for (const AxeLabel& label : abscissa.labels().list) {
        CPen* pen = penFor(label);
        // A label at the front corner would only repeat the edge of the box.
        if (label.position == front.left || pen == nullptr)
            continue;
        dc.SelectObject(pen);
        const int p = label.position;
        // Runs back along the floor, then up the rear wall. With front.left 100 and back.left 140,
        // a label at 250 meets the wall at 290.
        const POINT line[3] = {{p, front.bottom},
                               {p + back.left - front.left, back.bottom},
                               {p + back.left - front.left, back.top}};
        dc.Polyline(line, 3);
    }
    for (const AxeLabel& label : ordinate.labels().list) {
        CPen* pen = penFor(label);
        if (label.position == front.bottom || pen == nullptr)
            continue;
        dc.SelectObject(pen);
        const int q = label.position;
        // The label's height moved by the offset between front and back: with front.bottom 400 and
        // back.bottom 360, a label at 300 continues on the rear wall at 260.
        const int wallY = q + back.bottom - front.bottom;
        const POINT line[3] = {{front.left - 1, q}, {back.left - 1, wallY}, {back.right, wallY}};
        dc.Polyline(line, 3);
    }
    dc.SelectObject(old);
}

// ------------------------------------------------------------ spectrogram

void SignalWindowFlat::DrawSpectrogramCell(CDC& dc, int x1, int x2, int y1, int y2, int colourIndex)
{
    // Lets callers run past the table's ends; the legend's top row passes 256.
    const int index = std::clamp(colourIndex, 0, 255);
    SpectrogramPalette& palette = Palette();
    // Both corners belong to the cell, but FillRect leaves out the right and bottom edges, hence
    // the added pixel: 10 to 12 by 5 to 7 becomes a rectangle of three by three pixels. A cell one
    // pixel wide or high is drawn as a line, a single pixel directly.
    if (x2 != x1 && y2 != y1) {
        const CRect cell(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
        dc.FillRect(&cell, &palette.brushes[index]);
    } else if (x2 != x1 || y2 != y1) {
        CPen* old = dc.SelectObject(&palette.pens[index]);
        dc.MoveTo(x1, y1);
        // LineTo does not paint its end point, so the line is extended by one pixel in the
        // direction it runs.
        dc.LineTo(x2 + (x2 != x1 ? 1 : 0), y2 + (y2 != y1 ? 1 : 0));
        dc.SelectObject(old);
    } else {
        dc.SetPixelV(x1, y1, palette.colours[index]);
    }
}

void SignalWindowFlat::DrawSpectrogram(CDC& dc, const std::vector<const double*>& slices,
                                       const std::vector<double>& depths, double reference, double rangeDb,
                                       int first, int last)
{
    first = std::max(first, 1);
    SetFlatFinder(&depths, first, last);
    CPen* oldPen = dc.GetCurrentPen();
    CBrush* oldBrush = dc.GetCurrentBrush();
    const size_t count = std::min(slices.size(), depths.size());
    // Equal first and last depths, as with a single slice, leave no scale to place rows by. The
    // first slice then fills the whole plot height and the loop ends.
    const bool noDepthScale = count > 0 && depths.front() == depths[count - 1];
    const bool dense = last - first > plotRect.Width();
    // The lowest row still free. A slice covers the rows from its own depth pixel down to here:
    // with the plot's bottom at 400 and slices at 390 and 380, the first takes rows 390 to 400 and
    // the second 380 to 389. The slices must therefore come in order from the bottom up.
    int lowerEnd = plotRect.bottom;
    for (size_t k = 0; k < count; ++k) {
        const double* values = slices[k];
        int top = 0;
        int bottom = lowerEnd;
        if (noDepthScale) {
            if (k > 0)
                break;
            top = plotRect.top;
            bottom = plotRect.bottom;
        } else if (!Y(depths[k], top)) {
            continue;
        }
        // Skipping before lowerEnd moves leaves the rows of a slice without values to the next one
        // drawn. A slice that falls on rows already taken has top below bottom and is dropped.
        if (values == nullptr || top > bottom || bottom < plotRect.top || top > plotRect.bottom)
            continue;
        lowerEnd = top - 1;
        top = std::max(top, static_cast<int>(plotRect.top));
        bottom = std::min(bottom, static_cast<int>(plotRect.bottom));
        if (dense) {
            // With more lines than pixel columns, a column shows the largest of its values, so a
            // narrow peak is not lost.
            ReduceColumnsToMax(abscissa, values, first, last, columns_);
            for (const ColumnValue& c : columns_)
                DrawSpectrogramCell(dc, c.x, c.x, top, bottom,
                                    SpectrogramColourIndex(c.value, reference, rangeDb));
            continue;
        }
        int previous = 0;
        // When the line before the first has no pixel, the first cell starts at the plot's left
        // edge.
        if (!X(first - 1, previous))
            previous = plotRect.left - 1;
        for (int i = first; i <= last; ++i) {
            int x = 0;
            if (!X(i, x))
                continue;
            // Starts right after the last painted column and is at least one pixel wide, so cells
            // neither overlap nor leave gaps. With previous at 100, x = 104 paints 101 to 104,
            // while x = 100 paints 101 alone. A line without a pixel leaves previous unchanged,
            // and the next cell covers its space too.
            DrawSpectrogramCell(dc, previous + 1, std::max(x, previous + 1), top, bottom,
                                SpectrogramColourIndex(values[i], reference, rangeDb));
            previous = std::max(x, previous + 1);
        }
    }

    // The colour legend, left of the ordinate labels and drawn unclipped.
    ClearClip(dc);
    const PlotMetrics& metrics = GetPlotMetrics();
    // As tall as half the page's work area, but ten pixels short of the plot
    // at most (the plot's height alone before the pages are measured).
    int h = plotRect.Height() - 10;
    // For a plot 600 high, a page height of 800 and a work area top of 100, h is the smaller of
    // 590 and 350, and the strip is centred in the plot.
    if (const LayoutMetrics& lm = layout_metrics(); lm.pageHeight > 0)
        h = std::min(h, (lm.pageHeight - lm.workAreaTop) / 2);
    if (legendWidth > 0 && h > 0) {
        const int stripLeft = metrics.shortLabelMargin;
        const int stripTop = plotRect.top + (plotRect.Height() - h) / 2;
        const CRect strip(stripLeft, stripTop, stripLeft + legendWidth, stripTop + h);
        // One row per pixel, from the palette's upper end at the top down to index 1: with h = 350
        // the last row gives 256 - 255.
        for (int i = 0; i < h; ++i)
            DrawSpectrogramCell(dc, strip.left, strip.right - 1, strip.top + i, strip.top + i,
                                256 - 256 * i / h);
        // Puts -rangeDb on the strip's last row and 0 dB on its first. Pixels, range and style
        // must be set before the labels are laid out.
        colourAxis.SetPixels(strip.bottom - 1, strip.top);
        colourAxis.SetFixedRange(-rangeDb, 0);
        colourAxis.SetLabelStyle(kStyleDecibel);
        LayOutAxisLabels(dc, colourAxis);
        DrawOrdinateLabels(dc, colourAxis, strip.left - 1);
        CRect unit(strip.left, strip.bottom, strip.right, strip.bottom + metrics.labelTextHeight);
        {
            // In the axis labels' colour, over the graph's background.
            PlotResources& res = GetPlotResources();
            CFont* old = dc.SelectObject(&res.axisFont);
            const COLORREF colour = dc.SetTextColor(res.axisTextColour);
            const int mode = dc.SetBkMode(TRANSPARENT);
            dc.DrawText(L"[dB]", &unit, DT_SINGLELINE | DT_CENTER | DT_NOCLIP | DT_NOPREFIX);
            dc.SetBkMode(mode);
            dc.SetTextColor(colour);
            dc.SelectObject(old);
        }
        CPen* framePen = dc.SelectObject(&GetPlotResources().axisPen);
        // Lies one pixel outside the strip so that no colour row is covered. The first corner is
        // repeated because Polyline does not close the figure.
        const POINT frame[5] = {{strip.left - 1, strip.top - 1},
                                {strip.right, strip.top - 1},
                                {strip.right, strip.bottom},
                                {strip.left - 1, strip.bottom},
                                {strip.left - 1, strip.top - 1}};
        dc.Polyline(frame, 5);
        dc.SelectObject(framePen);
    }
    if (oldPen != nullptr)
        dc.SelectObject(oldPen);
    if (oldBrush != nullptr)
        dc.SelectObject(oldBrush);
}

// --------------------------------------------- profiles, points and frames

void SignalWindow3D::StartProfile(size_t capacity)
{
    // Clearing keeps the memory for the next profile. The capacity is also a limit: AddSlicePoint
    // drops points beyond it.
    polygon_.clear();
    if (polygon_.capacity() < capacity)
        polygon_.reserve(capacity);
    polygonCapacity_ = capacity;
}

int SignalWindow3D::DepthEndPixel(bool front) const
{
    // The front is the end with the smaller depth, whichever way the axis runs: pixelStart for 0
    // to 60, pixelEnd for 60 to 0.
    const bool rising = depthAxis.fixedMin() <= depthAxis.fixedMax();
    return front == rising ? depthAxis.pixelStart() : depthAxis.pixelEnd();
}

void SignalWindow3D::AddSlicePoint(double x, double y, int depthPixel)
{
    // Comes first, since both the point and the ordinate's limits below depend on the shift.
    ShiftToDepthPixel(depthPixel);
    POINT p = SliceDataToPixel(x, y);
    const int top = ordinate.pixelShift() + ordinate.pixelEnd();
    const int bottom = ordinate.pixelShift() + ordinate.pixelStart();
    // Pins a value beyond the ordinate to its edge, so the profile stays within the plane's
    // height. The limits are sorted because std::clamp requires the lower one first.
    p.y = std::clamp<LONG>(p.y, std::min(top, bottom), std::max(top, bottom));
    if (polygon_.size() < polygonCapacity_)
        polygon_.push_back(p);
}

void SignalWindow3D::AddSlicePointAtDepth(double x, double y, double depth)
{
    int d = 0;
    if (AxisPixel(depthAxis, depth, d) && WithinAxis(depthAxis, d))
        AddSlicePoint(x, y, d);
}

void SignalWindow3D::FillSliceProfile(CDC& dc)
{
    // Fewer than three corners enclose no area.
    if (polygon_.size() < 3)
        return;
    PlotResources& res = GetPlotResources();
    CPen* oldPen = dc.SelectObject(&res.slicePen);
    CBrush* oldBrush = dc.SelectObject(&res.sliceBrush);
    // Combines the profile with the pixels already there, so what lies beneath stays discernible.
    // The old mode must come back, or later drawing would be combined in the same way.
    const int oldRop = dc.SetROP2(R2_XORPEN);
    dc.Polygon(polygon_.data(), static_cast<int>(polygon_.size()));
    dc.SetROP2(oldRop);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

namespace
{

bool PresentValue(double v)
{
    // Both tests are needed: DBL_MAX, which DrawDepthProfile passes to mean no current value, is
    // finite.
    return std::isfinite(v) && k7700::is_defined(v);
}

} // namespace

void SignalWindow3D::DrawDepthProfileWithCurrent(CDC& dc, double line, double currentValue,
                                                 double currentDepth, const double* values,
                                                 const double* depths, int count)
{
    const double lo = std::min(abscissa.fixedMin(), abscissa.fixedMax());
    const double hi = std::max(abscissa.fixedMin(), abscissa.fixedMax());
    // Written as a negation so that a NaN line is refused too. Null arrays are accepted only with
    // a count of zero.
    if (!(line >= lo && line <= hi) || (count > 0 && (values == nullptr || depths == nullptr)))
        return;
    count = std::max(count, 0);
    const double depthLo = std::min(depthAxis.fixedMin(), depthAxis.fixedMax());
    const double depthHi = std::max(depthAxis.fixedMin(), depthAxis.fixedMax());
    const bool withCurrent = PresentValue(currentValue) && currentDepth >= depthLo && currentDepth <= depthHi;
    // Room for the stored values, the two base points and, if it is shown, the current value.
    StartProfile(static_cast<size_t>(count) + (withCurrent ? 3 : 2));
    // The profile starts and ends at ordinate 0, front and rear, so the filled polygon closes
    // along the base.
    AddSlicePoint(line, 0, DepthEndPixel(true));
    bool currentPlaced = !withCurrent;
    for (int i = 0; i < count; ++i) {
        // Merges the current value in front of the first stored depth that is not smaller, which
        // relies on ascending depths. With stored depths 0, 10 and 20 and a current depth of 10,
        // the corners are 0, the current one and 20; the stored value at 10 is skipped below.
        if (!currentPlaced && !(depths[i] < currentDepth)) {
            AddSlicePointAtDepth(line, currentValue, currentDepth);
            currentPlaced = true;
        }
        if (withCurrent && depths[i] == currentDepth)
            continue;
        // A slice without a value at the line leaves no corner.
        if (PresentValue(values[i]))
            AddSlicePointAtDepth(line, values[i], depths[i]);
    }
    // The current value lies deeper than the stored slices, or there are none.
    if (!currentPlaced)
        AddSlicePointAtDepth(line, currentValue, currentDepth);
    AddSlicePoint(line, 0, DepthEndPixel(false));
    // The collected points are finished pixels, so clearing the offsets does not move them.
    ResetAxisOffsets();
    FillSliceProfile(dc);
}

void SignalWindow3D::DrawDepthProfile(CDC& dc, double line, const double* values, const double* depths,
                                      int count)
{
    DrawDepthProfileWithCurrent(dc, line, DBL_MAX, 0.0, values, depths, count);
}

void SignalWindow3D::Draw3DPoints(CDC& dc, const CurveStyle& style, const double* xs, const double* ys,
                                  const double* zs, int first, int last, bool showDots)
{
    // Set before the null check, so the finder is replaced even when nothing can be drawn.
    SetFinder(std::make_unique<Pt2Cursor3D>(this, xs, ys, zs, first, last));
    if (xs == nullptr || ys == nullptr || zs == nullptr)
        return;
    DcObjectsScope scope(dc);
    if (style.pen != nullptr)
        dc.SelectObject(style.pen);
    if (style.brush != nullptr)
        dc.SelectObject(style.brush);
    constexpr int kRadius = 3;
    const int span = std::abs(depthAxis.pixelEnd() - depthAxis.pixelStart());
    // Dots appear only while the points are sparse: on a depth axis 400 pixels long, up to 100
    // points get them. The wider type keeps the subtraction from overflowing.
    const bool dots = showDots && static_cast<long long>(last) - first < span / 4;
    const auto dot = [&](POINT p) { dc.Ellipse(p.x - kRadius, p.y - kRadius, p.x + kRadius, p.y + kRadius); };
    bool inStroke = false;
    for (int i = first; i <= last; ++i) {
        int d = 0;
        // A missing value or a depth without a pixel breaks the line, and the next good point
        // starts a new stroke.
        if (!PresentValue(xs[i]) || !PresentValue(ys[i]) || !AxisPixel(depthAxis, zs[i], d)) {
            inStroke = false;
            continue;
        }
        ShiftToDepthPixel(d);
        const POINT p = SliceDataToPixel(xs[i], ys[i]);
        if (inStroke)
            dc.LineTo(p.x, p.y);
        // The first point of a stroke gets its dot even with dots off, so a point between two gaps
        // stays visible.
        if (!inStroke || dots)
            dot(p);
        // Needed for a stroke's first point, where no LineTo has set the position the next line
        // starts from.
        dc.MoveTo(p.x, p.y);
        inStroke = true;
    }
    ResetAxisOffsets();
}

void SignalWindow3D::DrawVectorAtDepth(CDC& dc, CPen* pen, double x, double y, double depth)
{
    // Selects the plane that both points below are placed in; it is set even when the vector is
    // then skipped.
    SetDepth(depth);
    if (!PresentValue(x) || !PresentValue(y))
        return;
    const POINT origin = SliceDataToPixel(0, 0);
    const POINT tip = SliceDataToPixel(x, y);
    DcObjectsScope scope(dc, pen);
    dc.MoveTo(origin.x, origin.y);
    dc.LineTo(tip.x, tip.y);
}

void SignalWindow3D::DrawPolarFrameAtDepth(CDC& dc, double depth)
{
    DcObjectsScope scope(dc, &GetPlotResources().gridPen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.SetBkMode(TRANSPARENT);
    ResetAxisOffsets();
    // Taken with the offsets cleared and before SetDepth, as the zero from which the label
    // positions give the radii.
    const int o = abscissa.ValueToPixel(0);
    SetDepth(depth);
    const POINT origin = SliceDataToPixel(0, 0);
    const CRect plane = DepthPlotRect();
    dc.MoveTo(origin.x, plane.top);
    dc.LineTo(origin.x, plane.bottom);
    dc.MoveTo(plane.left, origin.y);
    dc.LineTo(plane.right, origin.y);
    LayOutAxisLabels(dc, abscissa);
    for (const AxeLabel& label : abscissa.labels().list) {
        // A label at 260 with the zero at 200 gives a circle of radius 60. Labels at or left of
        // zero give none. The radius applies in both directions, so the rings are round whatever
        // the ordinate's scale.
        const int r = label.position - o;
        if (r > 0)
            dc.Ellipse(origin.x - r, origin.y - r, origin.x + r, origin.y + r);
    }
}
