#pragma once
// The signal source of the second instrument, streaming over an FTDI
// converter (description "ZZ") as a 3000000-baud serial link. It is not
// commanded: the source opens the converter, synchronises on the first
// block header in the stream and reads the blocks (sample part, then the
// 16-byte header) into the block ring.

#include <cstdint>

#include "engine/sources/signalsourceftdi.h"

class SignalSourceTremix : public SignalSourceFtdi
{
  public:
    static constexpr uint32_t kBaudRate = 3000000;

    SignalSourceTremix();
    ~SignalSourceTremix() override;

    void GetDisplayName(CString& text) override { text = L"TREMIX"; }
    void GetName(CString& text) override { text = L"TREMIX"; }
    bool Connect() override { return ConnectByDescriptor("ZZ"); }
    // Fills the record header only; nothing is sent. Throws
    // SignalSourceError 4 for a rate other than 32768, 65536 and 196608.
    bool ApplySettings() override;

    // The first offset at which the signature "KR7" starts, also when the
    // buffer ends inside it; `length` when there is none. A whole header at
    // that offset with a wrong check byte is logged and still taken.
    static uint32_t FindHeader(const uint8_t* buffer, uint32_t length);
    // The signature is right (a wrong check byte is only logged).
    static bool CheckHeader(const uint8_t* buffer, uint32_t length);

  protected:
    // Latency for streaming, then synchronisation on the first header.
    bool OnReadingStart() override;
    void OnReadingStop() override { RestoreCommandLatency(); }
    const wchar_t* ConfigureLine() override;
    void OnEmptyRead(uint64_t elapsedMs) override;
};
