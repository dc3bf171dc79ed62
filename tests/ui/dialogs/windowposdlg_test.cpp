// The window-position dialog: the toggle, the arrows on either pair of
// edges, the reset to the layout's default and the results of Enter and
// Escape, in both key models.

#include "ui/dialogs/windowposdlg.h"

#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "ui/widgets/layoutmetrics.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

using WindowPosTest = KeyModelTest;

// Plays key presses into the modal dialog in both key models and compares its rectangle with the
// settings texts it leaves behind. A script is started before DoModal, which returns only when a
// scripted key ends the dialog; lambdas between the keys copy the rectangle and the readout, and
// the checks run on those copies afterwards. The two key helpers turn the test parameter into the
// key of the model under test.
UINT toggle_key(int layoutType)
{
    return layoutType >= 2 ? VK_F2 : VK_F10;
}

UINT reset_key(int layoutType)
{
    return layoutType >= 2 ? VK_F7 : VK_F3;
}

TEST_P(WindowPosTest, ToggleAloneChangesOnlyTheShiftLineThenArrowsMoveTheFarEdges)
{
    WindowPosDlg dlg;
    RECT before{}, afterToggle{}, afterArrows{};
    CString readoutBefore, readoutAfterToggle;
    DialogScript script;
    script
        .then([&] {
            before = dlg.current;
            readoutBefore = dlg.ReadoutText();
        })
        .key(toggle_key(GetParam()))
        .then([&] {
            afterToggle = dlg.current;
            readoutAfterToggle = dlg.ReadoutText();
        })
        .key(VK_RIGHT)
        .key(VK_RIGHT)
        .key(VK_DOWN)
        .key(VK_F5) // swallowed
        .then([&] { afterArrows = dlg.current; })
        .key(VK_RETURN)
        .start();
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(afterToggle.left, before.left);
    EXPECT_EQ(afterToggle.right, before.right);
    std::wstring expected = readoutBefore.str();
    // The toggle may change only the last character of the readout, to 1. The readout must not be
    // empty here: size() - 1 would wrap round and replace would throw.
    expected.replace(expected.size() - 1, 1, L"1");
    EXPECT_EQ(readoutAfterToggle.str(), expected);
    EXPECT_EQ(afterArrows.left, before.left);
    EXPECT_EQ(afterArrows.top, before.top);
    // Two presses of Right and one of Down after the toggle give +2 and +1, and F5 adds nothing.
    EXPECT_EQ(afterArrows.right, before.right + 2);
    EXPECT_EQ(afterArrows.bottom, before.bottom + 1);
    // Stored as the layout's settings (the window itself stays within the
    // screen).
    const LayoutMetrics& lm = layout_metrics();
    EXPECT_EQ(lm.settings[LayoutMetrics::ScreenWidth].str(),
              std::to_wstring(afterArrows.right - afterArrows.left));
    EXPECT_EQ(lm.settings[LayoutMetrics::ScreenHeight].str(),
              std::to_wstring(afterArrows.bottom - afterArrows.top));
}

TEST_P(WindowPosTest, ResetGivesTheLayoutDefaultAndEscapeKeepsTheLastStep)
{
    WindowPosDlg dlg;
    RECT afterReset{};
    DialogScript script;
    script.key(VK_LEFT)
        .key(VK_UP)
        .key(reset_key(GetParam()))
        .then([&] { afterReset = dlg.current; })
        .key(VK_LEFT)
        .key(VK_ESCAPE)
        .start();
    EXPECT_EQ(dlg.DoModal(), 2);
    const RECT nominal = layout_metrics().GetNominalRect();
    EXPECT_EQ(afterReset.left, nominal.left);
    EXPECT_EQ(afterReset.top, nominal.top);
    EXPECT_EQ(afterReset.right, nominal.right);
    EXPECT_EQ(afterReset.bottom, nominal.bottom);
    const LayoutMetrics& lm = layout_metrics();
    // The reset also ends the earlier Left and Up, so just the last Left counts. Without the
    // toggle it moves the left edge: from a nominal 85 to 1225 the x becomes 84 and the width
    // 1141.
    EXPECT_EQ(lm.settings[LayoutMetrics::ScreenX].str(), std::to_wstring(nominal.left - 1));
    EXPECT_EQ(lm.settings[LayoutMetrics::ScreenWidth].str(),
              std::to_wstring(nominal.right - nominal.left + 1));
}

// The values stand on either side of the helpers' test for 2 or more, so each branch is run.
INSTANTIATE_TEST_SUITE_P(BothKeyModels, WindowPosTest, testing::Values(1, 2));

} // namespace
