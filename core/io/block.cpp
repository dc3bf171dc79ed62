/*
 * Reads and writes size-prefixed records on a Stream. The reader's Begin works out where the block
 * ends, each field read compares the position with that end, and End moves the stream there
 * whatever was consumed. The writer works the other way round: the size is announced first, and
 * End only checks that the fields added up to it. The stored_size functions supply those sums and
 * must therefore change together with the write functions. Begin has to come first on either
 * class, since it sets the stream that all the others use.
 */
#include "core/io/block.h"

#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace k7700
{

namespace
{

// The stream itself when it is exactly a memory stream. A class derived from
// StreamMem may change what its functions do, so it keeps the virtual calls.
StreamMem* exact_memory_stream(Stream& stream)
{
    // typeid of a polymorphic reference gives the dynamic type, so a derived stream yields null
    // here, where a dynamic_cast would accept it.
    return typeid(stream) == typeid(StreamMem) ? static_cast<StreamMem*>(&stream) : nullptr;
}

// A short read inside a block is a damaged or cut block, not a normal end.
bool read_in_block(Stream& stream, void* buffer, uint32_t count)
{
    if (stream.Read(buffer, count))
        return true;
    // Only the end-of-data code is translated; any other code of the stream reaches the caller
    // unchanged.
    if (stream.error == STREAM_END_OF_DATA)
        stream.error = STREAM_BLOCK_OVERRUN;
    return false;
}

} // namespace

// --------------------------------------------------------------- BlockReader

bool BlockReader::Begin(Stream& stream)
{
    stream_ = &stream;
    memory_ = exact_memory_stream(stream);
    // Taken before the size is read, because the size counts its own 4 bytes: a block at 100 with
    // size 20 has its fields from 104 and ends at 120. A stored size below 4 is not refused here;
    // the position is then already past end_, so fields keep their defaults and End reports the
    // overrun.
    const int64_t start = Position();
    if (start < 0) {
        stream.error = STREAM_READ_FAILURE;
        return false;
    }
    uint32_t size = 0;
    if (!stream.Read(&size, 4))
        return false;
    size_ = size;
    end_ = start + size;
    return true;
}

bool BlockReader::End()
{
    const int64_t position = Position();
    if (position < 0) {
        stream_->error = STREAM_READ_FAILURE;
        return false;
    }
    // The seek comes before the check, so that after an overrun too the stream is sent to the
    // block's end. The overrun code is set afterwards and replaces any code the seek left.
    const bool sought = stream_->SeekBegin(end_);
    if (position > end_) {
        stream_->error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    return sought;
}

bool BlockReader::HasMore()
{
    // A position that cannot be told counts as no more data and sets no code; DataRemains is the
    // variant that reports it.
    const int64_t position = Position();
    return position >= 0 && position < end_;
}

bool BlockReader::DataRemains(bool& remains)
{
    const int64_t position = Position();
    if (position < 0) {
        stream_->error = STREAM_READ_FAILURE;
        return false;
    }
    remains = position < end_;
    return true;
}

bool BlockReader::NestedResult(bool read)
{
    // The nested read has already run when this is called, so the code examined is the one it
    // left.
    if (!read && stream_->error == STREAM_END_OF_DATA)
        stream_->error = STREAM_BLOCK_OVERRUN;
    return read;
}

bool BlockReader::ReadFieldFromStream(void* target, uint32_t width)
{
    const int64_t position = Position();
    if (position < 0)
        return false;
    if (position >= end_)
        return true; // written by an older version: the default stays
    // Read whole even when the field runs past the end; End reports that.
    uint8_t bytes[8];
    // The field goes through a local buffer, large enough for the widest field of 8 bytes, so a
    // short read leaves the target's default untouched.
    if (!read_in_block(*stream_, bytes, width))
        return false;
    std::memcpy(target, bytes, width);
    return true;
}

bool BlockReader::ReadInt64(sys::FILETIME& value)
{
    // Seeded with the present value: when the block lacks the field, ReadField leaves ticks alone
    // and the same time is converted back.
    uint64_t ticks = sys::filetime_to_u64(value);
    if (!ReadField(&ticks, 8))
        return false;
    value = sys::u64_to_filetime(ticks);
    return true;
}

// Does not go through ReadField, which would copy the raw byte into the bool; a bool holding
// anything but 0 or 1 is undefined behaviour.
bool BlockReader::ReadBool(bool& value)
{
    const int64_t position = Position();
    if (position < 0)
        return false;
    if (position >= end_)
        return true;
    uint8_t stored = 0;
    if (!read_in_block(*stream_, &stored, 1))
        return false;
    value = stored != 0; // older writers stored flags above 1
    return true;
}

bool BlockReader::ReadBoolArray(bool* flags, uint32_t count)
{
    // The end is checked for each flag. If an older block stored 3 of 5 flags, the first three are
    // replaced and the last two keep their values.
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadBool(flags[i]))
            return false;
    }
    return true;
}

bool BlockReader::ReadBytes(uint8_t* buffer, uint32_t count)
{
    if (count == 0)
        return true;
    const int64_t position = Position();
    if (position < 0)
        return false;
    // Bytes at or beyond the end keep the caller's values.
    const int64_t inside = std::clamp<int64_t>(end_ - position, 0, count);
    // With 6 bytes left and a count of 16, the first 6 are read and the other 10 stay. A position
    // past the end gives a negative difference, which the clamp turns into 0.
    if (inside == 0)
        return true;
    return read_in_block(*stream_, buffer, static_cast<uint32_t>(inside));
}

bool BlockReader::ReadCount(uint32_t& count)
{
    // Zeroed first, so callers treat a missing count just like a stored 0. A count that straddles
    // the block's end is still read whole; if it is not 0, CheckRemaining then fails because the
    // position has passed end_.
    count = 0;
    const int64_t position = Position();
    if (position < 0)
        return false;
    if (position >= end_)
        return true;
    return read_in_block(*stream_, &count, 4);
}

bool BlockReader::CheckRemaining(uint64_t bytes)
{
    // A count is checked against the block, and against the bytes the stream
    // really holds, before it sizes anything: the block's own size comes from
    // the file too, and a damaged or crafted one could otherwise ask for
    // gigabytes.
    const int64_t position = Position();
    if (position < 0)
        return false;
    // A negative size means the stream cannot tell its length, and then the block's end is the
    // only bound.
    const int64_t length = stream_->Size();
    // The position is compared first, since a negative difference would turn into a huge unsigned
    // number and let any count pass.
    const bool in_block = position <= end_ && bytes <= uint64_t(end_ - position);
    const bool in_stream = length < 0 || (position <= length && bytes <= uint64_t(length - position));
    if (in_block && in_stream)
        return true;
    stream_->error = STREAM_BLOCK_OVERRUN;
    return false;
}

template <typename T> bool BlockReader::ReadVector(std::vector<T>& values)
{
    // Unlike a text, a vector missing from the block comes back empty instead of keeping its
    // elements.
    values.clear();
    uint32_t count = 0;
    if (!ReadCount(count))
        return false;
    if (count == 0)
        return true;
    // The product is formed in 64 bits: 0x40000000 elements take 2^32 bytes, which would wrap to 0
    // in 32 bits and pass. Once the check has passed, the bytes fit inside a block whose size is
    // itself 32-bit, so count * 4 below cannot wrap.
    if (!CheckRemaining(uint64_t(count) * 4))
        return false;
    values.resize(count);
    return read_in_block(*stream_, values.data(), count * 4);
}

bool BlockReader::ReadInt32Vector(std::vector<int32_t>& values)
{
    return ReadVector(values);
}

bool BlockReader::ReadInt32Vector(std::vector<uint32_t>& values)
{
    return ReadVector(values);
}

bool BlockReader::ReadString(std::string& text)
{
    uint32_t count = 0;
    if (!ReadCount(count))
        return false;
    if (count == 0)
        return true; // keeps the previous text
    if (!CheckRemaining(count))
        return false;
    // Filled apart and swapped in only after a full read, so any failure leaves the caller's text
    // as it was.
    std::string bytes;
    // A count may pass the check and still be more than memory allows; the exception becomes a
    // stream error, so callers have only the bool result to handle.
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        stream_->error = STREAM_READ_FAILURE;
        return false;
    } catch (const std::length_error&) {
        stream_->error = STREAM_READ_FAILURE;
        return false;
    }
    if (!read_in_block(*stream_, bytes.data(), count))
        return false;
    text.swap(bytes);
    return true;
}

bool BlockReader::ReadUtf16(std::wstring& text, bool& changed)
{
    // Tells a stored text from an absent or empty one, which the return value cannot, as both
    // succeed.
    changed = false;
    std::string bytes;
    if (!ReadString(bytes))
        return false;
    if (bytes.empty())
        return true;
    // An odd count keeps count / 2 code units; the odd byte is dropped.
    text = sys::utf16le_to_wide(bytes);
    changed = true;
    return true;
}

bool BlockReader::ReadString(std::wstring& text)
{
    bool changed = false;
    return ReadUtf16(text, changed);
}

bool BlockReader::ReadString(CString& text)
{
    // The target is converted and assigned only when a text was really stored; assigning wide
    // regardless would wipe the default.
    std::wstring wide;
    bool changed = false;
    if (!ReadUtf16(wide, changed))
        return false;
    if (changed)
        text = CString(std::move(wide));
    return true;
}

bool BlockReader::ReadStrings(std::wstring* texts, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadString(texts[i]))
            return false;
    }
    return true;
}

bool BlockReader::ReadStrings(CString* texts, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadString(texts[i]))
            return false;
    }
    return true;
}

bool BlockReader::ReadFixedText(char* text, uint32_t capacity)
{
    uint32_t count = 0;
    if (!ReadCount(count))
        return false;
    // The array bounds the read, so no remaining-bytes check is needed before it. With a capacity
    // of 8, a count of 5 puts the terminator at text[5]; a count of 12 reads 8, puts it at text[8]
    // and skips 4.
    const uint32_t n = std::min(count, capacity);
    text[n] = 0; // missing or empty reads as empty
    if (n > 0 && !read_in_block(*stream_, text, n))
        return false;
    if (count == n)
        return true;
    // No writer stores more than the capacity; should a damaged block do so,
    // the rest is skipped so that the following fields stay in step.
    if (!CheckRemaining(count - n))
        return false;
    if (stream_->SeekCurrent(count - n))
        return true;
    if (stream_->error == STREAM_END_OF_DATA)
        stream_->error = STREAM_BLOCK_OVERRUN;
    return false;
}

bool BlockReader::SkipBlock(uint32_t& size)
{
    size = 0;
    const int64_t position = Position();
    if (position < 0) {
        stream_->error = STREAM_READ_FAILURE;
        return false;
    }
    // At or beyond the end nothing is read and size stays 0, which succeeds below as an absent
    // block.
    if (position < end_ && !stream_->Read(&size, 4)) {
        stream_->error = STREAM_READ_FAILURE;
        return false;
    }
    // The 4 bytes of the size are already consumed: a size of 20 moves on by 16, and an empty
    // block of 4 by nothing. A nested size that reaches past this block is not compared here; End
    // finds the position beyond end_.
    if (size >= 4)
        return stream_->SeekCurrent(int64_t(size) - 4);
    if (size == 0)
        return true;
    // Sizes 1 to 3 cannot occur in a block that counts its own 4-byte size.
    stream_->error = STREAM_READ_FAILURE;
    return false;
}

bool BlockReader::ReadRaw(void* buffer, uint32_t count)
{
    return stream_->Read(buffer, count);
}

// --------------------------------------------------------------- BlockWriter

bool BlockWriter::Begin(Stream& stream, uint32_t size)
{
    // Has to precede the two assignments below, because LetGo calls Let on the stream that memory_
    // still points to.
    LetGo(); // a writer used again lets the room of its last block go
    stream_ = &stream;
    memory_ = exact_memory_stream(stream);
    const int64_t start = Position();
    if (start < 0) {
        stream.error = STREAM_WRITE_FAILURE;
        return false;
    }
    end_ = start + size;
    // The hold is taken before the size is written, so that the size field already lands in the
    // reserved room. holding_ makes sure that each Hold is matched by one Let, whether End, the
    // next Begin or the destructor comes first.
    if (memory_ != nullptr) {
        memory_->Hold(size);
        holding_ = true;
    }
    return Put(&size, 4);
}

bool BlockWriter::End()
{
    // Released before any check, so the room is let go on the failing paths as well.
    LetGo();
    const int64_t position = Position();
    if (position < 0) {
        stream_->error = STREAM_WRITE_FAILURE;
        return false;
    }
    // Too few bytes fail just as too many do: a block begun at 100 with size 20 must stop at
    // exactly 120. The bytes already written are not taken back.
    if (position == end_)
        return true;
    stream_->error = STREAM_BLOCK_OVERRUN;
    return false;
}

bool BlockWriter::WriteInt64(const sys::FILETIME& value)
{
    const uint64_t ticks = sys::filetime_to_u64(value);
    return Put(&ticks, 8);
}

bool BlockWriter::WriteBool(bool value)
{
    // Written as an explicit byte of 0 or 1, since the language does not fix the size of a bool.
    const uint8_t stored = value ? 1 : 0;
    return Put(&stored, 1);
}

bool BlockWriter::WriteBoolArray(const bool* flags, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!WriteBool(flags[i]))
            return false;
    }
    return true;
}

bool BlockWriter::WriteString(const std::string& text)
{
    // The limit leaves room for the 4-byte count: the longest text allowed, 4294967291 bytes,
    // makes stored_size exactly 4294967295, the largest 32-bit value.
    if (text.size() > std::numeric_limits<uint32_t>::max() - 4u) {
        stream_->error = STREAM_WRITE_FAILURE;
        return false;
    }
    const auto count = static_cast<uint32_t>(text.size());
    return Put(&count, 4) && (count == 0 || Put(text.data(), count));
}

bool BlockWriter::WriteString(const std::wstring& text)
{
    // UTF-16LE on disc whatever the width of wchar_t here.
    return WriteString(sys::wide_to_utf16le(text));
}

bool BlockWriter::WriteString(const CString& text)
{
    return WriteString(text.str());
}

bool BlockWriter::WriteStrings(const std::wstring* texts, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!WriteString(texts[i]))
            return false;
    }
    return true;
}

bool BlockWriter::WriteStrings(const CString* texts, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!WriteString(texts[i]))
            return false;
    }
    return true;
}

bool BlockWriter::WriteFixedText(const char* text, uint32_t capacity)
{
    // The array needs no terminator when it is full. Characters after the first zero are not
    // stored, and stored_size uses the same bound.
    const uint32_t count = bounded_length(text, capacity);
    return Put(&count, 4) && (count == 0 || Put(text, count));
}

bool BlockWriter::WriteInt32Vector(const std::vector<int32_t>& values)
{
    // The count is in elements but the data in bytes: 3 values store 4 + 12 = 16 bytes, which the
    // announced size must include. An empty vector writes its count alone.
    const auto count = static_cast<uint32_t>(values.size());
    return Put(&count, 4) && (count == 0 || Put(values.data(), count * 4));
}

bool BlockWriter::WriteInt32Vector(const std::vector<uint32_t>& values)
{
    const auto count = static_cast<uint32_t>(values.size());
    return Put(&count, 4) && (count == 0 || Put(values.data(), count * 4));
}

bool BlockWriter::WriteEmptyBlock()
{
    // A reader that begins on this block finds its end right after the size, so each field keeps
    // its default.
    const uint32_t size = 4;
    return Put(&size, 4);
}

// -------------------------------------------------------------- stored sizes

uint32_t bounded_length(const char* text, uint32_t capacity)
{
    uint32_t n = 0;
    // The capacity is tested before the character, so a full array without a zero is not read past
    // its end.
    while (n < capacity && text[n] != 0)
        ++n;
    return n;
}

uint32_t bounded_length(const wchar_t* text, uint32_t capacity)
{
    uint32_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return n;
}

uint32_t stored_size(const std::wstring& text)
{
    // Counts UTF-16 units, not wchar_t elements: "AB" takes 4 + 4 = 8 bytes, and so does a single
    // character that needs a surrogate pair. A sum that differs from what WriteString puts out
    // makes the writer's End fail.
    return 4 + 2 * static_cast<uint32_t>(sys::utf16_length(text));
}

uint32_t stored_size(const std::string& text)
{
    return 4 + static_cast<uint32_t>(text.size());
}

uint32_t stored_size(const char* text, uint32_t capacity)
{
    // "abc" in an array of capacity 8 takes 4 + 3 = 7 bytes; the unused room is not stored.
    return 4 + bounded_length(text, capacity);
}

uint32_t stored_size(const wchar_t* text, uint32_t capacity)
{
    // The array is first cut at its zero or capacity in wchar_t elements, and only that part is
    // measured in UTF-16 units.
    const std::wstring_view units(text, bounded_length(text, capacity));
    return 4 + 2 * static_cast<uint32_t>(sys::utf16_length(units));
}

uint32_t stored_size(const std::wstring* texts, uint32_t count)
{
    // Each text brings its own 4-byte count, so three empty texts take 12 bytes. The number of
    // texts is not stored, just as WriteStrings does not write it; reader and writer must agree on
    // it.
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += stored_size(texts[i]);
    return total;
}

uint32_t stored_size(const CString* texts, uint32_t count)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += stored_size(texts[i].str());
    return total;
}

} // namespace k7700
