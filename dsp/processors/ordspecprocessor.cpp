/*
 * Computes the one-sided order spectrum and the order time record from an order analyzer's blocks,
 * and holds the line conversions that the two-sided spectrum uses as well. For the spectrum, each
 * block's powers go through the averager while its complex lines add up in sums_, and both are
 * cleared together so that phase and amplitude describe the same blocks. Units are converted after
 * averaging, at the latest block's speed, and the frequency limits are applied last, before the
 * total. The time record is not averaged: each block is a reading of its own.
 */
#include "dsp/processors/ordspecprocessor.h"

#include "core/base/freqtables.h"
#include "dsp/anglescounting.h"
#include "dsp/fft.h"
#include "dsp/processors/spectrumprocessor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace SignalAnalysis
{

// Doubles from 4 as long as the next power of two still fits. 1000 lines over 100 orders give a
// ratio of 10, so 8 is taken, since 16 would exceed it. A ratio below 4 or a non-positive order
// count ends at 4.
int order_spectrum_revolutions(int lines, double orders)
{
    const double ratio = orders > 0.0 ? lines / orders : 4.0;
    int n = 4;
    while (n < 4096 && 2.0 * n <= ratio)
        n *= 2;
    return n;
}

void convert_order_line(double& amplitude, double& re, double& im, double w, int t)
{
    if (t == 0)
        return;
    // At 50 Hz w is about 314.2, so an amplitude of 10 becomes about 0.0318 after one integration
    // and about 3142 after one differentiation. Near w = 0 the amplitude is kept, which avoids a
    // division by zero, but the phase is still turned below.
    const double factor = std::pow(std::fabs(w), std::abs(t));
    if (factor >= 1e-15)
        amplitude = t > 0 ? amplitude / factor : amplitude * factor;
    // The double remainder brings negative counts into 0 to 3. One integration without angles
    // counting gives −1, which becomes 3 quarter turns, the same as −90°.
    const int quarterTurns = ((angles_counting() ? t : -t) % 4 + 4) % 4;
    // Each pass multiplies the line by j, so (re, im) becomes (−im, re).
    for (int q = 0; q < quarterTurns; ++q) {
        const double r = re;
        re = -im;
        im = r;
    }
}

// The loop runs over the size of out, so powers must hold at least as many lines; the callers
// check this first. Extremes have no phase, hence the zero pair handed to the conversion.
void envelope_amplitudes(const std::vector<double>& powers, std::vector<double>& out, double scale, double f0,
                         double df, int t)
{
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = std::sqrt(powers[i]) * scale;
        double re = 0.0, im = 0.0;
        convert_order_line(out[i], re, im, 2.0 * M_PI * (f0 + double(i) * df), t);
    }
}

bool DataProcessorOrdSpecNew::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    return SetDependencyInput(
        ProcessorFor<DataProcessorOrdAnalyzer>(module, order_master_cell(cell_, 0), errors));
}

bool DataProcessorOrdSpecNew::SetDependencyInput(DataProcessorOrdAnalyzer* master)
{
    lines_ = cell_.valueCount;
    if (!master || lines_ < 1)
        return false;
    // The analyzer reads this cell's channel: its channel bits are the reading's.
    AddChannelPair(AddInput(master), 0, 0);
    WindowSettings window;
    window.type = static_cast<WindowType>(cell_.window);
    result_ = master->RegisterSpectrum(window, true, 2);
    // Only the address is taken, so each block sees the speed current at that time.
    speed_ = master->GetSpeedPtr();
    float standard = 0.0f;
    int standardFs = 0;
    const float fmax = float(cell_.fmax);
    highLimit_ = k7700::normalize_fmax(&fmax, &standard, &standardFs) && fmax != standard ? cell_.fmax : 0.0;
    lowLimit_ = std::max(cell_.lowFrequency, 0.0);
    // A time-limited reading (a Density or MinMax cell of order spectra)
    // averages every block of its time span, keeping the smallest and the
    // largest power of each line, and ends on the clock.
    averages_ = TimeLimited() ? 1 : std::max(cell_.averages, 1);
    averager_ = make_spectrum_averager(cell_.specAveraging, TimeLimited(), uint32_t(averages_), lines_);
    amplitude_.assign(size_t(lines_), 0.0);
    minimum_.assign(size_t(lines_), 0.0);
    maximum_.assign(size_t(lines_), 0.0);
    sums_.assign(2 * size_t(lines_), 0.0);
    lineTransform_.assign(2 * size_t(lines_), 0.0);
    if (output_)
        output_->SetAbscissa(lines_, 1.0 / std::max(cell_.revolutions, 1), 0.0);
    // The step starts out in orders. ComputeFromInputs replaces it with hertz as soon as a block
    // has a speed above zero.
    abscissa_ = AbscissaRecord{lines_, 0, lines_ - 1, 1.0 / std::max(cell_.revolutions, 1), 0.0};
    // The signal is built on the address of the amplitude data and of abscissa_, so amplitude_
    // must not be resized from here on; later blocks refill it in place.
    signal_ = std::make_unique<Signal>(amplitude_.data(), &abscissa_,
                                       window_energy_factor(static_cast<WindowType>(cell_.window)));
    return true;
}

const Signal& DataProcessorOrdSpecNew::GetSignal() const
{
    if (!signal_)
        throw std::runtime_error("DataProcessorOrdSpecNew::GetSignal: not prepared");
    return *signal_;
}

void DataProcessorOrdSpecNew::StoreResult(ProcessorOutput& out)
{
    const std::complex<double> scalar(
        spectrum_overall(amplitude_.data(), lines_,
                         window_energy_factor(static_cast<WindowType>(cell_.window))),
        0.0);
    out.SetScalarValues(&scalar, 1);
}

// The amplitudes and the abscissa step are left as they are, so GetSignal and StoreResult still
// describe the reading just finished.
void DataProcessorOrdSpecNew::Restart()
{
    stopped_ = true;
    if (averager_)
        averager_->Reset();
    std::fill(sums_.begin(), sums_.end(), 0.0);
}

void DataProcessorOrdSpecNew::ComputeFromInputs()
{
    MergeHeaders();
    std::fill(amplitude_.begin(), amplitude_.end(), 0.0);
    if (!TimeLimited() && averager_->Count() >= averages_) {
        averager_->Reset();
        std::fill(sums_.begin(), sums_.end(), 0.0);
    }
    // A block without a spectrum gives b = 0. Zero powers are then added, and the averager still
    // receives all lines_ values.
    const int b = result_->spectrum ? std::min(result_->lines, lines_) : 0;
    if (b > 0)
        power_spectrum(result_->spectrum, amplitude_.data(), b);
    averager_->Add(amplitude_.data(), lines_);
    amplitudes_from_powers(amplitude_.data(), lines_);
    // Order 0 is the constant part and is shown as zero; clearing it here also keeps it out of the
    // total.
    amplitude_[0] = 0.0;
    for (int i = 0; i < 2 * b; ++i)
        sums_[size_t(i)] += result_->spectrum[i];
    header_.averagesDone = averager_->Count();
    const bool complete = AveragesComplete(header_.averagesDone, uint32_t(averages_));

    const double df = *speed_ / std::max(cell_.revolutions, 1);
    // A block without a speed leaves the step of the previous one in place.
    if (df > 0.0)
        abscissa_.dx = df;
    // The conversion works on copies. Turning sums_ itself would rotate the earlier blocks again
    // with each new one.
    for (int i = 0; i < lines_; ++i) {
        double re = sums_[2 * size_t(i)], im = sums_[2 * size_t(i) + 1];
        convert_order_line(amplitude_[size_t(i)], re, im, 2.0 * M_PI * i * df, cell_.conversionOrder);
        lineTransform_[2 * size_t(i)] = re;
        lineTransform_[2 * size_t(i) + 1] = im;
    }
    // Order 0 has no phase.
    lineTransform_[0] = lineTransform_[1] = 0.0;
    // The frequency limits; without a speed the lines have no frequency
    // and stay as they are.
    if (df > 0.0) {
        if (lowLimit_ > 0.0) {
            const double last = std::floor(lowLimit_ / df);
            for (int i = 0; i < lines_ && i <= last; ++i)
                amplitude_[size_t(i)] = 0.0;
        }
        if (highLimit_ > 0.0) {
            // The mirror image of the low limit: 10 Hz at 3 Hz per line gives ceil(3.33) = 4, so
            // everything from 12 Hz up is cleared.
            const double first = std::ceil(highLimit_ / df);
            for (int i = lines_ - 1; i >= 0 && i >= first; --i)
                amplitude_[size_t(i)] = 0.0;
        }
    }

    // The smallest and largest powers the averager keeps, as amplitudes
    // integrated like the averaged ones.
    const bool envelopes =
        averager_->Minimum().size() >= size_t(lines_) && averager_->Maximum().size() >= size_t(lines_);
    if (envelopes) {
        envelope_amplitudes(averager_->Minimum(), minimum_, 1.0, 0.0, df, cell_.conversionOrder);
        envelope_amplitudes(averager_->Maximum(), maximum_, 1.0, 0.0, df, cell_.conversionOrder);
        minimum_[0] = maximum_[0] = 0.0;
    }

    // The total of the lines: the RMS of the orders shown.
    const double total = spectrum_total(amplitude_.data(), lines_,
                                        window_energy_factor(static_cast<WindowType>(cell_.window)));
    PublishReading(complete, [&](ProcessorOutput& out) {
        out.SetSpectrum(amplitude_.data(), lineTransform_.data(), lines_);
        out.SetEnvelopes(envelopes ? minimum_.data() : nullptr, envelopes ? maximum_.data() : nullptr,
                         lines_);
        out.SetValue(total, total);
    });
    if (complete)
        Restart();
}

bool DataProcessorOrdTime::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    // The master delivers the channel already integrated as the cell asks.
    return SetDependencyInput(
        ProcessorFor<DataProcessorOrdAnalyzer>(module, order_master_cell(cell_, 0, false, true), errors));
}

bool DataProcessorOrdTime::SetDependencyInput(DataProcessorOrdAnalyzer* master)
{
    if (!master)
        return false;
    // The analyzer reads this cell's channel: its channel bits are the reading's.
    AddChannelPair(AddInput(master), 0, 0);
    // Only the samples and their count are used from this result, so a plain rectangular window is
    // enough.
    result_ = master->RegisterSpectrum(WindowSettings{WindowType::Rectangular, 0.0f, 0.0f}, false, 2);
    return true;
}

void DataProcessorOrdTime::Restart()
{
    stopped_ = true;
    gate_.Reset();
}

void DataProcessorOrdTime::ComputeFromInputs()
{
    MergeHeaders();
    const int n = result_->count;
    header_.valueCount = n;
    header_.averagesDone = 1;
    // The time record is handed over with one mark per sample, all zero here. The vector is a
    // member, so the pointer stays valid beyond this call.
    marks_.assign(size_t(n), 0);
    double squares = 0.0;
    for (int i = 0; i < n; ++i)
        squares += result_->samples[i] * result_->samples[i];
    // An empty block gives 0 instead of a division by zero.
    const double rms = n > 0 ? std::sqrt(squares / n) : 0.0;
    PublishReading(true, [&](ProcessorOutput& out) {
        out.SetTimeRecord(result_->samples, marks_.data(), n);
        out.SetValue(rms, rms);
    });
    if (done_)
        Restart();
}

} // namespace SignalAnalysis
