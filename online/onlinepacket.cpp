/*
 * Builds, checks and decodes the fixed-size headers of the online protocol and the id lists that
 * go with some commands. Numbers are stored byte by byte, lowest first, so the result does not
 * depend on the machine's byte order. The check byte covers the bytes before it, so it has to be
 * set after all of them are final.
 */
#include "online/onlinepacket.h"

#include <cstring>

namespace online
{

namespace
{

constexpr char kSignature[5] = {'B', 'R', 'E', 'N', 'K'};

// Table for the reflected CRC-32, built at compile time. Entry 128 shows the step: seven shifts
// bring it to 1, and the eighth gives 0xEDB88320.
struct CrcTable {
    uint32_t entries[256];
    constexpr CrcTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
constexpr CrcTable kCrcTable;

} // namespace

void SetSignature(Header& header)
{
    std::memcpy(header.data() + kOffSignature, kSignature, sizeof kSignature);
}

bool CheckSignature(const Header& header)
{
    return std::memcmp(header.data() + kOffSignature, kSignature, sizeof kSignature) == 0;
}

uint8_t ComputeCheckByte(const Header& header)
{
    uint8_t x = 0;
    for (std::size_t i = 0; i < kOffCheck; ++i)
        x ^= header[i];
    return x;
}

bool CheckCheckByte(const Header& header)
{
    return header[kOffCheck] == ComputeCheckByte(header);
}

void SetCheckByte(Header& header)
{
    header[kOffCheck] = ComputeCheckByte(header);
}

uint32_t GetU32(const Header& header, std::size_t offset)
{
    // The bytes 01 02 00 00 read as 513. Each byte is widened before its shift, so a high top byte
    // does not run into the sign bit of an int.
    return uint32_t{header[offset]} | uint32_t{header[offset + 1]} << 8 | uint32_t{header[offset + 2]} << 16 |
           uint32_t{header[offset + 3]} << 24;
}

void PutU32(Header& header, std::size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

float GetFloat(const Header& header, std::size_t offset)
{
    const uint32_t bits = GetU32(header, offset);
    float value;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutFloat(Header& header, std::size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(header, offset, bits);
}

// The text "123456789" gives 0xCBF43926. Empty input gives 0, as the loop itself would.
uint32_t Crc32(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = kCrcTable.entries[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return ~c;
}

uint64_t StopTime(uint32_t seconds, uint64_t nowLocal)
{
    if (seconds == 0 || seconds == 0xFFFFFFFFu)
        return kNoStopTime;
    // `nowLocal` counts units of 100 ns, so 10 seconds add 100000000. The product is formed in 64
    // bits, as 32 would overflow from 430 seconds on.
    return nowLocal + uint64_t{seconds} * 10000000u;
}

bool HasIdList(uint8_t command)
{
    return command == CMD_BUTTON || command == CMD_ALL_READINGS || command == CMD_ONE_READING ||
           command == CMD_ONE_READING_BUTTON;
}

bool IdListBytes(const Header& request, uint32_t maxIds, std::size_t& bytes)
{
    bytes = 0;
    if (!HasIdList(request[kOffCommand]))
        return true;
    const uint32_t count = GetU32(request, kOffP2);
    // Checked before any size is computed, so a received count cannot demand more than the caller
    // allows. With maxIds 100, a count of 100 gives 400 bytes; 101 fails and leaves `bytes` at 0.
    if (count > maxIds)
        return false;
    bytes = std::size_t{count} * 4;
    return true;
}

std::vector<uint32_t> ReadIds(const uint8_t* bytes, std::size_t size)
{
    // An incomplete id at the end is dropped: 10 bytes give two ids.
    std::vector<uint32_t> ids(size / 4);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const uint8_t* p = bytes + 4 * i;
        ids[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    return ids;
}

// The first failing test decides the status; the command is judged only once signature and check
// byte are right.
Status CheckRequest(const Header& request)
{
    if (!CheckSignature(request))
        return STATUS_BAD_SIGNATURE;
    if (!CheckCheckByte(request))
        return STATUS_BAD_CHECK;
    if (request[kOffCommand] > kLastCommand)
        return STATUS_UNKNOWN_COMMAND;
    return STATUS_OK;
}

Header StartAnswer(const Header& request, Status& status)
{
    status = CheckRequest(request);
    Header answer = request;
    SetSignature(answer);
    answer[kOffStatus] = status;
    // A refusal is complete here. An accepted answer still carries the request's check byte, so
    // the caller must call SetCheckByte after filling in its fields.
    if (status != STATUS_OK)
        SetCheckByte(answer);
    return answer;
}

std::string DumpHeader(const Header& header)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(kHeaderSize * 3);
    for (uint8_t b : header) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
        text += ' ';
    }
    return text;
}

Header MakeRequest(uint8_t command, uint32_t p1, uint32_t p2, uint32_t p3)
{
    // Zeroed first, so bytes not set below go out as 0.
    Header h{};
    SetSignature(h);
    h[kOffCommand] = command;
    PutU32(h, kOffP1, p1);
    PutU32(h, kOffP2, p2);
    PutU32(h, kOffP3, p3);
    SetCheckByte(h);
    return h;
}

} // namespace online
