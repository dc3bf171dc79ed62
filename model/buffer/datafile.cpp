#include "model/buffer/datafile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/base/filetimes.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "model/buffer/databuffer_typeinfo.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

namespace k7700
{

namespace
{

constexpr uint32_t kCacheSize = 2 * 1024;
// Gathered writes beyond this are written out as they come, so that a record
// of many megabytes is not held twice in memory.
constexpr size_t kGatherLimit = 1024 * 1024;
constexpr int64_t kHeaderSize = sizeof(DataRecordHeader);
// The most parts a scattered read hands the system at once.
constexpr size_t kMaxReadParts = DataFileStream::kMostParts;
// A walk over a file's records reads this much ahead at once: one system
// call serves many records instead of one each. Small enough that what was
// read is still in the processor's own cache when the records are copied
// out of it (1 MiB left it there only in part: a tenth slower).
constexpr uint32_t kReadAheadSize = 256 * 1024;
// The walk over a file's records reads the headers it expects next in
// batches of this many at first, doubling up to the last size while they are
// used up.
constexpr uint32_t kFirstHeaderBatch = 16;
constexpr uint32_t kLastHeaderBatch = 256;
// Directory entries reserved at most before a file is walked.
constexpr int64_t kMostReserved = 1 << 16;
// A read ahead lands as far into a page of memory as it starts into a page
// of the file, so the system copies whole pages onto whole pages.
constexpr int64_t kReadAheadAlign = 4096;

// Counts the changes made to any data file of the process (writes and
// cuts). What a stream read ahead is valid only while the count stands:
// every change to a data file goes through a DataFileStream.
std::atomic<uint64_t> data_file_changes{0};
// Every opening of a stream gets its own number (never 0).
std::atomic<uint64_t> stream_openings{0};

// What was read ahead, one per thread (whichever stream of the thread walks
// last has it): the memory stays at one read ahead a thread however many
// files are open.
struct ReadAhead {
    uint64_t stream = 0;  // the opening it belongs to; 0: none
    uint64_t changes = 0; // data_file_changes when it was read
    int64_t start = 0;
    uint32_t length = 0;
    // kReadAheadSize from the byte of start, which lies as far into a page
    // of memory as start lies into a page of the file: the system copies
    // whole pages out of its page cache onto whole pages.
    std::vector<uint8_t> bytes;

    // Where the byte of the file at `at` lands when a read ahead starts
    // there.
    uint8_t* Landing(int64_t at)
    {
        const auto base = reinterpret_cast<uintptr_t>(bytes.data());
        const auto mask = static_cast<uintptr_t>(kReadAheadAlign - 1);
        return bytes.data() + (((base + mask) & ~mask) - base) +
               static_cast<size_t>(at & (kReadAheadAlign - 1));
    }
    uint8_t* Data() { return Landing(start); }
};
thread_local ReadAhead read_ahead;

// Reads into the vectors one after the other from `at` on, going on where a
// short transfer stopped; the bytes read (fewer at the end of the file), -1
// when the system refused. The vectors are used up on the way.
ssize_t read_vectors(int fd, iovec* vectors, size_t count, int64_t at)
{
    size_t first = 0;
    size_t got = 0;
    while (first < count) {
        const ssize_t n =
            ::preadv(fd, vectors + first, static_cast<int>(count - first), at + static_cast<int64_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
        for (size_t left = static_cast<size_t>(n); left > 0 && first < count;) {
            iovec& v = vectors[first];
            const size_t taken = std::min(left, v.iov_len);
            v.iov_base = static_cast<uint8_t*>(v.iov_base) + taken;
            v.iov_len -= taken;
            left -= taken;
            if (v.iov_len == 0)
                ++first;
        }
        while (first < count && vectors[first].iov_len == 0)
            ++first;
    }
    return static_cast<ssize_t>(got);
}

// Reads many small pieces of one file, each at its own place, with one
// system call (an io_uring of the thread) where the system offers it. The
// walk over a file's records reads the headers it expects next this way: a
// call each would cost more than the reading itself. One ring a thread,
// made at its first use and closed with the thread; where the system
// refuses it, nothing is batched and the walk reads as before.
class BatchReader
{
  public:
    static constexpr uint32_t kEntries = 256;

    BatchReader() = default;
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;
    ~BatchReader() { Release(); }

    // Reads `count` pieces (at most kEntries) of `length` bytes, piece i at
    // first + i * stride into into + i * length; got[i] is the bytes piece i
    // holds (-1 when its read failed). False when nothing was read.
    bool Read(int fd, int64_t first, int64_t stride, uint32_t length, uint32_t count, uint8_t* into,
              int32_t* got)
    {
        if (count == 0 || count > kEntries || !Ready())
            return false;
        const unsigned tail = *sqTail_;
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned slot = (tail + i) & *sqMask_;
            io_uring_sqe& e = sqes_[slot];
            std::memset(&e, 0, sizeof(e));
            e.opcode = IORING_OP_READ;
            e.fd = fd;
            e.addr = reinterpret_cast<uint64_t>(into + static_cast<size_t>(i) * length);
            e.len = length;
            e.off = static_cast<uint64_t>(first + static_cast<int64_t>(i) * stride);
            e.user_data = i;
            sqArray_[slot] = slot;
            got[i] = -1;
        }
        __atomic_store_n(sqTail_, tail + count, __ATOMIC_RELEASE);
        long submitted;
        do
            submitted =
                ::syscall(SYS_io_uring_enter, ring_, count, count, IORING_ENTER_GETEVENTS, nullptr, 0);
        while (submitted < 0 && errno == EINTR);
        if (submitted != static_cast<long>(count)) {
            // Entries left in the ring would be taken by the next call:
            // the ring is given up instead.
            Release();
            failed_ = true;
            return false;
        }
        for (uint32_t done = 0;;) {
            unsigned head = *cqHead_;
            const unsigned end = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
            for (; head != end; ++head, ++done) {
                const io_uring_cqe& c = cqes_[head & *cqMask_];
                if (c.user_data < count)
                    got[c.user_data] = c.res;
            }
            __atomic_store_n(cqHead_, head, __ATOMIC_RELEASE);
            if (done >= count)
                return true;
            if (::syscall(SYS_io_uring_enter, ring_, 0, count - done, IORING_ENTER_GETEVENTS, nullptr, 0) <
                    0 &&
                errno != EINTR) {
                Release();
                failed_ = true;
                return false;
            }
        }
    }

  private:
    bool Ready()
    {
        if (ring_ >= 0)
            return true;
        if (failed_)
            return false;
        failed_ = true; // until the ring is whole
        io_uring_params p{};
        const long fd = ::syscall(SYS_io_uring_setup, kEntries, &p);
        if (fd < 0)
            return false;
        ring_ = static_cast<int>(fd);
        sqSize_ = p.sq_off.array + p.sq_entries * sizeof(unsigned);
        cqSize_ = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
        const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
        if (single)
            sqSize_ = std::max(sqSize_, cqSize_);
        sqRing_ = ::mmap(nullptr, sqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                         IORING_OFF_SQ_RING);
        cqRing_ = single ? sqRing_
                         : ::mmap(nullptr, cqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                                  IORING_OFF_CQ_RING);
        sqesSize_ = p.sq_entries * sizeof(io_uring_sqe);
        void* sqes = ::mmap(nullptr, sqesSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                            IORING_OFF_SQES);
        if (sqRing_ == MAP_FAILED || cqRing_ == MAP_FAILED || sqes == MAP_FAILED) {
            if (sqes != MAP_FAILED)
                ::munmap(sqes, sqesSize_);
            if (cqRing_ == MAP_FAILED || cqRing_ == sqRing_)
                cqRing_ = nullptr;
            if (sqRing_ == MAP_FAILED)
                sqRing_ = nullptr;
            Release();
            return false;
        }
        sqes_ = static_cast<io_uring_sqe*>(sqes);
        auto* sq = static_cast<uint8_t*>(sqRing_);
        sqTail_ = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
        sqMask_ = reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
        sqArray_ = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
        auto* cq = static_cast<uint8_t*>(cqRing_);
        cqHead_ = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
        cqTail_ = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
        cqMask_ = reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
        cqes_ = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
        failed_ = false;
        return true;
    }

    void Release()
    {
        if (sqes_ != nullptr)
            ::munmap(sqes_, sqesSize_);
        if (cqRing_ != nullptr && cqRing_ != sqRing_)
            ::munmap(cqRing_, cqSize_);
        if (sqRing_ != nullptr)
            ::munmap(sqRing_, sqSize_);
        if (ring_ >= 0)
            ::close(ring_);
        ring_ = -1;
        sqes_ = nullptr;
        sqRing_ = nullptr;
        cqRing_ = nullptr;
    }

    int ring_ = -1;
    bool failed_ = false; // the system refused a ring: no second try
    void* sqRing_ = nullptr;
    void* cqRing_ = nullptr;
    size_t sqSize_ = 0;
    size_t cqSize_ = 0;
    size_t sqesSize_ = 0;
    io_uring_sqe* sqes_ = nullptr;
    unsigned* sqTail_ = nullptr;
    unsigned* sqMask_ = nullptr;
    unsigned* sqArray_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned* cqMask_ = nullptr;
    io_uring_cqe* cqes_ = nullptr;
};
thread_local BatchReader batch_reader;

bool is_static_data_type(int32_t type)
{
    switch (type) {
    case DT_WIDEBAND:
    case DT_SPEED:
    case DT_APS:
    case DT_DEMOD_WIDEBAND:
    case DT_DC:
    case DT_CENTER_LINE:
    case DT_SMAX:
    case DT_SOUND_LEVEL:
    case DT_EQ_SOUND_LEVEL:
    case DT_PHASE_SHIFT:
    case DT_IR_TEMPERATURE:
    case DT_ULTRASOUND:
    case DT_COMPLEX_SMAX:
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
    case DT_VFD_BEARING:
        return true;
    default:
        return false;
    }
}

// Leading payload values kept in the directory for a static type.
uint32_t static_value_count(int32_t type)
{
    switch (type) {
    case DT_APS:
    case DT_CENTER_LINE:
    case DT_ULTRASOUND:
    case DT_COMPLEX_SMAX:
        return 2;
    case DT_PHASE_SHIFT:
        return 3;
    default:
        return 1;
    }
}

bool same_type_record(const DataCellTypeParam& a, const DataCellTypeParam& b)
{
    // Byte equality: stricter than the field comparison of the record, so a
    // block is at worst stored once more than needed, never left out.
    return std::memcmp(&a, &b, sizeof(DataCellTypeParam)) == 0;
}

} // namespace

std::wstring data_file_in(const std::wstring& folder, int32_t id)
{
    return join_path(folder, sys::wformat(L"Data_%05d.bin", id));
}

uint32_t stored_channel_count(const DataCellTypeParam& type)
{
    const int32_t t = type.GetEffectiveType();
    if (t == DT_SPEED || t == DT_BINARY_INPUT || t == DT_IR_TEMPERATURE)
        return 0;
    const uint32_t n = bufferinfo::channel_count(type);
    return n > 2 ? 0 : n;
}

bool stores_dc_channels(const DataCellTypeParam& type)
{
    const int32_t t = type.GetEffectiveType();
    return t == DT_DC || t == DT_CENTER_LINE;
}

// ------------------------------------------------------------ DataFileStream

struct DataFileStream::Descriptor {
    explicit Descriptor(int handle) : fd(handle) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

DataFileStream::~DataFileStream()
{
    Close();
}

bool DataFileStream::Open(const std::wstring& path, int flags)
{
    Close();
    // Read only: a regular file alone, never waiting on a named pipe.
    const int fd = flags == O_RDONLY ? sys::open_regular_file(path)
                                     : ::open(sys::wide_to_utf8(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        // The cause stays as the thread's last error for the caller's report.
        if (flags == O_RDONLY)
            errno = -fd;
        sys::set_last_error_from_errno();
        error = STREAM_OPEN_FAILURE;
        return false;
    }
    descriptor_ = std::make_shared<Descriptor>(fd);
    serial_ = stream_openings.fetch_add(1, std::memory_order_relaxed) + 1;
    path_ = path;
    readOnly_ = (flags & O_ACCMODE) == O_RDONLY;
    return true;
}

bool DataFileStream::OpenRead(const std::wstring& path)
{
    return Open(path, O_RDONLY);
}

bool DataFileStream::OpenReadWrite(const std::wstring& path)
{
    return Open(path, O_RDWR);
}

bool DataFileStream::OpenCreate(const std::wstring& path)
{
    return Open(path, O_RDWR | O_CREAT);
}

bool DataFileStream::OpenNew(const std::wstring& path)
{
    return Open(path, O_RDWR | O_CREAT | O_EXCL);
}

bool DataFileStream::ShareFrom(const DataFileStream& other)
{
    Close();
    if (!other.descriptor_) {
        error = STREAM_OPEN_FAILURE;
        return false;
    }
    descriptor_ = other.descriptor_;
    serial_ = stream_openings.fetch_add(1, std::memory_order_relaxed) + 1;
    path_ = other.path_;
    readOnly_ = true;
    return true;
}

bool DataFileStream::Close()
{
    gathering_ = false;
    gathered_.clear();
    descriptor_.reset();
    path_.clear();
    position_ = 0;
    readOnly_ = false;
    unflushed_ = false;
    DropCache();
    serial_ = 0;
    aheadNext_ = -1;
    return true;
}

int DataFileStream::Flush()
{
    if (!descriptor_)
        return -1;
    if (!WriteGathered())
        return -1;
    if (!unflushed_)
        return 0;
    if (::fdatasync(descriptor_->fd) != 0) {
        sys::set_last_error_from_errno();
        return -1;
    }
    unflushed_ = false;
    return 0;
}

void DataFileStream::BeginGather()
{
    gathering_ = true;
}

bool DataFileStream::EndGather(bool write)
{
    gathering_ = false;
    if (!write)
        gathered_.clear();
    if (WriteGathered())
        return true;
    error = STREAM_WRITE_FAILURE;
    return false;
}

uint32_t DataFileStream::WriteAt(const uint8_t* bytes, uint32_t count, int64_t at)
{
    data_file_changes.fetch_add(1, std::memory_order_acq_rel);
    unflushed_ = true;
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(descriptor_->fd, bytes + done, count - done, at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The cause (a full disc, a failing device) stays as the
            // thread's last error for the caller's report.
            if (n == 0)
                errno = EIO;
            sys::set_last_error_from_errno();
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return done;
}

bool DataFileStream::WriteGathered()
{
    if (gathered_.empty())
        return true;
    const auto count = static_cast<uint32_t>(gathered_.size());
    const bool whole = descriptor_ && WriteAt(gathered_.data(), count, gatheredAt_) == count;
    gathered_.clear(); // keeps its storage for the next record
    return whole;
}

bool DataFileStream::Write(const void* data, uint32_t count)
{
    if (!descriptor_ || readOnly_) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    DropCache();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (gathering_) {
        const bool continues =
            !gathered_.empty() && position_ == gatheredAt_ + static_cast<int64_t>(gathered_.size());
        // What was gathered goes first when this write does not continue it
        // or would make it too large.
        if (!continues || gathered_.size() + count > kGatherLimit) {
            if (!WriteGathered()) {
                error = STREAM_WRITE_FAILURE;
                return false;
            }
            gatheredAt_ = position_;
        }
        if (count <= kGatherLimit) {
            gathered_.insert(gathered_.end(), bytes, bytes + count);
            position_ += count;
            return true;
        }
    }
    const uint32_t done = WriteAt(bytes, count, position_);
    position_ += done;
    if (done == count)
        return true;
    error = STREAM_WRITE_FAILURE;
    return false;
}

bool DataFileStream::ReadyToRead()
{
    if (!descriptor_) {
        error = STREAM_READ_FAILURE;
        return false;
    }
    if (!WriteGathered()) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    return true;
}

bool DataFileStream::Read(void* buffer, uint32_t count)
{
    if (!ReadyToRead())
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    if (piecesCount_ > 0 && ReadFromPieces(out, count))
        return true;
    // Served from the cache when it holds the whole range.
    if (position_ >= cacheStart_ && position_ + count <= cacheStart_ + cacheLength_) {
        std::memcpy(out, cache_.data() + (position_ - cacheStart_), count);
        position_ += count;
        return true;
    }
    auto pread_all = [this](uint8_t* target, uint32_t wanted, int64_t at, uint32_t& got) {
        got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(descriptor_->fd, target + got, wanted - got, at + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += static_cast<uint32_t>(n);
        }
        return true;
    };
    uint32_t got = 0;
    if (count >= kCacheSize / 2) {
        if (!pread_all(out, count, position_, got)) {
            error = STREAM_READ_FAILURE;
            return false;
        }
    } else {
        cache_.resize(kCacheSize);
        DropCache();
        uint32_t filled = 0;
        if (!pread_all(cache_.data(), kCacheSize, position_, filled)) {
            error = STREAM_READ_FAILURE;
            return false;
        }
        cacheStart_ = position_;
        cacheLength_ = filled;
        got = std::min(count, filled);
        std::memcpy(out, cache_.data(), got);
    }
    position_ += got;
    if (got < count) {
        error = STREAM_END_OF_DATA;
        return false;
    }
    return true;
}

bool DataFileStream::ReadParts(const ReadPart* parts, size_t count)
{
    // A few parts, or parts the cache may hold, go the ordinary way.
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += parts[i].count;
    if (count < 2 || count > kMaxReadParts || total < kCacheSize / 2 || total > UINT32_MAX) {
        for (size_t i = 0; i < count; ++i)
            if (parts[i].count > 0 && !Read(parts[i].data, parts[i].count))
                return false;
        return true;
    }
    if (!ReadyToRead())
        return false;
    if (ReadPartsAhead(parts, count, total))
        return true;
    std::array<iovec, kMaxReadParts> vectors;
    for (size_t i = 0; i < count; ++i)
        vectors[i] = iovec{parts[i].data, parts[i].count};
    const ssize_t read = read_vectors(descriptor_->fd, vectors.data(), count, position_);
    if (read < 0) {
        error = STREAM_READ_FAILURE;
        return false;
    }
    const auto got = static_cast<size_t>(read);
    position_ += static_cast<int64_t>(got);
    aheadNext_ = position_;
    if (got < total) {
        error = STREAM_END_OF_DATA;
        return false;
    }
    return true;
}

bool DataFileStream::ReadPartsAhead(const ReadPart* parts, size_t count, size_t total)
{
    ReadAhead& ahead = read_ahead;
    const uint64_t changes = data_file_changes.load(std::memory_order_acquire);
    const bool ours = ahead.stream == serial_ && ahead.changes == changes;
    const int64_t aheadEnd = ahead.start + ahead.length;
    const int64_t end = position_ + static_cast<int64_t>(total);
    if (ours && position_ >= ahead.start && end <= aheadEnd) {
        const uint8_t* from = ahead.Data() + (position_ - ahead.start);
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(parts[i].data, from, parts[i].count);
            from += parts[i].count;
        }
        position_ = end;
        aheadNext_ = position_;
        return true;
    }
    // Only a walk forward (this read starts a little after the last one
    // ended) reads ahead; a read elsewhere takes just its bytes.
    const bool walking = aheadNext_ >= 0 && position_ >= aheadNext_ && position_ - aheadNext_ < 4096;
    if (!walking || total > kReadAheadSize / 4)
        return false;
    // The parts' first bytes may be held already (a record that reaches
    // past the end of what was read ahead): they are taken from there, the
    // rest comes straight into the parts, and the next read ahead follows
    // in the same transfer from the end of the parts on. No byte is read
    // twice and no part is copied once more than it must be.
    const size_t held = ours && position_ >= ahead.start && position_ < aheadEnd
                            ? static_cast<size_t>(aheadEnd - position_)
                            : 0;
    std::array<iovec, kMaxReadParts + 1> vectors;
    size_t used = 0;
    const uint8_t* from = held > 0 ? ahead.Data() + (position_ - ahead.start) : nullptr;
    size_t left = held;
    for (size_t i = 0; i < count; ++i) {
        auto* to = static_cast<uint8_t*>(parts[i].data);
        const size_t taken = std::min<size_t>(left, parts[i].count);
        if (taken > 0) {
            std::memcpy(to, from, taken);
            from += taken;
            left -= taken;
        }
        if (parts[i].count > taken)
            vectors[used++] = iovec{to + taken, parts[i].count - taken};
    }
    ahead.stream = 0;
    ahead.bytes.resize(kReadAheadSize + 2 * kReadAheadAlign);
    vectors[used++] = iovec{ahead.Landing(end), kReadAheadSize};
    const size_t wanted = total - held;
    const ssize_t got =
        read_vectors(descriptor_->fd, vectors.data(), used, position_ + static_cast<int64_t>(held));
    // A record cut short at the end of the file (or a failed read) goes the
    // ordinary way, which reports it.
    if (got < 0 || static_cast<size_t>(got) < wanted)
        return false;
    ahead.stream = serial_;
    ahead.start = end;
    ahead.length = static_cast<uint32_t>(static_cast<size_t>(got) - wanted);
    ahead.changes = changes;
    position_ = end;
    aheadNext_ = position_;
    return true;
}

uint32_t DataFileStream::ReadPiecesAhead(int64_t first, int64_t stride, uint32_t length, uint32_t count)
{
    piecesCount_ = 0;
    count = std::min(count, BatchReader::kEntries);
    if (first < 0 || stride < static_cast<int64_t>(length) || length == 0 || count == 0 || !ReadyToRead())
        return 0;
    const uint64_t changes = data_file_changes.load(std::memory_order_acquire);
    pieces_.resize(static_cast<size_t>(count) * length);
    int32_t got[BatchReader::kEntries];
    if (!batch_reader.Read(descriptor_->fd, first, stride, length, count, pieces_.data(), got))
        return 0;
    uint32_t whole = 0;
    while (whole < count && got[whole] == static_cast<int32_t>(length))
        ++whole;
    piecesFirst_ = first;
    piecesStride_ = stride;
    piecesLength_ = length;
    piecesCount_ = whole;
    piecesChanges_ = changes;
    return whole;
}

int64_t DataFileStream::ReadPartsAt(int64_t at, const ReadPart* parts, size_t count)
{
    if (at < 0 || count > kMaxReadParts || !ReadyToRead())
        return -1;
    std::array<iovec, kMaxReadParts> vectors;
    for (size_t i = 0; i < count; ++i)
        vectors[i] = iovec{parts[i].data, parts[i].count};
    return read_vectors(descriptor_->fd, vectors.data(), count, at);
}

uint64_t DataFileStream::Changes()
{
    return data_file_changes.load(std::memory_order_acquire);
}

bool DataFileStream::ReadFromPieces(uint8_t* out, uint32_t count)
{
    if (data_file_changes.load(std::memory_order_acquire) != piecesChanges_) {
        piecesCount_ = 0;
        return false;
    }
    const int64_t from = position_ - piecesFirst_;
    if (from < 0)
        return false;
    const int64_t piece = from / piecesStride_;
    const int64_t within = from % piecesStride_;
    if (piece >= piecesCount_ || within + count > piecesLength_)
        return false;
    std::memcpy(out, pieces_.data() + piece * piecesLength_ + within, count);
    position_ += count;
    return true;
}

int64_t DataFileStream::Size()
{
    struct stat st {
    };
    if (!descriptor_ || !WriteGathered() || ::fstat(descriptor_->fd, &st) != 0)
        return 0;
    return st.st_size;
}

bool DataFileStream::NextDataExtent(int64_t at, int64_t& start, int64_t& end)
{
    if (!descriptor_ || at < 0 || !WriteGathered())
        return false;
    // A file system without holes answers `at` and the end of the file.
    const off_t data = ::lseek(descriptor_->fd, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0 && errno == ENXIO)
        return false; // only a hole up to the end
    const int64_t size = Size();
    if (data < 0) {
        // No answer about holes: the rest is taken as data.
        start = at;
        end = size;
        return at < size;
    }
    const off_t hole = ::lseek(descriptor_->fd, data, SEEK_HOLE);
    if (hole <= data)
        return false;
    start = data;
    end = hole;
    return true;
}

bool DataFileStream::SeekBegin(int64_t position)
{
    if (!descriptor_ || position < 0) {
        error = STREAM_READ_FAILURE;
        return false;
    }
    position_ = position;
    return true;
}

bool DataFileStream::SeekCurrent(int64_t offset)
{
    return SeekBegin(position_ + offset);
}

bool DataFileStream::SeekEnd(int64_t offset)
{
    return SeekBegin(Size() + offset);
}

bool DataFileStream::Rewind()
{
    return SeekBegin(0);
}

int64_t DataFileStream::Tell()
{
    return descriptor_ ? position_ : -1;
}

bool DataFileStream::SetSize(int64_t length)
{
    if (!descriptor_ || readOnly_ || length < 0) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    DropCache();
    data_file_changes.fetch_add(1, std::memory_order_acq_rel);
    // Gathered bytes wholly behind the cut are dropped, not written first.
    if (length <= gatheredAt_)
        gathered_.clear();
    if (!WriteGathered()) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    unflushed_ = true;
    if (::ftruncate(descriptor_->fd, length) != 0) {
        error = STREAM_WRITE_FAILURE;
        return false;
    }
    return true;
}

// ----------------------------------------------------------- RecordDirectory

void RecordDirectory::Reset()
{
    entries.clear();
    found = 0;
    foundIndex = 0;
    below = -1;
    above = 0;
    dataEnd_ = 0;
    tail_ = FileTail::Clean;
}

namespace
{

// Whether a self-sized block starting at the stream's position lies wholly
// inside the file. A size that cannot be read (end of file) does not.
bool block_fits(Stream& file, int64_t fileSize)
{
    const int64_t at = file.Tell();
    uint32_t size = 0;
    if (at < 0 || fileSize - at < 4)
        return false;
    if (!file.Read(&size, 4) || !file.SeekBegin(at))
        return false;
    return at + size <= fileSize;
}

} // namespace

bool RecordDirectory::ReadFile(Stream& file, const DataCellTypeParam& cellType, const Sensors& cellSensors,
                               uint32_t cellId)
{
    Reset();
    const int64_t fileSize = file.Size();
    const int32_t effective = cellType.GetEffectiveType();
    const uint32_t channels = std::min<uint32_t>(stored_channel_count(cellType), 2);
    const bool dc = stores_dc_channels(cellType);
    const bool isStatic = is_static_data_type(cellType.dataType);
    const bool isBinary = effective == DT_BINARY_INPUT;
    const uint32_t k = static_value_count(cellType.dataType);

    DirectoryEntry working;
    working.typeRecord = std::make_shared<const DataCellTypeParam>(cellType);
    working.sensors = std::make_shared<const Sensors>(cellSensors);
    bool needsSort = false;

    // Ends the walk: what lies from the last whole record on is either a
    // fragment cut short at the end of the file or a damaged record. The
    // entries read so far are put in time order either way: the searches
    // rely on it.
    auto stop = [this, fileSize, &needsSort](bool damaged) {
        tail_ = damaged ? FileTail::Damaged : (dataEnd_ < fileSize ? FileTail::Fragment : FileTail::Clean);
        if (needsSort)
            SortByTime();
        return !damaged;
    };

    // The headers the walk expects next are read in batches where the file
    // allows it: at the places they stand when the records that follow are
    // like the last one (no blocks, the same payload size), and with the
    // leading payload values a static or binary record keeps. A header read
    // from there is the file's own bytes whatever record stands there; a
    // record that is not where expected is read the ordinary way and starts
    // a new batch from itself. Batches grow while they are used up.
    auto* stream = dynamic_cast<DataFileStream*>(&file);
    const uint32_t leading = isStatic ? 8 * k : isBinary ? 1 : 0;
    int64_t aheadFirst = 0;
    int64_t aheadStride = 0;
    uint32_t aheadCount = 0;
    uint32_t batch = kFirstHeaderBatch;
    uint32_t lastPayload = 0;

    if (!file.SeekBegin(0))
        return stop(true);
    for (;;) {
        const int64_t recordStart = dataEnd_;
        if (fileSize - recordStart < kHeaderSize)
            break;
        if (stream != nullptr && !entries.empty()) {
            const int64_t stride = kHeaderSize + lastPayload;
            const int64_t from = recordStart - aheadFirst;
            const bool held = aheadCount > 0 && stride == aheadStride && from >= 0 && from % stride == 0 &&
                              from / stride < aheadCount;
            if (!held) {
                const bool usedUp = aheadCount > 0 && from == static_cast<int64_t>(aheadCount) * aheadStride;
                batch = usedUp ? std::min(2 * batch, kLastHeaderBatch) : kFirstHeaderBatch;
                const int64_t expected = (fileSize - recordStart - kHeaderSize) / stride + 1;
                aheadFirst = recordStart;
                aheadStride = stride;
                aheadCount = 0;
                if (expected >= kFirstHeaderBatch / 2) {
                    aheadCount = stream->ReadPiecesAhead(
                        recordStart, stride,
                        static_cast<uint32_t>(kHeaderSize + std::min(leading, lastPayload)),
                        static_cast<uint32_t>(std::min<int64_t>(expected, batch)));
                    // Nothing read ahead (no batched reads on this system):
                    // the rest of the walk reads record by record.
                    if (aheadCount == 0)
                        stream = nullptr;
                }
            }
        }
        working.recordOffset = static_cast<uint64_t>(recordStart);
        if (!working.header.Read(file))
            return stop(true);
        DataRecordHeader& h = working.header;
        // Packed fields: compared as copies, never through references.
        const uint32_t done = h.readingsDone;
        const uint32_t doneByte = h.readingsDoneByte;
        h.readingsDone = std::max(done, doneByte);
        if (h.cellId != cellId)
            return stop(true);

        if (h.hasTypeBlock) {
            if (!block_fits(file, fileSize))
                break;
            DataCellTypeParam stored = *working.typeRecord;
            if (!stored.Read(file) || stored.dataType != cellType.dataType)
                return stop(true);
            if (!same_type_record(stored, *working.typeRecord))
                working.typeRecord = std::make_shared<const DataCellTypeParam>(stored);
        }

        const uint8_t flags[2] = {h.hasChannelBlock0, h.hasChannelBlock1};
        bool anyChannel = false;
        for (uint32_t i = 0; i < channels; ++i)
            anyChannel = anyChannel || flags[i] != 0;
        if (anyChannel) {
            Sensors copy = *working.sensors;
            bool fragment = false;
            for (uint32_t i = 0; i < channels; ++i) {
                if (!flags[i])
                    continue;
                if (!block_fits(file, fileSize)) {
                    fragment = true;
                    break;
                }
                bool ok;
                if (dc) {
                    if (copy.sensorTypes.size() <= i)
                        copy.sensorTypes.resize(i + 1, SensorType::Default());
                    ok = copy.sensorTypes[i].Read(file);
                } else {
                    if (copy.sensors.size() <= i)
                        copy.sensors.resize(i + 1, Sensor::Default());
                    ok = copy.sensors[i].Read(file);
                }
                if (!ok)
                    return stop(true);
            }
            if (fragment)
                break;
            if (!(copy == *working.sensors))
                working.sensors = std::make_shared<const Sensors>(std::move(copy));
        }

        const int64_t payloadStart = file.Tell();
        if (payloadStart < 0)
            return stop(true);
        if (payloadStart + static_cast<int64_t>(h.payloadSize) > fileSize)
            break;
        working.payloadOffset = static_cast<uint64_t>(payloadStart);
        working.staticValues.clear();
        working.binaryState = 0;
        uint32_t consumed = 0;
        if (isStatic) {
            working.staticValues.assign(k, 0.0);
            for (uint32_t i = 0; i < k && consumed + 8 <= h.payloadSize; ++i, consumed += 8) {
                if (!file.Read(&working.staticValues[i], 8))
                    return stop(true);
            }
        } else if (isBinary && h.payloadSize >= 1) {
            if (!file.Read(&working.binaryState, 1))
                return stop(true);
            consumed = 1;
        }
        if (!file.SeekBegin(payloadStart + h.payloadSize))
            return stop(true);
        (void)consumed;

        const sys::FILETIME time = h.time; // copies: the headers are packed
        const sys::FILETIME lastTime = entries.empty() ? sys::FILETIME{} : entries.back().header.time;
        if (!entries.empty() && !(time > lastTime))
            needsSort = true;
        if (entries.empty()) {
            // Room for as many records as the file holds when the others are
            // like this one (a file of equal records is common); capped, so
            // that a small first record in front of large ones cannot claim
            // much memory.
            const int64_t estimate = (fileSize - recordStart) / (kHeaderSize + h.payloadSize);
            entries.reserve(static_cast<size_t>(std::clamp<int64_t>(estimate, 1, kMostReserved)));
        }
        entries.push_back(working);
        lastPayload = h.payloadSize;
        dataEnd_ = payloadStart + h.payloadSize;
    }

    return stop(false);
}

void RecordDirectory::SortByTime()
{
    // Times are compared as numbers copied out of the packed headers.
    auto ticks = [](const DirectoryEntry& e) {
        const sys::FILETIME t = e.header.time;
        return sys::filetime_to_u64(t);
    };
    std::stable_sort(
        entries.begin(), entries.end(),
        [&ticks](const DirectoryEntry& a, const DirectoryEntry& b) { return ticks(a) < ticks(b); });
    for (size_t i = 1; i < entries.size(); ++i) {
        const uint64_t previous = ticks(entries[i - 1]);
        if (ticks(entries[i]) <= previous && previous != UINT64_MAX)
            entries[i].header.time = sys::u64_to_filetime(previous + 1);
    }
}

int32_t RecordDirectory::WriteRecord(Stream& file, DataRecordHeader& header, const DataCellTypeParam& type,
                                     const Sensors& sensors, const DirectoryEntry* previous)
{
    header.SetReadingsDoneByte();
    const uint32_t n = stored_channel_count(type);
    const bool dc = stores_dc_channels(type);

    // Channel record i as written; a missing one stands as the default.
    auto sensor_at = [](const Sensors& s, uint32_t i) -> const Sensor& {
        return i < s.sensors.size() ? s.sensors[i] : Sensor::Default();
    };
    auto sensor_type_at = [](const Sensors& s, uint32_t i) -> const SensorType& {
        return i < s.sensorTypes.size() ? s.sensorTypes[i] : SensorType::Default();
    };

    uint8_t channelFlags[2] = {0, 0};
    if (!previous || !previous->typeRecord || !previous->sensors) {
        header.hasTypeBlock = 1;
        channelFlags[0] = n != 0;
        channelFlags[1] = n == 2;
    } else {
        header.hasTypeBlock = same_type_record(type, *previous->typeRecord) ? 0 : 1;
        for (uint32_t i = 0; i < 2; ++i) {
            if (i >= n)
                continue;
            const bool differs = dc ? !(sensor_type_at(sensors, i) == sensor_type_at(*previous->sensors, i))
                                    : !(sensor_at(sensors, i) == sensor_at(*previous->sensors, i));
            channelFlags[i] = differs ? 1 : 0;
        }
    }
    header.hasChannelBlock0 = channelFlags[0];
    header.hasChannelBlock1 = channelFlags[1];

    if (!header.Write(file))
        return 0;
    int64_t written = kHeaderSize;
    if (header.hasTypeBlock) {
        DataCellTypeParam copy = type;
        if (!copy.Write(file))
            return 0;
        written += copy.StoredSize();
    }
    for (uint32_t i = 0; i < 2; ++i) {
        if (!channelFlags[i])
            continue;
        if (dc) {
            const SensorType& s = sensor_type_at(sensors, i);
            if (!s.Write(file))
                return 0;
            written += s.StoredSize();
        } else {
            const Sensor& s = sensor_at(sensors, i);
            if (!s.Write(file))
                return 0;
            written += s.StoredSize();
        }
    }
    return static_cast<int32_t>(written);
}

void RecordDirectory::FindTime(const sys::FILETIME& t)
{
    const auto first = std::lower_bound(
        entries.begin(), entries.end(), t, [](const DirectoryEntry& e, const sys::FILETIME& v) {
            const sys::FILETIME time = e.header.time; // a copy: the header is packed
            return time < v;
        });
    const auto index = static_cast<int32_t>(first - entries.begin());
    if (first != entries.end()) {
        const sys::FILETIME time = first->header.time;
        if (time == t) {
            found = 1;
            foundIndex = index; // the first of equal times
            return;
        }
    }
    found = 0;
    below = index - 1; // last entry before t, -1 when none
    above = index;     // first entry after t, the count when none
}

int32_t RecordDirectory::FindFirstAfter(const sys::FILETIME& t) const
{
    const auto it = std::upper_bound(
        entries.begin(), entries.end(), t, [](const sys::FILETIME& v, const DirectoryEntry& e) {
            const sys::FILETIME time = e.header.time; // a copy: the header is packed
            return v < time;
        });
    return it == entries.end() ? -1 : static_cast<int32_t>(it - entries.begin());
}

int32_t RecordDirectory::FindLastBefore(const sys::FILETIME& t) const
{
    const auto it = std::lower_bound(
        entries.begin(), entries.end(), t, [](const DirectoryEntry& e, const sys::FILETIME& v) {
            const sys::FILETIME time = e.header.time; // a copy: the header is packed
            return time < v;
        });
    return static_cast<int32_t>(it - entries.begin()) - 1;
}

void RecordDirectory::ExtendRange(sys::FILETIME& from, sys::FILETIME& to) const
{
    if (entries.empty())
        return;
    if (entries.front().header.time < from)
        from = entries.front().header.time;
    if (entries.back().header.time > to)
        to = entries.back().header.time;
}

void RecordDirectory::StepForward(const sys::FILETIME& t, sys::FILETIME& limit, int32_t step) const
{
    const int32_t first = FindFirstAfter(t);
    if (first < 0)
        return;
    const auto count = static_cast<int32_t>(entries.size());
    if (step > 10)
        step = std::max(step, count / std::max(200 - step, 1));
    const int32_t target = std::min(first + step, count - 1);
    if (entries[target].header.time < limit)
        limit = entries[target].header.time;
}

void RecordDirectory::StepBackward(const sys::FILETIME& t, sys::FILETIME& limit, int32_t step) const
{
    const int32_t lastBefore = FindLastBefore(t);
    if (lastBefore < 0)
        return;
    const auto count = static_cast<int32_t>(entries.size());
    if (step > 10)
        step = std::max(step, count / std::max(200 - step, 1));
    const int32_t target = std::max(lastBefore - step, 0);
    if (entries[target].header.time > limit)
        limit = entries[target].header.time;
}

// ------------------------------------------------------------ damaged tails

namespace
{

// A new side file beside `path` that holds nothing yet: path + ".damaged",
// then ".damaged1", ".damaged2", ... - the first name not in use.
bool open_side_file(const std::wstring& path, DataFileStream& side)
{
    for (int32_t i = 0; i < 10000; ++i) {
        const std::wstring name = path + L".damaged" + (i == 0 ? std::wstring() : std::to_wstring(i));
        if (exists(name))
            continue;
        // O_EXCL: a file made meanwhile under that name is not overwritten.
        return side.OpenNew(name);
    }
    return false;
}

// Makes a new directory entry (the side file's name) survive a power loss.
void flush_folder_of(const std::wstring& path)
{
    const int fd = ::open(sys::wide_to_utf8(parent_path(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Copies the bytes [from, to) of `file` into a new side file, flushed. Only
// the stretches that hold data are copied: a hole (a sparse tail that a
// broken file system or a runaway size left) stays a hole in the copy, so
// the copy costs no more disc than the damaged bytes themselves.
bool copy_to_side_file(DataFileStream& file, int64_t from, int64_t to, std::wstring& sidePath)
{
    if (file.Path().empty())
        return false;
    DataFileStream side;
    if (!open_side_file(file.Path(), side))
        return false;
    sidePath = side.Path();
    std::vector<uint8_t> chunk(64 * 1024);
    bool ok = true;
    int64_t start = 0;
    int64_t end = 0;
    for (int64_t at = from; ok && at < to && file.NextDataExtent(at, start, end) && start < to;
         at = std::min(end, to)) {
        ok = file.SeekBegin(start) && side.SeekBegin(start - from);
        for (int64_t in = start; ok && in < std::min(end, to);) {
            const auto n = static_cast<uint32_t>(
                std::min<int64_t>(std::min(end, to) - in, static_cast<int64_t>(chunk.size())));
            ok = file.Read(chunk.data(), n) && side.Write(chunk.data(), n);
            in += n;
        }
    }
    // The length of the copy is the length of the tail, holes included.
    ok = ok && side.SetSize(to - from) && side.Size() == to - from && side.Flush() == 0;
    side.Close();
    if (!ok) {
        // Only the incomplete copy goes; the bytes stay in the data file.
        delete_file(nullptr, sidePath);
        return false;
    }
    flush_folder_of(sidePath);
    return true;
}

} // namespace

bool set_aside_tail(DataFileStream& file, int64_t end)
{
    file.DropCache();
    const int64_t size = file.Size();
    if (end < 0 || size <= end)
        return end >= 0;
    // A read-only view (a clone's) cannot cut the file: nothing is copied.
    if (!file.IsWritable())
        return false;
    if (size - end >= kHeaderSize) {
        std::wstring sidePath;
        if (!copy_to_side_file(file, end, size, sidePath)) {
            MainLog.LogFormat(0,
                              L"Data file %s: %lld bytes from offset %lld cannot be read (damaged "
                              L"record) and could not be moved aside; nothing is appended",
                              file.Path().c_str(), static_cast<long long>(size - end),
                              static_cast<long long>(end));
            return false;
        }
        MainLog.LogFormat(0,
                          L"Data file %s: %lld bytes from offset %lld cannot be read (damaged "
                          L"record) and were moved to %s",
                          file.Path().c_str(), static_cast<long long>(size - end),
                          static_cast<long long>(end), sidePath.c_str());
    }
    if (!file.SetSize(end))
        return false;
    file.Flush();
    return true;
}

// -------------------------------------------------------------- PayloadBlock

bool PayloadBlock::Load(const DirectoryEntry& e, Stream& file)
{
    entry = &e;
    size = e.header.payloadSize;
    // The stored size is only believed as far as the file holds bytes: a
    // damaged entry must not size an allocation.
    const int64_t length = file.Size();
    if (length < 0 || e.payloadOffset > static_cast<uint64_t>(length) ||
        size > static_cast<uint64_t>(length) - e.payloadOffset) {
        size = 0;
        file.error = STREAM_END_OF_DATA;
        return false;
    }
    if (capacity < size) {
        data.reset();
        data = std::make_unique<uint8_t[]>(size);
        capacity = size;
    }
    if (!file.SeekBegin(static_cast<int64_t>(e.payloadOffset)))
        return false;
    return size == 0 || file.Read(data.get(), size);
}

} // namespace k7700
