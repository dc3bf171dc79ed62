// Percent placement of child windows.

#include "ui/widgets/percentlayout.h"

#include "tests/ui/rect_print.h"

#include <gtest/gtest.h>

namespace
{

// Checks that children are placed at percentages of their owner's client area. Each test makes an
// Owner of known pixel size, registers children with Set, moves them with ApplyAll and reads the
// result back through placed. A layout does not follow a resize by itself; ApplyAll has to run
// again after it.
struct Owner : CWnd {
    Owner(int cx, int cy) { Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, cx, cy}, nullptr, 0); }
    ~Owner() override { DestroyWindow(); }
};

// Converts the child's screen rectangle to its parent's client coordinates, the system the
// percentages refer to.
CRect placed(CWnd* wnd)
{
    CRect r;
    wnd->GetWindowRect(&r);
    wnd->GetParent()->ScreenToClient(&r);
    return r;
}

// The flags choose which edges move: 1 is top, 2 bottom, 4 and 8 together left and right. An edge
// without its flag keeps its pixel position, whatever its percentage says.
struct PlacementCase {
    const char* name;
    float edges[4]; // left, top, right, bottom
    UINT flags;
    CRect expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(Placement, MovesTheChildToItsPercentages)
{
    const PlacementCase& c = GetParam();
    Owner owner(1000, 500);
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{7, 8, 17, 28}, &owner, 1));
    PercentLayout layout;
    layout.Set(&child, c.edges, c.flags);
    layout.ApplyAll();
    EXPECT_EQ(placed(&child), c.expected);
}

// With an owner of 1000 x 500, 12.5 percent across is 125 and 10 percent down is 50. Halves round
// away from zero: 0.05 percent is 0.5 and gives 1, 0.25 percent is 2.5 and gives 3, and -0.5 gives
// -1.
INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(PlacementCase{"AllEdges", {12.5f, 10, 50, 90}, 15, CRect(125, 50, 500, 450)},
                      PlacementCase{
                          "LeftRightOnlyKeepTopBottom", {10, 50, 20, 60}, 4 | 8, CRect(100, 8, 200, 28)},
                      PlacementCase{"TopOnly", {0, 5, 0, 0}, 1, CRect(7, 25, 17, 28)},
                      PlacementCase{"HalfGoesUp", {0.05f, 0, 0.25f, 0}, 4 | 8, CRect(1, 8, 3, 28)},
                      PlacementCase{"NegativeHalfGoesDown", {-0.05f, 0, 1, 0}, 4 | 8, CRect(-1, 8, 10, 28)},
                      PlacementCase{"NoFlagsDoesNothing", {50, 50, 60, 60}, 0, CRect(7, 8, 17, 28)}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(PercentLayout, AppliesEveryEntryAndFollowsTheOwnersSize)
{
    Owner owner(200, 100);
    CWnd a, b;
    ASSERT_TRUE(a.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 1, 1}, &owner, 1));
    ASSERT_TRUE(b.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 1, 1}, &owner, 2));
    PercentLayout layout;
    const float left[4] = {0, 0, 50, 100};
    const float right[4] = {50, 0, 100, 100};
    layout.Set(&a, right, 15);
    // A second Set for the same child overwrites its entry, so the count stays at one per child.
    layout.Set(&a, left, 15); // replaces
    layout.Set(&b, right, 15);
    layout.Set(nullptr, right, 15); // ignored
    EXPECT_EQ(layout.Count(), 2u);
    layout.ApplyAll();
    EXPECT_EQ(placed(&a), CRect(0, 0, 100, 100));
    EXPECT_EQ(placed(&b), CRect(100, 0, 200, 100));

    // The right half of 200 began at 100; at the new width of 400 it begins at 200, and the height
    // follows down to 50.
    owner.MoveWindow(0, 0, 400, 50);
    layout.ApplyAll();
    EXPECT_EQ(placed(&b), CRect(200, 0, 400, 50));

    layout.Clear();
    EXPECT_EQ(layout.Count(), 0u);
}

TEST(PercentLayout, EntryOfADeletedChildIsSkipped)
{
    Owner owner(100, 100);
    auto* gone = new CWnd;
    ASSERT_TRUE(gone->Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 1, 1}, &owner, 1));
    PercentLayout layout;
    const float edges[4] = {0, 0, 50, 50};
    layout.Set(gone, edges, 15);
    delete gone;
    layout.ApplyAll(); // must not touch the deleted object
    // The entry stays in the list after its child is gone; ApplyAll passes over it without
    // removing it.
    EXPECT_EQ(layout.Count(), 1u);
}

} // namespace
