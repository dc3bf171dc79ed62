/*
 * Draws a line curve of buffer values over a quefrency axis, with cursors that turn a distance in
 * periods into a frequency. Recompute takes the buffer's value range and texts, and DrawCurves
 * then paints axes, grid, curve, marks and readout from the shared view range. In that range
 * cursor is a line index and band is the number of lines between the segment cursor's marks; the
 * key handlers change band and the drawing reads it. CreateView has to run first, because it
 * connects the view and the axis feedback to the plot window.
 */
#include "graphs/gui/graphcepstrum.h"

#include <algorithm>

#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "text/formatsettings.h"
#include "text/paramtexts.h"
#include "ui/widgets/theme.h"

namespace
{

// 1 / period in the user's frequency unit; "-" for a period of nothing.
CString frequency_of_period(double seconds)
{
    // The negated test sends NaN to the dash along with zero and negative periods. A period of
    // 0.005 s passes and gives 200 Hz before the conversion to the user's unit.
    if (!(seconds > 0.0))
        return L"-";
    return FormatInUserUnitA(1.0 / seconds, CurrentFormatSettings().precisionGraph, true);
}

} // namespace

CGraphCepstrum::CGraphCepstrum()
{
    sizeClass = 1;
    plotWindow.abscissa.SetFixedMaxOffset(1.0);
}

// Null stands both for a buffer of another kind and for a cepstrum without values, so callers need
// only test the pointer.
const double* CGraphCepstrum::Values()
{
    auto* ceps = dynamic_cast<k7700::DataBufferCeps*>(buffer);
    return ceps && !ceps->values.empty() ? ceps->values.data() : nullptr;
}

const double* CGraphCepstrum::GetCursorData()
{
    return Values();
}

// Only these two cursor types have a second mark at a distance, so band has a meaning only for
// them.
bool CGraphCepstrum::SegmentCursor() const
{
    const int type = Params().timeCursorType;
    return type == kTimeCursorPeriodic || type == kTimeCursorDelta;
}

bool CGraphCepstrum::CanMoveSegmentLeft()
{
    // Uses the same limits as the move itself: band stays between 1 and highest.
    return Valid() && SegmentCursor() && Window().band > 1;
}

bool CGraphCepstrum::CanMoveSegmentRight()
{
    return Valid() && SegmentCursor() && Window().band < Window().highest;
}

bool CGraphCepstrum::CanZoomInY()
{
    return Valid() && plotWindow.ordinate.PixelsValid();
}

bool CGraphCepstrum::CanZoomOutY()
{
    const Axe& y = plotWindow.ordinate;
    // Zooming out makes sense as soon as either end of the full range lies outside the window.
    return Valid() && y.zoomable() && (y.windowMax() < y.fullMax() || y.windowMin() > y.fullMin());
}

bool CGraphCepstrum::CanMoveDown()
{
    // Belongs to MoveDown, which shifts the axis window up, so the test is for range left above
    // the window. CanMoveUp is the mirror case.
    return Valid() && plotWindow.ordinate.windowMax() < plotWindow.ordinate.fullMax();
}

bool CGraphCepstrum::CanMoveUp()
{
    return Valid() && plotWindow.ordinate.windowMin() > plotWindow.ordinate.fullMin();
}

void CGraphCepstrum::MoveSegmentLeft(int step)
{
    if (!SegmentCursor())
        return;
    k7700::ViewRange& w = Window();
    // The clamp keeps a large step from giving a zero or negative distance: band 3 with a step of
    // 10 becomes 1, not -7.
    w.band = std::max(1, w.band - KeyStep(step));
}

void CGraphCepstrum::MoveSegmentRight(int step)
{
    if (!SegmentCursor())
        return;
    k7700::ViewRange& w = Window();
    w.band = std::min(w.band + KeyStep(step), w.highest);
}

void CGraphCepstrum::ZoomInY()
{
    // Zooms about the value 0, so the zero line is the fixed point.
    plotWindow.ordinate.ZoomInAt(0.0);
}

void CGraphCepstrum::ZoomOutY()
{
    plotWindow.ordinate.ZoomOutAt(0.0);
}

void CGraphCepstrum::MoveDown(int)
{
    plotWindow.ordinate.MoveUp();
}

void CGraphCepstrum::MoveUp(int)
{
    plotWindow.ordinate.MoveDown();
}

void CGraphCepstrum::OnWindowChanged()
{
    plotWindow.abscissa.SetFixedRange(Window().first, Window().last);
}

void CGraphCepstrum::DrawFrame(int left, int right, int top, int bottom, int)
{
    plotWindow.LayoutWithAxes(CRect(left, top, right, bottom), 1, true);
}

void CGraphCepstrum::BuildHeader()
{
    CGraphDynamic::BuildHeader();
    SetTimeAxisUnit(plotWindow.abscissa);
}

void CGraphCepstrum::CreateView()
{
    CGraph::CreateView();
    const k7700::MeasParams& p = Params();
    plotWindow.ordinate.SetRangeMode(p.rangeMode);
    // The fixed range starts at 0 and ends at the item's full scale; the data range set in
    // Recompute is separate from it.
    plotWindow.ordinate.SetFixedRange(0.0, p.fullScale);
    auto made = std::make_unique<ViewDynamics>(&buffer->viewState, false);
    made->AddWindow(&plotWindow);
    view = std::move(made);
    abscissaFeedback.SetLineWindow(&buffer->viewState, false);
    abscissaFeedback.SetAxes({&plotWindow.abscissa});
    ordinateFeedback.SetAxes({&plotWindow.ordinate});
}

void CGraphCepstrum::Recompute()
{
    auto* ceps = dynamic_cast<k7700::DataBufferCeps*>(buffer);
    // Without a record or with another buffer kind the line count goes to zero and the old texts
    // and data range are dropped, so nothing from an earlier record stays on screen. ceps may be
    // null here and is not used before the return.
    if (!buffer->hasRecord || !ceps) {
        Window().count = 0;
        ClearRecordTexts();
        plotWindow.ordinate.ResetDataRange();
        return;
    }
    SyncLineCount();
    BuildRecordTexts();
    // SyncLineCount has just brought the count up to date; with no lines the data range stays as
    // it was.
    if (Window().count > 0)
        plotWindow.ordinate.SetCurrentRange(ceps->minimum, ceps->maximum, DBL_MAX, DBL_MAX);
}

void CGraphCepstrum::DrawCurves()
{
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    plotWindow.abscissa.SetFixedRange(w.first, w.last);
    plotWindow.DrawAbscissa(dc, plotWindow.plotRect);
    plotWindow.DrawOrdinate(dc, plotWindow.plotRect);
    // The minor grid is left out for the periodic and delta cursors, which draw extra lines of
    // their own.
    const bool minor = GlobalSettings().graphGrid && Params().timeCursorType == kTimeCursorSingle;
    plotWindow.DrawAbscissaGrid(dc, plotWindow.plotRect, minor);
    plotWindow.DrawOrdinateGrid(dc, plotWindow.plotRect, minor);
    // Null here skips the curve, marks and cursor, while axes, grid and texts are still drawn.
    const double* values = Valid() ? Values() : nullptr;
    plotWindow.ClipToPlot(dc);
    if (values) {
        plotWindow.DrawLineCurve(dc, ChannelPen(0), values, w.first, w.last);
        DrawSpeedPeriodMarks(plotWindow);
        DrawBearingPeriodMarks(plotWindow);
        DrawCursorAndReadout(values);
    }
    // The clip has to go before the corner texts and the readout, or they would be cut at the
    // plot's edge.
    plotWindow.ClearClip(dc);
    DrawTextAtCorner(plotWindow, xAxisText, true);
    DrawTextAtCorner(plotWindow, yUnitText, false);
    DrawReadout(plotWindow);
    DrawStatusText(plotWindow, 1);
}

void CGraphCepstrum::DrawCursorAndReadout(const double* values)
{
    k7700::ViewRange& w = Window();
    // Has to come before values is indexed with the cursor. On this return readoutText is not
    // changed.
    if (w.cursor < w.lowest || w.cursor > w.highest)
        return;
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    const bool labels = GlobalSettings().showCursorValues;
    const double value = values[w.cursor];
    const CString q = FormatFixed4(AxisValue(plotWindow.abscissa, w.cursor));
    const CString a = ReadoutValueText(plotWindow.ordinate, value);
    const CString unit(FrequencyUnitLabel());
    const int type = Params().timeCursorType;
    if (type == kTimeCursorPeriodic || type == kTimeCursorDelta) {
        // A band not set yet gets the buffer's default, at least 1. It is stored in the view
        // range, so the next MoveSegmentLeft or MoveSegmentRight continues from the distance on
        // screen.
        if (w.band <= 0)
            w.band = std::max(1, buffer->GetDefaultBand());
        const int width = w.band;
        if (type == kTimeCursorPeriodic) {
            const int count = static_cast<int>(GlobalSettings().graphProperties.periodicLines);
            // Stops at the configured number of lines or at the visible edge, whichever comes
            // first. With cursor 100, band 20 and last 150 it draws at 120 and 140, and 160 ends
            // the loop.
            for (int k = 1; k <= count && w.cursor + k * width <= w.last; ++k)
                plotWindow.DrawCursorLine(dc, &g.cursorDotPen, w.cursor + k * width);
            for (int k = 1; k <= count && w.cursor - k * width >= w.first; ++k)
                plotWindow.DrawCursorLine(dc, &g.cursorDotPen, w.cursor - k * width);
        } else if (w.cursor + width <= w.last) {
            // The second line is drawn only when it is in view, but the readout below gives the
            // distance in either case.
            plotWindow.DrawCursorLine(dc, &g.cursorDotPen, w.cursor + width);
        }
        plotWindow.DrawCrossCursor(dc, &g.cursorPen, w.cursor, value, labels, labels);
        const CString d = FormatNumberDefault(width * plotWindow.abscissa.scaleFactor());
        // d is in the axis's display unit, while the frequency needs seconds, hence step instead
        // of scaleFactor. Band 50 at a step of 0.0001 s is 0.005 s, or 200 Hz.
        const CString f = frequency_of_period(width * w.step);
        if (type == kTimeCursorPeriodic)
            readoutText.Format(L"q=%s;d=%s;f=%s%s;A=%s", q, d, f, unit, a);
        else
            readoutText.Format(L"q=%s;A=%s;d=%s;f=%s%s", q, a, d, f, unit);
        return;
    }
    plotWindow.DrawCrossCursor(dc, &g.cursorPen, w.cursor, value, labels, labels);
    readoutText.Format(L"q=%s (f=%s%s);A=%s", q, frequency_of_period(w.cursor * w.step), unit, a);
}
