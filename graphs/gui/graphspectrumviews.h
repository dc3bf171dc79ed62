#pragma once
// The spectrum graph with history views: besides the amplitude and phase
// views of the spectrum graph it shows the stored spectra of a time range
// as a cascade (a waterfall of slices along a depth axis z) or as a
// spectrograph (a colour map over frequency and z). z orders the records
// by time, by machine speed or by record number. The stored spectra are
// read once per time range into a history and re-sorted for another z
// kind without reading them again.

#include <memory>
#include <vector>

#include "graphs/axis/trendtime.h"
#include "graphs/gui/graphspectrum.h"
#include "platform/sys/wintime.h"

// Views of the history spectrum graph (the item's spectrumViews).
enum SpectrumViews : int {
    kSpectrumViewsAmplitude = 0,
    kSpectrumViewsCascade = 1,
    kSpectrumViewsSpectrograph = 2,
    kSpectrumViewsPhase = 3,
};
// How z orders the history (the item's axisZ).
enum CascadeAxisZ : int { kAxisZTime = 0, kAxisZSpeed = 1, kAxisZRegular = 2 };

// The records of the history between directory indices d and g (d <= g):
// every step-th from d, step = max(1, (g - d + 1) / spectra), and always g
// in place of the position that would have preceded it. A setting below 1
// (none, 0 or negative) is read as 32, the default of the setting.
std::vector<int> CascadeRecordIndices(int d, int g, int spectra);

class CGraphSpectrumViews : public CGraphSpectrum
{
  public:
    struct HistoryEntry {
        int lines = 0;
        double seconds = 0.0; // from the start of the global time range
        double speed = 0.0;   // Hz
        int index = 0;        // in the buffer's record directory
        std::vector<double> values;
    };

    CGraphSpectrumViews();
    ~CGraphSpectrumViews() override;

    // The time range of the container's record preview; equal ends: none.
    // The container sets it, and calls OnDataRangeReloaded after it read
    // the range anew.
    void SetGlobalTimeRange(const sys::FILETIME& start, const sys::FILETIME& end);
    void OnDataRangeReloaded() override;

    bool HasSegment() override { return ViewsKind() == kSpectrumViewsAmplitude; }
    bool IsTimeView() override { return false; }
    bool IsPhaseView() override { return ViewsKind() == kSpectrumViewsPhase; }
    bool CanZoomInY() override;
    bool CanZoomOutY() override;
    bool HasZDirection() override;
    bool CanMoveUp() override;
    bool CanMoveDown() override;
    bool CanZoomInZ() override;
    bool CanZoomOutZ() override;
    bool CanMoveZBack() override;
    bool CanMoveZForward() override;
    void ZoomInY() override;
    void ZoomOutY() override;
    void MoveDown(int step) override;
    void MoveUp(int step) override;
    void ZoomInZ() override;
    void ZoomOutZ() override;
    void MoveZBack() override;
    void MoveZForward() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;
    bool HasData() override { return true; }
    bool HasAveragingProgress() override { return true; }
    // The flat window's y axis window changed (a drag or a wheel turn):
    // a and b, in axis coordinates, become the visible z range.
    void SetTimeWindowSeconds(double a, double b);

    SignalWindow3DProporcional cascadeWindow;
    SignalWindowFlat flatWindow;
    std::vector<HistoryEntry> history;
    std::vector<double> zValues;
    std::vector<double> cursorValues;
    sys::FILETIME rangeStart{};
    sys::FILETIME rangeEnd{};
    double zFirst = 0.0, zLast = 0.0;
    double zMin = 0.0, zMax = 0.0;
    int zMode = kAxisZTime;
    double historyMax = -DBL_MAX;
    bool rangeTaken = false;
    bool historyBuilt = false;
    bool historySorted = false;

  private:
    class DepthFeedback;

    int ViewsKind() const;
    int AxisZ() const;
    bool HasGlobalRange() const;
    double SecondsFromGlobalStart(const sys::FILETIME& t) const;
    // The shared time state with the global range as its data span: the
    // time keys move and zoom (rangeStart, rangeEnd) within it about the
    // shared time cursor.
    TrendTimeState PreviewTimes() const;
    // zFirst, zLast from (rangeStart, rangeEnd), in seconds from the global
    // range start.
    void ZFromTimeRange();
    sys::FILETIME TimeAtSeconds(double seconds) const;
    // The z of the current record; without one the middle of the range.
    double CurrentZ();
    void BuildHistory();
    void SortHistory();
    // [lo, hi] shifted into [zMin, zMax] keeping its width, then clamped.
    void KeepInside(double& lo, double& hi) const;
    // The visible z range becomes [lo, hi]; in time mode the time range
    // follows.
    void SetZRange(double lo, double hi);
    // Builds the history and prepares the current spectrum (null without
    // one); false, with the empty-graph text drawn, without stored spectra.
    bool BeginHistoryDrawing(const double*& current);
    void DrawCascade();
    void DrawSpectrograph();
    void DrawDepthProfile(double currentValue, double currentZ, bool withCurrent);

    sys::FILETIME globalStart_{};
    sys::FILETIME globalEnd_{};
    // The key of the built history.
    sys::FILETIME keyStart_{};
    sys::FILETIME keyEnd_{};
    double keyOrigin_ = 0.0;
    double keyStep_ = 0.0;
    int keyIntegrations_ = 0; // of the cascade's value axis
    std::vector<const double*> slices_;
    // The record time in seconds of each sorted entry: what a tap on its
    // slice picks, whatever z lays the slices out by.
    std::vector<double> sliceSeconds_;
    std::unique_ptr<DepthFeedback> depthFeedback_;
};
