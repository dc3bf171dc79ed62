#pragma once
// Changes the rate of one finished block by a whole factor made of 2s and 3s,
// through the decimation or interpolation chains of the filter stages. The
// input samples are not copied: the caller's array must stay as it is until
// Run has returned.

#include "dsp/filternode.h"
#include "dsp/firchains.h"

#include <memory>
#include <vector>

class RateConverter
{
  public:
    RateConverter(int inputRate, int outputRate, const double* samples, int count);
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // False when the rates are not related by a product of 2s and 3s; then
    // Run does nothing and GetOutput is empty.
    bool Valid() const { return output_ != nullptr; }
    void Run();
    // The delay the chain between the two rates puts on a signal in its
    // pass band, in seconds: each stage's linear-phase FIR delays by half
    // its span at the FIR's rate (a step down filters at its input rate, a
    // step up at its output rate). 0 for equal rates; NaN when the rates
    // are not related by a product of 2s and 3s.
    static double GroupDelay(int inputRate, int outputRate);
    std::vector<double> GetOutput() const;
    const FilterNode* Output() const { return output_; }

  private:
    FilterNode input_;
    std::unique_ptr<DecimatorSet> decimator_;
    std::unique_ptr<InterpolatorSet> interpolator_;
    const FilterNode* output_ = nullptr;
};
