#pragma once
// Axis feedback: what a window proposed for an axis by a wheel zoom or a
// drag means for the graph. The plain feedback gives the same window to
// every axis linked to it (several plot windows of one graph zoom
// together), each axis keeping the window inside its own full range.

#include <initializer_list>
#include <vector>

#include "graphs/axis/axis.h"
#include "model/buffer/viewrange.h"

class AxeFeedback : public AxeFeedbackI
{
  public:
    // Appends each non-null axis, then makes this object the feedback of
    // every linked axis.
    void Link(std::initializer_list<Axe*> newAxes);
    // As Link after forgetting the axes linked before.
    void SetAxes(std::initializer_list<Axe*> newAxes);

    void SetAxisWindow(Axe* axis, double low, double high) override;

    const std::vector<Axe*>& axes() const { return axes_; }

  private:
    std::vector<Axe*> axes_; // not owned
};

// The feedback of value axes.
class AxeFeedbackOrdinate : public AxeFeedback
{
};

// The feedback of line axes: the proposed window becomes the buffer's
// visible line range, whole lines inside the data, which every linked axis
// then shows.
class AxeFeedbackAbscissa : public AxeFeedback
{
  public:
    // fullViewByUnit: a view of all data lines rounds the axis's upper end.
    void SetLineWindow(k7700::ViewRange* lineWindow, bool fullViewByUnit);
    void SetAxisWindow(Axe* axis, double low, double high) override;

  private:
    k7700::ViewRange* lineWindow_ = nullptr; // the buffer's, not owned
    bool fullViewByUnit_ = false;
};
