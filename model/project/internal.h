#pragma once
// Helpers shared by the stored records of the project tree (not for use
// outside model/project).

#include <cstdint>

#include "core/io/block.h"
#include "core/io/countfits.h"
#include "core/io/stream.h"

namespace k7700::project_detail
{

// Counts up to this are taken as stored whatever follows: elements that a
// block lacks read as defaults, and so few cost nothing.
constexpr uint64_t kFreeCount = 64;

// A stored count of elements that take `bytes` each in the file: false with
// STREAM_BLOCK_OVERRUN when more than kFreeCount of them could not fit in
// what remains of the stream, so that a damaged count never sizes anything
// much beyond the file.
inline bool count_fits(Stream& stream, uint64_t count, uint64_t bytes)
{
    return k7700::count_fits(stream, count, bytes, kFreeCount);
}

// Reads an optional sub-record stored as a u32 count of 0 or more followed by
// that many blocks: each block replaces the one before (so only the last one
// counts); past the enclosing block's end a fresh default takes its place.
// `make` gives a fresh default, `read` reads one.
template <typename Ptr, typename Make> bool read_optional_records(BlockReader& reader, Ptr& target, Make make)
{
    uint32_t count = 0;
    if (!reader.ReadInt32(count))
        return false;
    target.reset();
    for (uint32_t i = 0; i < count; ++i) {
        Ptr fresh = make();
        if (!reader.HasMore()) {
            // Every further pass would only put another default in place.
            target = std::move(fresh);
            return true;
        }
        if (!reader.ReadNested(*fresh))
            return false;
        target = std::move(fresh);
    }
    return true;
}

// Depth of nested records being read on this thread; a damaged file could
// otherwise nest them until the stack runs out.
class DepthGuard
{
  public:
    explicit DepthGuard(int limit) : entered_(depth() < limit)
    {
        if (entered_)
            ++depth();
    }
    ~DepthGuard()
    {
        if (entered_)
            --depth();
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool Entered() const { return entered_; }

  private:
    static int& depth()
    {
        thread_local int value = 0;
        return value;
    }
    bool entered_;
};

} // namespace k7700::project_detail
