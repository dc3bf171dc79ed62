#pragma once
// The items of an analyser project as stored on disc, for the window tests
// that check what a change wrote.

#include "model/project/project.h"

#include <filesystem>
#include <string>
#include <vector>

namespace analysertest
{

// The names of the stored project's items in order, each indented by two
// blanks per level; empty when the project does not load.
inline std::vector<std::wstring> tree_on_disc(const std::filesystem::path& root, const std::wstring& name)
{
    k7700::ProjectAnalyser project;
    std::vector<std::wstring> names;
    if (project.Load(root.wstring(), name, true) != 0)
        return names;
    for (uint32_t i = 0; i < project.Count(); ++i) {
        const k7700::k7700_item* item = project.ItemAt(i);
        names.push_back(std::wstring(static_cast<size_t>(item->data.kind) * 2, L' ') + item->GetName());
    }
    return names;
}

} // namespace analysertest
