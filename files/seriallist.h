#pragma once
// Loading and saving a list that reads itself from a stream and writes
// itself to one (the list of basic measurements, "meas_templates"). These
// functions add the file handling: log lines, errors that name the file and
// are shown rather than thrown, a safe save that never leaves a half-written
// file under the list's name, and a fall-back to the backup file when the
// list's own file is missing or cannot be read.

#include <string>

namespace k7700
{
class Stream;
}

namespace utils
{

// A list with a stream form of its own. Read and Write return false when
// the stream failed; the stream's error code is then the reason.
class SerializableList
{
  public:
    virtual ~SerializableList() = default;
    virtual bool Read(k7700::Stream& stream) = 0;
    virtual bool Write(k7700::Stream& stream) = 0;
};

// Loads the list from `path`. When that fails and tryBackup is set, the
// list is loaded from the backup file, which then becomes `path`.
// `displayName` names the list in the error texts; backupText selects the
// headline of a failed backup load. Errors are shown, never thrown.
void LoadSerializableList(SerializableList& list, const std::wstring& path, const std::wstring& displayName,
                          bool tryBackup, bool backupText);

// Saves the list to `path`. With `safe` (and an existing file) the list is
// written under the backup name and takes the list's name only once it is
// complete. Errors are shown, never thrown.
void SaveSerializableList(SerializableList& list, const std::wstring& path, const std::wstring& displayName,
                          bool safe);

} // namespace utils
