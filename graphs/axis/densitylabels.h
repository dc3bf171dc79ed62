#pragma once
// The labels of a density graph's bin axis: the axis counts bins, the
// labels read the bin edges in the measured unit (base^(i/n), negated on
// the negative side). The precision starts at two significant digits and
// grows, and the whole run starts again, while two neighbouring edges
// would read the same (up to four digits; from five on equal texts stand).

#include <exception>
#include <vector>

#include "graphs/axis/valuescreator.h"
#include "model/buffer/densityhistogram.h"

class AxeValuesCreatorForDensityHelper
{
  public:
    // Thrown inside a label run only: the precision is too low.
    class PrecisionException : public std::exception
    {
    };
};

class AxeValuesCreatorForDensity : public AxeValuesCreator
{
  public:
    // bandWidth: the axis's w (log10 of one bin's factor), read at every
    // run; bins: the counts of the window's sign (not owned).
    AxeValuesCreatorForDensity(const double* bandWidth, const k7700::DensityCountMap* bins, bool positive);

    std::vector<AxeLabel> CreateLabels(TextMeasurer& dc, const Axe& axis, double lo, double hi) override;
    double ToAxis(double x) const override { return x; }
    double FromAxis(double x) const override { return x; }

    // The edge of index i on this side: 10^(i w), negated for negatives.
    double EdgeValue(int i) const;
    // An edge as the labels and the read-out write it.
    static CString EdgeText(double value, int precision);

    int precision = 2;

  private:
    struct Run;
    // Appends the label of index i unless it is rejected; throws when its
    // text equals the last one at a precision of 4 or less.
    void TryIndex(TextMeasurer& dc, const Axe& axis, double lo, double hi, int i, Run& run,
                  std::vector<AxeLabel>& labels);

    const double* bandWidth_;
    const k7700::DensityCountMap* bins_;
    bool positive_;
};
