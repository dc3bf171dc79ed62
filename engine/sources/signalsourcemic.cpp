/*
 * Captures sound and repacks it into board-style data blocks for the ring. StartTransfer sizes the
 * ring and starts the reading thread, which opens the input in OnReadingStart, fills blocks in
 * ReadBlock and closes the input in OnReadingStop. The channel switches in header_ and the
 * module's settings must be in place before the start.
 */
#include "engine/sources/signalsourcemic.h"

#include "core/base/filetimes.h"
#include "core/log/logger.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "platform/sys/wintime.h"

#include <sstream>
#include <thread>

SignalSourceMic::SignalSourceMic(std::unique_ptr<AudioInput> input) : input_(std::move(input))
{
    header_.sampleRate = kRate;
    header_.groups = kBlockGroups;
}

SignalSourceMic::~SignalSourceMic()
{
    StopReading();
}

bool SignalSourceMic::CanDeliverSampleRate(int32_t rate)
{
    // 65536 is a power of two, so its divisors are too: 8192 leaves the quotient 8 and passes,
    // while 48000 leaves a remainder and fails.
    if (rate <= 0 || kRate % rate != 0)
        return false;
    int32_t q = kRate / rate;
    for (const int32_t p : {2, 3})
        while (q % p == 0)
            q /= p;
    return q == 1;
}

bool SignalSourceMic::SetChannels(const k7700::SignalSourceSettings& settings)
{
    settings_ = settings;
    // These switches must stay unchanged while reading: OnReadingStart opens the input and sizes
    // capture_ by them, and ReadBlock derives its block layout from them.
    for (int c = 0; c < kInputs; ++c)
        header_.channelOn[c] = settings.acOn[c] ? 1 : 0;
    return true;
}

bool SignalSourceMic::ApplySettings()
{
    if (modul_ == nullptr)
        return false;
    CopyModulRecords();
    k7700::now_local(header_.startTime);
    return true;
}

bool SignalSourceMic::StartTransfer(int32_t)
{
    // The ring must exist before the thread fills it. With 4096 samples per block, for instance,
    // lag is 65536 / 4096 + 1 = 17 blocks and the last argument 34.
    const uint32_t length = DataBlockLength();
    const uint32_t samples = DataBlockSamples();
    // One second of signal plus one block, and twice that.
    const uint32_t lag = length * (static_cast<uint32_t>(kRate) / samples + 1);
    AllocBlocks(length, 100000000, lag, 2 * lag);
    return StartReading();
}

void SignalSourceMic::StopTransfer()
{
    // The input is not closed here, because the reading thread owns it while reading and closes it
    // in OnReadingStop.
    ClearRunning();
    Log("stop transfer");
}

uint32_t SignalSourceMic::ChannelMask() const
{
    // Channels 0 and 2 alone, for example, give 0x1 + 0x10 = 0x11.
    static const uint32_t positions[kInputs] = {0x1, 0x2, 0x10, 0x20};
    uint32_t mask = 0;
    for (int c = 0; c < kInputs; ++c)
        if (header_.IsChannelOn(c))
            mask |= positions[c];
    return mask;
}

void SignalSourceMic::Log(const std::string& step)
{
    std::ostringstream id;
    id << std::this_thread::get_id();
    MainLog.LogFormat(0, L"Mic (%hs): %hs", id.str().c_str(), step.c_str());
}

void SignalSourceMic::LogError(const std::string& step, int32_t code)
{
    std::string text = input_ ? input_->ErrorText(code) : std::string();
    if (text.empty())
        text = "error decode error (UNKNOWN)";
    MainLog.LogFormat(0, L"Mic error: %hs (%hs)", step.c_str(), text.c_str());
}

bool SignalSourceMic::OnReadingStart()
{
    Log("starting...");
    blockNumber_ = 0;
    if (!input_)
        input_ = MakeAudioInput();
    const uint32_t channels = static_cast<uint32_t>(header_.GetChannelCount());
    const int32_t device = modul_ ? modul_->soundCardDevice : -1;
    const int32_t opened = input_->Open(device, channels, kRate, ChannelMask());
    if (opened != 0) {
        LogError("open", opened);
        return false;
    }
    // Set after a successful open, so that CloseInput leaves an input alone that failed to open.
    open_ = true;
    capture_.assign(static_cast<std::size_t>(channels) * DataBlockSamples() * 3, 0);
    Log("started...");
    return true;
}

bool SignalSourceMic::ReadBlock(uint8_t* buffer, uint32_t length)
{
    const int32_t read = input_->Read(capture_.data(), static_cast<uint32_t>(capture_.size()));
    if (read != 0) {
        SetReadError();
        LogError("reading data add buffer", read);
        if (listener_)
            listener_->SetError(kReadError, true, L"");
        return false;
    }
    // Each group: eight sample instants of every channel as captured, then
    // the (empty) tacho byte; the block header follows the groups.
    const std::size_t groupBytes = static_cast<std::size_t>(header_.GetChannelCount()) * 24;
    // 24 is eight instants of 3 bytes per channel, so four channels make groups of 96 bytes plus
    // the tacho byte. Another length would not match what the loop writes.
    if (length != kBlockGroups * (groupBytes + 1) + kBlockHeaderSize)
        return false;
    const uint8_t* in = capture_.data();
    uint8_t* out = buffer;
    for (uint32_t g = 0; g < kBlockGroups; ++g) {
        std::copy(in, in + groupBytes, out);
        in += groupBytes;
        out += groupBytes;
        *out++ = 0;
    }
    uint8_t* head = out;
    std::fill(head, head + kBlockHeaderSize, uint8_t(0));
    head[0] = 'K';
    head[1] = 'R';
    head[2] = '7';
    // The number is one byte and returns to 0 after 255. The last header byte is the XOR of those
    // before it, so the whole header XORs to 0; block 0 gets 0x4B ^ 0x52 ^ 0x37 = 0x2E.
    head[3] = blockNumber_++;
    uint8_t check = 0;
    for (uint32_t i = 0; i < kBlockHeaderSize - 1; ++i)
        check ^= head[i];
    head[kBlockHeaderSize - 1] = check;
    return true;
}

void SignalSourceMic::CloseInput()
{
    if (!open_)
        return;
    // Reset and close are tried three times each; failures only get logged.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Log("reset");
        const int32_t r = input_->Reset();
        if (r == 0)
            break;
        LogError("reset", r);
        sys::Sleep(100);
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        Log("close");
        const int32_t r = input_->Close();
        if (r == 0)
            break;
        LogError("close", r);
        sys::Sleep(100);
    }
    // Cleared even when the three close attempts failed, so a later call does not try again.
    open_ = false;
}

void SignalSourceMic::OnReadingStop()
{
    CloseInput();
}

bool SignalSourceMic::OnInputBufferFull()
{
    Log("input buffer full");
    return false;
}
