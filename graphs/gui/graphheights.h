#pragma once
// The six graph heights of a page: how tall a static graph, a dynamic graph
// and the stacks of them may be below the page's key strip. The page works
// them out from the theme and the settings when its window is made; the
// graphs and their container read them.

#include <array>

// The inputs of the six graph heights; the theme and the settings give them.
struct GraphHeightInputs {
    int avail = 0;            // client height below key strip 1
    int stripFont = 0;        // L
    int thirdFont = 0;        // M
    int margin = 5;           // A
    int valueText = 0;        // B: "+888888.88888" in the value font
    int minStaticHeight = 0;  // settings "minimum static height"
    int minDynamicHeight = 0; // settings "minimum dynamic height"
};
std::array<int, 6> ComputeGraphHeights(const GraphHeightInputs& in);

// The graph heights of the newest page.
const std::array<int, 6>& GraphHeights();
void SetGraphHeights(const std::array<int, 6>& heights);
