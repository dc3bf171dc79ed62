#pragma once
// Versioned binary blocks. Every stored record is one block: an unsigned
// 32-bit size N that counts itself, then the record's fields in a fixed order
// (little-endian, no padding). A newer program may append fields: an older
// reader skips them at End, and a newer reader leaves the fields that an older
// block lacks at the record's defaults.
//
// Field forms: flag 1 byte (0/1; a stored byte above 1 reads as 1), byte 1,
// 32-bit values 4, 64-bit values 8; texts a u32 byte count and the bytes with
// no terminator (wide texts as UTF-16LE, 2 bytes per code unit); vectors a
// u32 element count and the elements; a nested record its own block; an
// empty nested block the single value 4.
//
// Failures report through the stream's code: STREAM_BLOCK_OVERRUN,
// STREAM_WRITE_FAILURE/STREAM_READ_FAILURE when the position cannot be told,
// otherwise the stream's own code.

#include "core/io/stream.h"

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/sys/wintime.h"

class CString;

namespace k7700
{

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and copied as they are");

class BlockReader
{
  public:
    // Starts a block at the stream's current position. On a stream that is
    // exactly a StreamMem the fields are then read straight from its memory.
    bool Begin(Stream& stream);
    // Leaves the stream at the block's end (skipping fields of a newer
    // version); 20 when the reader had already passed that end.
    bool End();

    // One field each. A field at or beyond the block's end is not read: the
    // target keeps its value and the read succeeds.
    bool ReadInt32(int32_t& value) { return ReadField(&value, 4); }
    bool ReadInt32(uint32_t& value) { return ReadField(&value, 4); }
    bool ReadInt32(float& value) { return ReadField(&value, 4); }
    bool ReadInt64(int64_t& value) { return ReadField(&value, 8); }
    bool ReadInt64(uint64_t& value) { return ReadField(&value, 8); }
    bool ReadInt64(double& value) { return ReadField(&value, 8); }
    bool ReadInt64(sys::FILETIME& value);
    bool ReadBool(bool& value);
    bool ReadByte(uint8_t& value) { return ReadField(&value, 1); }
    bool ReadByte(int8_t& value) { return ReadField(&value, 1); }
    bool ReadByte(char& value) { return ReadField(&value, 1); }
    template <typename E>
    requires(std::is_enum_v<E> && sizeof(E) == 4) bool ReadEnum(E& value) { return ReadField(&value, 4); }

    // `count` flags, each by the field rule.
    bool ReadBoolArray(bool* flags, uint32_t count);
    // `count` bytes, each by the field rule; bytes are taken as stored.
    bool ReadBytes(uint8_t* buffer, uint32_t count);
    bool ReadInt32Vector(std::vector<int32_t>& values);
    bool ReadInt32Vector(std::vector<uint32_t>& values);

    // A stored count of 0 (or a text missing from an older block) leaves the
    // target as it was. A count larger than what remains of the block, or of
    // the stream, fails with 20 before anything is allocated.
    bool ReadString(std::wstring& text);
    bool ReadString(CString& text);
    bool ReadString(std::string& text);
    // ReadString for each element, stopping at the first failure.
    bool ReadStrings(std::wstring* texts, uint32_t count);
    bool ReadStrings(CString* texts, uint32_t count);
    // A character array with room for `capacity` characters and a terminating
    // zero. Unlike ReadString a missing or empty text reads as empty.
    bool ReadFixedText(char* text, uint32_t capacity);

    // Skips a nested block; `size` receives its stored size (0 when it lies
    // beyond the end). Failures give STREAM_READ_FAILURE.
    bool SkipBlock(uint32_t& size);
    // A plain stream read inside the block: no end check, no conversion.
    bool ReadRaw(void* buffer, uint32_t count);
    // STREAM_BLOCK_OVERRUN when fewer than `bytes` remain before the block's
    // end or the stream's end: a stored count is checked before it sizes
    // anything.
    bool CheckRemaining(uint64_t bytes);

    // Whether the position lies before the block's end; a nested record is
    // read only then and keeps its default otherwise.
    bool HasMore();

    // A nested record (its own block, or a run of fields) read by `read`, but
    // only while this block still holds data: at or beyond the end `read` is
    // not called, the record keeps its default and the read succeeds. A
    // position that cannot be told fails with STREAM_READ_FAILURE; data
    // missing from the stream inside this block is an overrun
    // (STREAM_BLOCK_OVERRUN), not a normal end of data.
    template <typename Read>
    requires std::is_invocable_r_v<bool, Read&>
    bool ReadNested(Read&& read)
    {
        bool remains = false;
        if (!DataRemains(remains))
            return false;
        if (!remains)
            return true;
        return NestedResult(read());
    }
    // The same for a record that reads itself from the stream.
    template <typename Record>
    requires requires(Record& record, Stream& stream) { record.Read(stream); }
    bool ReadNested(Record& record)
    {
        return ReadNested([&] { return record.Read(*stream_); });
    }

    Stream* stream() const { return stream_; }
    int64_t end() const { return end_; }
    uint32_t size() const { return size_; }

  private:
    // `remains`: the position lies before the block's end. False with
    // STREAM_READ_FAILURE when the position cannot be told.
    bool DataRemains(bool& remains);
    // `read` passed on; a failed read's end of data becomes an overrun.
    bool NestedResult(bool read);
    // A field wholly inside the data of a memory stream, starting before the
    // block's end, is copied here; every other case (past the block's end,
    // data missing, other streams) takes ReadFieldFromStream.
    bool ReadField(void* target, uint32_t width)
    {
        if (memory_ != nullptr && int64_t(memory_->Position()) < end_ && memory_->ReadWhole(target, width))
            return true;
        return ReadFieldFromStream(target, width);
    }
    bool ReadFieldFromStream(void* target, uint32_t width);
    // The stream's position, negative when it cannot be told.
    int64_t Position() { return memory_ != nullptr ? int64_t(memory_->Position()) : stream_->Tell(); }
    // Reads the u32 count of a text or vector when the position lies before
    // the end, else leaves it 0.
    bool ReadCount(uint32_t& count);
    template <typename T> bool ReadVector(std::vector<T>& values);
    bool ReadUtf16(std::wstring& text, bool& changed);

    Stream* stream_ = nullptr;
    // The stream when it is exactly a StreamMem (not a class derived from it).
    StreamMem* memory_ = nullptr;
    int64_t end_ = 0;
    uint32_t size_ = 0;
};

class BlockWriter
{
  public:
    BlockWriter() = default;
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    ~BlockWriter() { LetGo(); }

    // Writes the size, computed in advance by the record's StoredSize. On a
    // stream that is exactly a StreamMem the fields are then written straight
    // into its memory, a vector being sized ahead for the announced size.
    bool Begin(Stream& stream, uint32_t size);
    // 20 unless exactly the announced size was written.
    bool End();

    // Plain fields in their width; no check of the writer's own.
    bool WriteInt32(int32_t value) { return Put(&value, 4); }
    bool WriteInt32(uint32_t value) { return Put(&value, 4); }
    bool WriteInt32(float value) { return Put(&value, 4); }
    bool WriteInt64(int64_t value) { return Put(&value, 8); }
    bool WriteInt64(uint64_t value) { return Put(&value, 8); }
    bool WriteInt64(double value) { return Put(&value, 8); }
    bool WriteInt64(const sys::FILETIME& value);
    bool WriteBool(bool value);
    bool WriteByte(uint8_t value) { return Put(&value, 1); }
    template <typename E>
    requires(std::is_enum_v<E> && sizeof(E) == 4) bool WriteEnum(E value) { return Put(&value, 4); }
    bool WriteBoolArray(const bool* flags, uint32_t count);

    // The byte count (also when 0), then the characters.
    bool WriteString(const std::wstring& text);
    bool WriteString(const CString& text);
    bool WriteString(const std::string& text);
    bool WriteStrings(const std::wstring* texts, uint32_t count);
    bool WriteStrings(const CString* texts, uint32_t count);
    bool WriteFixedText(const char* text, uint32_t capacity);
    bool WriteInt32Vector(const std::vector<int32_t>& values);
    bool WriteInt32Vector(const std::vector<uint32_t>& values);
    // The value 4, in place of a nested record that is no longer stored.
    bool WriteEmptyBlock();
    bool WriteRaw(const void* data, uint32_t count) { return Put(data, count); }

    Stream* stream() const { return stream_; }

  private:
    bool Put(const void* data, uint32_t count)
    {
        return memory_ != nullptr ? memory_->WriteInline(data, count) : stream_->Write(data, count);
    }
    int64_t Position() { return memory_ != nullptr ? int64_t(memory_->Position()) : stream_->Tell(); }
    // Ends the memory stream's hold of room for this block, once.
    void LetGo()
    {
        if (holding_)
            memory_->Let();
        holding_ = false;
    }

    Stream* stream_ = nullptr;
    // The stream when it is exactly a StreamMem (not a class derived from it).
    StreamMem* memory_ = nullptr;
    int64_t end_ = 0;
    bool holding_ = false;
};

// Characters before the first zero, at most `capacity`.
uint32_t bounded_length(const char* text, uint32_t capacity);
uint32_t bounded_length(const wchar_t* text, uint32_t capacity);

// Stored sizes, for the records' StoredSize.
uint32_t stored_size(const std::wstring& text);               // 4 + 2 x UTF-16 units
uint32_t stored_size(const std::string& text);                // 4 + bytes
uint32_t stored_size(const char* text, uint32_t capacity);    // fixed-capacity narrow
uint32_t stored_size(const wchar_t* text, uint32_t capacity); // fixed-capacity wide
uint32_t stored_size(const std::wstring* texts, uint32_t count);
uint32_t stored_size(const CString* texts, uint32_t count);

} // namespace k7700
