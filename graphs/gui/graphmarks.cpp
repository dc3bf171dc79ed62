// The graph base: the marks the graph classes draw after their curves
// (period marks around the cursor, the trigger mark, the level and named
// mark layers of the buffer) and the border curves of the border files.

#include <cfloat>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/fs/pathutils.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "graphs/axis/borderfile.h"
#include "graphs/gui/graph.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/measpoint.h"
#include "platform/gui/gdiplus.h"
#include "text/langtexts.h"
#include "ui/widgets/theme.h"

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

} // namespace

// Any index outside 0 to 2 gives the trigger colour, negative ones included; DrawBorders relies on
// that when it passes -1.
COLORREF CGraph::MarkColour(int index)
{
    const GraphColours& g = theme().graph;
    switch (index) {
    case 0:
        return g.faultFreqs;
    case 1:
        return g.cascadeCursor;
    case 2:
        return g.signal[3].colour;
    default:
        return g.trigger;
    }
}

// MarkerLabel takes a whole marker, so a temporary one is made with only its kind filled in.
CString CGraph::NamedMarkLabel(int nameIndex)
{
    // The motor-current buffer names the frequencies of its marker kinds; a
    // kind it does not name has no fixed label.
    k7700::Marker mark;
    mark.kind = nameIndex;
    return CString(k7700::DataBufferMca::MarkerLabel(mark));
}

// Draws marks around the cursor at a spacing counted in lines: 1 / (speed * factor * step). Speed
// 25, factor 1 and step 0.001 give 40 lines; factor 4 gives 10.
void CGraph::DrawPeriodMarks(SignalWindowDynamic& area, double factor)
{
    const double speed = GetSpeed();
    const k7700::ViewRange& w = Window();
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(speed > 0.0) || !(factor > 0.0) || !(w.step > 0.0))
        return;
    const double spacing = 1.0 / (speed * factor * w.step);
    // Three very small positive factors can still multiply to zero, which makes the spacing
    // infinite.
    if (!std::isfinite(spacing))
        return;
    const int count = static_cast<int>(GlobalSettings().graphProperties.periodicLines);
    area.DrawSidebandCursors(memDC, &theme().graph.faultFreqsDotPen, w.cursor, spacing, count);
}

// Factor 1 leaves the spacing at one period of the speed itself.
void CGraph::DrawSpeedPeriodMarks(SignalWindowDynamic& area)
{
    if (Params().speedPeriod)
        DrawPeriodMarks(area, 1.0);
}

// The first flag set wins, in the order tested here, so only one kind of period is drawn even if
// several are on. The spin frequency counts double: a value of 2.3 gives 4.6. The result 0.0 means
// no flag is set, and the caller then draws nothing.
double CGraph::BearingPeriodFactor(const k7700::MeasParams& params, const k7700::Bearing& bearing)
{
    if (params.ftfPeriod)
        return bearing.GetFtf();
    if (params.bsf2Period)
        return 2.0 * bearing.GetBsf();
    if (params.bpfoPeriod)
        return bearing.GetBpfo();
    if (params.bpfiPeriod)
        return bearing.GetBpfi();
    return 0.0;
}

// Folds all the cases without a usable bearing into nullptr: no channels, no bearing for the first
// channel, or one of undefined kind. Further channels are not looked at.
const k7700::Bearing* CGraph::FirstChannelBearing() const
{
    if (channels.empty())
        return nullptr;
    const k7700::Bearing* bearing = GlobalInstrument().GetChannelBearing(channels[0]);
    if (bearing == nullptr || bearing->GetDefinedKind() == k7700::BEARING_NONE)
        return nullptr;
    return bearing;
}

void CGraph::DrawBearingPeriodMarks(SignalWindowDynamic& area)
{
    const k7700::Bearing* bearing = FirstChannelBearing();
    if (bearing == nullptr)
        return;
    const double factor = BearingPeriodFactor(Params(), *bearing);
    // The finite test is needed here: an infinite factor would come out of the division in
    // DrawPeriodMarks as spacing 0, which is finite and would pass the test there.
    if (factor > 0.0 && std::isfinite(factor))
        DrawPeriodMarks(area, factor);
}

// Drawn only if proc20 is non-zero and the line in proc25 lies in the visible range, both ends
// included.
void CGraph::DrawTriggerMark(SignalWindowDynamic& area)
{
    const k7700::DataRecordHeader& h = Header();
    const k7700::ViewRange& w = Window();
    if (h.proc20 == 0)
        return;
    const int line = static_cast<int>(h.proc25);
    if (line < w.first || line > w.last)
        return;
    area.DrawTopMark(memDC, line);
}

// Expects buffer to be set. Each entry pairs a level with a colour index for MarkColour, so an
// unknown index still gets a colour.
void CGraph::DrawLevelMarks(SignalWindowDynamic& area)
{
    for (const auto& [id, marks] : buffer->analysisMapB) {
        (void)id;
        for (const auto& [value, colourIndex] : marks)
            area.DrawXorLevel(memDC, value, MarkColour(colourIndex));
    }
}

void CGraph::DrawNamedMarks(SignalWindowDynamic& area)
{
    const k7700::ViewRange& w = Window();
    // The step is the divisor below.
    if (!(w.step != 0.0))
        return;
    for (const auto& [id, list] : buffer->analysisMapA) {
        (void)id;
        if (!list.shown)
            continue;
        for (const k7700::Marker& mark : list.markers) {
            const double line = (mark.position - w.origin) / w.step;
            if (line < w.first || line > w.last)
                continue;
            // Kind 0 carries its own label; any other kind is looked up by number.
            const CString label = mark.kind == 0 ? CString(mark.label) : NamedMarkLabel(mark.kind);
            area.DrawMarkerLabel(memDC, line, label, mark.flag != 0, false);
        }
    }
}

// ------------------------------------------------------------ border curves

void CGraph::LoadEnvelope()
{
    if (!buffer)
        return;
    std::wstring name;
    int code = kBorderReadOk;
    int32_t errorLine = 0;
    {
        // Name, code and error line are copied out under the lock, so that no message is shown
        // while it is held.
        Guard guard(buffer->lock);
        k7700::BorderSet* set = buffer->borderSet.get();
        if (!set)
            return;
        name = BorderCurrentFileName(*set);
        code = LoadBorderFile(*set);
        errorLine = set->errorLine;
    }
    if (code == kBorderReadOk) {
        ShowMessage(CString(k7700::GetFileNamePart(name)), 2000);
        return;
    }
    CString text;
    text.Format(L"%s (%s)", lang::Messages::ErrReadFile().c_str(), name.c_str());
    std::wstring detail = utils::InterfaceErrorText(code);
    if (code == kBorderBadLine) {
        CString line;
        line.Format(L" (line %d)", errorLine);
        detail += line.str();
    }
    utils::ShowMessage(text.str(), detail);
}

void CGraph::NextEnvelopeFile()
{
    if (!buffer)
        return;
    {
        // The guard's block ends before LoadEnvelope, which takes the same lock itself and shows
        // its messages after releasing it. The redraw follows even if loading failed.
        Guard guard(buffer->lock);
        if (!buffer->borderSet)
            return;
        NextBorderFile(*buffer->borderSet);
    }
    LoadEnvelope();
    Refresh();
}

void CGraph::DrawBorders(SignalWindow2D& area, const double* values, int valueCount)
{
    const k7700::BorderSet* set = buffer ? buffer->borderSet.get() : nullptr;
    if (!set || !set->loaded)
        return;
    GraphColours& g = theme().graph;
    // The check runs once and its result is kept for later redraws. Without the flag each redraw
    // would add the warning to statusText again. New values or borders are compared only after
    // envelopeChecked has been cleared.
    if (!envelopeChecked) {
        envelopeChecked = true;
        envelopeCrossed =
            !CheckBorders(*set, values, valueCount > 0 ? static_cast<size_t>(valueCount) : 0, envelopeBits);
        if (envelopeCrossed) {
            statusColour = g.textWarning;
            if (!statusText.IsEmpty())
                statusText += L" & ";
            statusText += CString(lang::Error::BordersCrossed());
        }
    }
    const k7700::ViewRange& w = Window();
    const int first = std::max(w.first, 0);
    // The shorter border sets the end: sizes 400 and 380 with w.last 500 give 379. An empty border
    // gives -1, and the test below then returns before anything is drawn.
    const int last =
        std::min<int>(w.last, static_cast<int>(std::min(set->lower.size(), set->upper.size())) - 1);
    if (last < first)
        return;
    Gdiplus::Graphics graphics(&memDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    if (envelopeCrossed && values && valueCount > 0) {
        // The area under the measured curve at the crossing lines only: the
        // lines inside the borders, and any the check did not reach, are
        // masked out.
        const int end = std::min(last, valueCount - 1);
        std::vector<uint32_t> skip(static_cast<size_t>(end) / 32 + 1, ~0u);
        for (int i = 0; i <= end && static_cast<size_t>(i) < envelopeBits.size(); ++i)
            if (!envelopeBits[static_cast<size_t>(i)])
                skip[static_cast<size_t>(i) / 32] &= ~(1u << (i % 32));
        const COLORREF c = g.textWarning;
        const Gdiplus::Pen warning(Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)), 1.0f);
        area.DrawAreaAA(graphics, warning, values, skip.data(), first, end);
    }
    // Each border as an anti-aliased curve broken wherever it has no value.
    const COLORREF m = MarkColour(-1);
    const Gdiplus::Pen border(Gdiplus::Color(125, GetRValue(m), GetGValue(m), GetBValue(m)), 2.0f);
    area.DrawCurveAA(graphics, border, set->lower.data(), first, last);
    area.DrawCurveAA(graphics, border, set->upper.data(), first, last);
}
