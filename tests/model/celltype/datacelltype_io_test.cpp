// The stored form of the data-cell type record: the block sizes of every
// data type, hand-built bytes of the default, spectrum, Density, recorder
// and Sorvu-point records, the legacy fields in both directions, blocks of
// older and newer versions, and the error codes.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/io/stream.h"
#include "model/celltype/datacelltype.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using recbytes::Bytes;

namespace
{

// Reads a field by its byte offset in the in-memory record, so one table of offsets can serve many
// data types. These offsets are not those of the stored form, which has no padding: the legacy
// avgnum byte of type 1 lies at 40 here. The copy through memcpy avoids alignment and aliasing
// trouble.
template <typename T> T at(const DataCellTypeParam& record, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof(T));
    return value;
}

// T decides how many bytes are overwritten, so callers name it. A plain 300 would be deduced as
// int, and a double literal would spill eight bytes over the next field.
template <typename T> void set(DataCellTypeParam& record, size_t offset, T value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof(T));
}

// The record is not const because writing also refreshes its legacy fields, which several tests
// check afterwards. A failed write is reported but does not stop the test, so the caller still
// gets whatever bytes were produced.
std::vector<uint8_t> write(DataCellTypeParam& record)
{
    std::vector<uint8_t> out;
    // The largest stored form here is a Sorvu point, 12 + 345 = 357 bytes, so the vector has no
    // need to reallocate while the stream is attached to it.
    out.reserve(1024);
    StreamMem stream;
    stream.AttachVector(&out);
    EXPECT_TRUE(record.Write(stream)) << "type " << record.dataType << " error " << stream.error;
    return out;
}

// Reads one record; `error` receives the stream's code. A successful read
// must leave the stream right after the record.
bool read(std::vector<uint8_t> bytes, DataCellTypeParam& record, int32_t* error = nullptr)
{
    StreamMem stream;
    // The stream works on the by-value copy, which lives until the read ends, so the caller's
    // bytes can be changed and read again.
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const bool ok = record.Read(stream);
    if (error != nullptr)
        *error = stream.error;
    // The position is checked only after success. The check also limits this helper to buffers
    // that hold exactly one record; a test with two records in a row needs its own stream.
    if (ok) {
        EXPECT_EQ(stream.Tell(), static_cast<int64_t>(bytes.size()));
    }
    return ok;
}

// Builds a record whose parameters match its type. For Density and MinMax the parameters are those
// of the inner type: type 34 with inner type 4 gets the spectrum defaults. The casts let a test
// pass numbers that cannot be stored, such as 40.
DataCellTypeParam make_record(int32_t type, int32_t inner = DT_WIDEBAND)
{
    DataCellTypeParam record;
    record.dataType = static_cast<DataType>(type);
    record.innerType = static_cast<DataType>(inner);
    const int32_t effective = record.GetEffectiveType();
    // Defaults are requested only for a type that has a block; otherwise the record keeps the
    // parameters its constructor gave it.
    if (has_params_block(effective))
        record.params = default_params(effective);
    // These values differ from the ones a record gets when its extension is absent (3600, octave,
    // 5), so an extension lost in storing or reading shows up in a comparison. The 600 of MinMax
    // serves the same end.
    if (type == DT_DENSITY) {
        record.extension.density.duration = 7200;
        record.extension.density.densityInterval = DENSITY_INTERVAL_DECADE;
        record.extension.density.bandsPerInterval = 3;
    } else if (type == DT_MIN_MAX) {
        record.extension.minMax.duration = 600;
    }
    return record;
}

void append(Bytes& bytes, const std::vector<uint8_t>& block)
{
    // The block already carries its own size word and goes in unchanged. The enclosing size is
    // filled in later, when block() is called on the outer bytes.
    bytes.raw(block.data(), block.size());
}

// The places where two written forms differ.
std::vector<size_t> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Only the common length is compared, so a longer tail goes unreported. The places come out in
    // ascending order, and callers rely on this: places[0] is the field that is stored first.
    std::vector<size_t> places;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            places.push_back(i);
    return places;
}

// Drops the last `count` bytes of a record whose per-type block comes last,
// as an older writer that did not know the last field.
std::vector<uint8_t> without_last(std::vector<uint8_t> bytes, uint32_t count)
{
    bytes.resize(bytes.size() - count);
    // Offset 0 holds the size of the whole record and offset 12 that of the per-type block, after
    // the type and subtype. Both must shrink together, or one would still claim the removed bytes.
    // A spectrum record cut by 8 goes from 126 to 118 and its block from 114 to 106. Density and
    // MinMax do not fit, as their inner type sits at offset 12.
    for (size_t sizeWord : {size_t(0), size_t(12)}) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + sizeWord, 4);
        size -= count;
        std::memcpy(bytes.data() + sizeWord, &size, 4);
    }
    return bytes;
}

std::vector<uint8_t> window_block(uint32_t type = 0, float shift = 0.0f, float length = 100.0f)
{
    // Five words of four bytes, which is where the leading 20 comes from: size, type, reserved,
    // shift and length.
    return Bytes().u32(20).u32(type).u32(0).f32(shift).f32(length).block();
}

// A spectrum block with the type-4 defaults but for the fields given.
std::vector<uint8_t> spec_block(float fmin, float fmax, uint32_t lines, int32_t unitId, int32_t prefix)
{
    // The 114 bytes add up as 19 up to the overlap, 20 for the first window, 36 for the unit, 11
    // up to channel2, 20 for the second window and 8 for avgnum and fs.
    Bytes bytes;
    bytes.u32(0).f32(fmin).f32(fmax).u8(0).u32(lines).u8(1).u8(0);
    append(bytes, window_block());
    bytes.unit(unitId, prefix).u32(0).u8(0).f32(6400.0f).u8(0).u8(1);
    append(bytes, window_block());
    return bytes.u32(1).f32(0.0f).block();
}

// The per-type block sizes of the stored form, by data type; -1 for a type
// that cannot be stored, -2 for Density and MinMax (their inner type's).
constexpr int32_t kBlockSize[kDataTypeCount] = {
    -1, 79, 67, 68, 114, 80, 54, 57, 54, 68, 79, 64, 74, 91, 53,  54, 47,  76, 5,
    62, 62, 62, 79, 29,  36, 67, 0,  0,  65, 84, 4,  4,  20, 76,  -2, -2,  -1, -1,
    -1, -1, -1, -1, -1,  -1, -1, -1, -1, 53, 82, 82, 65, 65, 345, 57, 114, 57, 33,
};

} // namespace

// ------------------------------------------------------------- every type

TEST(DataCellStoredForm, EveryDataTypeWritesItsSizeAndReadsBackEqual)
{
    // Runs through the whole range of type numbers, so a newly added type must get its entry in
    // the size table before this test can pass.
    for (int32_t type = 0; type < kDataTypeCount; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        // Density and MinMax have no parameters of their own. Giving them a spectrum inside makes
        // their per-type block 114 bytes.
        const bool condensed = type == DT_DENSITY || type == DT_MIN_MAX;
        DataCellTypeParam record = make_record(type, condensed ? DT_SPEC : DT_WIDEBAND);
        if (kBlockSize[type] == -1) {
            std::vector<uint8_t> out;
            out.reserve(64);
            StreamMem stream;
            stream.AttachVector(&out);
            EXPECT_FALSE(record.Write(stream));
            EXPECT_EQ(stream.error, kErrorUnknownDataType);
            continue;
        }
        const uint32_t block = condensed ? 114 : static_cast<uint32_t>(kBlockSize[type]);
        // The 12 bytes are size, type and subtype. Density adds 4 for the inner type and 16 for
        // its extension, MinMax adds 4 and 8. With a spectrum inside that makes 12 + 114 + 20 =
        // 146 and 12 + 114 + 12 = 138.
        const uint32_t expected = 12 + block + (type == DT_DENSITY ? 20 : type == DT_MIN_MAX ? 12 : 0);
        EXPECT_EQ(record.StoredSize(), expected);
        EXPECT_EQ(params_stored_size(type), condensed ? 0u : block);

        const std::vector<uint8_t> bytes = write(record);
        ASSERT_EQ(bytes.size(), expected);
        uint32_t outer = 0, inner = 0;
        std::memcpy(&outer, bytes.data(), 4);
        EXPECT_EQ(outer, expected);
        // Types with a table entry of 0 store no per-type block at all, so there is no inner size
        // word to look at. For the condensed types that word moves from 12 to 16, behind the inner
        // type.
        if (block > 0) {
            std::memcpy(&inner, bytes.data() + (condensed ? 16 : 12), 4);
            EXPECT_EQ(inner, block);
        }
        // Writing again gives the same bytes; reading them gives the record.
        EXPECT_EQ(write(record), bytes);
        // The target starts as a spectrum with an odd line count, so anything the read leaves over
        // from the earlier contents breaks the comparison below.
        DataCellTypeParam back = make_record(DT_SPEC);
        back.params.spec.lines = 77;
        ASSERT_TRUE(read(bytes, back));
        // Compares every byte of the record, unused parameter space included. It can hold because
        // the record was written first, which brought its legacy fields up to date.
        EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
    }
}

// The rows cover gaps inside the range of types, numbers outside it on both sides (57 and -3), and
// condensed types whose inner type is itself condensed or cannot be stored.
TEST(DataCellStoredForm, UnstorableTypesFailToReadWithCode7)
{
    struct Row {
        int32_t type;
        int32_t inner;
    };
    for (const Row row :
         {Row{0, DT_WIDEBAND}, Row{36, DT_WIDEBAND}, Row{40, DT_WIDEBAND}, Row{46, DT_WIDEBAND},
          Row{57, DT_WIDEBAND}, Row{-3, DT_WIDEBAND}, Row{DT_MIN_MAX, DT_MIN_MAX},
          Row{DT_DENSITY, DT_DENSITY}, Row{DT_DENSITY, 0}, Row{DT_MIN_MAX, 44}, Row{DT_MIN_MAX, 57}}) {
        Bytes bytes;
        bytes.u32(0).i32(row.type).i32(0);
        // Only the two condensed types store an inner type. No per-type block follows in any row,
        // since the read has to fail on the type numbers alone.
        if (row.type == DT_DENSITY || row.type == DT_MIN_MAX)
            bytes.i32(row.inner);
        DataCellTypeParam record;
        int32_t error = 0;
        EXPECT_FALSE(read(bytes.block(), record, &error)) << row.type << "/" << row.inner;
        EXPECT_EQ(error, kErrorUnknownDataType) << row.type << "/" << row.inner;
    }
}

// --------------------------------------------------------- hand-built bytes

TEST(DataCellStoredForm, DefaultRecordIs91Bytes)
{
    // The leading 0 is a placeholder that block() replaces with the total size. The count is 16 up
    // to fmaxLegacy, 6 for channel, samples and avgnumLegacy, 36 for the unit, 1 for the trigger
    // flag and 20 for the last five words, 79 in all.
    const std::vector<uint8_t> typeBlock = Bytes()
                                               .u32(0)
                                               .u32(0)       // detectType
                                               .f32(10.0f)   // fmin
                                               .f32(1000.0f) // fmaxLegacy, refreshed from fmax
                                               .u8(0)        // channel
                                               .u32(4096)    // samples
                                               .u8(1)        // avgnumLegacy
                                               .unit(UNIT_M_S, 5)
                                               .u8(0)        // triggerControl
                                               .u32(4)       // the removed block, empty
                                               .u32(0)       // statAvgType
                                               .u32(1)       // avgnum
                                               .f32(0.0f)    // fs
                                               .f32(1000.0f) // fmax
                                               .block();
    ASSERT_EQ(typeBlock.size(), 79u);
    Bytes expected;
    expected.u32(0).i32(1).i32(0);
    append(expected, typeBlock);

    DataCellTypeParam record;
    EXPECT_EQ(record.StoredSize(), 91u);
    EXPECT_EQ(write(record), expected.block());
    // Writing changes the record too: the legacy fmax now holds 1000, and the word at 84 holds 4,
    // the size of a removed block made of nothing but its size word.
    EXPECT_EQ(at<float>(record, 28), 1000.0f);
    EXPECT_EQ(at<uint32_t>(record, 84), 4u);
}

TEST(DataCellStoredForm, SpectrumBytesFieldByField)
{
    // Most fields get a value of their own, so that two fields swapped in the stored order, or one
    // left out, change the expected bytes.
    DataCellTypeParam record = make_record(DT_SPEC);
    SpecParams& spec = record.params.spec;
    spec.fmin = 2.0f;
    spec.fmax = 3200.0f;
    spec.channel = 2;
    spec.lines = 3200;
    spec.overlap = 50;
    spec.window.type = SPEC_WIN_EXPONENTIAL;
    // The reserved word has to survive storing unchanged; it is not cleared on the way out or in.
    spec.window.reserved = 0xABCD;
    spec.window.shift_ms = 1.5f;
    spec.window.length_ms = 20.0f;
    spec.unit = units::gAcc;
    spec.avgtype = SPEC_AVG_EX_PEAK_HOLD;
    spec.truezoom = true;
    spec.fcenter = 1000.0f;
    spec.full = true;
    spec.channel2 = 3;
    spec.window2.type = SPEC_WIN_FLAT_TOP;
    spec.avgnum = 12;
    spec.fs = 8192.0f;
    record.subtype = KR7_SUBTYPE_MANUAL_ENTRY;

    Bytes typeBlock;
    // The 12 after the line count is the legacy average byte. The test sets only avgnum, and the
    // write derives the byte from it.
    typeBlock.u32(0).f32(2.0f).f32(3200.0f).u8(2).u32(3200).u8(12).u8(50);
    append(typeBlock, Bytes().u32(20).u32(3).u32(0xABCD).f32(1.5f).f32(20.0f).block());
    typeBlock.unit(UNIT_G, 4).u32(1).u8(1).f32(1000.0f).u8(1).u8(3);
    append(typeBlock, window_block(4));
    typeBlock.u32(12).f32(8192.0f);
    Bytes expected;
    expected.u32(0).i32(4).i32(1000);
    append(expected, typeBlock.block());

    const std::vector<uint8_t> bytes = write(record);
    EXPECT_EQ(bytes, expected.block());
    DataCellTypeParam back;
    ASSERT_TRUE(read(bytes, back));
    EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

TEST(DataCellStoredForm, DensityAndMinMaxCarryTheInnerTypeAndTheirExtension)
{
    DataCellTypeParam density = make_record(DT_DENSITY, DT_WIDEBAND);
    const std::vector<uint8_t> bytes = write(density);
    ASSERT_EQ(bytes.size(), 111u);
    DataCellTypeParam plain = make_record(DT_WIDEBAND);
    // The inner block has to be identical to the one a plain wideband record stores, so it is
    // taken from there by dropping the 12 bytes of size, type and subtype.
    std::vector<uint8_t> typeBlock = write(plain);
    typeBlock.erase(typeBlock.begin(), typeBlock.begin() + 12);
    Bytes expected;
    expected.u32(0).i32(34).i32(0).i32(1);
    append(expected, typeBlock);
    // The extension is a block of its own behind the parameters: size 16, duration, interval and
    // bands. The record is 12 + 4 + 79 + 16 = 111 bytes.
    expected.u32(16).u32(7200).u32(10).u32(3);
    EXPECT_EQ(bytes, expected.block());

    DataCellTypeParam minMax = make_record(DT_MIN_MAX, DT_SPEC);
    const std::vector<uint8_t> minMaxBytes = write(minMax);
    ASSERT_EQ(minMaxBytes.size(), 138u);
    // Takes the raw data without block(), because the size word 8 is already written out by hand.
    EXPECT_EQ(std::vector<uint8_t>(minMaxBytes.end() - 8, minMaxBytes.end()), Bytes().u32(8).u32(600).data);
    EXPECT_EQ(make_record(DT_DENSITY, DT_SPEC).StoredSize(), 146u);
}

TEST(DataCellStoredForm, TypesWithoutParametersStoreTwelveBytes)
{
    for (int32_t type : {DT_IR_TEMPERATURE, DT_ULTRASOUND}) {
        DataCellTypeParam record = make_record(type);
        EXPECT_EQ(write(record), Bytes().u32(0).i32(type).i32(0).block());
    }
    // Types 30 and 31 store the empty block.
    DataCellTypeParam image = make_record(DT_IMAGE);
    // An empty block is still a block: its size word of 4 is stored and the record takes 16 bytes,
    // unlike the types above, which end after the subtype.
    EXPECT_EQ(write(image), Bytes().u32(0).i32(31).i32(0).u32(4).block());
}

TEST(DataCellStoredForm, RecorderBlockStoresItsChannelCounts)
{
    DataCellTypeParam record = make_record(DT_RECORD);
    RecorderParams& recorder = record.params.recorder;
    // This field exists only in memory. The odd value shows that it does not reach the stored
    // bytes, where the first word of the source block is the block's real size.
    recorder.signalSource.size = 0x55;
    recorder.signalSource.sampleRate = 16384;
    // The three counts are deliberately wrong. Writing replaces them with the fixed numbers 4, 4
    // and 1, both in the bytes and in the record.
    recorder.signalSource.acCount = 9;
    recorder.signalSource.dcCount = 9;
    recorder.signalSource.tachoCount = 9;
    recorder.signalSource.dcOn[2] = true;
    recorder.signalSource.tachoOn = true;
    recorder.signalSource.group = 1;
    recorder.recordSettings.length = 2.5f;
    recorder.recordSettings.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
    recorder.recordSettings.triggerLevel = 0.25f;
    recorder.recordSettings.triggerChannel = 3;
    recorder.recordSettings.pretrigger = 1.0f;
    recorder.recordSettings.lengthTimeUnit = 1;

    Bytes typeBlock;
    typeBlock.u32(0);
    // The source block takes 34 bytes. After the three counts come nine flag bytes, four, four and
    // one as the counts say, so dcOn[2] is the seventh of them and tachoOn the last.
    append(typeBlock, Bytes()
                          .u32(0)
                          .i32(16384)
                          .u8(1)
                          .u32(4)
                          .u32(4)
                          .u32(1)
                          .u8(1)
                          .u8(0)
                          .u8(0)
                          .u8(0)
                          .u8(0)
                          .u8(0)
                          .u8(1)
                          .u8(0)
                          .u8(1)
                          .u32(1)
                          .block());
    // The settings take 29 bytes, which completes the block: 4 + 34 + 29 = 67.
    append(typeBlock, Bytes().u32(0).f32(2.5f).u32(2).f32(0.25f).u8(3).f32(1.0f).u32(1).u32(0).block());
    const std::vector<uint8_t> block = typeBlock.block();
    ASSERT_EQ(block.size(), 67u);
    Bytes expected;
    expected.u32(0).i32(25).i32(0);
    append(expected, block);

    const std::vector<uint8_t> bytes = write(record);
    EXPECT_EQ(bytes, expected.block());
    EXPECT_EQ(recorder.signalSource.acCount, 4u);
    EXPECT_EQ(recorder.signalSource.tachoCount, 1u);
    DataCellTypeParam back;
    ASSERT_TRUE(read(bytes, back));
    EXPECT_EQ(back.params.recorder.signalSource.size, 0u); // not stored
    // The one field that is not stored is put back by hand, so that the rest of the record can be
    // compared as a whole.
    back.params.recorder.signalSource.size = 0x55;
    EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

TEST(DataCellStoredForm, SorvuPointNestsSeveritiesAndSpectra)
{
    DataCellTypeParam record = make_record(DT_SORVU_POINT);
    SorvuPointParams& point = record.params.sorvuPoint;
    point.machine_id = 17;
    point.machine_part_id = 4;
    point.channel = 1;
    point.direction = POINT_DIRECTION_AXIAL;
    point.bearing_severity.type = 1;
    point.bearing_severity.multiplier = 2.5;
    // An average count above 255 inside a nested spectrum shows that the cap on the legacy byte
    // applies there too, not only to a plain spectrum record.
    point.acc_spec.avgnum = 300;
    point.diagnostic_type = 2;
    point.vel_th = 4.5f;

    Bytes typeBlock;
    // The head of the point takes 25 bytes, the two severities 40 each, the two spectra 114 each
    // and the last three words 12, together 345.
    typeBlock.u32(0).u32(17).u32(4).u8(1).u32(1).u32(0).u32(0);
    append(typeBlock, Bytes().u32(0).u32(0).f64(1.0).f64(2.0).f64(3.0).f64(1.0).block());
    append(typeBlock, Bytes().u32(0).u32(1).f64(1.0).f64(2.0).f64(3.0).f64(2.5).block());
    append(typeBlock, spec_block(10.0f, 1600.0f, 1600, UNIT_M_S, 5));
    std::vector<uint8_t> acc = spec_block(500.0f, 25600.0f, 6400, UNIT_G, 4);
    acc[4 + 4 + 4 + 1 + 4] = 255; // avgnumLegacy, capped
    const uint32_t avgnum = 300;
    // The helper always writes an avgnum of 1, so the real count is patched in. It is the second
    // word from the end, at 114 - 8 = 106, with fs behind it.
    std::memcpy(acc.data() + 114 - 8, &avgnum, 4);
    append(typeBlock, acc);
    typeBlock.u32(2).f32(4.5f).f32(0.0f);
    const std::vector<uint8_t> block = typeBlock.block();
    ASSERT_EQ(block.size(), 345u);
    Bytes expected;
    expected.u32(0).i32(52).i32(0);
    append(expected, block);

    const std::vector<uint8_t> bytes = write(record);
    EXPECT_EQ(bytes, expected.block());
    EXPECT_EQ(point.acc_spec.avgnumLegacy, 255);
    DataCellTypeParam back;
    ASSERT_TRUE(read(bytes, back));
    EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

// ------------------------------------------------------------ legacy fields

TEST(DataCellLegacy, AvgnumLegacyOfEveryTypeBothWays)
{
    struct Row {
        int32_t type;
        size_t legacy; // record offsets
        size_t avgnum;
    };
    // The Sorvu point appears twice, once for each nested spectrum. In both, avgnum lies 96 bytes
    // after the legacy byte, just as in the plain spectrum row (36 and 132). A change to the
    // layout of a parameter struct means new offsets here.
    const Row rows[] = {
        {DT_WIDEBAND, 40, 92},
        {DT_TIME, 36, 80},
        {DT_ORBIT, 32, 80},
        {DT_SPEC, 36, 132},
        {DT_VFD_BEARING_SPEC, 36, 132},
        {5, 36, 96},
        {DT_SPEED, 21, 68},
        {DT_DC, 21, 68},
        {DT_ORDERS, 25, 76},
        {DT_APS, 25, 72},
        {DT_FRESP, 32, 80},
        {DT_DEMOD_WIDEBAND, 76, 88},
        {DT_DEMOD_SPEC, 100, 108},
        {DT_CENTER_LINE, 22, 60},
        {DT_SMAX, 32, 88},
        {DT_COMPLEX_SMAX, 32, 88},
        {DT_OCTAVE_SPECTRUM, 40, 80},
        {DT_SOUND_LEVEL, 40, 80},
        {DT_EQ_SOUND_LEVEL, 36, 80},
        {DT_CEPSTRUM, 36, 96},
        {DT_PHASE_SHIFT, 22, 32},
        {DT_FILTERED_ORBIT, 22, 72},
        {DT_ORDER_SPECTRUM, 21, 80},
        {DT_SORVU_POINT, 144, 240},
        {DT_SORVU_POINT, 268, 364},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " avgnum at " << row.avgnum);
        // Writing: the legacy byte takes avgnum, capped at 255, in the record
        // too; a reader takes the stored avgnum and keeps the legacy byte.
        DataCellTypeParam record = make_record(row.type);
        set<uint32_t>(record, row.avgnum, 300);
        const std::vector<uint8_t> bytes = write(record);
        EXPECT_EQ(at<uint8_t>(record, row.legacy), 255);
        DataCellTypeParam back;
        ASSERT_TRUE(read(bytes, back));
        EXPECT_EQ(at<uint32_t>(back, row.avgnum), 300u);
        EXPECT_EQ(at<uint8_t>(back, row.legacy), 255);

        // Reading what an older writer stored: avgnum below 2 takes the
        // legacy byte, which becomes 1. The stored places of the two fields
        // are where the forms for avgnum 1 and 200 differ.
        set<uint32_t>(record, row.avgnum, 1);
        std::vector<uint8_t> older = write(record);
        set<uint32_t>(record, row.avgnum, 200);
        // Both counts fit in one byte and stay under the cap, so each field differs in exactly one
        // place: 1 against 200 in the legacy byte and again in the low byte of avgnum. The legacy
        // byte is stored first, hence places[0] below.
        const std::vector<size_t> places = differences(older, write(record));
        ASSERT_EQ(places.size(), 2u);
        // The stored avgnum is still 1, so the reader takes the 9 from the legacy byte and then
        // sets that byte to 1.
        older[places[0]] = 9;
        ASSERT_TRUE(read(older, back));
        EXPECT_EQ(at<uint32_t>(back, row.avgnum), 9u);
        EXPECT_EQ(at<uint8_t>(back, row.legacy), 1);
    }
}

TEST(DataCellLegacy, FmaxLegacyFollowsFmaxAndTheSamplingFrequency)
{
    struct Row {
        int32_t type;
        size_t legacy, fmax, fs;
    };
    struct Case {
        float fmax, fs, stored;
    };
    // The legacy field keeps fmax when fs is 0 or high enough, else it is stored as 0. The third
    // case gives 0 although 1000 is below half of 2048, so the limit is stricter than fs / 2.
    const Case cases[] = {{1000.0f, 0.0f, 1000.0f},
                          {1000.0f, 4096.0f, 1000.0f},
                          {1000.0f, 2048.0f, 0.0f},
                          {500.0f, 2048.0f, 500.0f}};
    for (const Row& row : {Row{DT_WIDEBAND, 28, 100, 96}, Row{DT_TIME, 24, 88, 84}, Row{DT_ORBIT, 20, 88, 84},
                           Row{DT_SMAX, 20, 96, 92}, Row{DT_COMPLEX_SMAX, 20, 96, 92}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << row.type << " fmax " << c.fmax << " fs " << c.fs);
            DataCellTypeParam record = make_record(row.type);
            set<float>(record, row.fmax, c.fmax);
            set<float>(record, row.fs, c.fs);
            const std::vector<uint8_t> bytes = write(record);
            EXPECT_EQ(at<float>(record, row.legacy), c.stored);

            // A block of the version before fmax (its last field): fmax comes
            // from the legacy field when that is above 0, else stays 1000.
            DataCellTypeParam back;
            ASSERT_TRUE(read(without_last(bytes, 4), back));
            // The case of 500 shows that the legacy value is really used. With a stored 0 the
            // default of 1000 remains.
            EXPECT_EQ(at<float>(back, row.fmax), c.stored > 0.0f ? c.stored : 1000.0f);
        }
    }
}

TEST(DataCellLegacy, ApsResolutionAndApsValue)
{
    struct Row {
        int32_t type;
        size_t legacy, resolution, value, fmax;
    };
    struct Case {
        uint32_t resolution;
        float fmax;
        uint8_t legacy;
        uint32_t value;
    };
    // The legacy byte is the shift that makes the resolution out of 4: 32 is 4 << 3 and 4096 is 4
    // << 10. A value in between rounds down, so 7 gives 0. The last column turns 1 only when fmax
    // is above 3200, not at 3200 itself.
    const Case cases[] = {{32, 6400.0f, 3, 1}, {32, 3200.0f, 3, 0}, {4, 3200.5f, 0, 1},
                          {8, 100.0f, 1, 0},   {7, 100.0f, 0, 0},   {4096, 100.0f, 10, 0}};
    for (const Row& row : {Row{DT_APS, 64, 80, 96, 104}, Row{DT_PHASE_SHIFT, 23, 40, 44, 48}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << row.type << " resolution " << c.resolution);
            DataCellTypeParam record = make_record(row.type);
            set<uint32_t>(record, row.resolution, c.resolution);
            set<float>(record, row.fmax, c.fmax);
            write(record);
            EXPECT_EQ(at<uint8_t>(record, row.legacy), c.legacy);
            EXPECT_EQ(at<uint32_t>(record, row.value), c.value);
        }
        // A stored resolution of 0 becomes 4 shifted by the legacy byte.
        DataCellTypeParam record = make_record(row.type);
        // Resolutions 8 and 16 differ in one byte, and their shifts 1 and 2 in another, which
        // locates both stored fields: places[0] is the legacy byte and places[1] the low byte of
        // the resolution.
        set<uint32_t>(record, row.resolution, 8);
        std::vector<uint8_t> bytes = write(record);
        set<uint32_t>(record, row.resolution, 16);
        const std::vector<size_t> places = differences(bytes, write(record));
        ASSERT_EQ(places.size(), 2u);
        bytes[places[0]] = 3;
        // The other three bytes of the resolution are already 0, so clearing the low one makes the
        // whole word 0 and the reader falls back to 4 << 3 = 32.
        bytes[places[1]] = 0;
        DataCellTypeParam back;
        ASSERT_TRUE(read(bytes, back));
        EXPECT_EQ(at<uint32_t>(back, row.resolution), 32u);
        bytes[places[0]] = 35; // only the low five bits count
        ASSERT_TRUE(read(bytes, back));
        EXPECT_EQ(at<uint32_t>(back, row.resolution), 32u);
        // Shifts that leave no bit of the 4 take the default, and that value
        // survives the next save and load.
        for (const uint8_t shift : {uint8_t(30), uint8_t(31), uint8_t(62)}) {
            SCOPED_TRACE(testing::Message() << "legacy shift " << int(shift));
            // 4 << 30 is 2 to the power 32, which leaves 0 in 32 bits. A shift of 62 keeps only 30
            // after the mask, so it ends the same way.
            bytes[places[0]] = shift;
            ASSERT_TRUE(read(bytes, back));
            EXPECT_EQ(at<uint32_t>(back, row.resolution), 4u);
            DataCellTypeParam again;
            ASSERT_TRUE(read(write(back), again));
            EXPECT_EQ(at<uint32_t>(again, row.resolution), 4u);
        }
        bytes[places[0]] = 29; // the largest shift that fits
        ASSERT_TRUE(read(bytes, back));
        EXPECT_EQ(at<uint32_t>(back, row.resolution), 0x80000000u);
    }
    // The inverse of the fallback, rounding down: 15 lies between 4 << 1 and 4 << 2 and gives 1,
    // and 0x80000000 is 4 << 29. Zero has no such shift and gives 0.
    EXPECT_EQ(aps_resolution_shift(0), 0);
    EXPECT_EQ(aps_resolution_shift(15), 1);
    EXPECT_EQ(aps_resolution_shift(0x80000000u), 29);
}

// ------------------------------------------------ older and newer versions

TEST(DataCellVersions, BlockWithOnlyTheTypeTakesThatTypesParameters)
{
    DataCellTypeParam record = make_record(DT_SPEC);
    ASSERT_TRUE(read(Bytes().u32(0).i32(4).block(), record));
    EXPECT_EQ(record.dataType, DT_SPEC);
    EXPECT_EQ(record.subtype, KR7_SUBTYPE_MEASURED);
    EXPECT_EQ(std::memcmp(&record.params, &default_params(DT_SPEC), sizeof(DataCellParams)), 0);

    // This record ends where the inner type would be, so the inner type falls back to wideband and
    // the duration to its default.
    ASSERT_TRUE(read(Bytes().u32(0).i32(35).i32(0).block(), record));
    EXPECT_EQ(record.innerType, DT_WIDEBAND);
    EXPECT_EQ(record.extension.minMax.duration, 3600u);
    // Here the inner type is present, but both its parameter block and the extension are absent,
    // and each part gets its own defaults.
    ASSERT_TRUE(read(Bytes().u32(0).i32(34).i32(0).i32(4).block(), record));
    EXPECT_EQ(record.innerType, DT_SPEC);
    EXPECT_EQ(record.extension.density.duration, 3600u);
    EXPECT_EQ(record.extension.density.densityInterval, DENSITY_INTERVAL_OCTAVE);
    EXPECT_EQ(record.extension.density.bandsPerInterval, 5u);
}

// A record cut after its type must not take the parameters of another
// type's layout: storing it would write those bytes as its own fields (bools
// holding other values among them), and the stored form would not read back.
TEST(DataCellVersions, BlockWithOnlyTheTypeStoresAndReadsBackTheSame)
{
    // The outer block of a signal-source record, ending after its type.
    const std::vector<uint8_t> cut = {0x08, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00};
    DataCellTypeParam record;
    ASSERT_TRUE(read(cut, record));
    ASSERT_EQ(record.dataType, 25);
    EXPECT_EQ(std::memcmp(&record.params, &default_params(25), sizeof(DataCellParams)), 0);

    for (int32_t type = 0; type < kDataTypeCount; ++type) {
        // The condensed types take their parameters from an inner type, and types without a block
        // have nothing to compare.
        if (type == DT_DENSITY || type == DT_MIN_MAX || !has_params_block(type))
            continue;
        SCOPED_TRACE(type);
        DataCellTypeParam first;
        ASSERT_TRUE(read(Bytes().u32(0).i32(type).block(), first));
        EXPECT_EQ(std::memcmp(&first.params, &default_params(type), sizeof(DataCellParams)), 0);
        const std::vector<uint8_t> stored = write(first);
        DataCellTypeParam back;
        ASSERT_TRUE(read(stored, back));
        // Compares the two stored forms rather than the records, so it holds for what a later load
        // will actually see.
        EXPECT_EQ(write(back), stored);
    }
}

TEST(DataCellVersions, ShortSpectrumBlockTakesAvgnumFromTheLegacyByte)
{
    DataCellTypeParam record = make_record(DT_SPEC);
    record.params.spec.avgnum = 8; // stored legacy 8
    const std::vector<uint8_t> full = write(record);
    DataCellTypeParam back;
    // The last 8 bytes are avgnum and fs. Without them the count comes from the legacy byte, which
    // then becomes 1.
    ASSERT_TRUE(read(without_last(full, 8), back)); // before avgnum and fs
    EXPECT_EQ(back.params.spec.avgnum, 8u);
    EXPECT_EQ(back.params.spec.avgnumLegacy, 1);

    record.params.spec.avgnum = 16;
    std::vector<uint8_t> bytes = write(record);
    // A stored avgnum of 2 or more wins, so 16 stays although the legacy byte says 8, and that
    // byte is kept as read. Its place is 29: the head of 12, then size, fmin, fmax, channel and
    // line count.
    bytes[12 + 4 + 4 + 4 + 1 + 4] = 8; // the stored legacy byte
    ASSERT_TRUE(read(bytes, back));
    EXPECT_EQ(back.params.spec.avgnum, 16u);
    EXPECT_EQ(back.params.spec.avgnumLegacy, 8);
}

TEST(DataCellVersions, BoundedEnumerationsAndFlagsAreMended)
{
    Bytes octave;
    // The numbers 3, 9, 5 and 2 are, in order, resolution, range, weighting and average type, each
    // outside its valid values. The read still succeeds and puts a fixed valid value in place of
    // each.
    octave.u32(0).u8(1).u32(3).u32(9).u32(5).u32(2).u8(1).unit(UNIT_PASCAL, 4).u32(1);
    Bytes record;
    record.u32(0).i32(19).i32(0);
    append(record, octave.block());
    DataCellTypeParam back;
    ASSERT_TRUE(read(record.block(), back));
    EXPECT_EQ(back.params.octave.octResolution, OCT_RES_1_24); // 3 is below 4
    EXPECT_EQ(back.params.octave.octRange, OCT_RANGE_16_16000);
    EXPECT_EQ(back.params.octave.octWeighting, OCT_WEIGHTING_NONE);
    EXPECT_EQ(back.params.octave.avgtype, SPEC_AVG_EXPONENTIAL);

    // Flags above 1 read as 1, in the record and in the orders record.
    DataCellTypeParam orders = make_record(DT_ORDERS);
    std::vector<uint8_t> bytes = write(orders);
    const size_t ordersFlag = 12 + 4 + 4 + 1 + 1 + 4;
    // Guards the hand-counted offset: the word before the flag must be the size of the nested
    // orders block, 4 for itself and 2 for its contents.
    ASSERT_EQ(bytes[ordersFlag - 4], 6); // the orders block's size
    bytes[ordersFlag] = 3;
    ASSERT_TRUE(read(bytes, back));
    EXPECT_EQ(back.params.orda.orders.halfOrder, 1);

    DataCellTypeParam time = make_record(DT_TIME);
    bytes = write(time);
    bytes[12 + 4 + 4 + 4 + 1 + 4 + 1 + 36] = 7; // triggerControl
    ASSERT_TRUE(read(bytes, back));
    EXPECT_EQ(at<uint8_t>(back, 76), 1);
}

TEST(DataCellVersions, NewerBlocksAreSkippedToTheirEnd)
{
    // A type-2 block with 6 bytes more, an outer block with 5 bytes more,
    // then a second record.
    DataCellTypeParam time = make_record(DT_TIME);
    time.params.time.samples = 1024;
    std::vector<uint8_t> typeBlock = write(time);
    typeBlock.erase(typeBlock.begin(), typeBlock.begin() + 12);
    typeBlock.insert(typeBlock.end(), {1, 2, 3, 4, 5, 6});
    const uint32_t typeSize = static_cast<uint32_t>(typeBlock.size());
    // This vector was cut out of a stored record, so its size word must be patched by hand, from
    // 67 to 73. The outer size, 12 + 73 + 5 = 90, is filled in by block().
    std::memcpy(typeBlock.data(), &typeSize, 4);
    Bytes first;
    first.u32(0).i32(2).i32(0);
    append(first, typeBlock);
    first.u8(9).u8(9).u8(9).u8(9).u8(9);

    DataCellTypeParam second = make_record(DT_SPEED);
    second.params.speed.channel = 3;
    std::vector<uint8_t> bytes = first.block();
    const std::vector<uint8_t> secondBytes = write(second);
    bytes.insert(bytes.end(), secondBytes.begin(), secondBytes.end());

    // A stream of its own, because the read helper insists that the buffer ends with the first
    // record.
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DataCellTypeParam a, b;
    ASSERT_TRUE(a.Read(stream));
    EXPECT_EQ(a.params.time.samples, 1024u);
    EXPECT_EQ(std::memcmp(&a, &time, sizeof(a)), 0);
    // The second record starts at byte 90. It reads correctly only if the first read moved to the
    // end given by the outer size, past both sets of unknown bytes.
    ASSERT_TRUE(b.Read(stream));
    EXPECT_EQ(b.params.speed.channel, 3);
    EXPECT_EQ(stream.Tell(), static_cast<int64_t>(bytes.size()));
}

TEST(DataCellVersions, RemovedBlockIsSkippedWhateverItsSize)
{
    // A type-6 block whose removed block holds 6 bytes of content.
    Bytes block;
    // The 10 is the size of the removed block, 4 for the size word itself and 6 for the content.
    // The reader must step over the content to find the average type 3 and avgnum 5.
    block.u32(0).u8(2).u8(1).unit(UNIT_HZ, 4).u32(10).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u32(3).u32(5);
    Bytes record;
    record.u32(0).i32(6).i32(0);
    append(record, block.block());
    DataCellTypeParam back;
    ASSERT_TRUE(read(record.block(), back));
    EXPECT_EQ(back.params.speed.channel, 2);
    EXPECT_EQ(back.params.speed.unit, units::Hz);
    // The size is kept in the record as it was read, not reset to the 4 of an empty block.
    EXPECT_EQ(back.params.speed.removedBlock, 10u);
    EXPECT_EQ(back.params.speed.statAvgType, STAT_AVG_MEDIAN);
    EXPECT_EQ(back.params.speed.avgnum, 5u);

    // An old block of size 0 is accepted as well.
    Bytes zero;
    // A size of 0 does not even cover the size word. It is treated like an empty block, and the
    // next field starts right after that word.
    zero.u32(0).u8(2).u8(1).unit(UNIT_HZ, 4).u32(0).u32(3).u32(5);
    Bytes record0;
    record0.u32(0).i32(6).i32(0);
    append(record0, zero.block());
    ASSERT_TRUE(read(record0.block(), back));
    EXPECT_EQ(back.params.speed.avgnum, 5u);
}

TEST(DataCellVersions, SorvuBlockEndingBeforeTheAccelerationSpectrum)
{
    DataCellTypeParam record = make_record(DT_SORVU_POINT);
    record.params.sorvuPoint.vel_spec.lines = 800;
    record.params.sorvuPoint.acc_spec.lines = 3200;
    const std::vector<uint8_t> bytes = write(record);
    DataCellTypeParam back;
    // Cuts the acceleration spectrum and the three words behind it, 114 + 12 bytes. The velocity
    // spectrum keeps its 800 lines, while the missing one takes the defaults of the point, not the
    // 3200 lines of the record that was written.
    ASSERT_TRUE(read(without_last(bytes, 114 + 12), back));
    EXPECT_EQ(back.params.sorvuPoint.vel_spec.lines, 800u);
    EXPECT_EQ(std::memcmp(&back.params.sorvuPoint.acc_spec, &SorvuPointParams::Default().acc_spec,
                          sizeof(SpecParams)),
              0);

    // A nested spectrum starts from the type-4 defaults, not from the
    // acceleration defaults of the point.
    std::vector<uint8_t> shortAcc = bytes;
    // The start of the acceleration spectrum is byte 231: the head of 12, 25 for the first fields
    // of the point, two severities of 40 and the velocity spectrum of 114.
    const size_t accAt = 12 + 4 + 4 + 4 + 1 + 4 + 4 + 4 + 40 + 40 + 114;
    const uint32_t accSize = 4 + 4; // size word and fmin only
    std::memcpy(shortAcc.data() + accAt, &accSize, 4);
    shortAcc.erase(shortAcc.begin() + accAt + 8, shortAcc.begin() + accAt + 114);
    // The nested block shrinks from 114 to 8 bytes, so both enclosing sizes lose 106 as well: 357
    // becomes 251 and 345 becomes 239.
    for (size_t sizeWord : {size_t(0), size_t(12)}) {
        uint32_t size = 0;
        std::memcpy(&size, shortAcc.data() + sizeWord, 4);
        size -= 106;
        std::memcpy(shortAcc.data() + sizeWord, &size, 4);
    }
    ASSERT_TRUE(read(shortAcc, back));
    // Only this value comes from the stored bytes. The three below are spectrum defaults, where
    // the acceleration defaults would give 25600, 6400 and g.
    EXPECT_EQ(back.params.sorvuPoint.acc_spec.fmin, 500.0f);
    EXPECT_EQ(back.params.sorvuPoint.acc_spec.fmax, 1600.0f);
    EXPECT_EQ(back.params.sorvuPoint.acc_spec.lines, 1600u);
    EXPECT_EQ(back.params.sorvuPoint.acc_spec.unit, units::mm_s);
}

// -------------------------------------------------------------------- errors

namespace
{

// A memory stream that cannot tell its position.
class NoPositionStream : public StreamMem
{
  public:
    // Reading and writing still work as in the base class, so a failure with this stream comes
    // from the unknown position alone.
    int64_t Tell() override { return -1; }
};

} // namespace

TEST(DataCellErrors, ReadFailuresGiveTheirCodes)
{
    DataCellTypeParam time = make_record(DT_TIME);
    const std::vector<uint8_t> good = write(time);
    DataCellTypeParam back;
    int32_t error = 0;

    // A stream that ends inside the record.
    for (size_t cut : {size_t(2), size_t(10), size_t(14), size_t(30), size_t(40), good.size() - 1}) {
        EXPECT_FALSE(read(std::vector<uint8_t>(good.begin(), good.begin() + cut), back, &error)) << cut;
        // A cut inside the very first size word gives code 2. Any later cut gives 20, whether it
        // falls in the subtype, in the size of the per-type block or one byte before the end.
        EXPECT_EQ(error, cut < 4 ? 2 : 20) << cut;
    }

    // A per-type block whose size ends inside its first field.
    std::vector<uint8_t> overrun = good;
    // Six bytes cover the size word and half of the first four-byte field. The buffer itself is
    // complete, so the error comes from the declared size and not from the end of the stream.
    const uint32_t six = 6;
    std::memcpy(overrun.data() + 12, &six, 4);
    EXPECT_FALSE(read(overrun, back, &error));
    EXPECT_EQ(error, 20);

    // A removed block of size 1 to 3.
    for (uint32_t size : {1u, 2u, 3u}) {
        Bytes block;
        // Sizes 1 to 3 are smaller than the size word that holds them and are refused, while 0 is
        // accepted as an old form.
        block.u32(0).u8(0).u8(1).unit(UNIT_RPM, 4).u32(size).u32(0).u32(1);
        Bytes record;
        record.u32(0).i32(6).i32(0);
        append(record, block.block());
        EXPECT_FALSE(read(record.block(), back, &error)) << size;
        EXPECT_EQ(error, 25) << size;
    }

    std::vector<uint8_t> bytes = good;
    NoPositionStream stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(back.Read(stream));
    EXPECT_EQ(stream.error, 25);
}

TEST(DataCellErrors, WriteFailures)
{
    // Density itself can be stored, so it is the inner type 40 that makes the write fail.
    DataCellTypeParam record = make_record(DT_DENSITY, 40);
    std::vector<uint8_t> out;
    out.reserve(64);
    StreamMem stream;
    stream.AttachVector(&out);
    EXPECT_FALSE(record.Write(stream));
    EXPECT_EQ(stream.error, kErrorUnknownDataType);

    // A fixed block too small for the record.
    DataCellTypeParam spectrum = make_record(DT_SPEC);
    std::vector<uint8_t> small(60);
    StreamMem fixed;
    fixed.Attach(small.data(), static_cast<uint32_t>(small.size()));
    EXPECT_FALSE(spectrum.Write(fixed));
    // The record needs 126 bytes and the buffer has 60. Only the failure is fixed here, not which
    // code reports it.
    EXPECT_NE(fixed.error, 0);

    DataCellTypeParam time = make_record(DT_TIME);
    NoPositionStream noPosition;
    // The record takes 79 bytes, so there is ample room and the error can only come from the
    // missing position. Writing reports it as 24, reading as 25.
    std::vector<uint8_t> room(200);
    noPosition.Attach(room.data(), static_cast<uint32_t>(room.size()));
    EXPECT_FALSE(time.Write(noPosition));
    EXPECT_EQ(noPosition.error, 24);
}

TEST(DataCellErrors, ParameterBlocksAlone)
{
    // These functions handle the per-type block alone, without the 12 bytes of size, type and
    // subtype, so the output is exactly the 68 bytes of the size table.
    DataCellParams params = default_params(DT_ORDERS);
    std::vector<uint8_t> out;
    out.reserve(128);
    StreamMem stream;
    stream.AttachVector(&out);
    ASSERT_TRUE(write_params(DT_ORDERS, params, stream));
    EXPECT_EQ(out.size(), 68u);
    DataCellParams back;
    // The same stream is read back, so it must return to the start of what was just written.
    stream.Rewind();
    ASSERT_TRUE(read_params(DT_ORDERS, back, stream));
    EXPECT_EQ(std::memcmp(&back, &params, sizeof(params)), 0);
    // A type that is valid in a record but has no parameter block is refused here with the same
    // code as an unknown type.
    EXPECT_FALSE(read_params(DT_IR_TEMPERATURE, back, stream));
    EXPECT_EQ(stream.error, kErrorUnknownDataType);
    EXPECT_FALSE(write_params(40, back, stream));
}
