/*
 * Checks the byte layout of the packets exchanged with the board, with no board attached. Commands
 * and setups are built and compared byte by byte, while answers are filled in by hand and then
 * checked or parsed. The packets share one frame: the command in byte 0, the index n of the
 * checksum in byte 2, the payload from byte 3, and at index n the XOR of bytes 0 to n - 1. The
 * built commands carry 0xFF in byte 1, where an answer may echo the command. The tests share no
 * state.
 */
#include "engine/sources/boardcommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/helpers.h"

namespace boardlink
{
namespace
{

TEST(BoardCommand, TachoLevelByteScalesAndCarriesTheEdge)
{
    // The level is multiplied by 25.5 and cut to a whole number, then bit 0 is replaced by the
    // edge: 0.5 gives 12.75, so 12, or 13 when rising. Zero, negative levels and NaN end at the
    // lowest value, 2 or 3.
    const struct {
        float level;
        bool rising;
        uint8_t expected;
    } cases[] = {
        {0.5f, true, 13},                     // 12.75 → 12, bit 0 from the edge
        {0.5f, false, 12},   {0.0f, true, 3}, // raised to 2
        {0.0f, false, 2},    {10.0f, true, 255},
        {10.5f, false, 254}, // above 10: 255, bit 0 from the edge
        {-3.0f, true, 3},    {std::numeric_limits<float>::quiet_NaN(), false, 2},
        {5.0f, false, 126}, // 127.5 → 127, bit 0 cleared
    };
    for (const auto& c : cases)
        EXPECT_EQ(TachoLevelByte(c.level, c.rising), c.expected) << c.level << " " << c.rising;
}

TEST(BoardCommand, SetupPacketIsFramedAndChecked)
{
    SetupRequest request;
    request.acOn[1] = true;
    SetupPacket setup;
    ASSERT_TRUE(BuildSetup(request, setup));
    const Packet& p = setup.packet;
    EXPECT_EQ(p[0], CMD_SETUP);
    EXPECT_EQ(p[1], 0xFF);
    EXPECT_EQ(p[2], 61);
    EXPECT_EQ(p[61], XorChecksum(p.data(), 61));
    // The last argument is false because byte 1 holds 0xFF and not an echo of the command; with
    // true the same packet would be refused as ANSWER_ECHO.
    EXPECT_EQ(CheckAnswer(CMD_SETUP, p.data(), p.size(), false), ANSWER_OK);
}

TEST(BoardCommand, SetupPacketSwitchesChannelsRatesAndIcp)
{
    // byte4 consists of two nibbles with channel 0 as the highest bit of each: 0x80 to 0x10 switch
    // the channels on, 0x08 to 0x01 switch on their ICP.
    struct Case {
        const char* name;
        SetupRequest request;
        uint8_t byte3;
        uint8_t byte4;
        int32_t rateCode;
    };
    // Applies one edit to a default request, so each case spells out only what differs from the
    // defaults.
    auto make = [](auto edit) {
        SetupRequest r;
        edit(r);
        return r;
    };
    const Case cases[] = {
        {"nothing on still switches channel 0 on", make([](SetupRequest&) {}), 0x00, 0x80, 12},
        {"nothing on, channel 0 ICP", make([](SetupRequest& r) { r.sensorIcp[0] = true; }), 0x00, 0x88, 12},
        {"DC channel 2 switches AC 2 on", make([](SetupRequest& r) { r.dcOn[2] = true; }), 0x00, 0x20, 12},
        {"65536 Hz with codec canceller", make([](SetupRequest& r) {
             r.sampleRate = 65536;
             r.codecCanceller = true;
             r.acOn[0] = r.acOn[3] = true;
         }),
         0x4B, 0x90, 9},
        {"196608 Hz, ICP of channel 1 and 3", make([](SetupRequest& r) {
             // ICP is requested for channels 1, 2 and 3, but channel 2 is off and gets no bit:
             // 0x40 | 0x10 for the channels and 0x04 | 0x01 for ICP make 0x55.
             r.sampleRate = 196608;
             r.acOn[1] = r.acOn[3] = true;
             r.sensorIcp[1] = r.sensorIcp[2] = r.sensorIcp[3] = true;
         }),
         0x90, 0x55, 5},
        {"ICP control not allowed", make([](SetupRequest& r) {
             r.acOn[1] = true;
             r.sensorIcp[1] = true;
             r.icpAllowed = false;
         }),
         0x00, 0x40, 12},
        {"always all channels fills up to the module's count", make([](SetupRequest& r) {
             // Three channels fill up to 0x80 | 0x40 | 0x20 = 0xE0; channel 3 stays off although
             // all channels are asked for.
             r.alwaysAllChannels = true;
             r.acChannelCount = 3;
         }),
         0x00, 0xE0, 12},
        {"always all channels at the top rate needs fast multiple channels", make([](SetupRequest& r) {
             // Without fastMultipleChannels the fill-up does not happen at this rate, so only the
             // requested channel 2 is on.
             r.sampleRate = 196608;
             r.alwaysAllChannels = true;
             r.acOn[2] = true;
         }),
         0x90, 0x20, 5},
        {"fast multiple channels at the top rate", make([](SetupRequest& r) {
             r.sampleRate = 196608;
             r.alwaysAllChannels = true;
             r.fastMultipleChannels = true;
         }),
         0x90, 0xF0, 5},
    };
    for (const Case& c : cases) {
        SetupPacket setup;
        ASSERT_TRUE(BuildSetup(c.request, setup)) << c.name;
        EXPECT_EQ(setup.packet[3], c.byte3) << c.name;
        EXPECT_EQ(setup.packet[4], c.byte4) << c.name;
        EXPECT_EQ(setup.rateCode, c.rateCode) << c.name;
        // acEnabled must agree with the bits sent, also for channels that BuildSetup switched on
        // without being asked.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(setup.acEnabled[i], (c.byte4 & (0x80 >> i)) != 0) << c.name << " channel " << i;
    }
}

TEST(BoardCommand, SetupRefusesRatesTheBoardLacks)
{
    for (int32_t rate : {48000, 44100, 0, -32768}) {
        SetupRequest request;
        request.sampleRate = rate;
        SetupPacket setup;
        EXPECT_FALSE(BuildSetup(request, setup)) << rate;
    }
}

TEST(BoardCommand, SetupCarriesTheTachoByte)
{
    SetupRequest request;
    request.tachoLevel = 0.5f;
    request.tachoRising = false;
    SetupPacket setup;
    ASSERT_TRUE(BuildSetup(request, setup));
    EXPECT_EQ(setup.packet[7], 12);
    EXPECT_EQ(setup.packet[8], 0);
}

TEST(BoardCommand, IcpStateNeedsChannelAndSupplyBits)
{
    Packet p{};
    // A channel i counts as on only with both 0x80 >> i and 0x08 >> i set; channel 3 has neither
    // bit.
    p[4] = 0x80 | 0x08 | 0x40 | 0x02; // 0: both; 1: channel only; 2: supply only
    bool state[4];
    IcpStateOf(p, state);
    EXPECT_TRUE(state[0]);
    EXPECT_FALSE(state[1]);
    EXPECT_FALSE(state[2]);
    EXPECT_FALSE(state[3]);
}

TEST(BoardCommand, CommandFramesAndPayloads)
{
    // Without a payload the checksum follows the three header bytes directly, so n is 3.
    const Packet stop = MakeCommand(CMD_STOP);
    EXPECT_EQ(stop[0], 0xDD);
    EXPECT_EQ(stop[2], 3);
    EXPECT_EQ(stop[3], 0xDD ^ 0xFF ^ 3);

    // The single payload byte is zero: it moves the checksum to index 4 but does not change the
    // XOR.
    const Packet start = MakeStartCommand();
    EXPECT_EQ(start[2], 4);
    EXPECT_EQ(start[3], 0);
    EXPECT_EQ(start[4], 0xDE ^ 0xFF ^ 4);

    const Packet access = MakeFlashAccessCommand("ABCDEFG");
    EXPECT_EQ(access[2], 10);
    EXPECT_EQ(std::string(access.begin() + 3, access.begin() + 10), "ABCDEFG");
    EXPECT_EQ(access[10], XorChecksum(access.data(), 10));
    // A code shorter than seven characters is padded with spaces, not with zero bytes.
    const Packet shortCode = MakeFlashAccessCommand("AB");
    EXPECT_EQ(std::string(shortCode.begin() + 3, shortCode.begin() + 10), "AB     ");

    const Packet read = MakeFlashTransferCommand(CMD_FLASH_READ);
    EXPECT_EQ(read[2], 5);
    EXPECT_EQ(read[3], 0x10);
    EXPECT_EQ(read[4], 0);
    // Starts at 6 because byte 5 holds the checksum.
    for (size_t i = 6; i < kPacketSize; ++i)
        EXPECT_EQ(read[i], 0) << i;
}

TEST(BoardCommand, StatisticsPayload)
{
    // With true as first argument the level is left out: 2.0f is 0x40000000 and would show as 0x40
    // in byte 5.
    const Packet mode = MakeStatisticsCommand(true, 2.0f);
    EXPECT_EQ(mode[4], 0x81);
    EXPECT_EQ(mode[5], 0);
    EXPECT_EQ(mode[9], 1);
    // A level above zero adds 0x40 to byte 4 and is sent highest byte first from byte 5; a level
    // of zero leaves byte 4 at 0x01.
    const Packet level = MakeStatisticsCommand(false, 0.5f);
    EXPECT_EQ(level[4], 0x41);
    EXPECT_EQ(level[5], 0x3F); // 0.5f is 0x3F000000
    EXPECT_EQ(level[6], 0x00);
    const Packet plain = MakeStatisticsCommand(false, 0.0f);
    EXPECT_EQ(plain[4], 0x01);
    EXPECT_EQ(plain[2], 61);
    const Packet stopForm = MakeStatisticsStop();
    for (size_t i = 3; i < 61; ++i)
        EXPECT_EQ(stopForm[i], 0) << i;
    EXPECT_EQ(stopForm[61], XorChecksum(stopForm.data(), 61));
}

TEST(BoardCommand, AnswerChecksRunInOrder)
{
    Packet good{};
    good[0] = 0xCA;
    good[1] = 0xCA;
    good[2] = 12;
    good[12] = XorChecksum(good.data(), 12);
    Packet badXor = good;
    badXor[12] ^= 1;
    Packet otherCommand = good;
    otherCommand[0] = 0xCB;
    // Renewed after the change, since otherwise the packet would fail on its checksum and never
    // show the command error.
    otherCommand[12] = XorChecksum(otherCommand.data(), 12);
    Packet noEcho = good;
    noEcho[1] = 0xEF;
    noEcho[12] = XorChecksum(noEcho.data(), 12);
    Packet longN = good;
    // The checksum is not renewed, yet ANSWER_LENGTH is expected, so the length has to be judged
    // before the XOR.
    longN[2] = 62;

    EXPECT_EQ(CheckAnswer(0xCA, good.data(), good.size(), true), ANSWER_OK);
    EXPECT_EQ(CheckAnswer(0xCA, badXor.data(), badXor.size(), true), ANSWER_XOR);
    EXPECT_EQ(CheckAnswer(0xCA, otherCommand.data(), otherCommand.size(), true), ANSWER_COMMAND);
    EXPECT_EQ(CheckAnswer(0xCA, noEcho.data(), noEcho.size(), false), ANSWER_OK);
    EXPECT_EQ(CheckAnswer(0xCA, noEcho.data(), noEcho.size(), true), ANSWER_ECHO);
    EXPECT_EQ(CheckAnswer(0xCA, longN.data(), longN.size(), true), ANSWER_LENGTH);
    // The checksum sits at index 12, so 13 bytes are needed and 12 are one too few.
    EXPECT_EQ(CheckAnswer(0xCA, good.data(), 12, true), ANSWER_LENGTH);
}

TEST(BoardCommand, SetupAnswerFieldsInHostOrder)
{
    Packet a{};
    a[4] = 0x0A;
    // Two bits per channel, channel 0 on top: 01, 10, 11, 00 read as 1, 2, 3, 0.
    a[6] = 0b01'10'11'00;
    for (int32_t k = 0; k < 6; ++k) {
        // Value k takes bytes 13 + 4k to 16 + 4k, highest byte first; the last one, k = 5, ends at
        // byte 36.
        a[13 + 4 * k] = 0x12;
        a[16 + 4 * k] = static_cast<uint8_t>(k);
    }
    const SetupAnswer answer = ReadSetupAnswer(a.data());
    EXPECT_EQ(answer.values[0], 0x12000000u);
    EXPECT_EQ(answer.values[5], 0x12000005u);
    EXPECT_EQ(answer.icpOn, 0x0A);
    EXPECT_EQ(answer.states[0], 1);
    EXPECT_EQ(answer.states[1], 2);
    EXPECT_EQ(answer.states[2], 3);
    EXPECT_EQ(answer.states[3], 0);
}

TEST(BoardCommand, StatisticsAnswerFields)
{
    Packet a{};
    // The three counts are not adjacent: they start at bytes 18, 26 and 28, each with its high
    // byte first.
    a[18] = 0x01, a[19] = 0x02, a[26] = 0x03, a[27] = 0x04, a[28] = 0x05, a[29] = 0x06;
    a[30] = 0x0A, a[31] = 0x0B, a[32] = 0x0C, a[33] = 0x0D;
    const StatisticsAnswer s = ReadStatisticsAnswer(a.data());
    EXPECT_EQ(s.value, 0x0A0B0C0Du);
    EXPECT_EQ(s.counts[0], 0x0102);
    EXPECT_EQ(s.counts[1], 0x0304);
    EXPECT_EQ(s.counts[2], 0x0506);
}

} // namespace
} // namespace boardlink
