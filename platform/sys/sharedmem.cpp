/*
 * Wraps POSIX shared-memory objects in two owning types, one for the descriptor and one for the
 * mapping, and keeps a pool of large private buffers. A handle is first created or opened by name;
 * a view is then mapped from it after checks against the handle's access and the object's present
 * size. The mapping does not depend on the descriptor, so the handle may be closed while the view
 * is in use. The buffer pool is independent of both and is shared by all threads under one mutex.
 */
#include "platform/sys/sharedmem.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sys/objectname.h"
#include "platform/sys/winerror.h"

namespace sys
{

// An empty result is the sign of an unusable name: Create, Open and Unlink turn it into
// ERROR_INVALID_NAME, Exists into false.
std::string shm_object_name(std::string_view name)
{
    const std::string file = object_file_name(name);
    return file.empty() ? std::string() : "/" + file;
}

SharedMemoryHandle::~SharedMemoryHandle()
{
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
SharedMemoryHandle::SharedMemoryHandle(SharedMemoryHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), access_(other.access_)
{
}

SharedMemoryHandle& SharedMemoryHandle::operator=(SharedMemoryHandle&& other) noexcept
{
    // Without this test a self-move would close the very descriptor it is about to take over.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        access_ = other.access_;
    }
    return *this;
}

bool SharedMemoryHandle::Create(std::string_view name, uint64_t size)
{
    // The old object is given up before any check, so a failed call leaves the handle closed.
    Close();
    const std::string object = shm_object_name(name);
    if (object.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // off_t is signed: a size above its maximum would not survive the cast for ftruncate below.
    if (size == 0 || size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // O_EXCL makes the test for an existing name and the creation one step, so of two processes
    // racing for a name just one succeeds.
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            set_last_error_from_errno();
        return false;
    }
    // The umask may have taken bits away; the owner must read and write.
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // errno is read before close and shm_unlink can change it. The name is removed as well, or
        // the half-made object would make the next Create fail with ERROR_ALREADY_EXISTS.
        set_last_error_from_errno();
        close(fd);
        shm_unlink(object.c_str());
        return false;
    }
    fd_ = fd;
    access_ = ShmAccess::ReadWrite;
    return true;
}

bool SharedMemoryHandle::Open(std::string_view name, ShmAccess access)
{
    Close();
    const std::string object = shm_object_name(name);
    if (object.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const int flags = (access == ShmAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int fd = shm_open(object.c_str(), flags, 0);
    if (fd < 0) {
        set_last_error_from_errno();
        return false;
    }
    // The namespace is shared by all users: an object someone else made under
    // our name is not ours to trust.
    struct stat st {
    };
    // The owner is read from the open descriptor, not looked up by name, so the object tested is
    // the one that is kept.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        close(fd);
        return false;
    }
    fd_ = fd;
    access_ = access;
    return true;
}

void SharedMemoryHandle::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

// Asks the system on each call, because the object can be resized through another descriptor. A
// failed fstat also gives 0.
uint64_t SharedMemoryHandle::Size() const
{
    struct stat st {
    };
    if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// Does not look at the owner, so it can be true for an object that Open refuses.
bool SharedMemoryHandle::Exists(std::string_view name)
{
    const std::string object = shm_object_name(name);
    if (object.empty())
        return false;
    const int fd = shm_open(object.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // There, but not open to us.
    return errno == EACCES;
}

bool SharedMemoryHandle::Unlink(std::string_view name)
{
    const std::string object = shm_object_name(name);
    if (object.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (shm_unlink(object.c_str()) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

SharedMemoryView::~SharedMemoryView()
{
    Unmap();
}

SharedMemoryView::SharedMemoryView(SharedMemoryView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), access_(other.access_)
{
}

SharedMemoryView& SharedMemoryView::operator=(SharedMemoryView&& other) noexcept
{
    if (this != &other) {
        Unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        access_ = other.access_;
    }
    return *this;
}

bool SharedMemoryView::Map(const SharedMemoryHandle& handle, ShmAccess access, std::size_t length)
{
    // A view mapped before is gone even when one of the checks below fails.
    Unmap();
    if (!handle.IsOpen()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A writable shared mapping needs a descriptor opened for writing; a read-only view of a
    // read-write handle is allowed.
    if (access == ShmAccess::ReadWrite && handle.access() != ShmAccess::ReadWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const uint64_t object_size = handle.Size();
    if (length == 0)
        length = static_cast<std::size_t>(object_size);
    // A length still 0 here means an empty object or a failed Size. For an object of 4096 bytes,
    // length 0 maps 4096 and length 5000 is refused.
    if (length == 0 || length > object_size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int protection = access == ShmAccess::ReadWrite ? PROT_READ | PROT_WRITE : PROT_READ;
    void* data = mmap(nullptr, length, protection, MAP_SHARED, handle.fd(), 0);
    if (data == MAP_FAILED) {
        set_last_error_from_errno();
        return false;
    }
    data_ = data;
    size_ = length;
    access_ = access;
    return true;
}

// munmap needs the length that was mapped, so data_ and size_ change together; clearing them makes
// a second call harmless.
void SharedMemoryView::Unmap()
{
    if (data_ != nullptr)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

// ------------------------------------------------ private large buffers

namespace
{

// Buffers given back, for the next request of their size. Never destroyed:
// a ring may be given back while the process ends.
struct KeptBuffers {
    std::mutex lock;
    // Still mapped addresses, each with the byte count it was allocated with.
    std::vector<std::pair<uint8_t*, size_t>> buffers;
};

KeptBuffers& kept_buffers()
{
    static auto* kept = new KeptBuffers;
    return *kept;
}

} // namespace

uint8_t* AllocLargeBuffer(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    {
        KeptBuffers& kept = kept_buffers();
        std::lock_guard guard(kept.lock);
        // Only an exact size fits, since the caller will give the buffer back with its own byte
        // count. The entry is erased under the lock, so no two callers get the same buffer.
        for (auto it = kept.buffers.begin(); it != kept.buffers.end(); ++it) {
            if (it->second == bytes) {
                uint8_t* buffer = it->first;
                kept.buffers.erase(it);
                return buffer;
            }
        }
    }
    // The lock is already released here, so a slow mapping does not hold up other threads.
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the buffer works in small ones.
    ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<uint8_t*>(p);
}

void FreeLargeBuffer(uint8_t* buffer, size_t bytes)
{
    if (buffer == nullptr || bytes == 0)
        return;
#ifdef MADV_FREE
    // The pages stay mapped; the system takes them back (and gives zeros in
    // their place) only when memory runs short. Without the advice the
    // buffer is not kept: it would hold its memory for good.
    if (::madvise(buffer, bytes, MADV_FREE) == 0) {
        // The advice must come before the buffer is listed: once it is in the list another thread
        // may take and fill it, and late advice could discard that data. With eight buffers kept,
        // a ninth falls through to munmap.
        KeptBuffers& kept = kept_buffers();
        std::lock_guard guard(kept.lock);
        if (kept.buffers.size() < kKeptLargeBuffers) {
            kept.buffers.emplace_back(buffer, bytes);
            return;
        }
    }
#endif
    ::munmap(buffer, bytes);
}

} // namespace sys
