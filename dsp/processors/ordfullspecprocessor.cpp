/*
 * Combines the resampled blocks of two probes into a two-sided order spectrum, averages it and
 * publishes the reading. SetDependencyInput registers at both analyzers and sizes the line
 * buffers, Prepare judges the probe angles, and ComputeFromInputs then takes each pair of blocks
 * through component conversion, complex transform, averaging and unit conversion. Power and phase
 * are averaged separately, so the two averagers are reset together. The buffers sized by the line
 * count are refilled in place for each block, and StoreResult reads the amplitudes the last one
 * left.
 */
#include "dsp/processors/ordfullspecprocessor.h"

#include "dsp/processors/fullspectrumprocessor.h"
#include "dsp/processors/ordspecprocessor.h"
#include "dsp/processors/spectrumprocessor.h"

#include "core/base/undef.h"
#include "dsp/anglescounting.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{
namespace
{

// 1/√2, applied to the amplitudes and to both envelopes alike, so the three curves stay
// comparable.
constexpr double kHalfRoot2 = 0.7071067811865475;

} // namespace

bool DataProcessorOrdFullSpecNew::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    return SetDependencyInput(
        ProcessorFor<DataProcessorOrdAnalyzer>(module, order_master_cell(cell_, 0), errors),
        ProcessorFor<DataProcessorOrdAnalyzer>(module, order_master_cell(cell_, 1), errors));
}

bool DataProcessorOrdFullSpecNew::SetDependencyInput(DataProcessorOrdAnalyzer* probe1,
                                                     DataProcessorOrdAnalyzer* probe2)
{
    // Fewer than three lines would leave no room for a line on each side of the centre, so such a
    // cell is refused before anything is registered.
    lines_ = cell_.valueCount;
    if (!probe1 || !probe2 || lines_ < 3)
        return false;
    AddChannelPair(AddInput(probe1), 0, 0);
    AddChannelPair(AddInput(probe2), 0, 1);
    WindowSettings window;
    window.type = static_cast<WindowType>(cell_.window);
    blocks_[0] = probe1->RegisterSpectrum(window, false, 2);
    blocks_[1] = probe2->RegisterSpectrum(window, false, 2);
    // The address is kept, not the value: ComputeFromInputs reads the speed anew for each block.
    speed_ = probe2->GetSpeedPtr();
    // A time-limited reading (a Density or MinMax cell) averages every
    // block of its time span with the lines' minimum and maximum, and ends
    // on the clock.
    averager_ = make_spectrum_averager(cell_.specAveraging, TimeLimited(),
                                       TimeLimited() ? 1u : uint32_t(std::max(cell_.averages, 1)), lines_);
    phaseAverager_.SetRestart(false);
    phaseAverager_.SetAlways(TimeLimited());
    phaseAverager_.Init(TimeLimited() ? 1u : uint32_t(std::max(cell_.averages, 1)), lines_);
    power_.assign(size_t(lines_), 0.0);
    minimum_.assign(size_t(lines_), 0.0);
    maximum_.assign(size_t(lines_), 0.0);
    amplitude_.assign(size_t(lines_), 0.0);
    lineTransform_.assign(2 * size_t(lines_), 0.0);
    if (output_)
        output_->SetAbscissa(lines_, 1.0 / std::max(cell_.revolutions, 1),
                             -(lines_ / 2) / double(cell_.revolutions));
    return true;
}

// Unusable angles do not make the preparation fail. They only clear geometry_, which sends each
// block through the branch without values.
bool DataProcessorOrdFullSpecNew::Prepare()
{
    // Probes within 30° of one line through the shaft give no usable
    // components: the block then shows no values.
    geometry_ =
        converter_.SetAngles(cell_.angleA, cell_.angleB) && std::fabs(converter_.Determinant()) >= 0.5;
    reversed_ = cell_.angleB > cell_.angleA;
    return DataProcessorDependent::Prepare();
}

// Restart leaves amplitude_ alone, so the overall value can still be formed after a reading has
// finished and the averagers are empty.
void DataProcessorOrdFullSpecNew::StoreResult(ProcessorOutput& out)
{
    const std::complex<double> scalar(
        spectrum_overall(amplitude_.data(), lines_,
                         window_energy_factor(static_cast<WindowType>(cell_.window))),
        0.0);
    out.SetScalarValues(&scalar, 1);
}

// Also runs at the end of each completed reading, so the next one begins with empty averagers. The
// null check covers a call made before SetDependencyInput has created the averager.
void DataProcessorOrdFullSpecNew::Restart()
{
    stopped_ = true;
    gate_.Reset();
    if (averager_)
        averager_->Reset();
    phaseAverager_.Reset();
}

void DataProcessorOrdFullSpecNew::ComputeFromInputs()
{
    MergeHeaders();
    // The blocks are paired sample by sample, so only the length both have can be used.
    const int n = std::min(blocks_[0]->count, blocks_[1]->count);
    const int centre = lines_ / 2;
    const int perSide = std::min({centre, blocks_[0]->lines, blocks_[1]->lines, n / 2 - 1});
    // A counted reading that is already full begins anew here. Powers and phase sums go together,
    // otherwise the phase would belong to other blocks than the amplitude.
    if (!TimeLimited() && averager_->Count() >= int(averager_->N())) {
        averager_->Reset();
        phaseAverager_.Reset();
    }
    bool complete = true;
    bool envelopes = false;
    // Below 4 samples n / 2 − 1 is zero or less, so not a single pair of lines could be filled.
    if (!geometry_ || n < 4) {
        // No components: the block shows no values but counts as one of the
        // reading's averages, so the reading ends after as many blocks as
        // one with values would.
        std::fill(amplitude_.begin(), amplitude_.end(), k7700::undef_value());
        std::fill(lineTransform_.begin(), lineTransform_.end(), 0.0);
        // The averager is fed zeros, not the undefined marker, which goes into the shown
        // amplitudes alone.
        std::fill(power_.begin(), power_.end(), 0.0);
        averager_->Add(power_.data(), lines_);
        header_.averagesDone = averager_->Count();
        complete = AveragesComplete(header_.averagesDone, averager_->N());
    } else {
        x_.resize(size_t(n));
        y_.resize(size_t(n));
        re_.resize(size_t(n));
        im_.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            converter_.ConvertPair(blocks_[0]->samples[i], blocks_[1]->samples[i], x_[size_t(i)],
                                   y_[size_t(i)]);
        fft_.Prepare(n);
        fft_.Forward(x_.data(), y_.data(), re_.data(), im_.data(), n);
        // Line centre + k: bin k (forward); line centre − k: bin n − k.
        std::fill(power_.begin(), power_.end(), 0.0);
        std::fill(lineTransform_.begin(), lineTransform_.end(), 0.0);
        auto put = [&](int line, int bin) {
            const double re = re_[size_t(bin)], im = im_[size_t(bin)];
            power_[size_t(line)] = re * re + im * im;
            lineTransform_[2 * size_t(line)] = re;
            lineTransform_[2 * size_t(line) + 1] = im;
        };
        for (int k = 1; k <= perSide; ++k) {
            put(centre + k, k);
            put(centre - k, n - k);
        }
        // The mirroring has to come before both averagers, so that their sums, minima and maxima
        // are already in the final line order.
        if (reversed_)
            reverse_lines(power_, lineTransform_, lines_);
        // The phase of averaged blocks is that of the sum of their lines.
        const double* sums = phaseAverager_.AddLines(lineTransform_.data(), lines_);
        if (sums != lineTransform_.data())
            std::copy(sums, sums + 2 * size_t(lines_), lineTransform_.begin());
        averager_->Add(power_.data(), lines_);
        header_.averagesDone = averager_->Count();
        complete = AveragesComplete(header_.averagesDone, averager_->N());
        amplitudes_from_powers(power_.data(), lines_);
        // The distance of two lines in hertz: at 25 Hz and 4 revolutions it is 6.25 Hz. The unit
        // conversion needs real frequencies, not orders.
        const double df = *speed_ / std::max(cell_.revolutions, 1);
        for (int i = 0; i < lines_; ++i) {
            amplitude_[size_t(i)] = power_[size_t(i)] * kHalfRoot2;
            // Lines left of the centre pass a negative frequency, of which the conversion uses the
            // magnitude. At the centre it is 0, and the amplitude stays unconverted instead of
            // being divided by zero.
            convert_order_line(amplitude_[size_t(i)], lineTransform_[2 * size_t(i)],
                               lineTransform_[2 * size_t(i) + 1], 2.0 * M_PI * (i - centre) * df,
                               cell_.conversionOrder);
        }
        envelopes =
            averager_->Minimum().size() >= size_t(lines_) && averager_->Maximum().size() >= size_t(lines_);
        // Without a full set of extremes minimum_ and maximum_ are stale, so null pointers are
        // published in their place.
        if (envelopes) {
            envelope_amplitudes(averager_->Minimum(), minimum_, kHalfRoot2, -centre * df, df,
                                cell_.conversionOrder);
            envelope_amplitudes(averager_->Maximum(), maximum_, kHalfRoot2, -centre * df, df,
                                cell_.conversionOrder);
        }
    }
    header_.averagesDone = averager_->Count();
    PublishReading(complete, [&](ProcessorOutput& out) {
        out.SetSpectrum(amplitude_.data(), lineTransform_.data(), lines_);
        out.SetEnvelopes(envelopes ? minimum_.data() : nullptr, envelopes ? maximum_.data() : nullptr,
                         lines_);
    });
    if (complete)
        Restart();
}

} // namespace SignalAnalysis
