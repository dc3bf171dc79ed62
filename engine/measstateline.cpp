/*
 * Formats the status line of a measuring page from the mode, the reading count and the free disc
 * space, and remembers whether the disc ran full.
 */
#include "engine/measstateline.h"

#include "core/base/textconv.h"
#include "core/log/logger.h"
#include "text/langtexts.h"

namespace
{

constexpr double kBytesPerGb = 1024.0 * 1024.0 * 1024.0;
// Free gigabytes below which the disc counts as full.
constexpr double kMinimumFreeGb = 0.9995;

} // namespace

CString MeasStateLine::Update(bool realTime, int32_t readings)
{
    const wchar_t* mode = realTime ? L"RT" : L"nonRT";
    CString line;
    if (!showDisc_) {
        line.Format(L"%s;%s", lang::DeviceMsg::Measuring().c_str(), mode);
        return line;
    }
    CString space;
    uint64_t freeBytes = 0;
    // A missing query counts as a failed one.
    spaceUnknown_ = !query_ || !query_(freeBytes);
    if (spaceUnknown_) {
        space = k7700::no_value_text();
        if (!failureLogged_)
            MainLog.LogFormat(0, L"MeasEngineGuiUtils: free space of the data volume cannot be read");
        failureLogged_ = true;
    } else {
        const double gb = static_cast<double>(freeBytes) / kBytesPerGb;
        // The flag is not lowered again, even if space is freed later. The space field then stays
        // empty, while 0.9995 GB, just at the limit, still shows as 1.0GB.
        if (gb < kMinimumFreeGb)
            discFull_ = true;
        else
            space.Format(L"%.1fGB", gb);
    }
    if (showLoops_)
        line.Format(L"%s;%s;%d;%s", lang::DeviceMsg::ContinualSaving().c_str(), mode, readings,
                    space.GetString());
    else
        line.Format(L"%s;%s;%s", lang::DeviceMsg::Measuring().c_str(), mode, space.GetString());
    return line;
}
