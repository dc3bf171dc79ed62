// The record status word: its bits and groups, the fault tests that buffers
// and the online monitoring apply, and the take-over of a source record's
// status (and header fields) by a record made from it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/base/recordstatus.h"
#include "core/io/datarecordheader.h"

using namespace k7700;

// Pins down the record status word from single bits up to whole headers. It starts with the tests
// for one bit and for the channel slots, goes on to the masks that decide which bits count as a
// fault, and ends with the take-over of a status by another record. The header tests build on the
// bare-word ones: they take the expected status from take_over_status, so a mistake there should
// be looked for in the bare-word test first.
TEST(RecordStatusBits, EachNamedTestReadsOnlyItsBit)
{
    struct Case {
        const char* name;
        std::function<bool(uint32_t)> test;
        int bit;
    };
    const std::vector<Case> cases = {
        {"low speed", status_low_speed, 7},
        {"high speed", status_high_speed, 8},
        {"unstable amplitude", status_unstable_amplitude, 9},
        {"unstable phase", status_unstable_phase, 10},
        {"unstable speed", status_unstable_speed, 11},
        {"line frequency error", status_line_freq_error, 12},
        {"not available", status_not_available, 13},
        {"unstable line frequency", status_unstable_line_freq, 14},
        {"stream error", status_stream_error, 15},
        {"end of record", status_end_of_record, 16},
        {"machine not running", status_machine_not_running, 17},
        {"condition not met", status_condition_not_met, 18},
        {"no trigger", status_no_trigger, 19},
        {"blocked by control", status_blocked_by_control, 20},
        {"speed condition not met", status_speed_condition_not_met, 21},
        {"control cell error", status_control_cell_error, 22},
    };
    for (const Case& c : cases)
        for (int bit = 0; bit < 32; ++bit) {
            // Each function sees every bit alone and then every word with just one bit clear. The
            // first form catches a test that reads a wrong or additional bit, the second one that
            // is disturbed by the others.
            EXPECT_EQ(c.test(1u << bit), bit == c.bit) << c.name << " with bit " << bit;
            EXPECT_EQ(c.test(~(1u << bit)), bit != c.bit) << c.name << " without bit " << bit;
        }
}

TEST(RecordStatusBits, ChannelSlots)
{
    // The slot bits are not evenly spaced: slots 0 to 3 have their overload at bits 0, 1, 4 and 25
    // and their ICP error at bits 2, 3, 5 and 26. Shifting by the slot number would therefore hit
    // wrong bits from slot 2 on.
    const uint32_t overload[] = {0x1, 0x2, 0x10, 0x2000000};
    const uint32_t icp[] = {0x4, 0x8, 0x20, 0x4000000};
    for (uint32_t slot = 0; slot < 4; ++slot) {
        EXPECT_TRUE(status_slot_overload(slot, overload[slot])) << slot;
        EXPECT_FALSE(status_slot_error(slot, overload[slot])) << slot;
        EXPECT_TRUE(status_slot_error(slot, icp[slot])) << slot;
        EXPECT_FALSE(status_slot_overload(slot, icp[slot])) << slot;
        EXPECT_TRUE(status_has_overload(overload[slot]));
        EXPECT_TRUE(status_has_error(icp[slot]));
        EXPECT_FALSE(status_has_error(overload[slot]));
        // The bits 6 and 7 are not slot 3.
        EXPECT_FALSE(status_slot_overload(slot, 0xC0)) << slot;
        EXPECT_FALSE(status_slot_error(slot, 0xC0)) << slot;
    }
    // Slot 4 does not exist and answers false even with all 32 bits set.
    EXPECT_FALSE(status_slot_error(4, 0xFFFFFFFF));
    EXPECT_FALSE(status_slot_overload(4, 0xFFFFFFFF));

    EXPECT_EQ(kStatusIcpErrors, 0x0400002Cu);
    EXPECT_EQ(kStatusOverloads, 0x02000013u);
    EXPECT_EQ(kStatusChannelBits, 0x0600003Fu);
    // The record bits are the exact complement of the channel bits, so each bit of the word
    // belongs to one of the two groups, including those without a meaning.
    EXPECT_EQ(kStatusRecordBits, 0xF9FFFFC0u);
    EXPECT_EQ(kStatusConditionBits, 0x007E0000u);
    EXPECT_EQ(kStatusGateBits, 0x00660000u);
    EXPECT_EQ(kStatusSkipBits, 0x00260000u);

    uint32_t status = 0x80000000; // a bit without meaning stays
    status_set_slot_error(status, 3, true);
    status_set_slot_overload(status, 2, true);
    EXPECT_EQ(status, 0x84000010u);
    status_set_slot_error(status, 3, false);
    // A slot out of range changes nothing: only the ICP error of slot 3 goes away, and 0x84000010
    // becomes 0x80000010.
    status_set_slot_overload(status, 7, true);
    EXPECT_EQ(status, 0x80000010u);
}

TEST(RecordStatusFault, Masks)
{
    // The three flags say what to ignore, not what to look for. A fault is any bit left after the
    // ignored groups are taken out, so an unnamed bit such as 0x00800000 counts too.
    struct Case {
        const char* what;
        bool icp;
        bool overload;
        bool conditions;
        uint32_t status;
        bool fault;
    };
    const std::vector<Case> cases = {
        {"clean", false, false, false, 0, false},
        {"channel and condition bits, all ignored", true, true, true, 0x0600003F | 0x007E0000, false},
        {"with low speed", true, true, true, 0x0600003F | 0x007E0000 | 0x80, true},
        {"ICP error not ignored", false, true, true, 0x4, true},
        {"overload not ignored", true, false, true, 0x2000000, true},
        {"condition not ignored", true, true, false, 0x00040000, true},
        {"a bit without meaning", true, true, true, 0x00800000, true},
        {"bit 6", true, true, true, 0x40, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_has_fault(c.icp, c.overload, c.conditions, c.status), c.fault) << c.what;

    // The data test has no flag for conditions. It lets bits 17, 18 and 21 pass, which are the
    // bits of kStatusSkipBits, while bits 19 and 22 are still faults.
    EXPECT_FALSE(status_has_data_fault(true, true, 0x00040000));
    EXPECT_FALSE(status_has_data_fault(true, true, 0x00260000));
    EXPECT_TRUE(status_has_data_fault(true, true, 0x00400000));
    EXPECT_TRUE(status_has_data_fault(true, true, 0x00080000));
    EXPECT_TRUE(status_has_data_fault(false, true, 0x4));
    EXPECT_FALSE(status_has_data_fault(true, false, 0x4));

    // The last flag takes out the gate bits 17, 18, 21 and 22: 0x00FE0000 without 0x00660000
    // leaves 0x00980000, and 0x80 stays. In the next line the third flag removes all condition
    // bits, 17 to 22, so of that group only 0x00800000 remains.
    EXPECT_EQ(status_filter(true, true, false, true, 0x0600003F | 0x00FE0080), 0x00980080u);
    EXPECT_EQ(status_filter(false, false, true, false, 0x0600003F | 0x00FE0080), 0x0680003Fu | 0x80u);
    EXPECT_EQ(status_filter(true, false, false, false, 0x0400002C), 0u);

    // The ICP errors go because of the first flag and 0x80 because the mask names it; overload 0x1
    // and bit 0x100 are left, together 0x101.
    EXPECT_EQ(status_fault_bits(true, false, 0x80, 0x0400002C | 0x1 | 0x80 | 0x100), 0x101u);
    EXPECT_TRUE(status_has_fault_outside(false, false, 0x80, 0x81));
    EXPECT_FALSE(status_has_fault_outside(false, true, 0x80, 0x81));
}

TEST(RecordStatusTakeOver, BareWord)
{
    struct Case {
        const char* what;
        uint32_t target;
        uint32_t source;
        uint32_t sourceSlot;
        uint32_t targetSlot;
        bool reset;
        uint32_t result;
    };
    // The source slot's two bits replace those of the target slot and move to its positions: 0xA
    // in slot 1 becomes 0x06000000 in slot 3. Bits outside the channels are added to the target's,
    // or replace them on reset. With a slot out of range no channel bits are taken over, yet a
    // reset still clears the old ones and brings the source's record-wide bits.
    const std::vector<Case> cases = {
        {"ICP error of slot 0 to slot 2", 0x80, 0x4, 0, 2, false, 0xA0},
        {"target slot out of range", 0x80, 0x4, 0, 5, false, 0x80},
        {"source slot out of range", 0x80, 0x4, 4, 0, false, 0x80},
        {"reset with a slot out of range clears the channel bits", 0x0600003F | 0x80, 0x100, 0, 5, true,
         0x100},
        {"record-wide bits accumulate", 0x80, 0x100, 0, 0, false, 0x180},
        {"reset drops the target's record-wide bits", 0x80, 0x100, 0, 0, true, 0x100},
        {"a channel's bits are replaced", 0x4 | 0x1, 0x0, 0, 0, false, 0x0},
        {"slot 3 to slot 1", 0x0, 0x06000000, 3, 1, false, 0xA},
        {"slot 1 to slot 3", 0x0, 0xA, 1, 3, false, 0x06000000},
        {"other slots of the target stay", 0x10 | 0x20, 0x1, 0, 0, false, 0x31},
        {"the source's other slots do not come", 0x0, 0x02000000 | 0x20, 0, 0, false, 0x0},
        {"bits without meaning come along", 0x0, 0x80800040, 0, 0, false, 0x80800040},
    };
    for (const Case& c : cases) {
        // The take-over changes its first argument in place, so it works on a copy of the table's
        // value.
        uint32_t target = c.target;
        take_over_status(target, c.source, c.sourceSlot, c.targetSlot, c.reset);
        EXPECT_EQ(target, c.result) << c.what;
    }
}

namespace
{

// A header with every byte set to a pattern of its own.
DataRecordHeader patterned(uint8_t seed)
{
    DataRecordHeader header;
    auto* bytes = reinterpret_cast<uint8_t*>(&header);
    // The factor 7 gives neighbouring bytes different values, and two seeds give different bytes
    // at every offset. With seeds 3 and 100 they differ by 97, so no field can seem to come from
    // the wrong header by chance.
    for (size_t i = 0; i < sizeof(header); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return header;
}

template <typename T> bool same_field(const DataRecordHeader& a, const DataRecordHeader& b, size_t offset)
{
    // Comparing bytes avoids reading a float at an odd offset such as 65, and the pattern may also
    // form a NaN, which would never compare equal as a number.
    return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + offset,
                       reinterpret_cast<const uint8_t*>(&b) + offset, sizeof(T)) == 0;
}

} // namespace

TEST(RecordStatusTakeOver, Header)
{
    const DataRecordHeader source = patterned(3);
    const DataRecordHeader original = patterned(100);
    DataRecordHeader target = original;
    target.TakeOver(source, 0, 0, false);

    struct Field {
        const char* name;
        size_t offset;
        size_t size;
        bool fromSource;
    };
    // The offsets skip 61 to 64, and the status word is checked on its own below because it is
    // merged and not copied. With slot 0 going to slot 0, only the first DC value follows the
    // source.
    const std::vector<Field> fields = {
        {"cellId", 0, 4, false},
        {"time", 4, 8, true},
        {"firstTime", 12, 8, true},
        {"proc20", 20, 4, true},
        {"readingsDoneByte", 24, 1, true},
        {"proc25", 25, 4, true},
        {"block flags", 29, 3, false},
        {"proc32", 32, 4, false},
        {"proc36", 36, 4, false},
        {"proc40", 40, 1, false},
        {"speed", 41, 8, true},
        {"speedSource", 49, 4, true},
        {"valueCount", 53, 4, false},
        {"payloadSize", 57, 4, false},
        {"dcValue0", 65, 4, true},
        {"dcValue1", 69, 4, false},
        {"resolution", 73, 8, false},
        {"proc81", 81, 1, true},
        {"proc82", 82, 4, true},
        {"proc86", 86, 1, true},
        {"readingsDone", 87, 4, true},
        {"proc91", 91, 4, true},
        {"proc95", 95, 4, true},
        {"secondsDone", 99, 4, true},
        {"proc103", 103, 1, true},
        {"proc104", 104, 4, true},
        {"proc108", 108, 1, false},
        {"proc109", 109, 16, false},
        {"proc125", 125, 2, false},
        {"headerVersion", 127, 4, true},
    };
    const auto* t = reinterpret_cast<const uint8_t*>(&target);
    for (const Field& f : fields) {
        const auto* expected = reinterpret_cast<const uint8_t*>(f.fromSource ? &source : &original);
        EXPECT_EQ(std::memcmp(t + f.offset, expected + f.offset, f.size), 0) << f.name;
    }
    uint32_t status = original.status;
    take_over_status(status, source.status, 0, 0, false);
    // The braces make a plain uint32_t from the member, so the macro binds its reference to that
    // copy and not to a field inside the header.
    EXPECT_EQ(uint32_t{target.status}, status);

    DataRecordHeader second = original;
    // A reset does not widen what is copied: the DC value of slot 1 comes from the source, while
    // that of slot 0 stays the target's.
    second.TakeOver(source, 1, 1, true);
    EXPECT_TRUE(same_field<float>(second, source, 69));
    EXPECT_TRUE(same_field<float>(second, original, 65));

    // Slot 0 to slot 1 takes neither DC value.
    DataRecordHeader third = original;
    third.TakeOver(source, 0, 1, false);
    EXPECT_TRUE(same_field<float>(third, original, 65));
    EXPECT_TRUE(same_field<float>(third, original, 69));
}

TEST(RecordStatusHeader, SlotBitsAndTakeOver)
{
    DataRecordHeader header;
    header.status = 0x80;
    header.SetSlotError(3, true);
    header.SetSlotOverload(1, true);
    EXPECT_EQ(uint32_t{header.status}, 0x04000082u);
    header.SetSlotOverload(1, false);
    EXPECT_EQ(uint32_t{header.status}, 0x04000080u);

    DataRecordHeader source;
    source.status = 0x8 | 0x200;
    // The ICP error of slot 1, 0x8, arrives as 0x4 in slot 0 and 0x200 comes along unchanged. The
    // reset drops the target's own 0x04000080, which leaves 0x204.
    header.TakeOverStatus(source, 1, 0, true);
    EXPECT_EQ(uint32_t{header.status}, 0x204u);
}
