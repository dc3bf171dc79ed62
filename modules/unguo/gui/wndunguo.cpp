/*
 * Shows a greasing measurement as value text, oiler picture, caption and spectrum. CreateOver has
 * to come first, because it creates the child windows that the layout and the refreshes work on.
 * Refresh redraws everything and puts the display in the static state; Update, called while
 * measuring, leaves that state and draws only when the measurement reports a new record. Both go
 * through UpdateState, which turns the measurement's state into caption, picture and blink timer.
 * The timer advances step_, which the picture and the caption's full stops share.
 */
#include "modules/unguo/gui/wndunguo.h"

#include "graphs/gui/valuedisplay.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <mutex>

namespace
{

// The 20-point value font.
constexpr int kValueFont = 2;

} // namespace

WndUnguo::WndUnguo(UnguoMeasurement* measurement) : measurement_(measurement) {}

WndUnguo::~WndUnguo()
{
    // Destroyed here, while the members that the window draws from still exist.
    if (m_hWnd)
        DestroyWindow();
}

bool WndUnguo::CreateOver(CWnd* parent, const RECT& rect)
{
    if (measurement_ && measurement_->level) {
        std::lock_guard<sys::CriticalSection> guard(measurement_->level->GetLock());
        // The unit and, for a type that has one, its detection: "g RMS".
        const k7700::DataCellTypeParam& type = measurement_->level->GetItem().typeParam;
        const k7700::DetectTypes* detect = type.GetDetectType();
        // Copied because the text function takes a pointer to int32_t; a null pointer there stands
        // for a type without detection.
        const int32_t detectType = detect != nullptr ? *detect : 0;
        unitText_ =
            UnitWithDetectTypeText(type.GetUnit(), detect != nullptr ? &detectType : nullptr, nullptr);
    }
    Theme& t = theme();
    // The low two bits pick one of four signal colours, so channel 5 gets the colour of channel 1.
    const int colour = measurement_ ? measurement_->channel & 3 : 0;
    value_.framed = true;
    value_.textColour = t.graph.signal[colour].colour;
    value_.font = &t.valueFonts[kValueFont].font;
    value_.drawFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    captionDisplay_.framed = true;
    captionDisplay_.textColour = t.graph.cursor;
    captionDisplay_.font = &t.valueFonts[kValueFont].font;
    captionDisplay_.drawFlags = DT_VCENTER | DT_SINGLELINE;
    oil_.LoadPictures();
    // The spectrum: no cursor, no graph number in its title, clicks act in
    // it (and a single average is not counted in its title).
    spectrum_.showCursor = false;
    spectrum_.showNumber = false;
    spectrum_.simpleMode = true;
    // The greasing measurement detects no speed: no field for one.
    spectrum_.showSpeed = false;
    if (!Create(parent, rect, 1))
        return false;
    // The parts start empty; Layout below places them, as it needs their line heights.
    const RECT none{0, 0, 0, 0};
    value_.Create(this, none, 2);
    oil_.Create(this, none, 3);
    captionDisplay_.Create(this, none, 4);
    if (measurement_ && measurement_->spectrum)
        spectrum_.Create(this, measurement_->spectrum.get());
    Layout(rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

void WndUnguo::Layout(int cx, int cy)
{
    // Without the value window there is no line height to work from.
    if (cx <= 0 || cy <= 0 || !value_.m_hWnd)
        return;
    const int h1 = value_.GetHeightForLines(1);
    value_.MoveWindow(1, 1, cx - 2, h1, FALSE);
    oil_.MoveWindow(1, h1 + 3, cx - 2, 2 * h1, FALSE);
    // With line heights of 40 the value spans 1 to 41, the oiler 43 to 123, the caption 125 to
    // 165, and the spectrum starts at 167: two pixels between neighbours.
    const int h2 = captionDisplay_.GetHeightForLines(1);
    captionDisplay_.MoveWindow(1, 3 * h1 + 5, cx - 2, h2, FALSE);
    if (spectrum_.m_hWnd)
        spectrum_.ShowAt(RECT{1, h2 + 3 * h1 + 7, cx - 1, cy - 1}, 0);
    Refresh();
}

void WndUnguo::Draw(CDC* dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillRect(&r, &theme().graph.backgroundBrush);
}

CString WndUnguo::ValueText() const
{
    CString text;
    if (!measurement_ || !measurement_->levelValid) {
        text.Format(L"- %s", unitText_.GetString());
        return text;
    }
    // Adding a half before the cut rounds to the nearest per cent: 66.6 is shown as 67.
    const int percent = static_cast<int>(measurement_->Ratio() + 0.5);
    text.Format(L"%s %s / %d%% %s %s %s", GraphNumberFullText(measurement_->currentLevel).GetString(),
                unitText_.GetString(), percent, lang::Unguo::Of().c_str(),
                GraphNumberFullText(measurement_->initialLevel).GetString(), unitText_.GetString());
    return text;
}

void WndUnguo::Refresh()
{
    // Must precede UpdateState, which passes the flag on to State.
    static_ = true;
    // A newRecord flag raised here stays up, so the next Update still draws that record and leaves
    // the static state.
    if (measurement_)
        measurement_->Update();
    UpdateState();
    const CString text = ValueText();
    RECT box{0, 0, 0, 0};
    if (value_.m_hWnd)
        value_.GetClientRect(&box);
    int index = kValueFont;
    // Twelve pixels are kept free in each direction; the box is empty without a window, and max
    // then stops the size from going negative.
    if (CFont* fitted = FitFont(text, std::max(0, static_cast<int>(box.right) - 12),
                                std::max(0, static_cast<int>(box.bottom) - 12), index))
        value_.font = fitted;
    value_.SetText(text);
    oil_.SetLevel(measurement_ ? measurement_->Ratio() : 0.0);
    oil_.Redraw();
    captionDisplay_.SetText(caption_);
    if (spectrum_.m_hWnd)
        spectrum_.Refresh();
    Invalidate();
}

void WndUnguo::Update()
{
    static_ = false;
    if (!measurement_)
        return;
    measurement_->Update();
    if (!measurement_->newRecord)
        return;
    UpdateState();
    value_.SetTextIfChanged(ValueText());
    oil_.SetLevel(measurement_->Ratio());
    oil_.DrawMeter();
    if (spectrum_.m_hWnd)
        spectrum_.RedrawIfVisible(true, false);
    // Lowered last, after every part has been drawn from the record.
    measurement_->newRecord = false;
}

void WndUnguo::SetBlink(UINT ms)
{
    // Stopping first means that a period of 0 simply ends the blinking.
    if (m_hWnd)
        KillTimer(kBlinkTimer);
    blinkMs_ = ms;
    if (ms > 0 && m_hWnd)
        SetTimer(kBlinkTimer, ms, nullptr);
}

void WndUnguo::UpdateState()
{
    if (!measurement_)
        return;
    // Set before the early return, because the level can cross the limit without a change of
    // state: from an initial 2 g, both 0.3 g and 0.2 g are Greased.
    oil_.SetAllGreen(measurement_->currentLevel < UnguoMeasurement::kGreasedLevel);
    const UnguoState state = measurement_->State(!static_);
    // An unchanged state must not restart the timer, or records arriving faster than the blink
    // period would hold the animation still.
    if (state == state_)
        return;
    state_ = state;
    switch (state) {
    case UnguoState::None:
        caption_.Empty();
        oil_.ShowNone();
        SetBlink(0);
        step_ = 0;
        break;
    // Caption and picture are kept; the blinking ends and the full stops go.
    case UnguoState::Static:
        SetBlink(0);
        step_ = 0;
        break;
    case UnguoState::Greased:
        caption_ = CString(lang::Unguo::Greased());
        oil_.ShowGreen();
        SetBlink(0);
        step_ = 0;
        break;
    // The step is kept between the two greasing states, so the animation runs on when the speed
    // changes.
    case UnguoState::Grease:
        caption_ = CString(lang::Unguo::Grease());
        oil_.ShowYellow();
        SetBlink(kSlowBlinkMs);
        break;
    case UnguoState::GreaseFast:
        caption_ = CString(lang::Unguo::Grease());
        oil_.ShowRed();
        SetBlink(kFastBlinkMs);
        break;
    }
    ShowCaption();
    oil_.DrawPicture(static_cast<size_t>(step_));
}

void WndUnguo::Blink()
{
    // Runs 0 to 4 and back to 0, where the caption has no full stops again.
    step_ = (step_ + 1) % kSteps;
    oil_.DrawPicture(static_cast<size_t>(step_));
    ShowCaption();
}

void WndUnguo::ShowCaption()
{
    CString text = caption_;
    for (int i = 0; i < step_; ++i)
        text += L'.';
    captionDisplay_.SetTextIfChanged(text);
}

void WndUnguo::OnTimer(UINT_PTR id)
{
    if (id == kBlinkTimer) {
        Blink();
        return;
    }
    CWndDoubleBuffer::OnTimer(id);
}
