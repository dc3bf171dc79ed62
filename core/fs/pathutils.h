#pragma once
// Splitting and joining path texts, beside the path builders of
// core/fs/filesystem.h where those differ at the edges. Pure functions of
// their arguments: nothing here touches the file system. The separator is
// '/'; the last separator and the last '.' are the last occurrences in the
// whole text.

#include <string>
#include <utility>

namespace k7700
{

// The name when the folder is empty; folder + name when the folder ends with
// a separator; else folder + '/' + name (an empty name included).
std::wstring CombinePath(const std::wstring& dir, const std::wstring& name);
std::wstring CombinePath3(const std::wstring& first, const std::wstring& second, const std::wstring& third);
// The text after the last separator; the whole path when there is none.
std::wstring GetFileNamePart(const std::wstring& path);
// The text before the last separator; empty when there is none; "/" for an
// entry of the root.
std::wstring GetParentDirectory(const std::wstring& path);
// (text before the last separator, the rest beginning with that separator);
// (empty, path) when there is none.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path);
// (stem, extension with its dot) split at the last '.'; (path, empty) when
// there is no '.', or the text before the last '.' is empty or dots only.
// The whole text counts: a '.' in a folder name splits when the file name
// has none.
std::pair<std::wstring, std::wstring> SplitExtension(const std::wstring& path);
// The stem of SplitExtension of the file name part.
std::wstring GetFileTitle(const std::wstring& path);
// The stem of SplitExtension followed by the new extension (with its dot).
std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension);
// The text before the last '.'; the whole path when there is none.
std::wstring RemoveExtension(const std::wstring& path);

} // namespace k7700
