/*
 * Tests, filters and changes the bits of a 32-bit status word, and carries status and readings
 * from one data record header to another. The functions keep no state: the status ones work by
 * masking with the kStatus constants, and the header functions for slots and take-over load the
 * status into a local variable, apply the matching status function and store it back. A slot
 * number of 4 or more matches nothing and changes no slot bit.
 */
#include "model/buffer/recordstatus.h"

#include "core/io/datarecordheader.h"

namespace k7700
{

namespace
{

constexpr uint32_t kSlotCount = 4;

uint32_t without_ignored(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t status)
{
    if (ignoreIcpErrors)
        status &= ~kStatusIcpErrors;
    if (ignoreOverloads)
        status &= ~kStatusOverloads;
    return status;
}

void set_bit(uint32_t& status, uint32_t bit, bool on)
{
    if (on)
        status |= bit;
    else
        status &= ~bit;
}

} // namespace

bool status_slot_error(uint32_t slot, uint32_t status)
{
    return slot < kSlotCount && (status & kStatusSlotIcpError[slot]) != 0;
}

bool status_slot_overload(uint32_t slot, uint32_t status)
{
    return slot < kSlotCount && (status & kStatusSlotOverload[slot]) != 0;
}

bool status_has_error(uint32_t status)
{
    return (status & kStatusIcpErrors) != 0;
}

bool status_has_overload(uint32_t status)
{
    return (status & kStatusOverloads) != 0;
}

void status_set_slot_error(uint32_t& status, uint32_t slot, bool on)
{
    if (slot < kSlotCount)
        set_bit(status, kStatusSlotIcpError[slot], on);
}

void status_set_slot_overload(uint32_t& status, uint32_t slot, bool on)
{
    if (slot < kSlotCount)
        set_bit(status, kStatusSlotOverload[slot], on);
}

// Any bit left after the masking counts as a fault, so a newly introduced status bit does too
// until one of the masks covers it.
bool status_has_fault(bool ignoreIcpErrors, bool ignoreOverloads, bool ignoreConditions, uint32_t status)
{
    uint32_t rest = without_ignored(ignoreIcpErrors, ignoreOverloads, status);
    if (ignoreConditions)
        rest &= ~kStatusConditionBits;
    return rest != 0;
}

bool status_has_fault_outside(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t mask, uint32_t status)
{
    return status_fault_bits(ignoreIcpErrors, ignoreOverloads, mask, status) != 0;
}

// mask names the bits to leave out, not the ones to keep: with nothing ignored, status 0x06 and
// mask 0x02 give 0x04.
uint32_t status_fault_bits(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t mask, uint32_t status)
{
    return without_ignored(ignoreIcpErrors, ignoreOverloads, status) & ~mask;
}

bool status_has_data_fault(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t status)
{
    return (without_ignored(ignoreIcpErrors, ignoreOverloads, status) & ~kStatusSkipBits) != 0;
}

uint32_t status_filter(bool ignoreIcpErrors, bool ignoreOverloads, bool ignoreConditions, bool ignoreGates,
                       uint32_t status)
{
    uint32_t rest = without_ignored(ignoreIcpErrors, ignoreOverloads, status);
    if (ignoreConditions)
        rest &= ~kStatusConditionBits;
    if (ignoreGates)
        rest &= ~kStatusGateBits;
    return rest;
}

// The two kinds of bits combine differently. Record bits are only added, so without reset those of
// earlier sources stay set; the slot's two bits are replaced, so a source without an error clears
// the target slot's. The target's other slots are kept, or cleared with reset. With a slot number
// out of range only the record bits are taken.
void take_over_status(uint32_t& target, uint32_t source, uint32_t sourceSlot, uint32_t targetSlot, bool reset)
{
    uint32_t result = reset ? 0 : target;
    result |= source & kStatusRecordBits;
    if (sourceSlot < kSlotCount && targetSlot < kSlotCount) {
        set_bit(result, kStatusSlotIcpError[targetSlot], (source & kStatusSlotIcpError[sourceSlot]) != 0);
        set_bit(result, kStatusSlotOverload[targetSlot], (source & kStatusSlotOverload[sourceSlot]) != 0);
    }
    target = result;
}

// The header is packed: its fields are copied through values, never bound
// to references.
void header_take_over_status(DataRecordHeader& target, const DataRecordHeader& source, uint32_t sourceSlot,
                             uint32_t targetSlot, bool reset)
{
    uint32_t status = target.status;
    take_over_status(status, source.status, sourceSlot, targetSlot, reset);
    target.status = status;
}

// reset concerns the status alone; the other fields copied here are overwritten whatever it says,
// so after several sources they come from the last one.
void header_take_over(DataRecordHeader& target, const DataRecordHeader& source, uint32_t sourceSlot,
                      uint32_t targetSlot, bool reset)
{
    target.time = source.time;
    target.firstTime = source.firstTime;
    target.proc20 = source.proc20;
    target.readingsDoneByte = source.readingsDoneByte;
    target.proc25 = source.proc25;
    target.speed = source.speed;
    target.speedSource = source.speedSource;
    header_take_over_status(target, source, sourceSlot, targetSlot, reset);
    // A DC value moves only when slot 0 stays 0 or slot 1 stays 1; otherwise the target keeps its
    // own.
    if (sourceSlot == 0 && targetSlot == 0)
        target.dcValue0 = source.dcValue0;
    if (sourceSlot == 1 && targetSlot == 1)
        target.dcValue1 = source.dcValue1;
    target.proc81 = source.proc81;
    target.proc82 = source.proc82;
    target.proc86 = source.proc86;
    target.readingsDone = source.readingsDone;
    // sizeof serves as the number of elements, which holds only while they are one byte each.
    for (size_t i = 0; i < sizeof(target.proc91); ++i)
        target.proc91[i] = source.proc91[i];
    target.proc95 = source.proc95;
    target.secondsDone = source.secondsDone;
    target.proc103 = source.proc103;
    target.proc104 = source.proc104;
    target.headerVersion = source.headerVersion;
}

void header_set_slot_error(DataRecordHeader& header, uint32_t slot, bool on)
{
    uint32_t status = header.status;
    status_set_slot_error(status, slot, on);
    header.status = status;
}

void header_set_slot_overload(DataRecordHeader& header, uint32_t slot, bool on)
{
    uint32_t status = header.status;
    status_set_slot_overload(status, slot, on);
    header.status = status;
}

bool header_is_against_rotation(const DataRecordHeader& header)
{
    return (header.proc103 & 0x01) != 0;
}

void header_set_against_rotation(DataRecordHeader& header, bool against)
{
    // Only bit 0 changes: 0x06 becomes 0x07 with against and stays 0x06 without.
    header.proc103 = static_cast<uint8_t>(against ? header.proc103 | 0x01 : header.proc103 & ~0x01);
}

void header_clear_readings(DataRecordHeader& header)
{
    header.speed = 0.0;
    header.status = 0;
    header.readingsDone = 0;
    header.secondsDone = 0;
}

} // namespace k7700
