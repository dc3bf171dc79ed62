#pragma once
// Byte streams: the one interface through which every binary record is read
// and written. A failed operation returns false and leaves a small error code
// (StreamError) in the stream (`error`) that callers pass on as their own
// result. A successful operation never clears the code. No operation throws.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace k7700
{

// The result codes of the streams and of the versioned blocks over them. The
// numbers are fixed: callers return them as their own results and store them.
enum StreamError : int32_t {
    STREAM_OK = 0,             // nothing has failed
    STREAM_END_OF_DATA = 2,    // a read or seek ran past the end of the data
    STREAM_BLOCK_OVERRUN = 20, // a field ran past the end of its block (block layer only)
    STREAM_WRITE_FAILURE = 24, // the data could not be written
    STREAM_READ_FAILURE = 25,  // the data could not be read, or the seek failed
    STREAM_OPEN_FAILURE = 26,  // the file could not be opened, or no memory was attached
};

class Stream
{
  public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    // All-or-nothing: true only when the whole count was transferred.
    virtual bool Write(const void* data, uint32_t count) = 0;
    virtual bool Read(void* buffer, uint32_t count) = 0;
    // Length in bytes; sets no code.
    virtual int64_t Size() = 0;
    virtual bool SeekBegin(int64_t position) = 0;
    virtual bool SeekCurrent(int64_t offset) = 0;
    virtual bool SeekEnd(int64_t offset) = 0;
    virtual bool Rewind() = 0;
    // Current position; negative when it cannot be told. Sets no code.
    virtual int64_t Tell() = 0;
    virtual bool SetSize(int64_t length) = 0;

    // Code of the last failure, 0 until something fails.
    int32_t error = 0;
};

// Unbuffered file descriptor. Paths are wide; the file is opened in binary
// mode, shared with other readers and writers, created read-write.
class StreamFile : public Stream
{
  public:
    StreamFile() = default;
    ~StreamFile() override;

    bool OpenRead(const std::wstring& path);
    bool OpenReadWrite(const std::wstring& path);
    // Created when missing; contents kept.
    bool OpenCreate(const std::wstring& path);
    // As OpenCreate, then positioned at the end.
    bool OpenAppend(const std::wstring& path);
    // Created when missing, cut to 0 bytes.
    bool OpenTruncate(const std::wstring& path);
    bool Close();
    // Commits the written data to the disc; 0 on success.
    int Flush();
    bool IsOpen();

    bool Write(const void* data, uint32_t count) override;
    bool Read(void* buffer, uint32_t count) override;
    int64_t Size() override;
    bool SeekBegin(int64_t position) override;
    bool SeekCurrent(int64_t offset) override;
    bool SeekEnd(int64_t offset) override;
    bool Rewind() override;
    int64_t Tell() override;
    bool SetSize(int64_t length) override;

  private:
    bool Open(const std::wstring& path, int flags);

    int fd_ = -1;
};

// Buffered C file. Records are read and written field by field, so this is
// the stream for project scripts and measured-data files.
class StreamFileBuffered : public Stream
{
  public:
    StreamFileBuffered() = default;
    ~StreamFileBuffered() override;

    bool OpenRead(const std::wstring& path);      // "rb"
    bool OpenReadWrite(const std::wstring& path); // "r+b"
    // "ab": every write lands at the end of the file whatever the position.
    bool OpenCreate(const std::wstring& path);
    bool OpenAppend(const std::wstring& path);
    bool OpenWrite(const std::wstring& path); // "wb"
    bool Close();
    // Hands the C buffer to the operating system; 0 on success.
    int Flush();
    bool IsOpen();
    // Cuts the file to `position` bytes (the data-file writer's undo of a
    // failed append); the same as SetSize.
    bool CutAt(int64_t position) { return SetSize(position); }

    bool Write(const void* data, uint32_t count) override;
    bool Read(void* buffer, uint32_t count) override;
    // The file system's length: bytes still in the write buffer do not count.
    int64_t Size() override;
    bool SeekBegin(int64_t position) override;
    bool SeekCurrent(int64_t offset) override;
    bool SeekEnd(int64_t offset) override;
    bool Rewind() override;
    int64_t Tell() override;
    bool SetSize(int64_t length) override;

  private:
    bool Open(const std::wstring& path, const char* mode, bool append);
    bool Seek(int64_t offset, int origin);

    FILE* file_ = nullptr;
    // The position as this stream last knew it, -1 when it must be asked of
    // the C library. The block layer asks for the position before every
    // field; keeping it here spares a call that may reach the system.
    int64_t position_ = -1;
    // "ab": writes land at the end, so a write leaves the position unknown.
    bool append_ = false;
};

// A block of memory owned by the caller, optionally a growable byte vector
// (also the caller's). Memory and vector must outlive the stream.
class StreamMem : public Stream
{
  public:
    StreamMem() = default;
    ~StreamMem() override;

    // STREAM_OPEN_FAILURE and false for a null pointer or a length of 0.
    bool Attach(void* data, uint32_t length);
    // STREAM_OPEN_FAILURE and false for a null pointer. A vector that has never
    // allocated storage gives no block: reads and writes then fail with
    // STREAM_WRITE_FAILURE. Writing
    // that starts exactly at the end grows the vector (new bytes zero).
    bool AttachVector(std::vector<uint8_t>* vector);
    bool Detach();

    // A transfer that runs past the end copies what fits, moves to the end
    // and fails with STREAM_END_OF_DATA. Writing 0 bytes succeeds on any attached block.
    bool Write(const void* data, uint32_t count) override;
    // Reading at or beyond the end (even 0 bytes) fails with STREAM_END_OF_DATA.
    bool Read(void* buffer, uint32_t count) override;
    int64_t Size() override;
    // A target outside 0 to the length moves to the end and fails with
    // STREAM_END_OF_DATA.
    bool SeekBegin(int64_t position) override;
    bool SeekCurrent(int64_t offset) override;
    bool SeekEnd(int64_t offset) override;
    bool Rewind() override;
    int64_t Tell() override;
    // Never changes the block; only pulls the position back to `length`.
    bool SetSize(int64_t length) override;

    // The block layer's direct path, taken when a stream is exactly a
    // StreamMem: no virtual call per field.
    uint32_t Position() const { return position_; }
    // Write with the same result, code and bytes; the common case (the bytes
    // fit) is copied here, everything else goes to Write.
    bool WriteInline(const void* data, uint32_t count)
    {
        const uint64_t end = uint64_t(position_) + count;
        if (count != 0 && position_ == length_ && end <= room_) {
            // Appending into the room: position and length move together.
            std::memcpy(data_ + position_, data, count);
            position_ = length_ = static_cast<uint32_t>(end);
            return true;
        }
        if (count != 0 && end <= length_) {
            std::memcpy(data_ + position_, data, count);
            position_ = static_cast<uint32_t>(end);
            return true;
        }
        return StreamMem::Write(data, count);
    }
    // Copies `count` bytes only when they all lie before the end; otherwise
    // false with nothing read, the position kept and no code set.
    bool ReadWhole(void* buffer, uint32_t count)
    {
        if (uint64_t(position_) + count > length_)
            return false;
        std::memcpy(buffer, data_ + position_, count);
        position_ += count;
        return true;
    }
    // A block writer is about to append `bytes` at the position. A vector
    // then gets room for them behind its data at once (zeroed bytes that the
    // stream's length does not count), so that the fields need no growth of
    // their own; writing at the end while a block is open also grows the room
    // geometrically. Each Hold is matched by one Let: the last Let cuts the
    // vector back to the data, so the caller finds it exactly as long as what
    // was written once the blocks are ended (or their writers gone).
    void Hold(uint32_t bytes);
    void Let();

  private:
    bool SeekTo(int64_t target);
    // Copies between the block and `outside` with the end rule shared by
    // Read and Write (position at or beyond the end, or a run past it:
    // STREAM_END_OF_DATA).
    bool Transfer(void* outside, uint32_t count, bool toBlock);

    // Gives the vector's room behind the data back (its storage stays).
    void CutRoom();
    // Sizes the vector to hold `end` bytes, keeping the data; false (no code
    // set) when that is not possible.
    bool MakeRoom(uint64_t end);

    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
    std::vector<uint8_t>* vector_ = nullptr;
    uint32_t position_ = 0;
    // Usable bytes at data_: the length, plus a vector's room behind the
    // data while blocks are open (position_ <= length_ <= room_).
    uint32_t room_ = 0;
    // Blocks open on the stream that hold room.
    uint32_t holds_ = 0;
};

} // namespace k7700
