// The static control and the reflected colour question.

#include "platform/gui/ctrls.h"

#include "platform/gui/ctrlstyles.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/wnddc.h"

#include <QImage>

#include <gtest/gtest.h>

namespace
{

// Builds a host window with static controls on it and checks how they paint by reading single
// pixels of the composed image. screen_pixel pumps the waiting messages first, so painting set off
// by creation or by a new text is done before a colour is read. Host fills itself green and counts
// the colour questions that reach it, while Coloured answers the reflected form of that question
// with a brush picked by the test. Positions are those of the host's image, so a control placed at
// 10,10 begins at that pixel.
COLORREF screen_pixel(CWnd* w, int x, int y)
{
    gui::PumpMessages(false);
    const QRgb p = gui::compose_window_image(w).pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

struct Host : CWnd {
    Host() { Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
    int asked = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CTLCOLORSTATIC)
            ++asked;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 200, 100, RGB(0, 128, 0));
    }
};

// Answers its colours itself, as a reflected handler does.
struct Coloured : CStatic {
    ~Coloured() override { DestroyWindow(); }
    HBRUSH answer = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The offset marks a question handed back to the control that caused it. wParam is read as
        // a CDC pointer, and the brush returned is the one for the background.
        if (message == WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
            reinterpret_cast<CDC*>(wParam)->SetTextColor(RGB(255, 255, 255));
            // An opaque mode would put the background colour behind the letters and hide the brush
            // or the host there.
            reinterpret_cast<CDC*>(wParam)->SetBkMode(TRANSPARENT);
            return reinterpret_cast<LRESULT>(answer);
        }
        return CStatic::WindowProc(message, wParam, lParam);
    }
};

TEST(CStatic, WithoutAnAnswerPaintsBlackTextOnTheDialogGrey)
{
    Host host;
    // Declared after the host, so it is destroyed first, while its parent still exists.
    CStatic label;
    ASSERT_TRUE(label.Create(L"IIII", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &host));
    EXPECT_EQ(label.GetClassNameText(), L"Static");
    // 100,35 lies inside the control (10 to 110 by 10 to 40) but far from the short text at its
    // left.
    EXPECT_EQ(screen_pixel(&host, 100, 35), kStaticDefaultBackground);
    EXPECT_GT(host.asked, 0);
    bool ink = false;
    for (int x = 10; x < 60; ++x)
        ink = ink || screen_pixel(&host, x, 18) == RGB(0, 0, 0);
    EXPECT_TRUE(ink);
}

TEST(CStatic, ANewTextIsRepainted)
{
    Host host;
    CStatic label;
    ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &host));
    const auto inked = [&] {
        bool ink = false;
        for (int x = 10; x < 60; ++x)
            ink = ink || screen_pixel(&host, x, 18) == RGB(0, 0, 0);
        return ink;
    };
    // Also completes the first paint, so black found later can only come from a repaint after the
    // new text.
    ASSERT_FALSE(inked());
    label.SetWindowText(L"IIII");
    EXPECT_TRUE(inked());
}

TEST(CStatic, ReflectedAnswersGiveTheBrushOrTransparency)
{
    Host host;
    CBrush blue(RGB(0, 0, 255));
    Coloured own;
    own.answer = static_cast<HBRUSH>(blue.GetSafeHandle());
    ASSERT_TRUE(own.Create(L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, &host));
    Coloured clear;
    clear.answer = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(clear.Create(L"WWW", WS_CHILD | WS_VISIBLE | SS_CENTER, RECT{100, 10, 190, 40}, &host));
    EXPECT_EQ(screen_pixel(&host, 20, 20), RGB(0, 0, 255));
    EXPECT_EQ(screen_pixel(&host, 101, 38), RGB(0, 128, 0)); // the host shows through
    bool white = false;
    for (int x = 100; x < 190; ++x)
        white = white || screen_pixel(&host, x, 18) == RGB(255, 255, 255);
    EXPECT_TRUE(white);
}

TEST(CStatic, TheNoWrapStyleKeepsALongTextOnOneLine)
{
    struct Case {
        DWORD style;
        bool wraps;
    };
    const Case cases[] = {{SS_LEFT, true}, {SS_LEFTNOWORDWRAP, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Host host;
        CStatic label;
        ASSERT_TRUE(label.Create(L"IIII IIII IIII IIII IIII", WS_CHILD | WS_VISIBLE | c.style,
                                 RECT{10, 10, 60, 95}, &host));
        // One image serves the whole scan; screen_pixel would compose it again for each of the 85
        // x 50 pixels.
        gui::PumpMessages(false);
        const QImage image = gui::compose_window_image(&host);
        int lowest = -1; // the lowest row with black text
        for (int y = 10; y < 95; ++y)
            for (int x = 10; x < 60; ++x) {
                const QRgb p = image.pixel(x, y);
                if (RGB(qRed(p), qGreen(p), qBlue(p)) == RGB(0, 0, 0))
                    lowest = y;
            }
        ASSERT_GE(lowest, 10);
        CClientDC dc(&label);
        const int line = dc.GetTextExtent(L"I").cy;
        // The label begins at row 10, so ink below 10 + line means that a second line was drawn.
        if (c.wraps)
            EXPECT_GT(lowest, 10 + line);
        else
            EXPECT_LT(lowest, 10 + line);
    }
}

} // namespace
