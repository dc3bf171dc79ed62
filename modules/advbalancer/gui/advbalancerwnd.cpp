/*
 * Shows a balancer project one run at a time, either as a run view with editable vectors and trial
 * weights or as a result view with correction weights, residuals and sensitivities. Typed values
 * and finished measurements are written into project_, recalculated and saved. CalculateRun hands
 * a run to solver_, whose completion arrives as a posted message; OnCalculationDone then replaces
 * the project's content with the solver's result. Between the two busy_ is set, and edits are
 * refused through IsBusy. currentRun_ and resultView_ decide what RebuildLayout creates, and
 * groupFirst_ to groupEnd_ (exclusive) marks the points measured together.
 */
#include "modules/advbalancer/gui/advbalancerwnd.h"

#include "app/iniconfig.h"
#include "core/base/undef.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/advbalancer/gui/advbalancerdlg.h"
#include "modules/balancer/balancecalc.h"
#include "modules/balancer/gui/balunitsdialog.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "text/balancingtexts.h"
#include "text/channelnames.h"
#include "text/counttexts.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenmodul.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <random>

using k7700::AdvBalancerProject;
using k7700::AdvBalancerSettings;
using k7700::AdvMeasuredVector;

namespace
{

// The file's modification time in local time as the date and the time text
// joined by a blank; the time parts -1 and the date parts 0 when it cannot
// be read.
CString script_time_text(const std::wstring& path)
{
    struct stat st {
    };
    std::tm tm{};
    std::time_t t = 0;
    // The comma expression copies the file time into t before localtime_r reads it, and the whole
    // condition fails if either call fails. tm_year counts from 1900 and tm_mon from 0, hence the
    // two offsets.
    if (::stat(sys::wide_to_utf8(path).c_str(), &st) == 0 &&
        (t = st.st_mtime, localtime_r(&t, &tm) != nullptr))
        return DateText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + L" " +
               TimeText(tm.tm_hour, tm.tm_min, tm.tm_sec);
    return DateText(0, 0, 0) + L" " + TimeText(-1, -1, -1);
}

// Formats the undefined marker itself, so empty cells show the same text that the number formatter
// gives for a missing value.
CString no_value_text()
{
    return FormatNumber(k7700::undef_value(), 3, true, false, false, false);
}

// Rejects NaN and infinities as well as the undefined marker, so that neither reaches a caption or
// a stored entry as if it were a number.
bool defined(double v)
{
    return !k7700::is_undef(v) && std::isfinite(v);
}

// Brings an angle into the range above -180 up to and including 180. fmod leaves a value strictly
// between -360 and 360, so one shift by a full turn is enough: 270 becomes -90, -270 becomes 90,
// and -180 becomes 180.
double normalized_180(double angle)
{
    double a = std::fmod(angle, 360.0);
    if (a > 180.0)
        a -= 360.0;
    else if (a <= -180.0)
        a += 360.0;
    return a;
}

// The sign is written for positive values too, so 12.34 gives +12.3; an undefined value gives the
// no-value text.
CString one_decimal(double v)
{
    if (!defined(v))
        return no_value_text();
    CString text;
    text.Format(L"%+.1f", v);
    return text;
}

CString number_text(double v)
{
    if (!defined(v))
        return no_value_text();
    return FormatNumberSigned(v, false);
}

smart::Style label_style()
{
    smart::Style s;
    s.format = DT_LEFT | DT_VCENTER;
    s.textColor = theme().graph.textNotSelected;
    s.background = theme().graph.background;
    s.font = &theme().fontSmall;
    return s;
}

// Editable and read-only cells share the same geometry. They differ in border colour and press
// feedback, which show the user where a tap has an effect.
smart::Style cell_style(bool editable)
{
    smart::Style s = label_style();
    s.format = DT_CENTER | DT_VCENTER;
    s.borderWidth = 4.0f;
    s.borderColor = editable ? theme().graph.textSelected : theme().graph.grid;
    s.pressFeedback = editable;
    s.pressedBackground = theme().graph.graphSelected;
    return s;
}

// The label parts joined by single blanks (none beside an empty part).
CString joined_label(std::initializer_list<CString> parts)
{
    CString text;
    for (const CString& p : parts) {
        if (p.IsEmpty())
            continue;
        if (!text.IsEmpty())
            text += L" ";
        text += p;
    }
    return text;
}

CString bracketed(const CString& unit)
{
    return CString(L"[") + unit + L"]";
}

// A single solution needs no name and gets an empty one, which joined_label then leaves out
// together with its blank. From two solutions on, index 0 is the least-squares one and index 1 the
// one that minimises the largest value.
CString solution_name(uint32_t s, uint32_t count)
{
    if (count < 2)
        return CString();
    return s == 0 ? CString(L"L2") : s == 1 ? CString(L"L\u221E") : CString(L"L?");
}

} // namespace

// Returns a reference to the stored function, so a caller can replace the source. The default asks
// ComparisonFolder() at each call, and therefore follows a folder that was changed after the first
// use.
AdvBalancerWnd::ReferenceSource& AdvBalancerWnd::ComparisonReferenceSource()
{
    static ReferenceSource source = [](int32_t points, int32_t planes) {
        return k7700::LoadComparisonReference(ComparisonFolder(), points, planes);
    };
    return source;
}

// The path is put together on the first call and kept after that. Since a reference is returned,
// an assignment by a caller lasts for the rest of the program.
std::wstring& AdvBalancerWnd::ComparisonFolder()
{
    static std::wstring folder = k7700::join_path(k7700::app_paths().work_dir, L"vtools");
    return folder;
}

// The solver's callback only posts a message. The result is thus taken over in the window's
// message handling and not inside the solver's call, and it is dropped when there is no window.
AdvBalancerWnd::AdvBalancerWnd(ScreenModulProject2* page, const CString& name, AdvBalancerProject* project)
    : Project2Wnd(page, name), project_(project), solver_([this](uint32_t message) {
          if (message == kCalculationDone && m_hWnd)
              PostMessage(message);
      }),
      previousKey(this, &AdvBalancerWnd::PreviousRun), nextKey(this, &AdvBalancerWnd::NextRun),
      trialKey(this, &AdvBalancerWnd::TrialKey), editKey(this, &AdvBalancerWnd::EditKey),
      groupKey(this, &AdvBalancerWnd::NextGroup), comparisonKey(this, &AdvBalancerWnd::StartComparisonPass)
{
    groupFirst_ = 0;
    groupEnd_ = project_->NextGroupStart(0);
    progress_.Create(this, RECT{0, 0, 1, 1}, cell_style(false), CString());
    progress_.ShowWindow(SW_HIDE);
    // The window was made at its size before it could place the label.
    RECT client{};
    GetClientRect(&client);
    PlaceProgress(client.right, client.bottom);
    // A run measured but never computed (the program ended meanwhile).
    for (uint32_t r = project_->GetPlaneCount(); r < project_->GetRunCount(); ++r) {
        if (project_->IsRunMeasured(r) && !project_->HasCorrectionWeights(r)) {
            MainLog.LogFormat(0, L"AdvBalancerWnd::AutoCompleteResults: calculating run %d",
                              static_cast<int>(r));
            CalculateRun(r);
            break;
        }
    }
}

// The solver is stopped before the window and the members go, because its callback reads this
// object's window handle.
AdvBalancerWnd::~AdvBalancerWnd()
{
    solver_.Stop();
    DestroyWindow();
}

bool AdvBalancerWnd::Measuring() const
{
    ScreenModulProject2* page = GetScreenModul();
    return page != nullptr && page->IsMeasuring();
}

void AdvBalancerWnd::OnSize(UINT type, int cx, int cy)
{
    Project2Wnd::OnSize(type, cx, cy);
    PlaceAll();
    PlaceProgress(cx, cy);
}

// Puts the progress cell at the top right, a quarter of the width wide and 3 pixels off the
// border: a width of 800 gives x = 597 and a cell 200 wide. Its height follows the grid row but is
// at least 12 pixels. A client area without size is ignored.
void AdvBalancerWnd::PlaceProgress(int cx, int cy)
{
    if (cx > 0 && cy > 0 && progress_.m_hWnd) {
        const RECT row = CellRect(0, 1, 0, 1);
        progress_.MoveWindow(cx - cx / 4 - 3, 0, cx / 4, std::max<int>(row.bottom - row.top, 12), TRUE);
    }
}

void AdvBalancerWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.FillSolidRect(&r, theme().graph.background);
}

// busy_ is cleared so that OnCalculationDone ignores a completion message that may already have
// been posted.
void AdvBalancerWnd::OnDestroy()
{
    busy_ = false;
    solver_.Stop();
    CWnd::OnDestroy();
}

LRESULT AdvBalancerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCalculationDone) {
        OnCalculationDone();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------------ texts

uint32_t AdvBalancerWnd::DefaultDetection() const
{
    return static_cast<uint32_t>(GlobalSettings().GetDefaultDetection());
}

// A detection of 0 in the settings means the project has none of its own; the unit text then uses
// the global default.
CString AdvBalancerWnd::AmplitudeUnitText() const
{
    const AdvBalancerSettings& s = project_->GetSettings();
    const int32_t detection = static_cast<int32_t>(s.detection != 0 ? s.detection : DefaultDetection());
    return UnitWithReferenceText(&s.amplitudeUnit, &detection, nullptr, false, false, false, nullptr);
}

// The degree sign is followed by superscript letters, AR for angles counted against the rotation
// and WR for angles counted with it. ExportReport writes the same distinction in plain letters.
CString AdvBalancerWnd::AngleMark() const
{
    return project_->GetSettings().anglesAgainstRotation ? CString(L"\u00B0\u1D2C\u1D3F")
                                                         : CString(L"\u00B0\u1D42\u1D3F");
}

CString AdvBalancerWnd::PointHeaderText(uint32_t point) const
{
    CString text;
    text.Format(L"%s %c", lang::Balancer::Point().c_str(), static_cast<wchar_t>(L'A' + point));
    return text;
}

CString AdvBalancerWnd::GetTitle2()
{
    if (resultView_)
        return CString(lang::Balancer::Result());
    return RunNameText(currentRun_, project_->GetPlaneCount());
}

// ----------------------------------------------------------------- layout

RECT AdvBalancerWnd::CellRect(int c0, int c1, int r0, int r1) const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    const double w = client.right - client.left;
    const double h = client.bottom - client.top;
    // 17 column weights: the label column 3, then a gap 0.1 and a value
    // column 1, eight times; spread over 1 % .. 99 % of the width.
    auto columnEdge = [&](int edge) {
        // Adds up the weights left of the edge and divides by their total of 3 + 8 * 1.1 = 11.8.
        // In a client area 1000 wide, the first value column lies between edges 2 and 3: the
        // weights before them are 3.1 and 4.1, which gives the pixels 267 and 351.
        double sum = 0.0, at = 0.0;
        for (int k = 0; k < 17; ++k) {
            const double weight = k == 0 ? 3.0 : (k % 2 == 1 ? 0.1 : 1.0);
            sum += weight;
            if (k < edge)
                at += weight;
        }
        return static_cast<int>(std::lround(w * (0.01 + 0.98 * at / sum)));
    };
    // Rows cover 1 % to 95 % of the height. The product 0.94 * edge comes first and makes the
    // division a floating-point one; edge / rows_ alone would be cut to an integer.
    auto rowEdge = [&](int edge) { return static_cast<int>(std::lround(h * (0.01 + 0.94 * edge / rows_))); };
    return RECT{columnEdge(c0), rowEdge(r0), columnEdge(c1), rowEdge(r1)};
}

// Each widget keeps its grid edges in widgets_, so a change of size needs no rebuild. The wait
// note is no grid widget and is centred separately at a third of the width and a sixth of the
// height.
void AdvBalancerWnd::PlaceAll()
{
    for (Placed& p : widgets_)
        if (p.widget->m_hWnd) {
            const RECT r = CellRect(p.c0, p.c1, p.r0, p.r1);
            p.widget->MoveWindow(&r, TRUE);
        }
    if (waitNote_ && waitNote_->m_hWnd) {
        RECT client{};
        GetClientRect(&client);
        const int cx = client.right / 3, cy = client.bottom / 6;
        waitNote_->MoveWindow(client.right / 2 - cx / 2, client.bottom / 2 - cy / 2, cx, cy, TRUE);
    }
}

// widgets_ owns the label. The returned pointer stays good when the vector grows, because only the
// unique_ptr moves, but it ends with the next RebuildLayout.
smart::Display* AdvBalancerWnd::AddLabel(const CString& text, int c0, int c1, int r0, int r1, UINT format)
{
    auto label = std::make_unique<smart::Display>();
    smart::Style style = label_style();
    style.format = format;
    label->Create(this, CellRect(c0, c1, r0, r1), style, text);
    smart::Display* raw = label.get();
    widgets_.push_back({std::move(label), c0, c1, r0, r1});
    return raw;
}

// Maps a value column to its grid edges and steps over the gap before it: column 0 lies between
// edges 2 and 3, column 1 between 4 and 5.
smart::Display* AdvBalancerWnd::AddCell(const CString& text, int column, int r0, int r1)
{
    auto cell = std::make_unique<smart::Display>();
    const int c0 = 2 * column + 2;
    cell->Create(this, CellRect(c0, c0 + 1, r0, r1), cell_style(false), text);
    smart::Display* raw = cell.get();
    widgets_.push_back({std::move(cell), c0, c0 + 1, r0, r1});
    return raw;
}

// The caller makes the entry, since its type decides what is edited; placing and ownership are the
// same as in AddCell. The caption starts empty and is set by the fill methods.
template <typename T> T* AdvBalancerWnd::AddEntry(std::unique_ptr<T> entry, int column, int r0, int r1)
{
    const int c0 = 2 * column + 2;
    entry->Create(this, CellRect(c0, c0 + 1, r0, r1), cell_style(true), CString());
    T* raw = entry.get();
    widgets_.push_back({std::move(entry), c0, c0 + 1, r0, r1});
    return raw;
}

std::vector<smart::Display*> AdvBalancerWnd::Widgets() const
{
    std::vector<smart::Display*> list;
    for (const Placed& p : widgets_)
        list.push_back(p.widget.get());
    return list;
}

// A second request to show keeps the note that is already up, so IsBusy may ask repeatedly. The
// note is created with a dummy size, and PlaceAll gives it the real one.
void AdvBalancerWnd::ShowWait(bool show)
{
    if (!show) {
        waitNote_.reset();
        return;
    }
    if (waitNote_ || !m_hWnd)
        return;
    waitNote_ = std::make_unique<smart::Display>();
    smart::Style style = cell_style(true);
    style.font = &theme().fontBig;
    waitNote_->Create(this, RECT{0, 0, 1, 1}, style, CString(lang::Common::Wait()));
    PlaceAll();
}

// Throws away the child widgets and creates those of the current view again. Pointers held from
// earlier, for example in the edit sequence, are invalid afterwards.
void AdvBalancerWnd::RebuildLayout()
{
    // The raw pointers are cleared together with their owners in widgets_. Other methods test
    // trialMass_ and speed_ for null to find out whether the view has such a field, so a stale
    // pointer would be used as if the field were there.
    trialMass_ = trialAngle_ = speed_ = nullptr;
    removeTrial_ = nullptr;
    channels_.clear();
    amplitudes_.clear();
    phases_.clear();
    editSequence_.clear();
    pointHeaders_.clear();
    residualCells_.clear();
    massCells_.clear();
    angleCells_.clear();
    sensitivityCells_.clear();
    widgets_.clear();
    ShowWait(false);
    if (!m_hWnd)
        return;
    if (resultView_)
        BuildResultView();
    else
        BuildRunView();
    PlaceAll();
    Invalidate(TRUE);
    if (GetScreenModul() != nullptr)
        GetScreenModul()->UpdateTitle();
    // Comes last because it may open a message box, and the finished view should be behind it.
    ShowTrialWeightHints();
}

void AdvBalancerWnd::BuildResultView()
{
    // While this very run is being computed there is nothing to show but the wait note.
    // OnCalculationDone rebuilds the layout once the result is in.
    if (busy_ && solver_.GetTargetRun() == currentRun_) {
        ShowWait(true);
        return;
    }
    // Twice the 19 rows of the run view. A cell two rows high here is therefore as high as a
    // one-row cell there.
    rows_ = 38;
    const AdvBalancerSettings& s = project_->GetSettings();
    const uint32_t planes = project_->GetPlaneCount();
    const uint32_t points = project_->GetPointCount();
    const uint32_t count = project_->GetSolutionCount(currentRun_);
    const CString massUnit = UnitText(&s.massUnit);
    AddLabel(CString(lang::Balancer::Plane()), 0, 1, 2, 4);
    for (uint32_t p = 0; p < planes; ++p) {
        CString number;
        number.Format(L"%u", p + 1);
        AddLabel(number, 2 * static_cast<int>(p) + 2, 2 * static_cast<int>(p) + 3, 2, 4,
                 DT_CENTER | DT_VCENTER);
    }
    massCells_.resize(count);
    angleCells_.resize(count);
    for (uint32_t sol = 0; sol < count; ++sol) {
        // A solution takes two rows for the mass, two for the angle and one left free. The first
        // begins at row 4, the second at row 9.
        const int row = 4 + 5 * static_cast<int>(sol);
        const CString name = solution_name(sol, count);
        AddLabel(joined_label({CString(lang::Common::Mass()), name, bracketed(massUnit)}), 0, 1, row,
                 row + 2);
        AddLabel(joined_label({CString(lang::Common::Angle()), name, bracketed(AngleMark())}), 0, 1, row + 2,
                 row + 4);
        for (uint32_t p = 0; p < planes; ++p) {
            massCells_[sol].push_back(AddCell(CString(), static_cast<int>(p), row, row + 2));
            angleCells_[sol].push_back(AddCell(CString(), static_cast<int>(p), row + 2, row + 4));
        }
    }
    // Leaves a gap after the last solution: with two solutions the angle cells end at row 13 and
    // the residual heading begins at row 16.
    int row = 6 + 5 * static_cast<int>(count);
    AddLabel(joined_label({CString(lang::Balancer::ResidualVibrations()), bracketed(AmplitudeUnitText())}), 0,
             17, row, row + 2);
    row += 2;
    AddLabel(CString(lang::Balancer::Point()), 0, 1, row, row + 2);
    for (uint32_t i = 0; i < points; ++i) {
        CString letter;
        letter.Format(L"%c", static_cast<wchar_t>(L'A' + i));
        AddLabel(letter, 2 * static_cast<int>(i) + 2, 2 * static_cast<int>(i) + 3, row, row + 2,
                 DT_CENTER | DT_VCENTER);
    }
    row += 2;
    residualCells_.resize(count);
    sensitivityCells_.resize(count);
    for (uint32_t sol = 0; sol < count; ++sol) {
        const CString name = solution_name(sol, count);
        // Residual cells exist only for an overdetermined project. Otherwise the solution's list
        // stays empty, and the loop in FillResultView has nothing to fill.
        if (project_->IsOverdetermined()) {
            AddLabel(name, 0, 1, row, row + 2);
            for (uint32_t i = 0; i < points; ++i)
                residualCells_[sol].push_back(AddCell(CString(), static_cast<int>(i), row, row + 2));
            row += 2;
        }
        const k7700::AdvSensitivitySet set = project_->GetSensitivity(currentRun_, sol, DefaultDetection());
        for (const k7700::AdvSensitivityCurve& curve : set.curves) {
            CString percent;
            // Whole percentages are written without a decimal, others with one: 50 gives 50% and
            // 12.5 gives 12.5%.
            if (std::floor(curve.percent) == curve.percent)
                percent.Format(L"%.0f%%", static_cast<double>(curve.percent));
            else
                percent.Format(L"%.1f%%", static_cast<double>(curve.percent));
            AddLabel(joined_label({name, percent}), 0, 1, row, row + 2);
            std::vector<smart::Display*> cells;
            for (uint32_t i = 0; i < points; ++i)
                cells.push_back(AddCell(CString(), static_cast<int>(i), row, row + 2));
            // The cells are kept in the order of the curves, because FillResultView matches them
            // to a newly fetched set by index alone.
            sensitivityCells_[sol].push_back(std::move(cells));
            row += 2;
        }
        row += 1;
    }
    FillResultView();
}

// Creates the entries of one run. A trial run gets mass, angle and the removal choice at the top,
// run 0 gets the speed there, and below follow bands of points with channel, amplitude and phase.
// The values are filled in at the end, when all entries exist.
void AdvBalancerWnd::BuildRunView()
{
    rows_ = 19;
    const AdvBalancerSettings& s = project_->GetSettings();
    const uint32_t planes = project_->GetPlaneCount();
    const uint32_t points = project_->GetPointCount();
    channelChoices_.clear();
    const int channels = static_cast<int>(GlobalInstrument().GetAcChannelCount());
    // Channel 0 is offered even if the instrument reports none, and -1 at the end stands for off.
    for (int c = 0; c < std::max(channels, 1); ++c)
        channelChoices_.push_back(c);
    channelChoices_.push_back(-1);

    if (project_->IsTrialRun(currentRun_)) {
        CString title;
        if (planes == 1)
            title = lang::Balancer::TrialWeight();
        else
            title.Format(lang::Balancer::TrialWeightInPlane().c_str(), static_cast<int>(currentRun_));
        AddLabel(title, 0, 17, 0, 1);
        const CString massLabel =
            joined_label({CString(lang::Common::Mass()), bracketed(UnitText(&s.massUnit))});
        AddLabel(massLabel, 0, 1, 1, 2);
        trialMass_ = AddEntry(std::make_unique<smart::NumEntry<double>>(), 0, 1, 2);
        trialMass_->SetPrompt(title + L"\n" + massLabel);
        // Guards the entries whose change makes later runs outdated: the user must agree to lose
        // those runs before the entry may be edited.
        trialMass_->SetCanEdit([this] { return ConfirmDeleteNextRuns(); });
        trialMass_->SetAfterEdit([this] { return OnTrialMassEntered(); });
        const CString angleLabel = joined_label({CString(lang::Balancer::Angle()), bracketed(AngleMark())});
        AddLabel(angleLabel, 0, 1, 2, 3);
        trialAngle_ = AddEntry(std::make_unique<smart::NumEntry<double>>(), 0, 2, 3);
        trialAngle_->SetPrompt(title + L"\n" + angleLabel);
        trialAngle_->SetCanEdit([this] { return ConfirmDeleteNextRuns(); });
        trialAngle_->SetAfterEdit([this] { return StoreTrialWeight(); });
        AddLabel(CString(lang::BalancerBasicDlg::RemoveTrial()), 0, 1, 3, 4);
        removeTrial_ = AddEntry(std::make_unique<smart::SelectEntry<bool>>(), 0, 3, 4);
        removeTrial_->SetChoices({true, false});
        removeTrial_->SetValueText(
            [](const bool& v) { return CString(v ? lang::Common::yes() : lang::Common::no()); });
        removeTrial_->SetPrompt(title + L"\n" + CString(lang::BalancerBasicDlg::RemoveTrial()));
        removeTrial_->SetCanEdit([this] { return ConfirmDeleteNextRuns(); });
        removeTrial_->SetAfterEdit([this] { return OnRemoveTrialChosen(); });
    }
    if (currentRun_ == 0) {
        const CString label =
            joined_label({CString(lang::Common::Speed()), bracketed(UnitText(&s.speedUnit))});
        AddLabel(label, 0, 1, 1, 2);
        speed_ = AddEntry(std::make_unique<smart::NumEntry<double>>(), 0, 1, 2);
        speed_->SetPrompt(label);
        speed_->SetCanEdit([this] { return ConfirmDeleteNextRuns(); });
        speed_->SetAfterEdit([this] { return OnValueEntered(0); });
        // Puts the speed at position 0 of the edit sequence, so that OnValueEntered(0) goes on
        // with the first point's amplitude.
        editSequence_.push_back(speed_);
    }
    const CString amplitudeLabel =
        joined_label({CString(lang::Common::Amplitude()), bracketed(AmplitudeUnitText())});
    const CString phaseLabel = joined_label({CString(lang::Common::Phase()), bracketed(AngleMark())});
    for (uint32_t k = 0; k < points; ++k) {
        // Every kColumns points start a new band of five rows, four used and one free. The first
        // band begins at row 5; the point with index kColumns opens the second at row 10 in column
        // 0 and gets the row labels again.
        const int band = 5 + 5 * static_cast<int>(k / kColumns);
        const int column = static_cast<int>(k % kColumns);
        if (column == 0) {
            AddLabel(CString(lang::Balancer::Point()), 0, 1, band, band + 1);
            AddLabel(CString(lang::MeasDlg::Channel()), 0, 1, band + 1, band + 2);
            AddLabel(amplitudeLabel, 0, 1, band + 2, band + 3);
            AddLabel(phaseLabel, 0, 1, band + 3, band + 4);
        }
        const CString header = PointHeaderText(k);
        pointHeaders_.push_back(
            AddLabel(header, 2 * column + 2, 2 * column + 3, band, band + 1, DT_CENTER | DT_VCENTER));
        auto* channel = AddEntry(std::make_unique<smart::SelectEntry<int>>(), column, band + 1, band + 2);
        channel->SetChoices(channelChoices_);
        channel->SetValueText(
            [](const int& c) { return c < 0 ? CString(lang::Common::off()) : ChannelName(c); });
        channel->SetPrompt(header + L" - " + CString(lang::MeasDlg::Channel()));
        // The channel only needs an idle solver. Choosing one changes no stored vector, so the
        // later runs may stay.
        channel->SetCanEdit([this] { return CanEdit(); });
        channel->SetAfterEdit([this, k] { return OnChannelChosen(k); });
        channels_.push_back(channel);
        auto* amplitude = AddEntry(std::make_unique<smart::NumEntry<double>>(), column, band + 2, band + 3);
        amplitude->SetPrompt(header + L" - " + amplitudeLabel);
        amplitude->SetCanEdit([this] { return ConfirmDeleteNextRuns(); });
        // The position is taken before the amplitude is appended, so the phase is at + 1. In run 0
        // the speed comes first and point B has positions 3 and 4; in other runs it has 2 and 3.
        const size_t at = editSequence_.size();
        amplitude->SetAfterEdit([this, at] { return OnValueEntered(at); });
        editSequence_.push_back(amplitude);
        amplitudes_.push_back(amplitude);
        auto* phase = AddEntry(std::make_unique<smart::NumEntry<double>>(), column, band + 3, band + 4);
        phase->SetPrompt(header + L" - " + phaseLabel);
        phase->SetCanEdit([this] { return ConfirmDeleteNextRuns(); });
        phase->SetAfterEdit([this, at] { return OnValueEntered(at + 1); });
        editSequence_.push_back(phase);
        phases_.push_back(phase);
    }
    FillRunView();
    UpdateChannelMarkers();
    UpdateRemoveTrialChoice();
}

void AdvBalancerWnd::UpdateRemoveTrialChoice()
{
    if (removeTrial_)
        removeTrial_->SetValue(project_->IsTrialWeightRemoved(currentRun_));
}

namespace
{

// Keeps an entry's value and its caption in step. For an undefined value the entry is emptied, the
// text passed in is ignored and the no-value text is shown.
void show_number(smart::NumEntry<double>* entry, double value, const CString& text)
{
    if (defined(value)) {
        entry->SetValue(value);
        entry->SetCaption(text, true);
    } else {
        entry->ClearValue();
        entry->SetCaption(no_value_text(), true);
    }
}

} // namespace

// Copies the project's values of the current run into the entries. It is called after each stored
// input and each new reading, so the screen shows what the project holds and not what was typed.
// In the result view it does nothing.
void AdvBalancerWnd::FillRunView()
{
    if (resultView_)
        return;
    for (uint32_t i = 0; i < amplitudes_.size(); ++i) {
        const AdvMeasuredVector v = project_->GetMeasuredVector(currentRun_, i, DefaultDetection());
        const double phase = defined(v.phase) ? normalized_180(v.phase) : v.phase;
        show_number(amplitudes_[i], v.amplitude, number_text(v.amplitude));
        show_number(phases_[i], phase, one_decimal(phase));
        channels_[i]->SetValue(project_->GetPointChannel(i));
    }
    if (speed_) {
        const double speed = project_->FirstDefinedSpeed();
        show_number(speed_, speed,
                    defined(speed) ? FormatNumber(speed, 5, true, true, true, false) : CString());
        // An unknown speed is shown as an empty field, replacing the no-value text that
        // show_number has just set.
        if (!defined(speed))
            speed_->SetCaption(CString(), true);
    }
    if (trialMass_) {
        const k7700::AdvPolarValue w = project_->GetTrialWeight(currentRun_);
        show_number(trialMass_, w.magnitude,
                    defined(w.magnitude) ? FormatNumber(w.magnitude, 4, true, true, true, false) : CString());
        show_number(trialAngle_, defined(w.angle) ? w.angle : k7700::undef_value(), one_decimal(w.angle));
    }
}

// Only writes captions into the cells made by BuildResultView. The sensitivity loops are bounded
// by the cells as well as by the fetched set, so a set of another size cannot lead past either.
void AdvBalancerWnd::FillResultView()
{
    if (!resultView_)
        return;
    for (uint32_t sol = 0; sol < massCells_.size(); ++sol) {
        for (uint32_t p = 0; p < massCells_[sol].size(); ++p) {
            const k7700::AdvPolarValue w = project_->GetCorrectionWeight(currentRun_, sol, p);
            massCells_[sol][p]->SetCaption(number_text(w.magnitude), true);
            angleCells_[sol][p]->SetCaption(one_decimal(defined(w.angle) ? normalized_180(w.angle) : w.angle),
                                            true);
        }
        for (uint32_t i = 0; i < residualCells_[sol].size(); ++i) {
            const k7700::AdvPolarValue r = project_->GetResidual(currentRun_, sol, i, DefaultDetection());
            residualCells_[sol][i]->SetCaption(number_text(r.magnitude), true);
        }
        const k7700::AdvSensitivitySet set = project_->GetSensitivity(currentRun_, sol, DefaultDetection());
        for (size_t c = 0; c < sensitivityCells_[sol].size() && c < set.curves.size(); ++c)
            for (size_t i = 0; i < sensitivityCells_[sol][c].size() && i < set.curves[c].maximum.size(); ++i)
                sensitivityCells_[sol][c][i]->SetCaption(number_text(set.curves[c].maximum[i]), true);
    }
}

// Replaces the header text by the bare letter and adds a star to the points that the next
// measurement will take, those of the current group that have a channel. With the group 0 to 2
// (exclusive) and point B off, only A is starred.
void AdvBalancerWnd::UpdateChannelMarkers()
{
    if (resultView_)
        return;
    for (uint32_t i = 0; i < pointHeaders_.size(); ++i) {
        const int32_t channel = project_->GetPointChannel(i);
        channels_[i]->SetValue(channel);
        CString text;
        text.Format(L"%c", static_cast<wchar_t>(L'A' + i));
        if (i >= groupFirst_ && i < groupEnd_ && channel >= 0)
            text += L"*";
        pointHeaders_[i]->SetCaption(text, true);
    }
}

// ------------------------------------------------------------- navigation

void AdvBalancerWnd::GoToRun(uint32_t run, bool allowResultView)
{
    const uint32_t old = currentRun_;
    currentRun_ = run;
    resultView_ = allowResultView && project_->IsCorrectionStage(run);
    // Looks up the limits of the group around its present first point again, as settings or
    // channels may have changed them.
    project_->GetGroupOfPoint(groupFirst_, groupFirst_, groupEnd_);
    RebuildLayout();
    if (run == old + 1)
        ShowProjectMessages();
}

// While the solver works, stepping on is barred only in the result view at or beyond the run being
// computed. Otherwise the run must be measured without errors, or the next run must already exist.
bool AdvBalancerWnd::CanGoNext()
{
    if (Measuring())
        return false;
    if (busy_)
        return !(solver_.GetTargetRun() <= currentRun_ && resultView_);
    return (project_->IsRunMeasured(currentRun_) && !project_->HasErrors()) ||
           project_->HasRunIndex(currentRun_ + 1);
}

// From the last trial run on, each run is followed by its result view. With 2 planes the order is
// run 0, run 1, run 2, result of 2, run 3, result of 3.
void AdvBalancerWnd::NextRun()
{
    if (!CanGoNext())
        return;
    if (resultView_) {
        resultView_ = false;
        ++currentRun_;
    } else if (currentRun_ >= project_->GetPlaneCount()) {
        GoToRun(currentRun_, true);
        RefreshPageKeys();
        return;
    } else {
        ++currentRun_;
    }
    project_->GetGroupOfPoint(groupFirst_, groupFirst_, groupEnd_);
    RebuildLayout();
    ShowProjectMessages();
    RefreshPageKeys();
}

// Walks the order of NextRun backwards: a result view leads to its own run, and a run leads to the
// result view of the one before it if that is a correction stage. The run view of run 0 is the
// end.
void AdvBalancerWnd::PreviousRun()
{
    if (Measuring() || (currentRun_ == 0 && !resultView_))
        return;
    if (resultView_) {
        resultView_ = false;
        RebuildLayout();
    } else {
        GoToRun(currentRun_ - 1, true);
    }
    RefreshPageKeys();
}

void AdvBalancerWnd::NextGroup()
{
    project_->NextGroup(groupFirst_, groupEnd_);
    UpdateChannelMarkers();
}

void AdvBalancerWnd::RefreshPageKeys()
{
    if (GetScreenModul() != nullptr && GetScreenModul()->m_hWnd)
        GetScreenModul()->RefreshKeys();
}

// ---------------------------------------------------------------- editing

bool AdvBalancerWnd::IsBusy()
{
    if (!busy_)
        return false;
    ShowWait(true);
    return true;
}

bool AdvBalancerWnd::CanEdit()
{
    return !IsBusy();
}

// Serves both as the edit guard of the entries and as the last step of PrepareMeas. On yes the
// later runs are removed from the project right here, before the caller changes anything. Without
// later runs no question is asked.
bool AdvBalancerWnd::ConfirmDeleteNextRuns()
{
    if (IsBusy())
        return false;
    if (!project_->HasRunIndex(currentRun_ + 1))
        return true;
    if (MsgDlgYesNo(CString(lang::Balancer::DeleteNext())) != msgbtn::Yes)
        return false;
    project_->TruncateRuns(currentRun_ + 1);
    return true;
}

bool AdvBalancerWnd::OnTrialMassEntered()
{
    // The angle follows at once; the weight is stored after it.
    if (trialAngle_ != nullptr)
        trialAngle_->EditValue(trialAngle_);
    // Runs whatever the angle entry returned, so the new mass is stored with the angle the field
    // holds at this point.
    return StoreTrialWeight();
}

// An empty field is stored as undefined and an entered angle in the -180 to 180 range, so 270 is
// kept as -90. FillRunView then shows the stored form before the recalculation starts.
bool AdvBalancerWnd::StoreTrialWeight()
{
    if (!project_->IsTrialRun(currentRun_) || trialMass_ == nullptr)
        return false;
    const double mass = trialMass_->HasValue() ? trialMass_->Value() : k7700::undef_value();
    const double angle =
        trialAngle_->HasValue() ? normalized_180(trialAngle_->Value()) : k7700::undef_value();
    project_->SetTrialWeight(currentRun_, mass, angle);
    FillRunView();
    RecalculateCurrentRun();
    SaveProject();
    RefreshPageKeys();
    return true;
}

bool AdvBalancerWnd::OnRemoveTrialChosen()
{
    project_->SetRemoveTrialWeight(currentRun_, removeTrial_->Value());
    RecalculateCurrentRun();
    SaveProject();
    RefreshPageKeys();
    return true;
}

bool AdvBalancerWnd::OnChannelChosen(uint32_t point)
{
    project_->SetPointChannel(point, channels_[point]->Value());
    // Makes the group of this point the current one, so that the stars and the next measurement
    // follow the point just edited.
    project_->GetGroupOfPoint(point, groupFirst_, groupEnd_);
    UpdateChannelMarkers();
    return true;
}

// Chains the entries so that a whole run can be typed in one go. Starting from the speed it asks
// for amplitude and phase of A, then of B, and so on.
bool AdvBalancerWnd::OnValueEntered(size_t position)
{
    // The following cells are asked one after the other until one is
    // cancelled or refused.
    const std::vector<smart::NumEntry<double>*> sequence = editSequence_;
    for (size_t k = position + 1; k < sequence.size(); ++k)
        if (!sequence[k]->EditValue(sequence[k]))
            break;
    // Also reached when the chain was broken off, so the values entered up to there are kept.
    StoreManualValues();
    return true;
}

// Reads the whole run back from the entries, including cells that were not touched. The points of
// the run share one speed.
void AdvBalancerWnd::StoreManualValues()
{
    double speed = speed_ != nullptr && speed_->HasValue() ? speed_->Value() : k7700::undef_value();
    // Only run 0 has a speed field. Other runs, and a run 0 whose field is empty, take the first
    // speed the project knows.
    if (!defined(speed))
        speed = project_->FirstDefinedSpeed();
    // The entries show amplitudes for the detection in use, while the project is given them
    // without that factor. With a factor of 2, a typed 5.0 is stored as 2.5.
    const double factor = project_->DetectionFactor(DefaultDetection());
    for (uint32_t i = 0; i < amplitudes_.size(); ++i) {
        AdvMeasuredVector v;
        v.amplitude = amplitudes_[i]->HasValue() ? amplitudes_[i]->Value() / factor : k7700::undef_value();
        v.phase = phases_[i]->HasValue() ? normalized_180(phases_[i]->Value()) : k7700::undef_value();
        v.speed = speed;
        project_->SetMeasuredVector(currentRun_, i, v);
    }
    FillRunView();
    RecalculateCurrentRun();
    SaveProject();
    RefreshPageKeys();
}

// ------------------------------------------------------------ measuring

bool AdvBalancerWnd::PrepareMeas()
{
    if (IsBusy())
        return false;
    const bool against = GlobalSettings().GetAnglesCounting(false);
    // Sets the global counting direction and reads it back, since the project may keep its own. If
    // the two differ, the measurement is refused: new phases would be counted the other way round
    // from the stored ones.
    project_->SetAnglesAgainstRotation(against);
    if ((project_->GetSettings().anglesAgainstRotation != 0) != against) {
        CString text;
        text.Format(lang::GlobalDlg::AnglesCountingError().c_str(),
                    lang::MenuGlobals::GlobalSettings().c_str(), lang::GlobalDlg::AnglesCounting().c_str());
        MsgDlgOk(CString(lang::Balancer::Error()), text);
        return false;
    }
    if (project_->AnyVectorDefined(currentRun_, groupFirst_, groupEnd_) &&
        MsgDlgYesNo(CString(lang::Balancer::DeleteExistingValues())) != msgbtn::Yes)
        return false;
    return ConfirmDeleteNextRuns();
}

void AdvBalancerWnd::SetupInstrument()
{
    Instrument& instrument = GlobalInstrument();
    // Must come before the trigger calls below, so that the tacho source and its slope are set on
    // a clean trigger state and stay in force.
    instrument.ResetTriggers();
    // The online meter measures until stopped; the phase is referred to
    // the tacho.
    instrument.SetStartMode(project_->GetSettings().measMode == 0 ? 1 : 0);
    instrument.SetTriggerSource(k7700::TRIGGER_TACHO);
    instrument.SetTriggerSlope(0);
}

// Makes one buffer for each point of the current group that has a channel. The caller gets raw
// pointers while buffers_ keeps the ownership, so they are valid until OnMeasStopped or the next
// call here.
void AdvBalancerWnd::GetMeasBuffers(std::vector<k7700::DataBuffer*>& out)
{
    buffers_.clear();
    bufferPoints_.clear();
    commitsRead_.clear();
    const AdvBalancerSettings& settings = project_->GetSettings();
    for (uint32_t point = groupFirst_; point < groupEnd_; ++point) {
        const int32_t channel = project_->GetPointChannel(point);
        // Skipped points make the buffer index differ from the point number; bufferPoints_ holds
        // the mapping. For the points 0 to 2 with point 1 off it contains 0 and 2.
        if (channel < 0)
            continue;
        k7700::MeasItem item;
        item.id = static_cast<int32_t>(point);
        k7700::DataCellTypeParam& type = item.typeParam;
        type.SetType(k7700::DT_APS, 0, true);
        const auto byte = static_cast<uint8_t>(channel);
        type.SetChannel(&byte);
        type.SetUnit(&settings.amplitudeUnit);
        const uint32_t averages = std::max(settings.averages, 1u);
        type.SetAvgnum(&averages);
        type.params.aps.order = 1.0f;
        type.params.aps.apsResolution = std::max(settings.resolution, 1u);
        type.params.aps.fmax = static_cast<float>(k7700::DataCellTypeParam::DefaultRange(settings.sampling));
        std::unique_ptr<k7700::DataBuffer> buffer(k7700::DataBuffer::Create(&item, nullptr));
        if (!buffer)
            continue;
        out.push_back(buffer.get());
        buffers_.push_back(std::move(buffer));
        bufferPoints_.push_back(point);
        // Starts at 0, so a buffer whose commit count is still 0 counts as having nothing new.
        commitsRead_.push_back(0);
    }
    // Prepares a format for later use: the doubled percent sign survives as a placeholder. With 8
    // averages the result is %d/8, and ReadMeasurement turns it into 3/8 after three readings.
    progressFormat_.Format(L"%%d/%d", static_cast<int>(std::max(settings.averages, 1u)));
}

void AdvBalancerWnd::OnMeasTick()
{
    if (Measuring())
        ReadMeasurement();
}

// Moves new readings from the buffers into the current run. Both the tick and the stop call it,
// and the commit counter keeps a reading from being taken twice.
void AdvBalancerWnd::ReadMeasurement()
{
    const AdvBalancerSettings& settings = project_->GetSettings();
    int done = 0;
    bool any = false;
    for (size_t i = 0; i < buffers_.size(); ++i) {
        k7700::DataBuffer& buffer = *buffers_[i];
        AdvMeasuredVector v;
        {
            // The lock covers the check, the counter and the copying, so the values belong to one
            // commit. It is released before the project and the screen are updated.
            std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
            // Only a buffer with a reading not yet taken.
            if (!buffer.hasRecord || buffer.commitCount == commitsRead_[i])
                continue;
            commitsRead_[i] = buffer.commitCount;
            auto* aps = dynamic_cast<k7700::DataBufferAps*>(&buffer);
            if (aps != nullptr && buffer.hasRecord && buffer.errorCode == k7700::BUFFER_ERROR_OK &&
                defined(aps->amplitude)) {
                done = static_cast<int>(buffer.currentHeader->readingsDone);
                // The engine's amplitudes are RMS values in the cell's unit.
                v.amplitude = aps->amplitude;
                v.phase = aps->phase;
                double speed = 0.0;
                // The header holds the speed in Hz and the project wants its own unit. If the
                // conversion fails, the speed is stored as undefined and the vector is still kept.
                v.speed = k7700::convert_value_opt(buffer.currentHeader->speed, speed, &k7700::units::Hz,
                                                   &settings.speedUnit, nullptr, nullptr)
                              ? speed
                              : k7700::undef_value();
            }
        }
        // Also reached for a new commit that holds an error or no usable amplitude. The freshly
        // constructed vector then replaces the earlier reading of this point.
        project_->SetMeasuredVector(currentRun_, bufferPoints_[i], v);
        any = true;
    }
    if (any)
        FillRunView();
    // Without a valid reading in this pass done is still 0, and the previous progress text stays.
    if (done != 0 && !progressFormat_.IsEmpty()) {
        CString text;
        text.Format(progressFormat_.GetString(), done);
        progress_.SetCaption(text, true);
        progress_.ShowWindow(SW_SHOW);
        progressShown_ = true;
    }
}

// Takes the last readings, releases the buffers and starts the calculation if the measurement gave
// a result. The project is saved in either case, as earlier ticks may already have changed its
// vectors.
void AdvBalancerWnd::OnMeasStopped()
{
    // A last reading that arrived after the final tick.
    ReadMeasurement();
    progress_.ShowWindow(SW_HIDE);
    progressShown_ = false;
    bool complete = false;
    if (!buffers_.empty()) {
        k7700::DataBuffer& first = *buffers_.front();
        // The guard ends with this block, so the lock is released before buffers_.clear() destroys
        // the buffer it belongs to.
        std::lock_guard<sys::CriticalSection> guard(first.GetLock());
        complete = first.hasRecord && first.errorCode == k7700::BUFFER_ERROR_OK;
    }
    buffers_.clear();
    bufferPoints_.clear();
    commitsRead_.clear();
    progressFormat_.Empty();
    if (complete)
        RecalculateCurrentRun();
    SaveProject();
    RefreshPageKeys();
}

CString AdvBalancerWnd::ProgressText() const
{
    return progressShown_ ? progress_.Caption() : CString();
}

// ------------------------------------------------------------ computation

void AdvBalancerWnd::CalculateRun(uint32_t run)
{
    if (IsBusy())
        return;
    // Arms the hint about trial weights, which ShowTrialWeightHints gives once a suitable view is
    // up.
    if (project_->IsTrialRun(run))
        trialHintPending_ = true;
    project_->ClearResults(run);
    project_->ClearFlags();
    busy_ = solver_.Start(*project_, run);
    if (busy_)
        return;
    ShowProjectMessages();
    if (project_->AllVectorsDefined(run, groupFirst_, groupEnd_) && !project_->HasErrors()) {
        // Moves on to the next group that still lacks values. If groups 1 and 2 of three are
        // complete, it goes from 1 over 2 and stops at 3. If all are complete, the walk ends back
        // at the start, and the count of wraps ends it even if that start does not come up again.
        const uint32_t start = groupFirst_;
        int wraps = 0;
        while (true) {
            if (project_->NextGroup(groupFirst_, groupEnd_))
                ++wraps;
            if (groupFirst_ == start || wraps >= 2 ||
                !project_->AllVectorsDefined(run, groupFirst_, groupEnd_))
                break;
        }
        UpdateChannelMarkers();
    }
    ShowTrialWeightHints();
}

// A message can arrive after the work was abandoned or while the solver is occupied again. Only
// one that matches a finished calculation is used.
void AdvBalancerWnd::OnCalculationDone()
{
    if (!busy_ || solver_.IsBusy())
        return;
    const std::wstring path = project_->GetPath();
    *project_ = solver_.GetResult();
    const uint32_t target = solver_.GetTargetRun();
    // Errors send the user back to the run view of the computed run, where the input can be
    // corrected. If an earlier run is on view, it stays.
    if (project_->HasErrors() && target <= currentRun_) {
        resultView_ = false;
        currentRun_ = target;
    }
    // A pass is evaluated once and then dropped. A failure to write its report is only logged, so
    // the user still gets the result on screen.
    if (comparison_) {
        // The reference is a least-squares solver: it is compared with the
        // least-squares solution.
        try {
            comparison_->Evaluate(project_->GetCorrectionWeights(target, 0),
                                  project_->GetResiduals(target, 0));
        } catch (const std::exception& e) {
            MainLog.LogFormat(0, L"comparison report not written: %hs", e.what());
        }
        comparison_.reset();
    }
    // Has to be reset before the rebuild: BuildResultView would otherwise show the wait note for
    // this run again.
    busy_ = false;
    RebuildLayout();
    ShowProjectMessages();
    SaveProject();
    RefreshPageKeys();
}

// Errors and warnings are kept for the project and not for each run, so they are shown only while
// the last run is on view. Errors take precedence, and warnings are then left out.
void AdvBalancerWnd::ShowProjectMessages()
{
    if (currentRun_ != project_->GetLastRun())
        return;
    if (project_->GetErrors() != 0) {
        MsgDlgOkJoined(CString(lang::Balancer::Error()),
                       BalancerErrorListText(static_cast<int32_t>(project_->GetErrors())));
    } else if (project_->GetWarnings() != 0) {
        MsgDlgOkJoined(CString(lang::Balancer::Warning()),
                       BalancerErrorListText(static_cast<int32_t>(project_->GetWarnings())));
    }
}

// Tells the user whether to take trial weights off again. The hint stays pending if the last trial
// run is complete but its result view is not open yet, and the RebuildLayout for that view calls
// here again. If the shown run is no complete trial run, or has a successor, the hint is dropped.
void AdvBalancerWnd::ShowTrialWeightHints()
{
    if (!trialHintPending_)
        return;
    const uint32_t planes = project_->GetPlaneCount();
    const uint32_t r = currentRun_;
    if (project_->IsTrialRun(r) && project_->IsRunComplete(r) && !project_->HasRun(r + 1)) {
        if (r == planes) {
            if (!resultView_)
                return;
            // Cleared before the box opens, so a rebuild meanwhile cannot bring the same hint up
            // again.
            trialHintPending_ = false;
            std::vector<CString> lines;
            for (uint32_t i = 0; i < planes; ++i) {
                CString line;
                // A plane gets a line if its weight stays on for good, or if it was kept until now
                // and has to come off: one that stayed for the next trials, or the one mounted
                // last. A weight already removed between the trials gets none.
                if (project_->IsTrialWeightLeftOn(i)) {
                    if (planes == 1)
                        line = lang::BalancerBasicDlg::KeepTrialInfo1();
                    else
                        line.Format(lang::BalancerBasicDlg::KeepTrialInfo2().c_str(),
                                    static_cast<int>(i + 1));
                } else if (project_->StaysForNextTrials(i) || i == planes - 1) {
                    if (planes == 1)
                        line = lang::BalancerBasicDlg::RemoveTrialInfo1();
                    else
                        line.Format(lang::BalancerBasicDlg::RemoveTrialInfo2().c_str(),
                                    static_cast<int>(i + 1));
                }
                if (!line.IsEmpty())
                    lines.push_back(line);
            }
            if (!lines.empty())
                MsgDlgOkJoined(CString(), lines);
            return;
        }
        if (resultView_)
            return;
        trialHintPending_ = false;
        // Run r carries the weight of the plane with index r - 1, which the user sees as plane r.
        const uint32_t g = r - 1;
        CString text;
        if (project_->IsTrialWeightLeftOn(g)) {
            text.Format(lang::BalancerBasicDlg::KeepTrialInfo2().c_str(), static_cast<int>(g + 1));
            MsgDlgOk(text);
        } else {
            text.Format(lang::BalancerBasicDlg::KeepTrialQuestion2().c_str(), static_cast<int>(g + 1));
            // The user is asked only where the weight is to come off in the end. Yes leaves it on
            // for the remaining trial runs.
            project_->SetKeepTrialWeight(g, MsgDlgYesNo(text) == msgbtn::Yes);
        }
        return;
    }
    trialHintPending_ = false;
}

int AdvBalancerWnd::SaveProject()
{
    const int code = project_->Save();
    // The headline, then what the failed save met (a full disc, a folder
    // that takes nothing); the English detail goes to the log.
    utils::ShowOnError(code, lang::Messages::ErrSavingProject(), L"Error while saving adv balancer project");
    return code;
}

// ----------------------------------------------------------- comparison

void AdvBalancerWnd::StartComparisonPass()
{
    const uint32_t planes = project_->GetPlaneCount();
    const uint32_t points = project_->GetPointCount();
    if (!comparison_)
        comparison_ = std::make_unique<k7700::ComparisonTest>(
            static_cast<int32_t>(points), static_cast<int32_t>(planes),
            ComparisonReferenceSource()
                ? ComparisonReferenceSource()(static_cast<int32_t>(points), static_cast<int32_t>(planes))
                : nullptr,
            ComparisonFolder());
    // The reference's own case, or a random one.
    // Each pass takes the reference's next case.
    std::vector<double> values;
    // A new ComparisonTest is made after each evaluated pass, so the cases used before are stepped
    // over. With comparisonPasses_ at 2, NextCase is called three times and the last call decides.
    bool fromReference = false;
    for (uint32_t skip = 0; skip <= comparisonPasses_; ++skip)
        fromReference = comparison_->NextCase(values);
    ++comparisonPasses_;
    std::random_device device;
    std::mt19937 engine(device());
    auto u = [&] { return std::generate_canonical<double, 53>(engine); };
    size_t k = 0;
    // Takes the reference's values one by one in the order of the loops below: amplitude and phase
    // for each point, then mass and angle of a trial run. That order must not change. When the
    // list is used up, the generated value is taken.
    auto next = [&](double generated) {
        return fromReference && k < values.size() ? values[k++] : generated;
    };
    const double speedHz = 50.0;
    const double speed = k7700::convert_value(speedHz, &k7700::units::Hz, &project_->GetSettings().speedUnit);
    for (uint32_t r = 0; r <= planes; ++r) {
        for (uint32_t j = 0; j < points; ++j) {
            AdvMeasuredVector v;
            // Gives whole amplitudes from 1 to 10, so none is zero: u = 0.5 leads to 5.5 and
            // rounds to 6. The phases below are whole degrees from 0 to 360.
            v.amplitude = next(std::round(9.0 * u() + 1.0));
            v.phase = next(std::round(359.999 * u()));
            v.speed = speed;
            project_->SetMeasuredVector(r, j, v);
            // The comparison gets the formatted text, as a user would type it, while the project
            // keeps the number itself.
            comparison_->TypeInput(FormatNumberSigned(v.amplitude, false).str());
            comparison_->TypeInput(one_decimal(v.phase).str());
        }
        if (r > 0) {
            const double mass = next(100.0);
            const double angle = next(std::round(359.999 * u()));
            project_->SetTrialWeight(r, mass, angle);
            comparison_->TypeInput(FormatNumber(mass, 6, true, false, false, false).str());
            comparison_->TypeInput(one_decimal(angle).str());
        }
    }
    FillRunView();
    RecalculateCurrentRun();
}

// -------------------------------------------------------------- settings

namespace
{

// The status text of a settings dialog while it runs.
class DialogStatus
{
  public:
    // Shows the text for as long as the object lives; the destructor takes it away however the
    // dialog ends. The page pointer may be null and is not owned.
    DialogStatus(const std::wstring& text, Screen* page) : page_(page) { ShowStatusText(CString(text)); }
    ~DialogStatus()
    {
        // The key legend's last row holds it in the smaller layouts.
        if (layout_metrics().layoutType < 2)
            ShowStatusText(CString());
        HideStatusPopup();
        // The title takes its row back.
        if (page_ != nullptr && page_->m_hWnd)
            page_->UpdateTitle();
    }
    DialogStatus(const DialogStatus&) = delete;
    DialogStatus& operator=(const DialogStatus&) = delete;

  private:
    Screen* page_;
};

} // namespace

void AdvBalancerWnd::EditBasicSettings()
{
    AdvBalancerDlg dialog(project_->GetSettings());
    bool confirmed = false;
    {
        // The inner block ends the status text before ApplySettings can open its own questions.
        DialogStatus status(lang::MenuBalancerSettings::BasicSettings(), GetScreenModul());
        confirmed = dialog.DoModal(false);
    }
    if (confirmed && ApplySettings(dialog.GetSettings()))
        RebuildLayout();
}

void AdvBalancerWnd::EditUnits()
{
    AdvBalancerSettings s = project_->GetSettings();
    BalUnitsDialog dialog;
    // Starts from the global record, so that fields the project does not write keep their values.
    // The dialog edits this record, and only a confirmed one is read back into the copy of the
    // settings.
    k7700::BalancerRecord record = GlobalSettings().balancer;
    s.ToBalancerRecord(record);
    dialog.Init(record);
    dialog.showRotorRows = 0;
    bool confirmed = false;
    {
        DialogStatus status(lang::MenuBalancerSettings::UnitsSettings(), GetScreenModul());
        confirmed = dialog.DoModal(false);
    }
    if (!confirmed)
        return;
    s.FromBalancerRecord(dialog.record);
    ApplySettings(s);
}

// Asks everything before it changes anything, so a no leaves project and defaults untouched. The
// result is false only on such a refusal or while the solver is busy; unchanged settings still
// give true.
bool AdvBalancerWnd::ApplySettings(const AdvBalancerSettings& edited)
{
    if (IsBusy())
        return false;
    AdvBalancerSettings s = edited;
    s.Normalize();
    // Stays -1 when no plane changed or when all runs are to be dropped. Otherwise it names the
    // run to compute again, and the question comes only if both that run and its successor exist.
    int b = -1;
    if (project_->RunsWouldBeDropped(s)) {
        if (MsgDlgYesNo(CString(lang::Balancer::DeleteAll())) != msgbtn::Yes)
            return false;
    } else {
        b = project_->FirstChangedPlane(s);
        if (b >= 0 && project_->HasRun(static_cast<uint32_t>(b)) &&
            project_->HasRun(static_cast<uint32_t>(b) + 1) &&
            MsgDlgYesNo(CString(lang::Balancer::DeleteRunsAfterTrialRunQuestion())) != msgbtn::Yes)
            return false;
    }
    if (s != project_->GetSettings()) {
        // The units become the defaults of new projects, in the settings
        // file too.
        k7700::BalancerRecord units = GlobalSettings().balancer;
        s.ToBalancerRecord(units);
        GlobalSettings().SetBalancerUnits(units);
        GlobalConfig().SaveBalancer();
    }
    const AdvBalancerProject::ApplyResult result = project_->ApplySettings(s);
    SaveProject();
    if (b >= 0) {
        const uint32_t run = static_cast<uint32_t>(b);
        // The view steps back to the recalculated run first, so it does not stay on a run that
        // rests on the old setting.
        if (run < currentRun_)
            GoToRun(run, project_->IsLastTrialRun(run));
        CalculateRun(run);
    }
    // Applying the settings may have removed runs. If the current one is gone, the view moves to
    // the last that is left; otherwise only group and layout are renewed.
    const uint32_t last = project_->GetLastRun();
    if (last < currentRun_) {
        GoToRun(last, project_->HasCorrectionWeights(last));
    } else {
        project_->GetGroupOfPoint(groupFirst_, groupFirst_, groupEnd_);
        RebuildLayout();
    }
    // Reported at the end, when the other settings are already in force and on the screen.
    if (!result.amplitudeConverted)
        MsgDlgOk(CString(lang::BalancerError::AmplUnitCouldNotBeChangedBecauseSpeed()));
    return true;
}

void AdvBalancerWnd::OnOpened()
{
    project_->SetAnglesAgainstRotation(GlobalSettings().GetAnglesCounting(false));
    // A new project: its settings, then its units (also after the
    // settings were cancelled).
    if (!project_->HasRuns()) {
        EditBasicSettings();
        EditUnits();
    }
    // Done even if both dialogs were cancelled, since the window needs its widgets in that case
    // too.
    RebuildLayout();
    ShowProjectMessages();
}

void AdvBalancerWnd::RefreshAll()
{
    // A project without runs follows the instrument's angle counting.
    project_->SetAnglesAgainstRotation(GlobalSettings().GetAnglesCounting(false));
    RebuildLayout();
}

// ------------------------------------------------------------------ report

void AdvBalancerWnd::ExportReport()
{
    if (IsBusy())
        return;
    const AdvBalancerSettings& s = project_->GetSettings();
    const uint32_t planes = project_->GetPlaneCount();
    // The report folder is made on the first report (the balancer's reports
    // make it too).
    k7700::ensure_dir(k7700::app_paths().balancer_protocol_dir);
    const std::wstring path =
        k7700::join_path(k7700::app_paths().balancer_protocol_dir, GetName().str() + L".txt");
    // The file is named after the project, and trunc replaces an earlier report of the same name.
    std::ofstream out(sys::wide_to_utf8(path), std::ios::trunc);
    auto line = [&](const CString& text) { out << sys::wide_to_utf8(text.str()) << "\n"; };
    const CString mark = s.anglesAgainstRotation ? CString(L"\u00B0ar") : CString(L"\u00B0wr");
    auto vector_text = [&](double amplitude, const CString& unit, double angle) {
        CString text;
        text.Format(L"%s %s, %s%s", number_text(amplitude).GetString(), unit.GetString(),
                    one_decimal(defined(angle) ? normalized_180(angle) : angle).GetString(),
                    mark.GetString());
        return text;
    };
    CString text;
    line(CString(lang::BalancerProtocol::Name()) + L": " + GetName());
    CString dateTime(lang::BalancerProtocol::DateTime().c_str());
    dateTime.Remove(L' ');
    line(dateTime + L": " +
         script_time_text(k7700::join_path(project_->GetPath(), k7700::AdvBalancerProject::kScriptName)));
    text.Format(L"%s: %u", lang::BalancerBasicDlg::Planes().c_str(), planes);
    line(text);
    text.Format(L"%s: %u", lang::BalancerBasicDlg::Points().c_str(), project_->GetPointCount());
    line(text);
    text.Format(L"%s: %s %s", lang::BalancerRotorDlg::BalancingSpeed().c_str(),
                number_text(project_->FirstDefinedSpeed()).GetString(), UnitText(&s.speedUnit).GetString());
    line(text);
    line(CString());
    line(CString(lang::BalancerBasicDlg::RemoveTrial()));
    // IsTrialWeightRemoved takes the number of the trial run, which equals the plane number
    // counted from 1.
    for (uint32_t p = 1; p <= planes; ++p) {
        text.Format(L"%s %u: %s", lang::Balancer::Plane().c_str(), p,
                    (project_->IsTrialWeightRemoved(p) ? lang::Common::yes() : lang::Common::no()).c_str());
        line(text);
    }
    line(CString());
    for (uint32_t r = 0; r < project_->GetRunCount(); ++r) {
        line(RunNameText(r, planes));
        for (uint32_t k = 0; k < project_->GetPointCount(); ++k) {
            const AdvMeasuredVector v = project_->GetMeasuredVector(r, k, DefaultDetection());
            text.Format(L"%s %c: %s", lang::Balancer::Point().c_str(), static_cast<wchar_t>(L'A' + k),
                        vector_text(v.amplitude, AmplitudeUnitText(), v.phase).GetString());
            line(text);
        }
        if (project_->HasCorrectionWeights(r)) {
            line(CString());
            // Corrections are numbered from 1, beginning with the last trial run: with 2 planes,
            // run 2 gives correction 1 and run 3 gives correction 2.
            if (r < planes)
                line(CString(L"???"));
            else {
                text.Format(L"%s %d", lang::Balancer::CorrectionWeightx().c_str(),
                            static_cast<int>(r - planes + 1));
                line(text);
            }
            const uint32_t count = project_->GetSolutionCount(r);
            for (uint32_t sol = 0; sol < count; ++sol) {
                // As on the screen, the solutions are named only if there are at least two; the
                // second is spelled out in plain letters here.
                if (count >= 2)
                    line(sol == 0 ? CString(L"L2") : sol == 1 ? CString(L"Linf") : CString(L"L?"));
                for (uint32_t p = 0; p < planes; ++p) {
                    const k7700::AdvPolarValue w = project_->GetCorrectionWeight(r, sol, p);
                    text.Format(L"%s %u: %s", lang::Balancer::Plane().c_str(), p + 1,
                                vector_text(w.magnitude, UnitText(&s.massUnit), w.angle).GetString());
                    line(text);
                }
            }
        }
        line(CString());
    }
    // The lines reach the file before the box says whether they were saved:
    // a report that fits the stream's buffer would otherwise fail only
    // when the file is closed, after "saved" was shown.
    out.flush();
    // If the file could not be opened, the writes above had no effect, and the box reports the
    // report as not saved.
    const bool good = out.good() && out.is_open();
    text.Format((good ? lang::BalancerProtocol::Saved() : lang::BalancerProtocol::NotSaved()).c_str(),
                lang::MenuBalancer::BalancingReport().c_str());
    MsgDlgOk(text);
}

// -------------------------------------------------------------------- keys

void AdvBalancerWnd::FillKeys()
{
    const bool measuring = Measuring();
    const bool runView = !resultView_;
    // The keys get the addresses of these strings, so the strings have to outlive the call. They
    // are assigned on each call to follow the current language.
    static CString editTrial, edit, shift, menu1, menu3;
    editTrial = lang::Buttons::EditTrial();
    edit = lang::Buttons::Edit();
    shift = CString(lang::Buttons::Shift()) + L"\n(*)";
    menu1 = GetMenu1Label();
    menu3 = GetMenu3Label();
    SoftKeys::SetKeyTextRef(softkey::kF3, &editTrial,
                            runView && !measuring && project_->IsTrialRun(currentRun_), nullptr, &trialKey);
    SoftKeys::SetKeyTextRef(softkey::kF4, &edit, runView && !measuring, nullptr, &editKey);
    SoftKeys::SetKeyTextRef(softkey::kF5, &shift, project_->NeedsSeveralGroups() && runView, nullptr,
                            &groupKey);
    SoftKeys::DisableKey(softkey::kF6);
    SoftKeys::DisableKey(softkey::kF7);
    if (ScreenModulProject2* page = GetScreenModul()) {
        // START and STOP on F2 as well as on Enter and Escape, as the
        // balancer has them: the panel's right column may not be shown.
        static CString start, stop;
        start = lang::Buttons::Start();
        stop = lang::Buttons::Stop();
        if (measuring)
            SoftKeys::SetKeyTextRef(softkey::kF2, &stop, true, nullptr, &page->escapeKey);
        else
            SoftKeys::SetKeyTextRef(softkey::kF2, &start, runView, nullptr, &page->enterKey);
        SoftKeys::SetKeyTextRef(softkey::kF8, &menu1, !measuring, nullptr, &page->menuKey1);
        SoftKeys::SetKeyTextRef(softkey::kF10, &menu3, !measuring, nullptr, &page->menuKey3);
        SoftKeys::SetKeyTextRef(softkey::kEnter, nullptr, runView && !measuring, nullptr, &page->enterKey);
        // While measuring Escape stops the measurement.
        SoftKeys::SetKeyTextRef(softkey::kEscape, nullptr, true, nullptr,
                                measuring ? &page->escapeKey : &page->backKey);
    }
    // Enabled under the same condition under which PreviousRun does something; the key below asks
    // CanGoNext, as NextRun does.
    SoftKeys::SetKeyTextRef(softkey::kUp, nullptr, !measuring && (currentRun_ > 0 || resultView_), nullptr,
                            &previousKey);
    SoftKeys::SetKeyTextRef(softkey::kDown, nullptr, CanGoNext(), nullptr, &nextKey);
    SoftKeys::DisableKey(softkey::kLeft);
    SoftKeys::DisableKey(softkey::kRight);
    SoftKeys::DisableKey(softkey::kTab);
    SoftKeys::DisableKey(softkey::kBackspace);
    SoftKeys::DisableKey(softkey::kHome);
    SoftKeys::MapKey('R', true, &comparisonKey);
}

// Sets the other key legend. Its conditions for start, edit, trial weight, group and the arrows
// equal those in FillKeys, and a change in one place belongs in the other too.
void AdvBalancerWnd::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = Measuring();
    // The project list's keys give way: Escape closes the project (stops a
    // measurement), F3 has nothing to do here, Enter measures.
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(), 1, 0);
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(), 0, 0);
    const bool runView = !resultView_;
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(lang::Buttons::Start()), runView && !measuring,
                      0);
    legend.SetKeyText(0, nullptr, CString(lang::Buttons::EditTrial()),
                      runView && !measuring && project_->IsTrialRun(currentRun_), 0);
    legend.SetKeyText(1, nullptr, CString(lang::Buttons::Edit()), runView && !measuring, 0);
    legend.SetKeyText(3, nullptr, CString(lang::Buttons::Shift()) + L"\n(*)",
                      project_->NeedsSeveralGroups() && runView, 0);
    legend.SetKeyText(KeyLegend::kUpKey, SharedKeyPicture(sharedkey::kUp), CString(),
                      !measuring && (currentRun_ > 0 || resultView_), 0);
    legend.SetKeyText(KeyLegend::kDownKey, SharedKeyPicture(sharedkey::kDown), CString(), CanGoNext(), 0);
    legend.SetKeyText(KeyLegend::kLeftKey, SharedKeyPicture(sharedkey::kLeft), CString(), 0, 0);
    legend.SetKeyText(KeyLegend::kRightKey, SharedKeyPicture(sharedkey::kRight), CString(), 0, 0);
}

bool AdvBalancerWnd::OnKey(UINT vk)
{
    // The run being measured stays in view.
    if (Measuring())
        return vk == VK_UP || vk == VK_DOWN || vk == 'R';
    if (vk == VK_UP) {
        PreviousRun();
        return true;
    }
    if (vk == VK_DOWN) {
        NextRun();
        return true;
    }
    if (vk == 'R') {
        StartComparisonPass();
        return true;
    }
    return false;
}

// Starts the chain of entries at the first one, the speed in run 0 and otherwise the amplitude of
// point A. In the result view the sequence is empty; the key then does nothing but still counts as
// handled.
bool AdvBalancerWnd::OnKeyTab()
{
    if (!IsBusy() && !editSequence_.empty())
        editSequence_.front()->EditSelf();
    return true;
}

bool AdvBalancerWnd::OnKeyF10()
{
    // The mass entry exists only in the run view of a trial run. After the mass,
    // OnTrialMassEntered asks for the angle by itself.
    if (!IsBusy() && trialMass_ != nullptr)
        trialMass_->EditSelf();
    return true;
}

bool AdvBalancerWnd::OnKeyF2()
{
    NextGroup();
    return true;
}

CString AdvBalancerWnd::GetMenu1Label()
{
    return CString(lang::Moduls::Balancer());
}

void AdvBalancerWnd::FillMenu1(MyListBox* list)
{
    list->AddTextRow(CString(lang::MenuBalancer::BalancingReport()), kReportItem, true);
}

void AdvBalancerWnd::OnMenu1Item(int value)
{
    if (value == kReportItem && !IsBusy())
        ExportReport();
}

CString AdvBalancerWnd::GetMenu3Label()
{
    return CString(lang::Menu::BalancerSettings());
}

void AdvBalancerWnd::FillMenu3(MyListBox* list)
{
    list->AddTextRow(CString(lang::MenuBalancerSettings::BasicSettings()), kBasicSettingsItem, true);
    list->AddTextRow(CString(lang::MenuBalancerSettings::UnitsSettings()), kUnitsSettingsItem, true);
}

// One test covers both items: during a calculation no dialog opens and the wait note appears
// instead.
void AdvBalancerWnd::OnMenu3Item(int value)
{
    if (IsBusy())
        return;
    if (value == kBasicSettingsItem)
        EditBasicSettings();
    else if (value == kUnitsSettingsItem)
        EditUnits();
}
