#pragma once
// The fault-identification graph: six fault displays (motor and bearing with
// their overall values, unbalance, looseness, misalignment and other
// sources) with level bars, the ISO evaluation of the machine, and a pie of
// how the vibration is distributed over the four fault sources.

#include <array>

#include "graphs/gui/graph.h"
#include "graphs/gui/merolicons.h"
#include "modules/conditions/merolresult.h"
#include "ui/widgets/displaywidgets.h"
#include "ui/widgets/drawaids.h"

// The pie's slices in drawing order from the four shares (unbalance,
// misalignment, looseness, other): unbalance, looseness, other,
// misalignment.
std::array<double, 4> MerolPieValues(const std::array<double, 4>& shares);

class CGraphMerol : public CGraph
{
  public:
    // The fault sources of the pie and the legend.
    enum Source { kUnbalance, kMisalignment, kLooseness, kOther };

    CGraphMerol();

    bool HasProperties() override { return false; }
    void DrawFrame(int left, int right, int top, int bottom, int titleHeight) override;
    void Recompute() override;
    void BuildHeader() override;
    void DrawCurves() override;
    bool HasData() override;
    bool HasAveragingProgress() override;

    // The slice (0 to 3) that shows a source, and the brush of that slice.
    static int SliceOf(Source source);
    CBrush* SourceBrush(Source source) { return &sliceBrushes[size_t(SliceOf(source))]; }

    MerolResultView result;
    DisplayIconBars motorDisplay, bearingDisplay, unbalanceDisplay, loosenessDisplay, misalignmentDisplay,
        otherDisplay;
    DisplayIconIso isoDisplay, isoDisplayLow;
    PieChart distribution;
    std::array<CBrush, 4> sliceBrushes;
    // The legend squares beside the unbalance, looseness, misalignment and
    // other displays.
    std::array<RECT, 4> legendRects{};
    // The pictures of the displays (the program's, not owned).
    MerolIcons* icons = &MerolIcons::Global();

  private:
    bool ValidData() const;
};
