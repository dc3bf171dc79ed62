#include "app/sharedmemory.h"

#include "platform/sys/wformat.h"

#include <algorithm>
#include <cstring>
#include <sys/file.h>

namespace
{

constexpr std::size_t ValidOffset = 0;
constexpr std::size_t CapacityOffset = 4;
constexpr std::size_t LengthOffset = 8;

constexpr std::size_t MaxNameLength = 511;

// Header fields are 32-bit little-endian whatever the machine.
int32_t LoadField(const void* base, std::size_t offset)
{
    const auto* p = static_cast<const uint8_t*>(base) + offset;
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

void StoreField(void* base, std::size_t offset, int32_t value)
{
    auto* p = static_cast<uint8_t*>(base) + offset;
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

std::string ObjectName(const char* format, const std::string& suffix)
{
    std::string name = sys::format(format, suffix.c_str());
    if (name.size() > MaxNameLength)
        name.resize(MaxNameLength);
    return name;
}

sys::ShmAccess ShmAccessOf(int32_t access)
{
    // A view that may be written can be read too.
    return access == SharedMemory::AccessRead ? sys::ShmAccess::Read : sys::ShmAccess::ReadWrite;
}

// flock on a descriptor of the block: a shared lock marks a holder.
bool TryFlock(int fd, int how)
{
    int rc;
    do {
        rc = ::flock(fd, how | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

// Holds the named lock for a scope.
class SharedMemory::Guard
{
  public:
    explicit Guard(SharedMemory& owner) : owner_(owner), held_(owner.Lock()) {}
    ~Guard()
    {
        if (held_)
            owner_.Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    explicit operator bool() const { return held_; }

  private:
    SharedMemory& owner_;
    const bool held_;
};

SharedMemory::SharedMemory(const std::string& suffix)
    : mutex(std::make_unique<sys::NamedLock>(ObjectName("Global\\SharedBrenkMutex-%s", suffix))),
      blockName(ObjectName("Global\\SharedBrenkData-%s", suffix))
{
}

SharedMemory::~SharedMemory()
{
    Unmap();
    // Holds this object took and did not give back.
    while (lockCount > 0 && mutex->Unlock())
        --lockCount;
}

// A process that died holding the lock leaves it free (the system drops its
// flock), so a wait always ends in a normal acquisition; there is no
// "abandoned" outcome to decide about.
bool SharedMemory::Lock()
{
    if (!mutex->IsValid() || !mutex->Lock(sys::INFINITE))
        return false;
    ++lockCount;
    return true;
}

bool SharedMemory::Unlock()
{
    if (!mutex->IsValid() || !mutex->Unlock())
        return false;
    if (lockCount > 0)
        --lockCount;
    return true;
}

// Called with the named lock held. True when some process holds the block; a
// block that nobody holds is what a dead process left behind, and goes.
bool SharedMemory::Held()
{
    if (mapping.IsOpen())
        return true;
    sys::SharedMemoryHandle probe;
    if (!probe.Open(blockName, sys::ShmAccess::Read))
        return false;
    if (TryFlock(probe.fd(), LOCK_EX)) {
        sys::SharedMemoryHandle::Unlink(blockName);
        return false;
    }
    return true;
}

// Called with the named lock held: opens the block and becomes one of its holders.
bool SharedMemory::OpenHeld(sys::ShmAccess shmAccess)
{
    if (!mapping.Open(blockName, shmAccess))
        return false;
    if (TryFlock(mapping.fd(), LOCK_EX)) { // nobody holds it: left by a dead process
        mapping.Close();
        sys::SharedMemoryHandle::Unlink(blockName);
        return false;
    }
    if (!TryFlock(mapping.fd(), LOCK_SH)) {
        mapping.Close();
        return false;
    }
    return true;
}

// Called with the named lock held.
bool SharedMemory::CreateHeld(int32_t capacity)
{
    if (!mapping.Create(blockName, static_cast<uint64_t>(capacity) + HeaderSize))
        return false;
    if (!TryFlock(mapping.fd(), LOCK_SH)) {
        mapping.Close();
        sys::SharedMemoryHandle::Unlink(blockName);
        return false;
    }
    return true;
}

// Closes the block; the last holder removes its name.
void SharedMemory::ReleaseHeld()
{
    if (!mapping.IsOpen())
        return;
    Guard guard(*this);
    if (guard && TryFlock(mapping.fd(), LOCK_EX))
        sys::SharedMemoryHandle::Unlink(blockName);
    mapping.Close();
}

// Maps header and data with the requested access, opening the block first
// when no handle is held. On failure nothing stays mapped.
bool SharedMemory::MapBlock(int32_t requested)
{
    const sys::ShmAccess shmAccess = ShmAccessOf(requested);
    if (!mapping.IsOpen() && !OpenHeld(shmAccess))
        return false;
    view.Unmap();
    sys::SharedMemoryView header;
    if (!header.Map(mapping, shmAccess, HeaderSize)) {
        Unmap();
        return false;
    }
    const int32_t capacity = LoadField(header.data(), CapacityOffset);
    header.Unmap();
    // A negative capacity, or one beyond the block, is refused by the checks
    // here and in the view (touching memory past the block would kill us).
    if (capacity < 0 || !view.Map(mapping, shmAccess, static_cast<std::size_t>(capacity) + HeaderSize)) {
        Unmap();
        return false;
    }
    access = requested;
    return true;
}

// The capacity that the header gives and the view can hold.
int32_t SharedMemory::UsableCapacity() const
{
    const int32_t stored = LoadField(view.data(), CapacityOffset);
    const auto mapped = static_cast<int64_t>(view.size()) - HeaderSize;
    return static_cast<int32_t>(std::min<int64_t>(stored, mapped));
}

bool SharedMemory::Exists()
{
    Guard guard(*this);
    return guard && Held();
}

bool SharedMemory::Create(int32_t capacity)
{
    if (capacity < 0)
        return false;
    // The whole creation runs under the lock, so that no process finds the
    // block before its header is written.
    Guard guard(*this);
    if (!guard)
        return false;
    if (Held()) {
        if (!Open(AccessReadWrite, true))
            return false;
        if (LoadField(view.data(), CapacityOffset) != capacity) {
            Unmap();
            return false;
        }
        return true;
    }
    if (!CreateHeld(capacity))
        return false;
    // Header and zero-filling need the view; a block that cannot be mapped is
    // removed again rather than left without a header for others to find.
    if (!view.Map(mapping, sys::ShmAccess::ReadWrite, static_cast<std::size_t>(capacity) + HeaderSize)) {
        mapping.Close();
        sys::SharedMemoryHandle::Unlink(blockName);
        access = NotMapped;
        return false;
    }
    StoreField(view.data(), ValidOffset, 1);
    StoreField(view.data(), CapacityOffset, capacity);
    StoreField(view.data(), LengthOffset, 0);
    std::memset(static_cast<uint8_t*>(view.data()) + HeaderSize, 0, static_cast<std::size_t>(capacity));
    access = AccessReadWrite;
    return true;
}

bool SharedMemory::Open(int32_t requested, bool markValid)
{
    if (requested < AccessRead || requested > AccessReadWrite)
        return false;
    Guard guard(*this);
    if (!guard || !Held())
        return false;
    if (!MapBlock(requested))
        return false;
    if (LoadField(view.data(), ValidOffset) == 0) {
        // A view mapped for reading cannot mark the block valid.
        if (!markValid || view.access() != sys::ShmAccess::ReadWrite) {
            Unmap();
            return false;
        }
        StoreField(view.data(), ValidOffset, 1);
    }
    access = requested;
    return true;
}

bool SharedMemory::Unmap()
{
    view.Unmap();
    ReleaseHeld();
    access = NotMapped;
    return true;
}

bool SharedMemory::IsValid()
{
    Guard guard(*this);
    if (!guard || !Held())
        return false;
    if (view.IsMapped()) {
        const bool valid = LoadField(view.data(), ValidOffset) != 0;
        if (!valid)
            Unmap();
        return valid;
    }
    if (!MapBlock(AccessRead))
        return false;
    const bool valid = LoadField(view.data(), ValidOffset) != 0;
    Unmap();
    return valid;
}

int32_t SharedMemory::GetCapacity()
{
    Guard guard(*this);
    if (!guard || !Held())
        return 0;
    if (view.IsMapped())
        return LoadField(view.data(), CapacityOffset);
    if (!MapBlock(AccessRead))
        return 0;
    const int32_t value =
        LoadField(view.data(), ValidOffset) != 0 ? LoadField(view.data(), CapacityOffset) : 0;
    Unmap();
    return value;
}

int32_t SharedMemory::GetLength()
{
    Guard guard(*this);
    if (!guard || !Held())
        return 0;
    if (view.IsMapped())
        return LoadField(view.data(), LengthOffset);
    if (!MapBlock(AccessRead))
        return 0;
    const int32_t value = LoadField(view.data(), ValidOffset) != 0 ? LoadField(view.data(), LengthOffset) : 0;
    Unmap();
    return value;
}

uint8_t* SharedMemory::Data()
{
    if (!view.IsMapped())
        return nullptr;
    Guard guard(*this);
    if (!guard || LoadField(view.data(), ValidOffset) == 0)
        return nullptr;
    return static_cast<uint8_t*>(view.data()) + HeaderSize;
}

bool SharedMemory::Read(void* buffer, int32_t& length)
{
    if (!view.IsMapped())
        return false;
    if (!IsValid()) {
        length = 0;
        return false;
    }
    Guard guard(*this);
    if (!guard || length < 0)
        return false;
    // The stored length comes from another process: one that is negative or
    // beyond the capacity is refused instead of copied.
    const int32_t stored = LoadField(view.data(), LengthOffset);
    if (stored < 0 || stored > UsableCapacity())
        return false;
    const int32_t n = std::min(length, stored);
    if (n > 0)
        std::memcpy(buffer, static_cast<const uint8_t*>(view.data()) + HeaderSize,
                    static_cast<std::size_t>(n));
    length = n;
    return true;
}

bool SharedMemory::Write(const void* data, int32_t length)
{
    if (!view.IsMapped())
        return false;
    // Writing through a view mapped for reading would fault.
    if (access == AccessRead || view.access() != sys::ShmAccess::ReadWrite)
        return false;
    Guard guard(*this);
    if (!guard || length < 0 || length > UsableCapacity() || !IsValid())
        return false;
    StoreField(view.data(), LengthOffset, length);
    if (length > 0)
        std::memcpy(static_cast<uint8_t*>(view.data()) + HeaderSize, data, static_cast<std::size_t>(length));
    return true;
}

bool SharedMemory::Invalidate()
{
    Guard guard(*this);
    if (!guard || !Held())
        return false;
    if (view.IsMapped() && (access == AccessWrite || access == AccessReadWrite)) {
        StoreField(view.data(), ValidOffset, 0);
        Unmap();
        return true;
    }
    Unmap();
    if (!MapBlock(AccessWrite))
        return false;
    if (LoadField(view.data(), ValidOffset) != 0) {
        StoreField(view.data(), ValidOffset, 0);
        Unmap();
        return true;
    }
    Unmap();
    return false;
}
