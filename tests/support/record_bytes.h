#pragma once
// Builds the expected bytes of a stored record field by field, so that a
// test can hold a writer's output against a layout written out by hand.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/stream.h"

namespace recbytes
{

class Bytes
{
  public:
    Bytes& u8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& f64(double v) { return raw(&v, 8); }
    // A fixed-capacity 8-bit text: byte count, then the bytes.
    Bytes& text(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        return raw(s.data(), s.size());
    }
    // The 36-byte unit block: size, id, prefix, 20 name bytes, code page.
    Bytes& unit(int32_t id, int32_t prefix, const std::string& name = "", int32_t codePage = 0)
    {
        u32(36).i32(id).i32(prefix);
        char bytes[20] = {};
        std::memcpy(bytes, name.data(), name.size());
        raw(bytes, 20);
        return i32(codePage);
    }
    Bytes& raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    // Puts the block size (the whole length) into the first 4 bytes.
    std::vector<uint8_t> block() const
    {
        std::vector<uint8_t> out = data;
        const auto n = static_cast<uint32_t>(out.size());
        std::memcpy(out.data(), &n, 4);
        return out;
    }

    std::vector<uint8_t> data;
};

// What a record's Write puts into a memory stream.
// (A non-const record is passed as it is: some writers normalise a field first.)
template <typename Record> std::vector<uint8_t> written(Record&& record)
{
    std::vector<uint8_t> out;
    out.reserve(4096);
    k7700::StreamMem stream;
    stream.AttachVector(&out);
    if (!record.Write(stream))
        out.clear();
    return out;
}

// Reads a record from bytes; false when Read fails or leaves bytes unread.
template <typename Record> bool read_back(std::vector<uint8_t> bytes, Record& record)
{
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return record.Read(stream) && stream.Tell() == static_cast<int64_t>(bytes.size());
}

} // namespace recbytes
