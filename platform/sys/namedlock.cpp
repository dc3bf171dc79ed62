#include "platform/sys/namedlock.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/sys/clockwait.h"
#include "platform/sys/objectname.h"
#include "platform/sys/winerror.h"

namespace sys
{

// The state of one lock name in this process. m protects busy, owner and
// count; fd and pid do not change after construction.
struct NamedLock::Shared {
    int fd = -1;
    pid_t pid = 0; // the process that opened fd (a forked child opens its own)
    std::mutex m;
    std::condition_variable cv;
    bool busy = false;     // a thread holds the file lock or is taking it
    std::thread::id owner; // the holding thread while count > 0
    unsigned count = 0;    // the owner's Lock calls not yet undone

    ~Shared()
    {
        if (fd >= 0)
            close(fd);
    }
};

namespace
{

// Opens (making it when missing) a lock file, mode 0600, never through a link.
int open_lock_file(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        set_last_error_from_errno();
        return -1;
    }
    struct stat st {
    };
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 07777) != 0600)
        fchmod(fd, 0600);
    return fd;
}

// One Shared per lock file in this process, so that ownership is per thread
// whatever object a thread uses. g_registry_lock protects g_registry.
std::mutex g_registry_lock;
std::map<std::string, std::weak_ptr<NamedLock::Shared>> g_registry;

std::shared_ptr<NamedLock::Shared> shared_for(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_registry_lock);
    std::weak_ptr<NamedLock::Shared>& slot = g_registry[path];
    if (auto existing = slot.lock(); existing && existing->pid == getpid())
        return existing;
    const int fd = open_lock_file(path);
    if (fd < 0)
        return nullptr;
    auto created = std::make_shared<NamedLock::Shared>();
    created->fd = fd;
    created->pid = getpid();
    slot = created;
    return created;
}

// Takes the file lock against other processes. timer is set for a finite,
// non-zero time-out.
bool take_file_lock(int fd, uint32_t timeout_ms, std::optional<detail::TimedWait>& timer)
{
    const int how = timeout_ms == INFINITE ? LOCK_EX : LOCK_EX | LOCK_NB;
    for (;;) {
        if (flock(fd, how) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            set_last_error_from_errno();
            return false;
        }
        if (!timer || timer->expired()) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        timer->pause();
    }
}

} // namespace

std::string named_lock_path(std::string_view name)
{
    const std::string file = object_file_name(name);
    if (file.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    const std::string dir = runtime_directory();
    if (dir.empty())
        return {};
    return dir + "/" + file + ".lock";
}

NamedLock::NamedLock(std::string_view name)
{
    const std::string path = named_lock_path(name);
    if (!path.empty())
        shared_ = shared_for(path);
}

NamedLock::~NamedLock() = default;

bool NamedLock::Lock(uint32_t timeout_ms)
{
    if (!shared_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Shared& s = *shared_;
    const std::thread::id me = std::this_thread::get_id();

    // Built before s.m is locked: a clock notification takes the registry of
    // waiters, then s.m.
    std::optional<detail::TimedWait> timer;
    if (timeout_ms != INFINITE && timeout_ms != 0)
        timer.emplace(timeout_ms, &s.m, &s.cv);

    std::unique_lock<std::mutex> lock(s.m);
    if (s.count > 0 && s.owner == me) {
        ++s.count;
        return true;
    }
    // Another thread of this process holds it or is taking it.
    while (s.busy) {
        if (timeout_ms == INFINITE) {
            s.cv.wait(lock);
            continue;
        }
        if (!timer || timer->expired()) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        timer->block(lock);
    }
    s.busy = true;
    lock.unlock();

    // Other threads of the process see it busy while this one waits for
    // other processes.
    const bool taken = take_file_lock(s.fd, timeout_ms, timer);

    lock.lock();
    if (!taken) {
        s.busy = false;
        lock.unlock();
        s.cv.notify_one();
        return false;
    }
    s.owner = me;
    s.count = 1;
    return true;
}

bool NamedLock::Unlock()
{
    if (!shared_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Shared& s = *shared_;
    {
        std::lock_guard<std::mutex> lock(s.m);
        if (s.count == 0 || s.owner != std::this_thread::get_id()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--s.count > 0)
            return true;
        flock(s.fd, LOCK_UN);
        s.owner = std::thread::id();
        s.busy = false;
    }
    s.cv.notify_one();
    return true;
}

SingleInstance::SingleInstance(std::string_view name)
{
    const std::string path = named_lock_path(name);
    if (path.empty())
        return;
    const int fd = open_lock_file(path);
    if (fd < 0)
        return;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            set_last_error_from_errno();
        close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        close(fd_);
}

} // namespace sys
