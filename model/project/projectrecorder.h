#pragma once
// The recorder project: one record folder (record directory + record name)
// at a time. The folder holds "header" (u32 5, then the record description),
// "data" (the raw blocks), "preview" (one point of floats per block),
// "tail" (the end-of-record flags) and optionally "notices.txt". Sizes,
// counts and times come from the file sizes and the header, in 64-bit
// arithmetic, without reading the data.

#include <cstdint>
#include <string>

#include "core/base/recordinfo.h"
#include "core/fs/stagedfile.h"
#include "core/io/stream.h"
#include "model/project/project.h"

namespace k7700
{

constexpr uint32_t kRecordHeaderVersion = 5;
constexpr int32_t kRecordIsFile = 4;         // the record path names a plain file
constexpr int32_t kRecordNotOpen = 13;       // no record is open
constexpr int32_t kRecordExists = 9;         // the record folder exists already
constexpr int32_t kRecordEmptyName = 18;     // record directory or name empty
constexpr int32_t kRecordPastLastBlock = 13; // a tacho byte beyond the last whole block
constexpr int32_t kRecordBadLayout = 19;     // the data or preview does not end where its layout says
constexpr int32_t kRecordBadSpeed = 87;      // a pulse frequency that gives no whole sample step
// A header that parses but holds a value that is not a finite number (the
// stream's code for data that cannot be read).
constexpr int32_t kRecordHeaderDamaged = STREAM_READ_FAILURE;

class ProjectRecorder : public Project
{
  public:
    ProjectRecorder();
    ProjectRecorder(const ProjectRecorder&) = delete;
    ProjectRecorder& operator=(const ProjectRecorder&) = delete;
    ~ProjectRecorder() override;

    // Closes the current record, reads "header" (its code on failure, the
    // object then stays closed) and the "tail" when it can be read.
    virtual int32_t Open(const std::wstring& dir, const std::wstring& name);
    // Creates the folder when missing and (re)writes "header" only.
    virtual int32_t Create();
    virtual void Close();
    bool IsOpen() const { return flags_[2] != 0; }

    // ---- folder-level operations (dir: the record directory)
    // A new record folder with its header: kRecordExists when the folder
    // exists, kRecordEmptyName or kResultInvalidName for a name no folder can
    // have, else 0 or the code of what failed, whose cause (a full disc) is
    // then the thread's last error.
    static int32_t CreateRecordDir(const std::wstring& dir, const std::wstring& name);
    // Whether dir/name is a folder (not a link to one) without "header": a
    // record whose making was cut before its description reached the disc,
    // or a folder that is no record at all.
    static bool IsHalfMade(const std::wstring& dir, const std::wstring& name);
    // Whether `folder` is a folder (not a link) holding nothing but files a
    // recording makes ("header", "data", "preview", "tail", "notices.txt"
    // and their previous, damaged and unfinished versions): no sub-folder,
    // no link, no other name. `alsoAllowed`, when given, is one more name
    // that may be there.
    static bool HoldsOnlyRecordFiles(const std::wstring& folder, const wchar_t* alsoAllowed = nullptr);
    // Settles the record folders of `dir` without "header", each with a log
    // line: one whose previous header is whole gets it back, one without
    // data is removed, one with data is left for the user (it is not
    // listed). Every other entry of `dir` (a link, a folder holding what a
    // recording does not make, a file) is left as it is and named in the
    // log. Returns how many were removed.
    static int SettleRecordDirs(const std::wstring& dir);
    // The same for the one entry dir/name (nothing when it is a record with
    // a header); true when it was removed.
    static bool SettleRecordDir(const std::wstring& dir, const std::wstring& name);
    // A new record `target` described like `source`; nothing but "header".
    static int32_t CreateRecordLike(const std::wstring& dir, const std::wstring& source,
                                    const std::wstring& target);
    static int32_t DeleteRecord(const std::wstring& dir, const std::wstring& name);
    // Everything in the record folder except "header": 0 or 24.
    static int32_t ClearRecordData(const std::wstring& dir, const std::wstring& name);
    static int32_t ReadHeaderFile(const std::wstring& dir, const std::wstring& name, RecordInfo& info);
    static int32_t WriteHeaderFile(const std::wstring& dir, const std::wstring& name, RecordInfo& info);
    static bool HasData(const std::wstring& dir, const std::wstring& name);
    static bool HasNotices(const std::wstring& dir, const std::wstring& name);
    static std::wstring GetNoticesPath(const std::wstring& dir, const std::wstring& name);
    static std::wstring GetNoticesPath(const std::wstring& recordFolder);

    // ---- writing: BeginWrite, WriteData / WritePreview per block, EndWrite
    int32_t BeginWrite(const RecordHeader& header, const FILETIME& start, int32_t bias);
    int32_t BeginWrite(const RecordHeader& header);
    bool WriteData(const void* bytes, uint32_t count);
    bool WritePreview(const float* values, uint32_t count);
    // Closes the data and preview and replaces "tail": 0, or the code of the
    // failed tail save (the previous tail is then left as it was).
    int32_t EndWrite(const RecordTail& tail);

    // ---- reading (after Open)
    int32_t OpenData();
    int32_t OpenPreview();
    void CloseData() { data_.Close(); }
    void ClosePreview() { preview_.Close(); }
    int32_t ReadData(void* buffer, uint32_t count);
    bool ReadPreview(float* values, uint32_t count);
    bool SeekBlock(uint64_t index);
    bool SeekPreview(uint64_t index);
    // Whether the block at the data stream's position carries its header in
    // front of its groups; false when no whole block can be read there.
    bool HasLeadingBlockHeader();
    uint64_t GetCurrentBlock();
    FILETIME GetCurrentTime();

    // ---- changing the recorded speed
    // Replaces every tacho bit of "data" by a regular pulse train of
    // `frequency` Hz (one pulse every round(sample rate / frequency)
    // samples, the first on sample 0); `actual` gets the frequency that
    // step gives. 0 when the walk ended with the last whole block; 19 when
    // the file does not end where its blocks do, 13 past the block count,
    // 87 for a frequency outside (0, 2 x sample rate] or a block size of 0,
    // else the stream's code. The data stream stays open read-write.
    int32_t WriteTachoPulses(double frequency, double& actual);
    // Writes `value` as the speed (first float) of every preview point when
    // the record has a tacho channel (0 without writing otherwise): 0 when
    // the points end exactly with the file, 19 when not, else the stream's
    // code. The preview stream stays open read-write.
    int32_t SetPreviewSpeed(float value);
    // WriteTachoPulses, then, when it succeeded, SetPreviewSpeed with the
    // actual frequency: the first code that is not 0.
    int32_t ChangeSpeed(double frequency, double& actual);

    // ---- description and sizes
    bool SetInfo(const RecordInfo* info);
    bool SetHeader(const RecordHeader* header);
    bool SetSignalSourceSettings(const SignalSourceSettings* settings);
    bool SetRecordSettings(const RecordSettings* settings);
    const RecordInfo& GetInfo() const { return info_; }
    const RecordTail& GetTail() const { return tail_; }
    FILETIME GetStartTime() const { return info_.header.startTime; }
    bool GetDataPath(std::wstring& path) const;
    bool GetPreviewPath(std::wstring& path) const;
    uint64_t GetDataFileSize() const;
    uint64_t GetPreviewFileSize() const;
    bool HasData() const { return GetDataFileSize() > 0; }
    uint64_t GetBlockCount() const;
    uint64_t GetPreviewCount() const;
    uint64_t GetBlockDuration() const { return info_.header.GetBlockDuration(); }
    FILETIME GetBlockTime(uint64_t index) const;
    uint64_t GetDuration(uint64_t blocks) const { return blocks * GetBlockDuration(); }
    uint64_t GetLength() const { return GetBlockCount() * GetBlockDuration(); }
    int32_t GetPreviewValueCount() const { return info_.header.GetPreviewValueCount(); }
    int32_t GetPreviewPointSize() const { return info_.header.GetPreviewPointSize(); }

  private:
    std::wstring RecordFile(const wchar_t* name) const;
    // Create with the header save's flushes chosen.
    int32_t CreateHeader(SaveFlushes flushes);
    int32_t WriteTail(SaveFlushes flushes);

    RecordInfo info_;
    RecordTail tail_;
    StreamFile data_;
    StreamFile preview_;
};

} // namespace k7700
