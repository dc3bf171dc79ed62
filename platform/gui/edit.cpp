/*
 * Implements a text field on top of the base window, which holds the text, by adding a selection
 * of two offsets that are equal when there is only a caret. Typing, deleting and EM_REPLACESEL end
 * in ReplaceSel, which edits the text, places the caret and tells the parent with EN_UPDATE.
 * WM_SETTEXT replaces the whole text and puts the caret at the start. Painting asks for the
 * colours, draws the text and inverts the selection or caret over it.
 */
#include "platform/gui/edit.h"

#include "platform/gui/ctrls.h"
#include "platform/gui/ctrlstyles.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"

#include <algorithm>

CEdit::~CEdit()
{
    DestroyWindow();
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    start_ = end_ = 0;
    return CWnd::Create(L"Edit", L"", style, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL)
{
    const int length = GetWindowTextLength();
    if (start < 0) {
        // Windows: a start of -1 removes the selection.
        start_ = end_;
    } else {
        start_ = std::min(start, length);
        // A negative end stands for the end of the text, so (0, -1) selects everything. The start
        // may exceed the end; GetSel puts them in order.
        end_ = end < 0 ? length : std::min(end, length);
    }
    Invalidate(TRUE);
}

void CEdit::GetSel(int& start, int& end) const
{
    start = std::min(start_, end_);
    end = std::max(start_, end_);
}

void CEdit::ReplaceSel(const wchar_t* text, BOOL)
{
    std::wstring all = WindowText();
    int a, b;
    GetSel(a, b);
    // Replacing from an offset past the end would throw, so both are cut to the current length.
    a = std::min<int>(a, static_cast<int>(all.size()));
    b = std::min<int>(b, static_cast<int>(all.size()));
    std::wstring insert = text ? text : L"";
    if (limit_ > 0) {
        // Only the text that stays counts against the limit: with a limit of 10, 8 characters and
        // 3 of them selected, 5 stay and 5 fit. Comparing before subtracting keeps the unsigned
        // difference from wrapping when the text is already over the limit.
        const size_t room = limit_ > all.size() - static_cast<size_t>(b - a)
                                ? limit_ - (all.size() - static_cast<size_t>(b - a))
                                : 0;
        if (insert.size() > room)
            insert.resize(room);
    }
    all.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
    // The caret first: the parent may read it when told of the new text.
    start_ = end_ = a + static_cast<int>(insert.size());
    // Calls the base directly, because the WM_SETTEXT case of this class would send the caret back
    // to 0 and notify the parent a second time.
    CWnd::WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(all.c_str()));
    Invalidate(TRUE);
    NotifyUpdate();
}

void CEdit::NotifyUpdate()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_UPDATE),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

// Applies to later insertions through ReplaceSel; text already there or set by WM_SETTEXT is not
// cut. A limit of 0 means none.
void CEdit::SetLimitText(UINT max)
{
    limit_ = max;
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_GETSEL: {
        int a, b;
        GetSel(a, b);
        // Either pointer may be null. The packed result holds only 16 bits of each offset, so long
        // texts need the pointers.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
        return MAKELPARAM(a, b);
    }
    case EM_SETSEL:
        SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case EM_REPLACESEL:
        ReplaceSel(reinterpret_cast<const wchar_t*>(lParam));
        return 0;
    case EM_LIMITTEXT:
        SetLimitText(static_cast<UINT>(wParam));
        return 0;
    case EM_SCROLLCARET:
        return 1;
    case WM_SETTEXT: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // The old offsets may lie past the end of the new text, so they are reset before the
        // parent is told.
        start_ = end_ = 0;
        Invalidate(TRUE);
        NotifyUpdate();
        return r;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CEdit::OnChar(UINT ch, UINT, UINT)
{
    if (ch == L'\b') {
        int a, b;
        GetSel(a, b);
        // With only a caret, the character before it is selected first, and ReplaceSel then
        // removes it.
        if (a == b && a > 0)
            start_ = a - 1;
        ReplaceSel(L"");
        return;
    }
    // Control characters are dropped, except Enter in a multi-line field, which is stored as the
    // pair that PaintLines splits on.
    if (ch < 0x20 && !(ch == L'\r' && (GetStyle() & ES_MULTILINE)))
        return;
    if (ch == L'\r') {
        ReplaceSel(L"\r\n");
        return;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
    ReplaceSel(text);
}

void CEdit::OnKeyDown(UINT vk, UINT, UINT)
{
    const int length = GetWindowTextLength();
    int a, b;
    GetSel(a, b);
    switch (vk) {
    case VK_LEFT:
        // An arrow key collapses a selection to its edge on that side: from 2 to 5, Left gives 2
        // and Right gives 5. A lone caret moves by one within the text.
        start_ = end_ = a == b ? std::max(0, a - 1) : a;
        break;
    case VK_RIGHT:
        start_ = end_ = a == b ? std::min(length, b + 1) : b;
        break;
    case VK_HOME:
        start_ = end_ = 0;
        break;
    case VK_END:
        start_ = end_ = length;
        break;
    case VK_DELETE:
        if (a == b && b < length)
            end_ = b + 1, start_ = a;
        ReplaceSel(L"");
        return;
    default:
        return;
    }
    Invalidate(TRUE);
}

std::wstring CEdit::ShownText() const
{
    std::wstring text = WindowText();
    // One mark replaces each character, so selection offsets fit the masked text as well.
    if (GetStyle() & ES_PASSWORD)
        text.assign(text.size(), L'\u25CF');
    return text;
}

void CEdit::OnLButtonDown(UINT, CPoint)
{
    SetFocus();
}

// A multi-line field: each line (up to its "\r\n") on a row of its own,
// the selection inverted on each row it covers, the caret on its row.
void CEdit::PaintLines(CDC& dc, const std::wstring& text, int x0, int y0, int height, int a, int b)
{
    // A row shows the characters from start up to end, and next is where the following row begins.
    // In "ab\r\ncd" the first row has start 0, end 2 and next 4.
    size_t start = 0;
    for (int row = 0;; ++row) {
        size_t end = text.find(L'\n', start);
        const size_t next = end == std::wstring::npos ? text.size() : end + 1;
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start && text[end - 1] == L'\r')
            --end;
        const std::wstring line = text.substr(start, end - start);
        const int y = y0 + row * height;
        dc.TextOut(x0, y, line);
        // Turns an offset in the whole text into an x on this row, clamped to the row's ends. With
        // 1 to 5 selected in "ab\r\ncd", the first row inverts b and the second c.
        const auto x_at = [&](int offset) {
            const size_t column =
                std::clamp<size_t>(static_cast<size_t>(std::max(offset, 0)), start, end) - start;
            return x0 + dc.GetTextExtent(line.substr(0, column)).cx;
        };
        const bool caretHere = a == b && static_cast<size_t>(a) >= start && static_cast<size_t>(a) <= end;
        if (b > a && static_cast<size_t>(b) > start && static_cast<size_t>(a) < next) {
            RECT sel{x_at(a), y, x_at(b), y + height};
            if (sel.right > sel.left)
                dc.InvertRect(&sel);
        } else if (caretHere && CWnd::GetFocus() == this) {
            RECT caret{x_at(a), y, x_at(a) + 1, y + height};
            dc.InvertRect(&caret);
        }
        // Testing next alone would stop too early: after a final line break it equals the size
        // while end lies before it, and one more empty row is needed for the caret.
        if (next >= text.size() && end == text.size())
            break;
        start = next;
    }
}

void CEdit::OnPaint()
{
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    CWnd* parent = GetParent();
    HBRUSH answer = nullptr;
    const WPARAM dcParam = reinterpret_cast<WPARAM>(&dc);
    const LPARAM self = reinterpret_cast<LPARAM>(m_hWnd);
    if (parent)
        answer = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLOREDIT, dcParam, self));
    // Nobody above answers: the control's own (reflected) colours.
    if (!answer)
        answer = reinterpret_cast<HBRUSH>(SendMessage(WM_REFLECT_BASE + WM_CTLCOLOREDIT, dcParam, self));
    if (answer)
        dc.FillRect(&r, CBrush::FromHandle(answer));
    else
        dc.FillSolidRect(&r, RGB(255, 255, 255));
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    const std::wstring text = ShownText();
    int a, b;
    GetSel(a, b);
    int x0 = r.left + 2;
    if ((GetStyle() & ES_MULTILINE) == 0 && (GetStyle() & 0x3) == ES_RIGHT)
        x0 = r.right - 2 - dc.GetTextExtent(text).cx;
    const int y0 = r.top + 1;
    // Widths are measured on the shown text, so in a password field they match the marks.
    const int before = dc.GetTextExtent(text.substr(0, static_cast<size_t>(a))).cx;
    const int selected = dc.GetTextExtent(text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a))).cx;
    // A fixed sample gives the row height, so the caret has its full height even in an empty
    // field.
    const int height = dc.GetTextExtent(L"Ag").cy;
    if (GetStyle() & ES_MULTILINE) {
        PaintLines(dc, text, x0, y0, height, a, b);
    } else {
        dc.TextOut(x0, y0, text);
        if (b > a) {
            RECT sel{x0 + before, y0, x0 + before + selected, y0 + height};
            dc.InvertRect(&sel);
        } else if (CWnd::GetFocus() == this) {
            RECT caret{x0 + before, y0, x0 + before + 1, y0 + height};
            dc.InvertRect(&caret);
        }
    }
    if (old)
        dc.SelectObject(old);
}
