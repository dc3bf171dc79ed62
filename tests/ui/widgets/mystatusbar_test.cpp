// The key strips: texts by row and alignment, shortening, the overlay, child
// windows between the texts, and where the texts land on the screen.

#include "ui/widgets/mystatusbar.h"

#include "platform/gui/textlog.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/textfit.h"

#include "tests/ui/text_check.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using uitest::UiEnvironment;

// A strip of two rows across the top of the page.
class StatusBarTest : public testing::TestWithParam<int>
{
  protected:
    // Builds the strip at the page's top left corner, 600 wide, with the bold font for row 0 and
    // the normal one for row 1. The page must exist before Create can use it as parent.
    StatusBarTest() : env(GetParam())
    {
        bar.Create(env.main(), &theme().fontTextBold, &theme().fontText, 2, 0, 0, 600);
    }
    // Tells whether a repaint is pending, as 1 or 0, and clears it so the next call sees only
    // later changes. Several invalidations between two calls still give 1.
    int Paints()
    {
        int n = 0;
        if (bar.GetUpdateRect(nullptr))
            ++n;
        bar.ValidateRect(nullptr);
        return n;
    }

    // Declared before bar on purpose: members are built in this order and destroyed in reverse, so
    // the page is there for the strip's whole life.
    UiEnvironment env;
    CMyStatusBar bar;
};

// A row spans 3 to 594 of the 600 pixels, and row 1 begins where row 0 ends. The strip is one
// pixel higher than its rows, which leaves room for the line along the bottom.
TEST_P(StatusBarTest, RowsAreOneLineOfTheirFontHigh)
{
    const int h0 = GetFontHeight(&theme().fontTextBold);
    const int h1 = GetFontHeight(&theme().fontText);
    RECT r;
    bar.GetItemRect(0, &r);
    EXPECT_EQ(CRect(r), CRect(3, 0, 594, h0));
    bar.GetItemRect(1, &r);
    EXPECT_EQ(CRect(r), CRect(3, h0, 594, h0 + h1));
    // Recognisable values, to show that a row index past the last one leaves the caller's
    // rectangle unwritten.
    RECT untouched{1, 2, 3, 4};
    bar.GetItemRect(2, &untouched);
    EXPECT_EQ(CRect(untouched), CRect(1, 2, 3, 4));
    CRect client;
    bar.GetClientRect(&client);
    EXPECT_EQ(client.Height(), h0 + h1 + 1);
    EXPECT_FALSE(bar.IsWindowVisible()); // hidden until the first text
    EXPECT_FALSE(bar.IsWindowEnabled());
    EXPECT_EQ(bar.GetLastItem(), 1);
}

// Each row keeps separate texts, read back by number: 1 is left, 2 is right, 3 is centre. Setting
// the centre empties left and right, and setting the left empties the centre.
TEST_P(StatusBarTest, LeftAndRightLiveSideBySideACentreReplacesBoth)
{
    bar.SetText(L"Project A", 0, CMyStatusBar::kLeft);
    EXPECT_TRUE(bar.IsWindowVisible());
    bar.SetText(L"12:00", 0, CMyStatusBar::kRight);
    EXPECT_EQ(*bar.GetTextRef(0, 1), CString(L"Project A"));
    EXPECT_EQ(*bar.GetTextRef(0, 2), CString(L"12:00"));
    bar.SetText(L"Centre", 0, CMyStatusBar::kCentre);
    EXPECT_TRUE(bar.GetTextRef(0, 1)->IsEmpty());
    EXPECT_TRUE(bar.GetTextRef(0, 2)->IsEmpty());
    bar.SetText(L"Left again", 0, CMyStatusBar::kLeft);
    EXPECT_TRUE(bar.GetTextRef(0, 3)->IsEmpty());
    // A number that is no alignment still yields a pointer to an empty text, not null.
    EXPECT_TRUE(bar.GetTextRef(0, 9)->IsEmpty());

    // Too wide for the centre: shown left-aligned.
    const CString wide(std::wstring(200, L'W'));
    bar.SetText(wide, 1, CMyStatusBar::kCentre);
    EXPECT_EQ(*bar.GetTextRef(1, 1), wide);
    EXPECT_TRUE(bar.GetTextRef(1, 3)->IsEmpty());

    // A line break turns into a space, because a row is a single line high.
    bar.SetText(L"two\nlines", 1, CMyStatusBar::kRight);
    EXPECT_EQ(*bar.GetTextRef(1, 2), CString(L"two lines"));
    bar.AppendText(L" more", 1, CMyStatusBar::kRight);
    EXPECT_EQ(*bar.GetTextRef(1, 2), CString(L"two lines more"));
    // Takes no row; on this strip of two the text lands in row 1 and replaces what stood there.
    bar.SetRightText(L"last");
    EXPECT_EQ(*bar.GetTextRef(1, 2), CString(L"last"));
    bar.ClearItem(1);
    EXPECT_TRUE(bar.GetTextRef(1, 1)->IsEmpty());
    EXPECT_TRUE(bar.GetTextRef(1, 2)->IsEmpty());
}

TEST_P(StatusBarTest, TheSameTextRedrawsOnce)
{
    bar.SetText(L"Same", 1, CMyStatusBar::kLeft);
    EXPECT_EQ(Paints(), 1);
    bar.SetText(L"Same", 1, CMyStatusBar::kLeft);
    EXPECT_EQ(Paints(), 0);
    bar.SetTextAndPaint(L"Same", 1, CMyStatusBar::kLeft);
    EXPECT_EQ(Paints(), 0);
    bar.ClearAll(); // always invalidates
    EXPECT_EQ(Paints(), 1);
}

// The overlay is held apart from the row texts. A text for row 1 leaves it standing, one for row 0
// ends it.
TEST_P(StatusBarTest, RowZeroTextsRemoveTheOverlay)
{
    bar.ShowPopupText(L"Saving\ndone");
    EXPECT_EQ(bar.overlayText, CString(L"Saving done"));
    bar.SetText(L"x", 1, CMyStatusBar::kLeft);
    EXPECT_FALSE(bar.overlayText.IsEmpty());
    bar.SetText(L"x", 0, CMyStatusBar::kLeft);
    EXPECT_TRUE(bar.overlayText.IsEmpty());
}

TEST_P(StatusBarTest, TextsLandWhereTheirAlignmentSays)
{
    bar.SetText(L"LEFT", 0, CMyStatusBar::kLeft);
    bar.SetText(L"RIGHT", 1, CMyStatusBar::kRight);
    const QImage screen = env.Screen();
    const COLORREF background = theme().Colour(36);
    RECT r0, r1;
    // Item rectangles are in the strip's own coordinates. They can be used on the page's image
    // unchanged only because the strip sits at 0,0.
    bar.GetItemRect(0, &r0);
    bar.GetItemRect(1, &r1);
    const CRect left = uitest::ink_box(screen, r0, background);
    const CRect right = uitest::ink_box(screen, r1, background);
    ASSERT_FALSE(left.IsRectEmpty());
    ASSERT_FALSE(right.IsRectEmpty());
    EXPECT_LE(left.left, 6);
    // The row's right edge is 594, so right-aligned ink has to end within its last six pixels and
    // not beyond.
    EXPECT_GE(right.right, 588);
    EXPECT_LE(right.right, 594);
    // The separator line along the bottom in the selection blue.
    CRect client;
    bar.GetClientRect(&client);
    EXPECT_EQ(uitest::pixel_of(screen, 300, client.bottom - 1), theme().Colour(3));
}

// The left text is stored while it has the row to itself, and the right text then takes part of
// that space. Shortening must happen at drawing time only, leaving the stored text whole for a
// later, wider fit.
TEST_P(StatusBarTest, ALeftTextIsDrawnShortenedBesideARightTextSetAfterIt)
{
    gui::DrawnTextLog log;
    const CString path(L"Machines/Pump house/Pump 2/Motor drive end bearing/Horizontal velocity spectrum");
    std::vector<CString> kept;
    for (int row : {0, 1}) {
        bar.SetTextAndPaint(path, row, CMyStatusBar::kLeft);
        // Taken from the strip and not from path, so the later comparison is with what the strip
        // really stored before the right text came.
        kept.push_back(*bar.GetTextRef(row, CMyStatusBar::kLeft));
        bar.SetText(L"12.12.2026 10:45:12 and more of the time", row, CMyStatusBar::kRight);
    }
    // Paints the pending area at once, so the log holds the rows with both texts set before it is
    // read.
    bar.UpdateWindow();
    const std::vector<gui::DrawnText> drawn = log.OfWindow(&bar);
    EXPECT_EQ(uitest::joined_faults(uitest::text_faults(drawn)), "");
    // Each row draws its left text shorter than the one it keeps.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(*bar.GetTextRef(row, CMyStatusBar::kLeft), kept[static_cast<size_t>(row)]);
        RECT r;
        bar.GetItemRect(row, &r);
        // Finds the row's left text by position: its box starts less than 3 pixels after the row's
        // left edge, and its middle lies within the row. The bottom is exclusive, so a text on the
        // border counts for one row only.
        const auto left = std::find_if(drawn.begin(), drawn.end(), [&r](const gui::DrawnText& t) {
            return t.box.left() < r.left + 3 && t.box.center().y() >= r.top && t.box.center().y() < r.bottom;
        });
        ASSERT_NE(left, drawn.end());
        EXPECT_NE(left->text.find(L"..."), std::wstring::npos);
        EXPECT_LT(static_cast<int>(left->text.size()), kept[static_cast<size_t>(row)].GetLength());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StatusBarTest, ::testing::ValuesIn(uitest::kLayouts));

// FitText replaces path segments with "..." from the left, one at a time, until the text fits, and
// cuts the end of the last segment only when that is not enough.
TEST(StatusBarFitText, ShortensPathSegmentsFirstThenTheEnd)
{
    UiEnvironment env(0);
    CDC dc;
    dc.CreateScreenDC();
    dc.SelectObject(&theme().fontText);
    // Measures with the same device context and font that FitText gets, so each limit below is
    // exactly the width of the expected result.
    const auto width = [&](const CString& s) { return dc.GetTextExtent(s.str()).cx; };

    CString path = L"alpha/beta/gamma";
    CString expected = L".../beta/gamma";
    // The second text counts towards the width but is not added to path: the limit covers
    // ".../beta/gamma [x]", yet path ends up without " [x]".
    CMyStatusBar::FitText(path, L" [x]", &dc, width(expected + L" [x]"));
    EXPECT_EQ(path, expected);

    path = L"alpha/beta/gamma";
    CMyStatusBar::FitText(path, L"", &dc, width(L".../.../gamma"));
    EXPECT_EQ(path, CString(L".../.../gamma"));

    path = L"alpha/beta/gammadelta";
    CMyStatusBar::FitText(path, L"", &dc, width(L".../.../gamm..."));
    EXPECT_EQ(path, CString(L".../.../gamm...")); // six cut, "..." added

    CString shortText = L"abcdef"; // six characters, no "/": left as it is
    CMyStatusBar::FitText(shortText, L"", &dc, 1);
    EXPECT_EQ(shortText, CString(L"abcdef"));
}

// The attached window fills the gap between the left and right texts and is moved again as they
// change. A centre text leaves no gap, so the window shrinks to zero width.
TEST(StatusBarWindow, AnAttachedWindowSitsBetweenTheTexts)
{
    UiEnvironment env(0);
    CMyStatusBar bar;
    bar.Create(env.main(), &theme().fontTextBold, &theme().fontText, 1, 0, 0, 600);
    CWndDoubleBuffer progress;
    ASSERT_TRUE(progress.Create(&bar, RECT{0, 2, 590, 12}, 0));
    bar.SetText(L"Left", 0, CMyStatusBar::kLeft);
    bar.SetText(L"Right", 0, CMyStatusBar::kRight);
    bar.AttachWindow(&progress, 0);
    CRect r;
    progress.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, while the text edges are in the strip's own.
    bar.ScreenToClient(&r);
    EXPECT_EQ(r.left, bar.GetLeftTextEnd(0));
    EXPECT_EQ(r.right, bar.GetRightTextStart(0));
    EXPECT_EQ(bar.GetLeftTextEnd(0), bar.GetTextWidth(0, 1) + 6);
    EXPECT_GT(r.Width(), 400);

    bar.SetText(L"Centre", 0, CMyStatusBar::kCentre);
    progress.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 0);
    bar.SetText(L"Back", 0, CMyStatusBar::kLeft);
    progress.MoveWindow(0, 2, 590, 10); // what the page gives back after the collapse
    // Differs from "Back" so that SetText has a real change to act on and places the window anew.
    bar.SetText(L"Back!", 0, CMyStatusBar::kLeft);
    progress.GetWindowRect(&r);
    bar.ScreenToClient(&r);
    EXPECT_EQ(r.left, bar.GetLeftTextEnd(0));

    progress.DestroyWindow();
    bar.SetText(L"after", 0, CMyStatusBar::kLeft); // a gone window is forgotten
    EXPECT_EQ(bar.rows[0].window, nullptr);
}

// In layout 0 the message becomes the left text of strip 1; in layout 2 it becomes the overlay of
// strip 2, and strip 1 stays empty.
TEST(ShowStatusText, GoesWhereTheLayoutSays)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        UiEnvironment env(type);
        CMyStatusBar strip1, strip2;
        strip1.Create(env.main(), &theme().fontTextBold, &theme().fontText, 1, 0, 0, 600);
        strip2.Create(env.main(), &theme().fontTextBold, &theme().fontText, 2, 0, 100, 600);
        strip2.SetHideInSmallLayouts(true);
        strip2.SetBottomLine(false);
        // ShowStatusText and HideStatusPopup take no strip, so they reach these two only through
        // this call.
        PublishKeyStrips(&strip1, &strip2);
        ShowStatusText(L"Measuring");
        if (type < 2) {
            EXPECT_EQ(*strip1.GetTextRef(0, 1), CString(L"Measuring"));
            strip2.SetText(L"ignored", 0, 1); // strip 2 does nothing in small layouts
            EXPECT_TRUE(strip2.GetTextRef(0, 1)->IsEmpty());
            EXPECT_FALSE(strip2.IsWindowVisible());
        } else {
            EXPECT_EQ(strip2.overlayText, CString(L"Measuring"));
            EXPECT_TRUE(strip1.GetTextRef(0, 1)->IsEmpty());
            const QImage screen = env.Screen();
            CRect client;
            strip2.GetClientRect(&client);
            // The strip's client rectangle starts at 0, but the strip stands at y 100 on the page,
            // hence the shift.
            const CRect ink =
                uitest::ink_box(screen, RECT{0, 100, 600, 100 + client.Height()}, theme().Colour(36));
            ASSERT_FALSE(ink.IsRectEmpty());
            EXPECT_NEAR((ink.left + ink.right) / 2.0, 300, 4); // centred over the strip
            HideStatusPopup();
            // The overlay was the strip's only text, so nothing is left to show once it goes.
            EXPECT_FALSE(strip2.IsWindowVisible());
        }
        // Withdraws the strips before they go out of scope at the end of this pass, so no
        // published pointer outlives them.
        PublishKeyStrips(nullptr, nullptr);
    }
}

} // namespace
