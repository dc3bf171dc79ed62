#pragma once
// The graph of one number per record: overall vibration and envelope
// values, speed, DC values, shock-pulse maxima, sound levels, temperatures.
// It shows either the current value as a large number with its unit and
// the percentages against the previous value and the reference, or the
// trend of the values in one time plot, with a statistics table over the
// whole trend in history mode.

#include <array>
#include <cfloat>
#include <vector>

#include "graphs/gui/graphstatic.h"
#include "graphs/gui/trendlimits.h"

// The percentage text of the value presentation: " [L+10%, R-50%]" for a
// value against the previous value (L) and the reference (R), each part
// only when that value exists (a previous value or reference of 0 gives
// the no-value text); empty when neither exists.
CString TrendPercentText(double value, double referenceDisplay, double previousDisplay);

// The statistics table of a trend row, 6 rows of 3 cells: the count, the
// mean, the standard deviation (as "σ"), the maximum and the minimum with
// their share of the mean, and the span between them. Entries without
// value are left out; values are written through the axis.
std::vector<std::array<CString, 3>> TrendStatisticsRows(const Axe& axis, const double* values, int count);

class CGraphStaticWideband : public CGraphStatic
{
  public:
    CGraphStaticWideband();

    bool HasProperties() override { return runupTrend || timeMode || isLevel; }
    // The statistics table belongs to a drawn history trend.
    bool HasExtendedProperties() override { return trendDrawn && timeMode; }
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    bool OffersLimitsMenu() override { return true; }
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    // Also the limits checker of the item: from the container's limits when
    // the graph stands in a graph container, else one without levels.
    void BuildHeader() override;
    // Also the read-out rows of the previous value ("L", in a route or with
    // a reference) and of the reference ("R").
    void CreateView() override;
    // Also the limit band of a valid current value at its record's speed.
    void Recompute() override;
    SignalWindow* GetTrendWindow() override { return curvesDrawn ? &trendPlot : nullptr; }

    // The value text (and percentages) of the current record.
    virtual void BuildValueReadout();

    bool isLevel = false;
    bool isDecibel = false;
    CString percentText;
    SignalWindowProporcional trendPlot;
    AxeFeedbackOrdinate ordinateFeedback;
    std::vector<std::array<CString, 3>> statistics;
    double exactValue = DBL_MAX;
    double shownValue = DBL_MAX;
    bool hasReference = false;
    double referenceValue = DBL_MAX;
    double referenceDisplay = DBL_MAX;
    double previousDisplay = DBL_MAX;
    std::unique_ptr<k7700::LimitsChecker> limitsChecker;
    k7700::LimitBand limitBand;
    TrendLimitsDrawing limitsDrawing;

  private:
    void DrawCurrentValues() override;
    void DrawTrend() override;
    void DrawStatistics();
    // The current value of the buffer and its range, in the graph's unit.
    double CurrentValue() const;
};
