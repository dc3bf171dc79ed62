/*
 * Draws the minimum and maximum curves of a record's rows as stacked plots and lets the user pick
 * a part of it by keys or mouse. Three sample ranges are nested: Z0_ to Z1_ the whole record, L_
 * to U_ the shown part, S_ to E_ the selection. Operations change them or the value axes and
 * finish in AfterWindow, AfterX or AfterY, which check the nesting and redraw. Layer 0 holds the
 * curves, layer 1 the bracket and titles, so a moved selection leaves the curves alone. While the
 * preview is being built, a timer repeats the drawing.
 */
#include "modules/recorder/gui/layerwndrecpreviewall.h"

#include "model/buffer/recordplayer.h"
#include "model/buffer/recordpreview.h"
#include "platform/gui/wnddc.h"
#include "text/channelnames.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cstdlib>

namespace
{

const CString& no_text()
{
    static const CString text;
    return text;
}

} // namespace

LayerWndRecPreviewAll::LayerWndRecPreviewAll()
    : zoomInXKey(this, &LayerWndRecPreviewAll::ZoomInX, true),
      zoomOutXKey(this, &LayerWndRecPreviewAll::ZoomOutX, true),
      windowLeftKey(this, &LayerWndRecPreviewAll::WindowLeftKey, true),
      windowRightKey(this, &LayerWndRecPreviewAll::WindowRightKey, true),
      shrinkWindowKey(this, &LayerWndRecPreviewAll::ShrinkWindowKey, true),
      growWindowKey(this, &LayerWndRecPreviewAll::GrowWindowKey, true),
      zoomInYKey(this, &LayerWndRecPreviewAll::ZoomInY, true),
      zoomOutYKey(this, &LayerWndRecPreviewAll::ZoomOutY, true),
      moveUpYKey(this, &LayerWndRecPreviewAll::MoveUpY, true),
      moveDownYKey(this, &LayerWndRecPreviewAll::MoveDownY, true),
      panLeftKey(this, &LayerWndRecPreviewAll::PanLeft, true),
      panRightKey(this, &LayerWndRecPreviewAll::PanRight, true)
{
}

LayerWndRecPreviewAll::~LayerWndRecPreviewAll()
{
    // Done here because a virtual call from a base destructor no longer reaches this class, whose
    // DestroyWindow stops the timer and hides the key labels.
    if (m_hWnd)
        DestroyWindow();
}

int LayerWndRecPreviewAll::SoftKeyRepeat()
{
    return SoftKeyRepeatCount();
}

BOOL LayerWndRecPreviewAll::Create(k7700::RecordPlayer* record, const sys::FILETIME& start, CWnd* parent,
                                   const RECT& rect, UINT id)
{
    // State and layer count are set before CWnd::Create at the end, since creating a window sends
    // messages that may already read them.
    building_ = false;
    record_ = record;
    start_ = start;
    plots_.clear();
    names_.clear();
    colours_.clear();
    stack_.clear();
    if (record_ != nullptr) {
        record_->RebuildPreview();
        k7700::RecordPreview& list = record_->GetPreview();
        const int64_t blocks = record_->GetLastBlock() + 1;
        Z0_ = L_ = 0;
        // Ranges hold sample indices with both ends included, so 1000 samples give 0 to 999; an
        // empty record gives 0 to 0.
        Z1_ = U_ = std::max<int64_t>(0, list.GetTotalSamples() - 1);
        // The shortest window is one block: what a saved selection holds
        // at least.
        W_ = blocks > 0 ? std::max<int64_t>(1, list.GetTotalSamples() / blocks) : 1;
        // The selection starts as the middle half: Z1_ = 999 gives 249 to 748. If those 1000
        // samples are a single block, W_ is 1000, so E_ becomes 1249 and ClampRange brings the
        // selection back to 0 to 999.
        const int64_t half = Z1_ / 2, quarter = half / 2;
        S_ = quarter;
        E_ = half + quarter;
        if (S_ + W_ > E_)
            E_ = S_ + W_;
        ClampRange(S_, E_, L_, U_);
        const int count = list.GetRowCount();
        for (int i = 0; i < count; ++i) {
            auto plot = std::make_unique<SignalWindowProporcional>();
            plot->abscissa.SetRangeMode(kRangeFixed);
            plot->abscissa.SetNiceRange(false);
            plot->ordinate.SetRangeMode(kRangeFixed);
            plot->ordinate.SetScale(0, false);
            plot->ordinate.SetNiceRange(false);
            plot->ordinate.SetAnchorZero(false);
            plots_.push_back(std::move(plot));
        }
        // One entry per plot, because DrawSelection indexes both lists by plot even when DrawItem
        // has left a row unset.
        names_.resize(static_cast<size_t>(count));
        colours_.resize(static_cast<size_t>(count), RGB(255, 255, 255));
    }
    SetLayerCount(2);
    mode_ = 0;
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id);
}

BOOL LayerWndRecPreviewAll::DestroyWindow()
{
    ShowBtnLabels(false);
    // The timer is stopped while the window handle still exists, and the cleared flag lets a
    // window created later start it again.
    if (timerOn_ && m_hWnd)
        KillTimer(kBuildTimer);
    timerOn_ = false;
    return CWnd::DestroyWindow();
}

// ---- ranges -----------------------------------------------------------------------

void LayerWndRecPreviewAll::ClampRange(int64_t& start, int64_t& end, int64_t low, int64_t high)
{
    // Moves the range into the limits and keeps its length where it fits: within 0 to 100, 80 to
    // 130 becomes 50 to 100.
    if (end > high) {
        start -= end - high;
        end = high;
    }
    if (start < low) {
        end += low - start;
        start = low;
    }
    // A range longer than the limits has been pushed past the other end by now; these cuts leave
    // exactly `low` to `high`.
    end = std::min(end, high);
    start = std::max(start, low);
}

void LayerWndRecPreviewAll::CenterWindow()
{
    const int64_t half = (U_ - L_) / 2, quarter = half / 2;
    S_ = L_ + quarter;
    E_ = S_ + half;
    if (S_ + W_ > E_)
        E_ = S_ + W_;
    ClampRange(S_, E_, L_, U_);
}

void LayerWndRecPreviewAll::CheckRanges()
{
    // Both ends count, so a selection from S_ to S_ + W_ - 1 holds the minimum of W_ samples.
    if (Z0_ <= L_ && L_ <= S_ && S_ + W_ - 1 <= E_ && E_ <= U_ && U_ <= Z1_)
        return;
    // Any broken order drops the zoom: selection and shown part become the whole record, the
    // history no longer fits and the preview is computed for the full range.
    S_ = L_ = Z0_;
    E_ = U_ = Z1_;
    stack_.clear();
    if (record_ != nullptr) {
        int64_t first = L_, last = U_;
        record_->GetPreview().Compute(first, last);
    }
}

int64_t LayerWndRecPreviewAll::KeyStep(int repeat) const
{
    // One key press moves by about one pixel, at least one sample, and long repeats speed up:
    // 100000 samples on 500 pixels give 200, still 200 at repeat 14, 400 at 15 and 1000 at 30.
    int64_t pixels = 1;
    if (!plots_.empty())
        pixels = std::max<int64_t>(1, std::abs(plots_.front()->plotRect.Width()));
    return std::max<int64_t>(1, (U_ - L_) / pixels) * (std::max(0, repeat - 10) / 5 + 1);
}

// ---- window operations (mode 0) ------------------------------------------------------

void LayerWndRecPreviewAll::AfterWindow()
{
    CheckRanges();
    DrawSelection();
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

void LayerWndRecPreviewAll::WindowLeft(int repeat)
{
    if (!CanWindowLeft())
        return;
    const int64_t step = KeyStep(repeat);
    S_ -= step;
    E_ -= step;
    ClampRange(S_, E_, L_, U_);
    AfterWindow();
}

void LayerWndRecPreviewAll::WindowRight(int repeat)
{
    if (!CanWindowRight())
        return;
    const int64_t step = KeyStep(repeat);
    S_ += step;
    E_ += step;
    // Cutting E_ alone shortens the selection, unlike in WindowLeft: with U_ = 1000 and a step of
    // 50, 700 to 980 becomes 750 to 1000.
    if (E_ > U_)
        E_ = U_;
    // At the right end the window shrinks towards W instead of moving.
    if (S_ + W_ > E_)
        S_ = E_ - W_;
    ClampRange(S_, E_, L_, U_);
    AfterWindow();
}

void LayerWndRecPreviewAll::ShrinkWindow(int repeat)
{
    if (!CanShrink())
        return;
    // Shrinking and growing move the right end alone, down to S_ + W_ here and up to U_ in
    // GrowWindow.
    E_ -= KeyStep(repeat);
    if (E_ < S_ + W_)
        E_ = S_ + W_;
    AfterWindow();
}

void LayerWndRecPreviewAll::GrowWindow(int repeat)
{
    if (!CanGrow())
        return;
    E_ += KeyStep(repeat);
    if (E_ > U_)
        E_ = U_;
    AfterWindow();
}

// ---- X operations (modes 1 and 2) ----------------------------------------------------

void LayerWndRecPreviewAll::ApplyRange()
{
    if (record_ == nullptr)
        return;
    int64_t first = L_, last = U_;
    record_->GetPreview().Compute(first, last);
}

void LayerWndRecPreviewAll::AfterX()
{
    // The new range is computed before drawing takes its snapshot, and CheckRanges comes before
    // the drawing because it may compute another range. DrawAllPreviews then sets building_, which
    // blocks further zooming and panning in X until a later drawing finds the build finished.
    ApplyRange();
    CheckRanges();
    DrawAllPreviews();
    DrawSelection();
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

void LayerWndRecPreviewAll::ZoomInX()
{
    if (building_ || (L_ >= S_ && E_ >= U_))
        return;
    // The old range is kept for ZoomOutX. The selection then fills the shown part, so a further
    // zoom needs a shorter selection first.
    stack_.emplace_back(L_, U_);
    L_ = S_;
    U_ = E_;
    AfterX();
}

void LayerWndRecPreviewAll::ZoomOutX()
{
    if (building_ || (L_ <= Z0_ && U_ >= Z1_))
        return;
    std::pair<int64_t, int64_t> popped{Z0_, Z1_};
    if (!stack_.empty()) {
        popped = stack_.back();
        stack_.pop_back();
    }
    if (stack_.empty()) {
        L_ = Z0_;
        U_ = Z1_;
    } else {
        // The width of the popped range around the current centre.
        const int64_t width = popped.second - popped.first;
        // The user may have panned since, so just the width is taken over: 400 to 600 with a width
        // of 600 becomes 200 to 800. U_ follows the L_ already cut at Z0_, which keeps the width
        // at the start of the record; near its end the range gets narrower.
        L_ = std::max(Z0_, L_ + (U_ - L_) / 2 - width / 2);
        U_ = std::min(Z1_, L_ + width);
    }
    ClampRange(S_, E_, L_, U_);
    AfterX();
}

void LayerWndRecPreviewAll::PanLeft()
{
    if (building_ || L_ <= Z0_)
        return;
    // Moves by half the shown width or by what is left: 100 to 500 with Z0_ = 0 moves by 100, not
    // 200. All four ends shift alike, so the selection keeps its place on the screen.
    const int64_t d = std::min((U_ - L_) / 2, L_ - Z0_);
    L_ -= d;
    U_ -= d;
    S_ -= d;
    E_ -= d;
    AfterX();
}

void LayerWndRecPreviewAll::PanRight()
{
    if (building_ || U_ >= Z1_)
        return;
    const int64_t d = std::min((U_ - L_) / 2, Z1_ - U_);
    L_ += d;
    U_ += d;
    S_ += d;
    E_ += d;
    AfterX();
}

// ---- Y operations ------------------------------------------------------------------

bool LayerWndRecPreviewAll::CanZoomInY() const
{
    // One plot with room left enables the step, which ZoomInY then applies to all plots; the limit
    // is a window of one millionth of the full range.
    return std::any_of(plots_.begin(), plots_.end(), [](const auto& p) {
        const Axe& a = p->ordinate;
        return a.zoomable() && a.windowMax() - a.windowMin() > (a.fullMax() - a.fullMin()) * 1e-6;
    });
}

bool LayerWndRecPreviewAll::CanZoomOutY() const
{
    return std::any_of(plots_.begin(), plots_.end(), [](const auto& p) {
        const Axe& a = p->ordinate;
        return a.zoomable() && (a.windowMax() < a.fullMax() || a.windowMin() > a.fullMin());
    });
}

bool LayerWndRecPreviewAll::CanMoveDownY() const
{
    return std::any_of(plots_.begin(), plots_.end(),
                       [](const auto& p) { return p->ordinate.windowMin() > p->ordinate.fullMin(); });
}

bool LayerWndRecPreviewAll::CanMoveUpY() const
{
    return std::any_of(plots_.begin(), plots_.end(),
                       [](const auto& p) { return p->ordinate.windowMax() < p->ordinate.fullMax(); });
}

void LayerWndRecPreviewAll::AfterY()
{
    // A changed value axis needs no new Compute: the sampled minima and maxima stay, and just
    // their drawing differs.
    CheckRanges();
    DrawAllPreviews();
    DrawSelection();
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

void LayerWndRecPreviewAll::ZoomInY()
{
    if (!CanZoomInY())
        return;
    for (auto& p : plots_)
        p->ordinate.ZoomIn();
    AfterY();
}

void LayerWndRecPreviewAll::ZoomOutY()
{
    if (!CanZoomOutY())
        return;
    for (auto& p : plots_)
        p->ordinate.ZoomOut();
    AfterY();
}

void LayerWndRecPreviewAll::MoveUpY()
{
    if (!CanMoveUpY())
        return;
    for (auto& p : plots_)
        p->ordinate.MoveUp();
    AfterY();
}

void LayerWndRecPreviewAll::MoveDownY()
{
    if (!CanMoveDownY())
        return;
    for (auto& p : plots_)
        p->ordinate.MoveDown();
    AfterY();
}

// ---- keys ----------------------------------------------------------------------------

void LayerWndRecPreviewAll::OnKeyLeft(int repeat)
{
    // `repeat` matters in mode 0 alone. The mode numbers here must agree with ModeHasAction and
    // the rows in UpdateKeysOld: 0 moves and sizes the selection, 1 zooms, 2 pans.
    if (mode_ == 0)
        WindowLeft(repeat);
    else if (mode_ == 1)
        ZoomInX();
    else
        PanLeft();
}

void LayerWndRecPreviewAll::OnKeyRight(int repeat)
{
    if (mode_ == 0)
        WindowRight(repeat);
    else if (mode_ == 1)
        ZoomOutX();
    else
        PanRight();
}

void LayerWndRecPreviewAll::OnKeyUp(int repeat)
{
    if (mode_ == 0)
        ShrinkWindow(repeat);
    else if (mode_ == 1)
        ZoomOutY();
    else
        MoveUpY();
}

void LayerWndRecPreviewAll::OnKeyDown(int repeat)
{
    if (mode_ == 0)
        GrowWindow(repeat);
    else if (mode_ == 1)
        ZoomInY();
    else
        MoveDownY();
}

bool LayerWndRecPreviewAll::ModeHasAction(int mode) const
{
    switch (mode) {
    case 0:
        return CanWindowLeft() || CanWindowRight() || CanShrink() || CanGrow();
    case 1:
        return CanZoomInX() || CanZoomOutX() || CanZoomInY() || CanZoomOutY();
    case 2:
        return CanPanLeft() || CanPanRight() || CanMoveUpY() || CanMoveDownY();
    default:
        return true;
    }
}

void LayerWndRecPreviewAll::NextMode()
{
    // The search comes back to mode_ at the latest, so it ends even when no mode has an action;
    // from mode 1 the candidates are 2, 0 and then 1.
    int candidate = (mode_ + 1) % 3;
    while (!ModeHasAction(candidate) && candidate != mode_)
        candidate = (candidate + 1) % 3;
    mode_ = candidate;
}

bool LayerWndRecPreviewAll::GetSelection(int64_t* first, int64_t* last) const
{
    if (record_ == nullptr) {
        *first = *last = 0;
        return true;
    }
    const k7700::RecordPreview& list = record_->GetPreview();
    *first = list.BlockOfSample(S_);
    *last = list.BlockOfSample(E_);
    return true;
}

void LayerWndRecPreviewAll::UpdateKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    ShowBtnLabels(true);
    legend.SetKeyEnabled(0, 0, 0);
    // The legend keeps pointers to the texts; they are set anew at every
    // key update, so that a change of language shows on the keys.
    static CString arrowMode, saveAs;
    arrowMode = CString(lang::Buttons::ArrowSwitch());
    saveAs = CString(lang::Buttons::SaveSelectionAs());
    legend.SetKeyTextRef(1, &arrowMode, 0);
    legend.SetKeyEnabled(1, 1, 0);
    legend.SetKeyTextRef(3, &saveAs, 0);
    legend.SetKeyEnabled(3, IsSubSelection() ? 1 : 0, 0);
    // One row per mode, with the flags in the order of OnKeyLeft, OnKeyRight, OnKeyUp and
    // OnKeyDown; in mode 1 Up zooms out, so CanZoomOutY stands before CanZoomInY.
    struct Row {
        bool left, right;
        const std::wstring& a;
        bool up, down;
        const std::wstring& b;
        int upPicture, downPicture;
    };
    const Row rows[3] = {
        {CanWindowLeft(), CanWindowRight(), lang::Graph::Cursor(), CanShrink(), CanGrow(),
         lang::Graph::Length(), sharedkey::kLeft, sharedkey::kRight},
        {CanZoomInX(), CanZoomOutX(), lang::Graph::ZoomX(), CanZoomOutY(), CanZoomInY(), lang::Graph::ZoomY(),
         sharedkey::kUp, sharedkey::kDown},
        {CanPanLeft(), CanPanRight(), lang::Graph::MoveX(), CanMoveUpY(), CanMoveDownY(),
         lang::Graph::MoveY(), sharedkey::kUp, sharedkey::kDown},
    };
    const Row& r = rows[std::clamp(mode_, 0, 2)];
    legend.SetKeyText(KeyLegend::kLeftKey, SharedKeyPicture(sharedkey::kLeft), no_text(), r.left ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kRightKey, SharedKeyPicture(sharedkey::kRight), no_text(), r.right ? 1 : 0,
                      0);
    legend.SetKeyText(KeyLegend::kUpKey, SharedKeyPicture(r.upPicture), no_text(), r.up ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kDownKey, SharedKeyPicture(r.downPicture), no_text(), r.down ? 1 : 0, 0);
    ShowBtnLabelA(r.left || r.right ? r.a.c_str() : L"");
    ShowBtnLabelB(r.up || r.down ? r.b.c_str() : L"");
}

// ---- drawing -------------------------------------------------------------------------

void LayerWndRecPreviewAll::Refresh()
{
    // The curves come first: DrawItem fills names_ and colours_, which DrawSelection writes as the
    // plot titles.
    DrawAllPreviews();
    DrawSelection();
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

void LayerWndRecPreviewAll::Layout()
{
    titleRect_ = clientRect;
    titleRect_.left += 5;
    titleRect_.right -= 5;
    layerDC.SelectObject(&theme().fontTextBold);
    titleRect_.bottom = titleRect_.top + layerDC.GetTextExtent(std::wstring(L"Ag")).cy;
    if (!plots_.empty()) {
        const int count = static_cast<int>(plots_.size());
        // Plots share the height below the title equally: a bottom of 425 less 20 for the title
        // and 5 leaves 400, so four plots get 100 each, the second from 120 to 219. A window too
        // low gives 0, not a negative height.
        const int h = std::max(0, (clientRect.bottom - titleRect_.bottom - 5) / count);
        for (int i = 0; i < count; ++i) {
            RECT r{clientRect.left + 5, titleRect_.bottom + i * h, clientRect.right - 5,
                   titleRect_.bottom + i * h + h - 1};
            plots_[static_cast<size_t>(i)]->LayoutWithAxes(r, 1, false);
        }
    }
    DrawAllPreviews();
    DrawSelection();
}

void LayerWndRecPreviewAll::DrawItem(int i, int32_t n)
{
    const k7700::RecordPreviewTrace* item = record_->GetPreview().GetRow(i);
    if (item == nullptr)
        return;
    GraphColours& g = theme().graph;
    SignalWindowProporcional& plot = *plots_[static_cast<size_t>(i)];
    CPen* pen = &g.general.pen;
    CString name;
    if (item->kind == k7700::RecordPreviewTrace::KIND_TACHO) {
        colours_[static_cast<size_t>(i)] = g.general.colour;
        name.Format(L"%s ", lang::Common::Speed().c_str());
    } else {
        const ColourPair& pair = g.signal[std::clamp(item->channel, 0, 3)];
        colours_[static_cast<size_t>(i)] = pair.colour;
        pen = const_cast<CPen*>(&pair.pen);
        const int32_t board = static_cast<int32_t>(record_->GetHeader().sourceGroup);
        name = item->kind == k7700::RecordPreviewTrace::KIND_DC ? ModulDcChannelName(item->channel, board)
                                                                : ModulChannelName(item->channel, board);
        name += L" ";
    }
    // `n` is the number of columns ready in the snapshot. A row with fewer values, or n = 0, gets
    // its name but no range or curve, which also keeps the searches below off empty ranges.
    if (n >= 1 && item->shownMin.size() >= static_cast<size_t>(n) &&
        item->shownMax.size() >= static_cast<size_t>(n)) {
        const int64_t columns = record_->GetPreview().GetColumns();
        // The axis spans all columns, not the `n` ready ones, so an unfinished curve grows from
        // the left and is not stretched.
        plot.abscissa.SetFixedRange(0.0, static_cast<double>(std::max<int64_t>(1, columns - 1)));
        const double low = *std::min_element(item->shownMin.begin(), item->shownMin.begin() + n);
        const double high = *std::max_element(item->shownMax.begin(), item->shownMax.begin() + n);
        // A new range only when the data's range changed, so that a zoomed
        // or moved value axis stays where the user put it.
        if (plot.ordinate.fixedMin() != low || plot.ordinate.fixedMax() != high)
            plot.ordinate.SetFixedRange(low, high);
        // The range in the units the record is played back in, with the
        // unit.
        double factor = 1.0, offset = 0.0;
        std::wstring unit;
        // A tacho row in the speed unit the user chose.
        record_->SetSpeedUnit(SpeedUnitFactor(), SpeedUnitLabel());
        // The speed unit is set before the scale is asked for, so that it can take effect. A raw
        // window of 2 to 6 with offset 1 and factor 10 reads (30; 70).
        record_->GetRowScale(i, factor, offset, unit);
        CString range;
        range.Format(
            L"(%s; %s)%s", GraphNumberText((plot.ordinate.windowMin() + offset) * factor).GetString(),
            GraphNumberText((plot.ordinate.windowMax() + offset) * factor).GetString(), unit.c_str());
        name += range;
        // A zoomed value axis puts parts of the curve outside the plot; the clip hides them and
        // must be cleared before the next row is drawn.
        plot.ClipToPlot(layerDC);
        plot.DrawMinMaxBand(layerDC, pen, item->shownMin.data(), item->shownMax.data(), 0, n - 1);
        if (const uint8_t* marks = record_->GetPreviewMarks())
            plot.DrawPulseMarks(layerDC, &g.tachoPen, marks, 0, n - 1);
        plot.ClearClip(layerDC);
    }
    names_[static_cast<size_t>(i)] = name;
}

void LayerWndRecPreviewAll::SetBuildTimer(bool on)
{
    if (on && !timerOn_ && m_hWnd) {
        SetTimer(kBuildTimer, kBuildTimerMs);
        timerOn_ = true;
    } else if (!on && timerOn_) {
        if (m_hWnd)
            KillTimer(kBuildTimer);
        timerOn_ = false;
    }
}

void LayerWndRecPreviewAll::DrawAllPreviews()
{
    if (record_ == nullptr || plots_.empty() || width <= 0 || height <= 0)
        return;
    BeginLayer(0);
    GraphColours& g = theme().graph;
    layerDC.FillRect(&clientRect, &g.backgroundBrush);
    k7700::RecordPreview& list = record_->GetPreview();
    // building_ is read before the snapshot: if the build ends between the two calls, the timer
    // stays on and a later tick draws the full data. The other order could keep a partial picture
    // and stop the timer.
    building_ = list.IsRunning();
    const int32_t n = list.TakeSnapshot();
    for (int i = 0; i < static_cast<int>(plots_.size()); ++i)
        DrawItem(i, n);
    if (!building_ && !list.GetErrorText().empty()) {
        CString message;
        message.Format(L"No Preview - %s", list.GetErrorText().c_str());
        layerDC.SetTextColor(g.cursor);
        layerDC.SetBkMode(TRANSPARENT);
        RECT r = clientRect;
        layerDC.DrawText(message.str(), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
    layerDC.FrameRgn(&region, &g.graphNotSelectedBrush, 3, 3);
    EndLayer();
    SetBuildTimer(building_);
}

void LayerWndRecPreviewAll::DrawSelection()
{
    if (record_ == nullptr || plots_.empty() || width <= 0 || height <= 0)
        return;
    BeginLayer(1);
    GraphColours& g = theme().graph;
    const k7700::RecordPreview& list = record_->GetPreview();
    int64_t t0 = 0, t1 = 0, dt = 0;
    list.TimesOfRange(S_, E_, t0, t1, dt);
    // A FILETIME counts steps of 100 ns, so `t0` must do so too: 10000000 is one second after the
    // start.
    const sys::FILETIME at = sys::u64_to_filetime(sys::filetime_to_u64(start_) + static_cast<uint64_t>(t0));
    cursorText_.Format(L"%s: %s (%s)", lang::Graph::Cursor().c_str(), DurationHmsMsText(&t0).GetString(),
                       FileTimeToText(&at).GetString());
    lengthText_.Format(L"%s: %s", lang::Graph::Length().c_str(), DurationHmsMsText(&dt).GetString());
    layerDC.SelectObject(&theme().fontTextBold);
    layerDC.SetTextColor(g.textSelected);
    layerDC.SetBkMode(TRANSPARENT);
    RECT title = titleRect_;
    layerDC.DrawText(cursorText_.str(), &title, DT_SINGLELINE | DT_NOPREFIX);
    title = titleRect_;
    layerDC.DrawText(lengthText_.str(), &title, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);

    // The window as a bracket over all plots.
    const SignalWindowProporcional& first = *plots_.front();
    const SignalWindowProporcional& last = *plots_.back();
    int x1 = 0, x2 = 0;
    first.X(static_cast<double>(list.ColumnOfSample(S_)), x1);
    first.X(static_cast<double>(list.ColumnOfSample(E_)), x2);
    layerDC.SelectObject(&g.cursorPen);
    layerDC.MoveTo(x1, last.plotRect.bottom);
    layerDC.LineTo(x1, first.plotRect.top);
    layerDC.LineTo(x2, first.plotRect.top);
    // LineTo leaves out its end point; the extra 1 makes the right leg reach the bottom row where
    // the left one starts.
    layerDC.LineTo(x2, last.plotRect.bottom + 1);

    for (size_t i = 0; i < plots_.size(); ++i) {
        layerDC.SelectObject(&theme().fontTextBold);
        layerDC.SetTextColor(colours_[i]);
        layerDC.SetBkColor(g.background);
        layerDC.SetBkMode(OPAQUE);
        plots_[i]->DrawTitle(layerDC, names_[i], CString());
        const k7700::RecordPreviewTrace* item = list.GetRow(static_cast<int32_t>(i));
        const std::wstring note = item != nullptr ? item->GetFlagsText() : std::wstring();
        if (!note.empty()) {
            layerDC.SelectObject(&theme().fontText);
            plots_[i]->DrawCornerText(layerDC, CString(note.c_str()), g.textError, true);
        }
    }
    EndLayer();
}

// ---- mouse and timer -----------------------------------------------------------------

int64_t LayerWndRecPreviewAll::HitTest(CPoint point) const
{
    // Gives the sample under the pointer: in a plot from 50 to 550 showing 1000 to 2000, x = 300
    // gives 1500. Points outside the plot areas give -1, which no sample has.
    for (const auto& p : plots_) {
        const CRect& r = p->plotRect;
        if (point.x < r.left || point.x > r.right || point.y < r.top || point.y > r.bottom)
            continue;
        if (r.right <= r.left)
            return L_;
        const int64_t position =
            L_ + static_cast<int64_t>(static_cast<double>(point.x - r.left) * static_cast<double>(U_ - L_) /
                                      static_cast<double>(r.right - r.left));
        return std::clamp(position, L_, U_);
    }
    return -1;
}

void LayerWndRecPreviewAll::OnLButtonDown(UINT flags, CPoint point)
{
    // Fixes for the whole drag which end follows the pointer: the nearer one, and E_ at equal
    // distance. With 200 to 600, a press at 300 takes the start and one at 400 the end. The added
    // MK_LBUTTON makes the press itself move it.
    const int64_t position = HitTest(point);
    dragStart_ = std::llabs(position - S_) < std::llabs(position - E_);
    OnMouseMove(flags | MK_LBUTTON, point);
}

void LayerWndRecPreviewAll::OnMouseMove(UINT flags, CPoint point)
{
    if ((flags & MK_LBUTTON) == 0)
        return;
    const int64_t position = HitTest(point);
    if (position < 0)
        return;
    if (dragStart_) {
        // E_ is shifted before S_ is overwritten, since the shift is measured from the old S_: 200
        // to 600 dragged to 300 becomes 300 to 700, cut at U_.
        E_ += position - S_;
        S_ = position;
        E_ = std::min(E_, U_);
    } else {
        // The end stops at W_ samples counted from S_; if that lies past U_, ClampRange moves the
        // selection left.
        E_ = std::max(position, S_ + W_ - 1);
    }
    ClampRange(S_, E_, L_, U_);
    AfterWindow();
}

void LayerWndRecPreviewAll::OnTimer(UINT_PTR id)
{
    if (id != kBuildTimer) {
        LayerWnd::OnTimer(id);
        return;
    }
    // DrawAllPreviews reads the build state anew and stops the timer once the build has ended.
    DrawAllPreviews();
    DrawSelection();
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}
