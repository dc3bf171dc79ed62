#pragma once
// Named locks shared by the processes of the machine, standing in for the
// "Global\..." named mutexes: an flock on a file in the runtime directory
// (sys::runtime_directory()), whose name is the sanitised object name with
// ".lock" ("Global\K7700_RUNNING" -> "Global_K7700_RUNNING.lock", mode 0600).
// The lock files stay; a lock held by a process that ends is released by the
// system.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sys/sync.h"

namespace sys
{

// The lock file of a named object; empty, with the last error set, when the
// name is empty or there is no runtime directory.
std::string named_lock_path(std::string_view name);

// Ownership is per thread, as with a mutex: the owning thread may take the
// lock again (each Lock needs its Unlock), other threads of the process and
// other processes wait. All NamedLock objects of one name in a process share
// that ownership. Time-outs are measured with sys::clock() (a fake clock
// makes them pass when its time moves), the lock of another process is tried
// again every few milliseconds meanwhile.
//
// Destroying the last object of a name in the process closes the lock file,
// which releases the lock even when it was still held.
class NamedLock
{
  public:
    explicit NamedLock(std::string_view name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // The lock file could be opened; when not, every call fails.
    bool IsValid() const { return shared_ != nullptr; }

    // Waits at most `timeout_ms` (INFINITE: without limit). False on time-out
    // (last error ERROR_TIMEOUT) or failure (last error from the system).
    bool Lock(uint32_t timeout_ms = INFINITE);
    bool TryLock() { return Lock(0); }
    // False (ERROR_NOT_OWNER) when the calling thread does not hold it.
    bool Unlock();

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

// Holds the named lock for the life of the object, if no one else holds it.
// It takes the lock through its own opening of the lock file, so a second
// SingleInstance of the same name finds it taken even in the same process.
class SingleInstance
{
  public:
    explicit SingleInstance(std::string_view name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another holder has the lock (last error ERROR_ALREADY_EXISTS)
    // and also when the lock could not be made at all (last error from the
    // system): either way this instance must not go on as the only one.
    bool AlreadyRunning() const { return fd_ < 0; }

  private:
    int fd_ = -1;
};

} // namespace sys
