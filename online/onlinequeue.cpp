/*
 * Gathers pushed blocks into packets and hands these out one at a time until they are
 * acknowledged. Push fills actual_; a full packet moves to the end of fifo_, and Pop makes the
 * oldest one front_, or takes actual_ when nothing else waits. ReturnFront clears the front packet
 * and gives it back to its pool, from which NewPacket draws again, memory first and files
 * otherwise. frontLock_ is taken before lock_, and a pool's own lock comes last. A separate thread
 * logs the byte counts until the destructor stops it.
 */
#include "online/onlinequeue.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/winerror.h"

namespace
{

constexpr uint64_t kNoNumber = ~uint64_t{0};

// The error code is fetched before anything else runs, as later system calls may replace it. The
// format must take a name, a number and a text, in that order.
void LogSystemError(const wchar_t* format, const std::wstring& name)
{
    const uint32_t code = sys::GetLastError();
    MainLog.LogFormat(0, format, name.c_str(), static_cast<int>(code), FormatSystemMessage(code).c_str());
}

} // namespace

// ------------------------------------------------------------ memory packet

bool OnlineQueuePacketMem::Open(uint32_t packetLimit)
{
    limit = packetLimit;
    try {
        bytes_.clear();
        // Reserving the whole limit brings a shortage of memory out at opening, where NewPacket
        // can still turn to a file packet. Clearing keeps the vector's capacity, so a reused
        // packet has its room already.
        bytes_.reserve(packetLimit);
    } catch (const std::exception& e) {
        MainLog.LogFormat(0, L"OnlineQueue: %s error - could not open %u bytes (%hs)", name.c_str(),
                          packetLimit, e.what());
        return false;
    }
    MainLog.LogFormat(1, L"OnlineQueue: %s opened", name.c_str());
    return true;
}

int32_t OnlineQueuePacketMem::Write(const std::vector<uint8_t>& block)
{
    // The sum must stay strictly below the limit: at a limit of 100, a packet of 90 bytes takes a
    // block of 9 but not one of 10.
    if (uint64_t{bytes_.size()} + block.size() >= limit)
        return 0;
    try {
        bytes_.insert(bytes_.end(), block.begin(), block.end());
    } catch (const std::exception& e) {
        MainLog.LogFormat(0, L"OnlineQueue: %s error - could not write %u bytes (%hs)", name.c_str(),
                          static_cast<uint32_t>(block.size()), e.what());
        return -1;
    }
    return static_cast<int32_t>(block.size());
}

bool OnlineQueuePacketMem::Read(std::vector<uint8_t>& out)
{
    try {
        out = bytes_;
    } catch (const std::exception& e) {
        MainLog.LogFormat(0, L"OnlineQueue: %s error - could not read %u bytes (%hs)", name.c_str(), Size(),
                          e.what());
        out.clear();
        return false;
    }
    return true;
}

// ------------------------------------------------------------ file packet

bool OnlineQueuePacketFile::Open(uint32_t packetLimit)
{
    limit = packetLimit;
    if (!file_.Open(name.c_str(), sys::GENERIC_READ | sys::GENERIC_WRITE, sys::FILE_SHARE_READ,
                    sys::CREATE_ALWAYS)) {
        LogSystemError(L"OnlineQueue: %s error - could not open (%d %s)", name);
        return false;
    }
    size_ = 0;
    MainLog.LogFormat(1, L"OnlineQueue: %s opened", name.c_str());
    return true;
}

int32_t OnlineQueuePacketFile::Write(const std::vector<uint8_t>& block)
{
    // The limit is tested before the block is added, so the last block may go past it: at a limit
    // of 100, a packet of 90 bytes still takes 500 and is full at 590. This lets an empty file
    // packet take a block larger than the limit.
    if (size_ >= limit) {
        file_.Close();
        return 0;
    }
    // The data ends at size_, which grows after a successful write only, so Read does not see the
    // remains of a failed one. The sum is checked in 64 bits because size_ holds 32.
    if (!file_.IsOpen() || uint64_t{size_} + block.size() > 0xFFFFFFFFu ||
        !file_.Seek(size_, sys::FILE_BEGIN) ||
        !file_.Write(block.data(), static_cast<uint32_t>(block.size()))) {
        const uint32_t code = sys::GetLastError();
        MainLog.LogFormat(0, L"OnlineQueue: %s error - could not write %u bytes (%d %s)", name.c_str(),
                          static_cast<uint32_t>(block.size()), static_cast<int>(code),
                          FormatSystemMessage(code).c_str());
        return -1;
    }
    size_ += static_cast<uint32_t>(block.size());
    return static_cast<int32_t>(block.size());
}

bool OnlineQueuePacketFile::Read(std::vector<uint8_t>& out)
{
    out.clear();
    // An empty packet reads as a success without bytes, which makes Pop drop it instead of
    // offering it again.
    if (size_ == 0)
        return true;
    // The file is closed if Write found the packet full or Adopt bound it. A packet taken while it
    // was being filled is read through its writing handle.
    if (!file_.IsOpen()) {
        if (!file_.Open(name.c_str(), sys::GENERIC_READ, sys::FILE_SHARE_READ, sys::OPEN_EXISTING)) {
            LogSystemError(L"OnlineQueue: %s error - could not open for reading (%d %s)", name);
            return false;
        }
        MainLog.LogFormat(1, L"OnlineQueue: %s opened for reading", name.c_str());
    }
    out.resize(size_);
    if (!file_.Seek(0, sys::FILE_BEGIN) || !file_.Read(out.data(), size_)) {
        const uint32_t code = sys::GetLastError();
        MainLog.LogFormat(0, L"OnlineQueue: %s error - could not read %u bytes (%d %s)", name.c_str(), size_,
                          static_cast<int>(code), FormatSystemMessage(code).c_str());
        // After a failed read Pop keeps the front packet, so the next Pop tries the same file
        // again.
        out.clear();
        return false;
    }
    MainLog.LogFormat(1, L"OnlineQueue: %s %d bytes was read", name.c_str(), static_cast<int>(size_));
    return true;
}

void OnlineQueuePacketFile::Clear()
{
    // Closed first, since the file was opened without delete sharing and Windows would refuse to
    // delete it.
    file_.Close();
    size_ = 0;
    k7700::FsError err;
    if (k7700::delete_file(&err, name))
        MainLog.LogFormat(1, L"OnlineQueue: %s deleted", name.c_str());
    else
        LogSystemError(L"OnlineQueue: %s error - could not delete file (%d %s)", name);
}

// ------------------------------------------------------------ pool

OnlineQueuePool::OnlineQueuePool(bool memory, std::size_t count, std::wstring prefix, uint32_t packetLimit)
    : prefix_(std::move(prefix)), packetLimit_(packetLimit)
{
    // packets_ owns the objects and free_ holds bare pointers to them, valid for the pool's life.
    // With a count of 0, Acquire returns nullptr each time.
    packets_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (memory)
            packets_.push_back(std::make_unique<OnlineQueuePacketMem>());
        else
            packets_.push_back(std::make_unique<OnlineQueuePacketFile>());
        free_.push_back(packets_.back().get());
    }
}

OnlineQueuePacket* OnlineQueuePool::TakeFree()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    if (free_.empty())
        return nullptr;
    OnlineQueuePacket* p = free_.back();
    free_.pop_back();
    return p;
}

void OnlineQueuePool::Release(OnlineQueuePacket* packet)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    free_.push_back(packet);
}

OnlineQueuePacket* OnlineQueuePool::Acquire()
{
    OnlineQueuePacket* p = TakeFree();
    if (p == nullptr)
        return nullptr;
    // The number is used up even when opening fails. File packets open with CREATE_ALWAYS, which
    // empties an existing file of that name, so a number must not come back while its file is
    // queued.
    p->name = prefix_ + std::to_wstring(counter_++);
    if (!p->Open(packetLimit_)) {
        Release(p);
        return nullptr;
    }
    return p;
}

// The packet is bound without being opened, so no handle is held until Read needs the file. On
// nullptr the queue's constructor deletes the path.
OnlineQueuePacket* OnlineQueuePool::Adopt(const std::wstring& path)
{
    const uint64_t n = ParsePacketNumber(k7700::file_name(path));
    if (n == kNoNumber)
        return nullptr;
    const uint64_t size = k7700::file_size(path);
    if (size == 0)
        return nullptr;
    // A record cut short by a crash is never sent as if it were whole: the
    // file is cut back to its complete records.
    uint64_t complete = 0;
    {
        WinFile file;
        if (file.Open(path.c_str(), sys::GENERIC_READ, sys::FILE_SHARE_READ, sys::OPEN_EXISTING))
            complete = CompleteRecordsLength(file, size);
    }
    if (complete == 0)
        return nullptr;
    if (complete < size) {
        std::error_code ec;
        std::filesystem::resize_file(sys::wide_to_utf8(path), complete, ec);
        if (ec)
            return nullptr;
        MainLog.LogFormat(0, L"OnlineQueue: %s cut from %llu to %llu bytes (incomplete record)", path.c_str(),
                          static_cast<unsigned long long>(size), static_cast<unsigned long long>(complete));
    }
    OnlineQueuePacket* p = TakeFree();
    if (p == nullptr)
        return nullptr;
    // Files are renumbered from 0 in their old order: 7, 9 and 12 become 0, 1 and 2.
    p->name = prefix_ + std::to_wstring(counter_++);
    if (k7700::file_name(p->name) != k7700::file_name(path)) {
        // Never onto another packet's file: a name in use keeps the file
        // where it is.
        k7700::FsError err;
        if (k7700::exists(p->name) || !k7700::move_file(&err, path, p->name)) {
            p->name = path;
            // Keeping file 7 while counter_ is 1 moves the counter to 8, so later names neither
            // meet this file nor sort before it.
            counter_ = std::max(counter_, n + 1);
        }
    }
    p->SetSize(static_cast<uint32_t>(complete));
    return p;
}

uint64_t CompleteRecordsLength(WinFile& file, uint64_t size)
{
    uint64_t pos = 0;
    // pos does not pass size, so the unsigned differences cannot wrap. In a file of 30 bytes, a
    // record of 4 + 10 bytes brings pos to 14; a next count of 20 exceeds the 12 bytes left after
    // its prefix, and 14 is returned.
    while (size - pos >= 4) {
        uint8_t prefix[4];
        if (!file.Seek(static_cast<int64_t>(pos), sys::FILE_BEGIN) || !file.Read(prefix, 4))
            break;
        const uint64_t length = uint64_t{prefix[0]} | uint64_t{prefix[1]} << 8 | uint64_t{prefix[2]} << 16 |
                                uint64_t{prefix[3]} << 24;
        if (length > size - pos - 4 || pos + 4 + length > 0xFFFFFFFFu)
            break;
        pos += 4 + length;
    }
    return pos;
}

uint64_t ParsePacketNumber(const std::wstring& name)
{
    const std::size_t dot = name.rfind(L'.');
    const std::string text =
        sys::wide_to_multibyte(0, dot == std::wstring::npos ? name : name.substr(dot + 1));
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size() || text[i] < '0' || text[i] > '9')
        return kNoNumber;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before the multiplication, so the value cannot wrap. A number too large for 64
        // bits counts as no number, and so does the largest 64-bit value, as it equals kNoNumber.
        if (value > (kNoNumber - digit) / 10)
            return kNoNumber;
        value = value * 10 + digit;
    }
    return value;
}

// ------------------------------------------------------------ queue

OnlineQueue::OnlineQueue(bool dataLogger, const std::wstring& dataDirectory,
                         const OnlineQueueSettings& settings)
    : dataLogger_(dataLogger), memoryThreshold_(settings.optimalPacket)
{
    // Without memory packets in data-logger mode, NewPacket falls through to the file pool. The
    // packet limit equals memoryThreshold_, on which the size test in NewPacket relies.
    memPool_ = std::make_unique<OnlineQueuePool>(true, dataLogger ? 0 : settings.memoryPackets,
                                                 L"mem.packet.", settings.optimalPacket);
    folder_ = k7700::join_path(dataDirectory, L"queue");

    k7700::DirEntries entries;
    k7700::list_dir(entries, folder_, L"*");
    std::vector<std::pair<uint64_t, std::wstring>> sorted;
    sorted.reserve(entries.size());
    for (const auto& e : entries)
        sorted.emplace_back(ParsePacketNumber(e.cFileName), e.cFileName);
    // Sorting by number restores the order of filling, where text order would put 10 before 9.
    // Names without a number have the largest key and come last.
    std::sort(sorted.begin(), sorted.end());

    // The pool has room for each listed file: 250 entries raise a setting of 200 to 250, so Adopt
    // does not run out of packets.
    filePool_ =
        std::make_unique<OnlineQueuePool>(false, std::max<std::size_t>(settings.filePackets, sorted.size()),
                                          k7700::join_path(folder_, L"file.packet."), settings.optimalPacket);
    for (const auto& [number, name] : sorted) {
        const std::wstring path = k7700::join_path(folder_, name);
        if (OnlineQueuePacket* p = filePool_->Adopt(path)) {
            fifo_.push_back(p);
            continue;
        }
        if (k7700::delete_any(path, nullptr) != k7700::kResultOk)
            throw std::runtime_error("OnlineQueue: could not delete " + sys::wide_to_utf8(path));
    }

    // The cap keeps the interval below 0xFFFFFFFF, which Win32 waits take as endless. It applies
    // from 4,294,968 seconds on.
    reportingIntervalMs_ = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{settings.reportingIntervalSec} * 1000, 0xFFFFFFFEu));
    // Started once the interval is set and after the code above that can throw, since destroying a
    // joinable std::thread ends the program.
    statistics_ = std::thread([this] { StatisticsLoop(); });
    std::lock_guard<sys::CriticalSection> lock(lock_);
    LogStatus();
}

OnlineQueue::~OnlineQueue()
{
    // The event ends the wait of the loop at once, not after the interval. Queued files stay on
    // disk, while memory packets end with the queue.
    stop_.Set();
    if (statistics_.joinable())
        statistics_.join();
}

OnlineQueuePacket* OnlineQueue::AcquireFilePacket()
{
    // Checked for each new file packet, so a folder that is missing or was removed is made when it
    // is needed.
    if (!k7700::is_dir(folder_) && k7700::create_dirs(folder_) != k7700::kResultOk) {
        const uint32_t code = sys::GetLastError();
        MainLog.LogFormat(0, L"OnlineQueue: could not create directory %s (%d %s)", folder_.c_str(),
                          static_cast<int>(code), FormatSystemMessage(code).c_str());
        return nullptr;
    }
    return filePool_->Acquire();
}

OnlineQueuePacket* OnlineQueue::NewPacket(std::size_t length)
{
    // Strictly below, to match the memory packet's Write: a block of exactly the threshold goes to
    // a file.
    if (length < memoryThreshold_) {
        if (OnlineQueuePacket* p = memPool_->Acquire())
            return p;
    }
    return AcquireFilePacket();
}

void OnlineQueue::Push(const std::vector<uint8_t>& block)
{
    if (block.empty())
        return;
    const uint32_t length = static_cast<uint32_t>(block.size());
    std::lock_guard<sys::CriticalSection> lock(lock_);
    // Blocks that are lost further down are counted too.
    bytesIn_ += block.size();
    if (actual_ == nullptr) {
        actual_ = NewPacket(block.size());
        if (actual_ == nullptr) {
            ReportLost(length);
            return;
        }
        LogStatus();
    }
    // A block is stored whole or reported lost. When the packet is full the loop goes round with a
    // new one, which takes the block if the limit is above 0.
    for (;;) {
        const int32_t written = actual_->Write(block);
        if (written > 0 && static_cast<std::size_t>(written) == block.size()) {
            // Resetting the threshold makes the first loss after a success log at once.
            lostBytes_ = 0;
            lostReportThreshold_ = 0;
            return;
        }
        // Also done after a write error, so that the blocks stored earlier are still delivered.
        // With actual_ null, the next Push starts afresh even if no new packet can be had.
        fifo_.push_back(actual_);
        actual_ = nullptr;
        if (written != 0) { // an error: the packet keeps what it held
            ReportLost(length);
            return;
        }
        actual_ = NewPacket(block.size());
        if (actual_ == nullptr) {
            ReportLost(length);
            return;
        }
        LogStatus();
    }
}

void OnlineQueue::ReportLost(uint32_t n)
{
    lostBytes_ += n;
    lost_ = true;
    // The first loss logs at once and sets the threshold to 1,000,000. Later losses gather until
    // they reach it, and it doubles with each message up to 512,000,000. The caller must hold
    // lock_.
    if (lostBytes_ < lostReportThreshold_)
        return;
    MainLog.LogFormat(0, L"OnlineQueue: memory lost %u bytes", lostBytes_);
    if (lostReportThreshold_ == 0)
        lostReportThreshold_ = 1000000;
    else if (lostReportThreshold_ < 500000000)
        lostReportThreshold_ *= 2;
    lostBytes_ = 0;
}

void OnlineQueue::Pop(std::vector<uint8_t>& out, bool& noActual, bool& lost, uint64_t* id)
{
    out.clear();
    if (id != nullptr)
        *id = 0;
    // frontLock_ keeps the front packet from being released while it is
    // read outside the queue lock.
    std::lock_guard<std::mutex> front(frontLock_);
    OnlineQueuePacket* packet;
    {
        std::lock_guard<sys::CriticalSection> lock(lock_);
        // A front packet not yet returned is kept with its id, so repeated calls give the same
        // bytes under the same id.
        if (front_ == nullptr) {
            if (!fifo_.empty()) {
                front_ = fifo_.front();
                fifo_.pop_front();
                frontId_ = ++lastId_;
                MainLog.LogFormat(1, L"OnlineQueue: pop front %s %u bytes", front_->name.c_str(),
                                  front_->Size());
            } else if (actual_ != nullptr && actual_->Size() != 0) {
                // Taken away from Push, so no block is added to a packet that is being read.
                front_ = actual_;
                actual_ = nullptr;
                frontId_ = ++lastId_;
                MainLog.LogFormat(1, L"OnlineQueue: pop actual %s %u bytes", front_->name.c_str(),
                                  front_->Size());
            }
        }
        noActual = actual_ == nullptr;
        // Reading the flag clears it, even when no packet is handed out.
        lost = lost_;
        lost_ = false;
        packet = front_;
    }
    if (packet == nullptr)
        return;
    // Push is not held up while a large packet is loaded, as lock_ is free here.
    if (!packet->Read(out))
        return;
    if (!out.empty()) {
        std::lock_guard<sys::CriticalSection> lock(lock_);
        // A packet handed out again is counted again.
        bytesOut_ += out.size();
        if (id != nullptr)
            *id = frontId_;
        return;
    }
    {
        std::lock_guard<sys::CriticalSection> lock(lock_);
        if (packet->Size() != 0)
            ReportLost(packet->Size());
        // An empty packet can come from a file whose first write failed. It is dropped, and this
        // call gives nothing even if fifo_ holds more.
        front_ = nullptr;
    }
    ReleasePacket(packet);
}

void OnlineQueue::ReturnFront(uint64_t id)
{
    std::lock_guard<std::mutex> front(frontLock_);
    std::lock_guard<sys::CriticalSection> lock(lock_);
    // Ids start at 1, so 0 matches nothing. Once 3 is returned and 4 is out, a repeated 3 has no
    // effect.
    if (front_ == nullptr || id == 0 || id != frontId_)
        return;
    MainLog.LogFormat(1, L"OnlineQueue: return %s", front_->name.c_str());
    ReleasePacket(front_);
    front_ = nullptr;
    LogStatus();
}

void OnlineQueue::ReleasePacket(OnlineQueuePacket* packet)
{
    // Cleared before it is listed as free, because it may then be taken and reopened at once.
    packet->Clear();
    (packet->IsMemory() ? memPool_ : filePool_)->Release(packet);
}

uint64_t OnlineQueue::TotalSize()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    uint64_t total = actual_ != nullptr ? actual_->Size() : 0;
    for (const OnlineQueuePacket* p : fifo_)
        total += p->Size();
    return total;
}

void OnlineQueue::LogStatus()
{
    const int totalMem = static_cast<int>(memPool_->Count());
    const int totalFile = static_cast<int>(filePool_->Count());
    const int total = totalMem + totalFile;
    const int used = static_cast<int>(fifo_.size()) + (actual_ != nullptr) + (front_ != nullptr);
    const int freeMem = static_cast<int>(memPool_->FreeCount());
    const int freeFile = static_cast<int>(filePool_->FreeCount());
    const int freeAll = freeMem + freeFile;
    // A packet is either free or held in fifo_, actual_ or front_: of 10 + 200 packets with 3 in
    // use, 207 must be free.
    const bool ok = total == used + freeAll;
    MainLog.LogFormat(ok ? 1 : 0,
                      L"OnlineQueue: totalMem = %d, totalFile = %d, total = %d, used = %d, freeMem = %d, "
                      L"freeFile = %d, free = %d, total2 = %d, %s",
                      totalMem, totalFile, total, used, freeMem, freeFile, freeAll, used + freeAll,
                      ok ? L"ok" : L"error");
}

void OnlineQueue::StatisticsLoop()
{
    for (;;) {
        uint64_t in, outBytes;
        {
            // Read and zeroed under one lock, so no byte is missed or reported twice. The first
            // report comes at the start, and stopping adds no last one.
            std::lock_guard<sys::CriticalSection> lock(lock_);
            in = bytesIn_;
            outBytes = bytesOut_;
            bytesIn_ = 0;
            bytesOut_ = 0;
        }
        MainLog.LogFormat(0, L"OnlineQueue: bytes in = %lld, bytes out = %lld", static_cast<long long>(in),
                          static_cast<long long>(outBytes));
        if (stop_.Wait(reportingIntervalMs_) == sys::WAIT_OBJECT_0)
            return;
    }
}
