#pragma once
// Makes a folder (or a file) immutable while the object lives, as on a
// write-protected volume: nothing can be created, renamed, deleted or
// written in it, not even by the super-user.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

class ImmutableFolder
{
  public:
    explicit ImmutableFolder(const std::filesystem::path& path) : path_(path) { ok_ = Set(true); }
    ~ImmutableFolder() { Release(); }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    void Release()
    {
        if (ok_)
            Set(false);
        ok_ = false;
    }
    bool ok() const { return ok_; }

  private:
    bool Set(bool on)
    {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    std::filesystem::path path_;
    bool ok_ = false;
};
