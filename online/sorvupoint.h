#pragma once
// The values a Sorvu monitoring point keeps: the speed and three input
// values, and for each of six fault classes (machine, bearing, unbalance,
// looseness, misalignment, other) four running averages, a live value, a
// fast-change ratio and the severity limits that judge them.
//
// The records are packed without gaps, so that a whole SorvuValueSet is a
// 2244-byte image. Each starts with a size word holding its stored size;
// each is stored as a versioned block whose nested records are blocks of
// their own, so the stored value set is byte for byte its memory image.
// Times are local FILETIMEs; "no value" in a double is DBL_MAX.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "online/sorvuseverity.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class Stream;

// Record status word of a value without a current reading.
constexpr uint32_t kSorvuStatusNoReading = 0x2000;
// Status words the producer writes into a whole value set: the point was
// cleared, or its values were reset.
constexpr uint32_t kSorvuStatusCleared = 0x1000000;
constexpr uint32_t kSorvuStatusReset = 0x800000;
// Live status bit: the machine speed was not defined.
constexpr uint32_t kSorvuStatusSpeedUndefined = 0x80;

// Fault classes, the index of a point record in the value set.
enum SorvuFaultClass : int32_t {
    SORVU_MACHINE = 0,
    SORVU_BEARING = 1,
    SORVU_UNBAL = 2,
    SORVU_LOOS = 3,
    SORVU_MISAL = 4,
    SORVU_OTHER = 5,
};
constexpr int32_t kSorvuFaultClassCount = 6;

#pragma pack(push, 1)

// One input value with its state.
struct SorvuValue {
    SorvuValue();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 28; }

    uint32_t size;
    double value;
    uint32_t status;
    uint32_t id; // the owning point's id
    sys::FILETIME time;
};

// One running average of a fault class.
struct SorvuAverage {
    SorvuAverage();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 57; }

    uint32_t size;
    uint8_t completed; // 0/1
    sys::FILETIME begin;
    sys::FILETIME end;
    uint32_t cnt;
    double avg;
    double minimum;
    double maximum;
    uint32_t num_samples;
    uint32_t semaphore_status; // 0 no value, 1 below warning, 2 warning, 3 danger
};

// The long-term averagers write their windows into these records.
using LongTermAverage = SorvuAverage;

// The live value of a fault class.
struct SorvuLive {
    SorvuLive();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 45; }

    // The live value when the record is valid and the value defined, else 0.
    double ValueOrZero() const;

    uint32_t size;
    sys::FILETIME time;
    uint32_t status;
    double live;
    double minimum;
    double maximum;
    uint32_t semaphore_status;
    uint8_t valid; // 0/1
};

// The ratio of the short-term to the longer-term average, with its limits.
struct SorvuFastChange {
    SorvuFastChange();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 32; }

    uint32_t size;
    double live;
    double warning;
    double danger;
    uint32_t semaphore_status; // 0 below warning (no 1), 2 warning, 3 danger
};

// Everything about one fault class.
struct SorvuPointRecord {
    SorvuPointRecord();

    // Starts from the defaults, except that the severity is zero until its
    // block is met; a stored point that ends before it keeps a zero
    // severity.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 354; }

    // Back to the defaults of a fresh record.
    void Init();
    // Evaluates the fault class once: the severity limits, the averages and
    // the live value in percent of the severity's ref100, their semaphores,
    // and the fast-change ratio of average 1 to average 2 with its
    // semaphore. Not idempotent: evaluate a fresh copy of the raw record.
    void Evaluate();

    uint32_t size;
    uint8_t used; // 0/1: the fault class is evaluated for this point
    SorvuAverage avg1;
    SorvuAverage avg2;
    SorvuAverage avg3;
    SorvuAverage avg4;
    SorvuLive live;
    SorvuFastChange fast_change;
    uint32_t point_id;
    SorvuSeverity severity;
};

// The whole result of one point.
struct SorvuValueSet {
    SorvuValueSet();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 2244; }

    // Evaluates a new result in place (once, on a copy of the raw set): the
    // machine's live time becomes the time of the four input values, each
    // point record is evaluated, the overall semaphore becomes the highest
    // live semaphore, and of unbalance, looseness and misalignment those not
    // used take the live time, live status and severity of the last one used.
    void Synchronize();
    // The id of the four input values and the point id of the six records.
    void SetId(uint32_t id);
    // The bearing severity into the bearing record, the machine severity
    // into the other five.
    void SetSeverity(const SorvuSeverity& machine, const SorvuSeverity& bearing);
    // Sets the status of the four input values and the live status of the
    // six records to exactly kSorvuStatusCleared (kSorvuStatusReset).
    void MarkCleared();
    void MarkReset();
    // Combines a set of another point of the same machine into this one: per
    // fault class the used record with the higher live value wins whole
    // (a used record against one not used, a set value against one not set);
    // the live status words are combined. The input values follow the same
    // rule, and the overall semaphore is the higher one.
    void Merge(const SorvuValueSet& other);
    // Prepares a set for the condition report: an average without a value
    // becomes 0 (with its minimum and maximum), an average of 0 becomes
    // 1.23e-4; a live value that is not valid, not set or carries the
    // cleared or reset bit becomes 0 with its minimum and maximum; a live
    // value of exactly 0 becomes 1.23e-4.
    void Normalize();

    uint32_t size;
    SorvuValue speed;
    SorvuValue machine;                             // also written to the "machine" trend
    SorvuValue spectrum;                            // from the point's spectrum measurement
    SorvuValue bearing;                             // also written to the "bearing" trend
    SorvuPointRecord points[kSorvuFaultClassCount]; // by SorvuFaultClass
    uint32_t semaphore_status;                      // the highest live semaphore of the six
};

#pragma pack(pop)

// The name under which the buffers know the value set.
using SorvuPointBlock = SorvuValueSet;

static_assert(sizeof(SorvuValue) == 28);
static_assert(offsetof(SorvuValue, value) == 4 && offsetof(SorvuValue, status) == 12 &&
              offsetof(SorvuValue, id) == 16 && offsetof(SorvuValue, time) == 20);
static_assert(sizeof(SorvuAverage) == 57);
static_assert(offsetof(SorvuAverage, completed) == 4 && offsetof(SorvuAverage, begin) == 5 &&
              offsetof(SorvuAverage, end) == 13 && offsetof(SorvuAverage, cnt) == 21 &&
              offsetof(SorvuAverage, avg) == 25 && offsetof(SorvuAverage, minimum) == 33 &&
              offsetof(SorvuAverage, maximum) == 41 && offsetof(SorvuAverage, num_samples) == 49 &&
              offsetof(SorvuAverage, semaphore_status) == 53);
static_assert(sizeof(SorvuLive) == 45);
static_assert(offsetof(SorvuLive, time) == 4 && offsetof(SorvuLive, status) == 12 &&
              offsetof(SorvuLive, live) == 16 && offsetof(SorvuLive, minimum) == 24 &&
              offsetof(SorvuLive, maximum) == 32 && offsetof(SorvuLive, semaphore_status) == 40 &&
              offsetof(SorvuLive, valid) == 44);
static_assert(sizeof(SorvuFastChange) == 32);
static_assert(offsetof(SorvuFastChange, live) == 4 && offsetof(SorvuFastChange, warning) == 12 &&
              offsetof(SorvuFastChange, danger) == 20 && offsetof(SorvuFastChange, semaphore_status) == 28);
static_assert(sizeof(SorvuPointRecord) == 354);
static_assert(offsetof(SorvuPointRecord, used) == 4 && offsetof(SorvuPointRecord, avg1) == 5 &&
              offsetof(SorvuPointRecord, avg2) == 62 && offsetof(SorvuPointRecord, avg3) == 119 &&
              offsetof(SorvuPointRecord, avg4) == 176 && offsetof(SorvuPointRecord, live) == 233 &&
              offsetof(SorvuPointRecord, fast_change) == 278 && offsetof(SorvuPointRecord, point_id) == 310 &&
              offsetof(SorvuPointRecord, severity) == 314);
static_assert(sizeof(SorvuValueSet) == 2244);
static_assert(offsetof(SorvuValueSet, speed) == 4 && offsetof(SorvuValueSet, machine) == 32 &&
              offsetof(SorvuValueSet, spectrum) == 60 && offsetof(SorvuValueSet, bearing) == 88 &&
              offsetof(SorvuValueSet, points) == 116 && offsetof(SorvuValueSet, semaphore_status) == 2240);

// Text forms, in fixed notation with ", " between the fields:
// an average: "  completed" or "uncompleted", begin, end, then with
// precision 1 cnt (width 4), avg, minimum, maximum and num_samples (width
// 10 each); the semaphore is not written.
std::ostream& operator<<(std::ostream& out, const SorvuAverage& average);
// time, live, minimum, maximum (width 10 each).
std::ostream& operator<<(std::ostream& out, const SorvuLive& live);
// live, warning, danger (width 10 each).
std::ostream& operator<<(std::ostream& out, const SorvuFastChange& fastChange);
// "used: " 0 or 1, then one line per average ("avg n: "), "live: " and
// "fast change: "; every line ends with "\n".
std::ostream& operator<<(std::ostream& out, const SorvuPointRecord& point);

} // namespace k7700
