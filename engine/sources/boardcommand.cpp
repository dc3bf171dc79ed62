/*
 * Builds the fixed-size command packets and takes the boards' answers apart. A builder starts from
 * a zeroed packet, writes code and payload, and calls FinishCommand last, because the check byte
 * covers everything before it. On the way back, CheckAnswer compares the framing with the command
 * sent, and the two Read functions then pick values from fixed offsets. Those take no length, so
 * the caller must hold at least 37 bytes for a set-up answer and 34 for a statistics answer.
 * Nothing is kept between calls.
 */
#include "engine/sources/boardcommand.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/base/helpers.h"

namespace boardlink
{

namespace
{

// Both tables run parallel to kBoardRates and share its index: 65536 is entry 1 and gives bits
// 0x48 and code 9. A change of order in one must be made in all three.
constexpr uint8_t kRateBits[3] = {0x00, 0x48, 0x90};
constexpr int32_t kRateCodes[3] = {12, 9, 5};

void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint32_t BigEndian32(const uint8_t* at)
{
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

uint16_t BigEndian16(const uint8_t* at)
{
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

} // namespace

// Bytes 1 and 2 are set before the sum because it includes them. Anything the caller left beyond n
// is wiped, so n must cover the whole payload.
void FinishCommand(Packet& packet, uint8_t n)
{
    n = std::min<uint8_t>(n, kPacketSize - 1);
    packet[1] = 0xFF;
    packet[2] = n;
    std::fill(packet.begin() + n + 1, packet.end(), 0);
    packet[n] = XorChecksum(packet.data(), n);
}

Packet MakeCommand(uint8_t code)
{
    Packet packet{};
    packet[0] = code;
    FinishCommand(packet, 3);
    return packet;
}

Packet MakeStartCommand()
{
    Packet packet{};
    packet[0] = CMD_START;
    FinishCommand(packet, 4);
    return packet;
}

Packet MakeFlashAccessCommand(const std::string& accessCode)
{
    Packet packet{};
    packet[0] = CMD_FLASH_ACCESS;
    // The seven characters fill bytes 3 to 9, which puts the check byte at 10.
    for (size_t i = 0; i < kAccessCodeSize; ++i)
        packet[3 + i] = i < accessCode.size() ? static_cast<uint8_t>(accessCode[i]) : ' ';
    FinishCommand(packet, 10);
    return packet;
}

Packet MakeFlashTransferCommand(uint8_t code)
{
    Packet packet{};
    packet[0] = code;
    packet[3] = 0x10;
    packet[4] = 0;
    FinishCommand(packet, 5);
    return packet;
}

Packet MakeStatisticsCommand(bool mode, float level)
{
    Packet packet{};
    packet[0] = CMD_STATISTICS;
    // Mode wins over the level, which is then not sent. A NaN level fails the comparison with 0
    // and ends in the last branch. A level of 1.0 goes out as 3F 80 00 00.
    if (mode) {
        packet[4] = 0x81;
    } else if (level > 0) {
        packet[4] = 0x41;
        PutBigEndian32(&packet[5], std::bit_cast<uint32_t>(level));
    } else {
        packet[4] = 0x01;
    }
    packet[9] = 1;
    FinishCommand(packet, 61);
    return packet;
}

Packet MakeStatisticsStop()
{
    Packet packet{};
    packet[0] = CMD_STATISTICS;
    FinishCommand(packet, 61);
    return packet;
}

AnswerCheck CheckAnswer(uint8_t command, const uint8_t* answer, size_t length, bool echo)
{
    // Runs first because n is used as an index below; the length test also comes before byte 2 is
    // read.
    if (answer == nullptr || length < 3 || answer[2] >= length)
        return ANSWER_LENGTH;
    const uint8_t n = answer[2];
    if (XorChecksum(answer, n) != answer[n])
        return ANSWER_XOR;
    if (answer[0] != command)
        return ANSWER_COMMAND;
    if (echo && answer[1] != command)
        return ANSWER_ECHO;
    return ANSWER_OK;
}

// Scales 0 to 10 onto 0 to 255, then gives up bit 0 for the edge. Level 1.0 gives 25.5, cut to 25,
// then 24 for falling or 25 for rising. The floor of 2 keeps the level bits from becoming zero.
uint8_t TachoLevelByte(float level, bool rising)
{
    int32_t value = 2;
    if (level > 10.0f)
        value = 255;
    else if (level >= 0.0f) // NaN and negative levels give the floor of 2
        value = static_cast<int32_t>(level / 10.0f * 255.0f);
    value = std::max(value, 2);
    return static_cast<uint8_t>((value & 0xFE) | (rising ? 1 : 0));
}

bool BuildSetup(const SetupRequest& request, SetupPacket& setup)
{
    setup = SetupPacket{};
    Packet& p = setup.packet;
    const auto* rate = std::find(std::begin(kBoardRates), std::end(kBoardRates), request.sampleRate);
    if (rate == std::end(kBoardRates))
        return false;
    const size_t index = static_cast<size_t>(rate - std::begin(kBoardRates));
    setup.rateCode = kRateCodes[index];
    p[3] |= kRateBits[index];

    // At 196608 the wish for all channels counts only together with the fast flag; the lower rates
    // need no second flag.
    const bool fillUp =
        request.alwaysAllChannels && (request.sampleRate != 196608 || request.fastMultipleChannels);
    // Channel i owns bit 7-i for on and bit 3-i for its ICP supply, so channel 1 with ICP adds
    // 0x44. Only OR is used, so a second call for the same channel changes nothing.
    auto switchOn = [&](int32_t i) {
        setup.acEnabled[i] = true;
        p[4] |= static_cast<uint8_t>(0x80u >> i);
        if (request.icpAllowed && request.sensorIcp[i])
            p[4] |= static_cast<uint8_t>(0x08u >> i);
    };
    for (int32_t i = 0; i < 4; ++i)
        if (request.acOn[i] || (fillUp && i < request.acChannelCount))
            switchOn(i);
    // DC channels share the enable bits and acEnabled with the AC ones.
    for (int32_t i = 0; i < 4; ++i)
        if (request.dcOn[i])
            switchOn(i);
    // At least one channel is always on; with none requested it is channel 0.
    if (std::none_of(std::begin(setup.acEnabled), std::end(setup.acEnabled), [](bool on) { return on; }))
        switchOn(0);

    if (request.codecCanceller)
        p[3] |= 0x03;
    p[7] = TachoLevelByte(request.tachoLevel, request.tachoRising);
    p[8] = 0;
    p[0] = CMD_SETUP;
    FinishCommand(p, 61);
    return true;
}

void IcpStateOf(const Packet& packet, bool state[4])
{
    for (int32_t i = 0; i < 4; ++i) {
        // Both bits must be set: with byte 4 = 0xC4, channel 0 is on without ICP and gives false,
        // channel 1 gives true.
        const uint8_t both = static_cast<uint8_t>((0x80u >> i) | (0x08u >> i));
        state[i] = (packet[4] & both) == both;
    }
}

SetupAnswer ReadSetupAnswer(const uint8_t* answer)
{
    SetupAnswer result;
    for (int32_t k = 0; k < 6; ++k)
        result.values[k] = BigEndian32(answer + 13 + 4 * k);
    result.icpOn = answer[4];
    for (int32_t i = 0; i < 4; ++i)
        result.states[i] = static_cast<uint8_t>((answer[6] >> (6 - 2 * i)) & 3);
    return result;
}

StatisticsAnswer ReadStatisticsAnswer(const uint8_t* answer)
{
    StatisticsAnswer result;
    result.value = BigEndian32(answer + 30);
    result.counts[0] = BigEndian16(answer + 18);
    result.counts[1] = BigEndian16(answer + 26);
    result.counts[2] = BigEndian16(answer + 28);
    return result;
}

} // namespace boardlink
