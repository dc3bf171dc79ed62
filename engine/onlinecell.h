#pragma once
// The online cell of one measurement: it keeps a copy of the measurement's
// newest reading for the monitoring system (OnlineData, read by CMD_ACTUAL),
// hands every reading to the cell's regulator, which decides what goes into
// the packet queue, and forwards the monitoring system's reading and button
// commands to the regulator and to the cell's command listener.
//
// Threads: CheckSave runs on the thread that finished the reading, under
// the buffer's lock (the buffer's record listener); the server's I/O thread
// reads the copy under the OnlineData lock. Lock order: buffer, then
// OnlineData, then the queue's own locks.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/io/datarecordheader.h"
#include "model/project/measdef.h"
#include "online/cellcmdlistener.h"
#include "online/onlineregulator.h"

class Logger;
class OnlineQueue;
class OnlineQueueCfg;

namespace k7700
{
class DataBuffer;
class DataBufferOld;
class k7700_item;
} // namespace k7700

// The online settings of the measurement item a cell serves.
struct OnlineCellItem {
    int32_t id = 0;
    int32_t cellNumber = 0;   // a second id, 0 when not set
    std::string idText;       // with the "%03u_" prefix
    bool onlineSaving = true; // a regulator exists only when set
    uint32_t ctrlButton = 0;  // control-button mask
    // The item's own log: when set, the cell logs at the larger of this
    // level and the level of its regulator settings.
    bool ownLog = false;
    int32_t ownLogLevel = 0;
    bool paramsFromScript = false;
    k7700::OnlineSaveParams saveParams;
    bool ownDelay = false;
    uint32_t delayAfterMin = 0; // seconds

    // From a buffer alone: its item's id and type, the default settings.
    static OnlineCellItem FromBuffer(const k7700::DataBuffer& buffer);
    // From the project's measurement item.
    static OnlineCellItem FromProjectItem(const k7700::k7700_item& item);
};

// The regulation parameters of a monitoring script, as the regulator takes them.
RegulatorScriptParams ToRegulatorScriptParams(const OnlineCellItem& item);

class OnlineData
{
  public:
    // Throws std::runtime_error ("OnlineData: null buf", "OnlineData:
    // unknown data buffer", "OnlineData: write param").
    OnlineData(k7700::DataBuffer* buffer, const std::string& idText);
    ~OnlineData();
    OnlineData(const OnlineData&) = delete;
    OnlineData& operator=(const OnlineData&) = delete;

    // Copies the buffer's current record header and values (the caller
    // holds the buffer's lock); returns true.
    bool Update();
    // The actual record: identifier, record header, measurement definition
    // and, when there is data, the values; all under the lock.
    void AppendActual(std::vector<uint8_t>& out);

    const char* Identifier() const { return identifier_; }
    k7700::DataRecordHeader Header();
    std::vector<uint8_t> HeaderBytes();
    void SetSaveCode(char code);
    std::string SaveCode();
    k7700::DataBuffer& Buffer() { return *buffer_; }

  private:
    static std::vector<uint8_t> BytesOf(const k7700::DataRecordHeader& header);

    std::mutex lock_;
    k7700::DataBuffer* buffer_;
    char identifier_[kSavedIdentifierSize] = {};
    std::unique_ptr<k7700::DataBufferOld> values_;
    k7700::DataRecordHeader header_;
    std::vector<uint8_t> definition_;
    int32_t dataType_ = 0;
    bool keepsFlaggedData_ = false;
    std::string saveCode_;
};

class OnlineCell
{
  public:
    // The regulator is made when `queue` is given and the item saves
    // online. Throws std::runtime_error ("OnlineCell: null buf", and what
    // OnlineData throws).
    OnlineCell(k7700::DataBuffer* buffer, IOnlineCellCmdListener* listener, const std::string& name,
               const OnlineCellItem& item, OnlineQueue* queue, const OnlineQueueCfg& config,
               const std::wstring& dataDirectory, const std::wstring& logDirectory);
    ~OnlineCell();
    OnlineCell(const OnlineCell&) = delete;
    OnlineCell& operator=(const OnlineCell&) = delete;

    void OneReading();
    void OneReadingButton();
    void AllReadings(bool on, uint64_t stop);
    void Button(uint32_t mask, uint64_t stop);
    bool IsAllReadings();
    uint32_t GetButton();
    // The detail log when it writes at a level above 3, else null.
    Logger* GetDetailLog();
    // One reading of the buffer (the caller holds the buffer's lock).
    void CheckSave();

    OnlineData& Data() { return *data_; }
    OnlineRegulator* Regulator() { return regulator_.get(); }
    uint32_t Flags() const { return flags_; }
    int32_t Id() const { return item_.id; }

  private:
    class Link;
    RegulatorInput MakeInput();
    bool BuildRecord(std::vector<uint8_t>& record);

    OnlineCellItem item_;
    uint32_t flags_ = 0;
    std::unique_ptr<OnlineData> data_;
    IOnlineCellCmdListener* listener_;
    std::unique_ptr<Logger> detailLog_;
    std::unique_ptr<Logger> summaryLog_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<OnlineRegulator> regulator_;
};
