// The data-buffer family: which class the factory makes for each data type,
// the payload each class stores and reads back with its exact size, and the
// common operations on the current record.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <typeinfo>

#include "core/base/recordstatus.h"
#include "core/base/undef.h"
#include "core/base/units.h"
#include "model/buffer/databuffer_typeinfo.h"
#include "online/valuecondition.h"
#include "tests/model/buffer/databuffer_support.h"

using namespace buftest;
namespace fs = std::filesystem;

namespace
{

// ----------------------------------------------------------------- factory

struct FactoryCase {
    // Plain integers rather than DataType, so the table can also hold numbers that name no type,
    // such as -1 or 100.
    int32_t type;
    int32_t inner;
    const std::type_info* made; // null: no buffer
};

// Lists the expected class for each type number. The helper gives its entries a wideband inner
// type; the MinMax entries are added one by one because there the inner type decides the result.
std::vector<FactoryCase> factory_cases()
{
    std::vector<FactoryCase> cases;
    auto add = [&](std::initializer_list<int32_t> types, const std::type_info* made) {
        for (int32_t t : types)
            cases.push_back({t, DT_WIDEBAND, made});
    };
    add({DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL,
         DT_IR_TEMPERATURE, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING},
        &typeid(DataBufferStatic));
    add({DT_TIME, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME, DT_ORDER_TIME, DT_ORDER_ANALYZER},
        &typeid(DataBufferTime));
    add({DT_ORBIT}, &typeid(DataBufferOrbit));
    add({DT_SPEC, DT_DEMOD_SPEC, DT_ORDER_SPECTRUM, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC, DT_VFD_BEARING_SPEC},
        &typeid(DataBufferSpec));
    add({DT_ZOKT_TIME}, &typeid(DataBufferZoktNew));
    add({DT_ORDERS}, &typeid(DataBufferOrda));
    add({DT_APS}, &typeid(DataBufferAps));
    add({DT_FRESP}, &typeid(DataBufferFrf));
    add({DT_CENTER_LINE}, &typeid(DataBufferGaps));
    add({DT_BINARY_INPUT}, &typeid(DataBufferBinary));
    add({DT_OCTAVE_SPECTRUM}, &typeid(DataBufferOctave));
    add({DT_CEPSTRUM}, &typeid(DataBufferCeps));
    add({DT_MEROL}, &typeid(DataBufferMerol));
    add({DT_PHASE_SHIFT}, &typeid(DataBufferPhaseShift));
    add({DT_RECORD}, &typeid(DataBufferRecord));
    add({DT_ULTRASOUND}, &typeid(DataBufferUltrasound));
    add({DT_FILTERED_ORBIT}, &typeid(DataBufferFOrbit));
    add({DT_IR_CAMERA, DT_IMAGE}, &typeid(DataBufferImage));
    add({DT_MCSA}, &typeid(DataBufferMca));
    add({DT_COMPLEX_SMAX}, &typeid(DataBufferSmax));
    add({DT_DENSITY}, &typeid(DataBufferDensity));
    add({DT_SORVU_POINT}, &typeid(DataBufferSorvu));
    // Numbers for which the factory must return null instead of falling back to some general
    // class.
    add({0, 5, 8, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 57, 100, -1}, nullptr);
    // MinMax takes its inner type's class; MinMax of MinMax has none.
    cases.push_back({DT_MIN_MAX, DT_TIME, &typeid(DataBufferTime)});
    cases.push_back({DT_MIN_MAX, DT_SPEC, &typeid(DataBufferSpec)});
    cases.push_back({DT_MIN_MAX, 5, nullptr});
    cases.push_back({DT_MIN_MAX, DT_MIN_MAX, nullptr});
    return cases;
}

// The parameterized suite is registered as Buffer/BufferFactory, so the plain TESTs named
// BufferFactory form a suite of their own and do not use this fixture.
class BufferFactory : public testing::TestWithParam<FactoryCase>
{
};

// Only the two type numbers are set; the parameters stay as DataCellTypeParam leaves them.
// CreateForType returns a raw pointer, which the unique_ptr takes over at once.
TEST_P(BufferFactory, MakesTheClassOfTheDataType)
{
    const FactoryCase& c = GetParam();
    DataCellTypeParam type;
    type.dataType = static_cast<DataType>(c.type);
    type.innerType = static_cast<DataType>(c.inner);
    std::unique_ptr<DataBuffer> made(DataBuffer::CreateForType(c.type, c.inner, &type));
    if (!c.made) {
        EXPECT_EQ(made, nullptr);
        return;
    }
    ASSERT_NE(made, nullptr);
    // typeid on a reference to a polymorphic object gives the class really made. The comparison is
    // exact, so a derived class does not pass for its base: DataBufferZoktNew can be cast to
    // DataBufferTime, yet it must not turn up for DT_TIME.
    const DataBuffer& buffer = *made;
    EXPECT_EQ(typeid(buffer), *c.made);
}

// Test names may hold only letters, digits and underscores, so the minus of -1 is avoided by
// writing 999, which no entry uses. The inner type is part of the name because the MinMax entries
// differ in nothing else.
INSTANTIATE_TEST_SUITE_P(Buffer, BufferFactory, testing::ValuesIn(factory_cases()), [](const auto& info) {
    const FactoryCase& c = info.param;
    return "type" + std::to_string(c.type < 0 ? 999 : c.type) + "_inner" + std::to_string(c.inner);
});

// For DT_FRESP the number alone does not settle the class: frespResult inside the parameters does,
// PAS giving DataBufferPas and H2 giving DataBufferFrf. That is why CreateForType is handed the
// whole type record besides the two numbers.
TEST(BufferFactory, FrequencyResponseClassFollowsTheResponseKind)
{
    DataCellTypeParam type = type_record(DT_FRESP);
    type.params.fresp.frespResult = FRESP_RESULT_PAS;
    std::unique_ptr<DataBuffer> pas(DataBuffer::CreateForType(DT_FRESP, 1, &type));
    const DataBuffer& pasBuffer = *pas;
    EXPECT_EQ(typeid(pasBuffer), typeid(DataBufferPas));
    type.params.fresp.frespResult = FRESP_RESULT_H2;
    std::unique_ptr<DataBuffer> frf(DataBuffer::CreateForType(DT_FRESP, 1, &type));
    const DataBuffer& frfBuffer = *frf;
    EXPECT_EQ(typeid(frfBuffer), typeid(DataBufferFrf));
    EXPECT_TRUE(frf->IsFrequencyResponse());
}

// Create returns null for a missing item, for an item whose kind is 1, and for a data type it does
// not know. An accepted item leaves a buffer ready for use before there is any record.
TEST(BufferFactory, CreateTakesOnlyMeasurementsItKnows)
{
    EXPECT_EQ(DataBuffer::Create(nullptr, nullptr), nullptr);
    MeasItem machine = item_of(time_type());
    machine.kind = 1;
    EXPECT_EQ(DataBuffer::Create(&machine, nullptr), nullptr);
    MeasItem unknown = item_of(type_record(DT_TIME));
    unknown.typeParam.dataType = static_cast<DataType>(5);
    EXPECT_EQ(DataBuffer::Create(&unknown, nullptr), nullptr);

    FakeProject project;
    auto buffer = make_buffer(time_type(16), &project, 42);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->item.id, 42);
    EXPECT_EQ(buffer->project, &project);
    // The count follows from the 16 samples of the type, before Allocate or a load. The braces
    // make a copy, so the macro binds its reference to a temporary and not to the header member.
    EXPECT_EQ(uint32_t{buffer->header.valueCount}, 16u);
    // Without a loaded record the current type and header are the buffer's own. They are compared
    // as addresses, since equal contents would not show which object is in use.
    EXPECT_EQ(buffer->currentType, &buffer->item.typeParam);
    EXPECT_EQ(buffer->currentHeader, &buffer->header);
    EXPECT_EQ(buffer->sensors.sensors.size(), 1u); // one AC channel
    EXPECT_EQ(buffer->hasRecord, 0);
    EXPECT_EQ(buffer->GetViewKind(), 1);
    EXPECT_EQ(buffer->GetViewKindAt(0), 3u);
    EXPECT_EQ(buffer->GetViewKindAt(1), 0u); // past the end
}

// ---------------------------------------------------------------- payloads

struct PayloadCase {
    const char* name;
    // A function and not a finished record, because the test calls it twice: once for the buffer
    // that writes and once for the fresh one that reads.
    std::function<DataCellTypeParam()> type;
    // Must equal the count the buffer derives from the type by itself; the test checks this before
    // it allocates.
    uint32_t values; // valueCount of the record
    int32_t payload; // bytes stored
    std::function<void(DataBuffer&)> fill;
};

// Lets a case write its fill for the concrete class. The generic lambdas in the table are
// instantiated with T, and the cast by reference throws if the factory made a different class, so
// a wrong class cannot go unnoticed.
template <typename T> std::function<void(DataBuffer&)> fill_as(std::function<void(T&)> f)
{
    return [f](DataBuffer& b) { f(dynamic_cast<T&>(b)); };
}

// Gives each element its own value, so exchanged or shifted elements change the bytes. Steps of
// 0.25 are exact in binary: base 1 and n 3 give 1.0, 1.25, 1.5.
void fill_array(double* v, size_t n, double base)
{
    for (size_t i = 0; i < n; ++i)
        v[i] = base + 0.25 * static_cast<double>(i);
}

// One array of 26 doubles takes 208 bytes. The spectrum cases store multiples of that: 416 for the
// two main arrays, 624 with one extra, 832 with two.
DataCellTypeParam spec_type()
{
    DataCellTypeParam t = type_record(DT_SPEC);
    t.params.spec.lines = 25; // FFT length 64: 26 values
    t.params.spec.fmax = 1600.0f;
    return t;
}

// Same line count as the spectrum, hence 26 values too; kind selects between the two response
// classes.
DataCellTypeParam fresp_type(FrespResult kind)
{
    DataCellTypeParam t = type_record(DT_FRESP);
    t.params.fresp.lines = 25;
    t.params.fresp.fmax = 1600.0f;
    t.params.fresp.frespResult = kind;
    return t;
}

// One entry for each storage layout, with the value count and the exact payload size in bytes. The
// sizes are written as numbers instead of being computed, so a changed layout fails here even if
// writer and reader still agree with each other.
std::vector<PayloadCase> payload_cases()
{
    // The returned lambda captures the type number by value, so it stays usable after this
    // function has returned.
    auto simple = [](int32_t type) { return [type] { return type_record(type); }; };
    // The sample count sits in a different parameter member per type: orbit, zoktTime or, for the
    // other types, time. Setting the wrong one would leave the default count and fail the check of
    // values.
    auto samples = [](int32_t type, uint32_t n) {
        return [type, n] {
            DataCellTypeParam t = type_record(type);
            if (type == DT_ORBIT)
                t.params.orbit.samples = n;
            else if (type == DT_ZOKT_TIME)
                t.params.zoktTime.samples = n;
            else
                t.params.time.samples = n;
            return t;
        };
    };
    // Classes with single values store just their doubles: 8 bytes for one, 16 for two, 24 for
    // three; the binary state is one byte. Sampled classes add one status byte per sample: 16 · 8
    // + 16 = 144 for time. The orbit has two arrays but one status array: 2 · 16 · 8 + 16 = 272.
    return {
        {"static", simple(1), 1, 8, fill_as<DataBufferStatic>([](auto& b) { b.value = 3.5; })},
        {"aps", simple(10), 1, 16, fill_as<DataBufferAps>([](auto& b) {
             b.amplitude = 2.0;
             b.phase = -45.0;
         })},
        {"smax", simple(33), 1, 16, fill_as<DataBufferSmax>([](auto& b) {
             b.amplitude = 2.5;
             b.phase = 30.0;
         })},
        {"gaps", simple(16), 1, 16, fill_as<DataBufferGaps>([](auto& b) {
             b.gap1 = -8.0;
             b.gap2 = -9.0;
         })},
        {"phase_shift", simple(24), 1, 24,
         fill_as<DataBufferPhaseShift>([](auto& b) { fill_array(b.values, 3, 1.0); })},
        {"ultrasound", simple(27), 1, 16, fill_as<DataBufferUltrasound>([](auto& b) {
             b.value1 = 60.0;
             b.value2 = 61.0;
         })},
        {"binary", simple(18), 1, 1, fill_as<DataBufferBinary>([](auto& b) { b.state = 1; })},
        {"time", samples(DT_TIME, 16), 16, 144, fill_as<DataBufferTime>([](auto& b) {
             fill_array(b.values.data(), 16, 1.0);
             b.statusBytes[3] = 9;
         })},
        {"zokt_time", samples(DT_ZOKT_TIME, 16), 16, 144, fill_as<DataBufferZoktNew>([](auto& b) {
             fill_array(b.values.data(), 16, 7.0);
             // Marks the samples as already interleaved. With another value the reader would take
             // the payload as two halves and the values would not come back as written.
             b.header.proc86 = 1;
         })},
        {"orbit", samples(DT_ORBIT, 16), 16, 272, fill_as<DataBufferOrbit>([](auto& b) {
             fill_array(b.x.data(), 16, 1.0);
             fill_array(b.y.data(), 16, -1.0);
             b.statusBytes[15] = 2;
         })},
        {"cepstrum",
         [] {
             // 25 lines give 32 values here, not 26 as for the spectrum. There are no status
             // bytes: 32 · 8 = 256.
             DataCellTypeParam t = type_record(DT_CEPSTRUM);
             t.params.cepstrum.lines = 25;
             return t;
         },
         32, 256, fill_as<DataBufferCeps>([](auto& b) { fill_array(b.values.data(), 32, 2.0); })},
        {"octave",
         [] {
             // These settings give 27 bands, and the count covers the bands only. Three leading
             // values are stored in front of them, so the block is 30 doubles or 240 bytes.
             DataCellTypeParam t = type_record(DT_OCTAVE_SPECTRUM);
             t.params.octave.octRange = static_cast<OctRanges>(6);
             t.params.octave.octResolution = OCT_RES_1_3;
             return t;
         },
         27, 240, fill_as<DataBufferOctave>([](auto& b) { fill_array(b.block.data(), 30, 40.0); })},
        {"spectrum", spec_type, 26, 416, fill_as<DataBufferSpec>([](auto& b) {
             fill_array(b.values.data(), 26, 1.0);
             fill_array(b.values2.data(), 26, 5.0);
         })},
        {"spectrum_one_extra", spec_type, 26, 624, fill_as<DataBufferSpec>([](auto& b) {
             // A third array of the same length: 3 · 26 · 8 = 624. The values of the second array
             // stay as Allocate left them and are stored all the same.
             fill_array(b.values.data(), 26, 1.0);
             b.extraA.assign(26, 0.5);
         })},
        {"spectrum_two_extras", spec_type, 26, 832, fill_as<DataBufferSpec>([](auto& b) {
             b.extraA.assign(26, 0.5);
             b.extraB.assign(26, 0.75);
         })},
        {"orders", simple(9), 11, 176, fill_as<DataBufferOrda>([](auto& b) {
             // Orders have a fixed 11 values: amplitudes and phases make 2 · 11 · 8 = 176 bytes.
             // The two extras of the next case double that to 352, which is also the size of the
             // four blocks of the filtered orbit.
             fill_array(b.amplitudes, 11, 1.0);
             fill_array(b.phases, 11, 10.0);
         })},
        {"orders_with_extras", simple(9), 11, 352, fill_as<DataBufferOrda>([](auto& b) {
             b.extraA.assign(11, 3.0);
             b.extraB.assign(11, 4.0);
         })},
        {"filtered_orbit", simple(28), 11, 352,
         fill_as<DataBufferFOrbit>([](auto& b) { fill_array(b.blocks[2], 11, 3.0); })},
        {"merol", simple(23), 1, 79, fill_as<DataBufferMerol>([](auto& b) {
             // The first and the last of the 79 bytes are set, so a payload cut or shifted by one
             // byte would show.
             b.result[0] = 0x5A;
             b.result[78] = 0xA5;
         })},
        {"sorvu", simple(52), 1, 79 + 2244, fill_as<DataBufferSorvu>([](auto& b) {
             // Values go into both parts of the payload, the 79 result bytes and the 2244-byte
             // point block behind them.
             b.result[1] = 3;
             b.point.speed.value = 24.5;
         })},
        {"mca", simple(32), 1, 56, fill_as<DataBufferMca>([](auto& b) { b.result[55] = 0x77; })},
        {"density_empty", [] { return type_record(DT_DENSITY, DT_WIDEBAND); }, 1, 24, [](DataBuffer&) {}},
        {"density", [] { return type_record(DT_DENSITY, DT_WIDEBAND); }, 1, 40,
         fill_as<DataBufferDensity>([](auto& b) {
             // A histogram takes 24 bytes and 8 more for each occupied band. Two bands give 24 + 2
             // · 8 = 40; the zero count lies in the fixed part, so the empty histogram of the
             // previous case has 24 as well.
             b.histogram.zeroCount = 1;
             b.histogram.positive[3] = 9;
             b.histogram.negative[-2] = 4;
         })},
        {"record", simple(25), 1, 0, [](DataBuffer&) {}},
        {"image", simple(31), 1, 0, [](DataBuffer&) {}},
        {"frf", [] { return fresp_type(FRESP_RESULT_H1); }, 26, 624, fill_as<DataBufferFrf>([](auto& b) {
             // Real part, imaginary part and coherence must all be filled: three arrays of 26
             // doubles make 624 bytes.
             b.re.WriteValues(0).assign(26, 1.0);
             b.im.WriteValues(0).assign(26, -1.0);
             b.coh.WriteValues(0).assign(26, 0.9);
         })},
        {"pas", [] { return fresp_type(FRESP_RESULT_PAS); }, 26, 624, fill_as<DataBufferPas>([](auto& b) {
             b.re.WriteValues(0).assign(26, 2.0);
             b.im.WriteValues(0).assign(26, -2.0);
             b.coh.WriteValues(0).assign(26, 0.8);
         })},
    };
}

// Takes the length from the return value of WritePayload. A negative result is raised to 0, so a
// failed write shows as an empty vector and not as a huge resize.
Bytes payload_of(DataBuffer& b)
{
    Bytes out;
    out.reserve(8192);
    StreamMem stream;
    stream.AttachVector(&out);
    const int32_t n = b.WritePayload(stream);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

// Gives every case its own directory, since they all write a file named Data_00007.bin. The plain
// TESTs of the same name do not use this class and create their own.
class BufferPayload : public testing::TestWithParam<PayloadCase>
{
  protected:
    kr7test::TempDir dir;
};

// Takes one case through the whole way: fill, commit, save, open with a fresh buffer, load.
// Comparing the payload bytes of writer and reader covers each class without naming its members.
TEST_P(BufferPayload, StoresAndReadsBackItsExactSize)
{
    const PayloadCase& c = GetParam();
    auto buffer = make_buffer(c.type());
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(uint32_t{buffer->header.valueCount}, c.values);
    // Has to come before the fill, which writes through raw pointers into the arrays.
    buffer->Allocate(c.values);
    c.fill(*buffer);
    // Copied after the fill, because a fill may set header fields too, as the zokt case does with
    // proc86; an earlier copy would commit the old value.
    DataRecordHeader h = buffer->header;
    h.readingsDone = 1;
    ASSERT_TRUE(buffer->CommitRecord(h, true, false));
    EXPECT_EQ(buffer->PayloadSize(c.values), c.payload);
    const Bytes written = payload_of(*buffer);
    ASSERT_EQ(written.size(), static_cast<size_t>(c.payload));

    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(1), L""));
    EXPECT_EQ(uint32_t{buffer->header.payloadSize}, static_cast<uint32_t>(c.payload));
    const Bytes file = file_bytes(dir / "Data_00007.bin");
    ASSERT_GE(file.size(), written.size());
    // The payload is the last part of a record, so with a single record it is the tail of the
    // file. For the record and image cases the tail is empty and the check holds trivially.
    EXPECT_EQ(Bytes(file.end() - c.payload, file.end()), written);

    // A fresh buffer of the cell reads the record back to the same bytes.
    auto reader = make_buffer(c.type());
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_EQ(reader->GetRecordCount(), 1u);
    // The directory must end exactly where the file does; the next record would be appended there.
    EXPECT_EQ(reader->directory.DataEnd(), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(reader->LoadRecord(0));
    EXPECT_EQ(payload_of(*reader), written);
}

INSTANTIATE_TEST_SUITE_P(Buffer, BufferPayload, testing::ValuesIn(payload_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The payload length is all that tells a reader which extras are present. With n values, 24n means
// the first extra only, so a lone second one could not be told from it; WritePayload therefore
// stores nothing.
TEST(BufferPayload, ASecondExtraVectorWithoutTheFirstIsNotStored)
{
    auto buffer = make_buffer(spec_type());
    buffer->Allocate(26);
    dynamic_cast<DataBufferSpec&>(*buffer).extraB.assign(26, 1.0);
    EXPECT_EQ(payload_of(*buffer).size(), 0u);
}

// Two records of one cell differ in length: 3 · 26 · 8 = 624 bytes with the first extra, 416
// without. The reader must take the number of arrays from each record and not from the buffer's
// earlier state.
TEST(BufferPayload, SpecExtrasFollowThePayloadLength)
{
    kr7test::TempDir dir;
    auto writer = make_buffer(spec_type());
    auto& w = dynamic_cast<DataBufferSpec&>(*writer);
    writer->Allocate(26);
    w.extraA.assign(26, 0.5);
    DataRecordHeader h = writer->header;
    ASSERT_TRUE(writer->CommitRecord(h, true, false));
    ASSERT_TRUE(writer->Save(dir.path().wstring(), at(1), L""));
    // The same header is committed again; the missing vector alone makes the second record
    // shorter.
    w.extraA.clear();
    ASSERT_TRUE(writer->CommitRecord(h, true, false));
    ASSERT_TRUE(writer->Save(dir.path().wstring(), at(2), L""));

    auto reader = make_buffer(spec_type());
    auto& r = dynamic_cast<DataBufferSpec&>(*reader);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(reader->LoadRecord(0));
    EXPECT_EQ(r.extraA.size(), 26u); // payload 24n
    EXPECT_TRUE(r.extraB.empty());
    EXPECT_EQ(r.channelValues.size(), 3u);
    // Loaded after the longer record on purpose: the extra left from record 0 has to be emptied,
    // and the channel list drops from three arrays to two.
    ASSERT_TRUE(reader->LoadRecord(1));
    EXPECT_TRUE(r.extraA.empty()); // payload 16n
    EXPECT_EQ(r.channelValues.size(), 2u);
    // Without extras the displayed spectrum is the first main array itself, not a copy.
    EXPECT_EQ(r.spectrumA, r.values.data());
    EXPECT_EQ(r.spectrumACount, 26);
}

TEST(BufferPayload, OlderZoktRecordsAreInterleavedFromTwoHalves)
{
    // proc86 other than 1: n samples of half A, n of half B, n status bytes.
    kr7test::TempDir dir;
    DataCellTypeParam type = type_record(DT_ZOKT_TIME);
    type.params.zoktTime.samples = 4;
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    // 4 + 4 samples of 8 bytes and 4 status bytes: 64 + 4 = 68. The value count of 4 is the
    // default of HeaderFields, and so is proc86 = 0, which selects the older layout.
    h.payloadSize = 68;
    Bytes payload;
    // Half A is 1 to 4, half B is -9 to -6. Each result keeps its own index: places 0 and 2 come
    // from B as -9 and -7, places 1 and 3 from A as 2 and 4. Half of the stored samples are thus
    // not used.
    for (double v : {1.0, 2.0, 3.0, 4.0, -9.0, -8.0, -7.0, -6.0}) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        payload.insert(payload.end(), p, p + 8);
    }
    payload.insert(payload.end(), {0, 0, 0, 0});
    write_file(dir / "Data_00007.bin",
               join({header_bytes(h), type_block(type), sensor_block(Sensor::Default()), payload}));

    auto buffer = make_buffer(type);
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(buffer->LoadRecord(0));
    // |-9| > |1|: even samples from half B, odd ones from half A.
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*buffer).values, (std::vector<double>{-9.0, 2.0, -7.0, 4.0}));
}

TEST(BufferPayload, OlderLevelsAreConvertedFromDecibels)
{
    kr7test::TempDir dir;
    const DataCellTypeParam level = type_record(DT_SOUND_LEVEL);
    write_older_level_file(dir.path(), level, 40.0);
    auto buffer = make_buffer(level);
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(buffer->LoadRecord(0));
    // The unit is taken from the octave parameters, also for a plain sound level. 40 dB is a
    // factor of 10^(40 / 20) = 100, multiplied by the scale of that unit.
    const double scale = level.params.octave.unit.GetScale();
    EXPECT_DOUBLE_EQ(dynamic_cast<DataBufferStatic&>(*buffer).value, scale * 100.0);
}

TEST(BufferPayload, OlderOctaveBandsAreConvertedFromDecibels)
{
    kr7test::TempDir dir;
    DataCellTypeParam octave = type_record(DT_OCTAVE_SPECTRUM);
    octave.params.octave.octRange = static_cast<OctRanges>(8); // 7 bands
    octave.params.octave.octResolution = OCT_RES_1_1;
    const double scale = octave.params.octave.unit.GetScale();
    // The same bytes are read once as an older and once as a current record; the header version
    // alone decides whether they are converted.
    for (uint32_t version : {0u, 1u}) {
        HeaderFields h;
        h.typeBlock = 1;
        h.channel0 = 1;
        h.valueCount = 7;
        // Seven bands and the three leading values: 10 · 8 = 80 bytes.
        h.payloadSize = 80;
        h.version = version;
        Bytes payload;
        for (int i = 0; i < 10; ++i) {
            // Value i is 20 · i dB, that is a factor of 10^i. Band 1 lies behind the three leading
            // values at i = 4, so 80 dB become 10^4 times the scale for version 0, while version 1
            // keeps 80.
            const double dB = 20.0 * i;
            const auto* p = reinterpret_cast<const uint8_t*>(&dB);
            payload.insert(payload.end(), p, p + 8);
        }
        write_file(dir / "Data_00007.bin",
                   join({header_bytes(h), type_block(octave), sensor_block(Sensor::Default()), payload}));
        auto buffer = make_buffer(octave);
        ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
        ASSERT_TRUE(buffer->LoadRecord(0));
        const double* bands = buffer->GetValueArray(0);
        EXPECT_DOUBLE_EQ(bands[1], version == 0 ? scale * 1e4 : 80.0) << version;
        // Octave bands are not evenly spaced, so there is no single step to report.
        EXPECT_EQ(buffer->GetDeltaX(), 0.0);
    }
}

// A smaller count must leave the arrays where they are. The data pointer and the capacity of 16
// both stay, so pointers taken for the larger count remain usable.
TEST(BufferPayload, AllocateNeverShrinks)
{
    auto buffer = make_buffer(time_type(16));
    auto& t = dynamic_cast<DataBufferTime&>(*buffer);
    buffer->Allocate(16);
    const double* values = t.values.data();
    buffer->Allocate(4);
    EXPECT_EQ(t.values.data(), values);
    EXPECT_EQ(t.capacity, 16u);
}

// The payload of a picture record is empty; the files themselves are the data. Save copies them
// into the folder the project names for the record's id and time, and loading lists what lies
// there.
TEST(BufferPayload, PicturesAreCopiedBesideTheDataFile)
{
    kr7test::TempDir dir;
    FakeProject project;
    const fs::path picture = dir / "shaft.jpg";
    kr7test::write_bytes(picture, "JPEG");
    auto buffer = make_buffer(type_record(DT_IMAGE), &project);
    auto& image = dynamic_cast<DataBufferImage&>(*buffer);
    image.images = {picture.wstring()};
    buffer->CommitRecord(buffer->header, true, false);
    ASSERT_TRUE(buffer->Save(dir.path().wstring(), at(5), dir.path().wstring()));
    // Asks the fake project with the same id and time that Save used, which gives the same folder
    // name.
    const fs::path folder = project.ImageFolder(dir.path().wstring(), 7, at(5));
    EXPECT_EQ(kr7test::read_bytes(fs::path(folder) / "shaft.jpg"), "JPEG");

    // The loaded path points at the copy and not at the picture's first place, so the record no
    // longer depends on the source file.
    auto reader = make_buffer(type_record(DT_IMAGE), &project);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), dir.path().wstring()));
    ASSERT_TRUE(reader->LoadRecord(0));
    EXPECT_EQ(dynamic_cast<DataBufferImage&>(*reader).images,
              (std::vector<std::wstring>{(fs::path(folder) / "shaft.jpg").wstring()}));

    // A picture that cannot be copied fails the save and keeps the record.
    image.images = {(dir / "missing.jpg").wstring()};
    buffer->CommitRecord(buffer->header, true, false);
    EXPECT_FALSE(buffer->Save(dir.path().wstring(), at(6), dir.path().wstring()));
    // The record still counts as modified, so the caller can save it again once the picture is
    // there.
    EXPECT_EQ(buffer->modified, 1);
}

// The 50 stored bytes replace the start of the 79-byte result, and the rest keeps the defaults of
// the class. Those are not simply zero: byte 50 is 0, but the double at offset 70 is the undefined
// value.
TEST(BufferPayload, MerolReadsWhatAShortPayloadHolds)
{
    kr7test::TempDir dir;
    const DataCellTypeParam merol = type_record(DT_MEROL);
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    h.valueCount = 1;
    h.payloadSize = 50;
    write_file(dir / "Data_00007.bin",
               join({header_bytes(h), type_block(merol), sensor_block(Sensor::Default()), Bytes(50, 0x11)}));
    auto buffer = make_buffer(merol);
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(buffer->LoadRecord(0));
    auto& m = dynamic_cast<DataBufferMerol&>(*buffer);
    EXPECT_EQ(m.result[49], 0x11);
    EXPECT_EQ(m.result[50], 0);
    double none;
    // Copied out because offset 70 is not aligned for a double; it ends at byte 78 and so fits
    // into the result.
    std::memcpy(&none, m.result.data() + 70, 8);
    EXPECT_TRUE(is_undef(none));
}

// Pins the byte layout of a fresh point block, whose nested records begin with their own size. The
// offsets add up: 4 + 4 · 28 = 116 for the value records, then 6 · 354 up to 2240, then the last
// four bytes, 2244 in all.
TEST(BufferPayload, SorvuPointBlockStartsFromItsDefaults)
{
    auto buffer = make_buffer(type_record(DT_SORVU_POINT));
    auto& s = dynamic_cast<DataBufferSorvu&>(*buffer);
    Bytes block;
    block.reserve(4096);
    StreamMem stream;
    stream.AttachVector(&block);
    ASSERT_TRUE(s.point.Write(stream));
    ASSERT_EQ(block.size(), 2244u);
    // Copies instead of casting, since many of the offsets are unaligned, for example 116 + 5 =
    // 121.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    auto f64 = [&](size_t at) {
        double v;
        std::memcpy(&v, block.data() + at, 8);
        return v;
    };
    EXPECT_EQ(u32(0), 2244u);
    EXPECT_EQ(u32(4), 28u); // first value record
    EXPECT_TRUE(is_undef(f64(8)));
    EXPECT_EQ(u32(16), 8192u);
    EXPECT_EQ(u32(116), 354u);                                           // first point record
    EXPECT_EQ(u32(116 + 5), 57u);                                        // its first average
    // Starting at plus infinity makes the first finite value compared with it the new minimum.
    EXPECT_TRUE(std::isinf(f64(116 + 5 + 33)) && f64(116 + 5 + 33) > 0); // minimum +inf
    // Within a point record the averages take 4 · 57 bytes from offset 5, which leads to 233; the
    // 45-byte live value then leads to 278 and the 32-byte fast change to 310.
    EXPECT_EQ(u32(116 + 233), 45u);                                      // live value
    EXPECT_EQ(u32(116 + 278), 32u);                                      // fast change
    EXPECT_EQ(f64(116 + 278 + 12), 2.0);
    EXPECT_EQ(u32(116 + 310), 0u); // point id
    EXPECT_EQ(u32(2240), 0u);
}

// --------------------------------------------------------- current record

TEST(BufferRecord, CommitWithoutAFileLeavesTheRecordModified)
{
    // No data file is open, so a commit changes only the state of the buffer: it marks the record
    // as present and modified, counts the commit and calls the listeners.
    auto buffer = make_buffer(time_type());
    int calls = 0;
    buffer->AddRecordListener([&](const DataBuffer* b) {
        ++calls;
        // The listener must find the record already in place when it is called.
        EXPECT_EQ(b->hasRecord, 1);
    });
    DataRecordHeader h = buffer->header;
    ASSERT_TRUE(buffer->CommitRecord(h, false, true));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer->modified, 1);
    // The header came in with no reading done. The last argument of CommitRecord raises that to
    // one, so a forced record never claims to be empty.
    EXPECT_EQ(uint32_t{buffer->header.readingsDone}, 1u); // forced
    EXPECT_EQ(buffer->header.readingsDoneByte, 1);
    // The byte-wide counter cannot hold 700 and stops at 255 instead of wrapping to 188.
    h.readingsDone = 700;
    ASSERT_TRUE(buffer->CommitRecord(h, true, false));
    EXPECT_EQ(buffer->header.readingsDoneByte, 255);
    EXPECT_EQ(buffer->commitCount, 2u);
    EXPECT_EQ(buffer->storeRecord, 1);

    // Clearing drops the record together with its modified mark, so there is nothing left to save,
    // but it sets changed because what can be displayed is different now.
    buffer->Clear();
    EXPECT_EQ(buffer->hasRecord, 0);
    EXPECT_EQ(buffer->modified, 0);
    EXPECT_EQ(buffer->changed, 1);
    EXPECT_EQ(uint32_t{buffer->header.readingsDone}, 0u);
}

// Removal goes by the id that AddRecordListener returned. An id already removed is ignored, and
// the other listener keeps its place: it sees both commits, the first only one.
TEST(BufferRecord, ARemovedListenerIsNoLongerCalled)
{
    auto buffer = make_buffer(time_type());
    int first = 0, second = 0;
    const uint32_t a = buffer->AddRecordListener([&](const DataBuffer*) { ++first; });
    const uint32_t b = buffer->AddRecordListener([&](const DataBuffer*) { ++second; });
    EXPECT_NE(a, b);
    DataRecordHeader h = buffer->header;
    ASSERT_TRUE(buffer->CommitRecord(h, false, true));
    buffer->RemoveRecordListener(a);
    buffer->RemoveRecordListener(a); // a second time: nothing
    ASSERT_TRUE(buffer->CommitRecord(h, false, true));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(buffer->listeners.size(), 1u);
}

// With an averaging count of 3, two readings are incomplete and three complete. A buffer without a
// record counts as complete, since no averaging is under way.
TEST(BufferRecord, ReadingCompleteFollowsTheAveragingCount)
{
    DataCellTypeParam type = time_type();
    type.params.time.avgnum = 3;
    auto buffer = make_buffer(type);
    EXPECT_TRUE(buffer->IsReadingComplete()); // no record
    DataRecordHeader h = buffer->header;
    h.readingsDone = 2;
    buffer->CommitRecord(h, false, false);
    EXPECT_FALSE(buffer->IsReadingComplete()); // storeRecord
    h.readingsDone = 3;
    buffer->CommitRecord(h, false, false);
    EXPECT_TRUE(buffer->IsReadingComplete());
}

// Reading past the end returns the default and does not extend the list; writing does. Setting
// index 3 on a list of one gives four entries, not the six that a growing read of index 5 would
// have left.
TEST(BufferRecord, SensorsPastTheEndAreTheDefaults)
{
    auto buffer = make_buffer(time_type());
    EXPECT_EQ(buffer->GetSensor(5), Sensor::Default());
    Sensor s = Sensor::Default();
    s.sensitivity = 55.0f;
    buffer->SetSensor(3, s);
    EXPECT_EQ(buffer->sensors.sensors.size(), 4u);
    EXPECT_EQ(buffer->GetSensor(3).sensitivity, 55.0f);
    EXPECT_EQ(buffer->GetSensorType(0), SensorType::Default());
}

TEST(BufferRecord, CompatibleTypeChangesAreTakenAndClearWhenTheyMust)
{
    FakeProject project;
    auto buffer = make_buffer(time_type(4), &project);
    // Another sample count is compatible; the new count clears the record.
    buffer->CommitRecord(buffer->header, true, false);
    // The second argument asks to keep the record, but values of the old length do not fit the new
    // count, so it is cleared in spite of that.
    buffer->SetTypeParam(time_type(8), true);
    EXPECT_EQ(buffer->item.typeParam.params.time.samples, 8u);
    EXPECT_EQ(uint32_t{buffer->header.valueCount}, 8u);
    EXPECT_EQ(buffer->hasRecord, 0);
    ASSERT_FALSE(project.updates.empty());
    EXPECT_TRUE(project.updates.back().changed);
    // Another averaging count keeps the record when asked to.
    DataCellTypeParam averaged = time_type(8);
    averaged.params.time.avgnum = 5;
    buffer->CommitRecord(buffer->header, true, false);
    // The averaging count does not alter the stored layout, so the record can stay.
    buffer->SetTypeParam(averaged, true);
    EXPECT_EQ(buffer->item.typeParam.params.time.avgnum, 5u);
    EXPECT_EQ(buffer->hasRecord, 1);
    // Another range or data type cannot share the stored data: ignored.
    DataCellTypeParam otherRange = averaged;
    otherRange.params.time.fmax = 12800.0f;
    const size_t updates = project.updates.size();
    // False would allow dropping the record, yet it survives: an incompatible type is turned away
    // before anything is touched, and the project is not told either. The data type in the next
    // call is treated in the same way.
    buffer->SetTypeParam(otherRange, false);
    buffer->SetTypeParam(type_record(DT_SPEC), false);
    EXPECT_EQ(buffer->item.typeParam.params.time.fmax, averaged.params.time.fmax);
    EXPECT_EQ(buffer->item.typeParam.dataType, DT_TIME);
    EXPECT_EQ(buffer->hasRecord, 1);
    EXPECT_EQ(project.updates.size(), updates);
}

// Earlier records must go on being read with the type they were measured with. A change between
// two appends therefore puts a type block into the next record, and the directory gives each entry
// its own type record.
TEST(BufferRecord, TypeChangeDuringAppendsIsStoredWithTheNextRecord)
{
    kr7test::TempDir dir;
    auto buffer = make_buffer(time_type(4));
    ASSERT_TRUE(buffer->OpenDataFileAppend(dir.path().wstring()));
    ASSERT_TRUE(commit_time(*buffer, 1.0, 1));
    DataCellTypeParam averaged = time_type(4);
    averaged.params.time.avgnum = 5;
    buffer->SetTypeParam(averaged, true);
    ASSERT_TRUE(commit_time(*buffer, 2.0, 2));
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    const auto& entries = buffer->directory.entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].header.hasTypeBlock, 1);
    // Compared with the default count, which must not have turned into 5 after the change.
    EXPECT_EQ(entries[0].typeRecord->params.time.avgnum, time_type(4).params.time.avgnum);
    EXPECT_EQ(entries[1].typeRecord->params.time.avgnum, 5u);
}

TEST(BufferRecord, SelectionIsTheRecordFoundOrTheRecordsAroundTheTime)
{
    kr7test::TempDir dir;
    auto buffer = make_buffer(time_type(4));
    ASSERT_TRUE(buffer->OpenDataFileAppend(dir.path().wstring()));
    for (int64_t s : {10, 20, 30})
        ASSERT_TRUE(commit_time(*buffer, 1.0, s));
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    struct Case {
        int64_t seconds;
        bool single;
        int32_t index, first, last;
    };
    // Records lie at 10, 20 and 30 seconds. An exact hit gives one index for all three outputs.
    // Otherwise the index is -1 and the neighbours are given: 25 lies between 1 and 2, 5 before
    // the start gives -1 and 0, 35 after the end gives 2 and 3, one past the last record.
    for (const Case& c : {Case{20, true, 1, 1, 1}, Case{25, false, -1, 1, 2}, Case{5, false, -1, -1, 0},
                          Case{35, false, -1, 2, 3}}) {
        SCOPED_TRACE(c.seconds);
        buffer->SelectRecordAt(at(c.seconds));
        // 99 is no possible answer, so it shows that the outputs are written even when the call
        // returns false.
        int32_t index = 99, first = 99, last = 99;
        EXPECT_EQ(buffer->GetSelection(index, first, last), c.single);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

// The target length is the size of complexValues. Three values stretched to five repeat the last
// one; a longer input is not cut, and an empty one stays empty because there is no value to
// repeat.
TEST(BufferRecord, ResampleStretchesWithTheLastValue)
{
    auto buffer = make_buffer(time_type());
    buffer->complexValues.resize(5);
    std::vector<double> out;
    buffer->Resample(out, {1.0, 2.0, 3.0});
    EXPECT_EQ(out, (std::vector<double>{1.0, 2.0, 3.0, 3.0, 3.0}));
    buffer->Resample(out, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(out.size(), 6u);
    buffer->Resample(out, {});
    EXPECT_TRUE(out.empty());

    auto merol = make_buffer(type_record(DT_MEROL));
    merol->complexValues.resize(4);
    merol->Resample(out, {7.0, 8.0, 9.0});
    // Merol keeps the first value and repeats the second over the rest, so the 9.0 is not used.
    // This agrees with its units: the first value has one of its own and the next another.
    EXPECT_EQ(out, (std::vector<double>{7.0, 8.0, 8.0, 8.0}));
    EXPECT_EQ(merol->GetValueUnit(0)->id, UNIT_G);
    EXPECT_TRUE(merol->GetValueUnit(1)->Is(UNIT_M_S, 5));
}

// Indices run through the main arrays and on into the derived ones, and null marks the end. For
// the octave, index 0 begins behind the three leading values, so callers see bands only.
TEST(BufferRecord, ValueArraysCountBothGroupsFromTheFirstMainValue)
{
    auto orbit = make_buffer([] {
        DataCellTypeParam t = type_record(DT_ORBIT);
        t.params.orbit.samples = 8;
        return t;
    }());
    orbit->Allocate(8);
    auto& o = dynamic_cast<DataBufferOrbit&>(*orbit);
    EXPECT_EQ(orbit->GetValueArray(0), o.x.data());
    EXPECT_EQ(orbit->GetValueArray(1), o.y.data());
    EXPECT_EQ(orbit->GetValueArray(2), o.xDerived.data());
    EXPECT_EQ(orbit->GetValueArray(3), o.yDerived.data());
    EXPECT_EQ(orbit->GetValueArray(4), nullptr);
    EXPECT_EQ(orbit->GetFirstStatusArray(), o.statusBytes.data());

    DataCellTypeParam octaveType = type_record(DT_OCTAVE_SPECTRUM);
    auto octave = make_buffer(octaveType);
    octave->Allocate(octave->header.valueCount);
    auto& oc = dynamic_cast<DataBufferOctave&>(*octave);
    EXPECT_EQ(octave->GetValueArray(0), oc.block.data() + 3);
    EXPECT_EQ(octave->GetValueArray(1), nullptr);
}

TEST(BufferRecord, OrbitCoordinatesNeedTwoSetAngles)
{
    DataCellTypeParam type = type_record(DT_ORBIT);
    type.params.orbit.samples = 1;
    auto buffer = make_buffer(type);
    auto& o = dynamic_cast<DataBufferOrbit&>(*buffer);
    buffer->Allocate(1);
    o.x[0] = 3.0;
    o.y[0] = 4.0;
    // With no angles set the derived coordinates are undefined, and the two extra values fall back
    // to the raw readings 3 and 4.
    o.OnRecordLoaded(); // default sensors: no angle
    EXPECT_TRUE(is_undef(o.xDerived[0]));
    EXPECT_EQ(o.GetOrbitExtra2(), 3.0);
    EXPECT_EQ(o.GetOrbitExtra3(), 4.0);
    Sensor a = Sensor::Default();
    a.angle = 0.0f; // the probe's mounting angle
    Sensor b = a;
    b.angle = 90.0f;
    // Sensor 0 belongs to x and sensor 1 to y. Changing them does not recompute anything by
    // itself; the second OnRecordLoaded does.
    buffer->SetSensor(0, a);
    buffer->SetSensor(1, b);
    o.OnRecordLoaded();
    // d = sin(-90°) = -1: x = (cos 0 · 4 - cos 90 · 3) / -1, y = (sin 90 · 3 - sin 0 · 4) / -1.
    EXPECT_NEAR(o.xDerived[0], -4.0, 1e-12);
    EXPECT_NEAR(o.yDerived[0], -3.0, 1e-12);
    EXPECT_NEAR(o.GetOrbitExtra2(), -4.0, 1e-12);
}

// The scale is a divisor-like maximum that must not be undefined: without any usable value it is
// 1. Once the second extra is present it is taken instead of the amplitudes, so the result is 2
// although an amplitude of 6 is still there.
TEST(BufferRecord, OrderScalesFallBackToOne)
{
    auto orda = make_buffer(type_record(DT_ORDERS));
    auto& o = dynamic_cast<DataBufferOrda&>(*orda);
    o.OnRecordLoaded(); // all amplitudes no value
    EXPECT_EQ(o.scale, 1.0);
    o.amplitudes[4] = 6.0;
    o.OnRecordLoaded();
    EXPECT_EQ(o.scale, 6.0);
    o.extraB.assign(11, undef_value());
    o.extraB[2] = 2.0;
    o.OnRecordLoaded();
    EXPECT_EQ(o.scale, 2.0);
}

// For 2 at 90° Aps gives x = 2 · cos 90° = 0 and y = 2 · sin 90° = 2; Smax exchanges the two. The
// cast to DataBufferAps works for both, so the difference comes from an override. An undefined
// amplitude makes both coordinates undefined.
TEST(BufferRecord, ToCartesianSwapsForSmax)
{
    auto aps = make_buffer(type_record(DT_APS));
    auto smax = make_buffer(type_record(DT_COMPLEX_SMAX));
    double x, y;
    dynamic_cast<DataBufferAps&>(*aps).ToCartesian(2.0, 90.0, x, y);
    EXPECT_NEAR(x, 0.0, 1e-12);
    EXPECT_NEAR(y, 2.0, 1e-12);
    dynamic_cast<DataBufferAps&>(*smax).ToCartesian(2.0, 90.0, x, y);
    EXPECT_NEAR(x, 2.0, 1e-12);
    EXPECT_NEAR(y, 0.0, 1e-12);
    dynamic_cast<DataBufferAps&>(*aps).ToCartesian(undef_value(), 90.0, x, y);
    EXPECT_TRUE(is_undef(x) && is_undef(y));
}

TEST(BufferRecord, AnglePairNeedsDirectionsFarEnoughApart)
{
    AnglePair pair;
    EXPECT_TRUE(pair.Set(0.0f, 90.0f));
    // The divisor is the sine of the first angle minus the second: sin(0° - 90°) = -1.
    EXPECT_DOUBLE_EQ(pair.sinDiff, -1.0);
    EXPECT_FALSE(pair.Set(0.0f, 10.0f));
    // 400 is no valid angle, so the stored pair stays at 0 and 10 while the divisor reads 0. The
    // next call with 0 and 10 must not rely on the unchanged angles: it has to bring back
    // sin(-10°), about -0.174.
    EXPECT_FALSE(pair.Set(400.0f, 0.0f));
    EXPECT_EQ(pair.angleA, 0.0);
    EXPECT_EQ(pair.angleB, 10.0);
    EXPECT_EQ(pair.sinDiff, 0.0);
    // The stored angles again: still too close together.
    EXPECT_FALSE(pair.Set(0.0f, 10.0f));
    EXPECT_NEAR(pair.sinDiff, std::sin(-10.0 * 0.017453292519943295), 1e-12);
    // A usable pair survives an invalid one in between with its divisor.
    EXPECT_TRUE(pair.Set(0.0f, 90.0f));
    EXPECT_FALSE(pair.Set(0.0f, 400.0f));
    EXPECT_TRUE(pair.Set(0.0f, 90.0f));
    EXPECT_DOUBLE_EQ(pair.sinDiff, -1.0);
    EXPECT_DOUBLE_EQ(pair.cosB, std::cos(90.0 * 0.017453292519943295));
}

struct BandCase {
    const char* name;
    int32_t type;
    double speed;
    double step;
    int32_t band;
};

class BufferDefaultBand : public testing::TestWithParam<BandCase>
{
};

// A rotation is counted in steps of the axis. For the spectrum that is 25 / 0.5 = 50 lines, for
// the time signal one revolution of 1 / 25 s at 0.001 s per sample, 40 samples. Where speed or
// axis does not allow this, a twentieth of the view applies: 400 / 20 = 20.
TEST_P(BufferDefaultBand, OneRotationOrATwentiethOfTheView)
{
    const BandCase& c = GetParam();
    auto buffer = make_buffer(type_record(c.type));
    EXPECT_EQ(buffer->GetDefaultBand(), 0); // no record
    DataRecordHeader h = buffer->header;
    h.speed = c.speed;
    buffer->CommitRecord(h, false, false);
    // Set after the commit, directly in the view state, so the expected bands do not depend on
    // what the commit does with the view.
    buffer->viewState.step = c.step;
    buffer->viewState.lowest = 0;
    buffer->viewState.highest = 400;
    EXPECT_EQ(buffer->GetDefaultBand(), c.band);
}

INSTANTIATE_TEST_SUITE_P(Buffer, BufferDefaultBand,
                         testing::Values(BandCase{"spectrum_rotation", DT_SPEC, 25.0, 0.5, 50},
                                         BandCase{"time_revolution", DT_TIME, 25.0, 0.001, 40},
                                         BandCase{"no_speed", DT_SPEC, 0.0, 0.5, 20},
                                         BandCase{"undefined_speed", DT_SPEC, undef_value(), 0.5, 20},
                                         BandCase{"value_kind_has_no_axis", DT_WIDEBAND, 25.0, 0.5, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Indices of one data type mean nothing on the axis of another, so a time buffer ignores the
// settings of a spectrum. A null source is ignored as well.
TEST(BufferView, CopyViewSettingsOnlyBetweenBuffersOfOneDataType)
{
    auto a = make_buffer(spec_type());
    auto b = make_buffer(spec_type());
    auto c = make_buffer(time_type());
    a->viewState.first = 7;
    a->viewState.last = 9;
    b->CopyViewSettings(a.get());
    EXPECT_EQ(b->viewState, a->viewState);
    c->CopyViewSettings(a.get());
    EXPECT_EQ(c->viewState, ViewRange{});
    b->CopyViewSettings(nullptr);
    // The cursor lies outside the shown part 0 to 20 and is put in its middle, (0 + 20) / 2 = 10.
    b->viewState.cursor = 100;
    b->viewState.first = 0;
    b->viewState.last = 20;
    b->CentreCursor();
    EXPECT_EQ(b->viewState.cursor, 10);
}

// Classes with settings of their own copy them along with the common view range. The condition is
// the same data type, not the same class: the demodulated spectrum is also a DataBufferSpec and
// still takes nothing.
TEST(BufferView, SpectrumAndOctaveCopyTheirOwnViewSettingsToo)
{
    auto a = make_buffer(spec_type());
    auto b = make_buffer(spec_type());
    DataCellTypeParam demod = spec_type();
    demod.dataType = DT_DEMOD_SPEC;
    auto other = make_buffer(demod);
    auto& sa = dynamic_cast<DataBufferSpec&>(*a);
    sa.viewSettings[0] = 7;
    // Index 47 is the last of the 48 bytes, so together with index 0 it shows that the whole array
    // is copied.
    sa.viewSettings[47] = 9;
    sa.viewState.first = 3;
    b->CopyViewSettings(a.get());
    EXPECT_EQ(dynamic_cast<DataBufferSpec&>(*b).viewSettings, sa.viewSettings);
    EXPECT_EQ(b->viewState, sa.viewState);
    other->CopyViewSettings(a.get()); // another data type: nothing
    EXPECT_EQ(dynamic_cast<DataBufferSpec&>(*other).viewSettings, (std::array<uint8_t, 48>{}));

    auto o1 = make_buffer(type_record(DT_OCTAVE_SPECTRUM));
    auto o2 = make_buffer(type_record(DT_OCTAVE_SPECTRUM));
    auto& band = dynamic_cast<DataBufferOctave&>(*o1).displayBand;
    band.width = 2.5;
    band.index = 4;
    o2->CopyViewSettings(o1.get());
    EXPECT_EQ(dynamic_cast<DataBufferOctave&>(*o2).displayBand.width, 2.5);
    EXPECT_EQ(dynamic_cast<DataBufferOctave&>(*o2).displayBand.index, 4);
    a->CopyViewSettings(o1.get()); // another class: its view settings stay
    EXPECT_EQ(sa.viewSettings[0], 7);
}

// -------------------------------------------------------------- record hooks

struct CentreCase {
    const char* name;
    float a0, a1; // mounting angles; FLT_MAX: not set
    double g1, g2;
    // Undefined in x means that both coordinates are expected to be undefined.
    double x, y; // no value: undef
};

class BufferGapsCentre : public testing::TestWithParam<CentreCase>
{
};

// Loads twice into one buffer, first with a usable pair of angles and then with the case itself. A
// centre computed from the angles or gaps of the first pass would show up in the second.
TEST_P(BufferGapsCentre, FollowsTheAnglesOfTheCurrentSensorTypes)
{
    const CentreCase& c = GetParam();
    auto buffer = make_buffer(type_record(DT_CENTER_LINE));
    auto& gaps = dynamic_cast<DataBufferGaps&>(*buffer);
    // A usable pair first: a record with unusable angles must not keep it.
    SensorType s = SensorType::Default();
    s.angle = 0.0f;
    buffer->SetSensorType(0, s);
    s.angle = 90.0f;
    buffer->SetSensorType(1, s);
    gaps.gap1 = 1.0;
    gaps.gap2 = 1.0;
    gaps.OnRecordLoaded();
    // Makes sure there was a centre to lose; otherwise an undefined result afterwards would prove
    // nothing.
    ASSERT_TRUE(is_defined(gaps.centreX));

    s.angle = c.a0;
    buffer->SetSensorType(0, s);
    s.angle = c.a1;
    buffer->SetSensorType(1, s);
    gaps.gap1 = c.g1;
    gaps.gap2 = c.g2;
    gaps.OnRecordLoaded();
    if (is_defined(c.x)) {
        EXPECT_NEAR(gaps.centreX, c.x, 1e-12);
        EXPECT_NEAR(gaps.centreY, c.y, 1e-12);
    } else {
        EXPECT_FALSE(is_defined(gaps.centreX));
        EXPECT_FALSE(is_defined(gaps.centreY));
    }
}

// With angles a, b and gaps g1, g2: x = (cos a · g2 - cos b · g1) / sin(a - b) and y = (sin b · g1
// - sin a · g2) / sin(a - b). For 0°, 90°, 3 and 4 this is 4 / -1 = -4 and 3 / -1 = -3; with the
// probes swapped the divisor is 1 and the result -3 and -4. 45° apart is still accepted, 10° is
// not.
INSTANTIATE_TEST_SUITE_P(
    BufferRecord, BufferGapsCentre,
    testing::Values(CentreCase{"right_angle", 0.0f, 90.0f, 3.0, 4.0, -4.0, -3.0},
                    CentreCase{"swapped_probes", 90.0f, 0.0f, 3.0, 4.0, -3.0, -4.0},
                    CentreCase{"forty_five_degrees_apart", 0.0f, 45.0f, 1.0, 1.0, 1.0 - std::sqrt(2.0), -1.0},
                    CentreCase{"too_close", 0.0f, 10.0f, 3.0, 4.0, undef_value(), undef_value()},
                    CentreCase{"angle_not_set", FLT_MAX, 90.0f, 3.0, 4.0, undef_value(), undef_value()},
                    CentreCase{"invalid_angle", 0.0f, 400.0f, 3.0, 4.0, undef_value(), undef_value()},
                    CentreCase{"gap_without_value", 0.0f, 90.0f, undef_value(), 4.0, undef_value(),
                               undef_value()}),
    [](const auto& info) { return std::string(info.param.name); });

struct MotorCase {
    const char* name;
    double supply, speed;
    bool invalid, noSpeed, noSlip;
    double polePass, resolution, rotorBarPass;
};

class BufferMotorPlan : public testing::TestWithParam<MotorCase>
{
};

// The pole-pass frequency is twice the supply minus pole pairs times speed: 2 · (50 - 2 · 24.5) =
// 2. The rotor-bar frequency is bars times speed: 28 · 24.5 = 686. Both are filled in even when a
// flag says that the plan cannot be used; the resolution is then 1.
TEST_P(BufferMotorPlan, StoredRecordsPlanFromTheirSupplyAndSpeed)
{
    // Two pole pairs and 28 rotor bars; the plan comes from the stored
    // record's header when it is loaded.
    const MotorCase& c = GetParam();
    DataCellTypeParam mcsa = type_record(DT_MCSA);
    mcsa.params.mcsa.mcsaCount1 = 2;
    mcsa.params.mcsa.mcsaCount2 = 28;
    kr7test::TempDir dir;
    auto writer = make_buffer(mcsa);
    ASSERT_TRUE(writer->OpenDataFileAppend(dir.path().wstring()));
    DataRecordHeader h = writer->header;
    h.time = at(1);
    h.readingsDone = 1;
    h.speed = c.speed;
    // The supply is stored as a 4-byte float in the header. 50 and 0.5 are exact in that form, so
    // the loaded value can be compared for equality with the double.
    const float supply = static_cast<float>(c.supply);
    std::memcpy(h.proc91, &supply, 4);
    dynamic_cast<DataBufferMca&>(*writer).result[0] = 0x5A;
    ASSERT_TRUE(writer->CommitRecord(h, true, false));
    // Closed before the second buffer opens the same file.
    writer->CloseDataFile();

    auto reader = make_buffer(mcsa);
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    ASSERT_TRUE(reader->LoadRecord(0));
    const auto& mca = dynamic_cast<DataBufferMca&>(*reader);
    EXPECT_EQ(mca.result[0], 0x5A);
    const DataBufferMca::MotorPlan& p = mca.plan;
    EXPECT_EQ(p.supply, c.supply);
    EXPECT_EQ(p.speed, c.speed);
    EXPECT_EQ(p.supplyInvalid, c.invalid);
    EXPECT_EQ(p.noSpeed, c.noSpeed);
    EXPECT_EQ(p.noSlip, c.noSlip);
    EXPECT_NEAR(p.polePass, c.polePass, 1e-9);
    EXPECT_NEAR(p.resolution, c.resolution, 1e-12);
    EXPECT_NEAR(p.rotorBarPass, c.rotorBarPass, 1e-9);
    // The sidebands lie one pole-pass frequency to either side of the supply, 48 and 52 in the
    // slipping case. They are checked only when no flag is set.
    if (!c.invalid && !c.noSpeed && !c.noSlip) {
        EXPECT_NEAR(p.lowerSideband, c.supply - c.polePass, 1e-9);
        EXPECT_NEAR(p.upperSideband, c.supply + c.polePass, 1e-9);
    }
}

// Too little slip counts as none: at 24.999 the pole-pass frequency is 0.004 and noSlip is set, as
// it is at exact synchronous speed.
INSTANTIATE_TEST_SUITE_P(
    BufferRecord, BufferMotorPlan,
    testing::Values(MotorCase{"slipping", 50.0, 24.5, false, false, false, 2.0, 0.125, 686.0},
                    MotorCase{"synchronous", 50.0, 25.0, false, false, true, 0.0, 1.0, 700.0},
                    MotorCase{"slip_too_small", 50.0, 24.999, false, false, true, 0.004, 1.0, 28 * 24.999},
                    MotorCase{"no_speed", 50.0, 0.0, false, true, false, 100.0, 1.0, 0.0},
                    MotorCase{"supply_too_low", 0.5, 24.5, true, false, false, -97.0, 1.0, 686.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The sidebands lie at one and three times the supply around the rotor-bar frequency of 686, lower
// ones first: 686 - 50 = 636, 686 - 150 = 536, 686 + 50 = 736, 686 + 150 = 836.
TEST(BufferRecord, MotorPlanPlacesTheRotorBarSidebands)
{
    DataCellTypeParam mcsa = type_record(DT_MCSA);
    mcsa.params.mcsa.mcsaCount1 = 2;
    mcsa.params.mcsa.mcsaCount2 = 28;
    auto buffer = make_buffer(mcsa);
    auto& mca = dynamic_cast<DataBufferMca&>(*buffer);
    mca.SetMotorFrequencies(50.0, 24.5);
    const double* sb = mca.plan.rotorBarSidebands;
    EXPECT_EQ((std::vector<double>(sb, sb + 4)), (std::vector<double>{636.0, 536.0, 736.0, 836.0}));
    mcsa.params.mcsa.mcsaCount2 = 0; // no rotor bars: no rotor-bar frequencies
    buffer->SetTypeParam(mcsa, true);
    // The new bar count takes effect only when the plan is computed again. sb points into the plan
    // of the buffer, so it shows the new values without being fetched anew.
    mca.SetMotorFrequencies(50.0, 24.5);
    EXPECT_EQ(mca.plan.rotorBarPass, 0.0);
    EXPECT_EQ((std::vector<double>(sb, sb + 4)), (std::vector<double>(4, 0.0)));
}

// Each band is printed as index, lower edge, upper edge and count, with negative bands first, then
// the zero line, then the positive ones. Band b reaches from 10^b to 10^(b + 1); on the negative
// side the edges are mirrored, so band 0 runs from -10 to -1. The total includes the zeros: 2 + 5
// + 1 + 3 = 11.
TEST(BufferRecord, DensityDescribesItsHistogram)
{
    DataCellTypeParam density = type_record(DT_DENSITY, DT_WIDEBAND);
    density.extension.density.bandsPerInterval = 5;
    auto buffer = make_buffer(density);
    auto& d = dynamic_cast<DataBufferDensity&>(*buffer);
    d.histogram.interval = 10;
    // Differs from the 5 of the cell type on purpose: the description must follow the histogram,
    // while the size query below goes by the cell.
    d.histogram.bandsPerInterval = 1; // bands of one decade: edges 10^b
    d.histogram.negative = {{-1, 2}, {0, 5}};
    d.histogram.zeroCount = 1;
    d.histogram.positive = {{1, 3}};
    d.header.secondsDone = 60;
    std::ostringstream text;
    buffer->Describe(text);
    EXPECT_EQ(text.str(), "interval: 10;\n"
                          "bands per interval: 1;\n"
                          "done [seconds]: 60;\n"
                          "total: 11;\n"
                          "-1;-1;-0.1;2;\n"
                          "0;-10;-1;5;\n"
                          "0;0;1;\n"
                          "1;10;100;3;\n");
    EXPECT_TRUE(buffer->DescribeHeader());

    // Its interval record, and the room a histogram of the cell's bands takes.
    EXPECT_EQ(buffer->GetDensityInfo(), static_cast<int32_t>(d.histogram.StoredSize()));
    std::vector<uint8_t> stored;
    stored.reserve(256);
    StreamMem stream;
    stream.AttachVector(&stored);
    // In spite of its name this writes the histogram into the stream; the length must be the one
    // GetDensityInfo announced.
    buffer->SetDensityInfo(stream);
    EXPECT_EQ(stored.size(), d.histogram.StoredSize());
    struct Fixed : SizeQuery {
        int32_t QuerySize() const override { return 17; }
    } fixed;
    // The density buffer does not use the 17 of the object but answers with the room for its own
    // bands: 800 · 5 + 24 = 4024 bytes.
    EXPECT_EQ(buffer->ForwardQuery(fixed), 800 * 5 + 24);

    // Other classes describe nothing and pass the object's own answer on.
    auto time = make_buffer(time_type());
    std::ostringstream none;
    time->Describe(none);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(time->ForwardQuery(fixed), 17);
    EXPECT_EQ(time->GetDensityInfo(), 0);
}

// Without a trend store the count is 0 and there are no times, so callers have to test the pointer
// before they index it.
TEST(BufferRecord, TrendCountAndTimesComeFromTheRecordTrend)
{
    auto buffer = make_buffer(type_record(DT_WIDEBAND));
    EXPECT_EQ(buffer->GetTrendCount(), 0);
    EXPECT_EQ(buffer->GetTrendTimes(), nullptr);
    buffer->trendStore2 = std::make_unique<TrendStore>();
    buffer->trendStore2->Init(0, 8, 1, at(0));
    DataRecordHeader h;
    for (const int64_t seconds : {10, 20}) {
        h.time = at(seconds);
        buffer->trendStore2->Append(h);
    }
    EXPECT_EQ(buffer->GetTrendCount(), 2);
    ASSERT_NE(buffer->GetTrendTimes(), nullptr);
    // The differences to the zero time are plain numbers, which the macro can compare and print.
    EXPECT_EQ(buffer->GetTrendTimes()[1] - sys::FILETIME{}, at(20) - sys::FILETIME{});
}

TEST(BufferRecord, OnlyClassesWithAValueTakeAConditionAndThePlainTestPasses)
{
    // The base classes keep no condition; with nothing to test, a reading
    // is never blocked and the flags stay as they were.
    auto buffer = make_buffer(time_type());
    EXPECT_FALSE(buffer->SetCondition(nullptr));
    EXPECT_EQ(buffer->condition, nullptr);
    // Starts with a bit set, so the checks can tell an untouched value from one that was
    // overwritten with zero.
    uint32_t flags = 0x1;
    EXPECT_TRUE(buffer->TestCondition(false, false, flags));
    EXPECT_EQ(flags, 0x1u);
}

struct StatusSourceCase {
    const char* name;
    uint32_t status; // of the status source's record
    bool blocked;
    uint32_t added; // to the caller's flags
};

// A status source acts through the status bits of its record. Here true means blocked, the
// opposite sense of TestCondition, where true means that the reading may go on.
class BufferStatusSource : public testing::TestWithParam<StatusSourceCase>
{
};

TEST_P(BufferStatusSource, ConditionBitsBlockAndFaultsMarkTheControlCell)
{
    const StatusSourceCase& c = GetParam();
    auto threshold = make_buffer(type_record(DT_WIDEBAND));
    auto buffer = make_buffer(time_type());
    uint32_t flags = 0x1;
    // Without a source nothing blocks, and the flags are not touched.
    EXPECT_FALSE(buffer->TestStatusSource(false, false, flags)); // none linked
    EXPECT_TRUE(buffer->SetStatusSource(threshold.get()));
    threshold->header.status = c.status;
    EXPECT_EQ(buffer->TestStatusSource(false, false, flags), c.blocked);
    EXPECT_EQ(flags, 0x1u | c.added);
    // Passing null removes the link, and the same status no longer has an effect.
    buffer->SetStatusSource(nullptr);
    EXPECT_FALSE(buffer->TestStatusSource(false, false, flags));
}

// Condition bits block and are handed on unchanged. A fault such as an overload does not block but
// adds the control-cell error. Faults win over conditions: with end-of-record and no-trigger
// together, the no-trigger bit is neither passed on nor does it block.
INSTANTIATE_TEST_SUITE_P(
    BufferRecord, BufferStatusSource,
    testing::Values(StatusSourceCase{"no_trigger", kStatusNoTrigger, true, kStatusNoTrigger},
                    StatusSourceCase{"clean", 0, false, 0},
                    StatusSourceCase{"two_condition_bits", kStatusConditionNotMet | kStatusMachineNotRunning,
                                     true, kStatusConditionNotMet | kStatusMachineNotRunning},
                    StatusSourceCase{"overload", kStatusSlotOverload[0], false, kStatusControlCellError},
                    StatusSourceCase{"end_of_record", kStatusEndOfRecord | kStatusNoTrigger, false,
                                     kStatusControlCellError}),
    [](const auto& info) { return std::string(info.param.name); });

// Linking asks the source for its condition. Without one the call returns false and leaves no link
// behind, not even the one set by hand before.
TEST(BufferRecord, AnAlarmSourceNeedsAValueCondition)
{
    auto source = make_buffer(type_record(DT_WIDEBAND));
    auto buffer = make_buffer(time_type());
    buffer->alarmSource = source.get(); // a stale link goes too
    EXPECT_FALSE(buffer->SetAlarmSource(source.get()));
    EXPECT_EQ(buffer->alarmSource, nullptr);
    uint32_t flags = 0;
    EXPECT_FALSE(buffer->TestAlarm(false, false, flags));
    EXPECT_FALSE(buffer->SetAlarmSource(nullptr));
}

TEST(BufferRecord, ValueClassesTestTheirValueAgainstTheCondition)
{
    // Static tests its value, Aps and Smax the amplitude, Binary its state.
    struct Case {
        int32_t type;
        double value;
        uint32_t conditionType;
        bool met;
    };
    // The limit is 5.0 throughout. Condition type 3 is neither at-most nor at-least and is never
    // met. The binary rows show that the state is not measured against the limit: 1 meets the
    // condition although it is below 5.
    const Case cases[] = {
        {DT_WIDEBAND, 4.9, VALUE_CONDITION_AT_MOST, true},
        {DT_WIDEBAND, 5.1, VALUE_CONDITION_AT_MOST, false},
        {DT_WIDEBAND, DBL_MAX, VALUE_CONDITION_AT_MOST, false},
        {DT_WIDEBAND, 5.1, 3, false},
        {DT_APS, 5.1, VALUE_CONDITION_AT_LEAST, true},
        {DT_COMPLEX_SMAX, 4.9, VALUE_CONDITION_AT_LEAST, false},
        {DT_BINARY_INPUT, 1, VALUE_CONDITION_AT_LEAST, true},
        {DT_BINARY_INPUT, 0, VALUE_CONDITION_AT_LEAST, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
        auto buffer = make_buffer(type_record(c.type));
        const ValueCondition condition{5.0, c.conditionType, 0.0};
        ASSERT_TRUE(buffer->SetCondition(&condition));
        // The order of the casts matters little, but Smax needs no branch of its own: it is a
        // DataBufferAps too, so the second cast catches it.
        if (auto* s = dynamic_cast<DataBufferStatic*>(buffer.get()))
            s->value = c.value;
        else if (auto* a = dynamic_cast<DataBufferAps*>(buffer.get()))
            a->amplitude = c.value;
        else
            dynamic_cast<DataBufferBinary&>(*buffer).state = static_cast<uint8_t>(c.value);
        uint32_t flags = 0x1;
        // Without a record there is nothing to test: not available.
        EXPECT_FALSE(buffer->TestCondition(false, false, flags));
        EXPECT_EQ(flags, 0x1u | kStatusNotAvailable);
        // Set by hand, which is enough for the test; a commit would also bring in a header and
        // call listeners.
        buffer->hasRecord = 1;
        flags = 0x1;
        EXPECT_EQ(buffer->TestCondition(false, false, flags), c.met);
        // A failed condition adds its bit to the caller's flags and leaves the bits already there.
        EXPECT_EQ(flags, c.met ? 0x1u : 0x1u | kStatusConditionNotMet);
    }
}

// The value of 1 meets the condition, so only the overload can make the test fail. The failure is
// reported as a control-cell error and not as an unmet condition.
TEST(BufferRecord, AFaultyRecordFailsTheConditionAsAControlCellError)
{
    auto source = make_buffer(type_record(DT_WIDEBAND));
    const ValueCondition condition{5.0, VALUE_CONDITION_AT_MOST, 0.0};
    ASSERT_TRUE(source->SetCondition(&condition));
    dynamic_cast<DataBufferStatic&>(*source).value = 1.0;
    source->hasRecord = 1;
    source->header.status = kStatusSlotOverload[0];
    uint32_t flags = 0;
    EXPECT_FALSE(source->TestCondition(true, false, flags)); // overloads count
    EXPECT_EQ(flags, kStatusControlCellError);
    flags = 0;
    EXPECT_TRUE(source->TestCondition(false, true, flags)); // overloads ignored
    EXPECT_EQ(flags, 0u);

    // Linked as an alarm source, the failed test blocks the other buffer.
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->SetAlarmSource(source.get()));
    flags = 0;
    // TestAlarm turns the result round: it returns true when the source's condition fails. With
    // both switches off the overload still counts, so it is the second switch that lets it pass.
    EXPECT_TRUE(buffer->TestAlarm(false, false, flags));
    EXPECT_EQ(flags, kStatusControlCellError);
    flags = 0;
    EXPECT_FALSE(buffer->TestAlarm(false, true, flags));
    EXPECT_EQ(flags, 0u);
}

// Follows the order of the sources: the project's stream first, then the file of the item in the
// folder. Each failed load must leave the buffer without a reference, so an old one is never taken
// for the current one.
TEST(BufferRecord, LoadReferenceTellsWhetherAReferenceWasLoaded)
{
    kr7test::TempDir dir;
    // A record of header and one double, without type and sensor blocks. Its payloadSize stays at
    // the default 36 and the load succeeds nevertheless.
    const auto valueRecord = [](double v) {
        HeaderFields f;
        f.cellId = 12;
        f.valueCount = 1;
        Bytes b = header_bytes(f);
        Bytes value(8);
        std::memcpy(value.data(), &v, 8);
        return join({b, value});
    };
    const std::wstring folder = dir.path().wstring();

    // Nothing to load: no project, no "Ref_00012.bin".
    auto buffer = make_buffer(type_record(DT_WIDEBAND), nullptr, 12);
    EXPECT_FALSE(buffer->LoadReference(folder));
    EXPECT_EQ(buffer->reference, nullptr);

    // The item's file.
    write_file(dir / "Ref_00012.bin", valueRecord(4.25));
    EXPECT_TRUE(buffer->LoadReference(folder));
    auto* value = dynamic_cast<ReferenceValue*>(buffer->reference.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value, 4.25);

    // A damaged file drops the reference loaded before.
    Bytes damaged = valueRecord(4.25);
    // Three bytes short, so the header is whole but the value is not.
    damaged.resize(damaged.size() - 3);
    write_file(dir / "Ref_00012.bin", damaged);
    EXPECT_FALSE(buffer->LoadReference(folder));
    EXPECT_EQ(buffer->reference, nullptr);

    // The project's stored reference comes first.
    write_file(dir / "Ref_00012.bin", valueRecord(4.25));
    FakeProject project;
    // 1.5 against the 4.25 in the file shows which of the two sources was used. The bytes and the
    // stream must live as long as the project points at them.
    Bytes stored = valueRecord(1.5);
    StreamMem storedStream;
    storedStream.AttachVector(&stored);
    project.referenceId = 12;
    project.referenceStream = &storedStream;
    auto withProject = make_buffer(type_record(DT_WIDEBAND), &project, 12);
    EXPECT_TRUE(withProject->LoadReference(folder));
    value = dynamic_cast<ReferenceValue*>(withProject->reference.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value, 1.5);

    // A class that keeps no reference loads none, even with a file there.
    auto time = make_buffer(time_type(), nullptr, 12);
    EXPECT_FALSE(time->LoadReference(folder));
    EXPECT_EQ(time->reference, nullptr);
}

// The flag tells how the values are stored. Two floats fill the 8 bytes and arrive as doubles;
// read as doubles, the same record would need 16.
TEST(BufferRecord, SpectraKeepASpectrumReference)
{
    const DataCellTypeParam spec = type_record(DT_SPEC);
    auto buffer = make_buffer(spec);
    HeaderFields f;
    f.valueCount = 2;
    Bytes floats(8);
    const float values[2] = {1.0f, 2.0f};
    std::memcpy(floats.data(), values, 8);
    Bytes record = join({header_bytes(f), floats});
    StreamMem stream;
    stream.AttachVector(&record);
    ASSERT_TRUE(buffer->CreateReference(stream, true));
    auto* ref = dynamic_cast<ReferenceSpectrum*>(buffer->reference.get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->values, (std::vector<double>{1.0, 2.0}));
    // The first call has read to the end, so the stream goes back to the start; otherwise the
    // second failure would only show an exhausted stream.
    stream.SeekBegin(0);
    EXPECT_FALSE(buffer->CreateReference(stream, false)); // as doubles it is cut short
    EXPECT_EQ(buffer->reference, nullptr);
}

// The answers come from the project under the item's id, 9 here. A buffer without a project has
// none: its limits are null and no speed is outside.
TEST(BufferRecord, BordersLimitsAndSpeedRangeComeFromTheProject)
{
    FakeProject project;
    DataCellTypeParam fresp = type_record(DT_FRESP);
    fresp.params.fresp.lines = 400;
    fresp.params.fresp.fmax = 1000.0f;
    auto buffer = make_buffer(fresp, &project, 9);
    ASSERT_NE(buffer->GetBorderSignal(), nullptr);

    buffer->LoadBorders(); // none listed: no set
    EXPECT_EQ(buffer->borderSet, nullptr);
    // The set takes over the paths as listed, together with the axis step and the value count of
    // the cell, which tie the borders to its axis.
    project.borders[9] = {L"/p/borders/a.brd", L"/p/borders/b.brd"};
    buffer->LoadBorders();
    ASSERT_NE(buffer->borderSet, nullptr);
    EXPECT_EQ(buffer->borderSet->paths, project.borders[9]);
    EXPECT_EQ(buffer->borderSet->signal, buffer->GetBorderSignal());
    EXPECT_EQ(buffer->borderSet->step, fresp.GetDeltaX());
    EXPECT_EQ(buffer->borderSet->valueCount, static_cast<int32_t>(fresp.GetValueCount()));
    project.borders[9].clear(); // an empty list keeps the set
    buffer->LoadBorders();
    EXPECT_NE(buffer->borderSet, nullptr);

    // A class without a border signal takes none.
    project.borders[7] = {L"/p/borders/a.brd"};
    // The id 7 does have a border file listed, so the missing set is due to the class and not to
    // an empty list.
    auto spectrum = make_buffer(type_record(DT_SPEC), &project, 7);
    spectrum->LoadBorders();
    EXPECT_EQ(spectrum->borderSet, nullptr);

    EXPECT_TRUE(buffer->GetLimitsDefinition().isNull());
    project.limits[9]["alarm_ids"].append(3);
    EXPECT_EQ(buffer->GetLimitsDefinition()["alarm_ids"][0].asInt(), 3);
    EXPECT_TRUE(make_buffer(fresp, nullptr, 9)->GetLimitsDefinition().isNull());

    project.speedRangeId = 9;
    project.minimumSpeed = 10.0;
    project.maximumSpeed = 20.0;
    EXPECT_TRUE(buffer->IsOutsideDefinitionRange(9.5));
    EXPECT_FALSE(buffer->IsOutsideDefinitionRange(15.0));
    EXPECT_TRUE(buffer->IsOutsideDefinitionRange(20.5));
    EXPECT_FALSE(make_buffer(fresp, nullptr, 9)->IsOutsideDefinitionRange(9.5));
}

// Codes outside the known ones, above as well as below zero, end in the same text as the explicit
// unknown code, so the lookup must not index a table with them unchecked.
TEST(BufferError, CodesNameTheirLanguageTexts)
{
    EXPECT_EQ(buffer_error_text(BUFFER_ERROR_OK), L"No Error");
    EXPECT_EQ(buffer_error_text(BUFFER_ERROR_SENSOR_TYPE), L"Unsupported sensor type");
    EXPECT_EQ(buffer_error_text(BUFFER_ERROR_UNKNOWN), L"Unknown Error");
    EXPECT_EQ(buffer_error_text(12), L"Unknown Error");
    EXPECT_EQ(buffer_error_text(-3), L"Unknown Error");
}

TEST(BufferItem, ProjectNotificationsCarryTheItem)
{
    FakeProject project;
    auto buffer = make_buffer(time_type(), &project);
    buffer->SetItemName(L"Pump DE");
    // An assertion and not an expectation, because the next lines index the list.
    ASSERT_EQ(project.updates.size(), 1u);
    EXPECT_EQ(project.updates[0].item.name, L"Pump DE");
    EXPECT_TRUE(project.updates[0].changed);
    // Here the project is told with changed = false, in contrast to the new name before.
    buffer->MarkItemHasData();
    EXPECT_EQ(project.updates[1].item.dataState, kDataStateHasData);
    EXPECT_FALSE(project.updates[1].changed);

    // The project's copy gets another name under the same id and data type, which the buffer takes
    // over.
    MeasItem fresh = buffer->item;
    fresh.name = L"renamed";
    project.items[7] = fresh;
    buffer->RefreshItemFromProject();
    EXPECT_EQ(buffer->item.name, L"renamed");
    // With another data type nothing of the item is taken, not even the name: the buffer's class
    // and arrays belong to the type it was made for.
    fresh.typeParam = spec_type(); // another data type: not taken
    fresh.name = L"other";
    project.items[7] = fresh;
    buffer->RefreshItemFromProject();
    EXPECT_EQ(buffer->item.name, L"renamed");
}

} // namespace
