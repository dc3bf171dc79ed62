#pragma once
// The properties dialog of one graph: it edits a copy of the graph settings
// of the graph's measurement item and of the cursor positions. Nothing
// reaches the graph or its buffer before the user saves; the opener
// (CGraph::ShowProperties) then writes the results back under the buffer's
// lock.
//
// Rows so far: the cursor position (150), the second cursor position (151)
// and the delta X (152), typed in the text editor as X values of the
// graph's axis (or as a band frequency on an octave graph).

#include "core/base/measoptions.h"
#include "platform/sys/cstring.h"
#include "ui/modalparamdlg.h"

#include <cstdint>

class Axe;
namespace k7700
{
class DataBuffer;
struct DataCellTypeParam;
} // namespace k7700

// What the opener collects from the graph and its buffer.
struct GraphPropertiesInput {
    bool statisticsAllowed = false;
    int cursorIndex = 0;
    int dataFirst = 0;
    int dataLast = 0;
    int deltaCount = 0;
    int dataSpan = 0;
    CString xUnitText;
    const Axe* xAxis = nullptr; // null: the graph has no plot window
    // The band centres (ascending) and labels of an octave graph.
    const double* bandCentres = nullptr;
    int bandCentreCount = 0;
    const CString* bandLabels = nullptr;
    int bandLabelCount = 0;
    int secondCursorIndex = 0;
    int secondDataFirst = 0;
    int secondDataLast = 0;
    CString secondXUnitText;
    const Axe* secondXAxis = nullptr;
    bool trendDisplay = false;
    bool maximumAllowed = false;
    bool runup = false;
    bool rangeResetPending = false;
};

class GraphPropertiesDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowCursor = 150;
    static constexpr int kRowSecondCursor = 151;
    static constexpr int kRowDeltaX = 152;

    // The caller holds the buffer's lock.
    void Init(k7700::DataBuffer* buffer, const GraphPropertiesInput& input);

    int GetCursorIndex() const { return cursorIndex_; }
    bool IsCursorWriteBack() const { return cursorWriteBack_ != 0; }
    int GetDeltaCount() const { return deltaCount_; }
    int GetSecondCursorIndex() const { return secondCursorIndex_; }
    const k7700::MeasOptions& GetItemParams() const { return params_; }

    // The index of the centre nearest to value in ascending centres: the
    // lower one on a tie; -1 without centres.
    static int FindNearestIndex(const double* centres, int count, double value);

  protected:
    void BuildRows() override;
    void FillChoices(int) override {}
    bool SetTextValue(const CString& text, int id) override;
    bool IsTextRow(int) override { return true; }

  private:
    // The X value of an index through an axis, as the rows show it.
    static CString IndexText(const Axe& axis, double index);
    bool DeltaInUse() const;

    k7700::MeasOptions params_;
    k7700::DataBuffer* buffer_ = nullptr;                  // not owned
    const k7700::DataCellTypeParam* descriptor_ = nullptr; // not owned
    uint8_t channel_ = 0;
    uint8_t trendDisplay_ = 0;
    uint8_t maximumAllowed_ = 0;
    uint8_t statisticsAllowed_ = 0;
    uint8_t runup_ = 0;
    int cursorIndex_ = 0;
    int deltaCount_ = 0;
    int dataFirst_ = 0;
    int dataLast_ = 0;
    int dataSpan_ = 0;
    CString xUnitText_;
    const Axe* xAxis_ = nullptr;
    int secondCursorIndex_ = 0;
    int secondDataFirst_ = 0;
    int secondDataLast_ = 0;
    CString secondXUnitText_;
    const Axe* secondXAxis_ = nullptr;
    const double* bandCentres_ = nullptr;
    int bandCentreCount_ = 0;
    const CString* bandLabels_ = nullptr;
    int bandLabelCount_ = 0;
    uint8_t rangeResetPending_ = 0;
    uint8_t cursorWriteBack_ = 1;
};
