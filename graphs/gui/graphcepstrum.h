#pragma once
// The cepstrum graph: amplitude over quefrency (a time-like axis whose
// values are periods). The single cursor reads the quefrency and the
// frequency it stands for, the periodic cursor marks the multiples of a
// period and the delta cursor measures one period.

#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/graphdynamic.h"

class CGraphCepstrum : public CGraphDynamic
{
  public:
    CGraphCepstrum();

    bool CanMoveSegmentLeft() override;
    bool CanMoveSegmentRight() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    SignalWindowDynamic* GetPeakFinder() override { return &plotWindow; }
    const double* GetCursorData() override;
    void MoveSegmentLeft(int step) override;
    void MoveSegmentRight(int step) override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void OnWindowChanged() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;

    SignalWindowProporcional plotWindow;
    AxeFeedbackAbscissa abscissaFeedback;
    AxeFeedbackOrdinate ordinateFeedback;

  private:
    const double* Values();
    bool SegmentCursor() const;
    void DrawCursorAndReadout(const double* values);
};
