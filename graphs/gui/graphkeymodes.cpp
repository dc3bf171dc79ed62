// The arrow-key modes of the graph container: which modes and sub-modes the
// selected graph allows, what the previous and next keys do in each, and
// the captions, icons and enable states of the key legend.

#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/historytimestate.h"

#include <algorithm>
#include <mutex>

#include "graphs/gui/layerwnd.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"

namespace
{

// The buffer's lock is held while HasData runs, so the answer belongs to one state of the buffer.
// A missing graph or buffer counts as no data.
bool valid_data(CGraph* g)
{
    if (g == nullptr || g->buffer == nullptr)
        return false;
    std::lock_guard guard(g->buffer->GetLock());
    return g->HasData();
}

// True when there is room to page in at least one direction: the first comparison is the test
// CanArrowKey makes for the previous key, the second the one for the next key. With start, end and
// cursor all equal, both fail and the page mode is not offered.
bool in_history_range()
{
    const HistoryTicks t = HistoryTicks::Load();
    return t.mode == 1 && (t.cursor > t.dataStart || t.cursor < t.dataEnd);
}

CString lang_text(const std::wstring& text)
{
    return CString(text.c_str());
}

// Channel count of the buffer's current cell type or, when none is set, of the type in its item.
// The type is only referenced, not copied, so the count is read before the lock is released. 0
// means no graph or no buffer.
int channels_of(CGraph* g)
{
    if (g == nullptr || g->buffer == nullptr)
        return 0;
    std::lock_guard guard(g->buffer->GetLock());
    const k7700::DataBuffer& b = *g->buffer;
    const k7700::DataCellTypeParam& type = b.currentType != nullptr ? *b.currentType : b.GetItem().typeParam;
    return static_cast<int>(type.GetChannelCount());
}

// Caption for the channels that can be changed. With two channels, joined set and text "T", both
// changeable gives T1, T2 and T1,2 on three lines, only the second gives "T2", and neither gives
// an empty text. A single channel shows the text without a number, and counts other than 1 and 2
// show nothing.
CString channel_caption(int count, bool first, bool second, const CString& text, bool joined)
{
    if (count == 1)
        return first ? text : CString();
    if (count != 2)
        return CString();
    CString out;
    if (joined && first && second)
        out.Format(L"%s1/\n%s2/\n%s1,2", text.GetString(), text.GetString(), text.GetString());
    else if (first && (!joined || !second))
        out.Format(L"%s1", text.GetString());
    else if (second)
        out.Format(L"%s2", text.GetString());
    return out;
}

} // namespace

// Returns a reference because AdvanceSubMode writes through it. Zoom and move share the axis, and
// the two limit modes share the channel, so a choice carries over from one mode to its partner. It
// may not be allowed there, which is why a mode change is followed by FixSubMode.
int& CGraphWnd::SubModeField(int m)
{
    if (m == kModeZoom || m == kModeMove)
        return axisSubMode;
    if (m == kModeLimitA || m == kModeLimitB)
        return channel;
    return subMode;
}

bool CGraphWnd::IsModeAvailable(int m)
{
    // Comes before every other test: while keepMode is set, all modes count as available, so
    // ReCheckMode keeps the present mode and StepMode skips none.
    if (keepMode)
        return true;
    // Without shown graphs exactly one mode is left: the preview if there is one, otherwise
    // kModeNone.
    if (shown.empty())
        return preview != nullptr ? m == kModePreview : m == kModeNone;
    CGraph* g = PeekSelectedGraph();
    if (g == nullptr)
        return m == kModeNone;
    switch (m) {
    // kModeNone is the fallback, open only when no mode from kModeGraph to kModeLimitB is. The
    // recursion ends after one level because the loop does not include kModeNone. The preview is
    // outside the loop too, so kModeNone and kModePreview can be available together.
    case kModeNone:
        for (int other = kModeGraph; other <= kModeLimitB; ++other)
            if (IsModeAvailable(other))
                return false;
        return true;
    case kModeGraph:
        return shown.size() >= 2;
    case kModeZoom:
        return valid_data(g) && g->CanZoom();
    case kModeMove:
        return valid_data(g) && g->CanMove();
    case kModePage:
        return in_history_range();
    case kModeSegment:
        return g->CanMoveSegment();
    // One changeable channel is enough to enter a limit mode; IsSubModeAvailable then narrows the
    // choice to the channels that allow it.
    case kModeLimitA:
        return g->CanChangeLimitA(0) || g->CanChangeLimitA(1);
    case kModeLimitB:
        return g->CanChangeLimitB(0) || g->CanChangeLimitB(1);
    case kModePreview:
        return preview != nullptr;
    default:
        return false;
    }
}

// Tests s against the present mode, so mode must already hold its new value when this is called
// after a change.
bool CGraphWnd::IsSubModeAvailable(int s)
{
    if (mode == kModePreview)
        return s == 0;
    CGraph* g = PeekSelectedGraph();
    // With no graph to ask, every sub-mode passes, so FixSubMode leaves the stored choice as it
    // is.
    if (g == nullptr)
        return true;
    switch (mode) {
    // A locked position rules out both sub-modes, selecting as well as moving. The count in
    // UpdateKeyLegend is then 0 and the shift key is disabled.
    case kModeGraph:
        return !positionLocked && (s == 0 || s == 1);
    case kModeZoom:
        return (s == 0 && g->CanZoomX()) || (s == 1 && g->CanZoomY()) || (s == 2 && g->CanZoomZ());
    case kModeMove:
        return (s == 0 && g->CanMoveX()) || (s == 1 && g->CanMoveY()) || (s == 2 && g->CanMoveZ());
    case kModeLimitA:
    // Sub-mode 2 means both channels and needs both to be changeable. If only channel 1 is, a
    // stored 0 or 2 is moved on to 1 by FixSubMode.
    case kModeLimitB: {
        auto can = [&](int ch) {
            return mode == kModeLimitA ? g->CanChangeLimitA(ch) : g->CanChangeLimitB(ch);
        };
        return (s == 0 && can(0)) || (s == 1 && can(1)) || (s == 2 && can(0) && can(1));
    }
    default:
        return s == 0;
    }
}

// Cycles 0, 1, 2, 0 until an available sub-mode turns up. Starting from 2 with only 1 available,
// it tries 0 and then stops at 1. If nothing else fits, the start value comes round again and ends
// the loop, leaving the field unchanged.
void CGraphWnd::AdvanceSubMode()
{
    int& field = SubModeField(mode);
    const int s0 = field;
    int s = s0;
    do {
        s = s >= -1 && s <= 1 ? s + 1 : 0;
    } while (!IsSubModeAvailable(s) && s != s0);
    field = s;
}

void CGraphWnd::FixSubMode()
{
    if (!IsSubModeAvailable(SubModeField(mode)))
        AdvanceSubMode();
}

void CGraphWnd::AdvanceMode()
{
    StepMode(true);
}

// Walks the modes in the given direction, wrapping between kModePreview and kModeNone, and takes
// the first available one. Coming back to the old mode means there is no other, and then nothing
// is touched: neither the selection nor the status nor the sub-mode.
void CGraphWnd::StepMode(bool forward)
{
    const int old = mode;
    int m = old;
    do {
        if (forward)
            m = m >= kModePreview ? kModeNone : m + 1;
        else
            m = m <= kModeNone ? kModePreview : m - 1;
    } while (m != old && !IsModeAvailable(m));
    if (m == old)
        return;
    // The mode is stored first because FixSubMode below picks its field and its tests by it.
    mode = m;
    CGraph* g = PeekSelectedGraph();
    // The soft-key handlers built on OnCurrent work on current, so it has to follow the selected
    // graph.
    if (g != nullptr)
        current = g;
    // In the preview mode the overlay takes the frame from the graph.
    if (preview != nullptr)
        preview->SetMode(mode == kModePreview, frameOn);
    if (g != nullptr)
        g->SetSelected(true, Frame());
    UpdateStatus();
    FixSubMode();
}

// To be called when the graphs or their abilities may have changed. A mode that still fits is kept
// and only its sub-mode is corrected. Otherwise the search restarts from kModeNone, so the first
// available mode in the order of the constants wins, whatever the old mode was.
void CGraphWnd::ReCheckMode()
{
    if (IsModeAvailable(mode)) {
        FixSubMode();
    } else {
        mode = kModeNone;
        // kModeNone is itself refused as soon as a graph mode is open; AdvanceMode then moves on
        // to that mode and corrects the sub-mode itself.
        if (IsModeAvailable(kModeNone))
            FixSubMode();
        else
            AdvanceMode();
    }
    UpdateKeyLegend();
}

void CGraphWnd::UpdateKeys()
{
    // The soft-key panel's keys are the page's: it builds them anew.
    if (SoftKeyPanelActive()) {
        RequestKeyRefresh();
        return;
    }
    ReCheckMode();
}

// Returns true even when no other mode was available and the mode stayed as it was; PrevMode and
// NextSubMode do the same.
bool CGraphWnd::NextMode()
{
    AdvanceMode();
    UpdateKeyLegend();
    return true;
}

bool CGraphWnd::PrevMode()
{
    StepMode(false);
    UpdateKeyLegend();
    return true;
}

bool CGraphWnd::NextSubMode()
{
    AdvanceSubMode();
    UpdateKeyLegend();
    return true;
}

// ---------------------------------------------------------------------------
// the keys

// The graph operations of one arrow direction: the zoom and move of the X,
// Y and Z axis, the segment and both limits, with the checks that allow
// them. Calls copy the member pointer out of its array first: GCC 12's
// array-bounds check miscompiles a call made straight through an indexed
// member-function pointer (it calls the wrong entry or reports a bogus index).
struct CGraphWnd::ArrowDirection {
    int graphStep; // +1 next, -1 previous
    bool (CGraph::*canZoom[3])();
    void (CGraph::*zoom[3])();
    bool (CGraph::*canMove[3])();
    // Only X and Y take a step count. The Z move has no parameter and so needs a member of its own
    // below.
    void (CGraph::*moveXY[2])(int);
    void (CGraph::*moveZ)();
    bool (CGraph::*canSegment)();
    void (CGraph::*segment)(int);
    bool (CGraph::*canLimitA)(int);
    void (CGraph::*limitA)(int, int);
    bool (CGraph::*canLimitB)(int);
    void (CGraph::*limitB)(int, int);
};

namespace
{
// The initialisers are matched to the fields by position. Both limits have the same member types,
// so swapping A and B here would still compile. Each check must belong to the operation it is
// paired with, since OnArrowKey runs the operation on the strength of CanArrowKey. Next zooms X
// and Z out but Y in.
const CGraphWnd::ArrowDirection kNextKey{
    +1,
    {&CGraph::CanZoomOutX, &CGraph::CanZoomInY, &CGraph::CanZoomOutZ},
    {&CGraph::ZoomOutXChecked, &CGraph::ZoomInYChecked, &CGraph::ZoomOutZChecked},
    {&CGraph::CanMoveRight, &CGraph::CanMoveUp, &CGraph::CanMoveZForward},
    {&CGraph::MoveRightChecked, &CGraph::MoveUpChecked},
    &CGraph::MoveZForwardChecked,
    &CGraph::CanMoveSegmentRight,
    &CGraph::MoveSegmentRightChecked,
    &CGraph::CanRaiseLimitA,
    &CGraph::RaiseLimitAChecked,
    &CGraph::CanRaiseLimitB,
    &CGraph::RaiseLimitBChecked};
// Mirror of kNextKey: every entry is the opposite operation with its own check, so a change in one
// table needs its counterpart in the other.
const CGraphWnd::ArrowDirection kPrevKey{
    -1,
    {&CGraph::CanZoomInX, &CGraph::CanZoomOutY, &CGraph::CanZoomInZ},
    {&CGraph::ZoomInXChecked, &CGraph::ZoomOutYChecked, &CGraph::ZoomInZChecked},
    {&CGraph::CanMoveLeft, &CGraph::CanMoveDown, &CGraph::CanMoveZBack},
    {&CGraph::MoveLeftChecked, &CGraph::MoveDownChecked},
    &CGraph::MoveZBackChecked,
    &CGraph::CanMoveSegmentLeft,
    &CGraph::MoveSegmentLeftChecked,
    &CGraph::CanLowerLimitA,
    &CGraph::LowerLimitAChecked,
    &CGraph::CanLowerLimitB,
    &CGraph::LowerLimitBChecked};
} // namespace

// Decides for both the legend and the key itself: UpdateKeyLegend enables the keys by it and
// OnArrowKey refuses to act without it, so a key shown as disabled also does nothing.
bool CGraphWnd::CanArrowKey(const ArrowDirection& d)
{
    if (mode == kModePreview)
        return preview != nullptr && (d.graphStep > 0 ? preview->HasNext() : preview->HasCurrent());
    CGraph* g = PeekSelectedGraph();
    if (g == nullptr)
        return false;
    // Any value other than 0 and 1 is taken as 2, which keeps the index inside the three-entry
    // arrays.
    const int axis = axisSubMode == 0 ? 0 : axisSubMode == 1 ? 1 : 2;
    switch (mode) {
    case kModeGraph:
        // The size is made signed before 1 is subtracted, so an empty list gives -1 and not a huge
        // unsigned number. With three graphs, next works for selected 0 and 1, previous for 1 and
        // 2.
        return d.graphStep > 0 ? selected < static_cast<int>(shown.size()) - 1 : selected > 0;
    case kModeZoom: {
        const auto canZoom = d.canZoom[axis];
        return (g->*canZoom)();
    }
    case kModeMove: {
        const auto canMove = d.canMove[axis];
        return (g->*canMove)();
    }
    case kModePage: {
        const HistoryTicks t = HistoryTicks::Load();
        return t.mode == 1 && (d.graphStep > 0 ? t.cursor < t.dataEnd : t.cursor > t.dataStart);
    }
    case kModeSegment:
        return (g->*d.canSegment)();
    case kModeLimitA:
        return (g->*d.canLimitA)(channel);
    case kModeLimitB:
        return (g->*d.canLimitB)(channel);
    default:
        return false;
    }
}

bool CGraphWnd::CanKeyNext()
{
    return CanArrowKey(kNextKey);
}

bool CGraphWnd::CanKeyPrev()
{
    return CanArrowKey(kPrevKey);
}

// In the preview mode the preview answers for the cursor keys and the graph is not asked, even if
// one is selected.
bool CGraphWnd::CanCursorLeft()
{
    if (mode == kModePreview)
        return preview != nullptr && preview->CanLeft();
    CGraph* g = PeekSelectedGraph();
    return g != nullptr && g->CanMoveCursorLeft();
}

bool CGraphWnd::CanCursorRight()
{
    if (mode == kModePreview)
        return preview != nullptr && preview->CanRight();
    CGraph* g = PeekSelectedGraph();
    return g != nullptr && g->CanMoveCursorRight();
}

// Carries out one arrow key in the present mode and returns false if nothing was done. The step
// count reaches the X and Y moves, paging, the segment and the limits; selecting, repositioning,
// zooming and the Z move go one step per call whatever its value.
bool CGraphWnd::OnArrowKey(const ArrowDirection& d, int step)
{
    if (!CanArrowKey(d))
        return false;
    // CanArrowKey has already refused the preview mode without a preview, so the pointer needs no
    // further test.
    if (mode == kModePreview) {
        // Up and down change the preview's row.
        if (d.graphStep > 0)
            preview->OnKeyNext();
        else
            preview->OnKeyPrev();
        return true;
    }
    CGraph* g = GetSelectedGraph();
    if (g == nullptr || mode == kModeNone)
        return false;
    const int axis = axisSubMode == 0 ? 0 : axisSubMode == 1 ? 1 : 2;
    switch (mode) {
    case kModeGraph:
        // Sub-mode 1 shifts the selected graph within the order; otherwise the selection itself
        // moves. With selected 2, the next key passes 3 in both cases.
        if (subMode == 1)
            MoveGraphPosition(selected + d.graphStep);
        else
            SelectGraph(selected + d.graphStep);
        break;
    case kModeZoom: {
        const auto zoom = d.zoom[axis];
        (g->*zoom)();
        break;
    }
    case kModeMove:
        if (axis < 2) {
            const auto move = d.moveXY[axis];
            (g->*move)(step);
        } else
            (g->*d.moveZ)();
        break;
    case kModePage:
        if (d.graphStep > 0)
            PageForward(step);
        else
            PageBack(step);
        break;
    case kModeSegment:
        (g->*d.segment)(step);
        break;
    case kModeLimitA:
        (g->*d.limitA)(step, channel);
        break;
    case kModeLimitB:
        (g->*d.limitB)(step, channel);
        break;
    default:
        return false;
    }
    return true;
}

bool CGraphWnd::OnKeyNext(int step)
{
    return OnArrowKey(kNextKey, step);
}

bool CGraphWnd::OnKeyPrev(int step)
{
    return OnArrowKey(kPrevKey, step);
}

// The check also covers the pointer: in the preview mode it is true only if the preview exists,
// otherwise only if a graph is selected.
bool CGraphWnd::CursorLeft(int step)
{
    if (!CanCursorLeft())
        return false;
    if (mode == kModePreview)
        preview->NextRecord(step); // back, or the volume up
    else
        GetSelectedGraph()->MoveCursorLeftChecked(step);
    return true;
}

bool CGraphWnd::CursorRight(int step)
{
    if (!CanCursorRight())
        return false;
    if (mode == kModePreview)
        preview->PrevRecord(step); // forward, or the volume down
    else
        GetSelectedGraph()->MoveCursorRightChecked(step);
    return true;
}

// ---------------------------------------------------------------------------
// the key legend

CString CGraphWnd::BuildModeCaption()
{
    CGraph* g = PeekSelectedGraph();
    if (g == nullptr || !IsModeAvailable(mode))
        return CString();
    const CString sep = L"/\n";
    switch (mode) {
    case kModeGraph:
        return lang_text(lang::Graph::Select()) + sep + lang_text(lang::Graph::Position());
    case kModeZoom: {
        CString s = lang_text(lang::Graph::ZoomX()) + sep + lang_text(lang::Graph::ZoomY());
        if (g->HasZDirection())
            s += sep + lang_text(lang::Graph::ZoomZ());
        return s;
    }
    case kModeMove: {
        CString s = lang_text(lang::Graph::MoveX()) + sep + lang_text(lang::Graph::MoveY());
        if (g->HasZDirection())
            s += sep + lang_text(lang::Graph::MoveZ());
        return s;
    }
    case kModePage:
        return lang_text(lang::Graph::Trend());
    case kModeSegment:
        return lang_text(lang::Graph::DeltaX());
    case kModeLimitA:
    case kModeLimitB: {
        // A side effect that UpperKeyLabel depends on: it reads channelCount to choose its format.
        // UpdateKeyLegend therefore has to build this caption before it asks for the label.
        channelCount = channels_of(g);
        const bool a = mode == kModeLimitA;
        const bool first = a ? g->CanChangeLimitA(0) : g->CanChangeLimitB(0);
        const bool second = a ? g->CanChangeLimitA(1) : g->CanChangeLimitB(1);
        const CString text = lang_text(a ? lang::MeasDlg::WinShift() : lang::MeasDlg::WinLength());
        return channel_caption(channelCount, first, second, text, true);
    }
    default:
        return CString();
    }
}

// Text beside the up and down keys for the sub-mode in use, where BuildModeCaption names all of
// them. The flag vertical tells the caller which pair of arrow pictures belongs to it and is set
// on every path.
CString CGraphWnd::UpperKeyLabel(bool& vertical)
{
    vertical = false;
    CGraph* g = PeekSelectedGraph();
    switch (mode) {
    case kModeGraph:
        vertical = true;
        return lang_text(subMode == 0 ? lang::Graph::Select() : lang::Graph::Position());
    case kModeZoom:
    case kModeMove: {
        // The Y axis steps with the vertical arrows, X and Z with the
        // horizontal ones.
        vertical = axisSubMode == 1;
        const bool zoom = mode == kModeZoom;
        // The table holds functions, not texts, so only the text of the chosen axis is fetched.
        // The clamp keeps the index valid for any stored axis.
        const std::wstring& (*texts[3])() = {zoom ? lang::Graph::ZoomX : lang::Graph::MoveX,
                                             zoom ? lang::Graph::ZoomY : lang::Graph::MoveY,
                                             zoom ? lang::Graph::ZoomZ : lang::Graph::MoveZ};
        return lang_text(texts[std::clamp(axisSubMode, 0, 2)]());
    }
    case kModePage:
        return lang_text(lang::Graph::Trend());
    case kModeSegment:
        return g != nullptr ? lang_text(lang::Graph::DeltaX()) : CString();
    case kModeLimitA:
    case kModeLimitB: {
        const CString text =
            lang_text(mode == kModeLimitA ? lang::MeasDlg::WinShift() : lang::MeasDlg::WinLength());
        if (channelCount == 1)
            return text;
        if (channelCount != 2)
            return CString();
        // Indexed by the channel choice: with text "T", channel 0 gives "T1", 1 gives "T2" and 2
        // gives "T1,2".
        static const wchar_t* const kFormats[3] = {L"%s1", L"%s2", L"%s1,2"};
        CString out;
        out.Format(kFormats[std::clamp(channel, 0, 2)], text.GetString());
        return out;
    }
    default:
        return CString();
    }
}

// Brings captions, enable states and pictures in line with the present mode, so it has to run
// after each change of mode, sub-mode or selection. A legend without pages is left alone.
void CGraphWnd::UpdateKeyLegend()
{
    KeyLegend& legend = NormalKeyLegend();
    if (legend.pageCount <= 0)
        return;
    ShowBtnLabels(true);
    CGraph* g = PeekSelectedGraph();
    int subModes = 0;
    {
        int& field = SubModeField(mode);
        const int saved = field;
        for (int s = 0; s <= 2; ++s)
            subModes += IsSubModeAvailable(s) ? 1 : 0;
        field = saved;
    }
    // kModeNone is part of the count, but passes only when no graph mode does, unless keepMode is
    // set. The switch key needs two modes, since with one there is nothing to switch to.
    int modes = 0;
    for (int m = kModeNone; m <= kModePreview; ++m)
        modes += IsModeAvailable(m) ? 1 : 0;
    // Enabled only with at least two sub-modes to choose from; a mode with a single one, such as
    // paging, still shows its caption.
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, BuildModeCaption(),
                      mode != kModePreview && IsModeAvailable(mode) && subModes >= 2, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang_text(lang::Buttons::ArrowSwitch()),
                      g != nullptr && modes >= 2, 0);
    legend.SetKeyText(KeyLegend::kF2Key, nullptr, lang_text(lang::Buttons::MinMaxGraph()),
                      mode != kModePreview && shown.size() >= 2, 0);
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, lang_text(lang::Buttons::GraphProperties()),
                      mode != kModePreview && g != nullptr && g->HasProperties(), 0);
    // In the preview mode the preview's own UpdateKeys is called, and the arrow keys and side
    // labels below are not set here.
    if (mode == kModePreview) {
        if (preview != nullptr)
            preview->UpdateKeys();
        legend.RefreshPage(true);
        return;
    }
    const bool prev = CanKeyPrev(), next = CanKeyNext();
    const bool left = CanCursorLeft(), right = CanCursorRight();
    legend.SetKeyEnabled(KeyLegend::kUpKey, prev, 0);
    legend.SetKeyEnabled(KeyLegend::kDownKey, next, 0);
    legend.SetKeyEnabled(KeyLegend::kLeftKey, left, 0);
    legend.SetKeyEnabled(KeyLegend::kRightKey, right, 0);
    // The arrow keys show only their pictures; the side labels say what
    // they do.
    static const CString kNoText;
    for (const int key : {KeyLegend::kUpKey, KeyLegend::kDownKey, KeyLegend::kLeftKey, KeyLegend::kRightKey})
        legend.SetKeyTextRef(key, &kNoText, 0);
    legend.SetKeyIcon(KeyLegend::kLeftKey, SharedKeyPicture(sharedkey::kLeft), 0);
    legend.SetKeyIcon(KeyLegend::kRightKey, SharedKeyPicture(sharedkey::kRight), 0);
    CString upper;
    // If neither key can act, upper stays empty, which blanks the side label, and the two pictures
    // keep their last state.
    if (prev || next) {
        bool vertical = false;
        upper = UpperKeyLabel(vertical);
        legend.SetKeyIcon(KeyLegend::kUpKey, SharedKeyPicture(vertical ? sharedkey::kUp : sharedkey::kLeft),
                          0);
        legend.SetKeyIcon(KeyLegend::kDownKey,
                          SharedKeyPicture(vertical ? sharedkey::kDown : sharedkey::kRight), 0);
    }
    ShowBtnLabelB(upper.str().c_str());
    ShowBtnLabelA(left || right ? lang::Graph::Cursor().c_str() : L"");
    legend.RefreshPage(true);
}
