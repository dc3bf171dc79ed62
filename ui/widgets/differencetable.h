#pragma once
// A scrollable child window listing rows of a label and two values side by
// side under a header row, for comparing two sets of values. Columns are as
// wide as their widest text, the lines alternate between two brushes by
// their place on the screen, and the window scrolls by rows and tells its
// parent (WM_VSCROLL) when the user scrolls.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <vector>

class DifferenceTableWnd : public CWnd
{
  public:
    struct Row {
        CString label, value1, value2;
        // The label alone spans the whole table.
        bool fullWidth = false;
        bool bold = false;
    };

    // The row setters overwrite every field of `row`. A value row's label
    // gets ":" unless empty; a label row has empty values; a title row spans
    // the table in bold; a bold row keeps its texts as given.
    static void SetRow(Row& row, const CString& label, const CString& value1, const CString& value2);
    static void SetLabelRow(Row& row, const CString& text);
    static void SetTitleRow(Row& row, const CString& text);
    static void SetBoldRow(Row& row, const CString& label, const CString& value1, const CString& value2);

    DifferenceTableWnd() = default;
    ~DifferenceTableWnd() override;

    void SetHeader(const Row& row) { header_ = row; }
    void AddRow(const Row& row) { rows_.push_back(row); }
    void ClearRows() { rows_.clear(); }
    // Not owned.
    void SetBrushes(CBrush* header, CBrush* evenRows, CBrush* oddRows);
    // The header brush for a negative line, else by the line's parity.
    CBrush* GetRowBrush(int line) const;
    void SetTextColor(COLORREF colour) { textColour_ = colour; }

    // Column widths, total width and row height for the rows set; call
    // before Create. The fonts are not owned.
    void Measure(CDC* dc, CFont* normal, CFont* bold);
    // One line is the header; a scroll range only when the rows fill the
    // lines under it.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    bool CanScrollDown() const;
    bool CanScrollUp() const;
    // One row when possible; the parent is not told.
    void ScrollDown();
    void ScrollUp();

    int LabelWidth() const { return labelWidth_; }
    int Value1Width() const { return value1Width_; }
    int Value2Width() const { return value2Width_; }
    int TotalWidth() const { return totalWidth_; }
    int RowHeight() const { return rowHeight_; }
    int Spacing() const { return spacing_; }
    int VisibleRows() const { return visibleRows_; }
    int FirstVisibleRow() const { return firstVisibleRow_; }
    // The vertical scroll range (0 .. maximum) and page; both 0 without one.
    bool HasScrollRange() const { return hasScrollRange_; }
    int ScrollMaximum() const { return scrollMaximum_; }
    int ScrollPage() const { return scrollPage_; }
    int ScrollPosition() const { return scrollPosition_; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaint() override;

  private:
    void MeasureRow(CDC* dc, const Row& row);
    void DrawLine(CDC* dc, int line, const Row* row);
    void DrawDataLines(CDC* dc);
    void RedrawDataLines();
    void OnVScroll(int code, int thumb);

    CBrush* headerBrush_ = nullptr;
    CBrush* oddBrush_ = nullptr;
    CBrush* evenBrush_ = nullptr;
    CFont* boldFont_ = nullptr;
    CFont* normalFont_ = nullptr;
    COLORREF textColour_ = 0;
    Row header_;
    std::vector<Row> rows_;
    int32_t spacing_ = 0;
    int32_t labelWidth_ = 0;
    int32_t value1Width_ = 0;
    int32_t value2Width_ = 0;
    int32_t totalWidth_ = 0;
    int32_t rowHeight_ = 0;
    int32_t visibleRows_ = 0;
    int32_t firstVisibleRow_ = 0;
    bool hasScrollRange_ = false;
    int32_t scrollMaximum_ = 0;
    int32_t scrollPage_ = 0;
    int32_t scrollPosition_ = 0;
};
