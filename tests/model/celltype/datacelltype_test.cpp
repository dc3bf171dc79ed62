// The data-cell type record in memory: its 408-byte layout (the offsets are
// checked where the structures are declared), the default record, the
// default parameter record of every type as other parts read it at fixed
// offsets, the effective type and the manual-entry rule.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/celltype/datacelltype.h"

using namespace k7700;

namespace
{

// Reads a value at a byte offset. Copying the bytes avoids reading through a pointer of the wrong
// type or alignment. The offset is not checked, so offset plus sizeof(T) has to stay within the
// record.
template <typename T> T at(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(T));
    return value;
}

// The bytes of a record made of the type's default parameters.
DataCellTypeParam record_of(int32_t type)
{
    // The type and its parameters are assigned directly, without SetType, so the remaining fields
    // keep the values of a default record. Taking a plain integer also allows type numbers that
    // the tables give without a name.
    DataCellTypeParam record;
    record.dataType = static_cast<DataType>(type);
    record.params = default_params(type);
    return record;
}

} // namespace

TEST(DataCellLayout, DefaultRecordIsAnOverallValue)
{
    const DataCellTypeParam record;
    // The first word of the record holds its own size. The parameter block that starts at offset
    // 16 does the same: its first word is 88, which is where the zero check below takes its start,
    // 16 + 88 = 104.
    EXPECT_EQ(at<uint32_t>(&record, 0), 408u);
    EXPECT_EQ(at<int32_t>(&record, 4), 1);
    EXPECT_EQ(at<int32_t>(&record, 8), 0);
    EXPECT_EQ(at<uint32_t>(&record, 12), 0u);
    EXPECT_EQ(at<int32_t>(&record, 384), 1);
    EXPECT_EQ(record.GetEffectiveType(), DT_WIDEBAND);
    // The overall parameters at the places the other parts read them.
    EXPECT_EQ(at<uint32_t>(&record, 16), 88u);
    EXPECT_EQ(at<float>(&record, 24), 10.0f);
    EXPECT_EQ(at<uint32_t>(&record, 36), 4096u);
    EXPECT_EQ(at<uint8_t>(&record, 40), 1);
    EXPECT_EQ(at<uint32_t>(&record, 44), 36u);
    EXPECT_EQ(at<int32_t>(&record, 48), UNIT_M_S);
    EXPECT_EQ(at<int32_t>(&record, 52), 5);
    EXPECT_EQ(at<uint32_t>(&record, 92), 1u);
    EXPECT_EQ(at<float>(&record, 100), 1000.0f);
    // Past the overall record, the extension and the alignment: all zero.
    for (size_t i = 16 + 88; i < 384; ++i)
        ASSERT_EQ(at<uint8_t>(&record, i), 0) << i;
    // Starts at 388 because the four bytes at 384 hold the 1 checked above.
    for (size_t i = 388; i < 408; ++i)
        ASSERT_EQ(at<uint8_t>(&record, i), 0) << i;
}

TEST(DataCellLayout, CopiesAreWholeRecords)
{
    DataCellTypeParam a = record_of(DT_SORVU_POINT);
    // acc_th sits at offset 380 and so fills the last four bytes of the parameter area, which ends
    // at 384. A copy that stopped short of the area's end would lose it.
    a.params.sorvuPoint.acc_th = 7.5f;
    const DataCellTypeParam b = a;
    // Compares raw bytes, so padding between fields has to be copied as well, not just the named
    // members.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_EQ(at<float>(&b, 380), 7.5f);
}

// Defaults of every parameter record, read at their record offsets.
TEST(DataCellLayout, TypeDefaultsAtTheirOffsets)
{
    // One default value at one offset from the start of the record, not of the parameter block.
    // The expected value is a double because that holds each float, 32-bit integer and byte
    // exactly, so a single column serves all kinds.
    struct Row {
        int32_t type;
        size_t offset;
        char kind; // f float, u u32, b byte, d double
        double value;
    };
    // clang-format off
    const Row rows[] = {
        {DT_TIME, 20, 'f', 10.0},
        {DT_TIME, 88, 'f', 1000.0},
        {DT_ORBIT, 25, 'b', 1},
        {DT_ORBIT, 40, 'u', UNIT_M},
        {DT_ORBIT, 44, 'u', 6},
        {DT_SPEC, 24, 'f', 1600.0},
        {DT_SPEC, 32, 'u', 1600},
        {DT_SPEC, 40, 'u', 20},
        {DT_SPEC, 56, 'f', 100.0},
        {DT_SPEC, 104, 'f', 6400.0},
        {DT_SPEC, 109, 'b', 1},
        {DT_SPEC, 112, 'u', 20},
        {DT_VFD_BEARING_SPEC, 24, 'f', 1600.0},
        {5, 24, 'f', 6400.0},
        {5, 64, 'u', UNIT_G},
        {DT_ZOKT_TIME, 20, 'f', 500.0},
        {DT_ZOKT_TIME, 24, 'f', 1024.0},
        {8, 29, 'b', 1},
        {DT_FRESP, 24, 'f', 800.0},
        {DT_FRESP, 28, 'u', 800},
        {DT_FRESP, 32, 'b', 4},
        {DT_DEMOD_WIDEBAND, 28, 'f', 25600.0},
        {DT_DEMOD_SPEC, 32, 'f', 1600.0},
        {DT_DEMOD_SPEC, 40, 'u', 1600},
        {DT_DEMOD_TIME, 24, 'f', 25600.0},
        {DT_ZOKT_DEMOD_TIME, 24, 'f', 1024.0},
        {DT_SMAX, 40, 'u', UNIT_M},
        {DT_SMAX, 96, 'f', 1000.0},
        {DT_CEPSTRUM, 24, 'f', 1600.0},
        {DT_ZOKT_SPEC, 68, 'u', 1600},
        {DT_ZOKT_WIDEBAND, 80, 'u', 1},
        {DT_VFD_BEARING, 24, 'f', 25600.0},
        {DT_SPEED, 28, 'u', UNIT_RPM},
        {DT_SPEED, 32, 'u', 4},
        {DT_DC, 28, 'u', UNIT_VOLT},
        {DT_DC, 32, 'u', 5},
        {DT_CENTER_LINE, 21, 'b', 1},
        {DT_CENTER_LINE, 28, 'u', UNIT_M},
        {DT_BINARY_INPUT, 16, 'u', 8},
        {DT_ORDERS, 20, 'u', 3},
        {DT_ORDERS, 28, 'u', 8},
        {DT_ORDERS, 33, 'b', 10},
        {DT_ORDERS, 80, 'u', 4},
        {DT_ORDERS, 84, 'f', 3200.0},
        {DT_APS, 64, 'b', 255},
        {DT_APS, 76, 'f', 1.0},
        {DT_APS, 80, 'u', 4},
        {DT_APS, 88, 'd', 0.0},
        {DT_APS, 104, 'f', 3200.0},
        {DT_PHASE_SHIFT, 22, 'b', 0},
        {DT_PHASE_SHIFT, 40, 'u', 4},
        {DT_FILTERED_ORBIT, 21, 'b', 1},
        {DT_ORDER_SPECTRUM, 64, 'u', 400},
        {DT_ORDER_SPECTRUM, 68, 'f', 25.0},
        {DT_ORDER_SPECTRUM, 77, 'b', 1},
        {DT_ORDER_SPECTRUM, 104, 'f', 0.0},
        {DT_ORDER_TIME, 60, 'f', 3200.0},
        {DT_ORDER_TIME, 64, 'u', 0},
        {DT_ORDER_ANALYZER, 24, 'd', 1.0},
        {DT_ORDER_ANALYZER, 36, 'f', 3200.0},
        {DT_OCTAVE_SPECTRUM, 48, 'u', UNIT_PASCAL},
        {DT_EQ_SOUND_LEVEL, 40, 'u', 1},
        {DT_MEROL, 24, 'u', 5},
        {DT_MEROL, 36, 'f', 500.0},
        {DT_MCSA, 16, 'u', 20},
        {DT_MCSA, 20, 'b', 1},
        {DT_MCSA, 23, 'b', 2},
        {DT_MCSA, 28, 'f', -1.0},
        {DT_IR_CAMERA, 16, 'u', 0},
        {DT_IMAGE, 16, 'u', 0},
        {DT_RECORD, 16, 'u', 0},
        {DT_SORVU_POINT, 16, 'u', 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        const DataCellTypeParam record = record_of(row.type);
        double value = 0.0;
        // The kind picks the width and type of the read. Reading a float such as 10.0 as an
        // integer would give its bit pattern instead of 10.
        switch (row.kind) {
        case 'f':
            value = at<float>(&record, row.offset);
            break;
        case 'u':
            value = at<uint32_t>(&record, row.offset);
            break;
        case 'b':
            value = at<uint8_t>(&record, row.offset);
            break;
        // Kind d is the one left over here; an unlisted letter would also be read as eight bytes.
        default:
            value = at<double>(&record, row.offset);
            break;
        }
        // Exact comparison is right, because widening to double loses nothing.
        EXPECT_EQ(value, row.value) << "type " << row.type << " offset " << row.offset;
    }
}

TEST(DataCellLayout, RecorderDefaults)
{
    // The parameter records of the different types lie over the same bytes, so the recorder member
    // is meaningful here because the block was asked for with DT_RECORD.
    const RecorderParams& recorder = default_params(DT_RECORD).recorder;
    EXPECT_EQ(recorder.signalSource.sampleRate, 65536);
    EXPECT_TRUE(recorder.signalSource.flag);
    EXPECT_EQ(recorder.signalSource.acCount, 4u);
    EXPECT_EQ(recorder.signalSource.tachoCount, 1u);
    // Of the four AC channels just the first is switched on by default; the check of the second
    // guards against a default that turns on the whole array.
    EXPECT_TRUE(recorder.signalSource.acOn[0]);
    EXPECT_FALSE(recorder.signalSource.acOn[1]);
    EXPECT_FALSE(recorder.signalSource.dcOn[0]);
    EXPECT_FALSE(recorder.signalSource.tachoOn);
    EXPECT_EQ(recorder.recordSettings.startOfRecording, KR7_REC_TRIGGER_FREERUN);
    EXPECT_EQ(recorder.recordSettings.triggerLevel, 1.0f);
    EXPECT_EQ(recorder.recordSettings.length, 0.0f);
    EXPECT_EQ(recorder.recordSettings.lengthTimeUnit, 0u);
}

TEST(DataCellLayout, SorvuPointDefaultsHoldTwoSpectra)
{
    // The velocity spectrum below is compared byte by byte, which also covers the size words and
    // padding that a comparison of fields would pass over.
    const SorvuPointParams& point = SorvuPointParams::Default();
    EXPECT_EQ(point.machine_severity, SorvuSeverity());
    EXPECT_EQ(double(point.bearing_severity.ref100), 3.0);
    // The velocity spectrum is the type-4 default.
    EXPECT_EQ(std::memcmp(&point.vel_spec, &SpecParams::Default(), sizeof(SpecParams)), 0);
    // The acceleration spectrum has defaults of its own: it starts at 500 instead of 10, reaches
    // 25600 instead of 1600 and has 6400 lines instead of 1600. Code that resets a point must
    // therefore not use SpecParams::Default() for both spectra.
    EXPECT_EQ(point.acc_spec.fmin, 500.0f);
    EXPECT_EQ(point.acc_spec.fmax, 25600.0f);
    EXPECT_EQ(point.acc_spec.lines, 6400u);
    EXPECT_EQ(point.acc_spec.unit, units::gAcc);
    EXPECT_EQ(point.acc_spec.fcenter, 6400.0f);
    EXPECT_EQ(point.acc_spec.window.length_ms, 100.0f);
    EXPECT_EQ(point.vel_th, 0.0f);
}

TEST(DataCellLayout, TypesWithoutParametersHaveZeroDefaults)
{
    // Besides named types without parameters, the list holds numbers that stand for no type, -1
    // among them, so default_params has to answer any number with a zero block and must not use it
    // unchecked as an index. The element type is spelled out because a braced mix of integers and
    // enumerators has no common type to deduce.
    for (int32_t type : std::initializer_list<int32_t>{0, DT_IR_TEMPERATURE, DT_ULTRASOUND, DT_DENSITY,
                                                       DT_MIN_MAX, 40, 46, 57, -1}) {
        const DataCellParams& params = default_params(type);
        for (uint8_t byte : params.raw)
            ASSERT_EQ(byte, 0) << type;
    }
    // Being known and having parameters are separate questions: the infrared temperature is known
    // but has no block. A density is not an effective type at all, since its inner type takes that
    // role.
    EXPECT_TRUE(is_known_effective_type(DT_IR_TEMPERATURE));
    EXPECT_FALSE(has_params_block(DT_IR_TEMPERATURE));
    EXPECT_FALSE(is_known_effective_type(DT_DENSITY));
    EXPECT_FALSE(is_known_effective_type(57));
}

TEST(DataCellLayout, EffectiveTypeAndManualEntry)
{
    // The three fields that decide both answers, with the effective type and the manual-entry flag
    // expected from them.
    struct Row {
        int32_t type;
        int32_t inner;
        int32_t subtype;
        int32_t effective;
        bool manual;
    };
    // Density and min/max records answer with their inner type; others ignore it, so an overall
    // value with a spectrum inside stays an overall value. A manual entry needs subtype 1000 and a
    // suitable type of the record itself: speed with 1000 is one, but a density of speed with 1000
    // is not, nor is a spectrum, and 999 does not count either.
    const Row rows[] = {
        {DT_SPEED, DT_WIDEBAND, 1000, DT_SPEED, true},
        {DT_SPEC, DT_WIDEBAND, 1000, DT_SPEC, false},
        {DT_DENSITY, DT_SPEED, 1000, DT_SPEED, false},
        {DT_MIN_MAX, DT_SPEC, 0, DT_SPEC, false},
        {DT_WIDEBAND, DT_SPEC, 1000, DT_WIDEBAND, true},
        {DT_IR_TEMPERATURE, DT_WIDEBAND, 1000, DT_IR_TEMPERATURE, true},
        {DT_VFD_BEARING, DT_WIDEBAND, 1000, DT_VFD_BEARING, true},
        {DT_ZOKT_DEMOD_WIDEBAND, DT_WIDEBAND, 1000, DT_ZOKT_DEMOD_WIDEBAND, true},
        {DT_DC, DT_WIDEBAND, 0, DT_DC, false},
        {DT_DC, DT_WIDEBAND, 999, DT_DC, false},
        {DT_TIME, DT_WIDEBAND, 1000, DT_TIME, false},
        {DT_SORVU_POINT, DT_WIDEBAND, 1000, DT_SORVU_POINT, false},
    };
    for (const Row& row : rows) {
        DataCellTypeParam record;
        // The fields are set one by one, since SetType could adjust the others and blur which of
        // them decides the answer.
        record.dataType = static_cast<DataType>(row.type);
        record.innerType = static_cast<DataType>(row.inner);
        record.subtype = static_cast<KR7_Subtype>(row.subtype);
        EXPECT_EQ(record.GetEffectiveType(), row.effective) << row.type;
        EXPECT_EQ(record.IsManualEntry(), row.manual) << row.type << " " << row.subtype;
    }
}

TEST(DataCellLayout, ZoomNeedsTruezoomWithoutFull)
{
    SpecParams spec = SpecParams::Default();
    spec.truezoom = true;
    EXPECT_TRUE(spec.IsZoomed());
    // Full wins over truezoom: the flag is still set here, but the spectrum no longer counts as
    // zoomed.
    spec.full = true;
    EXPECT_FALSE(spec.IsZoomed());
}
