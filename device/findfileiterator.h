#pragma once
// Walks the entries of one folder that match a pattern. The folder's own
// "." and ".." entries are never delivered, wherever the system lists them;
// every real entry is, the first two included.

#include <cstdint>
#include <string>

#include "platform/sys/fileapi.h"

class FindFileIterator
{
  public:
    FindFileIterator() = default;
    ~FindFileIterator() { Close(); }
    FindFileIterator(const FindFileIterator&) = delete;
    FindFileIterator& operator=(const FindFileIterator&) = delete;

    // Opens directory/pattern; valid when there is a first entry.
    void Open(const std::wstring& directory, const std::wstring& pattern);
    void Next();
    void Close();

    bool IsValid() const { return valid_; }
    bool IsDirectory() const;
    // The entry is a symbolic link (to a folder or a file), which a walk
    // must not follow.
    bool IsLink() const;
    uint64_t GetSize() const;
    std::wstring GetName() const { return entry_.cFileName; }
    std::wstring GetPath() const;

  private:
    // Moves past "." and "..".
    void SkipDots();

    bool valid_ = false;
    std::wstring directory_;
    sys::FindFile find_;
    sys::WIN32_FIND_DATAW entry_;
};
