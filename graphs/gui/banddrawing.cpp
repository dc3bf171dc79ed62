// The bars of band spectra and histograms with their band cursor, and the
// shapes of the force and response windows of the frequency-response graph.

#include <algorithm>
#include <cmath>

#include "dsp/windowmath.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"

namespace
{

// Bars never shrink below this height, so a band whose value lies below the
// plot still shows.
constexpr int kMinBarHeight = 3;

} // namespace

// Each bar reaches from the pixel of its band to that of the next band, so a band is skipped when
// either edge has no pixel. The order of first and last matters, but not the drawing direction,
// which rightwards states.
void SignalWindowDynamic::DrawBandBars(CDC& dc, const std::map<int, double>& bands, int first, int last,
                                       bool rightwards)
{
    SetFinder(std::make_unique<Pt2CursorOctBars>(&abscissa));
    SetIndexAbscissa(true);
    const int bottom = ordinate.pixelShift() + ordinate.pixelStart() + 1;
    for (const auto& [band, value] : bands) {
        if (band < first || band > last)
            continue;
        int left = 0;
        int next = 0;
        int top = 0;
        if (!X(band, left) || !X(band + 1, next))
            continue;
        // Leaves a gap to the next bar but keeps at least one pixel of difference. Rightwards, 100
        // and 110 give right = 109; leftwards, 110 and 100 give 101.
        const int right = rightwards ? std::max(left + 1, next - 1) : std::min(left - 1, next + 1);
        // A value without a pixel is treated as the lowest, and the minimum height then makes it
        // visible: with bottom = 401 the top becomes 398.
        if (!Y(value, top))
            top = bottom;
        top = std::min(top, bottom - kMinBarHeight);
        dc.Rectangle(std::min(left, right), top, std::max(left, right), bottom);
    }
}

// The caller gives the sides of the bar. Unlike DrawBandBars, there is no minimum height, and no
// bar when y has no pixel.
void SignalWindowDynamic::DrawBandBar(CDC& dc, const RECT& rect, double y)
{
    int top = 0;
    if (!Y(y, top))
        return;
    dc.Rectangle(rect.left, top, rect.right, ordinate.pixelShift() + ordinate.pixelStart() + 1);
}

void SignalWindowDynamic::DrawBandCursor(CDC& dc, int band, double value, int endX)
{
    // Passing the same value twice suppresses the second level line.
    DrawBandCursor2(dc, band, value, value, endX);
}

void SignalWindowDynamic::DrawBandCursor2(CDC& dc, int band, double value1, double value2, int endX)
{
    int left = 0;
    int right = 0;
    int top = 0;
    if (!X(band, left) || !X(band + 1, right) || !Y(value1, top))
        return;
    right -= 1;
    const int bottom = ordinate.pixelShift() + ordinate.pixelStart();
    // Such a narrow band leaves no room for a rectangle, so a vertical line stands for the bar.
    if (right - left < 2) {
        dc.MoveTo(left, bottom);
        dc.LineTo(left, top);
    } else {
        dc.Rectangle(left, top, right, bottom + 1);
    }
    // The bar above uses the caller's pen and brush; the cursor pen applies from here on, to the
    // level lines and the line through the middle of the band.
    DcObjectsScope scope(dc, &GetPlotResources().cursorPen);
    const int start = abscissa.pixelShift() + abscissa.pixelStart();
    HorizontalLine(dc, top, start, endX);
    int second = 0;
    if (value2 != value1 && Y(value2, second))
        HorizontalLine(dc, second, start, endX);
    const int middle = left + UnitPixelWidth() / 2;
    dc.MoveTo(middle, bottom);
    dc.LineTo(middle, ordinate.pixelShift() + ordinate.pixelEnd());
}

namespace
{

// The base of the window shapes: the zero line, or the bottom of the plot
// when zero lies below it.
int WindowBase(const SignalWindowDynamic& w)
{
    int zero = 0;
    if (!w.Y(0.0, zero))
        return w.plotRect.bottom;
    // Screen rows grow downwards, so the minimum is the higher of the two lines.
    return std::min<int>(zero, w.plotRect.bottom);
}

} // namespace

void SignalWindowDynamic::DrawRectangularWindow(CDC& dc, double start, double end)
{
    int x1 = 0;
    int x2 = 0;
    if (!X(start, x1) || !X(end, x2))
        return;
    const int base = WindowBase(*this);
    // The shape takes 80 percent of the height above the base: with the base at 400 and the plot's
    // top at 100, the top is 400 - 240 = 160.
    const int top = base + (plotRect.top - base) * 80 / 100;
    DcObjectsScope scope(dc, &GetPlotResources().cursorPen);
    // Polyline does not close a figure, so the first corner is repeated.
    const POINT corners[5] = {{x1, base}, {x1, top}, {x2, top}, {x2, base}, {x1, base}};
    dc.Polyline(corners, 5);
}

void SignalWindowDynamic::DrawExponentialWindow(CDC& dc, double start, double decayEnd, double end)
{
    int x1 = 0;
    int xDecay = 0;
    int x2 = 0;
    if (!X(start, x1) || !X(decayEnd, xDecay) || !X(end, x2))
        return;
    const int base = WindowBase(*this);
    const int rise = (plotRect.top - base) * 80 / 100; // negative: upwards
    // Nothing is drawn when there is no height above the base or when the peak would reach row 0
    // or higher.
    if (rise >= 0 || base + rise <= 0)
        return;
    DcObjectsScope scope(dc, &GetPlotResources().cursorPen);
    dc.MoveTo(x1, base);
    dc.LineTo(x1, base + rise);
    // The factor belongs to one pixel column and is derived from the columns between start and
    // decayEnd. The loop applies it once per column and goes on to end, so the decay continues
    // past decayEnd.
    const double factor = SignalAnalysis::exp_decay_factor(xDecay - x1);
    double height = -rise;
    for (int x = x1 + 1; x <= x2; ++x) {
        height *= factor;
        // Rounding affects the drawn row alone; height stays a double, so rounding errors do not
        // add up along the curve.
        dc.LineTo(x, static_cast<int>(std::lround(base - height)));
    }
}
