#pragma once
// Fields of packed records lie at any byte place, so they are never bound to
// references of their own type: each is read or written through an aligned
// copy.

#include <cstring>
#include <type_traits>

namespace k7700::packed
{

template <typename T> T load(const void* field)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, field, sizeof(T));
    return value;
}

template <typename T> void store(void* field, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(field, &value, sizeof(T));
}

} // namespace k7700::packed
