#include "graphs/axis/densitylabels.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "graphs/axis/axis.h"
#include "text/numberformat.h"

namespace
{
constexpr int kFirstPrecision = 2;
// Up to this precision equal neighbouring texts start the run again.
constexpr int kLastRetriedPrecision = 4;
} // namespace

struct AxeValuesCreatorForDensity::Run {
    std::optional<int> lastIndex;
    std::optional<int> lastEdge;
    int gap = 0;
    CString lastText;
};

AxeValuesCreatorForDensity::AxeValuesCreatorForDensity(const double* bandWidth,
                                                       const k7700::DensityCountMap* bins, bool positive)
    : bandWidth_(bandWidth), bins_(bins), positive_(positive)
{
}

double AxeValuesCreatorForDensity::EdgeValue(int i) const
{
    const double edge = std::pow(10.0, i * (bandWidth_ ? *bandWidth_ : 0.0));
    return positive_ ? edge : -edge;
}

CString AxeValuesCreatorForDensity::EdgeText(double value, int digits)
{
    return FormatNumber(value, digits, true, true, true, false);
}

std::vector<AxeLabel> AxeValuesCreatorForDensity::CreateLabels(TextMeasurer& dc, const Axe& axis, double lo,
                                                               double hi)
{
    precision = kFirstPrecision;
    for (;;) {
        std::vector<AxeLabel> labels;
        Run run;
        run.gap = dc.Measure(L"   ").cx;
        try {
            if (bins_)
                for (const auto& [bin, count] : *bins_) {
                    (void)count;
                    TryIndex(dc, axis, lo, hi, bin, run, labels);
                    TryIndex(dc, axis, lo, hi, bin + 1, run, labels);
                }
            return labels;
        } catch (const AxeValuesCreatorForDensityHelper::PrecisionException&) {
            ++precision;
        }
    }
}

void AxeValuesCreatorForDensity::TryIndex(TextMeasurer& dc, const Axe& axis, double lo, double hi, int i,
                                          Run& run, std::vector<AxeLabel>& labels)
{
    // The upper edge of a bin is the lower edge of the next.
    if (run.lastIndex == i)
        return;
    run.lastIndex = i;
    if (i < std::min(lo, hi) || i > std::max(lo, hi))
        return;
    const int pixel = axis.ValueToPixel(i);
    const CString text = EdgeText(EdgeValue(i), precision);
    if (text == run.lastText && precision <= kLastRetriedPrecision)
        throw AxeValuesCreatorForDensityHelper::PrecisionException();
    run.lastText = text;
    const int width = dc.Measure(text).cx;
    // Centred on its edge, but never past the right end of the axis: the
    // graph's frame follows closely there.
    const int right = std::max(axis.ValueToPixel(lo), axis.ValueToPixel(hi));
    const int x = std::min(pixel - width / 2, right - width);
    // Labels advance to the right on the positive side, to the left on the
    // negative one; the first of a run always stands.
    if (positive_) {
        if (run.lastEdge && x < *run.lastEdge + run.gap)
            return;
        run.lastEdge = x + width;
    } else {
        if (run.lastEdge && x > *run.lastEdge - run.gap)
            return;
        run.lastEdge = x - width;
    }
    AxeLabel label;
    label.text = text;
    label.start = x;
    label.position = pixel;
    label.emphasis = i == 0;
    labels.push_back(label);
}
