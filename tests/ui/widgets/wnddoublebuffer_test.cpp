// The memory-bitmap window bases and the double-buffered paint DC.

#include "ui/widgets/doublebufpaintdc.h"
#include "ui/widgets/wnddoublebuffer.h"

#include "platform/gui/msgloop.h"
#include "platform/gui/wnddc.h"

#include <QImage>

#include "tests/ui/rect_print.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Reads a pixel in w's own coordinates from the composed picture, so a child placed at (10, 10) in
// the host has its first pixel there. QRgb and COLORREF keep red and blue in opposite places, so
// the colour is rebuilt with RGB before it is compared.
COLORREF screen_pixel(CWnd* w, int x, int y)
{
    const QRgb p = gui::compose_window_image(w).pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// A top-level window to hold the windows under test, painted white.
struct Host : CWnd {
    // The white fill gives the area around a child a known colour. Each test declares its host
    // first, so the host is destroyed last, after the windows placed in it.
    Host()
    {
        Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0);
        CClientDC dc(this);
        dc.FillSolidRect(0, 0, 200, 100, kWhite);
    }
    ~Host() override { DestroyWindow(); }
};

// Draw-based: fills its client rectangle in its colour; records layouts.
class Filled : public CWndDoubleBuffer
{
  public:
    COLORREF color = kRed;
    std::vector<std::pair<int, int>> layouts;
    int draws = 0;

    // Records the size, then has to call Redraw itself: that is what runs Draw and puts a picture
    // into the memory DC for the new size.
    void Layout(int cx, int cy) override
    {
        layouts.emplace_back(cx, cy);
        Redraw();
    }
    void Draw(CDC* dc) override
    {
        ++draws;
        dc->FillSolidRect(&clientRect, color);
    }
};

TEST(WndDoubleBuffer, CreateLaysOutBeforeItReturns)
{
    Host host;
    Filled w;
    ASSERT_TRUE(w.Create(&host, RECT{10, 10, 30, 20}, 5));
    // One layout, and no message has been pumped yet: it ran inside Create. The size is the
    // rectangle's extent, 30 - 10 by 20 - 10.
    EXPECT_EQ(w.layouts, (std::vector<std::pair<int, int>>{{20, 10}}));
    EXPECT_EQ(w.width, 20);
    EXPECT_EQ(w.height, 10);
    EXPECT_EQ(CRect(w.clientRect), CRect(0, 0, 20, 10));
    CRect box;
    // The region is in client coordinates, starting at (0, 0) and not at the window's place in the
    // host.
    EXPECT_EQ(w.region.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 20, 10));
    EXPECT_EQ(w.GetStyle() & (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS),
              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    EXPECT_EQ(w.GetDlgCtrlID(), 5);
}

TEST(WndDoubleBuffer, RedrawReachesTheScreenAtTheNextPaint)
{
    Host host;
    Filled w;
    ASSERT_TRUE(w.Create(&host, RECT{10, 10, 30, 20}, 0));
    gui::PumpMessages(false);
    // The child covers x 10 to 29 and y 10 to 19: (29, 19) is its last pixel, and (30, 19) already
    // belongs to the host.
    EXPECT_EQ(screen_pixel(&host, 10, 10), kRed);
    EXPECT_EQ(screen_pixel(&host, 29, 19), kRed);
    EXPECT_EQ(screen_pixel(&host, 30, 19), kWhite);

    w.color = kBlue;
    w.Redraw();
    // Redraw has two effects: the memory DC holds the new picture at once, and the window is
    // marked for painting. The screen changes when the pending paint is handled.
    EXPECT_EQ(w.memDC.GetPixel(0, 0), kBlue);
    EXPECT_EQ(screen_pixel(&host, 10, 10), kRed); // not copied yet
    CRect pending;
    EXPECT_TRUE(w.GetUpdateRect(&pending));
    gui::PumpMessages(false);
    EXPECT_EQ(screen_pixel(&host, 10, 10), kBlue);
}

TEST(WndDoubleBuffer, PaintNowCopiesWithoutWaitingForPaint)
{
    Host host;
    CWndDoubleBuffer w; // layout-based: draws into the memory DC itself
    ASSERT_TRUE(w.Create(&host, RECT{0, 0, 8, 8}, 0));
    gui::PumpMessages(false);
    // Drawing into the memory DC does not mark the window for painting by itself, so the caller
    // has to ask for the copy.
    w.memDC.FillSolidRect(0, 0, 8, 8, kGreen);
    w.PaintNow();
    EXPECT_EQ(screen_pixel(&host, 7, 7), kGreen);
    // PaintNow leaves no paint request behind it.
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
}

TEST(WndDoubleBuffer, EraseBackgroundPaintsNothing)
{
    Host host;
    Filled w;
    ASSERT_TRUE(w.Create(&host, RECT{0, 0, 8, 8}, 0));
    gui::PumpMessages(false);
    CClientDC dc(&w);
    // A non-zero answer to WM_ERASEBKGND means the background is dealt with, so no fill follows
    // and the red pixels stay.
    EXPECT_NE(w.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(&dc))), 0);
    EXPECT_EQ(screen_pixel(&w, 3, 3), kRed);
    w.Invalidate(TRUE); // an erasing invalidation keeps the buffer's pixels too
    w.UpdateWindow();
    EXPECT_EQ(screen_pixel(&w, 3, 3), kRed);
}

TEST(WndDoubleBuffer, EverySizeMessageRebuildsAndEmptySizesSkipLayout)
{
    Host host;
    Filled w;
    ASSERT_TRUE(w.Create(&host, RECT{0, 0, 20, 10}, 0));
    // Forgets the layout made by Create, so that the counts below start here.
    w.layouts.clear();

    // An unchanged size is not filtered out: the message still leads to a full layout.
    w.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(20, 10)); // the same size again
    EXPECT_EQ(w.layouts, (std::vector<std::pair<int, int>>{{20, 10}}));

    w.MoveWindow(0, 0, 0, 0);
    // Still the one layout from before. The empty size is taken over into width, height, client
    // rectangle and region, but Layout is not called for it.
    EXPECT_EQ(w.layouts.size(), 1u);
    EXPECT_EQ(w.width, 0);
    EXPECT_EQ(w.height, 0);
    EXPECT_EQ(CRect(w.clientRect), CRect(0, 0, 0, 0));
    CRect box;
    EXPECT_EQ(w.region.GetRgnBox(&box), NULLREGION);

    w.MoveWindow(0, 0, 33, 7);
    EXPECT_EQ(w.layouts.back(), std::make_pair(33, 7));
    BITMAP bm;
    ASSERT_NE(w.memDC.GetCurrentBitmap(), nullptr);
    w.memDC.GetCurrentBitmap()->GetBitmap(&bm);
    // Coming back from the empty size gives a bitmap of exactly the new client size, 33 by 7.
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 7);
}

TEST(WndDoubleBuffer, MemoryDcTakesTheSchemeBackgroundWhenItIsMade)
{
    WndBufferTheme& theme = wnd_buffer_theme();
    // The theme is one shared object that the windows read, so the test keeps a copy and puts it
    // back at the end.
    const WndBufferTheme saved = theme;
    theme.graphBackground = RGB(1, 2, 3);
    Host host;
    CWndDoubleBuffer w; // draws nothing, so nothing else sets the colour
    // The colour is there before Create, since the memory DC is already made in the constructor;
    // the theme must be set before w is declared.
    EXPECT_EQ(w.memDC.GetBkColor(), RGB(1, 2, 3));
    EXPECT_EQ(w.memDC.GetBkMode(), OPAQUE);
    ASSERT_TRUE(w.Create(&host, RECT{0, 0, 4, 4}, 0));
    theme.graphBackground = RGB(4, 5, 6);
    // A DC that exists keeps its colour when the theme changes. The new one arrives with the next
    // size, which makes the DC again.
    EXPECT_EQ(w.memDC.GetBkColor(), RGB(1, 2, 3));
    w.MoveWindow(0, 0, 5, 5);
    EXPECT_EQ(w.memDC.GetBkColor(), RGB(4, 5, 6));
    theme = saved;
}

TEST(WndDoubleBuffer, CreateStyledKeepsTheCallersStyle)
{
    Host host;
    Filled w;
    ASSERT_TRUE(w.CreateStyled(&host, WS_CHILD | WS_CLIPSIBLINGS, RECT{0, 0, 4, 4}, 3));
    // WS_VISIBLE was not passed and is not added; the hidden window is still laid out once.
    EXPECT_FALSE(w.IsWindowVisible());
    EXPECT_EQ(w.layouts.size(), 1u);
}

// ---------------------------------------------------------------------------

class Bitmapped : public CWndBitmap
{
};

TEST(WndBitmap, BitmapFollowsNonEmptySizesOnly)
{
    Host host;
    Bitmapped w;
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &host, 0));
    // Created with an empty size, the window has neither a bitmap nor a memory DC; code drawing
    // into memDC must wait for the first non-empty size.
    EXPECT_EQ(w.previousBitmap, nullptr);
    EXPECT_EQ(w.memDC.GetSafeHdc(), nullptr);

    w.MoveWindow(0, 0, 12, 6);
    ASSERT_NE(w.previousBitmap, nullptr);
    BITMAP bm;
    w.bitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 12);
    // Unlike CWndDoubleBuffer, whose DC is OPAQUE with the graph background, this one is
    // TRANSPARENT and has the ink as its background colour.
    EXPECT_EQ(w.memDC.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(w.memDC.GetBkColor(), wnd_buffer_theme().ink);

    w.MoveWindow(0, 0, 0, 6); // ignored: the old bitmap stays
    w.bitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 12);

    w.MoveWindow(0, 0, 20, 9);
    w.bitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 20);
    EXPECT_EQ(bm.bmHeight, 9);
    // After a resize the new bitmap must also be the one selected into the DC, or drawing would
    // miss the bitmap that gets painted.
    EXPECT_EQ(w.memDC.GetCurrentBitmap()->GetSafeHandle(), w.bitmap.GetSafeHandle());

    w.memDC.FillSolidRect(0, 0, 20, 9, kBlue);
    w.Invalidate();
    gui::PumpMessages(false);
    EXPECT_EQ(screen_pixel(&host, 19, 8), kBlue);
}

// ---------------------------------------------------------------------------

TEST(WndFramed, ChildSitsInsideTheFrameAndFollowsSizes)
{
    Host host;
    // The constructor creates the window too; there is no separate Create call. The window is 50
    // by 40, so a frame of 3 leaves (3, 3) to (47, 37).
    CWndFramed framed(&host, RECT{10, 10, 60, 50});
    ASSERT_TRUE(framed.IsWindowVisible());
    framed.SetFrameWidth(3);
    framed.SetFrameColor(kRed);
    RECT inner;
    EXPECT_EQ(framed.GetInnerRect(&inner), &inner);
    EXPECT_EQ(CRect(inner), CRect(3, 3, 47, 37));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, inner, &framed, 1));
    {
        CClientDC dc(&child);
        dc.FillSolidRect(0, 0, 44, 34, kGreen);
    }
    gui::PumpMessages(false);
    // Pixels on both sides of the border: x = 2 is the last column of the frame, (3, 3) the first
    // pixel of the child, and (49, 39) the far corner of the frame.
    EXPECT_EQ(screen_pixel(&framed, 0, 0), kRed);
    EXPECT_EQ(screen_pixel(&framed, 2, 20), kRed);
    EXPECT_EQ(screen_pixel(&framed, 3, 3), kGreen);
    EXPECT_EQ(screen_pixel(&framed, 49, 39), kRed);

    framed.SetFrameWidth(5); // the child moves only with the next size message
    CRect r;
    child.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so the rectangle is brought into the frame's
    // client area before comparing.
    framed.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(3, 3, 47, 37));
    framed.MoveWindow(10, 10, 80, 60);
    child.GetWindowRect(&r);
    framed.ScreenToClient(&r);
    // The frame window is now 80 by 60, and the width of 5 set earlier takes effect: 80 - 5 and 60
    // - 5 give the far corner.
    EXPECT_EQ(r, CRect(5, 5, 75, 55));
}

TEST(WndFramed, WithoutChildPaintsOnlyTheFrameColour)
{
    Host host;
    CWndFramed framed(&host, RECT{0, 0, 10, 10});
    framed.SetFrameWidth(2);
    framed.SetFrameColor(kBlue);
    framed.MoveWindow(0, 0, 12, 12); // nothing to move
    gui::PumpMessages(false);
    // With no child to cover it, the inner area shows the frame colour as well, up to the edges of
    // the new size.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(screen_pixel(&framed, x, y), kBlue) << x << "," << y;
}

// ---------------------------------------------------------------------------

class BufferedPainter : public CWnd
{
  public:
    CRect painted;
    int paints = 0;

  protected:
    // The DC is a local, so its destructor copies the picture when this method returns; the pixel
    // check runs before that. It is skipped for a window without pixels, where there is no (0, 0)
    // to read.
    void OnPaint() override
    {
        ++paints;
        DoubleBufPaintDC dc(this);
        painted = dc.paintInfo->rcPaint;
        dc.FillSolidRect(&dc.clientRect, kGreen);
        // Nothing reaches the window before the DC ends.
        if (!GetSurface()->isNull()) {
            EXPECT_NE(GetSurface()->pixel(0, 0), qRgb(0, 255, 0));
        }
    }
};

TEST(DoubleBufPaintDC, PictureIsCopiedInOneBlockAtTheEnd)
{
    Host host;
    BufferedPainter w;
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 16, 8}, &host, 0));
    {
        CClientDC dc(&w);
        // White first, so that the check inside OnPaint starts from a pixel known not to be green.
        dc.FillSolidRect(0, 0, 16, 8, kWhite);
    }
    gui::PumpMessages(false);
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(w.painted, CRect(0, 0, 16, 8));
    EXPECT_EQ(screen_pixel(&w, 15, 7), kGreen);
}

TEST(DoubleBufPaintDC, EmptyClientAreaPaintsAndCopiesNothing)
{
    Host host;
    BufferedPainter w;
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &host, 0));
    // An empty window has no area to invalidate, so the message is sent directly to run OnPaint.
    w.SendMessage(WM_PAINT); // as if asked; the window has no pixels
    EXPECT_EQ(w.paints, 1);
    EXPECT_TRUE(w.painted.IsRectEmpty());
    EXPECT_EQ(w.GetSurface()->size(), QSize(0, 0));
}

} // namespace
