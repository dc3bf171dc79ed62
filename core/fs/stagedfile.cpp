/*
 * Builds new content beside its target and renames it into place. StagedFile and StagedFolder
 * share one life cycle: Open makes the temporary entry, the caller fills it, and Commit moves it
 * or removes it on failure; open_ tells whether a temporary entry is still owed a Commit or an
 * Abandon. The free functions work on whole contents instead: save_staged collects a writer's
 * output in memory and passes it to save_file_safely, which translates the outcome of
 * sys::safe_save into stream codes, while load_file_safely reads such a file back.
 */
#include "core/fs/stagedfile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "core/fs/filesystem.h"
#include "core/fs/fsinternal.h"
#include "platform/sys/safesave.h"

namespace k7700
{

StagedFile::~StagedFile()
{
    Abandon();
}

bool StagedFile::Open(const std::wstring& path)
{
    // Must come before tmpPath_ changes, since Abandon deletes the file that tmpPath_ names.
    Abandon();
    error_ = 0;
    written_ = 0;
    path_ = path;
    tmpPath_ = path + kTempSuffix;
    if (!file_.OpenTruncate(tmpPath_)) {
        error_ = STREAM_OPEN_FAILURE;
        return false;
    }
    open_ = true;
    return true;
}

bool StagedFile::Write(const void* data, size_t count)
{
    // The first error sticks: a write after a failed Open still reports the open failure.
    if (!open_ || error_ != 0) {
        if (error_ == 0)
            error_ = STREAM_OPEN_FAILURE;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // The stream takes a 32-bit count, so 5 GiB goes out as 4294967295 and then 1073741825
        // bytes. If a later chunk fails, written_ keeps the count of the earlier ones.
        const size_t chunk = std::min<size_t>(count, std::numeric_limits<uint32_t>::max());
        if (!file_.Write(bytes, static_cast<uint32_t>(chunk))) {
            error_ = STREAM_WRITE_FAILURE;
            return false;
        }
        bytes += chunk;
        count -= chunk;
        written_ += chunk;
    }
    return true;
}

int StagedFile::Commit(bool replace)
{
    // A second Commit after a successful one ends here with STREAM_OPEN_FAILURE, not 0.
    if (!open_)
        return error_ != 0 ? error_ : STREAM_OPEN_FAILURE;
    // Flushed before the rename, so that the final name is not given to content whose flush
    // failed.
    if (error_ == 0 && file_.Flush() != 0)
        error_ = STREAM_WRITE_FAILURE;
    file_.Close();
    open_ = false;
    if (error_ == 0 && !fs_detail::rename_entry(tmpPath_, path_, replace))
        error_ = replace ? STREAM_WRITE_FAILURE : win_error_code(STREAM_WRITE_FAILURE);
    // Also reached when an earlier Write failed: the rename was skipped and the partial file goes.
    if (error_ != 0)
        delete_file(nullptr, tmpPath_);
    return error_;
}

void StagedFile::Abandon()
{
    if (!open_)
        return;
    file_.Close();
    open_ = false;
    delete_file(nullptr, tmpPath_);
}

StagedFolder::~StagedFolder()
{
    Abandon();
}

int StagedFolder::Open(const std::wstring& path)
{
    Abandon();
    path_ = path;
    tmpPath_ = path + kTempSuffix;
    // Leftovers of an interrupted run would otherwise end up in the committed folder.
    int code = delete_any(tmpPath_, nullptr);
    if (code == 0)
        code = create_dirs(tmpPath_);
    if (code != 0)
        return code;
    open_ = true;
    return 0;
}

int StagedFolder::Commit()
{
    if (!open_)
        return STREAM_OPEN_FAILURE;
    // Cleared first, so the destructor does not handle the temporary folder again after either
    // outcome.
    open_ = false;
    int code = delete_any(path_, nullptr);
    if (code == 0 && !move_file(nullptr, tmpPath_, path_))
        code = STREAM_WRITE_FAILURE;
    if (code != 0)
        delete_any(tmpPath_, nullptr);
    return code;
}

void StagedFolder::Abandon()
{
    if (!open_)
        return;
    open_ = false;
    delete_any(tmpPath_, nullptr);
}

int save_file_safely(const std::wstring& path, const void* data, size_t size, const SaveCheck& verify,
                     bool keepPrevious, SaveFlushes flushes)
{
    sys::SaveOptions options;
    options.keepPrevious = keepPrevious;
    options.flushFresh = flushes.fresh;
    options.flushFolder = flushes.folder;
    // Asked just before the rename; a non-zero answer refuses it.
    options.beforeRename = [&path] { return fs_detail::step_allowed(FsStep::Rename, path) ? 0 : EACCES; };
    int refused = 0;
    if (verify) {
        options.verify = [&](const std::wstring& fresh) {
            // The save step learns only yes or no, so the checker's code is kept here for the
            // Verify case below.
            refused = verify(fresh);
            return refused == 0;
        };
    }
    const sys::SaveResult result =
        sys::safe_save(path, std::string(static_cast<const char*>(data), size), options);
    switch (result.step) {
    case sys::SaveStep::None:
        return 0;
    case sys::SaveStep::Create:
        return STREAM_OPEN_FAILURE;
    case sys::SaveStep::Verify:
        return refused;
    default:
        return STREAM_WRITE_FAILURE;
    }
}

int save_staged(const std::wstring& path, const std::function<int(Stream&)>& write, const SaveCheck& verify,
                bool keepPrevious, SaveFlushes flushes)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4096); // a memory stream writes only into a vector with storage
    StreamMem memory;
    memory.AttachVector(&bytes);
    const int code = write(memory);
    memory.Detach();
    // A failed writer ends the save before anything on the disc is touched.
    if (code != 0)
        return code;
    return save_file_safely(path, bytes.data(), bytes.size(), verify, keepPrevious, flushes);
}

int load_file_safely(const std::wstring& path, const std::function<int(const std::wstring& file)>& read,
                     bool* fellBack)
{
    int first = 0;
    bool tried = false;
    // The reader can run more than once, so it must start its result afresh on each call. Only the
    // first code is kept: if the file gives 5 and its previous version 7, the caller gets 5.
    const sys::LoadResult result = sys::safe_load_path(path, [&](const std::wstring& file) {
        const int code = read(file);
        if (!tried)
            first = code;
        tried = true;
        return code == 0;
    });
    if (fellBack != nullptr)
        *fellBack = result.source == sys::LoadSource::Previous;
    if (result.Ok())
        return 0;
    if (tried && first != 0)
        return first;
    // Missing or unreadable: the reader's own answer for it.
    return read(path);
}

} // namespace k7700
