#pragma once
// The graph base: one double-buffered child window that shows the current
// record of one measured-data buffer. It keeps the drawing state (title,
// status and read-out texts, the plot area, the view that maps mouse
// gestures, the flags that select what is drawn), declares the operations
// every graph class fills in (cursor, zoom, move, segment and limit
// operations with their tests, header, view, recomputation, drawing) and
// runs the redraw cycle under the buffer's lock.
//
// The graph owns nothing of the data. Everything it reads from the buffer
// (the record, its header, the line window `viewState`, the dirty flag
// `changed`) it reads while holding the buffer's lock, for one drawing or
// one key action, never longer; the measuring side writes the buffer under
// the same lock and never waits on a drawing. All graph code runs on the
// user-interface thread.
//
// The buffer's line window (k7700::ViewRange) carries: first/last (visible
// lines), lowest/highest (the lines that hold data), count, step and origin
// (x of one line and of line 0), cursor, band (second-cursor width; 0 or
// less: not chosen) and spare (the trigger line last applied).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphs/axis/graphutils.h"
#include "graphs/gui/graphpropertieseditor.h"
#include "graphs/gui/signalwindow.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/table.h"
#include "ui/widgets/wnddoublebuffer.h"

namespace k7700
{
struct Bearing;
class DataBuffer;
struct DataCellTypeParam;
struct DataRecordHeader;
struct MeasParams;
struct ViewRange;
} // namespace k7700

class View;
class CGraph;
class TextGrid;
struct SignalUnitView;

// One signal of a marker table: its values and the description of its unit.
struct MarkerTableSignal {
    const double* values = nullptr;
    int count = 0;
    const SignalUnitView* unit = nullptr; // null: no unit text
};

using GraphAction = FtionVoid<CGraph>;

// Messages of a graph: to its parent on a selecting click and on a double
// click, and to the main window after a drag or wheel zoom changed the view.
constexpr UINT WM_GRAPH_CLICKED = WM_APP + 1;
constexpr UINT WM_GRAPH_DBLCLK = WM_APP + 3;
constexpr UINT WM_GRAPH_VIEW_CHANGED = WM_APP + 32;
// The timer of the flash message of the title line.
constexpr UINT_PTR kGraphFlashTimer = 10;

// While the container's record preview is open the limits cannot change.
bool& graph_record_preview_active();

// Channel selector of the limit operations: 0, 1, or both.
constexpr int kLimitBothChannels = 2;

class CGraph : public CWndDoubleBuffer
{
  public:
    CGraph();
    ~CGraph() override;

    // ---- construction and placement
    BOOL Create(CWnd* parent, k7700::DataBuffer* buffer);
    void SetBuffer(k7700::DataBuffer* buffer);
    void ShowAt(const RECT& rect, int index);
    void Hide(int index);
    void SetFixedTitle(const CString& text);
    void SetSelected(bool selected, bool highlighted);
    void LinkGraph(CGraph* other);
    void ClearLinks() { linkedGraphs.clear(); }
    void CancelLinkedRangeResets();
    void AddCursorListener(std::function<void(CGraph*)> listener);
    void ClearCursorListeners() { cursorListeners.clear(); }
    // The text in the title line for `milliseconds`, then a Refresh.
    void ShowMessage(const CString& text, UINT milliseconds);
    // The history page: the buffer loads its stored record at the history
    // time cursor and the graph shows it. A record measurement, or without
    // keepWhenInvalid a buffer left without a valid record, takes no part
    // (noPreviewRecord, hidden). Whether noPreviewRecord changed.
    bool ShowPreviewRecord(bool keepWhenInvalid);
    // The buffer's override speed when set, else the record's (Hz).
    double GetSpeed() const;

    // ---- the redraw cycle
    void Refresh();
    // The caller holds the lock.
    void DrawAll();
    // Takes the lock: Recompute when dirty, DrawAll, clear dirty.
    void RedrawLocked();
    void RedrawIfVisible(bool lock, bool align);
    void AlignLinkedGraphs();
    // Keeps the line window inside the data and the cursor inside
    // [CursorMin, CursorMax], then OnWindowChanged.
    void NormalizeLineWindow();

    // ---- guarded operations (keys, soft keys, the container)
    void MoveCursorLeftChecked(int step);
    void MoveCursorRightChecked(int step);
    void MoveSegmentLeftChecked(int step);
    void MoveSegmentRightChecked(int step);
    void ZoomInXChecked();
    void ZoomOutXChecked();
    void MoveLeftChecked(int step);
    void MoveRightChecked(int step);
    void ZoomInYChecked();
    void ZoomOutYChecked();
    void MoveUpChecked(int step);
    void MoveDownChecked(int step);
    void ZoomInZChecked();
    void ZoomOutZChecked();
    void MoveZBackChecked();
    void MoveZForwardChecked();
    void LowerLimitAChecked(int step, int ch);
    void RaiseLimitAChecked(int step, int ch);
    void LowerLimitBChecked(int step, int ch);
    void RaiseLimitBChecked(int step, int ch);

    void SetCursor(int index);
    bool PlaceCursorAt(int x, int y);
    void SetVisibleRange(double fromX, double toX);
    // Lines one key step moves: max(1, visible lines / plot width) x (step / 5 + 1).
    int KeyStep(int step);
    // The same rule over another line window and plot (the limit keys).
    static int StepOver(const k7700::ViewRange& window, const SignalWindow* plot, int step);

    // ---- the border files (loaded from the buffer's border set)
    void LoadEnvelope();
    void NextEnvelopeFile();
    // Checks the measured curve once per record and draws the borders.
    void DrawBorders(SignalWindow2D& plot, const double* values, int valueCount);

    // The graph's properties dialog; true when it ended with OK and the
    // graph took the settings. No properties, or no dialog installed: false.
    bool ShowProperties();
    // The dialog that ShowProperties runs (the window side installs it).
    static void InstallPropertiesEditor(GraphPropertiesEditorFactory factory);

    // ---- text builders
    void BuildStatusText();
    void BuildSpeedValueText();
    void BuildAveragesText();
    // Empties the averaging, speed and status texts when there is no record
    // to show.
    void ClearRecordTexts();
    static CString ValueWithUnit(const CString& value, const CString& unit);
    // One row of readoutTable: "label: ", the value right-aligned, " unit",
    // and with a non-zero status word its flag names in the warning colour.
    void AddReadoutRow(const CString& label, const CString& value, const CString& unit, uint32_t statusWord);
    // A value as the axis shows it (through its value transform); a result
    // that is not finite has no value (DBL_MAX).
    static double AxisValue(const Axe& axis, double value);
    // The time of a line on a time axis: through the axis's values creator
    // when it has one (degrees of rotation), else as AxisValue.
    static double LineTime(const Axe& axis, int line);
    // AxisValue in the instrument's number format ("-" for no value).
    static CString AxisValueText(const Axe& axis, double value);
    // AxisValueText for a cursor's read-out: a value that the digits round
    // to nothing is written with its exponent.
    static CString ReadoutValueText(const Axe& axis, double value);

    // ---- drawing pieces the graph classes call from DrawCurves
    void DrawTitle();
    void DrawStatus();
    void DrawNoData();
    bool DrawCheck();
    void DrawStatusText(SignalWindow& plot, int line);
    // Where DrawStatusText puts the status text; none when it is empty.
    std::vector<CRect> StatusTextBoxes(SignalWindow& plot, int line);
    // The values of the buffer's marked lines in a table at the left of the
    // plot: the x value and the signal's value (DrawMarkerTable2: the x
    // value through xPlot and both signals' values through yPlot). Nothing
    // without marked lines.
    void DrawMarkerTable(SignalWindow2D& plot, const MarkerTableSignal& values);
    void DrawMarkerTable2(SignalWindow2D& xPlot, SignalWindow2D& yPlot, const MarkerTableSignal& first,
                          const MarkerTableSignal& second);
    // The cells of a marker table: row 0 the x axis text and the signals'
    // unit texts, then per marked line its x value through xAxis and the
    // signals' values there through yAxis ("-" beyond a signal's values).
    void FillMarkerTable(TextGrid& grid, const Axe& xAxis, const Axe& yAxis, const MarkerTableSignal* signals,
                         int signalCount);
    void DrawMarkerGrid(TextGrid& grid, const SignalWindow& plot);
    void DrawReadout(SignalWindow& plot);
    void DrawPeriodMarks(SignalWindowDynamic& plot, double factor);
    void DrawSpeedPeriodMarks(SignalWindowDynamic& plot);
    void DrawBearingPeriodMarks(SignalWindowDynamic& plot);
    // The defect frequency, as a multiple of the shaft frequency, of the
    // first bearing period flag that is set (FTF, twice the BSF, BPFO,
    // BPFI); 0 when none is set.
    static double BearingPeriodFactor(const k7700::MeasParams& params, const k7700::Bearing& bearing);
    // The bearing of the sensor of the graph's first channel; null without
    // a channel or when that bearing is not defined.
    const k7700::Bearing* FirstChannelBearing() const;
    void DrawTriggerMark(SignalWindowDynamic& plot);
    void DrawLevelMarks(SignalWindowDynamic& plot);
    void DrawNamedMarks(SignalWindowDynamic& plot);
    static COLORREF MarkColour(int index);
    // The fixed label of a named mark's name index; empty for 0 and unknown.
    static CString NamedMarkLabel(int nameIndex);

    // ---- cursor read-out texts (each replaces readoutText)
    void ReadoutTwoValues(const SignalWindowDynamic& window, double a, double b, const CString& nameA,
                          const CString& nameB);
    void ReadoutAmplitude(const SignalWindowDynamic& window, double value, const CString& name);
    void ReadoutAmplitudeCoherence(const SignalWindowDynamic& window,
                                   const SignalWindowDynamic& coherenceWindow, double value, double coherence,
                                   const CString& name);
    void ReadoutCoherence(const SignalWindowDynamic& window, double coherence, const CString& name);
    void ReadoutPhase(const SignalWindowDynamic& window, double phase, const CString& name);
    void ReadoutTime(const SignalWindowDynamic& window, int cursorLine, double value, const CString& name);
    void ReadoutTimeTotals(const SignalWindowDynamic& window, int cursorLine, double value,
                           const CString& name, double totalRms, double total0P);
    // "t=; d=; f=<unit>; name=; <rmsName>=; <peakName>=": the cursor time,
    // the second-cursor distance and the frequency of one such period.
    void ReadoutSegment(const SignalWindowDynamic& window, int cursorLine, int width, double value,
                        const CString& name, const wchar_t* rmsName, double rms, const wchar_t* peakName,
                        double peak);

    // ---- the operations of the graph classes
    void Layout(int cx, int cy) override;
    virtual void RequestRangeReset() {}
    virtual void ApplyRangeReset(bool /*apply*/) {}
    virtual bool IsRangeResetPending() { return false; }
    virtual void SpecialKeyAction() {}
    virtual bool IsCompatible(CGraph* /*other*/) { return true; }
    virtual bool HasProperties() { return true; }
    virtual bool CanMoveSegment() { return CanMoveSegmentRight() || CanMoveSegmentLeft(); }
    virtual bool CanMoveSegmentLeft() { return false; }
    virtual bool CanMoveSegmentRight() { return false; }
    virtual bool CanChangeLimitA(int ch) { return CanRaiseLimitA(ch) || CanLowerLimitA(ch); }
    virtual bool CanRaiseLimitA(int ch);
    virtual bool CanLowerLimitA(int ch);
    virtual bool CanChangeLimitB(int ch) { return CanRaiseLimitB(ch) || CanLowerLimitB(ch); }
    virtual bool CanRaiseLimitB(int ch);
    virtual bool CanLowerLimitB(int ch);
    virtual bool CanMoveCursor() { return CanMoveCursorRight() || CanMoveCursorLeft(); }
    virtual bool CanZoom() { return CanZoomX() || CanZoomY() || CanZoomZ(); }
    virtual bool CanMove() { return CanMoveX() || CanMoveY() || CanMoveZ(); }
    virtual bool CanZoomX() { return CanZoomInX() || CanZoomOutX(); }
    virtual bool CanZoomY() { return CanZoomInY() || CanZoomOutY(); }
    virtual bool HasZDirection() { return CanZoomZ(); }
    virtual bool CanZoomZ() { return CanZoomInZ() || CanZoomOutZ(); }
    virtual bool CanMoveX() { return CanMoveLeft() || CanMoveRight(); }
    virtual bool CanMoveY() { return CanMoveDown() || CanMoveUp(); }
    virtual bool CanMoveZ() { return CanMoveZBack() || CanMoveZForward(); }
    virtual bool CanMoveCursorRight() { return false; }
    virtual bool CanMoveCursorLeft() { return false; }
    virtual bool CanZoomInX() { return false; }
    virtual bool CanZoomOutX() { return false; }
    virtual bool CanZoomInY() { return false; }
    virtual bool CanZoomOutY() { return false; }
    virtual bool CanMoveLeft() { return false; }
    virtual bool CanMoveRight() { return false; }
    virtual bool CanMoveDown() { return false; }
    virtual bool CanMoveUp() { return false; }
    virtual bool CanZoomInZ() { return false; }
    virtual bool CanZoomOutZ() { return false; }
    virtual bool CanMoveZBack() { return false; }
    virtual bool CanMoveZForward() { return false; }
    virtual bool HasSpecialKeyAction() { return false; }
    virtual bool OffersLimitsMenu() { return false; }
    // The values the peak-jumping cursor searches; null without.
    virtual const double* GetCursorData();
    virtual int CursorMax();
    virtual int CursorMin();
    // The plot area that steps the cursor; null in the base.
    virtual SignalWindowDynamic* GetPeakFinder() { return nullptr; }
    virtual int* GetCursorPtr();
    virtual int GetDataFirst();
    virtual int GetDataLast();
    virtual CString GetXAxisText() { return xAxisText; }
    virtual SignalWindow* GetAxisWindow() { return GetPeakFinder(); }
    virtual void KeepCursorVisible();
    virtual int* GetSecondCursorPtr() { return nullptr; }
    virtual SignalWindow* GetSecondAxisWindow() { return nullptr; }
    // The unit text of the second window's X axis; empty without one.
    virtual CString GetSecondAxisText() { return CString(); }
    virtual void ApplySecondCursor() {}
    // The line window of the time record the limits A and B are shown on.
    virtual k7700::ViewRange* GetSecondLineWindow() { return nullptr; }
    // The data range of the second window's lines; 0 without one.
    int GetSecondDataFirst();
    int GetSecondDataLast();
    // The band centre frequencies (ascending) and the band label texts of a
    // band graph, each with its count; null for the other graphs.
    virtual const double* GetBandCentres(int& count)
    {
        count = 0;
        return nullptr;
    }
    virtual const CString* GetBandLabels(int& count)
    {
        count = 0;
        return nullptr;
    }
    // The properties dialog offers its extended rows (the statistics table).
    virtual bool HasExtendedProperties() { return false; }
    virtual void MoveCursorLeft(int step);
    virtual void MoveCursorRight(int step);
    virtual void MoveSegmentLeft(int /*step*/) {}
    virtual void MoveSegmentRight(int /*step*/) {}
    virtual void ZoomOutX();
    virtual void ZoomInX();
    virtual void ZoomInY() {}
    virtual void ZoomOutY() {}
    virtual void MoveLeft(int step);
    virtual void MoveRight(int step);
    virtual void MoveDown(int /*step*/) {}
    virtual void MoveUp(int /*step*/) {}
    virtual void ZoomInZ() {}
    virtual void ZoomOutZ() {}
    virtual void MoveZBack() {}
    virtual void MoveZForward() {}
    virtual void OnWindowChanged() {}
    virtual void LowerLimitA(int step, int ch);
    virtual void RaiseLimitA(int step, int ch);
    virtual void LowerLimitB(int step, int ch);
    virtual void RaiseLimitB(int step, int ch);
    virtual bool HasLimits() { return false; }
    // Lays out the axes and plots of the graph class in the plot rectangle.
    virtual void DrawFrame(int left, int right, int top, int bottom, int titleHeight) = 0;
    virtual void Recompute() {}
    virtual void BuildHeader();
    virtual void CreateView() {}
    // Draws axes, curves, marks and read-outs into the memory DC.
    virtual void DrawCurves() = 0;
    virtual bool HasData();
    virtual bool HasAveragingProgress();
    virtual void OnNoData() {}
    // The container read the range of its stored records anew: a graph that
    // keeps data read over that range forgets it.
    virtual void OnDataRangeReloaded() {}

    // ---- state (see the header comment for what lives in the buffer)
    std::vector<std::function<void(CGraph*)>> cursorListeners;
    k7700::DataBuffer* buffer = nullptr; // not owned
    int graphIndex = -1;
    bool noPreviewRecord = false;
    int sizeClass = 1; // 0 to 4: the height the container gives the graph
    bool visible = false;
    bool selected = false;
    bool highlighted = false;
    bool previewLoaded = false;
    bool blankWithoutData = false;
    bool showCursor = true;
    bool showNumber = true;
    bool simpleMode = false;
    bool showDurationInTitle = true;
    bool showOption = true;
    bool drawFrame = true;
    bool frameInChannelColour = false;
    bool showTitle = true;
    bool showXAxis = true;
    bool showYAxis = true;
    bool showAverages = true;
    bool showSpeed = true;
    bool noUnit = false;
    int rightMargin = 0;
    int topMargin = 0;
    CString titlePrefix;
    int plotLeft = 0, plotRight = 0, plotTop = 0, plotBottom = 0, titleHeight = 0;
    std::vector<CGraph*> linkedGraphs; // not owned
    int minZoomWidth = 8;
    std::vector<uint8_t> channels;
    std::vector<COLORREF> channelColours;
    RECT titleRect{};
    SignalWindowStatic plot;
    CString typeText;
    CString reasonText;
    CString averagesText;
    CString averageTargetText;
    CString durationText;
    CString numberText;
    CString fixedTitle;
    bool hasFixedTitle = false;
    CString yUnitText;
    CString xAxisText;
    FormattedLabel durationLabel;
    CString readoutText;
    // Rows of values a graph class shows in its plot in place of the unit
    // text under a status or "No Data" message.
    Tools::Table readoutTable;
    CString valueText;
    CString speedValueText;
    CString statusText;
    COLORREF statusColour = 0;
    CString flashText;
    CFont* titleFont = nullptr;
    CFont* textFont = nullptr;
    COLORREF textColour = 0;
    std::unique_ptr<View> view;
    int mouseDownX = 0, mouseDownY = 0;
    std::vector<bool> envelopeBits;
    bool envelopeChecked = false;
    bool envelopeCrossed = false;
    // The 26 key actions the soft keys run, in key-table order.
    std::vector<std::unique_ptr<GraphAction>> keyActions;
    // The boxes of the labels drawn in this paint, for placing the next
    // ones clear of them (TextPlacer).
    std::vector<CRect> paintTexts;

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

    // The buffer's line window, header and type record (the lock held).
    k7700::ViewRange& Window() const;
    const k7700::DataRecordHeader& Header() const;
    const k7700::DataCellTypeParam& Type() const;
    // The DC value (a probe's gap) of channel 0 or 1 that the current record
    // carries; no value (undef) when the module had none.
    double HeaderDcValue(int channel) const;
    // The mounting angle (degrees) of the sensor of the record's channel
    // 0 or 1; FLT_MAX when it is not set or the record has no such sensor.
    float SensorAngle(int channel) const;
    bool Dirty() const;
    void ClearDirty();
    // Recompute when dirty, DrawAll, clear dirty; only while visible.
    void DrawIfVisible();
    void DrawSelectionFrame();
    void DrawCentredMessage(const CString& text, COLORREF colour);
    void DrawUnitText();
    // The read-out table in the plot when it has rows, else the unit text.
    void DrawReadoutTableOrUnit();
    // The display parameters of the buffer's item (the lock held).
    const k7700::MeasParams& Params() const;
    // The pen and brush of the colour of the graph's channel `index`.
    CPen* ChannelPen(size_t index) const;
    CBrush* ChannelBrush(size_t index) const;
    // A unit text in the text font at the lower right or the upper left
    // corner inside the plot.
    void DrawTextAtCorner(SignalWindow& area, const CString& text, bool lowerRight);
    static CRect TextBackdrop(const CRect& box, const SignalWindow& area);
    // Marks that stay visible under a text's backdrop in `area` (the time
    // graph's tacho pulses, as ticks on the plot's top line above the
    // glyphs); drawn before the text.
    virtual void DrawMarksUnderText(SignalWindow& /*area*/, const CRect& /*backdrop*/) {}
    // Both probes of the graph's two channels at their mounting angles (0
    // on top, clockwise): each label in a circle inside the plot's circle,
    // and two arcs with arrow heads from the first towards the second.
    void DrawProbeMarks(const CRect& plotRect);
    void NotifyCursorListeners();

  private:
    struct PendingReadout {
        SignalWindow* area;
        CString text;
        COLORREF colour;
    };
    // Read-outs asked for while the curves are drawn go last, shortened to
    // the room the other labels leave them.
    std::vector<PendingReadout> pendingReadouts_;
    bool deferReadouts_ = false;
    void PlaceReadout(SignalWindow& area, const CString& text);
    void BuildKeyActions();
    // The step actions of the key table, with the key panel's repeat step.
    void KeyMoveCursorLeft();
    void KeyMoveCursorRight();
    void KeyMoveLeft();
    void KeyMoveRight();
    void KeyMoveDown();
    void KeyMoveUp();
    void KeyMoveSegmentLeft();
    void KeyMoveSegmentRight();
    template <int Channel, bool Shift, bool Raise> void KeyLimit();
    // The x-kind guarded forms share this tail.
    void RedrawAndAlign();
    void CursorOperation(bool (CGraph::*test)(), void (CGraph::*action)(int), int step);
    // Writes the shift or length of channel ch (not both) one step on.
    void StepLimit(int step, int ch, bool shift, int direction);
    // The four limit tests for one channel or both.
    bool LimitTest(int ch, bool shift, bool raise);
    // The cursor frequency (f) and order (ord) fields of the read-outs.
    void FrequencyFields(const SignalWindowDynamic& window, CString& f, CString& ord, bool& withOrder) const;
};
