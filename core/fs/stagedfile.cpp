#include "core/fs/stagedfile.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/fs/filesystem.h"

namespace k7700
{

StagedFile::~StagedFile()
{
    Abandon();
}

bool StagedFile::Open(const std::wstring& path)
{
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
    if (!open_ || error_ != 0) {
        if (error_ == 0)
            error_ = STREAM_OPEN_FAILURE;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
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

int StagedFile::Commit()
{
    if (!open_)
        return error_ != 0 ? error_ : STREAM_OPEN_FAILURE;
    if (error_ == 0 && file_.Flush() != 0)
        error_ = STREAM_WRITE_FAILURE;
    file_.Close();
    open_ = false;
    if (error_ == 0 && !move_file(nullptr, tmpPath_, path_))
        error_ = STREAM_WRITE_FAILURE;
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

int save_staged(const std::wstring& path, const std::function<int(Stream&)>& write)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4096); // a memory stream writes only into a vector with storage
    StreamMem memory;
    memory.AttachVector(&bytes);
    const int code = write(memory);
    memory.Detach();
    if (code != 0)
        return code;
    StagedFile file;
    if (!file.Open(path))
        return file.GetError();
    if (!file.Write(bytes.data(), bytes.size()) || file.Written() != bytes.size()) {
        file.Abandon();
        return STREAM_WRITE_FAILURE;
    }
    return file.Commit();
}

} // namespace k7700
