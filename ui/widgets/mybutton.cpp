/*
 * Turns touches on an on-screen key into key messages for the focused window, and paints that key
 * from its entry, a laid-out text and shared background pictures. Assign takes the entry and calls
 * SetText where needed, which stores the rectangle that OnPaint draws into. A press takes the
 * mouse capture and starts a timer; the release or the timers end it. The shared pictures must be
 * rendered before buttons are created, since Create looks them up once.
 */
#include "ui/widgets/mybutton.h"

#include "device/instrument/instrumentglobals.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/memorypicture.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <memory>

CMyButton::~CMyButton()
{
    DestroyWindow();
}

BOOL CMyButton::Create(CWnd* parent, int where, const RECT* rect, UINT id)
{
    entry.enabled = 1;
    placement = where;
    textRect = *rect;
    // The placement values 0 to 2 are also the indexes of the three empty key backgrounds, so the
    // two lists must keep the same order. A null result leaves the button with the flat brush in
    // OnPaint.
    if (where >= Left && where <= Bottom)
        normalBackground = disabledBackground = SharedKeyPicture(where);
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, *rect, parent, id) ? 1 : 0;
}

void CMyButton::Assign(const SoftKeyEntry& e)
{
    if (e.enabled != entry.enabled && m_hWnd)
        EnableWindow(e.enabled ? TRUE : FALSE);
    // The last entry's text reference may point into a page that has gone
    // since: compare with the copy of what was shown, never through it.
    if (e.DisplayText() != shownText_ || e.font != textFont)
        SetText(&e.DisplayText(), e.font);
    shownText_ = e.DisplayText();
    // Stored last, because the enabled state above is compared with the previous entry.
    entry = e;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CMyButton::SetText(const CString* given, CFont* font)
{
    text = given ? *given : CString();
    textFont = font;
    // Without a window the rectangle stays empty, so a useful layout needs the button to be
    // created first.
    RECT r{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&r);
    const bool legend = !IsPanelLayout();
    if (legend) {
        // The text keeps 6 pixels off the key face's border on every side,
        // and the side indent more on the page side.
        const int indent = 6 + theme().sideIndent;
        switch (placement) {
        case Left:
            r.top += 6;
            r.bottom -= 6;
            r.left += 6;
            r.right -= indent;
            break;
        case Right:
            r.top += 6;
            r.bottom -= 6;
            r.left += indent;
            r.right -= 6;
            break;
        default:
            // Low in the key, under the mark a key face may carry at its
            // top, but the descenders of the lowest line ("p", "g") kept
            // off the face's bottom border and the window's edge.
            r.left += 6;
            r.right -= 6;
            r.bottom -= 4;
            break;
        }
    }
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    CSize size = FitTextToWidth(textFont, text, width, false);
    // The second attempt starts again from the given string, so nothing the first fit did to it
    // carries over. Its size is not tested again; the clipping at the end keeps an oversized text
    // inside the area.
    if (size.cx > width || size.cy > height) {
        text = given ? *given : CString();
        textFont = &theme().fontKeySmall;
        size = FitTextToWidth(textFont, text, width, false);
    }
    int left, top;
    if (legend && placement == Bottom) {
        left = r.left + width / 2 - size.cx / 2;
        top = r.bottom - size.cy;
    } else {
        left = (r.left + r.right) / 2 - size.cx / 2;
        top = (r.top + r.bottom) / 2 - size.cy / 2;
    }
    // Example for a Left key of 100 x 60 with a side indent of 4: the area is 6 to 90 by 6 to 54,
    // and a text of 40 x 20 lands at (28, 20) to (68, 40). In a Bottom key of that size it lands
    // at (30, 36) to (70, 56).
    textRect = RECT{std::max<LONG>(left, r.left), std::max<LONG>(top, r.top),
                    std::min<LONG>(r.right, left + size.cx), std::min<LONG>(r.bottom, top + size.cy)};
}

void CMyButton::OnPaint()
{
    CPaintDC dc(this);
    RECT k;
    GetClientRect(&k);
    const bool enabled = IsWindowEnabled();
    MemoryPicture* face = nullptr;
    // An enabled key prefers the picture of its entry, then the normal background. A disabled key
    // ignores the entry's picture and, further down, gets no text either.
    if (enabled)
        face = entry.picture ? entry.picture : normalBackground ? normalBackground : disabledBackground;
    else
        face = disabledBackground;
    if (face && !face->IsEmpty())
        face->Draw(&dc, &k);
    else
        dc.FillRect(&k, theme().Brush(18));
    if (!enabled || text.IsEmpty())
        return;
    CFont* old = textFont ? dc.SelectObject(textFont) : nullptr;
    if (IsPanelLayout()) {
        dc.SetTextColor(theme().Colour(19));
    } else {
        // The setting holds the colour as the settings store reads it: red
        // in the low byte.
        dc.SetTextColor(static_cast<COLORREF>(GlobalSettings().buttonTextColor));
    }
    dc.SetBkMode(TRANSPARENT);
    // DrawText gets a copy, since textRect is needed again for the caption and for later paints.
    RECT tr = textRect;
    dc.DrawText(text.GetString(), -1, &tr, DT_CENTER | DT_VCENTER);
    if (!entry.caption.IsEmpty()) {
        if (entry.captionFont) {
            // `old` must hold the font the DC came with: the first SelectObject that replaced one
            // supplies it, be it the text's or the caption's.
            CFont* before = dc.SelectObject(entry.captionFont);
            if (!old)
                old = before;
        }
        dc.SetTextAlign(TA_BASELINE | TA_CENTER);
        // The baseline lies halfway between the text's bottom and the button's: 40 and 60 give 50.
        dc.TextOut((textRect.left + textRect.right) / 2, (textRect.bottom + k.bottom) / 2,
                   std::wstring(entry.caption.GetString()));
    }
    if (old)
        dc.SelectObject(old);
}

void CMyButton::PostToFocus(UINT message, LPARAM lParam)
{
    // Posted rather than sent, so the button's handler finishes before the focused window reacts.
    // With no focus window the key message is dropped.
    if (CWnd* focus = CWnd::GetFocus())
        focus->PostMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), lParam);
}

bool CMyButton::Held() const
{
    // Both conditions count: the capture shows that the press belongs to this button, the high bit
    // of the key state that the mouse button is down right now.
    return CWnd::GetCapture() == this && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

void CMyButton::Press()
{
    // With the capture held, the release arrives here even when the finger has slid off the
    // button.
    SetCapture();
    SetTimer(kHoldTimer, kHoldMs);
    PostToFocus(WM_KEYDOWN, 0);
}

void CMyButton::OnLButtonDown(UINT, CPoint)
{
    Press();
}

void CMyButton::OnLButtonDblClk(UINT, CPoint)
{
    // Windows reports the second of two quick presses as a double click instead of a button-down,
    // so it has to press the key as well.
    Press();
}

void CMyButton::OnLButtonUp(UINT, CPoint)
{
    PostToFocus(WM_KEYUP, 0);
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
}

void CMyButton::OnTimer(UINT_PTR id)
{
    // The hold timer runs once and decides how the press goes on. A repeating key that is still
    // held switches to the repeat timer, so key-downs come at 0, about 530, 560 and 590 ms. In the
    // other case the key-up is posted at 500 ms, even if the finger is still down.
    if (id == kHoldTimer) {
        KillTimer(kHoldTimer);
        if (entry.repeat && Held()) {
            SetTimer(kRepeatTimer, kRepeatMs);
        } else {
            PostToFocus(WM_KEYUP, 0);
            if (CWnd::GetCapture() == this)
                ReleaseCapture();
        }
    } else if (id == kRepeatTimer) {
        if (Held()) {
            PostToFocus(WM_KEYDOWN, kRepeatFlag);
        } else {
            KillTimer(kRepeatTimer);
            PostToFocus(WM_KEYUP, 0);
            if (CWnd::GetCapture() == this)
                ReleaseCapture();
        }
    }
}

void CMyButton::OnCaptureChanged(CWnd*)
{
    // Releasing the capture also leads here, so the paths that end a press need not stop both
    // timers themselves.
    KillTimer(kHoldTimer);
    KillTimer(kRepeatTimer);
}

namespace
{

// The pictures live as long as the program: buttons, key tables and legends
// keep pointers to them past one main window, so a new window renders into
// the same objects instead of replacing them.
struct SharedPictures {
    std::array<MemoryPicture, sharedkey::kCount> pictures;
    bool made = false;
};

SharedPictures& shared_pictures()
{
    static SharedPictures shared;
    return shared;
}

} // namespace

MemoryPicture* SharedKeyPicture(int index)
{
    SharedPictures& shared = shared_pictures();
    if (!shared.made || index < 0 || index >= sharedkey::kCount)
        return nullptr;
    return &shared.pictures[static_cast<size_t>(index)];
}

void FreeSharedKeyPictures()
{
    SharedPictures& shared = shared_pictures();
    // The picture objects stay in place and merely become empty, so buttons that still point to
    // them paint the flat background.
    for (MemoryPicture& picture : shared.pictures)
        picture.Clear();
    shared.made = false;
}

void CreateSharedKeyPictures()
{
    FreeSharedKeyPictures();
    enum Slot { LeftColumn, RightColumn, BottomRow };
    struct Row {
        const wchar_t* name;
        Slot slot;
        int mirror;
    };
    // The row number is the sharedkey index, so the order must match those constants: row 9, "up"
    // mirrored, is kUpMirrored.
    static constexpr Row kRows[sharedkey::kCount] = {
        {L"empty-l", LeftColumn, 0},      {L"empty-r", RightColumn, 0}, {L"empty-b", BottomRow, 0},
        {L"up", RightColumn, 0},          {L"down", RightColumn, 0},    {L"left", RightColumn, 0},
        {L"right", RightColumn, 0},       {L"start", RightColumn, 0},   {L"stop", LeftColumn, 0},
        {L"up", RightColumn, 1},          {L"down", RightColumn, 1},    {L"stop", RightColumn, 1},
        {L"empty-sel-l", RightColumn, 1}, {L"poweroff", BottomRow, 0},  {L"ok", RightColumn, 0},
        {L"close", RightColumn, 0}};
    Theme& t = theme();
    const Skin& s = skin();
    for (int i = 0; i < sharedkey::kCount; ++i) {
        const Row& row = kRows[i];
        const RECT& slot = row.slot == LeftColumn    ? t.leftSlots[0]
                           : row.slot == RightColumn ? t.rightSlots[0]
                                                     : t.bottomSlots[0];
        MemoryPicture& picture = shared_pictures().pictures[static_cast<size_t>(i)];
        // The skin file is found by name. A row whose name is not in the skin's list keeps its
        // empty picture.
        for (int k = 0; k < Skin::kKeyCount; ++k)
            if (std::wcscmp(Skin::kKeyNames[k], row.name) == 0)
                RenderSkinPicture(picture, s.pictures[static_cast<size_t>(Skin::kKeyFirst + k)],
                                  slot.right - slot.left, slot.bottom - slot.top, t.Brush(16), row.mirror);
    }
    // Set after the loop, even if single pictures failed to load; from here on SharedKeyPicture
    // hands out pointers.
    shared_pictures().made = true;
}
