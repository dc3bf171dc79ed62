#pragma once
// A small memory DC over a white bitmap, and helpers that read its pixels.

#include "platform/gui/gdi.h"

#include <QImage>

#include <algorithm>

#include <string>

namespace gditest
{

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Canvas {
    CDC dc;
    CBitmap bitmap;

    Canvas(int width, int height, COLORREF background = kWhite)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, background);
    }

    // Pixels are read from the image, whatever the DC's clip region.
    COLORREF at(int x, int y) const
    {
        const QRgb p = dc.GetImage()->pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    QImage image() const { return dc.GetImage()->copy(); }

    // The smallest rectangle holding every pixel that is not `background`;
    // empty when there is none.
    CRect ink(COLORREF background = kWhite) const
    {
        const QImage* img = dc.GetImage();
        CRect box;
        bool any = false;
        for (int y = 0; y < img->height(); ++y) {
            for (int x = 0; x < img->width(); ++x) {
                if (at(x, y) == background)
                    continue;
                if (!any) {
                    box = CRect(x, y, x + 1, y + 1);
                    any = true;
                } else {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box;
    }

    // One row as text: '#' for `ink`, '.' for anything else.
    std::string row(int y, COLORREF inkColor = kBlack) const
    {
        std::string s;
        for (int x = 0; x < dc.GetImage()->width(); ++x)
            s += at(x, y) == inkColor ? '#' : '.';
        return s;
    }
    std::string column(int x, COLORREF inkColor = kBlack) const
    {
        std::string s;
        for (int y = 0; y < dc.GetImage()->height(); ++y)
            s += at(x, y) == inkColor ? '#' : '.';
        return s;
    }
};

// A background of many colours, so that mixing modes show in every channel.
inline void paint_pattern(CDC& dc, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dc.SetPixel(x, y, RGB(x * 37 + y * 11, x * 5 + y * 53, (x ^ y) * 29));
}

} // namespace gditest
