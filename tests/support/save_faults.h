#pragma once
// A disc that runs full in the middle of a save: installs the save
// protocol's write hook so that writes fail with ENOSPC once `room` bytes
// have gone through, as a full file system makes them fail.

#include <unistd.h>

#include <cerrno>

#include "platform/sys/safesave.h"

namespace kr7test
{

class FullDisc
{
  public:
    explicit FullDisc(unsigned long room) : room_(room)
    {
        hook_ = [this](int fd, const char* data, unsigned long count) -> long {
            if (room_ == 0) {
                errno = ENOSPC;
                return -1;
            }
            const unsigned long n = count < room_ ? count : room_;
            const long written = static_cast<long>(::write(fd, data, n));
            if (written > 0)
                room_ -= static_cast<unsigned long>(written);
            return written;
        };
        sys::set_save_write_hook(&hook_);
    }
    ~FullDisc() { sys::set_save_write_hook(nullptr); }
    FullDisc(const FullDisc&) = delete;
    FullDisc& operator=(const FullDisc&) = delete;

  private:
    unsigned long room_;
    sys::SaveWriteHook hook_;
};

} // namespace kr7test
