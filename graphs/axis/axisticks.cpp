// The tick generators of AxeLabels: which values along an axis get a label.
// Each generator tries the finest step that could fit and, when a label
// does not fit, clears the list and tries a coarser one.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/clampround.h"
#include "core/base/filetimes.h"
#include "dsp/valuetransform.h"
#include "graphs/axis/axislabels.h"
#include "graphs/axis/ticks.h"
#include "text/datetexts.h"
#include "text/numberformat.h"

namespace
{

// Accumulated rounding of f + i * step must not lose the label at an end.
constexpr double kStepTolerance = 1e-9;

double LinearStep(int style, double raw)
{
    switch (style) {
    case kStylePhase:
        return PhaseStep(raw);
    case kStyleDecibel:
        return TenStep(raw);
    default:
        return Nice125(raw);
    }
}

double SecondsStep(double raw)
{
    if (raw < 1)
        return Nice125(raw);
    if (raw >= 3600)
        return 3600 * Nice125(raw / 3600);
    for (double step : kSecondSteps)
        if (step > raw)
            return step;
    return 3600;
}

} // namespace

template <typename TextOf>
bool AxeLabels::Sweep(double f, double step, double lo, double hi, bool up, double upperLimit,
                      const Transform& lin, TextOf textOf)
{
    upward = up;
    const double tolerance = step * kStepTolerance;
    for (long i = 0;; ++i) {
        const double v = up ? f + static_cast<double>(i) * step : f - static_cast<double>(i + 1) * step;
        if (up ? (v > hi + tolerance || v > upperLimit + tolerance) : v < lo - tolerance)
            return true;
        current.text = textOf(v, step);
        current.position = ClampRound(lin.ApplyForward(v));
        current.emphasis = v == 0;
        if (!Place(false, false))
            return false;
    }
}

template <typename StepOf, typename TextOf>
void AxeLabels::DrawStepped(double lo, double hi, StepOf stepOf, TextOf textOf, bool setPrecision,
                            double upperLimit, const Transform& lin)
{
    double previous = 0;
    bool havePrevious = false;
    for (int n = LabelPlaces(); n > 0; --n) {
        ResetAttempt();
        const double step = stepOf((hi - lo) / n);
        // A step lost in the precision of the range would never advance.
        if (!(step > 0) || hi + step == hi || lo - step == lo)
            return;
        if (havePrevious && step == previous)
            continue;
        previous = step;
        havePrevious = true;
        if (setPrecision)
            SetPrecision(lo, hi, step);
        double f = 0;
        if (!(lo <= 0 && hi >= 0)) {
            f = std::ceil(lo / step) * step;
            while (f < lo)
                f += step;
        }
        if (Sweep(f, step, lo, hi, true, upperLimit, lin, textOf) &&
            Sweep(f, step, lo, hi, false, upperLimit, lin, textOf))
            return; // both sweeps fitted: the labels stay
        list.clear();
    }
}

void AxeLabels::DrawLinear(TextMeasurer& measurer, int start, int end, double lo, double hi, int style)
{
    mode = kLabelsLinear;
    if (!Begin(measurer, start, end, lo, hi))
        return;
    const TransformLin3 lin = TransformLin3::Through(lo, start, hi, end);
    const double upperLimit = style == kStyleUpToOne ? 1.0 : std::numeric_limits<double>::infinity();
    DrawStepped(
        lo, hi, [style](double raw) { return LinearStep(style, raw); },
        [this](double v, double) { return FormatLabelValue(v); }, true, upperLimit, lin);

    if (style == kStyleUpToOne && hi > 1)
        PlaceLowEnd(lo);
    else
        PlaceEndLabels(lo, hi);

    // A short ordinate whose steps leave two labels shows its ends instead
    // where they fit: 0 and the top of a symmetric range hide its bottom.
    const size_t shortOf = ascending ? 2 : 3;
    const bool ends = ensureEndLabels ? list.size() < 4 : endsWhenShort && list.size() < shortOf && lo < hi;
    if (ends) {
        const std::vector<AxeLabel> placed = std::move(list);
        list.clear();
        SetPrecision(lo, hi, ensureEndLabels ? std::min(std::fabs(lo), std::fabs(hi)) : hi - lo);
        auto make = [this](double v, int position, bool emphasis) {
            current.text = FormatLabelValue(v);
            current.position = position;
            current.emphasis = emphasis;
            current.start = position - CurrentExtent() / 2;
            return current;
        };
        // Apart along the axis, with the gap between labels.
        auto apart = [this](const AxeLabel& a, const AxeLabel& b) {
            const int extentA = ascending ? dc->Measure(a.text).cx : textHeight;
            const int extentB = ascending ? dc->Measure(b.text).cx : textHeight;
            return a.start + extentA + gap <= b.start || b.start + extentB + gap <= a.start;
        };
        AxeLabel low = make(lo, startPixel, lo == 0);
        AxeLabel high = make(hi, endPixel, hi == 0);
        // Centred on the axis' ends the two labels reach half a label past
        // them, into the title line above a pane or the labels below it.
        // They move inside the axis where they still stand apart there;
        // else, where the owner's layout leaves room past the ends, the one
        // at the axis' first pixel (the top of a pane) alone, and elsewhere
        // the steps' labels stay.
        bool usable = true;
        if (!ensureEndLabels) {
            const int first = std::min(startPixel, endPixel);
            const int last = std::max(startPixel, endPixel);
            const auto inside = [&](AxeLabel label) {
                const int extent = ascending ? dc->Measure(label.text).cx : textHeight;
                label.start = std::max(first, std::min(label.start, last - extent));
                return label;
            };
            AxeLabel& atFirst = startPixel <= endPixel ? low : high;
            AxeLabel& atLast = startPixel <= endPixel ? high : low;
            const AxeLabel firstInside = inside(atFirst);
            const AxeLabel lastInside = inside(atLast);
            if (apart(firstInside, lastInside)) {
                atFirst = firstInside;
                atLast = lastInside;
            } else if (!endsMayOverhang) {
                usable = false;
            } else if (apart(firstInside, atLast)) {
                atFirst = firstInside;
            }
            // Two equal texts (a range lost in the number format) say
            // nothing; a vertical axis' labels stand in the width kept for
            // "88888".
            const auto fits = [this](const AxeLabel& label) {
                return ascending || dc->Measure(label.text).cx <= probeWidth;
            };
            usable = usable && low.text != high.text && fits(low) && fits(high);
        }
        if (usable && (ensureEndLabels || apart(low, high))) {
            list.push_back(low);
            if (lo < 0 && hi > 0) {
                const AxeLabel zero = make(0, ClampRound(lin.ApplyForward(0)), true);
                if (ensureEndLabels || (apart(zero, low) && apart(zero, high)))
                    list.push_back(zero);
            }
            list.push_back(high);
        } else {
            list = placed; // too short even for its ends
        }
    }
    Prune();
}

void AxeLabels::DrawLog(TextMeasurer& measurer, int start, int end, double lo, double hi,
                        const Transform& mapping)
{
    mode = kLabelsLog;
    useFormatNumber = true;
    if (!Begin(measurer, start, end, lo, hi))
        return;
    const int places = LabelPlaces();
    // A logarithmic axis needs positive values; without room or without
    // them only the ends are labelled.
    if (lo > 0 && places > 0) {
        const double d = std::ceil((std::log10(hi) - std::log10(lo)) / places);
        double factor = 10;
        std::vector<double> multipliers{1, 2, 5};
        if (!(d < 2)) {
            factor = std::pow(10.0, d);
            multipliers = {1};
        }
        const double w0 = std::pow(10.0, std::floor(std::log10(lo)));
        const double top = hi * (1 + kStepTolerance);
        const double bottom = lo * (1 - kStepTolerance);
        while (factor < 1e8) {
            ResetAttempt();
            bool failed = false;
            for (double w = w0; w <= top && !failed; w *= factor) {
                for (double k : multipliers) {
                    const double v = k * w;
                    if (v < bottom)
                        continue;
                    if (v > top)
                        break;
                    current.text = FormatLabelValue(v);
                    current.position = ClampRound(mapping.ApplyForward(v));
                    current.emphasis = false;
                    if (!Place(false, false)) {
                        failed = true;
                        break;
                    }
                }
            }
            if (!failed)
                break;
            if (multipliers.size() == 3)
                multipliers = {1};
            else
                factor *= 10;
            list.clear();
        }
    }
    PlaceLowEnd(lo);
    PlaceHighEnd(hi);
    Prune();
}

void AxeLabels::DrawOrders(TextMeasurer& measurer, int start, int end, double lo, double hi)
{
    mode = kLabelsOrders;
    if (!Begin(measurer, start, end, lo, hi))
        return;
    const TransformLin3 lin = TransformLin3::Through(lo, start, hi, end);
    upward = true;
    // Orders beyond any sensible axis are not walked one by one.
    const int last = static_cast<int>(std::min(hi, 1e6));
    for (int i = 1; i <= last; ++i) {
        current.text = OrderLabelText(i);
        current.position = ClampRound(lin.ApplyForward(i));
        current.emphasis = false;
        Place(true, false); // a label that does not fit is only dropped
    }
    if (lo == 0) {
        upward = false;
        current.text = OrderLabelText(0);
        current.position = ClampRound(lin.ApplyForward(0.5));
        current.emphasis = false;
        Place(true, false);
    }
    Prune();
}

void AxeLabels::DrawSeconds(TextMeasurer& measurer, int start, int end, double lo, double hi)
{
    mode = kLabelsSeconds;
    if (!Begin(measurer, start, end, lo, hi))
        return;
    const TransformLin3 lin = TransformLin3::Through(lo, start, hi, end);
    const int32_t rangeClass = DurationClass(hi);
    DrawStepped(
        lo, hi, SecondsStep,
        [rangeClass](double v, double step) { return AxisDurationText(v, rangeClass, DurationClass(step)); },
        false, std::numeric_limits<double>::infinity(), lin);
    PlaceEndLabels(lo, hi);
    Prune();
}

void AxeLabels::DrawDates(TextMeasurer& measurer, int start, int end, double lo, double hi,
                          const sys::FILETIME& baseTime)
{
    using k7700::operator<;
    using k7700::operator+=;

    mode = kLabelsDates;
    if (!Begin(measurer, start, end, lo, hi))
        return;
    const TransformLin3 lin = TransformLin3::Through(lo, start, hi, end);
    const sys::FILETIME timeLo = k7700::add_seconds(lo, baseTime);
    const sys::FILETIME timeHi = k7700::add_seconds(hi, baseTime);

    // The open zone where ticks may go. A vertical axis writes date and time
    // of both ends first, outside the zone.
    int zoneLow = std::min(startPixel, endPixel);
    int zoneHigh = std::max(startPixel, endPixel);
    std::vector<AxeLabel> endTexts;
    if (!ascending) {
        const int h = textHeight;
        endTexts.push_back({FileTimeDateText(&timeLo), startPixel - h, startPixel, false});
        endTexts.push_back({FileTimeTimeText(&timeLo), startPixel - 2 * h, startPixel, false});
        endTexts.push_back({FileTimeTimeText(&timeHi), endPixel, endPixel, false});
        endTexts.push_back({FileTimeDateText(&timeHi), endPixel + h, endPixel, false});
        zoneLow = endPixel + h + h * 3 / 2 - 1;
        zoneHigh = startPixel - 2 * h - h / 2 + 1;
    }

    TimeStep previous;
    bool havePrevious = false;
    for (int n = LabelPlaces(); n > 0; --n) {
        ResetAttempt();
        list = endTexts;
        const TimeStep step = ChooseTimeStep((hi - lo) / n);
        const int64_t stepTicks = TimeStepTicks(step);
        if (!(step.seconds > 0) || stepTicks <= 0)
            break;
        if (havePrevious && step.seconds == previous.seconds && step.kind == previous.kind)
            continue;
        previous = step;
        havePrevious = true;

        sys::FILETIME t = timeLo;
        k7700::filetime_round(t, step.roundingTicks);
        bool failed = false;
        while (t < timeHi) {
            const int position = ClampRound(lin.ApplyForward(k7700::seconds_between(t, baseTime)));
            if (position >= zoneLow && position <= zoneHigh) {
                const bool lenient = list.empty();
                current.text = TimeAxisLabelText(&t, static_cast<uint32_t>(step.kind));
                current.position = position;
                current.emphasis = false;
                if (!Place(false, lenient)) {
                    failed = true;
                    break;
                }
            }
            t += stepTicks;
        }
        if (!failed) {
            Prune();
            LabelTimeEnds(timeLo, timeHi, static_cast<uint32_t>(step.kind));
            return;
        }
        list.clear();
    }
    list.clear();
    Prune();
    if (havePrevious)
        LabelTimeEnds(timeLo, timeHi, static_cast<uint32_t>(previous.kind));
}

void AxeLabels::LabelTimeEnds(const sys::FILETIME& timeLo, const sys::FILETIME& timeHi, uint32_t level)
{
    // A horizontal time axis whose steps left fewer than two labels shows
    // its two ends, inside it, where they read apart and stand apart.
    if (!ascending || list.size() >= 2)
        return;
    AxeLabel low{TimeAxisLabelText(&timeLo, level), startPixel, startPixel, false};
    AxeLabel high{TimeAxisLabelText(&timeHi, level), 0, endPixel, false};
    high.start = endPixel - dc->Measure(high.text).cx;
    if (low.text == high.text || low.start + dc->Measure(low.text).cx + gap > high.start)
        return;
    list = {low, high};
}
