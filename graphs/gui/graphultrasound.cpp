/*
 * Shows an ultrasound record as one line of large text or, when the trend has at least two values,
 * as separate plots of level and shock factor over time. BuildHeader looks up the reference level,
 * and CreateView then uses it for the read-out row and sets up the axes, so they must run in that
 * order. DrawTrend stores the values at the cursor, which the zoom methods later use as their
 * centre. Zooming and scrolling act on both plots together.
 */
#include "graphs/gui/graphultrasound.h"

#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/reference.h"
#include "text/counttexts.h"
#include "text/langtexts.h"
#include "ui/widgets/drawaids.h"

CString UltrasoundValueText(double level, double shock)
{
    CString text;
    // The limit is 9.95 because one decimal would round anything above it to "10.0": 9.94 gives
    // "9.9" and 9.96 gives "10".
    text.Format(L"%s: %.0f dB, %s: %.*f", lang::Ultrasound::Level().c_str(), level,
                lang::Ultrasound::ShockFactor().c_str(), shock < 9.95 ? 1 : 0, shock);
    return text;
}

CGraphStaticUltrasound::CGraphStaticUltrasound()
{
    levelPlot.ordinate.SetNiceRange(true);
    shockPlot.ordinate.SetNiceRange(true);
    // The shock factor follows its data.
    shockPlot.ordinate.SetRangeMode(kRangeCurrent);
    sizeClass = 0;
}

// One axis that can still be zoomed is enough, as ZoomInY acts on both. Before a trend has been
// drawn there is nothing to zoom.
bool CGraphStaticUltrasound::CanZoomInY()
{
    return trendDrawn && (levelPlot.ordinate.PixelsValid() || shockPlot.ordinate.PixelsValid());
}

bool CGraphStaticUltrasound::CanZoomOutY()
{
    return trendDrawn && (AxisCanZoomOut(levelPlot.ordinate) || AxisCanZoomOut(shockPlot.ordinate));
}

// As the curves move down, the axis windows move towards larger values, so the upper ends decide.
// MoveDown calls MoveUp on the axes accordingly.
bool CGraphStaticUltrasound::CanMoveDown()
{
    return trendDrawn && (levelPlot.ordinate.windowMax() < levelPlot.ordinate.fullMax() ||
                          shockPlot.ordinate.windowMax() < shockPlot.ordinate.fullMax());
}

bool CGraphStaticUltrasound::CanMoveUp()
{
    return trendDrawn && (levelPlot.ordinate.windowMin() > levelPlot.ordinate.fullMin() ||
                          shockPlot.ordinate.windowMin() > shockPlot.ordinate.fullMin());
}

// Each axis zooms at its own value under the cursor, which stays DBL_MAX until DrawTrend has
// filled it in.
void CGraphStaticUltrasound::ZoomInY()
{
    levelPlot.ordinate.ZoomInAt(levelAtCursor.exact);
    shockPlot.ordinate.ZoomInAt(shockAtCursor.exact);
}

void CGraphStaticUltrasound::ZoomOutY()
{
    levelPlot.ordinate.ZoomOutAt(levelAtCursor.exact);
    shockPlot.ordinate.ZoomOutAt(shockAtCursor.exact);
}

void CGraphStaticUltrasound::MoveDown(int)
{
    levelPlot.ordinate.MoveUp();
    shockPlot.ordinate.MoveUp();
}

void CGraphStaticUltrasound::MoveUp(int)
{
    levelPlot.ordinate.MoveDown();
    shockPlot.ordinate.MoveDown();
}

void CGraphStaticUltrasound::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    CGraphStatic::DrawFrame(left, right, top, bottom, titleHeight);
    // The cells end at bottomTextY instead of the bottom edge, which keeps the area below it free
    // of both plots.
    GridLayout grid(left, top, right, bottomTextY);
    grid.Init(2, 1, 0, 0);
    levelPlot.LayoutWithAxes(grid.GetCell(0, 0), 1, true);
    shockPlot.LayoutWithAxes(grid.GetCell(1, 0), 1, true);
}

void CGraphStaticUltrasound::BuildHeader()
{
    CGraphStatic::BuildHeader();
    // The reference is null when there is no buffer, when the buffer has none or when it is of
    // another kind; the level is then DBL_MAX, and hasReference tells the users to ignore it.
    const auto* reference =
        buffer ? dynamic_cast<const k7700::ReferenceValue*>(buffer->reference.get()) : nullptr;
    hasReference = reference != nullptr;
    referenceLevel = reference ? reference->value : DBL_MAX;
}

void CGraphStaticUltrasound::CreateView()
{
    CGraphStatic::CreateView();
    sizeClass = asTrend ? 2 : 0;
    // Cleared first so that creating the view again does not add a second reference row, and so
    // that the table is empty without a buffer.
    readoutTable.Clear();
    if (!buffer)
        return;
    if (hasReference)
        AddReadoutRow(L"R", FormatNumberDefault(referenceLevel), L"dB", buffer->reference->header.status);
    const k7700::MeasParams& p = Params();
    // Every mode except fixed becomes the current range. The shock factor's axis is left in the
    // mode set by the constructor.
    levelPlot.ordinate.SetRangeMode(p.rangeMode == kRangeFixed ? kRangeFixed : kRangeCurrent);
    // The range extends below zero because a level in dB can be negative.
    levelPlot.ordinate.SetFixedRange(-p.fullScale, p.fullScale);
    timeFeedback.SetAxes({&levelPlot.abscissa, &shockPlot.abscissa});
    levelFeedback.SetAxes({&levelPlot.ordinate});
    shockFeedback.SetAxes({&shockPlot.ordinate});
}

void CGraphStaticUltrasound::BuildValueText()
{
    const auto* u = dynamic_cast<const k7700::DataBufferUltrasound*>(buffer);
    // A buffer of another kind or a record with any warning bit shows a dash with the unit instead
    // of a doubtful number.
    if (u == nullptr || (Header().status & kRecordWarningBits) != 0) {
        valueText.Format(L"- %s", yUnitText);
        return;
    }
    valueText = UltrasoundValueText(AxisValue(levelPlot.ordinate, u->value1),
                                    AxisValue(shockPlot.ordinate, u->value2));
}

void CGraphStaticUltrasound::DrawCurrentValues()
{
    if (!ValueDrawCheck())
        return;
    BuildValueText();
    // The value in the colour of the first channel.
    if (!channelColours.empty())
        DrawValuePlain({}, DBL_MAX, DBL_MAX, &channelColours.front());
    else
        DrawValuePlain({});
    DrawStatusText(plot, 0);
}

void CGraphStaticUltrasound::DrawTrend()
{
    k7700::TrendStore* trend = ShownTrend();
    // With fewer than two values there is no line to draw, so the current values appear instead.
    if (!ComputeVisibleRange(trend) || trend->values.size() < 2) {
        DrawCurrentValues();
        return;
    }
    trendDrawn = true;
    PutTimeWindowOnAxis(levelPlot);
    PutTimeWindowOnAxis(shockPlot);
    // The reference is passed for the level only, since it is in dB and has no meaning on the
    // shock factor's axis.
    FitValueRange(levelPlot, trend->row_minimum[0], trend->row_maximum[0], hasReference, referenceLevel);
    FitValueRange(shockPlot, trend->row_minimum[1], trend->row_maximum[1], false, 0.0);
    // Row 0 of the trend is the level and row 1 the shock factor. The shown form goes to the plot,
    // the exact one to the read-out and the zoom.
    levelAtCursor = ValueAtCursor(*trend, 0);
    shockAtCursor = ValueAtCursor(*trend, 1);
    const COLORREF colour = channelColours.empty() ? textColour : channelColours.front();
    DrawTrendPlot(levelPlot, *trend, 0, colour, yUnitText, levelAtCursor.shown, hasReference, referenceLevel);
    DrawTrendPlot(shockPlot, *trend, 1, colour, yUnitText, shockAtCursor.shown, false, 0.0);
    ReadoutOneValue(levelPlot, CString(lang::Ultrasound::Level()), levelAtCursor.exact);
    ReadoutOneValue(shockPlot, CString(lang::Ultrasound::ShockFactor()), shockAtCursor.exact);
    DrawStatusText(levelPlot, 1);
    DrawWindowTimes(shockPlot);
}
