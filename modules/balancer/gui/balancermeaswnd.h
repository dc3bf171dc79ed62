#pragma once
// The working area of the balancing page while a project is open: a header
// band and one column per measuring point. The run view shows the trial
// weight of a trial run, each point's amplitude, phase and speed of the
// current run and the polar diagram of the point's runs; the result view
// shows the initial or residual unbalance and, per plane, the correction
// weight as text and as a picture of the rotor with the weight on it. The
// window keeps no balancing data: every refresh reads the page's
// BalancingData.

#include <complex>
#include <memory>
#include <vector>

#include "modules/balancer/correction.h"
#include "modules/balancer/gui/balancerhintplayer.h"
#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/display3.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/wnddoublebuffer.h"

namespace k7700
{
class BalancingData;
class ProjectBalancer;
class BalancerVectorSet;
struct BalancerRunTrend;
} // namespace k7700

class PolarDiagram;

// The picture of one plane's correction in the result view: a hidden child
// of the measurement window that shows its memory bitmap; each drawing
// fills the bitmap and repaints.
class BalancerResult : public CWndBitmap
{
  public:
    ~BalancerResult() override;
    BOOL Create(CWnd* parent);
    // The correction's picture over the whole window on the background.
    void Draw(const k7700::BalancerCorrection& correction, const k7700::ProjectBalancer& project, int plane,
              COLORREF background);
};

class BalancerMeasWnd : public CWnd
{
  public:
    static constexpr int kRunView = 0;
    static constexpr int kResultView = 1;

    // One label and value line of a column or of the header.
    struct Row {
        CString label;
        CString value;
        CString unit;
        // The value is one the checks found faulty: drawn in the error
        // colour.
        bool error = false;
        // A figure held against its limit: drawn in `colour`.
        bool coloured = false;
        COLORREF colour = 0;
    };

    BalancerMeasWnd() = default;
    using CWnd::Create;
    ~BalancerMeasWnd() override;

    bool Create(CWnd* parent, k7700::BalancingData* data, const RECT& rect, int mode);
    // Rebuilds every text and picture from the data and repaints.
    void Refresh();
    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }

    // Down: run view -> result view (when the run holds a correction) ->
    // next run; false when the data refuses the step.
    bool NextScreen();
    // Up: result view -> run view -> previous run (its result view when it
    // holds a correction).
    bool PreviousScreen();
    void SelectLeftPoint();
    void SelectRightPoint();
    // The common full-scale value of the polar diagrams of the run view:
    // the largest stored amplitude rounded up to a nice value.
    void UpdatePolarScale();
    double PolarScale() const { return polarScale_; }
    // s rounded up to 1, 1.2, 1.6, 2, 2.4, 3, 4, 5, 6, 8 or 10 times its
    // power of ten (a negative s keeps its sign; 0 stays 0).
    static double NiceScale(double s);
    // One tick of a measured run: each measured point's live amplitude,
    // phase and speed into its rows and its polar diagram (the scale grows
    // to hold them, never shrinks), the averaging count or the status into
    // the status line.
    void OnMeasTimer();
    const CString& StatusLine() const { return status_; }
    bool StatusIsWarning() const { return statusWarning_; }

    // What the window shows now.
    const std::vector<Row>& HeaderRows() const { return header_; }
    const std::vector<Row>& ColumnRows(int point) const { return columns_.at(static_cast<size_t>(point)); }
    const CString& ColumnTitle(int point) const { return titles_.at(static_cast<size_t>(point)); }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    // The form's rows as the window shows them: the header's, then each
    // column's, in the order of HeaderRows and ColumnRows.
    const std::vector<std::unique_ptr<Display3>>& HeaderForm() const { return headerForm_; }
    const std::vector<std::unique_ptr<Display3>>& ColumnForm(int point) const
    {
        return columnForms_.at(static_cast<size_t>(point));
    }
    // The result view's texts above a plane's correction rows: which
    // correction it is, and whether the trial weight stays on; and the
    // picture of the correction above them (hidden in the run view).
    const MyStaticDisplay& CorrectionHeading(int plane) const { return ResultOf(plane).heading; }
    const MyStaticDisplay& TrialNote(int plane) const { return ResultOf(plane).note; }
    const BalancerResult& ResultPicture(int plane) const { return ResultOf(plane).picture; }
    // The animated hint of a column's point in the run view (null when the
    // column has none); the polar diagram takes the space beside it.
    const BalancerHintPlayer* Hint(int point) const;
    RECT PolarRect(int point) const;
    // Before a dialog opens over the window: every hint stops on its first
    // frame. After it closed: each point's hint is chosen anew and plays.
    void StopHints();
    void StartHints();

    // The picture of one plane's correction: the rotor's rings with the
    // weight (or both parts of a split weight, or the sliding blocks) at its
    // angle, the rotation and the trial weight's position, drawn into
    // `area`; `withArc`: a single weight also shows its arc from the 0 mark
    // when the plane has a correction radius.
    static void PaintResultPicture(CDC* dc, const RECT& area, const k7700::BalancerCorrection& correction,
                                   const k7700::ProjectBalancer& project, int plane, bool withArc);
    // The polar diagram of one point's runs into `area`: a dot per run,
    // labelled "IR", "TR" (with the trial plane's number for two planes),
    // "CR1", ..., the current run's in red; a line from the initial run to
    // each trial run and the first correction run, then from run to run;
    // `live` (when given) is the reading of a run being measured, a red
    // arrow; `trend` (when given) the points that reading recorded, a
    // cloud under it. `planes` is the rotor's plane count. The live graph
    // has the four axis labels outside the circle and the caption in the
    // corner; the vector diagram (of the "Balancing Vectors" dialog and the
    // report, `vectorDiagram`) the caption above the circle, the scale at
    // 4/5 of the radius and angle ticks every 10 degrees, labelled every 30.
    static void PaintRunsPolar(CDC* dc, const RECT& area, const k7700::BalancerVectorSet& vectors, int point,
                               int currentRun, double maximum, bool clockwise, const CString& caption,
                               const std::complex<double>* live, int planes,
                               const k7700::BalancerRunTrend* trend = nullptr, bool vectorDiagram = false);
    // The label of a run in the vector pictures.
    static CString RunLabel(int run, int planes);
    // Whether the plane's angles run clockwise on the screen.
    static bool PlaneClockwise(const k7700::ProjectBalancer& project, int plane);

  protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    // Where a column's picture goes: below its rows, to the bottom.
    RECT PictureRect(int column);
    // Chooses, places and starts each column's hint and places the polar
    // diagrams beside them.
    void ShowHints();
    void BuildRunView();
    void BuildResultView();
    // The texts into the rows' windows, which are kept from refresh to
    // refresh: rows no longer needed are emptied and hidden, and taken
    // again when more are needed.
    void BuildForms();
    // A kept row, or a new one: in the common column, or alone.
    std::unique_ptr<Display3> TakeRow(bool alone);
    // Every row shown goes back to the kept ones, empty and hidden.
    void ReleaseRows();
    // The result view's texts and pictures of each column.
    void ShowResults();
    // Places the status line and every row of the form and lines their
    // values and units up.
    void PlaceForms();
    // The row's texts (`valueOnly`: its value alone, a live reading) and
    // its value's colour into its window.
    void ShowRow(Display3& form, const Row& row, bool valueOnly = false);
    int RowHeight();
    struct ResultColumn {
        MyStaticDisplay heading;
        MyStaticDisplay note;
        BalancerResult picture;
    };
    const ResultColumn& ResultOf(int plane) const { return *results_.at(static_cast<size_t>(plane)); }
    // The top of the columns' titles.
    int ColumnsTop(int rowHeight);
    bool Clockwise(int plane) const;

    k7700::BalancingData* data_ = nullptr;
    int mode_ = kRunView;
    double polarScale_ = 0.0;
    std::vector<Row> header_;
    std::vector<CString> titles_;
    std::vector<std::vector<Row>> columns_;
    std::vector<k7700::BalancerCorrection> corrections_;
    std::vector<bool> hasCorrection_;
    // Per plane, the note whether the trial weight stays on: set in the
    // result view of a trial run, kept through the later runs' results.
    std::vector<CString> trialNotes_;
    // The live vector of each point while a run is measured (amplitude,
    // phase in degrees); none before the first reading.
    struct Live {
        bool valid = false;
        double amplitude = 0.0;
        double phase = 0.0;
    };
    std::vector<Live> live_;
    CString status_;
    bool statusWarning_ = false;
    std::vector<std::unique_ptr<BalancerHintPlayer>> hints_;
    std::vector<RECT> polarRects_;
    // The rows that have a value share one label-plus-value width across
    // the header and every column, so that the values end and the units
    // begin at one x; a row of a text alone (a heading or a note) belongs
    // to none.
    Display3Column formColumn_;
    CBrush background_;
    MyStaticDisplay statusLine_;
    std::vector<std::unique_ptr<Display3>> headerForm_;
    std::vector<std::vector<std::unique_ptr<Display3>>> columnForms_;
    // The rows not shown now, empty and hidden: those of the common column
    // and those of a text alone.
    std::vector<std::unique_ptr<Display3>> spareRows_, spareTextRows_;
    // Per plane, the correction's heading and note texts of the result view.
    std::vector<CString> headings_;
    std::vector<std::unique_ptr<ResultColumn>> results_;
};
