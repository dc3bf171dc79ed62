#pragma once
// A list of texts kept in a file (one a line), through which a list box
// keeps the user's order of its entries from one opening to the next. The
// file exists only while the user's order differs from the sorted one.

#include <string>
#include <vector>

#include "platform/sys/cstring.h"

class ItemOrderFile
{
  public:
    // The entries in the stored order: the stored ones still present, then
    // the present ones the file lacks. When the kept ones were sorted (or
    // none was kept), the whole result is sorted and the file deleted.
    std::vector<CString> Merge(const std::vector<CString>& present, const std::wstring& path);
    // Stores the user's order: 0, or 24 when the folder or the file could
    // not be written. A sorted list deletes the file; an unchanged one
    // writes nothing.
    int Save(const std::vector<CString>& entries);
    // Deletes the file and forgets the list.
    void Clear();

  private:
    void DeleteFile();

    std::vector<CString> stored_; // the file's list
    std::wstring path_;
    bool saved_ = false;
};
