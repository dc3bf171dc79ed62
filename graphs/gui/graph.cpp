// The graph base: construction, placement, the redraw cycle, layout, the
// line-window normalisation and the alignment of linked graphs.

#include "graphs/gui/graph.h"
#include "ui/widgets/sensorangle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "core/base/datatype.h"
#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer.h"
#include "platform/sys/wintime.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

// Time types and spectrum types each form a group whose members link with
// one another; other types link only with their own type.
int link_group(int32_t type)
{
    using namespace k7700;
    // DT_TIME and DT_ORBIT both give 1 and may link; DT_TIME with DT_SPEC gives 1 against 2 and
    // may not.
    switch (type) {
    case DT_TIME:
    case DT_ORBIT:
    case DT_ZOKT_TIME:
    case 8:
    case DT_DEMOD_TIME:
    case DT_ZOKT_DEMOD_TIME:
        return 1;
    case DT_SPEC:
    case 5:
    case DT_FRESP:
    case DT_DEMOD_SPEC:
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
    case DT_VFD_BEARING_SPEC:
        return 2;
    default:
        // 0 means no group, not a third one. LinkGraph tests for it, so two different types
        // outside the groups stay unlinked although their results are equal.
        return 0;
    }
}

bool align_graphs_on()
{
    return GlobalSettings().alignGraphs;
}

} // namespace

bool& graph_record_preview_active()
{
    // Callers read and set the flag through the returned reference; it starts as false on the
    // first call.
    static bool active = false;
    return active;
}

// ------------------------------------------------------------ construction

CGraph::CGraph()
{
    Theme& t = theme();
    // The graph keeps the addresses of the theme's fonts, so the theme object must outlive it.
    titleFont = &t.fontGraph;
    textFont = &t.fontSmall;
    textColour = t.graph.textSelected;
    statusColour = t.graph.textWarning;
    FollowTheme(t);
    BuildKeyActions();
}

CGraph::~CGraph()
{
    // The window is destroyed while the members of CGraph still exist, because its messages can
    // reach them. The derived class's part is already gone here, so virtual calls end in CGraph.
    DestroyWindow();
}

// The key table holds functions without arguments, so each step action fetches the repeat count
// itself when the key runs.
void CGraph::KeyMoveCursorLeft()
{
    MoveCursorLeftChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveCursorRight()
{
    MoveCursorRightChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveLeft()
{
    MoveLeftChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveRight()
{
    MoveRightChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveDown()
{
    MoveDownChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveUp()
{
    MoveUpChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveSegmentLeft()
{
    MoveSegmentLeftChecked(SoftKeyRepeatCount());
}
void CGraph::KeyMoveSegmentRight()
{
    MoveSegmentRightChecked(SoftKeyRepeatCount());
}

// Shift selects limit A, otherwise B; Raise selects the direction. KeyLimit<0, true, false> thus
// calls LowerLimitAChecked(step, 0), and Channel 2 passes on the selector for both channels.
template <int Channel, bool Shift, bool Raise> void CGraph::KeyLimit()
{
    const int step = SoftKeyRepeatCount();
    if (Shift)
        Raise ? RaiseLimitAChecked(step, Channel) : LowerLimitAChecked(step, Channel);
    else
        Raise ? RaiseLimitBChecked(step, Channel) : LowerLimitBChecked(step, Channel);
}

// The position in the table is the action's index in keyActions, so an entry may not be moved or
// inserted without changing the users of the index. The limit entries start at 12, with 4 per
// channel: B before A would break the pattern. Channel 1, limit B, raised is 12 + 4 + 2 + 1 = 19.
void CGraph::BuildKeyActions()
{
    using F = void (CGraph::*)();
    constexpr int both = kLimitBothChannels;
    const std::pair<F, bool> table[] = {
        {&CGraph::ZoomOutXChecked, true},
        {&CGraph::ZoomInXChecked, true},
        {&CGraph::ZoomInYChecked, true},
        {&CGraph::ZoomOutYChecked, true},
        {&CGraph::KeyMoveCursorLeft, true},
        {&CGraph::KeyMoveCursorRight, true},
        {&CGraph::KeyMoveLeft, true},
        {&CGraph::KeyMoveRight, true},
        {&CGraph::KeyMoveDown, true},
        {&CGraph::KeyMoveUp, true},
        {&CGraph::KeyMoveSegmentLeft, true},
        {&CGraph::KeyMoveSegmentRight, true},
        {&CGraph::KeyLimit<0, true, false>, true},
        {&CGraph::KeyLimit<0, true, true>, true},
        {&CGraph::KeyLimit<0, false, false>, true},
        {&CGraph::KeyLimit<0, false, true>, true},
        {&CGraph::KeyLimit<1, true, false>, true},
        {&CGraph::KeyLimit<1, true, true>, true},
        {&CGraph::KeyLimit<1, false, false>, true},
        {&CGraph::KeyLimit<1, false, true>, true},
        {&CGraph::KeyLimit<both, true, false>, true},
        {&CGraph::KeyLimit<both, true, true>, true},
        {&CGraph::KeyLimit<both, false, false>, true},
        {&CGraph::KeyLimit<both, false, true>, true},
        {&CGraph::SpecialKeyAction, false},
        {&CGraph::NextEnvelopeFile, false},
    };
    // Entries are appended without clearing the list, so this runs once per graph, from the
    // constructor. Each action is built with this graph's address.
    for (const auto& [function, repeat] : table)
        keyActions.push_back(std::make_unique<GraphAction>(this, function, repeat));
}

// BuildHeader and CreateView are virtual, so they run here and not in the constructor, where the
// derived class's versions could not be reached. The window starts with an empty rectangle; ShowAt
// gives it its place. Nothing is recomputed or drawn yet.
BOOL CGraph::Create(CWnd* parent, k7700::DataBuffer* newBuffer)
{
    buffer = newBuffer;
    const UINT id = buffer ? static_cast<UINT>(buffer->item.id) : 0;
    const BOOL created = CWndDoubleBuffer::Create(parent, RECT{0, 0, 0, 0}, id);
    if (buffer) {
        Guard guard(buffer->lock);
        Window().count = 0;
        BuildHeader();
        CreateView();
    }
    LoadEnvelope();
    return created;
}

// Nothing is drawn here; the caller follows with a redraw. With null the method stops at once, and
// the texts, view and links keep their last state.
void CGraph::SetBuffer(k7700::DataBuffer* newBuffer)
{
    buffer = newBuffer;
    if (!buffer)
        return;
    {
        Guard guard(buffer->lock);
        Window().count = 0;
        BuildHeader();
        CreateView();
        Recompute();
    }
    LoadEnvelope();
}

void CGraph::ShowAt(const RECT& rect, int index)
{
    graphIndex = index;
    // Set before the window is resized, because Layout draws only a graph that is marked visible.
    visible = true;
    if (hasFixedTitle)
        numberText = fixedTitle;
    else
        numberText.Format(L"%d ", index + 1);
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
    ShowWindow(SW_SHOW);
}

// With the flag cleared, Refresh still rebuilds the header, view and results but skips the
// drawing.
void CGraph::Hide(int index)
{
    graphIndex = index;
    visible = false;
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER);
    ShowWindow(SW_HIDE);
}

void CGraph::SetFixedTitle(const CString& text)
{
    hasFixedTitle = true;
    fixedTitle = text;
    numberText = fixedTitle;
}

void CGraph::SetSelected(bool newSelected, bool newHighlighted)
{
    // An unchanged state costs no redraw. Both flags count, since the selected frame brush needs
    // both.
    if (newSelected == selected && newHighlighted == highlighted)
        return;
    selected = newSelected;
    highlighted = newHighlighted;
    textColour = theme().graph.textSelected;
    if (visible)
        RedrawLocked();
}

// The link goes one way: only this graph's list grows, so mutual alignment needs a second call on
// the other graph. Repeated calls add repeated entries. The list holds plain pointers, so the
// other graph must stay alive until ClearLinks.
void CGraph::LinkGraph(CGraph* other)
{
    if (!other || other == this || !buffer || !other->buffer)
        return;
    const int32_t mine = Type().dataType;
    const int32_t theirs = other->Type().dataType;
    bool link = false;
    // IsCompatible is asked only for equal types; for different types the group alone decides.
    if (mine == theirs)
        link = IsCompatible(other);
    else
        link = link_group(mine) != 0 && link_group(mine) == link_group(theirs);
    if (link)
        linkedGraphs.push_back(other);
}

void CGraph::CancelLinkedRangeResets()
{
    if (!align_graphs_on())
        return;
    for (CGraph* linked : linkedGraphs) {
        if (!linked->buffer)
            continue;
        Guard guard(linked->buffer->lock);
        linked->ApplyRangeReset(false);
    }
}

void CGraph::AddCursorListener(std::function<void(CGraph*)> listener)
{
    cursorListeners.push_back(std::move(listener));
}

void CGraph::ShowMessage(const CString& text, UINT milliseconds)
{
    flashText = text;
    // SetTimer with an id already running replaces that timer, so a second message gets its full
    // time.
    SetTimer(kGraphFlashTimer, milliseconds);
}

void CGraph::OnTimer(UINT_PTR id)
{
    if (id != kGraphFlashTimer) {
        CWndDoubleBuffer::OnTimer(id);
        return;
    }
    // A window timer fires repeatedly until it is killed; this makes it a single shot.
    KillTimer(kGraphFlashTimer);
    flashText.Empty();
    Refresh();
}

double CGraph::GetSpeed() const
{
    if (!buffer)
        return 0.0;
    Guard guard(buffer->lock);
    if (buffer->fixedSpeed)
        return buffer->fixedSpeedValue;
    return Header().speed;
}

// ------------------------------------------------------ buffer state

k7700::ViewRange& CGraph::Window() const
{
    // A reference into the buffer, not a copy: changes through it change the buffer's window even
    // from this const method. The buffer must not be null; the same holds for Header and Type.
    return buffer->viewState;
}

const k7700::DataRecordHeader& CGraph::Header() const
{
    return buffer->currentHeader ? *buffer->currentHeader : buffer->header;
}

double CGraph::HeaderDcValue(int channel) const
{
    const k7700::DataRecordHeader& h = Header();
    const float v = channel == 0 ? h.dcValue0 : h.dcValue1;
    // FLT_MAX is finite, so it needs the second test to count as no value. A channel other than 0
    // reads dcValue1.
    return std::isfinite(v) && std::fabs(v) < FLT_MAX ? double(v) : k7700::undef_value();
}

float CGraph::SensorAngle(int channel) const
{
    const k7700::Sensors& s = buffer->currentSensors ? *buffer->currentSensors : buffer->sensors;
    const size_t i = static_cast<size_t>(channel);
    if (i < s.sensors.size())
        return s.sensors[i].GetAngle();
    // The sensor types stand in only when the sensor list is empty. With one sensor in the list,
    // channel 1 gets FLT_MAX even if a second sensor type exists.
    if (s.sensors.empty() && i < s.sensorTypes.size())
        return s.sensorTypes[i].GetAngle();
    return FLT_MAX;
}

void CGraph::DrawProbeMarks(const CRect& r)
{
    // Probe A and probe B where they are mounted (0 on top, clockwise):
    // each one's label, with its channel number, in a small circle inside
    // the plot's circle, and between them two arcs with arrow heads from
    // the first probe towards the second. A probe without a defined
    // mounting angle has no place to be drawn at.
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int radius = std::min(r.Width(), r.Height()) / 2;
    SensorAngleMarker markers[2];
    bool placed[2] = {};
    for (int probe = 0; probe < 2; ++probe) {
        const float angle = SensorAngle(probe);
        // An unset angle arrives as FLT_MAX and fails this test, as does NaN.
        placed[probe] = std::fabs(angle) <= 360.0f;
        if (!placed[probe])
            continue;
        const size_t i = static_cast<size_t>(probe);
        CString label;
        // The channel list counts from 0: channels {2, 3} give A3 and B4. Without an entry the
        // probe's own position is used, giving A1 and B2.
        label.Format(L"%c%d", probe == 0 ? L'A' : L'B', i < channels.size() ? channels[i] + 1 : probe + 1);
        SensorAngleMarker& marker = markers[i];
        marker.centreX = cx;
        marker.centreY = cy;
        marker.radius = radius;
        marker.Set(angle, label, textColour, ChannelPen(i));
        marker.ground = &theme().graph.backgroundBrush;
    }
    // The arcs first: they end at the probes' circles, and drawn after
    // them their heads would run through the labels.
    if (placed[0] && placed[1])
        markers[0].DrawRotationArcs(memDC, markers[1]);
    for (int probe = 0; probe < 2; ++probe)
        if (placed[probe])
            markers[probe].Draw(memDC);
}

const k7700::DataCellTypeParam& CGraph::Type() const
{
    return buffer->currentType ? *buffer->currentType : buffer->item.typeParam;
}

bool CGraph::Dirty() const
{
    return buffer && buffer->changed != 0;
}

void CGraph::ClearDirty()
{
    if (buffer)
        buffer->changed = 0;
}

bool CGraph::HasData()
{
    return buffer && buffer->hasRecord != 0;
}

bool CGraph::HasAveragingProgress()
{
    if (!buffer)
        return false;
    const k7700::DataRecordHeader& h = Header();
    return h.readingsDone != 0 || h.secondsDone != 0;
}

const double* CGraph::GetCursorData()
{
    return buffer ? buffer->GetValueArray(0) : nullptr;
}

int CGraph::CursorMax()
{
    // The same line as GetDataLast in this class, but a separate virtual: NormalizeLineWindow
    // holds the cursor to this one, so a graph class can narrow the cursor's range alone.
    return Window().highest;
}

int CGraph::CursorMin()
{
    return Window().lowest;
}

int* CGraph::GetCursorPtr()
{
    // The pointer leads into the current buffer's window and must be fetched again after
    // SetBuffer.
    return buffer ? &Window().cursor : nullptr;
}

int CGraph::GetDataFirst()
{
    return Window().lowest;
}

int CGraph::GetDataLast()
{
    return Window().highest;
}

int CGraph::GetSecondDataFirst()
{
    const k7700::ViewRange* second = GetSecondLineWindow();
    // 0 is also a valid line number, so a caller that must tell the cases apart asks
    // GetSecondLineWindow.
    return second ? second->lowest : 0;
}

int CGraph::GetSecondDataLast()
{
    const k7700::ViewRange* second = GetSecondLineWindow();
    return second ? second->highest : 0;
}

void CGraph::NotifyCursorListeners()
{
    // The loop runs over the live list, so a listener must not add or clear listeners: that would
    // invalidate the iteration.
    for (const auto& listener : cursorListeners)
        listener(this);
}

// ------------------------------------------------------ the redraw cycle

void CGraph::DrawIfVisible()
{
    // A hidden graph leaves the dirty flag set, so the recomputation is made up for at the first
    // draw after it is shown.
    if (!visible)
        return;
    if (Dirty())
        Recompute();
    DrawAll();
    ClearDirty();
}

void CGraph::RedrawLocked()
{
    if (!buffer)
        return;
    Guard guard(buffer->lock);
    DrawIfVisible();
}

void CGraph::RedrawIfVisible(bool lock, bool align)
{
    if (visible && buffer) {
        // Pass lock as false when the caller already holds the buffer's lock.
        if (lock)
            buffer->Lock();
        DrawIfVisible();
        if (lock)
            buffer->Unlock();
    }
    // Alignment comes after the unlock because it takes the locks itself, and it also runs when
    // this graph is hidden.
    if (align)
        AlignLinkedGraphs();
}

void CGraph::DrawAll()
{
    CDC& dc = memDC;
    dc.FillRect(&clientRect, &theme().graph.backgroundBrush);
    paintTexts.clear();
    pendingReadouts_.clear();
    deferReadouts_ = true;
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    CFont* oldFont = dc.SelectObject(titleFont);
    dc.SetTextColor(textColour);
    if (HasData()) {
        // A record with readings or seconds done is drawn as curves whatever the status text says.
        // With both at 0, the curves appear only if the status text stays empty after
        // BuildStatusText; a text already there is used as it is.
        bool drawCurves = HasAveragingProgress();
        if (!drawCurves) {
            if (statusText.IsEmpty())
                BuildStatusText();
            drawCurves = statusText.IsEmpty();
        }
        if (drawCurves)
            DrawCurves();
        else
            DrawStatus();
    } else {
        DrawNoData();
    }
    // Deferral ends before the queue is worked off, when the boxes of the curve labels are known.
    deferReadouts_ = false;
    for (const PendingReadout& r : pendingReadouts_) {
        const COLORREF colour = dc.SetTextColor(r.colour);
        PlaceReadout(*r.area, r.text);
        dc.SetTextColor(colour);
    }
    pendingReadouts_.clear();
    DrawTitle();
    dc.SelectObject(oldFont);
    DrawSelectionFrame();
    // All drawing went into the memory DC; this makes the window repaint from it.
    InvalidateRect(nullptr, TRUE);
}

void CGraph::DrawSelectionFrame()
{
    CDC& dc = memDC;
    if (drawFrame) {
        GraphColours& g = theme().graph;
        // Declared outside the branch because brush may point to it until FrameRgn has run.
        CBrush channelBrush;
        CBrush* brush = &g.graphNotSelectedBrush;
        if (frameInChannelColour && !channelColours.empty()) {
            channelBrush.CreateSolidBrush(channelColours.front());
            brush = &channelBrush;
        } else if (selected && highlighted) {
            brush = &g.graphSelectedBrush;
        }
        dc.FrameRgn(&region, brush, 3, 3);
    }
    // Stock objects replace whatever was selected, since GDI cannot properly delete a brush, pen
    // or font that is still selected. This happens without a frame too.
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectStockObject(NULL_PEN);
    dc.SelectStockObject(SYSTEM_FONT);
}

bool CGraph::ShowPreviewRecord(bool keepWhenInvalid)
{
    if (!buffer)
        return false;
    const bool was = noPreviewRecord;
    {
        Guard guard(buffer->lock);
        buffer->SelectRecordAt(sys::u64_to_filetime(HistoryTicks::Load().cursor));
        const k7700::DataCellTypeParam* type =
            buffer->currentType ? buffer->currentType : &buffer->GetItem().typeParam;
        // A record graph plays a signal from its record folder, which a
        // stored record has no place for.
        noPreviewRecord = type->dataType == k7700::DT_RECORD || (!keepWhenInvalid && !buffer->hasRecord);
    }
    if (noPreviewRecord) {
        visible = false;
    } else {
        // The visible flag is not set here: a graph that takes part again is recomputed by Refresh
        // but drawn only once ShowAt has shown it.
        previewLoaded = true;
        Refresh();
    }
    return was != noPreviewRecord;
}

// The full rebuild, where RedrawLocked recomputes only when dirty and keeps header and view. The
// order matters: header and view are renewed before Recompute, and drawing uses the results. Theme
// colours are taken over even without a buffer.
void CGraph::Refresh()
{
    FollowTheme(theme());
    memDC.SetBkColor(theme().graph.background);
    textColour = theme().graph.textSelected;
    if (!buffer)
        return;
    Guard guard(buffer->lock);
    durationLabel.ResetText();
    BuildHeader();
    CreateView();
    Recompute();
    if (!visible)
        return;
    if (blankWithoutData && !buffer->hasRecord) {
        memDC.FillRect(&clientRect, &theme().graph.backgroundBrush);
        DrawSelectionFrame();
        InvalidateRect(nullptr, TRUE);
    } else {
        DrawAll();
    }
    ClearDirty();
}

void CGraph::Layout(int cx, int cy)
{
    CFont* oldFont = memDC.SelectObject(titleFont);
    TEXTMETRIC tm{};
    memDC.GetTextMetrics(&tm);
    memDC.SelectObject(oldFont);
    // Measured with the title font selected, so a font 16 high gives a title line of 20.
    titleHeight = tm.tmHeight + 4;

    int left = 0, right = cx - rightMargin, top = topMargin, bottom = cy;
    // The 3 matches the frame width in DrawSelectionFrame, so the plot stays clear of the frame.
    // For 400 x 300 without margins and a title height of 20, the title spans 3 to 23 and the plot
    // 3 to 397 by 23 to 297.
    if (drawFrame) {
        left = 3;
        right = cx - std::max(3, rightMargin);
        top = std::max(3, topMargin);
        bottom = cy - 3;
    }
    titleRect = RECT{left, top, right, top};
    if (showTitle) {
        top += titleHeight;
        titleRect.bottom = top;
    }
    plot.Layout(RECT{left, top, right, bottom}, 0, false);
    plotLeft = left;
    plotRight = right;
    plotTop = top;
    plotBottom = bottom;
    // Called after the plot area and its edges are stored, so a graph class can rely on them while
    // placing its axes.
    DrawFrame(left, right, top, bottom, titleHeight);
    if (buffer && visible)
        RedrawLocked();
}

// ------------------------------------------------- line window and links

void CGraph::NormalizeLineWindow()
{
    k7700::ViewRange& w = Window();
    const int max = CursorMax();
    const int min = CursorMin();
    w.Clamp();
    // The lower bound is applied last and wins when the range is empty: max -1 and min 0 put the
    // cursor at 0. With 0 to 799, a cursor at 900 becomes 799.
    w.cursor = std::max(std::min(w.cursor, max), min);
    OnWindowChanged();
}

void CGraph::AlignLinkedGraphs()
{
    if (!align_graphs_on() || !buffer)
        return;
    for (CGraph* linked : linkedGraphs) {
        if (!linked->buffer)
            continue;
        // Own buffer first, then the linked graph's.
        Guard own(buffer->lock);
        Guard theirs(linked->buffer->lock);
        const k7700::ViewRange& mine = Window();
        k7700::ViewRange& other = linked->Window();
        if (mine.lowest == other.lowest && mine.highest == other.highest && mine.origin == other.origin &&
            mine.step == other.step) {
            other.first = mine.first;
            other.last = mine.last;
            other.cursor = mine.cursor;
            other.band = mine.band;
        } else {
            other.AlignTo(mine);
        }
        // The linked graph shows the same kinds of cursor.
        k7700::MeasParams& params = linked->buffer->item.measParams;
        params.spectrumCursorType = Params().spectrumCursorType;
        params.timeCursorType = Params().timeCursorType;
        // The linked graph's own cursor bounds may differ, so the copied values are normalised
        // before its view and results are rebuilt from them.
        linked->NormalizeLineWindow();
        linked->CreateView();
        linked->Recompute();
        // The lock is already held, hence not RedrawLocked. The linked graph's own links are not
        // followed, so two graphs linked to each other do not align in an endless circle.
        linked->DrawIfVisible();
    }
}
