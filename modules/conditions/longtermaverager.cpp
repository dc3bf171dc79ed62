/*
 * Condenses a stream of samples into four running averages. An accumulator gathers samples into
 * windows; the newest finished average stays in avg1, and its predecessor moves into a chain of
 * three levels, whose records pass to the next level as they age out of a window. The level sums
 * land in avg2 to avg4 of the point record, beside the live values the accumulator writes. The
 * averager restores its state from a backup file when it is made, and saves it after a set number
 * of finished windows and on destruction.
 */
#include "modules/conditions/longtermaverager.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sstream>

#include "core/base/filetimes.h"
#include "core/base/undef.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "core/io/block.h"
#include "core/io/stream.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"
#include "platform/sys/safesave.h"

namespace k7700
{

namespace
{

constexpr double kInf = std::numeric_limits<double>::infinity();
// Backups older than this are deleted, whatever the configured spans.
constexpr uint64_t kBackupAge = 2419200ULL * kTicksPerSecond;
constexpr uint32_t kLevelCount = 3;

// By value: the records' times lie in packed records.
uint64_t ticks(sys::FILETIME t)
{
    return sys::filetime_to_u64(t);
}

sys::FILETIME filetime(uint64_t t)
{
    return sys::u64_to_filetime(t);
}

bool read_u64(BlockReader& reader, uint64_t& value)
{
    return reader.ReadInt64(value);
}

// Names of the files the averagers make: the backup, its staged copy while
// it is written, and its log files ("<backup>.log", "<backup>_(n).log").
bool is_backup_file_name(const std::wstring& name)
{
    auto endsWith = [&](const std::wstring& suffix) {
        return name.size() >= suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(L".bck") || endsWith(L".bck.tmp"))
        return true;
    // A log counts only if ".bck" is in its name as well, so other logs in the folder are left
    // alone.
    return endsWith(L".log") && name.find(L".bck") != std::wstring::npos;
}

std::mutex& averaging_dir_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// ------------------------------------------------------------- settings

LongTermSettings& GlobalLongTermSettings()
{
    return GlobalModuleSettings().longTermAvg;
}

// ---------------------------------------------------------- LongTermLevel

LongTermLevel::LongTermLevel(uint64_t span_, LongTermAverage* output_, LongTermLevel* next_)
    : span(span_), output(output_), next(next_)
{
}

void LongTermLevel::Reset()
{
    // With begin equal to end the level has no window, and the next Shift places one afresh.
    begin = 0;
    end = 0;
    samples.clear();
    completed = 0;
}

void LongTermLevel::Push(const std::shared_ptr<LongTermAverage>& record)
{
    const uint64_t recordBegin = ticks(record->begin);
    const uint64_t recordEnd = ticks(record->end);
    // A record is taken only if it starts no earlier than the newest one ends and overlaps the
    // window, which keeps the queue in time order. Otherwise it is offered to the next level; the
    // last level drops it.
    const bool afterNewest = samples.empty() || recordBegin >= ticks(samples.back()->end);
    if (afterNewest && recordEnd > begin && recordBegin < end) {
        samples.push_back(record);
        return;
    }
    if (next)
        next->Push(record);
}

void LongTermLevel::Shift(uint64_t t)
{
    // A new window starts at t; once time has passed its end, it slides so that it ends at t. With
    // span 100 and window 0 to 100, t = 60 changes nothing, t = 100 only marks it complete, and t
    // = 110 moves it to 10 to 110. A t before the window places it again from t, incomplete.
    if (end > begin && t >= begin) {
        if (t == end) {
            completed = 1;
            return;
        }
        if (t < end)
            return;
        begin = t - span;
        end = t;
        completed = 1;
    } else {
        begin = t;
        end = t + span;
        completed = 0;
    }
    // The next level must move before records are handed down, because its Push turns away a
    // record that starts at or after its window's end.
    if (next)
        next->Shift(begin);
    while (!samples.empty() && ticks(samples.front()->end) <= begin) {
        if (next)
            next->Push(samples.front());
        samples.pop_front();
    }
    // Records left ahead of a window that was placed back in time: the first
    // keeps its length from the window's begin, the others stack on it, so
    // the queue stays ordered by begin.
    const LongTermAverage* previous = nullptr;
    for (const std::shared_ptr<LongTermAverage>& record : samples) {
        // Take window 100 to 200 with records 300 to 310 and 310 to 320: the first becomes 100 to
        // 110 and the second takes the same times. Records that start before the window's end are
        // left alone and do not become `previous`.
        if (ticks(record->begin) < end)
            continue;
        if (!previous) {
            const uint64_t length = ticks(record->end) - ticks(record->begin);
            record->begin = filetime(begin);
            record->end = filetime(begin + length);
        } else {
            record->begin = previous->begin;
            record->end = previous->end;
        }
        previous = record.get();
    }
}

void LongTermLevel::Aggregate(LongTermAverage& out) const
{
    out.begin = filetime(begin);
    out.end = filetime(end);
    double avg = DBL_MAX;
    double minimum = kInf;
    double maximum = -kInf;
    uint32_t cnt = 0;
    uint32_t numSamples = 0;
    // Averages are weighted by their counts: 2 from one value and 5 from three give (2 + 15) / 4 =
    // 4.25. avg leaves DBL_MAX, the mark for no value, at the first defined average, so an empty
    // level yields DBL_MAX.
    for (const std::shared_ptr<LongTermAverage>& r : samples) {
        const uint32_t rCnt = r->cnt;
        const double rAvg = r->avg;
        cnt += rCnt;
        numSamples += r->num_samples;
        if (is_defined(rAvg) && avg == DBL_MAX)
            avg = 0.0;
        avg += rCnt * rAvg;
        minimum = std::min(minimum, double(r->minimum));
        maximum = std::max(maximum, double(r->maximum));
    }
    if (cnt != 0)
        avg /= cnt;
    out.completed = completed;
    out.avg = avg;
    out.minimum = minimum;
    out.maximum = maximum;
    out.cnt = cnt;
    out.num_samples = numSamples;
}

// Level block: size, begin, end, n, n averages, completed.
uint32_t LongTermLevel::StoredSize() const
{
    // The fixed part is 4 for the size, 8 + 8 for begin and end, 4 for n and 1 for completed,
    // together 25.
    return 25 + LongTermAverage::StoredSize() * static_cast<uint32_t>(samples.size());
}

bool LongTermLevel::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()) || !writer.WriteInt64(begin) || !writer.WriteInt64(end) ||
        !writer.WriteInt32(static_cast<uint32_t>(samples.size())))
        return false;
    for (const std::shared_ptr<LongTermAverage>& record : samples) {
        if (!record->Write(stream))
            return false;
    }
    return writer.WriteByte(completed) && writer.End();
}

bool LongTermLevel::Read(Stream& stream)
{
    BlockReader reader;
    if (!reader.Begin(stream) || !read_u64(reader, begin) || !read_u64(reader, end))
        return false;
    uint32_t count = 0;
    // The count is checked against the bytes left before a record is made, in 64 bits so that a
    // large count cannot wrap the product.
    if (!reader.ReadInt32(count) || !reader.CheckRemaining(uint64_t(count) * LongTermAverage::StoredSize()))
        return false;
    // Records are gathered aside and replace the queue only when all have been read. begin and end
    // are overwritten by then, so after a failure the caller has to reset the level, as Restore
    // does.
    std::deque<std::shared_ptr<LongTermAverage>> stored;
    for (uint32_t i = 0; i < count; ++i) {
        auto record = std::make_shared<LongTermAverage>();
        if (!reader.ReadNested(*record))
            return false;
        stored.push_back(std::move(record));
    }
    samples = std::move(stored);
    return reader.ReadByte(completed) && reader.End();
}

// ---------------------------------------------------- LongTermAccumulator

LongTermAccumulator::LongTermAccumulator(uint64_t span_, LongTermAverage* output_, LongTermLevel* next_,
                                         SorvuLive* live_)
    : span(span_), output(output_), next(next_), live(live_)
{
    Reset();
}

void LongTermAccumulator::Clear()
{
    // begin and end are left alone because Open continues from the window just finished. DBL_MAX
    // in sum means that no defined value has arrived yet, as opposed to a sum of 0.
    cnt = 0;
    sum = DBL_MAX;
    minimum = kInf;
    maximum = -kInf;
    completed = 0;
    started = 0;
    num_samples = 0;
}

void LongTermAccumulator::Reset()
{
    Clear();
    begin = 0;
    end = 0;
}

bool LongTermAccumulator::Add(const LongTermSample& sample)
{
    const uint64_t sampleBegin = ticks(sample.begin);
    const uint64_t sampleEnd = std::max(ticks(sample.end), sampleBegin);
    bool done = false;
    if (!started) {
        Open(sampleBegin);
    } else if (sampleEnd < begin || sampleBegin >= end) {
        done = true;
        Complete();
        Open(sampleBegin);
    }
    const double value = sample.value;
    const bool defined = is_defined(value);
    if (defined && sum == DBL_MAX)
        sum = 0.0;
    // Only positive values enter the average, minimum, maximum and count, while num_samples counts
    // every sample. Values 4, 0 and 6 give an average of 5 with cnt 2 and num_samples 3.
    if (defined && value > 0.0) {
        sum += value;
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
        ++cnt;
    }
    ++num_samples;
    // The sample has already been added, so one that runs past the end counts wholly in this
    // window.
    if (sampleEnd >= end) {
        done = true;
        Complete();
    }
    if (defined) {
        live->time = sample.begin;
        live->live = value;
        live->minimum = minimum;
        live->maximum = maximum;
        live->status = sample.status;
        live->valid = sample.valid;
    } else {
        live->status = sample.status;
        live->valid = 0;
    }
    return done;
}

void LongTermAccumulator::Open(uint64_t t)
{
    bool placed = false;
    // If t lies in the window right after the last one, the windows join without a gap; otherwise
    // the window starts at a multiple of the span. With span 10 after 20 to 30, t = 34 opens 30 to
    // 40 and t = 57 opens 50 to 60.
    if (end > begin) {
        begin = end;
        end = begin + span;
        placed = begin <= t && t < end;
    }
    if (!placed) {
        begin = t - t % span;
        end = begin + span;
    }
    next->Shift(begin);
    started = 1;
}

void LongTermAccumulator::Complete()
{
    completed = 1;
    // avg1 still holds the window completed before this one.
    if (output->completed == 1)
        next->Push(std::make_shared<LongTermAverage>(*output));
    // The finished window stays in avg1 until the next one completes, so avg2 does not contain it
    // yet and the two do not count the same values.
    output->completed = 1;
    output->begin = filetime(begin);
    output->end = filetime(end);
    output->cnt = cnt;
    output->num_samples = num_samples;
    if (cnt > 0) {
        output->avg = sum / cnt;
        output->minimum = minimum;
        output->maximum = maximum;
    } else {
        // sum is 0 if defined values came but none was positive, and still DBL_MAX if none was
        // defined.
        output->avg = sum;
        output->minimum = kInf;
        output->maximum = -kInf;
    }
    Clear();
    // This runs after the push so that the sums include the record just handed over.
    for (LongTermLevel* level = next; level; level = level->next)
        level->Aggregate(*level->output);
}

// Accumulator block: size, begin, end, cnt, sum, minimum, maximum,
// completed (stored as 0), started, num_samples.
bool LongTermAccumulator::Write(Stream& stream) const
{
    BlockWriter writer;
    return writer.Begin(stream, StoredSize()) && writer.WriteInt64(begin) && writer.WriteInt64(end) &&
           writer.WriteInt32(cnt) && writer.WriteInt64(sum) && writer.WriteInt64(minimum) &&
           writer.WriteInt64(maximum) && writer.WriteByte(0) && writer.WriteByte(started) &&
           writer.WriteInt32(num_samples) && writer.End();
}

bool LongTermAccumulator::Read(Stream& stream)
{
    BlockReader reader;
    return reader.Begin(stream) && read_u64(reader, begin) && read_u64(reader, end) &&
           reader.ReadInt32(cnt) && reader.ReadInt64(sum) && reader.ReadInt64(minimum) &&
           reader.ReadInt64(maximum) && reader.ReadByte(completed) && reader.ReadByte(started) &&
           reader.ReadInt32(num_samples) && reader.End();
}

// -------------------------------------------------------- LongTermAverager

LongTermAverager::LongTermAverager(SorvuPointRecord& record, const std::wstring& path, bool logInitialState,
                                   uint32_t saveEvery, uint64_t span1, uint64_t span2, uint64_t span3,
                                   uint64_t span4)
    : path_(path), saveEvery_(saveEvery), logLevel_(path.empty() ? 0 : GlobalLongTermSettings().report),
      record_(record), level3_(span4, &record.avg4, nullptr), level2_(span3, &record.avg3, &level3_),
      level1_(span2, &record.avg2, &level2_),
      accumulator_(span1, &record.avg1, &level1_, &record.live), levels_{&level1_, &level2_, &level3_}
{
    // Comes first because it can overwrite or initialise the whole point record, `used` included.
    Restore();
    record_.used = 1;
    if (logLevel_ <= 0)
        return;
    log_.Open(path_ + L".log", 2000, 2, false, std::wstring());
    if (logInitialState) {
        const std::string rule(71, '-');
        std::ostringstream text;
        text << rule << "\n"
             << "INIT STATE:\n"
             << record_ << rule << "\n";
        log_.WriteRaw(text.str());
        log_.Close();
    }
}

LongTermAverager::~LongTermAverager()
{
    Save();
    log_.Close();
}

void LongTermAverager::AddSample(const LongTermSample& sample)
{
    if (logLevel_ > 1) {
        std::ostringstream line;
        write_filetime(sample.begin, line);
        line << " - ";
        write_filetime(sample.end, line);
        line << ": " << sample.value << "\n";
        pendingLog_ += line.str();
    }
    // The generated history has to go in ahead of the first real sample, because it covers the
    // time before it.
    if (fillHistory_)
        FillHistory(sample);
    if (accumulator_.Add(sample)) {
        if (logLevel_ > 0) {
            LogCompletion();
            log_.Close();
        }
        // Counts finished windows, not samples; a window still open is kept by the save in the
        // destructor.
        ++sinceSave_;
        if (sinceSave_ >= saveEvery_) {
            Save();
            sinceSave_ = 0;
        }
    }
    // Aggregate rewrites these flags at each completion. Samples in a longer average show that
    // records have already left the shorter window, so the shorter one counts as complete.
    if (record_.avg4.num_samples > 0)
        record_.avg3.completed = 1;
    if (record_.avg3.num_samples > 0)
        record_.avg2.completed = 1;
    if (record_.avg2.num_samples > 0)
        record_.avg1.completed = 1;
}

void LongTermAverager::FillHistory(const LongTermSample& first)
{
    // Cleared first, since the loop below goes through AddSample, which would otherwise call this
    // again without end.
    fillHistory_ = false;
    const int32_t logLevel = logLevel_;
    const uint32_t saveEvery = saveEvery_;
    logLevel_ = 0;
    saveEvery_ = std::numeric_limits<uint32_t>::max();

    const LongTermSettings& s = GlobalLongTermSettings();
    // Intervals are in seconds. A step of at least 1 keeps the division below valid and the loop
    // moving.
    const uint64_t step = std::max<uint64_t>(1, s.intervals[0] / 10);
    const uint64_t total = uint64_t(s.intervals[0]) + s.intervals[1] + s.intervals[2] + s.intervals[3];
    const uint64_t n = total / step;
    // The generated values rise in a straight line from 70 % of the first real value to about that
    // value. For 10 and n = 100, k is 0.03, so they run from 7 to 9.97.
    const double k = n == 0 ? 0.0 : first.value * 0.3 / double(n);
    double v = first.value - double(n) * k;
    const uint64_t start = ticks(first.begin);
    // Clamped to 0, as the subtraction would wrap for a time smaller than the total.
    const uint64_t from = start >= total * kTicksPerSecond ? start - total * kTicksPerSecond : 0;
    for (uint64_t t = from; t < start; t += step * kTicksPerSecond) {
        LongTermSample sample;
        sample.begin = filetime(t);
        sample.end = filetime(t);
        sample.value = v;
        sample.status = first.status;
        sample.valid = first.valid;
        AddSample(sample);
        v += k;
    }
    logLevel_ = logLevel;
    saveEvery_ = saveEvery;
}

void LongTermAverager::LogCompletion()
{
    std::ostringstream text;
    text << pendingLog_;
    pendingLog_.clear();
    if (record_.avg1.cnt == 1)
        text << "!!!\n";
    text << record_;
    if (logLevel_ > 1) {
        text << record_.avg1 << "\n";
        for (LongTermLevel* level : levels_) {
            LongTermAverage aggregate;
            level->Aggregate(aggregate);
            text << aggregate << " {";
            for (const std::shared_ptr<LongTermAverage>& r : level->samples)
                text << "{" << *r << "}"
                     << ", ";
            text << "}"
                 << "\n";
        }
    }
    text << "\n"
         << "\n";
    log_.WriteRaw(text.str());
}

// Backup: one block of the point record, the accumulator, the level count
// and the levels.
void LongTermAverager::Save()
{
    if (path_.empty())
        return;
    // The two fours are the block's own size field and the level count.
    uint32_t size = 4 + SorvuPointRecord::StoredSize() + LongTermAccumulator::StoredSize() + 4;
    for (const LongTermLevel* level : levels_)
        size += level->StoredSize();
    // A memory stream writes only into a vector that has its storage.
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    StreamMem memory;
    memory.AttachVector(&bytes);
    BlockWriter writer;
    bool ok = writer.Begin(memory, size) && record_.Write(memory) && accumulator_.Write(memory) &&
              writer.WriteInt32(kLevelCount);
    for (const LongTermLevel* level : levels_)
        ok = ok && level->Write(memory);
    ok = ok && writer.End();
    memory.Detach();
    if (!ok)
        return;
    // Through the save protocol, so a crash or a full disc while saving never
    // costs the history already kept.
    save_file_safely(path_, bytes.data(), bytes.size(), {}, false);
}

void LongTermAverager::ResetState()
{
    record_.Init();
    accumulator_.Reset();
    for (LongTermLevel* level : levels_)
        level->Reset();
}

bool LongTermAverager::ReadState(Stream& stream)
{
    BlockReader reader;
    if (!reader.Begin(stream) || !reader.ReadNested(record_) || !reader.ReadNested(accumulator_))
        return false;
    uint32_t count = 0;
    if (!reader.ReadInt32(count))
        return false;
    // Levels beyond the known ones are skipped as blocks; a backup with fewer leaves the remaining
    // levels as they were.
    for (uint32_t i = 0; i < count && reader.HasMore(); ++i) {
        if (i < kLevelCount) {
            if (!reader.ReadNested(*levels_[i]))
                return false;
        } else {
            uint32_t skipped = 0;
            if (!reader.SkipBlock(skipped))
                return false;
        }
    }
    return reader.End();
}

void LongTermAverager::Restore()
{
    if (path_.empty())
        return;
    // Saves that a kill cut short left their fresh files beside the backup.
    sys::remove_stale_saves(
        sys::utf8_to_wide(std::filesystem::path(sys::wide_to_utf8(path_)).parent_path().string()));
    if (!exists(path_)) {
        fillHistory_ = GlobalLongTermSettings().createTrend;
        return;
    }
    // The settings are shared, so one backup found also switches the generated history off for
    // averagers made later.
    GlobalLongTermSettings().createTrend = false;
    StreamFileBuffered file;
    if (!file.OpenRead(path_))
        return;
    // A failed read may have filled the record or some levels already, so everything is reset
    // together.
    if (!ReadState(file))
        ResetState();
}

// ----------------------------------------------------------- backup files

std::wstring LongTermBackupName(const std::wstring& pointName, int32_t pointId, int32_t channel,
                                const std::wstring& className)
{
    // Separators would split the name into folders, and a null character would cut it short in
    // Format. Point "A/B" with id 7, channel 2 and class "X" gives "A_B_id7_ch2_X.bck".
    std::wstring safeName = pointName;
    std::replace_if(
        safeName.begin(), safeName.end(), [](wchar_t c) { return c == L'/' || c == L'\\' || c == L'\0'; },
        L'_');
    CString name;
    name.Format(L"%s_id%d_ch%d_%s.bck", safeName.c_str(), pointId, channel, className.c_str());
    return name.str();
}

std::wstring MakeLongTermBackupPath(const std::wstring& pointName, int32_t pointId, int32_t channel,
                                    const std::wstring& className)
{
    const std::wstring folder = GetAveragingDir();
    {
        std::lock_guard<std::mutex> guard(averaging_dir_lock());
        try {
            utils::CreateDirectory(folder);
        } catch (const utils::UtilsError&) {
            // A folder that cannot be made shows when the backup is saved.
        }
    }
    return join_path(folder, LongTermBackupName(pointName, pointId, channel, className));
}

void CleanLongTermBackupsIn(const std::wstring& folder, const std::wstring& keep,
                            const sys::FILETIME& nowLocal)
{
    const uint64_t now = ticks(nowLocal);
    {
        // The inner block ends the iteration before the folder itself is examined and deleted
        // below.
        DirIterator entries(folder);
        while (entries.Next()) {
            const std::wstring& name = entries.GetName();
            if (name == L"." || name == L".." || !entries.IsFile() || entries.IsLink())
                continue;
            // keep is matched anywhere in the name, so the logs of that backup are spared along
            // with it. An empty keep matches every name, and then no file is deleted.
            if (!is_backup_file_name(name) || name.find(keep) != std::wstring::npos)
                continue;
            sys::FILETIME written;
            if (!sys::FileTimeToLocalFileTime(entries.GetFindData().ftLastWriteTime, written))
                continue;
            // Both times are local here, so they can be compared directly; the limit of 2419200
            // seconds is 28 days.
            const uint64_t time = ticks(written);
            if (now > time && now - time <= kBackupAge)
                continue;
            try {
                utils::DeletePath(entries.GetPath());
            } catch (const utils::UtilsError&) {
                // Left for the next clean-up.
            }
        }
    }
    if (is_dir(folder) && is_dir_empty(folder)) {
        try {
            utils::DeletePath(folder);
        } catch (const utils::UtilsError&) {
        }
    }
}

void CleanLongTermBackups(const std::wstring& keep)
{
    sys::FILETIME now;
    now_local(now);
    CleanLongTermBackupsIn(GetAveragingDir(), keep, now);
}

} // namespace k7700
