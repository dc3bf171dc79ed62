#pragma once

#include <cstddef>
#include <cstdint>

namespace sys
{

// A zeroed buffer of `bytes` for data that streams through it for a long
// time (a source's block ring of about 100 MB): mapped from the system
// directly, in large pages where the system gives them, so that filling it
// for the first time takes one fault per 2 MB instead of one per 4 kB.
// Null when the system refuses.
uint8_t* AllocLargeBuffer(size_t bytes);
// Gives back a buffer of AllocLargeBuffer with the same `bytes`.
void FreeLargeBuffer(uint8_t* buffer, size_t bytes);

} // namespace sys
