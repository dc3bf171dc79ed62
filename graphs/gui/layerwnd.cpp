/*
 * Draws a window through a stack of off-screen bitmaps and, built on that, shows the preview of a
 * recording with a movable cursor. A layer above the first begins as a copy of the one below, and
 * painting copies the last one to the screen, so a change in a lower layer has to be followed by
 * redrawing those above. The preview keeps trace, title and frame in layer 0 and the cursor with
 * its times in layer 1, which is why DrawPreview is followed by DrawCursor. A timer repeats both
 * while the preview is being built.
 */
#include "graphs/gui/layerwnd.h"

#include <algorithm>
#include <cfloat>

#include "device/links/audioplayer.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/recordpreview.h"
#include "platform/gui/app.h"
#include "platform/gui/wnddc.h"
#include "text/channelnames.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

// ---------------------------------------------------------------------------
// LayerWnd

LayerWnd::~LayerWnd()
{
    // Relies on EndLayer having put the context's own bitmap back, since a bitmap must not be
    // deleted while it is selected in a context.
    FreeLayers();
    sourceDC.DeleteDC();
    layerDC.DeleteDC();
    region.DeleteObject();
}

void LayerWnd::FreeLayers()
{
    for (auto& layer : layers)
        layer->DeleteObject();
    layers.clear();
}

// Creates empty bitmap objects; OnSize gives pixels to the layers that exist at that moment, so
// the count has to be set before the window is sized.
void LayerWnd::SetLayerCount(int n)
{
    FreeLayers();
    for (int i = 0; i < n; ++i)
        layers.push_back(std::make_unique<CBitmap>());
}

// Opens a layer for drawing on layerDC until EndLayer. The pairs do not nest: a second call while
// a layer is open does nothing, and the next EndLayer closes the outer layer.
void LayerWnd::BeginLayer(int i)
{
    if (i < 0 || i >= LayerCount() || inLayer_)
        return;
    inLayer_ = true;
    savedPen_ = layerDC.GetCurrentPen();
    savedFont_ = layerDC.GetCurrentFont();
    savedBrush_ = layerDC.GetCurrentBrush();
    savedBitmap_ = layerDC.SelectObject(layers[static_cast<size_t>(i)].get());
    // Layer 0 keeps its old content, which lets SetMode redraw just the frame.
    if (i > 0) {
        CBitmap* before = sourceDC.SelectObject(layers[static_cast<size_t>(i) - 1].get());
        layerDC.BitBlt(0, 0, width, height, &sourceDC, 0, 0, SRCCOPY);
        sourceDC.SelectObject(before);
    }
}

// Text colour, background colour and background mode are not restored, so drawing code sets them
// itself.
void LayerWnd::EndLayer()
{
    if (!inLayer_)
        return;
    inLayer_ = false;
    // A clip left by the drawing would also cut off the copy made by the next BeginLayer.
    layerDC.SelectClipRgn(nullptr);
    if (savedPen_)
        layerDC.SelectObject(savedPen_);
    if (savedFont_)
        layerDC.SelectObject(savedFont_);
    if (savedBrush_)
        layerDC.SelectObject(savedBrush_);
    if (savedBitmap_)
        layerDC.SelectObject(savedBitmap_);
}

int LayerWnd::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CWnd::OnCreate(cs);
    CClientDC windowDC(this);
    sourceDC.CreateCompatibleDC(&windowDC);
    layerDC.CreateCompatibleDC(&windowDC);
    return result;
}

void LayerWnd::OnDestroy()
{
    region.DeleteObject();
    CWnd::OnDestroy();
}

void LayerWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A size of nothing keeps the old layers.
    if (cx <= 0 || cy <= 0)
        return;
    width = cx;
    height = cy;
    clientRect = RECT{0, 0, cx, cy};
    {
        CClientDC windowDC(this);
        for (auto& layer : layers) {
            layer->DeleteObject();
            // Made compatible with the window, not with layerDC: a new memory context holds a
            // monochrome bitmap, and bitmaps made to match it would be monochrome too.
            layer->CreateCompatibleBitmap(&windowDC, cx, cy);
        }
    }
    region.DeleteObject();
    region.CreateRectRgn(0, 0, cx, cy);
    // Comes last, since it draws into the new bitmaps, whose content is undefined until then.
    Layout();
}

void LayerWnd::OnPaint()
{
    // Constructed even when there is nothing to copy, because it validates the window; otherwise
    // paint messages would keep coming.
    CPaintDC dc(this);
    if (layers.empty() || width <= 0 || height <= 0)
        return;
    CBitmap* before = sourceDC.SelectObject(layers.back().get());
    dc.BitBlt(0, 0, width, height, &sourceDC, 0, 0, SRCCOPY);
    sourceDC.SelectObject(before);
}

// ---------------------------------------------------------------------------
// LayerWndRecPreview

namespace
{

constexpr UINT_PTR kBuildTimer = 1;
constexpr UINT kBuildTimerMs = 500;
constexpr int kTextMargin = 5;
constexpr int kFrameWidth = 3;
constexpr int kVolumeMax = 100;
constexpr int kVolumeMin = -50;

int volume()
{
    return AudioVolume::Instance().GetVolume();
}

// A key step of the position within [lower, upper]: one step is the range
// over the plot's width (at least 1), growing with every fifth repeat after
// the tenth.
int64_t step_position(int64_t position, int32_t lower, int32_t upper, int plotWidth, int repeat, int sign)
{
    position = std::clamp<int64_t>(position, lower, upper);
    // A range of 0 to 1000 on a plot 200 pixels wide gives a unit of 5. Up to repeat 14 the step
    // is 5, at 15 it is 10, and at 20 it is 5 x (10 / 5 + 1) = 15.
    const int64_t unit = std::max<int64_t>(1, (static_cast<int64_t>(upper) - lower) / std::max(1, plotWidth));
    const int64_t step = unit * (std::max(0, repeat - 10) / 5 + 1);
    return std::clamp<int64_t>(position + sign * step, lower, upper);
}

CString lang_text(const std::wstring& text)
{
    return CString(text.c_str());
}

// The height of a text line in the font.
int font_height(CDC& dc, CFont* font)
{
    CFont* before = dc.SelectObject(font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(before);
    return tm.tmHeight;
}

} // namespace

// Measures with the screen's context, so it needs no window of its own. The metric counts text
// lines: 5 lines of a 16-pixel font give 80.
int RecordPreviewHeight()
{
    CClientDC screen(nullptr);
    return layout_metrics().recPreviewHeight * font_height(screen, &theme().fontGraph);
}

LayerWndRecPreview::LayerWndRecPreview()
    : stepBackKey(this, &LayerWndRecPreview::KeyStepBack, true),
      stepForwardKey(this, &LayerWndRecPreview::KeyStepForward, true),
      prevItemKey(this, &LayerWndRecPreview::PrevItem, true),
      nextItemKey(this, &LayerWndRecPreview::NextItem, true),
      volumeUpKey(this, &LayerWndRecPreview::VolumeUp, true),
      volumeDownKey(this, &LayerWndRecPreview::VolumeDown, true)
{
}

// Has to be done here: once the base destructor runs, a virtual call no longer reaches this
// class's DestroyWindow, which stops the timer and hides the key labels.
LayerWndRecPreview::~LayerWndRecPreview()
{
    if (m_hWnd)
        DestroyWindow();
}

// Sets up record, axes and layers before the window exists, because creation itself can send the
// messages that lead to Layout. The record may be null; it is not owned and has to outlive its use
// here.
BOOL LayerWndRecPreview::Create(k7700::RecordPlayer* record_, const std::wstring& name, CWnd* parent,
                                const RECT& rect, UINT id)
{
    record = record_;
    recordName = name;
    if (record != nullptr) {
        record->RebuildPreview();
        lowerBound = 0;
        // A last block below 0 becomes 0, so that the bounds stay ordered for step_position; a
        // very large one is cut at the 32-bit maximum.
        upperBound = static_cast<int32_t>(std::clamp<int64_t>(record->GetLastBlock(), 0, INT32_MAX));
    }
    plot.abscissa.SetRangeMode(kRangeFixed);
    plot.abscissa.SetNiceRange(false);
    plot.ordinate.SetRangeMode(kRangeFixed);
    plot.ordinate.SetScale(0, false);
    plot.ordinate.SetNiceRange(false);
    plot.ordinate.SetAnchorZero(false);
    SetLayerCount(2);
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id);
}

BOOL LayerWndRecPreview::DestroyWindow()
{
    ShowBtnLabels(false);
    if (timerOn_ && m_hWnd)
        KillTimer(kBuildTimer);
    timerOn_ = false;
    return CWnd::DestroyWindow();
}

// ---- keys

bool LayerWndRecPreview::IsRecordOpen() const
{
    return record != nullptr && record->GetLastBlock() >= 0;
}

// Despite its name this goes towards the start of the record, or raises the volume if none is
// open. That matches CanLeft and the left key's picture; PrevRecord is the counterpart for the
// right key.
void LayerWndRecPreview::NextRecord(int repeat)
{
    if (IsRecordOpen())
        StepBack(repeat);
    else
        VolumeUp();
}

void LayerWndRecPreview::PrevRecord(int repeat)
{
    if (IsRecordOpen())
        StepForward(repeat);
    else
        VolumeDown();
}

void LayerWndRecPreview::KeyStepBack()
{
    StepBack(SoftKeyRepeatCount());
}

void LayerWndRecPreview::KeyStepForward()
{
    StepForward(SoftKeyRepeatCount());
}

void LayerWndRecPreview::StepBack(int repeat)
{
    if (!CanStepBack())
        return;
    MoveTo(step_position(record->GetPosition(), lowerBound, upperBound, plot.plotRect.Width(), repeat, -1));
}

void LayerWndRecPreview::StepForward(int repeat)
{
    if (!CanStepForward())
        return;
    MoveTo(step_position(record->GetPosition(), lowerBound, upperBound, plot.plotRect.Width(), repeat, +1));
}

// Expects a record; both step methods check that first. Layer 1 alone is redrawn, as the trace
// beneath does not change.
void LayerWndRecPreview::MoveTo(int64_t position)
{
    record->SetPosition(position);
    DrawCursor();
    Repaint();
}

void LayerWndRecPreview::PrevItem()
{
    if (!HasCurrent())
        return;
    record->PrevRow();
    DrawPreview();
    DrawCursor();
    Repaint();
}

void LayerWndRecPreview::NextItem()
{
    if (!HasNext())
        return;
    record->NextRow();
    DrawPreview();
    DrawCursor();
    Repaint();
}

void LayerWndRecPreview::VolumeUp()
{
    AudioVolume::Instance().SetVolume(volume() + 1);
}

void LayerWndRecPreview::VolumeDown()
{
    AudioVolume::Instance().SetVolume(volume() - 1);
}

bool LayerWndRecPreview::CanStepBack() const
{
    return IsRecordOpen() && record->GetPosition() > 0;
}

bool LayerWndRecPreview::CanStepForward() const
{
    return IsRecordOpen() && record->GetPosition() < record->GetLastBlock();
}

bool LayerWndRecPreview::CanLeft() const
{
    return IsRecordOpen() ? record->GetPosition() > 0 : CanVolumeUp();
}

bool LayerWndRecPreview::CanRight() const
{
    return IsRecordOpen() ? record->GetPosition() < record->GetLastBlock() : CanVolumeDown();
}

bool LayerWndRecPreview::HasCurrent() const
{
    return record != nullptr && record->GetRow() > 0;
}

bool LayerWndRecPreview::HasNext() const
{
    return record != nullptr && record->GetRow() + 1 < record->GetPreview().GetRowCount();
}

bool LayerWndRecPreview::CanVolumeUp()
{
    return volume() < kVolumeMax;
}

bool LayerWndRecPreview::CanVolumeDown()
{
    return volume() > kVolumeMin;
}

// ---- modes and redraws

void LayerWndRecPreview::SetMode(bool active_, bool highlighted_)
{
    if (active_ == active && highlighted_ == highlighted)
        return;
    active = active_;
    highlighted = highlighted_;
    if (active && highlighted)
        UpdateKeys();
    // The new frame covers the old one exactly, so the trace need not be redrawn; DrawCursor then
    // carries the frame into layer 1.
    BeginLayer(0);
    DrawFrame();
    EndLayer();
    DrawCursor();
    Repaint();
}

void LayerWndRecPreview::Update()
{
    if (active)
        UpdateKeys();
    DrawCursor();
    Repaint();
}

void LayerWndRecPreview::Refresh()
{
    if (active)
        UpdateKeys();
    DrawPreview();
    DrawCursor();
    Repaint();
}

void LayerWndRecPreview::Repaint()
{
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

void LayerWndRecPreview::UpdateKeys()
{
    KeyLegend& legend = NormalKeyLegend();
    ShowBtnLabels(true);
    // The legend receives the address of this text, so it is static and outlives the call.
    static const CString kNoText;
    const bool up = HasCurrent(), down = HasNext();
    legend.SetKeyIcon(KeyLegend::kUpKey, SharedKeyPicture(sharedkey::kUp), 0);
    legend.SetKeyTextRef(KeyLegend::kUpKey, &kNoText, 0);
    legend.SetKeyEnabled(KeyLegend::kUpKey, up, 0);
    legend.SetKeyIcon(KeyLegend::kDownKey, SharedKeyPicture(sharedkey::kDown), 0);
    legend.SetKeyTextRef(KeyLegend::kDownKey, &kNoText, 0);
    legend.SetKeyEnabled(KeyLegend::kDownKey, down, 0);
    ShowBtnLabelB(up || down ? lang::Graph::SelectChannel().c_str() : L"");
    const bool open = IsRecordOpen();
    // With a record the horizontal arrows move the cursor; without one they
    // set the volume (up on the left key, down on the right).
    legend.SetKeyIcon(KeyLegend::kLeftKey, SharedKeyPicture(open ? sharedkey::kLeft : sharedkey::kUp), 0);
    legend.SetKeyTextRef(KeyLegend::kLeftKey, &kNoText, 0);
    legend.SetKeyEnabled(KeyLegend::kLeftKey, CanLeft(), 0);
    legend.SetKeyIcon(KeyLegend::kRightKey, SharedKeyPicture(open ? sharedkey::kRight : sharedkey::kDown), 0);
    legend.SetKeyTextRef(KeyLegend::kRightKey, &kNoText, 0);
    legend.SetKeyEnabled(KeyLegend::kRightKey, CanRight(), 0);
    if (open)
        ShowBtnLabelA(CanLeft() || CanRight() ? lang::Graph::Cursor().c_str() : L"");
    else
        ShowVolumeLabel();
}

void LayerWndRecPreview::ShowVolumeLabel()
{
    CString lower;
    // The volume runs from -50 to 100 and is shown shifted by 50, as 0 to 150. When the output is
    // clipped, the overload text takes the number's place.
    if (AudioVolume::Instance().IsClipped())
        lower = lang_text(lang::Error::Overload());
    else
        lower.Format(L"%d", volume() + 50);
    ShowBtnLabelPairA(lang::Stethoscope::Volume().c_str(), lower.GetString());
}

// ---- drawing

void LayerWndRecPreview::Layout()
{
    // A client area of 200 x 80 gives a text area from 5 to 195 and 5 to 75; with a 16-pixel font
    // the plot area starts at 21, below the title line.
    textRect = RECT{clientRect.left + kTextMargin, clientRect.top + kTextMargin,
                    clientRect.right - kTextMargin, clientRect.bottom - kTextMargin};
    RECT plotArea = textRect;
    plotArea.top += font_height(layerDC, &theme().fontGraph);
    plot.LayoutWithAxes(plotArea, 0, false);
    DrawPreview();
    DrawCursor();
}

// Draws on layerDC, so a layer must be open; the callers open layer 0.
void LayerWndRecPreview::DrawFrame()
{
    GraphColours& g = theme().graph;
    layerDC.FrameRgn(&region, active && highlighted ? &g.graphSelectedBrush : &g.graphNotSelectedBrush,
                     kFrameWidth, kFrameWidth);
}

void LayerWndRecPreview::DrawPreview()
{
    if (record == nullptr || width <= 0 || height <= 0)
        return;
    BeginLayer(0);
    GraphColours& g = theme().graph;
    layerDC.FillRect(&clientRect, &g.backgroundBrush);
    k7700::RecordPreview& list = record->GetPreview();
    // Read before the snapshot. If the build ends between the two lines, building is still true
    // and the timer brings one more redraw; the other way round the last columns could stay
    // undrawn.
    const bool building = list.IsRunning();
    const int32_t n = list.TakeSnapshot();
    const k7700::RecordPreviewTrace* item = record->GetCurrentRowItem();
    titleText_.Empty();
    noteText_.Empty();
    messageText_.Empty();
    if (item != nullptr) {
        CPen* pen = &g.general.pen;
        CString channel;
        if (item->kind == k7700::RecordPreviewTrace::KIND_TACHO) {
            channel = lang_text(lang::Common::Speed());
        } else {
            pen = &g.signal[std::clamp(item->channel, 0, 3)].pen;
            const int32_t board = static_cast<int32_t>(record->GetHeader().sourceGroup);
            channel = item->kind == k7700::RecordPreviewTrace::KIND_DC
                          ? ModulDcChannelName(item->channel, board)
                          : ModulChannelName(item->channel, board);
        }
        titleText_.Format(L"%s - %s ", recordName.c_str(), channel.GetString());
        // If the row holds fewer columns than the snapshot reports, its trace and range are left
        // out instead of reading past its end.
        if (n >= 1 && item->shownMin.size() >= static_cast<size_t>(n) &&
            item->shownMax.size() >= static_cast<size_t>(n)) {
            const int64_t columns = list.GetColumns();
            // The trace covers columns 0 to n - 1, so an n below the column count fills just the
            // left part. The floor of 1 keeps a single column from giving an empty range.
            plot.abscissa.SetFixedRange(0.0, static_cast<double>(std::max<int64_t>(1, columns - 1)));
            const double low = *std::min_element(item->shownMin.begin(), item->shownMin.begin() + n);
            const double high = *std::max_element(item->shownMax.begin(), item->shownMax.begin() + n);
            plot.ordinate.SetFixedRange(low, high);
            double factor = 1.0, offset = 0.0;
            std::wstring unit;
            // A tacho row in the speed unit the user chose.
            record->SetSpeedUnit(SpeedUnitFactor(), SpeedUnitLabel());
            record->GetRowScale(factor, offset, unit);
            // The range in the units the record is played back in.
            CString range;
            // The offset is added before scaling: a bound of 3 with offset 2 and factor 10 reads
            // as 50.
            range.Format(
                L"(%s; %s)%s", GraphNumberText((plot.ordinate.windowMin() + offset) * factor).GetString(),
                GraphNumberText((plot.ordinate.windowMax() + offset) * factor).GetString(), unit.c_str());
            titleText_ += range;
            plot.ClipToPlot(layerDC);
            plot.DrawMinMaxBand(layerDC, pen, item->shownMin.data(), item->shownMax.data(), 0, n - 1);
            plot.ClearClip(layerDC);
        }
        layerDC.SelectObject(&theme().fontGraph);
        layerDC.SetBkMode(OPAQUE);
        layerDC.SetBkColor(g.background);
        layerDC.SetTextColor(g.cursor);
        RECT r = textRect;
        layerDC.DrawText(titleText_.str(), &r, DT_SINGLELINE | DT_NOPREFIX);
        noteText_ = CString(item->GetFlagsText().c_str());
        if (!noteText_.IsEmpty()) {
            RECT noteRect = textRect;
            noteRect.left += layerDC.GetTextExtent(titleText_.str()).cx;
            layerDC.SetTextColor(g.textError);
            layerDC.DrawText((L"    " + noteText_.str()), &noteRect, DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    if (!building && !list.GetErrorText().empty()) {
        messageText_.Format(L"No Preview - %s", list.GetErrorText().c_str());
        layerDC.SelectObject(&theme().fontGraph);
        layerDC.SetBkMode(OPAQUE);
        layerDC.SetBkColor(g.background);
        layerDC.SetTextColor(g.cursor);
        plot.DrawPlotTextCentred(layerDC, messageText_);
    }
    DrawFrame();
    EndLayer();
    // timerOn_ keeps redraws during the build from setting the timer again, which would restart
    // its interval. The first redraw that finds the build over stops it.
    if (building && !timerOn_ && m_hWnd) {
        SetTimer(kBuildTimer, kBuildTimerMs);
        timerOn_ = true;
    } else if (!building && timerOn_) {
        KillTimer(kBuildTimer);
        timerOn_ = false;
    }
}

void LayerWndRecPreview::DrawCursor()
{
    if (record == nullptr || width <= 0 || height <= 0)
        return;
    // Starts from a fresh copy of layer 0, which removes the old bar and times.
    BeginLayer(1);
    GraphColours& g = theme().graph;
    k7700::RecordPreview& list = record->GetPreview();
    // A play that ran to the record's end leaves the position at the
    // start (the next play begins there); until then the bar stands at the
    // end the play reached.
    const int64_t length = static_cast<int64_t>(record->GetLength());
    const uint64_t blockTime = k7700::RecordPlayer::BlockDuration(record->GetHeader());
    // The block time is tested because the next line divides by it. With a length of 10000 and
    // blocks of 100 the bar stands at 10000 / 100 - 1 = 99, the last block.
    const bool atEnd = record->GetDataEnd() == k7700::RecordPlayer::DataEnd::Whole && blockTime > 0;
    const int64_t block = atEnd ? length / static_cast<int64_t>(blockTime) - 1 : record->GetPosition();
    if (list.GetColumns() > 0) {
        plot.ClipToPlot(layerDC);
        plot.DrawCursorLine(layerDC, &g.cursorPen, static_cast<double>(list.ColumnOfBlock(block)));
        plot.ClearClip(layerDC);
    }
    const int64_t at = atEnd ? length : static_cast<int64_t>(record->GetPositionTime());
    positionText_.Format(L"%s / %s", DurationHmsText(&at).GetString(), DurationHmsText(&length).GetString());
    layerDC.SelectObject(&theme().fontGraph);
    layerDC.SetBkMode(OPAQUE);
    layerDC.SetBkColor(g.background);
    layerDC.SetTextColor(g.cursor);
    RECT r = textRect;
    layerDC.DrawText(positionText_.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
    EndLayer();
}

// ---- mouse and timer

int64_t LayerWndRecPreview::HitTest(CPoint point)
{
    // Gives -1 outside the plot, without a record or without columns; the plot's edges count as
    // inside.
    const CRect& p = plot.plotRect;
    if (record == nullptr || point.x < p.left || point.x > p.right || point.y < p.top || point.y > p.bottom)
        return -1;
    const int64_t columns = record->GetPreview().GetColumns();
    if (columns <= 0)
        return -1;
    // The column whose pixel lies nearest to the point.
    int64_t lo = 0, hi = columns - 1;
    // Finds the first column at or right of the point, or the last column if there is none; pixels
    // must rise with the column number.
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        if (plot.abscissa.ValueToPixel(static_cast<double>(mid)) < point.x)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The left neighbour wins if it is strictly nearer. With columns at pixels 10, 20 and 30, a
    // point at 14 first finds 20 and then moves to 10, since 4 < 6; at 15 it stays with 20.
    if (lo > 0 && point.x - plot.abscissa.ValueToPixel(static_cast<double>(lo - 1)) <
                      plot.abscissa.ValueToPixel(static_cast<double>(lo)) - point.x)
        --lo;
    return lo;
}

void LayerWndRecPreview::OnLButtonDown(UINT, CPoint point)
{
    // A click on an inactive preview leaves the cursor alone and just posts a message to the main
    // window.
    if (!active) {
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_SET_KEY_CONTEXT, 1, 0);
        return;
    }
    const int64_t column = HitTest(point);
    if (column < 0 || record == nullptr)
        return;
    record->SetPosition(record->GetPreview().BlockOfColumn(column));
    DrawCursor();
    Repaint();
    // The arrow keys are enabled according to the position, which has just changed.
    RequestKeyRefresh();
}

void LayerWndRecPreview::OnMouseMove(UINT flags, CPoint point)
{
    // Dragging is handled as a series of presses; a point outside the plot leaves the cursor where
    // it was.
    if (active && (flags & MK_LBUTTON) != 0)
        OnLButtonDown(flags, point);
}

void LayerWndRecPreview::OnTimer(UINT_PTR id)
{
    if (id != kBuildTimer) {
        CWnd::OnTimer(id);
        return;
    }
    // Picks up what has been built since the last tick; DrawPreview itself stops the timer when
    // the build is over.
    DrawPreview();
    DrawCursor();
    Repaint();
}
