/*
 * Tests, filters and passes on the bits of a record's status word. The fault tests begin by
 * dropping the ICP-error and overload groups that the caller ignores and then mask off further
 * bits; whatever is left is the fault. The slot functions look their bit up in the per-slot
 * tables, because the bits of the four slots follow no single pattern. The header's methods apply
 * the same functions to its own status field.
 */
#include "core/base/recordstatus.h"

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
    // The range test has to come first: it keeps a slot above 3 from indexing past the four-entry
    // table.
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

bool status_has_fault(bool ignoreIcpErrors, bool ignoreOverloads, bool ignoreConditions, uint32_t status)
{
    // The gate bits need no flag here: all four lie within the condition bits and go with them
    // when ignoreConditions is set.
    return status_filter(ignoreIcpErrors, ignoreOverloads, ignoreConditions, false, status) != 0;
}

bool status_has_fault_outside(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t mask, uint32_t status)
{
    return status_fault_bits(ignoreIcpErrors, ignoreOverloads, mask, status) != 0;
}

uint32_t status_fault_bits(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t mask, uint32_t status)
{
    // Bits without a meaning, such as bit 6, are not removed and count as a fault unless `mask`
    // covers them.
    return without_ignored(ignoreIcpErrors, ignoreOverloads, status) & ~mask;
}

bool status_has_data_fault(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t status)
{
    // Condition bits 19, 20 and 22 are not skip bits and do count: 0x00240000 (bits 18 and 21)
    // gives false, 0x00400000 (bit 22) gives true.
    return (without_ignored(ignoreIcpErrors, ignoreOverloads, status) & ~kStatusSkipBits) != 0;
}

uint32_t status_filter(bool ignoreIcpErrors, bool ignoreOverloads, bool ignoreConditions, bool ignoreGates,
                       uint32_t status)
{
    uint32_t rest = without_ignored(ignoreIcpErrors, ignoreOverloads, status);
    if (ignoreConditions)
        rest &= ~kStatusConditionBits;
    // Makes a difference only while the condition bits are kept; of those it then leaves just 19
    // and 20.
    if (ignoreGates)
        rest &= ~kStatusGateBits;
    return rest;
}

void take_over_status(uint32_t& target, uint32_t source, uint32_t sourceSlot, uint32_t targetSlot, bool reset)
{
    uint32_t result = reset ? 0 : target;
    // Added, not replaced: without `reset` a record-wide fault already in the target stays even if
    // the source lacks it.
    result |= source & kStatusRecordBits;
    if (sourceSlot < kSlotCount && targetSlot < kSlotCount) {
        // Source 0x00000081 taken from slot 0 to slot 3 with `reset` gives 0x02000080: low speed
        // stays and the overload moves from bit 0 to bit 25. set_bit also clears, so a fault of
        // the target's slot goes when the source's slot has none.
        set_bit(result, kStatusSlotIcpError[targetSlot], (source & kStatusSlotIcpError[sourceSlot]) != 0);
        set_bit(result, kStatusSlotOverload[targetSlot], (source & kStatusSlotOverload[sourceSlot]) != 0);
    }
    target = result;
}

// The header is packed: its fields are copied through values, never bound
// to references. These members of the header are kept here, with the bits
// they set.
void DataRecordHeader::TakeOverStatus(const DataRecordHeader& source, uint32_t sourceSlot,
                                      uint32_t targetSlot, bool reset)
{
    uint32_t word = status;
    take_over_status(word, source.status, sourceSlot, targetSlot, reset);
    status = word;
}

void DataRecordHeader::TakeOver(const DataRecordHeader& source, uint32_t sourceSlot, uint32_t targetSlot,
                                bool reset)
{
    time = source.time;
    firstTime = source.firstTime;
    proc20 = source.proc20;
    readingsDoneByte = source.readingsDoneByte;
    proc25 = source.proc25;
    speed = source.speed;
    speedSource = source.speedSource;
    // The status is merged by slot while the other fields are overwritten; `reset` affects nothing
    // but this call.
    TakeOverStatus(source, sourceSlot, targetSlot, reset);
    // A DC value is taken over only when it stays in its slot; going from slot 0 to slot 1 leaves
    // both DC values of the target as they were.
    if (sourceSlot == 0 && targetSlot == 0)
        dcValue0 = source.dcValue0;
    if (sourceSlot == 1 && targetSlot == 1)
        dcValue1 = source.dcValue1;
    proc81 = source.proc81;
    proc82 = source.proc82;
    proc86 = source.proc86;
    readingsDone = source.readingsDone;
    // The bound is a size in bytes, which fits as long as the elements of proc91 are one byte
    // each.
    for (size_t i = 0; i < sizeof(proc91); ++i)
        proc91[i] = source.proc91[i];
    proc95 = source.proc95;
    secondsDone = source.secondsDone;
    proc103 = source.proc103;
    proc104 = source.proc104;
    headerVersion = source.headerVersion;
}

void DataRecordHeader::SetSlotError(uint32_t slot, bool on)
{
    uint32_t word = status;
    status_set_slot_error(word, slot, on);
    status = word;
}

void DataRecordHeader::SetSlotOverload(uint32_t slot, bool on)
{
    uint32_t word = status;
    status_set_slot_overload(word, slot, on);
    status = word;
}

} // namespace k7700
