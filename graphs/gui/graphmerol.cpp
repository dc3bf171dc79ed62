/*
 * Shows how vibration divides over four fault sources, together with machine and bearing values
 * and an ISO evaluation. BuildHeader binds the result view to the current buffer and gives the
 * displays their pictures, DrawFrame places everything, and DrawCurves asks the view for shares,
 * bar counts and texts. A new buffer therefore shows its values only after BuildHeader has run.
 * The shares, the pie slices, the legend squares and the bar counts each have an order of their
 * own, so an index from one must not be used in another.
 */
#include "graphs/gui/graphmerol.h"

#include <algorithm>

#include "core/base/textconv.h"
#include "core/base/units.h"
#include "graphs/gui/merolicons.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "ui/widgets/displayrow.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

namespace
{

// Indexed by slice and not by Source: unbalance, looseness, other, misalignment.
const COLORREF kSliceColours[4] = {RGB(241, 143, 78), RGB(97, 86, 157), RGB(149, 149, 149),
                                   RGB(234, 105, 160)};
// Used for the machine and bearing displays, which show a value text; the four source displays
// have none and pass nullptr instead.
const wchar_t kValueSample[] = L"8888.888 mm/s RMS";

// The picture's height; 0 when it was not loaded.
int icon_height(MerolIcons& icons, MerolIcons::Picture picture)
{
    const MemBitmap* bitmap = icons.Get(picture);
    return bitmap != nullptr ? bitmap->height : 0;
}

} // namespace

// Shares of 0.4, 0.3, 0.2 and 0.1 come out as 0.4, 0.2, 0.1 and 0.3, because misalignment moves
// from second to last place.
std::array<double, 4> MerolPieValues(const std::array<double, 4>& shares)
{
    return {shares[CGraphMerol::kUnbalance], shares[CGraphMerol::kLooseness], shares[CGraphMerol::kOther],
            shares[CGraphMerol::kMisalignment]};
}

// Must mirror the order of MerolPieValues; if only one of the two changes, a legend square takes
// the colour of another source's slice. Misalignment is handled by the default branch.
int CGraphMerol::SliceOf(Source source)
{
    switch (source) {
    case kUnbalance:
        return 0;
    case kLooseness:
        return 1;
    case kOther:
        return 2;
    default:
        return 3;
    }
}

CGraphMerol::CGraphMerol()
{
    sizeClass = 4;
    for (DisplayIcon* d :
         {static_cast<DisplayIcon*>(&motorDisplay), static_cast<DisplayIcon*>(&bearingDisplay),
          static_cast<DisplayIcon*>(&unbalanceDisplay), static_cast<DisplayIcon*>(&loosenessDisplay),
          static_cast<DisplayIcon*>(&misalignmentDisplay), static_cast<DisplayIcon*>(&otherDisplay),
          static_cast<DisplayIcon*>(&isoDisplay), static_cast<DisplayIcon*>(&isoDisplayLow)})
        d->SetFramed(true);
    // The pie receives pointers to the graph's own brushes, the same ones SourceBrush hands out,
    // so slices and legend squares share their colours.
    std::vector<CBrush*> brushes;
    for (size_t i = 0; i < sliceBrushes.size(); ++i) {
        sliceBrushes[i].CreateSolidBrush(kSliceColours[i]);
        brushes.push_back(&sliceBrushes[i]);
    }
    distribution.SetBrushes(brushes);
}

bool CGraphMerol::ValidData() const
{
    return buffer != nullptr && buffer->hasRecord != 0;
}

// A graph without a frame counts as having data even when no record is there.
bool CGraphMerol::HasData()
{
    return ValidData() || !drawFrame;
}

bool CGraphMerol::HasAveragingProgress()
{
    return CGraph::HasAveragingProgress() || !drawFrame;
}

// Only the texts are prepared here. The status text also matters for the layout, since DrawCurves
// picks the position of the ISO display by whether it is empty.
void CGraphMerol::Recompute()
{
    if (ValidData()) {
        BuildSpeedValueText();
        BuildStatusText();
        return;
    }
    ClearRecordTexts();
}

void CGraphMerol::BuildHeader()
{
    CGraph::BuildHeader();
    // The icon set is shared by the whole program, so the colour is set again before this graph
    // fetches its pictures.
    icons->SetColour(theme().graph.signal[0].colour);
    // The ISO picture goes to two displays because DrawCurves may use either of them.
    const std::pair<DisplayIcon*, MerolIcons::Picture> pictures[] = {
        {&motorDisplay, MerolIcons::Machine},
        {&bearingDisplay, MerolIcons::Bearing},
        {&unbalanceDisplay, MerolIcons::Unbalance},
        {&loosenessDisplay, MerolIcons::Looseness},
        {&misalignmentDisplay, MerolIcons::Misalignment},
        {&otherDisplay, MerolIcons::Other},
        {&isoDisplay, MerolIcons::Iso},
        {&isoDisplayLow, MerolIcons::Iso},
    };
    for (const auto& [display, picture] : pictures)
        display->SetBitmap(icons->Get(picture));
    // There is no early return for a missing buffer: the cast then gives null, as it does for a
    // buffer of another kind, and the view does not keep the former one.
    result.SetBuffer(dynamic_cast<k7700::DataBufferMerolVal*>(buffer));
    // The unit system changes the velocity unit only; acceleration is in g in both.
    const bool imperial = CurrentFormatSettings().unitsType == 1;
    result.SetUnits(k7700::units::gAcc, imperial ? k7700::units::ips : k7700::units::mm_s);
}

void CGraphMerol::DrawFrame(int left, int right, int top, int bottom, int /*titleHeight*/)
{
    if (drawFrame) {
        ++left;
        --right;
        --bottom;
    }
    // The motor, bearing and ISO displays fill the first display row of the
    // page.
    const int row = DisplayRowHeight();
    GridLayout grid(left, top, right, top + row);
    grid.Init(1, 3, 0, 0);
    motorDisplay.SetRectEx(grid.GetCell(0, 0), true, false, kValueSample);
    bearingDisplay.SetRectEx(grid.GetCell(0, 1), true, false, kValueSample);
    const RECT isoCell = grid.GetCell(0, 2);
    isoDisplay.SetRect(isoCell);
    const int line = GetFontHeight(textFont);
    // A copy of the ISO cell moved down by one text line, for use when a status text is shown. The
    // small displays start below this lower copy, so they clear both positions.
    RECT lowCell = isoCell;
    lowCell.top += line;
    lowCell.bottom += line;
    isoDisplayLow.SetRect(lowCell);

    // The four small displays in two columns below; each twice its icon
    // high, but never so high that the upper and the lower one overlap.
    const int y1 = lowCell.bottom + 5;
    // Without the pictures a text line sets the height, so that the rows
    // still show.
    const int icon = icon_height(*icons, MerolIcons::Unbalance);
    // This is half a display's height. With 160 pixels of room and an icon of 48 it becomes 40:
    // each display is 80 high and the upper one ends exactly where the lower one begins. Negative
    // room gives 0.
    const int l = std::max(0, std::min(icon > 0 ? icon : line, (bottom - 5 - y1) / 4));
    const int m = (isoCell.right - isoCell.left) * 4 / 5;
    const int leftColumn = left + 5, rightColumn = right - m - 5;
    unbalanceDisplay.SetRectEx(RECT{leftColumn, y1, leftColumn + m, y1 + 2 * l}, false, false, nullptr);
    loosenessDisplay.SetRectEx(RECT{leftColumn, bottom - 2 * l - 5, leftColumn + m, bottom - 5}, false, false,
                               nullptr);
    misalignmentDisplay.SetRectEx(RECT{rightColumn, y1, rightColumn + m, y1 + 2 * l}, false, false, nullptr);
    otherDisplay.SetRectEx(RECT{rightColumn, bottom - 2 * l - 5, rightColumn + m, bottom - 5}, false, false,
                           nullptr);

    // Legend squares, vertically centred on their displays.
    const int side = l * 160 / 100;
    const int offset = l - l * 160 / 200;
    // The squares stand on the side facing the pie, 8 pixels from their display.
    auto square = [&](const RECT& display, bool leftSide) {
        const int x = leftSide ? display.right + 8 : display.left - 8 - side;
        return RECT{x, display.top + offset, x + side, display.top + offset + side};
    };
    // Outer is read after the displays have been placed above, so these lines cannot move up. The
    // order must match the legend array in DrawCurves.
    legendRects[0] = square(unbalanceDisplay.Outer(), true);
    legendRects[1] = square(loosenessDisplay.Outer(), true);
    legendRects[2] = square(misalignmentDisplay.Outer(), false);
    legendRects[3] = square(otherDisplay.Outer(), false);

    // The pie fills the width between the squares and leaves one text line free at the bottom for
    // its caption.
    distribution.SetRect(RECT{legendRects[0].right, y1, legendRects[2].left, bottom - 5 - line});
}

void CGraphMerol::DrawCurves()
{
    CDC& dc = memDC;
    const bool valid = ValidData();
    // Without a result every share is 0 and the pie keeps no slices.
    const std::array<double, 4> pie = MerolPieValues(valid ? result.GetShares() : std::array<double, 4>{});
    distribution.SetValues(std::vector<double>(pie.begin(), pie.end()));
    distribution.Draw(&dc);

    CFont* previous = dc.SelectObject(textFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(theme().graph.cursor);
    const CString caption(lang::Merol::PercentDistribution());
    // Widened by 200 pixels on both sides so that a caption longer than the pie is wide stays
    // centred and is not cut off.
    RECT captionRect{distribution.rect.left - 200, distribution.rect.bottom, distribution.rect.right + 200,
                     distribution.rect.bottom + GetTextHeight(&dc)};
    dc.DrawText(caption.str(), &captionRect, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(previous);

    // Each square in the colour of the slice of the source beside it.
    const Source legend[4] = {kUnbalance, kLooseness, kMisalignment, kOther};
    for (size_t i = 0; i < legendRects.size(); ++i)
        dc.FillRect(&legendRects[i], SourceBrush(legend[i]));

    // Falls back to the general graph colour when no channel colours are set.
    const COLORREF ink = channelColours.empty() ? theme().graph.general.colour : channelColours.front();
    dc.SetTextColor(ink);
    // Without a record the counts stay 0, and the displays are drawn with empty bars.
    std::array<int, 6> levels{};
    if (valid)
        levels = result.GetBarCounts();
    // Machine, bearing, unbalance, misalignment, looseness, other.
    motorDisplay.DrawBars(&dc, CString(result.MachineValueText()), levels[0]);
    bearingDisplay.DrawBars(&dc, CString(result.BearingValueText()), levels[1]);
    // Misalignment comes before looseness in these counts, unlike in the legend and the pie.
    unbalanceDisplay.DrawBars(&dc, CString(), levels[2]);
    misalignmentDisplay.DrawBars(&dc, CString(), levels[3]);
    loosenessDisplay.DrawBars(&dc, CString(), levels[4]);
    otherDisplay.DrawBars(&dc, CString(), levels[5]);

    // Set again because the displays drawn in between work on the same device context.
    dc.SetTextColor(ink);
    // A status text takes the upper line, so the ISO display then moves to its lower position.
    DisplayIconIso& iso = statusText.IsEmpty() ? isoDisplay : isoDisplayLow;
    const CString classText = valid ? CString(result.IsoGroupText()) : CString(k7700::no_value_text());
    // The zone border the machine value is over ("over 2.8mm/s"; empty in zone A).
    const CString limitText = valid ? CString(result.IsoLimitText()) : CString(k7700::no_value_text());
    iso.DrawIso(&dc, classText, limitText, valid ? result.IsoMark() : 0);
    DrawStatusText(plot, 0);
}
