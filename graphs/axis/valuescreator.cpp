#include "graphs/axis/valuescreator.h"

#include <algorithm>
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
    index = std::clamp(index, dataFirst, dataLast);
    for (int i = index; i >= dataFirst; --i)
        if (pulses[i] != 0)
            return i;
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
    for (int i = std::max(index + 1, dataFirst); i <= dataLast; ++i)
        if (pulses[i] != 0)
            return i;
    return -1;
}

void AxeValuesCreatorDegrees::Append(TextMeasurer& dc, const CString& text, int position, bool emphasis)
{
    const int low = std::min(cachedStart_, cachedEnd_);
    const int high = std::max(cachedStart_, cachedEnd_);
    if (position < low || position > high)
        return;
    AxeLabel label;
    label.text = text;
    label.position = position;
    label.start = position - dc.Measure(text).cx / 2;
    label.emphasis = emphasis;
    labels_.push_back(label);
}

void AxeValuesCreatorDegrees::AppendZeroMark(TextMeasurer& dc, double x, bool removeNearPrevious)
{
    const int position = ClampRound(x);
    const bool nearPrevious = !labels_.empty() && std::abs(labels_.back().position - position) < zeroWidth_;
    if (nearPrevious) {
        if (!removeNearPrevious)
            return;
        labels_.pop_back();
    }
    Append(dc, L"0", position, true);
}

void AxeValuesCreatorDegrees::LabelRevolution(TextMeasurer& dc, const Axe& axis, int i, int j)
{
    const double xi = axis.valueToPixel()->ApplyForward(i);
    const double xj = axis.valueToPixel()->ApplyForward(j);
    const double span = xj - xi;
    if (span < wideWidth_) {
        AppendZeroMark(dc, xi, false);
        return;
    }
    AppendZeroMark(dc, xi, true);
    const double places = wideWidth_ > 0 ? span / wideWidth_ : span;
    if (!(places > 1))
        return;
    const int wanted = static_cast<int>(std::ceil(360.0 / places));
    int step = kDegreeSteps[8];
    for (int candidate : kDegreeSteps) {
        if (candidate >= wanted) {
            step = candidate;
            break;
        }
    }
    const bool negative = source_->AnglesAgainstRotation();
    for (int angle = step; angle < 360; angle += step) {
        const int position = ClampRound(xi + angle * span / 360.0);
        Append(dc, IntToText(negative ? -angle : angle), position, false);
    }
}

std::vector<AxeLabel> AxeValuesCreatorDegrees::CreateLabels(TextMeasurer& dc, const Axe& axis, double /*lo*/,
                                                            double /*hi*/)
{
    const int start = axis.pixelStart() + axis.pixelShift();
    const int end = axis.pixelEnd() + axis.pixelShift();
    const int first = source_->First();
    const int last = source_->Last();
    if (!stale_ && start == cachedStart_ && end == cachedEnd_ && first == cachedFirst_ && last == cachedLast_)
        return labels_;

    labels_.clear();
    wideWidth_ = dc.Measure(L"8888").cx;
    zeroWidth_ = dc.Measure(L"0 ").cx;
    cachedStart_ = start;
    cachedEnd_ = end;
    cachedFirst_ = first;
    cachedLast_ = last;
    stale_ = false;

    int i = PulseAtOrBefore(first);
    if (i < 0)
        return labels_;
    while (i <= last) {
        const int j = PulseAfter(i);
        if (j < 0)
            break;
        LabelRevolution(dc, axis, i, j);
        i = j;
    }
    // The end of the last revolution (with a single pulse: the pulse).
    if (i >= first && i <= last)
        AppendZeroMark(dc, axis.valueToPixel()->ApplyForward(i), false);
    return labels_;
}

double AxeValuesCreatorDegrees::ToAxis(double x) const
{
    if (k7700::is_undef(x) || !std::isfinite(x))
        return k7700::undef_value();
    const int index = static_cast<int>(std::floor(std::clamp(x, -1e9, 1e9)));
    const int a = PulseAtOrBefore(index);
    if (a < 0)
        return k7700::undef_value();
    const int b = PulseAfter(a);
    if (b < 0)
        return k7700::undef_value();
    return 360.0 * (x - a) / (b - a);
}
