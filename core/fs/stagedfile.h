#pragma once
// An output file that is written under a temporary name beside its final
// name (the final name + ".tmp") and takes the final name only when Commit
// succeeds. A file that failed, or that is abandoned or destroyed before
// Commit, is removed, so the final name always holds either a whole new
// file or whatever it held before.
//
// Errors are the streams' codes: 26 when the temporary file cannot be
// created, 24 once a write, the flush or the rename failed. After the first
// error nothing more is written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/io/stream.h"

namespace k7700
{

class StagedFile
{
  public:
    StagedFile() = default;
    // An uncommitted file is removed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Abandons the previous file, then creates the temporary file of
    // `path`. False with error 26 when it cannot be made.
    bool Open(const std::wstring& path);
    // False (and error 24) when the bytes did not all go through, or when an
    // earlier error stands.
    bool Write(const void* data, size_t count);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Closes the file and gives it its final name: 0, or the error code of
    // the first failure (the file is then removed). `replace` false takes
    // only a free name: an entry under it stays and the commit fails (9).
    // A folder under the final name is never replaced.
    int Commit(bool replace = true);
    // Closes and removes an uncommitted file.
    void Abandon();

    bool IsOpen() const { return open_; }
    int GetError() const { return error_; }
    // Bytes written since Open.
    uint64_t Written() const { return written_; }
    const std::wstring& Path() const { return path_; }

  private:
    StreamFile file_;
    std::wstring path_;    // the final name
    std::wstring tmpPath_; // where the file is written
    bool open_ = false;
    int error_ = 0;
    uint64_t written_ = 0;
};

// The program's one way to replace a file the user keeps (see
// platform/sys/safesave.h): the bytes go into a fresh file beside `path`,
// are flushed, checked by `verify` (given the fresh file's path; 0 accepts,
// any other code refuses and is returned), the previous file is kept as
// "<name>.backup" and the fresh file takes the name. 0, or 26 when the fresh
// file cannot be made, 24 when writing (a full disc), keeping or renaming
// failed; `path` is then as it was and no fresh file remains.
using SaveCheck = std::function<int(const std::wstring& freshPath)>;
// Which of a save's two forced flushes it makes: the fresh file before the
// rename, the folder after it (sys::SaveOptions says who may leave one out).
struct SaveFlushes {
    bool fresh = true;
    bool folder = true;
};
// `keepPrevious` false keeps no "<name>.backup" (for files in folders whose
// every entry is shown to the user).
int save_file_safely(const std::wstring& path, const void* data, size_t size, const SaveCheck& verify = {},
                     bool keepPrevious = true, SaveFlushes flushes = {});

// Replaces `path` with what `write` puts into a stream (0 or the error code
// of the first failure): the content is made in memory, then saved by
// save_file_safely.
int save_staged(const std::wstring& path, const std::function<int(Stream&)>& write,
                const SaveCheck& verify = {}, bool keepPrevious = true, SaveFlushes flushes = {});

// Reads a file the user keeps through `read` (given a path; 0 when the file
// was whole, else the reader's code). A damaged file gives way to its
// previous version, which is announced (platform/sys/safesave.h); when
// neither is whole, the code of the first read. `fellBack` (optional) tells
// whether the previous version was used.
int load_file_safely(const std::wstring& path, const std::function<int(const std::wstring& file)>& read,
                     bool* fellBack = nullptr);

// A folder that is filled beside its final name (the final name + ".tmp")
// and replaces whatever the final name held only when Commit succeeds. An
// abandoned or destroyed folder is removed with its files, so the final
// name keeps its earlier folder (or file) whole until the new one is
// complete. Errors are the file layer's codes of the failed step (24 when
// the temporary folder cannot take the final name).
class StagedFolder
{
  public:
    StagedFolder() = default;
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Abandons the previous folder, then makes an empty temporary folder
    // for `path` (an earlier one is removed first): 0 or the error code.
    int Open(const std::wstring& path);
    // Where the files go until Commit.
    const std::wstring& Path() const { return tmpPath_; }
    // Replaces the final name by the temporary folder: 0 or the error code
    // (the temporary folder is then removed).
    int Commit();
    void Abandon();

  private:
    std::wstring path_;
    std::wstring tmpPath_;
    bool open_ = false;
};

} // namespace k7700
