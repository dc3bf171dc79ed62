// Replaces every form of the global allocation and deallocation functions
// (plain, array, nothrow and aligned, with and without size) so that the
// damaged-input tests can tell how much one read asked for. Every form goes
// to malloc/aligned_alloc and free, so that a sanitizer sees matching pairs
// whichever form a library uses.

#include "tests/support/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<size_t> largest{0};
std::atomic<size_t> total{0};

void count(size_t size)
{
    total.fetch_add(size, std::memory_order_relaxed);
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void* allocate(size_t size) noexcept
{
    count(size);
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(size_t size, std::align_val_t alignment) noexcept
{
    count(size);
    const size_t align = static_cast<size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

void* or_throw(void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(size_t size)
{
    return or_throw(allocate(size));
}
void* operator new[](size_t size)
{
    return or_throw(allocate(size));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return or_throw(allocate(size, alignment));
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return or_throw(allocate(size, alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, alignment);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace kr7test
{

void reset_allocations()
{
    largest.store(0);
    total.store(0);
}

size_t largest_allocation()
{
    return largest.load();
}

size_t allocated_bytes()
{
    return total.load();
}

} // namespace kr7test
