#pragma once
// The producer of raw sample blocks for one hardware module. Every kind of
// input (measurement boards, the second instrument, demo tables, signal
// generators, maths signals, stored records, WAV files, the sound card) is a
// subclass; the device's measuring loop drives it: set-up, start of
// transfer, taking blocks, stop.
//
// The base owns what all sources share: the name used in every log line, the
// kept source settings, the record header that describes the produced data,
// a ring of equally sized byte blocks filled by a reading thread and emptied
// by the consumer, the real-time ("nonRT") indication with hysteresis, and
// an optional raw dump of everything read.
//
// Threads: the reading thread is the producer (ReadingLoop, ReadBlock,
// OnReadingStart, OnReadingStop, OnInputBufferFull) and owns the write index;
// the device's loop thread is the consumer (GetBlock) and owns the read
// index. lock_ guards the filled count. The flags shared by both sides are
// atomics. Control operations (StartTransfer, StopTransfer, Disconnect) come
// from the device's thread. A source is never paused from outside: it is
// stopped by clearing running, which the reading thread checks.
//
// A block handed out by GetBlock stays valid until the consumer asks for the
// next one: the ring never holds more than block count - 1 filled blocks and
// a handed-out block is not counted as filled, so on a full ring the place
// the producer fills next is the block last handed out, which it reaches as
// soon as the next hand-out frees a place. A consumer that needs a block
// past that copies it.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/recordheader.h"
#include "core/io/stream.h"
#include "model/celltype/recordersettings.h"
#include "platform/sys/cstring.h"
#include "platform/sys/sharedmem.h"
#include "platform/sys/sync.h"

class InstrumentStatus;
class ModulSettings;

// A failure of a source that carries the status error code to report; the
// measuring loop ends its pass with it.
class SignalSourceError : public std::runtime_error
{
  public:
    explicit SignalSourceError(int32_t code, const std::string& what = "signal source error")
        : std::runtime_error(what), code_(code)
    {
    }
    int32_t GetCode() const { return code_; }

  private:
    int32_t code_;
};

// What a source reports of the board beside the samples: the per-rate code,
// six 32-bit values the board reports, four channel state codes and the start
// time (100 ns since 1601, 0 until known). The board values are floats (the
// four channel factors, the rate divisor and one more); a source without a
// board reports 1.0 for each.
struct SourceBoardInfo {
    static constexpr uint32_t kOne = 0x3F800000u; // 1.0f
    static constexpr int kRateDivisor = 4;        // index of the rate divisor
    uint32_t rateCode = 0;
    uint32_t boardValues[6] = {kOne, kOne, kOne, kOne, kOne, kOne};
    int32_t channelStates[4] = {};
    uint64_t startTime = 0;
};

class SignalSource
{
  public:
    // Ring sizes of the live sources (board, second instrument).
    static constexpr uint32_t kLiveBlockLength = 0x7C00;
    static constexpr uint32_t kLiveTotalBytes = 100000000;
    // Time-outs of the waits of consumer and producer.
    static constexpr uint32_t kDataWaitMs = 1000;
    static constexpr uint32_t kSpaceWaitMs = 5000;
    // The most free blocks a producer that found the ring full waits for.
    static constexpr uint32_t kResumeBatch = 64;
    // The 16-byte header of every data block.
    static constexpr uint32_t kBlockHeaderSize = 16;
    // Sample groups of eight frames per data block.
    static constexpr uint32_t kBlockGroups = 1024;

    SignalSource();
    // Stops reading. A subclass stops reading in its own destructor too: the
    // reading thread calls its overrides, which are gone by the time this
    // destructor runs.
    virtual ~SignalSource();
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    // The interface, with the base behaviour where there is one.
    virtual void GetStartTime(uint64_t& time) { time = 0; }
    virtual bool IsHardware() { return false; }
    // The device makes a board watchdog for a board.
    virtual bool IsBoard() { return false; }
    virtual bool CanRecord() { return false; }
    // Not paced by a device clock.
    virtual bool IsUnpaced() { return true; }
    // The measuring loop then waits at least 4 s for the codec canceller.
    virtual bool NeedsCodecCanceller() { return false; }
    virtual bool HasLeadingBlockHeader() { return false; }
    virtual void GetKindText(CString& text) { text = L"LIVE"; }
    virtual void GetDisplayName(CString& text) { GetKindText(text); }
    virtual void GetName(CString& text) { GetKindText(text); }
    // Start and end times with their time-zone bias (minutes); the base gives
    // the current local time for both.
    virtual void GetTimes(uint64_t& start, int32_t& startBias, uint64_t& end, int32_t& endBias);
    virtual bool HasIcp(int32_t /*channel*/) { return false; }
    virtual bool IsAcChannelAvailable(int32_t /*channel*/) { return true; }
    virtual bool IsDcChannelAvailable(int32_t /*channel*/) { return true; }
    virtual bool IsTachoChannelAvailable(int32_t /*channel*/) { return true; }
    virtual bool CanDeliverSampleRate(int32_t /*rate*/) { return true; }
    // 32768, 65536 and 196608.
    virtual bool IsSampleRateSupported(int32_t rate);
    virtual int32_t GetDefaultSampleRate() { return 32768; }
    // Clears the ICP-settling flag; false for a null record.
    virtual bool SetModul(ModulSettings* modul);
    virtual bool Connect() = 0;
    virtual bool IsSimulated() { return false; }
    virtual void Disconnect() = 0;
    virtual bool SetChannels(const k7700::SignalSourceSettings& settings) = 0;
    virtual bool ApplySettings() = 0;
    // The measuring loop passes the count of init blocks (first transfer) or
    // 0; what it means is the source's own.
    virtual bool StartTransfer(int32_t argument) = 0;
    // Called by the measuring loop at the start of a fixed wait of wall time
    // before StartTransfer (the codec canceller's or the ICP supply's
    // settling), with the wait's end on the program clock: what a source
    // does here it need not do once the transfer runs. It returns by that
    // end or once `run` clears. The base has nothing to prepare.
    virtual void PrepareTransfer(uint64_t /*untilMs*/, const std::atomic<bool>& /*run*/) {}
    virtual void StopTransfer() = 0;
    // The consumer's side of the ring (TakeBlock); a source that needs a step
    // of its own after it overrides this and calls TakeBlock.
    virtual bool GetBlock(const uint8_t*& block, uint32_t& length) { return TakeBlock(block, length); }
    virtual uint32_t GetBufferedBytes() { return 0; }
    // A source that plays stored data: the text that names its file and the
    // block last handed out, whose header failed its check (true). Its data
    // would fail at the same place at every start, so the measuring loop
    // does not start it again. False for a live source.
    virtual bool DescribeDamagedBlock(std::wstring& /*text*/) { return false; }
    // A source that plays stored data whose reading failed (a read error,
    // not the end of the data): the text that names its file, the block it
    // could not read and the system's cause (true). The data are not at
    // their end, and the loop does not start the source again.
    virtual bool DescribeReadFailure(std::wstring& /*text*/) { return false; }
    // A source that plays stored data whose data ended short of where the
    // stored data say they end (cut since they were opened, or inside a
    // block): the text that names its file and where the data ended (true).
    // The data are damaged at their end, and the loop does not start the
    // source again.
    virtual bool DescribeShortData(std::wstring& /*text*/) { return false; }

    // Binds the module's status object (may be null).
    void SetListener(InstrumentStatus* listener) { listener_ = listener; }
    InstrumentStatus* GetListener() const { return listener_; }
    // Sizes the ring: total / block length + 3 blocks; an rtmax of 0 becomes
    // (block count + 1) × block length, which the buffered bytes never pass.
    void AllocBlocks(uint32_t blockLength, uint32_t totalBytes, uint32_t rtmin, uint32_t rtmax);
    bool StartReading();
    void StopReading();
    // The settings' sample rate and every enabled channel are available.
    bool CheckChannels(const k7700::SignalSourceSettings& settings);
    // The consumer's side of the ring: false when stopped, when taking is
    // stopped, or when the reading thread has ended and every filled block
    // was handed out.
    bool TakeBlock(const uint8_t*& block, uint32_t& length);
    // From any thread, for a consumer that is stopping: a TakeBlock waiting
    // for data returns false at once, and so does every TakeBlock until
    // AllowTaking. Reading goes on.
    void StopTaking();
    void AllowTaking() { takingStopped_ = false; }
    bool IsTakingStopped() const { return takingStopped_; }

    // Whether every start of reading dumps what it reads into a new
    // time-stamped file beside the main log (the setting "log data" of
    // section "LOG"); process-wide, set by the application.
    static void SetLogData(bool on);
    static bool GetLogData();

    const std::wstring& Name() const { return name_; }
    const k7700::RecordHeader& GetRecordHeader() const { return header_; }
    const SourceBoardInfo& GetBoardInfo() const { return boardInfo_; }
    const k7700::SignalSourceSettings& GetSourceSettings() const { return settings_; }
    ModulSettings* GetModul() const { return modul_; }
    // The length of one data block: its header and 1024 groups of the
    // header's channels; and its samples per channel.
    uint32_t DataBlockLength() const;
    uint32_t DataBlockSamples() const;

    bool IsIcpSettling() const { return icpSettling_; }
    bool IsRepeat() const { return repeat_; }
    void SetRepeat(bool on) { repeat_ = on; }
    bool IsNonRt() const { return nonRt_; }
    bool IsRunning() const { return running_; }
    bool IsThreadAlive() const { return threadAlive_; }
    uint32_t BlockCount() const { return blockCount_; }
    uint32_t BlockLength() const { return blockLength_; }

  protected:
    // Copies the module's four AC sensor records, its four DC sensor-type
    // records and its tacho record into the record header; a record the
    // module does not hand out leaves the header's own.
    void CopyModulRecords();

    // The shared reading loop; a source with a loop of its own overrides it.
    virtual void ReadingLoop();
    // Fills one block; false ends the loop.
    virtual bool ReadBlock(uint8_t* buffer, uint32_t length) = 0;
    // On the reading thread before the loop; false skips the loop.
    virtual bool OnReadingStart() = 0;
    // On the reading thread after the loop.
    virtual void OnReadingStop() = 0;
    // The ring is full: true waits for space, false ends reading.
    virtual bool OnInputBufferFull() = 0;

    // Writes into every page of the ring once, so that the system has given
    // the ring its memory before the reading thread fills it; stops at
    // `untilMs` (program clock) or once `run` clears. True when the whole
    // ring was touched. The bytes stay undefined.
    bool TouchBlocks(uint64_t untilMs, const std::atomic<bool>& run);
    // The buffered bytes after the last hand-out.
    uint32_t RingBufferedBytes() const { return bufferedBytes_; }
    void SetEndOfData() { endOfData_ = true; }
    void SetReadError() { readError_ = true; }
    bool IsStopRequested() const { return stopRequested_; }
    void ClearRunning() { running_ = false; }
    // Bytes of the stream that reach no block (a header a source
    // synchronised on) into the raw dump, when it is on; reading thread.
    void WriteRawDump(const uint8_t* bytes, uint32_t count)
    {
        if (rawDumpOn_)
            rawDump_.Write(bytes, count);
    }
    // What a finite source's StopTransfer does: the running flag cleared and
    // the stop requested, without waiting for the reading thread, so that
    // the reading loop and GetBlock end at once.
    void RequestStop()
    {
        running_ = false;
        stopRequested_ = true;
        dataEvent_.Set();
        spaceEvent_.Set();
    }

    std::atomic<bool> repeat_{false};
    std::atomic<bool> icpSettling_{false};
    ModulSettings* modul_ = nullptr;
    InstrumentStatus* listener_ = nullptr;
    std::wstring name_;
    k7700::RecordHeader header_;
    SourceBoardInfo boardInfo_;
    k7700::SignalSourceSettings settings_;

  private:
    void ThreadBody();
    void OpenRawDump();
    void ReportNonRt(bool on);

    std::atomic<bool> running_{false};
    std::atomic<bool> threadAlive_{false};
    std::atomic<bool> stopRequested_{true};
    std::atomic<bool> endOfData_{false};
    std::atomic<bool> readError_{false};
    std::atomic<bool> takingStopped_{false};
    uint32_t rtmin_ = 0;
    uint32_t rtmax_ = 0;
    std::atomic<bool> nonRt_{false};
    uint32_t blockCount_ = 0;
    uint32_t fullMark_ = 0;
    uint32_t resumeMark_ = 0; // a producer waiting on a full ring goes on at this filled count
    uint32_t blockLength_ = 0;
    // The ring's blocks, one after the other (`blockCount_` of
    // `blockLength_` bytes); a block's bytes are undefined until it is
    // filled.
    struct RingFree {
        RingFree() noexcept {}
        explicit RingFree(size_t n) noexcept : bytes(n) {}
        size_t bytes = 0;
        void operator()(uint8_t* p) const noexcept { sys::FreeLargeBuffer(p, bytes); }
    };
    std::unique_ptr<uint8_t, RingFree> ring_;
    uint8_t* Block(uint32_t index) const { return ring_.get() + static_cast<size_t>(index) * blockLength_; }
    uint32_t writeIndex_ = 0;  // the producer's
    uint32_t readIndex_ = 0;   // the consumer's
    uint32_t filledCount_ = 0; // guarded by lock_
    std::atomic<uint32_t> bufferedBytes_{0};
    sys::Event dataEvent_{false};
    sys::Event spaceEvent_{false};
    sys::CriticalSection lock_;
    bool rawDumpOn_ = false; // the reading thread's
    k7700::StreamFile rawDump_;
    // joinLock_ guards thread_ against two threads stopping the reading at
    // once (the engine's stop and a page's close): only one joins it.
    std::mutex joinLock_;
    std::thread thread_;
    // The reading thread's id, set by that thread itself: it never waits
    // for its own end.
    std::atomic<std::thread::id> readerId_{};
};
