/*
 * Builds the inputs of the buffer tests without a real project. A type record goes into an item
 * and the item into a buffer, while the byte helpers compose the same records by hand, so that
 * reading code is not checked only against its own writer. A hand-made record is joined in the
 * order header, type block, sensor block, payload, and the header fields must announce the parts
 * that follow. The fake project answers from maps and fields that a test fills beforehand, and it
 * keeps the notifications for inspection afterwards.
 */
#pragma once
// Shared by the buffer and data-file tests: a fake project, items of a given
// data type, and the stored bytes of records written out by hand.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/filetimes.h"
#include "core/io/stream.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "tests/support/fixtures.h"

namespace buftest
{

using namespace k7700;

// Records what the buffers tell the project.
class FakeProject : public IBufferProject
{
  public:
    // Keeps a copy of the item per call, in call order, so later changes to the buffer's item do
    // not alter what was recorded.
    int32_t UpdateItem(const MeasItem& item, bool changed) override
    {
        updates.push_back({item, changed});
        return 0;
    }
    // The pointer leads into the map; it stays valid until that id is erased, and assigning a new
    // item to the id changes what it shows.
    const MeasItem* GetItem(int32_t id) override
    {
        const auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    // The name carries the id and the tick count of the time, so records of different times get
    // different folders, and a test can work out the same path by calling this again.
    std::wstring ImageFolder(const std::wstring& projectDir, int32_t id, const sys::FILETIME& time) override
    {
        return projectDir + L"/Images_" + std::to_wstring(id) + L"_" +
               std::to_wstring(time - sys::FILETIME{});
    }
    std::wstring RecordFolder(const std::wstring& projectDir, int32_t id, const sys::FILETIME& time) override
    {
        return projectDir + L"/Records_" + std::to_wstring(id) + L"_" +
               std::to_wstring(time - sys::FILETIME{});
    }

    // The stream stays the caller's and is not rewound here: a second load would go on where the
    // first one stopped reading.
    Stream* GetReferenceStream(int32_t id) override { return id == referenceId ? referenceStream : nullptr; }
    std::vector<std::wstring> GetBorderFiles(int32_t id) override
    {
        const auto it = borders.find(id);
        return it == borders.end() ? std::vector<std::wstring>{} : it->second;
    }
    Json::Value GetLimits(int32_t id) override
    {
        const auto it = limits.find(id);
        return it == limits.end() ? Json::Value() : it->second;
    }
    // Both bounds belong to the range. With 10 to 20, 9.5 and 20.5 are outside while 10 and 20 are
    // not; an id other than speedRangeId is never outside.
    bool IsSpeedOutside(int32_t id, double speed) override
    {
        return id == speedRangeId && (speed < minimumSpeed || speed > maximumSpeed);
    }
    MeasSpeedSettings GetSpeedSettings(int32_t id) override
    {
        const auto it = speeds.find(id);
        return it == speeds.end() ? MeasSpeedSettings{} : it->second;
    }

    struct Update {
        MeasItem item;
        bool changed;
    };
    std::map<int32_t, std::vector<std::wstring>> borders;
    std::map<int32_t, Json::Value> limits;
    int32_t speedRangeId = 0;
    double minimumSpeed = 0.0;
    double maximumSpeed = 0.0;
    int32_t referenceId = 0;
    Stream* referenceStream = nullptr; // the project's reference of referenceId
    std::vector<Update> updates;
    std::map<int32_t, MeasItem> items;
    std::map<int32_t, MeasSpeedSettings> speeds; // by item id
};

// Density and MinMax wrap another type, so their parameters are the defaults of the inner type:
// type_record(DT_DENSITY) carries wideband parameters.
inline DataCellTypeParam type_record(int32_t type, int32_t inner = DT_WIDEBAND)
{
    DataCellTypeParam t;
    t.dataType = static_cast<DataType>(type);
    t.innerType = static_cast<DataType>(inner);
    const int32_t effective = (type == DT_DENSITY || type == DT_MIN_MAX) ? inner : type;
    t.params = default_params(effective);
    return t;
}

inline MeasItem item_of(const DataCellTypeParam& type, int32_t id = 7)
{
    MeasItem item;
    item.id = id;
    item.parentId = 1;
    item.typeParam = type;
    return item;
}

// A time-signal cell (type 2) of four samples.
inline DataCellTypeParam time_type(uint32_t samples = 4)
{
    DataCellTypeParam t = type_record(DT_TIME);
    t.params.time.samples = samples;
    return t;
}

// The item is a local, so the buffer has to work on its own copy; the project is passed on as a
// bare pointer and must outlive the buffer. The result is null where the factory makes nothing.
inline std::unique_ptr<DataBuffer> make_buffer(const DataCellTypeParam& type,
                                               IBufferProject* project = nullptr, int32_t id = 7)
{
    const MeasItem item = item_of(type, id);
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, project));
}

// Counts from a fixed instant far from the zero FILETIME, so small second values give distinct,
// ordered times.
inline sys::FILETIME at(int64_t seconds)
{
    return sys::FILETIME{} + (int64_t{13'300'000'000} + seconds) * kTicksPerSecond;
}

// Fills the time buffer's four values and commits the record.
inline bool commit_time(DataBuffer& buffer, double base, int64_t seconds, bool store = true)
{
    auto& t = dynamic_cast<DataBufferTime&>(buffer);
    // Held over filling and committing, so that nobody else who takes the lock meets half-written
    // values.
    std::lock_guard guard(t.GetLock());
    const uint32_t n = t.header.valueCount;
    t.Allocate(n);
    for (uint32_t i = 0; i < n; ++i) {
        t.values[i] = base + i;
        t.statusBytes[i] = static_cast<uint8_t>(i + 1);
    }
    // The changes go into a copy; the buffer's own header is left to CommitRecord.
    DataRecordHeader h = t.header;
    h.time = at(seconds);
    h.firstTime = at(seconds);
    h.readingsDone = 1;
    h.speed = 25.0;
    return t.CommitRecord(h, store, false);
}

// ------------------------------------------------------ stored bytes

using Bytes = std::vector<uint8_t>;

// Does no bounds check: b must already hold at + n bytes. Copying bytes also copes with unaligned
// offsets such as 41 and 53.
inline void put(Bytes& b, size_t at, const void* p, size_t n)
{
    std::memcpy(b.data() + at, p, n);
}

// A 131-byte header written out field by field at its offsets.
struct HeaderFields {
    uint32_t cellId = 7;
    int64_t seconds = 0;      // time and firstTime
    // Set to 1 when a type block follows the header; channel0 does the same for the sensor block.
    uint8_t typeBlock = 0;    // offset 29
    uint8_t channel0 = 0;     // offset 30
    uint8_t readingsByte = 1; // offset 24
    double speed = 25.0;      // offset 41
    uint32_t valueCount = 4;  // offset 53
    // Fits the default count: 4 values of 8 bytes and 4 status bytes.
    uint32_t payloadSize = 36;
    uint32_t status = 0;
    uint32_t readings = 1; // offset 87
    uint8_t proc86 = 0;
    // 0 marks an older record, whose levels are stored in decibels.
    uint32_t version = 1; // offset 127
};

// Bytes without a field here stay zero. Both times get the same instant.
inline Bytes header_bytes(const HeaderFields& f)
{
    Bytes b(131, 0);
    const sys::FILETIME t = at(f.seconds);
    put(b, 0, &f.cellId, 4);
    put(b, 4, &t, 8);
    put(b, 12, &t, 8);
    b[24] = f.readingsByte;
    b[29] = f.typeBlock;
    b[30] = f.channel0;
    put(b, 41, &f.speed, 8);
    put(b, 53, &f.valueCount, 4);
    put(b, 57, &f.payloadSize, 4);
    put(b, 61, &f.status, 4);
    put(b, 87, &f.readings, 4);
    b[86] = f.proc86;
    put(b, 127, &f.version, 4);
    return b;
}

inline Bytes type_block(DataCellTypeParam type)
{
    Bytes out;
    out.reserve(1024);
    StreamMem stream;
    stream.AttachVector(&out);
    type.Write(stream);
    return out;
}

inline Bytes sensor_block(const Sensor& sensor)
{
    Bytes out;
    out.reserve(1024);
    StreamMem stream;
    stream.AttachVector(&out);
    sensor.Write(stream);
    return out;
}

// The payload of the time buffer's four values: base .. base + 3, then the
// status bytes 1 to 4.
inline Bytes time_payload(double base)
{
    // time_payload(1.0) gives the doubles 1, 2, 3, 4 and then the bytes 1, 2, 3, 4: 36 bytes, the
    // default payloadSize and the same values commit_time fills in for four samples.
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        const double v = base + i;
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 8);
    }
    for (uint8_t i = 1; i <= 4; ++i)
        b.push_back(i);
    return b;
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes file_bytes(const std::filesystem::path& path)
{
    const std::string s = kr7test::read_bytes(path);
    return Bytes(s.begin(), s.end());
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    kr7test::write_bytes(path, std::string(bytes.begin(), bytes.end()));
}

// Data_00007.bin in `dir` with one record of an older file (header version
// 0) of the level cell `level`, its value stored as `dB`.
inline void write_older_level_file(const std::filesystem::path& dir, const DataCellTypeParam& level,
                                   double dB)
{
    // The default cell id 7 matches the file name. One value of 8 bytes follows, with no status
    // byte.
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    h.valueCount = 1;
    h.payloadSize = 8;
    h.version = 0;
    Bytes payload(8);
    std::memcpy(payload.data(), &dB, 8);
    write_file(dir / "Data_00007.bin",
               join({header_bytes(h), type_block(level), sensor_block(Sensor::Default()), payload}));
}

} // namespace buftest
