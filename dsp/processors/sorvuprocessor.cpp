/*
 * Condenses the latest readings of several master processors into one condition result for a
 * measuring point: speed, three scalar values and up to six fault classes with their limits.
 * SetSorvuContext chooses the classes and their evaluators, SetDependencyInput finds the masters,
 * and the AddTo methods, which need the buffers found there, link the point to its machine's
 * groups. Poll copies the groups' speed and status; ComputeFromInputs merges them with the
 * masters' readings, feeds the evaluators and publishes. The evaluators are bound to slots inside
 * values_, so what they write there goes out with it.
 */
#include "dsp/processors/sorvuprocessor.h"

#include "core/base/filetimes.h"
#include "core/base/recordstatus.h"
#include "core/base/speedlimits.h"
#include "core/base/undef.h"
#include "core/io/packed.h"
#include "core/log/logger.h"
#include "dsp/processors/machinegroups.h"
#include "dsp/processors/ordspecprocessor.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/processors/vfdbearingprocessors.h"
#include "dsp/signal.h"

#include <cfloat>
#include <cmath>
#include <mutex>

namespace SignalAnalysis
{
namespace
{

constexpr uint32_t kNoValue = k7700::kSorvuStatusNoReading; // 8192
constexpr uint32_t kSpeedUndefined = k7700::kSorvuStatusSpeedUndefined;
constexpr uint32_t kMachineStopped = k7700::kStatusMachineNotRunning;
constexpr uint32_t kSpeedRejected = k7700::kStatusSpeedConditionNotMet;

// The class words of the evaluators' names, by SorvuFaultClass.
const wchar_t* const kClassWords[k7700::kSorvuFaultClassCount] = {L"machine", L"bearing", L"unbal",
                                                                  L"loos",    L"misal",   L"other"};

// Guards the one factory shared by all points. evaluator_factory() hands out a bare reference, so
// its callers must hold this lock.
std::mutex factoryLock;
FaultClassEvaluatorFactory& evaluator_factory()
{
    static FaultClassEvaluatorFactory factory;
    return factory;
}

// Without the long-term evaluation: the slot shows the live value.
class LiveOnlyEvaluator : public IFaultClassEvaluator
{
  public:
    explicit LiveOnlyEvaluator(k7700::SorvuPointRecord& slot) : slot_(slot) {}
    void Add(const sys::FILETIME& time, double value, uint32_t status, bool counts) override
    {
        slot_.live.time = time;
        slot_.live.live = value;
        slot_.live.status = status;
        slot_.live.valid = counts ? 1 : 0;
    }

  private:
    k7700::SorvuPointRecord& slot_;
};

// r = (harmonics from 2×) / 1×, the largest r for a spectrum without 1×.
double harmonic_ratio(const double* h)
{
    // With h[1] = 0 a positive h[5] divides to infinity by itself, while 0/0 gives NaN and is
    // turned into infinity. Both then take the last weight in the two functions below.
    const double r = h[5] / h[1];
    return std::isnan(r) ? INFINITY : r;
}

bool has_record(const DataProcessor* master)
{
    return master != nullptr && master->RecordCounter() > 0;
}

} // namespace

double sorvu_unbalance_value(const double* harmonics)
{
    // The weight falls in a straight line from 1 at r = 0.2 to 0.2 at r = 0.4, without a jump at
    // either end. With h[1] = 5 and h[5] = 1.5, r is 0.3, the weight 1.8 - 1.2 = 0.6 and the
    // result 3.
    const double r = harmonic_ratio(harmonics);
    const double weight = r < 0.2 ? 1.0 : r < 0.4 ? 1.8 - 4.0 * r : 0.2;
    return harmonics[1] * weight;
}

double sorvu_looseness_value(const double* harmonics)
{
    // Here a larger ratio raises the weight, from 0 at r = 0.1 to 1 at r = 0.2. At r = 0.15 it is
    // 0.5, so h[4] = 4 gives 2.
    const double r = harmonic_ratio(harmonics);
    const double weight = r < 0.1 ? 0.0 : r < 0.2 ? 10.0 * r - 1.0 : 1.0;
    return harmonics[4] * weight;
}

void DataProcessorSorvu::InstallEvaluators(FaultClassEvaluatorFactory factory)
{
    std::lock_guard guard(factoryLock);
    evaluator_factory() = std::move(factory);
}

DataProcessorSorvu::DataProcessorSorvu(const CellSettings& cell) : DataProcessorDependent(cell)
{
    // A result follows the masters even when one of them has stopped.
    computeAlways_ = true;
    // The point tests its speed condition on the shaft's speed before a
    // stopped machine's speed becomes 0.
    testsSpeedItself_ = true;
    point_.channel = cell.channel;
}

DataProcessorSorvu::~DataProcessorSorvu() = default;

void DataProcessorSorvu::SetSorvuContext(uint32_t id, const std::wstring& name,
                                         const k7700::SorvuSeverity& machine,
                                         const k7700::SorvuSeverity& bearing)
{
    values_.SetId(id);
    // Copied under the lock and called outside it, so a slow factory blocks no other point and one
    // that installs another factory does not deadlock.
    FaultClassEvaluatorFactory factory;
    {
        std::lock_guard guard(factoryLock);
        factory = evaluator_factory();
    }
    // The table follows the order of SorvuFaultClass. An acceleration-only point keeps just the
    // bearing class; otherwise a coupling swaps unbalance and looseness for misalignment. point_
    // must be filled in before this call.
    const bool accOnly = point_.accelerationOnly;
    const bool applies[k7700::kSorvuFaultClassCount] = {!accOnly,
                                                        true,
                                                        !accOnly && !point_.coupling,
                                                        !accOnly && !point_.coupling,
                                                        !accOnly && point_.coupling,
                                                        !accOnly};
    for (int c = 0; c < k7700::kSorvuFaultClassCount; ++c) {
        std::unique_ptr<IFaultClassEvaluator>& evaluator = evaluators_[size_t(c)];
        evaluator.reset();
        if (!applies[c])
            continue;
        k7700::SorvuPointRecord& slot = values_.points[c];
        const FaultClassName className{name, int32_t(id), point_.channel + 1, kClassWords[c]};
        if (factory)
            evaluator = factory(slot, className);
        if (!evaluator)
            evaluator = std::make_unique<LiveOnlyEvaluator>(slot);
        slot.used = 1;
    }
    values_.SetSeverity(machine, bearing);
    PublishValues();
}

void DataProcessorSorvu::ClearSorvuState()
{
    // Starts from default values and carries over only the configuration: used marks, ids and
    // limits. Publishing at once keeps old readings from staying on show after a master is lost.
    k7700::SorvuValueSet fresh;
    for (int c = 0; c < k7700::kSorvuFaultClassCount; ++c) {
        fresh.points[c].used = values_.points[c].used;
        fresh.points[c].point_id = values_.points[c].point_id;
        fresh.points[c].severity = values_.points[c].severity;
    }
    fresh.speed.id = values_.speed.id;
    fresh.machine.id = values_.machine.id;
    fresh.spectrum.id = values_.spectrum.id;
    fresh.bearing.id = values_.bearing.id;
    values_ = fresh;
    PublishValues();
}

bool DataProcessorSorvu::Prepare()
{
    // The context may have been set while there was no output, in which case PublishValues did
    // nothing, so ids and limits go out here ahead of the first result.
    PublishValues();
    return DataProcessorDependent::Prepare();
}

void DataProcessorSorvu::PublishValues()
{
    if (output_ == nullptr)
        return;
    output_->Lock();
    output_->SetSorvuValues(values_);
    output_->Unlock();
}

bool DataProcessorSorvu::SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
{
    // Without a speed of its own the point follows the shaft through the
    // module's tacho pulses: an order spectrum (1600 lines up to order 50)
    // gives the speed and the harmonic values. One the module refuses is
    // only missing.
    orderSpectrum_ = nullptr;
    if (point_.speedFactor == 1.0 && !point_.hasSpeedSource) {
        // A local list keeps a refused order spectrum out of the point's errors; ComputeFromInputs
        // then falls back to the velocity spectrum.
        std::vector<CString> orderErrors;
        orderSpectrum_ = ProcessorFor<DataProcessorOrdSpecNew>(module, point_.orderSpectrum, orderErrors);
        if (orderSpectrum_ == nullptr)
            MainLog.LogFormat(0,
                              L"DataProcessorSorvu::SetDependencyInput: order spectrum on channel %d not "
                              L"available",
                              point_.channel + 1);
    }
    velocitySpectrum_ = ProcessorFor<DataProcessorSpec>(module, point_.velocitySpectrum, errors);
    // The velocity spectrum and the overall velocity are required. The acceleration spectrum and
    // the bearing value may stay null; their scalars then carry kNoValue.
    if (velocitySpectrum_ == nullptr) {
        ClearSorvuState();
        return false;
    }
    accelerationSpectrum_ = ProcessorFor<DataProcessorSpec>(module, point_.accelerationSpectrum, errors);
    if (accelerationSpectrum_ != nullptr)
        accelerationSpectrum_->EnableTotal(); // the acceleration value is the spectrum's overall RMS
    bearing_ = ProcessorFor<DataProcessorVfdBearing>(module, point_.bearing, errors);
    overall_ = ProcessorFor<DataProcessorWideband>(module, point_.overall, errors);
    if (overall_ == nullptr) {
        ClearSorvuState();
        return false;
    }
    velocitySpectrumBuffer_ = module.BufferOf(*velocitySpectrum_);
    accelerationSpectrumBuffer_ =
        accelerationSpectrum_ != nullptr ? module.BufferOf(*accelerationSpectrum_) : nullptr;
    overallBuffer_ = module.BufferOf(*overall_);
    for (DataProcessor* master : std::initializer_list<DataProcessor*>{
             orderSpectrum_, velocitySpectrum_, accelerationSpectrum_, bearing_, overall_})
        if (master != nullptr)
            AddInput(master);
    return true;
}

void DataProcessorSorvu::AddToTresholdGroup(const std::shared_ptr<ITresholdGroup>& group)
{
    if (!group || group->GetId() != point_.machineId)
        return;
    tresholdGroup_ = group;
    const bool acc = point_.accelerationOnly;
    k7700::DataBuffer* member = acc ? accelerationSpectrumBuffer_ : overallBuffer_;
    const int channel = point_.channel + 1;
    if (member != nullptr) {
        group->AddMember(member);
        MainLog.LogFormat(0,
                          acc ? L"DataProcessorSorvu::AddToTresholdGroup: sorvu point acc spec on channel %d "
                                L"added into treshold group machine id %d"
                              : L"DataProcessorSorvu::AddToTresholdGroup: sorvu point vel rms on channel %d "
                                L"added into treshold group machine id %d",
                          channel, point_.machineId);
    } else {
        MainLog.LogFormat(
            0,
            acc ? L"DataProcessorSorvu::AddToTresholdGroup error: sorvu point acc spec on channel "
                  L"%d not available for treshold group machine id %d"
                : L"DataProcessorSorvu::AddToTresholdGroup error: sorvu point vel spec on channel "
                  L"%d not available for treshold group machine id %d",
            channel, point_.machineId);
    }
}

void DataProcessorSorvu::AddToSpeedDetectionGroup(const std::shared_ptr<SpeedDetectionGroup>& group)
{
    if (!group || machine_of_group(*group) != point_.machineId)
        return;
    speedGroup_ = group;
    const int channel = point_.channel + 1;
    // A missing buffer is logged as an error only without an order spectrum, since that one gives
    // the point its speed without the group.
    if (velocitySpectrumBuffer_ != nullptr) {
        add_to_speed_group(*group, velocitySpectrumBuffer_);
        MainLog.LogFormat(0,
                          L"DataProcessorSorvu::AddToSpeedDetectionGroup: sorvu point vel spec on channel %d "
                          L"added into speedDetectionGroup machine id %d",
                          channel, point_.machineId);
    } else if (orderSpectrum_ == nullptr) {
        MainLog.LogFormat(
            0,
            L"DataProcessorSorvu::AddToSpeedDetectionGroup error: sorvu point vel spec on channel "
            L"%d not available for speedDetectionGroup machine id %d",
            channel, point_.machineId);
    }
}

void DataProcessorSorvu::Poll()
{
    // Both are read before the base class polls, so a result computed there uses the values of
    // this poll. Without a group the speed is 0, and the velocity spectrum then yields only its
    // RMS.
    groupSpeed_ = speedGroup_ ? speed_of_group(*speedGroup_) : 0.0;
    groupStatus_ = tresholdGroup_ ? tresholdGroup_->GetStatus() : 0;
    DataProcessorDependent::Poll();
}

void DataProcessorSorvu::ComputeFromInputs()
{
    done_ = true;
    // The header of the overall velocity; the machine counts as running
    // until the group says otherwise. The result's one time goes into its
    // record and to the evaluators.
    header_ = overall_->Header();
    if (timeSource_)
        header_.time = timeSource_();
    else
        k7700::now_local(header_.time);
    header_.iso = false;
    header_.averagesDone = 1;
    // The header was copied from the overall velocity, bits included. Within this method only the
    // group status added further down can set this one again.
    header_.status &= ~kMachineStopped;
    harmonics_.fill(0.0);
    bool harmonicsComputed = false;

    // The sources are tried in turn: the order spectrum, the velocity spectrum with the group's
    // speed, then the overall velocity alone. Whichever applies, harmonics_[0] serves below as the
    // machine value.
    double speed = header_.speed;
    if (has_record(orderSpectrum_)) {
        // The speed of the order spectrum's latest reading.
        speed = orderSpectrum_->Header().speed;
        if (speed > 0.0) {
            orderSpectrum_->GetSignal().HarmonicValues(speed, harmonics_.data(), point_.harmonics);
            harmonicsComputed = true;
        } else if (has_record(overall_)) {
            harmonics_[0] = overall_->Value();
        }
    } else if (has_record(velocitySpectrum_)) {
        // A group speed of 25 Hz and a factor of 0.5 read the harmonics of 12.5 Hz.
        speed = groupSpeed_ * point_.speedFactor;
        const Signal& spectrum = velocitySpectrum_->GetSignal();
        if (speed > 0.0) {
            spectrum.HarmonicValues(speed, harmonics_.data(), point_.harmonics);
            harmonicsComputed = true;
        } else {
            harmonics_[0] = spectrum.Rms();
        }
    } else if (has_record(overall_)) {
        harmonics_[0] = overall_->Value();
    }

    // Tested before a stop turns the speed into 0. The else branch clears a rejection copied from
    // the overall velocity's header, as the point judges by its own condition.
    if (point_.rejectsSpeed && point_.rejectsSpeed(speed))
        header_.status |= kSpeedRejected;
    else
        header_.status &= ~kSpeedRejected;
    header_.status |= groupStatus_;
    if (header_.status & kMachineStopped)
        speed = 0.0;
    header_.speed = speed;
    k7700::SorvuSeverity& bearingLimits = values_.points[k7700::SORVU_BEARING].severity;
    const bool bearingFollowsSpeed = bearingLimits.type == 1;
    // Done before the evaluators run and before the limits are stored, so both work with the
    // limits for this speed, which is 0 for a stopped machine.
    bearingLimits.ApplySpeed(speed);

    // The scalar values.
    // A scalar value carries neither the channels' warnings and errors nor
    // the gates of the reading.
    const uint32_t v = k7700::status_filter(true, true, false, true, header_.status);
    const uint32_t speedStatus = speed == 0.0 ? kSpeedUndefined : 0;
    const uint32_t overallStatus = has_record(overall_) ? v : kNoValue;
    const uint32_t accStatus = has_record(accelerationSpectrum_) ? v : kNoValue;
    const uint32_t bearingStatus = has_record(bearing_) ? v : kNoValue;
    // Any bit left in a status turns its value into DBL_MAX, the mark for no value. The speed is
    // the exception: it keeps its 0 and only its status says that it is undefined.
    const double overallValue = overallStatus == 0 ? harmonics_[0] : DBL_MAX;
    const double accValue = accStatus == 0 ? accelerationSpectrum_->Total() : DBL_MAX;
    const double bearingValue = bearingStatus == 0 ? bearing_->Value() : DBL_MAX;
    values_.speed.value = speed;
    values_.speed.status = speedStatus;
    values_.machine.value = overallValue;
    values_.machine.status = overallStatus;
    values_.spectrum.value = accValue;
    values_.spectrum.status = accStatus;
    values_.bearing.value = bearingValue;
    values_.bearing.status = bearingStatus;

    // The fault classes.
    // The fault classes see the gates, not the channels' warnings and errors.
    const uint32_t w = k7700::status_filter(true, true, false, false, header_.status);
    auto give = [this](k7700::SorvuFaultClass c, double value, uint32_t status, bool counts) {
        // A class that does not apply has no evaluator, so the calls below can name every class
        // without checking.
        if (evaluators_[size_t(c)])
            evaluators_[size_t(c)]->Add(header_.time, value, status, counts);
    };
    const uint32_t m = overallStatus | w;
    // The value depends on m alone: at speed 0 the level is still handed over, and the undefined
    // speed shows only in the status.
    give(k7700::SORVU_MACHINE, m == 0 ? overallValue : DBL_MAX, m | speedStatus, true);
    uint32_t b = w | accStatus;
    // Limits that follow the speed cannot judge a value at speed 0, so it is withheld then; with
    // other limits it is still given and the status alone tells of the missing speed.
    if (b == 0 && bearingFollowsSpeed)
        b = speedStatus;
    give(k7700::SORVU_BEARING, b == 0 ? bearingValue : DBL_MAX, b | speedStatus, true);
    // Harmonics need a speed, so unlike for the machine class an undefined speed withholds the
    // value here.
    uint32_t s = overallStatus | w | speedStatus;
    // Reached, for instance, when only the overall velocity has a record: its header may carry a
    // speed, yet no harmonics were read.
    if (s == 0 && !harmonicsComputed)
        s = kNoValue;
    auto unless = [s](double value) { return s == 0 ? value : DBL_MAX; };
    // The last argument says whether the reading counts: unbalance and looseness need a clear
    // status, misalignment a coupling as well, and the last class counts regardless. Looseness and
    // misalignment both draw on harmonics_[4]; the coupling decides which of them applies.
    give(k7700::SORVU_UNBAL, unless(sorvu_unbalance_value(harmonics_.data())), s, s == 0);
    give(k7700::SORVU_LOOS, unless(sorvu_looseness_value(harmonics_.data())), s, s == 0);
    give(k7700::SORVU_MISAL, unless(harmonics_[4]), s, s == 0 && point_.coupling);
    give(k7700::SORVU_OTHER, unless(harmonics_[6]), s, true);

    // Added only now, because v and w are derived from the header and each class above treats the
    // undefined speed in its own way.
    header_.status |= speedStatus;

    // The scalar record: the values and the limits, then their severities.
    using F = k7700::MerolField;
    auto put = [this](size_t at, double x) {
        k7700::packed::store(result_.data() + at, k7700::value_or_zero(x));
    };
    put(F::kBearingValue, bearingValue);
    put(F::kMachineValue, overallValue);
    put(F::kMachineLimit, values_.points[k7700::SORVU_MACHINE].severity.warning);
    put(F::kBearingLimit, values_.points[k7700::SORVU_BEARING].severity.warning);
    // The live values are read back from the slots, so these lines must follow the give calls.
    put(F::kUnbalanceValue, values_.points[k7700::SORVU_UNBAL].live.live);
    put(F::kMisalignValue, values_.points[k7700::SORVU_MISAL].live.live);
    put(F::kLoosenessValue, values_.points[k7700::SORVU_LOOS].live.live);
    put(F::kOtherValue, values_.points[k7700::SORVU_OTHER].live.live);
    k7700::update_severities(result_.data());

    PublishReading(true, [&](ProcessorOutput& out) {
        out.SetSorvuValues(values_);
        out.SetResultRecord(result_.data(), kResultSize);
    });
    Restart();
}

} // namespace SignalAnalysis
