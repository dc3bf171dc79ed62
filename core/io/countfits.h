#pragma once
// The bound on a count read from a stream: a damaged count must never size
// anything much beyond what the stream still holds.

#include <cstdint>

#include "core/io/stream.h"

namespace k7700
{

// A stored count of elements that take at least `bytes` each: false with
// STREAM_BLOCK_OVERRUN when more than `freeCount` of them could not fit in
// what remains of the stream (STREAM_READ_FAILURE when the stream cannot
// tell its position). Counts up to `freeCount` pass unchecked.
inline bool count_fits(Stream& stream, uint64_t count, uint64_t bytes, uint64_t freeCount)
{
    if (count <= freeCount)
        return true;
    const int64_t position = stream.Tell();
    const int64_t size = stream.Size();
    if (position < 0 || size < position) {
        stream.error = STREAM_READ_FAILURE;
        return false;
    }
    if (count * bytes > static_cast<uint64_t>(size - position)) {
        stream.error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    return true;
}

} // namespace k7700
