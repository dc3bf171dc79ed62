#pragma once
// The density graph: how often the value of a measurement fell into each
// of a series of logarithmic bins, as a percentage of all values counted.
// Positive values are drawn in one window (magnitude growing to the
// right), negative values in another, mirrored (magnitude growing to the
// left); with both the negative window takes the upper half. Each bin is a
// bar on a logarithmic percentage axis three decades deep; the bin axis is
// labelled with the bin edges. The cursor is a bin and walks along the
// value line across both windows.

#include <climits>
#include <map>

#include "graphs/axis/densitylabels.h"
#include "graphs/gui/graphdynamic.h"
#include "graphs/gui/view.h"
#include "model/buffer/densityhistogram.h"

// Where an end of the value line comes from.
enum DensityRangeMode : int { kDensityAccumulated = 0, kDensityCurrent = 1, kDensityUser = 2 };

// The ends of the value line, as the item's display parameters give them:
// the modes of its left (xMin) and right (xMax) end and the user's values
// (negative values left of zero).
struct DensityValueLine {
    int xMinMode = kDensityAccumulated;
    int xMaxMode = kDensityAccumulated;
    double xMin = 0.0;
    double xMax = 0.0;
};

class WindowForDensity : public SignalWindowProporcional
{
  public:
    explicit WindowForDensity(bool positiveValues);

    bool InUse() const { return first < last; }
    bool HasAccumulatedRange() const { return minBin <= maxBin; }
    void ResetAccumulatedRange();
    // The bin of a magnitude (floor(log10(x) / w)).
    int BinOf(double magnitude) const;
    // The value range of bin b on this side.
    void BinRange(int b, double& lo, double& hi) const;
    // Takes the histogram's bins of this side, their percentages and the
    // shown bins; maxPercent grows to the largest percentage.
    void Fill(const k7700::DensityHistogram& histogram, const WindowForDensity& other,
              const DensityValueLine& line, double& maxPercent);
    // A bar per bin of first..last at its percentage, growing rightwards on
    // the positive side; the finder becomes the bar finder.
    void DrawBandBars(CDC& dc);

    bool positive;
    double bandWidth = 0.0;
    int minBin = INT_MAX;
    int maxBin = INT_MIN;
    int first = 0;
    int last = 0;
    int total = 0;
    std::map<int, double> percent;
    const k7700::DensityCountMap* bins = nullptr;
    AxeValuesCreatorForDensity* creator = nullptr; // owned by the x axis's labels
};

class ViewForDensity : public View
{
  public:
    ViewForDensity(WindowForDensity* positive, WindowForDensity* negative)
        : positiveWindow(positive), negativeWindow(negative), current(negative)
    {
    }
    bool PlaceCursor(POINT pt) override;
    // Brings the cursor into a window in use: into `current`, or across to
    // the other window's smallest bin when it ran below current's.
    void ApplyCursorRule();
    void SetWindows(bool negativeInUse, bool positiveInUse);
    WindowForDensity* Other(const WindowForDensity* w) const
    {
        return w == positiveWindow ? negativeWindow : positiveWindow;
    }

    WindowForDensity* positiveWindow;
    WindowForDensity* negativeWindow;
    int cursor = 0;
    WindowForDensity* current;
};

class CGraphDensity : public CGraphDynamic
{
  public:
    CGraphDensity();

    bool IsCompatible(CGraph*) override { return false; }
    bool CanMoveCursorRight() override;
    bool CanMoveCursorLeft() override;
    bool CanZoomInX() override { return false; }
    bool CanZoomOutX() override { return false; }
    bool CanMoveLeft() override { return false; }
    bool CanMoveRight() override { return false; }
    int CursorMax() override { return 0; }
    int CursorMin() override { return 0; }
    SignalWindowDynamic* GetPeakFinder() override { return &positiveWindow; }
    void MoveCursorLeft(int step) override;
    void MoveCursorRight(int step) override;
    void OnWindowChanged() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void CreateView() override;
    void DrawCurves() override;

    // The read-out of window w at bin b.
    CString ReadoutText(const WindowForDensity& w, int b) const;

    WindowForDensity positiveWindow{true};
    WindowForDensity negativeWindow{false};
    ViewForDensity* densityView; // owned by the graph's view slot
    bool refill = true;

  private:
    // A density record is shown (its line count does not matter).
    bool HasRecord() const;
    const k7700::DensityHistogram* Histogram() const;
    void Fill();
    void DrawWindow(WindowForDensity& w);
    CRect frame_;
};
