// Invalidation, WM_PAINT and the window's surface.

#include "wnd_fixture.h"

#include "platform/gui/wnddc.h"

#include <QImage>

using namespace wndtest;

namespace
{

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Repacks Qt's colour into a COLORREF, which keeps red in the low byte, so that results compare
// directly with RGB values. The window must already have a surface.
COLORREF pixel(CWnd* w, int x, int y)
{
    const QRgb p = w->GetSurface()->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Paints its whole client area red through a paint DC; the DC's clip keeps
// the paint inside the update region.
class Painted : public LogWnd
{
  public:
    Painted(Log* log) : LogWnd("p", log)
    {
        // The paint DC lives only as long as this handler, so the update rectangle and the erase
        // flag are copied out for the tests to read later.
        onPaint = [this] {
            CPaintDC dc(this);
            lastPaint = dc.m_ps.rcPaint;
            lastErase = dc.m_ps.fErase;
            CRect all;
            GetClientRect(&all);
            dc.FillSolidRect(&all, kRed);
        };
    }
    CRect lastPaint;
    BOOL lastErase = FALSE;
    int erases = 0;

  protected:
    BOOL OnEraseBkgnd(CDC*) override
    {
        // Returning TRUE reports the background as erased, which is why the paint DC then shows
        // fErase as FALSE.
        ++erases;
        return TRUE;
    }
};

class Paint : public ::testing::Test
{
  protected:
    Log log;
    Painted w{&log};

    void SetUp() override
    {
        ASSERT_TRUE(w.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 40, 30), nullptr, 0));
        gui::PumpMessages(false); // the first paint after showing
        CClientDC dc(&w);
        // The first paint left the window red. Filling it white through a client DC gives a known
        // ground, so red found later must come from a new paint.
        dc.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
        log.clear();
        w.erases = 0;
    }
};

TEST_F(Paint, UpdateWindowPaintsAtOnceOnlyTheInvalidPart)
{
    // Right and bottom are exclusive: the rectangle covers x 10 to 19 and y 5 to 14, so (19,14) is
    // the last red pixel and (20,14) stays white.
    const RECT r{10, 5, 20, 15};
    w.InvalidateRect(&r, FALSE);
    CRect box;
    EXPECT_TRUE(w.GetUpdateRect(&box));
    EXPECT_EQ(box, CRect(r));
    w.UpdateWindow();
    EXPECT_EQ(log, (Log{"p:paint"}));
    EXPECT_EQ(w.lastPaint, CRect(r));
    EXPECT_EQ(pixel(&w, 10, 5), kRed);
    EXPECT_EQ(pixel(&w, 19, 14), kRed);
    EXPECT_EQ(pixel(&w, 20, 14), RGB(255, 255, 255)); // right edge excluded
    EXPECT_EQ(pixel(&w, 9, 5), RGB(255, 255, 255));
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
    w.UpdateWindow(); // nothing left to paint
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Paint, QueuedPaintComesOnceAfterThePostedMessages)
{
    w.Invalidate(FALSE);
    w.PostMessage(WM_APP, 1);
    w.InvalidateRect(nullptr, FALSE);
    EXPECT_EQ(log, (Log{}));
    // The two invalidations on either side of the post merge into one paint, and that paint waits
    // until the posted message has been handled.
    gui::PumpMessages(false);
    EXPECT_EQ(log, (Log{"p:app 0 1", "p:paint"}));
}

TEST_F(Paint, EraseIsAskedOnlyWhenTheInvalidationSaysSo)
{
    w.Invalidate(FALSE);
    w.UpdateWindow();
    EXPECT_EQ(w.erases, 0);
    w.Invalidate(TRUE);
    w.UpdateWindow();
    EXPECT_EQ(w.erases, 1);
    EXPECT_FALSE(w.lastErase); // the handler erased
}

TEST_F(Paint, HiddenOrNonRedrawingWindowsDoNotPaint)
{
    w.ShowWindow(SW_HIDE);
    w.Invalidate();
    gui::PumpMessages(false);
    // Only paints are counted, because hiding and showing write lines of their own into the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "p:paint"), 0);
    w.ShowWindow(SW_SHOW);
    gui::PumpMessages(false);
    // The invalidation made while hidden and the showing itself lead to a single paint.
    EXPECT_EQ(std::count(log.begin(), log.end(), "p:paint"), 1);

    log.clear();
    w.SetRedraw(FALSE);
    w.Invalidate();
    gui::PumpMessages(false);
    EXPECT_EQ(log, (Log{}));
    w.SetRedraw(TRUE);
    // Invalidated anew, so the test does not depend on whether the request made with redraw off
    // survived.
    w.Invalidate();
    gui::PumpMessages(false);
    EXPECT_EQ(log, (Log{"p:paint"}));
}

TEST_F(Paint, HandlerThatDoesNotPaintIsNotAskedAgain)
{
    // With no paint DC, the handler does nothing to validate the update region. The region must be
    // cleared all the same, or the second pump would paint again.
    w.onPaint = [] {};
    w.Invalidate();
    gui::PumpMessages(false);
    gui::PumpMessages(false);
    EXPECT_EQ(log, (Log{"p:paint"}));
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
}

TEST_F(Paint, ResizingInvalidatesTheWholeWindow)
{
    w.MoveWindow(0, 0, 50, 35);
    CRect box;
    EXPECT_TRUE(w.GetUpdateRect(&box));
    // The update covers the whole new 50x35 area, not just the strips added to the old 40x30.
    EXPECT_EQ(box, CRect(0, 0, 50, 35));
    EXPECT_EQ(w.GetSurface()->size(), QSize(50, 35));
}

TEST_F(Paint, ChildrenAreComposedOverTheirParent)
{
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(5, 5, 15, 10), &w, 1));
    CWnd hidden;
    ASSERT_TRUE(hidden.Create(nullptr, nullptr, WS_CHILD, rect(20, 20, 30, 30), &w, 2));
    {
        CClientDC dc(&child);
        // Coordinates are the child's own. Placed at (5,5) in the parent, the 10x5 fill covers x 5
        // to 14 and y 5 to 9, so (14,9) is blue and (15,9) is the parent's white.
        dc.FillSolidRect(0, 0, 10, 5, kBlue);
        CClientDC dh(&hidden);
        dh.FillSolidRect(0, 0, 10, 10, kBlue);
    }
    const QImage screen = gui::compose_window_image(&w);
    EXPECT_EQ(screen.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(screen.pixel(14, 9), qRgb(0, 0, 255));
    EXPECT_EQ(screen.pixel(15, 9), qRgb(255, 255, 255));
    EXPECT_EQ(screen.pixel(25, 25), qRgb(255, 255, 255)); // hidden child not shown
}

TEST_F(Paint, ScrollMovesThePixelsAndInvalidatesTheUncoveredBand)
{
    {
        CClientDC dc(&w);
        dc.FillSolidRect(0, 10, 40, 2, kBlue); // rows 10 and 11
    }
    // Negative dy moves the content up: rows 10 and 11 land on 5 and 6, and row 10 takes the white
    // of row 15. The bottom rows 25 to 29 have no source, so they become the update rectangle.
    w.ScrollWindow(0, -5);
    EXPECT_EQ(pixel(&w, 0, 5), kBlue);
    EXPECT_EQ(pixel(&w, 0, 6), kBlue);
    EXPECT_EQ(pixel(&w, 0, 10), RGB(255, 255, 255));
    CRect box;
    ASSERT_TRUE(w.GetUpdateRect(&box));
    EXPECT_EQ(box, CRect(0, 25, 40, 30));
}

} // namespace
