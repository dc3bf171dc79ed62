// Versioned block records read from arbitrary bytes. The first byte picks
// the reader, the rest is the stream. A record that reads must write and read
// back: what the program accepts from a file it can also store again.

#include "core/base/measoptions.h"
#include "core/base/sensor.h"
#include "core/base/units.h"
#include "core/io/block.h"
#include "core/io/stream.h"
#include "platform/sys/cstring.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace k7700;

// The field readers in one block of made-up layout.
void read_fields(Stream& stream)
{
    BlockReader r;
    int32_t i32 = 0;
    double f64 = 0.0;
    bool flags[3] = {};
    uint8_t bytes[6] = {};
    std::wstring wide;
    CString text;
    std::string narrow;
    std::vector<int32_t> list;
    char fixed[17] = {};
    uint32_t nested = 0;
    if (r.Begin(stream) && r.ReadInt32(i32) && r.ReadInt64(f64) && r.ReadBoolArray(flags, 3) &&
        r.ReadBytes(bytes, 6) && r.ReadString(wide) && r.ReadString(text) && r.ReadString(narrow) &&
        r.ReadInt32Vector(list) && r.ReadFixedText(fixed, 16) && r.SkipBlock(nested) && r.HasMore())
        r.End();
    KR7_FUZZ_CHECK(fixed[16] == 0);
}

// Reads, writes, reads back; `compare` where the record's == is NaN-aware
// (the sensor records compare their floats plainly, so NaN never equals).
template <typename Record, bool compare = true, typename Read, typename Write>
void round_trip(Stream& stream, Read read, Write write)
{
    Record record;
    if (!read(record, stream))
        return;
    std::vector<uint8_t> stored;
    stored.reserve(256); // an attached vector needs storage to grow from
    StreamMem out;
    KR7_FUZZ_CHECK(out.AttachVector(&stored));
    KR7_FUZZ_CHECK(write(record, out));
    KR7_FUZZ_CHECK(out.Rewind());
    Record back;
    KR7_FUZZ_CHECK(read(back, out));
    if constexpr (compare)
        KR7_FUZZ_CHECK(back == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1u << 20)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    switch (data[0] % 5) {
    case 0:
        read_fields(stream);
        break;
    case 1:
        round_trip<MeasOptions>(
            stream, [](MeasOptions& m, Stream& s) { return m.Read(s); },
            [](const MeasOptions& m, Stream& s) { return m.Write(s); });
        break;
    case 2:
        round_trip<Sensor, false>(
            stream, [](Sensor& m, Stream& s) { return m.Read(s); },
            [](const Sensor& m, Stream& s) { return m.Write(s); });
        break;
    case 3:
        round_trip<SensorType, false>(
            stream, [](SensorType& m, Stream& s) { return m.Read(s); },
            [](const SensorType& m, Stream& s) { return m.Write(s); });
        break;
    case 4:
        round_trip<Unit>(
            stream, [](Unit& m, Stream& s) { return m.Load(s); },
            [](const Unit& m, Stream& s) { return m.Save(s); });
        break;
    }
    return 0;
}
