/*
 * Implements streams over a file descriptor, a C library file and a block of memory. Opening or
 * attaching first lets go of whatever the stream held. A failed read, write or seek returns false
 * and leaves a code in `error`, which later successes do not clear; failed file opens, writes and
 * flushes also set the thread's last error. The buffered file tracks its own position and asks the
 * library when that is unknown. The memory stream can grow an attached vector, and between Hold
 * and Let the vector may be longer than the data.
 */
#include "core/io/stream.h"

#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace k7700
{

namespace
{

std::string native_path(const std::wstring& path)
{
    return sys::wide_to_utf8(path);
}

// A failed open, write or flush leaves its cause as the thread's last error,
// for the callers that report the system's message with the stream's code.
void note_failure(int err)
{
    // The cause is handed over through errno, so it is put there first. EIO stands in for 0, so
    // that a failure is not passed on as no error.
    errno = err != 0 ? err : EIO;
    sys::set_last_error_from_errno();
}

int64_t descriptor_size(int fd)
{
    struct stat st {
    };
    // A closed descriptor or a failed fstat gives 0, so a size of 0 does not prove that an empty
    // file is open.
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 0;
    return st.st_size;
}

} // namespace

Stream::~Stream() = default;

// ---------------------------------------------------------------- StreamFile

StreamFile::~StreamFile()
{
    Close();
}

bool StreamFile::Open(const std::wstring& path, int flags)
{
    Close();
    // A file opened only to be read must be a regular one (never waiting on
    // a named pipe or a device); the others are made or written here.
    fd_ = flags == O_RDONLY ? sys::open_regular_file(path)
                            : ::open(native_path(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // open_regular_file returns the error as a negative number, while ::open returns -1 and
        // sets errno. Either way fd_ ends as -1, the value for a closed stream.
        note_failure(flags == O_RDONLY ? -fd_ : errno);
        fd_ = -1;
        error = STREAM_OPEN_FAILURE;
        return false;
    }
    return true;
}

bool StreamFile::OpenRead(const std::wstring& path)
{
    return Open(path, O_RDONLY);
}
bool StreamFile::OpenReadWrite(const std::wstring& path)
{
    return Open(path, O_RDWR);
}
// Without O_TRUNC an existing file keeps its content, and the position starts at 0, so writing
// begins over the old bytes.
bool StreamFile::OpenCreate(const std::wstring& path)
{
    return Open(path, O_RDWR | O_CREAT);
}

bool StreamFile::OpenAppend(const std::wstring& path)
{
    // O_APPEND is not used: the position merely starts at the end, and a later seek moves where
    // writes go.
    if (!Open(path, O_RDWR | O_CREAT))
        return false;
    return SeekEnd(0);
}

bool StreamFile::OpenTruncate(const std::wstring& path)
{
    return Open(path, O_RDWR | O_CREAT | O_TRUNC);
}

bool StreamFile::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // With fd_ at -1 a second Close, such as the destructor's, cannot close a descriptor
        // number that has since been reused.
        fd_ = -1;
    }
    return true;
}

int StreamFile::Flush()
{
    // fsync waits for the storage device, whereas the buffered stream's Flush only hands its bytes
    // to the system.
    const int result = ::fsync(fd_);
    if (result != 0)
        note_failure(errno);
    return result;
}

bool StreamFile::IsOpen()
{
    if (fd_ >= 0)
        return true;
    error = STREAM_OPEN_FAILURE;
    return false;
}

bool StreamFile::Write(const void* data, uint32_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    int err = 0;
    // The system may take fewer bytes than asked: 1000 bytes may go as 600 and then 400. An
    // interrupted call is repeated. A count of 0 skips the loop and succeeds.
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The cause is saved at once. A return of 0 sets no errno, so EIO is used for it.
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    if (done == count)
        return true;
    note_failure(err);
    error = STREAM_WRITE_FAILURE;
    return false;
}

bool StreamFile::Read(void* buffer, uint32_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = STREAM_READ_FAILURE;
            return false;
        }
        // The end of the file came early. Bytes read so far stay in the buffer and the position
        // has moved, so callers must not use the buffer after a false return as if it were
        // untouched.
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    if (done == count)
        return true;
    error = STREAM_END_OF_DATA;
    return false;
}

int64_t StreamFile::Size()
{
    return descriptor_size(fd_);
}

bool StreamFile::SeekBegin(int64_t position)
{
    // lseek returns -1 on failure, which would match a requested position of -1. The second test
    // keeps that from counting as success.
    if (::lseek(fd_, position, SEEK_SET) == position && position >= 0)
        return true;
    error = STREAM_READ_FAILURE;
    return false;
}

bool StreamFile::SeekCurrent(int64_t offset)
{
    // Moving past the end is allowed for a file; a later write there leaves a gap that reads as
    // zeros.
    if (::lseek(fd_, offset, SEEK_CUR) >= 0)
        return true;
    error = STREAM_READ_FAILURE;
    return false;
}

bool StreamFile::SeekEnd(int64_t offset)
{
    if (::lseek(fd_, offset, SEEK_END) >= 0)
        return true;
    error = STREAM_READ_FAILURE;
    return false;
}

bool StreamFile::Rewind()
{
    return SeekBegin(0);
}

int64_t StreamFile::Tell()
{
    return ::lseek(fd_, 0, SEEK_CUR);
}

bool StreamFile::SetSize(int64_t length)
{
    // The file position stays where it was, and a longer length adds zero bytes. `error` is not
    // set on failure.
    return length >= 0 && ::ftruncate(fd_, length) == 0;
}

// -------------------------------------------------------- StreamFileBuffered

StreamFileBuffered::~StreamFileBuffered()
{
    Close();
}

bool StreamFileBuffered::Open(const std::wstring& path, const char* mode, bool append)
{
    Close();
    if (std::strcmp(mode, "rbe") == 0) {
        // Read only: a regular file alone, as StreamFile opens it.
        const int fd = sys::open_regular_file(path);
        // Once fdopen succeeds the descriptor belongs to file_ and fclose closes it. If fdopen
        // fails it is still held here and must be closed separately.
        file_ = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
        if (fd < 0)
            errno = -fd;
        else if (file_ == nullptr)
            ::close(fd);
    } else
        file_ = std::fopen(native_path(path).c_str(), mode);
    if (file_ == nullptr) {
        note_failure(errno);
        error = STREAM_OPEN_FAILURE;
        return false;
    }
    append_ = append;
    // -1 means unknown. In append mode writes go to the end wherever the stream stands, so the
    // position cannot be counted from here.
    position_ = append ? -1 : 0;
    return true;
}

// "e": the descriptor is not inherited by child processes.
bool StreamFileBuffered::OpenRead(const std::wstring& path)
{
    return Open(path, "rbe", false);
}
bool StreamFileBuffered::OpenReadWrite(const std::wstring& path)
{
    return Open(path, "r+be", false);
}
// Mode "a" makes a missing file but keeps an existing one and writes at its end, unlike
// StreamFile::OpenCreate, which starts at 0.
bool StreamFileBuffered::OpenCreate(const std::wstring& path)
{
    return Open(path, "abe", true);
}
bool StreamFileBuffered::OpenAppend(const std::wstring& path)
{
    return Open(path, "abe", true);
}
bool StreamFileBuffered::OpenWrite(const std::wstring& path)
{
    return Open(path, "wbe", false);
}

bool StreamFileBuffered::Close()
{
    if (file_ != nullptr) {
        // fclose also writes out what the C buffer still holds.
        std::fclose(file_);
        file_ = nullptr;
    }
    position_ = -1;
    return true;
}

int StreamFileBuffered::Flush()
{
    const int result = file_ != nullptr ? std::fflush(file_) : EOF;
    if (result != 0)
        note_failure(file_ != nullptr ? errno : EBADF);
    return result;
}

bool StreamFileBuffered::IsOpen()
{
    if (file_ != nullptr)
        return true;
    error = STREAM_OPEN_FAILURE;
    return false;
}

bool StreamFileBuffered::Write(const void* data, uint32_t count)
{
    // Cleared so that an old errno is not reported as the cause when fwrite fails without setting
    // one.
    errno = 0;
    if (file_ != nullptr && std::fwrite(data, 1, count, file_) == count) {
        // A known position of 100 becomes 120 after 20 bytes. In append mode, or when it was
        // unknown, it stays unknown until Tell asks.
        position_ = append_ || position_ < 0 ? -1 : position_ + count;
        return true;
    }
    note_failure(file_ == nullptr ? EBADF : errno != 0 ? errno : EIO);
    position_ = -1;
    error = STREAM_WRITE_FAILURE;
    return false;
}

bool StreamFileBuffered::Read(void* buffer, uint32_t count)
{
    if (file_ == nullptr) {
        error = STREAM_READ_FAILURE;
        return false;
    }
    if (std::fread(buffer, 1, count, file_) == count) {
        if (position_ >= 0)
            position_ += count;
        return true;
    }
    // A short read moved the file by an amount not recorded here, so the position must be asked
    // for again.
    position_ = -1;
    error = std::feof(file_) ? STREAM_END_OF_DATA : STREAM_READ_FAILURE;
    return false;
}

int64_t StreamFileBuffered::Size()
{
    // The size comes from the system, so bytes still waiting in the C buffer are not counted
    // before a flush.
    return file_ != nullptr ? descriptor_size(::fileno(file_)) : 0;
}

bool StreamFileBuffered::Seek(int64_t offset, int origin)
{
    const int64_t known = position_;
    // Set to unknown first, so that a failed seek leaves no stale position. After success it is
    // worked out where possible: a known 100 with offset -30 gives 70. A seek from the end leaves
    // it unknown.
    position_ = -1;
    if (file_ == nullptr || ::fseeko(file_, offset, origin) != 0) {
        error = STREAM_READ_FAILURE;
        return false;
    }
    if (origin == SEEK_SET)
        position_ = offset;
    else if (origin == SEEK_CUR && known >= 0)
        position_ = known + offset;
    return true;
}

bool StreamFileBuffered::SeekBegin(int64_t position)
{
    return Seek(position, SEEK_SET);
}
bool StreamFileBuffered::SeekCurrent(int64_t offset)
{
    return Seek(offset, SEEK_CUR);
}
bool StreamFileBuffered::SeekEnd(int64_t offset)
{
    return Seek(offset, SEEK_END);
}
bool StreamFileBuffered::Rewind()
{
    return SeekBegin(0);
}

int64_t StreamFileBuffered::Tell()
{
    if (file_ == nullptr)
        return -1;
    // The answer is kept, so repeated calls with no append or failure between them do not go back
    // to the library.
    if (position_ < 0)
        position_ = ::ftello(file_);
    return position_;
}

bool StreamFileBuffered::SetSize(int64_t length)
{
    if (file_ == nullptr || length < 0)
        return false;
    position_ = -1;
    // Bytes still waiting in the C buffer would otherwise be written after the
    // cut (at the end, in append mode) and put back what the cut removed. When
    // they cannot be written now they are dropped rather than left for later.
    if (std::fflush(file_) != 0)
        __fpurge(file_);
    return ::ftruncate(::fileno(file_), length) == 0;
}

// ----------------------------------------------------------------- StreamMem

namespace
{

// The most room a block's announced size reserves ahead at once; a block
// announcing more (or lying about its size) grows geometrically as written.
constexpr uint64_t kMaxHeldRoom = 64u << 20;

} // namespace

StreamMem::~StreamMem()
{
    Detach();
}

bool StreamMem::Attach(void* data, uint32_t length)
{
    Detach();
    if (data == nullptr || length == 0) {
        error = STREAM_OPEN_FAILURE;
        return false;
    }
    // The caller keeps the memory and must let it outlive the attachment. With no vector behind it
    // the block cannot grow.
    data_ = static_cast<uint8_t*>(data);
    length_ = length;
    room_ = length;
    return true;
}

bool StreamMem::AttachVector(std::vector<uint8_t>* vector)
{
    Detach();
    if (vector == nullptr || vector->size() > std::numeric_limits<uint32_t>::max()) {
        error = STREAM_OPEN_FAILURE;
        return false;
    }
    // data_ and length_ mirror the vector, so nobody else may resize it while it is attached. The
    // position is 0, so writing starts over the existing bytes.
    vector_ = vector;
    data_ = vector->data();
    length_ = static_cast<uint32_t>(vector->size());
    room_ = length_;
    return true;
}

bool StreamMem::Detach()
{
    // Must come before vector_ is cleared, or the vector would keep spare bytes behind its data.
    CutRoom();
    data_ = nullptr;
    length_ = 0;
    vector_ = nullptr;
    position_ = 0;
    room_ = 0;
    holds_ = 0;
    return true;
}

bool StreamMem::MakeRoom(uint64_t end)
{
    try {
        // Needs an attached vector and an end that fits 32 bits. Resizing may move the storage,
        // hence the new data_. If memory runs out the vector is unchanged, so the old data_ and
        // room_ still hold. length_ is left to the caller.
        vector_->resize(end);
    } catch (const std::bad_alloc&) {
        return false;
    }
    data_ = vector_->data();
    room_ = static_cast<uint32_t>(end);
    return true;
}

void StreamMem::CutRoom()
{
    if (vector_ != nullptr && room_ > length_) {
        vector_->resize(length_); // smaller: keeps the storage and data_
        room_ = length_;
    }
}

void StreamMem::Hold(uint32_t bytes)
{
    // Counted before the checks, so that each Hold pairs with a Let even when no room is reserved.
    ++holds_;
    // Only a vector with storage grows (one without gives no block), and only
    // when writing starts at the end.
    if (vector_ == nullptr || data_ == nullptr || position_ != length_)
        return;
    // With 100 bytes of data and 50 announced, the vector grows to 150 while length_ stays 100
    // until Write fills it.
    const uint64_t end = uint64_t(position_) + bytes;
    if (end > room_ && end <= std::numeric_limits<uint32_t>::max() && end - length_ <= kMaxHeldRoom)
        MakeRoom(end); // when it fails the fields grow the vector as they come
}

void StreamMem::Let()
{
    // In nested blocks the outermost Let cuts the spare room. A Let without a Hold is ignored.
    if (holds_ > 0 && --holds_ == 0)
        CutRoom();
}

bool StreamMem::Transfer(void* outside, uint32_t count, bool toBlock)
{
    // This also refuses a Read of 0 bytes at the end; Write returns before it gets here with a
    // count of 0.
    if (position_ >= length_) {
        error = STREAM_END_OF_DATA;
        return false;
    }
    // What fits is moved even when the call fails: at position 8 of 10, a count of 5 moves 2
    // bytes, leaves the position at 10 and returns false.
    const uint32_t n = std::min(count, length_ - position_);
    if (n > 0) {
        if (toBlock)
            std::memcpy(data_ + position_, outside, n);
        else
            std::memcpy(outside, data_ + position_, n);
    }
    position_ += n;
    if (n == count)
        return true;
    error = STREAM_END_OF_DATA;
    return false;
}

bool StreamMem::Read(void* buffer, uint32_t count)
{
    if (data_ == nullptr) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    return Transfer(buffer, count, false);
}

bool StreamMem::Write(const void* data, uint32_t count)
{
    if (data_ == nullptr) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    // Nothing to copy: writing no bytes never fails on an attached block (an
    // empty text written as the last field at the end of the block).
    if (count == 0)
        return true;
    // Growth happens only when writing starts at the end. A write that starts inside the data
    // stops at length_ and reports the end of data.
    if (position_ >= length_ && vector_ != nullptr) {
        const uint64_t end = uint64_t(length_) + count;
        if (end > std::numeric_limits<uint32_t>::max()) {
            error = STREAM_WRITE_FAILURE;
            return false;
        }
        if (end > room_) {
            // Inside an open block the room doubles, so that a block written
            // field by field does not grow the vector for every field.
            // Outside one the vector is exactly as long as the data.
            const uint64_t ahead =
                holds_ > 0 ? std::min<uint64_t>(2 * uint64_t(room_), std::numeric_limits<uint32_t>::max())
                           : 0;
            // With room for 100 in an open block, an end of 120 makes room for 200, while an end
            // of 300 gets exactly 300. If the larger step cannot be allocated, the exact size is
            // tried before giving up.
            if (!(ahead > end && MakeRoom(ahead)) && !MakeRoom(end)) {
                error = STREAM_WRITE_FAILURE;
                return false;
            }
        }
        // Raised before the copy, because Transfer moves bytes only up to length_.
        length_ = static_cast<uint32_t>(end);
    }
    // Transfer serves both directions with one pointer type; with toBlock set it only reads from
    // this one.
    return Transfer(const_cast<void*>(data), count, true);
}

int64_t StreamMem::Size()
{
    return length_;
}

bool StreamMem::SeekTo(int64_t target)
{
    // A target equal to the length is valid, as that is where appending starts. A refused one
    // moves the position to the end: 12 in a block of 10 leaves it at 10.
    if (target >= 0 && target <= int64_t(length_)) {
        position_ = static_cast<uint32_t>(target);
        return true;
    }
    position_ = length_;
    error = STREAM_END_OF_DATA;
    return false;
}

bool StreamMem::SeekBegin(int64_t position)
{
    return SeekTo(position);
}
bool StreamMem::SeekCurrent(int64_t offset)
{
    int64_t target = 0;
    // A sum that overflows is replaced by -1, which SeekTo refuses like any negative target.
    return SeekTo(__builtin_add_overflow(int64_t(position_), offset, &target) ? -1 : target);
}

bool StreamMem::SeekEnd(int64_t offset)
{
    int64_t target = 0;
    return SeekTo(__builtin_add_overflow(int64_t(length_), offset, &target) ? -1 : target);
}

bool StreamMem::Rewind()
{
    position_ = 0;
    return true;
}

int64_t StreamMem::Tell()
{
    return position_;
}

bool StreamMem::SetSize(int64_t length)
{
    // Only the position is pulled back: 80 becomes 50 for a length of 50, and a negative length
    // gives 0. The data and length_ stay as they are.
    if (int64_t(position_) > length)
        position_ = static_cast<uint32_t>(std::max<int64_t>(length, 0));
    return true;
}

} // namespace k7700
