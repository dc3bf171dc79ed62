#include "ui/widgets/mystatusbar.h"

#include "platform/gui/wnddc.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr UINT WM_PARENTNOTIFY_ = 0x0210;
constexpr UINT kTextFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

CMyStatusBar* g_keyStrip1 = nullptr;
CMyStatusBar* g_keyStrip2 = nullptr;

void blank_line_feeds(CString& text)
{
    text.Replace(L'\n', L' ');
}

const CString& empty_text()
{
    static const CString empty;
    return empty;
}

} // namespace

CMyStatusBar::~CMyStatusBar()
{
    if (g_keyStrip1 == this)
        g_keyStrip1 = nullptr;
    if (g_keyStrip2 == this)
        g_keyStrip2 = nullptr;
    DestroyWindow();
}

BOOL CMyStatusBar::Create(CWnd* parent, CFont* firstFont, CFont* otherFont, int rowCount, int x, int y,
                          int width)
{
    firstRowFont = firstFont;
    font = otherFont;
    rows.clear();
    int top = 0;
    for (int i = 0; i < rowCount; ++i) {
        const int h = GetFontHeight(i == 0 ? firstRowFont : font);
        Row row;
        row.rect = RECT{3, top, width - 6, top + h};
        rows.push_back(row);
        top += h;
    }
    return CreateStyled(parent, WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS, RECT{x, y, x + width, y + top + 1},
                        0);
}

CFont* CMyStatusBar::GetFont(int row, int align) const
{
    if (!firstRowFontFlag || row != 0 || align == kRight)
        return font;
    return firstRowFont;
}

void CMyStatusBar::Store(Row& r, const CString& text, int align)
{
    // A left or right text ends a centre text; a centre text ends both.
    CString* stored = nullptr;
    switch (align) {
    case kLeft:
        stored = &r.left;
        r.centre.Empty();
        break;
    case kRight:
        stored = &r.right;
        r.centre.Empty();
        break;
    case kCentre:
        stored = &r.centre;
        r.left.Empty();
        r.right.Empty();
        break;
    default:
        return;
    }
    *stored = text;
    blank_line_feeds(*stored);
}

bool CMyStatusBar::Hidden() const
{
    return hideInSmallLayouts && layout_metrics().layoutType < 2;
}

bool CMyStatusBar::IsTooWide(const CString& text, int row)
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont(row, kLeft));
    const int w = dc.GetTextExtent(text.str()).cx;
    dc.SelectObject(old);
    const RECT& r = rows[static_cast<size_t>(row)].rect;
    return w > r.right - r.left;
}

CMyStatusBar::Row* CMyStatusBar::ShowRow(int row)
{
    if (Hidden())
        return nullptr;
    ShowWindow(SW_SHOW);
    return InRange(row) ? &rows[static_cast<size_t>(row)] : nullptr;
}

void CMyStatusBar::RepaintRow(int row)
{
    if (row == 0)
        overlayText.Empty();
    FitChildWindow(row);
    Invalidate(TRUE);
}

void CMyStatusBar::SetText(const CString& text, int row, int align)
{
    Row* shown = ShowRow(row);
    if (shown == nullptr)
        return;
    Row& r = *shown;
    if (align == kCentre && IsTooWide(text, row))
        align = kLeft;
    if ((align == kLeft || align == kRight || align == kCentre) && *GetTextRef(row, align) == text)
        return;
    Store(r, text, align);
    RepaintRow(row);
}

void CMyStatusBar::SetTextAndPaint(const CString& text, int row, int align)
{
    Row* shown = ShowRow(row);
    if (shown == nullptr)
        return;
    Row& r = *shown;
    const CString oldLeft = r.left, oldRight = r.right, oldCentre = r.centre;
    if (align == kCentre && IsTooWide(text, row)) {
        r.centre.Empty();
        align = kLeft;
    }
    Store(r, text, align);
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(row == 0 ? firstRowFont : font);
        FitText(r.left, r.right, &dc, r.rect.right - r.rect.left);
        dc.SelectObject(old);
    }
    if (r.left == oldLeft && r.right == oldRight && r.centre == oldCentre)
        return;
    RepaintRow(row);
}

void CMyStatusBar::FitText(CString& left, const CString& suffix, CDC* dc, int maxWidth)
{
    while (dc->GetTextExtent((left + suffix).str()).cx > maxWidth)
        if (!ElidePathStep(left, 7))
            return;
}

void CMyStatusBar::SetRightText(const CString& text)
{
    SetText(text, GetLastItem(), kRight);
}

void CMyStatusBar::AppendText(const CString& text, int row, int align)
{
    if (!InRange(row))
        return;
    const CString* current = GetTextRef(row, align);
    SetText((align == kLeft || align == kRight || align == kCentre ? *current : CString()) + text, row,
            align);
}

void CMyStatusBar::ClearItem(int row)
{
    if (InRange(row)) {
        Row& r = rows[static_cast<size_t>(row)];
        r.left.Empty();
        r.centre.Empty();
        r.right.Empty();
    }
    Invalidate(TRUE);
}

void CMyStatusBar::ClearAll()
{
    for (Row& r : rows) {
        r.left.Empty();
        r.centre.Empty();
        r.right.Empty();
    }
    Invalidate(TRUE);
}

void CMyStatusBar::ShowPopupText(const CString& text)
{
    if (Hidden())
        return;
    ShowWindow(SW_SHOW);
    SetText(CString(), GetLastItem(), kRight);
    CString value = text;
    blank_line_feeds(value);
    if (overlayText == value)
        return;
    overlayText = value;
    Invalidate(TRUE);
}

void CMyStatusBar::GetItemRect(int row, RECT* rect) const
{
    if (InRange(row) && rect)
        *rect = rows[static_cast<size_t>(row)].rect;
}

const CString* CMyStatusBar::GetTextRef(int row, int align) const
{
    if (!InRange(row))
        return &empty_text();
    const Row& r = rows[static_cast<size_t>(row)];
    switch (align) {
    case kLeft:
        return &r.left;
    case kRight:
        return &r.right;
    case kCentre:
        return &r.centre;
    default:
        return &empty_text();
    }
}

int CMyStatusBar::GetTextWidth(int row, int align)
{
    const CString* text = GetTextRef(row, align);
    if (text->IsEmpty())
        return 0;
    return MeasureText(GetFont(row, align), *text).cx;
}

int CMyStatusBar::GetLeftTextEnd(int row)
{
    const Row& r = rows[static_cast<size_t>(row)];
    if (r.left.IsEmpty())
        return r.rect.left;
    return GetTextWidth(row, kLeft) + 2 * r.rect.left;
}

int CMyStatusBar::GetRightTextStart(int row)
{
    const Row& r = rows[static_cast<size_t>(row)];
    if (r.right.IsEmpty())
        return r.rect.right;
    return r.rect.right - GetTextWidth(row, kRight) - r.rect.left;
}

void CMyStatusBar::AttachWindow(CWnd* window, int row)
{
    if (!InRange(row))
        return;
    rows[static_cast<size_t>(row)].window = window;
    rows[static_cast<size_t>(row)].handle = window ? window->GetSafeHwnd() : nullptr;
    FitChildWindow(row);
}

void CMyStatusBar::FitChildWindow(int row)
{
    Row& r = rows[static_cast<size_t>(row)];
    if (!r.window)
        return;
    if (!::IsWindow(r.handle) || CWnd::FromHandle(r.handle) != r.window) {
        r.window = nullptr;
        r.handle = nullptr;
        return;
    }
    // The limits are in the bar's client coordinates, the move in those of
    // the window's parent.
    WINDOWPLACEMENT wp;
    r.window->GetWindowPlacement(&wp);
    RECT screen;
    r.window->GetWindowRect(&screen);
    RECT rect = screen;
    ScreenToClient(&rect);
    const int dx = wp.rcNormalPosition.left - rect.left;
    const int dy = wp.rcNormalPosition.top - rect.top;
    if (rect.right - rect.left <= 0)
        return;
    if (!r.centre.IsEmpty()) {
        rect.right = rect.left;
    } else {
        bool moved = false;
        const int leftLimit = GetLeftTextEnd(row);
        if (rect.left < leftLimit) {
            rect.left = leftLimit;
            moved = true;
        }
        const int rightLimit = GetRightTextStart(row);
        if (rightLimit < rect.right)
            rect.right = rightLimit;
        else if (!moved)
            return;
    }
    r.window->MoveWindow(rect.left + dx, rect.top + dy, rect.right - rect.left, rect.bottom - rect.top,
                         FALSE);
}

void CMyStatusBar::OnPaint()
{
    if (memDC.GetSafeHdc()) {
        CDC* dc = &memDC;
        Theme& t = theme();
        dc->FillRect(&clientRect, t.Brush(36));
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            const int row = static_cast<int>(i);
            dc->SetBkMode(TRANSPARENT);
            CFont* old = dc->SelectObject(GetFont(row, kRight));
            dc->DrawText(r.right.str(), &r.rect, DT_RIGHT | kTextFormat);
            // A right text set after the left one leaves the left less room:
            // the left text is drawn shortened to the room left beside it, as
            // SetTextAndPaint shortens it, and kept whole for later.
            const int rightWidth = r.right.IsEmpty() ? 0 : dc->GetTextExtent(r.right.str()).cx;
            dc->SelectObject(GetFont(row, kLeft));
            dc->DrawText(r.centre.str(), &r.rect, DT_CENTER | kTextFormat);
            CString left = r.left;
            if (rightWidth > 0)
                FitText(left, CString(), dc, r.rect.right - r.rect.left - rightWidth);
            dc->DrawText(left.str(), &r.rect, DT_LEFT | kTextFormat);
            dc->SelectObject(old);
        }
        if (!overlayText.IsEmpty()) {
            CFont* old = dc->SelectObject(&t.fontListBold);
            const COLORREF oldColour = dc->SetTextColor(t.Colour(44));
            dc->SetBkMode(TRANSPARENT);
            RECT all = clientRect;
            dc->DrawText(overlayText.str(), &all, DT_CENTER | kTextFormat);
            dc->SetTextColor(oldColour);
            dc->SelectObject(old);
        }
        if (bottomLine) {
            CPen* old = dc->SelectObject(&t.selectionPen);
            dc->MoveTo(0, height - 1);
            dc->LineTo(width, height - 1);
            dc->SelectObject(old);
        }
    }
    CWndDoubleBuffer::OnPaint();
}

LRESULT CMyStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PARENTNOTIFY_ && LOWORD(wParam) == WM_DESTROY) {
        CWnd* child = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
        for (Row& r : rows)
            if (r.window == child) {
                r.window = nullptr;
                r.handle = nullptr;
            }
    }
    return CWndDoubleBuffer::WindowProc(message, wParam, lParam);
}

void PublishKeyStrips(CMyStatusBar* strip1, CMyStatusBar* strip2)
{
    g_keyStrip1 = strip1;
    g_keyStrip2 = strip2;
}

void ShowStatusText(const CString& text)
{
    if (layout_metrics().layoutType >= 2) {
        if (g_keyStrip2)
            g_keyStrip2->ShowPopupText(text);
        return;
    }
    if (g_keyStrip1)
        g_keyStrip1->SetText(text, g_keyStrip1->GetLastItem(), CMyStatusBar::kLeft);
}

void HideStatusPopup()
{
    if (g_keyStrip2)
        g_keyStrip2->ShowWindow(SW_HIDE);
}
