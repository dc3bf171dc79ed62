// The Sorvu point values: the default 2244-byte value set byte for byte,
// its stored form, older and newer blocks, the severity record and the
// text forms.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "core/io/stream.h"
#include "online/sorvupoint.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using recbytes::Bytes;
using recbytes::read_back;
using recbytes::written;

namespace
{

// A default average holds +infinity as its minimum and -infinity as its maximum, so any finite
// value lies below the one and above the other.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds a finished block as raw bytes. The block's own size field is already filled in by then and
// stays as it is.
void append(Bytes& bytes, const std::vector<uint8_t>& block)
{
    bytes.raw(block.data(), block.size());
}

// Each block opens with u32(0), a placeholder that block() replaces with the total length: here 4
// + 8 + 4 * 4 = 28 bytes.
std::vector<uint8_t> value_block()
{
    return Bytes().u32(0).f64(DBL_MAX).u32(0x2000).u32(0).u32(0).u32(0).block();
}

// 57 bytes: 4 + 1 + 5 * 4 + 3 * 8 + 2 * 4. The one-byte flag right after the size leaves the later
// fields unaligned, which only a packed record can match.
std::vector<uint8_t> average_block()
{
    return Bytes()
        .u32(0)
        .u8(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .f64(DBL_MAX)
        .f64(kInf)
        .f64(-kInf)
        .u32(0)
        .u32(0)
        .block();
}

// 45 bytes: 4 * 4 + 3 * 8 + 4 + 1. The valid flag must stay the last byte, because a test below
// changes it through back().
std::vector<uint8_t> live_block()
{
    return Bytes()
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0x2000)
        .f64(DBL_MAX)
        .f64(DBL_MAX)
        .f64(DBL_MAX)
        .u32(0)
        .u8(0)
        .block();
}

// 32 bytes. The limits 2.0 and 4.0 are also what a reader has to supply when a stored point ends
// before this block.
std::vector<uint8_t> fast_change_block()
{
    return Bytes().u32(0).f64(0.0).f64(2.0).f64(4.0).u32(0).block();
}

// 40 bytes with the defaults. Only type and warning are parameters, since the severity test needs
// to state just those two differently.
std::vector<uint8_t> severity_block(uint32_t type = 0, double warning = 1.0)
{
    return Bytes().u32(0).u32(type).f64(warning).f64(2.0).f64(3.0).f64(1.0).block();
}

// A point record built from its parts, up to `parts` of its ten fields.
std::vector<uint8_t> point_block(int parts = 10)
{
    // The length grows from 5 bytes with the used flag to 233 with the four averages, 278 with the
    // live block, 310 with the fast change, 314 with the point id and 354 with the severity.
    Bytes bytes;
    bytes.u32(0);
    if (parts > 0)
        bytes.u8(0);
    for (int i = 0; i < 4; ++i)
        if (parts > 1 + i)
            append(bytes, average_block());
    if (parts > 5)
        append(bytes, live_block());
    if (parts > 6)
        append(bytes, fast_change_block());
    if (parts > 7)
        bytes.u32(0);
    if (parts > 8)
        append(bytes, severity_block());
    return bytes.block();
}

// The set is a size, four value blocks, one point per fault class and a closing status: 4 + 4 * 28
// + 6 * 354 + 4 = 2244. Another fault class or a wider field changes this total and so the stored
// form.
std::vector<uint8_t> default_value_set_bytes()
{
    Bytes bytes;
    bytes.u32(0);
    for (int i = 0; i < 4; ++i)
        append(bytes, value_block());
    for (int i = 0; i < kSorvuFaultClassCount; ++i)
        append(bytes, point_block());
    bytes.u32(0);
    return bytes.block();
}

// The records are packed: their fields are compared as copies, never bound
// to references of their own type.
template <typename T> T copy_of(T value)
{
    return value;
}

// Comparing raw memory with stored bytes works only while the records are packed: padding would
// shift the fields and hold undefined bytes.
std::vector<uint8_t> image_of(const SorvuValueSet& set)
{
    std::vector<uint8_t> image(sizeof(set));
    std::memcpy(image.data(), &set, sizeof(set));
    return image;
}

} // namespace

// ------------------------------------------------------------- stored forms

TEST(SorvuValueSet, DefaultContentByteForByte)
{
    // The expected bytes are built by hand and not by Write, so a mistake shared by Write and Read
    // can't hide here.
    const std::vector<uint8_t> expected = default_value_set_bytes();
    ASSERT_EQ(expected.size(), 2244u);
    const SorvuValueSet set;
    EXPECT_EQ(image_of(set), expected);
    EXPECT_EQ(written(set), expected);

    // The target is changed first, so the comparison fails if Read leaves old content in place.
    SorvuValueSet back;
    back.points[2].used = 1;
    back.speed.value = 5.0;
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(image_of(back), expected);
}

TEST(SorvuValueSet, ChangedValuesRoundTripAsTheMemoryImage)
{
    // One or more fields are changed at several depths: in the set, its values, a point and the
    // blocks nested in that point. A field that is written but not read back, or the reverse,
    // shows up as a byte difference.
    SorvuValueSet set;
    set.speed.value = 1480.0;
    set.speed.id = 12;
    set.speed.time = sys::u64_to_filetime(132000000000000000ull);
    set.bearing.status = 0x1000000;
    SorvuPointRecord& bearing = set.points[SORVU_BEARING];
    bearing.used = 1;
    bearing.avg3.completed = 1;
    bearing.avg3.cnt = 3;
    bearing.avg3.avg = 1.26;
    bearing.live.valid = 1;
    bearing.live.semaphore_status = 2;
    bearing.fast_change.live = 1.5;
    bearing.point_id = 99;
    bearing.severity.type = 1;
    // NaN differs from itself under ==, so this value checks both that its bits survive storing
    // and that the severity comparison handles it.
    bearing.severity.warning = std::nan("");
    set.semaphore_status = 3;

    const std::vector<uint8_t> bytes = written(set);
    EXPECT_EQ(bytes, image_of(set));
    SorvuValueSet back;
    ASSERT_TRUE(read_back(bytes, back));
    EXPECT_EQ(image_of(back), bytes);
    EXPECT_EQ(back.points[SORVU_BEARING].severity, bearing.severity); // NaN equals NaN here
}

TEST(SorvuValueSet, PointEndingAfterItsLiveBlock)
{
    // used, four averages and the live record: no fast change, no id, no
    // severity.
    const std::vector<uint8_t> bytes = point_block(6);
    SorvuPointRecord point;
    // A leftover id that the short block doesn't contain. The read has to reset it to 0.
    point.point_id = 5;
    ASSERT_TRUE(read_back(bytes, point));
    EXPECT_EQ(copy_of(point.fast_change.live), 0.0);
    EXPECT_EQ(copy_of(point.fast_change.warning), 2.0);
    EXPECT_EQ(copy_of(point.fast_change.danger), 4.0);
    EXPECT_EQ(copy_of(point.point_id), 0u);
    // The missing tail is not filled in uniformly: the fast change gets its default limits, the id
    // becomes 0, and the severity becomes all zero bytes, its size field included.
    const std::vector<uint8_t> zero(sizeof(SorvuSeverity), 0);
    EXPECT_EQ(std::memcmp(&point.severity, zero.data(), zero.size()), 0);

    // With its severity block the point takes it from the defaults.
    Bytes withSeverity;
    // Eight parts end with the point id. The 4-byte size is cut off, a 16-byte severity is added
    // and a new size goes in front: 4 + 310 + 16 = 330. The outer size must be set again, because
    // the reader uses it to tell which fields are present.
    std::vector<uint8_t> part = point_block(8);
    withSeverity.raw(part.data() + 4, part.size() - 4);
    append(withSeverity, Bytes().u32(0).u32(1).f64(7.0).block()); // type and warning only
    std::vector<uint8_t> full = Bytes().u32(0).block();
    full.insert(full.end(), withSeverity.data.begin(), withSeverity.data.end());
    const uint32_t size = static_cast<uint32_t>(full.size());
    std::memcpy(full.data(), &size, 4);
    // The same point is read again, and its severity was all zero after the first read. So danger
    // 2.0 and multiplier 1.0 can only come from the defaults, and size is the full 40, not the
    // stored 16.
    ASSERT_TRUE(read_back(full, point));
    EXPECT_EQ(copy_of(point.severity.size), 40u);
    EXPECT_EQ(copy_of(point.severity.type), 1u);
    EXPECT_EQ(copy_of(point.severity.warning), 7.0);
    EXPECT_EQ(copy_of(point.severity.danger), 2.0);
    EXPECT_EQ(copy_of(point.severity.multiplier), 1.0);
}

TEST(SorvuValueSet, NewerAverageBlockIsSkippedAndFlagsAreMended)
{
    // The usual 57 bytes plus an unknown 4-byte field make 61. The reader has to go by the stored
    // size to find where the next block begins.
    std::vector<uint8_t> average = Bytes()
                                       .u32(0)
                                       .u8(7) // completed
                                       .u32(1)
                                       .u32(2)
                                       .u32(3)
                                       .u32(4)
                                       .u32(5)
                                       .f64(1.5)
                                       .f64(1.0)
                                       .f64(2.0)
                                       .u32(20)
                                       .u32(2)
                                       .u32(0xDEADBEEF) // a newer field
                                       .block();
    ASSERT_EQ(average.size(), 61u);
    // The point ends after its second average. That average reads as the defaults only if the
    // extra 4 bytes of the first were skipped; otherwise its fields would be read 4 bytes too
    // early.
    Bytes point;
    point.u32(0).u8(9);
    append(point, average);
    append(point, average_block());
    SorvuPointRecord record;
    ASSERT_TRUE(read_back(point.block(), record));
    // Flags are stored as whole bytes, and any nonzero one reads as 1: here 9 for used, 7 for
    // completed and 4 for valid.
    EXPECT_EQ(copy_of(record.used), 1);
    EXPECT_EQ(copy_of(record.avg1.completed), 1);
    EXPECT_EQ(copy_of(record.avg1.cnt), 5u);
    EXPECT_EQ(copy_of(record.avg1.avg), 1.5);
    EXPECT_EQ(copy_of(record.avg1.num_samples), 20u);
    EXPECT_EQ(copy_of(record.avg1.semaphore_status), 2u);
    EXPECT_EQ(copy_of(record.avg2.avg), DBL_MAX);
    EXPECT_EQ(copy_of(record.avg2.minimum), kInf);

    std::vector<uint8_t> live = live_block();
    live.back() = 4;
    SorvuLive back;
    ASSERT_TRUE(read_back(live, back));
    EXPECT_EQ(copy_of(back.valid), 1);
}

TEST(SorvuValueSet, DamagedBlocksFail)
{
    // The cut falls at 4 + 112 + 708 + 100 = 924 bytes, while the size at the front still says
    // 2244. Error 20 is expected both for this and for the size that is too small below.
    std::vector<uint8_t> bytes = default_value_set_bytes();
    // Cut inside the third point.
    bytes.resize(4 + 4 * 28 + 2 * 354 + 100);
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SorvuValueSet set;
    EXPECT_FALSE(set.Read(stream));
    EXPECT_EQ(stream.error, 20);

    // A value block whose stored size is shorter than what was read.
    std::vector<uint8_t> value = value_block();
    // Six bytes end inside the value, which takes up bytes 4 to 11, so the stored size contradicts
    // the fields already read although the stream itself holds all 28 bytes.
    const uint32_t six = 6;
    std::memcpy(value.data(), &six, 4);
    SorvuValue v;
    k7700::StreamMem small;
    small.Attach(value.data(), static_cast<uint32_t>(value.size()));
    EXPECT_FALSE(v.Read(small));
    EXPECT_EQ(small.error, 20);

    // Too little room to write.
    std::vector<uint8_t> room(1000);
    k7700::StreamMem fixed;
    fixed.Attach(room.data(), static_cast<uint32_t>(room.size()));
    EXPECT_FALSE(SorvuValueSet().Write(fixed));
}

// ---------------------------------------------------------------- severity

TEST(SorvuSeverity, EqualityAndBlock)
{
    const double nan = std::nan("");
    struct Row {
        SorvuSeverity a, b;
        bool equal;
    };
    // The variants differ from the base in one field each. A different size still compares equal,
    // and NaN equals NaN but not a number.
    SorvuSeverity base;
    SorvuSeverity otherType = base;
    otherType.type = 1;
    SorvuSeverity otherSize = base;
    otherSize.size = 0;
    SorvuSeverity nanWarning = base;
    nanWarning.warning = nan;
    SorvuSeverity otherRef = base;
    otherRef.ref100 = 3.5;
    const Row rows[] = {{base, base, true},        {base, otherType, false},
                        {base, otherSize, true},   {nanWarning, nanWarning, true},
                        {base, nanWarning, false}, {base, otherRef, false}};
    for (const Row& row : rows)
        EXPECT_EQ(row.a == row.b, row.equal);

    const std::vector<uint8_t> expected = severity_block(1, 0.5);
    SorvuSeverity severity;
    severity.type = 1;
    severity.warning = 0.5;
    EXPECT_EQ(written(severity), expected);
    SorvuSeverity back;
    // Just size and type, 8 bytes: the fields after them keep their defaults.
    ASSERT_TRUE(read_back(Bytes().u32(0).u32(1).block(), back));
    EXPECT_EQ(copy_of(back.type), 1u);
    EXPECT_EQ(copy_of(back.warning), 1.0);
    EXPECT_EQ(copy_of(back.multiplier), 1.0);

    Json::Value value(Json::objectValue);
    severity.ToJson(value);
    SorvuSeverity fromJson;
    fromJson.FromJson(value);
    EXPECT_EQ(fromJson, severity);
    // JSON that is not an object must leave the record as it was, so the values read before are
    // still expected.
    fromJson.FromJson(Json::Value("not an object"));
    EXPECT_EQ(fromJson, severity);
}

// -------------------------------------------------------------- text forms

TEST(SorvuText, CompletedAverage)
{
    // Both times are left at zero, which as a FILETIME is the start of 1601. Numbers are rounded
    // to one decimal, so 1.26 prints as 1.3.
    SorvuAverage average;
    average.completed = 1;
    average.cnt = 3;
    average.avg = 1.26;
    average.minimum = 1.0;
    average.maximum = 2.0;
    average.num_samples = 20;
    std::ostringstream out;
    out << average;
    EXPECT_EQ(out.str(),
              "  completed, 1601-01-01 00:00:00, 1601-01-01 00:00:00,    3,        1.3,        1.0, "
              "       2.0,         20");
    // The two state words are padded to the same 11 characters, so the columns line up whichever
    // is printed; with the comma and space that makes 13.
    average.completed = 0;
    std::ostringstream second;
    second << average;
    EXPECT_EQ(second.str().substr(0, 13), "uncompleted, ");
}

TEST(SorvuText, PointRecordLines)
{
    SorvuPointRecord point;
    point.used = 1;
    // The live values default to DBL_MAX, so small ones are set to give a line with predictable
    // columns.
    point.live.live = 0.3;
    point.live.minimum = 0.0;
    point.live.maximum = 1.0;
    point.fast_change.live = 1.5;
    std::ostringstream out;
    out << point;
    const std::string text = out.str();
    // The expected text stops after the count, because the untouched average and its extremes are
    // DBL_MAX and the infinities.
    const std::string average = "uncompleted, 1601-01-01 00:00:00, 1601-01-01 00:00:00,    0, ";
    EXPECT_EQ(text.substr(0, 8), "used: 1\n");
    EXPECT_EQ(text.substr(8, 7 + average.size()), "avg 1: " + average);
    EXPECT_NE(text.find("\navg 4: " + average), std::string::npos);
    EXPECT_NE(text.find("\nlive: 1601-01-01 00:00:00,        0.3,        0.0,        1.0\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nfast change:        1.5,        2.0,        4.0\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // One line each for used, the four averages, live and fast change. The point id and the
    // severity have none.
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 7u);
}
