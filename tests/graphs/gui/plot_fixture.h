#pragma once
// A 2D plot window laid out on a white canvas, with fixed linear axes whose
// pixels are easy to predict, and helpers that read the drawing back.

#include <QImage>

#include <string>

#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"
#include "tests/platform/gui/gdi_canvas.h"
#include "tests/ui/screenshot.h"
#include "ui/widgets/theme.h"

namespace plottest
{

using gditest::Canvas;
using gditest::kBlack;
using gditest::kWhite;

constexpr COLORREF kInk = RGB(0, 0, 200);

// The colour a pen draws in.
inline COLORREF PenColour(const CPen& pen)
{
    LOGPEN lp{};
    pen.GetLogPen(&lp);
    return lp.lopnColor;
}

// Checks that no text of the canvas leaves its frame (unless the test
// draws one too large on purpose) and writes the canvas to /tmp for a look
// when KR7_PLOT_PNG is set.
inline void SavePng(const Canvas& canvas, const std::string& name, bool textsFit = true)
{
    if (textsFit)
        uitest::check_screenshot(canvas.image(), name);
    if (std::getenv("KR7_PLOT_PNG") != nullptr)
        canvas.image().save(QString::fromStdString("/tmp/" + name + ".png"));
}

// The plot colours the drawing tests expect on their white canvas (dark
// axes and texts, a red cursor), whatever theme a graph drawn before in
// the same program made them follow.
inline void UsePlotColoursForWhite()
{
    static GraphColours* colours = [] {
        auto* g = new GraphColours;
        g->axes = RGB(0, 0, 0);
        g->grid = RGB(200, 200, 200);
        g->cursor = RGB(255, 0, 0);
        g->reference = RGB(0, 128, 0);
        g->faultFreqs = RGB(0, 0, 160);
        g->undefinedValue = RGB(128, 128, 128);
        g->cascadeCursorPen = RGB(255, 255, 255);
        g->cascadeCursor = RGB(64, 64, 64);
        g->general.colour = RGB(0, 0, 0);
        const COLORREF cascade[7] = {RGB(255, 120, 50), RGB(255, 255, 0), RGB(0, 255, 0),    RGB(0, 255, 255),
                                     RGB(0, 0, 255),    RGB(255, 0, 255), RGB(255, 255, 190)};
        for (int i = 0; i < 7; ++i)
            g->cascade[i] = cascade[i];
        return g;
    }();
    FollowGraphColours(*colours);
}

// Abscissa 0..xHigh and ordinate 0..10 over the plot of a 400 x 300 window.
struct Plot2D {
    Canvas canvas{400, 300};
    SignalWindowProporcional window;
    CPen ink{PS_SOLID, 1, kInk};

    explicit Plot2D(double xHigh = 100)
    {
        UsePlotColoursForWhite();
        window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
        window.abscissa.SetFixedRange(0, xHigh);
        window.ordinate.SetRangeMode(kRangeFixed);
        window.ordinate.SetFixedRange(0, 10);
    }
    int X(double v) const { return window.abscissa.ValueToPixel(v); }
    int Y(double v) const { return window.ordinate.ValueToPixel(v); }
    // The rows of a column that hold the colour, as a count.
    int InkInColumn(int x, COLORREF colour = kInk) const
    {
        int n = 0;
        for (int y = 0; y < 300; ++y)
            n += canvas.at(x, y) == colour ? 1 : 0;
        return n;
    }
    int InkInRow(int y, COLORREF colour = kInk) const
    {
        int n = 0;
        for (int x = 0; x < 400; ++x)
            n += canvas.at(x, y) == colour ? 1 : 0;
        return n;
    }
};

// A waterfall laid out in `rect` over lines 0..xHigh, values 0..10 and
// depths 0..10.
inline void SetUpWaterfall(SignalWindow3D& window, const RECT& rect, double xHigh)
{
    window.Layout3D(rect, 1, true);
    window.abscissa.SetFixedRange(0, xHigh);
    window.ordinate.SetFixedRange(0, 10);
    window.depthAxis.SetFixedRange(0, 10);
}

} // namespace plottest
