#pragma once
// What a measurement's processor does on the monitoring system's buttons:
// the online cell of the measurement forwards the button commands of the
// servers to it. The data processors and the binary-input processors of
// the IO board implement it.

#include <cstdint>

class IOnlineCellCmdListener
{
  public:
    virtual ~IOnlineCellCmdListener() = default;
    virtual void OnOneReadingButton() = 0;
    // `stop`: the end of the button's time, FILETIME ticks.
    virtual void OnAllReadingsButton(uint32_t mask, uint64_t stop) = 0;
    // The active button mask, 0 for none (ends a button whose time passed).
    virtual uint32_t OnAllReadingsButtonTimeout() = 0;
};
