#include "engine/sources/signalsourcehw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsource.h"
#include "engine/speedsources.h"
#include "kr7_test_paths.h"
#include "model/buffer/rawchannelblock.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/wintime.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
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
    board.modul.tacho.minSpeedHz = 1.5;
    board.modul.OwnSensorType(2).sensitivity = 40.0f;
    board.modul.OwnSensorType(2).offset = 4.0f;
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
    // The DC channel's sensor type and the tacho record go with the data.
    EXPECT_EQ(header.sensorTypes[2], board.modul.OwnSensorType(2));
    EXPECT_EQ(header.calib.ToTacho(), board.modul.tacho);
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

    // The board keeps its flash in the file $KR7SIM_FLASH names, for a test
    // outside the program; each write replaces it whole.
    kr7test::TempDir dir;
    const std::filesystem::path kept = dir / "flash.bin";
    setenv("KR7SIM_FLASH", kept.c_str(), 1);
    for (const uint8_t first : {uint8_t{0xA5}, uint8_t{0x5A}}) {
        content[0] = first;
        SignalSourceHw again;
        ASSERT_TRUE(again.WriteFlash(content));
        again.Disconnect();
        EXPECT_EQ(kr7test::read_bytes(kept),
                  std::string(reinterpret_cast<const char*>(content), sizeof content));
    }
    unsetenv("KR7SIM_FLASH");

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

// ------------------------------------------------------------ the rig file

constexpr int32_t kRigRate = 32768;
constexpr double kRigDegree = M_PI / 180.0;

// The simulated board driven by a rig file ($KR7SIM_RIG, read again at each
// start command), streamed through the program's source and block decoder.
class BoardSimRigTest : public SignalSourceHwTest
{
  protected:
    // What board 1 streamed on its four channels from the start command on.
    struct Streamed {
        std::vector<int32_t> counts[4];
        std::vector<double> values[4]; // in the sensor's unit (g)
        std::vector<uint8_t> tacho;    // the tacho bit of each sample
        uint8_t header[16] = {};       // of the first block
        SourceBoardInfo board;         // what the set-up answer reported
        float factors[4] = {};         // the record header's channel factors the decoder scales by
    };

    void SetUp() override
    {
        SignalSourceHwTest::SetUp();
        setenv("KR7SIM_RIG", rig_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KR7SIM_RIG");
        sim_.reset(8);
        SignalSourceHwTest::TearDown();
    }

    void WriteRig(const std::string& text) { kr7test::write_bytes(rig_, text); }

    // `seconds` of the stream, with `listener` on the decoder's tacho; every
    // streamed count is what kr7sim_sample reports for it.
    void Stream(double seconds, Streamed& out,
                const std::shared_ptr<SignalAnalysis::TachoSignalListener>& listener = nullptr)
    {
        Board board(0, 4, kRigRate);
        ASSERT_TRUE(board.source.SetChannels(board.settings));
        ASSERT_TRUE(board.source.Connect());
        ASSERT_TRUE(board.source.ApplySettings());
        out.board = board.source.GetBoardInfo();
        std::copy_n(board.source.GetRecordHeader().factors, 4, out.factors);
        ASSERT_TRUE(board.source.StartTransfer(0));
        k7700::RawChannelBlock decoder;
        if (listener)
            decoder.AddTachoListener(listener);
        ASSERT_TRUE(decoder.Setup(board.source.GetRecordHeader(), false, false, false));
        BlockCutter cutter(board.source.DataBlockLength());
        const auto wanted = static_cast<size_t>(seconds * kRigRate);
        std::vector<uint8_t> block;
        while (out.tacho.size() < wanted) {
            const uint8_t* chunk = nullptr;
            uint32_t length = 0;
            ASSERT_TRUE(board.source.GetBlock(chunk, length));
            cutter.Append(chunk, length);
            while (out.tacho.size() < wanted && cutter.Next(block)) {
                if (out.tacho.empty())
                    std::memcpy(out.header, block.data() + block.size() - 16, 16);
                ASSERT_TRUE(decoder.Decode(block.data(), block.size()));
                for (int32_t ch = 0; ch < 4; ++ch) {
                    const std::vector<double>& values = decoder.Values(ch);
                    out.values[ch].insert(out.values[ch].end(), values.begin(), values.end());
                    for (double v : values)
                        out.counts[ch].push_back(static_cast<int32_t>(std::llround(v / decoder.Scale(ch))));
                }
                out.tacho.insert(out.tacho.end(), decoder.PulsesA().begin(), decoder.PulsesA().end());
            }
        }
        board.source.StopTransfer();
        board.source.Disconnect();
        for (int32_t ch = 0; ch < 4; ++ch)
            for (size_t n = 0; n < out.counts[ch].size(); ++n)
                if (out.counts[ch][n] != sim_.sample(0, ch, n))
                    FAIL() << "channel " << ch + 1 << " sample " << n << ": streamed " << out.counts[ch][n]
                           << ", kr7sim_sample " << sim_.sample(0, ch, n);
    }

    kr7test::TempDir dir_;
    const std::string rig_ = (dir_ / "rig.txt").string();
};

// The samples whose tacho bit is set.
std::vector<size_t> rig_marks(const std::vector<uint8_t>& tacho)
{
    std::vector<size_t> marks;
    for (size_t n = 0; n < tacho.size(); ++n)
        if (tacho[n] != 0)
            marks.push_back(n);
    return marks;
}

// The marks of a constant tacho of `hz`: the first sample at or past each
// rising edge, at half a turn, 1.5 turns, ...
std::vector<size_t> rig_constant_marks(double hz, size_t samples)
{
    std::vector<size_t> marks;
    for (double k = 0;; ++k) {
        const auto n = static_cast<size_t>(std::ceil((k + 0.5) * kRigRate / hz));
        if (n >= samples)
            return marks;
        marks.push_back(n);
    }
}

// A line of `cycles` cycles over x[from, from + length) as peak counts at
// the angle of a cosine: A·cos(2π·cycles·j / length + φ) gives A·e^(iφ).
std::complex<double> rig_line(const std::vector<int32_t>& x, size_t from, size_t length, double cycles)
{
    std::complex<double> sum;
    for (size_t j = 0; j < length; ++j)
        sum += static_cast<double>(x[from + j]) *
               std::polar(1.0, -2.0 * M_PI * cycles * static_cast<double>(j) / static_cast<double>(length));
    return sum * (2.0 / static_cast<double>(length));
}

TEST_F(BoardSimRigTest, SignalsFollowTheirFormulas)
{
    constexpr double R = kRigRate;
    const struct {
        const char* name;
        const char* rig;
        double seconds;
        std::function<void(const Streamed&)> check;
    } cases[] = {
        {"a tone with its phase and a second tone; the DC word; what the file leaves out keeps its default",
         "[board 1]\nnoise = 0 0   # no noise\n[board 1 channel 1]\ntone = 37.5 1000000 60\n"
         "tone = 1000 20000 0\ndc = 4096\n",
         1.0,
         [](const Streamed& s) {
             for (size_t n = 0; n < s.counts[0].size(); n += 101) {
                 const double t = static_cast<double>(n) / R;
                 EXPECT_NEAR(s.counts[0][n],
                             1e6 * std::sin(2 * M_PI * 37.5 * t + 60 * kRigDegree) +
                                 2e4 * std::sin(2 * M_PI * 1000 * t),
                             1.0)
                     << n;
                 EXPECT_NEAR(s.counts[1][n], 1e6 * std::sin(2 * M_PI * 150 * t), 1.0) << n;
             }
             EXPECT_EQ(s.header[7], 0x10);
             EXPECT_EQ(s.header[8], 0x00);
             EXPECT_EQ(s.header[9], 0x10);
             EXPECT_EQ(s.header[10], 0x01);
             EXPECT_EQ(rig_marks(s.tacho), rig_constant_marks(25.0, s.tacho.size()));
         }},
        {"a tacho ramp of 10 Hz to 50 Hz in 4 s, then held", "[board 1]\ntacho = 10 50 4\n", 5.0,
         [](const Streamed& s) {
             // Turn k's rising edge where the turns 10·t + 5·t² (then 120 +
             // 50·(t − 4)) reach k + 0.5.
             const auto edge = [](double k) {
                 const double turns = k + 0.5;
                 return turns <= 120.0 ? (-10.0 + std::sqrt(100.0 + 20.0 * turns)) / 10.0
                                       : 4.0 + (turns - 120.0) / 50.0;
             };
             const auto speed = [](double t) { return t < 4.0 ? 10.0 + 10.0 * t : 50.0; };
             const std::vector<size_t> marks = rig_marks(s.tacho);
             ASSERT_EQ(marks.size(), 170u); // 120 turns in the ramp, 50 in the second after
             for (size_t k = 0; k < marks.size(); ++k) {
                 EXPECT_NEAR(static_cast<double>(marks[k]), std::ceil(edge(static_cast<double>(k)) * R), 1.0)
                     << k;
                 if (k == 0)
                     continue;
                 // A linear ramp's mean speed over a turn is its speed halfway.
                 const double mid = (edge(k - 1.0) + edge(static_cast<double>(k))) / 2.0;
                 const double measured = R / static_cast<double>(marks[k] - marks[k - 1]);
                 EXPECT_NEAR(measured, speed(mid), 0.0025 * speed(mid)) << k;
             }
         }},
        {"order tones lag the tacho's rising edge",
         "[board 1]\nnoise = 0 0\ntacho = 32\n"
         "[board 1 channel 1]\norder = 1 500000 30\norder = 2 100000 100\n",
         1.0,
         [](const Streamed& s) {
             // 1024 samples a turn; the rising edges fall on samples.
             const std::vector<size_t> marks = rig_marks(s.tacho);
             ASSERT_EQ(marks, rig_constant_marks(32.0, s.tacho.size()));
             for (size_t k = 0; k + 1 < marks.size(); ++k) {
                 const std::complex<double> first = rig_line(s.counts[0], marks[k], 1024, 1);
                 const std::complex<double> second = rig_line(s.counts[0], marks[k], 1024, 2);
                 EXPECT_NEAR(std::abs(first), 500000.0, 2.0) << k;
                 EXPECT_NEAR(-std::arg(first) / kRigDegree, 30.0, 0.001) << k;
                 EXPECT_NEAR(std::abs(second), 100000.0, 2.0) << k;
                 EXPECT_NEAR(-std::arg(second) / kRigDegree, 100.0, 0.005) << k;
             }
         }},
        {"impacts every second from 0.5 s decay at their time constant",
         "[board 1]\nnoise = 0 0\n[board 1 channel 1]\nimpact = 1 128 800000 0.05\n", 2.0,
         [](const Streamed& s) {
             for (size_t n = 0; n < 16384; ++n)
                 ASSERT_EQ(s.counts[0][n], 0) << n;
             // 256 samples a cycle: the peaks of the sine a quarter cycle
             // after each impact (samples 16384 and 49152) and every cycle on.
             for (size_t impact : {16384u, 49152u})
                 for (size_t peak = 64; peak < 6000; peak += 256)
                     EXPECT_NEAR(s.counts[0][impact + peak],
                                 800000.0 * std::exp(-static_cast<double>(peak) / R / 0.05), 1.0)
                         << impact << " + " << peak;
         }},
        {"a motor current with its rotor-bar sidebands at line·(1 ± 2·slip)",
         "[board 1]\nnoise = 0 0\n[board 1 channel 1]\ncurrent = 50 1000000 0.03 4 30000\n", 1.0,
         [](const Streamed& s) {
             // One second: one line a hertz.
             const struct {
                 double hz;
                 double counts;
             } lines[] = {{50, 1e6}, {47, 30000}, {53, 30000}, {44, 0}, {49, 0}, {56, 0}};
             for (const auto& l : lines)
                 EXPECT_NEAR(std::abs(rig_line(s.counts[0], 0, kRigRate, l.hz)), l.counts, 2.0) << l.hz;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRig(c.rig);
        Streamed streamed;
        ASSERT_NO_FATAL_FAILURE(Stream(c.seconds, streamed));
        c.check(streamed);
    }
}

TEST_F(BoardSimRigTest, RotorFollowsTheWeightsPlacedBetweenRuns)
{
    // Two planes seen at channel 2; the tacho at 32 Hz puts 1024 samples in
    // a turn and its rising edges on samples.
    const std::string rotor = "[board 1]\nnoise = 0 0\ntacho = 32\n[board 1 channel 2]\n[rotor]\n"
                              "plane 1 unbalance = 20 30\nplane 2 unbalance = 10 200\n"
                              "board 1 channel 2 plane 1 = 20000 45\nboard 1 channel 2 plane 2 = 5000 -10\n";
    const auto polar = [](double m, double degrees) { return std::polar(m, degrees * kRigDegree); };
    const std::complex<double> plane1 = polar(20000, 45);
    const std::complex<double> plane2 = polar(5000, -10) * polar(10, 200);
    const struct {
        const char* name;
        std::string rig;
        std::complex<double> vibration; // the 1x: magnitude and angle of lag
    } runs[] = {
        {"the initial unbalance", rotor, plane1 * polar(20, 30) + plane2},
        {"two weights placed on plane 1", rotor + "plane 1 weight = 5 120\nplane 1 weight = 2.5 300\n",
         plane1 * (polar(20, 30) + polar(5, 120) + polar(2.5, 300)) + plane2},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        WriteRig(run.rig);
        Streamed s;
        ASSERT_NO_FATAL_FAILURE(Stream(0.5, s));
        const std::vector<size_t> marks = rig_marks(s.tacho);
        ASSERT_EQ(marks, rig_constant_marks(32.0, s.tacho.size()));
        for (size_t k = 0; k + 1 < marks.size(); ++k) {
            // A cosine lagging the edge by the vibration's angle.
            const std::complex<double> line = rig_line(s.counts[1], marks[k], 1024, 1);
            EXPECT_NEAR(std::abs(line - std::conj(run.vibration)), 0.0, 3.0) << k << ": " << line;
        }
        // Channel 1, named by no coefficient, keeps its default tone.
        EXPECT_NEAR(std::abs(rig_line(s.counts[0], 0, kRigRate / 2, 25)), 1e6, 2.0);
    }
}

TEST_F(BoardSimRigTest, BadFileIsReportedAndTheDefaultsKept)
{
    const struct {
        const char* name;
        const char* rig; // null: no file
        const char* message;
    } cases[] = {
        {"a word that is no number", "[board 1]\nnoise = 0 0\n[board 1 channel 1]\ntone = 50 abc 0\n",
         ": line 4: \"abc\" is not a number"},
        {"a board beyond the eighth", "[board 9]\n", ": line 1: a section is"},
        {"a line before any section", "# tones\n\ntone = 50 1 0\n",
         ": line 3: a line before the first section"},
        {"a key a channel lacks", "[board 1 channel 1]\nspeed = 25\n", ": line 2: a channel's lines are"},
        {"too few numbers", "[board 1 channel 1]\norder = 1 500000\n", ": line 2: expected order = "},
        {"a gain of nothing", "[board 1 channel 1]\ngain = 0\n", ": line 2: a gain is above 0"},
        {"no file", nullptr, ": cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good rig first, so that the defaults come back from it.
        WriteRig("[board 1]\nnoise = 0 0\ntacho = 32\n[board 1 channel 1]\ntone = 37.5 1000000 0\ndc = 1\n");
        Streamed good;
        ASSERT_NO_FATAL_FAILURE(Stream(0.25, good));
        ASSERT_NEAR(good.counts[0][100], 1e6 * std::sin(2 * M_PI * 37.5 * 100 / kRigRate), 1.0);

        if (c.rig != nullptr)
            WriteRig(c.rig);
        else
            std::filesystem::remove(rig_);
        testing::internal::CaptureStderr();
        Streamed s;
        Stream(0.25, s);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("kr7sim: rig file " + rig_ + c.message), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Channel 1's 50 Hz tone at 1000000 counts with noise of ±1000
        // counts, DC word 0x1000, the 25 Hz tacho.
        size_t noisy = 0;
        for (size_t n = 0; n < s.counts[0].size(); ++n) {
            const double tone = 1e6 * std::sin(2 * M_PI * 50 * static_cast<double>(n) / kRigRate);
            ASSERT_NEAR(s.counts[0][n], tone, 1001.0) << n;
            noisy += std::fabs(s.counts[0][n] - tone) > 1.0 ? 1 : 0;
        }
        EXPECT_GT(noisy, s.counts[0].size() / 2);
        EXPECT_EQ(s.header[7], 0x10);
        EXPECT_EQ(s.header[8], 0x00);
        EXPECT_EQ(rig_marks(s.tacho), rig_constant_marks(25.0, s.tacho.size()));
        // A calibrated board's factors, also after the good rig's.
        EXPECT_EQ(s.factors[0], 1.0f);
    }
}

// A channel's gain is the factor the board reports for it in its set-up
// answer; the program scales the channel's samples by it, so the same
// counts read as that much more or less.
TEST_F(BoardSimRigTest, ChannelGainsAreTheBoardsFactorsAndScaleItsReadings)
{
    const double countsPerG = 100.0 * 1048576.0 / 1725.0;
    const double gains[4] = {0.5, 1.0, 1.25, 2.0};
    std::string rig = "[board 1]\nnoise = 0 0\n";
    for (int32_t c = 0; c < 4; ++c) {
        rig += "[board 1 channel " + std::to_string(c + 1) + "]\ntone = 80 " +
               std::to_string(countsPerG * std::sqrt(2.0)) + " 0   # 1 g RMS\n";
        // Channel 2 names no gain: a calibrated board's 1.0.
        if (c != 1)
            rig += "gain = " + std::to_string(gains[c]) + "\n";
    }
    WriteRig(rig);
    Streamed s;
    ASSERT_NO_FATAL_FAILURE(Stream(1.0, s));
    for (int32_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c + 1);
        EXPECT_EQ(s.board.boardValues[c], std::bit_cast<uint32_t>(static_cast<float>(gains[c])));
        EXPECT_EQ(s.factors[c], static_cast<float>(gains[c]));
        // RMS over the last half second, 40 whole cycles.
        const std::vector<double>& v = s.values[c];
        double sum = 0.0;
        for (size_t n = v.size() - kRigRate / 2; n < v.size(); ++n)
            sum += v[n] * v[n];
        EXPECT_NEAR(std::sqrt(sum / (kRigRate / 2)), gains[c], 0.0005 * gains[c]);
    }
    // The rate divisor and the last value stay a calibrated board's.
    EXPECT_EQ(s.board.boardValues[4], SourceBoardInfo::kOne);
    EXPECT_EQ(s.board.boardValues[5], SourceBoardInfo::kOne);
}

TEST_F(BoardSimRigTest, ProgramMeasuresTheRigsSpeedAndAmplitude)
{
    // With the default sensor (100 mV/g) and no channel factor, a count is
    // 1725 / 2^20 mV: 1 g is 100·2^20 / 1725 counts.
    const double countsPerG = 100.0 * 1048576.0 / 1725.0;
    WriteRig("[board 1]\ntacho = 25\n[board 1 channel 1]\ntone = 80 " +
             std::to_string(countsPerG * std::sqrt(2.0)) + " 0   # 1 g RMS\n");
    auto speed = std::make_shared<SignalAnalysis::TachoSpeedSource>();
    auto pulses = std::make_shared<SignalAnalysis::TachoPulseListener>(speed, 1.0, 0.5);
    Streamed s;
    ASSERT_NO_FATAL_FAILURE(Stream(3.0, s, pulses));

    // The speed of every sample of the last block: 25 Hz, 1500 RPM.
    std::vector<double> speeds(8192);
    std::vector<uint8_t> marks(8192);
    bool valid = false;
    speed->GetSpeeds(true, speeds.data(), marks.data(), 8192, &valid);
    ASSERT_TRUE(valid);
    for (double hz : speeds)
        ASSERT_NEAR(hz * 60.0, 1500.0, 1.0);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), uint8_t{1}), 6); // 8192 / 1310.72 turns

    // RMS over the last two seconds (whole cycles of both tones): the rig's
    // 1 g, and the default tone of channel 2 (1000000 counts peak).
    const struct {
        int32_t channel;
        double g;
    } rms[] = {{0, 1.0}, {1, 1e6 / countsPerG / std::sqrt(2.0)}};
    for (const auto& r : rms) {
        const std::vector<double>& v = s.values[r.channel];
        double sum = 0.0;
        for (size_t n = v.size() - 2 * kRigRate; n < v.size(); ++n)
            sum += v[n] * v[n];
        EXPECT_NEAR(std::sqrt(sum / (2.0 * kRigRate)), r.g, 0.0005 * r.g) << r.channel;
    }
}

// The noise a block's values carry is the board's hash of each sample
// modulo the span, however the simulator's vector copy forms the quotient
// in doubles: spans of 1 and 3, around powers of two and up to the largest
// it takes, keys with high and low bits set, runs with a tail shorter than
// a vector and from sample numbers near 2^32 and 2^63; and samples whose
// exact remainder is small against a large quotient (where a quotient
// from the span's rounded reciprocal would come out one short), found by search,
// at different places of a vector. The reference is the hash in 64-bit
// integers with the integer remainder.
TEST_F(SignalSourceHwTest, BlockNoiseIsTheHashModuloTheSpan)
{
    const auto hash = [](uint64_t x) {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    };
    const auto check = [&](uint64_t span, uint64_t key, uint64_t n, int32_t count) {
        SCOPED_TRACE(testing::Message() << "span " << span << ", key " << key << ", from " << n);
        const auto noise = static_cast<int32_t>(span / 2);
        std::vector<int32_t> out(static_cast<size_t>(count) + 1, INT32_MIN);
        ASSERT_EQ(sim_.noiseRun(key, n, count, span, noise, out.data()), count);
        EXPECT_EQ(out.back(), INT32_MIN) << "written past the run";
        for (int32_t i = 0; i < count; ++i) {
            const auto want = static_cast<int32_t>(hash(key ^ (n + static_cast<uint64_t>(i))) % span) - noise;
            if (out[static_cast<size_t>(i)] != want)
                FAIL() << "sample " << i << ": " << out[static_cast<size_t>(i)] << ", want " << want;
        }
    };
    const uint64_t spans[] = {1,
                              2,
                              3,
                              5,
                              255,
                              256,
                              257,
                              4095,
                              4097,
                              65535,
                              65537,
                              2001,
                              (1u << 19) - 1,
                              1u << 19,
                              (1u << 19) + 1,
                              (1u << 20) - 3,
                              (1u << 20) - 2,
                              (1u << 20) - 1};
    const struct {
        uint64_t key;
        uint64_t n;
        int32_t count;
    } runs[] = {{1, 0, 1 << 15},
                {0xFFFF'FFFF'FFFF'FFFFull, (uint64_t{1} << 32) - 5000, (1 << 14) + 3},
                {0x0123'4567'89AB'CDEFull, (uint64_t{1} << 63) - 2, 7},
                {uint64_t{5} << 56 | uint64_t{3} << 48, 123456789, 1}};
    for (const uint64_t span : spans)
        for (const auto& run : runs)
            check(span, run.key, run.n, run.count);
    const struct {
        uint64_t span;
        uint64_t n; // with key 0
    } shortQuotients[] = {{24575, 169464}, {61439, 52204}, {999999, 287273}, {1044479, 1298958}};
    for (const auto& c : shortQuotients)
        for (uint64_t before = 0; before < 4; ++before)
            check(c.span, 0, c.n - before, 9);
    // Spans the block path does not take are refused, nothing written.
    int32_t untouched = 7;
    EXPECT_EQ(sim_.noiseRun(1, 0, 1, 0, 0, &untouched), 0);
    EXPECT_EQ(sim_.noiseRun(1, 0, 1, uint64_t{1} << 20, 0, &untouched), 0);
    EXPECT_EQ(untouched, 7);
}

} // namespace
