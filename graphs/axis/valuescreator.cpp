/*
 * Labels an axis in degrees of rotation, taking each nonzero pulse mark in the source as the start
 * of a turn. CreateLabels gathers the pulses around the view and measures the narrowest turn in
 * pixels. Wide turns get angles between zero marks, narrow ones the total angle turned at selected
 * pulses. Both ways end in Append, which drops labels that do not fit on the axis. The labels are
 * cached with the view they were made for, and ToAxis converts a single index to its angle with
 * the same pulse search.
 */
#include "graphs/axis/valuescreator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/base/clampround.h"
#include "core/base/undef.h"
#include "graphs/axis/axis.h"
#include "graphs/axis/ticks.h"
#include "text/numberformat.h"

int AxeValuesCreatorDegrees::PulseAtOrBefore(int index) const
{
    const uint8_t* pulses = source_->Pulses();
    if (pulses == nullptr)
        return -1;
    const int dataFirst = source_->DataFirst();
    const int dataLast = source_->DataLast();
    if (dataFirst < 0 || dataFirst > dataLast)
        return -1;
    // An empty data range has to be turned away before this, as std::clamp requires its lower
    // bound not to exceed the upper one.
    index = std::clamp(index, dataFirst, dataLast);
    for (int i = index; i >= dataFirst; --i)
        if (pulses[i] != 0)
            return i;
    // With no pulse at or before the index, the first one after it is taken, so the result can lie
    // to the right of the index.
    for (int i = index + 1; i <= dataLast; ++i)
        if (pulses[i] != 0)
            return i;
    return -1;
}

int AxeValuesCreatorDegrees::PulseAfter(int index) const
{
    const uint8_t* pulses = source_->Pulses();
    if (pulses == nullptr)
        return -1;
    const int dataFirst = source_->DataFirst();
    const int dataLast = source_->DataLast();
    if (dataFirst < 0)
        return -1;
    // Starts strictly after the index, so that calling it with its own result walks through the
    // pulses and ends with -1.
    for (int i = std::max(index + 1, dataFirst); i <= dataLast; ++i)
        if (pulses[i] != 0)
            return i;
    return -1;
}

void AxeValuesCreatorDegrees::Append(TextMeasurer& dc, const CString& text, int position, bool emphasis)
{
    // The axis may run in either direction, so the pixel ends are put in order first.
    const int low = std::min(cachedStart_, cachedEnd_);
    const int high = std::max(cachedStart_, cachedEnd_);
    // Centred on its position and whole on the axis.
    const int width = dc.Measure(text).cx;
    // The pixel at high still belongs to the axis. On 100..200, a text 21 wide fits at positions
    // 110 to 190; at 191 it would start at 181 and reach past the end.
    const int left = position - width / 2;
    if (left < low || left + width > high + 1)
        return;
    AxeLabel label;
    label.text = text;
    label.position = position;
    label.start = left;
    label.emphasis = emphasis;
    labels_.push_back(label);
}

void AxeValuesCreatorDegrees::AppendZeroMark(TextMeasurer& dc, double x, bool removeNearPrevious)
{
    const int position = ClampRound(x);
    // Only the label added last is compared, which suffices because labels are added in order
    // along the axis.
    const bool nearPrevious = !labels_.empty() && std::abs(labels_.back().position - position) < zeroWidth_;
    if (nearPrevious) {
        if (!removeNearPrevious)
            return;
        labels_.pop_back();
    }
    Append(dc, L"0", position, true);
}

void AxeValuesCreatorDegrees::LabelRevolution(TextMeasurer& dc, const Axe& axis, int i, int j, int step)
{
    const double xi = axis.valueToPixel()->ApplyForward(i);
    const double xj = axis.valueToPixel()->ApplyForward(j);
    const double span = xj - xi;
    // The zero of a new turn displaces the last angle of the turn before when the two are too
    // close.
    AppendZeroMark(dc, xi, true);
    const bool negative = source_->AnglesAgainstRotation();
    // Stops short of 360, which is the zero of the next turn. With pulses at pixels 100 and 460
    // and a step of 90, the labels stand at 190, 280 and 370.
    for (int angle = step; angle < 360; angle += step) {
        const int position = ClampRound(xi + angle * span / 360.0);
        Append(dc, IntToText(negative ? -angle : angle), position, false);
    }
}

int AxeValuesCreatorDegrees::TurnStep(double narrowest) const
{
    const double places = wideWidth_ > 0 ? narrowest / wideWidth_ : narrowest;
    // A turn 200 pixels wide with texts of 30 has room for 6.67 labels, so at least 54 degrees are
    // wanted and the step becomes 90.
    const int wanted = places > 0 ? static_cast<int>(std::ceil(360.0 / places)) : 360;
    for (int candidate : kDegreeSteps)
        if (candidate >= wanted)
            return candidate;
    return kDegreeSteps[8];
}

void AxeValuesCreatorDegrees::LabelTurnCounts(TextMeasurer& dc, const Axe& axis,
                                              const std::vector<int>& pulses)
{
    // Turns counted from the first pulse with data, so a label keeps its
    // value while the view moves.
    const uint8_t* marks = source_->Pulses();
    long turn0 = 0;
    for (int i = std::max(0, source_->DataFirst()); i < pulses.front(); ++i)
        turn0 += marks[i] != 0 ? 1 : 0;
    const bool negative = source_->AnglesAgainstRotation();
    auto text = [&](long turn) {
        const long degrees = 360 * turn;
        return IntToText(static_cast<int>(std::clamp<long>(negative ? -degrees : degrees, INT_MIN, INT_MAX)));
    };
    const long lastTurn = turn0 + static_cast<long>(pulses.size()) - 1;
    // Room for the widest text and a blank between neighbours.
    const int room = dc.Measure(text(lastTurn) + L" ").cx;
    std::vector<double> x(pulses.size());
    for (size_t k = 0; k < pulses.size(); ++k)
        x[k] = axis.valueToPixel()->ApplyForward(pulses[k]);
    // Every m-th turn, m the first of 1, 2, 5, 10, 20, 50, ... whose
    // labels keep that room everywhere on the axis.
    long m = 1;
    for (int decade = 1;; decade *= 10) {
        bool fits = false;
        for (int factor : {1, 2, 5}) {
            m = static_cast<long>(factor) * decade;
            // Stays infinite when fewer than two turns are multiples of m, so such an m always
            // fits and ends the search.
            double closest = HUGE_VAL;
            double previous = NAN;
            for (size_t k = 0; k < pulses.size(); ++k) {
                // The test uses the turn number since the start of the data, not the place in the
                // list. With turn0 at 7 and m at 5, the labels fall on turns 10 and 15, reading
                // 3600 and 5400.
                if ((turn0 + static_cast<long>(k)) % m != 0)
                    continue;
                if (!std::isnan(previous))
                    closest = std::min(closest, std::abs(x[k] - previous));
                previous = x[k];
            }
            if (closest >= room) {
                fits = true;
                break;
            }
        }
        if (fits || decade > 100000000)
            break;
    }
    for (size_t k = 0; k < pulses.size(); ++k)
        if ((turn0 + static_cast<long>(k)) % m == 0)
            Append(dc, text(turn0 + static_cast<long>(k)), ClampRound(x[k]), true);
}

std::vector<AxeLabel> AxeValuesCreatorDegrees::CreateLabels(TextMeasurer& dc, const Axe& axis, double /*lo*/,
                                                            double /*hi*/)
{
    const int start = axis.pixelStart() + axis.pixelShift();
    const int end = axis.pixelEnd() + axis.pixelShift();
    const int first = source_->First();
    const int last = source_->Last();
    // Measuring and searching are skipped while the view is unchanged. The lo and hi arguments
    // play no part; the range comes from the source.
    if (!stale_ && start == cachedStart_ && end == cachedEnd_ && first == cachedFirst_ && last == cachedLast_)
        return labels_;

    labels_.clear();
    // The widths and the cached pixel ends must be set before any label is made, since TurnStep,
    // AppendZeroMark and Append read them.
    wideWidth_ = dc.Measure(L"8888").cx;
    zeroWidth_ = dc.Measure(L"0 ").cx;
    cachedStart_ = start;
    cachedEnd_ = end;
    cachedFirst_ = first;
    cachedLast_ = last;
    stale_ = false;

    // The pulses from the one at or before the view to the first after it.
    std::vector<int> pulses;
    // For pulses at 0, 100, 200 and 300 and a view of 120..250 this collects 100, 200 and 300, so
    // turns cut by the edges of the view are labelled too.
    for (int i = PulseAtOrBefore(first); i >= 0; i = PulseAfter(i)) {
        pulses.push_back(i);
        if (i > last)
            break;
    }
    if (pulses.empty())
        return labels_;
    // Remains infinite with a single pulse, which therefore skips the turn counts and gets at most
    // a zero mark.
    double narrowest = HUGE_VAL;
    for (size_t k = 1; k < pulses.size(); ++k)
        narrowest = std::min(narrowest, std::abs(axis.valueToPixel()->ApplyForward(pulses[k]) -
                                                 axis.valueToPixel()->ApplyForward(pulses[k - 1])));
    // Angles within the turn where every turn has room for two labels; else
    // every pulse would read 0, so the pulses count the angle turned since
    // the start instead.
    if (narrowest < 2.0 * wideWidth_) {
        LabelTurnCounts(dc, axis, pulses);
        return labels_;
    }
    const int step = TurnStep(narrowest);
    for (size_t k = 1; k < pulses.size(); ++k)
        LabelRevolution(dc, axis, pulses[k - 1], pulses[k], step);
    // The end of the last revolution (with a single pulse: the pulse).
    if (pulses.back() >= first && pulses.back() <= last)
        AppendZeroMark(dc, axis.valueToPixel()->ApplyForward(pulses.back()), false);
    return labels_;
}

double AxeValuesCreatorDegrees::ToAxis(double x) const
{
    if (k7700::is_undef(x) || !std::isfinite(x))
        return k7700::undef_value();
    // Limited before the cast, because converting a double outside the range of int is undefined.
    const int index = static_cast<int>(std::floor(std::clamp(x, -1e9, 1e9)));
    const int a = PulseAtOrBefore(index);
    if (a < 0)
        return k7700::undef_value();
    const int b = PulseAfter(a);
    if (b < 0)
        return k7700::undef_value();
    // Linear between the two pulses: with a at 100 and b at 200, 150 gives 180 degrees. Ahead of
    // the first pulse a lies after x, so 50 gives -180.
    return 360.0 * (x - a) / (b - a);
}
