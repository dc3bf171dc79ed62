#pragma once
// Named shared memory: a POSIX shared-memory object named "/" plus the
// sanitised object name (sys::object_file_name), mode 0600, and views of it
// mapped for reading or for reading and writing. A plain wrapper: the header
// and locking of a shared block are its user's business.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys
{

enum class ShmAccess { Read, ReadWrite };

// The name of the shared-memory object for an object name; empty for an
// empty name.
std::string shm_object_name(std::string_view name);

// An open shared-memory object. Closing it leaves the object in the system
// until Unlink.
class SharedMemoryHandle
{
  public:
    SharedMemoryHandle() = default;
    ~SharedMemoryHandle();
    SharedMemoryHandle(SharedMemoryHandle&& other) noexcept;
    SharedMemoryHandle& operator=(SharedMemoryHandle&& other) noexcept;
    SharedMemoryHandle(const SharedMemoryHandle&) = delete;
    SharedMemoryHandle& operator=(const SharedMemoryHandle&) = delete;

    // Makes a new object of `size` bytes, all zero, open for reading and
    // writing. False when one of that name exists (ERROR_ALREADY_EXISTS), for
    // size 0 (ERROR_INVALID_PARAMETER) or on a system failure.
    bool Create(std::string_view name, uint64_t size);
    // Opens an existing object. False when there is none
    // (ERROR_FILE_NOT_FOUND) or it belongs to another user
    // (ERROR_ACCESS_DENIED).
    bool Open(std::string_view name, ShmAccess access);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    ShmAccess access() const { return access_; }
    int fd() const { return fd_; }
    // The object's size in bytes now; 0 when closed.
    uint64_t Size() const;

    static bool Exists(std::string_view name);
    // Removes the name; mapped views and open handles stay usable.
    static bool Unlink(std::string_view name);

  private:
    int fd_ = -1;
    ShmAccess access_ = ShmAccess::Read;
};

// A mapped view of a shared-memory object; unmapped when destroyed.
class SharedMemoryView
{
  public:
    SharedMemoryView() = default;
    ~SharedMemoryView();
    SharedMemoryView(SharedMemoryView&& other) noexcept;
    SharedMemoryView& operator=(SharedMemoryView&& other) noexcept;
    SharedMemoryView(const SharedMemoryView&) = delete;
    SharedMemoryView& operator=(const SharedMemoryView&) = delete;

    // Maps the first `length` bytes (0: the whole object). False when the
    // length goes beyond the object (touching such memory would kill the
    // process), or the handle was opened for reading and ReadWrite is asked
    // (ERROR_ACCESS_DENIED). A view mapped before is unmapped first.
    bool Map(const SharedMemoryHandle& handle, ShmAccess access, std::size_t length = 0);
    void Unmap();

    bool IsMapped() const { return data_ != nullptr; }
    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    ShmAccess access() const { return access_; }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    ShmAccess access_ = ShmAccess::Read;
};

// ------------------------------------------------ private large buffers

// A buffer of `bytes` for data that streams through it for a long time (a
// source's block ring of about 100 MB), whose bytes are all written before
// they are read: its content is undefined (zeros when new, or what an
// earlier user left in it). Mapped from the system directly, in large pages
// where the system gives them, so that filling it for the first time takes
// one fault per 2 MB instead of one per 4 kB. A buffer given back is kept
// for the next request of the same size, its pages left to the system to
// take back only when it runs short of memory: each measurement's rings
// then reuse the memory of the last one instead of having the system zero
// 100 MB again. Null when the system refuses.
uint8_t* AllocLargeBuffer(size_t bytes);
// Gives back a buffer of AllocLargeBuffer with the same `bytes`.
void FreeLargeBuffer(uint8_t* buffer, size_t bytes);
// How many given-back buffers are kept for reuse at most (one per board).
constexpr size_t kKeptLargeBuffers = 8;

} // namespace sys
