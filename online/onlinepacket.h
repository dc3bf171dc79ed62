#pragma once
// The request-and-answer protocol of the online TCP servers: 32-byte headers
// with a signature, a command, three arguments, an answer status, value, CRC
// and flag field and an XOR check byte; the CRC-32 of the data blocks; the
// stop time of the timed commands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace online
{

constexpr std::size_t kHeaderSize = 32;
using Header = std::array<uint8_t, kHeaderSize>;

// Offsets of the header fields (all numbers little-endian).
enum HeaderOffset : std::size_t {
    kOffSignature = 0, // 5 bytes "BRENK"
    kOffCommand = 5,
    kOffP1 = 6,
    kOffP2 = 10, // id count, or the speed as binary32 in CMD_SPEED
    kOffP3 = 14, // seconds of CMD_BUTTON and CMD_ALL_READINGS
    kOffStatus = 18,
    kOffValue = 19,
    kOffCrc = 23,
    kOffFlag = 27,
    kOffCheck = 31,
};

enum Command : uint8_t {
    CMD_PING = 0,
    CMD_SEND = 1,
    CMD_ACK = 2,
    CMD_BUTTON = 3,
    CMD_LOG = 4,
    CMD_SIZE = 5,
    CMD_ACTUAL = 6,
    CMD_BUTTON_GET = 7,
    CMD_ALL_READINGS = 8,
    CMD_ALL_READINGS_GET = 9,
    CMD_ONE_READING = 10,
    CMD_ONE_READING_BUTTON = 11,
    CMD_SPEED = 12,
    CMD_SORVU_SERIALIZED = 13,
    CMD_SORVU_COPIED = 14,
    CMD_SORVU_TEXT = 15,
};
constexpr uint8_t kLastCommand = CMD_SORVU_TEXT;

// Status byte of an answer.
enum Status : uint8_t {
    STATUS_OK = 0,
    STATUS_BAD_SIGNATURE = 1,
    STATUS_UNKNOWN_COMMAND = 2,
    // A value the instrument refuses (a speed that is not a number or out of
    // range); nothing was executed.
    STATUS_BAD_VALUE = 3,
    STATUS_BAD_CHECK = 4,
};

// The stop time meaning "no stop time".
constexpr uint64_t kNoStopTime = ~uint64_t{0};

void SetSignature(Header& header);
bool CheckSignature(const Header& header);
uint8_t ComputeCheckByte(const Header& header);
bool CheckCheckByte(const Header& header);
void SetCheckByte(Header& header);

uint32_t GetU32(const Header& header, std::size_t offset);
void PutU32(Header& header, std::size_t offset, uint32_t value);
float GetFloat(const Header& header, std::size_t offset);
void PutFloat(Header& header, std::size_t offset, float value);

// Reflected IEEE 802.3 CRC-32; a null pointer or an empty block gives 0.
uint32_t Crc32(const void* data, std::size_t size);

// P3 seconds to a FILETIME stop time: 0 and 0xFFFFFFFF give kNoStopTime,
// anything else `nowLocal` + seconds in 100-ns units.
uint64_t StopTime(uint32_t seconds, uint64_t nowLocal);

// Whether the command is followed by an id list of P2 u32 ids.
bool HasIdList(uint8_t command);

// The bytes of the id list that follows a request (4 × P2 for the commands
// with an id list, else 0); false when P2 is above maxIds, which the server
// treats as an id list that could not be received.
bool IdListBytes(const Header& request, uint32_t maxIds, std::size_t& bytes);
// The little-endian u32 ids of `size` bytes (a multiple of 4).
std::vector<uint32_t> ReadIds(const uint8_t* bytes, std::size_t size);

// The checks of a request in their order (signature, check byte, command
// number): STATUS_OK or the status of the first failed check.
Status CheckRequest(const Header& request);

// The answer a request starts from: a copy with the signature written and
// the status of CheckRequest; for a failed request also the check byte, as
// it is then sent as it is.
Header StartAnswer(const Header& request, Status& status);

// "%02x " for each header byte, for the log's dump lines.
std::string DumpHeader(const Header& header);

// A request header as a client builds it (signature, fields, check byte).
Header MakeRequest(uint8_t command, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0);

} // namespace online
