#pragma once
// The source that measures from the computer's sound input: up to four
// channels at 65536 samples per second with 24-bit samples. Every captured
// buffer of one block is repacked into the boards' data block layout (no
// tacho or DC inputs), so the rest of the engine treats it like a board.

#include "device/links/audioinput.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/signalsource.h"

#include <memory>
#include <string>
#include <vector>

class SignalSourceMic : public SignalSource
{
  public:
    static constexpr int32_t kRate = 65536;
    static constexpr int32_t kReadError = InstrumentStatus::ERROR_READ;
    static constexpr int kInputs = 4;

    // Captures from `input`; none takes MakeAudioInput() at the start of reading.
    explicit SignalSourceMic(std::unique_ptr<AudioInput> input = nullptr);
    ~SignalSourceMic() override;

    bool IsUnpaced() override { return false; }
    bool HasLeadingBlockHeader() override { return false; }
    void GetKindText(CString& text) override { text = L"SOUND CARD"; }
    bool IsAcChannelAvailable(int32_t) override { return true; }
    bool IsDcChannelAvailable(int32_t) override { return false; }
    bool IsTachoChannelAvailable(int32_t) override { return false; }
    // 65536 divided by the rate leaves a whole number made of 2s and 3s.
    bool CanDeliverSampleRate(int32_t rate) override;
    bool IsSampleRateSupported(int32_t rate) override { return rate == kRate; }
    int32_t GetDefaultSampleRate() override { return kRate; }
    bool Connect() override { return true; }
    void Disconnect() override {}
    // Keeps the settings and copies the AC switches into the header; always true.
    bool SetChannels(const k7700::SignalSourceSettings& settings) override;
    // The module's sensors and sensor types into the header, start time now.
    bool ApplySettings() override;
    bool StartTransfer(int32_t argument) override;
    void StopTransfer() override;
    uint32_t GetBufferedBytes() override { return RingBufferedBytes(); }

    // The speaker positions of the enabled channels: front left and right,
    // back left and right.
    uint32_t ChannelMask() const;

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override;
    bool OnReadingStart() override;
    void OnReadingStop() override;
    bool OnInputBufferFull() override;

  private:
    void Log(const std::string& step);
    void LogError(const std::string& step, int32_t code);
    void CloseInput();

    std::unique_ptr<AudioInput> input_; // the reading thread's while reading
    bool open_ = false;
    std::vector<uint8_t> capture_;
    uint8_t blockNumber_ = 0;
};
