#pragma once
// The signal sources that replay stored signals: SignalSourceRec plays a
// recorder record through the module's RecordPlayer, SignalSourceWav a WAV
// file through the module's RecordWav. Neither opens a file: the module
// settings hold the reader, which the source borrows. Both readers deliver
// the boards' block layout, so everything downstream is as for a board.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/sources/signalsource.h"

namespace k7700
{
class RecordPlayer;
class RecordWav;
} // namespace k7700

// What both share: channel and rate answers from the reader's header, the
// start, the block reading with its optional repeat.
class SignalSourceStored : public SignalSource
{
  public:
    bool IsAcChannelAvailable(int32_t channel) override;
    // The header's DC flag of the channel; the tacho is channel 0 alone.
    bool IsDcChannelAvailable(int32_t channel) override;
    bool IsTachoChannelAvailable(int32_t channel) override { return header_.IsTachoOn(channel); }
    // The stored rate divided by the rate leaves no remainder and only the
    // prime factors 2 and 3; false for a rate of 0 or less.
    bool CanDeliverSampleRate(int32_t rate) override;
    bool IsSampleRateSupported(int32_t rate) override { return rate == header_.sampleRate; }
    int32_t GetDefaultSampleRate() override { return header_.sampleRate; }
    bool Connect() override;
    bool SetChannels(const k7700::SignalSourceSettings& settings) override;
    bool ApplySettings() override { return true; }
    // Opens the reader; error 10 when it cannot, error 12 when the reading
    // thread cannot start.
    bool StartTransfer(int32_t preRoll) override;
    void StopTransfer() override { RequestStop(); }

  protected:
    virtual bool HasReader() const = 0;
    virtual bool OpenReader(int32_t preRoll) = 0;
    virtual void CloseReader() = 0;
    virtual bool ReadFromReader(uint8_t* buffer, uint32_t length) = 0;
    virtual void RewindReader() = 0;
    virtual uint32_t ReaderBlockLength() const = 0;
    // Whether the last failed ReadFromReader met a read error rather than
    // the end of the data.
    virtual bool ReaderFailed() const { return false; }

    bool ReadBlock(uint8_t* buffer, uint32_t length) override;
    bool OnReadingStart() override { return true; }
    void OnReadingStop() override {}
    bool OnInputBufferFull() override { return true; }
};

class SignalSourceRec : public SignalSourceStored
{
  public:
    SignalSourceRec() { name_ = L"Rec"; }
    ~SignalSourceRec() override;
    bool HasLeadingBlockHeader() override;
    // The record's name ("Rec" before a player is bound).
    void GetKindText(CString& text) override;
    // The signal's time is the record's time at the play position with the
    // record's bias; with "current time in records" both are now.
    void GetTimes(uint64_t& start, int32_t& startBias, uint64_t& end, int32_t& endBias) override;
    // Takes the module's player (false without one) and its header.
    bool SetModul(ModulSettings* modul) override;
    void Disconnect() override;
    // A block taken moves the play position on.
    bool GetBlock(const uint8_t*& block, uint32_t& length) override;
    // "Record "<name>" is damaged at block <n> of <count>; ...", the block
    // last taken counted from 1.
    bool DescribeDamagedBlock(std::wstring& text) override;
    // "Record "<name>" could not be read at block <n> of <count> (<cause>);
    // ...", the block whose read failed counted from 1. At block 1 either
    // text ends "nothing was measured".
    bool DescribeReadFailure(std::wstring& text) override;
    // "Record "<name>" is shorter than its header says: its data end inside
    // block <n> of <count>; ..." for data that end in a part of a block, and
    // "Record "<name>" is shorter than when its play began: its data end
    // before block <n> of <count>; ..." for data cut while they were played.
    bool DescribeShortData(std::wstring& text) override;

  protected:
    bool HasReader() const override { return player_ != nullptr; }
    bool OpenReader(int32_t preRoll) override;
    void CloseReader() override;
    bool ReadFromReader(uint8_t* buffer, uint32_t length) override;
    void RewindReader() override;
    uint32_t ReaderBlockLength() const override;
    // A read error, or data that end short: either way not the end of the
    // record.
    bool ReaderFailed() const override { return readFailure_ != 0 || shortEnd_ != 0; }

  private:
    // The words of a play that stopped `where` ("at", "inside") `block`
    // (from 0) for `what`, with the system's cause where there is one; the
    // count is that of the blocks counted when the record was opened (at
    // least `block` + 1).
    std::wstring StopText(const wchar_t* what, const wchar_t* where, int64_t block,
                          const std::wstring& cause) const;

    std::shared_ptr<k7700::RecordPlayer> player_;
    // The play position of the block GetBlock handed out last (the loop
    // thread's).
    int64_t takenBlock_ = 0;
    // The block the reading thread reads next, and the errno of a read that
    // failed (0: none) with the block it failed at.
    int64_t readBlock_ = 0;
    std::atomic<int> readFailure_{0};
    std::atomic<int64_t> failedBlock_{0};
    // How the data ended short (the player's DataEnd; 0: they did not) and
    // the block they ended at.
    std::atomic<int> shortEnd_{0};
    std::atomic<int64_t> shortBlock_{0};
};

class SignalSourceWav : public SignalSourceStored
{
  public:
    SignalSourceWav() { name_ = L"Wav"; }
    ~SignalSourceWav() override;
    // The file's name ("Wav" before a reader is bound).
    void GetKindText(CString& text) override;
    // The signal's time is the file's stored start time, whatever the play
    // position and the setting "current time in records".
    void GetTimes(uint64_t& start, int32_t& startBias, uint64_t& end, int32_t& endBias) override;
    // Takes the module's WAV reader (false without one), its header and the
    // module's sensor records.
    bool SetModul(ModulSettings* modul) override;
    void Disconnect() override { StopReading(); }

  protected:
    bool HasReader() const override { return wav_ != nullptr; }
    bool OpenReader(int32_t preRoll) override;
    void CloseReader() override {}
    bool ReadFromReader(uint8_t* buffer, uint32_t length) override;
    void RewindReader() override;
    uint32_t ReaderBlockLength() const override;

  private:
    std::shared_ptr<k7700::RecordWav> wav_;
};
