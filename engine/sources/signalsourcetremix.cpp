/*
 * Sets up the serial line and finds the block boundary in a stream that is already running when
 * the source starts listening. OnReadingStart shifts a 16-byte window along the stream until
 * FindHeader reports the signature at its start. From then on the stream is read in whole blocks.
 * A wrong check byte is logged and does not stop the reading.
 */
#include "engine/sources/signalsourcetremix.h"

#include <cstring>

#include "core/base/helpers.h"
#include "core/log/logger.h"
#include "device/links/ftdidriver.h"
#include "platform/sys/wformat.h"

namespace
{

constexpr uint8_t kSignature[3] = {'K', 'R', '7'};
constexpr uint32_t kHeader = 16;

// Logs a whole header whose check byte is wrong.
void CheckXor(const uint8_t* header)
{
    // The check byte is the last of the 16 and covers the 15 before it.
    const uint8_t computed = XorChecksum(header, 15);
    if (computed != header[15])
        MainLog.LogFormat(0, L"SignalSourceTremix xor = %x, obtained = %x", computed, header[15]);
}

} // namespace

SignalSourceTremix::SignalSourceTremix() : SignalSourceFtdi(false)
{
    name_ = L"TREMIX";
}

SignalSourceTremix::~SignalSourceTremix()
{
    // The reading thread calls this class's overrides: it ends first.
    StopReading();
}

uint32_t SignalSourceTremix::FindHeader(const uint8_t* buffer, uint32_t length)
{
    for (uint32_t p = 0; p < length; ++p) {
        bool match = true;
        // The comparison stops at the end of the buffer, so a lone 'K' in the last of 16 bytes
        // counts as a match at 15. The caller can then keep that byte and read the rest.
        for (uint32_t i = 0; i < 3 && p + i < length; ++i)
            match = match && buffer[p + i] == kSignature[i];
        if (!match)
            continue;
        if (p + kHeader <= length)
            CheckXor(buffer + p);
        return p;
    }
    return length;
}

bool SignalSourceTremix::CheckHeader(const uint8_t* buffer, uint32_t length)
{
    // Fewer than 3 bytes are refused; 3 to 15 bytes pass on the signature alone, without a look at
    // the check byte.
    if (length < 3 || std::memcmp(buffer, kSignature, 3) != 0)
        return false;
    if (length >= kHeader)
        CheckXor(buffer);
    return true;
}

const wchar_t* SignalSourceTremix::ConfigureLine()
{
    // The result names the call that failed, while status_ keeps its code; the second call is not
    // tried after a failure of the first.
    if ((status_ = FtdiDriver::FT_SetBaudRate(handle_, kBaudRate)) != FT_OK)
        return L"FT_SetBaudRate";
    if ((status_ = FtdiDriver::FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1,
                                                         FT_PARITY_NONE)) != FT_OK)
        return L"FT_SetDataCharacteristics";
    return nullptr;
}

void SignalSourceTremix::OnEmptyRead(uint64_t elapsedMs)
{
    MainLog.LogFormat(0, L"SignalSourceTremix: Reading error %d elapsed", static_cast<int32_t>(elapsedMs));
}

bool SignalSourceTremix::ApplySettings()
{
    // The channel rules are the boards' (fill-up, DC channels, channel 0 when
    // none is on); the instrument's ICP supplies are not switched from here.
    DescribeStream(ChannelRequest());
    boardInfo_.rateCode = 0;
    return true;
}

bool SignalSourceTremix::OnReadingStart()
{
    if (!SetStreamLatency())
        return false;
    uint8_t buffer[kHeader];
    uint32_t missing = kHeader;
    uint32_t total = 0;
    while (IsRunning()) {
        uint32_t received = 0;
        // New bytes go behind those kept from the previous round, so the buffer is full again
        // after each successful read.
        status_ = FtdiDriver::FT_Read(handle_, buffer + kHeader - missing, missing, &received);
        total += received;
        if (status_ != FT_OK) {
            ReportReadError(L"%s: reading ERROR (status = %d)", status_);
            return false;
        }
        // A read that returns fewer bytes than asked for ends the start as an error; it is not
        // continued.
        if (received != missing) {
            ReportReadError(L"%s: reading ERROR (dwReturned = %d)", received);
            return false;
        }
        const uint32_t p = FindHeader(buffer, kHeader);
        if (p != 0) {
            // With the signature at 5, bytes 5 to 15 move to the front and 5 more are read at
            // offset 11. Without a match p is 16: nothing is kept and the whole window is read
            // anew.
            if (p < kHeader)
                std::memmove(buffer, buffer + p, kHeader - p);
            missing = p;
            continue;
        }
        // The total includes the skipped bytes: one shift by 5 gives 21.
        MainLog.LogFormat(0, L"total = %d", total);
        std::wstring head = L"zz head: ";
        for (uint8_t byte : buffer)
            head += sys::wformat(L"%02x ", byte);
        MainLog.Log(0, head);
        // The header synchronised on stays out of the ring; the raw dump
        // keeps the stream whole.
        WriteRawDump(buffer, kHeader);
        break;
    }
    // Also reached when the reading was stopped before a header was found.
    return true;
}
