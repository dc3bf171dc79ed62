/*
 * Walks the entries of a directory that match a pattern, keeping the current one in entry_. Open
 * and Next both end in SkipDots, so "." and ".." are passed over. The accessors read entry_
 * without a test and are meaningful only while valid_ is true.
 */
#include "device/findfileiterator.h"

#include <cwchar>

#include "core/fs/filesystem.h"

void FindFileIterator::Open(const std::wstring& directory, const std::wstring& pattern)
{
    Close();
    directory_ = directory;
    valid_ = find_.First(k7700::join_path(directory, pattern), entry_);
    SkipDots();
}

void FindFileIterator::Next()
{
    if (!valid_)
        return;
    valid_ = find_.Next(entry_);
    SkipDots();
}

void FindFileIterator::SkipDots()
{
    while (valid_ && (std::wcscmp(entry_.cFileName, L".") == 0 || std::wcscmp(entry_.cFileName, L"..") == 0))
        valid_ = find_.Next(entry_);
}

void FindFileIterator::Close()
{
    find_.Close();
    valid_ = false;
    directory_.clear();
}

bool FindFileIterator::IsDirectory() const
{
    return (entry_.dwFileAttributes & sys::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FindFileIterator::IsLink() const
{
    return (entry_.dwFileAttributes & sys::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

uint64_t FindFileIterator::GetSize() const
{
    // Widened before the shift, which would otherwise exceed 32 bits: high 1 and low 5 give
    // 4294967301.
    return (static_cast<uint64_t>(entry_.nFileSizeHigh) << 32) + entry_.nFileSizeLow;
}

std::wstring FindFileIterator::GetPath() const
{
    return k7700::join_path(directory_, entry_.cFileName);
}
