/*
 * Draws an octave spectrum as bars, with a linear total and, where it applies, a weighted total as
 * separate bars at the right. BuildHeader derives the band centres, the texts and the cursor
 * position from the buffer, CreateView sets up the axis and the max-hold, and Recompute sets the
 * level range. DrawCurves then draws the bars and puts the cursor and readout on top. Cursor
 * positions below the band count are bands, the next is the linear total and the one after it the
 * weighted total. The cursor is also kept in the buffer as a kind and a frequency, so it can be
 * found again when the bands change.
 */
#include "graphs/gui/graphoctave.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/octavebands.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/counttexts.h"
#include "text/paramtexts.h"
#include "text/unittexts.h"
#include "ui/widgets/theme.h"

namespace
{

// These numbers are stored in the buffer's displayBand: DrawReadoutPart writes them and
// BuildHeader reads them back.
enum CursorKind : int { kCursorOnBand = 0, kCursorOnLinear = 1, kCursorOnWeighted = 2 };

} // namespace

// The centres must be in ascending order for the binary search. Frequencies outside the range give
// the first or last band, and an empty list gives 0.
int NearestBand(const std::vector<double>& centres, double f)
{
    if (centres.empty())
        return 0;
    const auto upper = std::lower_bound(centres.begin(), centres.end(), f);
    if (upper == centres.begin())
        return 0;
    if (upper == centres.end())
        return static_cast<int>(centres.size()) - 1;
    const int above = static_cast<int>(upper - centres.begin());
    if (*upper == f)
        return above;
    // Compares the distances to both neighbours, a tie going to the lower band: between 1000 and
    // 2000, 1500 gives the band at 1000 and 1600 the one at 2000.
    return f - centres[size_t(above - 1)] <= *upper - f ? above - 1 : above;
}

CGraphOctave::CGraphOctave()
{
    sizeClass = 1;
}

// Two graphs match when their ranges have the same sample rate; the resolution is not compared. A
// graph of another kind or one without a buffer does not match.
bool CGraphOctave::IsCompatible(CGraph* other)
{
    auto* octave = dynamic_cast<CGraphOctave*>(other);
    if (!octave || !buffer || !octave->buffer)
        return false;
    const k7700::OctRanges* mine = Type().GetOctRange();
    const k7700::OctRanges* theirs = octave->Type().GetOctRange();
    return mine && theirs &&
           k7700::octave_range_sample_rate(*mine) == k7700::octave_range_sample_rate(*theirs);
}

int CGraphOctave::BandsPerOctave() const
{
    const k7700::OctResolutions* resolution = Type().GetOctResolution();
    return resolution ? k7700::octave_bands_per_octave(*resolution) : 1;
}

bool CGraphOctave::HasWeightedTotal() const
{
    // The processor weights the bands over the full audio range only; on
    // another range its weighted total is 0 and the graph shows no bar for it.
    const k7700::OctWeightings* weighting = buffer ? Type().GetOctWeighting() : nullptr;
    const k7700::OctRanges* range = buffer ? Type().GetOctRange() : nullptr;
    // Only the codes 1 to 4 count as a weighting. Layout, cursor range and drawing all ask this
    // method, so they agree on whether the bar exists.
    return weighting && *weighting >= 1 && *weighting <= 4 && range && *range == k7700::OCT_RANGE_16_16000;
}

int CGraphOctave::BandCount() const
{
    return buffer ? std::max(0, Window().count) : 0;
}

// Null means that there is nothing to draw, and the callers test for it before they use the levels
// or the totals.
const double* CGraphOctave::Levels()
{
    auto* octave = dynamic_cast<k7700::DataBufferOctave*>(buffer);
    return octave && buffer->hasRecord ? octave->bands : nullptr;
}

// Index 0 is the linear total and 1 the weighted one; DBL_MAX stands for a missing total.
double CGraphOctave::Total(int which)
{
    auto* octave = dynamic_cast<k7700::DataBufferOctave*>(buffer);
    return octave && octave->leading[which] ? *octave->leading[which] : DBL_MAX;
}

// A step of 0 moves by one position and a step of 10 by three; the cursor stops at the first band.
void CGraphOctave::MoveCursorLeft(int step)
{
    k7700::ViewRange& w = Window();
    w.cursor = std::max(0, w.cursor - (step / 5 + 1));
}

// The upper end is cursorMax and not the last band, so the cursor can move on to the bars of the
// totals.
void CGraphOctave::MoveCursorRight(int step)
{
    k7700::ViewRange& w = Window();
    w.cursor = std::min(cursorMax, w.cursor + step / 5 + 1);
}

void CGraphOctave::OnWindowChanged()
{
    plotWindow.abscissa.SetIndexRange(0, std::max(0, Window().count - 1));
}

// Takes the readout line off the top and the total bars off the right; what remains goes to the
// plot with its axes.
void CGraphOctave::DrawFrame(int left, int right, int top, int bottom, int)
{
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    const int textHeight = dc.GetTextExtent(std::wstring(L"8")).cy;
    dc.SelectObject(oldFont);
    readoutRect = CRect(left, top, right, top + textHeight);
    CRect area(left, top + textHeight, right, bottom);
    areaRight = right;
    // One thirty-fifth of the client width but at least 10 pixels: a width of 1050 gives 30, a
    // width of 280 gives 10.
    const int d = std::max(10, static_cast<int>(clientRect.right - clientRect.left) / 35);
    if (buffer && HasWeightedTotal()) {
        // Top and bottom stay 0 for now, because the plot's height is known only after
        // LayoutWithAxes.
        weightedBar = CRect(right - 3 - d, 0, right - 3, 0);
        area.right = right - 5 - d;
    } else {
        weightedBar = CRect();
    }
    // With a right edge of 500 and bars 20 wide, the weighted bar spans 477 to 497, the linear one
    // 452 to 472, and the plot area ends at 449. Without a weighted bar the linear one moves to
    // the right edge.
    linearBar = CRect(area.right - 3 - d, 0, area.right - 3, 0);
    area.right = area.right - 6 - d;
    plotWindow.LayoutWithAxes(area, 0, true);
    const CRect& p = plotWindow.plotRect;
    for (CRect* bar : {&linearBar, &weightedBar})
        if (bar->Width() > 0) {
            // Both bars take the plot's vertical extent, so that a level has the same height there
            // as among the bands.
            bar->top = p.top;
            bar->bottom = p.bottom + 1;
        }
    // The layout runs again for each new header, so the old regions are released before new ones
    // are created.
    linearRegion.DeleteObject();
    linearRegion.CreateRectRgnIndirect(&linearBar);
    weightedRegion.DeleteObject();
    weightedRegion.CreateRectRgnIndirect(&weightedBar);
    areaRegion.DeleteObject();
    // Reaches beyond the plot to the right edge, so that the grid and the cursor lines also cross
    // the totals' bars.
    areaRegion.CreateRectRgn(area.left, p.top, areaRight, p.bottom + 1);
    linearCentre = linearBar.left + (linearBar.right - linearBar.left) / 2;
    weightedCentre = weightedBar.left + (weightedBar.right - weightedBar.left) / 2;
}

void CGraphOctave::BuildHeader()
{
    CGraphDynamic::BuildHeader();
    if (!buffer)
        return;
    const int count = BandCount();
    // With 30 bands the positions 0 to 29 are bands, 30 is the linear total and 31 the weighted
    // one; without a weighted total the last position is 30.
    cursorMax = count + (HasWeightedTotal() ? 1 : 0);
    // A new buffer may add or remove the weighted bar, which changes the plot's width. Before the
    // first layout there is no area to divide, and the step is skipped.
    if (plotRight > plotLeft)
        DrawFrame(plotLeft, plotRight, plotTop, plotBottom, titleHeight);
    xAxisText = L"Hz";
    if (const k7700::OctWeightings* weighting = Type().GetOctWeighting()) {
        const int32_t code = *weighting;
        weightedTotalText = OctaveWeightingText(&code);
    }
    const k7700::OctRanges* range = Type().GetOctRange();
    bandCentres = OctaveBandCentres(range ? k7700::octave_range_sample_rate(*range) : 0, BandsPerOctave(),
                                    static_cast<unsigned>(count));
    // The cast to a reference throws for a buffer of another kind, so this graph must be given an
    // octave buffer.
    auto& band = dynamic_cast<k7700::DataBufferOctave&>(*buffer).displayBand;
    k7700::ViewRange& w = Window();
    // Restores the cursor by kind and frequency instead of index, so it stays near its frequency
    // when the resolution changes. A cursor stored on the weighted total lands on the linear one
    // if the weighted bar is gone, since cursorMax then equals the band count.
    if (band.cursorKind == kCursorOnLinear)
        w.cursor = count;
    else if (band.cursorKind == kCursorOnWeighted)
        w.cursor = cursorMax;
    else
        w.cursor = NearestBand(bandCentres, band.cursorFrequency);
    bandTexts.clear();
    for (double centre : bandCentres)
        bandTexts.push_back(OctaveBandText(centre, BandsPerOctave()));
    plotWindow.abscissa.SetIndexRange(0, std::max(0, count - 1));
    if (const k7700::Unit* unit = Type().GetDisplayUnit(); unit && !unit->IsNone())
        plotWindow.ordinate.SetReference(unit->GetScale());
}

// Needs a buffer, which it uses without a check.
void CGraphOctave::CreateView()
{
    const int count = BandCount();
    // The held maxima survive a rebuilt view as long as there is a record and the number of bands
    // is unchanged. The start value of -DBL_MAX lies below any level, so the first one always
    // replaces it.
    if (!buffer->hasRecord || size_t(count) != maxHold.size()) {
        maxHold.assign(size_t(count), -DBL_MAX);
        linearMaxHold = weightedMaxHold = -DBL_MAX;
        labelsStale = true;
    }
    const k7700::MeasParams& p = Params();
    // A detection outside 1 to 3 is replaced by the global default.
    const int detect =
        p.detectType >= 1 && p.detectType <= 3 ? p.detectType : GlobalSettings().GetDefaultDetection();
    const double factor = k7700::detect_type_factor(3, detect);
    Axe& y = plotWindow.ordinate;
    // The axis applies the detection factor; the levels and the max-hold stay as stored in the
    // buffer, so held values remain comparable after a change of detection.
    y.SetScaleFactor(factor);
    y.SetDecibelSpan(p.decibelSpan);
    y.SetScale(p.scaleKind, false);
    y.SetRangeMode(p.rangeMode);
    y.SetFixedRange(0.0, p.fullScale);
    const int32_t scaleKind = p.scaleKind;
    const int32_t detectType = detect;
    octaveUnitText =
        UnitWithReferenceText(Type().GetDisplayUnit(), &detectType, &scaleKind, noUnit, false, true, nullptr);
    // The view works on the buffer's own view state, which stays in place when the view is
    // replaced.
    auto made = std::make_unique<ViewDynamics>(&buffer->viewState, false);
    made->AddWindow(&plotWindow);
    view = std::move(made);
}

void CGraphOctave::Recompute()
{
    const double* levels = Levels();
    if (!levels) {
        ClearRecordTexts();
        plotWindow.ordinate.ResetDataRange();
        return;
    }
    BuildRecordTexts();
    // Undefined levels are skipped and the maximum starts at 0, so a record without a defined
    // level gives a range of 0 to 0.
    double maxLevel = 0.0;
    for (int i = 0; i < BandCount(); ++i)
        if (k7700::is_defined(levels[i]))
            maxLevel = std::max(maxLevel, levels[i]);
    plotWindow.ordinate.SetCurrentRange(0.0, maxLevel, DBL_MAX, DBL_MAX);
}

void CGraphOctave::DrawCurves()
{
    // The bands come first because the cursor redraws one bar and lays its lines over them.
    DrawBands();
    DrawReadoutPart();
}

void CGraphOctave::DrawBandBar(const CRect& bar, double value)
{
    // Drawn by the plot from its bottom up to the value, clipped by the
    // caller to the bar's region.
    if (bar.Width() > 0)
        plotWindow.DrawBandBar(memDC, bar, value);
}

void CGraphOctave::DrawMaxHoldSegment(int x1, int x2, double value)
{
    // Two markers are filtered: an undefined value, and -DBL_MAX for a maximum that has not held
    // anything yet.
    if (k7700::is_defined(value) && value != -DBL_MAX)
        plotWindow.DrawLevelSegment(memDC, x1, x2, value);
}

void CGraphOctave::DrawBands()
{
    CDC& dc = memDC;
    const int count = BandCount();
    const double* levels = Levels();
    // The max-hold is updated as part of drawing, so it covers the levels present when the graph
    // is drawn. The size test protects the indexing until CreateView has fitted the array to the
    // band count.
    if (levels && maxHold.size() == size_t(count)) {
        for (int i = 0; i < count; ++i)
            if (k7700::is_defined(levels[i]))
                maxHold[size_t(i)] = std::max(maxHold[size_t(i)], levels[i]);
        if (k7700::is_defined(Total(0)))
            linearMaxHold = std::max(linearMaxHold, Total(0));
        if (k7700::is_defined(Total(1)))
            weightedMaxHold = std::max(weightedMaxHold, Total(1));
    }
    dc.SetTextColor(textColour);
    plotWindow.DrawOrdinate(dc, plotWindow.plotRect);
    // Labels are built here and not in CreateView because they need a device context; they are
    // kept until CreateView marks them stale.
    if (labelsStale && !bandCentres.empty()) {
        plotWindow.BuildBandLabels(bandLabels, dc, bandCentres.data(), int(bandCentres.size()), 0, count - 1,
                                   BandsPerOctave());
        labelsStale = false;
    }
    // The axis under the bands with a tick per labelled band, and the ticks
    // of the totals' bars.
    plotWindow.DrawBandAxis(dc, bandLabels, areaRight, linearCentre, linearTotalText,
                            HasWeightedTotal() ? weightedCentre : 0, weightedTotalText);
    const CRect& p = plotWindow.plotRect;
    dc.SelectClipRgn(&areaRegion);
    plotWindow.DrawOrdinateGrid(dc, CRect(p.left, p.top, areaRight, p.bottom), GlobalSettings().graphGrid);
    if (levels && count > 0) {
        DcObjectsScope scope(dc, ChannelPen(0));
        dc.SelectObject(ChannelBrush(0));
        // The clip region changes with each part, the plot for the bands and then each total's own
        // region, so that no bar spills into its neighbour.
        plotWindow.ClipToPlot(dc);
        plotWindow.DrawOctaveBars(dc, levels, 0, count - 1);
        dc.SelectClipRgn(&linearRegion);
        DrawBandBar(linearBar, Total(0));
        if (HasWeightedTotal()) {
            dc.SelectClipRgn(&weightedRegion);
            DrawBandBar(weightedBar, Total(1));
        }
    }
    // The max-hold is left out while a record preview is active.
    if (levels && count > 0 && !graph_record_preview_active()) {
        DcObjectsScope scope(dc, &theme().graph.cursorPen);
        plotWindow.ClipToPlot(dc);
        // The bands' max-hold as a step per band; a band that has held no
        // level yet has none.
        std::vector<double> held(maxHold.begin(), maxHold.begin() + std::min<size_t>(maxHold.size(), count));
        // Works on a copy, because maxHold itself must keep -DBL_MAX for the next comparison.
        for (double& v : held)
            if (v == -DBL_MAX)
                v = k7700::undef_value();
        plotWindow.DrawStepCurve(dc, held.data(), 0, static_cast<int>(held.size()) - 1);
        dc.SelectClipRgn(&linearRegion);
        DrawMaxHoldSegment(linearBar.left, linearBar.right - 1, linearMaxHold);
        if (HasWeightedTotal()) {
            dc.SelectClipRgn(&weightedRegion);
            DrawMaxHoldSegment(weightedBar.left, weightedBar.right - 1, weightedMaxHold);
        }
    }
    // Lifts the clipping, which would otherwise cut off later drawing outside the last bar.
    dc.SelectClipRgn(nullptr);
}

void CGraphOctave::DrawReadoutPart()
{
    const double* levels = Levels();
    if (!showCursor || !levels)
        return;
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    k7700::ViewRange& w = Window();
    const int count = BandCount();
    // Clamped again here because the stored cursor may lie beyond the end after the number of
    // positions has shrunk.
    w.cursor = std::clamp(w.cursor, 0, cursorMax);
    auto& band = dynamic_cast<k7700::DataBufferOctave&>(*buffer).displayBand;
    if (w.cursor < count) {
        band.cursorKind = kCursorOnBand;
        // Remembers the band's centre frequency for BuildHeader; without a centre for this index
        // it takes the first one, or 0 when there are none.
        band.cursorFrequency = size_t(w.cursor) < bandCentres.size() ? bandCentres[size_t(w.cursor)]
                               : bandCentres.empty()                 ? 0.0
                                                                     : bandCentres[0];
        const CString text = size_t(w.cursor) < bandTexts.size() ? bandTexts[size_t(w.cursor)] : CString();
        readoutText.Format(L"f=%s;Y=%s", text, ReadoutValueText(plotWindow.ordinate, levels[w.cursor]));
        // The band's bar drawn again in the channel's colours with the
        // cursor's lines at its level and through its middle.
        dc.SelectClipRgn(&areaRegion);
        DcObjectsScope scope(dc, ChannelPen(0));
        dc.SelectObject(ChannelBrush(0));
        plotWindow.DrawBandCursor(dc, w.cursor, levels[w.cursor], areaRight);
    } else if (w.cursor == count || w.cursor == cursorMax) {
        // Tests for the linear total first, since without a weighted total cursorMax is the same
        // position.
        const bool linear = w.cursor == count;
        band.cursorKind = linear ? kCursorOnLinear : kCursorOnWeighted;
        const double total = Total(linear ? 0 : 1);
        readoutText.Format(L"%s=%s", linear ? linearTotalText : weightedTotalText,
                           ReadoutValueText(plotWindow.ordinate, total));
        {
            // The inner block ends the use of the channel's pen before the cursor pen is selected
            // below.
            DcObjectsScope scope(dc, ChannelPen(0));
            dc.SelectObject(ChannelBrush(0));
            dc.SelectClipRgn(linear ? &linearRegion : &weightedRegion);
            DrawBandBar(linear ? linearBar : weightedBar, total);
        }
        // Widened from the single bar to the whole area, so that the level line can run across the
        // bands as well.
        dc.SelectClipRgn(&areaRegion);
        DcObjectsScope scope(dc, &g.cursorPen);
        plotWindow.DrawLevelCursor(dc, linear ? linearCentre : weightedCentre, total, areaRight);
    }
    dc.SelectClipRgn(nullptr);
    CFont* oldFont = dc.SelectObject(textFont);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    // The text is drawn into a copy, so DrawText cannot alter the layout's rectangle.
    CRect r = readoutRect;
    dc.DrawText(readoutText.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
    DrawTextAtCorner(plotWindow, xAxisText, true);
    DrawTextAtCorner(plotWindow, octaveUnitText, false);
    DrawStatusText(plotWindow, 0);
}
