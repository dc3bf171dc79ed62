#pragma once
// The overview of a record for the recorder page: for every channel a band
// of minimum and maximum values in at most 1000 columns, and the tacho
// marks, over the whole record or a chosen stretch of it. A stretch of more
// than 1000 blocks is read from the record's "preview" file (one point per
// block) when that file has a point for every block; a shorter stretch is
// decoded from the raw "data" file, so that it shows every sample.
//
// The computation runs on a worker thread of its own. The page takes
// snapshots of the columns the worker has finished (TakeSnapshot) and draws
// the display arrays; it never reads the working arrays.
//
// Threads: lock_ guards columnsDone_. The traces, the working marks and the
// view are written by Load and Compute (with the worker stopped) and by the
// worker while it runs; TakeSnapshot copies the finished columns under
// lock_ into the display arrays, which only the caller's thread touches.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/recordheader.h"
#include "model/buffer/rawchannelblock.h"

namespace k7700
{

class RecordPlayer;

struct RecordPreviewTrace {
    enum Kind : int32_t { KIND_AC = 0, KIND_DC = 1, KIND_TACHO = 2 };

    RecordPreviewTrace(int32_t kindValue, int32_t channelValue, bool icp, bool over, size_t columns);
    // Working minima to the largest finite double, maxima to its negative.
    void Reset();
    // "ICP error", "overload", both joined by ", ", or empty.
    std::wstring GetFlagsText() const;

    int32_t kind;
    int32_t channel;
    bool icpError;
    bool overload;
    std::vector<double> workMin;
    std::vector<double> workMax;
    std::vector<double> shownMin;
    std::vector<double> shownMax;
};

class RecordPreview
{
  public:
    static constexpr int64_t kColumns = 1000;

    RecordPreview() = default;
    RecordPreview(const RecordPreview&) = delete;
    RecordPreview& operator=(const RecordPreview&) = delete;
    ~RecordPreview();

    // Makes the traces of the record open in `player` and, with showAll,
    // starts computing the whole record. False with GetErrorText() "invalid
    // arg", "record not opened", "no data" or "no measurements in preview".
    bool Load(const RecordPlayer* player, bool headerFirst, bool showAll = true);
    // Whether a computation was started since the traces were made.
    bool HasView() const { return viewStarted_; }
    // Stops a running computation and starts one over the sample instants
    // first .. last, corrected in place: held within the record, and the
    // whole record when first is then not below last.
    void Compute(int64_t& first, int64_t& last);
    void ShowAll();
    // Stops the worker and deletes the traces.
    void Stop();
    // Copies the columns the worker has finished to the display arrays;
    // the number of columns to show.
    int32_t TakeSnapshot();

    // Rows: the tacho trace, the DC traces, the AC traces; null beyond.
    const RecordPreviewTrace* GetRow(int32_t index) const;
    int32_t GetRowCount() const;
    // The first AC row, or 0 without one.
    int32_t FirstAcRow() const;
    // The display tacho marks, one per column (0: none).
    const uint8_t* GetMarks() const { return shownMarks_.data(); }
    const std::wstring& GetErrorText() const { return errorText_; }
    bool IsRunning() const { return running_; }

    int64_t GetColumns() const { return columns_; }
    int64_t GetViewStart() const { return viewStart_; }
    int64_t GetViewEnd() const { return viewEnd_; }
    int64_t GetTotalSamples() const { return totalSamples_; }
    // Whether the running or last computation reads the "preview" file.
    bool UsesPreviewFile() const { return usePreviewFile_; }

    // Coordinates for drawing and clicks.
    int64_t BlockOfSample(int64_t t) const;
    int64_t ColumnOfSample(int64_t t) const;
    int64_t ColumnOfBlock(int64_t b) const;
    int64_t BlockOfColumn(int64_t x) const;
    // 100-ns times of two sample instants and their distance.
    void TimesOfRange(int64_t t1, int64_t t2, int64_t& start, int64_t& end, int64_t& length) const;

  private:
    void StopWorker();
    void ClearView();
    void ReadPreviewFile();
    void ReadDataFile();
    void SetColumnsDone(int64_t value);
    int64_t TimeOfSample(int64_t t) const;

    std::atomic<bool> keepRunning_{false};
    std::atomic<bool> running_{false};
    bool viewStarted_ = false;
    std::thread worker_;

    mutable std::mutex lock_;
    int64_t columnsDone_ = 0; // guarded by lock_
    int32_t columnsShown_ = 0;

    RawChannelBlock decoder_;
    RecordHeader header_;
    bool headerFirst_ = false;
    std::vector<uint8_t> workMarks_;
    std::vector<uint8_t> shownMarks_;
    std::vector<std::unique_ptr<RecordPreviewTrace>> acTraces_;
    std::vector<std::unique_ptr<RecordPreviewTrace>> dcTraces_;
    std::vector<std::unique_ptr<RecordPreviewTrace>> tachoTraces_;
    std::wstring dataPath_;
    std::wstring previewPath_;
    std::wstring errorText_;

    int64_t blockCount_ = 0;
    int64_t previewCount_ = 0;
    int64_t samplesPerBlock_ = 0; // S
    int64_t totalSamples_ = 0;
    uint64_t blockBytes_ = 0;
    uint64_t previewPointBytes_ = 0;
    int64_t blockDuration_ = 0; // 100-ns units

    int64_t viewStart_ = 0;
    int64_t viewEnd_ = 0;
    int64_t viewLength_ = 0;
    int64_t firstBlock_ = 0;
    int64_t lastBlock_ = 0;
    int64_t blocksInView_ = 0;
    int64_t columns_ = 0;
    bool usePreviewFile_ = false;
};

} // namespace k7700
