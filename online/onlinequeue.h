#pragma once
// The packet queue between the readings the online measurement saves and
// the monitoring system that fetches them: blocks are gathered into packets
// that live in memory or in files of the queue folder; file packets outlive
// the program and are queued again, in their former order, by the next
// queue. Delivery is at least once: the front packet is handed out until it
// is acknowledged.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/io/winfile.h"
#include "platform/sys/sync.h"

class OnlineQueuePacket
{
  public:
    virtual ~OnlineQueuePacket() = default;
    virtual bool IsMemory() const = 0;
    // Stores the limit and prepares an empty packet for writing.
    virtual bool Open(uint32_t limit) = 0;
    // The block's length when appended whole, 0 when the packet is full, -1
    // on an error.
    virtual int32_t Write(const std::vector<uint8_t>& block) = 0;
    // Replaces out by the packet's whole content.
    virtual bool Read(std::vector<uint8_t>& out) = 0;
    virtual void Clear() = 0;
    virtual uint32_t Size() const = 0;
    virtual void SetSize(uint32_t n) = 0;

    uint32_t limit = 0;
    std::wstring name; // "mem.packet.<n>", or the full path of the packet file
};

class OnlineQueuePacketMem final : public OnlineQueuePacket
{
  public:
    bool IsMemory() const override { return true; }
    bool Open(uint32_t limit) override;
    int32_t Write(const std::vector<uint8_t>& block) override;
    bool Read(std::vector<uint8_t>& out) override;
    void Clear() override { bytes_.clear(); }
    uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
    void SetSize(uint32_t n) override { bytes_.resize(n); }

  private:
    std::vector<uint8_t> bytes_;
};

class OnlineQueuePacketFile final : public OnlineQueuePacket
{
  public:
    bool IsMemory() const override { return false; }
    bool Open(uint32_t limit) override;
    int32_t Write(const std::vector<uint8_t>& block) override;
    bool Read(std::vector<uint8_t>& out) override;
    // Closes the file and deletes it.
    void Clear() override;
    uint32_t Size() const override { return size_; }
    void SetSize(uint32_t n) override { size_ = n; }

  private:
    WinFile file_;
    uint32_t size_ = 0;
};

// The packets of one kind, created with the pool and kept for its life.
class OnlineQueuePool
{
  public:
    OnlineQueuePool(bool memory, std::size_t count, std::wstring prefix, uint32_t packetLimit);

    // A free packet, named and opened; nullptr when none is free or opening
    // failed (the packet then goes back to the free list).
    OnlineQueuePacket* Acquire();
    // Binds a free packet to a packet file found in the queue folder; nullptr
    // when the name holds no number, the file holds no complete record, or no
    // packet is free.
    OnlineQueuePacket* Adopt(const std::wstring& path);
    void Release(OnlineQueuePacket* packet);

    std::size_t Count() const { return packets_.size(); }
    std::size_t FreeCount()
    {
        std::lock_guard<sys::CriticalSection> lock(lock_);
        return free_.size();
    }

  private:
    OnlineQueuePacket* TakeFree();

    std::vector<std::unique_ptr<OnlineQueuePacket>> packets_;
    std::wstring prefix_;
    uint32_t packetLimit_;
    uint64_t counter_ = 0;                 // changed only under the queue lock or in construction
    sys::CriticalSection lock_;            // protects free_
    std::vector<OnlineQueuePacket*> free_; // last in, first out
};

struct OnlineQueueSettings {
    uint32_t memoryPackets = 10;
    uint32_t filePackets = 200;
    uint32_t optimalPacket = 50000000;
    uint32_t reportingIntervalSec = 86400;
};

class OnlineQueue
{
  public:
    // dataDirectory holds the folder "queue"; with the data-logger flag every
    // block goes to a file packet.
    OnlineQueue(bool dataLogger, const std::wstring& dataDirectory, const OnlineQueueSettings& settings);
    ~OnlineQueue();
    OnlineQueue(const OnlineQueue&) = delete;
    OnlineQueue& operator=(const OnlineQueue&) = delete;

    void Push(const std::vector<uint8_t>& block);
    // Hands out the front packet (the same one until it is returned). The
    // id names this hand-out for ReturnFront; 0 when nothing was handed out.
    void Pop(std::vector<uint8_t>& out, bool& noActual, bool& lost, uint64_t* id = nullptr);
    // Acknowledges the front packet when it is still the one handed out
    // under `id`; an acknowledgement of an older hand-out releases nothing.
    void ReturnFront(uint64_t id);
    // The bytes queued and being filled; the front packet does not count.
    uint64_t TotalSize();

    const std::wstring& Folder() const { return folder_; }
    std::size_t FilePacketCount() const { return filePool_->Count(); }
    std::size_t MemoryPacketCount() const { return memPool_->Count(); }

  private:
    OnlineQueuePacket* NewPacket(std::size_t length);
    OnlineQueuePacket* AcquireFilePacket();
    void ReportLost(uint32_t n);
    void ReleasePacket(OnlineQueuePacket* packet);
    void LogStatus();
    void StatisticsLoop();

    std::wstring folder_;
    bool dataLogger_;
    uint32_t memoryThreshold_;
    // Taken for the whole of Pop and ReturnFront, before lock_: the front
    // packet is read outside lock_ and must not be released meanwhile.
    std::mutex frontLock_;
    sys::CriticalSection lock_; // protects every member below but the pools' free lists
    std::unique_ptr<OnlineQueuePool> memPool_;
    std::unique_ptr<OnlineQueuePool> filePool_;
    std::deque<OnlineQueuePacket*> fifo_;
    OnlineQueuePacket* actual_ = nullptr;
    OnlineQueuePacket* front_ = nullptr;
    uint64_t frontId_ = 0; // id of the hand-out of front_
    uint64_t lastId_ = 0;
    bool lost_ = false;
    uint32_t lostBytes_ = 0;
    uint32_t lostReportThreshold_ = 0;
    uint32_t reportingIntervalMs_;
    uint64_t bytesIn_ = 0;
    uint64_t bytesOut_ = 0;
    sys::Event stop_{true};
    std::thread statistics_;
};

// The length of the leading complete saved-reading records of a packet file
// (each a u32 count of the bytes that follow, then those bytes) of `size`
// bytes: a record cut short by a crash ends the packet.
uint64_t CompleteRecordsLength(WinFile& file, uint64_t size);

// The text after the last "." read as a decimal number (leading blanks
// skipped, trailing text ignored); all bits set when it holds no number.
uint64_t ParsePacketNumber(const std::wstring& name);
