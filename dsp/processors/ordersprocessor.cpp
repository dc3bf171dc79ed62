#include "dsp/processors/ordersprocessor.h"

#include "core/base/ampphase.h"
#include "core/base/undef.h"
#include "dsp/anglescounting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace SignalAnalysis
{

bool DataProcessorOrdaNew::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    return SetDependencyInput(
        ProcessorFor<DataProcessorOrdAnalyzer>(module, order_master_cell(cell_, 0), errors),
        OrdersSetting{cell_.halfOrder, cell_.ordersCount});
}

bool DataProcessorOrdaNew::SetDependencyInput(DataProcessorOrdAnalyzer* master, const OrdersSetting& orders)
{
    if (!master)
        return false;
    // The analyzer reads this cell's channel: its channel bits are the reading's.
    AddChannelPair(AddInput(master), 0, 0);
    const int count = std::clamp(orders.count, 0, 255);
    const int revolutions = std::max(cell_.revolutions, 1);
    const int pulseMultiple = orders.halfOrder ? 2 : 1;
    orders_.clear();
    requests_.clear();
    for (int i = 0; i <= count; ++i) {
        const double k = i == 0 ? (orders.halfOrder ? 0.5 : 0.0) : double(i);
        orders_.push_back(k);
        // The half order over an odd number of revolutions lies between
        // two lines; rounding would measure another order, so it has none.
        const double exact = revolutions * k;
        const bool onLine = k > 0.0 && exact == std::floor(exact);
        requests_.push_back(onLine ? master->RegisterValue(WindowSettings{}, int(exact), pulseMultiple)
                                   : nullptr);
    }
    speed_ = master->GetSpeedPtr();
    // A time-limited reading (a Density or MinMax cell of orders) averages
    // every block of its time span without an averaging kind and keeps the
    // smallest and largest amplitude of each order; it ends on the clock.
    const bool timed = TimeLimited();
    wanted_ = timed ? 1u : uint32_t(std::max(cell_.averages, 1));
    averager_.Init(uint32_t(count + 1), wanted_, cell_.phaseStability, timed ? nullptr : &cell_.specAveraging,
                   timed);
    averager_.SetRestart(!timed);
    speedAverager_.Init(1, timed ? std::numeric_limits<uint32_t>::max() : wanted_, TimeAverager::Linear,
                        false);
    amplitude_.assign(size_t(count + 1), k7700::undef_value());
    phase_.assign(size_t(count + 1), k7700::undef_value());
    return true;
}

double DataProcessorOrdaNew::Overall() const
{
    double sum = 0.0;
    for (size_t i = 0; i < amplitude_.size(); ++i)
        if (orders_[i] > 0.0 && k7700::is_defined(amplitude_[i]))
            sum += amplitude_[i] * amplitude_[i];
    return std::sqrt(sum);
}

void DataProcessorOrdaNew::Restart()
{
    stopped_ = true;
    gate_.Reset();
    averager_.Reset();
    speedAverager_.Reset();
}

void DataProcessorOrdaNew::ComputeFromInputs()
{
    MergeHeaders();
    speedAverager_.AddLinear(&header_.speed);
    header_.averagesDone = int32_t(std::min<uint32_t>(speedAverager_.Count(), INT32_MAX));
    const bool complete = AveragesComplete(header_.averagesDone, wanted_);
    const double w = 2.0 * M_PI * *speed_;
    const bool against = angles_counting();
    for (size_t i = 0; i < orders_.size(); ++i) {
        if (!(orders_[i] > 0.0))
            continue; // entry 0 without the half order is never written
        const OrderLineValue* v = requests_[i];
        const double re = v ? v->re : k7700::undef_value(), im = v ? v->im : k7700::undef_value();
        averager_.Add(uint32_t(i), re, im, amplitude_[i], phase_[i]);
        k7700::integrate_amp_phase(&amplitude_[i], &phase_[i], orders_[i] * w, cell_.conversionOrder,
                                   against);
    }
    const double overall = Overall();
    values_.assign(amplitude_.begin(), amplitude_.end());
    values_.insert(values_.end(), phase_.begin(), phase_.end());
    // The range of the amplitudes over the averages, integrated like them;
    // a single average has none.
    if (header_.averagesDone > 1 && !averager_.MinimumAmplitudes().empty()) {
        for (const std::vector<double>* range :
             {&averager_.MinimumAmplitudes(), &averager_.MaximumAmplitudes()}) {
            const size_t first = values_.size();
            values_.insert(values_.end(), range->begin(), range->end());
            for (size_t i = 0; i < orders_.size(); ++i) {
                double& a = values_[first + i];
                if (!(orders_[i] > 0.0)) {
                    a = k7700::undef_value();
                    continue;
                }
                double unused = k7700::undef_value();
                k7700::integrate_amp_phase(&a, &unused, orders_[i] * w, cell_.conversionOrder, against);
            }
        }
    }
    PublishReading(complete, [&](ProcessorOutput& out) {
        out.SetRecordValues(values_.data(), int(values_.size()));
        out.SetValue(overall, overall);
    });
    averager_.Next();
    if (complete)
        Restart();
}

bool DataProcessorFOrbit::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    // Each probe's orders come from an orders cell of that probe, made or
    // shared on the module.
    DataProcessorOrdaNew* probes[2] = {};
    for (int p = 0; p < 2; ++p) {
        CellSettings orders = cell_;
        orders.dataType = 9;
        orders.innerType = 0;
        orders.channel = p == 0 ? cell_.channel : cell_.channel2;
        orders.scale = p == 0 ? cell_.scale : cell_.scale2;
        orders.channel2 = -1;
        orders.scale2 = 1.0;
        // The probes' gaps belong to the orbit's record, not to the orders.
        orders.dcGaps[0] = orders.dcGaps[1] = CellSettings::DcGap{};
        // The second probe's orders start together with the first's.
        probes[p] = ProcessorFor<DataProcessorOrdaNew>(module, orders, probes[0], errors);
    }
    return SetDependencyInput(probes[0], probes[1]);
}

bool DataProcessorFOrbit::SetDependencyInput(DataProcessorOrdaNew* probe1, DataProcessorOrdaNew* probe2)
{
    if (!probe1 || !probe2)
        return false;
    AddInputPair(probe1, probe2);
    probes_[0] = probe1;
    probes_[1] = probe2;
    values_.assign(4 * kEntries + 3, k7700::undef_value());
    return true;
}

void DataProcessorFOrbit::ComputeFromInputs()
{
    // The probes' gaps are the orbit's own: taken when the orders begin a
    // new reading, kept over its averages.
    const float gaps[2] = {header_.dcValues[0], header_.dcValues[1]};
    MergeHeaders();
    header_.dcValues[0] = gaps[0];
    header_.dcValues[1] = gaps[1];
    if (probes_[0]->Header().averagesDone <= 1)
        TakeDcGaps();
    // Without rotation the orders' records hold no values; they are stored
    // as they are.
    header_.averagesDone = probes_[0]->Header().averagesDone;
    double largest = 0.0, sums[2] = {0.0, 0.0};
    for (int p = 0; p < 2; ++p) {
        const DataProcessorOrdaNew& probe = *probes_[p];
        const size_t have = std::min(probe.Amplitudes().size(), size_t(kEntries));
        double* amp = values_.data() + 2 * p * kEntries;
        double* phase = amp + kEntries;
        std::fill(amp, amp + 2 * kEntries, k7700::undef_value());
        for (size_t i = 0; i < have; ++i) {
            amp[i] = probe.Amplitudes()[i];
            phase[i] = probe.Phases()[i];
            if (probe.Orders()[i] > 0.0 && k7700::is_defined(amp[i])) {
                sums[p] += amp[i] * amp[i];
                largest = std::max(largest, amp[i]);
            }
        }
    }
    values_[4 * kEntries] = largest;
    const bool complete = header_.averagesDone == std::max(cell_.averages, 1);
    // The record's two values: √(Σ a²) of each probe's orders.
    values_[4 * kEntries + 1] = std::sqrt(sums[0]);
    values_[4 * kEntries + 2] = std::sqrt(sums[1]);
    StoreValues(values_.data(), int(values_.size()), values_[4 * kEntries + 1], complete);
}

} // namespace SignalAnalysis
