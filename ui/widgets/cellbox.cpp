/*
 * Shows a scrollable list or grid of cells that it owns, with one current cell, optional check
 * marks and a scroll bar it draws itself. AddCell gives a cell its grid position, Relayout turns
 * positions into pixel rectangles in content coordinates, and GetCellRect subtracts scrollPos_ for
 * painting and hit tests. Arrow keys and clicks change the current cell through SetCurSel, which
 * runs the listeners and posts a notification to the owner, while wheel and drag go to ScrollTo.
 * Cells added before the window exists are laid out in OnCreate; later additions lay the box out
 * at once.
 */
#include "ui/widgets/cellbox.h"

#include "files/itemorderfile.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <climits>

// The schemes differ in background and highlight; text colours and thumb are common to them.
// Numbers other than 1 and 2 get the default pair.
ListScheme list_scheme(int scheme)
{
    Theme& t = theme();
    ListScheme s;
    s.text = t.Colour(1);
    s.selectedText = t.Colour(2);
    s.disabledText = t.Colour(24);
    s.thumb = t.Brush(36);
    switch (scheme) {
    case 1:
        s.background = t.Brush(39);
        s.highlight = t.Brush(41);
        break;
    case 2:
        s.background = t.Brush(32);
        s.highlight = t.Brush(43);
        break;
    default:
        s.background = t.Brush(38);
        s.highlight = t.Brush(3);
        break;
    }
    return s;
}

int ListLeftMargin()
{
    return theme().symbolColumnWidth;
}

int ListRightMargin()
{
    return theme().symbolGap;
}

int ListRowHeight()
{
    return theme().rowHeight;
}

int ListScrollBarWidth()
{
    return theme().scrollBarWidth;
}

// ---------------------------------------------------------------- cells

MyTextCell::MyTextCell(const CString& cellText, int cellId, bool canBeCurrent) : text(cellText)
{
    id = cellId;
    selectable = canBeCurrent ? 1 : 0;
    // Measured once, here, so a later change of the theme's font or margins does not reach an
    // existing cell. A text 80 wide with margins of 20 and 6 asks for 106.
    preferredWidth = MeasureText(&theme().fontList, text).cx + ListLeftMargin() + ListRightMargin();
    preferredHeight = ListRowHeight();
}

COLORREF MyTextCell::GetTextColour(bool current) const
{
    const ListScheme s = list_scheme(0);
    // Being unselectable outranks being current, so such a cell keeps the disabled colour whatever
    // the caller passes.
    if (!selectable)
        return s.disabledText;
    return current ? s.selectedText : s.text;
}

CFont* MyTextCell::GetFont() const
{
    return &theme().fontList;
}

void MyTextCell::Paint(CDC* dc, const RECT& r, bool current)
{
    const ListScheme s = list_scheme(0);
    // The whole rectangle is filled before the text goes on top, which is why InvalidateCell can
    // do without erasing.
    dc->FillRect(&r, current ? s.highlight : s.background);
    CFont* old = dc->SelectObject(GetFont());
    dc->SetTextColor(GetTextColour(current));
    dc->SetBkMode(TRANSPARENT);
    RECT t = r;
    t.left += ListLeftMargin();
    // DT_NOPREFIX keeps an ampersand in the text as a character instead of turning it into an
    // underline.
    dc->DrawText(text, &t, GetDrawFlags() | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SelectObject(old);
}

// The base constructor has measured the text in the regular font, so the width is measured again
// in the bold one. The cell has id 0 and is not selectable, so moves of the current cell pass over
// it.
MyHeaderCell::MyHeaderCell(const CString& cellText) : MyTextCell(cellText, 0, false)
{
    preferredWidth = MeasureText(&theme().fontListBold, text).cx + ListLeftMargin() + ListRightMargin();
}

COLORREF MyHeaderCell::GetTextColour(bool) const
{
    return list_scheme(0).text;
}

CFont* MyHeaderCell::GetFont() const
{
    return &theme().fontListBold;
}

// ---------------------------------------------------------------- the list

MyCellBox::MyCellBox()
    : upAction(this, &MyCellBox::OnKeyUp, true), downAction(this, &MyCellBox::OnKeyDown, true),
      leftAction(this, &MyCellBox::OnKeyLeft, true), rightAction(this, &MyCellBox::OnKeyRight, true),
      enterAction(this, &MyCellBox::OnKeyEnter), escapeAction(this, &MyCellBox::OnKeyEscape),
      cancelAction(this, &MyCellBox::Cancel), pageUpAction(this, &MyCellBox::PageUp),
      pageDownAction(this, &MyCellBox::PageDown), markAction(this, &MyCellBox::MarkAndAdvance),
      checkAllAction(this, &MyCellBox::CheckAll), uncheckAllAction(this, &MyCellBox::UncheckAll),
      moveModeAction(this, &MyCellBox::ToggleMoveMode), checkOnMoveAction(this, &MyCellBox::ToggleCheckOnMove)
{
}

MyCellBox::~MyCellBox()
{
    // The window goes while the members still exist, because OnDestroy reads cells_ and orderSink_
    // to save the order.
    if (m_hWnd)
        DestroyWindow();
}

// Takes ownership of `cell`, which must not be null. Spans below 1 count as 1. The insert position
// then moves on by one row in grid mode, whatever the span, so after a cell of several rows, or to
// begin another column, call SetInsertPosition. Outside grid mode Relayout overwrites the position
// with one derived from the cell's index.
void MyCellBox::AddCell(MyCell* cell, int columnSpan, int rowSpan)
{
    cell->firstColumn = static_cast<uint32_t>(nextColumn_);
    cell->firstRow = static_cast<uint32_t>(nextRow_);
    cell->lastColumn = static_cast<uint32_t>(nextColumn_ + std::max(columnSpan, 1) - 1);
    cell->lastRow = static_cast<uint32_t>(nextRow_ + std::max(rowSpan, 1) - 1);
    cells_.emplace_back(cell);
    if (gridMode)
        ++nextRow_;
    else
        ++nextColumn_;
    if (m_hWnd) {
        Relayout();
        InvalidateCell(Count() - 1);
    }
}

void MyCellBox::SetInsertPosition(int column, int row)
{
    nextColumn_ = column;
    nextRow_ = row;
}

void MyCellBox::AddSeparator(int column, int firstRow, int lastRow)
{
    separators_.push_back({column, firstRow, lastRow});
}

// current_ is left as it was: CurIndex yields -1 while the list is empty, but after a refill the
// old index can name a cell again. Use ResetCurrent to drop it. The separators stay too.
void MyCellBox::Clear()
{
    cells_.clear();
    nextRow_ = nextColumn_ = 0;
    if (m_hWnd) {
        Relayout();
        Invalidate();
    }
}

void MyCellBox::AddCurrentListener(std::function<void(const MyCellBox&)> listener)
{
    currentListeners_.push_back(std::move(listener));
}

const MyCell* MyCellBox::Cell(int index) const
{
    return index >= 0 && index < Count() ? cells_[static_cast<size_t>(index)].get() : nullptr;
}

int MyCellBox::CurIndex() const
{
    // A stale index (after Clear) or one on a cell that can never be current
    // (a heading) is no current cell.
    return current_ < cells_.size() && cells_[current_]->selectable ? static_cast<int>(current_) : -1;
}

int MyCellBox::GetCurId() const
{
    return GetId(CurIndex());
}

int MyCellBox::GetId(int index) const
{
    const MyCell* c = Cell(index);
    return c ? c->id : 0;
}

CString MyCellBox::GetCurText() const
{
    const MyCell* c = Cell(CurIndex());
    return c ? c->GetText() : CString();
}

int MyCellBox::FindByText(const CString& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (cells_[static_cast<size_t>(i)]->GetText() == text)
            return i;
    return -1;
}

// Turns content into client coordinates: a cell at 120 with the content scrolled by 50 is at 70. A
// bad index gives an empty rectangle, which contains no point, so hit tests against it fail.
RECT MyCellBox::GetCellRect(int index) const
{
    const MyCell* c = Cell(index);
    if (!c)
        return RECT{0, 0, 0, 0};
    RECT r = c->rect;
    r.top -= scrollPos_;
    r.bottom -= scrollPos_;
    return r;
}

bool MyCellBox::IsSelectable(int index) const
{
    const MyCell* c = Cell(index);
    return c && c->selectable;
}

// The filter narrows the selectable cells further; without a filter, being selectable is enough.
bool MyCellBox::IsCheckable(int index) const
{
    return IsSelectable(index) && (!filter_ || filter_(Cell(index)));
}

bool MyCellBox::HasOtherSelectable() const
{
    for (int i = 0; i < Count(); ++i)
        if (i != CurIndex() && IsSelectable(i))
            return true;
    return false;
}

bool MyCellBox::IsChecked(int index) const
{
    const MyCell* c = Cell(index);
    return c && c->checked;
}

bool MyCellBox::HasChecked() const
{
    for (int i = 0; i < Count(); ++i)
        if (IsChecked(i))
            return true;
    return false;
}

// Cells that cannot be checked are passed over, so a list without checkable cells, or an empty
// one, counts as fully checked.
bool MyCellBox::AllChecked() const
{
    for (int i = 0; i < Count(); ++i)
        if (IsCheckable(i) && !IsChecked(i))
            return false;
    return true;
}

// Gives the indexes an operation should apply to: the checked cells in list order or, with none
// checked, the current one. With neither, the result is empty and `firstIndex` is -1.
std::vector<int> MyCellBox::CheckedOrCurrent(int& firstIndex) const
{
    std::vector<int> indexes;
    for (int i = 0; i < Count(); ++i)
        if (IsChecked(i))
            indexes.push_back(i);
    if (indexes.empty() && CurIndex() >= 0)
        indexes.push_back(CurIndex());
    firstIndex = indexes.empty() ? -1 : indexes.front();
    return indexes;
}

void MyCellBox::GetCheckedIds(std::vector<int>& ids, int& firstIndex) const
{
    ids.clear();
    for (int i : CheckedOrCurrent(firstIndex))
        ids.push_back(GetId(i));
}

void MyCellBox::GetCheckedTexts(std::vector<std::wstring>& texts, int& firstIndex) const
{
    texts.clear();
    for (int i : CheckedOrCurrent(firstIndex))
        texts.push_back(Cell(i)->GetText().str());
}

// ---------------------------------------------------------------- layout

void MyCellBox::Relayout()
{
    UpdateColumns();
    columnWidths_.clear();
    rowHeights_.clear();
    columnX_.clear();
    rowY_.clear();
    if (gridMode) {
        // First pass: cells within one column or row set its size, never below the default.
        // Spanning cells have to wait for the second pass, as what they lack is known once these
        // sizes are final.
        for (const auto& c : cells_) {
            while (columnWidths_.size() <= c->lastColumn)
                columnWidths_.push_back(defaultColumnWidth);
            while (rowHeights_.size() <= c->lastRow)
                rowHeights_.push_back(defaultRowHeight);
            if (c->firstColumn == c->lastColumn)
                columnWidths_[c->firstColumn] = std::max(columnWidths_[c->firstColumn], c->preferredWidth);
            if (c->firstRow == c->lastRow)
                rowHeights_[c->firstRow] = std::max(rowHeights_[c->firstRow], c->preferredHeight);
        }
        // A cell over several columns or rows gets the width or height it
        // lacks, shared out over them, so that exactly its size fits.
        auto spread = [](std::vector<int>& sizes, uint32_t first, uint32_t last, int wanted) {
            int sum = 0;
            for (uint32_t i = first; i <= last; ++i)
                sum += sizes[i];
            const int n = static_cast<int>(last - first + 1);
            const int missing = wanted - sum;
            if (missing <= 0)
                return;
            // The remainder goes to the first entries, one pixel apiece. Sizes 40, 40, 40 with 130
            // wanted lack 10: 3 for each and 1 more for the first gives 44, 43, 43.
            for (uint32_t i = first; i <= last; ++i)
                sizes[i] += missing / n + (static_cast<int>(i - first) < missing % n ? 1 : 0);
        };
        for (const auto& c : cells_) {
            if (c->lastColumn > c->firstColumn)
                spread(columnWidths_, c->firstColumn, c->lastColumn, c->preferredWidth);
            if (c->lastRow > c->firstRow)
                spread(rowHeights_, c->firstRow, c->lastRow, c->preferredHeight);
        }
    } else {
        RECT client{0, 0, 0, 0};
        if (m_hWnd)
            GetClientRect(&client);
        const int usable = client.right - ListScrollBarWidth();
        // Tiles take their size from the first cell, plus 10. With 320 usable and a preferred
        // width of 90, three tiles of 100 fit and the spare 20 widens them by 6 to 106. If not
        // even one tile fits, a single column gets the usable width.
        int tileW = cells_.empty() ? 1 : cells_.front()->preferredWidth + 10;
        const int columns = std::max(1, usable / tileW);
        tileW += (usable - columns * tileW) / columns;
        const int tileH = cells_.empty() ? 0 : cells_.front()->preferredHeight + 10;
        for (size_t i = 0; i < cells_.size(); ++i) {
            MyCell& c = *cells_[i];
            c.firstColumn = c.lastColumn = static_cast<uint32_t>(static_cast<int>(i) % columns);
            c.firstRow = c.lastRow = static_cast<uint32_t>(static_cast<int>(i) / columns);
        }
        if (!cells_.empty()) {
            // Columns without a cell get no entry: two cells where three tiles would fit make two
            // columns.
            columnWidths_.assign(static_cast<size_t>(std::min<int>(columns, Count())), tileW);
            rowHeights_.assign(cells_.back()->lastRow + 1, tileH);
        }
    }
    int x = scrollBarLeft ? ListScrollBarWidth() : 0;
    // columnX_ and rowY_ hold edges, one more than there are columns or rows, so that index last +
    // 1 below is a valid right or bottom edge. Widths 50 and 70 after a left scroll bar of 16 give
    // 16, 66, 136.
    columnX_.push_back(x);
    for (int w : columnWidths_)
        columnX_.push_back(x += w);
    int y = 0;
    rowY_.push_back(y);
    for (int h : rowHeights_)
        rowY_.push_back(y += h);
    for (const auto& c : cells_)
        c->rect = RECT{columnX_[c->firstColumn], rowY_[c->firstRow], columnX_[c->lastColumn + 1],
                       rowY_[c->lastRow + 1]};
    contentHeight_ = rowHeights_.empty() ? 0 : rowY_.back();
    if (m_hWnd)
        UpdateWindow();
    // Same position and page as before, but the content height may have changed, so the position
    // has to be clamped again.
    SetScroll(scrollPos_, pageHeight_);
}

// ---------------------------------------------------------------- scrolling

void MyCellBox::SetScroll(int position, int page)
{
    if (m_hWnd)
        UpdateWindow();
    const int oldPos = scrollPos_, oldPage = pageHeight_;
    pageHeight_ = page;
    scrollPos_ = position;
    if (scrollPos_ + pageHeight_ > contentHeight_) {
        // At the end of the content the top row stays whole: the position
        // moves on to the next row's top and leaves a blank below the last.
        const int end = contentHeight_ - pageHeight_;
        int rowTop = INT_MAX;
        for (const auto& cell : cells_)
            if (cell->rect.top >= end && cell->rect.bottom > cell->rect.top)
                rowTop = std::min<int>(rowTop, cell->rect.top);
        // Ten rows of 30 in a page of 100 have `end` 200 and the next row top at 210, so a request
        // for 250 becomes 210 while 205 stays 205. When no row starts at or after `end`, as with a
        // last row taller than the page, the position is `end` itself.
        scrollPos_ = rowTop == INT_MAX ? end : std::min(rowTop, std::max(position, end));
    }
    if (scrollPos_ < 0)
        scrollPos_ = 0;
    if (scrollPos_ != oldPos || pageHeight_ != oldPage)
        OnScrollChanged();
}

// Moves the pixels already on screen and repaints what that uncovers. A request that clamping
// turns back into the old position draws nothing.
void MyCellBox::ScrollTo(int position)
{
    const int old = scrollPos_;
    SetScroll(position, pageHeight_);
    if (!m_hWnd || old == scrollPos_)
        return;
    RECT client;
    GetClientRect(&client);
    // The scroll bar's strip is kept out of the moved area, or the old thumb would travel with the
    // cells; it is redrawn below instead.
    if (scrollBarLeft)
        client.left += ListScrollBarWidth();
    else
        client.right -= ListScrollBarWidth();
    // Scrolling down from 0 to 30 passes -30, which shifts the content up.
    ScrollWindow(0, old - scrollPos_, &client, &client);
    UpdateWindow();
    CClientDC dc(this);
    DrawScrollBar(&dc);
}

// The greatest height up to `room` that cuts no row: rows of 30 in a room of 100 give 90. The
// first row counts even if it is higher than the room, and content that fits is returned at its
// full height.
int MyCellBox::WholeRowsHeight(int room) const
{
    if (contentHeight_ <= room || rowHeights_.empty())
        return std::min(contentHeight_, room);
    int height = rowHeights_.front();
    for (size_t row = 1; row < rowHeights_.size() && height + rowHeights_[row] <= room; ++row)
        height += rowHeights_[row];
    return height;
}

void MyCellBox::EnsureVisible(int index)
{
    // Both steps, each from the rectangle as it was: a cell taller than the
    // page has its top brought to 0, then moves on by its overhang.
    const RECT r = GetCellRect(index);
    if (r.top < 0)
        ScrollTo(scrollPos_ + r.top);
    if (r.bottom > pageHeight_)
        ScrollTo(scrollPos_ + r.bottom - pageHeight_);
}

// Unlike EnsureVisible, a cell outside the page is reached by putting the cell before it at the
// top, so with rows of 30 in one column, cell 5 scrolls to 120, the top of cell 4. A cell already
// in full view causes no scrolling.
void MyCellBox::EnsureCurrentVisible()
{
    const int cur = CurIndex();
    if (cur < 0)
        return;
    const RECT r = GetCellRect(cur);
    if (r.top < 0 || r.bottom > pageHeight_)
        ScrollTo(cells_[static_cast<size_t>(cur > 0 ? cur - 1 : cur)]->rect.top);
}

// ---------------------------------------------------------------- selection

void MyCellBox::SetCurrentIndex(uint32_t index)
{
    // The listeners run at once, after the change, so CurIndex already gives them the new cell. A
    // listener must not add another one, as that could invalidate this loop's iterator.
    current_ = index;
    for (const auto& listener : currentListeners_)
        listener(*this);
}

// Makes a cell current and returns whether it now is. A heading or bad index is refused before
// anything changes, which lets callers simply try one index after another. Choosing the current
// cell again succeeds without listeners or notification. Without a window the listeners still run,
// but nothing is posted.
bool MyCellBox::SetCurSel(int index, bool scroll)
{
    if (!IsSelectable(index))
        return false;
    // Forgets GridMove's position inside a spanning cell; GridMove stores it again after this
    // call.
    rememberedRow_ = rememberedColumn_ = -1;
    if (index == CurIndex())
        return true;
    // The cell being left changes its check mark, not the one being entered. IsCheckable also
    // fails for -1, so current_ is a valid index inside.
    if (multiSelect && checkOnMove && IsCheckable(CurIndex())) {
        cells_[current_]->checked ^= 1;
        InvalidateCell(CurIndex());
    }
    if (!m_hWnd) {
        SetCurrentIndex(static_cast<uint32_t>(index));
        return true;
    }
    // The old cell has to be invalidated before the index changes, since CurIndex gives the new
    // one afterwards.
    InvalidateCell(CurIndex());
    SetCurrentIndex(static_cast<uint32_t>(index));
    InvalidateCell(index);
    if (scroll)
        EnsureCurrentVisible();
    Notify(listcode::CurrentChanged);
    return true;
}

// Index 7 in a list of five becomes 4. Negative indexes are not raised, and an empty list gives
// -1, so both fail.
bool MyCellBox::SetCurSelClamped(int index)
{
    return SetCurSel(std::min(index, Count() - 1), true);
}

// An unknown text falls back to cell 0, so true does not prove that the text was found.
bool MyCellBox::SelectByText(const CString& text)
{
    const int index = FindByText(text);
    return SetCurSel(index < 0 ? 0 : index, true);
}

bool MyCellBox::SelectByTextAndId(const CString& text, int id)
{
    for (int i = 0; i < Count(); ++i)
        if (cells_[static_cast<size_t>(i)]->id == id && cells_[static_cast<size_t>(i)]->GetText() == text)
            return SetCurSel(i, true);
    return false;
}

bool MyCellBox::SelectById(int id)
{
    for (int i = 0; i < Count(); ++i)
        if (GetId(i) == id)
            return SetCurSel(i, true);
    return false;
}

// An empty prefix matches the first cell. The search ends at the first match, and if that cell is
// not selectable the result is false.
bool MyCellBox::SelectByPrefix(const CString& prefix)
{
    const std::wstring& p = prefix.str();
    for (int i = 0; i < Count(); ++i) {
        const std::wstring& t = cells_[static_cast<size_t>(i)]->GetText().str();
        if (t.size() < p.size())
            continue;
        // Whole characters, each compared without case.
        if (std::equal(p.begin(), p.end(), t.begin(),
                       [](wchar_t a, wchar_t b) { return sys::to_lower(a) == sys::to_lower(b); }))
            return SetCurSel(i, true);
    }
    return false;
}

void MyCellBox::SelectFirstSelectable()
{
    for (int i = 0; i < Count(); ++i)
        if (SetCurSel(i, true))
            return;
}

void MyCellBox::ResetCurrent()
{
    InvalidateCell(CurIndex());
    // This value lies beyond the cells, so CurIndex reports -1. Listeners run, but the owner gets
    // no notification.
    SetCurrentIndex(UINT32_MAX);
    rememberedRow_ = rememberedColumn_ = -1;
}

void MyCellBox::Notify(int code)
{
    UINT message = notifyMessage;
    // Owners set up for WM_SELECT_NOTIFY get changes of the current cell as WM_LIST_NOTIFY and the
    // other codes under the message they asked for.
    if (code == listcode::CurrentChanged && message == WM_SELECT_NOTIFY)
        message = WM_LIST_NOTIFY;
    CWnd* owner = m_hWndOwner ? CWnd::FromHandle(m_hWndOwner) : GetParent();
    // Posted, not sent: the handler runs later, when the list may have changed again, and the
    // message carries the code and control id but no cell index.
    if (owner)
        owner->PostMessage(message, static_cast<WPARAM>(code), static_cast<LPARAM>(GetDlgCtrlID()));
}

void MyCellBox::InvalidateCell(int index)
{
    if (!m_hWnd || !Cell(index))
        return;
    const RECT r = GetCellRect(index);
    InvalidateRect(&r, FALSE);
}

// ---------------------------------------------------------------- keys

void MyCellBox::GridMove(Direction direction)
{
    const int cur = CurIndex();
    if (cur < 0 || !HasOtherSelectable())
        return;
    const int columns = ColumnCount(), rows = RowCount();
    if (columns == 0 || rows == 0)
        return;
    const MyCell& c = *cells_[static_cast<size_t>(cur)];
    // Inside a spanning cell the walk resumes from the row and column where it was entered. A cell
    // over columns 0 to 2 entered downwards in column 1 is thus left in column 1, not column 0.
    const bool remembered = rememberedRow_ >= 0 && rememberedRow_ < Count() && rememberedColumn_ >= 0 &&
                            rememberedColumn_ < Count();
    int row =
        remembered ? rememberedRow_ : static_cast<int>(direction == Direction::Down ? c.lastRow : c.firstRow);
    int column = remembered ? rememberedColumn_
                            : static_cast<int>(direction == Direction::Right ? c.lastColumn : c.firstColumn);
    const int startRow = row, startColumn = column;
    const bool backwards = direction == Direction::Left || direction == Direction::Up;
    int last = cur;
    for (;;) {
        switch (direction) {
        case Direction::Left:
            if (column == 0) {
                column = columns;
                if (row == 0)
                    row = rows;
                --row;
            }
            --column;
            break;
        case Direction::Up:
            if (row == 0) {
                row = rows;
                if (column == 0)
                    column = columns;
                --column;
            }
            --row;
            break;
        case Direction::Right:
            if (++column >= columns) {
                column = 0;
                row = row + 1 >= rows ? 0 : row + 1;
            }
            break;
        case Direction::Down:
            if (++row >= rows) {
                row = 0;
                column = column + 1 >= columns ? 0 : column + 1;
            }
            break;
        }
        if (row == startRow && column == startColumn)
            return;
        int found = -1;
        for (int k = 1; k <= Count(); ++k) {
            // The search starts beside the last cell met, so where cells overlap, the next one in
            // list order wins. Adding twice the count keeps the left side from going negative:
            // with 5 cells, last 0 and k 1 it gives 9 % 5 = 4.
            const int i = backwards ? (last - k + Count() * 2) % Count() : (last + k) % Count();
            const MyCell& x = *cells_[static_cast<size_t>(i)];
            if (static_cast<int>(x.firstColumn) <= column && column <= static_cast<int>(x.lastColumn) &&
                static_cast<int>(x.firstRow) <= row && row <= static_cast<int>(x.lastRow)) {
                found = i;
                break;
            }
        }
        if (found < 0)
            continue;
        last = found;
        // A spanning cell covers several positions, so the walk can meet the current cell again
        // and has to pass on, as it does when SetCurSel refuses a heading.
        if (found != CurIndex() && SetCurSel(found, false)) {
            EnsureVisible(found);
            // Stored after SetCurSel, which resets both to -1.
            rememberedRow_ = row;
            rememberedColumn_ = column;
            return;
        }
    }
}

bool MyCellBox::CanMoveUp() const
{
    const MyCell* c = Cell(CurIndex());
    if (!c)
        return false;
    return wrap ? HasOtherSelectable() : c->firstRow > 0;
}

bool MyCellBox::CanMoveDown() const
{
    const MyCell* c = Cell(CurIndex());
    if (!c)
        return false;
    return wrap ? HasOtherSelectable() : static_cast<int>(c->lastRow) + 1 < RowCount();
}

// Without wrapping, Left and Right depend on the place in the list, not on the column, because
// GridMove carries on in the neighbouring row. Up and Down test the row instead.
bool MyCellBox::CanMoveLeft() const
{
    if (CurIndex() < 0)
        return false;
    return wrap ? HasOtherSelectable() : CurIndex() > 0;
}

bool MyCellBox::CanMoveRight() const
{
    if (CurIndex() < 0)
        return false;
    return wrap ? HasOtherSelectable() : CurIndex() + 1 < Count();
}

void MyCellBox::OnKeyUp()
{
    // In move mode the key carries the cell itself along, and the current cell does not change.
    if (MoveCurrent(true))
        return;
    if (CanMoveUp())
        GridMove(Direction::Up);
}

void MyCellBox::OnKeyDown()
{
    if (MoveCurrent(false))
        return;
    if (CanMoveDown())
        GridMove(Direction::Down);
}

// Swaps the current cell with its neighbour; at an end it trades places with the cell at the other
// end, so A B C D with A moved up becomes D B C A. False means that move mode does not apply and
// the key should move the selection.
bool MyCellBox::MoveCurrent(bool up)
{
    const int from = CurIndex();
    if (!moveMode || !IsReorderable() || Count() < 2 || from < 0)
        return false;
    const int to = up ? (from == 0 ? Count() - 1 : from - 1) : (from == Count() - 1 ? 0 : from + 1);
    MyCell& a = *cells_[static_cast<size_t>(from)];
    MyCell& b = *cells_[static_cast<size_t>(to)];
    // Position and rectangle belong to the place in the list, not to the cell. They are swapped
    // back before the pointers change places, so no new layout is needed.
    std::swap(a.rect, b.rect);
    std::swap(a.firstColumn, b.firstColumn);
    std::swap(a.firstRow, b.firstRow);
    std::swap(a.lastColumn, b.lastColumn);
    std::swap(a.lastRow, b.lastRow);
    std::swap(cells_[static_cast<size_t>(from)], cells_[static_cast<size_t>(to)]);
    // Set directly, without listeners or notification, since the same cell stays current under a
    // new index.
    current_ = static_cast<uint32_t>(to);
    if (m_hWnd) {
        InvalidateCell(from);
        InvalidateCell(to);
        EnsureCurrentVisible();
        UpdateWindow();
    }
    return true;
}

// The order is saved here as texts in their present sequence, whether or not a cell was moved.
void MyCellBox::OnDestroy()
{
    if (orderSink_) {
        std::vector<CString> texts;
        texts.reserve(cells_.size());
        for (const auto& cell : cells_)
            texts.push_back(cell->GetText());
        orderSink_->Save(texts);
    }
    CWnd::OnDestroy();
}

// With a single column there is nowhere to go sideways, so the key is handed to the owner as an
// edge code. OnKeyRight does the same, but not for an empty list.
void MyCellBox::OnKeyLeft()
{
    if (ColumnCount() <= 1) {
        Notify(listcode::LeftEdge);
        return;
    }
    if (CanMoveLeft())
        GridMove(Direction::Left);
}

void MyCellBox::OnKeyRight()
{
    if (ColumnCount() <= 1) {
        if (Count() > 0)
            Notify(listcode::RightEdge);
        return;
    }
    if (CanMoveRight())
        GridMove(Direction::Right);
}

void MyCellBox::OnKeyEnter()
{
    if (Count() > 0)
        Notify(listcode::Chosen);
}

void MyCellBox::OnKeyEscape()
{
    // The first press clears the check marks and a second one cancels. Marks go even from cells
    // the filter now excludes, which UncheckAll would leave alone.
    if (escapeClearsChecks && HasChecked()) {
        for (auto& c : cells_)
            c->checked = 0;
        if (m_hWnd)
            Invalidate();
        return;
    }
    Notify(listcode::Cancelled);
}

void MyCellBox::Cancel()
{
    Notify(listcode::Cancelled);
}

// Adds up the heights of the cells passed until a selectable one lies more than a page away. Rows
// of 30 and a page of 100 lead from cell 0 to cell 4, at 120. Headings add height but cannot be
// the target; at the end of the list the last selectable cell passed is taken.
void MyCellBox::Page(bool down)
{
    const int cur = CurIndex();
    if (cur < 0)
        return;
    auto height = [this](int i) {
        const RECT& r = cells_[static_cast<size_t>(i)]->rect;
        return static_cast<int>(r.bottom - r.top);
    };
    int target = cur, sum = 0;
    for (int i = cur;;) {
        if (down) {
            if (i + 1 >= Count())
                break;
            sum += height(i);
            ++i;
        } else {
            if (i <= 0)
                break;
            --i;
            sum += height(i);
        }
        if (IsSelectable(i)) {
            target = i;
            if (sum > pageHeight_)
                break;
        }
    }
    if (target == cur)
        return;
    // No scrolling here, because EnsureCurrentVisible would bring the preceding cell to the top,
    // and the next line wants the target there.
    SetCurSel(target, false);
    ScrollTo(cells_[static_cast<size_t>(target)]->rect.top);
}

void MyCellBox::PageUp()
{
    Page(false);
}

void MyCellBox::PageDown()
{
    Page(true);
}

void MyCellBox::SetChecked(int index, bool on)
{
    if (!IsCheckable(index))
        return;
    cells_[static_cast<size_t>(index)]->checked = on ? 1 : 0;
    InvalidateCell(index);
}

void MyCellBox::CheckAll()
{
    for (int i = 0; i < Count(); ++i)
        SetChecked(i, true);
}

void MyCellBox::UncheckAll()
{
    for (int i = 0; i < Count(); ++i)
        SetChecked(i, false);
}

void MyCellBox::MarkAndAdvance()
{
    const int cur = CurIndex();
    if (IsCheckable(cur)) {
        cells_[static_cast<size_t>(cur)]->checked ^= 1;
        InvalidateCell(cur);
    }
    // Goes to the next selectable cell without wrapping; when none follows, the current cell
    // stays.
    for (int i = cur < 0 ? 0 : cur + 1; i < Count(); ++i)
        if (SetCurSel(i, true))
            return;
}

// ---------------------------------------------------------------- window

CBrush* MyCellBox::Background() const
{
    return customBackground ? customBackground : list_scheme(colourScheme).background;
}

int MyCellBox::OnCreate(LPCREATESTRUCT cs)
{
    scrollPos_ = 0;
    // Cells added before the window existed have no rectangles yet.
    Relayout();
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetFocus();
    return 0;
}

BOOL MyCellBox::OnEraseBkgnd(CDC* dc)
{
    RECT r;
    dc->GetClipBox(&r);
    dc->FillRect(&r, Background());
    // Tells Windows that the background is done. Filling just the clip box keeps the work to the
    // part being erased.
    return TRUE;
}

void MyCellBox::DrawScrollBar(CDC* dc)
{
    if (contentHeight_ <= 0)
        return;
    RECT client;
    GetClientRect(&client);
    RECT strip = client;
    if (scrollBarLeft)
        strip.right = strip.left + ListScrollBarWidth();
    else
        strip.left = strip.right - ListScrollBarWidth();
    const auto page = static_cast<unsigned>(pageHeight_), content = static_cast<unsigned>(contentHeight_);
    // Page 100, content 300 and position 90 give a thumb from 30 to 63. At position 210, which
    // SetScroll allows for a whole top row, it would end at 103, so it is moved up to 67. The
    // early return above keeps the divisor from being zero.
    int top = static_cast<int>(page * static_cast<unsigned>(scrollPos_) / content);
    const int length = std::max(10, static_cast<int>(page * page / content));
    if (top + length > client.bottom)
        top = client.bottom - length;
    // A thumb as long as the window means there is nothing to scroll, so the strip is left blank.
    if (top <= client.top && top + length >= client.bottom) {
        dc->FillRect(&strip, Background());
        return;
    }
    RECT above = strip, thumb = strip, below = strip;
    above.bottom = top;
    thumb.top = top;
    thumb.bottom = top + length;
    below.top = top + length;
    dc->FillRect(&above, Background());
    dc->FillRect(&thumb, list_scheme(colourScheme).thumb);
    dc->FillRect(&below, Background());
}

void MyCellBox::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const RECT update = dc.m_ps.rcPaint;
    const ListScheme scheme = list_scheme(colourScheme);
    if (cells_.empty()) {
        CFont* old = dc.SelectObject(&theme().fontList);
        dc.SetTextColor(scheme.disabledText);
        dc.SetBkMode(TRANSPARENT);
        RECT r{columnX_.empty() ? 0 : columnX_.front() + ListLeftMargin(), client.top, client.right,
               client.top + ListRowHeight()};
        dc.DrawText(lang::Common::Empty(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        dc.SelectObject(old);
    }
    for (int i = 0; i < Count(); ++i) {
        const RECT r = GetCellRect(i);
        RECT overlap;
        if (IntersectRect(&overlap, &r, &update))
            cells_[static_cast<size_t>(i)]->Paint(&dc, r, i == CurIndex());
    }
    CPen pen(PS_SOLID, 1, list_scheme(0).text);
    CPen* oldPen = dc.SelectObject(&pen);
    // Separators come after the cells, whose backgrounds would cover them. A column number stands
    // for that column's left edge, and the number after the last column for the right edge of the
    // grid. A row outside the grid makes the line start or end half a row from the window's edge.
    for (const Separator& s : separators_) {
        if (s.column < 0 || s.column >= static_cast<int>(columnX_.size()))
            continue;
        const int x = columnX_[static_cast<size_t>(s.column)];
        if (x < update.left || x >= update.right)
            continue;
        const int half = ListRowHeight() / 2;
        const int y0 = s.firstRow >= 0 && s.firstRow < RowCount() ? rowY_[static_cast<size_t>(s.firstRow)]
                                                                  : client.top + half;
        const int y1 = s.lastRow >= 0 && s.lastRow < RowCount() ? rowY_[static_cast<size_t>(s.lastRow) + 1]
                                                                : client.bottom - half;
        dc.MoveTo(x, y0);
        dc.LineTo(x, y1);
    }
    // The pen is a local object and must be out of the DC before it is destroyed.
    dc.SelectObject(oldPen);
    if (contentHeight_ > client.bottom)
        DrawScrollBar(&dc);
}

void MyCellBox::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (cy <= 0)
        return;
    // Outside grid mode the number of columns depends on the width, so the tiles flow anew; a grid
    // keeps its sizes and needs just the new page height.
    if (!gridMode)
        Relayout();
    SetScroll(scrollPos_, cy);
}

// Right and bottom edges are exclusive, so a point on the border of two neighbours belongs to one
// of them.
int MyCellBox::CellAt(int x, int y) const
{
    for (int i = 0; i < Count(); ++i) {
        const RECT r = GetCellRect(i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

void MyCellBox::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    // With the mouse captured, moves and the release arrive here even when the pointer has left
    // the window.
    SetCapture();
    downAt_ = point;
    downScroll_ = scrollPos_;
    buttonHeld_ = true;
    const int hit = CellAt(point.x, point.y);
    // Does not scroll, so that the cell stays under the pointer and OnLButtonUp does not take the
    // press for a drag.
    if (hit >= 0)
        SetCurSel(hit, false);
}

// Windows sends this in place of the second button-down message. The flag is acted on, and
// cleared, by the release that follows.
void MyCellBox::OnLButtonDblClk(UINT, CPoint)
{
    SetCapture();
    doubleClick_ = true;
}

void MyCellBox::OnMouseMove(UINT, CPoint point)
{
    if (!buttonHeld_)
        return;
    // Dragging moves the content with the pointer after a dead zone of 10 pixels, so a slightly
    // shaky click does not scroll. Dragging up by 25 gives the position at the press plus 15;
    // counting from the press avoids adding up errors.
    const int dy = downAt_.y - point.y;
    if (dy > 10)
        ScrollTo(downScroll_ + dy - 10);
    else if (dy < -10)
        ScrollTo(downScroll_ + dy + 10);
}

void MyCellBox::OnLButtonUp(UINT, CPoint point)
{
    ReleaseCapture();
    const RECT r = GetCellRect(CurIndex());
    const bool inCurrent = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    // A click counts if nothing has scrolled since the press and the release is on the current
    // cell. A press on a heading changes no current cell, so releasing there has no effect.
    if (scrollPos_ == downScroll_ && (doubleClick_ || !clickNeedsDoubleClick) && inCurrent) {
        if (clickActsAsEnter)
            OnKeyEnter();
        else if (clickActsAsRight)
            OnKeyRight();
    }
    buttonHeld_ = doubleClick_ = false;
}

BOOL MyCellBox::OnMouseWheel(UINT, short delta, CPoint)
{
    // A wheel message scrolls by a third of a row whatever the size of `delta`, so three messages
    // make about one row. SetScroll stops it at both ends.
    const int step = ListRowHeight() / 3;
    ScrollTo(scrollPos_ + (delta > 0 ? -step : step));
    return TRUE;
}
