/*
 * Presents one number per record, as a large current value or as a trend over time. BuildHeader
 * settles the kind of value, the reference and the limits checker; CreateView relies on these when
 * it sets up the value axis and converts the reference and previous value through it. The draw
 * methods use the results, and DrawTrend falls back to DrawCurrentValues when there is nothing to
 * plot. DBL_MAX stands for a missing value.
 */
#include "graphs/gui/graphwideband.h"

#include <cmath>

#include "core/base/numeric.h"
#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/databuffer_typeinfo.h"
#include "model/buffer/reference.h"
#include "text/counttexts.h"
#include "text/numberformat.h"
#include "ui/widgets/theme.h"

namespace
{

// Detection type of the stored sound levels.
constexpr int kDetectRms = 3;

// (value - base) x 100 / base; no value for a base of 0 or without one.
double PercentChange(double value, double base)
{
    // DBL_MAX is itself a number, so without these tests the formula would yield a huge percentage
    // instead of no value. A value of 50 against a base of 100 gives -50.
    if (!k7700::is_defined(base) || base == 0.0 || !k7700::is_defined(value))
        return DBL_MAX;
    return (value - base) * 100.0 / base;
}

CString PercentCell(double value, double mean)
{
    const double p = PercentOfMean(value, mean);
    CString text = k7700::is_defined(p) ? FormatNumberDefault(p) : k7700::no_value_text();
    text += L"%";
    return text;
}

} // namespace

CString TrendPercentText(double value, double referenceDisplay, double previousDisplay)
{
    CString text;
    if (k7700::is_defined(previousDisplay))
        text.Format(L"L%s%%", FormatNumberSigned(PercentChange(value, previousDisplay), true));
    if (k7700::is_defined(referenceDisplay)) {
        CString part;
        part.Format(L"R%s%%", FormatNumberSigned(PercentChange(value, referenceDisplay), true));
        // The comma is needed when both parts exist; a reference alone gives " [R-50%]".
        if (!text.IsEmpty())
            text += L", ";
        text += part;
    }
    if (text.IsEmpty())
        return text;
    CString wrapped;
    wrapped.Format(L" [%s]", text);
    return wrapped;
}

std::vector<std::array<CString, 3>> TrendStatisticsRows(const Axe& axis, const double* values, int count)
{
    const TrendStatistics st = ComputeTrendStatistics(values, count);
    auto shown = [&](double v) { return CGraph::AxisValueText(axis, v); };
    // Subtracting two missing marks could look like a real span, so the missing mark is passed on
    // instead. A maximum of 12 and a minimum of 8 give 4.
    const double span = k7700::is_defined(st.maximum) ? std::fabs(st.maximum - st.minimum) : DBL_MAX;
    std::vector<std::array<CString, 3>> rows;
    rows.push_back({L"n", IntToText(st.count), CString()});
    rows.push_back({L"EX", shown(st.mean), CString()});
    rows.push_back({L"\u03c3", shown(st.deviation), CString()});
    rows.push_back({L"Xmax", shown(st.maximum), PercentCell(st.maximum, st.mean)});
    rows.push_back({L"Xmin", shown(st.minimum), PercentCell(st.minimum, st.mean)});
    rows.push_back({L"Xmax-Xmin", shown(span), PercentCell(span, st.mean)});
    return rows;
}

CGraphStaticWideband::CGraphStaticWideband()
{
    trendPlot.ordinate.SetNiceRange(true);
    sizeClass = 0;
}

// ------------------------------------------------------------- Y keys

bool CGraphStaticWideband::CanZoomInY()
{
    return trendDrawn && trendPlot.ordinate.PixelsValid();
}

bool CGraphStaticWideband::CanZoomOutY()
{
    return trendDrawn && AxisCanZoomOut(trendPlot.ordinate);
}

// Down looks for room above the window: with a full range up to 10 and a window up to 6 there is
// some. MoveDown accordingly calls the axis's MoveUp.
bool CGraphStaticWideband::CanMoveDown()
{
    return trendDrawn && trendPlot.ordinate.fullMax() > trendPlot.ordinate.windowMax();
}

bool CGraphStaticWideband::CanMoveUp()
{
    return trendDrawn && trendPlot.ordinate.windowMin() > trendPlot.ordinate.fullMin();
}

void CGraphStaticWideband::ZoomInY()
{
    trendPlot.ordinate.ZoomInAt(shownValue);
}

void CGraphStaticWideband::ZoomOutY()
{
    trendPlot.ordinate.ZoomOutAt(shownValue);
}

// The key's direction is opposite to the axis's, and the step count is not used. CanMoveDown tests
// the same end of the range.
void CGraphStaticWideband::MoveDown(int)
{
    trendPlot.ordinate.MoveUp();
}

void CGraphStaticWideband::MoveUp(int)
{
    trendPlot.ordinate.MoveDown();
}

// ------------------------------------------------------------- the slots

void CGraphStaticWideband::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    CGraphStatic::DrawFrame(left, right, top, bottom, titleHeight);
    trendPlot.LayoutWithAxes(RECT{left, top, right, bottomTextY}, 1, true);
}

void CGraphStaticWideband::BuildHeader()
{
    CGraphStatic::BuildHeader();
    if (!buffer)
        return;
    const int type = Type().dataType;
    isDecibel = type == k7700::DT_SOUND_LEVEL || type == k7700::DT_EQ_SOUND_LEVEL;
    isLevel = isDecibel || type == k7700::DT_WIDEBAND;
    // The cast gives null both for no reference and for one of another kind, so either counts as
    // having none.
    const auto* reference = dynamic_cast<const k7700::ReferenceValue*>(buffer->reference.get());
    hasReference = reference != nullptr;
    referenceValue = DBL_MAX;
    if (reference) {
        referenceValue = reference->value;
        // A sound level kept in dB (a reference of an older record) is made
        // linear in its own unit first, as the graph's values are.
        const k7700::Unit* referenceUnit = k7700::bufferinfo::unit(reference->type);
        // The level is undone as 10^(dB / 20) times the unit's scale: 60 dB with a scale of 2
        // becomes 1000 x 2 = 2000. A missing value is skipped, as the power would turn its mark
        // into infinity.
        if (isDecibel && reference->UnitKind() == 0 && k7700::is_defined(referenceValue))
            referenceValue = std::pow(10.0, referenceValue / 20.0) *
                             (referenceUnit != nullptr ? referenceUnit->GetScale() : 1.0);
        // A reference of another unit is turned into the graph's; one that
        // cannot be converted is not shown.
        const k7700::Unit* graphUnit = k7700::bufferinfo::unit(Type());
        // A failed conversion hides the reference if both units are known and differ; with equal
        // units or an unknown one the number is kept as it stands.
        if (!k7700::convert_in_place(referenceValue, referenceUnit, graphUnit, nullptr, nullptr) &&
            referenceUnit != nullptr && graphUnit != nullptr && *referenceUnit != *graphUnit)
            hasReference = false;
    }
    auto* container = dynamic_cast<CGraphWnd*>(GetParent());
    limitsChecker = container != nullptr ? container->CreateLimitsChecker(buffer->GetItem().id, Type())
                                         : std::make_unique<k7700::LimitsCheckerNone>();
    // limitsDrawing gets a bare pointer to the checker that limitsChecker owns. The assignment
    // above has destroyed the previous one, so the new pointer must be handed over before the next
    // drawing.
    limitsDrawing.SetChecker(limitsChecker.get());
}

void CGraphStaticWideband::CreateView()
{
    CGraphStatic::CreateView();
    // Emptied so that the next history trend computes its table anew; DrawTrend fills it when it
    // finds it empty.
    statistics.clear();
    sizeClass = asTrend ? 1 : 0;
    if (!buffer)
        return;
    const k7700::MeasParams& p = Params();
    Axe& y = trendPlot.ordinate;
    y.SetRangeMode(p.rangeMode == kRangeFixed ? kRangeFixed : kRangeCurrent);
    if (isLevel) {
        double factor = 1.0;
        if (isDecibel) {
            // A detection type of 0 means the global default. The factor leads from the stored RMS
            // values to the chosen detection.
            const int detect = p.detectType != 0 ? p.detectType : GlobalSettings().GetDefaultDetection();
            factor = k7700::detect_type_factor(kDetectRms, detect);
        } else if (Type().IsEnvelopeDetection()) {
            yUnitText.Empty();
        }
        y.SetScaleFactor(factor);
        y.SetDecibelSpan(p.decibelSpan);
        y.SetScale(p.scaleKind, false);
        if (const k7700::Unit* unit = Type().GetDisplayUnit(); unit && !unit->IsNone())
            y.SetReference(unit->GetScale());
    } else {
        y.SetScaleFactor(1.0);
        y.SetDecibelSpan(100.0);
        y.SetScale(kScaleLinear, false);
    }
    readoutTable.Clear();
    // Cleared first, because TrendPercentText leaves out a part whose value is missing; without a
    // route or a reference both stay missing.
    previousDisplay = DBL_MAX;
    referenceDisplay = DBL_MAX;
    auto* container = dynamic_cast<CGraphWnd*>(GetParent());
    const bool route = container != nullptr && container->InRouteModule();
    if (route || hasReference) {
        // The previous value counts when the record it comes from is
        // complete and has a value.
        const k7700::ValueEntry& previous = buffer->GetPreviousValue();
        // Both low bits of kind must be set: 3 or 7 passes, 1 or 2 does not. AxisValue depends on
        // the axis settings made above, so this cannot move ahead of them.
        if ((previous.kind & 3) == 3 && k7700::is_defined(previous.values[0])) {
            previousDisplay = AxisValue(y, previous.values[0]);
            AddReadoutRow(L"L", FormatNumberDefault(previousDisplay), yUnitText,
                          static_cast<uint32_t>(previous.status));
        }
        if (hasReference) {
            referenceDisplay = AxisValue(y, referenceValue);
            AddReadoutRow(L"R", FormatNumberDefault(referenceDisplay), yUnitText,
                          buffer->reference->header.status);
        }
        readoutTable.Layout();
    }
    timeFeedback.SetAxes({&trendPlot.abscissa});
    ordinateFeedback.SetAxes({&trendPlot.ordinate});
}

// Gives DBL_MAX if the buffer is missing, is of another kind or holds no record. A null buffer
// casts to null, so it is not dereferenced.
double CGraphStaticWideband::CurrentValue() const
{
    const auto* values = dynamic_cast<const k7700::DataBufferStatic*>(buffer);
    return values && buffer->hasRecord ? values->value : DBL_MAX;
}

// Needs the axis and the two comparison values from CreateView. With a warning bit in the record's
// status the number is withheld: a dash with the unit appears, without percentages.
void CGraphStaticWideband::BuildValueReadout()
{
    if ((Header().status & kRecordWarningBits) != 0) {
        valueText.Format(L"- %s", yUnitText);
        percentText.Empty();
        return;
    }
    const double value = AxisValue(trendPlot.ordinate, CurrentValue());
    percentText = TrendPercentText(value, referenceDisplay, previousDisplay);
    valueText = ValueWithUnit(FormatNumberDefault(value), yUnitText);
}

void CGraphStaticWideband::Recompute()
{
    CGraphStatic::Recompute();
    // Reset first, so that a missing record or checker does not leave the previous band standing.
    limitBand = k7700::LimitBand();
    if (buffer && buffer->hasRecord && limitsChecker)
        limitBand = limitsChecker->Evaluate(CurrentValue(), Header().speed);
}

void CGraphStaticWideband::DrawCurrentValues()
{
    if (!ValueDrawCheck())
        return;
    // Fills valueText and percentText, so it has to run before the display is drawn.
    BuildValueReadout();
    const auto* values = dynamic_cast<const k7700::DataBufferStatic*>(buffer);
    const double min = values ? AxisValue(trendPlot.ordinate, values->minimum) : DBL_MAX;
    const double max = values ? AxisValue(trendPlot.ordinate, values->maximum) : DBL_MAX;
    plot.DrawValueDisplay(memDC, valueText, percentText, &readoutTable, limitsDrawing.Badge(limitBand),
                          yUnitText, min, max, timeMode, Type().IsAveraged(), StatusTextBoxes(plot, 0));
    DrawStatusText(plot, 0);
}

void CGraphStaticWideband::DrawTrend()
{
    k7700::TrendStore* trend = ShownTrend();
    if (!ComputeVisibleRange(trend) || trend->values.empty()) {
        DrawCurrentValues();
        return;
    }
    // Set past the fallback above, since the Y keys take it as the sign that the trend axis is in
    // use. They zoom around the shownValue stored here.
    trendDrawn = true;
    const TrendCursorValue v = ValueAtCursor(*trend, 0);
    exactValue = v.exact;
    shownValue = v.shown;
    PutTimeWindowOnAxis(trendPlot);
    FitValueRange(trendPlot, trend->row_minimum[0], trend->row_maximum[0], hasReference, referenceValue);
    const COLORREF colour = channelColours.empty() ? textColour : channelColours.front();
    limitsDrawing.SetEntries(trend->x.data(), trend->speeds.empty() ? nullptr : trend->speeds.data(),
                             static_cast<int>(trend->count));
    DrawTrendPlot(trendPlot, *trend, 0, colour, yUnitText, shownValue, hasReference, referenceValue,
                  &limitsDrawing);
    ReadoutOneValue(trendPlot, L"Y", exactValue);
    if (timeMode && buffer->item.measParams.showStatistics != 0) {
        // Taken over the whole trend, not the visible window, so it can be kept while the cursor
        // or the window moves.
        if (statistics.empty())
            statistics = TrendStatisticsRows(trendPlot.ordinate, trend->values[0].data(),
                                             static_cast<int>(trend->count));
        DrawStatistics();
    }
    DrawStatusText(trendPlot, 1);
    DrawWindowTimes(trendPlot);
}

// Sizes the table from measured text, drops columns and rows until it fits, and sets it against
// the plot's right edge. memDC gets back the objects, text colour and background mode it had on
// entry.
void CGraphStaticWideband::DrawStatistics()
{
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(&GetPlotResources().smallFont);
    const int lineHeight = dc.GetTextExtent(std::wstring(L"8")).cy;
    int widths[3] = {0, 0, 0};
    for (const auto& row : statistics)
        for (size_t c = 0; c < 3; ++c)
            widths[c] = std::max(widths[c], static_cast<int>(dc.GetTextExtent(row[c].str()).cx));
    const int gap = 6;
    const CRect& p = trendPlot.plotRect;
    // The table stays over the plot, clear of the axis labels beside and
    // below it: the percent column goes first when the plot is too narrow,
    // then the whole table; rows that do not fit above the plot's bottom
    // are left out.
    size_t columns = 3;
    auto width_of = [&](size_t n) {
        // Gaps stand before, between and after the columns: widths of 50, 60 and 40 need 4 x 6 +
        // 150 = 174 pixels, the first two alone 3 x 6 + 110 = 128.
        int w = (static_cast<int>(n) + 1) * gap;
        for (size_t c = 0; c < n; ++c)
            w += widths[c];
        return w;
    };
    while (columns > 1 && width_of(columns) > p.Width())
        --columns;
    const int top = trendPlot.windowRect.top + lineHeight;
    // With the bottom at 100, the top at 20 and lines of 14, (100 - 20 - 6) / 14 gives 5 rows. The
    // floor of 0 comes before the cast, since a negative number would become a huge unsigned
    // count.
    const size_t rows = lineHeight > 0
                            ? std::min(statistics.size(),
                                       static_cast<size_t>(std::max(0, (p.bottom - top - gap) / lineHeight)))
                            : 0;
    if (columns < 2 || rows == 0) {
        dc.SelectObject(oldFont);
        return;
    }
    const int tableWidth = width_of(columns);
    // Adds one gap of height, half above the rows and half below; the first row therefore starts
    // at gap / 2.
    const int tableHeight = lineHeight * static_cast<int>(rows) + 2 * gap / 2;
    CRect box(p.right - tableWidth, top, p.right, top + tableHeight);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    CPen* oldPen = dc.SelectObject(&GetPlotResources().axisPen);
    CBrush* oldBrush = dc.SelectObject(&theme().graph.backgroundBrush);
    dc.Rectangle(&box);
    int y = box.top + gap / 2;
    for (size_t r = 0; r < rows; ++r) {
        const auto& row = statistics[r];
        int x = box.left + gap;
        for (size_t c = 0; c < columns; ++c) {
            CRect cell(x, y, x + widths[c], y + lineHeight);
            dc.DrawText(row[c].str(), &cell, DT_SINGLELINE | DT_NOPREFIX | (c == 0 ? DT_LEFT : DT_RIGHT));
            x += widths[c] + gap;
        }
        y += lineHeight;
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}
