// The evaluation of a Sorvu value set: values in percent of their severity,
// semaphores, the fast-change ratio, the overall semaphore, and the
// operations that set ids, limits and status words, combine the sets of a
// machine and prepare a set for the condition report.
//
// The records are packed: their doubles are read into locals and written
// back by assignment, never bound to references.

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstring>

#include "core/base/undef.h"
#include "online/sorvupoint.h"

namespace k7700
{

namespace
{

// A value that stands for 0 where the report divides by it.
constexpr double kSmallestValue = 1.23e-4;
// The fast-change ratio is limited to this.
constexpr double kFastChangeCap = 1000.0;

// An undefined value passes through unchanged, so a later is_undef still sees it.
double percent_of(double value, double ref100)
{
    return is_defined(value) ? value * 100.0 / ref100 : value;
}

// 0 without a value, 1 below warning, 2 below danger, else 3.
uint32_t semaphore_of(double value, double warning, double danger)
{
    if (is_undef(value))
        return 0;
    // A value equal to a limit belongs to the upper step: with limits 50 and 75, 50 gives 2 and 75
    // gives 3.
    if (value < warning)
        return 1;
    if (value < danger)
        return 2;
    return 3;
}

void evaluate_average(SorvuAverage& average, double ref100, double warning, double danger)
{
    // Without samples the numbers stay as they are, so the infinite minimum and maximum of a fresh
    // record are not scaled.
    if (average.num_samples == 0) {
        average.semaphore_status = 0;
        return;
    }
    average.avg = percent_of(average.avg, ref100);
    average.minimum = percent_of(average.minimum, ref100);
    average.maximum = percent_of(average.maximum, ref100);
    average.semaphore_status = semaphore_of(average.avg, warning, danger);
}

void normalize_average(SorvuAverage& average)
{
    const double avg = average.avg;
    // An undefined average ends as 0.0, a measured 0.0 as kSmallestValue; minimum and maximum are
    // replaced only in the first case.
    if (is_undef(avg)) {
        average.avg = 0.0;
        average.minimum = 0.0;
        average.maximum = 0.0;
    } else if (avg == 0.0) {
        average.avg = kSmallestValue;
    }
}

bool higher_live(const SorvuPointRecord& candidate, const SorvuPointRecord& present)
{
    const double theirs = candidate.live.live;
    const double ours = present.live.live;
    // Equal values give false, so Merge keeps our own record on a tie between used ones.
    return is_defined(theirs) && (is_undef(ours) || ours < theirs);
}

} // namespace

double SorvuLive::ValueOrZero() const
{
    const double value = live;
    return valid != 0 && is_defined(value) ? value : 0.0;
}

void SorvuPointRecord::Init()
{
    *this = SorvuPointRecord();
}

// Converts raw numbers to percent in place, the limits included, while ref100 stays; a second call
// would scale everything again, so it may run once per raw record. The limits come first because
// the semaphores compare percent with percent: ref100 = 8 with limits 4 and 6 gives 50 and 75, so
// a live value of 5 becomes 62.5 and semaphore 2.
void SorvuPointRecord::Evaluate()
{
    const double ref100 = severity.ref100;
    severity.warning = percent_of(severity.warning, ref100);
    severity.danger = percent_of(severity.danger, ref100);
    const double warning = severity.warning;
    const double danger = severity.danger;

    for (SorvuAverage* average : {&avg1, &avg2, &avg3, &avg4})
        evaluate_average(*average, ref100, warning, danger);

    live.live = percent_of(live.live, ref100);
    live.minimum = percent_of(live.minimum, ref100);
    live.maximum = percent_of(live.maximum, ref100);
    live.semaphore_status = semaphore_of(live.live, warning, danger);

    const double shortTerm = avg1.avg;
    const double longTerm = avg2.avg;
    double ratio = 0.0;
    // Both averages are in percent by now, so their ratio equals that of the raw values. avg1 = 60
    // and avg2 = 30 with warning 50 give 2.0, which the default limits 2.0 and 4.0 turn into
    // semaphore 2. A long-term average of 0 divides to infinity and is cut to kFastChangeCap.
    if (avg2.num_samples != 0 && is_defined(longTerm) && is_defined(shortTerm) && shortTerm > 0.0 &&
        shortTerm > warning)
        ratio = std::min(shortTerm / longTerm, kFastChangeCap);
    fast_change.live = ratio;
    const double fastWarning = fast_change.warning;
    const double fastDanger = fast_change.danger;
    if (is_undef(ratio) || ratio < fastWarning)
        fast_change.semaphore_status = 0;
    else
        fast_change.semaphore_status = ratio < fastDanger ? 2 : 3;
}

// Evaluates the points, so SetSeverity has to come before it, and it may run once per raw set.
void SorvuValueSet::Synchronize()
{
    const sys::FILETIME time = points[SORVU_MACHINE].live.time;
    for (SorvuValue* value : {&speed, &machine, &spectrum, &bearing})
        value->time = time;

    uint32_t highest = 0;
    for (SorvuPointRecord& point : points) {
        point.Evaluate();
        // Only the live semaphores enter the overall one; those of the averages and of the fast
        // change do not.
        const uint32_t semaphore = point.live.semaphore_status;
        highest = std::max(highest, semaphore);
    }
    semaphore_status = highest;

    // Fault classes the point does not measure borrow the measurement
    // conditions of one it does.
    constexpr SorvuFaultClass kShared[] = {SORVU_UNBAL, SORVU_LOOS, SORVU_MISAL};
    const SorvuPointRecord* source = nullptr;
    // There is no break, so the last used class in the order of kShared wins: with SORVU_UNBAL and
    // SORVU_MISAL both used, SORVU_MISAL is the source.
    for (SorvuFaultClass faultClass : kShared) {
        if (points[faultClass].used != 0)
            source = &points[faultClass];
    }
    if (!source)
        return;
    for (SorvuFaultClass faultClass : kShared) {
        SorvuPointRecord& point = points[faultClass];
        if (point.used != 0)
            continue;
        // The records are packed: the time is copied as bytes, because a
        // FILETIME there is not aligned for its own type.
        constexpr size_t at = offsetof(SorvuLive, time);
        std::memcpy(reinterpret_cast<unsigned char*>(&point.live) + at,
                    reinterpret_cast<const unsigned char*>(&source->live) + at, sizeof(sys::FILETIME));
        point.live.status = source->live.status;
        // The source has been through Evaluate, so these limits are already in percent. The
        // borrowing point keeps its own live values and stays unused.
        point.severity = source->severity;
    }
}

void SorvuValueSet::SetId(uint32_t id)
{
    for (SorvuValue* value : {&speed, &machine, &spectrum, &bearing})
        value->id = id;
    for (SorvuPointRecord& point : points)
        point.point_id = id;
}

void SorvuValueSet::SetSeverity(const SorvuSeverity& machineSeverity, const SorvuSeverity& bearingSeverity)
{
    for (int faultClass = 0; faultClass < kSorvuFaultClassCount; ++faultClass)
        points[faultClass].severity = faultClass == SORVU_BEARING ? bearingSeverity : machineSeverity;
}

// Replaces the status instead of adding a bit. The numbers stay; Normalize later drops the live
// values of points marked this way.
void SorvuValueSet::MarkCleared()
{
    for (SorvuValue* value : {&speed, &machine, &spectrum, &bearing})
        value->status = kSorvuStatusCleared;
    for (SorvuPointRecord& point : points)
        point.live.status = kSorvuStatusCleared;
}

void SorvuValueSet::MarkReset()
{
    for (SorvuValue* value : {&speed, &machine, &spectrum, &bearing})
        value->status = kSorvuStatusReset;
    for (SorvuPointRecord& point : points)
        point.live.status = kSorvuStatusReset;
}

void SorvuValueSet::Merge(const SorvuValueSet& other)
{
    for (int faultClass = 0; faultClass < kSorvuFaultClassCount; ++faultClass) {
        SorvuPointRecord& ours = points[faultClass];
        const SorvuPointRecord& theirs = other.points[faultClass];
        // Taken before the copy below, which would overwrite our status: the result carries the
        // bits of both sides whichever record wins, so 1 and 4 give 5.
        const uint32_t status = ours.live.status | theirs.live.status;
        // A used record replaces an unused one even without a defined live value; between two used
        // ones the higher live value decides.
        if (theirs.used != 0 && (ours.used == 0 || higher_live(theirs, ours)))
            ours = theirs;
        ours.live.status = status;
    }
    SorvuValue* const values[] = {&speed, &machine, &spectrum, &bearing};
    const SorvuValue* const others[] = {&other.speed, &other.machine, &other.spectrum, &other.bearing};
    for (int i = 0; i < 4; ++i) {
        const uint32_t status = values[i]->status | others[i]->status;
        const double theirs = others[i]->value;
        const double ours = values[i]->value;
        if (is_defined(theirs) && (is_undef(ours) || ours < theirs))
            *values[i] = *others[i];
        values[i]->status = status;
    }
    // std::max takes references, so the packed fields go through locals. Nothing is evaluated
    // again here: the semaphores are combined as both sets carry them.
    const uint32_t ourSemaphore = semaphore_status;
    const uint32_t theirSemaphore = other.semaphore_status;
    semaphore_status = std::max(ourSemaphore, theirSemaphore);
}

void SorvuValueSet::Normalize()
{
    for (SorvuPointRecord& point : points) {
        for (SorvuAverage* average : {&point.avg1, &point.avg2, &point.avg3, &point.avg4})
            normalize_average(*average);
        const double value = point.live.live;
        const uint32_t status = point.live.status;
        const bool keep = point.live.valid != 0 && is_defined(value) &&
                          (status & (kSorvuStatusCleared | kSorvuStatusReset)) == 0;
        if (!keep) {
            point.live.live = 0.0;
            point.live.minimum = 0.0;
            point.live.maximum = 0.0;
        }
        // Comes after the clearing above, so a dropped live value also ends as kSmallestValue,
        // while its minimum and maximum stay 0.0.
        if (double(point.live.live) == 0.0)
            point.live.live = kSmallestValue;
    }
}

} // namespace k7700
