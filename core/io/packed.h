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

// A field of a packed record, held as its bytes. It reads as a copy of its
// value and is written as a whole, so neither a reference nor a pointer of
// the value's type can be bound to a place the type cannot align: such code
// does not compile (std::min(h.count, n) must name its type, &h.count is no
// uint32_t*). Same size and layout as T, alignment 1, trivially copyable.
template <typename T> class field
{
  public:
    static_assert(std::is_trivially_copyable_v<T>);

    operator T() const { return load<T>(bytes_); }
    T get() const { return load<T>(bytes_); }
    field& operator=(const T& value)
    {
        store(bytes_, value);
        return *this;
    }

    template <typename U> field& operator+=(const U& v) { return *this = static_cast<T>(get() + v); }
    template <typename U> field& operator-=(const U& v) { return *this = static_cast<T>(get() - v); }
    template <typename U> field& operator*=(const U& v) { return *this = static_cast<T>(get() * v); }
    template <typename U> field& operator/=(const U& v) { return *this = static_cast<T>(get() / v); }
    template <typename U> field& operator|=(const U& v) { return *this = static_cast<T>(get() | v); }
    template <typename U> field& operator&=(const U& v) { return *this = static_cast<T>(get() & v); }
    template <typename U> field& operator^=(const U& v) { return *this = static_cast<T>(get() ^ v); }
    field& operator++() { return *this += 1; }
    field& operator--() { return *this -= 1; }
    T operator++(int)
    {
        const T old = get();
        ++*this;
        return old;
    }
    T operator--(int)
    {
        const T old = get();
        --*this;
        return old;
    }

  private:
    unsigned char bytes_[sizeof(T)];
};

} // namespace k7700::packed
