#include "dsp/rateconverter.h"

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
