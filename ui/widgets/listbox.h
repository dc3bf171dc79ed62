#pragma once
// The row list: a cell list whose rows show a label and a value (with a
// smaller sub text and corner text), each row optionally bound to a field of
// a settings record that it edits. The list of every parameter dialog and
// of its choice list. It places itself inside a bounding area and sizes
// itself to its rows; in the panel layouts labels and values stand in two
// aligned columns and the current row carries a triangle marker.

#include "platform/sys/cstring.h"
#include "ui/widgets/cellbox.h"

#include <cstdint>
#include <vector>

// What all rows of one list share; every row points at its list's record.
struct ListBoxStyle {
    int32_t labelColumnWidth = 0, valueColumnWidth = 0;
    int32_t availableWidth = 0;
    CFont* labelFont = nullptr;
    CFont* valueFont = nullptr;
    CFont* detailFont = nullptr;
    CFont* headerFont = nullptr;
    int32_t colourScheme = 0;
    // Positive: every row that wide, showing only its label.
    int32_t fixedCellWidth = 0;
};

class MyListBoxCell : public MyCell
{
  public:
    MyListBoxCell(const ListBoxStyle* style, const CString& label, const CString& valueText, int id,
                  void* valuePtr, const void* source, int size, const CString& mark, const CString& subText,
                  int caption, int selectable, const CString& corner, const CString& labelSuffix);
    void Paint(CDC* dc, const RECT& rect, bool current) override;
    const CString& GetText() const override { return label; }
    // Sizes the row to its texts.
    void Measure();

    CString mark, label, valueText, subText, corner, labelSuffix;
    // The value the row showed (a setting) or stands for (a choice).
    std::vector<uint8_t> stored;
    void* valuePtr = nullptr;
    uint32_t valueSize = 0;
    int32_t caption = 0;
    int32_t labelWidth = 0, valueWidth = 0;
    uint8_t multiLine = 0;
    CString displayLabel;
    const ListBoxStyle* style = nullptr;
};

class MyListBox : public MyCellBox
{
  public:
    MyListBox();
    ~MyListBox() override;

    // The bounding area and the requested place, in the parent's client
    // coordinates.
    struct Placement {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, left = 0, right = 0, top = 0, bottom = 0;
    };
    BOOL CreateList(const Placement& placement, CWnd* parent, CWnd* owner, UINT id);
    void SetPlacement(const Placement& placement) { placement_ = placement; }
    const Placement& GetPlacement() const { return placement_; }

    void AddRow(const CString& label, const CString& valueText, int id, void* valuePtr, const void* source,
                int size, const CString& mark = CString(), const CString& subText = CString(),
                int caption = 0, int selectable = 1, const CString& corner = CString(),
                const CString& labelSuffix = CString());
    void AddTextRow(const CString& text, int id, bool selectable);

    const MyListBoxCell* Row(int index) const;
    void* GetRowValuePtr(int index) const;
    uint32_t GetRowValueSize(int index) const;
    const uint8_t* GetRowBytes(int index) const;
    CString GetRowValueText(int index) const;
    // Copies the current row's stored bytes when they fit `size`; nothing
    // otherwise. True when copied.
    bool CopyCurValue(void* destination, uint32_t size) const;

    // Sizes and places the window inside the bounding area.
    void FitToContent(bool keepTop);
    // Widens the columns so that FitToContent makes the list at least
    // `width` wide, scroll bar and border included; before the rows are
    // added.
    void SetMinimumWidth(int width);
    // The corner text of the first row labelled exactly `label`; nothing
    // when there is none.
    void SetCornerTextByLabel(const CString& label, const CString& text);
    // The mark and value texts of the row at `index`, the row sized anew;
    // nothing outside the list.
    void SetRowMarkAndValue(int index, const CString& mark, const CString& value);

    ListBoxStyle style;

  protected:
    void UpdateColumns() override;

    Placement placement_;
};

// Runs a created list as a modal list: the other tab-stop windows of its
// parent are disabled (the parent itself enabled) until the list's owner
// ends the loop; returns the loop's result.
int RunListModal(CWnd* list);
