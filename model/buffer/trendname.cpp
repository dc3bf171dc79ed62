/*
 * Keeps one process-wide text; writing and copying it out take the same mutex, so no reader sees a
 * half-changed name.
 */
#include "model/buffer/trendname.h"

#include <mutex>

namespace k7700
{

namespace
{

// trendNameLock guards trendName.
std::mutex trendNameLock;
std::wstring trendName;

} // namespace

void set_current_trend_name(const std::wstring& name)
{
    std::lock_guard guard(trendNameLock);
    trendName = name;
}

std::wstring current_trend_name()
{
    std::lock_guard guard(trendNameLock);
    return trendName;
}

} // namespace k7700
