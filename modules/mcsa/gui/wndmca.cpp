/*
 * Shows one motor-current buffer as a result graph at the bottom and a spectrum above it. Two
 * spectrum graphs share the upper place: one for the rotor view, the other for both the
 * eccentricity and the power-quality view. Switching a view sets view_, lets ApplyView write the
 * scale, markers and range for it, and then swaps or redraws the upper graph. Buffer fields are
 * read and written under the lock of the buffer they belong to, and upper_ stays null when the
 * buffer is not a motor-current one.
 */
#include "modules/mcsa/gui/wndmca.h"

#include "graphs/gui/graphmca.h"
#include "graphs/gui/graphspectrum.h"
#include "model/buffer/databuffer_kinds.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/wndutils.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

constexpr int32_t kDecibelScale = 2;
// The decibel spans of the spectra: 100 dB, and 140 dB for the eccentricity
// view, whose rotor-bar sidebands lie far below the supply line.
constexpr double kWideSpan = 100.0;
constexpr double kDeepSpan = 140.0;

// Gives null for a null buffer as well as for one of another kind, so callers need a single test.
k7700::DataBufferMca* motor_of(k7700::DataBuffer* buffer)
{
    return dynamic_cast<k7700::DataBufferMca*>(buffer);
}

// The amplitude scale of a spectrum's item: decibels over `span` dB below
// the top. The options and the display parameters the graph reads are kept
// alike.
void set_decibel_display(k7700::DataBuffer* spectrum, double span)
{
    if (spectrum == nullptr)
        return;
    std::lock_guard<sys::CriticalSection> guard(spectrum->GetLock());
    k7700::MeasItem& item = spectrum->item;
    item.options.enum45 = static_cast<uint32_t>(kDecibelScale);
    item.options.real54 = span;
    item.measParams.scaleKind = kDecibelScale;
    item.measParams.decibelSpan = span;
}

} // namespace

// The buffer is borrowed, not owned: it has to outlive the window, and the page destroys the
// window before replacing it.
WndMca::WndMca(k7700::DataBuffer* buffer)
    : buffer_(buffer), graph_(std::make_unique<CGraphMca>()),
      spectrumView_(std::make_unique<CGraphSpectrum>()), valueView_(std::make_unique<CGraphSpectrum>())
{
}

WndMca::~WndMca()
{
    if (m_hWnd)
        DestroyWindow();
}

bool WndMca::CreateOver(CWnd* parent, const RECT& rect)
{
    // The display flags are set before the graphs are created, so their first drawing already
    // follows them.
    graph_->showNumber = false;
    graph_->drawFrame = false;
    graph_->showTitle = false;
    for (CGraphSpectrum* spectrum : {spectrumView_.get(), valueView_.get()}) {
        spectrum->showSpeed = false;
        spectrum->showCursor = false;
        spectrum->showNumber = false;
        // Clicks act in the spectrum, and its header counts no single
        // average.
        spectrum->simpleMode = true;
    }
    if (!Create(parent, rect, 1))
        return false;
    if (buffer_ != nullptr)
        graph_->Create(this, buffer_);
    // Another kind of buffer has no spectra to show; upper_ then stays null and Layout gives the
    // result graph the whole area.
    if (k7700::DataBufferMca* motor = motor_of(buffer_)) {
        set_decibel_display(motor->GetMainSpectrum(), kWideSpan);
        set_decibel_display(motor->GetPhaseSpectrum(0), kWideSpan);
        valueView_->Create(this, motor->GetPhaseSpectrum(0));
        spectrumView_->Create(this, motor->GetMainSpectrum());
        upper_ = spectrumView_.get();
    }
    EnableWindow(FALSE);
    // Layout does nothing until graph_ has a window, so the first placement is made here. It
    // places just the upper graph in use; the other gets its place when SwitchUpperGraph shows it.
    Layout(rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

void WndMca::Layout(int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || !graph_->m_hWnd)
        return;
    if (upper_ == nullptr) {
        graph_->ShowAt(RECT{0, 0, cx, cy}, 1);
        return;
    }
    // The result graph gets its minimum height and the spectrum the rest: with a height of 600 and
    // a minimum of 200 the spectrum takes 0 to 400. In a window lower than the minimum the
    // spectrum is left with no height.
    const int a = std::min(graph_->MinimumHeight(), cy);
    graph_->ShowAt(RECT{0, cy - a, cx, cy}, 1);
    upper_->ShowAt(RECT{0, 0, cx, cy - a}, 0);
}

void WndMca::Draw(CDC* dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillRect(&r, &theme().graph.backgroundBrush);
}

void WndMca::Refresh()
{
    if (buffer_ != nullptr) {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        // Remembered so that Update can tell a first result from one already drawn.
        shownRecord_ = buffer_->hasRecord != 0;
    }
    if (graph_->m_hWnd)
        graph_->Refresh();
    ApplyView();
    for (CGraphSpectrum* spectrum : {spectrumView_.get(), valueView_.get()})
        if (spectrum->m_hWnd)
            spectrum->Refresh();
    Invalidate();
}

void WndMca::Update()
{
    if (!graph_->m_hWnd || buffer_ == nullptr)
        return;
    bool dirty = false;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        // The first result counts as a change even when its flag was
        // taken before this tick.
        dirty = buffer_->changed != 0 || (buffer_->hasRecord != 0) != shownRecord_;
        shownRecord_ = buffer_->hasRecord != 0;
    }
    // Drawn after the lock is released, on the copied answer, so the buffer is not held during the
    // redraw.
    if (dirty)
        graph_->Refresh();
    // A spectrum redraws when its buffer took a new reading.
    for (CGraphSpectrum* spectrum : {spectrumView_.get(), valueView_.get()}) {
        if (!spectrum->m_hWnd || spectrum->buffer == nullptr)
            continue;
        bool changed = false;
        {
            std::lock_guard<sys::CriticalSection> guard(spectrum->buffer->GetLock());
            changed = spectrum->buffer->changed != 0;
        }
        if (changed)
            spectrum->RedrawIfVisible(true, false);
    }
}

// ---- views ---------------------------------------------------------------------------

void WndMca::SetXRange(CGraph* graph, double from, double to)
{
    // Written as a negated comparison so that NaN limits are refused too. An empty range, such as
    // 0 to 0, leaves the visible range as it was.
    if (graph == nullptr || graph->buffer == nullptr || !(to > from))
        return;
    std::lock_guard<sys::CriticalSection> guard(graph->buffer->GetLock());
    graph->SetVisibleRange(from, to);
}

void WndMca::ShowPhaseMarkers(bool rotorBars, bool harmonics)
{
    k7700::DataBuffer* phase = valueView_->buffer;
    if (phase == nullptr)
        return;
    // Both flags are written on every call because two views share this buffer; a marker set left
    // over from the other view would stay visible.
    std::lock_guard<sys::CriticalSection> guard(phase->GetLock());
    phase->analysisMapA[1].shown = rotorBars;
    phase->analysisMapA[2].shown = harmonics;
}

void WndMca::ApplyView()
{
    k7700::DataBufferMca* motor = motor_of(buffer_);
    if (motor == nullptr || upper_ == nullptr)
        return;
    k7700::DataBufferMca::DisplayRanges ranges;
    {
        // The ranges are copied so that the motor buffer's lock is free again before the locks of
        // the spectra are taken below.
        std::lock_guard<sys::CriticalSection> guard(motor->GetLock());
        ranges = motor->ranges;
    }
    switch (view_) {
    case View::Rotor:
        // No scale is set here: the rotor spectrum has a graph of its own and keeps the 100 dB
        // from CreateOver.
        SetXRange(spectrumView_.get(), ranges.range1[0], ranges.range1[1]);
        break;
    case View::Eccentricity:
        // The value graph also serves the power-quality view, so each of the two cases sets span,
        // markers and range anew. Leaving one out would carry over the other view's setting.
        set_decibel_display(valueView_->buffer, kDeepSpan);
        ShowPhaseMarkers(true, false);
        SetXRange(valueView_.get(), ranges.range3[0], ranges.range3[1]);
        break;
    case View::PowerQuality:
        set_decibel_display(valueView_->buffer, kWideSpan);
        ShowPhaseMarkers(false, true);
        SetXRange(valueView_.get(), 0.0, ranges.harmonicsUpper);
        break;
    }
}

void WndMca::SwitchUpperGraph(CGraphSpectrum* wanted)
{
    // Going between eccentricity and power quality keeps the same graph, so a redraw is enough to
    // show what ApplyView has changed.
    if (upper_ == nullptr || wanted == upper_) {
        if (upper_ != nullptr && upper_->m_hWnd)
            upper_->Refresh();
        return;
    }
    // The place is read from the outgoing graph before it is hidden, and the incoming one takes it
    // over without a new layout.
    const CRect place = GetNormalWindowRect(upper_);
    upper_->Hide(0);
    upper_ = wanted;
    upper_->ShowAt(RECT{place.left, place.top, place.right, place.bottom}, 0);
    upper_->Refresh();
}

void WndMca::ShowSpectrumView()
{
    // ApplyView reads view_, so it is set first. The range is in place before the graph is shown.
    view_ = View::Rotor;
    ApplyView();
    SwitchUpperGraph(spectrumView_.get());
}

void WndMca::ShowValue1View()
{
    view_ = View::Eccentricity;
    ApplyView();
    SwitchUpperGraph(valueView_.get());
}

void WndMca::ShowValue2View()
{
    view_ = View::PowerQuality;
    ApplyView();
    SwitchUpperGraph(valueView_.get());
}

bool WndMca::IsSpectrumViewShown() const
{
    return upper_ != nullptr && upper_ == spectrumView_.get();
}

bool WndMca::IsValue1ViewShown() const
{
    // The graph alone does not tell the two value views apart, so view_ has to match as well.
    return upper_ != nullptr && upper_ == valueView_.get() && view_ == View::Eccentricity;
}

bool WndMca::IsValue2ViewShown() const
{
    return upper_ != nullptr && upper_ == valueView_.get() && view_ == View::PowerQuality;
}

bool WndMca::HasResultOption() const
{
    if (buffer_ == nullptr)
        return false;
    std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
    return buffer_->item.options.flag4;
}

bool WndMca::HasRotorBars() const
{
    k7700::DataBufferMca* motor = motor_of(buffer_);
    if (motor == nullptr)
        return false;
    std::lock_guard<sys::CriticalSection> guard(motor->GetLock());
    // Read from the buffer's own parameters, so the answer fits the measurement shown even if the
    // page's settings have changed since.
    return motor->item.typeParam.params.mcsa.mcsaCount2 != 0;
}

// ---- cursor --------------------------------------------------------------------------

void WndMca::ToggleCursor()
{
    // Both spectra get the same state, so the cursor stays on or off across a change of view and
    // CursorShown can ask just one of them.
    const bool shown = !CursorShown();
    spectrumView_->showCursor = shown;
    valueView_->showCursor = shown;
    if (graph_->m_hWnd)
        graph_->Refresh();
    for (CGraphSpectrum* spectrum : {spectrumView_.get(), valueView_.get()})
        if (spectrum->m_hWnd)
            spectrum->Refresh();
}

bool WndMca::CursorShown() const
{
    return spectrumView_->showCursor;
}

void WndMca::MoveCursor(int step)
{
    if (upper_ == nullptr || !upper_->showCursor || step == 0)
        return;
    // The sign picks the direction and the graph gets a positive count: a step of -1 becomes one
    // step to the left.
    if (step < 0)
        upper_->MoveCursorLeftChecked(-step);
    else
        upper_->MoveCursorRightChecked(step);
}

bool WndMca::CanMoveCursorLeft() const
{
    return upper_ != nullptr && upper_->showCursor && upper_->CanMoveCursorLeft();
}

bool WndMca::CanMoveCursorRight() const
{
    return upper_ != nullptr && upper_->showCursor && upper_->CanMoveCursorRight();
}

WndMca::Shown WndMca::ShownResult() const
{
    Shown shown;
    auto* mca = dynamic_cast<k7700::DataBufferMca*>(buffer_);
    if (mca == nullptr)
        return shown;
    // The lock is held while the record is decoded and copied, so all values come from one result.
    // Without a record the default Shown is returned, and valid is set only after the copy.
    std::lock_guard<sys::CriticalSection> guard(mca->GetLock());
    if (mca->hasRecord == 0)
        return shown;
    const McaReading reading = ReadMcaResult(mca->result.data());
    shown.levels = reading.levels;
    shown.currents = reading.currents;
    shown.phasors = reading.phasors;
    shown.lineFrequency = reading.lineFrequency;
    shown.synchronousSpeed = reading.synchronousSpeed;
    shown.rotorSpeed = reading.rotorSpeed;
    shown.valid = true;
    return shown;
}
