// Replaces the global allocation functions of this test program so that the
// damaged-input tests can tell how much one read asked for at once.

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/model/project/project_testutil.h"

namespace
{
std::atomic<size_t> largest{0};
} // namespace

void* operator new(size_t size)
{
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace projecttest
{

size_t largest_allocation()
{
    return largest.load();
}

void reset_largest_allocation()
{
    largest.store(0);
}

} // namespace projecttest
