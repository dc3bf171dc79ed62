// The graph base: the header texts (title line, averaging progress, speed,
// status) and their drawing, the "No Data" and status messages.

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/timespanms.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_typeinfo.h"
#include "model/celltype/meastexts.h"
#include "text/datetexts.h"
#include "text/errortexts.h"
#include "text/formatsettings.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/triggertexts.h"
#include "text/unittexts.h"
#include "ui/widgets/textplacer.h"
#include "ui/widgets/theme.h"

namespace
{

// Types whose graphs show one colour whatever their channels.
bool single_colour_type(int32_t type)
{
    using namespace k7700;
    return type == DT_SPEED || type == DT_FRESP || type == DT_SMAX || type == DT_PHASE_SHIFT ||
           type == DT_COMPLEX_SMAX;
}

constexpr UINT kTitleLeft = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT;
constexpr UINT kTitleRight = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT;

} // namespace

CString CGraph::ValueWithUnit(const CString& value, const CString& unit)
{
    CString text;
    text.Format(L"%s %s", value, unit);
    return text;
}

void CGraph::BuildHeader()
{
    if (!buffer)
        return;
    const k7700::DataCellTypeParam& type = Type();
    durationLabel.SetDuration(buffer->GetRecordDuration());

    averageTargetText.Empty();
    if (type.HasAveraging()) {
        if (const uint32_t* n = k7700::bufferinfo::avgnum(type)) {
            const uint32_t count = *n == 0 ? 1 : *n;
            if (!(count == 1 && simpleMode))
                averageTargetText.Format(L"%u", count);
        }
    }

    durationText.Empty();
    if (type.dataType == k7700::DT_DENSITY || type.dataType == k7700::DT_MIN_MAX) {
        // Minutes and seconds, the hours in front from one hour up.
        const int64_t milliseconds = type.GetDurationTicks() / 10'000;
        if (milliseconds >= 1000)
            durationText = CString(DurationText(static_cast<uint32_t>(
                std::min<int64_t>(milliseconds, std::numeric_limits<uint32_t>::max()))));
    }

    if (type.subtype == k7700::KR7_SUBTYPE_MANUAL_ENTRY && type.IsStaticType())
        typeText = CString(buffer->item.name);
    else
        typeText = MeasDescriptionText(type, true, false);

    channels = type.GetAcChannels();
    if (channels.empty())
        channels = type.GetDcChannels();
    channelColours.clear();
    GraphColours& g = theme().graph;
    if (!single_colour_type(type.dataType))
        for (uint8_t ch : channels)
            channelColours.push_back(g.signal[ch % 4].colour);
    if (channelColours.empty())
        channelColours.push_back(g.general.colour);

    const k7700::Unit* unit = type.GetDisplayUnit();
    if (!unit || unit->IsNone())
        noUnit = true;
    yUnitText.Empty();
    if (!noUnit)
        yUnitText = UnitWithReferenceText(unit, nullptr, nullptr, false, false, true, nullptr);
    if (type.dataType == k7700::DT_DENSITY)
        xAxisText = UnitWithReferenceText(type.GetInnerUnit(), nullptr, nullptr, false, false, true, nullptr);
}

void CGraph::BuildStatusText()
{
    const uint32_t status = buffer ? Header().status : 0;
    if (status == 0) {
        statusText.Empty();
        return;
    }
    statusColour = theme().graph.textWarning;
    statusText = MeasStatusText(status, &channels);
}

void CGraph::BuildSpeedValueText()
{
    if (!showTitle)
        return;
    speedValueText.Empty();
    if (!showSpeed || !buffer)
        return;
    const k7700::DataCellTypeParam& type = Type();
    if (type.dataType == k7700::DT_SPEED || type.dataType == k7700::DT_BINARY_INPUT ||
        (type.subtype == k7700::KR7_SUBTYPE_MANUAL_ENTRY && type.IsStaticType()))
        return;
    const double speed = GetSpeed();
    const CString label(k7700::speed_unit_label());
    if (speed != 0.0)
        speedValueText.Format(L"%s%s", FormatInUserUnitB(speed, CurrentFormatSettings().precisionGraph, true),
                              label);
    else
        speedValueText.Format(L"-%s", label);
}

void CGraph::ClearRecordTexts()
{
    averagesText.Empty();
    speedValueText.Empty();
    statusText.Empty();
}

void CGraph::BuildAveragesText()
{
    if (!showTitle || !showAverages || !buffer) {
        averagesText.Empty();
        return;
    }
    const k7700::DataRecordHeader& h = Header();
    if (!durationText.IsEmpty())
        averagesText.Format(L"%s / %s",
                            CString(DurationText(static_cast<uint32_t>(std::min<uint64_t>(
                                uint64_t{h.secondsDone} * 1000, std::numeric_limits<uint32_t>::max())))),
                            durationText);
    else if (!averageTargetText.IsEmpty())
        averagesText.Format(L"%d/%s", static_cast<int>(h.readingsDone), averageTargetText);
}

// ---------------------------------------------------------------- drawing

void CGraph::DrawTitle()
{
    CDC& dc = memDC;
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    CFont* oldFont = dc.SelectObject(titleFont);
    dc.SetTextColor(textColour);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    if (showTitle) {
        CString left;
        if (showNumber)
            left = numberText;
        left += titlePrefix;
        left += typeText;
        if (showDurationInTitle)
            left += durationLabel.Text();
        CString right;
        if (HasData()) {
            right = averagesText;
            if (!averagesText.IsEmpty() && !speedValueText.IsEmpty())
                right += L";";
            right += speedValueText;
        }
        // Both texts share the title line: the left one (the measurement's
        // description can be long) is shortened with an ellipsis where it
        // would run into the right one, a blank's width before it.
        int room = titleRect.right - titleRect.left;
        if (!right.IsEmpty())
            room -= dc.GetTextExtent(right.str()).cx + dc.GetTextExtent(std::wstring(L" ")).cx;
        RECT r = titleRect;
        dc.DrawText(ElideToWidth(dc, left.str(), std::max(room, 0)), &r, kTitleLeft);
        if (!right.IsEmpty()) {
            r = titleRect;
            dc.DrawText(right.str(), &r, kTitleRight);
        }
    }
    if (!flashText.IsEmpty()) {
        GraphColours& g = theme().graph;
        dc.SetBkMode(OPAQUE);
        const COLORREF oldBk = dc.SetBkColor(g.background);
        const COLORREF oldText = dc.SetTextColor(g.textWarning);
        CFont* previous = dc.SelectObject(&theme().fontGraphBold);
        RECT r = titleRect;
        dc.DrawText(flashText.str(), &r, kTitleRight);
        dc.SelectObject(previous);
        dc.SetTextColor(oldText);
        dc.SetBkColor(oldBk);
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

void CGraph::DrawCentredMessage(const CString& text, COLORREF colour)
{
    CDC& dc = memDC;
    const COLORREF old = dc.SetTextColor(colour);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(&theme().fontGraphBold);
    plot.DrawPlotTextCentred(dc, text);
    dc.SelectObject(oldFont);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(old);
}

// "U:" and the unit at the top left of the plot, under a status message.
void CGraph::DrawUnitText()
{
    if (yUnitText.IsEmpty())
        return;
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    plot.DrawWindowText(dc, CString(L"U:") + yUnitText, 0, false);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

const k7700::MeasParams& CGraph::Params() const
{
    return buffer->item.measParams;
}

CPen* CGraph::ChannelPen(size_t index) const
{
    GraphColours& g = theme().graph;
    if (index < channels.size() && index < channelColours.size() && channelColours[index] != g.general.colour)
        return &g.signal[channels[index] % 4].pen;
    return &g.general.pen;
}

CBrush* CGraph::ChannelBrush(size_t index) const
{
    GraphColours& g = theme().graph;
    if (index < channels.size() && index < channelColours.size() && channelColours[index] != g.general.colour)
        return &g.signal[channels[index] % 4].brush;
    return &g.general.brush;
}

// A text's box widened by a pixel on each side, within the plot: what the
// text in a plot's corner or on its top line is drawn on.
CRect CGraph::TextBackdrop(const CRect& box, const SignalWindow& area)
{
    CRect r = box;
    r.InflateRect(1, 0);
    CRect within;
    within.IntersectRect(&r, &area.plotRect);
    return within;
}

void CGraph::DrawTextAtCorner(SignalWindow& area, const CString& text, bool lowerRight)
{
    if (text.IsEmpty())
        return;
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    CRect r = area.plotRect;
    r.DeflateRect(3, 1);
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | (lowerRight ? DT_RIGHT | DT_BOTTOM : DT_LEFT | DT_TOP);
    CRect box(0, 0, 0, 0);
    dc.DrawText(text.str(), &box, DT_CALCRECT | format);
    // A plot too small for the text shows none: it would run over the axis
    // labels around the plot.
    if (box.Width() <= r.Width() && box.Height() <= r.Height()) {
        box.OffsetRect(lowerRight ? r.right - box.Width() : r.left,
                       lowerRight ? r.bottom - box.Height() : r.top);
        // On the graph's background, as the read-out: the unit stays
        // readable where the curve runs through the plot's corner.
        const CRect backdrop = TextBackdrop(box, area);
        dc.FillSolidRect(backdrop, theme().graph.background);
        DrawMarksUnderText(area, backdrop);
        // The text's own corner: bottom-right it ends a pixel inside the
        // corner it is given, top-left it starts two pixels in.
        const RECT corner = lowerRight ? RECT{r.left, r.top, r.right + 1, r.bottom + 1}
                                       : RECT{r.left - 2, r.top, r.right, r.bottom};
        SignalWindow::DrawTextAtCorner(dc, text, corner, lowerRight);
        // Kept for the labels placed after it.
        paintTexts.push_back(box);
    }
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

void CGraph::AddReadoutRow(const CString& label, const CString& value, const CString& unit,
                           uint32_t statusWord)
{
    CFont* font = &theme().fontGraphBold;
    const COLORREF ink = textColour;
    readoutTable.Add(
        std::make_shared<Tools::TableStrCell>(label + L": ", font, DT_LEFT | DT_SINGLELINE, ink));
    readoutTable.Add(std::make_shared<Tools::TableStrCell>(value, font, DT_RIGHT | DT_SINGLELINE, ink));
    readoutTable.Add(std::make_shared<Tools::TableStrCell>(L" " + unit, font, DT_LEFT | DT_SINGLELINE, ink));
    if (statusWord != 0)
        readoutTable.Add(std::make_shared<Tools::TableStrCell>(L" " + MeasStatusText(statusWord, nullptr),
                                                               font, DT_LEFT | DT_SINGLELINE,
                                                               theme().graph.textWarning));
    readoutTable.NewRow();
}

void CGraph::DrawReadoutTableOrUnit()
{
    if (readoutTable.IsEmpty()) {
        DrawUnitText();
        return;
    }
    readoutTable.Layout();
    readoutTable.Draw(&memDC, plot.plotRect.left, plot.plotRect.top);
}

void CGraph::DrawStatus()
{
    DrawCentredMessage(statusText, statusColour);
    DrawReadoutTableOrUnit();
}

void CGraph::DrawNoData()
{
    OnNoData();
    CString message(lang::Error::NoData());
    if (!reasonText.IsEmpty()) {
        message += L" - ";
        message += reasonText;
    }
    DrawCentredMessage(message, textColour);
    DrawReadoutTableOrUnit();
}

bool CGraph::DrawCheck()
{
    if (!HasData()) {
        DrawNoData();
        return false;
    }
    if (HasAveragingProgress())
        return true;
    if (statusText.IsEmpty()) {
        BuildStatusText();
        if (statusText.IsEmpty())
            return true;
    }
    DrawStatus();
    return false;
}

void CGraph::DrawStatusText(SignalWindow& area, int line)
{
    if (statusText.IsEmpty())
        return;
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    const COLORREF old = dc.SetTextColor(statusColour);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    area.DrawWindowText(dc, statusText, line, true);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(old);
    dc.SelectObject(oldFont);
}

std::vector<CRect> CGraph::StatusTextBoxes(SignalWindow& area, int line)
{
    if (statusText.IsEmpty())
        return {};
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    const CSize size = dc.GetTextExtent(statusText.str());
    dc.SelectObject(oldFont);
    const int top = area.windowRect.top + (line > 0 ? line * area.lineHeight : 0);
    return {CRect(area.windowRect.right - size.cx, top, area.windowRect.right, top + size.cy)};
}

void CGraph::DrawReadout(SignalWindow& area)
{
    if (!showCursor)
        return;
    if (deferReadouts_) {
        pendingReadouts_.push_back({&area, readoutText, memDC.GetTextColor()});
        return;
    }
    PlaceReadout(area, readoutText);
}

void CGraph::PlaceReadout(SignalWindow& area, const CString& text)
{
    // On the first line of the window, right-aligned, from the plot's left
    // edge (the ordinate's labels stand left of it) and clear of the
    // labels already drawn; shortened with an ellipsis when longer.
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const CRect frame(area.plotRect.left, area.windowRect.top, area.windowRect.right, area.windowRect.bottom);
    TextPlacer placer(dc, frame, &paintTexts);
    CRect box;
    const std::wstring shown = placer.FitReadout(text.str(), frame.right, frame.top, 2, box);
    if (!shown.empty()) {
        // On the graph's background: in a short plot the curve fills the
        // whole height, and its strokes through the glyphs would leave the
        // values unreadable.
        const CRect backdrop = TextBackdrop(box, area);
        dc.FillSolidRect(backdrop, theme().graph.background);
        DrawMarksUnderText(area, backdrop);
        placer.PlaceAt(shown, box.left, box.top, 0);
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

namespace
{

GraphPropertiesEditorFactory& properties_editor()
{
    static GraphPropertiesEditorFactory factory;
    return factory;
}

} // namespace

void CGraph::InstallPropertiesEditor(GraphPropertiesEditorFactory factory)
{
    properties_editor() = std::move(factory);
}

bool CGraph::ShowProperties()
{
    if (!HasProperties() || !buffer || !properties_editor())
        return false;
    int* cursor = GetCursorPtr();
    int* secondCursor = GetSecondCursorPtr();
    // The X axes of the graph's plots; a plot without one offers no
    // typed positions.
    auto* axisWindow = dynamic_cast<SignalWindow2D*>(GetAxisWindow());
    auto* secondAxisWindow = dynamic_cast<SignalWindow2D*>(GetSecondAxisWindow());

    GraphPropertiesInput in;
    in.xUnitText = GetXAxisText();
    in.xAxis = axisWindow ? &axisWindow->abscissa : nullptr;
    in.secondXAxis = secondAxisWindow ? &secondAxisWindow->abscissa : nullptr;
    in.secondXUnitText = GetSecondAxisText();
    // Copies: the graph may rebuild its bands while the dialog waits.
    int centreCount = 0, labelCount = 0;
    const double* centres = GetBandCentres(centreCount);
    const CString* labels = GetBandLabels(labelCount);
    const std::vector<double> bandCentres(centres, centres ? centres + centreCount : centres);
    const std::vector<CString> bandLabels(labels, labels ? labels + labelCount : labels);
    in.bandCentres = bandCentres.empty() ? nullptr : bandCentres.data();
    in.bandCentreCount = static_cast<int>(bandCentres.size());
    in.bandLabels = bandLabels.empty() ? nullptr : bandLabels.data();
    in.bandLabelCount = static_cast<int>(bandLabels.size());
    in.statisticsAllowed = HasExtendedProperties();
    in.rangeResetPending = IsRangeResetPending();
    // The container shows the stored trends; its analyser measures run-ups.
    in.trendDisplay = TrendTimeState::Instance().mode == kTrendHistory;
    const auto* container = dynamic_cast<const CGraphWnd*>(GetParent());
    in.runup = container != nullptr && container->UsesRunupChecker();

    const std::unique_ptr<GraphPropertiesEditor> editor = properties_editor()();
    GraphPropertiesEditor& dialog = *editor;
    {
        // Only while the dialog is filled: the measuring side keeps
        // writing while the user edits. The line windows live in the
        // buffer, so they are read under its lock too.
        std::lock_guard guard(buffer->GetLock());
        in.cursorIndex = cursor ? *cursor : 0;
        in.dataFirst = GetDataFirst();
        in.dataLast = GetDataLast();
        in.secondCursorIndex = secondCursor ? *secondCursor : 0;
        const k7700::ViewRange& w = buffer->viewState;
        in.deltaCount = w.band;
        in.dataSpan = w.last - w.first;
        in.secondDataFirst = GetSecondDataFirst();
        in.secondDataLast = GetSecondDataLast();
        const k7700::DataCellTypeParam& type = Type();
        in.maximumAllowed = !type.IsStaticType() && type.GetEffectiveType() != k7700::DT_BINARY_INPUT;
        dialog.Init(buffer, in);
    }
    if (!dialog.Edit())
        return false;

    {
        std::lock_guard guard(buffer->GetLock());
        if (cursor && dialog.IsCursorWriteBack()) {
            ApplyRangeReset(true);
            *cursor = dialog.GetCursorIndex();
        }
        buffer->viewState.band = dialog.GetDeltaCount();
        KeepCursorVisible();
        if (secondCursor) {
            *secondCursor = dialog.GetSecondCursorIndex();
            ApplySecondCursor();
        }
        // Also makes the display parameters the drawing reads, before the
        // project takes the item.
        buffer->SetItemParams(dialog.GetItemParams());
        // The table positions are the lines the marker tables show.
        buffer->markedLines = buffer->item.options.values208;
        CreateView();
        Recompute();
        if (visible) {
            DrawAll();
            ClearDirty();
        }
    }
    AlignLinkedGraphs();
    return true;
}
