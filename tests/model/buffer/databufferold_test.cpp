/*
 * Checks the older record layouts kept by the DataBufferOld classes. Create picks a class from a
 * data type and, for a min-max cell, from the inner type; Allocate then sizes its arrays, Read
 * fills them from a stream, and DoubleAt and ByteAt look at single fields by byte offset. The
 * sizes expected here are part of the stored format, so a changed size means that old records no
 * longer line up.
 */
#include "model/buffer/databufferold.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cfloat>
#include <fstream>
#include <string>
#include <typeinfo>

#include "core/base/datatype.h"
#include "core/io/stream.h"
#include "tests/support/fixtures.h"

namespace k7700
{
namespace
{

// Records written by tools/old_buffer_fixtures.py from the layouts: each
// reads whole into the object of its data type, with every listed field at
// its offset, and a record cut by one byte is refused.
TEST(DataBufferOld, ReadsRecordsWrittenFromTheLayouts)
{
    std::ifstream in(kr7test::fixture("buffer/old/oldbuffers.json"));
    Json::Value cases;
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &cases, &errors)) << errors;
    // An empty list would let the loop below pass without testing anything.
    ASSERT_GT(cases.size(), 0u);
    for (const Json::Value& c : cases) {
        const std::string name = c["file"].asString();
        SCOPED_TRACE(name);
        auto old = DataBufferOld::Create(c["type"].asInt(), c["inner"].asInt());
        ASSERT_TRUE(old);
        // The arrays must have their length before the size is compared or a record is read,
        // because both depend on the count.
        old->Allocate(c["count"].asUInt());
        ASSERT_EQ(old->ByteSize(), c["size"].asInt());

        const std::string bytes = kr7test::read_bytes(kr7test::fixture("buffer/old/" + name));
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        StreamMem stream;
        ASSERT_TRUE(stream.AttachVector(&data));
        ASSERT_TRUE(old->Read(stream));
        // The member names are byte offsets written as decimal text, which is why each goes
        // through stoul.
        for (const std::string& offset : c["doubles"].getMemberNames())
            EXPECT_DOUBLE_EQ(old->DoubleAt(std::stoul(offset)), c["doubles"][offset].asDouble()) << offset;
        for (const std::string& offset : c["bytes"].getMemberNames())
            EXPECT_EQ(old->ByteAt(std::stoul(offset)), c["bytes"][offset].asUInt()) << offset;

        // The object is reused at its full size, so the stream ends one byte before the record
        // does and Read has to answer false.
        std::vector<uint8_t> cut(data.begin(), data.end() - 1);
        StreamMem shortStream;
        if (!cut.empty()) {
            ASSERT_TRUE(shortStream.AttachVector(&cut));
            EXPECT_FALSE(old->Read(shortStream));
        }
    }
}

TEST(DataBufferOld, CreateChoosesTheLayoutOfTheDataType)
{
    struct Case {
        int32_t type;
        int32_t inner;
        const std::type_info* made; // null: no older form
    };
    // A min-max cell has the layout of its inner type, so it needs the second argument; with
    // itself or a plain record inside there is no older form. Negative and unassigned types also
    // give null.
    const Case cases[] = {
        {DT_WIDEBAND, 0, &typeid(DataBufferOldStatic)},
        {DT_VFD_BEARING, 0, &typeid(DataBufferOldStatic)},
        {DT_COMPLEX_SMAX, 0, &typeid(DataBufferOldAps)},
        {DT_MEROL, 0, &typeid(DataBufferOldMerol)},
        {DT_MCSA, 0, &typeid(DataBufferOldMca)},
        {DT_ZOKT_DEMOD_TIME, 0, &typeid(DataBufferOldTime)},
        {DT_ZOKT_SPEC, 0, &typeid(DataBufferOldTime)},
        {DT_VFD_BEARING_SPEC, 0, &typeid(DataBufferOldSpec)},
        {DT_CEPSTRUM, 0, &typeid(DataBufferOldCeps)},
        {DT_DENSITY, 0, &typeid(DataBufferOldBytes)},
        {DT_SORVU_POINT, 0, &typeid(DataBufferOldBytes)},
        {DT_MIN_MAX, DT_SPEC, &typeid(DataBufferOldSpec)},
        {DT_MIN_MAX, DT_APS, &typeid(DataBufferOldAps)},
        {DT_MIN_MAX, DT_MIN_MAX, nullptr},
        {DT_MIN_MAX, DT_RECORD, nullptr},
        {DT_RECORD, 0, nullptr},
        {DT_ORDER_TIME, 0, nullptr},
        {5, 0, nullptr},
        {8, 0, nullptr},
        {40, 0, nullptr},
        {DT_ORDER_ANALYZER, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto old = DataBufferOld::Create(c.type, c.inner);
        if (!c.made) {
            EXPECT_FALSE(old);
            continue;
        }
        ASSERT_TRUE(old);
        // typeid applied to a reference to a polymorphic object names the class that was really
        // made, not the base.
        const DataBufferOld& made = *old;
        EXPECT_EQ(typeid(made), *c.made);
    }
}

TEST(DataBufferOld, CountDependentArraysGrowOnlyWhenTheCountExceedsThem)
{
    DataBufferOldTime time;
    time.Allocate(1000);
    // Nine bytes per sample: 1000 samples take 9000, and 500 take 4500.
    EXPECT_EQ(time.ByteSize(), 9000);
    time.SetByteAt(0, 7);
    time.Allocate(500);
    EXPECT_EQ(time.ByteSize(), 4500);
    // The size follows the count, but the memory keeps its 1000 places, so going back to a smaller
    // record costs no allocation and the old bytes remain.
    EXPECT_EQ(time.capacity, 1000u);
    EXPECT_EQ(time.ByteAt(0), 7); // kept
    time.Allocate(2000);
    EXPECT_EQ(time.capacity, 2000u);
    EXPECT_EQ(time.ByteSize(), 18000);
    EXPECT_EQ(time.ByteAt(0), 0); // a new array
    time.Free();
    EXPECT_EQ(time.ByteSize(), 0);
    EXPECT_EQ(time.capacity, 0u);

    DataBufferOldOctave octave;
    octave.Allocate(30);
    // 24 fixed bytes and 30 values of 8 bytes make 264. Free gives back the values and leaves the
    // 24.
    EXPECT_EQ(octave.ByteSize(), 264);
    octave.Free();
    EXPECT_EQ(octave.ByteSize(), 24);

    DataBufferOldOrbit orbit;
    orbit.Allocate(3);
    // An orbit takes 18 bytes per sample, so 3 samples make 54.
    EXPECT_EQ(orbit.ByteSize(), 54);
}

TEST(DataBufferOld, FixedLayoutsKeepTheirSize)
{
    DataBufferOldAps aps;
    aps.Allocate(2);
    // The requested count is ignored: the layout holds one pair of doubles, 16 bytes, whatever is
    // asked.
    EXPECT_EQ(aps.ByteSize(), 16);
    EXPECT_EQ(aps.count, 1u);
    DataBufferOldOrda orda;
    orda.Allocate(1);
    EXPECT_EQ(orda.count, 11u);
    // 11 orders of 16 bytes make 176, even though one was asked for.
    EXPECT_EQ(orda.ByteSize(), 176);
    EXPECT_EQ(DataBufferOldFOrbit().ByteSize(), 352);

    DataBufferOldMerol merol;
    EXPECT_EQ(merol.ByteSize(), 79);
    // This double covers bytes 70 to 77 of the 79. It starts at the largest double while byte 0
    // starts at zero, so a new object is not simply cleared memory.
    EXPECT_EQ(merol.DoubleAt(70), DBL_MAX);
    EXPECT_EQ(merol.ByteAt(0), 0);
    EXPECT_EQ(DataBufferOldMca().ByteSize(), 56);

    DataBufferOldBytes bytes;
    EXPECT_EQ(bytes.ByteSize(), 0);
    // This layout has no size of its own: it is as long as the bytes it was given.
    bytes.bytes.assign(5, 1);
    EXPECT_EQ(bytes.ByteSize(), 5);
}

} // namespace
} // namespace k7700
