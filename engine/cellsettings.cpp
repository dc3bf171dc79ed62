#include "engine/cellsettings.h"

#include "core/base/instrumentlimits.h"
#include "core/base/sensor.h"
#include "core/base/unitconv.h"
#include "core/buffer/databuffer_kinds.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "text/checkmessages.h"
#include "text/datatypetexts.h"
#include "text/fixedformat.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cmath>

SignalAnalysis::CellSettings cell_settings_of(const k7700::DataCellTypeParam& type)
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = static_cast<int>(type.dataType);
    cell.innerType = static_cast<int>(type.innerType);
    cell.fullSpectrum = type.IsFullSpectrum();
    cell.zoom = type.IsZoomed();
    cell.sampleRate = static_cast<double>(type.GetSampleRate());
    cell.valueCount = static_cast<int>(type.GetValueCount());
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
    const int32_t window = type.GetWindowType();
    cell.window = window >= 0 && window <= 4 ? window : 1; // no window: rectangular
    uint8_t overlap = 0;
    if (type.GetOverlap(overlap))
        cell.overlap = overlap;
    k7700::DetectTypes detect{};
    if (type.GetDetectType(detect))
        cell.detectType = static_cast<int>(detect);
    uint32_t samples = 0;
    if (type.dataType == k7700::DT_TIME && type.GetSamples(samples))
        cell.timeRecordLength = static_cast<int>(samples);
    cell.recordDuration = type.GetRecordDuration();
    cell.timeLimit = type.GetDurationTicks();
    cell.lowFrequency = static_cast<double>(type.GetFminValue());
    cell.fmax = static_cast<double>(type.GetFmaxValue());
    cell.zoomCentre = type.GetZoomCenter();
    float zoktRate = 0.0f;
    if (type.GetZoktFs(zoktRate))
        cell.zoktRate = static_cast<double>(zoktRate);
    float envelopeRange = 0.0f;
    if (type.GetEnvRange(envelopeRange))
        cell.envelopeRange = static_cast<double>(envelopeRange);
    const int32_t effective = type.GetEffectiveType();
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
        cell.octaves = k7700::octave_band_count(cell.octaveRange);
        cell.octaveRate = k7700::octave_range_sample_rate(cell.octaveRange);
        k7700::OctWeightings weighting{};
        if (type.GetOctWeighting(weighting))
            cell.weighting = static_cast<int>(weighting);
        cell.averagingLength = type.GetAveragingLength();
    }
    k7700::FrespResult result{};
    if (type.GetFrespResult(result))
        cell.frespResult = static_cast<int>(result);
    if (type.dataType == k7700::DT_FRESP) {
        const int32_t window2 = type.GetWindow2Type();
        cell.window2 = window2 >= 0 && window2 <= 4 ? window2 : 1;
    }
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
    return cell;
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
    // A module without a tacho record (a played file) has no multiplier.
    const k7700::SensorTacho* tacho = modul.GetTachoRecord(0);
    if (orderCell && tacho != nullptr && tacho->speedCoef != 1.0) {
        errors.push_back(DataTypeMessage(lang::Messages::SpeedMultiplierError(), effective));
        return false;
    }
    const k7700::Unit* unit = type.GetUnit();
    if (unit == nullptr || unit->IsNone())
        return true;
    const std::vector<uint8_t> channels = type.GetAcChannels();
    const uint32_t perModul = std::max<uint32_t>(acPerModul, 1);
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
        // The processors integrate both channels of a two-channel cell
        // alike: a second sensor that needs another order cannot be
        // measured with the first.
        const bool sameOrder = i == 0 || order == cell.conversionOrder;
        if (!converted || !sameOrder || (order > 0 && !k7700::allows_integration(effective)) ||
            (order < 0 && !k7700::allows_derivation(effective))) {
            errors.push_back(UnrelatedUnitsText(static_cast<k7700::DataType>(effective), *unit,
                                                sensor->GetUnit(), channels[i]));
            return false;
        }
        // Integration needs a lowest frequency the instrument can integrate
        // from (cells without one, zoomed and order cells, integrate their
        // lines).
        const float* fmin = type.IsZoomed() ? nullptr : type.GetFmin();
        if (order > 0 && fmin != nullptr) {
            const k7700::InstrumentLimits& limits = k7700::instrument_limits();
            const float lowest = order == 1 ? limits.minIntegrationFmin : limits.minDoubleIntegrationFmin;
            if (!(*fmin >= lowest)) {
                CString text;
                text.Format(lang::Messages::UnrelatedUnitsIntegration().c_str(),
                            static_cast<const wchar_t*>(FminValueText(fmin, true)));
                errors.push_back(text);
                return false;
            }
        }
        if (i == 0) {
            cell.scale = factor;
            cell.offset = offset;
            cell.conversionOrder = order;
        } else if (i == 1) {
            cell.scale2 = factor;
        }
    }
    return true;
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
    m.hasRotorBars = buffer.item.typeParam.params.mcsa.mcsaCount2 != 0;
    if (m.hasRotorBars) {
        // The plan keeps fRBPF − fL, − 3 fL, + fL, + 3 fL.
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
