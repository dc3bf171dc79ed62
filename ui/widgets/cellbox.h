#pragma once
// The program's own list: cells laid out on a grid of columns and rows (or
// flowing as tiles), one current cell, a thin scroll bar of its own, keys
// its owner routes to it, check marks for multi-select lists, and
// notifications posted to the owner window:
//
//   code 1 item chosen (Enter), 2 cancelled (Escape, Cancel), 3 left edge,
//   4 right edge (single-column lists), 8 current cell changed
//
// with wParam = code and lParam = the list's control ID, as the list's
// notification message (WM_APP + 5 unless the owner chooses another; code 8
// always goes as WM_APP + 5 when the chosen message is WM_APP + 6).
// User-interface thread only.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/ftion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr UINT WM_LIST_NOTIFY = 0x8005;
constexpr UINT WM_SELECT_NOTIFY = 0x8006;

// The notification codes.
namespace listcode
{
constexpr int Chosen = 1;
constexpr int Cancelled = 2;
constexpr int LeftEdge = 3;
constexpr int RightEdge = 4;
constexpr int CurrentChanged = 8;
} // namespace listcode

// The colours of one list colour scheme (0 plain lists and menus, 1
// parameter dialogs, 2 their choice lists), from the theme.
struct ListScheme {
    COLORREF text = 0, selectedText = 0, disabledText = 0;
    CBrush* background = nullptr;
    CBrush* highlight = nullptr;
    CBrush* thumb = nullptr;
};
ListScheme list_scheme(int scheme);
// Left and right text margins of a cell, the row height, the scroll bar.
int ListLeftMargin();
int ListRightMargin();
int ListRowHeight();
int ListScrollBarWidth();

class ItemOrderFile;

class MyCell
{
  public:
    MyCell() = default;
    virtual ~MyCell() = default;
    virtual void Paint(CDC* dc, const RECT& rect, bool current) = 0;
    virtual const CString& GetText() const = 0;

    // Grid place; -1 until the cell is in a list.
    uint32_t firstColumn = UINT32_MAX, firstRow = UINT32_MAX, lastColumn = UINT32_MAX, lastRow = UINT32_MAX;
    // In content coordinates.
    RECT rect{0, 0, 0, 0};
    int32_t preferredWidth = 0, preferredHeight = 0;
    int32_t id = 0;
    uint8_t selectable = 1;
    uint8_t checked = 0;
};

class MyTextCell : public MyCell
{
  public:
    MyTextCell(const CString& text, int id, bool selectable);
    void Paint(CDC* dc, const RECT& rect, bool current) override;
    const CString& GetText() const override { return text; }
    virtual COLORREF GetTextColour(bool current) const;
    virtual CFont* GetFont() const;
    virtual UINT GetDrawFlags() const { return 0; }

    CString text;
};

// A heading: bold, centred, never current.
class MyHeaderCell : public MyTextCell
{
  public:
    explicit MyHeaderCell(const CString& text);
    COLORREF GetTextColour(bool current) const override;
    CFont* GetFont() const override;
    UINT GetDrawFlags() const override { return DT_CENTER; }
};

class MyCellBox : public CWnd
{
  public:
    MyCellBox();
    ~MyCellBox() override;

    // ---- content
    // Takes the cell; places it at the insert position and advances it
    // (down a row in grid mode, right a column in flow mode).
    void AddCell(MyCell* cell, int columnSpan = 1, int rowSpan = 1);
    void SetInsertPosition(int column, int row);
    // A vertical line before `column`; -1 for a row means the list's edge.
    void AddSeparator(int column, int firstRow, int lastRow);
    void Clear();
    void SetColourScheme(int scheme) { colourScheme = scheme; }
    void SetFilter(std::function<bool(const MyCell*)> filter) { filter_ = std::move(filter); }
    void AddCurrentListener(std::function<void(const MyCellBox&)> listener);

    // ---- queries (an index out of range gives the neutral result)
    int Count() const { return static_cast<int>(cells_.size()); }
    const MyCell* Cell(int index) const;
    // -1 when there is no current cell.
    int CurIndex() const;
    int GetCurId() const;
    int GetId(int index) const;
    CString GetCurText() const;
    int FindByText(const CString& text) const;
    // In window coordinates (shifted by the scroll position).
    RECT GetCellRect(int index) const;
    bool IsSelectable(int index) const;
    bool IsCheckable(int index) const;
    bool HasOtherSelectable() const;
    bool IsChecked(int index) const;
    bool HasChecked() const;
    bool AllChecked() const;
    // The ids or texts of the checked cells in index order, or the current
    // one alone when none is checked; `firstIndex` the index of the first
    // (-1 with none).
    void GetCheckedIds(std::vector<int>& ids, int& firstIndex) const;
    void GetCheckedTexts(std::vector<std::wstring>& texts, int& firstIndex) const;
    int ColumnCount() const { return static_cast<int>(columnWidths_.size()); }
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    int ColumnWidth(int column) const { return columnWidths_[static_cast<size_t>(column)]; }
    int ContentHeight() const { return contentHeight_; }
    // The height of the first rows that fit in `room`, whole; at least the
    // first row's (the content's when it fits).
    int WholeRowsHeight(int room) const;
    int ScrollPos() const { return scrollPos_; }

    // ---- selection
    // False for an index out of range or a cell that cannot be current.
    bool SetCurSel(int index, bool scroll);
    // SetCurSel of the index, or of the last cell when it lies beyond,
    // scrolling into view.
    bool SetCurSelClamped(int index);
    bool SelectById(int id);
    // The first cell whose text equals `text` exactly, else cell 0,
    // scrolling into view.
    bool SelectByText(const CString& text);
    // The first cell whose text and id both equal; false when none does.
    bool SelectByTextAndId(const CString& text, int id);
    // The first cell whose text begins with `prefix`, ignoring case
    // character by character.
    bool SelectByPrefix(const CString& prefix);
    void SelectFirstSelectable();
    void ResetCurrent();

    // ---- scrolling
    void SetScroll(int position, int page);
    void ScrollTo(int position);
    void EnsureVisible(int index);
    void EnsureCurrentVisible();

    // ---- keys (the owner routes them here)
    virtual void OnKeyUp();
    virtual void OnKeyDown();
    virtual void OnKeyLeft();
    virtual void OnKeyRight();
    virtual void OnKeyEnter();
    virtual void OnKeyEscape();
    virtual void Cancel();
    virtual void PageUp();
    virtual void PageDown();
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    bool CanMoveLeft() const;
    bool CanMoveRight() const;

    // ---- check marks
    void SetMultiSelect(bool on) { multiSelect = on ? 1 : 0; }
    void SetChecked(int index, bool checked);
    void CheckAll();
    void UncheckAll();
    void MarkAndAdvance();

    // ---- move mode
    // A list with an order sink can be reordered: in move mode Up and Down
    // move the current cell (wrapping at the ends), and when the window goes
    // the sink stores the texts of the cells in their new order. Not owned.
    void SetOrderSink(ItemOrderFile* sink) { orderSink_ = sink; }
    bool IsReorderable() const { return orderSink_ != nullptr; }
    bool IsMoveMode() const { return moveMode != 0; }
    void ToggleMoveMode() { moveMode ^= 1; }
    void ToggleCheckOnMove() { checkOnMove ^= 1; }

    // The key actions pages and dialogs bind to their keys.
    FtionVoid<MyCellBox> upAction, downAction, leftAction, rightAction, enterAction, escapeAction,
        cancelAction, pageUpAction, pageDownAction, markAction, checkAllAction, uncheckAllAction,
        moveModeAction, checkOnMoveAction;

    UINT notifyMessage = WM_LIST_NOTIFY;
    uint8_t multiSelect = 0, checkOnMove = 0, escapeClearsChecks = 1, moveMode = 0;
    uint8_t clickNeedsDoubleClick = 1, clickActsAsEnter = 1, clickActsAsRight = 0;
    uint8_t scrollBarLeft = 1;
    uint8_t gridMode = 1;
    uint8_t wrap = 1;
    int32_t colourScheme = 0;
    CBrush* customBackground = nullptr;
    int32_t defaultColumnWidth = 0, defaultRowHeight = 0;

  protected:
    virtual void UpdateColumns() {}
    virtual void OnScrollChanged() {}
    void Relayout();
    void Notify(int code);
    CBrush* Background() const;
    void DrawScrollBar(CDC* dc);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

    std::vector<std::unique_ptr<MyCell>> cells_;
    uint32_t current_ = 0;

  private:
    enum class Direction { Left, Up, Right, Down };
    // Exchanges the current cell with the one before (or after) it, wrapping.
    bool MoveCurrent(bool up);
    void GridMove(Direction direction);
    int CellAt(int x, int y) const;
    void InvalidateCell(int index);
    void SetCurrentIndex(uint32_t index);
    void Page(bool down);
    // The indexes of the checked cells, or the current one alone.
    std::vector<int> CheckedOrCurrent(int& firstIndex) const;

    struct Separator {
        int column, firstRow, lastRow;
    };
    std::vector<Separator> separators_;
    std::vector<int> columnWidths_, rowHeights_, columnX_, rowY_;
    int rememberedRow_ = -1, rememberedColumn_ = -1;
    int nextRow_ = 0, nextColumn_ = 0;
    int contentHeight_ = 0, pageHeight_ = 0, scrollPos_ = 0;
    bool buttonHeld_ = false, doubleClick_ = false;
    CPoint downAt_{0, 0};
    int downScroll_ = 0;
    std::vector<std::function<void(const MyCellBox&)>> currentListeners_;
    std::function<bool(const MyCell*)> filter_;
    ItemOrderFile* orderSink_ = nullptr;
};
