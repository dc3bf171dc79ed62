#pragma once
// The shaft centreline graph: the gaps A and B of two proximity probes and
// the centre position X, Y that follows from them. Without a trend it
// shows the four current values; as a trend, by the item's orbit view,
// the centreline (Y against X, view 0), the gaps A and B over time (1) or
// X and Y over time (2).

#include "graphs/gui/graphstatic.h"

enum GapsView : int { kGapsCentreline = 0, kGapsAB = 1, kGapsXY = 2 };

class CGraphStaticGaps : public CGraphStatic
{
  public:
    CGraphStaticGaps();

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
    SignalWindow* GetTrendWindow() override { return curvesDrawn ? &plotA : nullptr; }
    // "A: ..; B: ..; X: ..; Y: .." with "-" and the unit for a channel
    // with a warning (X and Y: either channel).
    virtual void BuildValueText();

    SignalWindowProporcional plotA, plotB, plotX, plotY;
    SignalWindowPolar centrePlot;
    AxeFeedbackOrdinate feedbackA, feedbackB, feedbackX, feedbackY;
    TrendCursorValue cursorA{DBL_MAX, DBL_MAX}, cursorB{DBL_MAX, DBL_MAX}, cursorX{DBL_MAX, DBL_MAX},
        cursorY{DBL_MAX, DBL_MAX};

  private:
    int View() const;
    // The ordinates the Y keys act on in the current view, with the exact
    // cursor values they zoom at.
    int ViewOrdinates(Axe* axes[2], double at[2]);
    // Whether the test holds for any of them (only while a trend is drawn),
    // and the action on each with its value.
    template <typename Test> bool AnyViewOrdinate(Test test);
    template <typename Action> void ForEachViewOrdinate(Action action);
    void DrawCurrentValues() override;
    void DrawTrend() override;
};
