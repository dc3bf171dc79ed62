/*
 * Steps through a fixed list of stored signals and makes the chosen one the instrument's source.
 * Next and Select move index_ and pass the entry to Apply; one process-wide slot owns the playlist
 * in use.
 */
#include "device/instrument/sourceplaylist.h"

#include <utility>

#include "core/base/stamptext.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "model/buffer/wavfile.h"
#include "model/project/projectrecorder.h"

SourcePlaylist::SourcePlaylist(Instrument& instrument, std::wstring recordsFolder, std::vector<Entry> entries)
    : instrument_(instrument), recordsFolder_(std::move(recordsFolder)), entries_(std::move(entries))
{
}

void SourcePlaylist::Apply(const Entry& entry)
{
    if (entry.kind == SOURCE_RECORD) {
        instrument_.OpenRecSource(recordsFolder_, entry.name, 1);
    } else if (entry.kind == SOURCE_WAV) {
        if (std::shared_ptr<k7700::RecordWav> wav = k7700::RecordWav::Open(entry.name))
            instrument_.SetWavSource(wav, entry.name);
    }
}

bool SourcePlaylist::Next()
{
    // The skip is used up here: one call answers false without moving, the next one advances
    // again.
    if (skip_) {
        skip_ = false;
        return false;
    }
    // Tested before the step too, so that repeated calls at the end do not push the index further.
    // With 2 entries it goes -1, 0, 1 and rests at 2.
    if (IsFinished())
        return false;
    ++index_;
    if (IsFinished())
        return false;
    Apply(entries_[static_cast<size_t>(index_)]);
    return true;
}

bool SourcePlaylist::Select(int32_t index)
{
    skip_ = false;
    if (index < 0) // refused; a negative index would name no entry
        return false;
    // An index past the end is stored as well, which leaves the list finished.
    index_ = index;
    if (IsFinished())
        return false;
    Apply(entries_[static_cast<size_t>(index_)]);
    return true;
}

bool SourcePlaylist::Contains(int32_t kind, const std::wstring& name) const
{
    for (size_t i = index_ < 0 ? 0 : static_cast<size_t>(index_); i < entries_.size(); ++i) {
        if (entries_[i].kind == kind && entries_[i].name == name)
            return true;
    }
    return false;
}

std::vector<CString> SourcePlaylist::ListRecords(const std::wstring& recordsFolder)
{
    std::vector<CString> names;
    k7700::DirEntries entries;
    k7700::list_dir(entries, recordsFolder, L"*");
    for (const auto& entry : entries) {
        k7700::ProjectRecorder record;
        if (record.Open(recordsFolder, entry.cFileName) == 0 &&
            k7700::ProjectRecorder::HasData(recordsFolder, entry.cFileName))
            names.emplace_back(entry.cFileName);
        // Closed on every way round, also when the record did not open or holds no data.
        record.Close();
    }
    SortStrings(names);
    return names;
}

namespace
{

std::unique_ptr<SourcePlaylist>& multi_record_source()
{
    static std::unique_ptr<SourcePlaylist> playlist;
    return playlist;
}

} // namespace

SourcePlaylist* GetMultiRecordSource()
{
    return multi_record_source().get();
}

void SetMultiRecordSource(std::unique_ptr<SourcePlaylist> playlist)
{
    // The former playlist is destroyed here, so pointers from GetMultiRecordSource must not be
    // kept across this call.
    multi_record_source() = std::move(playlist);
}
