#pragma once
// The limits of a value graph as the window side draws them: the borders of
// the item's limits checker as level lines in their levels' colours, the
// points of a trend filled with the colour of the band each falls into (the
// entry's value at the entry's speed), and the badge of the current value.
// Pens and brushes are made from the levels' colours on first use and kept.

#include <map>
#include <memory>
#include <vector>

#include "graphs/gui/signalwindow.h"
#include "modules/conditions/limitschecker.h"

class TrendLimitsDrawing : public TrendLimitsStyle
{
  public:
    // The checker is not owned; null draws no limits.
    void SetChecker(const k7700::LimitsChecker* checker) { checker_ = checker; }
    // The entries whose points are coloured: ascending seconds and the
    // speed (Hz) of each; without speeds the points are judged at speed 0.
    void SetEntries(const double* seconds, const double* speeds, int count);

    std::vector<Line> LimitLines() const override;
    // The brush of the band of the entry at x (judged with y and the
    // entry's speed); null for a value without a level.
    CBrush* PointBrush(double x, double y) const override;

    // The badge of a band: its range text, its label, its zone letter and
    // the brush of its level; no brush for a band without a level.
    ValueBadge Badge(const k7700::LimitBand& band) const;

  private:
    CPen* Pen(uint32_t colour) const;
    CBrush* Brush(uint32_t colour) const;

    const k7700::LimitsChecker* checker_ = nullptr;
    const double* seconds_ = nullptr;
    const double* speeds_ = nullptr;
    int count_ = 0;
    mutable std::map<uint32_t, std::unique_ptr<CPen>> pens_;
    mutable std::map<uint32_t, std::unique_ptr<CBrush>> brushes_;
};
