/*
 * Draws a header and a scrolling window of rows in three columns. The header and rows are set
 * first, then Measure derives the column widths and row height, and Create uses that height to
 * work out how many rows fit. Drawing counts lines on the screen: line -1 is the header, and line
 * i shows the row firstVisibleRow_ + i. Scrolling changes firstVisibleRow_ and redraws the data
 * lines at once; only scrolling through WM_VSCROLL tells the parent.
 */
#include "ui/widgets/differencetable.h"

#include "platform/gui/ctrlstyles.h"
#include "platform/gui/msg.h"
#include "platform/gui/wnddc.h"

#include <algorithm>

namespace
{

// Measures in the font currently selected into dc, so the caller selects the row's font first.
CSize extent_of(CDC* dc, const CString& text)
{
    return dc->GetTextExtent(text.GetString(), text.GetLength());
}

} // namespace

void DifferenceTableWnd::SetRow(Row& row, const CString& label, const CString& value1, const CString& value2)
{
    // The new Row is complete before it is assigned, so the arguments may be texts of the same
    // row.
    row = Row{label.IsEmpty() ? CString() : label + L":", value1, value2, false, false};
}

void DifferenceTableWnd::SetLabelRow(Row& row, const CString& text)
{
    row = Row{text, CString(), CString(), false, false};
}

void DifferenceTableWnd::SetTitleRow(Row& row, const CString& text)
{
    // Both flags are set because Measure picks the font by bold alone, while DrawLine takes bold
    // for either flag; this way the title is measured in the font it is drawn in.
    row = Row{text, CString(), CString(), true, true};
}

void DifferenceTableWnd::SetBoldRow(Row& row, const CString& label, const CString& value1,
                                    const CString& value2)
{
    row = Row{label, value1, value2, false, true};
}

DifferenceTableWnd::~DifferenceTableWnd()
{
    DestroyWindow();
}

void DifferenceTableWnd::SetBrushes(CBrush* header, CBrush* evenRows, CBrush* oddRows)
{
    headerBrush_ = header;
    evenBrush_ = evenRows;
    oddBrush_ = oddRows;
}

CBrush* DifferenceTableWnd::GetRowBrush(int line) const
{
    if (line < 0)
        return headerBrush_;
    return (line % 2) != 0 ? oddBrush_ : evenBrush_;
}

void DifferenceTableWnd::MeasureRow(CDC* dc, const Row& row)
{
    const CSize label = extent_of(dc, row.label);
    rowHeight_ = std::max<int32_t>(rowHeight_, label.cy);
    // A full-width label widens the table but not the label column, so a long title does not push
    // the values to the right.
    if (row.fullWidth) {
        totalWidth_ = std::max<int32_t>(totalWidth_, label.cx);
        return;
    }
    const CSize value1 = extent_of(dc, row.value1);
    const CSize value2 = extent_of(dc, row.value2);
    labelWidth_ = std::max<int32_t>(labelWidth_, label.cx);
    value1Width_ = std::max<int32_t>(value1Width_, value1.cx);
    value2Width_ = std::max<int32_t>(value2Width_, value2.cx);
    rowHeight_ = std::max<int32_t>(rowHeight_, std::max(value1.cy, value2.cy));
    totalWidth_ = std::max<int32_t>(totalWidth_, label.cx + value1.cx + value2.cx);
}

void DifferenceTableWnd::Measure(CDC* dc, CFont* normal, CFont* bold)
{
    normalFont_ = normal;
    boldFont_ = bold;
    // The maxima start from zero, so measuring again after the rows change can also shrink the
    // columns.
    labelWidth_ = value1Width_ = value2Width_ = totalWidth_ = rowHeight_ = 0;
    CFont* old = dc->SelectObject(bold);
    MeasureRow(dc, header_);
    for (const Row& row : rows_) {
        dc->SelectObject(row.bold ? bold : normal);
        MeasureRow(dc, row);
    }
    spacing_ = extent_of(dc, L"  ").cx;
    // Labels are left-aligned and values right-aligned, so the label's padding falls after it and
    // a value's padding before it. Even the widest label and first value stay three spacings
    // apart, and the two values at least one.
    labelWidth_ += 2 * spacing_;
    value1Width_ += spacing_;
    value2Width_ += spacing_;
    // Widest texts of 80, 40 and 30 with a spacing of 6 give columns of 92, 46 and 36, so 174 in
    // total; a title 200 wide makes it 200.
    totalWidth_ = std::max(totalWidth_, labelWidth_ + value1Width_ + value2Width_);
    dc->SelectObject(old);
}

BOOL DifferenceTableWnd::Create(CWnd* parent, const RECT& rect, UINT id)
{
    firstVisibleRow_ = 0;
    const int rows = static_cast<int>(rows_.size());
    // One line goes to the header: a height of 210 with rows of 20 leaves 10 - 1 = 9 lines.
    // Without a prior Measure the row height is 0, and the test avoids dividing by it.
    const int lines = rowHeight_ > 0 ? (rect.bottom - rect.top) / rowHeight_ - 1 : 0;
    // Stays fixed until the next Create; rows added later can be reached only by scrolling. The
    // lower bound of 0 covers a rectangle too low for even the header, where lines is -1.
    visibleRows_ = std::max(std::min(lines, rows), 0);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    hasScrollRange_ = rows >= lines;
    if (hasScrollRange_)
        style |= WS_VSCROLL;
    if (!CWnd::Create(nullptr, L"", style, rect, parent, id))
        return FALSE;
    if (hasScrollRange_) {
        scrollMaximum_ = std::max(rows - 1, 0);
        scrollPage_ = visibleRows_;
        scrollPosition_ = 0;
    }
    return TRUE;
}

bool DifferenceTableWnd::CanScrollDown() const
{
    // With 12 rows and 9 visible the first row can go up to 3, where 3 + 9 reaches the end.
    return firstVisibleRow_ + visibleRows_ < static_cast<int>(rows_.size());
}

bool DifferenceTableWnd::CanScrollUp() const
{
    return firstVisibleRow_ > 0;
}

void DifferenceTableWnd::ScrollDown()
{
    if (!CanScrollDown())
        return;
    scrollPosition_ = ++firstVisibleRow_;
    RedrawDataLines();
}

void DifferenceTableWnd::ScrollUp()
{
    if (!CanScrollUp())
        return;
    scrollPosition_ = --firstVisibleRow_;
    RedrawDataLines();
}

void DifferenceTableWnd::DrawLine(CDC* dc, int line, const Row* row)
{
    RECT client;
    GetClientRect(&client);
    RECT r{client.left, rowHeight_ * (line + 1), client.right, rowHeight_ * (line + 2)};
    if (CBrush* brush = GetRowBrush(line))
        dc->FillRect(&r, brush);
    if (row == nullptr)
        return;
    CFont* font = (row->bold || row->fullWidth) ? boldFont_ : normalFont_;
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetTextColor(textColour_);
    dc->SetBkMode(TRANSPARENT);
    // DT_NOPREFIX shows an ampersand in a text as it is instead of underlining the next character.
    constexpr UINT kLine = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (row->fullWidth) {
        RECT cell{0, r.top, totalWidth_, r.bottom};
        dc->DrawText(row->label.GetString(), row->label.GetLength(), &cell, DT_LEFT | kLine);
    } else {
        RECT cell{0, r.top, labelWidth_, r.bottom};
        dc->DrawText(row->label.GetString(), row->label.GetLength(), &cell, DT_LEFT | kLine);
        cell = RECT{labelWidth_, r.top, labelWidth_ + value1Width_, r.bottom};
        dc->DrawText(row->value1.GetString(), row->value1.GetLength(), &cell, DT_RIGHT | kLine);
        cell = RECT{cell.right, r.top, cell.right + value2Width_, r.bottom};
        dc->DrawText(row->value2.GetString(), row->value2.GetLength(), &cell, DT_RIGHT | kLine);
    }
    if (old)
        dc->SelectObject(old);
}

void DifferenceTableWnd::DrawDataLines(CDC* dc)
{
    for (int i = 0; i < visibleRows_; ++i) {
        const size_t index = static_cast<size_t>(firstVisibleRow_ + i);
        if (index < rows_.size()) {
            // Passes the screen line, not the row index, so the stripes stay in place while the
            // texts move over them.
            DrawLine(dc, i, &rows_[index]);
        } else {
            RECT client;
            GetClientRect(&client);
            // Reached when the rows were cleared after Create, since visibleRows_ keeps its value;
            // the fill removes the old text.
            RECT r{client.left, rowHeight_ * (i + 1), client.right, rowHeight_ * (i + 2)};
            if (evenBrush_)
                dc->FillRect(&r, evenBrush_);
        }
    }
}

void DifferenceTableWnd::RedrawDataLines()
{
    // Before the window exists a scroll call changes only the position.
    if (!GetSafeHwnd())
        return;
    CClientDC dc(this);
    DrawDataLines(&dc);
}

void DifferenceTableWnd::OnPaint()
{
    CPaintDC dc(this);
    DrawLine(&dc, -1, &header_);
    DrawDataLines(&dc);
}

void DifferenceTableWnd::OnVScroll(int code, int thumb)
{
    int delta = 0;
    switch (code) {
    case SB_LINEUP:
        delta = -1;
        break;
    case SB_LINEDOWN:
        delta = 1;
        break;
    case SB_PAGEUP:
        delta = -visibleRows_;
        break;
    case SB_PAGEDOWN:
        delta = visibleRows_;
        break;
    case SB_THUMBTRACK:
        // The thumb gives an absolute row; as a difference it goes through the same limits as the
        // other codes.
        delta = thumb - firstVisibleRow_;
        break;
    default:
        break;
    }
    const int rows = static_cast<int>(rows_.size());
    int next = std::max(firstVisibleRow_ + delta, 0);
    // With 12 rows and 9 visible, a page down from 0 asks for row 9 and gets 3, so the last page
    // stays full.
    next = std::min(next, rows - visibleRows_);
    scrollPosition_ = next;
    if (next == firstVisibleRow_)
        return;
    firstVisibleRow_ = next;
    RedrawDataLines();
    // Posted only after the first row has really changed, and without the thumb position; the
    // parent can read FirstVisibleRow. ScrollUp and ScrollDown post nothing, so a parent that
    // answers by calling them on another table sets off no further messages.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_VSCROLL, static_cast<WPARAM>(code), 0);
}

LRESULT DifferenceTableWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL) {
        // The low word holds the scroll code and the high word the thumb position, which therefore
        // cannot exceed 65535.
        OnVScroll(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
