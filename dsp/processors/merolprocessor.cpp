#include "dsp/processors/merolprocessor.h"

#include "core/base/speedlimits.h"
#include "core/base/undef.h"
#include "core/io/packed.h"
#include "dsp/bands.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/spectrumprocessor.h"

namespace SignalAnalysis
{
namespace
{

constexpr size_t kNoValueAt = 70;
constexpr uint32_t kStatusLowSpeed = 0x80;

// The value of an overall master's latest reading, 0 when it has none.
double latest_value(const DataProcessorWideband* master)
{
    if (master == nullptr || master->RecordCounter() == 0)
        return 0.0;
    return k7700::value_or_zero(master->Value());
}

} // namespace

DataProcessorMerol::DataProcessorMerol(const CellSettings& cell) : DataProcessorDependent(cell)
{
    k7700::packed::store(result_.data() + kNoValueAt, k7700::undef_value());
}

bool DataProcessorMerol::SetDependencyInput(DataProcessorWideband* first, DataProcessorWideband* second,
                                            DataProcessorSpec* spectrum)
{
    if (first == nullptr || spectrum == nullptr)
        return false;
    first_ = first;
    second_ = second;
    spectrum_ = spectrum;
    AddInput(first);
    if (second != nullptr)
        AddInput(second);
    AddInput(spectrum);
    return true;
}

void DataProcessorMerol::ComputeFromInputs()
{
    done_ = true;
    header_ = spectrum_->Header();
    header_.averagesDone = 1;

    const double machine = latest_value(first_);
    k7700::packed::store(result_.data() + k7700::MerolField::kMachineValue, machine);

    double total = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0;
    if (spectrum_->RecordCounter() > 0) {
        if (header_.speed >= 1.0) {
            const CellSettings& scale = spectrum_->Cell();
            const SpectrumBands bands(spectrum_->Amplitude(), spectrum_->Lines(), spectrum_->EnergyFactor(),
                                      scale.x0, scale.lineSpacing);
            bands.HarmonicBreakdown(header_.speed, total, e1, e2, e3);
        } else {
            header_.status |= kStatusLowSpeed;
        }
    }
    // The fault amplitudes, each at most the overall velocity.
    k7700::store_components(e1, e2, e3, total, result_.data());

    k7700::packed::store(result_.data() + k7700::MerolField::kBearingValue, latest_value(second_));
    k7700::set_speed_limits(result_.data(), header_.speed * 60.0, cell_.machineLimitMultiplier,
                            cell_.bearingLimitMultiplier);

    PublishReading(true, [&](ProcessorOutput& out) { out.SetResultRecord(result_.data(), kResultSize); });
    Restart();
}

} // namespace SignalAnalysis
