#pragma once
// The optional temperature board on a serial link. While a measurement runs
// a thread of the board asks it for the temperature ("TEMP;", answered by a
// hexadecimal number, ",", the temperature and ";") every interval, keeps
// the last value in a lock-protected holder that a device's data handler
// reads as the DC value of one channel, and appends every answer to a
// rotating temperature log when one is configured.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/threads/workerthread.h"
#include "core/log/logger.h"
#include "device/links/serialcom.h"
#include "model/buffer/rawchannelblock.h"
#include "platform/sys/sync.h"

// Section "TEMPERATURE BOARD" besides "port" and "baud".
struct TemperatureBoardConfig {
    std::wstring filePath;      // "file path"; empty: "temp_log.log" in the log folder
    int32_t fileLines = 100000; // "lines"
    int32_t filesCount = 2;     // "files"
    int32_t dcChannel = -1;     // "dc channel": global DC channel, negative none
    int32_t intervalSec = 60;   // "delay[sec]"
    int32_t logLevel = 0;       // "loglevel": above 0 every poll is logged in full

    // A missing key or a text that is not a number keeps the default.
    void Load(const std::wstring& iniFile);
    bool Save(const std::wstring& iniFile) const;
    std::wstring ToString() const;
};

// The last temperature; the largest finite float until the first reading,
// which the record decoder shows as an overload of the channel.
class TemperatureValue : public k7700::RawDcSource
{
  public:
    float GetDcValue() override;
    void Set(float value);

  private:
    std::mutex lock_; // guards value_
    float value_ = 3.40282347e38f;
};

class TemperatureBoard
{
  public:
    static constexpr const wchar_t* kSection = L"TEMPERATURE BOARD";
    static constexpr uint32_t kSharedPortDelayMs = 2000;

    // A board when the section's port is not negative, else null ("%s: not
    // used"). `logFolder` holds the temperature log when no path is set.
    static std::unique_ptr<TemperatureBoard> Create(const std::wstring& iniFile,
                                                    const std::wstring& logFolder);

    TemperatureBoard(const std::wstring& name, const sys::SerialPortSettings& settings,
                     const TemperatureBoardConfig& config);
    ~TemperatureBoard();
    TemperatureBoard(const TemperatureBoard&) = delete;
    TemperatureBoard& operator=(const TemperatureBoard&) = delete;

    void Start();
    // Asks the thread to end and waits for it.
    static void StopAndWait(TemperatureBoard* board);

    int32_t GetDcChannel() const { return config_.dcChannel; }
    std::shared_ptr<TemperatureValue> GetValueHolder() const { return value_; }
    const TemperatureBoardConfig& Config() const { return config_; }

  private:
    void Run();
    void Poll(bool log);
    // The answer's temperature; false (logged) when it has another form.
    bool Parse(const std::string& answer, float& value);
    void WriteLog(const std::string& answer);
    bool SharesMultiplexerPort() const;

    SerialCmdDevice device_; // used by the board's thread only
    TemperatureBoardConfig config_;
    std::shared_ptr<TemperatureValue> value_ = std::make_shared<TemperatureValue>();
    std::unique_ptr<Logger> log_; // the temperature log; the board's thread only
    bool lastPollFailed_ = false;
    // The poller: it sleeps on the worker's stop event, so a stop ends every
    // wait at once.
    WorkerThread worker_;
};
