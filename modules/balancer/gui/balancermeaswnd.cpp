/*
 * Shows one run of a balancing project in a column per plane, either as a run view with readings,
 * polar diagram and hint, or as a result view with the correction and its picture. Refresh is the
 * centre: it turns the project's data into plain lists of rows, BuildForms puts those into child
 * windows, PlaceForms lays them out, and ShowHints divides the room left for hints and diagrams.
 * OnPaint adds titles and diagrams. OnMeasTimer bypasses this path and writes live readings
 * straight into the existing rows. NextScreen and PreviousScreen change the view or the run and
 * then call Refresh.
 */
#include "modules/balancer/gui/balancermeaswnd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/ampphase.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/apppaths.h"
#include "model/project/balancerrecords.h"
#include "model/project/balancervectorset.h"
#include "modules/balancer/balancingdata.h"
#include "modules/balancer/gui/balancerhintplayer.h"
#include "modules/balancer/gui/balancerweightpainter.h"
#include "platform/gui/ctrlstyles.h"
#include "platform/gui/wnddc.h"
#include "text/balancingtexts.h"
#include "text/counttexts.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/polardiagram.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr int kMargin = 3;
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kBlue = RGB(0, 70, 200);
constexpr COLORREF kGrey = RGB(110, 110, 110);
// A figure over its limit, and one within it (equal counts as within).
constexpr COLORREF kOverLimit = RGB(255, 0, 0);
constexpr COLORREF kWithinLimit = RGB(0, 180, 0);

CString with_colon(const std::wstring& text)
{
    return CString(text.c_str()) + L":";
}

CString number_text(double value)
{
    return FormatNumber(value, 4, true, true, true, false);
}

// Point 0 is shown as A and point 1 as B; a rotor with one plane needs no letter.
CString point_title(int point, int planes)
{
    CString text;
    if (planes > 1)
        text.Format(L"%s %c", lang::Balancer::Point().c_str(), static_cast<wchar_t>(L'A' + point));
    else
        text = lang::Balancer::Point().c_str();
    return text;
}

CString plane_title(int plane, int planes)
{
    CString text;
    if (planes > 1)
        text.Format(L"%s %d", lang::Balancer::Plane().c_str(), plane + 1);
    else
        text = lang::Balancer::Plane().c_str();
    return text;
}

// The rows of sliding-block angles a column has room for.
constexpr int kBlockRows = 4;

CString block_label(int block)
{
    CString text;
    text.Format(L"%s %d:", lang::Balancer::SlidingBlock().c_str(), block + 1);
    return text;
}

// Measures with the font selected in the device context, so the caller has to select the right one
// first.
int text_height(CDC* dc)
{
    RECT r{0, 0, 0, 0};
    dc->DrawText(L"Ag", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.bottom - r.top;
}

} // namespace

BalancerResult::~BalancerResult() = default;

// The window starts without a size and without WS_VISIBLE: PlaceForms gives it its place and
// ShowResults decides whether it is seen.
BOOL BalancerResult::Create(CWnd* parent)
{
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, parent, 1);
}

// The picture is laid out for the client size found here, so PlaceForms calls this after moving
// the window and again after each new layout. Drawing goes into memDC, and Invalidate then asks
// for the repaint.
void BalancerResult::Draw(const k7700::BalancerCorrection& correction, const k7700::ProjectBalancer& project,
                          int plane, COLORREF background)
{
    if (!m_hWnd || previousBitmap == nullptr)
        return;
    RECT client;
    GetClientRect(&client);
    memDC.FillSolidRect(&client, background);
    BalancerMeasWnd::PaintResultPicture(&memDC, client, correction, project, plane, true);
    Invalidate();
}

// The child objects are released while this window still exists. Windows destroys children
// together with their parent, so with the reverse order the objects would outlive their window
// handles.
BalancerMeasWnd::~BalancerMeasWnd()
{
    hints_.clear();
    columnForms_.clear();
    headerForm_.clear();
    spareRows_.clear();
    spareTextRows_.clear();
    results_.clear();
    if (m_hWnd)
        DestroyWindow();
}

// The list of players can be longer than the number of columns, and a player may be hidden because
// its folder gave no frames. Both cases give null, so a caller gets a hint that is really on show.
const BalancerHintPlayer* BalancerMeasWnd::Hint(int point) const
{
    if (point < 0 || static_cast<size_t>(point) >= hints_.size())
        return nullptr;
    const BalancerHintPlayer* hint = hints_[static_cast<size_t>(point)].get();
    return hint != nullptr && hint->IsWindowVisible() ? hint : nullptr;
}

RECT BalancerMeasWnd::PolarRect(int point) const
{
    if (point < 0 || static_cast<size_t>(point) >= polarRects_.size())
        return RECT{0, 0, 0, 0};
    return polarRects_[static_cast<size_t>(point)];
}

// The columns begin below whichever reaches lower. With four header rows of 20 pixels and a status
// line ending at 18 this is 3 + 80 + 3 = 86. The status line must already be in place, since its
// actual window position is read.
int BalancerMeasWnd::ColumnsTop(int rowHeight)
{
    // Below the header and below the status line at the top right.
    const int statusBottom = statusLine_.m_hWnd ? GetWindowBottom(&statusLine_) : 0;
    return std::max(kMargin + static_cast<int>(header_.size()) * rowHeight, statusBottom) + kMargin;
}

// OnPaint works out the same height, bold text plus 2 pixels, by itself. The two must stay equal,
// or the painted titles no longer line up with the row windows.
int BalancerMeasWnd::RowHeight()
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&theme().fontTextBold);
    const int h = text_height(&dc) + 2;
    dc.SelectObject(old);
    return h;
}

// The room below a column's title and rows. The column must exist, as its row count is read
// without a check. A client 600 wide with two planes gives 300 for each, so column 1 runs from 303
// to 597. OnPaint and PlaceForms divide the width in the same way.
RECT BalancerMeasWnd::PictureRect(int column)
{
    RECT client;
    GetClientRect(&client);
    const int h = RowHeight();
    const int planes = std::max(1, static_cast<int>(columns_.size()));
    const int w = (client.right - client.left) / planes;
    const int left = kMargin + column * w;
    const int right = left + w - 2 * kMargin;
    const int top = ColumnsTop(h);
    const int rows = static_cast<int>(columns_[static_cast<size_t>(column)].size());
    return RECT{left, top + h + rows * h + kMargin, right, client.bottom - kMargin};
}

void BalancerMeasWnd::StopHints()
{
    for (const auto& hint : hints_)
        if (hint->m_hWnd)
            hint->Stop();
}

// The players do not resume where they stopped: ShowHints chooses folder, place and direction
// afresh from the current run.
void BalancerMeasWnd::StartHints()
{
    ShowHints();
    if (m_hWnd)
        Invalidate();
}

// Decides how each column's picture room is shared between hint and polar diagram, and leaves the
// diagram's part in polarRects_ for OnPaint. An empty rectangle there means that the hint takes
// the whole room. Outside the run view no hint is shown.
void BalancerMeasWnd::ShowHints()
{
    const int columns = static_cast<int>(columns_.size());
    polarRects_.assign(static_cast<size_t>(columns), RECT{0, 0, 0, 0});
    if (!m_hWnd || data_ == nullptr)
        return;
    // Players are added when there are too few but not removed when the plane count drops; the
    // surplus ones are hidden in the loop below.
    while (static_cast<int>(hints_.size()) < columns) {
        auto hint = std::make_unique<BalancerHintPlayer>();
        hint->Create(this);
        hints_.push_back(std::move(hint));
    }
    const k7700::ProjectBalancer& p = data_->Project();
    const k7700::BalancerRecord& rec = p.GetRecord();
    const int run = data_->CurrentRun();
    const int selected = data_->SelectedPoint();
    for (int i = 0; i < static_cast<int>(hints_.size()); ++i) {
        BalancerHintPlayer& hint = *hints_[static_cast<size_t>(i)];
        // Stopping and hiding come first because the early exits below leave the player in this
        // state.
        hint.Stop();
        hint.ShowWindow(SW_HIDE);
        if (i >= columns)
            continue;
        // Until a hint is really shown the diagram owns the whole room. A missing folder or a
        // failed load therefore just leaves a larger diagram.
        const RECT picture = PictureRect(i);
        polarRects_[static_cast<size_t>(i)] = picture;
        const int space = picture.bottom - picture.top;
        if (mode_ != kRunView || space < 40)
            continue;
        // The other point of a shared sensor waits: its initial hint, still.
        const bool active = selected < 0 || selected == i;
        // Run 0 keeps the initial hint, a trial run takes the trial hint, and a later run the
        // correction hint. A waiting point keeps the initial hint whatever the run.
        BalancerHintPlayer::Run kind = BalancerHintPlayer::kInitialRun;
        if (active && p.IsTrialRun(run))
            kind = BalancerHintPlayer::kTrialRun;
        else if (active && run > 0)
            kind = BalancerHintPlayer::kCorrectionRun;
        const std::wstring folder = BalancerHintPlayer::FolderName(
            k7700::app_paths().balancer_bmp_dir, rec, i, kind, p.TrialPlaneOfRun(run), hint.missing);
        if (hint.missing || !hint.LoadHint(folder, space))
            continue;
        SIZE frame{0, 0};
        hint.GetFrameSize(&frame);
        const int width = picture.right - picture.left;
        const int x0 = (picture.left + picture.right) / 2;
        const int y = picture.top + space / 2 - frame.cy / 2;
        // A hint narrower than half the column stands at its left, the
        // polar diagram takes the rest; a wider one is centred alone.
        const bool beside = frame.cx < width / 2;
        hint.EnableWindow(active ? TRUE : FALSE);
        hint.ShowAt(beside ? picture.left : x0 - frame.cx / 2, y);
        // In a room from 3 to 297 a frame 120 wide is below half of 294, so it stands at 3 and the
        // diagram starts at 125. A frame 160 wide is centred at 70 and the diagram gets an empty
        // rectangle.
        polarRects_[static_cast<size_t>(i)] =
            beside ? RECT{picture.left + frame.cx + 2, picture.top, picture.right, picture.bottom}
                   : RECT{0, 0, 0, 0};
        // The frames run the way the rotor turns as the picture shows it.
        const bool backwards = p.GetPlaneCount() == 2 ? rec.rotation == 0
                                                      : (rec.look == 1 && rec.rotation == 0) ||
                                                            (rec.look != 1 && rec.rotation == 1);
        // With two planes the rotation alone decides the direction. With one plane the side the
        // rotor is seen from counts too: look 1 runs backwards for rotation 0, any other look for
        // rotation 1. Rotation 2 runs forwards.
        hint.Play(backwards, 100, 14);
    }
}

// Both members are set before the window is made, because Windows can send size messages during
// creation and OnSize leads to code that reads them. The data is kept as a plain pointer and not
// deleted here, so it has to outlive its use by this window.
bool BalancerMeasWnd::Create(CWnd* parent, k7700::BalancingData* data, const RECT& rect, int mode)
{
    data_ = data;
    mode_ = mode;
    if (!CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent,
                      1))
        return false;
    // The brush must exist before the status line and before Refresh, as the row windows created
    // there are given its address.
    background_.CreateSolidBrush(theme().Colour(2));
    statusLine_.Setup(nullptr, this, &theme().fontSmall, theme().Colour(23), &background_, 0, 0, 0, 0,
                      SS_RIGHT, true);
    Refresh();
    return true;
}

bool BalancerMeasWnd::Clockwise(int plane) const
{
    return PlaneClockwise(data_->Project(), plane);
}

// Counting angles against the rotation reverses the direction: rotation 0 gives true when they are
// counted with it and false when against it, and rotation 1 the opposite. Rotation 2 gives false
// in both cases.
bool BalancerMeasWnd::PlaneClockwise(const k7700::ProjectBalancer& p, int plane)
{
    const int rotation = p.GetViewRotation(plane);
    const bool against = p.GetRecord().angles_against_rotation != 0;
    // Angles counted with a clockwise rotation run clockwise on the screen.
    const bool withRotationClockwise = rotation == 0;
    if (rotation == 2)
        return false;
    return against ? !withRotationClockwise : withRotationClockwise;
}

// Rebuilds the whole page from the data. The per-plane lists are brought to the plane count first,
// because the two build methods index them by plane without checking. Any change of run, view or
// selected point has to come through here to become visible.
void BalancerMeasWnd::Refresh()
{
    if (data_ == nullptr)
        return;
    // The selection is brought up to date first, since the enabled rows and the choice of hints
    // below depend on it.
    data_->UpdatePointSelection();
    const int planes = data_->Project().GetPlaneCount();
    status_.Empty();
    // Dropping the live vectors keeps a reading of the previous run from being drawn in the
    // diagram of the new one.
    live_.assign(static_cast<size_t>(planes), Live());
    header_.clear();
    titles_.assign(static_cast<size_t>(planes), CString());
    columns_.assign(static_cast<size_t>(planes), {});
    corrections_.assign(static_cast<size_t>(planes), k7700::BalancerCorrection());
    hasCorrection_.assign(static_cast<size_t>(planes), false);
    headings_.assign(static_cast<size_t>(planes), CString());
    if (mode_ == kRunView)
        BuildRunView();
    else
        BuildResultView();
    // BuildForms comes before ShowHints: it places the status line, whose lower edge ShowHints
    // needs to find the picture rooms.
    BuildForms();
    if (statusLine_.m_hWnd)
        statusLine_.SetText(L"");
    ShowHints();
    if (m_hWnd)
        Invalidate();
}

// The measuring timer passes valueOnly, so labels and units are left untouched while readings
// change.
void BalancerMeasWnd::ShowRow(Display3& form, const Row& row, bool valueOnly)
{
    if (valueOnly) {
        form.SetValueText(row.value);
    } else if (mode_ == kResultView) {
        form.Set(row.label, row.value, row.unit);
    } else {
        // The run's rows: labels and units first, then the values.
        form.SetLabel(row.label);
        form.SetUnit(row.unit);
        form.SetValueText(row.value);
    }
    // A value found faulty draws its whole row in the error colour; a
    // figure against its limit only its value.
    const COLORREF rowColour = row.error ? theme().graph.textError : theme().Colour(23);
    const COLORREF valueColour = row.coloured && !row.error ? row.colour : rowColour;
    // The colours are set only when they differ from what the row shows, which spares a repaint at
    // each timer tick. SetColours covers the whole row, so a value with its own colour has to be
    // coloured after it.
    if (form.Label().textColor != rowColour || form.Value().textColour != valueColour) {
        form.SetColours(rowColour, &background_);
        if (valueColour != rowColour) {
            form.Value().textColour = valueColour;
            form.Value().Invalidate();
        }
    }
}

// Takes a row window from the stock or creates one. Rows with a value and texts alone have
// separate stocks, because a row's membership of formColumn_ is fixed when it is created.
std::unique_ptr<Display3> BalancerMeasWnd::TakeRow(bool alone)
{
    auto& spare = alone ? spareTextRows_ : spareRows_;
    std::unique_ptr<Display3> row;
    if (!spare.empty()) {
        // ReleaseRows emptied the column's list, so a reused row must be entered again by hand.
        // Left out, it would take no part in lining up the values.
        row = std::move(spare.back());
        spare.pop_back();
        if (!alone)
            formColumn_.rows.push_back(row.get());
    } else {
        row = std::make_unique<Display3>();
        row->Create(alone ? nullptr : &formColumn_, this, &theme().fontTextBold, &theme().fontText,
                    theme().Colour(23), &background_, &background_, CString());
        // A text alone (a heading) takes the row's whole width and no part
        // in lining the values up.
        if (alone)
            row->SetWideValue(false);
    }
    // The column's fonts only ever get smaller: a row joins at the size the
    // others have now, also one kept from before they shrank.
    CFont* font = theme().normalFonts.Get(formColumn_.fontIndex);
    if (!alone && formColumn_.fontIndex < FontTable::kCount - 1 && row->Value().GetFont() != font) {
        row->Label().SetFont(font, TRUE);
        row->Value().font = font;
        row->Value().SetFont(font, TRUE);
    }
    return row;
}

// Rows go back to the stock cleared and hidden instead of being destroyed, so the next Refresh can
// reuse their windows. Having a column or not tells which stock a row belongs to.
void BalancerMeasWnd::ReleaseRows()
{
    auto release = [this](std::unique_ptr<Display3>& row) {
        row->Clear();
        row->Show(SW_HIDE);
        (row->Column() == nullptr ? spareTextRows_ : spareRows_).push_back(std::move(row));
    };
    for (auto& row : headerForm_)
        release(row);
    headerForm_.clear();
    for (auto& column : columnForms_)
        for (auto& row : column)
            release(row);
    columnForms_.clear();
    // The column holds plain pointers to its rows. Emptying the list keeps idle rows from
    // influencing the alignment and font size of those in use.
    formColumn_.rows.clear();
}

void BalancerMeasWnd::BuildForms()
{
    if (!m_hWnd)
        return;
    ReleaseRows();
    // A row with neither value nor unit is a heading, such as the one above the trial weight. A
    // missing reading still has a text or a unit and so stays in the column.
    auto alone = [](const Row& row) { return row.value.IsEmpty() && row.unit.IsEmpty(); };
    for (const Row& row : header_)
        headerForm_.push_back(TakeRow(alone(row)));
    columnForms_.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
        for (const Row& row : columns_[i])
            columnForms_[i].push_back(TakeRow(alone(row)));
    // Like the hint players, these are added as needed and kept when the plane count drops;
    // ShowResults hides the surplus.
    while (results_.size() < columns_.size()) {
        auto result = std::make_unique<ResultColumn>();
        const COLORREF ink = theme().Colour(23);
        result->heading.Setup(nullptr, this, &theme().fontText, ink, &background_, 0, 0, 0, 0,
                              SS_LEFTNOWORDWRAP, false);
        result->note.Setup(nullptr, this, &theme().fontText, ink, &background_, 0, 0, 0, 0, SS_LEFTNOWORDWRAP,
                           false);
        result->picture.Create(this);
        results_.push_back(std::move(result));
    }
    // Every row has its place before it takes its texts: a text that does
    // not fit lines the whole column up again, and a row without its
    // height would make the column's fonts smaller.
    PlaceForms();
    // The other point of a shared sensor waits its turn: its rows are
    // disabled while the selected point is measured.
    const int selected = data_ != nullptr ? data_->SelectedPoint() : -1;
    for (size_t i = 0; i < header_.size(); ++i) {
        ShowRow(*headerForm_[i], header_[i]);
        headerForm_[i]->Enable(true);
        headerForm_[i]->Show(SW_SHOW);
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        const bool active = mode_ == kResultView || selected < 0 || selected == static_cast<int>(i);
        for (size_t r = 0; r < columns_[i].size(); ++r) {
            Display3& form = *columnForms_[i][r];
            ShowRow(form, columns_[i][r]);
            form.Enable(active);
            form.Show(SW_SHOW);
        }
    }
    ShowResults();
    // The second pass is needed because ShowResults has just set the headings and notes.
    // PlaceForms gives those a line only when they have a text, and the room left for the picture
    // depends on that.
    PlaceForms();
}

void BalancerMeasWnd::ShowResults()
{
    const bool slidingBlocks = data_ != nullptr && data_->Project().GetRecord().correction_weights ==
                                                       k7700::BalancerRecord::kSlidingBlocks;
    for (size_t i = 0; i < results_.size(); ++i) {
        ResultColumn& result = *results_[i];
        // This test also guards the indexes below: headings_ and hasCorrection_ have one entry for
        // each column, while results_ may be longer.
        const bool shown = mode_ == kResultView && i < columns_.size();
        const CString heading = shown ? headings_[i] : CString();
        const CString note = shown && !slidingBlocks && i < trialNotes_.size() ? trialNotes_[i] : CString();
        result.heading.SetText(heading);
        result.heading.ShowWindow(heading.IsEmpty() ? SW_HIDE : SW_SHOW);
        result.note.SetText(note);
        result.note.ShowWindow(note.IsEmpty() ? SW_HIDE : SW_SHOW);
        result.picture.ShowWindow(shown && hasCorrection_[i] ? SW_SHOW : SW_HIDE);
    }
}

// Places the row windows and, in the result view, the notes, headings and pictures. The status
// line goes first because ColumnsTop reads its position. In a client 600 wide it spans 397 to 597
// and the header rows 3 to 397. The run view fills a column from the top down, the result view
// from the bottom up.
void BalancerMeasWnd::PlaceForms()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    const int h = RowHeight();
    const int cx = client.right - client.left;
    // The status line at the top right, the header left of it.
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&theme().fontSmall);
        PlaceBelow(&statusLine_, cx - kMargin - cx / 3, cx - kMargin, kMargin, text_height(&dc));
        dc.SelectObject(old);
    }
    auto place = [h](Display3& form, int left, int right, int top) {
        const int next = form.PlaceBelow(left, right, top, h);
        // A text alone shows whole across its row.
        if (form.Column() == nullptr)
            form.LayOut(right - left);
        return next;
    };
    int y = kMargin;
    for (const auto& form : headerForm_)
        y = place(*form, kMargin, cx - kMargin - cx / 3, y);
    const int top = ColumnsTop(h);
    const int planes = std::max(1, static_cast<int>(columnForms_.size()));
    // The same division as in PictureRect and OnPaint. A change to the column width or margins has
    // to be made in all three places.
    const int w = cx / planes;
    for (size_t i = 0; i < columnForms_.size(); ++i) {
        const int left = kMargin + static_cast<int>(i) * w;
        const int right = left + w - 2 * kMargin;
        if (mode_ == kResultView) {
            // The correction's rows stand at the column's bottom, the last
            // lowest; its picture takes the room above them.
            int bottom = client.bottom - kMargin;
            // Going backwards puts the last row lowest, and each call returns the edge on which
            // the next one stands. What remains above the final edge is the picture's room.
            for (auto form = columnForms_[i].rbegin(); form != columnForms_[i].rend(); ++form) {
                bottom = (*form)->PlaceAbove(left, right, bottom, h);
                if ((*form)->Column() == nullptr)
                    (*form)->LayOut(right - left);
            }
            if (i >= results_.size())
                continue;
            // Above the rows the note on the trial weight, above it the
            // correction's heading, each where it has a text.
            ResultColumn& result = *results_[i];
            if (!result.note.text.IsEmpty())
                bottom = PlaceAbove(&result.note, left, right, bottom, h);
            if (!result.heading.text.IsEmpty())
                bottom = PlaceAbove(&result.heading, left, right, bottom, h);
            // The picture in the room between the title and the heading, a
            // tenth smaller than the room, at most half the page wide.
            const int room = bottom - (top + h);
            const int width =
                std::min<int>((right - left) - (right - left) / 10,
                              (layout_metrics().pageRect.right - layout_metrics().pageRect.left) / 2);
            // A room 200 high gives a picture 180 high, starting 10 below the title. Without a
            // positive width and height the window is not moved.
            const int height = room - room / 10;
            if (width > 0 && height > 0)
                result.picture.MoveWindow((left + right) / 2 - width / 2, top + h + room / 2 - height / 2,
                                          width, height, TRUE);
            continue;
        }
        // Below the column's title.
        int cy = top + h;
        for (const auto& form : columnForms_[i])
            cy = place(*form, left, right, cy);
    }
    // The header and all planes share one column object, so the fitting runs once, after the last
    // row has its place.
    formColumn_.FitChain();
    // Each plane's correction drawn into its picture, at its new size.
    if (mode_ == kResultView && data_ != nullptr)
        for (size_t i = 0; i < results_.size() && i < hasCorrection_.size(); ++i)
            if (hasCorrection_[i])
                results_[i]->picture.Draw(corrections_[i], data_->Project(), static_cast<int>(i),
                                          theme().Colour(2));
}

// Collects the texts for the run view without touching any window. The header is filled during a
// trial run alone, with the weight to mount, and stays empty with sliding blocks, whose angles
// appear in the columns instead.
void BalancerMeasWnd::BuildRunView()
{
    const k7700::ProjectBalancer& p = data_->Project();
    const k7700::BalancerRecord& rec = p.GetRecord();
    const int planes = p.GetPlaneCount();
    const int run = data_->CurrentRun();
    const int trialPlane = p.TrialPlaneOfRun(run);
    if (trialPlane >= 0 && rec.correction_weights != k7700::BalancerRecord::kSlidingBlocks) {
        CString heading;
        if (planes == 1)
            heading = lang::Balancer::TrialWeight().c_str();
        else
            heading.Format(lang::Balancer::TrialWeightInPlane().c_str(), trialPlane + 1);
        header_.push_back({heading, CString(), CString()});
        double mass = k7700::undef_value(), angle = k7700::undef_value();
        data_->GetTrialWeight(trialPlane, mass, angle);
        header_.push_back({with_colon(lang::Common::Mass()), number_text(mass), UnitText(&rec.mass_unit)});
        header_.push_back({CString(L"    ") + with_colon(lang::Balancer::RecommendedTrial()),
                           number_text(data_->GetRecommendedTrialMass()), UnitText(&rec.mass_unit)});
        // A plane with fixed positions takes its trial weight at one of
        // them: its number, counted from the one at 0 degrees.
        const int components = p.ComponentsOf(trialPlane == 1);
        // Fewer than three positions cannot carry a split, so such a plane shows the angle instead
        // of a position number.
        if (components > 2) {
            CString number = number_text(k7700::undef_value());
            if (k7700::is_defined(angle)) {
                // Adding a turn between the two remainders makes negative angles positive. With 6
                // components, -60 becomes 300, and 300 * 6 / 360 = 5 gives number 6.
                const double turned = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
                number.Format(L"%d", 1 + static_cast<int>(std::floor(turned * components / 360.0)));
            }
            header_.push_back({with_colon(lang::Balancer::Component()), number, CString()});
        } else {
            header_.push_back(
                {with_colon(lang::Balancer::Angle()), FormatSignedOneDecimal(angle), L"\u00B0"});
        }
    }
    for (int point = 0; point < planes; ++point) {
        titles_[static_cast<size_t>(point)] = point_title(point, planes);
        double amplitude = k7700::undef_value(), phase = k7700::undef_value(), speed = k7700::undef_value();
        data_->GetRunVector(point, amplitude, phase, speed);
        auto& rows = columns_[static_cast<size_t>(point)];
        // The values the run's checks found faulty, where there are values.
        const k7700::BalancerFlagGroups faulty = p.GetEntryFlagGroups(run, point);
        // Amplitude, phase and speed must stay the first three rows in this order, because
        // OnMeasTimer overwrites rows 0 to 2 by index.
        rows.push_back({with_colon(lang::Balancer::Ampl()), number_text(amplitude),
                        UnitText(&rec.amplitude_unit), faulty.amplitude && k7700::is_defined(amplitude)});
        rows.push_back({with_colon(lang::Balancer::Phase()), FormatSignedOneDecimal(phase), L"\u00B0",
                        faulty.phase && k7700::is_defined(phase)});
        rows.push_back({with_colon(lang::Balancer::Speed()), UnitDecimalsText(speed, rec.speed_unit),
                        UnitText(&rec.speed_unit), faulty.speed && k7700::is_defined(speed)});
        // Sliding blocks: the angles of the blocks as they sit at this point
        // (no value for those not entered yet), in place of the trial rows.
        if (rec.correction_weights == k7700::BalancerRecord::kSlidingBlocks) {
            const std::vector<double> blocks = data_->GetBlockAngles(point);
            for (int i = 0; i < kBlockRows; ++i) {
                const bool entered = static_cast<size_t>(i) < blocks.size();
                // A row appears for each entered block and for each block still expected, four at
                // most. With three blocks of which two are entered, the third row shows no value
                // and the loop ends at the fourth.
                if (!entered && i >= rec.sliding_blocks_number)
                    break;
                rows.push_back(
                    {block_label(i),
                     FormatSignedOneDecimal(entered ? blocks[static_cast<size_t>(i)] : k7700::undef_value()),
                     L"\u00B0"});
            }
        }
        // A trial run: the dynamic factors of its trial weight seen here.
        if (trialPlane >= 0) {
            int trial = 0, dfPoint = 0;
            double dfa = k7700::undef_value(), dfp = k7700::undef_value();
            data_->GetRunDynamicFactor(point, trial, dfPoint, dfa, dfp);
            CString amplitudeLabel = lang::Balancer::DFA().c_str();
            CString phaseLabel = lang::Balancer::DFP().c_str();
            if (planes > 1) {
                // The digits are the plane of the trial weight and the measuring point, both from
                // 1: 12 stands for the weight on plane 1 as seen at point 2.
                amplitudeLabel.Format(L"%s%d%d:", lang::Balancer::DFA().c_str(), trialPlane + 1, point + 1);
                phaseLabel.Format(L"%s%d%d:", lang::Balancer::DFP().c_str(), trialPlane + 1, point + 1);
            }
            rows.push_back({amplitudeLabel, number_text(dfa), CString(),
                            faulty.dynamicFactor && k7700::is_defined(dfa)});
            rows.push_back({phaseLabel, FormatSignedOneDecimal(dfp), L"\u00B0",
                            faulty.dynamicFactor && k7700::is_defined(dfp)});
        }
        // A complete correction run: how much of the initial vibration went.
        double initial = k7700::undef_value(), effect = k7700::undef_value();
        if (p.GetVibrationReduction(run, point, initial, effect)) {
            rows.push_back({with_colon(lang::Balancer::InitialRunx()), number_text(initial),
                            UnitText(&rec.amplitude_unit)});
            rows.push_back({with_colon(lang::Balancer::Effect()), FormatNumberSigned(effect, true), L"%"});
        }
    }
    UpdatePolarScale();
}

// Collects the figures and corrections for the result view. Besides the rows it fills corrections_
// and hasCorrection_, from which PlaceForms later draws the pictures, so row texts and picture
// come from the same values.
void BalancerMeasWnd::BuildResultView()
{
    const k7700::ProjectBalancer& p = data_->Project();
    const k7700::BalancerRecord& rec = p.GetRecord();
    const int planes = p.GetPlaneCount();
    const int run = data_->CurrentRun();
    double quality = k7700::undef_value(), unbalance = k7700::undef_value();
    // Run 0 is the initial run and runs 1 to the plane count are the trials, so with two planes
    // run 3 is the first after a correction. The heading below counts the correction that follows
    // from the run: run 2 leads to number 1 and run 3 to number 2.
    const bool initial = run <= planes;
    p.GetUnbalanceAndQuality(run, quality, unbalance);
    // Each figure beside its limit: the permissible unbalance of the rotor
    // and the quality grade of the rotor setup.
    const double permissible = p.GetPermissibleUnbalance(-1, 0);
    const double grade = p.GetQualityGradeOrNone();
    // A figure gets a colour only when both it and its limit have a value; otherwise there is
    // nothing to judge and the row keeps the normal text colour.
    auto against = [](CString label, double value, double limit, const CString& unit) {
        Row row{std::move(label), number_text(value), unit};
        if (k7700::is_defined(value) && k7700::is_defined(limit)) {
            row.coloured = true;
            row.colour = value > limit ? kOverLimit : kWithinLimit;
        }
        return row;
    };
    const CString unbalanceUnit = UnitText(&rec.unbalance_unit);
    header_.push_back(
        against(with_colon(initial ? lang::Balancer::InitUnbalance() : lang::Balancer::ResUnbalance()),
                unbalance, permissible, unbalanceUnit));
    header_.push_back({L"    max:", number_text(permissible), unbalanceUnit});
    header_.push_back(
        against(with_colon(initial ? lang::Balancer::InitQuality() : lang::Balancer::ResQuality()), quality,
                grade, CString()));
    header_.push_back({L"    max:", number_text(grade), CString()});
    const bool slidingBlocks = rec.correction_weights == k7700::BalancerRecord::kSlidingBlocks;
    trialNotes_.resize(static_cast<size_t>(planes));
    for (int plane = 0; plane < planes; ++plane) {
        titles_[static_cast<size_t>(plane)] = plane_title(plane, planes);
        k7700::BalancerCorrection& c = corrections_[static_cast<size_t>(plane)];
        // The correction is written straight into the member through the reference, and the flag
        // beside it tells whether it may be shown.
        const bool has = data_->GetCorrection(plane, c);
        hasCorrection_[static_cast<size_t>(plane)] = has;
        auto& rows = columns_[static_cast<size_t>(plane)];
        // Which correction this is, and whether the trial weight stays on.
        if (p.HasCorrection(run))
            headings_[static_cast<size_t>(plane)].Format(
                L"%s %d", lang::Balancer::CorrectionWeightx().c_str(), run - planes + 1);
        CString& note = trialNotes_[static_cast<size_t>(plane)];
        if (p.IsTrialRun(run) && p.HasTrialWeight(plane)) {
            if (slidingBlocks)
                note.Empty();
            else
                note = p.KeepsTrialWeight(plane) ? lang::Balancer::WithTrial().c_str()
                                                 : lang::Balancer::WithoutTrial().c_str();
        }
        const CString unit = UnitText(&rec.mass_unit);
        if (!has) {
            rows.push_back(
                {with_colon(lang::Balancer::CorrectionWeightx()), number_text(k7700::undef_value()), unit});
            continue;
        }
        // At most four blocks get a row, while the picture is given the whole list of angles.
        if (c.kind == k7700::BalancerCorrection::SlidingBlocks) {
            for (size_t i = 0; i < c.blockAngles.size() && i < static_cast<size_t>(kBlockRows); ++i)
                rows.push_back(
                    {block_label(static_cast<int>(i)), FormatSignedOneDecimal(c.blockAngles[i]), L"\u00B0"});
            continue;
        }
        // A weight split to two angles or two components: the two parts,
        // each with where it goes.
        if (c.kind == k7700::BalancerCorrection::SplitAngles ||
            c.kind == k7700::BalancerCorrection::SplitComponents) {
            const CString mass = lang::Common::Mass().c_str();
            const bool angles = c.kind == k7700::BalancerCorrection::SplitAngles;
            const CString where =
                angles ? lang::Balancer::Angle().c_str() : lang::Balancer::Component().c_str();
            // The second column of a part is an angle or a position number, whichever the kind of
            // split uses. Both are passed in so that the rows below are written once.
            auto position = [&](double angle, int component) {
                CString text;
                if (angles)
                    text = FormatSignedOneDecimal(angle);
                else
                    text.Format(L"%d", component);
                return text;
            };
            rows.push_back({mass + L" 1:", number_text(c.mass1), unit});
            rows.push_back({where + L" 1:", position(c.angle1, c.position1), angles ? L"\u00B0" : L""});
            rows.push_back({mass + L" 2:", number_text(c.mass2), unit});
            rows.push_back({where + L" 2:", position(c.angle2, c.position2), angles ? L"\u00B0" : L""});
            continue;
        }
        rows.push_back({with_colon(lang::Common::Mass()), number_text(c.mass), unit});
        rows.push_back({with_colon(lang::Balancer::Angle()), FormatSignedOneDecimal(c.angle), L"\u00B0"});
        // A single weight: the arc from the 0 mark along the correction
        // radius, for measuring the position on the rotor.
        const double radius = p.GetPlaneRadius(plane);
        if (c.kind == k7700::BalancerCorrection::Single && radius > 0.0 && k7700::is_defined(c.angle)) {
            // Folding gives the shorter way round: 350 becomes -10, and at a radius of 100 mm the
            // arc is 10 * pi / 180 * 100 = 17.45 mm. The length loses the sign, which the angle
            // row above still shows.
            const double folded = k7700::normalize_angle_180(c.angle);
            double arc = k7700::undef_value();
            k7700::convert_value_opt(std::fabs(folded) * M_PI / 180.0 * radius, arc, &k7700::units::mm,
                                     &rec.radius_unit, nullptr, nullptr);
            rows.push_back({with_colon(lang::Balancer::Arc()), UnitDecimalsText(arc, rec.radius_unit),
                            UnitText(&rec.radius_unit)});
        }
    }
}

// Rounds a magnitude up to the next step of a fixed series within its power of ten: 37 has the
// base 10 and the ratio 3.7, so it becomes 40; 0.013 becomes 0.016. The sign is kept. Zero and
// values that are not finite are returned unchanged, as they have no usable logarithm.
double BalancerMeasWnd::NiceScale(double s)
{
    if (s == 0.0 || !std::isfinite(s))
        return s;
    const double magnitude = std::fabs(s);
    const double base = std::pow(10.0, std::floor(std::log10(magnitude)));
    double nice = base * 10.0;
    for (double c : {1.0, 1.2, 1.6, 2.0, 2.4, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
        // A hair of tolerance: 4.0 stays 4.0 although 4/1 may not be exact.
        if (magnitude / base <= c * (1.0 + 1e-12)) {
            nice = base * c;
            break;
        }
    }
    return s < 0.0 ? -nice : nice;
}

// Sets the full scale from the stored runs and the trend, which also takes back any growth caused
// by live readings. With no amplitude at all the scale is 1, so the diagrams have a positive range
// to draw in.
void BalancerMeasWnd::UpdatePolarScale()
{
    double m = 0.0;
    if (data_ != nullptr)
        m = std::max(data_->Project().GetMaxAmplitude(), data_->GetMaxTrendAmplitude());
    polarScale_ = m > 0.0 ? NiceScale(m) : 1.0;
    if (m_hWnd)
        Invalidate();
}

// Brings new readings on screen without Refresh, so no rows are rebuilt and no hint restarts while
// measuring. A point that delivers nothing keeps its old texts, and when no point delivers the
// page is left alone.
void BalancerMeasWnd::OnMeasTimer()
{
    if (data_ == nullptr || mode_ != kRunView)
        return;
    const k7700::BalancerRecord& rec = data_->Project().GetRecord();
    const int planes = static_cast<int>(columns_.size());
    if (live_.size() != columns_.size())
        live_.assign(columns_.size(), Live());
    // One status object is passed to every point's read and shown once for the page. The progress
    // counts are those of the last point that delivered.
    MeasStatus status;
    bool any = false;
    double largest = 0.0;
    int done = 0, wanted = 0;
    for (int point = 0; point < planes; ++point) {
        double amplitude = k7700::undef_value(), phase = k7700::undef_value(), speed = k7700::undef_value();
        int pointDone = 0, pointWanted = 0;
        if (!data_->ReadPoint(point, amplitude, phase, speed, status, pointDone, pointWanted))
            continue;
        any = true;
        done = pointDone;
        wanted = pointWanted;
        auto& rows = columns_[static_cast<size_t>(point)];
        if (rows.size() >= 3) {
            rows[0].value = number_text(amplitude);
            rows[1].value = FormatSignedOneDecimal(phase);
            rows[2].value = UnitDecimalsText(speed, rec.speed_unit);
            // Live readings are not checked yet.
            for (size_t r = 0; r < 3; ++r)
                rows[r].error = false;
        }
        Live& live = live_[static_cast<size_t>(point)];
        // An arrow needs a direction and a length, so a reading without a phase or with zero
        // amplitude is not drawn, although its row still shows what was read.
        live.valid = k7700::is_defined(amplitude) && k7700::is_defined(phase) && amplitude > 0.0;
        live.amplitude = live.valid ? amplitude : 0.0;
        live.phase = live.valid ? phase : 0.0;
        largest = std::max(largest, live.amplitude);
    }
    if (!any)
        return;
    // While measuring the scale can only grow, so the diagram does not jump back and forth with a
    // varying amplitude. All columns share it and stay comparable.
    if (largest > 0.0)
        polarScale_ = std::max(polarScale_, NiceScale(largest));
    // A status text has priority over the progress count. The count, such as "3 / 10", appears
    // when more than one is wanted and at least one is done; otherwise the line is empty.
    const std::wstring text = status.GetText();
    statusWarning_ = status.status != 0 && !text.empty();
    if (statusWarning_)
        status_ = text.c_str();
    else if (wanted > 1 && done != 0)
        status_.Format(L"%d / %d", done, wanted);
    else
        status_.Empty();
    // The live values into their rows' windows.
    for (size_t point = 0; point < columns_.size() && point < columnForms_.size(); ++point)
        for (size_t r = 0; r < 3 && r < columns_[point].size() && r < columnForms_[point].size(); ++r)
            ShowRow(*columnForms_[point][r], columns_[point][r], true);
    if (statusLine_.m_hWnd) {
        // The colour is set at each tick, so the line returns to the normal colour once the
        // warning has gone.
        statusLine_.textColor = statusWarning_ ? kRed : theme().Colour(23);
        statusLine_.SetText(status_);
        statusLine_.Invalidate();
    }
    if (m_hWnd)
        Invalidate();
}

// Goes through the screens in the order of the work: a run, then its correction if there is one,
// then the next run. False means there is no next run, and the screen stays as it was. The data
// must be set, as it is used without a check.
bool BalancerMeasWnd::NextScreen()
{
    const k7700::ProjectBalancer& p = data_->Project();
    const int run = data_->CurrentRun();
    if (mode_ == kRunView && p.HasCorrection(run)) {
        mode_ = kResultView;
        Refresh();
        return true;
    }
    if (!data_->NextRun())
        return false;
    mode_ = kRunView;
    Refresh();
    return true;
}

// The reverse of NextScreen: from a correction back to its run, and from a run back to the
// previous run's correction, or to that run itself when it has none.
bool BalancerMeasWnd::PreviousScreen()
{
    if (mode_ == kResultView) {
        mode_ = kRunView;
        Refresh();
        return true;
    }
    if (!data_->PreviousRun())
        return false;
    // Asked after PreviousRun has moved, so that it concerns the run now current.
    mode_ = data_->Project().HasCorrection(data_->CurrentRun()) ? kResultView : kRunView;
    Refresh();
    return true;
}

void BalancerMeasWnd::SelectLeftPoint()
{
    // Only a shared sensor has a choice of point, and only in the run view.
    if (mode_ != kRunView || data_ == nullptr || data_->SelectedPoint() != 1)
        return;
    // The frame around the title, the enabled rows and the hints all follow the selection, so the
    // page is rebuilt.
    data_->SelectPoint(0);
    Refresh();
}

void BalancerMeasWnd::SelectRightPoint()
{
    // Point 0 must be the selected one: a negative selection means there is no choice, and point 1
    // needs no change.
    if (mode_ != kRunView || data_ == nullptr || data_->SelectedPoint() != 0)
        return;
    data_->SelectPoint(1);
    Refresh();
}

void BalancerMeasWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The order matters: ShowHints measures from the status line, which PlaceForms has just moved
    // for the new size.
    PlaceForms();
    ShowHints();
    Invalidate();
}

// Draws one point's diagram: grid, trend cloud, live reading, then the runs with their connecting
// lines, and all texts last. It uses nothing of the window, so the caller supplies the scale, the
// direction and the plane count. The live vector and the trend may be null and are then left out.
void BalancerMeasWnd::PaintRunsPolar(CDC* dc, const RECT& area, const k7700::BalancerVectorSet& vectors,
                                     int point, int currentRun, double maximum, bool clockwise,
                                     const CString& caption, const std::complex<double>* live, int planes,
                                     const k7700::BalancerRunTrend* trend, bool vectorDiagram)
{
    PolarDiagram diagram;
    diagram.SetClockwise(clockwise);
    if (vectorDiagram) {
        CFont* old = dc->SelectObject(&theme().fontSmall);
        RECT measured{0, 0, 0, 0};
        dc->DrawText(caption.GetString(), -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const int h = std::max<int>(measured.bottom - measured.top, 1);
        diagram.Layout(area, maximum, 6, 5, 5, h * 3 / 2 + 5, 5, true);
        diagram.DrawGrid(dc);
        dc->SetTextColor(theme().Colour(23));
        diagram.DrawTitle(dc, caption);
        dc->SelectObject(old);
        diagram.DrawAngleTicks(dc);
    } else {
        diagram.LayoutWithAxes(dc, area, maximum, caption, true);
    }
    if (trend != nullptr && maximum > 0.0)
        diagram.DrawPointCloud(dc, trend->converted_amplitudes, trend->converted_phases);
    if (live != nullptr) {
        const double angle = std::arg(*live) * 180.0 / M_PI;
        diagram.DrawVectorArrow(dc, std::abs(*live), angle, kRed);
        diagram.DrawVectorDot(dc, std::abs(*live), angle, kRed);
    }
    // An index outside the set draws as an empty list. The static object gives the reference
    // something lasting to bind to, and neither case copies the points.
    static const std::vector<k7700::BalancerVectorPoint> kNoRuns;
    const std::vector<k7700::BalancerVectorPoint>& list =
        point >= 0 && point < vectors.GetListCount() ? vectors.GetList(point) : kNoRuns;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::complex<double> z(list[i].x, list[i].y);
        const double angle = std::arg(z) * 180.0 / M_PI;
        const bool current = static_cast<int>(i) == currentRun;
        if (i > 0) {
            // The trial runs and the first correction run start from the
            // initial run, later runs from the run before.
            const size_t from = static_cast<int>(i) <= planes + 1 ? 0 : i - 1;
            // With two planes, runs 1 to 3 are joined to run 0, and run 4 to run 3.
            const std::complex<double> prev(list[from].x, list[from].y);
            utils::DrawDashedLine(dc, kGrey, 255, 1.0f, diagram.ComplexToPoint(prev),
                                  diagram.ComplexToPoint(z));
        }
        diagram.DrawVectorArrow(dc, std::abs(z), angle, current ? kRed : kGrey);
        diagram.DrawVectorDot(dc, std::abs(z), angle, current ? kRed : kBlue);
    }
    // The texts after every line: the later runs' vectors and the lines
    // between runs start at an earlier run's dot, beside its label, and the
    // cloud and the vectors reach the scale's labels on the axis.
    diagram.DrawScaleLabels(dc);
    CFont* old = dc->SelectObject(&theme().fontSmall);
    const COLORREF oldText = dc->SetTextColor(theme().Colour(23));
    dc->SetBkMode(TRANSPARENT);
    // Each run's label above and right of its dot, or, where a label placed
    // before stands there (a run close by, the scale's or an angle's),
    // below it, left above or left below; where every side is taken, above
    // and right.
    std::vector<RECT> taken = diagram.LabelRects();
    // Two labels that merely touch at an edge do not count as overlapping. The list is captured by
    // reference, so labels placed during the loop below are taken into account as well.
    const auto free = [&taken](const RECT& r) {
        return std::none_of(taken.begin(), taken.end(), [&r](const RECT& o) {
            return r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
        });
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const CString label = RunLabel(static_cast<int>(i), planes);
        const POINT at = diagram.ComplexToPoint(std::complex<double>(list[i].x, list[i].y));
        RECT size{0, 0, 0, 0};
        dc->DrawText(label.GetString(), -1, &size, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        const int w = size.right - size.left, h = size.bottom - size.top;
        // The order is the order of preference. For a dot at 100, 100 and a label of 20 by 12, the
        // first place spans 106 to 126 across and 84 to 96 down; the second begins at 104 down.
        const RECT sides[4] = {RECT{at.x + 6, at.y - 16, at.x + 6 + w, at.y - 16 + h},
                               RECT{at.x + 6, at.y + 4, at.x + 6 + w, at.y + 4 + h},
                               RECT{at.x - 6 - w, at.y - 16, at.x - 6, at.y - 16 + h},
                               RECT{at.x - 6 - w, at.y + 4, at.x - 6, at.y + 4 + h}};
        const RECT* side = std::find_if(std::begin(sides), std::end(sides), free);
        RECT r = side != std::end(sides) ? *side : sides[0];
        // The place is recorded even when it was the fallback, so that later labels still try to
        // avoid it.
        taken.push_back(r);
        // The page colour behind the text hides any line or arrow that crosses the label.
        dc->FillSolidRect(&r, theme().Colour(2));
        dc->DrawText(label.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SetTextColor(oldText);
    dc->SelectObject(old);
}

// Two planes give IR, TR1, TR2, CR1 for runs 0 to 3; one plane gives IR, TR, CR1 for runs 0 to 2.
// The correction count thus starts after the last trial run.
CString BalancerMeasWnd::RunLabel(int run, int planes)
{
    CString label;
    if (run <= 0)
        label = L"IR";
    else if (run <= planes && planes == 1)
        label = L"TR";
    else if (run <= planes)
        label.Format(L"TR%d", run);
    else
        label.Format(L"CR%d", run - planes);
    return label;
}

// Chooses the painter's method by the kind of correction. It works on any device context and area
// and puts font, text colour and background mode back afterwards, because the context belongs to
// the caller.
void BalancerMeasWnd::PaintResultPicture(CDC* dc, const RECT& area, const k7700::BalancerCorrection& c,
                                         const k7700::ProjectBalancer& p, int plane, bool withArc)
{
    const int rotation = p.GetViewRotation(plane);
    const bool against = p.GetRecord().angles_against_rotation != 0;
    // A plane without a usable trial weight passes on an angle without a value. The mass is
    // fetched because the call returns both, but the picture needs the angle alone.
    double trialMass = k7700::undef_value(), trialAngle = k7700::undef_value();
    if (!p.HasTrialWeight(plane) || !p.GetTrialWeight(plane, trialMass, trialAngle))
        trialAngle = k7700::undef_value();
    CFont* oldFont = dc->SelectObject(&theme().fontSmall);
    const COLORREF oldText = dc->SetTextColor(theme().Colour(23));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    BalancerWeightPainter painter;
    switch (c.kind) {
    case k7700::BalancerCorrection::SplitAngles:
        painter.PaintTwoWeights(dc, area, c.angle1, c.angle2, rotation, against, trialAngle);
        break;
    case k7700::BalancerCorrection::SplitComponents:
        painter.PaintComponents(dc, area, rotation, against, trialAngle, p.ComponentsOf(plane == 1),
                                c.position1, c.position2);
        break;
    case k7700::BalancerCorrection::SlidingBlocks:
        painter.PaintSlidingBlocks(dc, area, c.blockAngles, rotation, against);
        break;
    default: {
        // The arc is marked where measuring it helps: with a radius and
        // at least 10 degrees from the 0 mark.
        const double folded = k7700::normalize_angle_180(c.angle);
        const bool arc = withArc && k7700::is_defined(c.angle) && p.GetPlaneRadius(plane) > 0.0 &&
                         std::fabs(folded) >= 10.0;
        painter.PaintWeight(dc, area, c.angle, rotation, against, trialAngle, arc);
        break;
    }
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

// Paints the background, the column titles, the separators and, in the run view, the diagrams. It
// reads polarRects_ and polarScale_ as ShowHints and the scale methods left them, so those have to
// be up to date before a repaint.
void BalancerMeasWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, theme().Colour(2));
    if (data_ == nullptr)
        return;
    const k7700::ProjectBalancer& p = data_->Project();
    const int planes = std::max(1, static_cast<int>(columns_.size()));
    CFont* oldFont = dc.SelectObject(&theme().fontTextBold);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(theme().Colour(23));
    const int h = text_height(&dc) + 2;
    // The rows are windows of their own (BuildForms); the titles and the
    // pictures are painted here.
    const int top = ColumnsTop(h);
    const int w = (client.right - client.left) / planes;
    // The set holds the vectors of all points, so it is filled once before the loop and each
    // column takes its own list from it.
    k7700::BalancerVectorSet vectors;
    if (mode_ == kRunView)
        p.FillPolarVectors(vectors);
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        const int left = kMargin + i * w;
        const int right = left + w - 2 * kMargin;
        int cy = top;
        dc.SelectObject(&theme().fontTextBold);
        RECT t{left, cy, right, cy + h};
        // The point a shared sensor measures next is framed.
        if (mode_ == kRunView && data_->SelectedPoint() == i) {
            CBrush frame(kRed);
            dc.FrameRect(&t, &frame);
        }
        dc.DrawText(titles_[static_cast<size_t>(i)].GetString(), -1, &t,
                    DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        cy += h + static_cast<int>(columns_[static_cast<size_t>(i)].size()) * h;
        // The result's picture is a window of its own (ShowResults).
        const RECT picture{left, cy + kMargin, right, client.bottom - kMargin};
        if (mode_ == kRunView && picture.bottom - picture.top >= 40) {
            // The pointer stays null while the point has no valid live reading, and the diagram
            // then shows the stored runs alone.
            const Live* live = static_cast<size_t>(i) < live_.size() && live_[static_cast<size_t>(i)].valid
                                   ? &live_[static_cast<size_t>(i)]
                                   : nullptr;
            // The complex number is kept in a local variable because its address is passed to the
            // painting call below.
            const std::complex<double> liveVector =
                live != nullptr ? std::polar(live->amplitude, live->phase * M_PI / 180.0) : 0.0;
            // The rectangle is empty where a centred hint fills the column, so the width test that
            // follows drops the diagram there.
            const RECT polar =
                static_cast<size_t>(i) < polarRects_.size() ? polarRects_[static_cast<size_t>(i)] : picture;
            if (polar.right - polar.left >= 40)
                PaintRunsPolar(&dc, polar, vectors, i, data_->CurrentRun(), polarScale_, Clockwise(i),
                               UnitText(&p.GetRecord().amplitude_unit),
                               live != nullptr ? &liveVector : nullptr, p.GetPlaneCount(),
                               data_->GetTrend(i));
        }
        // The line stands on the border between two columns: left - kMargin is i * w, so at w =
        // 300 the second column is divided off at 300.
        if (i > 0)
            utils::DrawLine(&dc, theme().Colour(24), 255, 1.0f, POINT{left - kMargin, top},
                            POINT{left - kMargin, client.bottom - kMargin});
    }
    // The old font goes back before the paint context ends, so that the theme's font is no longer
    // selected in it.
    dc.SelectObject(oldFont);
}
