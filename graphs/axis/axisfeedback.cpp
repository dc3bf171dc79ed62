#include "graphs/axis/axisfeedback.h"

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
