// The recorder's settings structures: their stored blocks against hand-built
// bytes, older and newer blocks, and the flag rule.

#include <gtest/gtest.h>

#include "model/celltype/recordersettings.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using recbytes::Bytes;
using recbytes::read_back;

namespace
{

// Returns the bytes the record writes. The record is not const because writing may correct it, as
// the test of the signal source shows for its counts. The helper returns a value, so it uses
// EXPECT; ASSERT works only in functions that return void.
template <typename Record> std::vector<uint8_t> written_by(Record& record)
{
    std::vector<uint8_t> out;
    out.reserve(64);
    StreamMem stream;
    stream.AttachVector(&out);
    EXPECT_TRUE(record.Write(stream));
    return out;
}

} // namespace

// Fills the first word and the counts with values that must not reach the block: 77 becomes 0, and
// the counts 0, 12 and 3 become 4, 4 and 1.
TEST(RecorderSettings, SignalSourceBlockAlwaysStoresItsArraySizes)
{
    SignalSourceSettings settings;
    settings.size = 77;
    settings.sampleRate = 32768;
    settings.flag = false;
    settings.acCount = 0;
    settings.dcCount = 12;
    settings.tachoCount = 3;
    settings.acOn[3] = true;
    settings.dcOn[0] = true;
    settings.group = 2;
    // The fields follow each other without padding: first word, rate, flag, three counts, nine
    // switches and the group, 34 bytes in all. The switches are four AC, four DC and the tacho.
    // The first AC switch is 1 although the test never sets it, because it is on by default.
    const std::vector<uint8_t> expected = Bytes()
                                              .u32(0)
                                              .i32(32768)
                                              .u8(0)
                                              .u32(4)
                                              .u32(4)
                                              .u32(1)
                                              .u8(1)
                                              .u8(0)
                                              .u8(0)
                                              .u8(1)
                                              .u8(1)
                                              .u8(0)
                                              .u8(0)
                                              .u8(0)
                                              .u8(0)
                                              .u32(2)
                                              .block();
    // Holds the hand-built bytes against the declared size first, so that a slip in the list above
    // is not taken for a fault of the writer.
    ASSERT_EQ(expected.size(), SignalSourceSettings::StoredSize());
    EXPECT_EQ(written_by(settings), expected);
    // Writing corrects the counts in the record itself, not only in the bytes.
    EXPECT_EQ(settings.acCount, 4u);
    EXPECT_EQ(settings.dcCount, 4u);
    EXPECT_EQ(settings.tachoCount, 1u);

    SignalSourceSettings back;
    // A value that differs from the stored one, so that reading has to replace it.
    back.sampleRate = 1;
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(back.size, 0u); // the first word is not stored
    EXPECT_EQ(back.sampleRate, 32768);
    EXPECT_FALSE(back.flag);
    EXPECT_TRUE(back.acOn[0] && back.acOn[3] && back.dcOn[0]);
    EXPECT_FALSE(back.acOn[1] || back.dcOn[1] || back.tachoOn);
    EXPECT_EQ(back.group, 2u);
}

// The trigger channel takes one byte between two floats, so every field after it is unaligned in
// the block. An external start is stored as 1.
TEST(RecorderSettings, RecordSettingsBlock)
{
    RecordSettings settings;
    settings.length = 10.5f;
    settings.startOfRecording = KR7_REC_TRIGGER_EXTERNAL;
    settings.triggerLevel = -0.5f;
    settings.triggerChannel = 2;
    settings.pretrigger = 3.0f;
    settings.lengthTimeUnit = 1;
    settings.pretriggerTimeUnit = 1;
    const std::vector<uint8_t> expected =
        Bytes().u32(0).f32(10.5f).u32(1).f32(-0.5f).u8(2).f32(3.0f).u32(1).u32(1).block();
    ASSERT_EQ(expected.size(), RecordSettings::StoredSize());
    EXPECT_EQ(written_by(settings), expected);

    RecordSettings back;
    ASSERT_TRUE(read_back(expected, back));
    // Writing the record again compares all stored fields at once, without naming each.
    EXPECT_EQ(written_by(back), expected);
}

// Reads three blocks: one that ends early, one that is longer than the known fields, and one with
// the first word only.
TEST(RecorderSettings, OlderBlocksKeepDefaultsAndFlagsAreMended)
{
    // Up to the AC switches, each stored as 2: read as on.
    const std::vector<uint8_t> older =
        Bytes().u32(0).i32(8192).u8(5).u32(4).u32(4).u32(1).u8(2).u8(0).u8(2).u8(0).block();
    SignalSourceSettings back;
    ASSERT_TRUE(read_back(older, back));
    // The fields the block holds are taken, and those behind its end keep their defaults: DC and
    // tacho off, group 0.
    EXPECT_EQ(back.sampleRate, 8192);
    // The flag was stored as 5. A bool may only hold 0 or 1, so any other byte has to be turned
    // into true while reading.
    EXPECT_TRUE(back.flag);
    EXPECT_TRUE(back.acOn[0] && back.acOn[2]);
    EXPECT_FALSE(back.dcOn[0] || back.tachoOn);
    EXPECT_EQ(back.group, 0u);

    // A newer record-settings block with four more bytes.
    const std::vector<uint8_t> newer =
        Bytes().u32(0).f32(1.0f).u32(2).f32(2.0f).u8(1).f32(0.5f).u32(1).u32(0).u32(0xFFFFFFFF).block();
    RecordSettings settings;
    // The surplus bytes at the end are passed over, and the known fields are read as usual.
    ASSERT_TRUE(read_back(newer, settings));
    EXPECT_EQ(settings.startOfRecording, KR7_REC_TRIGGER_AMPLITUDE);
    EXPECT_EQ(settings.lengthTimeUnit, 1u);

    const std::vector<uint8_t> empty = Bytes().u32(0).block();
    // The settings still hold the level 2.0 and the amplitude start of the block before. Getting
    // 1.0 and free run shows that reading goes back to the defaults first and does not keep what
    // the record held.
    ASSERT_TRUE(read_back(empty, settings));
    EXPECT_EQ(settings.triggerLevel, 1.0f);
    EXPECT_EQ(settings.startOfRecording, KR7_REC_TRIGGER_FREERUN);
}
