#pragma once
// The octave graph: one bar per band of an octave or fractional-octave
// spectrum with a max-hold mark over each, and at the right end the bars of
// the linear total and, with a frequency weighting, the weighted total. The
// cursor steps over the bands and then onto the totals; its place lives in
// the buffer as a kind and a band frequency.

#include <vector>

#include "graphs/gui/graphdynamic.h"

// The band of `centres` (ascending) nearest to f: an exact match, else the
// nearer neighbour (the lower one at equal distance); the first below the
// first band and the last above the last; 0 without bands.
int NearestBand(const std::vector<double>& centres, double f);

class CGraphOctave : public CGraphDynamic
{
  public:
    CGraphOctave();

    bool IsCompatible(CGraph* other) override;
    bool CanZoomInX() override { return false; }
    bool CanZoomOutX() override { return false; }
    bool CanZoomInY() override { return false; }
    bool CanZoomOutY() override { return false; }
    bool CanMoveLeft() override { return false; }
    bool CanMoveRight() override { return false; }
    bool CanMoveDown() override { return false; }
    bool CanMoveUp() override { return false; }
    int CursorMax() override { return cursorMax; }
    int CursorMin() override { return 0; }
    SignalWindowDynamic* GetPeakFinder() override { return &plotWindow; }
    void MoveCursorLeft(int step) override;
    void MoveCursorRight(int step) override;
    void OnWindowChanged() override;
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void CreateView() override;
    void DrawCurves() override;
    const double* GetBandCentres(int& count) override
    {
        count = static_cast<int>(bandCentres.size());
        return bandCentres.empty() ? nullptr : bandCentres.data();
    }
    const CString* GetBandLabels(int& count) override
    {
        count = static_cast<int>(bandTexts.size());
        return bandTexts.empty() ? nullptr : bandTexts.data();
    }

    // The weighted total exists (a weighting A to D).
    bool HasWeightedTotal() const;
    int BandCount() const;

    SignalWindowProporcional plotWindow;
    CRect readoutRect;
    CRect linearBar;
    CRect weightedBar;
    CRgn linearRegion, weightedRegion, areaRegion;
    int areaRight = 0;
    int linearCentre = 0, weightedCentre = 0;
    int cursorMax = 0;
    CString octaveUnitText;
    std::vector<AxeLabel> bandLabels;
    std::vector<double> bandCentres;
    std::vector<CString> bandTexts;
    CString linearTotalText{L"L"};
    CString weightedTotalText;
    bool labelsStale = true;
    std::vector<double> maxHold;
    double linearMaxHold = -DBL_MAX;
    double weightedMaxHold = -DBL_MAX;

  protected:
    void OnTimer(UINT_PTR) override {}

  private:
    const double* Levels();
    double Total(int which);
    int BandsPerOctave() const;
    void DrawBands();
    void DrawReadoutPart();
    void DrawBandBar(const CRect& bar, double value);
    void DrawMaxHoldSegment(int x1, int x2, double value);
};
