#pragma once
// The signal source of a measurement board: opens the board's FTDI converter
// (by description, or by serial number once the board table knows it),
// exchanges command packets with the board (set-up, start, stop, reset,
// state query, identifier, statistics, flash service) and reads the board's
// data stream into the block ring of SignalSource.
//
// Threads: connect, set-up and the other commands run on the device's
// thread; OnReadingStart, ReadBlock and OnReadingStop on the reading thread,
// never at the same time as the device thread's calls on the same handle.
// Opening and closing converters is serialised by FtdiOpenLock().

#include <cstdint>
#include <string>

#include "engine/sources/boardcommand.h"
#include "engine/sources/signalsourceftdi.h"
#include "platform/sys/ftd2xx.h"

class SignalSourceHw : public SignalSourceFtdi
{
  public:
    // The flash service's access code unless a setting names another.
    static constexpr const char* kDefaultAccessCode = "KR7SVC1";

    SignalSourceHw();
    ~SignalSourceHw() override;

    bool IsBoard() override { return true; }
    bool NeedsCodecCanceller() override { return settings_.flag; }
    void GetDisplayName(CString& text) override;
    void GetName(CString& text) override;
    bool HasIcp(int32_t) override { return true; }
    bool SetModul(ModulSettings* modul) override;
    bool Connect() override;
    // Throws SignalSourceError 4 for a rate the board lacks.
    bool ApplySettings() override;

    int32_t GetBoardNumber() const { return board_; }

    bool SendCommand(const uint8_t* packet, uint32_t length);
    bool ReceiveAnswer(uint8_t* buffer, uint32_t length);
    bool WriteRaw(const uint8_t* buffer, uint32_t length);
    bool ReadRaw(uint8_t* buffer, uint32_t length);
    bool CheckAnswer(uint8_t command, const uint8_t* answer, uint32_t length);
    bool CheckAnswerEcho(uint8_t command, const uint8_t* answer, uint32_t length);
    // Reads and drops what the board sends, for at most `ms`.
    void Drain(uint32_t ms);
    bool QueryState(bool& resetFirst);
    bool SendReset();
    bool ReadIdentifier(uint8_t* buffer, uint32_t length);
    bool ReadIdentifierBySerial(const std::string& serialNumber, uint8_t* buffer, uint32_t length);
    void BuildSetup(boardlink::Packet& packet);
    bool SendSetup(boardlink::Packet& packet, boardlink::Packet& answer);
    bool SendStop();
    bool ApplyBoardChannels(ModulSettings* modul);
    bool SetBoardChannels(ModulSettings* modul, boardlink::Packet& answer);
    bool StartStatistics(bool mode, float level);
    bool SetStatistics(bool mode, float level);
    bool ReadStatistics(uint32_t& value, uint16_t counts[3]);
    bool StopStatistics();
    bool ReadFlash(uint8_t buffer[boardlink::kFlashSize]);
    bool WriteFlash(const uint8_t buffer[boardlink::kFlashSize]);

    // The service access code of the flash commands (a setting).
    static void SetServiceAccessCode(const std::string& code);
    static std::string GetServiceAccessCode();
    // The main dialog's last wake-up (sys::GetTickCount64 at start-up and
    // after stand-by): set-up commands wait until 5000 ms after it.
    static void SetWakeUpTick(uint64_t tickMs);

  protected:
    bool OnReadingStart() override;
    void OnReadingStop() override;

  private:
    void SetBoard(int32_t board);
    // Under the rule of IcpControlAllowed.
    bool SensorIcp(int32_t channel) const;

    int32_t board_ = -1; // 0..7
};

// ICP supplies may be switched: no external multiplexer is configured, or it
// lets the boards set ICP ("set icp").
bool IcpControlAllowed();
// The board of a board module was last given other ICP states than its
// sensors ask for.
bool BoardChannelsDiffer(const ModulSettings* modul);
bool AnyBoardChannelsDiffer();
