// The buffer classes against the older flat record form: every record that
// tools/old_buffer_fixtures.py wrote from the layouts is taken over by the
// buffer of its data type and written back byte for byte, and the values
// land in the members the class shows.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "model/buffer/databufferold.h"
#include "tests/model/buffer/databuffer_support.h"

namespace buftest
{
namespace
{

Json::Value old_cases()
{
    std::ifstream in(kr7test::fixture("buffer/old/oldbuffers.json"));
    Json::Value cases;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &cases, &errors)) << errors;
    return cases;
}

std::unique_ptr<DataBufferOld> read_old(const Json::Value& c, std::vector<uint8_t>& data)
{
    const std::string bytes = kr7test::read_bytes(kr7test::fixture("buffer/old/" + c["file"].asString()));
    data.assign(bytes.begin(), bytes.end());
    auto old = DataBufferOld::Create(c["type"].asInt(), c["inner"].asInt());
    if (!old)
        return old;
    old->Allocate(c["count"].asUInt());
    StreamMem stream;
    if (!stream.AttachVector(&data) || !old->Read(stream))
        return nullptr;
    return old;
}

// The first n values (the arrays may have room for more).
std::vector<double> first(const std::vector<double>& values, size_t n)
{
    return std::vector<double>(values.begin(),
                               values.begin() + static_cast<std::ptrdiff_t>(std::min(n, values.size())));
}

TEST(BufferOldForm, EveryLayoutIsTakenOverAndWrittenBackUnchanged)
{
    const Json::Value cases = old_cases();
    ASSERT_GT(cases.size(), 0u);
    for (const Json::Value& c : cases) {
        SCOPED_TRACE(c["file"].asString());
        std::vector<uint8_t> data;
        auto old = read_old(c, data);
        ASSERT_TRUE(old);
        auto buffer = make_buffer(type_record(c["type"].asInt(), c["inner"].asInt()));
        ASSERT_TRUE(buffer);
        buffer->FromOldBuffer(*old);

        auto back = DataBufferOld::Create(c["type"].asInt(), c["inner"].asInt());
        back->Allocate(1);
        buffer->ToOldBuffer(*back);
        ASSERT_EQ(back->ByteSize(), c["size"].asInt());
        const std::vector<uint8_t> written(back->Data(), back->Data() + back->ByteSize());
        EXPECT_EQ(written, data);
    }
}

TEST(BufferOldForm, ValuesLandInTheMembersTheClassShows)
{
    const Json::Value cases = old_cases();
    auto load = [&](const std::string& file) -> std::unique_ptr<DataBuffer> {
        for (const Json::Value& c : cases) {
            if (c["file"].asString() != file)
                continue;
            std::vector<uint8_t> data;
            auto old = read_old(c, data);
            auto buffer = make_buffer(type_record(c["type"].asInt(), c["inner"].asInt()));
            if (!old || !buffer)
                return nullptr;
            buffer->FromOldBuffer(*old);
            return std::unique_ptr<DataBuffer>(buffer.release());
        }
        return nullptr;
    };

    auto time = load("time.bin");
    ASSERT_TRUE(time);
    auto& t = dynamic_cast<DataBufferTime&>(*time);
    EXPECT_EQ(t.header.valueCount, 3u);
    EXPECT_EQ(first(t.values, 3), (std::vector<double>{0.5, -1.25, 3.0}));
    EXPECT_EQ(t.statusBytes[1], 2);

    auto orbit = load("orbit.bin");
    ASSERT_TRUE(orbit);
    auto& o = dynamic_cast<DataBufferOrbit&>(*orbit);
    EXPECT_EQ(first(o.x, 2), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(first(o.y, 2), (std::vector<double>{-0.1, -0.2}));
    EXPECT_EQ(o.statusBytes[0], 1); // from the x block

    auto aps = load("aps.bin");
    ASSERT_TRUE(aps);
    EXPECT_EQ(dynamic_cast<DataBufferAps&>(*aps).amplitude, 2.0);
    EXPECT_EQ(dynamic_cast<DataBufferAps&>(*aps).phase, 90.0);

    auto orders = load("orders.bin");
    ASSERT_TRUE(orders);
    EXPECT_EQ(dynamic_cast<DataBufferOrda&>(*orders).amplitudes[10], 11.0);
    EXPECT_EQ(dynamic_cast<DataBufferOrda&>(*orders).phases[10], 100.0);

    auto forbit = load("forbit.bin");
    ASSERT_TRUE(forbit);
    auto& f = dynamic_cast<DataBufferFOrbit&>(*forbit);
    EXPECT_EQ(f.blocks[0][1], 1.0);  // amplitude A
    EXPECT_EQ(f.blocks[1][1], 1.5);  // phase A
    EXPECT_EQ(f.blocks[2][1], -1.0); // amplitude B
    EXPECT_EQ(f.blocks[3][10], -10.5);

    auto octave = load("octave.bin");
    ASSERT_TRUE(octave);
    auto& oct = dynamic_cast<DataBufferOctave&>(*octave);
    EXPECT_EQ(*oct.leading[2], 9.0);
    EXPECT_EQ(oct.bands[3], 63.0);

    auto fresp = load("fresp.bin");
    ASSERT_TRUE(fresp);
    auto& fr = dynamic_cast<DataBufferFresp&>(*fresp);
    ASSERT_EQ(fr.header.valueCount, 2u);
    EXPECT_EQ(fr.GetReValues(0)[1], 1.0);
    EXPECT_EQ(fr.GetImValues(0)[1], -1.0);
    EXPECT_EQ(fr.GetCohValues(0)[1], 0.9);
}

TEST(BufferOldForm, AResponseWithoutItsValuesIsSentAsZeros)
{
    auto buffer = make_buffer(type_record(DT_FRESP));
    ASSERT_TRUE(buffer);
    auto& fr = dynamic_cast<DataBufferFresp&>(*buffer);
    fr.header.valueCount = 2;
    double* re = fr.re.ResizeValues(2, 0);
    re[0] = re[1] = 5.0; // Im and Coh hold nothing
    auto old = DataBufferOld::Create(DT_FRESP, 0);
    buffer->ToOldBuffer(*old);
    ASSERT_EQ(old->ByteSize(), 48);
    for (uint32_t at = 0; at < 48; at += 8)
        EXPECT_EQ(old->DoubleAt(at), 0.0) << at;
}

// Density and Sorvu points have no flat layout of their own: their old form
// (what the online exchange sends) is the block the class stores, the same
// bytes as the record's payload, and it is taken back as it was.
TEST(BufferOldForm, DensityAndSorvuPointsGoAsTheirStoredBlock)
{
    auto density = make_buffer(type_record(DT_DENSITY));
    ASSERT_TRUE(density);
    auto& d = dynamic_cast<DataBufferDensity&>(*density);
    d.histogram.interval = 10;
    d.histogram.bandsPerInterval = 4;
    d.histogram.zeroCount = 2;
    d.histogram.positive = {{0, 3}, {5, 1}};
    d.histogram.negative = {{-2, 7}};

    auto sorvu = make_buffer(type_record(DT_SORVU_POINT));
    ASSERT_TRUE(sorvu);
    auto& s = dynamic_cast<DataBufferSorvu&>(*sorvu);
    s.point.SetId(4321);

    for (DataBuffer* buffer : {density.get(), sorvu.get()}) {
        const auto type = static_cast<int32_t>(buffer->GetItem().typeParam.dataType);
        SCOPED_TRACE(type);
        std::vector<uint8_t> payload;
        payload.reserve(4096);
        StreamMem stored;
        ASSERT_TRUE(stored.AttachVector(&payload));
        const int32_t written = buffer->WritePayload(stored);
        // The Sorvu payload is its 79-byte result, then the point block.
        const size_t skip = type == DT_SORVU_POINT ? 79 : 0;
        ASSERT_GT(written, 0);
        const std::vector<uint8_t> block(payload.begin() + static_cast<std::ptrdiff_t>(skip), payload.end());

        auto old = DataBufferOld::Create(type, 0);
        ASSERT_TRUE(old);
        old->Allocate(1);
        buffer->ToOldBuffer(*old);
        ASSERT_EQ(old->ByteSize(), static_cast<int32_t>(block.size()));
        EXPECT_EQ(std::vector<uint8_t>(old->Data(), old->Data() + old->ByteSize()), block);

        auto back = make_buffer(type_record(type));
        ASSERT_TRUE(back);
        back->FromOldBuffer(*old);
        auto again = DataBufferOld::Create(type, 0);
        back->ToOldBuffer(*again);
        EXPECT_EQ(std::vector<uint8_t>(again->Data(), again->Data() + again->ByteSize()), block);
    }
    // An empty byte form empties the histogram, as a stored record of no
    // block does.
    auto empty = DataBufferOld::Create(DT_DENSITY, 0);
    density->FromOldBuffer(*empty);
    EXPECT_EQ(d.histogram.Total(), 0u);
}

} // namespace
} // namespace buftest
