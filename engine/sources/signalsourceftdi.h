#pragma once
// What the live sources behind an FTDI converter share (the measurement
// board and the second instrument): opening the converter by description or
// serial number and configuring it, closing it, reading the stream into the
// block ring with the read-error reporting, and the ring's sizes.

#include <cstdint>
#include <string>

#include "engine/sources/boardcommand.h"
#include "engine/sources/signalsource.h"
#include "platform/sys/ftd2xx.h"

class SignalSourceFtdi : public SignalSource
{
  public:
    // The converter's buffer sizes and latencies.
    static constexpr uint32_t kUsbInSize = 32768;
    static constexpr uint32_t kUsbOutSize = 4096;
    static constexpr uint8_t kCommandLatencyMs = 2;
    static constexpr uint8_t kStreamLatencyMs = 100;
    static constexpr uint32_t kReadTimeoutMs = 1000;
    static constexpr uint32_t kWriteTimeoutMs = 1000;
    // The most one read of the stream asks for.
    static constexpr uint32_t kReadPiece = 4096;

    ~SignalSourceFtdi() override;

    bool IsHardware() override { return true; }
    bool IsUnpaced() override { return false; }
    // The module's sensor of the channel exists and is not derived.
    bool IsAcChannelAvailable(int32_t channel) override;
    bool IsDcChannelAvailable(int32_t) override { return true; }
    bool IsTachoChannelAvailable(int32_t) override { return true; }
    void Disconnect() override { Close(); }
    bool SetChannels(const k7700::SignalSourceSettings& settings) override;
    bool StartTransfer(int32_t argument) override;
    // Sizes the ring as StartTransfer does (which then keeps it) and has the
    // system give it its memory while the loop waits anyway: otherwise the
    // reading thread takes the faults of a fresh ring, about 100 MB, while
    // the board streams and the blocks are processed.
    void PrepareTransfer(uint64_t untilMs, const std::atomic<bool>& run) override;
    void StopTransfer() override;
    uint32_t GetBufferedBytes() override { return RingBufferedBytes(); }

    bool ConnectBySerial(const std::string& serialNumber);
    bool ConnectByDescriptor(const std::string& description);
    // Stops reading and closes the converter.
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    FT_STATUS GetLastStatus() const { return status_; }

  protected:
    // `serialiseOpen`: opening and closing take FtdiOpenLock().
    explicit SignalSourceFtdi(bool serialiseOpen) : serialiseOpen_(serialiseOpen) {}

    // Fills the block with reads; a failed read ends reading without the
    // block, an empty read ends it after delivering the block as it is.
    bool ReadBlock(uint8_t* buffer, uint32_t length) override;
    bool OnInputBufferFull() override;

    // After the time-outs, buffer sizes and latency: the line settings of a
    // subclass; the name of the call that failed, or null.
    virtual const wchar_t* ConfigureLine() { return nullptr; }
    // A read that returned nothing after `elapsedMs` milliseconds.
    virtual void OnEmptyRead(uint64_t /*elapsedMs*/) {}
    // While running: the read-error flag, the log line (`form` with the name
    // and `value`) and device error 14.
    void ReportReadError(const wchar_t* form, uint32_t value);
    // Back to the command latency after streaming; failures are logged.
    void RestoreCommandLatency();
    // The streaming latency; a failure is logged and gives false.
    bool SetStreamLatency();
    // The channel part of a set-up from the kept settings, the module and
    // the global settings; no ICP supplies, the default tacho.
    boardlink::SetupRequest ChannelRequest() const;
    // Fills the record header (rate, geometry, channels, sensors) and the
    // rate code from the set-up of `request`. Throws SignalSourceError 4
    // for a rate other than 32768, 65536 and 196608.
    boardlink::SetupPacket DescribeStream(const boardlink::SetupRequest& request);

    FT_HANDLE handle_ = nullptr;
    FT_STATUS status_ = FT_OK; // of the last driver call

  private:
    bool Open(const std::string& key, uint32_t flags, const wchar_t* how);
    bool ConfigureDevice();
    // The ring of a live source at the settings' sample rate.
    void AllocLiveBlocks();

    bool serialiseOpen_;
};
