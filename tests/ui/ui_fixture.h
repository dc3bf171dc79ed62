#pragma once
// The user interface as the main dialog sets it up, offscreen: a layout type,
// an application object with a main window of that layout's client size, the
// skin's defaults and the theme. Widgets are created as children of the main
// window; tests read the composed picture.

#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/theme.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rect_print.h"

namespace uitest
{

// The three screen layouts every window test of a page or dialog runs in:
// 0 (800 x 600) and 1 (1140 x 800) with the key legend, 2 (1125 x 800) with
// the soft-key panel.
inline constexpr int kLayouts[] = {0, 1, 2};

// The test name's suffix for a layout: "Layout0", "Layout1", "Layout2".
inline std::string LayoutName(const ::testing::TestParamInfo<int>& info)
{
    return "Layout" + std::to_string(info.param);
}

class MainWindow : public CWnd
{
  public:
    MainWindow(int width, int height)
    {
        Create(nullptr, L"KR7", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
    }
    ~MainWindow() override { DestroyWindow(); }

    // Paints the window instead of the plain grey.
    std::function<void(CDC&)> paint;
    // Private messages (WM_APP and above) the window received.
    std::vector<UINT> appMessages;
    // WM_CLOSE requests; the test window stays open.
    int closeRequests = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE) {
            ++closeRequests;
            return 0;
        }
        if (message >= WM_APP)
            appMessages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }

  protected:
    void OnPaint() override
    {
        // A mid-grey page, so widgets that paint nothing stand out.
        CPaintDC dc(this);
        RECT r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(128, 128, 128));
        if (paint)
            paint(dc);
    }
};

// Layout type, main window and theme for the life of the object.
class UiEnvironment
{
  public:
    explicit UiEnvironment(int layoutType)
    {
        LayoutMetrics& lm = layout_metrics();
        lm = LayoutMetrics{};
        lm.SetLayoutType(layoutType, true);
        app_ = std::make_unique<CWinApp>(L"kr7 test");
        main_ = std::make_unique<MainWindow>(lm.clientWidth, lm.clientHeight);
        app_->m_pMainWnd = main_.get();
        lm.ComputeKeyPositions();
        skin().SetDefaults();
        InitTheme(main_.get());
        gui::PumpMessages(false);
    }
    ~UiEnvironment()
    {
        app_->m_pMainWnd = nullptr;
        main_.reset();
        app_.reset();
    }

    MainWindow* main() { return main_.get(); }

    // The main window with its children as on the screen.
    QImage Screen()
    {
        gui::PumpMessages(false);
        return gui::compose_window_image(main_.get());
    }
    COLORREF Pixel(int x, int y)
    {
        const QRgb p = Screen().pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }

  private:
    std::unique_ptr<CWinApp> app_;
    std::unique_ptr<MainWindow> main_;
};

inline COLORREF pixel_of(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Columns of the row `y` in [x0, x1) whose colour is not `background`.
inline int count_not(const QImage& image, int y, int x0, int x1, COLORREF background)
{
    int n = 0;
    for (int x = x0; x < x1; ++x)
        if (pixel_of(image, x, y) != background)
            ++n;
    return n;
}

// The bounding box of the pixels of the area that `match` takes (empty when
// none).
template <class Match> CRect box_where(const QImage& image, const RECT& area, Match match)
{
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (match(pixel_of(image, x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (box.left == INT_MAX)
        return CRect(0, 0, 0, 0);
    return box;
}

// The pixels of exactly `colour`.
inline CRect box_of(const QImage& image, const RECT& area, COLORREF colour)
{
    return box_where(image, area, [colour](COLORREF c) { return c == colour; });
}

// The pixels that differ from `background`: drawn text or ink.
inline CRect ink_box(const QImage& image, const RECT& area, COLORREF background)
{
    return box_where(image, area, [background](COLORREF c) { return c != background; });
}

// The dark pixels (every channel below 100): text in black, smoothed edges
// included.
inline CRect dark_box(const QImage& image, const RECT& area)
{
    return box_where(image, area, [](COLORREF c) {
        return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    });
}

// A BMP file of w x h pixels, `pixel(x, y)` giving each colour: 24 bits,
// uncompressed, rows bottom-up unless `topDown`. `bits` and `compression`
// only change the header (for pictures that must be refused).
template <class F>
std::string bmp_file(int w, int h, F pixel, int bits = 24, int compression = 0, bool topDown = false)
{
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string s(54 + static_cast<size_t>(stride * h), '\0');
    auto put = [&s](size_t at, uint32_t v, size_t n) { std::memcpy(&s[at], &v, n); };
    s[0] = 'B';
    s[1] = 'M';
    put(2, static_cast<uint32_t>(s.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(topDown ? -h : h), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    put(30, static_cast<uint32_t>(compression), 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int row = topDown ? y : h - 1 - y;
            const COLORREF c = pixel(x, y);
            const size_t at = 54 + static_cast<size_t>(row * stride + x * 3);
            s[at] = static_cast<char>(GetBValue(c));
            s[at + 1] = static_cast<char>(GetGValue(c));
            s[at + 2] = static_cast<char>(GetRValue(c));
        }
    return s;
}

} // namespace uitest
