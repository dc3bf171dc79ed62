/*
 * Estimates a machine's speed by searching the spectrum of each member near its nominal speed and
 * letting the largest peak decide. Add, Invalidate and SetTolerance drop the kept result, and the
 * next GetSpeed runs Compute again under the group's mutex. Members without a usable spectrum or
 * peak still supply their nominal speed as a fallback.
 */
#include "engine/speeddetectiongroup.h"

#include <algorithm>
#include <cfloat>

#include "device/instrument/instrumentglobals.h"
#include "dsp/abscissaforpeak.h"
#include "dsp/peakfinder.h"
#include "dsp/processors/machinegroups.h"
#include "dsp/processors/spectrumprocessor.h"
#include "model/buffer/databuffer_kinds.h"

namespace SignalAnalysis
{

namespace
{

// A record with other status bits than these (the channels' warnings and
// errors and the condition bits) is not searched.
constexpr uint32_t kSearchableStatus = 0x1 | 0x2 | 0x10 | 0x2000000 | 0x4 | 0x8 | 0x20 | 0x4000000 | 0x7E0000;

} // namespace

SpeedDetectionGroup::SpeedDetectionGroup(int32_t machineId, bool noCaching)
    : machineId_(machineId), alwaysCache_(!noCaching)
{
}

bool SpeedDetectionGroup::Add(k7700::DataBuffer* buffer, double speedOrder)
{
    // A null pointer fails the cast as well and is refused.
    auto* spectrum = dynamic_cast<k7700::DataBufferSpec*>(buffer);
    if (spectrum == nullptr)
        return false;
    std::lock_guard guard(mutex_);
    // A buffer added twice keeps its first speed order. The group holds the bare address, so the
    // buffer must outlive it.
    members_.emplace(spectrum, speedOrder);
    cached_ = false;
    return true;
}

void SpeedDetectionGroup::Invalidate()
{
    std::lock_guard guard(mutex_);
    cached_ = false;
}

void SpeedDetectionGroup::SetTolerance(double hz)
{
    std::lock_guard guard(mutex_);
    // A negative value returns the group to the global setting; 0 counts as a tolerance of its
    // own.
    tolerance_ = hz;
    cached_ = false;
}

double SpeedDetectionGroup::GetSpeed()
{
    std::lock_guard guard(mutex_);
    if (!cached_) {
        // With noCaching the flag stays false, so each later call searches again. A group that was
        // not changed since its construction returns 0 without a search.
        cached_ = alwaysCache_;
        speed_ = Compute();
    }
    return speed_;
}

double SpeedDetectionGroup::Compute() const
{
    const double d = tolerance_ >= 0.0 ? tolerance_ : GlobalSettings().speedDetectionToleranceHz;
    double speed = 0.0;
    double best = 0.0;
    for (const auto& [member, order] : members_) {
        // The group's mutex is already held here. Code that holds a buffer's lock while calling
        // into the group would take the two in the opposite order and could deadlock.
        std::lock_guard<sys::CriticalSection> guard(member->GetLock());
        member->FormDeferredValues();
        const k7700::DataRecordHeader& header = *member->currentHeader;
        const double nominal = header.speed;
        // DBL_MAX stands for a record without a speed.
        if (!(nominal > 0.0) || nominal >= DBL_MAX)
            continue;
        const uint32_t status = header.status;
        // The smaller of the two counts keeps the search inside the stored values when header and
        // buffer disagree.
        const auto count = static_cast<int>(std::min<size_t>(header.valueCount, member->values.size()));
        const double spacing = header.resolution;
        if (member->hasRecord == 0 || count <= 0 || (status & ~kSearchableStatus) != 0 || !(spacing > 0.0) ||
            !(order > 0.0)) {
            // The first nominal speed found serves as the fallback. It leaves best at 0, so a
            // later peak with an amplitude above 0 still replaces it.
            if (speed == 0.0)
                speed = nominal;
            continue;
        }
        // A missing type or a code outside 0 to 4 is treated as window type 1.
        const int32_t window = member->currentType != nullptr ? member->currentType->GetWindowType() : 1;
        const auto mode =
            static_cast<unsigned>(window_type_from_code(window >= 0 && window <= 4 ? window : 1));
        const PeakFinder finder(member->values.data(), count,
                                std::make_shared<AbscissaForPeakByParams>(0.0, spacing), mode);
        const PeakCandidate peak = finder.StrongestPeak(3, 0.0, nominal - d, nominal + d);
        if (peak.IsEmpty()) {
            if (speed == 0.0)
                speed = nominal;
            continue;
        }
        const double amplitude = peak.Window()[1];
        // Equal amplitudes keep the earlier member, which in this map means the lower address.
        if (amplitude > best) {
            best = amplitude;
            speed = finder.Frequency(peak) / order;
        }
    }
    return speed;
}

} // namespace SignalAnalysis

namespace SignalAnalysis
{

// Joins with the default speed order of 1, so the peak's frequency is taken as the speed itself.
bool add_to_speed_group(SpeedDetectionGroup& group, k7700::DataBuffer* spectrum)
{
    return group.Add(spectrum);
}

double speed_of_group(SpeedDetectionGroup& group)
{
    return group.GetSpeed();
}

int32_t machine_of_group(const SpeedDetectionGroup& group)
{
    return group.GetMachineId();
}

} // namespace SignalAnalysis
