/*
 * Wires a decimation or interpolation chain between an input node over the caller's samples and an
 * output node. The constructor picks the chain by comparing the rates, Run pushes the block
 * through it, and GetOutput copies the result. GroupDelay works from the rates alone and needs no
 * converter.
 */
#include "dsp/rateconverter.h"

#include "core/base/freqtables.h"

#include <cmath>

RateConverter::RateConverter(int inputRate, int outputRate, const double* samples, int count)
{
    input_.fs = inputRate;
    input_.f2 = static_cast<float>(inputRate);
    // The stages only read the array.
    input_.data = const_cast<double*>(samples);
    input_.length = count;
    input_.capacity = count;
    FilterRequest target;
    target.fs = outputRate;
    target.f2 = static_cast<float>(outputRate);
    if (inputRate == outputRate) {
        // The output node is then the input node itself, so GetOutput reads the caller's array
        // directly.
        output_ = &input_;
    } else if (inputRate > outputRate) {
        decimator_ = std::make_unique<DecimatorSet>();
        decimator_->Reset(&input_);
        decimator_->Connect(target, output_);
    } else {
        interpolator_ = std::make_unique<InterpolatorSet>();
        interpolator_->Reset(&input_);
        interpolator_->Connect(target, output_);
    }
}

void RateConverter::Run()
{
    if (!output_ || input_.length <= 0)
        return;
    if (decimator_)
        decimator_->ProcessAll();
    if (interpolator_)
        interpolator_->ProcessAll();
}

std::vector<double> RateConverter::GetOutput() const
{
    if (!output_ || !output_->data || output_->length <= 0)
        return {};
    return std::vector<double>(output_->data, output_->data + output_->length);
}

double RateConverter::GroupDelay(int inputRate, int outputRate)
{
    if (inputRate == outputRate)
        return inputRate > 0 ? 0.0 : std::nan("");
    // The factors are found with the higher rate first in both directions, so a step up walks the
    // same list backwards.
    const bool down = inputRate > outputRate;
    std::vector<int> factors;
    if (inputRate <= 0 || outputRate <= 0 ||
        !k7700::decimation_factors(down ? inputRate : outputRate, down ? outputRate : inputRate, factors))
        return std::nan("");
    // The chains' order: a step down takes the 3s first, a step up the 2s.
    const auto half_span = [](int factor) {
        return 0.5 * ((factor == 3 ? kDecimFirTaps3 : kDecimFirTaps2) - 1);
    };
    double delay = 0.0;
    double rate = inputRate;
    if (down) {
        for (const int f : factors) {
            // The delay is added before the rate drops, because the filter runs at the stage's
            // input rate. From 12 to 2 Hz the 3 stage counts at 12 Hz and the 2 stage at 4 Hz.
            delay += half_span(f) / rate;
            rate /= f;
        }
    } else {
        for (auto f = factors.rbegin(); f != factors.rend(); ++f) {
            rate *= *f;
            delay += half_span(*f) / rate;
        }
    }
    return delay;
}
