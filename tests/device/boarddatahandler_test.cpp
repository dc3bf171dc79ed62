/*
 * Drives a BoardDataHandler with synthetic board blocks and checks what it hands on. Setup() takes
 * the header and settings from a ChunkSource, but the bytes do not pass through that source: the
 * tests give them straight to Append(), which collects a block and returns true when one is
 * complete, and Distribute() then decodes it. Only after that are samples, DC values, trigger
 * stream and status flags read. Because the handler carries partial blocks and filter state from
 * call to call, tests that start a new stream on the same handler call Setup() or ResetForStart()
 * first.
 */
#include "device/boarddatahandler.h"

#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "dsp/iirfilter.h"
#include "model/buffer/rawchannelblock.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using boardtest::BlockContent;
using boardtest::ChunkSource;
using boardtest::make_block;
using boardtest::make_header;
using boardtest::tone_counts;

// Value of one count of a DC word. The word is read as a signed 16-bit number, so the bits of -200
// give about -147.09, not a large positive value.
constexpr double kDcPerCount = 0.7354736328125;

class BoardDataHandlerTest : public ::testing::Test
{
  protected:
    // The name given here is the prefix of the overload lines that are counted in the log.
    void SetUp() override { status.Reset(true, 0, L"Board 1", L"KR7_0"); }

    // Hands one block to the handler in chunks of `chunk` bytes; true when
    // it completed exactly at the last byte and was distributed.
    bool Feed(const std::vector<uint8_t>& block, uint32_t chunk = 4096)
    {
        // Stays false if no block completes; otherwise it holds the result of the last
        // Distribute() call.
        bool distributed = false;
        for (size_t at = 0; at < block.size(); at += chunk) {
            const uint8_t* p = block.data() + at;
            uint32_t left = static_cast<uint32_t>(std::min<size_t>(chunk, block.size() - at));
            // Append() moves p forward and lowers left by what it took, so one chunk can finish a
            // block and begin the next. It returns false once the chunk is used up, which ends the
            // loop.
            while (handler.Append(p, left))
                distributed = handler.Distribute();
        }
        return distributed;
    }

    // Members are destroyed in reverse order, so the handler, which is given a pointer to the
    // status, goes first and the log capture last. Keep this order when adding members.
    MainLogCapture log;
    InstrumentStatus status;
    BoardDataHandler handler;
};

TEST_F(BoardDataHandlerTest, AppendCompletesBlocksAcrossChunks)
{
    // 16 + 25 × 3 = 91 bytes per block.
    ChunkSource source(make_header(1, 65536, 3));
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    ASSERT_EQ(handler.BlockSize(), 91u);

    struct Case {
        uint32_t chunk;
        bool complete;
        uint32_t left;
    };
    // With 71 of 91 bytes already held, 20 are missing. A chunk of 60 completes the block and
    // leaves 40 unused, 20 fits exactly, and 19 is taken whole but leaves the block one byte
    // short.
    for (const Case c : {Case{60, true, 40}, Case{20, true, 0}, Case{19, false, 0}}) {
        // Drops whatever the previous case left in the handler, so that the 71 bytes start a new
        // block.
        handler.ResetForStart();
        std::vector<uint8_t> prefill(71, 1);
        const uint8_t* p = prefill.data();
        uint32_t length = 71;
        ASSERT_FALSE(handler.Append(p, length));
        std::vector<uint8_t> chunk(c.chunk, 2);
        p = chunk.data();
        length = c.chunk;
        EXPECT_EQ(handler.Append(p, length), c.complete) << c.chunk;
        EXPECT_EQ(length, c.left) << c.chunk;
        if (c.complete) {
            EXPECT_EQ(p, chunk.data() + 20);
        }
    }
    // A null pointer with length 0 must be accepted and simply complete nothing.
    const uint8_t* p = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(handler.Append(p, length));
}

TEST_F(BoardDataHandlerTest, EveryBlockOfAStreamIsDecodedWhateverItsChunksAre)
{
    // Blocks taken where they lie in a chunk (whole blocks at the chunk's
    // start) and blocks put together from pieces give the same samples and
    // headers; a chunk's later bytes are not taken for an earlier block.
    const k7700::RecordHeader header = make_header(3, 65536, 25);
    // Three channels give 3 × 24 + 1 = 73 bytes per group, so 25 groups and the header make 1841
    // bytes and 200 samples per block. Such small blocks keep even the 7-byte chunks quick.
    ChunkSource source(header);
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    const uint32_t size = handler.BlockSize();
    const uint64_t perBlock = handler.SamplesPerBlock();
    const double scale = boardtest::kUnitsPerCount;
    constexpr uint8_t kBlocks = 7;
    BlockContent content;
    content.counts = tone_counts;
    // All blocks lie end to end, with sample numbers running on, so a block decoded from the wrong
    // place shows up in its number as well as in its samples.
    std::vector<uint8_t> stream;
    for (uint8_t n = 0; n < kBlocks; ++n) {
        content.number = n;
        const std::vector<uint8_t> block = make_block(header, n * perBlock, content);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    // The sizes put the block boundaries in different places: exactly at the chunk ends, in the
    // middle of a chunk, one byte further on or back with each chunk, and several whole blocks in
    // one chunk. With 7 bytes each block is built from hundreds of pieces.
    for (const uint32_t chunk : {size, 2 * size + size / 2, size + 1, 7u, 3 * size, size - 1}) {
        SCOPED_TRACE(chunk);
        handler.ResetForStart();
        uint8_t next = 0;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            // Each chunk in its own buffer, overwritten once handed over.
            std::vector<uint8_t> piece(
                stream.begin() + static_cast<std::ptrdiff_t>(at),
                stream.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(at + chunk, stream.size())));
            const uint8_t* p = piece.data();
            uint32_t left = static_cast<uint32_t>(piece.size());
            while (handler.Append(p, left)) {
                ASSERT_TRUE(handler.Distribute());
                ASSERT_NE(handler.BlockHeader(), nullptr);
                // Byte 3 of the block header is the block number; it shows that no block was
                // skipped, repeated or handed over out of order.
                EXPECT_EQ(handler.BlockHeader()[3], next);
                for (int c = 0; c < 3; ++c) {
                    const double* samples = handler.Samples(c);
                    for (uint64_t i = 0; i < perBlock; i += 13)
                        ASSERT_NEAR(samples[i], tone_counts(c, next * perBlock + i) * scale, scale)
                            << "block " << int(next) << " channel " << c << " sample " << i;
                }
                ++next;
            }
            // Bytes of an unfinished block must have been copied by now. If the handler only kept
            // a pointer into the chunk, the next block would contain 0xA5 bytes and its samples
            // would fail the comparison.
            std::fill(piece.begin(), piece.end(), uint8_t(0xA5));
        }
        // Without this check a chunk size for which no block ever completed would pass, since the
        // loop body would not run.
        EXPECT_EQ(next, kBlocks);
    }
}

TEST_F(BoardDataHandlerTest, DecodedSamplesDcWordsAndIcpFaultsReachTheirReaders)
{
    for (int channels : {2, 4}) {
        SCOPED_TRACE(channels);
        // Both passes share one status, so a fault reported for two channels must not be left over
        // when four are tested.
        status.Reset(true, 0, L"Board 1", L"KR7_0");
        k7700::RecordHeader header = make_header(channels, 65536);
        header.sensors[0].icp = false; // no supply: its fault bit means nothing
        ChunkSource source(header);
        ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
        const double scale = boardtest::kUnitsPerCount;

        BlockContent content;
        content.counts = tone_counts;
        content.icpBits = 0x80 | 0x40; // channels 1 and 2
        content.dc[0] = 100;
        // A negative DC reading travels as two's complement in the unsigned word: -200 is sent as
        // 65336.
        content.dc[1] = static_cast<uint16_t>(-200);
        const uint64_t perBlock = handler.SamplesPerBlock();
        // The decoder ignores fault bits while it settles (up to 3 blocks here).
        for (uint8_t n = 0; n < 5; ++n) {
            content.number = n;
            // The chunk length grows from 3000 to 3068 bytes over the five blocks, so they are cut
            // at different places. The tolerance of the sample check is one count.
            ASSERT_TRUE(Feed(make_block(header, n * perBlock, content), 3000 + 17 * n));
            ASSERT_TRUE(handler.HasFullBlock());
            for (int c = 0; c < channels; ++c) {
                const double* samples = handler.Samples(c);
                for (uint64_t i = 0; i < perBlock; i += 97)
                    ASSERT_NEAR(samples[i], tone_counts(c, n * perBlock + i) * scale, scale)
                        << "channel " << c << " sample " << i;
            }
        }
        EXPECT_DOUBLE_EQ(handler.DcValue(0), 100 * kDcPerCount);
        EXPECT_DOUBLE_EQ(handler.DcValue(1), -200 * kDcPerCount);
        // Channel 0 has its fault bit set but no supply, channel 1 has both, and channel 2 has no
        // bit set. Only the second may be reported.
        EXPECT_FALSE(status.IcpError(0));
        EXPECT_TRUE(status.IcpError(1));
        EXPECT_FALSE(status.IcpError(2));
    }
}

TEST_F(BoardDataHandlerTest, ChannelsOffInTheKeptSettingsReportNothing)
{
    const k7700::RecordHeader header = make_header(2, 65536);
    ChunkSource source(header);
    // The header still has both channels on, so their data is in the block and gets decoded; only
    // the kept settings say they are off. The reports must follow the settings, not the header.
    source.SetAcOn(0, false);
    source.SetAcOn(1, false);
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    BlockContent content;
    content.icpBits = 0xC0;
    content.counts = [](int, uint64_t) { return 0x7F0000; }; // overloaded
    for (uint8_t n = 0; n < 5; ++n) {
        content.number = n;
        ASSERT_TRUE(Feed(make_block(header, 0, content)));
    }
    EXPECT_FALSE(status.HasIcpError());
    EXPECT_FALSE(status.HasAcOverload());
    EXPECT_FALSE(handler.HasCoefFilter(0));
}

TEST_F(BoardDataHandlerTest, OverloadIsReportedForEnabledChannels)
{
    const k7700::RecordHeader header = make_header(2, 65536);
    ChunkSource source(header);
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    BlockContent content;
    // A single sample near the positive end of the 24-bit range, in one channel, is enough to mark
    // that channel for the block and must not mark its neighbour.
    content.counts = [](int c, uint64_t i) { return c == 1 && i == 5 ? 0x7F0000 : 0; };
    ASSERT_TRUE(Feed(make_block(header, 0, content)));
    EXPECT_FALSE(status.AcOverload(0));
    EXPECT_TRUE(status.AcOverload(1));
}

// A DC input that is read and carries the overload word (0x7FFF) is
// overloaded, in the status and for the readings; the same word of an input
// that is not read, and a plain value, are not.
TEST_F(BoardDataHandlerTest, TheDcOverloadWordIsReportedForTheDcChannelsRead)
{
    const k7700::RecordHeader header = make_header(2, 65536);
    ChunkSource source(header);
    // Inputs 0 and 2 are read and input 1 is not, so the same overload word is tested once with
    // and once without effect, and input 2 shows that a read input alone is no overload.
    source.SetDcOn(0, true);
    source.SetDcOn(2, true);
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    BlockContent content;
    content.dc[0] = 0x7FFF;
    content.dc[1] = 0x7FFF; // not read
    content.dc[2] = 100;
    ASSERT_TRUE(Feed(make_block(header, 0, content)));
    const bool expected[4] = {true, false, false, false};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(status.DcOverload(c), expected[c]);
        EXPECT_EQ(handler.DcOverload(c), expected[c]);
    }
    // The next block's plain value clears it.
    content.dc[0] = 50;
    content.number = 1;
    ASSERT_TRUE(Feed(make_block(header, handler.SamplesPerBlock(), content)));
    EXPECT_FALSE(status.DcOverload(0));
    // One line when the overload begins and one when it ends. The log numbers the inputs from 0.
    EXPECT_EQ(log.Count("KR7_0: overload dc 0"), 1);
    EXPECT_EQ(log.Count("KR7_0: overload dc ok 0"), 1);
}

TEST_F(BoardDataHandlerTest, CodecCancellerPoleFollowsTheRate)
{
    struct Case {
        int32_t rate;
        double pole;
    };
    // The pole moves closer to 1 as the rate rises: its distance is about 1.917e-5 at 32768, half
    // of that at 65536 and a sixth at 196608. The canceller therefore decays equally fast in
    // seconds at each rate.
    for (const Case c : {Case{32768, 0.9999808254239848}, Case{65536, 0.9999904126660344},
                         Case{196608, 0.9999968042117985}}) {
        k7700::RecordHeader header = make_header(2, c.rate);
        header.sensors[1].icp = false;
        ChunkSource source(header);
        source.codecCanceller = true;
        ASSERT_TRUE(handler.Setup(source, &status, nullptr, true));
        EXPECT_DOUBLE_EQ(handler.DcCancellerPole(0), c.pole) << c.rate;
        EXPECT_FALSE(handler.HasDcCanceller(1));
        // The count depends on the ICP supply alone: channels 2 and 3 are switched off in this
        // header and are still included, while channel 1 is left out.
        EXPECT_EQ(handler.DcChannelCount(), 3); // channels 0, 2 and 3 have ICP supply
        EXPECT_EQ(handler.InitSeconds(), 2);
    }
    // Without a codec canceller there is nothing to settle, so no initial seconds are asked for.
    // The same handler is set up again, so the 2 from the loop must not survive.
    ChunkSource plain(make_header(2, 65536));
    ASSERT_TRUE(handler.Setup(plain, &status, nullptr, false));
    EXPECT_EQ(handler.InitSeconds(), 0);
}

TEST_F(BoardDataHandlerTest, DcCancellerRemovesAnOffset)
{
    const k7700::RecordHeader header = make_header(1, 32768);
    ChunkSource source(header);
    source.codecCanceller = true;
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    BlockContent content;
    // A constant input of 100000 counts is about 1.645 units. The block covers 8192 samples, a
    // quarter of a second at this rate, long enough for the decay to show.
    content.counts = [](int, uint64_t) { return 100000; };
    ASSERT_TRUE(Feed(make_block(header, 0, content)));
    const double* samples = handler.Samples(0);
    const double offset = 100000 * boardtest::kUnitsPerCount;
    EXPECT_NEAR(samples[0], offset, 1e-12); // the step passes first
    EXPECT_LT(samples[8191], offset);       // then decays
}

// Each processing block's samples are, to the bit, the decoder's values put
// through a DC canceller of their own channel one processing block after the
// other, on the channels with ICP supply, and the decoder's values as they are
// on the others: whether the cancellers run as the board blocks are decoded
// (four channels, each with a canceller) or after the decoding (any other
// set of channels), and over the three board blocks of a processing block.
TEST_F(BoardDataHandlerTest, DcCancelledSamplesAreThoseOfTheCancellersAfterTheDecoder)
{
    struct Case {
        const char* name;
        int channels;
        int32_t rate;
        int32_t slots[4];
        bool icp[4];
    } cases[] = {
        {"four_channels_all_cancelled", 4, 65536, {0, 1, 2, 3}, {true, true, true, true}},
        {"four_channels_slots_turned_round", 4, 32768, {2, 0, 3, 1}, {true, true, true, true}},
        {"four_channels_triple_rate", 4, 196608, {3, 2, 1, 0}, {true, true, true, true}},
        {"four_channels_one_without_icp", 4, 65536, {1, 3, 0, 2}, {true, false, true, true}},
        {"two_channels", 2, 196608, {1, 0, 2, 3}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 groups give 512 samples per board block, or 1536 per processing block at the triple
        // rate.
        k7700::RecordHeader header = make_header(c.channels, c.rate, 64);
        for (int k = 0; k < 4; ++k) {
            // The handler and the reference decoder get the same header, so both apply the same
            // slot order. A canceller attached to the wrong channel would then show, because each
            // channel has its own offset.
            header.slots[k] = c.slots[k];
            header.sensors[k].icp = c.icp[k];
        }
        ChunkSource source(header);
        source.codecCanceller = true;
        ASSERT_TRUE(handler.Setup(source, &status, nullptr, true));
        // The reference path: a decoder that is given whole blocks, followed by one canceller per
        // channel. The cancellers are set up once per case and keep their state over all nine
        // blocks, as the handler's must.
        k7700::RawChannelBlock decoder;
        ASSERT_TRUE(decoder.Setup(header, false, false, true));
        SignalAnalysis::DcBlocker reference[4];
        for (SignalAnalysis::DcBlocker& r : reference)
            ASSERT_TRUE(r.Init(c.rate));

        // A tone, noise and an offset of its own per channel, with a step in
        // the offset that the cancellers carry from block to block.
        BlockContent content;
        // The step at sample 700 falls inside the second board block, which holds samples 512 to
        // 1023. The largest count, on the last channel, stays below 3600000 + 1250000 = 4850000
        // and so fits in 24 bits.
        content.counts = [](int channel, uint64_t i) {
            return tone_counts(channel, i) / 2 + (i < 700 ? 900000 : -400000) * (channel + 1);
        };
        const uint32_t perBlock = header.groups * 8;
        int records = 0;
        // Nine board blocks make nine processing blocks, or three at the triple rate, so the
        // carried filter state is tested in every case.
        for (uint32_t b = 0; b < 9; ++b) {
            content.number = static_cast<uint8_t>(b);
            const std::vector<uint8_t> block = make_block(header, uint64_t{b} * perBlock, content);
            ASSERT_TRUE(Feed(block, 1000));
            // The decoder needs each board block, also those that do not yet complete a processing
            // block, so this has to come before the check that skips them.
            ASSERT_TRUE(decoder.Decode(block.data(), block.size()));
            if (!handler.HasFullBlock())
                continue;
            ++records;
            const uint32_t n = handler.SamplesPerBlock();
            for (int k = 0; k < c.channels; ++k) {
                ASSERT_EQ(handler.HasDcCanceller(k), c.icp[k]) << k;
                // A copy, because the reference canceller overwrites the values in place.
                std::vector<double> expected = decoder.Values(k);
                ASSERT_EQ(expected.size(), n);
                if (c.icp[k]) {
                    ASSERT_TRUE(reference[k].FilterInPlace(expected.data(), static_cast<int>(n)));
                }
                const double* samples = handler.Samples(k);
                // The bit patterns are compared, which is stricter than ==: 0.0 and -0.0 count as
                // different. A change in the order of the floating-point operations can make this
                // fail.
                for (uint32_t i = 0; i < n; ++i)
                    ASSERT_EQ(std::bit_cast<uint64_t>(samples[i]), std::bit_cast<uint64_t>(expected[i]))
                        << "record " << records << " channel " << k << " sample " << i << ": " << samples[i]
                        << " instead of " << expected[i];
            }
        }
        EXPECT_EQ(records, c.rate == 196608 ? 3 : 9);
    }
}

TEST_F(BoardDataHandlerTest, TripleRateMakesOneProcessingBlockOfThreeBoardBlocks)
{
    const k7700::RecordHeader header = make_header(1, 196608);
    ChunkSource source(header);
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, true));
    EXPECT_EQ(handler.RateFactor(), 3);
    EXPECT_EQ(handler.SamplesPerBlock(), 3u * 8192u);
    BlockContent content;
    content.counts = [](int, uint64_t i) { return static_cast<int32_t>(i % 1000); };
    // The third board block completes the processing block; the fourth starts a new one, so the
    // flag has to go back to false.
    const bool full[] = {false, false, true, false};
    for (int n = 0; n < 4; ++n) {
        content.number = static_cast<uint8_t>(n);
        Feed(make_block(header, n * 8192u, content));
        EXPECT_EQ(handler.HasFullBlock(), full[n]) << n;
    }
}

TEST_F(BoardDataHandlerTest, TriggerStreamFollowsTheTriggerSource)
{
    const k7700::RecordHeader header = make_header(1, 65536);
    // A rising crossing of level 0.5 at samples 100 and 300. The tacho
    // input is a level, as the board sends it: high in samples 40 to 79 and
    // 200 to 239, a turn's rising edges at 40 and 200.
    BlockContent content;
    // One unit is about 60787 counts, so the signal jumps between 0 and just under 1.0 and crosses
    // the level of 0.5 within a single sample.
    content.counts = [](int, uint64_t i) {
        const double units = (i >= 100 && i < 200) || (i >= 300 && i < 400) ? 1.0 : 0.0;
        return static_cast<int32_t>(units / (boardtest::kUnitsPerCount));
    };
    // One byte covers the eight samples of a group: groups 5 to 9 are samples 40 to 79, groups 25
    // to 29 are samples 200 to 239. With 0xFF all eight are high, so edges fall on group starts.
    content.tacho = [](uint64_t group) {
        return (group >= 5 && group < 10) || (group >= 25 && group < 30) ? uint8_t{0xFF} : uint8_t{0};
    };
    std::vector<uint32_t> tachoHigh;
    for (uint32_t j = 40; j < 240; ++j)
        if (j < 80 || j >= 200)
            tachoHigh.push_back(j);
    // All cases get this same block, with both tacho pulses and level crossings in it, so a
    // difference in the result can only come from the selected input.
    const std::vector<uint8_t> block = make_block(header, 0, content);

    struct Case {
        const char* name;
        TriggerInput input;
        std::vector<uint32_t> ones;
    };
    TriggerInput external;
    external.external = 1;
    TriggerInput tacho;
    tacho.tacho = 1;
    TriggerInput amplitude;
    amplitude.amplitude = 1;
    amplitude.level = 0.5;
    TriggerInput manual;
    manual.manual = 1;
    const Case cases[] = {
        {"external: raw bits", external, tachoHigh},
        {"tacho: one pulse per rising edge", tacho, {40, 200}},
        {"amplitude: level crossings", amplitude, {100, 300}},
        {"manual: nothing", manual, {}},
    };
    for (const Case& c : cases) {
        ChunkSource source(header);
        ASSERT_TRUE(handler.Setup(source, &status, &c.input, false));
        handler.ResetForStart();
        ASSERT_TRUE(Feed(block));
        // The sample positions where the trigger stream is not zero. The external input passes the
        // level through and gives 80 positions, while the tacho gives one for each rising edge.
        std::vector<uint32_t> ones;
        for (uint32_t j = 0; j < handler.SamplesPerBlock(); ++j)
            if (handler.TriggerStream()[j])
                ones.push_back(j);
        EXPECT_EQ(ones, c.ones) << c.name;
    }
}

TEST_F(BoardDataHandlerTest, DcLogTakesTheModulesChannelsOfTheConfiguration)
{
    kr7test::TempDir dir;
    {
        // The files are written in a scope of their own, so that they are closed and their text is
        // on disk before the handler is told of them.
        std::ofstream ini(dir / "hw.ini");
        ini << "[LOG DC]\nchannels=0,5,x,7\nfiles=3\nhistory sec=7200\n";
        std::ofstream ex(dir / "scriptEx.cfg");
        ex << "[LOG DC]\nhistory sec=3600\ninterval sec=zz\n";
    }
    // The paths have to be known before Setup(), where the log's channels, interval and file
    // length are worked out.
    handler.SetDcLogFiles((dir / "hw.ini").wstring(), (dir / "scriptEx.cfg").wstring(), dir.path().wstring());
    const k7700::RecordHeader header = make_header(4, 32768); // 4 blocks per second
    ChunkSource source(header);
    source.board = true;
    ModulSettings modul;
    // The list counts channels over all modules, four to each. For module 1, channels 5 and 7
    // become its own 1 and 3, while 0 belongs to another module and is dropped. The x is reported
    // and skipped without losing the 7 after it.
    modul.modulIndex = 1;
    ASSERT_TRUE(source.SetModul(&modul));
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));

    EXPECT_EQ(log.Count("Error while parsing 0,5,x,7 / x"), 1);
    EXPECT_EQ(handler.DcLogChannels(), (std::vector<int32_t>{1, 3}));
    // The file name uses the numbers over all modules, counted from 1, so 5 and 7 appear as 06 and
    // 08.
    EXPECT_EQ(std::filesystem::path(handler.DcLogPath()).filename().string(), "dc_ch06&08.log");
    // "zz" is no number, which gives an interval of 0: a line for each block. At four blocks per
    // second, 14400 lines then cover 3600 s.
    EXPECT_EQ(handler.DcLogInterval(), 0);
    EXPECT_EQ(handler.DcLogLinesPerFile(), 14400);

    handler.ResetForStart();
    BlockContent content;
    // 10 counts are 7.35 and -3 counts are -2.21, which the log shows rounded as 7.4 and -2.2.
    // Only the inputs on the log's list are given values.
    content.dc[1] = 10;
    content.dc[3] = static_cast<uint16_t>(-3);
    for (uint8_t n = 0; n < 3; ++n)
        ASSERT_TRUE(Feed(make_block(header, 0, content)));
    handler.Clear();

    // The files are found by the start of their name, since the name on disk has a suffix that
    // DcLogPath() does not show.
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("dc_ch06&08", 0) == 0)
            text += kr7test::read_bytes(entry.path());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_NE(text.find("      7.4;     -2.2;"), std::string::npos) << text;
}

TEST_F(BoardDataHandlerTest, DcLogWritesOncePerInterval)
{
    kr7test::TempDir dir;
    {
        std::ofstream ini(dir / "hw.ini");
        ini << "[LOG DC]\nchannels=0\ninterval sec=1\n";
    }
    handler.SetDcLogFiles((dir / "hw.ini").wstring(), std::wstring(), dir.path().wstring());
    // A block is 8192 samples, a quarter of a second at this rate, so an interval of one second is
    // kept as 4 blocks. The 3600 lines per file again cover 3600 s, now with one line per second.
    const k7700::RecordHeader header = make_header(1, 32768); // 4 blocks per second
    ChunkSource source(header);
    source.board = true;
    ModulSettings modul;
    ASSERT_TRUE(source.SetModul(&modul));
    ASSERT_TRUE(handler.Setup(source, &status, nullptr, false));
    EXPECT_EQ(handler.DcLogInterval(), 4);
    EXPECT_EQ(handler.DcLogLinesPerFile(), 3600);
    handler.ResetForStart();
    for (int n = 0; n < 9; ++n)
        ASSERT_TRUE(Feed(make_block(header, 0, BlockContent{})));
    handler.Clear();
    const std::string text =
        kr7test::read_bytes(std::filesystem::path(handler.DcLogPath()).parent_path() / "dc_ch01_(1).log");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text; // blocks 0, 4 and 8
}

TEST_F(BoardDataHandlerTest, RefusedHeaderFailsTheSetup)
{
    k7700::RecordHeader header = make_header(1, 65536);
    // A rate of 0 is the only thing wrong with this header, so it alone must make Setup() fail.
    header.sampleRate = 0;
    ChunkSource source(header);
    EXPECT_FALSE(handler.Setup(source, &status, nullptr, false));
    const uint8_t byte = 0;
    // After a failed Setup() there is no block layout to fill, so Append() must never report a
    // complete block, not even for a single byte.
    const uint8_t* p = &byte;
    uint32_t length = 1;
    EXPECT_FALSE(handler.Append(p, length));
}

} // namespace
