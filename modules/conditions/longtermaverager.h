#pragma once
// The long-term averages of one Sorvu point and condition class: four
// consecutive time windows reaching back from the present (with the default
// spans the last completed hour, the 23 hours before it, the 6 days before
// those and the 21 days before those), written into avg1 to avg4 of the
// point record, and the live value of the hour in progress. The state
// survives restarts in a backup file of the "Averaging" folder.
//
// An averager is used by one thread at a time and takes no lock of its own.
// Times are local FILETIMEs read as 64-bit counts of 100-ns units.

#include <cfloat>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/log/logger.h"
#include "files/moduleglobals.h"
#include "online/sorvupoint.h"

namespace k7700
{

class BlockReader;
class Stream;

// Section "LONG TERM AVG" of the settings (loaded with the module sections).
using LongTermSettings = ::LongTermAvgSettings;
// The process-wide settings; the first restore from an existing backup
// clears createTrend.
LongTermSettings& GlobalLongTermSettings();

struct LongTermSample {
    sys::FILETIME begin;
    sys::FILETIME end;
    double value = DBL_MAX; // no value
    uint32_t status = 0;
    uint8_t valid = 0;
};

// One of the windows after the first: the completed first windows that
// fall into it, oldest first.
class LongTermLevel
{
  public:
    LongTermLevel(uint64_t span, LongTermAverage* output, LongTermLevel* next);

    void Push(const std::shared_ptr<LongTermAverage>& record);
    // Follows the window before it to the instant t, its begin.
    void Shift(uint64_t t);
    void Aggregate(LongTermAverage& out) const;
    void Reset();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    uint64_t span;
    LongTermAverage* output;
    uint64_t begin = 0;
    uint64_t end = 0;
    LongTermLevel* next;
    std::deque<std::shared_ptr<LongTermAverage>> samples;
    uint8_t completed = 0;
};

// The first window: the hour in progress.
class LongTermAccumulator
{
  public:
    LongTermAccumulator(uint64_t span, LongTermAverage* output, LongTermLevel* next, SorvuLive* live);

    // True when the sample completed a window.
    bool Add(const LongTermSample& sample);
    void Reset();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 54; }

    uint64_t span;
    LongTermAverage* output;
    uint64_t begin = 0;
    uint64_t end = 0;
    LongTermLevel* next;
    uint32_t cnt = 0;
    uint32_t num_samples = 0;
    double sum;
    double minimum;
    double maximum;
    uint8_t completed = 0;
    uint8_t started = 0;
    SorvuLive* live;

  private:
    void Open(uint64_t t);
    void Complete();
    void Clear();
};

class LongTermAverager
{
  public:
    // `record` is the caller's and outlives the averager; an empty path
    // keeps no backup file and no log. Spans in 100-ns units.
    LongTermAverager(SorvuPointRecord& record, const std::wstring& path, bool logInitialState,
                     uint32_t saveEvery, uint64_t span1, uint64_t span2, uint64_t span3, uint64_t span4);
    // Saves the state.
    ~LongTermAverager();
    LongTermAverager(const LongTermAverager&) = delete;
    LongTermAverager& operator=(const LongTermAverager&) = delete;

    // The point record is up to date when it returns.
    void AddSample(const LongTermSample& sample);
    // Writes the backup file (only with a path); failures are ignored.
    void Save();

  private:
    void Restore();
    bool ReadState(Stream& stream);
    void ResetState();
    void FillHistory(const LongTermSample& first);
    void LogCompletion();

    std::wstring path_;
    uint32_t saveEvery_;
    uint32_t sinceSave_ = 0;
    int32_t logLevel_;
    SorvuPointRecord& record_;
    // Linked accumulator -> level 1 -> level 2 -> level 3.
    LongTermLevel level3_;
    LongTermLevel level2_;
    LongTermLevel level1_;
    LongTermAccumulator accumulator_;
    LongTermLevel* levels_[3];
    std::string pendingLog_;
    Logger log_;
    bool fillHistory_ = false;
};

// The backup path of a point's class in the "Averaging" folder, which is
// made first. Separators in the point name become '_', so the file stays
// inside the folder whatever the name.
std::wstring MakeLongTermBackupPath(const std::wstring& pointName, int32_t pointId, int32_t channel,
                                    const std::wstring& className);
// The file name part of it.
std::wstring LongTermBackupName(const std::wstring& pointName, int32_t pointId, int32_t channel,
                                const std::wstring& className);

// Deletes the backup files (and their logs) of the "Averaging" folder that
// are more than 28 days old or dated after now, except those whose names
// contain `keep`; then the folder when it is empty. Files the averagers did
// not make, and folders, are left alone. Failures are ignored.
void CleanLongTermBackups(const std::wstring& keep);
void CleanLongTermBackupsIn(const std::wstring& folder, const std::wstring& keep,
                            const sys::FILETIME& nowLocal);

} // namespace k7700
