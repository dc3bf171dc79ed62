/*
 * Cuts and joins path texts by searching for the last '/' or '.', with no normalising of what it
 * is given. Two functions hand over to the path builders of the file-system layer, and the
 * extension functions build on SplitExtension, except RemoveExtension, which searches by itself.
 */
#include "core/fs/pathutils.h"

#include "core/fs/filesystem.h"

namespace k7700
{

std::wstring CombinePath(const std::wstring& dir, const std::wstring& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == kPathSeparator)
        return dir + name;
    return dir + kPathSeparator + name;
}

std::wstring CombinePath3(const std::wstring& first, const std::wstring& second, const std::wstring& third)
{
    return CombinePath(CombinePath(first, second), third);
}

std::wstring GetFileNamePart(const std::wstring& path)
{
    return file_name(path);
}

std::wstring GetParentDirectory(const std::wstring& path)
{
    return parent_path(path);
}

std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path)
{
    // Unlike GetParentDirectory, an entry of the root gives an empty first part: "/a" becomes ("",
    // "/a").
    const std::size_t slash = path.rfind(kPathSeparator);
    if (slash == std::wstring::npos)
        return {std::wstring(), path};
    return {path.substr(0, slash), path.substr(slash)};
}

std::pair<std::wstring, std::wstring> SplitExtension(const std::wstring& path)
{
    const std::size_t dot = path.rfind(L'.');
    // Leading dots are no extension: for ".profile" the last dot is at 0 and the first other
    // character at 1, so the name stays whole.
    if (dot == std::wstring::npos || path.find_first_not_of(L'.') >= dot)
        return {path, std::wstring()};
    return {path.substr(0, dot), path.substr(dot)};
}

std::wstring GetFileTitle(const std::wstring& path)
{
    // The folder part goes first, so a dot in a folder name cannot split: "/a.b/c" gives "c".
    return SplitExtension(file_name(path)).first;
}

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension)
{
    return SplitExtension(path).first + extension;
}

std::wstring RemoveExtension(const std::wstring& path)
{
    // No exception for leading dots here: ".profile" becomes empty.
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(0, dot);
}

} // namespace k7700
