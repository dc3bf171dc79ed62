/*
 * Derives a bearing value from a spectrum and a median-smoothed copy of it. Both dependents get
 * their spectrum settings from vfd_bearing_spectrum_cell; the first smooths the amplitudes, and
 * the second takes the root of the energy of both versions and averages the smaller one. The
 * second reads the lines the first has stored, so the smoothing has to be computed before the
 * value for the same spectrum.
 */
#include "dsp/processors/vfdbearingprocessors.h"

#include "core/base/undef.h"
#include "dsp/bands.h"
#include "dsp/processors/spectrumprocessor.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

// Three readings of four averages ask for 12 spectra, and counts below 1 are treated as 1. The
// product is formed from the untouched cell, because the copy's own averages are set to 1.
CellSettings vfd_bearing_spectrum_cell(const CellSettings& cell)
{
    CellSettings spectrum = cell;
    spectrum.dataType = 4;
    spectrum.fullSpectrum = false;
    spectrum.zoom = false;
    // One spectrum per average of the bearing value.
    spectrum.readings = std::max(cell.readings, 1) * std::max(cell.averages, 1);
    spectrum.averages = 1;
    // Single frames need no trigger, whatever averaging kind the bearing
    // cell's record reads as (a record without spectrum averaging reads as
    // time-synchronous).
    spectrum.specAveraging = 0;
    return spectrum;
}

// --------------------------------------------------------- smoothed spectrum

bool DataProcessorVfdBearingSpec::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    // When no spectrum processor can be had, the null pointer makes the other overload return
    // false.
    return SetDependencyInput(
        ProcessorFor<DataProcessorSpec>(module, vfd_bearing_spectrum_cell(cell_), errors));
}

bool DataProcessorVfdBearingSpec::SetDependencyInput(DataProcessorSpec* master)
{
    if (master == nullptr)
        return false;
    // The spacing is a divisor below, so zero, negative, infinite and undefined spacings are
    // refused before any member changes.
    const double spacing = master->Cell().lineSpacing;
    if (!(spacing > 0.0) || !std::isfinite(spacing))
        return false;
    // A mask wider than twice the spectrum medians the same lines as one
    // just that wide.
    const double half = std::round(cell_.bearingMedianHalfSize / spacing);
    const int lines = std::max(master->Cell().lines, 0);
    // A half size of 10 at a spacing of 0.5 gives 20 lines to each side. A half size of 1000 would
    // give 2000 and is cut to 800 for a spectrum of 800 lines. The limit is applied while the
    // number is still a double, so a huge quotient never reaches the conversion to int.
    halfWidth_ = half > 0.0 ? int(std::min(half, double(lines))) : 0;
    median_ = std::make_unique<k7700::MedianFilter>(uint32_t(halfWidth_));
    master_ = master;
    AddInput(master);
    return true;
}

void DataProcessorVfdBearingSpec::StoreResult(ProcessorOutput& out)
{
    // The overall is formed from the smoothed lines, so it can differ from that of the master
    // spectrum.
    const std::complex<double> scalar(
        spectrum_overall(smoothed_.data(), int(smoothed_.size()),
                         window_energy_factor(window_type_from_code(cell_.window))),
        0.0);
    out.SetScalarValues(&scalar, 1);
}

bool DataProcessorVfdBearingSpec::Prepare()
{
    // Smoothing leaves each line at its frequency, so the master's axis is valid for the output as
    // it stands.
    if (output_ && master_)
        output_->SetAbscissa(master_->Cell().lines, master_->Cell().lineSpacing, master_->Cell().x0);
    return DataProcessorDependent::Prepare();
}

void DataProcessorVfdBearingSpec::ComputeFromInputs()
{
    header_ = master_->Header();
    const bool complete = header_.averagesDone >= std::max(master_->Cell().averages, 1);
    const int lines = master_->Lines();
    // Without a finished average there is nothing to smooth: smoothed_ keeps its earlier lines and
    // the store below sets no spectrum. Otherwise only the amplitudes are filtered; the phases are
    // passed on as the master has them.
    if (header_.averagesDone != 0 && lines > 0) {
        smoothed_.resize(size_t(lines));
        median_->Apply(master_->Amplitude(), smoothed_.data(), size_t(lines));
    }
    StoreLocked(complete, false, [&](ProcessorOutput& out) {
        if (header_.averagesDone != 0 && lines > 0)
            out.SetSpectrum(smoothed_.data(), master_->PhaseLines(), lines);
    });
    if (complete)
        Restart();
}

// ------------------------------------------------------------- bearing value

bool DataProcessorVfdBearing::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    // Only the type differs from this cell, and vfd_bearing_spectrum_cell replaces the type, so
    // both processors arrive at the same spectrum settings.
    CellSettings smoothed = cell_;
    smoothed.dataType = 54;
    DataProcessorSpec* spectrum =
        ProcessorFor<DataProcessorSpec>(module, vfd_bearing_spectrum_cell(cell_), errors);
    return SetDependencyInput(spectrum, ProcessorFor<DataProcessorVfdBearingSpec>(module, smoothed, errors));
}

bool DataProcessorVfdBearing::SetDependencyInput(DataProcessorSpec* spectrum,
                                                 DataProcessorVfdBearingSpec* smoothed)
{
    if (spectrum == nullptr || smoothed == nullptr)
        return false;
    spectrum_ = spectrum;
    smoothed_ = smoothed;
    AddInput(spectrum);
    AddInput(smoothed);
    averager_ =
        CreateAvgStat(uint32_t(std::max(cell_.averages, 1)), cell_.statAveraging, 0, cell_.floatingAverage);
    return true;
}

void DataProcessorVfdBearing::Restart()
{
    if (averager_)
        averager_->Restart();
}

void DataProcessorVfdBearing::ComputeFromInputs()
{
    header_ = spectrum_->Header();
    // Kept aside because header_.averagesDone is overwritten below with the count of averaged
    // bearing values, while the end test still needs the spectrum's own count.
    const int averages = header_.averagesDone;
    if (averages != 0) {
        // The whole spectrum is the band; the smoothed one has the same lines.
        const int lines = std::min(spectrum_->Lines(), int(smoothed_->Smoothed().size()));
        const double factor = spectrum_->EnergyFactor();
        // Both roots use the same lines and the same window factor, so they can be compared.
        // Energies of 9 and 4 with a factor of 1 give 3 and 2, and the reading is 2. A narrow peak
        // raises the first root, but the median removes it from the second.
        const double raw = std::sqrt(energy(spectrum_->Amplitude(), lines) / factor);
        const double floor = std::sqrt(energy(smoothed_->Smoothed().data(), lines) / factor);
        // A spectrum line that is not a number leaves no value for this
        // reading and is kept out of the average.
        if (std::isnan(raw) || std::isnan(floor)) {
            // Such a reading does not reach the averager, so the average needs a further spectrum
            // to complete.
            value_ = k7700::undef_value();
        } else {
            value_ = std::min(raw, floor);
            averager_->AddReading(value_);
        }
    }
    header_.averagesDone = int32_t(averager_->count);
    // A spectrum without averages ends the reading at once with the value_ held so far. The
    // restart below then empties the averager, so no value carries over into the next reading.
    const bool done = averages == 0 || averager_->IsComplete();
    StoreLocked(done, false, [&](ProcessorOutput& out) { out.SetValue(value_, value_); });
    if (done)
        Restart();
}

} // namespace SignalAnalysis
