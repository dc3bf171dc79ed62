/*
 * Paints and drives the launcher's icon button and the small information box. An icon paints
 * itself from borrowed pointers (background, frames, caption), which have to stay valid while it
 * can be painted, and from two pictures of its own. Its mouse messages either go to the parent or,
 * after a double click, end in the click event. The box keeps its texts until Draw renders them;
 * Place derives the height from the texts and fonts, so both are set before it. Setting a line or
 * the footer drops a waiting callback, so SetAutoCallback comes after the texts.
 */
#include "ui/widgets/icon.h"

#include "platform/gui/app.h"
#include "platform/gui/msg.h"
#include "platform/gui/wintypes.h"
#include "ui/widgets/doublebufpaintdc.h"
#include "ui/widgets/gdiresources.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/picturefilelookup.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

namespace
{

// The window's rectangle in its parent's client coordinates.
RECT placement_of(const CWnd* wnd)
{
    WINDOWPLACEMENT wp;
    wnd->GetWindowPlacement(&wp);
    return wp.rcNormalPosition;
}

} // namespace

// ---- Icon -----------------------------------------------------------------

Icon::~Icon()
{
    // The window goes while the overrides and pictures still exist, because destroying it can send
    // it messages such as a loss of focus.
    if (m_hWnd)
        DestroyWindow();
}

void Icon::SetPictures(const PictureFileLookup& selected, const PictureFileLookup& plain)
{
    focused_.Load(selected.Found() ? &selected : &plain);
    plain_.Load(&plain);
}

void Icon::OnPaint()
{
    // Painting runs from back to front: background, frame, picture, caption. The background part
    // is the one at the icon's place in the parent, so the icon seems to lie on the launcher's
    // picture.
    DoubleBufPaintDC dc(this);
    const RECT client = dc.clientRect;
    if (background_ != nullptr)
        background_->DrawPart(&dc, placement_of(this));
    const bool focused = IsFocused();
    const Skin& s = skin();
    if (const Picture* frame = focused ? selectedFrame_ : unselectedFrame_)
        frame->DrawKeyed(&dc, client, s.transparentColour);
    const RECT pictureRect{s.pictureLeft, s.pictureTop, s.pictureRight, s.pictureBottom};
    (focused ? focused_ : plain_).DrawKeyed(&dc, pictureRect, s.transparentColour);

    if (caption_ == nullptr || caption_->empty() || s.captionFontHeight == 0)
        return;
    Theme& t = theme();
    CFont* oldFont = dc.SelectObject(&t.fontIconCaption);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(focused ? s.captionColourSelected : s.captionColour);
    int width = 0;
    // The room for the text depends on which side of captionX it extends to, with 10 pixels kept
    // free at the edges. For a client width of 200 and captionX 50, case 0 gives 140, case 1 gives
    // 180 and the default gives 40.
    switch (s.captionHorizontalAlignment) {
    case 0:
        width = client.right - 10 - s.captionX;
        break;
    case 1:
        width = client.right - client.left - 20;
        break;
    default:
        width = s.captionX - (client.left + 10);
        break;
    }
    // Fitting works on a copy, so the caller's caption stays whole. The caption font is already
    // selected, as the fitting measures with the DC.
    CString text(caption_->c_str());
    FitTextToWidth(&dc, text, std::max(width, 0), false);
    DrawTextAnchored(&dc, text, s.captionX, s.captionY, s.captionVerticalAlignment,
                     s.captionHorizontalAlignment);
    dc.SelectObject(oldFont);
}

void Icon::OnSetFocus(CWnd* oldFocus)
{
    CWnd::OnSetFocus(oldFocus);
    // Frame, picture and caption colour depend on the focus, so the whole icon is painted again.
    InvalidateRect(nullptr, TRUE);
}

void Icon::OnKillFocus(CWnd* newFocus)
{
    CWnd::OnKillFocus(newFocus);
    InvalidateRect(nullptr, TRUE);
}

void Icon::Forward(UINT message, UINT flags, CPoint point)
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    const RECT r = placement_of(this);
    // The point (5, 7) in an icon placed at (100, 200) reaches the parent as (105, 207).
    parent->SendMessage(message, flags, MAKELPARAM(point.x + r.left, point.y + r.top));
}

void Icon::OnLButtonDown(UINT flags, CPoint point)
{
    // A new single press ends a double click whose release ran no event.
    doubleClick_ = false;
    SetFocus();
    Forward(WM_LBUTTONDOWN, flags, point);
}

void Icon::OnLButtonDblClk(UINT, CPoint)
{
    // Only notes the double click; the event waits for the release. The parent gets no message for
    // this second press.
    doubleClick_ = true;
    SetFocus();
}

void Icon::OnLButtonUp(UINT flags, CPoint point)
{
    if (doubleClick_ && clickEvent_ != nullptr) {
        // The flag is cleared before the event runs, and no member is used after it.
        doubleClick_ = false;
        (*clickEvent_)();
        return;
    }
    Forward(WM_LBUTTONUP, flags, point);
}

void Icon::OnMouseMove(UINT flags, CPoint point)
{
    Forward(WM_MOUSEMOVE, flags, point);
}

// ---- InfoWnd --------------------------------------------------------------

InfoWnd::~InfoWnd()
{
    // Emptied before the window goes, so a late timer message finds nothing to call.
    callback_ = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

bool InfoWnd::Create(const RECT& rect)
{
    if (!CreateStyled(AfxGetMainWnd(), WS_CHILD | WS_CLIPSIBLINGS, rect, 0))
        return false;
    // A disabled child lets mouse input pass to its parent, so the box does not block what lies
    // under it.
    EnableWindow(FALSE);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
    return true;
}

void InfoWnd::CancelCallback()
{
    if (pending_ && m_hWnd)
        KillTimer(kCallbackTimer);
    // KillTimer does not take back a timer message already in the queue; OnTimer checks this flag
    // and ignores such a message.
    pending_ = false;
}

void InfoWnd::SetLine1(const CString& text)
{
    CancelCallback();
    line1_ = text;
}

void InfoWnd::SetLine2(const CString& text)
{
    CancelCallback();
    line2_ = text;
}

void InfoWnd::SetFooter(const CString& text)
{
    CancelCallback();
    footer_ = text;
}

int InfoWnd::MainHeight() const
{
    return mainFont_ != nullptr ? GetFontHeight(mainFont_) : 0;
}

int InfoWnd::SmallHeight() const
{
    return smallFont_ != nullptr ? GetFontHeight(smallFont_) : 0;
}

void InfoWnd::Place(int x, int y)
{
    // With a main font of 20 pixels and a small font of 12, the height is 60, or 72 with all four
    // texts. A missing font counts as 0.
    int h = 3 * MainHeight();
    if (!title_.IsEmpty() && !line1_.IsEmpty() && !line2_.IsEmpty() && !footer_.IsEmpty())
        h += SmallHeight();
    const RECT r = placement_of(this);
    if (r.right == x && r.bottom == y && r.bottom - r.top == h)
        return;
    const int w = r.right - r.left;
    // A box 150 wide and 60 high placed at (400, 300) gets its top-left corner at (250, 240).
    SetWindowPos(nullptr, x - w, y - h, w, h, SWP_NOZORDER);
}

void InfoWnd::Draw()
{
    if (!m_hWnd || memDC.GetSafeHdc() == nullptr)
        return;
    Theme& t = theme();
    CDC* dc = &memDC;
    CBrush* oldBrush = dc->SelectObject(t.Brush(35));
    CFont* oldFont = mainFont_ != nullptr ? dc->SelectObject(mainFont_) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    RECT r;
    GetClientRect(&r);
    dc->Rectangle(&r);
    const int lineHeight = MainHeight();
    if (!title_.IsEmpty()) {
        if (smallFont_ != nullptr)
            dc->SelectObject(smallFont_);
        CString title = title_;
        TruncateWithEllipsis(dc, title, r.right - r.left - 4);
        dc->DrawText(title.str(), &r, DT_SINGLELINE | DT_CENTER | DT_TOP | DT_NOPREFIX);
    }
    // The first row is skipped unless there is no title and both lines are set. A lone line
    // without a title thus lands in the middle of the three rows.
    if (!title_.IsEmpty() || line1_.IsEmpty() || line2_.IsEmpty())
        r.top += lineHeight;
    for (const CString* line : {&line1_, &line2_}) {
        if (line->IsEmpty())
            continue;
        // Selected anew for each line, since the title or a shrunken first line may have left
        // another font in the DC.
        if (mainFont_ != nullptr)
            dc->SelectObject(mainFont_);
        const CSize size = MeasureText(dc, *line);
        if (size.cx > r.right - r.left || size.cy > r.bottom - r.top)
            dc->SelectObject(t.normalFonts.FindFitting(dc, r.right - r.left, r.bottom - r.top, *line));
        dc->DrawText(line->str(), &r, DT_SINGLELINE | DT_CENTER | DT_TOP | DT_NOPREFIX);
        r.top += lineHeight;
    }
    if (!footer_.IsEmpty()) {
        if (smallFont_ != nullptr)
            dc->SelectObject(smallFont_);
        // The footer is centred in whatever height the rows above have left, as r.top has moved
        // down with them.
        dc->DrawText(footer_.str(), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    dc->SelectObject(oldBrush);
    if (oldFont != nullptr)
        dc->SelectObject(oldFont);
    PaintNow();
}

void InfoWnd::SetAutoCallback(int ms, std::function<void()> callback)
{
    if (ms < 1) {
        CancelCallback();
        return;
    }
    pending_ = true;
    // Setting a timer with an id in use restarts it, so a second call replaces both the delay and
    // the callback.
    SetTimer(kCallbackTimer, static_cast<UINT>(ms));
    callback_ = std::move(callback);
}

void InfoWnd::OnTimer(UINT_PTR id)
{
    if (id != kCallbackTimer) {
        CWndDoubleBuffer::OnTimer(id);
        return;
    }
    // Windows timers repeat until killed, so this makes the callback run once.
    KillTimer(kCallbackTimer);
    if (!pending_)
        return;
    pending_ = false;
    if (callback_)
        callback_();
}
