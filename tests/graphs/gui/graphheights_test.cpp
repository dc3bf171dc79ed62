// The six graph heights from the fonts, the margins and the settings' minimums.

#include "graphs/gui/graphheights.h"

#include <gtest/gtest.h>

namespace
{

struct HeightCase {
    const char* name;
    GraphHeightInputs in;
    std::array<int, 6> heights;
};

TEST(GraphHeights, FollowTheFontsTheMarginsAndTheMinimums)
{
    const HeightCase cases[] = {
        // H = 150, s = 62, d5 = 55, d4 = 45.
        {"fonts decide", {100, 20, 30, 5, 10, 0, 0}, {88, 55, 80, 115, 149, 150}},
        // The minimums raise s to 100 and d5, d4 to 90; H caps what it can.
        {"minimums decide", {100, 20, 30, 5, 10, 100, 90}, {126, 90, 115, 149, 149, 150}},
        // A tall page: nothing is capped by H.
        {"tall page", {1000, 10, 12, 5, 8, 0, 0}, {48, 45, 60, 89, 126, 160}},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeGraphHeights(c.in), c.heights);
    }
}

} // namespace
