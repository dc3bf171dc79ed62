/*
 * Places, paints and hit-tests keys that are drawn into their owner's window. Layout turns the
 * percent placement into the pixel rectangle that Draw, HitTest and SetEnabled use, so it has to
 * run first. Draw also notes the window, which SetEnabled needs to repaint the key.
 */
#include "ui/widgets/layerkey.h"

#include "platform/gui/wnd.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/theme.h"

namespace
{

// Single precision, halves away from zero.
int round_percent(float percent, int size)
{
    // 12.5 percent of 300 is 37.5 and gives 38. The cast cuts toward zero, so the half is added or
    // subtracted first.
    const float pixels = percent * static_cast<float>(size) / 100.0f;
    return static_cast<int>(pixels < 0.0f ? pixels - 0.5f : pixels + 0.5f);
}

} // namespace

KeyCapColours key_cap_colours()
{
    Theme& t = theme();
    KeyCapColours c;
    c.key = t.Brush(36);         // the keyboard keys
    c.pressed = t.Brush(41);     // the selection colour of the lists
    c.alternative = t.Brush(38); // the calculator background
    c.frame = t.Brush(1);        // ink
    c.text = t.Colour(50);       // list and keyboard texts
    c.dimmed = t.Colour(24);
    return c;
}

void DrawKeyCap(CDC& dc, const RECT& rect, CBrush* fill, CBrush* frame, const CString& caption)
{
    if (fill)
        dc.FillRect(&rect, fill);
    if (frame)
        dc.FrameRect(&rect, frame);
    RECT text = rect;
    dc.DrawText(caption.str(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LayerKey::LayerKey(const CString& caption, float left, float top, float right, float bottom, Ftion* action,
                   int32_t flags)
    : caption_(caption), placement_{left, top, right, bottom}, action_(action), flags_(flags)
{
}

// Each side is rounded from the layer size on its own, so neighbours with the same percent edge
// meet at the same pixel.
void LayerKey::Layout(int cx, int cy)
{
    rect_.left = round_percent(placement_[0], cx);
    rect_.top = round_percent(placement_[1], cy);
    rect_.right = round_percent(placement_[2], cx);
    rect_.bottom = round_percent(placement_[3], cy);
}

void LayerKey::Draw(CDC& dc, bool pressed)
{
    window_ = WindowFromDC(&dc);
    const KeyCapColours colours = key_cap_colours();
    // Pressed wins over kFilled; with neither, no brush is passed and the background stays
    // visible.
    CBrush* fill = pressed ? colours.pressed : (flags_ & kFilled) ? colours.alternative : nullptr;
    CFont* oldFont = font_ ? dc.SelectObject(font_) : nullptr;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(enabled_ ? colours.text : colours.dimmed);
    DrawKeyCap(dc, rect_, fill, (flags_ & kNoFrame) ? nullptr : colours.frame, caption_);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    if (oldFont)
        dc.SelectObject(oldFont);
}

void LayerKey::SetEnabled(bool enabled)
{
    const uint8_t value = enabled ? 1 : 0;
    if (value == enabled_)
        return;
    enabled_ = value;
    if (window_)
        InvalidateRect(window_, &rect_, TRUE);
}

bool LayerKey::HitTest(POINT point) const
{
    // Right and bottom are exclusive, so a point on a shared edge hits only one of two neighbours.
    return enabled_ && point.x >= rect_.left && point.x < rect_.right && point.y >= rect_.top &&
           point.y < rect_.bottom;
}

void LayerKey::Invoke()
{
    if (action_ && enabled_)
        action_->Call();
}

bool LayerKey::IsRepeating() const
{
    return action_ && action_->repeat != 0;
}
