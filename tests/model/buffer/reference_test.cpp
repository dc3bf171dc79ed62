/*
 * Checks how stored reference values and spectra are read back, and how the "references" index
 * leads to them. Records are put together in memory as a header, an optional type block, optional
 * sensor blocks and the values, then read through a memory stream; index files are written to a
 * temporary folder. Flags in the header decide which blocks a reader has to pass before the
 * values, so a wrong skip shows up as wrong numbers. The last test joins both sources: an indexed
 * record is tried first, the item's own file second.
 */
#include "model/buffer/reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/sensor.h"
#include "tests/model/buffer/databuffer_support.h"

namespace
{

using namespace buftest;

// Produced by the type's own Write(), so the length a reader skips is checked against what the
// writer really stores.
Bytes sensor_type_block()
{
    Bytes out;
    out.reserve(256);
    StreamMem stream;
    stream.AttachVector(&out);
    SensorType::Default().Write(stream);
    return out;
}

template <typename T> Bytes values_of(const std::vector<T>& values)
{
    Bytes b(values.size() * sizeof(T));
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (!values.empty())
        std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// A record header with the type flag, the two sensor flags and the count.
Bytes record_header(uint8_t typeFlag, uint8_t sensor0, uint8_t sensor1, uint32_t count)
{
    HeaderFields f;
    f.typeBlock = typeFlag;
    f.channel0 = sensor0;
    f.valueCount = count;
    Bytes b = header_bytes(f);
    // The second sensor flag is set directly in the finished header, so this has to come after
    // header_bytes().
    b[31] = sensor1;
    return b;
}

// Takes the bytes by value: the stream gets a writable copy that lives until the read returns, and
// the const case tables stay untouched.
template <typename Read> bool read_bytes_with(Bytes bytes, Read read)
{
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return read(stream);
}

TEST(Reference, ValueRecordTakesItsTypeFromTheStreamOrFromTheBuffer)
{
    const DataCellTypeParam speed = type_record(DT_SPEED);
    const DataCellTypeParam wideband = type_record(DT_WIDEBAND);
    const double value = 4.25;
    const Bytes own = join({record_header(1, 0, 0, 1), type_block(speed), values_of<double>({value})});
    const Bytes borrowed =
        join({record_header(0, 1, 0, 1), sensor_block(Sensor::Default()), values_of<double>({value})});

    ReferenceValue ref;
    // The buffer's type is offered here as well, but the one stored in the record must win.
    ASSERT_TRUE(read_bytes_with(own, [&](Stream& s) { return ref.Read(s, &wideband); }));
    EXPECT_EQ(ref.type.dataType, DT_SPEED);
    EXPECT_EQ(ref.value, value);

    ASSERT_TRUE(read_bytes_with(borrowed, [&](Stream& s) { return ref.Read(s, &wideband); }));
    EXPECT_EQ(ref.type.dataType, DT_WIDEBAND);
    EXPECT_EQ(ref.value, value);

    // Without the type in the record and without a buffer type: refused.
    EXPECT_FALSE(read_bytes_with(borrowed, [&](Stream& s) { return ref.Read(s, nullptr); }));
}

// The type tells which block stands behind a sensor flag: a sensor block for AC, a sensor type
// block for DC. For another type a set flag leaves the length to skip unknown, so the record is
// refused; without flags it reads normally.
TEST(Reference, SensorBlocksAreSkippedByTheKindOfTheType)
{
    const std::vector<double> doubles = {1.5, -2.0, 3.25};
    struct Case {
        const char* what;
        DataCellTypeParam type;
        Bytes record;
        bool readable;
    };
    const Bytes two_sensors = join({sensor_block(Sensor::Default()), sensor_block(Sensor::Default())});
    const std::vector<Case> cases = {
        {"AC type, both channels", type_record(DT_SPEC),
         join({record_header(0, 1, 1, 3), two_sensors, values_of(doubles)}), true},
        {"DC type, second channel", type_record(DT_DC),
         join({record_header(0, 0, 1, 3), sensor_type_block(), values_of(doubles)}), true},
        {"neither AC nor DC with a sensor", type_record(DT_SPEED),
         join({record_header(0, 1, 0, 3), sensor_block(Sensor::Default()), values_of(doubles)}), false},
        {"neither AC nor DC without sensors", type_record(DT_SPEED),
         join({record_header(0, 0, 0, 3), values_of(doubles)}), true},
    };
    for (const Case& c : cases) {
        ReferenceSpectrum ref;
        const bool read = read_bytes_with(c.record, [&](Stream& s) { return ref.Read(s, &c.type); });
        EXPECT_EQ(read, c.readable) << c.what;
        EXPECT_EQ(ref.values, c.readable ? doubles : std::vector<double>{}) << c.what;
    }
}

TEST(Reference, SpectrumValuesAsDoublesFloatsOrNone)
{
    const DataCellTypeParam spec = type_record(DT_SPEC);
    ReferenceSpectrum ref;
    // These values are exact in both float and double, so the widened results can be compared for
    // equality.
    const std::vector<float> floats = {0.5f, 1.25f, -8.0f};
    ASSERT_TRUE(read_bytes_with(join({record_header(0, 0, 0, 3), values_of(floats)}),
                                [&](Stream& s) { return ref.ReadFloats(s, &spec); }));
    EXPECT_EQ(ref.values, (std::vector<double>{0.5, 1.25, -8.0}));

    // No values: read and empty; a following read replaces the old values.
    ASSERT_TRUE(read_bytes_with(record_header(0, 0, 0, 0), [&](Stream& s) { return ref.Read(s, &spec); }));
    EXPECT_TRUE(ref.values.empty());
}

// Drops bytes from the end. The count must not exceed the size, or the unsigned subtraction wraps
// around.
Bytes cut(Bytes bytes, size_t count)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

TEST(Reference, ACutOrOversizedSpectrumIsRefusedAndCleared)
{
    const DataCellTypeParam spec = type_record(DT_SPEC);
    const std::vector<double> doubles = {1.0, 2.0, 3.0};
    struct Case {
        const char* what;
        Bytes record;
    };
    // 0x40000000 doubles would take 8 GiB, and that byte count wraps to 0 in 32 bits, so the count
    // must be held against the bytes really left. Cutting 4 bytes leaves half of the last double.
    const std::vector<Case> cases = {
        {"last value cut short", cut(join({record_header(0, 0, 0, 3), values_of(doubles)}), 4)},
        {"count far beyond the record", join({record_header(0, 0, 0, 0x40000000u), values_of(doubles)})},
        {"header cut short", Bytes(100, 0)},
    };
    for (const Case& c : cases) {
        ReferenceSpectrum ref;
        // An old value is put in first, so that a refused read has to clear it and not just leave
        // the list alone.
        ref.values = {9.0};
        EXPECT_FALSE(read_bytes_with(c.record, [&](Stream& s) { return ref.Read(s, &spec); })) << c.what;
        EXPECT_TRUE(ref.values.empty()) << c.what;
    }
}

// ------------------------------------------------------------ "references"

Bytes u64(uint64_t v)
{
    return values_of<uint64_t>({v});
}

// One index entry of 12 bytes, the id at 0 and the offset at 4. It is copied piecewise because a
// struct of these two would usually be padded to 16.
Bytes entry(int32_t id, uint64_t offset)
{
    Bytes b(12);
    std::memcpy(b.data(), &id, 4);
    std::memcpy(b.data() + 4, &offset, 8);
    return b;
}

TEST(ReferencesFile, IndexIsReadToTheEndOrRefused)
{
    kr7test::TempDir dir;
    const auto path = dir / "references";
    struct Case {
        const char* what;
        Bytes bytes;
        bool opens;
        std::vector<std::pair<int32_t, uint64_t>> found; // id, offset
    };
    // The first 8 bytes say where the index starts. In the second case that is 20, after the word
    // and 12 filler bytes; id 5 then occurs twice and its later offset 10 counts.
    const std::vector<Case> cases = {
        {"empty index", u64(8), true, {}},
        {"later entry wins",
         join({u64(20), Bytes(12, 0), entry(5, 8), entry(6, 9), entry(5, 10)}),
         true,
         {{5, 10}, {6, 9}}},
        {"entry cut short", join({u64(8), entry(5, 8), Bytes(7, 0)}), false, {}},
        {"index behind the end", u64(99), false, {}},
        {"index inside the offset word", join({u64(4), entry(5, 8)}), false, {}},
        {"no offset word", Bytes(5, 0), false, {}},
    };
    for (const Case& c : cases) {
        write_file(path, c.bytes);
        ReferencesFile file;
        EXPECT_EQ(file.Open(path.wstring()), c.opens) << c.what;
        for (const auto& [id, offset] : c.found)
            EXPECT_EQ(file.Find(id), offset) << c.what;
        // This also covers the cut index, which holds a whole entry for id 5 before the broken
        // one: a refused file must not offer it.
        if (c.found.empty()) {
            EXPECT_FALSE(file.Find(5).has_value()) << c.what;
        }
        EXPECT_FALSE(file.Find(77).has_value()) << c.what;
    }
    ReferencesFile missing;
    EXPECT_FALSE(missing.Open((dir / "absent").wstring()));
}

} // namespace

namespace
{

TEST(Reference, LoadingTriesTheIndexedRecordThenTheItemsFile)
{
    kr7test::TempDir dir;
    const DataCellTypeParam spec = type_record(DT_SPEC);
    const auto refFile = dir / "Ref_00004.bin";
    // The file holds doubles 7 and 8, the indexed record floats 1 and 2, so the values tell which
    // source was used.
    write_file(refFile, join({record_header(0, 0, 0, 2), values_of<double>({7.0, 8.0})}));
    Bytes indexedFloats = join({record_header(0, 0, 0, 2), values_of<float>({1.0f, 2.0f})});
    // Three bytes less leave the second float with a single byte, so the first float is readable
    // but the record as a whole is not.
    Bytes indexedBroken = cut(indexedFloats, 3);
    struct Case {
        const char* what;
        Bytes* indexed;
        std::wstring file;
        bool loads;
        std::vector<double> values;
    };
    const std::vector<Case> cases = {
        {"indexed floats first", &indexedFloats, refFile.wstring(), true, {1.0, 2.0}},
        {"broken indexed record: the item's file", &indexedBroken, refFile.wstring(), true, {7.0, 8.0}},
        {"no indexed record", nullptr, refFile.wstring(), true, {7.0, 8.0}},
        {"neither", &indexedBroken, (dir / "absent").wstring(), false, {}},
    };
    for (const Case& c : cases) {
        // A new stream for each case starts at the beginning of the record, which matters because
        // the broken one is used twice.
        StreamMem stream;
        if (c.indexed != nullptr)
            stream.Attach(c.indexed->data(), static_cast<uint32_t>(c.indexed->size()));
        ReferenceSpectrum ref;
        EXPECT_EQ(load_reference(ref, c.indexed != nullptr ? &stream : nullptr, c.file, spec), c.loads)
            << c.what;
        EXPECT_EQ(ref.values, c.values) << c.what;
    }
}

} // namespace
