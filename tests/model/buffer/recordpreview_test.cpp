// The record overview over real record folders: short stretches decoded
// from "data" sample by sample, long ones read from "preview", the choice
// between them, the corrected ranges and the failures.

#include "model/buffer/recordpreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/base/helpers.h"
#include "core/io/stream.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/recordplayer.h"
#include "tests/support/fixtures.h"
#include "tests/support/wait_testutil.h"

namespace
{

using k7700::RecordHeader;
using k7700::RecordPlayer;
using k7700::RecordPreview;
using k7700::RecordPreviewTrace;

// Channels 0 and 2 (stored in the slot order 2, 0), DC channel 1 and the
// tacho; 8 groups (64 sample instants) per block.
RecordHeader small_header()
{
    RecordHeader header;
    header.sampleRate = 32768;
    header.groups = 8;
    header.channelOn[0] = 1;
    header.channelOn[2] = 1;
    // A slot names the channel stored at that place, so channel 2 precedes channel 0 inside a
    // block although the rows and the preview points go 0, then 2.
    header.slots[0] = 2;
    header.slots[1] = 0;
    header.slots[2] = 1;
    header.slots[3] = 3;
    header.dcOn[1] = true;
    header.sensorTypes[1].sensitivity = 2.0f;
    header.sensorTypes[1].offset = 10.0f;
    header.tachoOn = true;
    return header;
}

// Stored count of an AC channel at sample instant k. Channel 0 jumps about within -10000 to 10000,
// for example -10000 at k = 0 and -2081 at k = 1, so a value one column off is noticed; channel 2
// falls by 3 per instant.
int32_t count_of(int channel, int64_t k)
{
    return channel == 0 ? static_cast<int32_t>((k * 7919) % 20001 - 10000) : static_cast<int32_t>(-k * 3);
}

// Pulses fall at instants 3, 53, 103 and so on; 64 is no multiple of 50, so their place shifts
// from block to block.
bool pulse_at(int64_t k)
{
    return k % 50 == 3;
}

int16_t dc_word_of(int64_t block)
{
    return static_cast<int16_t>(100 - 3 * block);
}

// Writes "data" and "preview" into its own temporary folder on construction. The two disagree
// about the same block, channel 0 being -b to b + 0.5 in "preview" but scaled counts in "data", so
// the values show which file was read.
struct RecordFolder {
    RecordHeader header = small_header();
    kr7test::TempDir dir;
    int64_t blocks;

    // `points` preview points (one per block when -1).
    explicit RecordFolder(int64_t blockCount, int64_t points = -1) : blocks(blockCount)
    {
        const int64_t s = static_cast<int64_t>(header.SamplesPerBlock());
        std::string data;
        for (int64_t b = 0; b < blocks; ++b) {
            // Indexed by channel number, not by slot; channels 1 and 3 stay empty because the
            // header does not turn them on as AC channels.
            std::vector<int32_t> samples[4];
            std::vector<uint8_t> tacho;
            for (int64_t l = 0; l < s; ++l) {
                const int64_t k = b * s + l;
                samples[0].push_back(count_of(0, k));
                samples[2].push_back(count_of(2, k));
                tacho.push_back(pulse_at(k) ? 1 : 0);
            }
            const int16_t dc[4] = {0, dc_word_of(b), 0, 0};
            const std::vector<uint8_t> block = k7700::EncodeRecordBlock(header, samples, tacho, dc, 0);
            data.append(block.begin(), block.end());
        }
        kr7test::write_bytes(dir / "data", data);
        std::string preview;
        for (int64_t b = 0; b < (points < 0 ? blocks : points); ++b) {
            // speed, DC 1, channel 0 min/max, channel 2 min/max
            const float point[6] = {float(b),       float(2 * b),  float(-b),
                                    float(b + 0.5), float(-2 * b), float(2 * b + 1)};
            preview.append(reinterpret_cast<const char*>(point), sizeof(point));
        }
        kr7test::write_bytes(dir / "preview", preview);
    }
    std::wstring folder() const { return dir.path().wstring(); }
};

// Takes the factor from the decoder itself, so expected values are counts times this scale. A
// refused setup gives 0, which would turn the expected AC values into 0 as well.
double scale_of(const RecordHeader& header, int channel)
{
    k7700::RawChannelBlock decoder;
    return decoder.Setup(header, false, false, false) ? decoder.Scale(channel) : 0.0;
}

// Load() and Compute() can return with the worker still running, so a test comes through here
// before it relies on a complete snapshot.
void wait_for(RecordPreview& preview)
{
    kr7test::wait_until([&preview] { return !preview.IsRunning(); }, "the preview's end");
}

// First row of this kind and channel, or null. Callers use the result unchecked, so ask for rows
// the header turns on; the tacho is looked up as channel 0.
const RecordPreviewTrace* row_of(const RecordPreview& preview, int32_t kind, int32_t channel)
{
    for (int32_t i = 0; i < preview.GetRowCount(); ++i)
        if (preview.GetRow(i)->kind == kind && preview.GetRow(i)->channel == channel)
            return preview.GetRow(i);
    return nullptr;
}

TEST(RecordPreview, ShortRecordShowsEverySampleInItsOwnColumn)
{
    // 3 blocks of 64 instants make 192 columns, so no two instants share one and minimum equals
    // maximum.
    RecordFolder record(3);
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    RecordPreview preview;
    ASSERT_TRUE(preview.Load(&player, false)) << preview.GetErrorText();
    EXPECT_TRUE(preview.GetErrorText().empty());
    wait_for(preview);

    // Rows: the tacho, the DC channel, then the AC channels in order.
    ASSERT_EQ(preview.GetRowCount(), 4);
    EXPECT_EQ(preview.GetRow(0)->kind, RecordPreviewTrace::KIND_TACHO);
    EXPECT_EQ(preview.GetRow(1)->kind, RecordPreviewTrace::KIND_DC);
    EXPECT_EQ(preview.GetRow(2)->channel, 0);
    EXPECT_EQ(preview.GetRow(3)->channel, 2);
    EXPECT_EQ(preview.GetRow(4), nullptr);
    EXPECT_EQ(preview.FirstAcRow(), 2);

    const int64_t total = 3 * 64;
    EXPECT_EQ(preview.GetColumns(), total);
    EXPECT_FALSE(preview.UsesPreviewFile());
    // Every column, the last one too, once the worker has ended.
    ASSERT_EQ(preview.TakeSnapshot(), total);

    const RecordPreviewTrace* dc = row_of(preview, RecordPreviewTrace::KIND_DC, 1);
    for (int64_t k = 0; k < total; ++k) {
        const auto u = static_cast<size_t>(k);
        for (int c : {0, 2}) {
            const RecordPreviewTrace* trace = row_of(preview, RecordPreviewTrace::KIND_AC, c);
            ASSERT_EQ(trace->shownMin[u], count_of(c, k) * scale_of(record.header, c)) << c << " " << k;
            ASSERT_EQ(trace->shownMax[u], trace->shownMin[u]);
        }
        ASSERT_EQ(preview.GetMarks()[u] != 0, pulse_at(k)) << k;
        // The word holds for its whole block: instants 0 to 63 expect word 100, 64 to 127 word 97.
        const float expected =
            k7700::record_dc_value(record.header.sensorTypes[1], static_cast<uint16_t>(dc_word_of(k / 64)));
        ASSERT_EQ(dc->shownMin[u], expected) << k;
    }
    // The first value again, without record_dc_value(): 100 * 24100 / 32768 is about 73.547, less
    // the offset 10 and divided by the sensitivity 2 about 31.774.
    EXPECT_NEAR(dc->shownMin[0], (100 * 24100.0 / 32768.0 - 10.0) / 2.0, 1e-4);
}

TEST(RecordPreview, LongStretchesReadThePreviewFileWhenItHasAPointForEveryBlock)
{
    struct Case {
        int64_t blocks;
        int64_t points;
        bool previewFile;
    };
    const Case cases[] = {
        {1200, 1200, true},  // more than 1000 blocks, a point for each
        {1200, 1199, false}, // a point missing: decoded from "data"
        {1000, 1000, false}, // 1000 blocks are not more than 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks * 10000 + c.points);
        RecordFolder record(c.blocks, c.points);
        RecordPlayer player;
        ASSERT_TRUE(player.Open(record.folder(), record.header));
        RecordPreview preview;
        ASSERT_TRUE(preview.Load(&player, false));
        wait_for(preview);
        EXPECT_EQ(preview.UsesPreviewFile(), c.previewFile);
        EXPECT_EQ(preview.GetColumns(), 1000);
        ASSERT_EQ(preview.TakeSnapshot(), 1000);
        const RecordPreviewTrace* ac0 = row_of(preview, RecordPreviewTrace::KIND_AC, 0);
        const RecordPreviewTrace* tacho = row_of(preview, RecordPreviewTrace::KIND_TACHO, 0);
        for (int64_t u = 0; u < 1000; ++u) {
            // The blocks and the sample instants whose column is u.
            double low = 1e300, high = -1e300, speed = 1e300;
            if (c.previewFile) {
                // Whole-number division assigns the blocks: 0 and 1 both give column 0, which then
                // spans -1 to 1.5 with speed 0, while column 1 gets block 2 alone.
                for (int64_t b = 0; b < c.blocks; ++b)
                    if (b * 1000 / c.blocks == u) {
                        low = std::min(low, double(float(-b)));
                        high = std::max(high, double(float(b + 0.5)));
                        speed = std::min(speed, double(b));
                    }
                ASSERT_EQ(tacho->shownMin[static_cast<size_t>(u)], speed) << u;
            } else {
                const int64_t total = c.blocks * 64;
                const double scale = scale_of(record.header, 0);
                // The rounded-down start can still belong to the column before: with 76800
                // instants and u = 1 it is 76, and 76 * 1000 / 76800 gives 0. The inner check
                // skips it, so 77 is the first instant taken in.
                for (int64_t k = u * total / 1000; k < total && k * 1000 / total <= u; ++k)
                    if (k * 1000 / total == u) {
                        low = std::min(low, count_of(0, k) * scale);
                        high = std::max(high, count_of(0, k) * scale);
                    }
            }
            ASSERT_DOUBLE_EQ(ac0->shownMin[static_cast<size_t>(u)], low) << u;
            ASSERT_DOUBLE_EQ(ac0->shownMax[static_cast<size_t>(u)], high) << u;
        }
    }
}

TEST(RecordPreview, ComputeCorrectsItsRangeAndRestartsARunningComputation)
{
    RecordFolder record(40); // 2560 sample instants
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    RecordPreview preview;
    ASSERT_TRUE(preview.Load(&player, false));
    struct Case {
        int64_t first, last;
        int64_t wantFirst, wantLast;
    };
    // Bounds outside the record are pulled to 0 and 2559. A range whose end is not behind its
    // start, like 700 to 700 or 900 to 400, becomes the whole record.
    const Case cases[] = {
        {-50, 300, 0, 300},  {100, 99999, 100, 2559}, {700, 700, 0, 2559},
        {900, 400, 0, 2559}, {130, 629, 130, 629},
    };
    for (const Case& c : cases) {
        // Copies, because Compute() writes the corrected range back into its arguments.
        int64_t first = c.first, last = c.last;
        preview.Compute(first, last); // stops the computation still running
        EXPECT_EQ(first, c.wantFirst);
        EXPECT_EQ(last, c.wantLast);
        EXPECT_EQ(preview.GetViewStart(), c.wantFirst);
        EXPECT_EQ(preview.GetViewEnd(), c.wantLast);
    }
    // The last stretch: 500 instants from 130, one column each; samples
    // of the block before the stretch are not taken in.
    wait_for(preview);
    ASSERT_EQ(preview.TakeSnapshot(), 500);
    const double scale = scale_of(record.header, 0);
    const RecordPreviewTrace* ac0 = row_of(preview, RecordPreviewTrace::KIND_AC, 0);
    for (int64_t u = 0; u < 500; ++u)
        ASSERT_DOUBLE_EQ(ac0->shownMin[static_cast<size_t>(u)], count_of(0, 130 + u) * scale) << u;
    // Samples outside the stretch go to the nearest edge column.
    EXPECT_EQ(preview.ColumnOfSample(129), 0);
    EXPECT_EQ(preview.ColumnOfSample(131), 1);
    EXPECT_EQ(preview.ColumnOfSample(5000), 499);
    EXPECT_EQ(preview.ColumnOfBlock(2), 0);   // block 2 holds sample 130
    // The result fits eight blocks, 2 to 9, sharing 500 columns evenly: 7 * 500 / 8 is 437.5, cut
    // to 437. Going by the first sample of block 9 would give 576 - 130 = 446 instead.
    EXPECT_EQ(preview.ColumnOfBlock(9), 437); // block 9 holds sample 629
    EXPECT_EQ(preview.BlockOfColumn(499), 9);
    EXPECT_EQ(preview.BlockOfSample(99999), 39);
    // One block is 64 instants of 32768 Hz: 19531 ticks of 100 ns.
    int64_t start = 0, end = 0, length = 0;
    // 64 / 32768 s is 19531.25 ticks, cut to 19531. Instant 96 lies 32 instants into block 1, and
    // 32 * 19531 / 64 cuts 9765.5 to 9765, so the end is 29296.
    preview.TimesOfRange(64, 96, start, end, length);
    EXPECT_EQ(start, 19531);
    EXPECT_EQ(end, 19531 + 32 * 19531 / 64);
    EXPECT_EQ(length, end - start);
}

TEST(RecordPreview, TracesCarryTheTailFlagsOfTheirChannels)
{
    RecordFolder record(2);
    // The first index picks the kind of flag, the second the channel; overloads of AC and DC
    // channels are kept apart as 4 and 5.
    k7700::RecordTail tail;
    tail.flags[3][0] = true; // ICP error of channel 0
    tail.flags[4][0] = true; // overload of channel 0
    tail.flags[4][2] = true;
    tail.flags[5][1] = true; // overload of DC channel 1
    {
        k7700::StreamFile file;
        ASSERT_TRUE(file.OpenTruncate((record.dir / "tail").wstring()));
        ASSERT_TRUE(tail.Write(file));
    }
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    RecordPreview preview;
    ASSERT_TRUE(preview.Load(&player, false));
    // Read without waiting for the worker: the rows and their flag texts must be there once Load()
    // returns.
    EXPECT_EQ(row_of(preview, RecordPreviewTrace::KIND_AC, 0)->GetFlagsText(), L"ICP error, overload");
    EXPECT_EQ(row_of(preview, RecordPreviewTrace::KIND_AC, 2)->GetFlagsText(), L"overload");
    EXPECT_EQ(row_of(preview, RecordPreviewTrace::KIND_DC, 1)->GetFlagsText(), L"overload");
    // The tacho row is numbered channel 0 too, yet must not take over the flags of AC channel 0.
    EXPECT_EQ(row_of(preview, RecordPreviewTrace::KIND_TACHO, 0)->GetFlagsText(), L"");
}

TEST(RecordPreview, FailuresSayWhy)
{
    RecordPreview preview;
    EXPECT_FALSE(preview.Load(nullptr, false));
    EXPECT_EQ(preview.GetErrorText(), L"invalid arg");

    RecordPlayer closed;
    EXPECT_FALSE(preview.Load(&closed, false));
    EXPECT_EQ(preview.GetErrorText(), L"record not opened");

    // Zero blocks give an empty "data" file, which the player still opens; it is the preview that
    // refuses it.
    RecordFolder empty(0);
    RecordPlayer player;
    ASSERT_TRUE(player.Open(empty.folder(), empty.header));
    EXPECT_FALSE(preview.Load(&player, false));
    EXPECT_EQ(preview.GetErrorText(), L"no data");

    // Blocks without any channel, DC channel or tacho.
    kr7test::TempDir dir;
    RecordHeader none;
    none.groups = 8;
    // The file is not empty, so the load gets past "no data" and fails on the missing rows
    // instead.
    kr7test::write_bytes(dir / "data", std::string(3 * (8 + 16), '\0'));
    ASSERT_TRUE(player.Open(dir.path().wstring(), none));
    EXPECT_FALSE(preview.Load(&player, false));
    EXPECT_EQ(preview.GetErrorText(), L"no measurements in preview");
    EXPECT_EQ(preview.GetRowCount(), 0);
    EXPECT_EQ(preview.TakeSnapshot(), 0);
}

} // namespace
