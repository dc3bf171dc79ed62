#include "platform/sys/largebuffer.h"

#include <sys/mman.h>

namespace sys
{

uint8_t* AllocLargeBuffer(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the buffer works in small ones.
    ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<uint8_t*>(p);
}

void FreeLargeBuffer(uint8_t* buffer, size_t bytes)
{
    if (buffer != nullptr && bytes != 0)
        ::munmap(buffer, bytes);
}

} // namespace sys
