#pragma once
// The ultrasound graph: the level in dB and the shock factor of each
// record, as the current values in large text or as two time plots.

#include "graphs/gui/graphstatic.h"

// "Level: <level> dB, Shock Factor: <shock>": the level without decimals,
// the shock factor with one decimal below 9.95, else none.
CString UltrasoundValueText(double level, double shock);

class CGraphStaticUltrasound : public CGraphStatic
{
  public:
    CGraphStaticUltrasound();

    bool HasProperties() override { return runupTrend || timeMode; }
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    // Also the buffer's reference level, when it has one.
    void BuildHeader() override;
    // Also the read-out row of the reference level ("R").
    void CreateView() override;
    SignalWindow* GetTrendWindow() override { return curvesDrawn ? &levelPlot : nullptr; }
    virtual void BuildValueText();

    SignalWindowProporcional levelPlot;
    SignalWindowProporcional shockPlot;
    AxeFeedbackOrdinate levelFeedback;
    AxeFeedbackOrdinate shockFeedback;
    TrendCursorValue levelAtCursor{DBL_MAX, DBL_MAX};
    TrendCursorValue shockAtCursor{DBL_MAX, DBL_MAX};
    bool hasReference = false;
    double referenceLevel = DBL_MAX; // dB

  private:
    void DrawCurrentValues() override;
    void DrawTrend() override;
};
