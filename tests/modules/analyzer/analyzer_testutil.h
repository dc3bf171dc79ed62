#pragma once
// A small analyser project on disc for the model's tests:
//   root 1 ─ machine "m" 2 ─ point "p" 3 ─ measurements "a" 4, "b" 5 and
//   "c" 6 (inactive, one stored record of time at(1)), all time-signal
//   cells of four samples;
//                           ─ point "q" 7 (no measurement).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/buffer/databuffer.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"

namespace analyzertest
{

inline constexpr const wchar_t* kProject = L"proj";

// Writes the project into `root`; false when a step failed.
inline bool make_project(const std::filesystem::path& root, const wchar_t* name = kProject)
{
    k7700::ProjectAnalyser project;
    if (!projecttest::build_tree(project, {{1, "m"}, {2, "p"}, {3, "a"}, {3, "b"}, {3, "c"}, {2, "q"}}))
        return false;
    for (int32_t id : {4, 5, 6}) {
        k7700::k7700_item meas = *project.GetItem(id);
        meas.data.definition.cell_type = buftest::time_type();
        meas.data.definition.active = id != 6;
        if (project.UpdateItem(meas, true) != 0)
            return false;
    }
    // An inactive measurement is kept only with stored data.
    const std::wstring folder = (root / name).wstring();
    std::filesystem::create_directories(root / name / "data");
    const auto stored = buftest::make_buffer(buftest::time_type(), nullptr, 6);
    if (!buftest::commit_time(*stored, 9.0, 1, false) ||
        !stored->Save(k7700::project_data_dir(folder), buftest::at(1), folder))
        return false;
    return project.SaveAs(root.wstring(), name) == 0;
}

// Writes the stored reference of an overall-value measurement: the file
// "Ref_%05d.bin" of the cell id in `refFolder` (made when missing).
inline void write_value_reference(const std::filesystem::path& refFolder, int32_t id, double value)
{
    buftest::HeaderFields header;
    header.cellId = static_cast<uint32_t>(id);
    header.valueCount = 1;
    buftest::Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    std::filesystem::create_directories(refFolder);
    char name[32];
    std::snprintf(name, sizeof name, "Ref_%05d.bin", id);
    buftest::write_file(refFolder / name, buftest::join({buftest::header_bytes(header), bytes}));
}

// The cell ids of a vector of buffers, in order.
inline std::vector<int32_t> ids_of(const std::vector<k7700::DataBuffer*>& cells)
{
    std::vector<int32_t> ids;
    for (const k7700::DataBuffer* cell : cells)
        ids.push_back(cell->GetItem().id);
    return ids;
}

} // namespace analyzertest
