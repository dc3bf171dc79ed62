/*
 * Owns the online cells, the packet queue and two servers, and passes the monitoring system's
 * commands from the servers to the cells. Cells are registered by CreateCell and looked up by the
 * id of their buffer's item; in the reading and button commands an empty id list means every cell.
 * CreateServers starts the servers at once or leaves a thread retrying until both exist. Cells,
 * servers, the speed setter and the report tree each have their own lock, as commands arrive on
 * server threads.
 */
#include "engine/onlineinterface.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "core/base/textconv.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "model/buffer/databuffer.h"
#include "online/onlinecfg.h"
#include "online/onlinequeue.h"

namespace
{

// Guards the report writer, which all instances share. The tree belongs to one instance and has
// its own lock.
std::mutex sorvuReportLock;

// Made on first use, so a writer can be installed even while other static objects are still being
// constructed.
OnlineInterface::SorvuReportWriter& sorvu_report_writer()
{
    static OnlineInterface::SorvuReportWriter writer;
    return writer;
}

} // namespace

OnlineServerSettings ServerSettingsOf(const OnlineQueueCfg& config)
{
    OnlineServerSettings s;
    s.listenAddress = k7700::to_utf8(config.listenAddress);
    s.allowList = DefaultAllowList(k7700::to_utf8(config.monitoringAddress));
    s.monitoringAddress = k7700::to_utf8(config.monitoringAddress);
    s.maxClients = config.maxClients;
    // Multiplied in 64 bits and then capped: 5000000 s would be 5000000000 ms, which wraps to
    // 705032704 in 32 bits but is held at 4294967295 here.
    s.idleTimeoutMs =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t(config.idleTimeoutSec) * 1000u, UINT32_MAX));
    return s;
}

OnlineInterface::OnlineInterface(const std::wstring& projectName, bool dataLogger, OnlineQueueCfg& config,
                                 const OnlineInterfaceSettings& settings)
    : config_(config), settings_(settings)
{
    std::error_code ec;
    if (!settings.regulatorDirectory.empty())
        std::filesystem::create_directories(settings.regulatorDirectory, ec);
    config.loadIds(settings.regulatorsFile);
    // Without a queue queue_ stays null, and the cells made later get no regulator. They still
    // keep their newest reading for the servers.
    if (config.UseQueue()) {
        MainLog.LogFormat(0, L"OnlineInterface: creating OnlineQueue, ProjectName: %s, DataLogger: %d",
                          projectName.c_str(), dataLogger ? 1 : 0);
        OnlineQueueSettings queue;
        queue.memoryPackets = config.memoryPackets;
        queue.filePackets = config.filePackets;
        queue.optimalPacket = config.optimalPacket;
        queue.reportingIntervalSec = config.reportingInterval;
        queue_ = std::make_unique<OnlineQueue>(dataLogger, settings.dataDirectory, queue);
    } else {
        MainLog.LogFormat(0, L"OnlineInterface: OnlineQueuenot used");
    }
}

OnlineInterface::~OnlineInterface()
{
    {
        std::lock_guard guard(serversLock_);
        // Set under the lock, so the retry thread cannot check the flag, miss the notification and
        // then sleep a full interval.
        stopping_ = true;
    }
    stopRetry_.notify_all();
    // Joined before the servers are reset, because a running attempt may still store new ones in
    // first_ and second_.
    if (retry_.joinable())
        retry_.join();
    // The servers use the queue and call into this object, so they stop before the queue and the
    // cells go.
    first_.reset();
    second_.reset();
    queue_.reset();
    std::lock_guard guard(cellsLock_);
    cellsById_.clear();
    cells_.clear();
}

// The returned pointer is not owned by the caller and is valid until this object is destroyed. A
// null buffer or an exception from the cell is logged and gives null, so one bad cell does not
// stop the others.
OnlineCell* OnlineInterface::CreateCell(k7700::DataBuffer* buffer, IOnlineCellCmdListener* listener,
                                        const std::string& name, const OnlineCellItem& item)
{
    if (buffer == nullptr) {
        MainLog.LogFormat(0, L"OnlineInterface: error data");
        return nullptr;
    }
    const int32_t id = buffer->GetItem().id;
    MainLog.LogFormat(0, L"OnlineInterface: creating cell %d", id);
    try {
        // Built outside cellsLock_, so commands to other cells need not wait while its logs are
        // opened.
        auto cell = std::make_unique<OnlineCell>(buffer, listener, name, item, queue_.get(), config_,
                                                 settings_.dataDirectory, settings_.logDirectory);
        OnlineCell* made = cell.get();
        {
            std::lock_guard guard(cellsLock_);
            cells_.push_back(std::move(cell));
            // A second cell with the same id takes over the lookup, but the first stays in cells_
            // and still gets the commands meant for all.
            cellsById_[static_cast<uint32_t>(id)] = made;
        }
        MainLog.LogFormat(0, L"OnlineInterface: cell %d created", id);
        return made;
    } catch (const std::exception& e) {
        // The system's words of the failure, read before the log writes.
        const std::wstring cause = GetLastErrorText();
        MainLog.LogFormat(0, L"OnlineInterface: cell %d error: %hs %s", id, e.what(), cause.c_str());
        return nullptr;
    }
}

void OnlineInterface::SetSpeedSources(SpeedSetter setter)
{
    std::lock_guard guard(speedLock_);
    speed_ = std::move(setter);
}

// Both servers are built as locals first. If the second one throws, the first is destroyed with
// it, so the members are set as a pair or not at all.
bool OnlineInterface::TryCreateServers()
{
    try {
        MainLog.LogFormat(0, L"OnlineInterface: creating OnlineServer");
        auto first =
            std::make_unique<OnlineServer>(settings_.firstPort, *this, queue_.get(), settings_.server);
        auto second =
            std::make_unique<OnlineServer>(settings_.secondPort, *this, queue_.get(), settings_.server);
        {
            std::lock_guard guard(serversLock_);
            first_ = std::move(first);
            second_ = std::move(second);
        }
        MainLog.LogFormat(0, L"OnlineInterface: OnlineServer created");
        return true;
    } catch (const std::exception& e) {
        MainLog.LogFormat(0, L"OnlineInterface: OnlineServer not created: %hs", e.what());
        return false;
    }
}

// Call it once: assigning to retry_ while it still holds an unjoined thread would end the process.
void OnlineInterface::CreateServers()
{
    if (TryCreateServers())
        return;
    // The engine goes on; the servers come up when their ports can be had.
    retry_ = std::thread([this] {
        for (;;) {
            {
                // The inner scope releases the lock before the next attempt, because
                // TryCreateServers takes it to store the servers. The wait returns true only when
                // stopping_ is set; a plain timeout leads to another try.
                std::unique_lock lock(serversLock_);
                if (stopRetry_.wait_for(lock, std::chrono::milliseconds(settings_.retryMs),
                                        [this] { return stopping_; }))
                    return;
            }
            if (TryCreateServers())
                return;
        }
    });
}

bool OnlineInterface::ServersUp()
{
    std::lock_guard guard(serversLock_);
    return first_ && second_;
}

// Index 0 means the first server and any other value the second. The result is 0 while the servers
// are not up.
uint16_t OnlineInterface::Port(int index)
{
    std::lock_guard guard(serversLock_);
    const std::unique_ptr<OnlineServer>& server = index == 0 ? first_ : second_;
    return server ? server->Port() : 0;
}

// The pointer stays usable after the lock is released, since cells are removed only in the
// destructor.
OnlineCell* OnlineInterface::Cell(uint32_t id)
{
    std::lock_guard guard(cellsLock_);
    const auto it = cellsById_.find(id);
    return it != cellsById_.end() ? it->second : nullptr;
}

// Unknown ids are skipped silently, and an id listed twice gets the action twice. The action runs
// with cellsLock_ held, so a slow one holds up other commands and the registering of new cells.
void OnlineInterface::ForCells(const std::vector<uint32_t>& ids,
                               const std::function<void(OnlineCell&)>& action)
{
    std::lock_guard guard(cellsLock_);
    for (uint32_t id : ids) {
        const auto it = cellsById_.find(id);
        if (it != cellsById_.end())
            action(*it->second);
    }
}

// Goes through the owning list, not the id map, so cells whose id was taken over are reached too.
void OnlineInterface::ForAllCells(const std::function<void(OnlineCell&)>& action)
{
    std::lock_guard guard(cellsLock_);
    for (const auto& cell : cells_)
        action(*cell);
}

void OnlineInterface::OneReading(const std::vector<uint32_t>& ids)
{
    if (ids.empty())
        return OneReadingAll();
    ForCells(ids, [](OnlineCell& cell) { cell.OneReading(); });
}

void OnlineInterface::OneReadingAll()
{
    ForAllCells([](OnlineCell& cell) { cell.OneReading(); });
}

void OnlineInterface::OneReadingButton(const std::vector<uint32_t>& ids)
{
    if (ids.empty())
        return OneReadingButtonAll();
    ForCells(ids, [](OnlineCell& cell) { cell.OneReadingButton(); });
}

void OnlineInterface::OneReadingButtonAll()
{
    ForAllCells([](OnlineCell& cell) { cell.OneReadingButton(); });
}

void OnlineInterface::AllReadings(bool on, const std::vector<uint32_t>& ids, uint64_t stop)
{
    if (ids.empty())
        return AllReadingsAll(on, stop);
    ForCells(ids, [on, stop](OnlineCell& cell) { cell.AllReadings(on, stop); });
}

void OnlineInterface::AllReadingsAll(bool on, uint64_t stop)
{
    ForAllCells([on, stop](OnlineCell& cell) { cell.AllReadings(on, stop); });
}

bool OnlineInterface::IsAllReadings()
{
    std::lock_guard guard(cellsLock_);
    for (const auto& cell : cells_)
        if (cell->IsAllReadings())
            return true;
    return false;
}

// The mask is not tested here; each cell compares it with its own control-button mask.
void OnlineInterface::Button(uint32_t mask, const std::vector<uint32_t>& ids, uint64_t stop)
{
    if (ids.empty())
        return ButtonAll(mask, stop);
    ForCells(ids, [mask, stop](OnlineCell& cell) { cell.Button(mask, stop); });
}

void OnlineInterface::ButtonAll(uint32_t mask, uint64_t stop)
{
    ForAllCells([mask, stop](OnlineCell& cell) { cell.Button(mask, stop); });
}

// Gives 1 for any held button, not the mask itself. The search ends at the first such cell, so the
// listeners of later cells are not asked in that call.
uint32_t OnlineInterface::GetButton()
{
    std::lock_guard guard(cellsLock_);
    for (const auto& cell : cells_)
        if (cell->GetButton() != 0)
            return 1;
    return 0;
}

// The setter is called under speedLock_, so it cannot be replaced while it runs. Without a setter
// the speed is dropped.
void OnlineInterface::SetSpeed(uint32_t sourceId, double hz)
{
    std::lock_guard guard(speedLock_);
    if (speed_)
        speed_(sourceId, hz);
}

void OnlineInterface::SorvuSerialized(std::vector<uint8_t>& out)
{
    out.clear();
}

void OnlineInterface::SorvuCopied(std::vector<uint8_t>& out)
{
    out.clear();
}

void OnlineInterface::InstallSorvuReport(SorvuReportWriter writer)
{
    std::lock_guard guard(sorvuReportLock);
    sorvu_report_writer() = std::move(writer);
}

// A report already running keeps the old tree alive through its own reference.
void OnlineInterface::SetSorvuRoot(std::shared_ptr<const k7700::SorvuValueNode> root)
{
    std::lock_guard guard(sorvuLock_);
    sorvuRoot_ = std::move(root);
}

std::string OnlineInterface::SorvuText(uint32_t pointId)
{
    // Runs on a server thread: the tree is read through its own reference,
    // and each point's values under its buffer's lock.
    std::shared_ptr<const k7700::SorvuValueNode> root;
    {
        std::lock_guard guard(sorvuLock_);
        root = sorvuRoot_;
    }
    // Copied under the lock and called outside it, so a long report does not block
    // InstallSorvuReport.
    SorvuReportWriter writer;
    {
        std::lock_guard guard(sorvuReportLock);
        writer = sorvu_report_writer();
    }
    if (!root || !writer)
        return std::string();
    return writer(*root, pointId);
}

// Appends to out and leaves it untouched when the id is unknown. The record is formed under the
// cell's own data lock, after cellsLock_ has been released.
bool OnlineInterface::AppendActualRecord(uint32_t cellId, std::vector<uint8_t>& out)
{
    OnlineCell* cell = Cell(cellId);
    if (cell == nullptr)
        return false;
    cell->Data().AppendActual(out);
    return true;
}
