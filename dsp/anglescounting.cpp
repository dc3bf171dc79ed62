/*
 * Holds the reader in one atomic pointer; a query loads it once, so the null test and the call see
 * the same function.
 */
#include "dsp/anglescounting.h"

#include <atomic>

namespace SignalAnalysis
{
namespace
{

std::atomic<AnglesCountingSource> g_source{nullptr};

} // namespace

void set_angles_counting_source(AnglesCountingSource source)
{
    g_source.store(source, std::memory_order_release);
}

bool angles_counting()
{
    const AnglesCountingSource source = g_source.load(std::memory_order_acquire);
    return source != nullptr && source();
}

} // namespace SignalAnalysis
