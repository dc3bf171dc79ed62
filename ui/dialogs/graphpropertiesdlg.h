#pragma once
// The properties dialog of one graph: it edits a copy of the graph settings
// of the graph's measurement item and of the cursor positions. Nothing
// reaches the graph or its buffer before the user saves; the opener
// (CGraph::ShowProperties) then writes the results back under the buffer's
// lock.
//
// Which rows it shows goes by the data type of the graph's measurement and
// by the current values of the copy, so rows come and go as views, axis
// kinds, the display or the cursor kind change. Cursor positions, the delta
// X, scales, the dB range and table positions are typed in the text editor;
// every other row offers its choices.

#include "core/base/measoptions.h"
#include "graphs/axis/axis.h"
#include "graphs/gui/graphpropertieseditor.h"
#include "platform/sys/cstring.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>
#include <vector>

namespace k7700
{
class DataBuffer;
struct DataCellTypeParam;
} // namespace k7700

class GraphPropertiesDlg : public ModalParamDlg, public GraphPropertiesEditor
{
  public:
    static constexpr int kRowCursor = 150;
    static constexpr int kRowSecondCursor = 151;
    static constexpr int kRowDeltaX = 152;
    static constexpr int kRowFrespView = 153;
    static constexpr int kRowOrbitView = 154;
    static constexpr int kRowBandView = 155;
    static constexpr int kRowFilteredOrbitView = 156;
    static constexpr int kRowPhaseShiftView = 157;
    static constexpr int kRowSpectrumTrendView = 159;
    static constexpr int kRowSpectrumView = 160;
    static constexpr int kRowTimeView = 161;
    static constexpr int kRowScale = 162;
    static constexpr int kRowAxisScale = 163;
    static constexpr int kRowAxisX = 164;
    static constexpr int kRowAxisY = 165;
    static constexpr int kRowAxisZ = 166;
    static constexpr int kRowOrderZ = 167;
    static constexpr int kRowRangeDb = 168;
    static constexpr int kRowOrdersTable = 169;
    static constexpr int kRowPrimaryCursor = 170;
    static constexpr int kRowSpectrumCursor = 171;
    static constexpr int kRowCursorKind = 172;
    static constexpr int kRowBearingFaults = 173;
    static constexpr int kRowDetect = 174;
    static constexpr int kRowPeaksList = 175;
    static constexpr int kRowSynchTable = 176;
    static constexpr int kRowStatisticsTable = 177;
    static constexpr int kRowSpeedPeriod = 179;
    static constexpr int kRowFtfPeriod = 180;
    static constexpr int kRowBsf2Period = 181;
    static constexpr int kRowBpfoPeriod = 182;
    static constexpr int kRowBpfiPeriod = 183;
    static constexpr int kRowDisplay = 184;
    static constexpr int kRowGraphLines = 185;
    static constexpr int kRowFrfGraphLines = 186;
    static constexpr int kRowFftOutput = 187;
    static constexpr int kRowOrder = 188;
    static constexpr int kRowGraphUnit = 189;
    static constexpr int kRowXScaleMin = 194;
    static constexpr int kRowXScaleMax = 195;
    static constexpr int kRowFrfFormat = 196;
    static constexpr int kRowTimeAxisUnit = 197;
    static constexpr int kRowTable = 1000; // 1000 + k: table position k

    GraphPropertiesDlg() = default;
    ~GraphPropertiesDlg() override = default;

    // The caller holds the buffer's lock.
    void Init(k7700::DataBuffer* buffer, const GraphPropertiesInput& input) override;
    bool Edit() override { return DoModal(false); }

    int GetCursorIndex() const override { return cursorIndex_; }
    bool IsCursorWriteBack() const override { return cursorWriteBack_ != 0; }
    int GetDeltaCount() const override { return deltaCount_; }
    int GetSecondCursorIndex() const override { return secondCursorIndex_; }
    const k7700::MeasOptions& GetItemParams() const override { return params_; }

    // The index of the centre nearest to value in ascending centres: the
    // lower one on a tie; -1 without centres.
    static int FindNearestIndex(const double* centres, int count, double value);

    // A typed scale value in the stored form: from dB over the Scale row's
    // reference while the shown Y axis is in dB, else from the shown
    // detection to RMS (the magnitude unless keepSign).
    double ParseScaleValue(const CString& text, bool keepSign) const;
    // The inverse, as the scale rows show a stored value.
    CString FormatScaleValue(double value) const;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;
    CString GetCurTextTrimmed() override;
    CString GetCurNumberText() override;
    bool IsTextRow(int) override { return true; }

  private:
    struct Choice {
        CString text;
        std::vector<uint8_t> bytes; // empty: "user", which opens the editor
        bool selectable = true;
    };
    struct Field {
        void* ptr = nullptr;
        int size = 0;
    };

    // The field a choice row edits; none for the text rows.
    Field FieldOf(int id);
    std::vector<Choice> ChoicesOf(int id);
    // The row's value text: the text of the choice equal to the field.
    CString ChoiceValueText(int id);
    void AddChoiceRow(int id, const CString& label, bool selectable = true,
                      const CString& corner = CString());

    // The row builders; they add rows at the end of the list.
    void AddScaleRows(bool onlyInTrend, int32_t* detection, uint32_t* yAxisKind, bool second);
    void AddAxisScaleRow();
    void AddDisplayRow();
    void AddDetectTypeRow();
    void AddGraphUnitRow();
    void AddCursorPositionRow();
    void AddSecondCursorPositionRow();
    void AddDeltaXRow(bool selectable);
    void AddStatisticsTableRow();
    void AddPeriodRows(bool speed, bool bearing);
    void AddTimeRows(bool withView);
    void AddApsRows(bool withDetection);
    void AddSpectrumRows();
    void AddFrespRows();
    void AddYAxisRow(bool withUnitColumn, const CString& unitColumn);
    void AddRangeRow();
    void AddOrderRows();
    // Gives the delta count its start value when the cursor needs one and
    // lowers the cursor so that the delta stays inside the data.
    void PrepareDeltaCursor(bool deltaInUse, bool deltaKind);

    CString ScaleLabel(int id) const;
    CString AxisScaleLabel() const;
    CString ScaleRowText(uint32_t kind, double value) const;
    CString AxisScaleText(uint32_t kind, double value) const;
    CString IndexText(const Axe& axis, double index) const;
    int32_t ShownDetection() const;
    bool BearingHasFaults() const;
    bool IsOctave() const { return bandCentreCount_ > 0; }
    bool IsDensity() const;
    bool IsZoom() const;
    void SetupOwnAxis();
    // The X index of a typed X value: the band or the axis index; false
    // without either.
    bool TypedIndex(double number, int& index) const;

    k7700::MeasOptions params_;
    k7700::DataBuffer* buffer_ = nullptr;                  // not owned
    const k7700::DataCellTypeParam* descriptor_ = nullptr; // not owned
    int32_t storedType_ = 0;
    int32_t effectiveType_ = 0;
    const k7700::Unit* xScaleUnit_ = nullptr;
    const k7700::Unit* scaleUnit_ = nullptr;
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
    // The X steps of one revolution of the current record, the start value
    // of a delta count.
    int revolutionSteps_ = 0;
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
    // Set by the scale rows at each build: the fields the scale value is
    // shown in (null when none).
    uint32_t* scaleYAxisKind_ = nullptr;
    int32_t* scaleDetection_ = nullptr;
    Axe ownAxis_;
};

// Makes this dialog the one every graph opens for its properties.
void InstallGraphPropertiesDialog();
