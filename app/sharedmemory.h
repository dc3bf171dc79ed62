#pragma once
// A named block of memory shared by the processes of the machine, guarded by
// a named lock. The block holds a 12-byte header and a data area:
//
//   offset 0  int32 LE  valid     1 while the content may be used, 0 after Invalidate
//   offset 4  int32 LE  capacity  bytes of the data area (the block is capacity + 12 long)
//   offset 8  int32 LE  length    bytes of the data area that hold the current record
//   offset 12 capacity bytes      the record (zero-filled at creation)
//
// One process creates the block with a capacity; others open it, read or
// write whole records, and mark it invalid when its content must no longer
// be used. Block and lock are named "Global\SharedBrenkData-<suffix>" and
// "Global\SharedBrenkMutex-<suffix>" (turned into shared-memory and lock-file
// names by the platform layer).
//
// Both are open to this user only (mode 0600): a block and lock that any
// process of any user may open would let anyone read or forge the records.
//
// A block lives as long as some process holds it open (between Create or
// Open and Unmap, or during the short opens of the queries). Each holder
// keeps a shared flock on its descriptor of the block; the holder that
// releases it last, or the first one to find a block nobody holds (left by a
// process that died), removes its name. These decisions are taken under the
// named lock.
//
// Failures are reported by the results (false or 0); nothing is logged or
// thrown. An object is used by one thread at a time.

#include "platform/sys/namedlock.h"
#include "platform/sys/sharedmem.h"

#include <cstdint>
#include <memory>
#include <string>

class SharedMemory
{
  public:
    // How the view is mapped (the access field).
    static constexpr int32_t AccessRead = 0;
    static constexpr int32_t AccessWrite = 1;
    static constexpr int32_t AccessReadWrite = 2;
    static constexpr int32_t NotMapped = 3;

    static constexpr int32_t HeaderSize = 12;

    explicit SharedMemory(const std::string& suffix);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // A block of this name exists (some process holds it).
    bool Exists();
    // Opens the block when it exists (true only when its capacity is the one
    // asked for), else creates it: valid, length 0, data zero-filled.
    bool Create(int32_t capacity);
    // `access` 0 read, 1 write, 2 read and write. With `markValid` an invalid
    // block is made valid again; without it, an invalid block is not opened.
    bool Open(int32_t access, bool markValid);
    // Unmaps the view and closes the block. Always true.
    bool Unmap();

    // The valid field; false when the block does not exist. A mapped object
    // that finds its block invalid unmaps.
    bool IsValid();
    // The header fields; 0 when the block does not exist or is invalid.
    int32_t GetCapacity();
    int32_t GetLength();
    // The data area of the mapped view; null when nothing is mapped or the
    // block is invalid.
    uint8_t* Data();

    // Copies the current record (at most `length` bytes) into `buffer` and
    // sets `length` to the bytes copied. An invalid block gives length 0,
    // false, and unmaps.
    bool Read(void* buffer, int32_t& length);
    // Stores a record of `length` bytes; a record longer than the capacity is refused.
    bool Write(const void* data, int32_t length);
    // Marks the block invalid for every process.
    bool Invalidate();

    // Waits without limit for the named lock; recursive for the thread.
    bool Lock();
    // False when there is no lock or this thread does not hold it.
    bool Unlock();

    // The access field: how the view is mapped (NotMapped when it is not).
    int32_t GetAccess() const { return access; }

  private:
    class Guard;

    bool Held();
    bool OpenHeld(sys::ShmAccess shmAccess);
    bool CreateHeld(int32_t capacity);
    void ReleaseHeld();
    bool MapBlock(int32_t requested);
    int32_t UsableCapacity() const;

    std::unique_ptr<sys::NamedLock> mutex; // null or invalid: every operation fails
    unsigned lockCount = 0;                // Lock calls of this object not yet undone
    std::string blockName;                 // at most 511 characters
    sys::SharedMemoryHandle mapping;
    sys::SharedMemoryView view;
    int32_t access = NotMapped;
};
