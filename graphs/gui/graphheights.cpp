/*
 * Works out six graph heights from font heights, a margin and configured minimums, and keeps one
 * program-wide set that reads as zeros until SetGraphHeights replaces it.
 */
#include "graphs/gui/graphheights.h"

#include <algorithm>

namespace
{

std::array<int, 6>& heights()
{
    static std::array<int, 6> h{};
    return h;
}

} // namespace

std::array<int, 6> ComputeGraphHeights(const GraphHeightInputs& in)
{
    const int L = in.stripFont, M = in.thirdFont, A = in.margin, B = in.valueText;
    // An avail of 600 caps the heights at 900; h[1] alone goes uncapped.
    const int H = in.avail * 3 / 2;
    const int s = std::max(std::max(M, 3 * L) + 2, in.minStaticHeight);
    const int d5 = std::max(A + 5 * B, in.minDynamicHeight);
    const int d4 = std::max(A + 4 * B, in.minDynamicHeight);
    std::array<int, 6> h{};
    h[0] = std::min(H, L + 6 + s);
    h[1] = d5;
    h[2] = std::min(H, L + 6 + d5) - 1;
    h[3] = std::min(H, L + 6 + 2 * d4) - 1;
    h[4] = std::min(H, L + 3 * (d4 + 2)) - 1;
    // Builds on h[0], which must be set first.
    h[5] = std::min(H, L + 3 * (h[0] + 2));
    return h;
}

const std::array<int, 6>& GraphHeights()
{
    return heights();
}

void SetGraphHeights(const std::array<int, 6>& h)
{
    heights() = h;
}
