#pragma once
// The order-analysis graph: for every record the amplitude and phase of the
// orders of the running speed (the half order and orders 1 to 10), their
// vector components and the speed; also the one-order amplitude and phase
// measurements. The current record is shown as order bars of amplitude and
// phase (orders) or as its value beside a phase dial (one order). As a
// trend of the buffer's cursor order, by the item's order view: amplitude,
// phase and speed over time (1, and any view without its own drawing),
// amplitude and phase over speed (2), amplitude and the vector distance
// from the record at the time cursor over speed (3), or the vector locus in
// the complex plane (4) or over time in an oblique 3-D view (5, whose Z
// keys zoom and move the time window). View 0 shows the current record
// only.

#include <vector>

#include "graphs/gui/graphstatic.h"
#include "ui/widgets/textgrid.h"

enum OrderView : int {
    kOrderCurrent = 0,
    kOrderTime = 1,
    kOrderSpeed = 2,
    kOrderDistance = 3,
    kOrderPolar = 4,
    kOrderPolar3D = 5,
};

// D of every entry: the distance of its vector (xs, ys) from the vector of
// entry `at`; 0 for all when `at` lies outside the entries, no value where
// either vector has none.
void VectorDistances(const double* xs, const double* ys, int count, int at, std::vector<double>& out);

class CGraphStaticOrda : public CGraphStatic
{
  public:
    CGraphStaticOrda();

    bool HasProperties() override;
    bool CanMoveCursorRight() override;
    bool CanMoveCursorLeft() override;
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    void MoveCursorLeft(int step) override;
    void MoveCursorRight(int step) override;
    void ZoomOutX() override;
    void ZoomInX() override;
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    bool CanZoomInZ() override;
    bool CanZoomOutZ() override;
    bool CanMoveZBack() override;
    bool CanMoveZForward() override;
    void ZoomInZ() override;
    void ZoomOutZ() override;
    void MoveZBack() override;
    void MoveZForward() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;
    SignalWindow* GetTrendWindow() override { return curvesDrawn ? &amplitudeTimePlot : nullptr; }

    CString amplitudeUnit;
    SignalWindowProporcional orderAmplitudePlot, orderPhasePlot;
    SignalWindowProporcional amplitudeTimePlot, phaseTimePlot, speedTimePlot;
    SignalWindowProporcional amplitudeSpeedPlot, phaseSpeedPlot, distanceSpeedPlot;
    SignalWindowPolar polarPlot;
    SignalWindow3DPolar polar3DPlot;
    AxeFeedbackOrdinate amplitudeFeedback, phaseFeedback, speedFeedback, distanceFeedback, polarFeedback,
        polar3DFeedback;
    // The depth of the time plane of the last 3-D drawing (seconds).
    double polar3DDepth = DBL_MAX;
    TrendCursorValue ampAtCursor{DBL_MAX, DBL_MAX}, phaseAtCursor{DBL_MAX, DBL_MAX},
        speedAtCursor{DBL_MAX, DBL_MAX}, distAtCursor{DBL_MAX, DBL_MAX}, xAtCursor{DBL_MAX, DBL_MAX},
        yAtCursor{DBL_MAX, DBL_MAX};
    CString polarXName, polarYName;
    std::vector<double> distances;
    double distMin = DBL_MAX, distMax = DBL_MAX;
    bool isOrderSpectrum = false;
    bool orderSpectrumShown = false;
    int viewKind = kOrderCurrent;
    // The part of the plot the phase dial took (one-order measurements).
    RECT dialRect{0, 0, 0, 0};
    // The orders of the current record with their amplitude and phase, beside
    // the order bars when the item's table switch is on; filled again after
    // each recompute with data.
    TextGrid orderTable;

  private:
    // The view the keys and the drawing follow: a view without its own
    // drawing is the time view.
    int KeyView() const;
    // The axes the X (Y) keys act on in the view, with the value each zooms
    // at; none in the time view (X) and without a trend.
    int XAxes(Axe* axes[3], double at[3]);
    int YAxes(Axe* axes[2], double at[2]);
    template <typename Test> bool AnyXAxis(Test test);
    template <typename Test> bool AnyYAxis(Test test);
    CString PhaseUnit() const;
    void DrawCurrentValues() override;
    void DrawTrend() override;
    void DrawOrders();
    void DrawCurrentValue();
    void FillOrderTable(const double* amplitudes, const double* phases);
    void DrawOrderTable();
    void DrawPolar3D(const k7700::TrendStore& trend, const double* xs, const double* ys, COLORREF colour);
};
