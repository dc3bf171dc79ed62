#pragma once
// The status word of a measured record (the `status` of every stored record
// header) and the header flags of the same family. Processors set its bits
// while they measure a record, buffers test it before they compare a value
// with a condition or a limit, the online monitoring decides by it whether a
// record is worth sending, and the status text shows it.
//
// Per channel slot (the channel's position 0 to 3 in the cell's channel
// list) there is an overload bit and an ICP-error bit; slot 3 lies in bits 25
// and 26, not in 6 and 7. Bits 7 to 16 are record-wide faults, 17 to 22 the
// condition bits. Bits 6, 23, 24 and 27 to 31 carry no meaning: nothing here
// sets them, and every copy carries them over.
//
// The no-value mark of doubles lives in core/base/undef.h. None of these
// functions allocates, locks or fails.

#include <cstdint>

#include "core/base/undef.h"

namespace k7700
{

struct DataRecordHeader;

// --------------------------------------------------------------- the bits

constexpr uint32_t kStatusLowSpeed = 0x00000080;             // bit 7
constexpr uint32_t kStatusHighSpeed = 0x00000100;            // bit 8
constexpr uint32_t kStatusUnstableAmplitude = 0x00000200;    // bit 9
constexpr uint32_t kStatusUnstablePhase = 0x00000400;        // bit 10
constexpr uint32_t kStatusUnstableSpeed = 0x00000800;        // bit 11
constexpr uint32_t kStatusLineFreqError = 0x00001000;        // bit 12
constexpr uint32_t kStatusNotAvailable = 0x00002000;         // bit 13: a tested buffer had no record
constexpr uint32_t kStatusUnstableLineFreq = 0x00004000;     // bit 14
constexpr uint32_t kStatusStreamError = 0x00008000;          // bit 15
constexpr uint32_t kStatusEndOfRecord = 0x00010000;          // bit 16
constexpr uint32_t kStatusMachineNotRunning = 0x00020000;    // bit 17, condition
constexpr uint32_t kStatusConditionNotMet = 0x00040000;      // bit 18, condition
constexpr uint32_t kStatusNoTrigger = 0x00080000;            // bit 19, condition
constexpr uint32_t kStatusBlockedByControl = 0x00100000;     // bit 20, condition; no text
constexpr uint32_t kStatusSpeedConditionNotMet = 0x00200000; // bit 21, condition
constexpr uint32_t kStatusControlCellError = 0x00400000;     // bit 22, condition

// Per slot 0 to 3.
inline constexpr uint32_t kStatusSlotOverload[4] = {0x00000001, 0x00000002, 0x00000010, 0x02000000};
inline constexpr uint32_t kStatusSlotIcpError[4] = {0x00000004, 0x00000008, 0x00000020, 0x04000000};

// Groups.
constexpr uint32_t kStatusIcpErrors = 0x0400002C;
constexpr uint32_t kStatusOverloads = 0x02000013;
constexpr uint32_t kStatusChannelBits = kStatusIcpErrors | kStatusOverloads; // 0x0600003F
constexpr uint32_t kStatusRecordBits = ~kStatusChannelBits;                  // 0xF9FFFFC0
constexpr uint32_t kStatusConditionBits = 0x007E0000;                        // 17 to 22
constexpr uint32_t kStatusGateBits = 0x00660000;                             // 17, 18, 21, 22
constexpr uint32_t kStatusSkipBits = 0x00260000; // 17, 18, 21: the reading was merely skipped

static_assert(kStatusChannelBits == 0x0600003F && kStatusRecordBits == 0xF9FFFFC0);

// ------------------------------------------------------- single-bit tests

constexpr bool status_low_speed(uint32_t status)
{
    return (status & kStatusLowSpeed) != 0;
}
constexpr bool status_high_speed(uint32_t status)
{
    return (status & kStatusHighSpeed) != 0;
}
constexpr bool status_unstable_amplitude(uint32_t status)
{
    return (status & kStatusUnstableAmplitude) != 0;
}
constexpr bool status_unstable_phase(uint32_t status)
{
    return (status & kStatusUnstablePhase) != 0;
}
constexpr bool status_unstable_speed(uint32_t status)
{
    return (status & kStatusUnstableSpeed) != 0;
}
constexpr bool status_line_freq_error(uint32_t status)
{
    return (status & kStatusLineFreqError) != 0;
}
constexpr bool status_not_available(uint32_t status)
{
    return (status & kStatusNotAvailable) != 0;
}
constexpr bool status_unstable_line_freq(uint32_t status)
{
    return (status & kStatusUnstableLineFreq) != 0;
}
constexpr bool status_stream_error(uint32_t status)
{
    return (status & kStatusStreamError) != 0;
}
constexpr bool status_end_of_record(uint32_t status)
{
    return (status & kStatusEndOfRecord) != 0;
}
constexpr bool status_machine_not_running(uint32_t status)
{
    return (status & kStatusMachineNotRunning) != 0;
}
constexpr bool status_condition_not_met(uint32_t status)
{
    return (status & kStatusConditionNotMet) != 0;
}
constexpr bool status_no_trigger(uint32_t status)
{
    return (status & kStatusNoTrigger) != 0;
}
constexpr bool status_blocked_by_control(uint32_t status)
{
    return (status & kStatusBlockedByControl) != 0;
}
constexpr bool status_speed_condition_not_met(uint32_t status)
{
    return (status & kStatusSpeedConditionNotMet) != 0;
}
constexpr bool status_control_cell_error(uint32_t status)
{
    return (status & kStatusControlCellError) != 0;
}

// ------------------------------------------------------------ channel bits

// The slot's ICP-error (overload) bit; false for a slot above 3.
bool status_slot_error(uint32_t slot, uint32_t status);
bool status_slot_overload(uint32_t slot, uint32_t status);
bool status_has_error(uint32_t status);
bool status_has_overload(uint32_t status);
// Sets (on) or clears the slot's bit; a slot above 3 changes nothing.
void status_set_slot_error(uint32_t& status, uint32_t slot, bool on);
void status_set_slot_overload(uint32_t& status, uint32_t slot, bool on);

// ------------------------------------------------------------- fault tests
// Each starts from the word without the ICP-error bits (ignoreIcpErrors) and
// without the overload bits (ignoreOverloads).

// Also without the condition bits when ignoreConditions; true when any bit
// remains. Buffers pass true for ignoreConditions before a condition test.
bool status_has_fault(bool ignoreIcpErrors, bool ignoreOverloads, bool ignoreConditions, uint32_t status);
// True when a bit outside `mask` remains.
bool status_has_fault_outside(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t mask, uint32_t status);
// The remaining word without the bits of `mask`.
uint32_t status_fault_bits(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t mask, uint32_t status);
// True when a bit other than the skip bits remains: a record whose reading
// was merely skipped never counts.
bool status_has_data_fault(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t status);
// The remaining word, also without the condition bits (ignoreConditions)
// and the gate bits (ignoreGates).
uint32_t status_filter(bool ignoreIcpErrors, bool ignoreOverloads, bool ignoreConditions, bool ignoreGates,
                       uint32_t status);

// --------------------------------------------------------------- take-over

// A record made from another cell's record takes its status over: the
// record-wide bits are added (the target starts from 0 when `reset`), and
// the channel bits of the source's slot replace those of the target's slot.
// With either slot above 3 no channel bit changes.
void take_over_status(uint32_t& target, uint32_t source, uint32_t sourceSlot, uint32_t targetSlot,
                      bool reset);

} // namespace k7700
