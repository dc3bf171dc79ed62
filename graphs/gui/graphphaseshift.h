#pragma once
// The phase-shift graph of two channels: the amplitude ratio B/A, the phase
// difference ΦB-ΦA, the coherence and the complex ratio. Without a trend it
// shows the current values in text beside a phase dial; as a trend, by the
// item's phase-shift view, three time plots (phase, ratio, coherence; view
// 0) or the complex ratio in its plane (imaginary against real part; 1).

#include "graphs/gui/graphstatic.h"

enum PhaseShiftView : int { kPhaseShiftTime = 0, kPhaseShiftComplex = 1 };

// "ΦB-ΦA: <phase><degrees>; B/A: <ratio>; coh: <coherence>": the phase
// signed with one decimal, the coherence with two decimals.
CString PhaseShiftValueText(double ratio, double phase, double coherence, const CString& degrees);

class CGraphStaticPhaseShift : public CGraphStatic
{
  public:
    CGraphStaticPhaseShift();

    bool HasProperties() override { return runupTrend || timeMode; }
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    void ZoomOutX() override;
    void ZoomInX() override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void CreateView() override;
    SignalWindow* GetTrendWindow() override { return curvesDrawn ? &phasePlot : nullptr; }

    SignalWindowProporcional ratioPlot, phasePlot, coherencePlot;
    SignalWindowPolar complexPlot;
    AxeFeedbackOrdinate ratioFeedback, phaseFeedback, coherenceFeedback, realFeedback, imagFeedback;
    TrendCursorValue ratioAtCursor{DBL_MAX, DBL_MAX}, phaseAtCursor{DBL_MAX, DBL_MAX},
        coherenceAtCursor{DBL_MAX, DBL_MAX}, imagAtCursor{DBL_MAX, DBL_MAX}, realAtCursor{DBL_MAX, DBL_MAX};
    // The part of the plot the phase dial took; empty without a dial.
    RECT dialRect{0, 0, 0, 0};

  private:
    // The item's view; -1 for a view that has no meaning (no zoom, no move).
    int View() const;
    // The ordinate the Y keys act on in the view and the value they zoom
    // at; null in a view without one.
    Axe* ViewOrdinate(double* at = nullptr);
    void DrawCurrentValues() override;
    void DrawTrend() override;
};
