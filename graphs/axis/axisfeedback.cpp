/*
 * Spreads one proposed axis window over a group of linked axes. The plain version passes the same
 * low and high to each linked axis. The line version converts both to line indices, stores them in
 * the shared view range and sets the clamped result on the linked axes as their fixed range.
 * Without linked axes the loops do nothing, so linking comes first.
 */
#include "graphs/axis/axisfeedback.h"

#include <cmath>
#include <cstdint>

void AxeFeedback::Link(std::initializer_list<Axe*> newAxes)
{
    for (Axe* axis : newAxes)
        if (axis != nullptr)
            axes_.push_back(axis);
    for (Axe* axis : axes_)
        axis->SetFeedback(this);
}

void AxeFeedback::SetAxes(std::initializer_list<Axe*> newAxes)
{
    axes_.clear();
    Link(newAxes);
}

void AxeFeedback::SetAxisWindow(Axe* /*axis*/, double low, double high)
{
    for (Axe* axis : axes_)
        axis->SetWindow(low, high);
}

void AxeFeedbackAbscissa::SetLineWindow(k7700::ViewRange* lineWindow, bool fullViewByUnit)
{
    lineWindow_ = lineWindow;
    fullViewByUnit_ = fullViewByUnit;
}

void AxeFeedbackAbscissa::SetAxisWindow(Axe* axis, double low, double high)
{
    if (lineWindow_ == nullptr || axis == nullptr)
        return;
    // Back from axis coordinates to line indices; a window that has no
    // line index (not finite) changes nothing.
    const double first = std::round(axis->valueTransform()->ApplyInverse(low));
    const double last = std::round(axis->valueTransform()->ApplyInverse(high));
    // The magnitude test must precede the casts below, because converting a double outside the
    // int32_t range is undefined behaviour.
    if (!std::isfinite(first) || !std::isfinite(last) || std::fabs(first) > INT32_MAX ||
        std::fabs(last) > INT32_MAX)
        return;
    lineWindow_->first = static_cast<int32_t>(first);
    lineWindow_->last = static_cast<int32_t>(last);
    // Clamped before the comparison and the loop, so both work with the corrected indices.
    lineWindow_->Clamp();
    const bool fullView = fullViewByUnit_ && lineWindow_->first == lineWindow_->lowest &&
                          lineWindow_->last == lineWindow_->highest;
    for (Axe* linked : axes()) {
        linked->SetRoundFixedMax(fullView);
        linked->SetFixedRange(lineWindow_->first, lineWindow_->last);
    }
}
