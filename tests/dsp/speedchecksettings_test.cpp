// Speed-check settings: the hand-laid 26-byte block, shorter blocks, flags
// and NaN-aware equality.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "dsp/speedchecksettings.h"
#include "tests/support/fixtures.h"
#include "tests/support/record_bytes.h"

// Reads a complete block from a fixture and writes it back. Comparing the bytes as well as the
// fields catches a wrong width or order that reading and writing might share.
TEST(SpeedCheckSettings, HandLaidFileDecodesAndWritesBack)
{
    const std::string file = kr7test::read_bytes(kr7test::fixture("project/speed_check.bin"));
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    ASSERT_EQ(bytes.size(), 26u);
    SpeedCheckSettings s;
    ASSERT_TRUE(recbytes::read_back(bytes, s));
    EXPECT_TRUE(s.use);
    EXPECT_EQ(s.channel, 2);
    EXPECT_EQ(s.expected, 24.75);
    EXPECT_EQ(s.tolerance, 10);
    EXPECT_EQ(s.resolution, 0.25);
    EXPECT_EQ(recbytes::written(s), bytes);
}

TEST(SpeedCheckSettings, ShortBlockFlagsAndEquality)
{
    recbytes::Bytes shortBlock;
    // The length 14 counts its own four bytes: 4 + 1 + 1 + 8. The block ends after the expected
    // value, so tolerance and resolution keep their defaults of 5 and 0.5. Any nonzero flag, here
    // 2, means in use.
    shortBlock.u32(14).u8(2).u8(7).f64(30.0);
    SpeedCheckSettings s;
    ASSERT_TRUE(recbytes::read_back(shortBlock.data, s));
    EXPECT_TRUE(s.use);
    EXPECT_EQ(s.channel, 7);
    EXPECT_EQ(s.expected, 30.0);
    EXPECT_EQ(s.tolerance, 5);
    EXPECT_EQ(s.resolution, 0.5);

    // A stream that ends inside the block.
    std::vector<uint8_t> cut = recbytes::written(SpeedCheckSettings());
    // The length field still announces the whole block, but only 20 bytes follow in the stream.
    cut.resize(20);
    k7700::StreamMem stream;
    stream.Attach(cut.data(), static_cast<uint32_t>(cut.size()));
    EXPECT_FALSE(s.Read(stream));
    EXPECT_EQ(stream.error, k7700::STREAM_BLOCK_OVERRUN);

    SpeedCheckSettings a;
    SpeedCheckSettings b;
    // NaN never equals itself under ==, so the comparison must treat two NaNs as the same.
    a.expected = b.expected = std::nan("");
    EXPECT_EQ(a, b);
    b.tolerance = 6;
    EXPECT_NE(a, b);
}
