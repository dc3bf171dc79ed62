// The recorder header's stored block and the sizes derived from it.

#include <gtest/gtest.h>

#include <vector>

#include "core/base/recordheader.h"
#include "core/io/packed.h"
#include "tests/support/record_bytes.h"

using namespace k7700;

// Writes a recorder header to bytes, shortens them and reads them back, then works out block size,
// duration and preview point size from the fields alone. The first test rests on the size word
// that opens the block and tells the reader where the stored fields end. The second needs no
// stream.
TEST(RecordHeader, StoredBlockCutAfterStartTimeKeepsDefaults)
{
    RecordHeader h = RecordHeader::Default();
    h.groups = 512;
    h.startTime = sys::u64_to_filetime(132'000'000'000'000'000ull);
    h.slots[0] = 3;
    h.sensors[2].sensitivity = 10.0f;
    h.sensorTypes[3].offset = 2.5f;
    h.factors[1] = 2.0f;
    h.floats[1] = 3.0f;
    h.bias = -120;
    std::vector<uint8_t> bytes = recbytes::written(h);
    // Size word, source block, four words, start time.
    const uint32_t cut = 4 + 34 + 16 + 8;
    bytes.resize(cut);
    // The size word has to shrink with the data. Left at the full size it would claim more than
    // the stream holds, and the read would be refused as in the last step.
    packed::store<uint32_t>(bytes.data(), cut);
    RecordHeader back;
    ASSERT_TRUE(recbytes::read_back(bytes, back));
    EXPECT_EQ(back.groups, 512u);
    EXPECT_EQ(back.startTime.dwLowDateTime, h.startTime.dwLowDateTime);
    EXPECT_EQ(back.slots[0], 0);
    EXPECT_EQ(back.sensors[2], Sensor::Default());
    EXPECT_EQ(back.sensorTypes[3], SensorType::Default());
    EXPECT_EQ(back.factors[1], 1.0f);
    EXPECT_EQ(back.floats[1], 1.0f);
    EXPECT_EQ(back.bias, 0);

    // A block that claims more than the stream holds is an overrun.
    bytes = recbytes::written(h);
    bytes.resize(bytes.size() - 6);
    EXPECT_FALSE(recbytes::read_back(bytes, back));
}

TEST(RecordHeader, DerivedValues)
{
    struct Case {
        int32_t rate;
        int channels;
        int dc;
        bool tacho;
        uint64_t blockSize;
        uint64_t duration;
        int32_t pointSize;
    };
    // The block sizes follow 1024 * (1 + 24 * channels) + 16, so 4 channels give 1024 * 97 + 16.
    // Three times the rate leaves a third of the duration, rounded down to 416'666; rate 0 gives
    // 0. A preview point takes 8 per channel and 4 more for each DC channel and the tacho: 2 * 8 +
    // 4 + 4 = 24.
    const Case cases[] = {
        {65536, 4, 0, false, 1024 * 97 + 16, 1'250'000, 32},
        {196608, 0, 0, true, 1024 + 16, 416'666, 4},
        {65536, 2, 1, true, 1024 * 49 + 16, 1'250'000, 24},
        {0, 1, 0, false, 1024 * 25 + 16, 0, 8},
    };
    for (const Case& c : cases) {
        RecordHeader h = RecordHeader::Default();
        h.sampleRate = c.rate;
        for (int i = 0; i < 4; ++i) {
            h.channelOn[i] = i < c.channels ? 1 : 0;
            h.dcOn[i] = i < c.dc;
        }
        h.tachoOn = c.tacho;
        SCOPED_TRACE(c.channels);
        EXPECT_EQ(h.GetBlockSize(), c.blockSize);
        EXPECT_EQ(h.GetBlockDuration(), c.duration);
        EXPECT_EQ(h.GetPreviewPointSize(), c.pointSize);
        EXPECT_EQ(preview_point_size(c.tacho, c.dc, c.channels), c.pointSize);
    }
    RecordHeader h = RecordHeader::Default();
    EXPECT_FALSE(h.IsChannelOn(4));
    EXPECT_FALSE(h.IsTachoOn(1));
    EXPECT_EQ(h.GetBlocksInSeconds(2), 16u);
}
