#pragma once
// The online interface of a running measurement: it owns the packet queue,
// the two TCP servers of the monitoring system and one online cell per
// online measurement, and carries out the servers' commands on the cells.
//
// Threads: the engine builds the interface and its cells while it ends its
// initialisation; the servers' I/O threads then call the listener
// operations. The cell list is guarded by a lock of its own, each cell
// guards its data, and the queue locks inside.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/onlinecell.h"
#include "online/onlineserver.h"

class OnlineQueue;
class OnlineQueueCfg;

namespace k7700
{
class SorvuValueNode;
}

struct OnlineInterfaceSettings {
    std::string firstPort = "37161";
    std::string secondPort = "37163";
    OnlineServerSettings server;
    // A server that cannot be set up is tried again after this pause, on a
    // thread of its own, until it comes up or the interface goes.
    uint32_t retryMs = 5000;
    std::wstring dataDirectory;
    std::wstring logDirectory; // of the cell logs
    // The regulators' folder, made when missing, and the project's file of
    // regulator id groups; none when empty.
    std::wstring regulatorDirectory;
    std::wstring regulatorsFile;
};

// The servers' settings that the online configuration gives: the listening
// address, the allow-list (the loopback range and the monitoring system's
// address), the client limit and the idle time-out.
OnlineServerSettings ServerSettingsOf(const OnlineQueueCfg& config);

class OnlineInterface final : public IOnlineServerCmdsListener
{
  public:
    // Hands a speed in Hz to the server speed source of an id; false when
    // there is none.
    using SpeedSetter = std::function<bool(uint32_t id, double hz)>;
    // The worded condition report of the node `nodeId` of the point-value
    // tree under `root`, as UTF-8; empty when no node has that id. The
    // program installs the report's writer, which lives above the engine.
    using SorvuReportWriter = std::function<std::string(const k7700::SorvuValueNode& root, uint32_t nodeId)>;
    static void InstallSorvuReport(SorvuReportWriter writer);

    // Makes the folder "regulator", loads the project's regulator groups
    // into `config` and, when the configuration uses the queue, makes the
    // packet queue.
    OnlineInterface(const std::wstring& projectName, bool dataLogger, OnlineQueueCfg& config,
                    const OnlineInterfaceSettings& settings);
    ~OnlineInterface() override;
    OnlineInterface(const OnlineInterface&) = delete;
    OnlineInterface& operator=(const OnlineInterface&) = delete;

    // The cell of one online measurement; null (logged) when it cannot be made.
    OnlineCell* CreateCell(k7700::DataBuffer* buffer, IOnlineCellCmdListener* listener,
                           const std::string& name, const OnlineCellItem& item);
    void SetSpeedSources(SpeedSetter setter);
    // The point-value tree whose nodes the condition report is asked for;
    // none gives empty reports.
    void SetSorvuRoot(std::shared_ptr<const k7700::SorvuValueNode> root);
    // Starts both servers; one that cannot be set up now is retried.
    void CreateServers();
    // True once both servers listen.
    bool ServersUp();
    // The port a server listens on (0 while it is not up); index 0 or 1.
    uint16_t Port(int index);

    OnlineQueue* Queue() { return queue_.get(); }
    OnlineCell* Cell(uint32_t id);

    // IOnlineServerCmdsListener
    void OneReading(const std::vector<uint32_t>& ids) override;
    void OneReadingAll() override;
    void OneReadingButton(const std::vector<uint32_t>& ids) override;
    void OneReadingButtonAll() override;
    void AllReadings(bool on, const std::vector<uint32_t>& ids, uint64_t stop) override;
    void AllReadingsAll(bool on, uint64_t stop) override;
    bool IsAllReadings() override;
    void Button(uint32_t mask, const std::vector<uint32_t>& ids, uint64_t stop) override;
    void ButtonAll(uint32_t mask, uint64_t stop) override;
    uint32_t GetButton() override;
    void SetSpeed(uint32_t sourceId, double hz) override;
    void SorvuSerialized(std::vector<uint8_t>& out) override;
    void SorvuCopied(std::vector<uint8_t>& out) override;
    std::string SorvuText(uint32_t pointId) override;
    bool AppendActualRecord(uint32_t cellId, std::vector<uint8_t>& out) override;

  private:
    bool TryCreateServers();
    // Calls `action` on the listed cells (every cell for an empty list);
    // unknown ids are skipped.
    void ForCells(const std::vector<uint32_t>& ids, const std::function<void(OnlineCell&)>& action);
    void ForAllCells(const std::function<void(OnlineCell&)>& action);

    const OnlineQueueCfg& config_;
    OnlineInterfaceSettings settings_;
    std::unique_ptr<OnlineQueue> queue_;
    std::mutex cellsLock_;
    std::vector<std::unique_ptr<OnlineCell>> cells_; // in the order of creation
    std::map<uint32_t, OnlineCell*> cellsById_;
    std::mutex speedLock_;
    SpeedSetter speed_;
    std::mutex sorvuLock_;
    std::shared_ptr<const k7700::SorvuValueNode> sorvuRoot_;
    std::mutex serversLock_;
    std::unique_ptr<OnlineServer> first_;
    std::unique_ptr<OnlineServer> second_;
    std::condition_variable stopRetry_;
    bool stopping_ = false;
    std::thread retry_;
};
