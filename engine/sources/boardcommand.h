#pragma once
// The command packets of the measurement boards: 62 bytes in both
// directions, byte 0 the command code, byte 1 0xFF in a command (in an
// answer the code answered, or 0xEF / 0xBE), byte 2 the index n of the check
// byte, the payload in bytes 3 .. n-1, the XOR of bytes 0 .. n-1 in byte n
// and zeros after it. These functions build and read them; the board source
// sends them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace boardlink
{

constexpr size_t kPacketSize = 62;
constexpr size_t kFlashSize = 528;
constexpr size_t kIdentifierSize = 9;
constexpr size_t kAccessCodeSize = 7;

using Packet = std::array<uint8_t, kPacketSize>;

enum BoardCommand : uint8_t {
    CMD_SETUP = 0x05,
    CMD_STATISTICS = 0x09,
    CMD_FLASH_ACCESS = 0xAE,
    CMD_RESET = 0xB4,
    CMD_STATE = 0xBE,
    CMD_IDENTITY = 0xCA,
    CMD_STOP = 0xDD,
    CMD_START = 0xDE,
    CMD_FLASH_READ = 0xFD,
    CMD_FLASH_WRITE = 0xFE,
};

// Answer byte 1 of a board that refused a command and wants a reset.
constexpr uint8_t kAnswerResetFirst = 0xEF;
// Answer byte 1 of the state query while the board wants a reset.
constexpr uint8_t kStateResetFirst = 0xBE;

// Results of CheckAnswer, in the order the checks run.
enum AnswerCheck : int32_t {
    ANSWER_OK = 0,
    ANSWER_LENGTH = 1,  // byte 2 is not inside the answer
    ANSWER_XOR = 2,     // the check byte is wrong
    ANSWER_COMMAND = 3, // byte 0 is not the command
    ANSWER_ECHO = 4,    // byte 1 is not the command (only with `echo`)
};

// Sets bytes 1 and 2 and the check byte of a packet whose code and payload
// are in place; n is 3 + the payload length, at most 61.
void FinishCommand(Packet& packet, uint8_t n);
// A command without payload (n = 3).
Packet MakeCommand(uint8_t code);
// Start: n = 4, byte 3 = 0.
Packet MakeStartCommand();
// Flash access with the 7-character service access code (cut or padded with
// blanks to 7).
Packet MakeFlashAccessCommand(const std::string& accessCode);
// Flash read (0xFD) or write (0xFE): n = 5, bytes 3 and 4 = 0x10, 0.
Packet MakeFlashTransferCommand(uint8_t code);
// Statistics: byte 4 = 0x81 in mode, else 0x41 with a level above 0 (the
// level as a big-endian float in bytes 5..8), else 0x01; byte 9 = 1.
Packet MakeStatisticsCommand(bool mode, float level);
// The stop form: every payload byte 0.
Packet MakeStatisticsStop();

AnswerCheck CheckAnswer(uint8_t command, const uint8_t* answer, size_t length, bool echo);

// --------------------------------------------------------------- set-up

// What the set-up packet is made of.
struct SetupRequest {
    int32_t sampleRate = 32768;
    bool codecCanceller = false;
    bool acOn[4] = {};
    bool dcOn[4] = {};
    bool sensorIcp[4] = {}; // the ICP flag of each AC channel's sensor record
    int32_t acChannelCount = 4;
    bool alwaysAllChannels = false;    // "always all channels"
    bool fastMultipleChannels = false; // "fast multiple channels"
    bool icpAllowed = true;            // ICP control is allowed
    float tachoLevel = 1.0f;
    bool tachoRising = true;
};

struct SetupPacket {
    Packet packet{};
    int32_t rateCode = 0; // the record header's code of the rate: 12, 9, 5
    bool acEnabled[4] = {};
};

// The board's sample rates and their codes, in order.
constexpr int32_t kBoardRates[3] = {32768, 65536, 196608};

// False when the rate is not one of the board's. The packet is finished
// (code, 0xFF, n = 61, check byte 61).
bool BuildSetup(const SetupRequest& request, SetupPacket& setup);
// Byte 7: the tacho trigger level and, in bit 0, the edge.
uint8_t TachoLevelByte(float level, bool rising);
// Per channel: on and its ICP supply on in byte 4 of a set-up packet.
void IcpStateOf(const Packet& packet, bool state[4]);

struct SetupAnswer {
    uint32_t values[6] = {}; // bytes 13..36, big-endian on the wire
    uint8_t icpOn = 0;       // byte 4: 0x08 >> channel
    uint8_t states[4] = {};  // byte 6: two bits per channel, channel 0 highest
};
SetupAnswer ReadSetupAnswer(const uint8_t* answer);

struct StatisticsAnswer {
    uint32_t value = 0;      // bytes 30..33
    uint16_t counts[3] = {}; // bytes 18-19, 26-27, 28-29
};
StatisticsAnswer ReadStatisticsAnswer(const uint8_t* answer);

} // namespace boardlink
