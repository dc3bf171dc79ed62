/*
 * Wraps a list's own reading and writing with file handling whose failures end as a message or a
 * log line. The two inner helpers turn a false result into a thrown error, which the public
 * functions catch. Loading tries the list's file, then the backup once. A safe save writes under
 * that same backup name, so a save broken off between its two renames leaves a whole list where
 * the next load with tryBackup looks for it.
 */
#include "files/seriallist.h"

#include <cstring>

#include "core/fs/filesystem.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "platform/sys/safesave.h"
#include "text/langtexts.h"

namespace utils
{

namespace
{

void ReadList(SerializableList& list, const std::wstring& path)
{
    k7700::StreamFile file;
    // The stream's own error code goes first; the general code stands in when the stream failed
    // but left its error at 0.
    if (!file.OpenRead(path))
        ThrowOnError(file.error != 0 ? file.error : k7700::STREAM_OPEN_FAILURE);
    if (!list.Read(file))
        ThrowOnError(file.error != 0 ? file.error : k7700::STREAM_READ_FAILURE);
}

// Writes the whole list into `path` and cuts the file at the list's end, so
// a shorter list saved over a longer file leaves nothing of the old one.
void WriteList(SerializableList& list, const std::wstring& path)
{
    k7700::StreamFile file;
    if (!file.OpenCreate(path))
        ThrowOnError(file.error != 0 ? file.error : k7700::STREAM_OPEN_FAILURE);
    if (!list.Write(file))
        ThrowOnError(file.error != 0 ? file.error : k7700::STREAM_WRITE_FAILURE);
    const int64_t end = file.Tell();
    if (end < 0 || !file.SetSize(end))
        ThrowOnError(k7700::STREAM_WRITE_FAILURE);
    // Flushed before closing so that a late write error is still thrown here; a safe save then
    // never reaches its renames.
    if (file.Flush() != 0)
        ThrowOnError(k7700::STREAM_WRITE_FAILURE);
    file.Close();
}

} // namespace

void LoadSerializableList(SerializableList& list, const std::wstring& path, const std::wstring& displayName,
                          bool tryBackup, bool backupText)
{
    // A missing file brings no message: control goes straight to the backup step, where a file
    // that failed to load arrives too.
    if (k7700::exists(path)) {
        try {
            MainLog.LogFormat(-1, L"Loading %s...", path.c_str());
            ReadList(list, path);
            MainLog.LogFormat(-1, L"%s loaded", path.c_str());
            return;
        } catch (const UtilsErrorUserAbort&) {
        } catch (const UtilsError& error) {
            const std::wstring& headline =
                backupText ? lang::Messages::ErrLoadingBackup() : lang::Messages::ErrLoading();
            UtilsError(headline + L"\n" + displayName, L"Error loading " + path, error).Show();
        } catch (const std::exception& error) {
            MainLog.LogFormat(0, L"Error loading %s: %hs", path.c_str(), error.what());
        }
    }
    if (!tryBackup)
        return;
    const std::wstring backup = BackupName(path);
    if (!k7700::exists(backup))
        return;
    ShowMessage(lang::Messages::LoadingBackup(), displayName);
    // tryBackup is false here, which ends the recursion after one step; otherwise a backup of the
    // backup would be looked for.
    LoadSerializableList(list, backup, displayName, false, false);
    // The backup takes the list's name; a damaged file there is set aside
    // as "<name>.damaged", not deleted, so none of its bytes are lost.
    std::wstring keptAs;
    const int err = sys::restore_previous(path, false, &keptAs);
    if (err != 0) {
        UtilsError(lang::Messages::ErrLoadingBackup() + L"\n" + displayName, L"Error restoring " + path)
            .Show();
        MainLog.LogFormat(0, L"Error restoring %s: %hs", path.c_str(), std::strerror(err));
    } else if (!keptAs.empty()) {
        MainLog.LogFormat(0, L"%s was damaged: kept as %s", path.c_str(), keptAs.c_str());
    }
}

void SaveSerializableList(SerializableList& list, const std::wstring& path, const std::wstring& displayName,
                          bool safe)
{
    try {
        // Without an earlier file there is nothing to protect, so the list is written directly
        // under its own name.
        if (safe && !k7700::exists(path))
            safe = false;
        MainLog.LogFormat(-1, L"Saving %s...", path.c_str());
        WriteList(list, safe ? BackupName(path) : path);
        if (safe) {
            const std::wstring tmp = TmpName(path);
            // The order matters: the old file steps aside, the finished one takes its name, and
            // the old one is deleted last. At each point a complete list exists under one of the
            // three names.
            MoveFile(path, tmp);
            MoveFile(BackupName(path), path);
            DeletePath(tmp);
        }
        MainLog.LogFormat(-1, L"%s saved", path.c_str());
    } catch (const UtilsErrorUserAbort&) {
    } catch (const UtilsError& error) {
        UtilsError(lang::Messages::ErrSaving() + L"\n" + displayName, L"Error saving " + path, error).Show();
    } catch (const std::exception& error) {
        MainLog.LogFormat(0, L"Error saving %s: %hs", path.c_str(), error.what());
    }
}

} // namespace utils
