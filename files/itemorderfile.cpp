/*
 * Merges a stored order of texts with the entries now present and writes it back when it has
 * changed. Merge comes first, as it sets the path and the list that Save relies on; after a Save
 * that wrote or deleted the file, or after Clear, further Saves do nothing until the next Merge.
 */
#include "files/itemorderfile.h"

#include <algorithm>

#include "core/base/stamptext.h"
#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "files/fsutils.h"

std::vector<CString> ItemOrderFile::Merge(const std::vector<CString>& present, const std::wstring& path)
{
    path_ = path;
    saved_ = false;
    std::vector<std::wstring> lines;
    stored_.clear();
    if (k7700::exists(path) && utils::ReadTextLines(path, lines))
        stored_.assign(lines.begin(), lines.end());

    std::vector<CString> result;
    for (const CString& entry : stored_)
        if (std::find(present.begin(), present.end(), entry) != present.end() &&
            std::find(result.begin(), result.end(), entry) == result.end())
            result.push_back(entry);
    // Stored B, A, X with A, B, C present gives B, A, C. Stored A, C is in order, so the result is
    // A, B, C.
    const bool keptSorted = IsStrictlySorted(result);
    for (const CString& entry : present)
        if (std::find(result.begin(), result.end(), entry) == result.end())
            result.push_back(entry);
    if (keptSorted) {
        SortStrings(result);
        DeleteFile();
        stored_.clear();
    }
    return result;
}

int ItemOrderFile::Save(const std::vector<CString>& entries)
{
    if (saved_)
        return 0;
    if (IsStrictlySorted(entries)) {
        DeleteFile();
        stored_.clear();
        saved_ = true;
        return 0;
    }
    // saved_ stays false here, so a later call with a changed list still writes.
    if (entries == stored_)
        return 0;
    if (!CreateDirOrShowError(k7700::GetParentDirectory(path_)))
        return 24;
    if (!utils::WriteTextLines(path_, std::vector<std::wstring>(entries.begin(), entries.end())))
        return 24;
    stored_ = entries;
    saved_ = true;
    return 0;
}

void ItemOrderFile::Clear()
{
    DeleteFile();
    stored_.clear();
    saved_ = true;
}

void ItemOrderFile::DeleteFile()
{
    if (!path_.empty())
        k7700::delete_any(path_, nullptr);
}
