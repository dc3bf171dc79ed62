// The density histogram: its bands, the counting of values, its totals and
// its stored block (sizes, layout, reading of shorter and damaged blocks).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/io/stream.h"
#include "model/buffer/densityhistogram.h"
#include "tests/support/record_bytes.h"

using namespace k7700;

namespace
{

// Returns the exact bytes Write produces. The 4096-byte buffer is cut down to the stream's
// position afterwards, so the result's size can be compared with StoredSize().
std::vector<uint8_t> stored(const DensityHistogram& histogram)
{
    StreamMem stream;
    std::vector<uint8_t> buffer(4096);
    EXPECT_TRUE(stream.Attach(buffer.data(), static_cast<uint32_t>(buffer.size())));
    EXPECT_TRUE(histogram.Write(stream));
    buffer.resize(static_cast<size_t>(stream.Tell()));
    return buffer;
}

// Reads a histogram from the bytes; `read` tells whether Read succeeded.
DensityHistogram read_from(std::vector<uint8_t> bytes, bool& read, int32_t* error = nullptr)
{
    // The stream works on the memory of `bytes`, which is taken by value and so stays alive until
    // the function returns.
    StreamMem stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
    DensityHistogram histogram;
    // Deliberately not the defaults: if Read left old state in place, a block without these fields
    // would come back with interval 77 and a count in band 9.
    histogram.interval = 77; // Read starts from the defaults
    histogram.positive[9] = 9;
    read = histogram.Read(stream);
    if (error != nullptr)
        *error = stream.error;
    return histogram;
}

} // namespace

// A band is the floor of log10(|x|) divided by the step, here log10(2)/5 = 0.0602. For 3.0 that is
// 0.4771/0.0602 = 7.9, so band 7; for 0.6 it is -3.7, which rounds down to -4, not towards zero.
// The sign only selects the map, and tiny magnitudes such as 1e-40 count as zero.
TEST(DensityBands, CountingValues)
{
    DensityHistogram histogram;
    DensityCounter counter(histogram);
    struct Case {
        double x;
        int band; // 0 with zero set: zeroCount
        bool negative;
        bool zero;
    };
    const std::vector<Case> cases = {
        {1.0, 0, false, false}, {1.1, 0, false, false},  {1.2, 1, false, false},
        {3.0, 7, false, false}, {0.6, -4, false, false}, {-0.6, -4, true, false},
        {0.0, 0, false, true},  {1e-40, 0, false, true}, {-1e-33, 0, false, true},
    };
    for (const Case& c : cases) {
        // The counter writes into the histogram it was built on, so clearing between cases lets
        // one counter serve them all and keeps each total at 1.
        histogram.Clear();
        counter.Add(c.x);
        EXPECT_EQ(histogram.Total(), 1u) << c.x;
        if (c.zero) {
            EXPECT_EQ(histogram.zeroCount, 1u) << c.x;
            continue;
        }
        const DensityCountMap& map = c.negative ? histogram.negative : histogram.positive;
        // Must stop the test on failure, since the next line dereferences begin().
        ASSERT_EQ(map.size(), 1u) << c.x;
        EXPECT_EQ(map.begin()->first, c.band) << c.x;
        EXPECT_TRUE((c.negative ? histogram.positive : histogram.negative).empty()) << c.x;
    }
}

TEST(DensityBands, StepAndEdges)
{
    const DensityStep step(2, 5);
    EXPECT_NEAR(step.step(), std::log10(2.0) / 5.0, 1e-15);
    EXPECT_NEAR(step.step(), 0.0602, 1e-4);
    EXPECT_DOUBLE_EQ(step.Edge(0), 1.0);
    // Five bands span one interval, a factor of 2, so edge 5 is 2 and edge -5 is 1/2.
    EXPECT_NEAR(step.Edge(5), 2.0, 1e-12);
    EXPECT_NEAR(step.Edge(-5), 0.5, 1e-12);
    // A value just inside a band's lower edge falls in it.
    EXPECT_EQ(step.BandOf(step.Edge(7) * 1.0000001), 7);
    // The edge itself is not tried: rounding in the logarithm could put it in either band 6 or
    // band 7.
    EXPECT_EQ(step.BandOf(step.Edge(7) * 0.9999999), 6);

    // Interval 0 is taken as 2.
    EXPECT_DOUBLE_EQ(DensityStep(0, 5).step(), step.step());
    DensityHistogram zeroInterval;
    zeroInterval.interval = 0;
    EXPECT_DOUBLE_EQ(DensityStep(zeroInterval).step(), step.step());
    EXPECT_NEAR(DensityStep(10, 1).step(), 1.0, 1e-15);
}

TEST(DensityBands, DegenerateStepsAndValues)
{
    // Interval 1 (step 0) and no bands (an infinite step) place every value
    // in a band without overflowing the band number; NaN is not counted.
    for (const auto& [interval, bands] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 5}, {2, 0}}) {
        // With interval 1 the step is log10(1) = 0, so 1.0 leads to 0/0 while 5.0 and 0.2 lead to
        // infinities of opposite sign. All three must still be counted.
        DensityHistogram histogram;
        histogram.interval = interval;
        histogram.bandsPerInterval = bands;
        DensityCounter counter(histogram);
        counter.Add(1.0);
        counter.Add(5.0);
        counter.Add(0.2);
        EXPECT_EQ(histogram.Total(), 3u) << interval << "/" << bands;
    }
    DensityHistogram histogram;
    DensityCounter counter(histogram);
    counter.Add(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(histogram.Total(), 0u);
    counter.Add(std::numeric_limits<double>::infinity());
    counter.Add(-std::numeric_limits<double>::infinity());
    counter.Add(std::numeric_limits<double>::max());
    EXPECT_EQ(histogram.Total(), 3u);
    // Infinity is held at the largest band number. The largest finite double has a log10 of about
    // 308 and lands near band 5120, so the last key in the map belongs to infinity.
    EXPECT_EQ(histogram.positive.rbegin()->first, std::numeric_limits<int32_t>::max());
    // The band comes from the magnitude, so minus infinity also gets the largest number, not the
    // smallest.
    EXPECT_EQ(histogram.negative.begin()->first, std::numeric_limits<int32_t>::max());
}

TEST(DensityTotals, TotalClearAndSizes)
{
    DensityHistogram histogram;
    EXPECT_EQ(histogram.Total(), 0u);
    // An empty histogram still stores four 4-byte header fields and an entry count for each of the
    // two maps: 16 + 8 = 24.
    EXPECT_EQ(histogram.StoredSize(), 24u);
    DensityCounter counter(histogram);
    counter.Add(0.0);
    counter.Add(3.0);
    counter.Add(-3.0);
    EXPECT_EQ(histogram.Total(), 3u);
    // Two entries of 8 bytes, a band and its count, are added to the 24. The zero has its own
    // header field and adds nothing.
    EXPECT_EQ(histogram.StoredSize(), 40u);
    counter.Add(3.0); // the same band again
    EXPECT_EQ(histogram.positive.at(7), 2u);
    EXPECT_EQ(histogram.StoredSize(), 40u);

    // Clear drops the counts but must keep the band settings, so they are set to values other than
    // the defaults first.
    histogram.interval = 10;
    histogram.bandsPerInterval = 3;
    histogram.Clear();
    EXPECT_EQ(histogram.Total(), 0u);
    EXPECT_TRUE(histogram.positive.empty() && histogram.negative.empty());
    EXPECT_EQ(histogram.interval, 10u);
    EXPECT_EQ(histogram.bandsPerInterval, 3u);

    EXPECT_EQ(DensityHistogram::MaxStoredSize(0), 24u);
    // The 24 fixed bytes plus room for 500 entries of 8 bytes.
    EXPECT_EQ(DensityHistogram::MaxStoredSize(5), 4024u);
    EXPECT_EQ(count_map_size({}), 4u);
    EXPECT_EQ(count_map_size({{1, 2}, {3, 4}}), 20u);
}

TEST(DensityStored, Layout)
{
    DensityHistogram histogram;
    histogram.interval = 10;
    histogram.bandsPerInterval = 4;
    histogram.zeroCount = 6;
    // Given out of order on purpose; the map sorts by band, so -2 is stored before 3.
    histogram.positive = {{3, 1}, {-2, 5}};
    histogram.negative = {{0, 7}};

    recbytes::Bytes expected;
    // Header order: block length, interval, bands per interval, zero count. The positive map
    // follows, then the negative one, each led by its entry count.
    expected.u32(0).u32(10).u32(4).u32(6);
    expected.u32(2).i32(-2).u32(5).i32(3).u32(1); // ascending bands
    expected.u32(1).i32(0).u32(7);
    const std::vector<uint8_t> bytes = stored(histogram);
    EXPECT_EQ(bytes, expected.block());
    EXPECT_EQ(bytes.size(), histogram.StoredSize());

    bool read = false;
    const DensityHistogram back = read_from(bytes, read);
    ASSERT_TRUE(read);
    EXPECT_EQ(back.interval, 10u);
    EXPECT_EQ(back.bandsPerInterval, 4u);
    EXPECT_EQ(back.zeroCount, 6u);
    EXPECT_EQ(back.positive, histogram.positive);
    EXPECT_EQ(back.negative, histogram.negative);
}

TEST(DensityStored, ShorterAndLongerBlocks)
{
    bool read = false;
    recbytes::Bytes upToBands;
    // The block ends before the zero count, so that field and both maps must keep their defaults.
    upToBands.u32(0).u32(10).u32(3);
    DensityHistogram back = read_from(upToBands.block(), read);
    ASSERT_TRUE(read);
    EXPECT_EQ(back.interval, 10u);
    EXPECT_EQ(back.bandsPerInterval, 3u);
    EXPECT_EQ(back.zeroCount, 0u);
    EXPECT_TRUE(back.positive.empty());
    EXPECT_TRUE(back.negative.empty());

    recbytes::Bytes onlySize;
    onlySize.u32(0);
    back = read_from(onlySize.block(), read);
    ASSERT_TRUE(read);
    EXPECT_EQ(back.interval, 2u);
    EXPECT_EQ(back.bandsPerInterval, 5u);

    // A repeated band keeps the later count; a newer field after the maps
    // is skipped.
    recbytes::Bytes longer;
    longer.u32(0).u32(2).u32(5).u32(0);
    longer.u32(2).i32(1).u32(3).i32(1).u32(8);
    longer.u32(0);
    longer.u32(0xABCDEF01);
    std::vector<uint8_t> bytes = longer.block();
    bytes.push_back(0x55); // after the block
    // Read is called directly here because the check below needs the stream's position afterwards.
    StreamMem stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
    DensityHistogram histogram;
    ASSERT_TRUE(histogram.Read(stream));
    EXPECT_EQ(histogram.positive, (DensityCountMap{{1, 8}}));
    // Read ends at the announced end of the block, past the unknown field but before the extra
    // 0x55 byte, so whatever follows can be read next.
    EXPECT_EQ(stream.Tell(), static_cast<int64_t>(bytes.size() - 1));
}

TEST(DensityStored, DamagedBlocks)
{
    bool read = true;
    int32_t error = 0;

    // An entry count beyond what the block holds fails before reading.
    recbytes::Bytes tooMany;
    tooMany.u32(0).u32(2).u32(5).u32(0);
    // Claims 0x10000000 entries while only one, 8 bytes long, follows.
    tooMany.u32(0x10000000).i32(1).u32(1);
    read_from(tooMany.block(), read, &error);
    EXPECT_FALSE(read);
    EXPECT_EQ(error, 20);

    // A block announced longer than the stream: a short read inside it.
    recbytes::Bytes cut;
    // The single entry has its band but no count. With 40 bytes announced the entry seems to fit,
    // so the entry count is accepted and the failure comes from reading past the 24 bytes present.
    cut.u32(0).u32(2).u32(5).u32(0).u32(1).i32(1);
    std::vector<uint8_t> bytes = cut.block();
    const uint32_t announced = 40;
    std::memcpy(bytes.data(), &announced, 4);
    read_from(bytes, read, &error);
    EXPECT_FALSE(read);
    EXPECT_EQ(error, 20);
}

TEST(DensityStored, WriteFailsWhenTheStreamIsFull)
{
    DensityHistogram histogram;
    histogram.positive = {{1, 1}};
    // The header and the positive map take 16 + 4 + 8 = 28 bytes, so the negative map's 4-byte
    // entry count is what no longer fits.
    std::vector<uint8_t> buffer(30); // 32 needed
    StreamMem stream;
    ASSERT_TRUE(stream.Attach(buffer.data(), static_cast<uint32_t>(buffer.size())));
    EXPECT_FALSE(histogram.Write(stream));
}
