// The fifteen side buttons of the key-legend layouts and the six side labels
// between them.

#include "ui/widgets/btnwindows.h"

#include "platform/gui/vkeys.h"
#include "ui/widgets/mystaticdisplay.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// The buttons and labels are reached through global accessors, so each test has to create them on
// its own main window and remove them again.
class BtnWindowsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env_ = std::make_unique<UiEnvironment>(0);
        btn_windows().Create(env_->main());
    }
    void TearDown() override
    {
        // Labels and buttons go while their parent window still exists; the environment is
        // released last.
        DestroyBtnLabels();
        btn_windows().DestroyWindows();
        env_.reset();
    }
    static CRect placed(CWnd* w)
    {
        WINDOWPLACEMENT wp;
        w->GetWindowPlacement(&wp);
        return CRect(wp.rcNormalPosition);
    }
    std::unique_ptr<UiEnvironment> env_;
};

TEST_F(BtnWindowsTest, ButtonsStandOnTheirSlotsWithTheirKeys)
{
    BtnWindows& b = btn_windows();
    const Theme& t = theme();
    struct Row {
        int index;
        RECT slot;
        UINT vk;
    };
    // The table checks both ends of each run of five: left and bottom slots in order, right slots
    // in reverse, so button 10 stands on `rightSlots[4]`.
    const Row rows[] = {{0, t.leftSlots[0], VK_F10},     {4, t.leftSlots[4], VK_F3},
                        {5, t.bottomSlots[0], VK_F5},    {9, t.bottomSlots[4], VK_F9},
                        {10, t.rightSlots[4], VK_RIGHT}, {14, t.rightSlots[0], VK_UP}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(placed(&b.buttons[r.index]), CRect(r.slot));
        EXPECT_EQ(b.buttons[r.index].GetDlgCtrlID(), static_cast<int>(r.vk));
    }
    EXPECT_EQ(b.buttons[12].placement, CMyButton::Right);
    EXPECT_EQ(b.GetParentWindow(), env_->main());

    // Creating again replaces every window: still fifteen children.
    b.Create(env_->main());
    for (const CMyButton& button : b.buttons)
        EXPECT_TRUE(button.IsWindow());
    int children = 0;
    // A window left over from the first Create would raise the count above `kCount`.
    for (CWnd* c = env_->main()->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        ++children;
    EXPECT_EQ(children, BtnWindows::kCount);
    // TearDown calls this a second time, so it has to accept windows that are already gone.
    b.DestroyWindows();
    EXPECT_EQ(b.GetParentWindow(), nullptr);
}

TEST_F(BtnWindowsTest, LabelsFillTheGapsBetweenTheRightButtons)
{
    LayoutBtnLabels();
    BtnWindows& b = btn_windows();
    const CRect p = placed(&b.buttons[11]), q = placed(&b.buttons[10]);
    // Halving rounds down, so with an odd sum the two half labels overlap by one row to stay
    // equally high: edges at 100 and 131 give mid 115, label 2 from 100 to 116 and label 3 from
    // 115 to 131.
    const int mid = (p.bottom + q.top) / 2;
    EXPECT_EQ(placed(BtnLabel(1)), CRect(p.left, p.bottom, p.right, q.top));
    EXPECT_EQ(placed(BtnLabel(2)), CRect(p.left, p.bottom, p.right, p.bottom + q.top - mid));
    EXPECT_EQ(placed(BtnLabel(3)), CRect(p.left, mid, p.right, q.top));
    const CRect up = placed(&b.buttons[14]), down = placed(&b.buttons[13]);
    EXPECT_EQ(placed(BtnLabel(4)), CRect(up.left, up.bottom, up.right, down.top));

    ShowBtnLabelPairA(L"Vol", L"75 %");
    EXPECT_FALSE(BtnLabel(1)->IsWindowVisible());
    EXPECT_TRUE(BtnLabel(2)->IsWindowVisible());
    EXPECT_EQ(BtnLabel(3)->WindowText(), L"75 %");
    // The single label and the pair share one gap, so showing the single one hides the pair and
    // clears its texts.
    ShowBtnLabelA(L"Gain 10");
    EXPECT_TRUE(BtnLabel(1)->IsWindowVisible());
    EXPECT_FALSE(BtnLabel(2)->IsWindowVisible());
    EXPECT_FALSE(BtnLabel(3)->IsWindowVisible());
    EXPECT_EQ(BtnLabel(1)->WindowText(), L"Gain 10");
    EXPECT_TRUE(BtnLabel(2)->text.IsEmpty());
    EXPECT_TRUE(BtnLabel(3)->text.IsEmpty());
    // Group B is left alone.
    EXPECT_TRUE(BtnLabel(4)->text.IsEmpty());

    ShowBtnLabelB(L"B");
    ShowBtnLabels(false);
    EXPECT_EQ(BtnLabel(1)->WindowText(), L"");
    EXPECT_EQ(BtnLabel(4)->WindowText(), L"");
    // The texts outlast hiding: the window text was blank, yet `B` comes back without being set
    // again.
    ShowBtnLabels(true);
    EXPECT_EQ(BtnLabel(4)->WindowText(), L"B");
    EXPECT_EQ(BtnLabel(7), nullptr);
}

} // namespace
