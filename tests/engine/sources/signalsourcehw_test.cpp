#include "engine/sources/signalsourcehw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsource.h"
#include "kr7_test_paths.h"
#include "model/buffer/rawchannelblock.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/wintime.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/mainlog_capture.h"

namespace
{

using boardsim::DAMAGE_CHECK_BYTE;
using boardsim::DAMAGE_DROP;
using boardsim::DAMAGE_GAP;

// One board module streaming from the simulated board through the driver
// loader, as the measuring loop drives it.
struct Board {
    explicit Board(int32_t board, int32_t channels, int32_t rate)
    {
        modul.boardNumber = static_cast<uint32_t>(board);
        modul.modulIndex = static_cast<uint32_t>(board);
        settings.sampleRate = rate;
        settings.flag = false; // no codec canceller
        for (int32_t c = 0; c < 4; ++c)
            settings.acOn[c] = c < channels;
        source.SetModul(&modul);
        source.SetListener(&status);
    }

    ModulSettings modul;
    k7700::SignalSourceSettings settings;
    InstrumentStatus status;
    SignalSourceHw source;
};

// Cuts the ring's chunks into data blocks (the sample part, then the
// 16-byte header).
class BlockCutter
{
  public:
    explicit BlockCutter(uint32_t blockLength) : length_(blockLength) {}

    // Appends a chunk; true while a whole block is waiting in Block().
    void Append(const uint8_t* bytes, uint32_t count)
    {
        pending_.insert(pending_.end(), bytes, bytes + count);
    }
    bool Next(std::vector<uint8_t>& block)
    {
        if (pending_.size() < length_)
            return false;
        block.assign(pending_.begin(), pending_.begin() + length_);
        pending_.erase(pending_.begin(), pending_.begin() + length_);
        return true;
    }

  private:
    uint32_t length_;
    std::vector<uint8_t> pending_;
};

class SignalSourceHwTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        sim_.reset(8);
        sim_.setPace(0);
        BoardTable::Clear();
        GlobalMultiplexerSettings() = MultiplexerSettings{};
        SignalSourceHw::SetServiceAccessCode(SignalSourceHw::kDefaultAccessCode);
    }
    void TearDown() override
    {
        EXPECT_EQ(sim_.openHandles(), 0);
        FtdiDriver::Unload();
    }

    std::vector<uint8_t> Commands(int32_t board)
    {
        std::vector<uint8_t> codes(static_cast<size_t>(sim_.commands(board, nullptr, 0)));
        sim_.commands(board, codes.data(), static_cast<int32_t>(codes.size()));
        return codes;
    }

    MainLogCapture log_;
    BoardSimControl sim_;
};

TEST_F(SignalSourceHwTest, StreamsTenSecondsOfTheBoardsSignal)
{
    const struct {
        int32_t boards;
        int32_t channels; // per board
        int32_t rate;
        // The ring prepared in the loop's wait before the transfer.
        bool prepared;
    } cases[] = {{1, 2, 32768, false}, {1, 4, 65536, false}, {1, 4, 65536, true}, {2, 4, 196608, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boards * c.channels << " channels at " << c.rate
                                        << (c.prepared ? ", ring prepared" : ""));
        std::vector<std::unique_ptr<Board>> boards;
        for (int32_t b = 0; b < c.boards; ++b) {
            boards.push_back(std::make_unique<Board>(b, c.channels, c.rate));
            Board& board = *boards.back();
            ASSERT_TRUE(board.source.SetChannels(board.settings));
            ASSERT_TRUE(board.source.Connect());
            ASSERT_TRUE(board.source.ApplySettings());
            if (c.prepared) {
                const std::atomic<bool> run{true};
                board.source.PrepareTransfer(sys::GetTickCount64() + 60000, run);
                EXPECT_EQ(board.source.BlockCount(), 3153u);
                EXPECT_EQ(board.source.BlockLength(), SignalSource::kLiveBlockLength);
            }
            ASSERT_TRUE(board.source.StartTransfer(0));
            EXPECT_EQ(board.source.BlockCount(), 3153u);
        }
        for (int32_t b = 0; b < c.boards; ++b) {
            Board& board = *boards[static_cast<size_t>(b)];
            const k7700::RecordHeader& header = board.source.GetRecordHeader();
            EXPECT_EQ(header.ChannelsOn(), c.channels);
            k7700::RawChannelBlock decoder;
            ASSERT_TRUE(decoder.Setup(header, false, false, false));
            BlockCutter cutter(board.source.DataBlockLength());
            const uint64_t wanted = 10ull * static_cast<uint64_t>(c.rate);
            uint64_t n = 0;
            uint8_t expectedNumber = 0;
            std::vector<uint8_t> block;
            while (n < wanted) {
                const uint8_t* chunk = nullptr;
                uint32_t length = 0;
                ASSERT_TRUE(board.source.GetBlock(chunk, length));
                cutter.Append(chunk, length);
                while (n < wanted && cutter.Next(block)) {
                    const uint8_t* head = block.data() + block.size() - 16;
                    ASSERT_EQ(k7700::RawChannelBlock::CheckHeaderAt(head), k7700::RawChannelBlock::HEADER_OK);
                    ASSERT_EQ(head[3], expectedNumber++);
                    ASSERT_TRUE(decoder.Decode(block.data(), block.size()));
                    for (int32_t ch = 0; ch < c.channels; ++ch) {
                        const std::vector<double>& values = decoder.Values(ch);
                        const double step = decoder.Scale(ch);
                        for (size_t k = 0; k < values.size(); ++k) {
                            const double want = sim_.sample(b, ch, n + k) * step;
                            if (std::fabs(values[k] - want) > step)
                                FAIL() << "board " << b << " channel " << ch << " sample " << n + k << " got "
                                       << values[k] / step << " want " << want / step;
                        }
                    }
                    n += decoder.SamplesPerBlock();
                }
            }
        }
        for (auto& board : boards) {
            board->source.StopTransfer();
            board->source.Disconnect();
            EXPECT_FALSE(board->source.IsThreadAlive());
            EXPECT_EQ(board->status.GetErrorCode(), InstrumentStatus::ERROR_NONE);
        }
        for (int32_t b = 0; b < c.boards; ++b) {
            EXPECT_EQ(sim_.isStreaming(b), 0);
            // Stop, then the ICP set-up the board keeps between measurements.
            const std::vector<uint8_t> codes = Commands(b);
            ASSERT_GE(codes.size(), 3u);
            EXPECT_EQ(codes[codes.size() - 3], 0xDD);
            EXPECT_EQ(codes[codes.size() - 2], 0x05);
            EXPECT_EQ(codes.back(), 0xDD);
        }
    }
}

TEST_F(SignalSourceHwTest, HeaderCarriesDcWordsIcpFaultsAndRequestedDamage)
{
    Board board(0, 2, 32768);
    board.modul.OwnSensor(1).icp = true;
    sim_.setDc(0, 0, 0x1234);
    sim_.setDc(0, 3, 0xFEDC);
    sim_.setIcpFaults(0, 0b0010); // channel 1
    sim_.damageBlock(0, 2, DAMAGE_CHECK_BYTE);
    sim_.damageBlock(0, 4, DAMAGE_GAP);
    sim_.damageBlock(0, 6, DAMAGE_DROP);
    ASSERT_TRUE(board.source.SetChannels(board.settings));
    ASSERT_TRUE(board.source.Connect());
    ASSERT_TRUE(board.source.ApplySettings());
    ASSERT_TRUE(board.source.StartTransfer(0));
    k7700::RawChannelBlock decoder;
    ASSERT_TRUE(decoder.Setup(board.source.GetRecordHeader(), false, false, false));
    BlockCutter cutter(board.source.DataBlockLength());
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t> block;
    while (blocks.size() < 8) {
        const uint8_t* chunk = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(board.source.GetBlock(chunk, length));
        cutter.Append(chunk, length);
        while (blocks.size() < 8 && cutter.Next(block))
            blocks.push_back(block);
    }
    board.source.StopTransfer();
    board.source.Disconnect();

    const uint8_t* head = blocks[0].data() + blocks[0].size() - 16;
    EXPECT_EQ(head[6], 0x40);
    EXPECT_EQ(head[7], 0x12);
    EXPECT_EQ(head[8], 0x34);
    EXPECT_EQ(head[13], 0xFE);
    EXPECT_EQ(head[14], 0xDC);
    // Past the decoder's settling blocks (block 2 is the damaged one).
    for (size_t i : {0, 1, 3, 4, 5})
        ASSERT_TRUE(decoder.Decode(blocks[i].data(), blocks[i].size()));
    EXPECT_FALSE(decoder.Status(0).fault);
    EXPECT_TRUE(decoder.Status(1).fault);

    // Numbers and checks of the eight blocks received: block 2 has a wrong
    // check byte, a number is skipped before block 4, block 6 never came.
    const uint8_t numbers[] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint8_t* h = blocks[i].data() + blocks[i].size() - 16;
        EXPECT_EQ(h[3], numbers[i]) << i;
        EXPECT_EQ(k7700::RawChannelBlock::CheckHeaderAt(h),
                  i == 2 ? k7700::RawChannelBlock::HEADER_CHECKSUM : k7700::RawChannelBlock::HEADER_OK)
            << i;
    }
}

TEST_F(SignalSourceHwTest, ConnectIdentifiesThenOpensBySerialNumber)
{
    Board board(3, 1, 32768);
    sim_.setNeedsReset(3, 1);
    ASSERT_TRUE(board.source.Connect());
    const BoardTableEntry entry = BoardTable::Get(3);
    EXPECT_TRUE(entry.identified);
    EXPECT_EQ(entry.serialNumber, "KR7SIM03");
    EXPECT_EQ(entry.identifier, "KR7BRD003");
    EXPECT_TRUE(BoardTable::AnyIdentified());
    // The state query asked for a reset before the identifier was read.
    EXPECT_EQ(Commands(3), (std::vector<uint8_t>{0xBE, 0xB4, 0xBE, 0xCA}));
    board.source.Disconnect();
    EXPECT_EQ(log_.Count("KR7_3: connecting by descriptor KR7_3..."), 1);

    ASSERT_TRUE(board.source.Connect());
    EXPECT_EQ(log_.Count("KR7_3: connecting by serial KR7SIM03..."), 1);
    board.source.Disconnect();
}

// A board that falls silent mid-stream: the reading ends with a read error,
// every block handed on is whole and in sequence, and the ring's block that
// the silence cut is not handed on (no byte beyond what the board sent).
TEST_F(SignalSourceHwTest, ABoardFallingSilentHandsOnNoPartBlock)
{
    for (int32_t afterBlocks : {5, 13, 29}) {
        SCOPED_TRACE(afterBlocks);
        Board board(0, 4, 65536);
        ASSERT_TRUE(board.source.SetChannels(board.settings));
        ASSERT_TRUE(board.source.Connect());
        ASSERT_TRUE(board.source.ApplySettings());
        ASSERT_TRUE(board.source.StartTransfer(0));
        BlockCutter cutter(board.source.DataBlockLength());
        std::vector<uint8_t> block;
        uint8_t expectedNumber = 0;
        int blocks = 0;
        int chunks = 0;
        const uint8_t* chunk = nullptr;
        uint32_t length = 0;
        uint64_t handedOn = 0;
        while (board.source.GetBlock(chunk, length)) {
            if (++chunks == afterBlocks)
                sim_.setSilent(0, 1);
            handedOn += length;
            cutter.Append(chunk, length);
            while (cutter.Next(block)) {
                const uint8_t* head = block.data() + block.size() - 16;
                ASSERT_EQ(k7700::RawChannelBlock::CheckHeaderAt(head), k7700::RawChannelBlock::HEADER_OK)
                    << "block " << blocks;
                ASSERT_EQ(head[3], expectedNumber++) << "block " << blocks;
                ++blocks;
            }
            ASSERT_LT(chunks, 100000);
        }
        EXPECT_GT(blocks, 0);
        EXPECT_LE(handedOn, sim_.released(0));
        EXPECT_EQ(board.status.GetErrorCode(), InstrumentStatus::ERROR_READ);
        board.source.StopTransfer();
        board.source.Disconnect();
        sim_.setSilent(0, 0);
    }
}

TEST_F(SignalSourceHwTest, FailedConnectsLeaveNoConverterOpen)
{
    Board absent(2, 1, 32768);
    sim_.setPresent(2, 0);
    EXPECT_FALSE(absent.source.Connect());
    EXPECT_EQ(log_.Count("KR7_2: connect ERROR Cannot Open (Status = 2)"), 1);

    Board silent(1, 1, 32768);
    sim_.setSilent(1, 1);
    EXPECT_FALSE(silent.source.Connect());
    EXPECT_FALSE(silent.source.IsOpen());
    EXPECT_FALSE(BoardTable::Get(1).identified);

    FtdiDriver::Unload();
    Board unloaded(0, 1, 32768);
    EXPECT_FALSE(unloaded.source.Connect());
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    // TearDown checks that no handle stayed open.
}

TEST_F(SignalSourceHwTest, SetupFailuresReportTheLastAttempt)
{
    const struct {
        int32_t failures;
        int32_t kind;
        bool ok;
        int32_t code;
        int32_t resets;
    } cases[] = {
        {2, boardsim::SETUP_ANSWER_ERROR, true, 0, 2},
        {3, boardsim::SETUP_ANSWER_ERROR, false, 8, 2},
        {3, boardsim::SETUP_ANSWER_XOR, false, 7, 0},
        {3, boardsim::SETUP_NO_ANSWER, false, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failures << " failures of kind " << c.kind);
        sim_.reset(1);
        sim_.setPace(0);
        Board board(0, 1, 32768);
        ASSERT_TRUE(board.source.SetChannels(board.settings));
        ASSERT_TRUE(board.source.Connect());
        sim_.failSetups(0, c.failures, c.kind);
        EXPECT_EQ(board.source.ApplySettings(), c.ok);
        EXPECT_EQ(board.status.GetErrorCode(), c.code);
        const std::vector<uint8_t> codes = Commands(0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x05), c.ok ? c.failures + 1 : 3);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xB4), c.resets);
        board.source.Disconnect();
    }
}

TEST_F(SignalSourceHwTest, SetupTellsTheBoardAndTheRecordHeader)
{
    Board board(0, 0, 65536);
    board.settings.dcOn[2] = true;
    board.modul.OwnSensor(2).icp = true;
    board.modul.tacho.trigThreshold = 0.5f;
    board.modul.tacho.trigEdge = 1;
    ASSERT_TRUE(board.source.SetChannels(board.settings));
    ASSERT_TRUE(board.source.Connect());
    ASSERT_TRUE(board.source.ApplySettings());
    uint8_t packet[62];
    ASSERT_EQ(sim_.lastSetup(0, packet), 1);
    EXPECT_EQ(packet[3], 0x48);
    EXPECT_EQ(packet[4], 0x20 | 0x02);
    EXPECT_EQ(packet[7], 12);
    const k7700::RecordHeader& header = board.source.GetRecordHeader();
    EXPECT_EQ(header.sampleRate, 65536);
    EXPECT_EQ(header.ChannelsOn(), 1);
    EXPECT_NE(header.channelOn[2], 0);
    const SourceBoardInfo& info = board.source.GetBoardInfo();
    EXPECT_EQ(info.rateCode, 9u);
    // The simulated board answers 1.0 (a float) for each of the six.
    for (const uint32_t value : info.boardValues)
        EXPECT_EQ(value, 0x3F800000u);
    EXPECT_EQ(info.channelStates[2], 1);
    EXPECT_EQ(info.channelStates[0], 0);
    EXPECT_NE(info.startTime, 0u);
    // The board switched the ICP supply on as asked: nothing to settle.
    EXPECT_FALSE(board.source.IsIcpSettling());
    board.source.Disconnect();
}

TEST_F(SignalSourceHwTest, UnsupportedRateThrows)
{
    Board board(0, 1, 48000);
    board.source.SetChannels(board.settings);
    ASSERT_TRUE(board.source.Connect());
    try {
        board.source.ApplySettings();
        FAIL() << "no exception";
    } catch (const SignalSourceError& e) {
        EXPECT_EQ(e.GetCode(), 4);
    }
    EXPECT_EQ(log_.Count("KR7_0 setup error: incompatible fs (48000 Hz)"), 1);
    EXPECT_EQ(sim_.lastSetup(0, nullptr), 0);
    board.source.Disconnect();
}

TEST_F(SignalSourceHwTest, IcpStateGoesToTheBoardsOwnEntry)
{
    Board first(0, 1, 32768);
    first.modul.OwnSensor(0).icp = true;
    Board second(1, 2, 32768);
    second.modul.OwnSensor(0).icp = false;
    second.modul.OwnSensor(1).icp = true;
    for (Board* b : {&first, &second}) {
        ASSERT_TRUE(b->source.SetChannels(b->settings));
        ASSERT_TRUE(b->source.Connect());
        ASSERT_TRUE(b->source.ApplySettings());
    }
    const BoardTableEntry e0 = BoardTable::Get(0);
    const BoardTableEntry e1 = BoardTable::Get(1);
    EXPECT_TRUE(e0.icp[0]);
    EXPECT_FALSE(e0.icp[1]);
    EXPECT_FALSE(e1.icp[0]);
    EXPECT_TRUE(e1.icp[1]);
    EXPECT_FALSE(BoardTable::Get(2).icp[0]);

    // The table now matches both modules; a changed sensor differs.
    EXPECT_FALSE(BoardChannelsDiffer(&first.modul));
    first.modul.OwnSensor(0).icp = false;
    EXPECT_TRUE(BoardChannelsDiffer(&first.modul));
    // Not while an external multiplexer keeps the ICP supplies.
    GlobalMultiplexerSettings().port = 2;
    GlobalMultiplexerSettings().setIcp = false;
    EXPECT_FALSE(IcpControlAllowed());
    EXPECT_FALSE(BoardChannelsDiffer(&first.modul));
    first.source.Disconnect();
    second.source.Disconnect();
}

TEST_F(SignalSourceHwTest, FlashServiceUsesTheConfiguredAccessCode)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    uint8_t content[boardlink::kFlashSize];
    for (size_t i = 0; i < sizeof content; ++i)
        content[i] = static_cast<uint8_t>(i * 7);
    SignalSourceHw writer;
    ASSERT_TRUE(writer.WriteFlash(content));
    writer.Disconnect();
    uint8_t stored[boardlink::kFlashSize];
    EXPECT_EQ(sim_.flash(stored), 1);
    EXPECT_EQ(std::memcmp(stored, content, sizeof content), 0);

    // A board that expects another code refuses the read.
    sim_.setAccessCode("OTHER01");
    SignalSourceHw reader;
    uint8_t back[boardlink::kFlashSize] = {};
    EXPECT_FALSE(reader.ReadFlash(back));
    EXPECT_FALSE(reader.IsOpen());
    SignalSourceHw::SetServiceAccessCode("OTHER01");
    ASSERT_TRUE(reader.ReadFlash(back));
    EXPECT_EQ(std::memcmp(back, content, sizeof content), 0);
    reader.Disconnect();
}

TEST_F(SignalSourceHwTest, StatisticsRoundTrip)
{
    Board board(0, 1, 32768);
    ASSERT_TRUE(board.source.Connect());
    ASSERT_TRUE(board.source.StartStatistics(false, 0.5f));
    uint32_t value = 0;
    uint16_t counts[3] = {};
    ASSERT_TRUE(board.source.ReadStatistics(value, counts));
    EXPECT_EQ(value, 503316u); // the simulated board's defaults
    EXPECT_EQ(counts[0], 56722);
    EXPECT_EQ(counts[2], 14758);
    EXPECT_TRUE(board.source.StopStatistics());
    board.source.Disconnect();
}

} // namespace
