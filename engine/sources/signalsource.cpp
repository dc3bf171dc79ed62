#include "engine/sources/signalsource.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include "core/base/filetimes.h"
#include "core/base/sensorcalib.h"
#include "core/log/logger.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"

namespace
{

std::atomic<bool> log_data{false};

} // namespace

void SignalSource::SetLogData(bool on)
{
    log_data = on;
}

bool SignalSource::GetLogData()
{
    return log_data;
}

SignalSource::SignalSource() = default;

SignalSource::~SignalSource()
{
    StopReading();
    rawDump_.Close();
}

void SignalSource::GetTimes(uint64_t& start, int32_t& startBias, uint64_t& end, int32_t& endBias)
{
    sys::FILETIME now{};
    int32_t bias = 0;
    k7700::now_local_bias(now, bias);
    start = end = sys::filetime_to_u64(now);
    startBias = endBias = bias;
}

bool SignalSource::IsSampleRateSupported(int32_t rate)
{
    return rate == 32768 || rate == 65536 || rate == 196608;
}

bool SignalSource::SetModul(ModulSettings* modul)
{
    icpSettling_ = false;
    if (modul == nullptr)
        return false;
    modul_ = modul;
    return true;
}

uint32_t SignalSource::DataBlockLength() const
{
    return kBlockHeaderSize + header_.BytesPerGroup() * kBlockGroups;
}

uint32_t SignalSource::DataBlockSamples() const
{
    return kBlockGroups * 8u;
}

void SignalSource::CopyModulRecords()
{
    if (modul_ == nullptr)
        return;
    for (int c = 0; c < k7700::RecordHeader::kChannels; ++c) {
        if (const k7700::Sensor* sensor = modul_->GetSensor(static_cast<uint32_t>(c)))
            header_.sensors[c] = *sensor;
        if (const k7700::SensorType* type = modul_->GetSensorType(static_cast<uint32_t>(c)))
            header_.sensorTypes[c] = *type;
    }
    if (const k7700::SensorTacho* tacho = modul_->GetTachoRecord(0))
        header_.calib = k7700::SensorCalib::FromTacho(*tacho);
}

bool SignalSource::CheckChannels(const k7700::SignalSourceSettings& settings)
{
    if (!CanDeliverSampleRate(settings.sampleRate))
        return false;
    for (int32_t c = 0; c < 4; ++c) {
        if (settings.acOn[c] && !IsAcChannelAvailable(c))
            return false;
        if (settings.dcOn[c] && !IsDcChannelAvailable(c))
            return false;
    }
    return !settings.tachoOn || IsTachoChannelAvailable(0);
}

void SignalSource::AllocBlocks(uint32_t blockLength, uint32_t totalBytes, uint32_t rtmin, uint32_t rtmax)
{
    // A block length of 0 would divide by zero and give blocks that hold
    // nothing; it is taken as one byte.
    if (blockLength == 0)
        blockLength = 1;
    // The blocks are never rebuilt under a running producer.
    StopReading();
    const uint32_t count = totalBytes / blockLength + 3;
    rtmin_ = rtmin;
    rtmax_ = rtmax != 0 ? rtmax
                        : static_cast<uint32_t>(std::min<uint64_t>(
                              (static_cast<uint64_t>(count) + 1) * blockLength, UINT32_MAX));
    if (blockLength != blockLength_ || count != blockCount_) {
        ring_.reset();
        // Not written here: every block is filled before it is handed out
        // (a block a read left part-filled ends the reading instead), so a
        // start neither waits for the whole ring (about 100 MB on a live
        // source) nor has the system zero it again when the memory of an
        // earlier ring is reused; large pages where the system has them.
        const size_t bytes = size_t(count) * blockLength;
        ring_ = std::unique_ptr<uint8_t, RingFree>(sys::AllocLargeBuffer(bytes), RingFree(bytes));
        if (!ring_) {
            blockLength_ = blockCount_ = 0;
            throw std::bad_alloc();
        }
        blockLength_ = blockLength;
        blockCount_ = count;
    }
    nonRt_ = false;
    writeIndex_ = 0;
    readIndex_ = 0;
    {
        std::lock_guard lock(lock_);
        filledCount_ = 0;
    }
    bufferedBytes_ = 0;
    fullMark_ = blockCount_ - 1;
    // A producer that found the ring full goes on once an eighth of it (at
    // most kResumeBatch blocks, at least one) is free again: on a waiting
    // source that outruns its consumer, each wait and wake-up then moves a
    // batch of blocks instead of one, and the two threads do not take turns
    // at every block.
    resumeMark_ = fullMark_ - std::clamp<uint32_t>(fullMark_ / 8, 1, kResumeBatch);
    MainLog.LogFormat(-1, L"%s: alloc (blocklen = %d, blockcnt = %d, rtmin = %d, rtmax = %d)", name_.c_str(),
                      blockLength_, blockCount_, rtmin_, rtmax_);
}

bool SignalSource::TouchBlocks(uint64_t untilMs, const std::atomic<bool>& run)
{
    // One byte a small page; the clock and the flag are read every 2 MB.
    constexpr size_t kPage = 4096;
    constexpr size_t kStretch = size_t(2) << 20;
    uint8_t* const ring = ring_.get();
    const size_t bytes = size_t(blockCount_) * blockLength_;
    for (size_t at = 0; at < bytes; at += kStretch) {
        if (!run || sys::GetTickCount64() >= untilMs)
            return false;
        const size_t end = std::min(bytes, at + kStretch);
        for (size_t p = at; p < end; p += kPage)
            ring[p] = 0;
    }
    return true;
}

bool SignalSource::StartReading()
{
    StopReading();
    // The stop signalled both events; a new thread starts without those.
    dataEvent_.Reset();
    spaceEvent_.Reset();
    MainLog.LogFormat(-1, L"%s: start reading...", name_.c_str());
    stopRequested_ = false;
    threadAlive_ = true;
    running_ = true;
    endOfData_ = false;
    readError_ = false;
    try {
        std::lock_guard guard(joinLock_);
        thread_ = std::thread([this] {
            readerId_ = std::this_thread::get_id();
            ThreadBody();
        });
        return true;
    } catch (const std::system_error&) {
        MainLog.LogFormat(0, L"%s: start reading ERROR (begin thread", name_.c_str());
        threadAlive_ = false;
        running_ = false;
        if (listener_ != nullptr)
            listener_->SetError(InstrumentStatus::ERROR_THREAD, false, std::wstring());
        return false;
    }
}

void SignalSource::StopReading()
{
    if (threadAlive_) {
        MainLog.LogFormat(-1, L"%s: stop reading...", name_.c_str());
        stopRequested_ = true;
        running_ = false;
        spaceEvent_.Set();
    }
    stopRequested_ = true;
    running_ = false;
    dataEvent_.Set();
    spaceEvent_.Set();
    // The thread sees running cleared at its next block or wait; a call from
    // the reading thread itself cannot wait for its own end.
    // The end is logged after the join lock is given back: the log takes
    // its own lock, which is never taken inside this one.
    bool joinedAlive = false;
    if (readerId_.load() != std::this_thread::get_id()) {
        std::lock_guard guard(joinLock_);
        if (thread_.joinable()) {
            joinedAlive = threadAlive_;
            thread_.join();
            readerId_ = std::thread::id{}; // a later thread may get the same id
        }
    }
    if (joinedAlive)
        MainLog.LogFormat(-1, L"%s: stop reading OK", name_.c_str());
    dataEvent_.Set();
    spaceEvent_.Set();
}

void SignalSource::OpenRawDump()
{
    rawDump_.Close();
    rawDumpOn_ = false;
    if (!log_data)
        return;
    const std::filesystem::path logPath(MainLog.CurrentPath());
    if (logPath.empty())
        return;
    sys::FILETIME now{};
    k7700::now_local(now);
    k7700::DateTime dt;
    k7700::to_datetime(now, dt);
    const std::wstring stamp = sys::wformat(L"%04d_%02d_%02d_%02d_%02d_%02d", dt.year, dt.month, dt.day,
                                            dt.hour, dt.minute, dt.second);
    const std::wstring path = (logPath.parent_path() / (L"Data_" + stamp + L".bin")).wstring();
    rawDumpOn_ = rawDump_.OpenTruncate(path);
}

void SignalSource::ThreadBody()
{
    OpenRawDump();
    if (OnReadingStart()) {
        ReadingLoop();
        OnReadingStop();
    }
    rawDump_.Close();
    rawDumpOn_ = false;
    running_ = false;
    threadAlive_ = false;
    // A consumer waiting for data sees the end at once.
    dataEvent_.Set();
}

void SignalSource::ReadingLoop()
{
    while (running_) {
        uint8_t* block = Block(writeIndex_);
        if (!ReadBlock(block, blockLength_)) {
            running_ = false;
            return;
        }
        if (rawDumpOn_)
            rawDump_.Write(block, blockLength_);
        bool full;
        {
            std::lock_guard lock(lock_);
            ++filledCount_;
            full = filledCount_ >= fullMark_;
        }
        dataEvent_.Set();
        writeIndex_ = writeIndex_ + 1 < blockCount_ ? writeIndex_ + 1 : 0;
        while (full) {
            if (!running_)
                return;
            if (!OnInputBufferFull()) {
                running_ = false;
                return;
            }
            spaceEvent_.Wait(kSpaceWaitMs);
            std::lock_guard lock(lock_);
            full = filledCount_ > resumeMark_;
        }
    }
}

void SignalSource::ReportNonRt(bool on)
{
    nonRt_ = on;
    if (listener_ != nullptr)
        listener_->SetRealTime(on);
}

void SignalSource::StopTaking()
{
    takingStopped_ = true;
    dataEvent_.Set();
}

bool SignalSource::TakeBlock(const uint8_t*& block, uint32_t& length)
{
    if (stopRequested_ || takingStopped_)
        return false;
    uint32_t filled;
    {
        std::lock_guard lock(lock_);
        filled = filledCount_;
    }
    if (filled == 0) {
        ReportNonRt(false);
        while (filled == 0) {
            if (!threadAlive_) {
                // The thread may have filled one last block before it ended.
                std::lock_guard lock(lock_);
                if (filledCount_ != 0) {
                    filled = filledCount_;
                    break;
                }
                if (listener_ != nullptr && !readError_ && endOfData_)
                    listener_->SetSourceFinished(true);
                return false;
            }
            dataEvent_.Wait(kDataWaitMs);
            if (stopRequested_ || takingStopped_)
                return false;
            std::lock_guard lock(lock_);
            filled = filledCount_;
        }
    }
    uint32_t remaining;
    {
        std::lock_guard lock(lock_);
        remaining = --filledCount_;
    }
    // A producer waiting for space waits for a batch of free blocks.
    if (remaining <= resumeMark_)
        spaceEvent_.Set();
    const uint64_t buffered = static_cast<uint64_t>(blockLength_) * remaining;
    bufferedBytes_ = static_cast<uint32_t>(std::min<uint64_t>(buffered, UINT32_MAX));
    if (nonRt_) {
        if (buffered < rtmin_)
            ReportNonRt(false);
    } else if (buffered > rtmax_) {
        ReportNonRt(true);
    }
    block = Block(readIndex_);
    length = blockLength_;
    readIndex_ = readIndex_ + 1 < blockCount_ ? readIndex_ + 1 : 0;
    return true;
}
