/*
 * Stacks and paints three areas: the speed on top, the DC columns below it and one waveform band
 * for each AC channel underneath. Layout chooses a font from the panel's height, builds the
 * rectangles from its line height and asks for a redraw; Draw then fills those rectangles. Draw
 * holds the buffer's lock while DrawSpeed, DrawDc and DrawAc read the live values, and turns to
 * DrawNoData when there is no buffer or no record. Titles and captions share paintTexts_, the list
 * of text boxes that Draw empties at its start.
 */
#include "graphs/gui/graphrecactual.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/base/sensor.h"
#include "device/instrument/instrument.h"
#include "dsp/dcscaling.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/counttexts.h"
#include "text/formatsettings.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/textutils.h"
#include "text/triggertexts.h"
#include "text/unittexts.h"
#include "ui/widgets/textplacer.h"
#include "ui/widgets/theme.h"

void AcLiveRange(double minimum, double maximum, double& lo, double& hi)
{
    // For -3 and 2 the larger magnitude is 3, so NiceRange receives -3 .. 3 and the zero line
    // starts out in the middle of the band.
    const double a = std::max(std::fabs(minimum), std::fabs(maximum));
    lo = -a;
    hi = a;
    NiceRange(lo, hi);
}

namespace
{

// The window's title is a line of the graph's own font, taller than the
// small font the window leaves its title line in: the plot, and its frame,
// start below the title, or the frame's top line runs through it.
void PlotBelowTitle(SignalWindow& window, int titleHeight)
{
    CRect& plot = window.plotRect;
    // A plot that already starts low enough keeps its rectangle and region, so calling this again
    // changes nothing.
    if (plot.top >= window.windowRect.top + titleHeight)
        return;
    // In a window lower than its title the top stops at the bottom edge: the plot shrinks to no
    // height instead of turning upside down.
    plot.top = std::min(window.windowRect.top + titleHeight, plot.bottom);
    // The clip region has to follow the changed rectangle. The old region is deleted first because
    // a CRgn can hold only one handle, and 1 is added because CreateRectRgn leaves out its right
    // and bottom edges.
    window.plotRegion.DeleteObject();
    window.plotRegion.CreateRectRgn(plot.left, plot.top, plot.right + 1, plot.bottom + 1);
}

} // namespace

CGraphRecActual::CGraphRecActual(k7700::DataBufferRecord* buffer, CWnd* parent, const RECT& rect, UINT id)
    : CGraphRecActual(buffer, GlobalInstrument().GetAcChannelCount(), GlobalInstrument().GetDcChannelCount(),
                      parent, rect, id)
{
}

CGraphRecActual::CGraphRecActual(k7700::DataBufferRecord* buffer, unsigned acChannels, unsigned dcChannels,
                                 CWnd* parent, const RECT& rect, UINT id)
    : buffer(buffer), acCount(acChannels), dcCount(dcChannels)
{
    for (unsigned i = 0; i < acCount; ++i) {
        acWindows.push_back(std::make_unique<SignalWindowProporcional>());
        // The range is fixed because DrawAc sets it anew from each block's minimum and maximum.
        acWindows.back()->ordinate.SetRangeMode(kRangeFixed);
    }
    acTitles.resize(acCount);
    dcColumns.resize(dcCount);
    for (unsigned i = 0; i < dcCount; ++i) {
        dcColumns[i].Resize(3);
        dcColumns[i].lines[0].text.Format(L"%s%u", lang::MenuSensors::Dc().c_str(), i + 1);
    }
    speedLines.Resize(2);
    // The window is created last, so the lists that Layout and Draw index already have their full
    // size if the new window is laid out or painted at once.
    Create(parent, rect, id);
}

CGraphRecActual::~CGraphRecActual()
{
    // The window goes while the members are still alive. By the time the base destructor runs, the
    // lists and windows used by Layout and Draw are gone.
    DestroyWindow();
}

// The font is selected only for the measurement and the previous one put back, so the caller's
// device context is unchanged.
int CGraphRecActual::LineHeight(CDC& dc, CFont* font)
{
    CFont* old = dc.SelectObject(font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    return tm.tmHeight;
}

void CGraphRecActual::Layout(int cx, int cy)
{
    // Speed takes three lines, DC four, each AC band at least two.
    const int rows = 7 + 2 * static_cast<int>(acCount);
    Theme& t = theme();
    font_ = &t.fontTextBold;
    // Each pass tests the font chosen so far and steps down only when its rows are too high. With
    // 4 AC channels there are 15 rows, so a 20 pixel font needs 300 pixels. The tiny font is the
    // last resort and is taken without a further test.
    for (CFont* smaller : {&t.fontSmall, &t.fontTiny})
        if (rows * LineHeight(memDC, font_) > cy)
            font_ = smaller;
    const int h = LineHeight(memDC, font_);
    speedWindow.Layout(RECT{1, 0, cx - 2, 3 * h}, 1, false);
    PlotBelowTitle(speedWindow, h);
    speedLines.Layout(speedWindow.plotRect, h);
    dcWindow.Layout(RECT{1, 3 * h, cx - 2, 7 * h}, 1, false);
    PlotBelowTitle(dcWindow, h);
    if (dcCount > 0) {
        // The integer division may leave a few pixels unused to the right of the last column.
        const int w = (cx - 3) / static_cast<int>(dcCount);
        const CRect& p = dcWindow.plotRect;
        for (unsigned i = 0; i < dcCount; ++i) {
            const int left = p.left + static_cast<int>(i) * w;
            dcColumns[i].Layout(RECT{left, p.top, left + w, p.bottom}, h);
        }
    }
    if (acCount > 0) {
        // The last band takes the rest of the division. With cy 502, h 20 and 4 channels a band is
        // 362 / 4 = 90 pixels; the tops are 140, 230, 320 and 410, and the last band ends at 501.
        const int band = (cy - 7 * h) / static_cast<int>(acCount);
        for (unsigned j = 0; j < acCount; ++j) {
            const int top = 7 * h + static_cast<int>(j) * band;
            const int bottom = j + 1 == acCount ? cy - 1 : top + band;
            SignalWindowProporcional& w = *acWindows[j];
            w.LayoutWithAxes(RECT{1, top, cx - 2, bottom}, 1, false);
            PlotBelowTitle(w, h);
            // PlotBelowTitle may have lowered the plot's top after the axes were laid out, so the
            // ordinate gets its pixels again. Bottom comes first, as the low end of the range lies
            // there.
            w.ordinate.SetPixels(w.plotRect.bottom, w.plotRect.top);
        }
    }
    Redraw();
}

void CGraphRecActual::Draw(CDC* target)
{
    CDC& dc = *target;
    dc.FillRect(&clientRect, &theme().graph.backgroundBrush);
    // Boxes left from the previous drawing would count as occupied space for the texts placed now.
    paintTexts_.clear();
    // font_ is null until the first Layout, so a drawing before it uses the bold text font.
    CFont* oldFont = dc.SelectObject(font_ != nullptr ? font_ : &theme().fontTextBold);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.GetTextColor();
    if (buffer == nullptr) {
        DrawNoData(dc);
    } else {
        // One consistent picture: the recording side waits for the drawing.
        std::lock_guard guard(buffer->GetLock());
        if (!buffer->hasRecord) {
            DrawNoData(dc);
        } else {
            DrawSpeed(dc);
            DrawDc(dc);
            DrawAc(dc);
        }
    }
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

// Uses only the channel count and the laid-out windows, never the buffer, since Draw also comes
// here when the buffer is null.
void CGraphRecActual::DrawNoData(CDC& dc)
{
    const GraphColours& g = theme().graph;
    const CString noData(lang::Error::NoData());
    dc.SetTextColor(g.general.colour);
    DrawTitle(dc, speedWindow, CString(lang::Common::Speed()));
    speedWindow.DrawPlotTextCentred(dc, noData);
    speedWindow.DrawPlotFrame(dc);
    dc.SetTextColor(g.textSelected);
    DrawTitle(dc, dcWindow, CString(lang::MenuSensors::Dc()));
    dcWindow.DrawPlotTextCentred(dc, noData);
    dcWindow.DrawPlotFrame(dc);
    for (unsigned j = 0; j < acCount; ++j) {
        SignalWindowProporcional& w = *acWindows[j];
        dc.SetTextColor(g.signal[j % 4].colour);
        w.DrawPlotTextCentred(dc, noData);
        w.DrawPlotFrame(dc);
        // The title is written anew so that no range or unit of an earlier record stays in
        // acTitles.
        acTitles[j].Format(L"%s%u", lang::MenuSensors::Ac().c_str(), j + 1);
        DrawTitle(dc, w, acTitles[j]);
    }
}

void CGraphRecActual::DrawCaption(CDC& dc, SignalWindow& window, const CString& text)
{
    CFont* old = dc.SelectObject(&theme().fontSmall);
    const COLORREF colour = dc.SetTextColor(theme().graph.textError);
    TextPlacer placer(dc, window.windowRect, &paintTexts_);
    // The anchor is the plot's right edge, one line of the small font above its top, so the
    // caption stays outside the curve area. That is why the small font must be selected before the
    // placer measures its line height.
    placer.PlaceReadout(text.str(), window.plotRect.right, window.plotRect.top - placer.LineHeight(), 2);
    dc.SetTextColor(colour);
    dc.SelectObject(old);
}

void CGraphRecActual::DrawTitle(CDC& dc, SignalWindow& window, const CString& text)
{
    TextPlacer placer(dc, window.windowRect, &paintTexts_);
    placer.PlaceReadout(text.str(), window.windowRect.left, window.windowRect.top, 0);
}

void CGraphRecActual::DrawSpeed(CDC& dc)
{
    // Read without locking here, as Draw already holds the buffer's lock; DrawDc and DrawAc rely
    // on the same.
    const k7700::RecorderLive& live = buffer->live;
    dc.SetTextColor(theme().graph.general.colour);
    DrawTitle(dc, speedWindow, CString(lang::Common::Speed()));
    if (live.speedPresent) {
        speedLines.lines[0].text =
            FormatInUserUnitB(live.speed, CurrentFormatSettings().precisionGraph, true);
        speedLines.lines[1].text = CString(k7700::speed_unit_label());
        speedLines.Draw(dc);
    } else {
        speedWindow.DrawPlotTextCentred(dc, CString(lang::Common::off()));
    }
    speedWindow.DrawPlotFrame(dc);
    if (live.highSpeed)
        DrawCaption(dc, speedWindow, CString(lang::Error::HiSpeed()));
}

void CGraphRecActual::DrawDc(CDC& dc)
{
    const k7700::RecorderLive& live = buffer->live;
    dc.SetTextColor(theme().graph.textSelected);
    DrawTitle(dc, dcWindow, CString(lang::MenuSensors::Dc()));
    // The overloaded channels' numbers, "1,3".
    std::wstring overloaded;
    for (unsigned i = 0; i < dcCount; ++i) {
        TextLineStack& column = dcColumns[i];
        dc.SetTextColor(theme().graph.signal[i % 4].colour);
        // The live array has a fixed length. A channel beyond it gets a null entry and is shown as
        // off instead of being read past the end.
        const k7700::RecorderDcLive* entry = i < k7700::kRecorderLiveChannels ? &live.dc[i] : nullptr;
        if (entry && entry->present && !entry->overload) {
            // The reading through the channel's scaling: its unit, span and zero.
            k7700::SensorType type;
            type.unit = entry->unit;
            type.sensitivity = static_cast<float>(entry->span);
            type.offset = static_cast<float>(entry->zero);
            double factor = 1.0, offset = 0.0;
            DcScaling(&entry->unit, &type, factor, offset);
            // DcScaling delivers a factor and an offset: a raw value of 3 with factor 2 and offset
            // 1 would show 7.
            column.lines[1].text = FormatNumberDefault(entry->raw * factor + offset);
            column.lines[2].text = UnitText(&entry->unit);
        } else if (entry && entry->present) {
            // An overloaded channel shows a dash for its reading but keeps its unit, and its
            // number joins the list for the caption.
            column.lines[1].text = L"-";
            column.lines[2].text = UnitText(&entry->unit);
            // Channels count from 0 in the record and from 1 on the screen, so channel 0 is listed
            // as 1.
            AppendToCommaList(overloaded, entry->channel + 1);
        } else {
            column.lines[1].text = CString(lang::Common::off());
            column.lines[2].text.Empty();
        }
        column.Draw(dc);
    }
    dcWindow.DrawPlotFrame(dc);
    // The list is replaced at each drawing, so it becomes empty again once no channel is
    // overloaded.
    overloadText = CString(overloaded);
    if (!overloadText.IsEmpty())
        DrawCaption(dc, dcWindow, CString(lang::Error::Overload()) + L" " + overloadText);
}

void CGraphRecActual::DrawAc(CDC& dc)
{
    const k7700::RecorderLive& live = buffer->live;
    for (unsigned j = 0; j < acCount; ++j) {
        SignalWindowProporcional& w = *acWindows[j];
        const k7700::RecorderAcLive* entry = j < k7700::kRecorderLiveChannels ? &live.ac[j] : nullptr;
        const COLORREF colour = theme().graph.signal[j % 4].colour;
        if (entry && entry->present) {
            const int n = static_cast<int>(entry->samples.size());
            w.abscissa.SetFixedRange(0, n);
            w.ClipToPlot(dc);
            double lo = 0.0, hi = 0.0;
            AcLiveRange(entry->minimum, entry->maximum, lo, hi);
            w.ordinate.SetFixedRange(lo, hi);
            // An empty block draws no curve, since its last index would be -1; its frame and title
            // still appear.
            if (n > 0)
                w.DrawLineCurve(dc, &theme().graph.signal[j % 4].pen, entry->samples.data(), 0, n - 1);
            w.ClearClip(dc);
            w.DrawPlotFrame(dc);
            // The numbers in the title are the ends of the band's scale from AcLiveRange, not the
            // extremes of the samples.
            acTitles[j].Format(L"%s%u (%s;%s)%s", lang::MenuSensors::Ac().c_str(), j + 1,
                               FormatNumberDefault(lo), FormatNumberDefault(hi), UnitText(&entry->unit));
            dc.SetTextColor(colour);
            DrawTitle(dc, w, acTitles[j]);
            // Both captions would take the same place, so only one is drawn and the ICP error goes
            // before the overload.
            if (entry->icpError)
                DrawCaption(dc, w, CString(lang::Error::Icp()));
            else if (entry->overload)
                DrawCaption(dc, w, CString(lang::Error::Overload()));
        } else {
            dc.SetTextColor(colour);
            w.ClipToPlot(dc);
            w.DrawPlotTextCentred(dc, CString(lang::Error::NoData()));
            w.ClearClip(dc);
            w.DrawPlotFrame(dc);
            acTitles[j].Format(L"%s%u", lang::MenuSensors::Ac().c_str(), j + 1);
            dc.SetTextColor(theme().graph.textSelected);
            DrawTitle(dc, w, acTitles[j]);
        }
    }
}
