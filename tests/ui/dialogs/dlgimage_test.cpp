// The picture dialog and the ISO machine-group legend offscreen: the
// caption above the caller's picture, its wrapping, and the legend's place
// and texts.

#include "ui/dialogs/dlgimage.h"
#include "ui/dialogs/helperwindow.h"

#include "platform/gui/vkeys.h"
#include "ui/dialogs/mydialog.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

using ImageTest = KeyModelTest;

// Shows a picture dialog and a machine-group legend offscreen and checks where their parts stand.
// The dialog gets its rectangle and caption first, then its bitmap is filled with red, and a
// screenshot taken by the script while the dialog is modal tells picture and caption apart by
// colour. The legend needs no modal loop: it is created and measured through its child windows.
TEST_P(ImageTest, TheCallersPictureStandsBelowTheCaption)
{
    RECT shortPicture{}, longPicture{};
    for (const bool longCaption : {false, true}) {
        std::wstring caption = L"Total Mass";
        if (longCaption)
            for (int i = 0; i < 30; ++i)
                caption += L" balancing";
        DlgImage dlg;
        dlg.SetRect(100, 100, 500, 400);
        dlg.SetCaption(CString(caption));
        CDC* dc = dlg.PrepareBitmap();
        ASSERT_NE(dc, nullptr);
        CBrush red(RGB(255, 0, 0));
        RECT all{0, 0, 390, 400};
        dc->FillRect(&all, &red);
        QImage shot;
        DialogScript script;
        script.then([&] { shot = env_->Screen(); }).key(VK_RETURN).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        const RECT picture = dlg.PictureRect();
        (longCaption ? longPicture : shortPicture) = picture;
        // Dialog at (100, 100) in the main window's client area.
        const QPoint inside(100 + (picture.left + picture.right) / 2, 100 + picture.bottom - 2);
        ASSERT_TRUE(shot.rect().contains(inside));
        EXPECT_EQ(shot.pixelColor(inside), QColor(255, 0, 0));
        // A point in the top of the caption, halfway across the 400 pixel wide dialog: red here
        // would mean that the picture covers the caption.
        EXPECT_NE(shot.pixelColor(100 + 200, 100 + dlg.CaptionRect().top + 1), QColor(255, 0, 0));
    }
    // The dialog reaches from 100 to 400, so it is 300 high and the picture ends 5 pixels above
    // its lower edge.
    EXPECT_EQ(shortPicture.bottom, 300 - 5);
    // The 30 added words wrap, and the extra lines push the top of the picture down.
    EXPECT_GT(longPicture.top, shortPicture.top + 20);
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, ImageTest, testing::Values(1, 2));

TEST(IsoLegend, FourGroupsInTheBottomRightCornerThatTakeNoInput)
{
    uitest::UiEnvironment env(1);
    HelperWindow legend;
    ASSERT_TRUE(legend.Create());
    EXPECT_FALSE(legend.IsWindowVisible());
    EXPECT_FALSE(legend.IsWindowEnabled());
    RECT r{};
    legend.GetWindowRect(&r);
    // Window rectangles are in screen coordinates, while the page is compared in the parent's
    // client area.
    legend.GetParent()->ScreenToClient(&r);
    const RECT page = DialogPageRect();
    EXPECT_EQ(r.right, page.right);
    EXPECT_EQ(r.bottom, page.bottom);
    EXPECT_EQ(legend.GetTop(), r.top);
    EXPECT_LE(r.right - r.left, 3 * (page.right - page.left) / 4 + 10);
    // Title over description, group after group; each text one pixel of
    // the height to spare.
    int y = 1, height = 0;
    for (int g = 0; g < HelperWindow::kGroups; ++g) {
        EXPECT_EQ(legend.Title(g).WindowText(), L"Group" + std::to_wstring(g + 1));
        RECT title{}, description{};
        legend.Title(g).GetWindowRect(&title);
        legend.ScreenToClient(&title);
        legend.Description(g).GetWindowRect(&description);
        legend.ScreenToClient(&description);
        EXPECT_EQ(title.top, y);
        EXPECT_EQ(description.top, title.bottom);
        y = description.bottom;
        // The 2 is one spare pixel for the title and one for the description.
        height += (title.bottom - title.top) + (description.bottom - description.top) + 2;
    }
    EXPECT_EQ(legend.Description(0).WindowText().find(L"Large machines"), 0u);
    EXPECT_EQ(r.bottom - r.top, height);
}

} // namespace
