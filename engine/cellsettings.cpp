#include "engine/cellsettings.h"

#include "core/base/instrumentlimits.h"
#include "core/base/sensor.h"
#include "core/base/unitconv.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "model/celltype/windowops.h"
#include "text/checkmessages.h"
#include "text/datatypetexts.h"
#include "text/fixedformat.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

SignalAnalysis::CellSettings cell_settings_of(const k7700::DataCellTypeParam& type)
{
    SignalAnalysis::CellSettings cell;
    // What follows the type goes by the effective type: a density or
    // min/max cell runs its inner measurement with these settings.
    const int32_t effective = type.GetEffectiveType();
    cell.dataType = static_cast<int>(type.dataType);
    cell.innerType = static_cast<int>(type.innerType);
    cell.fullSpectrum = type.IsFullSpectrum();
    cell.zoom = type.IsZoomed();
    cell.sampleRate = static_cast<double>(type.GetSampleRate());
    int32_t lowestRate = 0;
    int32_t unusedRate = 0;
    type.GetSampleRates(lowestRate, unusedRate);
    cell.minSampleRate = std::min(lowestRate, static_cast<int32_t>(cell.sampleRate));
    // A density record holds one histogram; its processor runs the inner
    // measurement, whose records hold the inner type's values.
    k7700::DataCellTypeParam measured = type;
    if (type.dataType == k7700::DT_DENSITY)
        measured.dataType = type.innerType;
    cell.valueCount = static_cast<int>(measured.GetValueCount());
    // An Smax value is the largest distance within a block of the record's
    // samples: the processor collects blocks of that many.
    uint32_t blockSamples = 0;
    if ((effective == k7700::DT_SMAX || effective == k7700::DT_COMPLEX_SMAX) && type.GetSamples(blockSamples))
        cell.valueCount = static_cast<int>(blockSamples);
    uint32_t lines = 0;
    if (type.GetLines(lines))
        cell.lines = static_cast<int>(lines);
    cell.lineSpacing = type.GetDeltaX();
    cell.x0 = type.GetSpectrumStart();
    uint32_t averages = 1;
    if (type.GetAvgnum(averages))
        cell.averages = averages > 0 ? static_cast<int>(averages) : 1;
    cell.specAveraging = type.GetSpecAvgTypeValue();
    k7700::StatAveragingTypes stat{};
    if (type.GetStatAvgType(stat))
        cell.statAveraging = static_cast<int>(stat);
    // No window: rectangular.
    SignalAnalysis::set_window(cell, k7700::cell_window_of(type));
    // The second channel's window of a full spectrum or a frequency response.
    if (type.GetWindow2() != nullptr)
        SignalAnalysis::set_window(cell, k7700::cell_window_of(type, true), true);
    uint8_t overlap = 0;
    if (type.GetOverlap(overlap))
        cell.overlap = overlap;
    k7700::DetectTypes detect{};
    if (type.GetDetectType(detect))
        cell.detectType = static_cast<int>(detect);
    // A trigger-controlled overall value, time signal, orbit or Smax is
    // taken over whole shaft revolutions, tacho mark to tacho mark; its
    // samples field counts those revolutions.
    cell.speedControlled = type.GetTriggerControlValue();
    uint32_t samples = 0;
    if (type.GetSamples(samples)) {
        if (type.dataType == k7700::DT_TIME)
            cell.timeRecordLength = static_cast<int>(samples);
        // An overall value is taken over the reading's samples (a
        // speed-controlled reading's block stays the processor's own).
        if (cell.speedControlled)
            cell.revolutions = static_cast<int>(std::min<uint32_t>(samples, std::numeric_limits<int>::max()));
        else
            cell.interval = static_cast<int>(samples);
    }
    // A demodulated overall value of the envelope's AC part removes its
    // mean; of its DC part it is the mean.
    k7700::Component component{};
    if (effective == k7700::DT_DEMOD_WIDEBAND && type.GetComponent(component))
        cell.dcMode = std::clamp(static_cast<int>(component), 0, 2);
    cell.recordDuration = type.GetRecordDuration();
    cell.timeLimit = type.GetDurationTicks();
    cell.lowFrequency = static_cast<double>(type.GetFminValue());
    cell.fmax = static_cast<double>(type.GetFmaxValue());
    cell.zoomCentre = type.GetZoomCenter();
    if (SignalAnalysis::is_zoom_spectrum(cell)) {
        // The band is mixed down from the rate that covers its end; the
        // processor reads the pairs at the zoom rate.
        int32_t zoomRate = 0, unused = 0;
        type.GetProcessingRates(zoomRate, unused);
        cell.zoomSourceRate = cell.sampleRate;
        cell.sampleRate = static_cast<double>(zoomRate);
    }
    float zoktRate = 0.0f;
    if (type.GetZoktFs(zoktRate))
        cell.zoktRate = static_cast<double>(zoktRate);
    float envelopeRange = 0.0f;
    if (type.GetEnvRange(envelopeRange))
        cell.envelopeRange = static_cast<double>(envelopeRange);
    if (effective == k7700::DT_OCTAVE_SPECTRUM || effective == k7700::DT_SOUND_LEVEL ||
        effective == k7700::DT_EQ_SOUND_LEVEL) {
        k7700::OctResolutions resolution{};
        if (type.GetOctResolution(resolution))
            cell.octaveBands = k7700::octave_bands_per_octave(static_cast<int32_t>(resolution));
        // The octave spectrum's range picks the bank; the levels always run
        // over the eleven octaves at 65536 Hz.
        k7700::OctRanges range{};
        if (effective == k7700::DT_OCTAVE_SPECTRUM && type.GetOctRange(range))
            cell.octaveRange = static_cast<int>(range);
        cell.octaves = type.GetOctaveBandCount();
        cell.octaveRate = k7700::octave_range_sample_rate(cell.octaveRange);
        k7700::OctWeightings weighting{};
        if (type.GetOctWeighting(weighting))
            cell.weighting = static_cast<int>(weighting);
        cell.averagingLength = type.GetAveragingLength();
    }
    k7700::FrespResult result{};
    if (type.GetFrespResult(result))
        cell.frespResult = static_cast<int>(result);
    float multiplier = 0.0f;
    if (type.GetVelLimitsMultiplier(multiplier))
        cell.machineLimitMultiplier = static_cast<double>(multiplier);
    if (type.GetAccLimitsMultiplier(multiplier))
        cell.bearingLimitMultiplier = static_cast<double>(multiplier);
    float cutOff = 0.0f;
    if (type.GetVelFmin(cutOff))
        cell.velocityLowFrequency = static_cast<double>(cutOff);
    if (type.GetAccFmin(cutOff))
        cell.accelerationLowFrequency = static_cast<double>(cutOff);
    bool threePhases = true;
    if (type.GetMcsaThreeChannels(threePhases))
        cell.threePhases = threePhases;
    // The moving median of VFD bearing spectra and the stability a phase
    // average needs before it shows a phase are instrument settings for
    // every cell.
    cell.bearingMedianHalfSize = GlobalSettings().bearMedianMaskHalfSize;
    cell.phaseStability = GlobalSettings().phaseStabilityCoef;
    cell.minSensorAngleSine = GlobalSettings().minimalSensorAnglesDifference;
    cell.floatingAverage = GlobalSettings().floatingAvg;
    cell.minimalCoherence = GlobalSettings().minimalCoherence;
    // The standard filtering order measures the velocity of 10 Hz to
    // 1000 Hz through the "iso" filters.
    if (effective == k7700::DT_WIDEBAND && GlobalSettings().isoFilteringOrder == 0) {
        const k7700::Unit* unit = type.GetUnit();
        cell.isoFiltering = cell.lowFrequency == 10.0 && cell.fmax == 1000.0 && unit != nullptr &&
                            unit->GetQuantityClass() == k7700::QUANTITY_VELOCITY;
    }
    uint32_t duration = 0;
    if (type.dataType == k7700::DT_DENSITY && type.GetDuration(duration))
        cell.densitySeconds = duration;
    const std::vector<uint8_t> channels = type.GetAcChannels();
    if (channels.size() > 1)
        cell.channel2 = channels[1];
    const bool orderCell = effective == k7700::DT_ORDERS || effective == k7700::DT_APS ||
                           effective == k7700::DT_PHASE_SHIFT || effective == k7700::DT_FILTERED_ORBIT ||
                           effective == k7700::DT_ORDER_SPECTRUM || effective == k7700::DT_ORDER_TIME ||
                           effective == k7700::DT_ORDER_ANALYZER;
    if (orderCell) {
        // Order cells: the order analysis covers the range's standard fmax
        // with blocks of `revolutions` shaft turns.
        if (const float* fmax = type.GetOrderFmax())
            cell.fmax = static_cast<double>(*fmax);
        cell.revolutions = std::max(type.GetOrderResolution(), 1);
        double frequency = 0.0;
        if (type.GetFrequency(frequency) && std::isfinite(frequency) && frequency > 0.0)
            cell.userSpeed = frequency;
        if (const float* value = type.GetOrder(); value != nullptr && std::isfinite(*value) && *value > 0.0f)
            cell.order = static_cast<double>(*value);
        k7700::OrdersParam orders;
        if (type.GetOrders(orders)) {
            cell.halfOrder = orders.halfOrder != 0;
            cell.ordersCount = orders.count;
        }
    }
    if (effective == k7700::DT_VFD_BEARING) {
        // The record of a VFD bearing cell names only its band: the value
        // is found in the fine spectrum of that band that the VFD bearing
        // spectrum is built on (25600 lines of a 65536 S/s frame, single
        // spectra).
        k7700::DataCellTypeParam record = k7700::DataCellTypeParam::Default();
        record.SetType(k7700::DT_SPEC, 0, true);
        record.params.spec = k7700::MakeVfdSpectrum(type.params.vfdBearing);
        const SignalAnalysis::CellSettings lines = cell_settings_of(record);
        cell.sampleRate = lines.sampleRate;
        cell.valueCount = lines.valueCount;
        cell.lines = lines.lines;
        cell.lineSpacing = lines.lineSpacing;
        cell.x0 = lines.x0;
        cell.window = lines.window;
        cell.overlap = lines.overlap;
        cell.recordDuration = lines.recordDuration;
        cell.lowFrequency = lines.lowFrequency;
        cell.fmax = lines.fmax;
        // Its averages are of the bearing values, single spectra each.
        cell.specAveraging = 0;
    }
    return cell;
}

float modul_value(const ModulSettings& modul)
{
    double value = 0.0;
    try {
        value = modul.pointSettings.diameter.ConvertTo(k7700::units::None).GetValue();
    } catch (const std::exception&) {
        return 0.0f;
    }
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max())
               ? static_cast<float>(value)
               : 0.0f;
}

void apply_modul_trigger(SignalAnalysis::CellSettings& cell, const ModulSettings& modul)
{
    switch (modul.trigger.source) {
    case k7700::TRIGGER_EXTERNAL:
        cell.triggerType = 1;
        break;
    case k7700::TRIGGER_TACHO:
        cell.triggerType = 2;
        break;
    case k7700::TRIGGER_AMPLITUDE:
        cell.triggerType = 3;
        break;
    case k7700::TRIGGER_MANUAL:
        cell.triggerType = 4;
        break;
    case k7700::TRIGGER_MANUAL_SEQUENTIAL:
        cell.triggerType = 5;
        break;
    default:
        cell.triggerType = 0;
        break;
    }
    cell.freeRunning = cell.triggerType == 0;
    cell.background = cell.triggerType == 3 && modul.background;
    // The frame's place around the trigger: positive keeps that percentage
    // of the frame before the trigger, negative delays the frame.
    cell.triggerPosition = std::clamp<int>(modul.trigger.pretrigger, -100, 100);
    // The start modes above 2 (retriggered by time, speed or key) ask every
    // frame to wait for a trigger of its own. So does a transient or
    // exponential window on a trigger, whatever the start mode: it is
    // placed from the trigger point, and a frame running on after the first
    // would put it on whatever the signal holds then (an impact test, which
    // starts in mode 0, averages one frame per hit).
    const bool timeGate =
        cell.window == k7700::SPEC_WIN_TRANSIENT || cell.window == k7700::SPEC_WIN_EXPONENTIAL;
    cell.triggerPerFrame = modul.startMode > 2 || (!cell.freeRunning && timeGate);
}

namespace
{

// Sensor unit into the cell's unit: factor, offset and order. A sensor in
// its own unit that does not convert is taken as a plain number times its
// sensitivity.
bool sensor_conversion(const k7700::Sensor& sensor, const k7700::Unit& target, double& factor, double& offset,
                       int& order)
{
    const k7700::Unit unit = sensor.GetUnit();
    if (k7700::unit_conversion_ex(&unit, &target, factor, offset, order))
        return true;
    if (!sensor.UsesOwnUnit())
        return false;
    if (!k7700::unit_conversion_ex(&k7700::units::None, &target, factor, offset, order))
        return false;
    factor *= static_cast<double>(sensor.GetSensitivity());
    return true;
}

// The two probes of a full order spectrum whose units convert into the
// cell's with different orders: each probe is converted into the unit of the
// probe with the lower order (its master integrates by the difference), and
// the lines are converted from that unit into the cell's. The factor of that
// last conversion joins both probes' scales.
bool convert_probes_to_lower(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                             const k7700::Unit& unit, const std::vector<const k7700::Sensor*>& sensors,
                             const std::vector<int>& orders, const std::vector<uint8_t>& channels,
                             std::vector<CString>& errors)
{
    const size_t lower = orders[1] < orders[0] ? 1 : 0;
    const k7700::Unit common = sensors[lower]->GetUnit();
    const int effective = type.GetEffectiveType();
    double scales[2] = {1.0, 1.0};
    for (size_t i = 0; i < 2; ++i) {
        double offset = 0.0;
        int order = 0;
        if (!sensor_conversion(*sensors[i], common, scales[i], offset, order) || order < 0) {
            errors.push_back(UnrelatedUnitsText(static_cast<k7700::DataType>(effective), unit,
                                                sensors[i]->GetUnit(), channels[i]));
            return false;
        }
        cell.probeIntegration[i] = order;
    }
    double factor = 1.0;
    double offset = 0.0;
    int order = 0;
    if (!k7700::unit_conversion_ex(&common, &unit, factor, offset, order)) {
        errors.push_back(UnrelatedUnitsText(static_cast<k7700::DataType>(effective), unit,
                                            sensors[lower]->GetUnit(), channels[lower]));
        return false;
    }
    cell.scale = scales[0] * factor;
    cell.scale2 = scales[1] * factor;
    cell.offset = 0.0;
    cell.conversionOrder = order;
    return true;
}

// An integration (order above 0) needs a lowest frequency the instrument
// integrates from; without one (null) nothing is checked.
bool integrates_from(int order, const float* fmin, std::vector<CString>& errors)
{
    if (order <= 0 || fmin == nullptr)
        return true;
    const k7700::InstrumentLimits& limits = k7700::instrument_limits();
    const float lowest = order == 1 ? limits.minIntegrationFmin : limits.minDoubleIntegrationFmin;
    if (*fmin >= lowest)
        return true;
    CString text;
    text.Format(lang::Messages::UnrelatedUnitsIntegration().c_str(),
                static_cast<const wchar_t*>(FminValueText(fmin, true)));
    errors.push_back(text);
    return false;
}

// A Merol cell has no unit of its own: its result holds the overall
// velocity and the fault amplitudes of its velocity spectrum in mm/s and
// the bearing value in g (k7700::DataBufferMerol's value units), which its
// limits are set in. The channel's sensor must give the velocity without
// differentiation, integrated from the velocity's low cut-off; the
// acceleration is measured when the sensor gives it without
// differentiation too.
bool apply_merol_sensor(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                        const ModulSettings& modul, uint32_t acPerModul, std::vector<CString>& errors)
{
    const std::vector<uint8_t> channels = type.GetAcChannels();
    if (channels.empty())
        return true;
    const k7700::Sensor* sensor = modul.GetSensor(channels[0] % std::max<uint32_t>(acPerModul, 1));
    if (sensor == nullptr) {
        errors.push_back(L"Missing sensor");
        return false;
    }
    const k7700::Unit& velocity = k7700::DataBufferMerol::kVelocityUnit;
    double factor = 1.0;
    double offset = 0.0;
    int order = 0;
    if (!sensor_conversion(*sensor, velocity, factor, offset, order) || order < 0) {
        errors.push_back(UnrelatedUnitsText(k7700::DT_MEROL, velocity, sensor->GetUnit(), channels[0]));
        return false;
    }
    if (!integrates_from(order, type.GetVelFmin(), errors))
        return false;
    cell.scale = factor;
    cell.offset = offset;
    cell.conversionOrder = order;
    double accelerationFactor = 1.0;
    double accelerationOffset = 0.0;
    int accelerationOrder = 0;
    cell.accelerationMeasured =
        sensor_conversion(*sensor, k7700::DataBufferMerol::kAccelerationUnit, accelerationFactor,
                          accelerationOffset, accelerationOrder) &&
        accelerationOrder >= 0;
    cell.accelerationScale = cell.accelerationMeasured ? accelerationFactor : 1.0;
    cell.accelerationConversionOrder = cell.accelerationMeasured ? accelerationOrder : 0;
    return true;
}

} // namespace

bool apply_modul_sensors(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                         const ModulSettings& modul, uint32_t acPerModul, std::vector<CString>& errors)
{
    const int effective = type.GetEffectiveType();
    if (modul.IsPulsesPerRotationInvalid()) {
        errors.push_back(DataTypeMessage(lang::Messages::PulsesPerRotationInvalidValue(), effective));
        return false;
    }
    const bool orderCell = effective == k7700::DT_ORDERS || effective == k7700::DT_FILTERED_ORBIT ||
                           effective == k7700::DT_ORDER_SPECTRUM ||
                           ((effective == k7700::DT_APS || effective == k7700::DT_PHASE_SHIFT ||
                             effective == k7700::DT_ORDER_TIME || effective == k7700::DT_ORDER_ANALYZER) &&
                            cell.usesOrders);
    // A module without a tacho record (a played file without its reader)
    // has no multiplier.
    const k7700::SensorTacho* tacho = modul.GetTachoRecord(0);
    if (orderCell && tacho != nullptr && tacho->speedCoef != 1.0) {
        errors.push_back(DataTypeMessage(lang::Messages::SpeedMultiplierError(), effective));
        return false;
    }
    if (effective == k7700::DT_MEROL)
        return apply_merol_sensor(cell, type, modul, acPerModul, errors);
    const k7700::Unit* unit = type.GetUnit();
    if (unit == nullptr || unit->IsNone())
        return true;
    // A speed cell shows its tacho's speed (Hz) in the cell's unit.
    if (effective == k7700::DT_SPEED) {
        double factor = 1.0;
        double offset = 0.0;
        int order = 0;
        if (!k7700::unit_conversion_ex(&k7700::units::Hz, unit, factor, offset, order) || order != 0) {
            errors.push_back(InadmissibleUnitText(static_cast<k7700::DataType>(effective), *unit));
            return false;
        }
        cell.scale = factor;
        cell.offset = offset;
        return true;
    }
    const std::vector<uint8_t> channels = type.GetAcChannels();
    const uint32_t perModul = std::max<uint32_t>(acPerModul, 1);
    // A full order spectrum brings probes that convert with different
    // orders to the unit of the lower one in its order masters.
    const bool fullOrderSpectrum = effective == k7700::DT_ORDER_SPECTRUM && cell.fullSpectrum;
    std::vector<const k7700::Sensor*> sensors;
    std::vector<int> orders;
    for (size_t i = 0; i < channels.size(); ++i) {
        const k7700::Sensor* sensor = modul.GetSensor(channels[i] % perModul);
        if (sensor == nullptr) {
            errors.push_back(L"Missing sensor");
            return false;
        }
        double factor = 1.0;
        double offset = 0.0;
        int order = 0;
        const bool converted = sensor_conversion(*sensor, *unit, factor, offset, order);
        // The other processors integrate both channels of a two-channel
        // cell alike: a second sensor that needs another order cannot be
        // measured with the first.
        const bool sameOrder = i == 0 || order == cell.conversionOrder || fullOrderSpectrum;
        if (!converted || !sameOrder || (order > 0 && !k7700::allows_integration(effective)) ||
            (order < 0 && !k7700::allows_derivation(effective))) {
            errors.push_back(UnrelatedUnitsText(static_cast<k7700::DataType>(effective), *unit,
                                                sensor->GetUnit(), channels[i]));
            return false;
        }
        // Integration needs a lowest frequency the instrument can integrate
        // from (cells without one, zoomed and order cells, integrate their
        // lines). The lowest frequency of an order spectrum is never stored
        // (always 0): it would refuse every integrated order spectrum.
        const float* fmin =
            type.IsZoomed() || effective == k7700::DT_ORDER_SPECTRUM ? nullptr : type.GetFmin();
        if (!integrates_from(order, fmin, errors))
            return false;
        if (i == 0) {
            cell.scale = factor;
            cell.offset = offset;
            cell.conversionOrder = order;
        } else if (i == 1) {
            cell.scale2 = factor;
        }
        sensors.push_back(sensor);
        orders.push_back(order);
    }
    if (fullOrderSpectrum && sensors.size() == 2 && orders[0] != orders[1])
        return convert_probes_to_lower(cell, type, *unit, sensors, orders, channels, errors);
    return true;
}

bool dc_scale_from_sensor_type(const k7700::Unit& target, const k7700::SensorType& type,
                               const InstrumentInputSettings& inputs, double& scale, double& offset)
{
    scale = 1.0;
    offset = 0.0;
    // The inputs in mA read the current through their resistor (mV ÷ Ω).
    const double resistor =
        inputs.dcInputInMilliampere && inputs.dcInputResistor > 0.0 ? inputs.dcInputResistor : 1.0;
    double factor = 1.0;
    double shift = 0.0;
    int order = 0;
    if (k7700::unit_conversion_ex(&type.unit, &target, factor, shift, order) && order == 0) {
        const double sensitivity = static_cast<double>(type.sensitivity);
        if (sensitivity == 0.0 || !std::isfinite(sensitivity))
            return false;
        scale = factor / sensitivity;
        offset = shift - scale * static_cast<double>(type.offset);
        if (inputs.dcInputInMilliampere)
            scale /= resistor;
        return true;
    }
    order = 0;
    if (k7700::unit_conversion_ex(&k7700::units::None, &target, factor, shift, order) && order == 0) {
        scale = factor;
        offset = shift;
        return true;
    }
    if (!inputs.dcInputInMilliampere)
        return false;
    constexpr int32_t kMilli = 5;
    const k7700::Unit milliampere(k7700::UNIT_AMPERE, kMilli);
    order = 0;
    if (!k7700::unit_conversion_ex(&milliampere, &target, factor, shift, order) || order != 0)
        return false;
    scale = factor / resistor;
    offset = shift;
    return true;
}

bool apply_modul_dc_sensors(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                            const ModulSettings& modul, uint32_t dcPerModul,
                            const InstrumentInputSettings& inputs, std::vector<CString>& errors)
{
    const k7700::Unit* unit = type.GetUnit();
    if (unit == nullptr || unit->IsNone())
        return true;
    const int effective = type.GetEffectiveType();
    const std::vector<uint8_t> channels = type.GetDcChannels();
    const uint32_t perModul = std::max<uint32_t>(dcPerModul, 1);
    // Cells that measure AC channels keep their AC scaling.
    const bool measuredByDc = type.GetAcChannels().empty();
    for (size_t i = 0; i < channels.size(); ++i) {
        const k7700::SensorType* record = modul.GetSensorType(channels[i] % perModul);
        double scale = 1.0;
        double offset = 0.0;
        if (record == nullptr || !dc_scale_from_sensor_type(*unit, *record, inputs, scale, offset)) {
            constexpr int32_t kMilli = 5;
            const k7700::Unit input(inputs.dcInputInMilliampere ? k7700::UNIT_AMPERE : k7700::UNIT_VOLT,
                                    kMilli);
            errors.push_back(UnrelatedUnitsText(static_cast<k7700::DataType>(effective), *unit,
                                                record != nullptr ? record->unit : input, channels[i]));
            return false;
        }
        if (!measuredByDc)
            continue;
        if (i == 0) {
            cell.scale = scale;
            cell.offset = offset;
        } else if (i == 1) {
            cell.scale2 = scale;
            cell.offset2 = offset;
        }
    }
    return true;
}

bool apply_sensor_angles(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                         const ModulSettings& modul, uint32_t acPerModul, uint32_t dcPerModul,
                         std::vector<CString>& errors)
{
    const int effective = type.GetEffectiveType();
    const bool twoProbes =
        effective == k7700::DT_ORBIT || effective == k7700::DT_CENTER_LINE || effective == k7700::DT_SMAX ||
        effective == k7700::DT_FILTERED_ORBIT || effective == k7700::DT_COMPLEX_SMAX ||
        ((effective == k7700::DT_SPEC || effective == k7700::DT_ORDER_SPECTRUM) && cell.fullSpectrum);
    if (!twoProbes)
        return true;
    constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
    double angles[2] = {kUndefined, kUndefined};
    bool missing = false;
    const std::vector<uint8_t> ac = type.GetAcChannels();
    if (ac.size() == 2) {
        const uint32_t perModul = std::max<uint32_t>(acPerModul, 1);
        for (size_t i = 0; i < 2; ++i) {
            const k7700::Sensor* sensor = modul.GetSensor(ac[i] % perModul);
            missing = missing || sensor == nullptr;
            angles[i] = sensor != nullptr ? static_cast<double>(sensor->GetAngle()) : kUndefined;
        }
    }
    const std::vector<uint8_t> dc = type.GetDcChannels();
    if (dc.size() == 2) {
        const uint32_t perModul = std::max<uint32_t>(dcPerModul, 1);
        missing = false;
        for (size_t i = 0; i < 2; ++i) {
            const k7700::SensorType* record = modul.GetSensorType(dc[i] % perModul);
            missing = missing || record == nullptr;
            angles[i] = record != nullptr ? static_cast<double>(record->GetAngle()) : kUndefined;
        }
    }
    if (missing) {
        errors.push_back(L"Missing sensors");
        return false;
    }
    for (double& angle : angles)
        if (!k7700::is_valid_angle(angle))
            angle = kUndefined;
    cell.angleA = angles[0];
    cell.angleB = angles[1];
    return true;
}

void apply_dc_gaps(SignalAnalysis::CellSettings& cell, const k7700::DataCellTypeParam& type,
                   const ModulSettings& modul, uint32_t acPerModul, const InstrumentInputSettings& inputs,
                   std::vector<CString>& warnings)
{
    cell.dcGaps[0] = cell.dcGaps[1] = SignalAnalysis::CellSettings::DcGap{};
    const int effective = type.GetEffectiveType();
    if (effective != k7700::DT_TIME && effective != k7700::DT_ORBIT && effective != k7700::DT_FILTERED_ORBIT)
        return;
    const auto gapUnit = [](const k7700::Unit& unit) {
        const int32_t q = unit.GetQuantityClass();
        return q == k7700::QUANTITY_DISPLACEMENT || q == k7700::QUANTITY_VOLTAGE;
    };
    const k7700::Unit* unit = type.GetUnit();
    if (unit == nullptr || !gapUnit(*unit))
        return;
    const std::vector<uint8_t> ac = type.GetAcChannels();
    const uint32_t perModul = std::max<uint32_t>(acPerModul, 1);
    SignalAnalysis::CellSettings::DcGap gaps[2];
    for (size_t i = 0; i < std::min<size_t>(ac.size(), 2); ++i) {
        const k7700::Sensor* sensor = modul.GetSensor(ac[i] % perModul);
        if (sensor == nullptr || !gapUnit(sensor->GetUnit()) || sensor->option > 3)
            continue;
        const k7700::SensorType* record = modul.GetSensorType(sensor->option);
        double scale = 1.0, offset = 0.0;
        const bool fits = record != nullptr && record->unit == sensor->GetUnit() &&
                          (inputs.dcInputInMilliampere || record->sensitivity == sensor->GetSensitivity()) &&
                          record->GetAngle() == sensor->GetAngle() &&
                          dc_scale_from_sensor_type(*unit, *record, inputs, scale, offset);
        if (!fits) {
            warnings.push_back(CString(lang::Messages::GapChannelWarning().c_str()));
            return;
        }
        gaps[i] = {int(sensor->option), scale, offset};
    }
    cell.dcGaps[0] = gaps[0];
    cell.dcGaps[1] = gaps[1];
}

SignalAnalysis::MotorFrequencies motor_frequencies_of(k7700::DataBufferMca& buffer)
{
    SignalAnalysis::MotorFrequencies m;
    std::lock_guard guard(buffer.GetLock());
    const k7700::DataBufferMca::MotorPlan& plan = buffer.plan;
    m.supply = plan.supply;
    m.synchronous = plan.synchronous;
    m.speed = plan.speed;
    m.lowerSideband = plan.lowerSideband;
    m.upperSideband = plan.upperSideband;
    m.supplyInvalid = plan.supplyInvalid;
    m.noSpeed = plan.noSpeed;
    m.noSlip = plan.noSlip;
    // The frequencies are read from the markers the plan placed: the supply
    // line and its pole-pass sidebands in the main spectrum's set 0, the
    // rotor-bar frequencies in the first phase spectrum's set 1. A marker is
    // asked for only where the plan places it.
    using Mca = k7700::DataBufferMca;
    if (buffer.mainSpectrum && !m.supplyInvalid) {
        k7700::DataBuffer& main = *buffer.mainSpectrum;
        m.supply = Mca::GetMarker(main, 0, 1).position;
        if (!m.noSpeed && !m.noSlip) {
            m.lowerSideband = Mca::GetMarker(main, 0, 2).position;
            m.upperSideband = Mca::GetMarker(main, 0, 3).position;
        }
    }
    m.hasRotorBars = buffer.item.typeParam.params.mcsa.mcsaCount2 != 0;
    if (m.hasRotorBars && buffer.phaseSpectra[0] && !m.supplyInvalid && m.speed > 0.0) {
        k7700::DataBuffer& phase1 = *buffer.phaseSpectra[0];
        // fRBPF − 3 fL, − fL, fRBPF, + fL, + 3 fL: kinds 4 to 8.
        for (int k = 0; k < 5; ++k)
            m.rotorBar[size_t(k)] = Mca::GetMarker(phase1, 1, 4 + k).position;
    } else if (m.hasRotorBars) {
        // Without a supply or a speed the plan places no rotor-bar markers;
        // it keeps fRBPF − fL, − 3 fL, + fL, + 3 fL.
        const double* s = plan.rotorBarSidebands;
        m.rotorBar = {s[1], s[0], plan.rotorBarPass, s[2], s[3]};
    }
    if (buffer.mainSpectrum) {
        k7700::DataBuffer& main = *buffer.mainSpectrum;
        std::lock_guard mainGuard(main.GetLock());
        const auto levels = main.analysisMapB.find(0);
        if (levels != main.analysisMapB.end()) {
            if (levels->second.size() > 0)
                m.limit1 = levels->second[0].first;
            if (levels->second.size() > 1)
                m.limit2 = levels->second[1].first;
        }
    }
    return m;
}
