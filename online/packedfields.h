#pragma once
// The fields of the packed Sorvu records lie at any byte place, so they are
// never bound to references of their own type: each is read, written or
// converted through an aligned copy (core/io/packed.h).

#include "core/io/block.h"
#include "core/io/packed.h"

namespace k7700::packed
{

// One 4- or 8-byte field by the block reader's field rule.
template <typename T> bool read(BlockReader& reader, void* field)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    T value = load<T>(field);
    bool read = false;
    if constexpr (sizeof(T) == 8)
        read = reader.ReadInt64(value);
    else
        read = reader.ReadInt32(value);
    store(field, value);
    return read;
}

template <typename T> bool write(BlockWriter& writer, const void* field)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    const T value = load<T>(field);
    if constexpr (sizeof(T) == 8)
        return writer.WriteInt64(value);
    else
        return writer.WriteInt32(value);
}

} // namespace k7700::packed
