#include "dsp/procnoiselevel.h"

#include <cmath>
#include <exception>

namespace SignalAnalysis
{

ProcNoiseLevel::ProcNoiseLevel(const Signal& signal, std::vector<NoiseLine>* out, double offset1,
                               double offset2, double bandStart, double bandEnd)
    : signal_(signal), out_(out), offset1_(offset1), offset2_(offset2), bandStart_(bandStart),
      bandEnd_(bandEnd)
{
}

void ProcNoiseLevel::Run()
{
    if (out_)
        out_->clear();
    try {
        level_ = signal_.Quantile(3, 4, bandStart_, bandEnd_);
        // A spectrum whose largest line is 0 gives the floating-point
        // outcome of the quotient (an infinite or NaN level).
        const double d = 20.0 * std::log10(level_ / signal_.Max());
        if (out_) {
            out_->push_back({d, 0});
            out_->push_back({offset1_ + d, 1});
            out_->push_back({offset2_ + d, 2});
        }
    } catch (const std::exception&) { // a band outside the data, or no memory for the lines
        level_ = 0.0;
    }
}

} // namespace SignalAnalysis
