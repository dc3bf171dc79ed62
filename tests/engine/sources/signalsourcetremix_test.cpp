/*
 * Tests the TREMIX signal source, first its static header search on plain buffers, then the whole
 * source against the board simulator. The fixture loads the simulated FTDI driver and wires the
 * source to a module and a status listener. A streaming test goes through SetChannels, Connect,
 * ApplySettings and StartTransfer in that order, then takes pieces with GetBlock, cuts them into
 * blocks and compares the decoded values with the simulator's samples. The remaining tests cover a
 * refused sampling rate and a failed connect.
 */
#include "engine/sources/signalsourcetremix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/signalsource.h"
#include "kr7_test_paths.h"
#include "model/buffer/rawchannelblock.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace
{

constexpr int32_t kTremixSlot = 8; // the simulator's slot of the instrument

// Byte 3 carries the number and byte 15 the XOR of the 15 bytes before it. For a bad header two
// bits of that check byte are flipped, so it is certain to differ from the right one.
std::vector<uint8_t> Header(uint8_t number, bool goodXor = true)
{
    std::vector<uint8_t> h = {'K', 'R', '7', number, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
    h[15] = XorChecksum(h.data(), 15);
    if (!goodXor)
        h[15] ^= 0x11;
    return h;
}

TEST(SignalSourceTremixHeader, FindsTheSignatureAlsoWhereTheBufferEnds)
{
    MainLogCapture log;
    // Puts the part into 16 filler bytes and cuts it off at the end: at 14 there is room for two
    // bytes, which is how a signature split between two reads looks.
    auto with = [](size_t at, const std::vector<uint8_t>& part) {
        std::vector<uint8_t> b(16, 0x11);
        std::copy(part.begin(), part.begin() + std::min(part.size(), 16 - at), b.begin() + at);
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> buffer;
        // Index where the header starts or may start; 16, the buffer length, means not found.
        uint32_t expected;
    } cases[] = {
        {"header at 0", Header(1), 0},
        {"signature at 5", with(5, {'K', 'R', '7'}), 5},
        {"ends in K", with(15, {'K'}), 15},
        {"ends in KR", with(14, {'K', 'R'}), 14},
        {"K R without 7", with(3, {'K', 'R', 'X'}), 16},
        {"nothing", std::vector<uint8_t>(16, 0x11), 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignalSourceTremix::FindHeader(c.buffer.data(), 16), c.expected) << c.name;
    // Of the buffers above, the first alone holds a complete header, and its check byte is right.
    // A partial signature must not be reported as a checksum error.
    EXPECT_EQ(log.Count("SignalSourceTremix xor"), 0);

    // A wrong check byte is logged and the header still taken.
    const std::vector<uint8_t> bad = Header(1, false);
    EXPECT_EQ(SignalSourceTremix::FindHeader(bad.data(), 16), 0u);
    EXPECT_TRUE(SignalSourceTremix::CheckHeader(bad.data(), 16));
    EXPECT_EQ(log.Count("SignalSourceTremix xor = "), 2);
    std::vector<uint8_t> unsigned_ = Header(1);
    // The check byte is not recomputed here, but a wrong one is tolerated as shown above, so the
    // refusal comes from the signature, which is case sensitive.
    unsigned_[1] = 'r';
    EXPECT_FALSE(SignalSourceTremix::CheckHeader(unsigned_.data(), 16));
}

class SignalSourceTremixTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        // The assertion ends the setup here if the simulator library did not load, before the
        // simulator and the source are used.
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        sim_.reset(1);
        sim_.setPace(0);
        modul_.SetTremixSource();
        source_.SetModul(&modul_);
        source_.SetListener(&status_);
    }
    void TearDown() override
    {
        // Disconnecting comes first so that the handle count below is meaningful even after a test
        // that stopped at a failed assertion, and so that the driver is still loaded while the
        // source closes.
        source_.Disconnect();
        EXPECT_EQ(sim_.openHandles(), 0);
        FtdiDriver::Unload();
    }

    MainLogCapture log_;
    BoardSimControl sim_;
    ModulSettings modul_;
    InstrumentStatus status_;
    // Declared last and so destroyed first, while the module and the status object whose addresses
    // it was given still exist.
    SignalSourceTremix source_;
};

TEST_F(SignalSourceTremixTest, SynchronisesOnTheFirstHeaderAndStreams)
{
    // Three channels, matching the three switched on in the settings below, at the same rate.
    sim_.setTremix(0b0111, 65536, 5);
    k7700::SignalSourceSettings settings;
    settings.sampleRate = 65536;
    settings.acOn[0] = settings.acOn[1] = settings.acOn[2] = true;
    ASSERT_TRUE(source_.SetChannels(settings));
    ASSERT_TRUE(source_.Connect());
    ASSERT_TRUE(source_.ApplySettings());
    EXPECT_EQ(sim_.commands(0, nullptr, 0), 0);
    // The raw dump of the stream: the header synchronised on, then the
    // blocks as read.
    SignalSource::SetLogData(true);
    ASSERT_TRUE(source_.StartTransfer(0));

    k7700::RawChannelBlock decoder;
    // The decoder takes its layout and scales from the record header that ApplySettings has
    // filled, so it cannot be set up earlier.
    ASSERT_TRUE(decoder.Setup(source_.GetRecordHeader(), false, false, false));
    const uint32_t blockLength = source_.DataBlockLength();
    std::vector<uint8_t> pending;
    std::vector<uint8_t> first; // the first piece taken
    uint64_t n = 0;
    // Counts samples per channel: 4 * 8192 = 32768, half a second at 65536 Hz.
    while (n < 4 * 8192) {
        const uint8_t* chunk = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(source_.GetBlock(chunk, length));
        if (first.empty())
            first.assign(chunk, chunk + length);
        // A piece need not end on a block boundary, so the bytes are collected and whole blocks
        // taken from the front.
        pending.insert(pending.end(), chunk, chunk + length);
        while (pending.size() >= blockLength && n < 4 * 8192) {
            // Synchronising has already used up the first header. A block therefore starts with
            // data and ends with the 16 bytes of the following header.
            ASSERT_EQ(k7700::RawChannelBlock::CheckHeaderAt(pending.data() + blockLength - 16),
                      k7700::RawChannelBlock::HEADER_OK);
            ASSERT_TRUE(decoder.Decode(pending.data(), blockLength));
            // The index n + k runs on across blocks, so a lost or repeated block shows up as wrong
            // values. One step of the channel's scale is allowed for rounding.
            for (int32_t ch = 0; ch < 3; ++ch)
                for (size_t k = 0; k < decoder.Values(ch).size(); ++k)
                    ASSERT_NEAR(decoder.Values(ch)[k],
                                sim_.sample(kTremixSlot, ch, n + k) * decoder.Scale(ch), decoder.Scale(ch));
            n += decoder.SamplesPerBlock();
            pending.erase(pending.begin(), pending.begin() + blockLength);
        }
    }
    source_.StopTransfer();
    source_.Disconnect();
    // The switch is static and would otherwise stay on for the tests that follow.
    SignalSource::SetLogData(false);
    std::vector<std::filesystem::path> dumps;
    // The dump is looked for beside the main log, by its name prefix.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(MainLog.CurrentPath()).parent_path()))
        if (entry.path().filename().string().rfind("Data_", 0) == 0)
            dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = kr7test::read_bytes(dumps[0]);
    // The dump must hold the 16 header bytes and at least the first piece, or the substrings
    // compared below would be cut short.
    ASSERT_GE(dump.size(), 16u + first.size());
    EXPECT_EQ(dump.substr(0, 4), "KR7\xff");
    EXPECT_EQ(dump.substr(16, first.size()), std::string(first.begin(), first.end()));
    // 21 is the 5 given to setTremix plus the 16 bytes of a header.
    EXPECT_EQ(log_.Count("total = 21"), 1);
    EXPECT_EQ(log_.Count("zz head: 4b 52 37 ff "), 1);
    EXPECT_EQ(sim_.latency(kTremixSlot), 2);
    EXPECT_EQ(status_.GetErrorCode(), InstrumentStatus::ERROR_NONE);
}

TEST_F(SignalSourceTremixTest, ApplySettingsOnlyDescribesTheStream)
{
    sim_.setTremix(0b0001, 32768, 0);
    k7700::SignalSourceSettings settings;
    settings.sampleRate = 32768;
    settings.acOn[0] = false;
    settings.dcOn[3] = true; // switches AC channel 3 on
    ASSERT_TRUE(source_.SetChannels(settings));
    ASSERT_TRUE(source_.Connect());
    ASSERT_TRUE(source_.ApplySettings());
    const k7700::RecordHeader& header = source_.GetRecordHeader();
    // Channel 0 is off and the DC switch of channel 3 counts as its AC channel, which leaves one.
    EXPECT_EQ(header.ChannelsOn(), 1);
    EXPECT_NE(header.channelOn[3], 0);
    EXPECT_EQ(source_.GetBoardInfo().rateCode, 0u);
    EXPECT_FALSE(source_.IsBoard());
    EXPECT_FALSE(source_.NeedsCodecCanceller());

    settings.sampleRate = 44100;
    // The result is not asserted, since the rate is refused later, by ApplySettings, with an
    // exception instead of a false return.
    source_.SetChannels(settings);
    try {
        source_.ApplySettings();
        FAIL() << "no exception";
    } catch (const SignalSourceError& e) {
        EXPECT_EQ(e.GetCode(), 4);
    }
    EXPECT_EQ(log_.Count("TREMIX setup error: incompatible fs (44100 Hz)"), 1);
}

TEST_F(SignalSourceTremixTest, WithoutTheInstrumentNothingOpens)
{
    // No setTremix call precedes this, so there is no instrument to open. Connect reports that by
    // returning false and logging the driver status.
    EXPECT_FALSE(source_.Connect());
    EXPECT_EQ(log_.Count("TREMIX: connect ERROR Cannot Open (Status = 2)"), 1);
}

} // namespace
