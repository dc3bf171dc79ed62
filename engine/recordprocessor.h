#pragma once
// Writes a record while the recorder measures. The owner hands it every
// block of the hardware module's input: while it waits for the trigger it
// keeps a pretrigger stretch of blocks in two rings; once triggered it
// writes one raw block to the record's "data" file and one preview point to
// its "preview" file per input block, and at the end the record's tail.
// Besides, one copier per recorded channel puts the newest values into the
// recorder's buffer, so that the recorder page can show them while the
// record grows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/recordheader.h"
#include "core/base/recordsource.h"
#include "dsp/hysteresis.h"
#include "dsp/triggerconnector.h"

namespace k7700
{
class DataBufferRecord;
class ProjectRecorder;
struct RecorderAcLive;
struct RecorderDcLive;
struct RecorderLive;
} // namespace k7700

// What the recording side reads of a hardware module's input: the record
// header of its source, the current block at the recording's rate, the
// channel flags, the marks and the raw encoding of a sample.
class RecordInput
{
  public:
    virtual ~RecordInput() = default;

    // The record header of the module's source.
    virtual const k7700::RecordHeader& GetRecordHeader() const = 0;
    virtual int32_t GetSampleRate() const = 0;
    // Samples of one module block at the module's own rate.
    virtual int32_t GetSamplesPerBlock() const = 0;
    // Frames (eight sample instants each) of one block at `rate`.
    virtual uint32_t GetFramesPerBlock(int32_t rate) = 0;
    // One mark byte per sample instant of a block at `rate`, lined up with
    // the samples the recording reads.
    virtual const TriggerConnector1& GetMarksConnector(int32_t rate) = 0;

    // The current block: the samples of AC channel `channel` (frames × 8 at
    // the recording's rate) and their ICP-error and overload flags, the DC
    // values with their overload flags and the speed.
    virtual const double* GetAcSamples(int32_t channel) const = 0;
    virtual bool GetIcpError(int32_t channel) const = 0;
    virtual bool GetOverload(int32_t channel) const = 0;
    virtual double GetDcValue(int32_t channel) const = 0;
    virtual bool GetDcOverload(int32_t channel) const = 0;
    virtual double GetSpeed() const = 0;
    // The data time of the current block: 100-ns units, local time.
    virtual uint64_t GetBlockTime() const = 0;
    // The module's per-sample marks of the block (GetSamplesPerBlock bytes).
    virtual const uint8_t* GetInputMarks() const = 0;
    // The 16-byte header of the module's current block.
    virtual const uint8_t* GetBlockHeader() const = 0;
    // `count` samples of a channel as the board's 24-bit counts (in the
    // low three bytes, least significant first); false, and all 0, when the
    // channel's samples cannot be encoded.
    virtual bool EncodeSamples(int32_t channel, const double* values, uint32_t count,
                               int32_t* counts) const = 0;
};

// The frames of a raw block: per sample instant the three bytes of each of
// `channels` channels' counts (least significant first), per eight instants
// the status byte, whose bit i is set where instant i's mark is not 0 (no
// bit for an instant at or past `markCount`, none without marks). Writes
// frames × (24·channels + 1) bytes at `out`; `room` is the bytes from `out`
// to the buffer's end, of which up to three past the frames may be
// overwritten (the block header written after them replaces them).
void pack_record_frames(const int32_t* const counts[], int32_t channels, uint32_t frames,
                        const uint8_t* marks, int32_t markCount, uint8_t* out, size_t room);

// Copies `count` values from `from` to `to` and gives their lowest and
// highest as std::minmax_element finds them (the first lowest, the last
// highest, so the same zero of two signs and the same answer with NaNs).
// Nothing but the copy for no values.
void copy_min_max(const double* from, size_t count, double* to, double& lowest, double& highest);

class RecordProcessor
{
  public:
    class Copier
    {
      public:
        virtual ~Copier() = default;
        virtual void Copy() = 0;
    };
    class CopierAc;
    class CopierDc;
    class CopierTacho;

    RecordProcessor();
    ~RecordProcessor();
    RecordProcessor(const RecordProcessor&) = delete;
    RecordProcessor& operator=(const RecordProcessor&) = delete;

    // The record being written; not owned.
    void SetRecorder(k7700::ProjectRecorder* recorder) { recorder_ = recorder; }
    k7700::ProjectRecorder* GetRecorder() const { return recorder_; }

    // Prepares a recording: the channels `channels` records, at its rate
    // when that is below the module's, with the length, trigger and
    // pretrigger of `settings`. False when the pretrigger rings could not
    // be made as asked (the recording then starts without them).
    bool Init(k7700::DataBufferRecord* buffer, RecordInput* input,
              const k7700::SignalSourceSettings& channels, const k7700::RecordSettings& settings);
    // One input block with its time stamp (100 ns) and the time-zone bias
    // the record is created with.
    void ProcessBlock(uint64_t time, int32_t bias);
    // Writes the record's tail through the recorder; a failure is a write
    // error (HasWriteError and the buffer's live state).
    void WriteTail();
    // Frees both rings and forgets the recorder and the buffer.
    void FreeBuffers();

    bool IsFinished() const { return finished_; }
    bool IsTriggered() const { return triggered_; }
    bool HasWriteError() const { return writeError_; }
    const k7700::RecordHeader& Header() const { return header_; }
    // Bytes of one raw block and 100-ns ticks of it.
    uint32_t BlockSize() const { return static_cast<uint32_t>(block_.size()); }
    uint64_t BlockDuration() const { return blockDuration_; }
    uint64_t RecordedTime() const { return recordedTime_; }

  private:
    struct Ring {
        std::vector<uint8_t> bytes;
        size_t position = 0;
        bool wrapped = false;
        bool Exists() const { return !bytes.empty(); }
        void Append(const uint8_t* data, size_t count);
        // The content oldest first, handed over in at most two pieces.
        template <class Write> bool Drain(Write&& write) const;
    };

    bool TestTrigger();
    void Trigger(uint64_t time, int32_t bias);
    // A write failed: the flag, and in the buffer the flag with the cause
    // (the thread's last error, read at once) of the first failure.
    void NoteWriteError();
    void BuildBlock();
    void BuildPreview();
    void SetUpPreview();

    bool finished_ = false;
    bool triggered_ = false;
    bool writeError_ = false;
    bool initialised_ = false;
    bool restartPending_ = false;
    k7700::ProjectRecorder* recorder_ = nullptr;
    k7700::DataBufferRecord* buffer_ = nullptr;
    RecordInput* input_ = nullptr;
    const TriggerConnector1* marksConnector_ = nullptr;
    k7700::RecordHeader header_;
    k7700::RecordSettings settings_;
    uint32_t frames_ = 0;
    // The buffer values a preview point is made of, and the point.
    std::vector<const double*> previewSources_;
    std::vector<float> preview_;
    SignalAnalysis::Hysteresis trigger_;
    Ring dataRing_;
    Ring previewRing_;
    uint32_t blockHeaderSize_ = 16;
    uint64_t blockDuration_ = 0;
    uint64_t recordedTime_ = 0;
    uint64_t pretriggerTime_ = 0;
    uint64_t lengthLimit_ = 0; // 0: no limit
    // The thread CPU time (100-ns ticks) the recording took so far:
    // building and writing the blocks, their preview points and the tail.
    uint64_t cpuTime_ = 0;
    std::vector<std::unique_ptr<Copier>> copiers_;
    // The counts of each recorded channel's samples of the block being built.
    std::array<std::vector<int32_t>, k7700::RecordHeader::kChannels> counts_;
    std::vector<uint8_t> block_;
    uint8_t sequence_ = 0;
};
