/*
 * Builds list rows from label, value, sub, corner and mark texts, measures and paints them, and
 * fits the list window to them inside a bounding area. A row measures itself against the shared
 * style as it is created, so AddRow refreshes that style first. UpdateColumns levels the rows to
 * common label and value columns in the panel layout, and FitToContent sizes the window from the
 * resulting widths and heights. Rows keep a pointer to the list's style member, so the list must
 * stay at its address while it has rows. RunListModal runs a created list as a modal loop and then
 * puts the enabled states back.
 */
#include "ui/widgets/listbox.h"

#include "text/langtexts.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/tabstops.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cstring>

namespace
{

bool second_layout()
{
    return IsPanelLayout();
}

// Pixels kept free at a row's left edge. Paint shifts the texts by this amount in both layouts, so
// the widths worked out in Measure and UpdateColumns have to include it.
int marker_width()
{
    return 12;
}

// An empty text counts as 0, which Measure relies on to tell that a row has no value or corner.
int text_width(CFont* font, const CString& text)
{
    return text.IsEmpty() ? 0 : MeasureText(font, text).cx;
}

} // namespace

// The bytes at `source` are copied, so the caller's buffer may go away afterwards; `field` is kept
// as a bare pointer. A null source or a size of 0 or less leaves `stored` empty.
MyListBoxCell::MyListBoxCell(const ListBoxStyle* listStyle, const CString& rowLabel, const CString& rowValue,
                             int rowId, void* field, const void* source, int size, const CString& rowMark,
                             const CString& rowSub, int rowCaption, int canBeCurrent,
                             const CString& rowCorner, const CString& suffix)
    : mark(rowMark), label(rowLabel), valueText(rowValue), subText(rowSub), corner(rowCorner),
      labelSuffix(suffix), valuePtr(field), valueSize(static_cast<uint32_t>(std::max(size, 0))),
      caption(rowCaption), style(listStyle)
{
    id = rowId;
    selectable = static_cast<uint8_t>(canBeCurrent & 0xFF);
    if (source && size > 0)
        stored.assign(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + size);
    // Comes last because it reads the texts and the style set above.
    Measure();
}

// Works out the label, value and total sizes from the fonts in the style. Any change to a text
// that should alter the row's size needs another call, followed by UpdateColumns, since this sets
// the row's own width again.
void MyListBoxCell::Measure()
{
    const int rowHeight = ListRowHeight();
    if (style->fixedCellWidth > 0) {
        labelWidth = preferredWidth = style->fixedCellWidth;
        preferredHeight = rowHeight;
        displayLabel = label;
        return;
    }
    // The corner text (a unit) below the value's right end, with a gap of
    // one margin before it.
    int cornerWidth = corner.IsEmpty() ? 0 : text_width(style->detailFont, corner) + ListLeftMargin();
    // The value and the sub text share one column, so the wider of the two decides.
    valueWidth = std::max(text_width(style->valueFont, valueText), text_width(style->detailFont, subText));
    if (valueWidth > 0) {
        valueWidth += ListLeftMargin() + ListRightMargin() + cornerWidth;
        // The corner width is now part of the value's width; clearing it keeps it from being
        // counted again in the label's padding below. Without a value or sub text it stays and
        // widens the label part instead.
        cornerWidth = 0;
    }
    displayLabel = label + labelSuffix;
    if (!second_layout() && !label.IsEmpty() && !valueText.IsEmpty())
        displayLabel += L":";
    const int padding = ListLeftMargin() + ListRightMargin() + cornerWidth;
    // A label too wide for the list is fitted to the room left after the padding; a line break in
    // the result marks the row as multi-line for Paint.
    const CSize fitted =
        FitTextToWidth(style->headerFont, displayLabel, style->availableWidth - padding, true);
    labelWidth = fitted.cx > 0 ? fitted.cx + padding : 0;
    multiLine = displayLabel.Find(L'\n') >= 0 ? 1 : 0;
    preferredWidth = labelWidth + valueWidth + (second_layout() ? marker_width() : 12);
    preferredHeight = std::max<int>(rowHeight, fitted.cy);
    // A text at the bottom takes a line of its own under the value.
    if (!second_layout() && (!subText.IsEmpty() || !corner.IsEmpty()))
        preferredHeight += GetFontHeight(style->detailFont);
}

// Draws background, mark, corner, label, sub text and value in that order, narrowing `r` from the
// left as it goes. The caller's font is selected again on both ways out.
void MyListBoxCell::Paint(CDC* dc, const RECT& rect, bool current)
{
    const ListScheme scheme = list_scheme(style->colourScheme);
    const COLORREF marked = theme().Colour(9);
    RECT r = rect;
    if (!second_layout()) {
        dc->FillRect(&r, current ? scheme.highlight : scheme.background);
    } else {
        dc->FillRect(&r, scheme.background);
        if (current) {
            const int mid = (r.top + r.bottom) / 2, m = marker_width();
            // A triangle pointing right, as high as it is wide: with the row's left at 0 and its
            // middle at 20 the corners are (12, 20), (0, 14) and (0, 26).
            POINT tri[3] = {{r.left + m, mid}, {r.left, mid - m / 2}, {r.left, mid - m / 2 + m}};
            CBrush marker(marked);
            CBrush* old = dc->SelectObject(&marker);
            CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
            dc->Polygon(tri, 3);
            dc->SelectObject(oldPen);
            dc->SelectObject(old);
            // The highlight starts right of the marker, so the triangle stands on the plain
            // background.
            RECT hl{r.left + m, r.top, r.right, r.bottom};
            dc->FillRect(&hl, scheme.highlight);
        }
    }
    r.left += marker_width();
    CFont* oldFont = dc->SelectObject(style->labelFont);
    dc->SetBkMode(TRANSPARENT);
    // A caption row shows just its centred label; mark, value, sub text and corner are not drawn.
    if (caption) {
        dc->SelectObject(style->headerFont);
        dc->SetTextColor(marked);
        dc->DrawText(displayLabel, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(oldFont);
        return;
    }
    // The first match wins: a row that can't be selected looks disabled even when checked, and a
    // checked row keeps its marked colour while current.
    const COLORREF colour = !selectable ? scheme.disabledText
                            : checked   ? marked
                            : current   ? scheme.selectedText
                                        : scheme.text;
    dc->SetTextColor(colour);
    bool bottomText = false;
    if (!mark.IsEmpty()) {
        dc->SelectObject(checked ? style->headerFont : style->labelFont);
        dc->DrawText(mark, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The corner text at the bottom right; the value then stands on top.
    if (!corner.IsEmpty()) {
        dc->SelectObject(style->detailFont);
        dc->DrawText(corner, &r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        bottomText = true;
    }
    r.left += ListLeftMargin();
    if (!displayLabel.IsEmpty()) {
        dc->SelectObject(checked ? style->headerFont : style->labelFont);
        if (multiLine) {
            // DT_VCENTER works for single lines only, so the wrapped text is measured first and
            // moved down by half the spare height: 40 pixels of text in a row of 60 start 10 below
            // its top.
            RECT measure = r;
            dc->DrawText(displayLabel, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
            RECT t = r;
            t.top += ((r.bottom - r.top) - (measure.bottom - measure.top)) / 2;
            dc->DrawText(displayLabel, &t, DT_WORDBREAK | DT_NOPREFIX);
        } else {
            dc->DrawText(displayLabel, &r, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    // The column width is 0 outside the panel layout, so there the value is aligned right across
    // the whole row; in the panel layout values start at the common column edge.
    r.left += style->labelColumnWidth;
    r.right -= ListRightMargin();
    const UINT align = second_layout() ? DT_LEFT : DT_RIGHT;
    if (!subText.IsEmpty()) {
        dc->SelectObject(style->detailFont);
        dc->DrawText(subText, &r, align | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        bottomText = true;
    }
    if (!valueText.IsEmpty()) {
        dc->SelectObject(style->valueFont);
        dc->DrawText(valueText, &r, align | (bottomText ? DT_TOP : DT_VCENTER) | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SelectObject(oldFont);
}

MyListBox::MyListBox()
{
    Theme& t = theme();
    style.labelFont = &t.fontList;
    style.valueFont = &t.fontLarge;
    style.detailFont = &t.fontText;
    style.headerFont = &t.fontListBold;
}

// The window goes while the list's own members still exist, since the rows read `style` when
// painting.
MyListBox::~MyListBox()
{
    if (m_hWnd)
        DestroyWindow();
}

// The placement is remembered even when creation fails. The border of the first layout is what
// FitToContent and SetMinimumWidth allow 2 pixels for.
BOOL MyListBox::CreateList(const Placement& placement, CWnd* parent, CWnd* owner, UINT id)
{
    placement_ = placement;
    DWORD styleBits = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP;
    if (!second_layout())
        styleBits |= WS_BORDER;
    if (!Create(nullptr, nullptr, styleBits,
                RECT{placement.left, placement.top, placement.right, placement.bottom}, parent, id))
        return FALSE;
    m_hWndOwner = owner ? owner->m_hWnd : nullptr;
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    style.colourScheme = colourScheme;
    style.availableWidth = placement.maxX - placement.minX;
    return TRUE;
}

void MyListBox::AddRow(const CString& label, const CString& valueText, int id, void* valuePtr,
                       const void* source, int size, const CString& mark, const CString& subText, int caption,
                       int selectable, const CString& corner, const CString& labelSuffix)
{
    // The scheme and the placement may have changed since the list was created, and the new row
    // measures itself at once. Rows added earlier are not measured again here.
    style.colourScheme = colourScheme;
    style.availableWidth = placement_.maxX - placement_.minX;
    AddCell(new MyListBoxCell(&style, label, valueText, id, valuePtr, source, size, mark, subText, caption,
                              selectable, corner, labelSuffix));
}

void MyListBox::AddTextRow(const CString& text, int id, bool selectable)
{
    AddRow(text, CString(), id, nullptr, nullptr, 0, CString(), CString(), 0, selectable ? 1 : 0);
}

// Null when the cell is not a MyListBoxCell; the getters below then return null, 0 or an empty
// text.
const MyListBoxCell* MyListBox::Row(int index) const
{
    return dynamic_cast<const MyListBoxCell*>(Cell(index));
}

void* MyListBox::GetRowValuePtr(int index) const
{
    const MyListBoxCell* r = Row(index);
    return r ? r->valuePtr : nullptr;
}

uint32_t MyListBox::GetRowValueSize(int index) const
{
    const MyListBoxCell* r = Row(index);
    return r ? r->valueSize : 0;
}

const uint8_t* MyListBox::GetRowBytes(int index) const
{
    const MyListBoxCell* r = Row(index);
    return r && !r->stored.empty() ? r->stored.data() : nullptr;
}

CString MyListBox::GetRowValueText(int index) const
{
    const MyListBoxCell* r = Row(index);
    return r ? r->valueText : CString();
}

// The rest of a larger destination stays untouched: 2 stored bytes copied into 4 leave the last
// two as they were, so the caller should set them beforehand.
bool MyListBox::CopyCurValue(void* destination, uint32_t size) const
{
    const MyListBoxCell* r = Row(CurIndex());
    if (!destination || size == 0 || !r || r->stored.empty() || r->stored.size() > size)
        return false;
    std::memcpy(destination, r->stored.data(), r->stored.size());
    return true;
}

// Takes the widest label and value as column widths, each at least a quarter of the bounding area,
// and gives every row the same total. With an area of 400, labels up to 80 and values up to 150,
// the columns are 100 and 150 and the rows 100 + 12 + 150 = 262 wide. A column nobody fills stays
// at 0.
void MyListBox::UpdateColumns()
{
    style.labelColumnWidth = style.valueColumnWidth = 0;
    if (!second_layout())
        return;
    for (int i = 0; i < Count(); ++i)
        if (const MyListBoxCell* r = Row(i)) {
            style.labelColumnWidth = std::max(style.labelColumnWidth, r->labelWidth);
            style.valueColumnWidth = std::max(style.valueColumnWidth, r->valueWidth);
        }
    const int quarter = (placement_.maxX - placement_.minX) / 4;
    if (style.labelColumnWidth > 0)
        style.labelColumnWidth = std::max(style.labelColumnWidth, quarter);
    if (style.valueColumnWidth > 0)
        style.valueColumnWidth = std::max(style.valueColumnWidth, quarter);
    for (auto& c : cells_)
        c->preferredWidth = style.labelColumnWidth + marker_width() + style.valueColumnWidth;
}

// Subtracts what FitToContent adds again: with a scroll bar of 20 and a border, a width of 300
// asks for a column of 278. The column is never made narrower.
void MyListBox::SetMinimumWidth(int width)
{
    const int chrome = ListScrollBarWidth() + (second_layout() ? 0 : 2);
    defaultColumnWidth = std::max(defaultColumnWidth, width - chrome);
}

// Call it after the rows are added, with the window created. Room for the scroll bar is reserved
// on one side whether or not the rows need scrolling.
void MyListBox::FitToContent(bool keepTop)
{
    Placement& p = placement_;
    int width = 0;
    if (ColumnCount() > 0) {
        width = (scrollBarLeft ? ListScrollBarWidth() : 0);
        for (int c = 0; c < ColumnCount(); ++c)
            width += ColumnWidth(c);
    } else {
        // "Empty" stands in the first column, right of a scroll bar on the
        // left as of the rows.
        width = (scrollBarLeft ? ListScrollBarWidth() : 0) +
                std::max(defaultColumnWidth, text_width(&theme().fontList, CString(lang::Common::Empty())) +
                                                 ListLeftMargin() + ListRightMargin());
    }
    if (!scrollBarLeft)
        width += ListScrollBarWidth();
    int height = RowCount() > 0 ? ContentHeight() : ListRowHeight();
    if (!second_layout()) {
        width += 2;
        height += 2;
    }
    int top = p.top;
    // Too low: try ending at the requested bottom, then at the area's bottom, then fill the area.
    // In an area of 0 to 600 with top 500 and bottom 540, a height of 200 gives top 340, 580 gives
    // top 20, and 700 is cut to 600 at top 0.
    if (top + height > p.maxY) {
        top = p.bottom - height;
        if (top < p.minY)
            top = p.maxY - height;
        if (top < p.minY) {
            top = p.minY;
            height = p.maxY - p.minY;
        }
    }
    if (second_layout() && !keepTop) {
        top = p.minY;
        height = p.maxY - p.minY;
    }
    // A list taller than its room ends at a row's edge: the rows below
    // scroll in whole rather than showing half of one.
    if (RowCount() > 0 && ContentHeight() > height)
        height = WholeRowsHeight(height);
    // std::clamp requires minX not above maxX. The clamped edges stay in the stored placement.
    p.left = std::clamp(p.left, p.minX, p.maxX);
    p.right = std::clamp(p.right, p.minX, p.maxX);
    int left = p.left;
    // Too far right: align with the requested right edge, or else start at the area's left and
    // shrink if needed. With an area of 0 to 800, left 700, right 780 and width 200, the list
    // starts at 580.
    if (left + width > p.maxX) {
        if (p.right - width >= p.minX) {
            left = p.right - width;
        } else {
            left = p.minX;
            if (p.maxX - width < p.minX)
                width = p.maxX - p.minX;
        }
    }
    SetWindowPos(nullptr, left, top, width, height, SWP_NOZORDER);
    EnsureCurrentVisible();
}

void MyListBox::SetRowMarkAndValue(int index, const CString& mark, const CString& value)
{
    if (index < 0 || index >= Count())
        return;
    if (auto* row = dynamic_cast<MyListBoxCell*>(cells_[static_cast<size_t>(index)].get())) {
        row->mark = mark;
        row->valueText = value;
        // Measure sets the row's own width again, so the columns must be levelled after it and
        // before the relayout.
        row->Measure();
        UpdateColumns();
        if (m_hWnd) {
            Relayout();
            Invalidate(FALSE);
        }
    }
}

void MyListBox::SetCornerTextByLabel(const CString& label, const CString& text)
{
    for (int i = 0; i < Count(); ++i) {
        auto* row = dynamic_cast<MyListBoxCell*>(cells_[static_cast<size_t>(i)].get());
        // Compares the bare label, without the suffix or colon that the displayed text may carry.
        if (row && row->label == label) {
            row->corner = text;
            if (m_hWnd) {
                const RECT r = GetCellRect(i);
                InvalidateRect(&r, FALSE);
            }
            return;
        }
    }
}

// Returns -1 at once without a list or a parent. The list must already be created, and the call
// returns only when its modal loop ends.
int RunListModal(CWnd* list)
{
    CWnd* parent = list ? list->GetParent() : nullptr;
    if (!parent)
        return -1;
    // A child of a disabled window gets no input, so the parent is enabled for the loop and
    // disabled again at the end if it was before.
    const bool parentWasDisabled = !parent->IsWindowEnabled();
    if (parentWasDisabled)
        parent->EnableWindow(TRUE);
    const std::vector<HWND> disabled = DisableOtherTabStops(parent, list);
    list->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const int result = list->RunModalLoop(0);
    // Takes the handles that were disabled above, so windows disabled for other reasons are not
    // enabled by mistake.
    EnableWindowsAgain(disabled);
    if (parentWasDisabled)
        parent->EnableWindow(FALSE);
    return result;
}
