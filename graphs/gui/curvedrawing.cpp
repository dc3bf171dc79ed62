// The curves of a 2D plot window: line, peak, stick and XY curves. The pixel
// geometry comes from graphs/axis/curvestrokes; here it is handed to the
// device context, one polyline per stroke, so a missing value never gets a
// line drawn through it.

#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/signalwindow.h"

void SignalWindow2D::DrawStrokes(CDC& dc, const PixelStrokes& strokes)
{
    size_t at = 0;
    for (int count : strokes.counts) {
        polyline_.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k, ++at)
            polyline_[static_cast<size_t>(k)] = POINT{strokes.points[at].x, strokes.points[at].y};
        dc.Polyline(polyline_.data(), count);
    }
}

void SignalWindow2D::DrawLineCurve(CDC& dc, CPen* pen, const double* values, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    BuildLineStrokes(abscissa, ordinate, values, first, last, plotRect.Width(), strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

void SignalWindow2D::DrawPeakCurve(CDC& dc, CPen* pen, const double* values, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    BuildPeakStrokes(abscissa, ordinate, values, first, last, strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

void SignalWindow2D::DrawStickCurve(CDC& dc, CPen* pen, const double* values, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    std::vector<PixelPoint> tops;
    BuildStickTops(abscissa, ordinate, values, first, last, plotRect.Width(), tops);
    DcObjectsScope scope(dc, pen);
    for (const PixelPoint& p : tops)
        VerticalLine(dc, p.x, p.y, plotRect.bottom);
}

void SignalWindow2D::DrawXYCurve(CDC& dc, CPen* pen, const double* xs, const double* ys, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor2D>(this, xs, ys, first, last));
    BuildXYStrokes(abscissa, ordinate, xs, ys, first, last, strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

void SignalWindow2D::DrawMinMaxBand(CDC& dc, CPen* pen, const double* minValues, const double* maxValues,
                                    int first, int last)
{
    SetFinder(std::make_unique<Pt2CursorProporcional>(&abscissa));
    SetIndexAbscissa(false);
    BuildMinMaxBandStrokes(abscissa, ordinate, minValues, maxValues, first, last, plotRect.Width(), strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}
