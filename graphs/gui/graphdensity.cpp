/*
 * Draws a histogram of signed values as percentage bars over a logarithmic value axis, with one
 * window for the positive and one for the negative values. Recompute and CreateView only mark the
 * contents as stale; the next DrawCurves refills both windows from the buffer's histogram, lays
 * them out again when a side appears or vanishes, and then draws. Both sides number their bins by
 * magnitude, so the negative side runs mirrored and the cursor crosses between the sides at their
 * low ends.
 */
#include "graphs/gui/graphdensity.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "model/buffer/databuffer_kinds.h"
#include "ui/widgets/theme.h"

namespace
{
// Bin ranges of an empty side.
constexpr int kNoLow = INT_MAX;
constexpr int kNoHigh = INT_MIN;
} // namespace

// ---------------------------------------------------------- the windows

WindowForDensity::WindowForDensity(bool positiveValues) : positive(positiveValues)
{
    ordinate.SetMaxValue(100.0);
}

void WindowForDensity::ResetAccumulatedRange()
{
    // Neutral start values for the min and max in Fill: the first bins found set the range, and an
    // empty side leaves it unchanged.
    minBin = kNoLow;
    maxBin = kNoHigh;
}

// The magnitude must be above zero, which Fill checks before it calls. Floor rather than
// truncation keeps the bins below 1 in step: with a band width of 0.1, 2 gives bin 3 and 0.5 gives
// bin -4.
int WindowForDensity::BinOf(double magnitude) const
{
    return bandWidth > 0.0 ? static_cast<int>(std::floor(std::log10(magnitude) / bandWidth)) : 0;
}

void WindowForDensity::BinRange(int b, double& lo, double& hi) const
{
    const double low = std::pow(10.0, b * bandWidth);
    const double high = std::pow(10.0, (b + 1) * bandWidth);
    // The negative side swaps the edges as well as their signs, so lo stays the smaller one: at
    // band width 0.1, bin 3 is 1.995 to 2.512, or -2.512 to -1.995.
    lo = positive ? low : -high;
    hi = positive ? high : -low;
}

void WindowForDensity::Fill(const k7700::DensityHistogram& histogram, const WindowForDensity& other,
                            const DensityValueLine& line, double& maxPercent)
{
    // Set before the user limits are converted, since BinOf divides by it.
    bandWidth = k7700::DensityStep(histogram).step();
    // Points into the histogram without copying it, so it is valid only as long as that histogram.
    bins = positive ? &histogram.positive : &histogram.negative;
    total = static_cast<int>(std::min<uint32_t>(histogram.Total(), INT_MAX));
    int lo = kNoLow, hi = kNoHigh;
    if (!bins->empty()) {
        // One empty bin is added at each end: bins 3 to 8 give the range 2 to 9.
        lo = bins->begin()->first - 1;
        hi = bins->rbegin()->first + 1;
    }
    percent.clear();
    for (const auto& [bin, count] : *bins) {
        const double p = total > 0 ? count * 100.0 / total : 0.0;
        percent[bin] = p;
        maxPercent = std::max(maxPercent, p);
    }
    // Widens over successive fills until ResetAccumulatedRange.
    minBin = std::min(minBin, lo);
    maxBin = std::max(maxBin, hi);

    // The low end of the bins: the left end of the positive side, the
    // right end of the negative side.
    const int lowMode = positive ? line.xMinMode : line.xMaxMode;
    const int highMode = positive ? line.xMaxMode : line.xMinMode;
    // User limits become magnitudes of this side. For 2 to 20 the positive side gets 2 and 20, the
    // negative side -20 and -2.
    const double lowUser = positive ? line.xMin : -line.xMax;
    const double highUser = positive ? line.xMax : -line.xMin;
    switch (lowMode) {
    case kDensityCurrent:
        // The low end follows the current record only while the other side has no accumulated
        // range; otherwise it stays at the lowest bin so far.
        first = other.HasAccumulatedRange() ? minBin : lo;
        break;
    case kDensityUser:
        first = lowUser > 0.0 ? BinOf(lowUser) : minBin;
        break;
    default:
        first = minBin;
    }
    switch (highMode) {
    case kDensityCurrent:
        last = hi;
        break;
    case kDensityUser:
        // A high limit at or below zero means that the user's range does not reach this side, so
        // the side is given an empty range.
        last = highUser > 0.0 ? BinOf(highUser) : kNoHigh;
        break;
    default:
        last = maxBin;
    }
    // Magnitudes grow to the left on the negative side, hence the reversed index range.
    if (InUse()) {
        if (positive)
            abscissa.SetIndexRange(first, last);
        else
            abscissa.SetIndexRange(last, first);
    }
    // The labels own the creator and it reads the band width and bins through pointers; the plain
    // pointer kept here must be renewed with each replacement.
    auto made = std::make_unique<AxeValuesCreatorForDensity>(&bandWidth, bins, positive);
    creator = made.get();
    abscissa.labels().SetCreator(std::move(made));
}

void WindowForDensity::DrawBandBars(CDC& dc)
{
    // Growing to the right on the positive side, to the left on the
    // negative one.
    SignalWindowDynamic::DrawBandBars(dc, percent, first, last, positive);
}

// ---------------------------------------------------------- the view

bool ViewForDensity::PlaceCursor(POINT pt)
{
    for (SignalWindow* window : windows()) {
        int index = 0;
        if (window != nullptr && window->windowRect.PtInRect(pt) && window->FindCursor(pt, index)) {
            cursor = index;
            current = static_cast<WindowForDensity*>(window);
            return true;
        }
    }
    return false;
}

// Keeps the cursor on a bin of a side in use. Past the high end it stops; below the low end it
// crosses to the other side's first bin, or stops if that side is not in use.
void ViewForDensity::ApplyCursorRule()
{
    WindowForDensity* other = Other(current);
    if (!current->InUse()) {
        current = other;
        cursor = other->first;
        return;
    }
    if (cursor > current->last)
        cursor = current->last;
    if (cursor < current->first) {
        if (other->InUse()) {
            current = other;
            cursor = other->first;
        } else {
            cursor = current->first;
        }
    }
}

void ViewForDensity::SetWindows(bool negativeInUse, bool positiveInUse)
{
    ClearWindows();
    if (negativeInUse)
        AddWindow(negativeWindow);
    if (positiveInUse)
        AddWindow(positiveWindow);
}

// ---------------------------------------------------------- the graph

CGraphDensity::CGraphDensity()
{
    sizeClass = 2;
    for (WindowForDensity* w : {&positiveWindow, &negativeWindow}) {
        w->ordinate.SetScale(kScaleLog, false);
        w->ordinate.SetDecibelSpan(60.0);
    }
    auto made = std::make_unique<ViewForDensity>(&positiveWindow, &negativeWindow);
    densityView = made.get();
    view = std::move(made);
}

bool CGraphDensity::HasRecord() const
{
    return buffer && buffer->hasRecord != 0 && Histogram() != nullptr;
}

const k7700::DensityHistogram* CGraphDensity::Histogram() const
{
    // A null buffer or one of another kind gives null, which HasRecord treats as no record.
    const auto* density = dynamic_cast<const k7700::DataBufferDensity*>(buffer);
    return density ? &density->histogram : nullptr;
}

bool CGraphDensity::CanMoveCursorRight()
{
    const ViewForDensity& v = *densityView;
    if (v.current == &positiveWindow)
        return v.cursor < positiveWindow.last;
    // On the negative side, right means towards lower bins, and from the lowest one across to the
    // positive side.
    return positiveWindow.InUse() || negativeWindow.first < v.cursor;
}

bool CGraphDensity::CanMoveCursorLeft()
{
    const ViewForDensity& v = *densityView;
    if (v.current == &negativeWindow)
        return v.cursor < negativeWindow.last;
    return negativeWindow.InUse() || positiveWindow.first < v.cursor;
}

void CGraphDensity::MoveCursorLeft(int step)
{
    // Larger steps move further: 0 to 4 give one bin, 5 to 9 two. A crossing still lands on the
    // other side's first bin, whatever is left of the step.
    const int k = step / 5 + 1;
    densityView->cursor += densityView->current == &negativeWindow ? k : -k;
    densityView->ApplyCursorRule();
}

void CGraphDensity::MoveCursorRight(int step)
{
    const int k = step / 5 + 1;
    densityView->cursor += densityView->current == &negativeWindow ? -k : k;
    densityView->ApplyCursorRule();
}

void CGraphDensity::OnWindowChanged()
{
    positiveWindow.abscissa.SetIndexRange(0, Window().count - 1);
}

void CGraphDensity::DrawFrame(int left, int right, int top, int bottom, int)
{
    // Kept so that Fill can repeat the layout when the sides in use change.
    frame_ = CRect(left, top, right, bottom);
    const CRect none(0, 0, 0, 0);
    if (positiveWindow.InUse() && negativeWindow.InUse()) {
        const int mid = top + (bottom - top) / 2;
        negativeWindow.LayoutWithAxes(CRect(left, top, right, mid), 0, true);
        positiveWindow.LayoutWithAxes(CRect(left, mid + 1, right, bottom), 0, true);
    } else if (negativeWindow.InUse()) {
        negativeWindow.LayoutWithAxes(frame_, 1, true);
        positiveWindow.LayoutWithAxes(none, 1, true);
    } else {
        // Also taken when neither side is in use, so the positive window then fills the frame.
        positiveWindow.LayoutWithAxes(frame_, 1, true);
        negativeWindow.LayoutWithAxes(none, 1, true);
    }
}

void CGraphDensity::Recompute()
{
    refill = true;
    if (HasRecord()) {
        BuildRecordTexts();
        return;
    }
    // Without a record the accumulated ranges end, and the next record starts them afresh.
    ClearRecordTexts();
    for (WindowForDensity* w : {&positiveWindow, &negativeWindow}) {
        w->ResetAccumulatedRange();
        w->ordinate.ResetDataRange();
    }
}

void CGraphDensity::CreateView()
{
    CGraphDynamic::CreateView();
    refill = true;
    const k7700::MeasParams& p = Params();
    for (WindowForDensity* w : {&positiveWindow, &negativeWindow}) {
        if (p.rangeMode != kRangeAccumulated) {
            w->ordinate.SetRangeMode(p.rangeMode);
            w->ordinate.SetFixedRange(0.0, p.fullScale);
        } else {
            // The accumulated mode is not handed on; the ordinate gets the fixed scale of 0 to 100
            // percent instead.
            w->ordinate.SetRangeMode(kRangeFixed);
            w->ordinate.SetFixedRange(0.0, 100.0);
        }
    }
}

void CGraphDensity::Fill()
{
    const k7700::DensityHistogram* h = Histogram();
    if (!h)
        return;
    const bool negativeWas = negativeWindow.InUse(), positiveWas = positiveWindow.InUse();
    // Runs through both fills, so the two ordinates share one maximum and their bars can be
    // compared.
    double maxPercent = 0.0;
    const k7700::MeasParams& p = Params();
    const DensityValueLine valueLine{p.xMinMode, p.xMaxMode, p.xMin, p.xMax};
    positiveWindow.Fill(*h, negativeWindow, valueLine, maxPercent);
    negativeWindow.Fill(*h, positiveWindow, valueLine, maxPercent);
    for (WindowForDensity* w : {&positiveWindow, &negativeWindow})
        w->ordinate.SetCurrentRange(0.0, maxPercent, DBL_MAX, DBL_MAX);
    if (negativeWas != negativeWindow.InUse() || positiveWas != positiveWindow.InUse())
        DrawFrame(frame_.left, frame_.right, frame_.top, frame_.bottom, 0);
}

void CGraphDensity::DrawCurves()
{
    // densityView only borrows the object that view owns, so it must not be used once view holds
    // another; a new pair is made first.
    if (view.get() != densityView) {
        auto made = std::make_unique<ViewForDensity>(&positiveWindow, &negativeWindow);
        densityView = made.get();
        view = std::move(made);
    }
    const bool valid = HasRecord();
    if (refill) {
        refill = false;
        if (valid)
            Fill();
        densityView->SetWindows(negativeWindow.InUse(), positiveWindow.InUse());
    }
    for (WindowForDensity* w : {&negativeWindow, &positiveWindow})
        if (w->InUse())
            DrawWindow(*w);
    if (!valid)
        return;
    if (showCursor) {
        // A refill may have moved the ranges or emptied the cursor's side since the cursor was
        // placed.
        densityView->ApplyCursorRule();
        WindowForDensity& w = *densityView->current;
        if (w.InUse()) {
            const int b = densityView->cursor;
            // The margins and gaps between bins have no entry and read as 0 percent; the added 0.5
            // puts the line in the middle of the bin.
            const auto it = w.percent.find(b);
            w.DrawCrossCursor(memDC, &theme().graph.cursorPen, b + 0.5,
                              it == w.percent.end() ? 0.0 : it->second, false, false);
            readoutText = ReadoutText(w, b);
            DrawReadout(w);
        }
    }
    CDC& dc = memDC;
    // An opaque background keeps the corner texts readable over the bars already drawn.
    const int oldMode = dc.SetBkMode(OPAQUE);
    for (WindowForDensity* w : {&negativeWindow, &positiveWindow})
        if (w->InUse())
            DrawTextAtCorner(*w, xAxisText, true);
    for (WindowForDensity* w : {&negativeWindow, &positiveWindow})
        if (w->InUse())
            DrawTextAtCorner(*w, yUnitText, false);
    dc.SetBkMode(oldMode);
    WindowForDensity& statusWindow = negativeWindow.InUse() ? negativeWindow : positiveWindow;
    DrawStatusText(statusWindow, 1);
}

void CGraphDensity::DrawWindow(WindowForDensity& w)
{
    CDC& dc = memDC;
    const COLORREF oldColour = dc.SetTextColor(textColour);
    w.DrawOrdinate(dc, w.plotRect);
    w.DrawAbscissa(dc, w.plotRect);
    dc.SetTextColor(oldColour);
    DcObjectsScope scope(dc, ChannelPen(0));
    dc.SelectObject(ChannelBrush(0));
    // Clipping starts after the axes are drawn, as their labels lie outside the plot, and keeps
    // the bars inside it.
    w.ClipToPlot(dc);
    w.DrawBandBars(dc);
    w.ClearClip(dc);
}

CString CGraphDensity::ReadoutText(const WindowForDensity& w, int b) const
{
    const auto p = w.percent.find(b);
    uint32_t n = 0;
    if (w.bins)
        if (const auto c = w.bins->find(b); c != w.bins->end())
            n = c->second;
    double lo = 0.0, hi = 0.0;
    w.BinRange(b, lo, hi);
    // Uses the precision of the axis labels, or 2 before the first fill has made a creator. A bin
    // with 30 of 200 values reads Y=15.0%; n=30; tot=200.
    const int digits = w.creator ? w.creator->precision : 2;
    CString text;
    text.Format(L"A=(%s, %s); Y=%.1f%%; n=%d; tot=%d", AxeValuesCreatorForDensity::EdgeText(lo, digits),
                AxeValuesCreatorForDensity::EdgeText(hi, digits), p == w.percent.end() ? 0.0 : p->second,
                static_cast<int>(n), w.total);
    return text;
}
