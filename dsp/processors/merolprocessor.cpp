/*
 * Merges the latest readings of several master processors into one packed result record, with six
 * scalar values read back from it. The cell's settings are first turned into settings for each
 * master: an overall velocity, an optional overall acceleration, a spectrum and, from a default
 * speed of 1 upwards, an order analysis. The provider overload of SetDependencyInput requests
 * these masters from the module and hands them to the pointer overload, which must succeed before
 * ComputeFromInputs can run, since that dereferences the velocity and spectrum masters unchecked.
 * The result buffer is kept from one reading to the next and overwritten in place.
 */
#include "dsp/processors/merolprocessor.h"

#include "core/base/freqtables.h"
#include "core/base/paramenumtypes.h"
#include "core/base/speedlimits.h"
#include "core/base/undef.h"
#include "core/io/packed.h"
#include "dsp/bands.h"
#include "dsp/processors/apsprocessor.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/spectrumprocessor.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{
namespace
{

constexpr size_t kNoValueAt = 70;
constexpr uint32_t kStatusLowSpeed = 0x80;

// The value of an overall master's latest reading, 0 when it has none.
double latest_value(const DataProcessorWideband* master)
{
    // Null stands for the optional acceleration master, so callers need no check of their own.
    if (master == nullptr || master->RecordCounter() == 0)
        return 0.0;
    return k7700::value_or_zero(master->Value());
}

} // namespace

MerolMasterCells merol_master_cells(const CellSettings& cell)
{
    // An overall value over `samples` samples of the band up to `fmax`.
    auto overall = [&cell](double fmax, int samples, double lowFrequency) {
        // Starts from a full copy, so whatever is not overridden below, such as the sample rate
        // and the zone settings, carries over from the cell.
        CellSettings master = cell;
        master.dataType = 1;
        master.fmax = fmax;
        master.lowFrequency = lowFrequency;
        master.valueCount = 1;
        master.lines = 0;
        master.lineSpacing = 0.0;
        master.x0 = 0.0;
        master.averages = 1;
        master.specAveraging = 0;
        master.statAveraging = 0;
        master.floatingAverage = false;
        master.speedControlled = false;
        master.interval = 0;
        const int bandRate = k7700::fs_for_fmax(float(fmax));
        // The duration follows from the band's own rate, not the cell's: at a band rate of 2560
        // Hz, 4096 samples would last 1.6 s. A rate of 0 gives a duration of 0 instead of a
        // division by zero.
        master.recordDuration = bandRate > 0 ? double(samples) / bandRate : 0.0;
        return master;
    };
    MerolMasterCells masters;
    masters.velocity = overall(1000.0, 4096, cell.velocityLowFrequency);
    masters.acceleration = overall(25600.0, 65536, cell.accelerationLowFrequency);
    // The copied scale, offset and conversion order belong to the cell's main quantity, so the
    // acceleration master gets its own.
    masters.acceleration.scale = cell.accelerationScale;
    masters.acceleration.offset = 0.0;
    masters.acceleration.conversionOrder = cell.accelerationConversionOrder;
    // The acceleration settings are filled in either way; this flag alone decides whether the
    // master is requested.
    masters.hasAcceleration = cell.accelerationMeasured;
    // Only the overall velocity is classified into vibration zones.
    masters.acceleration.isoZones = false;
    masters.acceleration.isoBorders = {};
    masters.acceleration.machineClass = 0;

    constexpr int kLines = 800;
    constexpr double kFmax = 800.0;
    CellSettings& spectrum = masters.spectrum;
    spectrum = cell;
    spectrum.dataType = 4;
    spectrum.fullSpectrum = false;
    spectrum.zoom = false;
    spectrum.fmax = kFmax;
    spectrum.lowFrequency = cell.velocityLowFrequency;
    // The module runs every processor at the cell's rate: the lines are
    // as many as keep the spacing of 800 lines over 800 Hz.
    const int bandRate = k7700::fs_for_fmax(float(kFmax));
    // With a band rate of 2048 Hz and a cell rate of 8192 Hz, for example, this gives 800 * 8192 /
    // 2048 = 3200 lines.
    spectrum.lines = int(std::lround(kLines * cell.sampleRate / bandRate));
    spectrum.valueCount = spectrum.lines + 1;
    const int frame = k7700::fft_size_for_lines(spectrum.lines);
    // Spacing and duration both come from the frame length at the cell's rate, so they are
    // reciprocal: 8192 samples at 8192 Hz give 1 Hz and 1 s. Without a sample rate both are 0.
    spectrum.lineSpacing = cell.sampleRate > 0.0 ? cell.sampleRate / frame : 0.0;
    spectrum.x0 = 0.0;
    spectrum.averages = 1;
    spectrum.specAveraging = 0;
    spectrum.statAveraging = 0;
    spectrum.floatingAverage = false;
    spectrum.overlap = 0;
    spectrum.window = k7700::SPEC_WIN_HANNING; // a new spectrum cell's window
    spectrum.recordDuration = cell.sampleRate > 0.0 ? frame / cell.sampleRate : 0.0;
    spectrum.isoZones = false;
    spectrum.isoBorders = {};
    spectrum.machineClass = 0;

    // The first order at the running speed: its own pulses from that speed.
    masters.hasOrders = cell.defaultSpeed >= 1.0;
    if (masters.hasOrders) {
        CellSettings& orders = masters.orders;
        orders = cell;
        orders.dataType = 10;
        orders.order = 1.0;
        orders.userSpeed = cell.defaultSpeed;
        // A low cell rate caps the range: 1024 Hz allows only 400 Hz, while from 2048 Hz upwards
        // the full 800 Hz applies.
        orders.fmax = std::min(kFmax, cell.sampleRate / 2.56);
        orders.lowFrequency = cell.velocityLowFrequency;
        orders.revolutions = 8;
        orders.averages = 1;
        orders.readings = 0;
        orders.measurementCount = 1;
        orders.valueCount = 0;
        orders.specAveraging = 0;
        orders.statAveraging = 0;
        orders.floatingAverage = false;
        orders.isoZones = false;
        orders.isoBorders = {};
        orders.machineClass = 0;
    }
    return masters;
}

DataProcessorMerol::DataProcessorMerol(const CellSettings& cell) : DataProcessorDependent(cell)
{
    // Stored once here because ComputeFromInputs does not clear the buffer between readings.
    k7700::packed::store(result_.data() + kNoValueAt, k7700::undef_value());
}

bool DataProcessorMerol::SetDependencyInput(DataProcessorWideband* first, DataProcessorWideband* second,
                                            DataProcessorSpec* spectrum, DataProcessorApsNew* orders)
{
    // Checked before anything is assigned, so a refused call leaves the earlier inputs untouched.
    // The masters are held as plain pointers and must outlive their use here.
    if (first == nullptr || spectrum == nullptr)
        return false;
    first_ = first;
    second_ = second;
    spectrum_ = spectrum;
    orders_ = orders;
    AddInput(first);
    if (second != nullptr)
        AddInput(second);
    AddInput(spectrum);
    if (orders != nullptr)
        AddInput(orders);
    return true;
}

bool DataProcessorMerol::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    const MerolMasterCells cells = merol_master_cells(cell_);
    auto* first = ProcessorFor<DataProcessorWideband>(module, cells.velocity, errors);
    // The acceleration value is optional: without it the bearing value is 0.
    // The other masters start their readings together with the first, so
    // that one result combines readings of the same time.
    auto* second = cells.hasAcceleration
                       ? ProcessorFor<DataProcessorWideband>(module, cells.acceleration, first, errors)
                       : nullptr;
    auto* spectrum = ProcessorFor<DataProcessorSpec>(module, cells.spectrum, first, errors);
    auto* orders =
        cells.hasOrders ? ProcessorFor<DataProcessorApsNew>(module, cells.orders, first, errors) : nullptr;
    // A null velocity or spectrum master makes this return false, whereas a null acceleration or
    // order master is accepted like one that was not configured.
    return SetDependencyInput(first, second, spectrum, orders);
}

void DataProcessorMerol::ComputeFromInputs()
{
    done_ = true;
    // Speed and status come from the spectrum's reading. The copy replaces the whole header, so it
    // has to precede the zone and status changes below.
    header_ = spectrum_->Header();
    header_.averagesDone = 1;

    const double machine = latest_value(first_);
    // The record carries the vibration zone of the overall velocity (none
    // before its first reading).
    header_.iso = true;
    if (first_->RecordCounter() > 0) {
        const ReadingHeader& velocity = first_->Header();
        header_.isoZone = velocity.isoZone;
        header_.isoBorder = velocity.isoBorder;
        header_.machineClass = velocity.machineClass;
    } else {
        header_.isoZone = 0;
    }
    k7700::packed::store(result_.data() + k7700::MerolField::kMachineValue, machine);

    // These zeros stand when there is no spectrum reading or the speed is too low, so no
    // amplitudes of an earlier reading linger in the record.
    double total = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0;
    if (spectrum_->RecordCounter() > 0) {
        // The speed is in revolutions per second, so the limit equals 60 per minute. Below it the
        // harmonics are not evaluated and the reading is marked instead.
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
    // Converts to revolutions per minute: 25 per second becomes 1500.
    k7700::set_speed_limits(result_.data(), header_.speed * 60.0, cell_.machineLimitMultiplier,
                            cell_.bearingLimitMultiplier);

    // Reads from the record, so it must come after all the stores above.
    const std::array<std::complex<double>, 6> scalars = ScalarValues();
    PublishReading(true, [&](ProcessorOutput& out) {
        out.SetResultRecord(result_.data(), kResultSize);
        out.SetScalarValues(scalars.data(), int(scalars.size()));
    });
    Restart();
}

std::array<std::complex<double>, 6> DataProcessorMerol::ScalarValues() const
{
    using k7700::MerolField;
    // This order defines the scalar indices, with the bearing value first. Each field is loaded as
    // a double, so its type has to match what ComputeFromInputs stores.
    static constexpr size_t kOffsets[6] = {MerolField::kBearingValue,   MerolField::kMachineValue,
                                           MerolField::kUnbalanceValue, MerolField::kMisalignValue,
                                           MerolField::kLoosenessValue, MerolField::kOtherValue};
    std::array<std::complex<double>, 6> scalars{};
    for (size_t k = 0; k < 6; ++k)
        scalars[k] = {k7700::packed::load<double>(result_.data() + kOffsets[k]), 0.0};
    return scalars;
}

} // namespace SignalAnalysis
