#pragma once
// Helpers of the project-record tests: fixture bytes, a memory stream over
// them, and the largest single allocation made while a reader runs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/io/stream.h"
#include "model/project/project.h"
#include "tests/support/fixtures.h"

namespace projecttest
{

inline std::vector<uint8_t> fixture_bytes(const std::string& name)
{
    const std::string bytes = kr7test::read_bytes(kr7test::fixture("project/" + name));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads a record from `bytes`; the stream's code in `error`, and whether
// the reader stopped exactly at the end in `atEnd`.
template <typename Record>
bool read_from(std::vector<uint8_t> bytes, Record& record, int32_t* error = nullptr, bool* atEnd = nullptr)
{
    if (bytes.empty())
        bytes.push_back(0); // a memory stream needs a block; Size() says 1
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const bool read = record.Read(stream);
    if (error != nullptr)
        *error = stream.error;
    if (atEnd != nullptr)
        *atEnd = stream.Tell() == static_cast<int64_t>(bytes.size());
    return read;
}

inline void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Makes `project` a new project in memory with the root 1 and then creates,
// in order, the items named under their parent ids; true when all were made.
inline bool build_tree(k7700::ProjectAnalyser& project,
                       const std::vector<std::pair<int32_t, const char*>>& items)
{
    k7700::k7700_item root = k7700::k7700_item::Default();
    root.id = 1;
    root.parent = 1;
    root.SetName("root", 0);
    project.NewInMemory(&root);
    for (const auto& [parent, name] : items) {
        k7700::k7700_item* item = nullptr;
        if (project.CreateItem(&item, parent, -1, name, 0, true) != 0)
            return false;
    }
    return true;
}

} // namespace projecttest
