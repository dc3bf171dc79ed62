#pragma once
// The process-wide write budget of the data files: counts the bytes and
// records appended, marks saving intervals by size, count or period, and
// carries the data-write-failed flag that the hardware modules read. The
// continuous saving of the analyser starts and polls it.

#include <cstdint>

#include "platform/sys/sync.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class WriteBudget
{
  public:
    static WriteBudget& Instance();

    // period in 100-ns units; 0 for none.
    void Start(bool enable, uint64_t limit, uint64_t periodTicks, bool align);
    void AddWritten(uint64_t bytes);
    void Begin(const sys::FILETIME& now);
    void Poll(const sys::FILETIME& now);
    void Acknowledge();
    void SetRangeNames(bool value);
    // Setting it takes the thread's last error as the failure's cause: call
    // it right after the failed write.
    void SetWriteFailed(bool value);

    bool IsEnabled();
    bool IsReached();
    bool WriteFailed();
    // The Win32 code of the failed write's cause (0: none known).
    uint32_t FailureCause();
    sys::FILETIME ReachedTime();
    uint64_t BytesWritten();
    int32_t Count();

    WriteBudget();

    // lock guards every field below.
    sys::CriticalSection lock;
    uint8_t enabled = 0;
    uint64_t byteLimit = 0;
    uint64_t period = 0;
    uint8_t hasPeriod = 0;
    uint8_t alignPeriod = 0;
    uint8_t rangeNames = 0;
    int32_t count = 0;
    int32_t countLimit = 3225806;
    uint8_t writeFailed = 0;
    uint32_t failureCause = 0;
    uint8_t reached = 0;
    uint8_t armed = 0;
    uint64_t bytesWritten = 0;
    sys::FILETIME nextTime;
    sys::FILETIME lastTime;
    sys::FILETIME reachedTime;
};

} // namespace k7700
