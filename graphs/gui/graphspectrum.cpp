/*
 * Plots a spectrum record as amplitudes, as phases or as its time signal, with the cursors,
 * read-outs, marks and tables that go with them. BuildHeader and CreateView set up line ranges,
 * axes and units, and Recompute discards what was derived from the previous record. Drawing
 * fetches its data through Amplitudes, Phases and TimeSignal, which return null when there is too
 * little of it. The band total, peak list and synchronous table are computed by the first drawing
 * that needs them and then reused. Amplitude and phase share the line range from Window(), while
 * the time signal has its own in timeLines.
 */
#include "graphs/gui/graphspectrum.h"

#include "graphs/axis/rangeclamp.h"

#include <algorithm>
#include <cmath>

#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "dsp/overallstats.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/measpoint.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/unittexts.h"
#include "ui/widgets/theme.h"

namespace
{

double through(const Axe& axis, double x)
{
    return CGraph::AxisValue(axis, x);
}

CString value_text(const Axe& axis, double value)
{
    return CGraph::AxisValueText(axis, value);
}

CString readout_text(const Axe& axis, double value)
{
    return CGraph::ReadoutValueText(axis, value);
}

// The first `count` values of an array, or null when it holds fewer.
const double* leading(const std::vector<double>& values, int count)
{
    // The count is tested for being positive before the cast, since a negative count would turn
    // into a huge size.
    return count > 0 && values.size() >= static_cast<size_t>(count) ? values.data() : nullptr;
}

} // namespace

std::vector<std::pair<int, double>> FindPeaks(const double* v, int n, int slots)
{
    std::vector<std::pair<int, double>> kept;
    // The edge tests below read v[1] and v[n - 2], so fewer than two lines give an empty list. A
    // slot count of at least 1 ensures that offer never asks for the lowest entry of an empty
    // list.
    if (v == nullptr || n < 2 || slots <= 0)
        return kept;
    auto lowest = [&kept] {
        return std::min_element(kept.begin(), kept.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    };
    auto offer = [&](int line) {
        if (int(kept.size()) < slots) {
            kept.emplace_back(line, v[line]);
            return;
        }
        const auto low = lowest();
        // The comparison is strict, so a later peak of the same height does not push out an
        // earlier one once the slots are full.
        if (v[line] > low->second)
            *low = {line, v[line]};
    };
    if (v[0] >= v[1])
        offer(0);
    for (int j = 1; j + 1 < n; ++j)
        if (v[j] >= v[j - 1] && v[j] >= v[j + 1])
            offer(j);
    // The last line has no right neighbour: it joins only when it is at
    // least its left neighbour and at least the lowest peak kept, so a
    // spectrum that merely rises to its end lists no peak there.
    const int last = n - 1;
    if (!kept.empty() && v[last] >= v[last - 1]) {
        if (const auto low = lowest(); v[last] >= low->second) {
            if (int(kept.size()) < slots)
                kept.emplace_back(last, v[last]);
            else
                *low = {last, v[last]};
        }
    }
    // Equal heights keep the order they have in the list, which makes the table rows repeatable.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return kept;
}

CGraphSpectrum::CGraphSpectrum()
{
    // The phase axis has a set range and no zoom; the vertical zoom and move methods skip the
    // phase view to match.
    phaseWindow.ordinate.SetRangeMode(kRangeFixed);
    phaseWindow.ordinate.SetZoomable(false);
    timeWindow.abscissa.SetFixedMaxOffset(1.0);
    amplitudeWindow.bottomLabelOnTick = true;
    timeWindow.bottomLabelOnTick = true;
    phaseWindow.bottomLabelOnTick = true;
}

int CGraphSpectrum::View() const
{
    return buffer ? Params().spectrumView : kSpectrumViewAmplitude;
}

// Needs a buffer, unlike View(), which falls back to the amplitude view without one;
// CanMoveSegmentLeft tests the buffer before calling it.
int CGraphSpectrum::CursorType() const
{
    return Params().spectrumCursorType;
}

const double* CGraphSpectrum::Amplitudes()
{
    auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    // The values may not be formed yet, and leading() judges the array by its size, so this has to
    // come before the size test.
    if (spec)
        spec->FormDeferredValues();
    return Scaled(kScaledValues, spec && buffer->hasRecord ? leading(spec->values, Window().count) : nullptr);
}

// Converts an array into the quantity the amplitude axis shows when that axis integrates or
// derives. Without integrations the input pointer is returned as it is; otherwise the result
// belongs to the cache of that array.
const double* CGraphSpectrum::Scaled(ScaledArray which, const double* data)
{
    const int integrations = amplitudeWindow.ordinate.integrations();
    if (data == nullptr || integrations == 0)
        return data;
    // The line spacing in Hz: an order spectrum's lines are orders of the
    // record's speed.
    const k7700::ViewRange& w = Window();
    // An order step of 0.1 at speed 25 is 2.5 Hz. The transform needs real frequencies, as
    // integrating a line depends on its frequency.
    const double hz = isOrder ? Header().speed : 1.0;
    SpectrumKey key;
    key.data = data;
    key.count = w.count;
    // Each kind of array has its own cache, so the spectrum pointer held by DrawAmplitudeView
    // stays good while the envelopes and the reference are scaled.
    AmplitudeTransformCache& cache = amplitudeCaches[which];
    // The key holds the address and the count, not the values. New values at the same address
    // would look unchanged, which is why Recompute and CreateView clear the keys.
    cache.Update(key, SpectrumDescriptor{integrations, w.origin * hz, w.step * hz});
    return cache.Result();
}

const double* CGraphSpectrum::Phases()
{
    auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    if (spec)
        spec->FormDeferredValues();
    const double* data = spec && buffer->hasRecord ? leading(spec->values2, Window().count) : nullptr;
    const int integrations = amplitudeWindow.ordinate.integrations();
    if (data == nullptr || integrations == 0)
        return data;
    // A graph unit that integrates the lines turns each phase by 90 degrees
    // an integration (back for a derivation), the way the record counts its
    // angles, into the phase range the settings show.
    SpectrumKey key;
    key.data = data;
    key.count = Window().count;
    // The direction of rotation is part of the descriptor, because it decides which way the angles
    // count.
    phaseCache.Update(
        key, PhaseDescriptor{integrations, 0, Header().IsAgainstRotation() ? uint8_t{1} : uint8_t{0}});
    const double* turned = phaseCache.Result();
    // The cached result is copied before it is normalised, so the cache keeps the plain turned
    // angles. The returned pointer is good until the next call fills the copy again.
    turnedPhases.assign(turned, turned + key.count);
    for (double& phase : turnedPhases)
        if (std::isfinite(phase) && !k7700::is_undef(phase))
            phase = GlobalSettings().NormalizeAngle(phase);
    return turnedPhases.data();
}

const double* CGraphSpectrum::TimeSignal()
{
    auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    if (spec)
        spec->FormDeferredValues();
    // The signal is measured against timeLines.count, not the spectrum's line count. BuildHeader
    // sets that count to 0 when there is no time block, and leading() then gives null.
    return spec && buffer->hasRecord ? leading(spec->timeBlock, timeLines.count) : nullptr;
}

const double* CGraphSpectrum::GetCursorData()
{
    if (IsTimeView())
        return TimeSignal();
    return IsPhaseView() ? Phases() : Amplitudes();
}

double CGraphSpectrum::LineX(double line) const
{
    return through(amplitudeWindow.abscissa, line);
}

// Band totals divide by this factor, so a window type without a positive one counts as 1 and
// leaves the sum unchanged.
double CGraphSpectrum::NoiseBandwidth() const
{
    const double nbw = Type().GetWindowFactor();
    return nbw > 0.0 ? nbw : 1.0;
}

// The pending flag is dropped in both cases; apply only decides whether the data ranges are reset
// too. PrepareAmplitude looks at the same flag to move the cursor to the peak, so it has to run
// before the flag is dropped.
void CGraphSpectrum::ApplyRangeReset(bool apply)
{
    if (!rangeResetPending)
        return;
    rangeResetPending = false;
    if (apply) {
        amplitudeWindow.ordinate.ResetDataRange();
        timeWindow.ordinate.ResetDataRange();
    }
}

// ---------------------------------------------------------------- tests

bool CGraphSpectrum::CanMoveSegmentLeft()
{
    const int type = buffer ? CursorType() : 0;
    // Only the sideband and delta cursors have a width to change, and a band of 1 is the smallest
    // that MoveSegmentLeft leaves.
    return Valid() && HasSegment() && !IsTimeView() &&
           (type == kSpectrumCursorSideband || type == kSpectrumCursorDelta) && Window().band > 1;
}

bool CGraphSpectrum::CanMoveSegmentRight()
{
    if (!Valid() || !HasSegment() || IsTimeView())
        return false;
    const k7700::ViewRange& w = Window();
    if (CursorType() == kSpectrumCursorSideband)
        return w.band < w.highest;
    // The delta band starts at the cursor, so its far end is what meets the limit: with the
    // highest line at 800, cursor 790 and band 10 it cannot grow. The sideband distance is only
    // compared with the highest line itself.
    if (CursorType() == kSpectrumCursorDelta)
        return w.cursor + w.band < w.highest;
    return false;
}

// The time view answers from timeLines, since the base class works on the spectrum's lines. The
// tests for moving and zooming along x follow the same split.
bool CGraphSpectrum::CanMoveCursorRight()
{
    if (IsTimeView())
        return Valid() && timeLines.cursor < timeLines.highest;
    return CGraphDynamic::CanMoveCursorRight();
}

bool CGraphSpectrum::CanMoveCursorLeft()
{
    if (IsTimeView())
        return Valid() && timeLines.cursor > timeLines.lowest;
    return CGraphDynamic::CanMoveCursorLeft();
}

bool CGraphSpectrum::CanZoomInX()
{
    if (IsTimeView())
        return Valid() && minZoomWidth < timeLines.last - timeLines.first;
    return CGraphDynamic::CanZoomInX();
}

bool CGraphSpectrum::CanZoomOutX()
{
    // Zooming out makes sense as soon as some lines are hidden on either side.
    if (IsTimeView())
        return Valid() && (timeLines.lowest < timeLines.first || timeLines.last < timeLines.highest);
    return CGraphDynamic::CanZoomOutX();
}

bool CGraphSpectrum::CanMoveLeft()
{
    if (IsTimeView())
        return Valid() && timeLines.lowest < timeLines.first;
    return CGraphDynamic::CanMoveLeft();
}

bool CGraphSpectrum::CanMoveRight()
{
    if (IsTimeView())
        return Valid() && timeLines.last < timeLines.highest;
    return CGraphDynamic::CanMoveRight();
}

bool CGraphSpectrum::CanZoomInY()
{
    if (!Valid() || IsPhaseView())
        return false;
    return (IsTimeView() ? timeWindow : amplitudeWindow).ordinate.PixelsValid();
}

bool CGraphSpectrum::CanZoomOutY()
{
    if (!Valid() || IsPhaseView())
        return false;
    const Axe& y = (IsTimeView() ? timeWindow : amplitudeWindow).ordinate;
    // There is something to zoom out to only while the visible range is smaller than the full one
    // at one of its ends.
    return y.zoomable() && (y.windowMax() < y.fullMax() || y.windowMin() > y.fullMin());
}

bool CGraphSpectrum::CanMoveDown()
{
    if (!Valid() || IsPhaseView())
        return false;
    const Axe& y = (IsTimeView() ? timeWindow : amplitudeWindow).ordinate;
    // Moving the picture down brings higher values into view, so the test is for hidden range
    // above the window. CanMoveUp tests the lower end for the same reason.
    return y.windowMax() < y.fullMax();
}

bool CGraphSpectrum::CanMoveUp()
{
    if (!Valid() || IsPhaseView())
        return false;
    const Axe& y = (IsTimeView() ? timeWindow : amplitudeWindow).ordinate;
    return y.windowMin() > y.fullMin();
}

// ----------------------------------------------------------- operations

void CGraphSpectrum::ApplySecondCursor()
{
    // The time view's cursor has just moved and may have left the visible part: the window follows
    // it, and the axis then takes the new range. Without the last step the curve would still be
    // drawn with the old one.
    k7700::ViewRange& t = timeLines;
    if (t.count <= 0)
        return;
    BringWindowToCursor(t);
    timeWindow.abscissa.SetFixedRange(t.first, t.last);
}

void CGraphSpectrum::MoveCursorLeft(int step)
{
    if (!IsTimeView())
        return CGraph::MoveCursorLeft(step);
    // The signal, which may be null, the limits and the visible range go to the window, which
    // returns the new cursor line. ApplySecondCursor must follow, since nothing else updates the
    // time axis.
    timeLines.cursor = timeWindow.StepCursorLeft(TimeSignal(), timeLines.lowest, timeLines.highest,
                                                 timeLines.cursor, timeLines.first, timeLines.last, step,
                                                 GlobalSettings().cursorType == 0, true);
    ApplySecondCursor();
}

void CGraphSpectrum::MoveCursorRight(int step)
{
    if (!IsTimeView())
        return CGraph::MoveCursorRight(step);
    timeLines.cursor = timeWindow.StepCursorRight(TimeSignal(), timeLines.lowest, timeLines.highest,
                                                  timeLines.cursor, timeLines.first, timeLines.last, step,
                                                  GlobalSettings().cursorType == 0, true);
    ApplySecondCursor();
}

void CGraphSpectrum::MoveSegmentLeft(int step)
{
    const int type = CursorType();
    if (type != kSpectrumCursorSideband && type != kSpectrumCursorDelta)
        return;
    k7700::ViewRange& w = Window();
    // The band never falls below 1, as a band of 0 makes DrawSpectrumCursor fall back to the
    // default band.
    w.band = std::max(1, w.band - KeyStep(step));
}

void CGraphSpectrum::MoveSegmentRight(int step)
{
    k7700::ViewRange& w = Window();
    if (CursorType() == kSpectrumCursorSideband)
        w.band = std::max(1, std::min(w.band + KeyStep(step), w.highest));
    else if (CursorType() == kSpectrumCursorDelta)
        w.band = std::max(1, std::min(w.band + KeyStep(step), w.highest - w.cursor));
}

void CGraphSpectrum::ZoomInX()
{
    if (!IsTimeView())
        return CGraph::ZoomInX();
    k7700::ViewRange& t = timeLines;
    const int oldFirst = t.first, oldLast = t.last;
    // A cursor outside the visible part would pull the zoom to a place the user does not see, so
    // it is first set to the middle.
    if (t.cursor < t.first || t.cursor > t.last)
        t.cursor = t.first + (t.last - t.first) / 2;
    // A quarter of the width on each side of the cursor halves the view: 0 .. 400 with the cursor
    // at 100 becomes 0 .. 200.
    const int q = (t.last - t.first) / 4;
    // Fewer than 4 lines between the ends give a quarter of 0. The view then stays as it is, since
    // zooming would collapse it to a single line.
    if (q == 0) {
        t.first = oldFirst;
        t.last = oldLast;
        return;
    }
    t.first = t.cursor - q;
    t.last = t.cursor + q;
    // A cursor near an end puts the new range partly outside the lines, so it is clamped before
    // the axis takes it.
    ClampKeepingWidth(t);
    timeWindow.abscissa.SetFixedRange(t.first, t.last);
}

void CGraphSpectrum::ZoomOutX()
{
    if (!IsTimeView())
        return CGraph::ZoomOutX();
    k7700::ViewRange& t = timeLines;
    const int w = t.last - t.first;
    if (t.cursor < t.first || t.cursor > t.last)
        t.cursor = t.first + w / 2;
    // The full width on each side doubles the view: 100 .. 200 with the cursor at 150 becomes 50
    // .. 250, before clamping to the ends.
    t.first = t.cursor - w;
    t.last = t.cursor + w;
    ClampKeepingWidth(t);
    timeWindow.abscissa.SetFixedRange(t.first, t.last);
}

void CGraphSpectrum::MoveLeft(int step)
{
    if (!IsTimeView())
        return CGraph::MoveLeft(step);
    k7700::ViewRange& t = timeLines;
    // The view moves by a fifth of its width, whatever the step argument says: 100 .. 600 becomes
    // 0 .. 500. Both ends move by the same amount, so the width is kept.
    const int w = t.last - t.first;
    t.first -= w / 5;
    t.last -= w / 5;
    ClampKeepingWidth(t);
    timeWindow.abscissa.SetFixedRange(t.first, t.last);
}

void CGraphSpectrum::MoveRight(int step)
{
    if (!IsTimeView())
        return CGraph::MoveRight(step);
    k7700::ViewRange& t = timeLines;
    const int w = t.last - t.first;
    t.first += w / 5;
    t.last += w / 5;
    ClampKeepingWidth(t);
    timeWindow.abscissa.SetFixedRange(t.first, t.last);
}

// Amplitudes are zoomed about 0, which keeps the foot of the spectrum in place; the time signal
// swings to both sides and uses the plain zoom. The phase view ignores the key.
void CGraphSpectrum::ZoomInY()
{
    if (IsTimeView())
        timeWindow.ordinate.ZoomIn();
    else if (!IsPhaseView())
        amplitudeWindow.ordinate.ZoomInAt(0.0);
}

void CGraphSpectrum::ZoomOutY()
{
    if (IsTimeView())
        timeWindow.ordinate.ZoomOut();
    else if (!IsPhaseView())
        amplitudeWindow.ordinate.ZoomOutAt(0.0);
}

// The directions are opposite on purpose: the picture moves down when the axis window moves up to
// higher values. MoveUp mirrors this.
void CGraphSpectrum::MoveDown(int)
{
    if (!IsPhaseView())
        (IsTimeView() ? timeWindow : amplitudeWindow).ordinate.MoveUp();
}

void CGraphSpectrum::MoveUp(int)
{
    if (!IsPhaseView())
        (IsTimeView() ? timeWindow : amplitudeWindow).ordinate.MoveDown();
}

// Both axes follow the shared line range, whichever of the two views is shown, so switching
// between amplitude and phase keeps the zoomed part.
void CGraphSpectrum::OnWindowChanged()
{
    amplitudeWindow.abscissa.SetFixedRange(Window().first, Window().last);
    phaseWindow.abscissa.SetFixedRange(Window().first, Window().last);
}

// All three windows get the same rectangle, because DrawCurves shows only one of them at a time.
void CGraphSpectrum::DrawFrame(int left, int right, int top, int bottom, int)
{
    const CRect r(left, top, right, bottom);
    amplitudeWindow.hasOrdinateLabels = showYAxis;
    amplitudeWindow.LayoutWithAxes(r, 1, true);
    timeWindow.LayoutWithAxes(r, 1, true);
    phaseWindow.LayoutWithAxes(r, 1, true);
}

// ----------------------------------------------- header, view, recompute

void CGraphSpectrum::BuildHeader()
{
    // The base header comes first, and the rest needs a buffer to read from.
    CGraphDynamic::BuildHeader();
    if (!buffer)
        return;
    const k7700::DataCellTypeParam& type = Type();
    // Only demodulated spectra leave out lines at their start, and a negative setting counts as
    // none. PrepareAmplitude uses the number to keep those lines out of the scale.
    skipLines = type.IsDemodulated() ? std::max(0, GlobalSettings().zeroEnvLines) : 0;
    isOrder = type.IsOrderSpectrum();
    df = Window().step;
    // The sampling period comes in milliseconds and the time axis counts in seconds: 0.5 ms gives
    // 0.0005.
    const double dt = type.GetSamplingPeriodMs() / 1000.0;
    SetTimeAxisUnit(timeWindow.abscissa, dt, timeUnitText);
    auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    // The size is limited before it is narrowed to int, so a huge block cannot give a negative
    // count.
    const int samples = spec ? static_cast<int>(std::min<size_t>(spec->timeBlock.size(), INT32_MAX)) : 0;
    // The range is rebuilt only when the sample count or the period changes, so a new record of
    // the same shape keeps the user's zoom and cursor.
    if (samples > 0 && (samples != timeLines.count || timeLines.step != dt))
        timeLines.Resize(samples, dt, 0.0);
    else if (samples <= 0)
        timeLines.count = 0;
    if (timeLines.count > 0)
        timeWindow.abscissa.SetFixedRange(timeLines.first, timeLines.last);
    // The axis wants its offset in lines, not in hertz: an origin of 100 with a step of 0.5 makes
    // 200 lines. A step of 0 gives no offset instead of a division by zero.
    const double offset = Window().step > 0.0 ? Window().origin / Window().step : 0.0;
    amplitudeWindow.abscissa.SetScaleOffset(offset);
    phaseWindow.abscissa.SetScaleOffset(offset);
    peaks.clear();
}

void CGraphSpectrum::CreateView()
{
    const double dx = Window().step;
    const k7700::DataCellTypeParam& type = Type();
    double factor = dx;
    if (type.IsOrderSpectrum()) {
        xName = L"ord";
        xAxisText = L"ord";
        // A density output chosen for an order spectrum falls back to the
        // amplitude spectrum, in the item's stored options too.
        if (!k7700::OutputKindAllowsOrders(Params())) {
            // The options are changed in a copy and handed back through SetItemParams, so the
            // buffer's item itself takes the new choice.
            k7700::MeasOptions options = buffer->item.options;
            options.binaryChoice = 0;
            buffer->SetItemParams(options);
        }
    } else {
        xName = L"f";
        xAxisText = CString(FrequencyUnitLabel());
        factor = FrequencyUnitFactor() * dx;
    }
    // A zoomed spectrum stays linear even when the logarithmic scale is selected.
    const int xScale = Params().xScale == 1 && !type.IsZoomed() ? kScaleLog : kScaleLinear;
    for (Axe* axis : {&amplitudeWindow.abscissa, &phaseWindow.abscissa}) {
        axis->SetScaleFactor(factor);
        axis->SetScale(xScale, false);
    }
    // These settings decide how often the axis integrates, so the cached arrays are dropped right
    // after them and the unit text is built from the unit they leave.
    amplitudeWindow.ordinate.ApplyDisplaySettings(AxisDescriptor(), AxisParams());
    for (AmplitudeTransformCache& cache : amplitudeCaches)
        cache.Key().Clear();
    phaseCache.Key().Clear();
    // The unit the amplitude axis shows: the graph's own unit when one is set.
    ampUnitText = noUnit ? CString()
                         : UnitWithReferenceText(&amplitudeWindow.ordinate.displayUnit(), nullptr, nullptr,
                                                 false, false, true, nullptr);
    phaseWindow.SetPhaseOrdinate();
    timeWindow.ordinate.ApplyPlainSettings(AxisDescriptor(), AxisParams());
    // Amplitude and phase share the buffer's stored line range, and the time view gets its own, so
    // dragging along one does not scroll the other.
    lineFeedback.SetLineWindow(&buffer->viewState, false);
    lineFeedback.SetAxes({&amplitudeWindow.abscissa, &phaseWindow.abscissa});
    timeLineFeedback.SetLineWindow(&timeLines, false);
    timeLineFeedback.SetAxes({&timeWindow.abscissa});
    amplitudeFeedback.SetAxes({&amplitudeWindow.ordinate});
    phaseFeedback.SetAxes({&phaseWindow.ordinate});
    timeFeedback.SetAxes({&timeWindow.ordinate});
    peaks.clear();
}

void CGraphSpectrum::Recompute()
{
    for (AmplitudeTransformCache& cache : amplitudeCaches)
        cache.Key().Clear();
    phaseCache.Key().Clear();
    // The value -DBL_MAX stands for not yet computed. PrepareAmplitude fills bandValue when it is
    // negative, and DrawTimeView fills both time totals while timeRms still has this mark.
    bandValue = time0P = timeRms = -DBL_MAX;
    synchValid = false;
    peaks.clear();
    if (!Amplitudes()) {
        // Without usable amplitudes the texts and both data ranges are cleared, so nothing of the
        // previous record is left on the screen.
        ClearRecordTexts();
        amplitudeWindow.ordinate.ResetDataRange();
        timeWindow.ordinate.ResetDataRange();
        return;
    }
    BuildRecordTexts();
    // BuildHeader set df to the step in orders. Multiplied by the speed it becomes hertz, which
    // the speed and bearing marks divide by: 25 times 0.1 gives 2.5 a line.
    if (isOrder)
        df = Header().speed * Window().step;
}

const std::vector<double>* CGraphSpectrum::ReferenceValues() const
{
    // A reference of another line count belongs to other settings: not drawn.
    const auto* ref = dynamic_cast<const k7700::ReferenceSpectrum*>(buffer->reference.get());
    // Emptiness is tested separately, because an empty reference would match a line count of 0.
    // The maximum keeps a negative count from turning into a huge size.
    if (ref == nullptr || ref->values.empty() || ref->values.size() != size_t(std::max(0, Window().count)))
        return nullptr;
    return &ref->values;
}

// Works out the amplitude scale, the peak line and the band total for the coming drawing. The view
// must have been created already, since the cursor is moved through it at the end.
void CGraphSpectrum::PrepareAmplitude()
{
    const double* v = Amplitudes();
    const k7700::ViewRange& w = Window();
    peakLine = -1;
    if (!v)
        return;
    maxValue = 0.0;
    // The first defined line is taken whatever its value, and later ones only when they are
    // higher, so the first of several equal maxima wins.
    for (int i = skipLines; i < w.count; ++i)
        if (k7700::is_defined(v[i]) && (peakLine < 0 || v[i] > maxValue)) {
            maxValue = v[i];
            // The peak is counted from the first line that is not skipped; SetCursor below adds
            // skipLines again.
            peakLine = i - skipLines;
        }
    // With a maximum envelope the scale is that of the envelope, which
    // holds the spectrum below it.
    auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    if (spec && !spec->extraB.empty() && spec->extraB.size() >= size_t(w.count)) {
        const double* envelope = Scaled(kScaledEnvelopeB, spec->extraB.data());
        double envelopeMax = -DBL_MAX;
        for (int i = skipLines; i < w.count; ++i)
            if (k7700::is_defined(envelope[i]))
                envelopeMax = std::max(envelopeMax, envelope[i]);
        // An envelope without a single defined line leaves the spectrum's own maximum in force.
        if (envelopeMax > -DBL_MAX)
            maxValue = envelopeMax;
    }
    refMaxValue = 0.0;
    if (const std::vector<double>* ref = ReferenceValues()) {
        // The reference is scaled like the spectrum, so both maxima are in the same quantity when
        // the larger one sets the scale.
        const double* r = Scaled(kScaledReference, ref->data());
        for (int i = skipLines; i < w.count; ++i)
            if (k7700::is_defined(r[i]))
                refMaxValue = std::max(refMaxValue, r[i]);
    }
    amplitudeWindow.ordinate.SetCurrentRange(0.0, std::max(maxValue, refMaxValue));
    // The total is the root of the summed squares over the noise bandwidth: lines of 3 and 4 with
    // a bandwidth of 1.5625 give 25 / 1.5625 = 16, so 4. It is kept until Recompute marks it as
    // missing.
    if (bandValue < 0.0) {
        double sum = 0.0;
        for (int i = w.lowest; i <= w.highest; ++i)
            if (k7700::is_defined(v[i]))
                sum += v[i] * v[i];
        bandValue = std::sqrt(sum / NoiseBandwidth());
    }
    // The cursor jumps to the peak only while a range reset is pending, so later drawings leave it
    // where the user put it. A maximum on the first counted line does not move it.
    if (rangeResetPending && peakLine > 0)
        if (auto* dynamics = dynamic_cast<ViewDynamics*>(view.get()))
            dynamics->SetCursor(skipLines + peakLine);
}

// --------------------------------------------------------------- drawing

void CGraphSpectrum::DrawCurves()
{
    if (IsTimeView())
        DrawTimeView();
    else if (IsPhaseView())
        DrawPhaseView();
    else
        DrawAmplitudeView();
}

void CGraphSpectrum::DrawAmplitudeView()
{
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    // The view is made before PrepareAmplitude, which sets the cursor through it. It works on the
    // buffer's own view state, so replacing the object at each drawing loses neither zoom nor
    // cursor.
    auto made = std::make_unique<ViewDynamics>(&buffer->viewState, false);
    made->AddWindow(&amplitudeWindow);
    view = std::move(made);
    PrepareAmplitude();
    const k7700::ViewRange& w = Window();
    // Read after PrepareAmplitude, because placing the cursor there can change the visible lines.
    amplitudeWindow.abscissa.SetFixedRange(w.first, w.last);
    amplitudeWindow.DrawAbscissa(dc, amplitudeWindow.plotRect);
    if (showYAxis) {
        amplitudeWindow.DrawOrdinate(dc, amplitudeWindow.plotRect);
        const bool minor = GlobalSettings().graphGrid && CursorType() == kSpectrumCursorSingle;
        amplitudeWindow.DrawAbscissaGrid(dc, amplitudeWindow.plotRect, minor);
        amplitudeWindow.DrawOrdinateGrid(dc, amplitudeWindow.plotRect, minor);
    }
    const double* v = Amplitudes();
    amplitudeWindow.ClipToPlot(dc);
    if (v) {
        const double speed = GetSpeed();
        if (showSpeedHarmonics && speed > 0.0 && df > 0.0)
            for (int k = 1; k <= 5; ++k)
                amplitudeWindow.DrawCursorLine(dc, &g.faultFreqsDotPen, k * speed / df);
        auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer);
        const bool extras = spec && (!spec->extraA.empty() || !spec->extraB.empty());
        // Sticks are given up when the record has an extra curve, and the spectrum is drawn as a
        // line like it.
        const bool sticks = Params().lineStyle == 1 && !extras;
        // The envelopes are drawn first, so the spectrum lies on top of them. One that is shorter
        // than the line count is left out, as it would be read past its end.
        if (!sticks && spec)
            for (const auto& [extra, which] :
                 {std::pair{&spec->extraB, kScaledEnvelopeB}, std::pair{&spec->extraA, kScaledEnvelopeA}})
                if (extra->size() >= size_t(w.count) && !extra->empty())
                    amplitudeWindow.DrawLineCurve(dc, &g.referencePen, Scaled(which, extra->data()), w.first,
                                                  w.last);
        DrawAmplitudeCurve(dc, v, sticks);
        if (const std::vector<double>* ref = ReferenceValues())
            amplitudeWindow.DrawPeakCurve(dc, &g.referencePen, Scaled(kScaledReference, ref->data()), w.first,
                                          w.last);
        if (showCursor && w.cursor >= w.lowest && w.cursor <= w.highest) {
            DrawSpectrumCursor(amplitudeWindow, v, L"Y", bandValue);
            // The cursor's solid line covers the column of the line it
            // stands on, and with it a peak under the cursor, whose height
            // then showed only as far as its neighbours' slopes reached:
            // the spectrum is drawn once more in the cursor's columns.
            const int lines[] = {w.cursor, mirrorCursor};
            for (size_t i = 0; i < std::size(lines); ++i) {
                int x = 0;
                const int line = lines[i];
                // The mirror equals the cursor when there is none, and its column is then not
                // drawn twice. Lines outside the visible range have no column to repair.
                if ((i > 0 && line == w.cursor) || line < w.first || line > w.last ||
                    !amplitudeWindow.X(line, x))
                    continue;
                // IntersectClipRect can only shrink the clip, so the whole plot is restored before
                // each column. Without this the second column would be cut against the first and
                // stay empty.
                amplitudeWindow.ClipToPlot(dc);
                dc.IntersectClipRect(x, amplitudeWindow.plotRect.top, x + 1,
                                     amplitudeWindow.plotRect.bottom + 1);
                DrawAmplitudeCurve(dc, v, sticks);
            }
            // The marks and tables that follow need the full plot again, not the last one-pixel
            // column.
            amplitudeWindow.ClipToPlot(dc);
        }
        DrawBearingMarks();
        if (!simpleMode && Params().showPeakTable)
            DrawPeakTable();
        // The tables come after the curve and cover it, as DrawTable fills its background.
        DrawSynchTable();
    }
    DrawLevelMarks(amplitudeWindow);
    DrawNamedMarks(amplitudeWindow);
    // The corner texts, the read-out and the status come after the clip is lifted, since they can
    // lie outside the plot.
    amplitudeWindow.ClearClip(dc);
    DrawTextAtCorner(amplitudeWindow, xAxisText, true);
    if (showYAxis)
        DrawTextAtCorner(amplitudeWindow, ampUnitText, false);
    DrawReadout(amplitudeWindow);
    DrawStatusText(amplitudeWindow, 1);
}

// Shared by the first drawing and the redrawing under the cursor, so both give the same pixels.
void CGraphSpectrum::DrawAmplitudeCurve(CDC& dc, const double* values, bool sticks)
{
    const k7700::ViewRange& w = Window();
    if (sticks)
        amplitudeWindow.DrawStickCurve(dc, ChannelPen(0), values, w.first, w.last);
    else
        amplitudeWindow.DrawLineCurve(dc, ChannelPen(0), values, w.first, w.last);
}

void CGraphSpectrum::DrawBearingMarks()
{
    // Written as a negation so that a NaN line spacing is refused together with zero and negative
    // ones.
    if (simpleMode || !Params().showBearingMarks || Type().IsZoomed() || !(df > 0.0))
        return;
    const k7700::Bearing* bearing = FirstChannelBearing();
    if (bearing == nullptr)
        return;
    double speed = GetSpeed();
    const bool measured = speed > 0.0 && std::isfinite(speed);
    if (!measured)
        speed = Window().cursor * df;
    if (!(speed > 0.0))
        return;
    if (showYAxis && !ampUnitText.IsEmpty()) {
        // The unit text goes to the plot's top left corner after the
        // curves: the marks keep clear of it.
        CFont* oldFont = memDC.SelectObject(textFont);
        CRect unit(0, 0, 0, 0);
        memDC.DrawText(ampUnitText.str(), &unit, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        memDC.SelectObject(oldFont);
        unit.OffsetRect(amplitudeWindow.plotRect.left + 3, amplitudeWindow.plotRect.top + 1);
        // The unit's box is entered before the first label is placed, because labels avoid only
        // the boxes already in the list.
        paintTexts.push_back(unit);
    }
    // In the order of priority: where labels crowd, the later ones move
    // down a row or are left out.
    amplitudeWindow.DrawMarkerLabel(memDC, speed / df, L"SPEED", measured, false, &paintTexts);
    const struct {
        double factor;
        const wchar_t* label;
    } marks[] = {
        {bearing->GetBpfo(), L"BPFO"},
        {bearing->GetBpfi(), L"BPFI"},
        {2.0 * bearing->GetBsf(), L"BSF2"},
        {bearing->GetFtf(), L"FTF"},
    };
    for (const auto& mark : marks)
        if (mark.factor > 0.0 && std::isfinite(mark.factor))
            amplitudeWindow.DrawMarkerLabel(memDC, mark.factor * speed / df, mark.label, false, false,
                                            &paintTexts);
}

// In a full spectrum the two halves mirror each other about the middle line: with 800 lines the
// cursor at 300 has its mirror at 500. Without a mirror mirrorCursor equals the cursor, which is
// the test used elsewhere, and mirrorHalf is 0 for other spectra.
void CGraphSpectrum::UpdateMirror()
{
    const k7700::ViewRange& w = Window();
    mirrorHalf = Type().IsFullSpectrum() ? w.count / 2 : 0;
    mirrorCursor = w.cursor;
    // The line of the cursor's frequency on the other side, when the
    // record holds it (line 0 has none: its mirror would be line count).
    if (mirrorHalf > 0 && 2 * mirrorHalf - w.cursor < w.count)
        mirrorCursor = 2 * mirrorHalf - w.cursor;
}

// Draws the cursor of the selected type and writes its read-out, for the amplitude and the phase
// window alike. The line range is taken by writable reference because the sideband and delta
// cursors store a default band in it on first use.
void CGraphSpectrum::DrawSpectrumCursor(SignalWindowProporcional& window, const double* values,
                                        const CString& name, double total)
{
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    k7700::ViewRange& w = Window();
    const bool labels = GlobalSettings().showCursorValues;
    const Transform* t = window.abscissa.valueTransform();
    UpdateMirror();
    const bool mirrored = mirrorCursor != w.cursor;
    switch (CursorType()) {
    case kSpectrumCursorHarmonic: {
        // The harmonics of a line's x, mirror side first.
        const int count = static_cast<int>(GlobalSettings().graphProperties.harmonicLines);
        auto harmonics = [&](int line, CPen* pen) {
            const double h = through(window.abscissa, line);
            for (int i = 2; i <= count && t; ++i) {
                const double x = i * h;
                // DBL_MAX marks a position without a value, and no harmonic can be placed for it.
                if (x >= DBL_MAX)
                    break;
                const double at = t->ApplyInverse(x);
                // The negated comparison also ends the loop for a NaN from the inverse transform.
                if (!(at >= 0.0) || at > w.last)
                    break;
                window.DrawCursorLine(dc, pen, at);
            }
        };
        // The mirror side is drawn before the main cursor, so the main one stays on top where they
        // cross.
        if (mirrored) {
            harmonics(mirrorCursor, &g.cursorMirroredDotPen);
            window.DrawCrossCursor(dc, &g.cursorMirroredPen, mirrorCursor, values[mirrorCursor], labels,
                                   labels);
        }
        harmonics(w.cursor, &g.cursorDotPen);
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, values[w.cursor], labels, labels);
        GeneralReadout(window, values, name, total, false, true);
        break;
    }
    case kSpectrumCursorSideband: {
        if (w.band <= 0)
            w.band = std::max(1, buffer->GetDefaultBand());
        const int count = static_cast<int>(GlobalSettings().graphProperties.sidebandLines);
        // Lines at centre +- i x band inside [lo, hi], each direction up to
        // the first line outside.
        auto sidebands = [&](int centre, int lo, int hi, CPen* pen) {
            for (int i = 1; i <= count && centre + i * w.band <= hi; ++i)
                window.DrawCursorLine(dc, pen, centre + i * w.band);
            for (int i = 1; i <= count && centre - i * w.band >= lo; ++i)
                window.DrawCursorLine(dc, pen, centre - i * w.band);
        };
        if (mirrorHalf > 0) {
            // In a full spectrum the sidebands stay in the half where their centre lies and do not
            // run over the middle line.
            if (mirrorCursor > mirrorHalf)
                sidebands(mirrorCursor, mirrorHalf, w.last, &g.cursorMirroredDotPen);
            else
                sidebands(mirrorCursor, 0, mirrorHalf, &g.cursorMirroredDotPen);
            if (mirrored)
                window.DrawCrossCursor(dc, &g.cursorMirroredPen, mirrorCursor, values[mirrorCursor], labels,
                                       labels);
        }
        if (w.cursor < mirrorHalf)
            sidebands(w.cursor, 0, mirrorHalf, &g.cursorDotPen);
        else
            sidebands(w.cursor, mirrorHalf, w.last, &g.cursorDotPen);
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, values[w.cursor], labels, labels);
        GeneralReadout(window, values, name, total, true, true);
        break;
    }
    case kSpectrumCursorDelta: {
        if (w.band <= 0)
            w.band = std::max(1, buffer->GetDefaultBand());
        const int end = std::min(w.cursor + w.band, w.highest);
        double sum = 0.0;
        for (int i = w.cursor; i <= end; ++i)
            if (k7700::is_defined(values[i]))
                sum += values[i] * values[i];
        // The same formula as the band total in PrepareAmplitude, so b and tot in the read-out can
        // be compared.
        const double b = std::sqrt(sum / NoiseBandwidth());
        if (w.cursor + w.band <= w.last)
            window.DrawCursorLine(dc, &g.cursorDotPen, w.cursor + w.band);
        // The cursor's height is the band value b, not the amplitude of its line.
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, b, labels, labels);
        const CString x = FormatFixed4(through(window.abscissa, w.cursor));
        const CString d =
            FormatFixed4(through(window.abscissa, w.cursor + w.band) - through(window.abscissa, w.cursor));
        const double speed = GetSpeed();
        // An order spectrum already shows orders as its x, and without a speed there is no order
        // to give; both use the text without ord.
        if (speed == 0.0 || isOrder)
            readoutText.Format(L"%s=%s; d=%s; b=%s; tot=%s", xName, x, d, readout_text(window.ordinate, b),
                               readout_text(window.ordinate, total));
        else
            readoutText.Format(
                L"%s=%s; ord=%s; d=%s; b=%s; tot=%s", xName, x,
                FormatFixed3(through(window.abscissa, w.cursor) / (FrequencyUnitFactor() * speed)), d,
                readout_text(window.ordinate, b), readout_text(window.ordinate, total));
        break;
    }
    default:
        if (mirrored)
            window.DrawCrossCursor(dc, &g.cursorMirroredPen, mirrorCursor, values[mirrorCursor], labels,
                                   labels);
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, values[w.cursor], labels, labels);
        GeneralReadout(window, values, name, total, false, true);
        break;
    }
}

// Builds the text from parts, with the cursor's and the mirror's number separated by a slash when
// both exist. UpdateMirror must have run before, as mirrorCursor is read here.
void CGraphSpectrum::GeneralReadout(SignalWindowProporcional& window, const double* values,
                                    const CString& name, double total, bool sideband, bool mirrorAllowed)
{
    const k7700::ViewRange& w = Window();
    const bool mirrored = mirrorAllowed && mirrorCursor != w.cursor;
    const double x = through(window.abscissa, w.cursor);
    const double mx = through(window.abscissa, mirrorCursor);
    CString text;
    if (mirrored)
        text.Format(L"%s=%s/%s; ", xName, FormatFixed4(x), FormatFixed4(mx));
    else
        text.Format(L"%s=%s; ", xName, FormatFixed4(x));
    const double speed = GetSpeed();
    CString part;
    // The sideband distance takes the place of the order field, so the two never appear together.
    if (sideband) {
        part.Format(L"d=%s; ", FormatFixed4(through(window.abscissa, w.cursor + w.band) - x));
        text += part;
    } else if (speed != 0.0 && !isOrder) {
        const double unit = FrequencyUnitFactor() * speed;
        if (mirrored)
            part.Format(L"ord=%s/%s; ", FormatFixed3(x / unit), FormatFixed3(mx / unit));
        else
            part.Format(L"ord=%s; ", FormatFixed3(x / unit));
        text += part;
    }
    if (mirrored)
        part.Format(L"%s=%s/%s", name, readout_text(window.ordinate, values[w.cursor]),
                    readout_text(window.ordinate, values[mirrorCursor]));
    else
        part.Format(L"%s=%s", name, readout_text(window.ordinate, values[w.cursor]));
    text += part;
    // A total of 0 leaves the field out; the phase view passes 0 because angles have no total.
    if (total > 0.0) {
        part.Format(L"; tot=%s", readout_text(window.ordinate, total));
        text += part;
    }
    readoutText = text;
}

// Draws the rows as a table at the plot's right edge and returns its rectangle. The row height
// goes back through the parameter, so that DrawPeakTable can find the middle of each row.
CRect CGraphSpectrum::DrawTable(const std::vector<std::vector<CString>>& rows, int& rowHeight)
{
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(textFont);
    rowHeight = dc.GetTextExtent(std::wstring(L"8")).cy + 2;
    // Each text widens its column to its width and 5 pixels.
    std::vector<int> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the list of widths grows to the longest one and new columns
        // start at 0.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max<int>(widths[c], dc.GetTextExtent(row[c].str()).cx + 5);
    }
    int total = 0;
    for (int w : widths)
        total += w;
    const CRect& p = amplitudeWindow.plotRect;
    // Below the read-out and status lines at the top of the window, and
    // above the unit in the plot's lower corner: the rows that do not fit
    // there are left out, and a table without a row under its head is not
    // drawn.
    const int top = std::max<int>(p.top, amplitudeWindow.windowRect.top + 2 * amplitudeWindow.lineHeight) + 2;
    // One row height is kept free at the bottom. With bottom 300, top 40 and rows of 15 this gives
    // (300 - 1 - 15 - 40) / 15 = 16 rows.
    const int fitting = rowHeight > 0 ? (p.bottom - 1 - rowHeight - top) / rowHeight : 0;
    const size_t shown = std::min(rows.size(), static_cast<size_t>(std::max(fitting, 0)));
    if (shown < 2) {
        dc.SelectObject(oldFont);
        // The empty rectangle still has a place at the right edge. As its top equals its bottom,
        // the leader lines of DrawPeakTable find no row in it and are not drawn.
        return CRect(p.right - 2, top, p.right - 2, top);
    }
    const CRect table(p.right - 2 - total, top, p.right - 2, top + rowHeight * static_cast<int>(shown));
    GraphColours& g = theme().graph;
    {
        // The scope has its own block, so pen and brush are given back before the texts are drawn.
        DcObjectsScope scope(dc, &g.gridPen);
        dc.SelectObject(&g.backgroundBrush);
        dc.Rectangle(table.left, table.top, table.right, table.bottom);
    }
    const COLORREF oldColour = dc.SetTextColor(textColour);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    for (size_t r = 0; r < shown; ++r) {
        const int rowTop = table.top + rowHeight * static_cast<int>(r);
        int left = table.left;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // Only the outer edges of the table get a 2 pixel margin; between columns the 5 pixels
            // added to each width keep the right-aligned texts apart.
            CRect cell(left + (c == 0 ? 2 : 0), rowTop, left + widths[c] - (c + 1 == widths.size() ? 2 : 0),
                       rowTop + rowHeight);
            dc.DrawText(rows[r][c].str(), &cell, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
            left += widths[c];
        }
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
    return table;
}

void CGraphSpectrum::DrawPeakTable()
{
    const double* v = Amplitudes();
    if (!v)
        return;
    // The list is kept between drawings and searched again only after the header, the view or the
    // record has changed and emptied it.
    if (peaks.empty())
        peaks = FindPeaks(v, Window().count, 5);
    if (peaks.empty())
        return;
    std::vector<std::vector<CString>> rows;
    rows.push_back({xAxisText, ampUnitText});
    for (const auto& [line, value] : peaks)
        rows.push_back({FormatNumberDefault(through(amplitudeWindow.abscissa, line)),
                        value_text(amplitudeWindow.ordinate, value)});
    int rowHeight = 0;
    const CRect table = DrawTable(rows, rowHeight);
    if (rows.size() < 2 || CursorType() != kSpectrumCursorSingle)
        return;
    // Leader lines from the table to the peaks left of it.
    CDC& dc = memDC;
    DcObjectsScope scope(dc, &theme().graph.gridPen);
    for (size_t r = 0; r < peaks.size(); ++r) {
        int px = 0, py = 0;
        // A peak that has no position in the plot, or that lies under the table or to its right,
        // gets no leader line, but its row stays.
        if (!amplitudeWindow.X(peaks[r].first, px) || !amplitudeWindow.Y(peaks[r].second, py) ||
            px >= table.left)
            continue;
        // Row 0 is the head, so peak r belongs to row r + 1, and the line starts at half its
        // height.
        const int rowY = table.top + rowHeight * static_cast<int>(r + 1) + rowHeight / 2;
        // Rows left out by DrawTable have no line; as each row lies lower than the one before, the
        // loop can end here.
        if (rowY >= table.bottom)
            break;
        POINT line[3] = {{table.left, rowY}, {px, rowY}, {px, rowY}};
        int points = 2;
        // Pixels grow downwards, so the line bends down to the peak only when the peak's top lies
        // below the row. Otherwise the horizontal part alone ends above or within the peak's
        // column.
        if (rowY < py) {
            line[2] = {px, py};
            points = 3;
        }
        dc.Polyline(line, points);
    }
}

// Turns a width in hertz into a number of lines, at least the minimum: 2 Hz at 0.5 Hz a line gives
// 4 + 1 = 5. A spacing of 0 or NaN, or a quotient that is not finite, gives the minimum.
int MainsBandLines(double df, int minimum, double width)
{
    if (!(df > 0.0) || !std::isfinite(width / df))
        return minimum;
    return std::max(minimum, static_cast<int>(std::lround(width / df)) + 1);
}

void CGraphSpectrum::DrawSynchTable()
{
    const k7700::DataCellTypeParam& type = Type();
    const double* v = Amplitudes();
    if (!v || simpleMode || !Params().showSynchTable || type.IsZoomed() || type.IsDemodulated() ||
        type.GetZoktFs() != nullptr)
        return;
    if (!synchValid) {
        const InstrumentGlobals& settings = GlobalSettings();
        const k7700::ViewRange& w = Window();
        // Half the width is taken on each side of the centre line: 5 lines give 2, which with the
        // centre make 5 again.
        const int half = MainsBandLines(df, settings.bandLines, settings.bandHz) / 2;
        // Relies on bandValue, which PrepareAmplitude computed earlier in the same drawing. The
        // result is kept until Recompute drops synchValid.
        synch.Compute(v, w.count, bandValue, w.origin, df, GetSpeed(), settings.utilityFreq, NoiseBandwidth(),
                      half);
        synchValid = true;
    }
    const Axe& y = amplitudeWindow.ordinate;
    auto percent = [](double value) {
        // A share that could not be formed is shown as a dash, not as a number.
        if (value == DBL_MAX || !std::isfinite(value))
            return CString(L"-");
        CString text;
        text.Format(L"%.1f", value);
        return text;
    };
    const std::vector<std::vector<CString>> rows = {
        {CString(), ampUnitText, CString(L"%")},
        {CString(lang::SynchTable::SubSynch().c_str()), value_text(y, synch.sub), percent(synch.subPercent)},
        {CString(lang::SynchTable::Synch().c_str()), value_text(y, synch.sync), percent(synch.syncPercent)},
        {CString(lang::SynchTable::NonSynch().c_str()), value_text(y, synch.rest),
         percent(synch.restPercent)},
        {CString(lang::SynchTable::Elect().c_str()), value_text(y, synch.second),
         percent(synch.secondPercent)},
    };
    int rowHeight = 0;
    DrawTable(rows, rowHeight);
}

void CGraphSpectrum::DrawPhaseView()
{
    CDC& dc = memDC;
    auto made = std::make_unique<ViewDynamics>(&buffer->viewState, false);
    made->AddWindow(&phaseWindow);
    view = std::move(made);
    const k7700::ViewRange& w = Window();
    phaseWindow.abscissa.SetFixedRange(w.first, w.last);
    phaseWindow.DrawAbscissa(dc, phaseWindow.plotRect);
    phaseWindow.DrawOrdinate(dc, phaseWindow.plotRect);
    const bool minor = GlobalSettings().graphGrid && CursorType() == kSpectrumCursorSingle;
    phaseWindow.DrawAbscissaGrid(dc, phaseWindow.plotRect, minor);
    phaseWindow.DrawOrdinateGrid(dc, phaseWindow.plotRect, minor);
    const double* p = Phases();
    phaseWindow.ClipToPlot(dc);
    if (p) {
        phaseWindow.DrawLineCurve(dc, ChannelPen(0), p, w.first, w.last);
        if (showCursor && w.cursor >= w.lowest && w.cursor <= w.highest) {
            // The delta cursor writes a band sum into the read-out, which has no meaning for
            // angles. ReadoutPhase therefore runs after it and replaces the text with the phase at
            // the cursor.
            if (CursorType() == kSpectrumCursorDelta) {
                DrawSpectrumCursor(phaseWindow, p, L"P", 0.0);
                ReadoutPhase(phaseWindow, p[w.cursor], L"P");
            } else {
                DrawSpectrumCursor(phaseWindow, p, L"P", 0.0);
            }
        }
    }
    phaseWindow.ClearClip(dc);
    DrawTextAtCorner(phaseWindow, xAxisText, true);
    DrawTextAtCorner(phaseWindow, DegreesUnitText(), false);
    DrawReadout(phaseWindow);
    DrawStatusText(phaseWindow, 1);
}

void CGraphSpectrum::DrawTimeView()
{
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    const double* v = TimeSignal();
    k7700::ViewRange& t = timeLines;
    if (v && t.count > 0) {
        const auto [lo, hi] = std::minmax_element(v, v + t.count);
        // The signal swings to both sides, so its scale takes the minimum as well; the amplitude
        // scale starts at 0.
        timeWindow.ordinate.SetCurrentRange(*lo, *hi);
        // The trigger is applied before the axis range is set, because it works on the line range
        // that the axis takes over.
        ApplyTrigger(timeWindow.abscissa, t, t.lowest, t.highest);
        timeWindow.abscissa.SetFixedRange(t.first, t.last);
    }
    auto made = std::make_unique<ViewDynamics>(&timeLines, false);
    made->AddWindow(&timeWindow);
    view = std::move(made);
    // Both totals are computed once a record, over the whole usable range and not just the visible
    // part, so zooming does not change them.
    if (v && timeRms == -DBL_MAX) {
        const int n = t.highest + 1;
        timeRms = SignalAnalysis::rms_with_offset(v, t.lowest, t.highest, n, 0.0);
        time0P = SignalAnalysis::peak_with_offset(v, t.lowest, t.highest, n, 0.0);
    }
    timeWindow.DrawAbscissa(dc, timeWindow.plotRect);
    timeWindow.DrawOrdinate(dc, timeWindow.plotRect);
    timeWindow.DrawAbscissaGrid(dc, timeWindow.plotRect, GlobalSettings().graphGrid);
    timeWindow.DrawOrdinateGrid(dc, timeWindow.plotRect, GlobalSettings().graphGrid);
    timeWindow.ClipToPlot(dc);
    if (v && t.count > 0) {
        timeWindow.DrawLineCurve(dc, ChannelPen(0), v, t.first, t.last);
        const k7700::DataRecordHeader& h = Header();
        // The top mark needs a proc20 other than 0 and a proc25 inside the visible lines, as
        // proc25 is used directly as a line number.
        if (h.proc20 != 0 && static_cast<int>(h.proc25) >= t.first && static_cast<int>(h.proc25) <= t.last)
            timeWindow.DrawTopMark(dc, static_cast<int>(h.proc25));
        // The measurement's time window (transient or exponential) over the
        // signal; the limit keys change its shift and length here.
        DrawTimeMark(timeWindow, Type().GetWindow(), t.last);
        // The signal is read at the cursor line, so the cursor must lie within the usable lines
        // first.
        if (t.cursor >= t.lowest && t.cursor <= t.highest) {
            const bool labels = GlobalSettings().showCursorValues;
            timeWindow.DrawCrossCursor(dc, &g.cursorPen, t.cursor, v[t.cursor], labels, labels);
            // Runs after the totals have been filled above; before that they would still hold the
            // mark for not computed.
            ReadoutTimeTotals(timeWindow, t.cursor, v[t.cursor], L"Y", timeRms, time0P);
        }
    }
    timeWindow.ClearClip(dc);
    DrawTextAtCorner(timeWindow, timeUnitText, true);
    DrawTextAtCorner(timeWindow, yUnitText, false);
    DrawReadout(timeWindow);
    DrawStatusText(timeWindow, 1);
}
