#pragma once
// The filtered-orbit graph: the shaft's path in the plane of two probes,
// rebuilt from the amplitudes and phases of the selected running-speed
// orders of channels A and B (the half order and orders 1 to 10). By the
// item's filtered-orbit view it shows the orbit (0) in a polar plot with
// equal scales, the probe directions, a key-phasor mark per revolution, the
// start point, the direction of rotation and a point cursor; or the order
// bars (1): amplitude and phase of A and of B, one plot above the other.
// It never shows a trend. A record without a speed above 0 has no
// revolution to draw: its orbit is refused and nothing is drawn in the
// plot.

#include "graphs/axis/filteredorbit.h"
#include "graphs/gui/graphstatic.h"

enum FilteredOrbitView : int {
    kFilteredOrbitOrbit = 0,
    kFilteredOrbitBars = 1,
};

class CGraphStaticFOrbit : public CGraphStatic
{
  public:
    CGraphStaticFOrbit();

    bool HasProperties() override { return true; }
    bool CanMoveCursorRight() override;
    bool CanMoveCursorLeft() override;
    void MoveCursorLeft(int step) override;
    void MoveCursorRight(int step) override;
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    void ZoomOutX() override;
    void ZoomInX() override;
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;
    SignalWindow* GetTrendWindow() override { return nullptr; }

    // The point of the orbit cursor; (0, 0) beyond the points.
    void CursorPoint(double& x, double& y) const;

    CString amplitudeTitle;
    SignalWindowProporcional amplitudePlotA, phasePlotA, amplitudePlotB, phasePlotB;
    SignalWindowPolar orbitPlot;
    AxeFeedbackOrdinate orbitXFeedback, orbitYFeedback;
    // One feedback per order plot's value axis: a drag or wheel over one
    // channel's plot zooms that plot alone.
    AxeFeedbackOrdinate amplitudeAFeedback, amplitudeBFeedback, phaseAFeedback, phaseBFeedback;
    // The order axis of the four plots follows the buffer's order window.
    AxeFeedbackAbscissa lineFeedback;
    k7700::AnglePair probeFrame;
    bool frameUsable = false;
    FilteredOrbit orbit;
    // The smallest and largest coordinate of the orbit's points, the value
    // range its direction arrow measures the start's neighbourhood in.
    double orbitLow = 0.0, orbitHigh = 0.0;
    bool orbitDirty = true;
    // The record's speed is not above 0: no orbit.
    bool orbitRefused = false;
    // The buffer's window over the orbit points, whose cursor the cursor
    // keys move (0 … points − 1); null without a filtered-orbit buffer.
    k7700::ViewRange* OrbitWindow() const;
    int mode = kFilteredOrbitOrbit;

  private:
    void DrawCurrentValues() override;
    void DrawTrend() override { DrawCurrentValues(); }
    void BuildOrbit();
    void DrawOrbit();
    void DrawOrders();
    // The amplitudes and phases of the current record, by order.
    OrderComponents Components() const;
    // The Y axes the keys act on: the orbit's, and in the bar view first
    // those of amplitude plots A and B.
    int YAxes(Axe* axes[3], double at[3]);
    bool AnyYAxis(bool (*test)(const Axe&));
};
