#pragma once
// The instrument's side of the calibration station's serial protocol. The
// station sends short ASCII commands ended by ";" and the instrument answers
// each with one reply ended by ";": a status byte ("1" done, "0" refused or
// not running, "?" unknown), then ":" and a payload where there is one.
//
//   X  start the measurement          g  poll the results
//   s  settings text after ":"        n  serial number
//   v  protocol version ("1:3;")      x  stop measurement and station thread
//
// The thread acts on the calibration engine and keeps its own copies of the
// settings and of the results last handed out. Its port is not owned.

#include <cstdint>
#include <functional>
#include <string>

#include "app/threads/workerthread.h"
#include "device/links/commthread.h"
#include "modules/calibration/kpmeasurement.h"
#include "modules/calibration/kpsettings.h"

class CommDev;
class CommDevFtdi;
class KpEngine;

// The protocol's characters, referred to by position.
inline constexpr char kKpProtocol[] = ";: sgXxvn10?";
enum KpChar {
    KP_DELIMITER,
    KP_SEPARATOR,
    KP_BLANK,
    KP_SET,
    KP_GET,
    KP_START,
    KP_STOP,
    KP_VERSION,
    KP_SERIAL,
    KP_DONE,
    KP_REFUSED,
    KP_UNKNOWN
};

// Status byte, ":" and the payload when there is one, ";".
std::string KpMakeReply(char status, const std::string& payload);
// The amplitude list, then the frequency list: each its count and a blank,
// then every value ("%g") and a blank.
std::string KpResultsText(const KpResults& results);

class KpThread : public CommThread, public Thread
{
  public:
    // The serial number of the instrument, as the "n" command tells it.
    using SerialNumber = std::function<std::wstring()>;

    // `engine` may be null for a thread that only gathers the port's errors.
    KpThread(CommDev* port, KpEngine* engine, SerialNumber serialNumber = {});
    ~KpThread() override;

    // Ok until the first error (CommThread's first error text).
    bool IsOk() const { return CommThread::IsRunning(); }
    std::wstring GetErrorText() { return GetError(); }
    // The worker's thread exists and has not ended.
    bool IsWorking() const { return worker.IsRunning(); }

    void Run() override;

  private:
    // Reads byte by byte into the receive buffer until the delimiter came or
    // a read brought nothing.
    void ReadUntil(char delimiter);
    void Act(const std::string& packet);
    void Reply(char status, const std::string& payload = std::string());

    KpEngine* engine_;
    SerialNumber serialNumber_;
    KpSettings settings_;
    KpResults results_;
    std::string received_;
};

// Opens the converter by the connection's description and sets it up for
// the thread; failures go to the thread ("Error open", "Error set timeouts",
// "Error set data characteristics", "Error set baud rate").
void KpOpenPort(CommDevFtdi& port, KpThread& thread, const KpConnection& connection, uint32_t readMs,
                uint32_t writeMs);
