#pragma once
// The time waveform graph: amplitude over time (linear view) with the
// periodic and delta cursors and the period marks of the speed, or the
// waveform wound round a circle, one turn per shaft revolution as the
// tachometer pulses mark it (circular view). The read-out carries the
// record's overall RMS and 0-peak.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/graphdynamic.h"

// Views of the time graph (the item's timeView).
enum TimeView : int { kTimeViewLinear = 0, kTimeViewCircular = 1 };

// One angle per sample (radians) for the circular view: starting at pi/2
// at sample 0 and decreasing, one whole turn from each pulse mark to the
// next; before the second pulse the first revolution's step, after the
// last pulse the last step. Without pulses the step is one turn per
// revolution at the speed (Hz, samples dx seconds apart), or one turn for
// the record when there is no speed.
std::vector<double> WaveformAngles(const uint8_t* marks, int n, double speed, double dx);

class CGraphTime : public CGraphDynamicTimeOrbit
{
  public:
    CGraphTime();

    bool HasSegment() override { return true; }
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool CanMoveDown() override;
    bool CanMoveUp() override;
    SignalWindowDynamic* GetPeakFinder() override { return &linearWindow; }
    const double* GetCursorData() override { return Values(); }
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
    void ResetYRange() { linearWindow.ordinate.ResetDataRange(); }

    SignalWindowProporcional linearWindow;
    SignalWindowCircular circularWindow;
    std::vector<double> angles;
    AxeFeedbackAbscissa xFeedback;
    AxeFeedbackOrdinate yFeedback;
    double totRms = -DBL_MAX;
    double tot0P = -DBL_MAX;
    double offset = 0.0;
    // The degree labels of the time axis (owned by the axis), or null.
    AxeValuesCreatorDegrees* degreesCreator = nullptr;
    bool anglesStale = true;

  private:
    std::unique_ptr<BufferDegreesSource> degreesSource;
    bool Linear() const;
    const double* Values();
    const uint8_t* Marks();
    void ComputeTotals();
    void DrawLinear();
    void DrawMarksUnderText(SignalWindow& area, const CRect& backdrop) override;
    void DrawCircular();
};
