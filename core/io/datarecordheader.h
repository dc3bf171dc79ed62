#pragma once
// The header of every stored measured record: 131 packed bytes at the start
// of each record of a data file, and the header of the record a buffer is
// building or showing. Processors fill it, graphs and pages read it through
// the buffer. The fields named procNN are filled by the data processors and
// kept as they are.

#include <cstddef>
#include <cstdint>

#include "core/io/packed.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class Stream;

#pragma pack(push, 1)
// Fields wider than a byte are packed::field: they read as copies, so no
// reference or pointer of their type is bound to a misaligned place.
struct DataRecordHeader {
    // 127 zero bytes, then headerVersion 1.
    DataRecordHeader();

    // The 131 bytes as they are; false on a short read or write (the
    // stream's code tells why).
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;

    // A record has content when readings or seconds were done.
    bool HasContent() const { return readingsDone != 0 || secondsDone != 0; }
    // readingsDoneByte = readingsDone limited to 255.
    void SetReadingsDoneByte();

    // Bit 0 of proc103: phase angles counted against the rotation. Setting
    // it leaves the other seven bits of the byte.
    bool IsAgainstRotation() const { return (proc103 & 0x01) != 0; }
    void SetAgainstRotation(bool against);
    // speed, status, readingsDone and secondsDone become 0.
    void ClearReadings();

    // The operations on the status word; they live with the status bits
    // (core/base/recordstatus.cpp).
    // Sets (on) or clears the slot's ICP-error (overload) bit; the slot
    // must be 0 to 3 (others do nothing).
    void SetSlotError(uint32_t slot, bool on);
    void SetSlotOverload(uint32_t slot, bool on);
    // take_over_status on the two headers' status words.
    void TakeOverStatus(const DataRecordHeader& source, uint32_t sourceSlot, uint32_t targetSlot, bool reset);
    // Takes over the header fields that describe the reading (times, speed,
    // readings and seconds done, the processors' words, the rotation flag
    // and the header version) together with the status; dcValue0 only from
    // slot 0 to slot 0, dcValue1 only from slot 1 to slot 1. The cell id,
    // the block flags, the value count, the payload size and the resolution
    // stay this header's own.
    void TakeOver(const DataRecordHeader& source, uint32_t sourceSlot, uint32_t targetSlot, bool reset);

    packed::field<uint32_t> cellId;         // item id of the cell
    packed::field<sys::FILETIME> time;      // the directory is ordered by it
    packed::field<sys::FILETIME> firstTime; // set equal to time by Save when zero
    packed::field<uint32_t> proc20;         // non-zero: graphs count the abscissa from proc25
    uint8_t readingsDoneByte;               // readingsDone limited to 255
    packed::field<uint32_t> proc25;         // origin index of the abscissa
    uint8_t hasTypeBlock;                   // 1: a type-record block follows the header
    uint8_t hasChannelBlock0;               // 1: the record of channel 0 follows
    uint8_t hasChannelBlock1;               // 1: the record of channel 1 follows
    packed::field<uint32_t> proc32;         // its first byte is the third channel flag of type 32
    packed::field<uint32_t> proc36;
    uint8_t proc40;
    packed::field<double> speed;         // Hz; 0 or less, or no value: none
    packed::field<uint32_t> speedSource; // 0 without speed
    packed::field<uint32_t> valueCount;  // values in the payload
    packed::field<uint32_t> payloadSize; // bytes of the payload after the blocks
    packed::field<uint32_t> status;      // record status word
    // The DC values of channels 0 and 1 at the reading's start, in the
    // cell's unit: the gaps of two displacement probes, which the time and
    // orbit graphs show their waveforms around. 0 when the channel has none.
    packed::field<float> dcValue0;
    packed::field<float> dcValue1;
    packed::field<double> resolution; // spectral resolution
    uint8_t proc81;
    packed::field<uint32_t> proc82;
    uint8_t proc86; // Zokt time record: 1 one merged sample set
    packed::field<uint32_t> readingsDone;
    uint8_t proc91[4]; // the motor-current class reads a float here
    packed::field<uint32_t> proc95;
    packed::field<uint32_t> secondsDone;
    uint8_t proc103; // bit 0: phase angles counted against the rotation
    packed::field<uint32_t> proc104;
    uint8_t proc108;
    uint8_t proc109[16];
    packed::field<uint16_t> proc125;
    packed::field<uint32_t> headerVersion; // 1 new; 0 in older files (levels stored in dB)
};
#pragma pack(pop)

static_assert(sizeof(DataRecordHeader) == 131, "the stored record header is 131 bytes");
static_assert(offsetof(DataRecordHeader, time) == 4);
static_assert(offsetof(DataRecordHeader, firstTime) == 12);
static_assert(offsetof(DataRecordHeader, proc20) == 20);
static_assert(offsetof(DataRecordHeader, readingsDoneByte) == 24);
static_assert(offsetof(DataRecordHeader, proc25) == 25);
static_assert(offsetof(DataRecordHeader, hasTypeBlock) == 29);
static_assert(offsetof(DataRecordHeader, hasChannelBlock0) == 30);
static_assert(offsetof(DataRecordHeader, hasChannelBlock1) == 31);
static_assert(offsetof(DataRecordHeader, proc32) == 32);
static_assert(offsetof(DataRecordHeader, proc36) == 36);
static_assert(offsetof(DataRecordHeader, proc40) == 40);
static_assert(offsetof(DataRecordHeader, speed) == 41);
static_assert(offsetof(DataRecordHeader, speedSource) == 49);
static_assert(offsetof(DataRecordHeader, valueCount) == 53);
static_assert(offsetof(DataRecordHeader, payloadSize) == 57);
static_assert(offsetof(DataRecordHeader, status) == 61);
static_assert(offsetof(DataRecordHeader, dcValue0) == 65);
static_assert(offsetof(DataRecordHeader, dcValue1) == 69);
static_assert(offsetof(DataRecordHeader, resolution) == 73);
static_assert(offsetof(DataRecordHeader, proc81) == 81);
static_assert(offsetof(DataRecordHeader, proc82) == 82);
static_assert(offsetof(DataRecordHeader, proc86) == 86);
static_assert(offsetof(DataRecordHeader, readingsDone) == 87);
static_assert(offsetof(DataRecordHeader, proc91) == 91);
static_assert(offsetof(DataRecordHeader, proc95) == 95);
static_assert(offsetof(DataRecordHeader, secondsDone) == 99);
static_assert(offsetof(DataRecordHeader, proc103) == 103);
static_assert(offsetof(DataRecordHeader, proc104) == 104);
static_assert(offsetof(DataRecordHeader, proc108) == 108);
static_assert(offsetof(DataRecordHeader, proc109) == 109);
static_assert(offsetof(DataRecordHeader, proc125) == 125);
static_assert(offsetof(DataRecordHeader, headerVersion) == 127);

} // namespace k7700
