/*
 * Draws stored spectra as cascade slices or as a colour map, and turns zoom, move and drag
 * commands into a visible range on the z axis. A draw goes from DrawCurves through BuildHistory,
 * which reads the records of the time range when its key has changed, to SortHistory, which orders
 * them and fills the z values, and then to the window of the chosen kind. The z commands and
 * BuildHeader change zFirst and zLast; over time they also change rangeStart and rangeEnd, which
 * belong to the key, so the next draw reads records again. Over speed or record number the same
 * history is shown through another z window. BuildHeader has to take the global range before the
 * tests that depend on rangeTaken can succeed.
 */
#include "graphs/gui/graphspectrumviews.h"

#include <algorithm>
#include <cmath>

#include "core/base/filetimes.h"
#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/rangeclamp.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/formatsettings.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr int kDefaultCascadeSpectra = 32;

// Signed, so that the difference of two times may be negative when the first is the earlier one.
int64_t ticks_of(const sys::FILETIME& t)
{
    return static_cast<int64_t>(sys::filetime_to_u64(t));
}

bool same_time(const sys::FILETIME& a, const sys::FILETIME& b)
{
    return ticks_of(a) == ticks_of(b);
}

} // namespace

// Integer division rounds the step down, so the result can hold more records than the setting: 63
// records at a setting of 32 give step 1 and all 63 indices.
std::vector<int> CascadeRecordIndices(int d, int g, int spectra)
{
    std::vector<int> indices;
    if (d < 0 || g < d)
        return indices;
    if (spectra < 1)
        spectra = kDefaultCascadeSpectra;
    const int step = std::max(1, (g - d + 1) / spectra);
    for (int p = d; p <= g; p += step) {
        // When the next step would pass g, the last position jumps to g and the loop ends after
        // it. With d = 0, g = 9 and 4 spectra the step is 2 and the result is 0, 2, 4, 6, 9:
        // position 8 gives way to 9.
        if (g < p + step)
            p = g;
        indices.push_back(p);
    }
    return indices;
}

// The feedback of the spectrograph's z axis: a drag or a wheel turn on it
// sets the visible z range of the graph.
class CGraphSpectrumViews::DepthFeedback : public AxeFeedbackI
{
  public:
    explicit DepthFeedback(CGraphSpectrumViews& graph) : graph_(graph) {}
    void SetAxisWindow(Axe* /*axis*/, double low, double high) override
    {
        graph_.SetTimeWindowSeconds(low, high);
    }

  private:
    // Not owned: the graph owns this feedback, so the reference stays valid for the feedback's
    // whole life.
    CGraphSpectrumViews& graph_;
};

CGraphSpectrumViews::CGraphSpectrumViews() : depthFeedback_(std::make_unique<DepthFeedback>(*this))
{
    flatWindow.ordinate.SetNiceRange(false);
}

// The feedback is declared after the window and is therefore destroyed before it. Detaching it
// first keeps the axis from holding a pointer to a destroyed object.
CGraphSpectrumViews::~CGraphSpectrumViews()
{
    flatWindow.ordinate.SetFeedback(nullptr);
}

// Only stores the bounds. The visible range and the history pick them up once OnDataRangeReloaded
// has cleared their flags.
void CGraphSpectrumViews::SetGlobalTimeRange(const sys::FILETIME& start, const sys::FILETIME& end)
{
    globalStart_ = start;
    globalEnd_ = end;
}

// Clearing historyBuilt forces a new read even if the key is the same, since the range may now
// hold other records. Clearing rangeTaken makes the next BuildHeader show the whole global range,
// which drops an earlier time zoom.
void CGraphSpectrumViews::OnDataRangeReloaded()
{
    historyBuilt = false;
    rangeTaken = false;
}

int CGraphSpectrumViews::ViewsKind() const
{
    return buffer ? Params().spectrumViews : kSpectrumViewsAmplitude;
}

int CGraphSpectrumViews::AxisZ() const
{
    return buffer ? Params().axisZ : kAxisZTime;
}

bool CGraphSpectrumViews::HasGlobalRange() const
{
    return !same_time(globalStart_, globalEnd_);
}

// The ticks are subtracted as integers before the conversion: present-day tick counts exceed the
// 53 bits a double holds exactly, while their difference is small. Times before the global start
// give negative seconds.
double CGraphSpectrumViews::SecondsFromGlobalStart(const sys::FILETIME& t) const
{
    return static_cast<double>(ticks_of(t) - ticks_of(globalStart_)) / k7700::kTicksPerSecond;
}

sys::FILETIME CGraphSpectrumViews::TimeAtSeconds(double seconds) const
{
    // Seconds back to ticks, truncated toward zero.
    const auto ticks = static_cast<int64_t>(seconds * k7700::kTicksPerSecond);
    // The lower bound of 0 keeps a negative sum from wrapping to a huge unsigned time.
    return sys::u64_to_filetime(static_cast<uint64_t>(std::max<int64_t>(0, ticks_of(globalStart_) + ticks)));
}

TrendTimeState CGraphSpectrumViews::PreviewTimes() const
{
    // A copy, so putting the global range in as the data span leaves the shared state as it is.
    TrendTimeState times = TrendTimeState::Instance();
    times.dataStart = globalStart_;
    times.dataEnd = globalEnd_;
    return times;
}

void CGraphSpectrumViews::ZFromTimeRange()
{
    zFirst = SecondsFromGlobalStart(rangeStart);
    zLast = SecondsFromGlobalStart(rangeEnd);
}

// ---------------------------------------------------------------- tests

bool CGraphSpectrumViews::CanZoomInY()
{
    if (!rangeTaken)
        return false;
    // In the spectrograph the vertical axis is z, so the Y tests and commands act on z there. The
    // phase view has no vertical zoom or move.
    switch (ViewsKind()) {
    case kSpectrumViewsSpectrograph:
        return history.size() > 1;
    case kSpectrumViewsPhase:
        return false;
    default:
        return amplitudeWindow.ordinate.PixelsValid();
    }
}

bool CGraphSpectrumViews::CanZoomOutY()
{
    if (!rangeTaken)
        return false;
    const Axe& y = amplitudeWindow.ordinate;
    switch (ViewsKind()) {
    case kSpectrumViewsSpectrograph:
        return zFirst != zMin || zLast != zMax;
    case kSpectrumViewsPhase:
        return false;
    default:
        return y.zoomable() && (y.windowMax() < y.fullMax() || y.windowMin() > y.fullMin());
    }
}

bool CGraphSpectrumViews::HasZDirection()
{
    // The cascade alone has z as a third direction beside its value axis; the spectrograph reaches
    // z through the Y commands.
    return rangeTaken && ViewsKind() == kSpectrumViewsCascade;
}

bool CGraphSpectrumViews::CanMoveUp()
{
    if (!rangeTaken)
        return false;
    switch (ViewsKind()) {
    case kSpectrumViewsSpectrograph:
        // Up leads to smaller z, matching MoveUp, which calls MoveZBack. In the other views it
        // needs room below the value window, because MoveUp lowers that window.
        return zFirst > zMin;
    case kSpectrumViewsPhase:
        return false;
    default:
        return amplitudeWindow.ordinate.windowMin() > amplitudeWindow.ordinate.fullMin();
    }
}

bool CGraphSpectrumViews::CanMoveDown()
{
    if (!rangeTaken)
        return false;
    switch (ViewsKind()) {
    case kSpectrumViewsSpectrograph:
        return zLast < zMax;
    case kSpectrumViewsPhase:
        return false;
    default:
        return amplitudeWindow.ordinate.windowMax() < amplitudeWindow.ordinate.fullMax();
    }
}

bool CGraphSpectrumViews::CanZoomInZ()
{
    return HasZDirection() && history.size() > 1;
}

bool CGraphSpectrumViews::CanZoomOutZ()
{
    return HasZDirection() && (zFirst != zMin || zLast != zMax);
}

bool CGraphSpectrumViews::CanMoveZBack()
{
    return HasZDirection() && zFirst > zMin;
}

bool CGraphSpectrumViews::CanMoveZForward()
{
    return HasZDirection() && zLast < zMax;
}

// ----------------------------------------------------------- operations

void CGraphSpectrumViews::ZoomInY()
{
    if (ViewsKind() == kSpectrumViewsSpectrograph)
        return ZoomInZ();
    if (IsPhaseView())
        return;
    // Both value axes are changed together. The Can tests ask the amplitude axis only, so a
    // cascade axis left behind would no longer agree with their answers.
    amplitudeWindow.ordinate.ZoomInAt(0.0);
    cascadeWindow.ordinate.ZoomInAt(0.0);
}

void CGraphSpectrumViews::ZoomOutY()
{
    if (ViewsKind() == kSpectrumViewsSpectrograph)
        return ZoomOutZ();
    if (IsPhaseView())
        return;
    amplitudeWindow.ordinate.ZoomOutAt(0.0);
    cascadeWindow.ordinate.ZoomOutAt(0.0);
}

void CGraphSpectrumViews::MoveDown(int)
{
    if (ViewsKind() == kSpectrumViewsSpectrograph)
        return MoveZForward();
    if (IsPhaseView())
        return;
    // The direction is reversed on purpose of the display: moving the content down means showing
    // higher values, so the axis window goes up, as CanMoveDown tests with windowMax below
    // fullMax.
    amplitudeWindow.ordinate.MoveUp();
    cascadeWindow.ordinate.MoveUp();
}

void CGraphSpectrumViews::MoveUp(int)
{
    if (ViewsKind() == kSpectrumViewsSpectrograph)
        return MoveZBack();
    if (IsPhaseView())
        return;
    amplitudeWindow.ordinate.MoveDown();
    cascadeWindow.ordinate.MoveDown();
}

void CGraphSpectrumViews::KeepInside(double& lo, double& hi) const
{
    ClampKeepingWidth(lo, hi, zMin, zMax);
}

void CGraphSpectrumViews::SetZRange(double lo, double hi)
{
    zFirst = lo;
    zLast = hi;
    // Over time the file times must follow, since BuildHistory selects records by them and
    // SortHistory derives zFirst and zLast from them again. The z values set here can differ from
    // those by the fraction of a tick that TimeAtSeconds cuts off.
    if (zMode == kAxisZTime) {
        rangeStart = TimeAtSeconds(lo);
        rangeEnd = TimeAtSeconds(hi);
    }
}

void CGraphSpectrumViews::ZoomInZ()
{
    // Over time the shared time state computes the new range and the z values are derived from it.
    // The arithmetic below serves speed and record number.
    if (zMode == kAxisZTime) {
        PreviewTimes().ZoomTimeIn(rangeStart, rangeEnd);
        return ZFromTimeRange();
    }
    const double z = CurrentZ();
    // A quarter to either side of the current record halves the width: 0 to 100 with the current z
    // at 30 becomes 5 to 55.
    const double quarter = (zLast - zFirst) / 4.0;
    double lo = z - quarter, hi = z + quarter;
    KeepInside(lo, hi);
    // Stuck at an end: doubling the zoomed range again gives itself.
    double wideLo = z - (hi - lo), wideHi = z + (hi - lo);
    KeepInside(wideLo, wideHi);
    // Nothing changes when the range cannot get narrower, which includes a range of zero width.
    if (wideLo == lo && wideHi == hi)
        return;
    SetZRange(lo, hi);
}

void CGraphSpectrumViews::ZoomOutZ()
{
    if (zMode == kAxisZTime) {
        PreviewTimes().ZoomTimeOut(rangeStart, rangeEnd);
        return ZFromTimeRange();
    }
    const double z = CurrentZ();
    const double width = zLast - zFirst;
    // A full width to either side doubles the range: 5 to 55 about 30 gives -20 to 80, which
    // KeepInside shifts to 0 to 100 if those are the limits.
    double lo = z - width, hi = z + width;
    KeepInside(lo, hi);
    SetZRange(lo, hi);
}

void CGraphSpectrumViews::MoveZBack()
{
    if (zMode == kAxisZTime) {
        PreviewTimes().MoveTimeLeft(rangeStart, rangeEnd);
        return ZFromTimeRange();
    }
    // A step is a fifth of the visible width: 40 to 60 becomes 36 to 56. Near the start 2 to 22
    // would become -2 to 18 and is shifted to 0 to 20 when zMin is 0, so the width survives.
    const double fifth = (zLast - zFirst) / 5.0;
    double lo = zFirst - fifth, hi = zLast - fifth;
    KeepInside(lo, hi);
    SetZRange(lo, hi);
}

void CGraphSpectrumViews::MoveZForward()
{
    if (zMode == kAxisZTime) {
        PreviewTimes().MoveTimeRight(rangeStart, rangeEnd);
        return ZFromTimeRange();
    }
    const double fifth = (zLast - zFirst) / 5.0;
    double lo = zFirst + fifth, hi = zLast + fifth;
    KeepInside(lo, hi);
    SetZRange(lo, hi);
}

void CGraphSpectrumViews::SetTimeWindowSeconds(double a, double b)
{
    if (a > b)
        std::swap(a, b);
    // Axis coordinates are converted to z before the limits apply, as zMin and zMax are z values.
    // The order is checked again afterwards because the conversion may reverse it.
    double lo = flatWindow.ordinate.ValueFromAxis(a);
    double hi = flatWindow.ordinate.ValueFromAxis(b);
    if (lo > hi)
        std::swap(lo, hi);
    KeepInside(lo, hi);
    SetZRange(lo, hi);
    RedrawIfVisible(true, true);
}

void CGraphSpectrumViews::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    CGraphSpectrum::DrawFrame(left, right, top, bottom, titleHeight);
    const CRect r(left, top, right, bottom);
    // Both history windows are laid out whatever kind is shown, in the same rectangle that the
    // base class was given.
    cascadeWindow.Layout3D(r, 1, true);
    flatWindow.LayoutWithAxes(r, 1, true);
}

// ----------------------------------------------- header, view, history

double CGraphSpectrumViews::CurrentZ()
{
    // The fallback when no record is loaded, or when no directory entry fits the current one.
    const double middle = zFirst + (zLast - zFirst) / 2.0;
    if (!buffer || !buffer->hasRecord)
        return middle;
    const k7700::DataRecordHeader& h = Header();
    switch (AxisZ()) {
    case kAxisZSpeed:
        return h.speed;
    case kAxisZRegular: {
        // The directory entry shown, else the newest record before the
        // current one's time.
        const auto& entries = buffer->directory.entries;
        // The entry is found by the address of its header, not by comparing times, so a current
        // record that is not a directory entry falls through to the search by time.
        for (size_t i = 0; i < entries.size(); ++i)
            if (&entries[i].header == buffer->currentHeader)
                return static_cast<double>(i);
        const int32_t before = buffer->directory.FindLastBefore(h.time);
        return before >= 0 ? static_cast<double>(before) : middle;
    }
    default:
        return SecondsFromGlobalStart(h.time);
    }
}

void CGraphSpectrumViews::BuildHeader()
{
    if (buffer && !rangeTaken) {
        rangeStart = globalStart_;
        rangeEnd = globalEnd_;
        // Stays false while the directory is empty, so each later header takes the global range
        // again until there are records.
        rangeTaken = !buffer->directory.entries.empty();
    }
    if (buffer && rangeTaken && buffer->hasRecord && historySorted && zMode == kAxisZTime) {
        // The shared time cursor stays inside the shown time range. A cursor
        // outside the global range (none set yet) leaves the range alone.
        const TrendTimeState times = PreviewTimes();
        if (ticks_of(times.cursor) >= ticks_of(globalStart_) &&
            ticks_of(times.cursor) <= ticks_of(globalEnd_) &&
            times.KeepTimeCursorVisible(rangeStart, rangeEnd))
            ZFromTimeRange();
    } else if (buffer && rangeTaken && buffer->hasRecord && historySorted) {
        // Over speed or record number the window follows the current record, centred on it at the
        // same width: a window of 10 to 20 with the current z at 27 becomes 22 to 32, or 20 to 30
        // if zMax is 30. It waits for historySorted because zMin and zMax are set by the sort.
        const double z = CurrentZ();
        if (z < zFirst || z > zLast) {
            const double width = zLast - zFirst;
            double lo = z - width / 2.0, hi = z + width / 2.0;
            KeepInside(lo, hi);
            SetZRange(lo, hi);
        }
    }
    CGraphSpectrum::BuildHeader();
    if (!buffer)
        return;
    // The origin counted in lines: an origin of 100 at a step of 0.5 is an offset of 200 lines. A
    // step of 0 gives no offset instead of a division by zero.
    const double offset = Window().step > 0.0 ? Window().origin / Window().step : 0.0;
    cascadeWindow.abscissa.SetScaleOffset(offset);
    flatWindow.abscissa.SetScaleOffset(offset);
}

void CGraphSpectrumViews::CreateView()
{
    CGraphSpectrum::CreateView();
    cascadeWindow.ordinate.ApplyDisplaySettings(AxisDescriptor(), AxisParams());
    // Copied from the amplitude window, so the base class has to create its view first.
    for (Axe* axis : {&cascadeWindow.abscissa, &flatWindow.abscissa}) {
        axis->SetScale(amplitudeWindow.abscissa.scale(), false);
        axis->SetScaleFactor(amplitudeWindow.abscissa.scaleFactor());
    }
    // All four horizontal axes show the same line window, so they share one feedback.
    lineFeedback.SetAxes(
        {&amplitudeWindow.abscissa, &phaseWindow.abscissa, &flatWindow.abscissa, &cascadeWindow.abscissa});
    amplitudeFeedback.SetAxes({&amplitudeWindow.ordinate, &cascadeWindow.ordinate});
    // The vertical axis of the flat window carries z, not amplitude, and so needs a feedback of
    // its own.
    flatWindow.ordinate.SetFeedback(depthFeedback_.get());
}

void CGraphSpectrumViews::BuildHistory()
{
    const k7700::ViewRange& w = Window();
    // An unchanged key means the stored values still fit, and at most a new order is needed. The
    // value axis's integrations belong to the key because the values are stored already converted.
    if (historyBuilt && same_time(keyStart_, rangeStart) && same_time(keyEnd_, rangeEnd) &&
        keyOrigin_ == w.origin && keyStep_ == w.step &&
        keyIntegrations_ == cascadeWindow.ordinate.integrations()) {
        SortHistory();
        return;
    }
    history.clear();
    zValues.clear();
    cursorValues.clear();
    keyStart_ = rangeStart;
    keyEnd_ = rangeEnd;
    keyOrigin_ = w.origin;
    keyStep_ = w.step;
    keyIntegrations_ = cascadeWindow.ordinate.integrations();
    // Set before the reading, so a range without readable records is not searched again at every
    // draw.
    historyBuilt = true;
    historySorted = false;
    historyMax = -DBL_MAX;

    const auto& entries = buffer->directory.entries;
    // Widened by one tick at each end, so that a record exactly on the edge is not lost when
    // TimeAtSeconds has cut off a fraction.
    const int64_t from = ticks_of(rangeStart) - 1;
    const int64_t to = ticks_of(rangeEnd) + 1;
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [from](const auto& e) { return ticks_of(e.header.time) >= from; });
    const auto past = std::find_if(entries.begin(), entries.end(),
                                   [to](const auto& e) { return ticks_of(e.header.time) > to; });
    // The two searches rely on a directory in time order. If no record lies in the range, d is -1
    // or g is below d: for times 10, 20, 30 and a range of 12 to 18, d is 1 and g is 0, and the
    // index list is empty.
    const int d = first == entries.end() ? -1 : static_cast<int>(first - entries.begin());
    const int g = static_cast<int>(past - entries.begin()) - 1;
    const std::vector<int> indices = CascadeRecordIndices(d, g, GlobalSettings().cascadeSpectra);
    if (indices.empty())
        return;

    // The stored records are read through a clone, which leaves the
    // buffer's current record and file position alone.
    const std::unique_ptr<k7700::DataBuffer> reader(buffer->CloneEmpty());
    auto* spectra = dynamic_cast<k7700::DataBufferSpec*>(reader.get());
    if (!spectra)
        return;
    for (const int index : indices) {
        // A record that cannot be loaded is left out. The entry keeps its directory index, so the
        // record numbers on z stay right despite the gap.
        if (!reader->LoadRecord(static_cast<uint32_t>(index)))
            continue;
        const k7700::DataRecordHeader& h = *reader->currentHeader;
        // The smaller of the two counts, so the copy below never runs past the values actually
        // held.
        const int lines = static_cast<int>(std::min<size_t>(h.valueCount, spectra->values.size()));
        HistoryEntry entry;
        entry.lines = lines;
        entry.seconds = SecondsFromGlobalStart(h.time);
        entry.speed = h.speed;
        entry.index = index;
        entry.values.assign(spectra->values.begin(), spectra->values.begin() + lines);
        // In the graph's unit: integrated or differentiated line by line
        // when it is another vibration quantity (an order spectrum's lines
        // are orders of the record's speed).
        if (keyIntegrations_ != 0 && lines > 0) {
            // The conversion needs line frequencies in Hz. At a speed of 25 Hz an order step of
            // 0.1 becomes 2.5 Hz, and since the speed belongs to the record, each one gets its own
            // conversion.
            const double hz = isOrder ? double(h.speed) : 1.0;
            make_ampl_proc(SpectrumDescriptor{keyIntegrations_, w.origin * hz, w.step * hz})
                ->Run(spectra->values.data(), entry.values.data(), lines);
        }
        // The skipped first lines and undefined values do not count towards the common maximum;
        // without any usable value it stays at -DBL_MAX.
        for (int i = skipLines; i < lines; ++i)
            if (k7700::is_defined(entry.values[size_t(i)]))
                historyMax = std::max(historyMax, entry.values[size_t(i)]);
        history.push_back(std::move(entry));
    }
    // Sized here because SortHistory writes zValues by index. DBL_MAX marks a slice without a
    // value at the cursor.
    zValues.assign(history.size(), 0.0);
    cursorValues.assign(history.size(), DBL_MAX);
    SortHistory();
}

void CGraphSpectrumViews::SortHistory()
{
    const int axisZ = AxisZ();
    // Leaving early also preserves the visible z range, which the code below resets to its start
    // values.
    if (historySorted && zMode == axisZ)
        return;
    historySorted = true;
    zMode = axisZ;
    const auto byTime = [](const HistoryEntry& a, const HistoryEntry& b) { return a.seconds < b.seconds; };
    // The sort is stable, so records of equal speed keep the order they had before.
    if (axisZ == kAxisZSpeed)
        std::stable_sort(history.begin(), history.end(),
                         [](const HistoryEntry& a, const HistoryEntry& b) { return a.speed < b.speed; });
    else
        std::stable_sort(history.begin(), history.end(), byTime);
    sliceSeconds_.resize(history.size());
    // Filled after the sorting, so that position k means the same record in history, zValues and
    // sliceSeconds_.
    for (size_t k = 0; k < history.size(); ++k) {
        const HistoryEntry& e = history[k];
        zValues[k] = axisZ == kAxisZSpeed ? e.speed : axisZ == kAxisZRegular ? e.index : e.seconds;
        sliceSeconds_[k] = e.seconds;
    }
    if (history.empty())
        return;
    if (axisZ == kAxisZTime) {
        // Over time the limits are the global range, not the times of the loaded records, so
        // zooming out can reach records that are not in the history now.
        zMin = 0.0;
        zMax = SecondsFromGlobalStart(globalEnd_);
        return ZFromTimeRange();
    }
    // Here the limits are the first and last values loaded, so they depend on the time range the
    // history was read for. Choosing another z kind therefore shows its full extent again.
    zMin = zFirst = zValues.front();
    zMax = zLast = zValues.back();
    if (axisZ == kAxisZSpeed)
        NiceRange(zFirst, zLast);
}

// --------------------------------------------------------------- drawing

void CGraphSpectrumViews::DrawCurves()
{
    // Dropped first, so no view of an earlier drawing remains if this one ends without making a
    // new one.
    view.reset();
    const int kind = ViewsKind();
    // Without a global range there is nothing to build a history from, and the two history kinds
    // show the amplitude view instead.
    if (!HasGlobalRange() || kind == kSpectrumViewsAmplitude || kind == kSpectrumViewsPhase) {
        if (!DrawCheck())
            return;
        if (kind == kSpectrumViewsPhase)
            DrawPhaseView();
        else
            DrawAmplitudeView();
        return;
    }
    if (kind == kSpectrumViewsSpectrograph)
        DrawSpectrograph();
    else
        DrawCascade();
}

bool CGraphSpectrumViews::BeginHistoryDrawing(const double*& current)
{
    BuildHistory();
    if (history.empty()) {
        DrawNoData();
        return false;
    }
    // A missing current spectrum is no failure: the stored ones are still drawn, and the callers
    // must test the pointer before using it.
    current = Amplitudes();
    if (current)
        PrepareAmplitude();
    return true;
}

void CGraphSpectrumViews::DrawCascade()
{
    const double* current = nullptr;
    if (!BeginHistoryDrawing(current))
        return;
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    SignalWindow3DProporcional& c = cascadeWindow;
    c.abscissa.SetFixedRange(w.first, w.last);
    c.depthAxis.SetFixedRange(zFirst, zLast);
    // The first record in front unless orderZ turns the depth round.
    const int depthPixels = std::max(c.depthAxis.pixelStart(), c.depthAxis.pixelEnd());
    const bool reversed = Params().orderZ != 0;
    c.depthAxis.SetPixels(reversed ? depthPixels : 0, reversed ? 0 : depthPixels);
    const double dataMax = amplitudeWindow.ordinate.dataMax();
    // One scale has to hold both the stored spectra and the current one: maxima of 4.1 and 3.2
    // give 0 to 4.1. A data maximum at either DBL_MAX limit counts as not set.
    const double top =
        current && dataMax > -DBL_MAX && dataMax < DBL_MAX ? std::max(dataMax, historyMax) : historyMax;
    c.ordinate.SetCurrentRange(0.0, std::max(top, 0.0));
    c.ResetAxisOffsets();
    c.DrawAbscissa(dc, c.frontRect);
    c.DrawOrdinate(dc, c.frontRect);
    c.ClipToPlot(dc);
    c.Draw3DGrid(dc, GlobalSettings().graphGrid);

    // Refilled at each drawing, since the pointers lead into the history's vectors, which a
    // rebuild discards. Null marks a record that is not drawn.
    slices_.assign(history.size(), nullptr);
    const int n = static_cast<int>(history.size());
    // Nearer slices are painted over farther ones. Three records are drawn as 2, 1, 0, or as 0, 1,
    // 2 when orderZ has put the first one at the back.
    for (int step = 0; step < n; ++step) {
        // From the back to the front.
        const int k = reversed ? step : n - 1 - step;
        const HistoryEntry& e = history[size_t(k)];
        // The last line is inclusive, so a record needs at least w.last + 1 lines to be drawn.
        if (e.lines <= w.last)
            continue;
        slices_[size_t(k)] = e.values.data();
        c.DrawGradientSlice(dc, 0, e.values.data(), w.first, w.last, zValues[size_t(k)]);
        cursorValues[size_t(k)] = w.cursor >= 0 && w.cursor < e.lines ? e.values[size_t(w.cursor)] : DBL_MAX;
    }
    double currentZ = 0.0;
    if (current) {
        currentZ = CurrentZ();
        const COLORREF colour = channelColours.empty() ? RGB(255, 255, 255) : channelColours.front();
        // Colour 0 is what the stored slices are passed above, so a black channel colour is
        // changed to the nearly black RGB(1, 1, 1) to stay distinct from them.
        c.DrawGradientSlice(dc, colour == 0 ? RGB(1, 1, 1) : colour, current, w.first, w.last, currentZ);
        DrawDepthProfile(current[w.cursor], currentZ, true);
    } else {
        DrawDepthProfile(0.0, 0.0, false);
    }
    // The finder is given the addresses of these vectors, which is why they are members and not
    // locals of the drawing.
    c.SetCascadeFinder(&slices_, &zValues, current, currentZ, w.first, w.last, &sliceSeconds_);
    auto made = std::make_unique<ViewCombined>(&buffer->viewState, false, this);
    made->AddWindow(&c);
    view = std::move(made);

    c.ClearClipAndOffsets(dc);
    DrawTextAtCorner(c, xAxisText, true);
    DrawTextAtCorner(c, ampUnitText, false);
    if (current) {
        // The read-out is computed on the amplitude window, which PrepareAmplitude has set up for
        // the current spectrum, while its text is placed in the cascade.
        GeneralReadout(amplitudeWindow, current, L"Y", bandValue, false);
        DrawReadout(c);
        DrawStatusText(c, 1);
    }
}

void CGraphSpectrumViews::DrawDepthProfile(double currentValue, double currentZ, bool withCurrent)
{
    const k7700::ViewRange& w = Window();
    // The shorter length limits the count, so neither array is read past its end.
    const int count = static_cast<int>(std::min(cursorValues.size(), zValues.size()));
    if (withCurrent)
        cascadeWindow.DrawDepthProfileWithCurrent(memDC, w.cursor, currentValue, currentZ,
                                                  cursorValues.data(), zValues.data(), count);
    else
        cascadeWindow.DrawDepthProfile(memDC, w.cursor, cursorValues.data(), zValues.data(), count);
}

void CGraphSpectrumViews::DrawSpectrograph()
{
    const double* current = nullptr;
    if (!BeginHistoryDrawing(current))
        return;
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    SignalWindowFlat& f = flatWindow;
    f.abscissa.SetFixedRange(w.first, w.last);
    // The z values of speed stay in their stored unit, and the factor applies to the axis. Time
    // and record number need none, so it is set back to 1.
    f.ordinate.SetScaleFactor(zMode == kAxisZSpeed ? SpeedUnitFactor() : 1.0);
    f.ordinate.SetFixedRange(zFirst, zLast);
    // Over time in the live set the z axis tells the time of day from the
    // global range start; stepping through stored records, or over speed or
    // record number, it shows plain values.
    const bool historyMode = TrendTimeState::Instance().mode != kTrendLive;
    f.DrawAbscissa(dc, f.plotRect);
    if (historyMode || zMode != kAxisZTime)
        f.DrawOrdinate(dc, f.plotRect);
    else
        f.DrawOrdinateDates(dc, f.plotRect, globalStart_);
    f.ClipToPlot(dc);
    slices_.assign(history.size(), nullptr);
    // Records too short for the visible lines stay null, as in the cascade. The current spectrum
    // is not part of the colour map; it appears as a level at its z and in the read-outs.
    for (size_t k = 0; k < history.size(); ++k)
        if (history[k].lines > w.last)
            slices_[k] = history[k].values.data();
    // A span that is not positive is replaced by 40.
    const double span = Params().decibelSpan > 0.0 ? Params().decibelSpan : 40.0;
    f.DrawSpectrogram(dc, slices_, zValues, historyMax, span, w.first, w.last);
    f.ClipToPlot(dc);
    if (showCursor)
        f.DrawReferenceLine(dc, w.cursor);
    if (current)
        f.DrawReferenceLevel(dc, CurrentZ());
    f.ClearClip(dc);
    DrawTextAtCorner(f, xAxisText, true);
    // Record numbers carry no unit, and neither does live time, whose axis already shows dates.
    if (zMode == kAxisZSpeed)
        DrawTextAtCorner(f, CString(SpeedUnitLabel()), false);
    else if (zMode == kAxisZTime && historyMode)
        DrawTextAtCorner(f, CString(L"s"), false);
    if (current) {
        GeneralReadout(amplitudeWindow, current, L"Y", bandValue, false);
        DrawReadout(f);
        DrawStatusText(f, 1);
    }
    // A tap on a cell picks its record's time, not its z.
    f.SetFlatFinder(&zValues, w.first, w.last, &sliceSeconds_);
    auto made = std::make_unique<ViewCombined>(&buffer->viewState, false, this);
    made->AddWindow(&f);
    view = std::move(made);
}
