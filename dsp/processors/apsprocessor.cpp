/*
 * Measures amplitude and phase at one shaft order, and from two such measurements the gain, phase
 * difference and coherence between two channels. Setup links each processor to its source: the
 * first reads a single line value and the speed from an order analyzer through stored pointers,
 * the second reads the values of two instances of the first. Each computation then merges the
 * headers, adds to the average, stores or publishes the result and, once the wanted number of
 * averages is reached, restarts.
 */
#include "dsp/processors/apsprocessor.h"

#include "core/base/ampphase.h"
#include "core/base/undef.h"
#include "dsp/anglescounting.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

bool DataProcessorApsNew::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    return SetDependencyInput(
        ProcessorFor<DataProcessorOrdAnalyzer>(module, order_master_cell(cell_, 0, true), errors));
}

bool DataProcessorApsNew::SetDependencyInput(DataProcessorOrdAnalyzer* master)
{
    if (!master)
        return false;
    // The analyzer reads this cell's channel: its channel bits are the reading's.
    AddChannelPair(AddInput(master), 0, 0);
    order_ = cell_.userSpeed > 0.0 ? 1.0 : cell_.order;
    const double exact = std::max(cell_.revolutions, 1) * order_;
    line_ = int(std::lround(exact));
    // Whole orders have a valid phase; a fractional one counts as valid only when the cell asks
    // for it.
    phaseValid_ = cell_.orderPhase || order_ == std::floor(order_);
    // An order between two lines (a half order over an odd number of
    // revolutions) has no line of its own: rounding would measure another
    // order, so it is shown as no value.
    value_ = std::fabs(exact - line_) < 1e-9 ? master->RegisterValue(WindowSettings{}, line_, 1) : nullptr;
    speed_ = master->GetSpeedPtr();
    // Both averagers get the same length, since ComputeFromInputs takes the count and the end of
    // the average from the speed averager alone.
    const uint32_t n = uint32_t(std::max(cell_.averages, 1));
    averager_.Init(1, n, cell_.phaseStability, &cell_.specAveraging, false);
    speedAverager_.Init(1, n, TimeAverager::Linear, false);
    return true;
}

void DataProcessorApsNew::Restart()
{
    stopped_ = true;
    gate_.Reset();
    averager_.Reset();
    speedAverager_.Reset();
}

void DataProcessorApsNew::ComputeFromInputs()
{
    MergeHeaders();
    const double re = value_ ? value_->re : kNoLineValue, im = value_ ? value_->im : kNoLineValue;
    double amplitude = 0.0, phase = 0.0;
    averager_.Add(0, re, im, amplitude, phase);
    // Angular frequency of the order, needed for the unit conversion: speed 25 and order 2 give
    // 314.16.
    const double w = *speed_ * order_ * 2.0 * M_PI;
    const bool against = angles_counting();
    k7700::integrate_amp_phase(&amplitude, &phase, w, cell_.conversionOrder, against);
    // Blanked only after the conversion, which takes amplitude and phase together.
    if (!phaseValid_)
        phase = k7700::undef_value();

    speedAverager_.AddLinear(&header_.speed);
    header_.averagesDone = int32_t(speedAverager_.Count());
    const bool complete = speedAverager_.IsComplete();

    // The single reading's amplitude, converted like the average.
    double single = re == kNoLineValue || im == kNoLineValue ? k7700::undef_value() : std::hypot(re, im);
    double ignored = k7700::undef_value();
    k7700::integrate_amp_phase(&single, &ignored, w, cell_.conversionOrder, against);

    values_[0] = amplitude;
    values_[1] = phase;
    // Restart leaves values_ as it is, so the first reading of a new average has to overwrite the
    // old extremes. Single amplitudes 2, 5, 3 give minimum and maximum 2/2, 2/5, 2/5; one without
    // a value changes neither.
    if (header_.averagesDone <= 1 || !k7700::is_defined(values_[2])) {
        values_[2] = values_[3] = single;
    } else if (k7700::is_defined(single)) {
        values_[2] = std::min(values_[2], single);
        values_[3] = std::max(values_[3], single);
    }
    // Published before Next and Restart, which move on or clear the averagers.
    PublishReading(complete, [&](ProcessorOutput& out) {
        out.SetRecordValues(values_, 4);
        out.SetValue(amplitude, single);
    });
    averager_.Next();
    if (complete)
        Restart();
}

bool DataProcessorPhaseShift::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    // Two channels are needed: without the second the cell's channel
    // settings are wrong.
    if (cell_.channel < 0 || cell_.channel2 < 0) {
        dependencyError_ = kInitErrorChannelsSettings;
        errors.push_back(CString(lang::Messages::IncorrectChannels().c_str()));
        return false;
    }
    // One amp+phase cell per channel, in the sensor's own unit, with its
    // phase wanted; both made or shared on the module, the second starting
    // together with the first.
    DataProcessorApsNew* channels[2] = {};
    for (int c = 0; c < 2; ++c) {
        CellSettings aps;
        aps.dataType = 10;
        aps.channel = c == 0 ? cell_.channel : cell_.channel2;
        aps.scale = c == 0 ? cell_.scale : cell_.scale2;
        aps.sampleRate = cell_.sampleRate;
        aps.fmax = cell_.fmax;
        aps.revolutions = cell_.revolutions;
        aps.userSpeed = cell_.userSpeed;
        aps.order = cell_.userSpeed > 0.0 ? 1.0 : cell_.order;
        // Makes the phase valid for fractional orders too, as the pair average needs it.
        aps.orderPhase = true;
        aps.usesOrders = cell_.usesOrders;
        aps.lowestSpeed = cell_.lowestSpeed;
        aps.defaultSpeed = cell_.defaultSpeed;
        aps.freeRunning = cell_.freeRunning;
        aps.triggerType = cell_.triggerType;
        aps.phaseStability = cell_.phaseStability;
        // The averaging is done on pairs here, so each channel must deliver every single reading:
        // 3 measurements of 4 averages need 12.
        aps.measurementCount = std::max(cell_.measurementCount, 1) * std::max(cell_.averages, 1);
        aps.readings = aps.measurementCount;
        // On the first pass channels[0] is still null; on the second it is the processor just
        // obtained.
        channels[c] = ProcessorFor<DataProcessorApsNew>(module, aps, channels[0], errors);
    }
    return SetDependencyInput(channels[0], channels[1]);
}

bool DataProcessorPhaseShift::SetDependencyInput(DataProcessorApsNew* channel1, DataProcessorApsNew* channel2)
{
    if (!channel1 || !channel2)
        return false;
    AddInputPair(channel1, channel2);
    channels_[0] = channel1;
    channels_[1] = channel2;
    averager_.Init(uint32_t(std::max(cell_.averages, 1)));
    return true;
}

void DataProcessorPhaseShift::Restart()
{
    averager_.Reset();
}

void DataProcessorPhaseShift::ComputeFromInputs()
{
    MergeHeaders();
    const double a1 = channels_[0]->Values()[0], phi1 = channels_[0]->Values()[1];
    const double a2 = channels_[1]->Values()[0], phi2 = channels_[1]->Values()[1];
    if (phi1 > 360.0 || phi2 > 360.0) {
        // A phase without value: the reading ends at once, empty.
        header_.averagesDone = 0;
        // One missing phase also discards the pairs averaged so far.
        averager_.Reset();
        values_[0] = values_[1] = values_[2] = k7700::undef_value();
        StoreValues(values_, 3, values_[0], true);
        Restart();
        return;
    }
    averager_.Add(a1, phi1, a2, phi2, values_[0], values_[1], values_[2]);
    // Skipped for an undefined phase, so that the marker is not turned into an angle.
    if (k7700::is_defined(values_[1]))
        values_[1] = k7700::normalize_angle_180(values_[1]);
    header_.averagesDone = int32_t(averager_.Count());
    // Same lower limit of 1 as in Init, so zero averages completes after one pair.
    const bool complete = averager_.Count() >= uint32_t(std::max(cell_.averages, 1));
    StoreValues(values_, 3, values_[0], complete);
    if (complete)
        Restart();
}

} // namespace SignalAnalysis
