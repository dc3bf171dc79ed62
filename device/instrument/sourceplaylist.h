#pragma once
// Several stored signals measured one after the other: the recorder records
// and WAV files the user picked, in the order picked. After each finished
// measurement the page asks for the next entry, which becomes the
// instrument's signal source.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"

class Instrument;

class SourcePlaylist
{
  public:
    // Kind 1 (SOURCE_RECORD): a record of the records folder; kind 4
    // (SOURCE_WAV): a file of the WAV folder; other kinds are passed over.
    struct Entry {
        int32_t kind = 0;
        std::wstring name;
    };

    SourcePlaylist(Instrument& instrument, std::wstring recordsFolder, std::vector<Entry> entries);

    // The next entry becomes the source. False once after SetSkip (the index
    // stays), and past the last entry.
    bool Next();
    // The entry at `index` becomes the source; false for an index outside
    // the list.
    bool Select(int32_t index);
    bool IsFinished() const { return index_ >= static_cast<int32_t>(entries_.size()); }
    // The stop key: the measurement that ends does not advance the list.
    void SetSkip() { skip_ = true; }
    // An entry from the current one on (from the first before any) with
    // this kind and exactly this name.
    bool Contains(int32_t kind, const std::wstring& name) const;
    int32_t GetIndex() const { return index_; }

    // The records of the folder that can be measured (open, with data),
    // sorted ignoring letter case.
    static std::vector<CString> ListRecords(const std::wstring& recordsFolder);

  private:
    // A record that does not open, or a WAV file that does not load, leaves
    // the sources as they were (the record's opening puts every module on
    // the board first).
    void Apply(const Entry& entry);

    Instrument& instrument_;
    std::wstring recordsFolder_;
    std::vector<Entry> entries_;
    int32_t index_ = -1;
    bool skip_ = false;
};

// The playlist that the signal-source list made; null when there is none.
SourcePlaylist* GetMultiRecordSource();
// Replaces (or with null deletes) the playlist.
void SetMultiRecordSource(std::unique_ptr<SourcePlaylist> playlist);
