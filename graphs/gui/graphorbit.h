#pragma once
// The orbit graph: the shaft's movement seen by two displacement probes.
// View 0 draws the orbit (Y over X in equal scales, with the probe
// directions, the pulse marks, the start point and a direction arrow);
// view 1 the two probe waveforms A and B over time; view 2 the X and Y
// waveforms. The waveform views offer the periodic and delta cursors.

#include <memory>

#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/graphdynamic.h"
#include "model/buffer/databuffer.h"

// Views of the orbit graph (the item's orbitView).
enum OrbitView : int { kOrbitViewOrbit = 0, kOrbitViewProbes = 1, kOrbitViewXY = 2 };

// The DC offsets of X and Y from those of the probes A and B mounted at the
// frame's angles; false (both left alone) when either probe offset is not
// defined or the probes are too close together for the frame.
bool OrbitOffsets(const k7700::AnglePair& frame, bool frameValid, double offsetA, double offsetB,
                  double& offsetX, double& offsetY);

class CGraphOrbit : public CGraphDynamicTimeOrbit
{
  public:
    CGraphOrbit();

    bool HasSegment() override { return View() != kOrbitViewOrbit; }
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    const double* GetCursorData() override;
    SignalWindowDynamic* GetPeakFinder() override { return &firstWindow; }
    void ZoomOutX() override;
    void ZoomInX() override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveLeft(int step) override;
    void MoveRight(int step) override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void OnWindowChanged() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;

    SignalWindowProporcional firstWindow;
    SignalWindowProporcional secondWindow;
    SignalWindowPolar orbitWindow;
    k7700::AnglePair rotation;
    bool rotationValid = false;
    double offsetA = 0.0, offsetB = 0.0, offsetX = 0.0, offsetY = 0.0;
    double rmsA = -DBL_MAX, rmsB = -DBL_MAX, rmsX = -DBL_MAX, rmsY = -DBL_MAX;
    double zeroPeakA = -DBL_MAX, zeroPeakB = -DBL_MAX, zeroPeakX = -DBL_MAX, zeroPeakY = -DBL_MAX;
    // The degree labels of the two time axes (owned by the axes), or null.
    AxeValuesCreatorDegrees* degreesCreators[2] = {nullptr, nullptr};
    AxeFeedbackAbscissa xFeedback;
    AxeFeedbackOrdinate yFeedbackFirst;
    AxeFeedbackOrdinate yFeedbackSecond;

  private:
    std::unique_ptr<BufferDegreesSource> degreesSource;
    int View() const;
    // The four signals of the record: A, B, X, Y; null without a record.
    const double* Signal(int index);
    const uint8_t* Marks();
    void UpdateRotation();
    // Zooms the value axes of the view about the values at the cursor.
    void ZoomY(void (Axe::*zoom)(double));
    void DrawOrbit();
    void DrawWaveforms();
    void DrawWaveform(SignalWindowProporcional& window, const double* values, double offset, double& rms,
                      double& zeroPeak, CPen* pen, const CString& name);
};
