/*
 * Checks the two trends a DataBuffer can keep: the live one in trendStore, fed by each commit, and
 * the one in trendStore2, rebuilt from stored records. A live test calls CreateTrend, sets the
 * members of the concrete buffer class, commits, and reads the newest column of the store. A
 * stored test opens a data file and calls RebuildTrendFrom before it asks for series, since there
 * are none until then. The store is laid out as values[row][column], with one row per derived
 * quantity and one column per record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/recordstatus.h"
#include "core/base/undef.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"

namespace
{

using namespace buftest;

// Commits a record of the given time and status through the buffer's own
// CommitRecord, so that it enters the live trend.
void commit(DataBuffer& buffer, int64_t seconds, uint32_t status = 0, double speed = 25.0)
{
    // Starting from a copy of the buffer's own header keeps the cell and value counts valid; the
    // four fields set here are what the tests vary. A failed ASSERT leaves this helper but not the
    // calling test, which then fails on its own expectations.
    DataRecordHeader h = buffer.header;
    h.time = at(seconds);
    h.readingsDone = 1;
    h.status = status;
    h.speed = speed;
    ASSERT_TRUE(buffer.CommitRecord(h, true, false));
}

// Reads one column downwards: entry store.last of the rows from first to first + count - 1. The
// store must already hold a record, and those rows must exist.
std::vector<double> newest_rows(const TrendStore& store, uint32_t first, uint32_t count)
{
    std::vector<double> out;
    for (uint32_t r = first; r < first + count; ++r)
        out.push_back(store.values[r][store.last]);
    return out;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want)
{
    // The sizes are compared first because the loop indexes both vectors by the length of the
    // first.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST(BufferTrend, AmplitudeAndPhaseGiveTheirCartesianRows)
{
    struct Case {
        int32_t type;
        std::vector<double> rows;
    };
    // With amplitude 2 and phase 90 degrees the cosine part is 0 and the sine part 2. The first
    // type puts the cosine part in row 2 and the sine part in row 3; the second type has them the
    // other way round.
    const Case cases[] = {
        {DT_APS, {2.0, 90.0, 0.0, 2.0}},
        {DT_COMPLEX_SMAX, {2.0, 90.0, 2.0, 0.0}},
    };
    for (const Case& c : cases) {
        auto buffer = make_buffer(type_record(c.type));
        ASSERT_EQ(buffer->TrendRowCount(), 4);
        buffer->CreateTrend(8, 16, false);
        // The cast to a reference throws if the factory made another class, so a wrong mapping
        // from type to class ends the test here.
        auto& aps = dynamic_cast<DataBufferAps&>(*buffer);
        aps.amplitude = 2.0;
        aps.phase = 90.0;
        commit(*buffer, 1);
        ASSERT_EQ(buffer->trendStore->count, 1u);
        expect_near(newest_rows(*buffer->trendStore, 0, 4), c.rows);
        // No phase: no Cartesian parts.
        aps.phase = undef_value();
        commit(*buffer, 2);
        const std::vector<double> rows = newest_rows(*buffer->trendStore, 0, 4);
        EXPECT_TRUE(is_undef(rows[2]) && is_undef(rows[3]));
    }
}

TEST(BufferTrend, FilteredOrbitFillsEightRowsPerOrder)
{
    auto buffer = make_buffer(type_record(DT_FILTERED_ORBIT));
    // 11 orders with 8 rows each make 88.
    ASSERT_EQ(buffer->TrendRowCount(), 88);
    buffer->CreateTrend(4, 8, false);
    auto& f = dynamic_cast<DataBufferFOrbit&>(*buffer);
    for (uint32_t k = 0; k < DataBufferFOrbit::kOrders; ++k) {
        f.blocks[0][k] = 1.0 + k; // A amplitude
        f.blocks[1][k] = 0.0;     // A phase
        f.blocks[2][k] = 10.0 + k;
        f.blocks[3][k] = 180.0;
    }
    commit(*buffer, 1);
    // The rows of one order are amplitude, phase, real and imaginary part, first for A and then
    // for B. For B, 10 at 180 degrees gives -10 and 0.
    expect_near(newest_rows(*buffer->trendStore, 0, 8), {1, 0, 1, 0, 10, 180, -10, 0});
    // Row 80 is 10 * 8, the start of the last order, k = 10: amplitudes 1 + 10 = 11 and 10 + 10 =
    // 20.
    expect_near(newest_rows(*buffer->trendStore, 80, 8), {11, 0, 11, 0, 20, 180, -20, 0});
}

TEST(BufferTrend, AnOwnedTrendKeepsTheNewestAndEmptiesOnAStatusWord)
{
    auto buffer = make_buffer(type_record(DT_WIDEBAND));
    buffer->CreateTrend(32, 64, true);
    auto& s = dynamic_cast<DataBufferStatic&>(*buffer);
    // 64 commits fill the store to its capacity without dropping anything; the next one has to
    // make room.
    for (int i = 0; i < 64; ++i) {
        s.value = i;
        commit(*buffer, i);
    }
    EXPECT_EQ(buffer->trendStore->count, 64u);
    s.value = 64;
    commit(*buffer, 64);
    EXPECT_EQ(buffer->trendStore->count, 33u); // the newest 32, then the new one
    // Values 0 to 31 were dropped, so the oldest one left is 32.
    EXPECT_EQ(buffer->trendStore->values[0][0], 32.0);
    // The record that carries the status word is not entered either: the count falls to 0, not to
    // 1.
    commit(*buffer, 65, kStatusNoTrigger);
    EXPECT_EQ(buffer->trendStore->count, 0u);
    commit(*buffer, 66);
    buffer->Clear();
    EXPECT_EQ(buffer->trendStore->count, 0u);

    // Classes without rows get no trend.
    auto time = make_buffer(time_type());
    time->CreateTrend(4, 8, true);
    EXPECT_EQ(time->trendStore, nullptr);
}

TEST(BufferTrend, RecordTrendOfStoredLevelsInTheBufferUnit)
{
    // An older record stores the level in dB: 94 dB with the unit's scale
    // gives about 1 in that unit.
    kr7test::TempDir dir;
    const DataCellTypeParam level = type_record(DT_SOUND_LEVEL);
    write_older_level_file(dir.path(), level, 94.0);
    auto buffer = make_buffer(level);
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    // No trend exists before the rebuild: the count is 0 and a series asked for is null.
    EXPECT_EQ(buffer->GetTrendSeriesCount(), 0);
    EXPECT_EQ(buffer->GetTrendSeries(0), nullptr);
    buffer->RebuildTrendFrom(at(0));
    ASSERT_NE(buffer->trendStore2, nullptr);
    EXPECT_EQ(buffer->trendStore2->capacity, 2u);
    EXPECT_EQ(buffer->trendStore2->unit, level.params.octave.unit); // the values' unit
    EXPECT_EQ(buffer->GetTrendCount(), 1);
    const double scale = level.params.octave.unit.GetScale();
    // The level is turned back into a linear value: 10^(94/20) is about 50119, and the unit's
    // scale brings that to about 1.
    EXPECT_NEAR(buffer->GetTrendSeries(0)[0], scale * std::pow(10.0, 94.0 / 20.0), 1e-9);
    EXPECT_EQ(buffer->GetTrendSeriesCount(), 1);
}

TEST(BufferTrend, StoredAmplitudesListTheSpeedAsASeries)
{
    kr7test::TempDir dir;
    auto writer = make_buffer(type_record(DT_APS));
    ASSERT_TRUE(writer->OpenDataFileAppend(dir.path().wstring()));
    auto& aps = dynamic_cast<DataBufferAps&>(*writer);
    const double speeds[2] = {20.0, 30.0};
    for (int i = 0; i < 2; ++i) {
        aps.amplitude = 1.0 + i;
        aps.phase = 0.0;
        commit(*writer, i + 1, 0, speeds[i]);
    }
    // The file is closed before another buffer opens it, so the reader meets both records.
    writer->CloseDataFile();

    auto reader = make_buffer(type_record(DT_APS));
    ASSERT_TRUE(reader->Open(dir.path().wstring(), L""));
    reader->RebuildTrendFrom(at(0));
    ASSERT_EQ(reader->GetTrendCount(), 2);
    // Two stored values, the speed and two Cartesian rows make five series.
    EXPECT_EQ(reader->GetTrendSeriesCount(), 5);
    EXPECT_EQ(reader->GetSeriesCount(false), 5);
    EXPECT_EQ(reader->GetSeriesCount(true), 2);
    // Amplitude and phase (the record's own arrays), then the speed, then
    // the real and imaginary rows.
    EXPECT_EQ(reader->GetTrendSeries(0)[1], 2.0);
    // The pointers are compared, not just the numbers: the speed series is the speed array itself.
    EXPECT_EQ(reader->GetTrendSeries(2), reader->GetTrendSpeeds());
    EXPECT_EQ(reader->GetTrendSeries(2)[1], 30.0);
    EXPECT_NEAR(reader->GetTrendSeries(3)[1], 2.0, 1e-12);
    EXPECT_NEAR(reader->GetTrendSeries(4)[1], 0.0, 1e-12);
    EXPECT_EQ(reader->GetTrendSeries(5), nullptr);
    EXPECT_EQ(reader->GetTrendTimes()[0] - sys::FILETIME{}, at(1) - sys::FILETIME{});
}

TEST(BufferTrend, MerolChildrenTakeTheCellsSettingsAndAnOwnedTrend)
{
    DataCellTypeParam t = type_record(DT_MEROL);
    t.params.merol.channel = 2;
    t.params.merol.velFmin = 2.5f;
    t.params.merol.accFmin = 800.0f;
    auto buffer = make_buffer(t);
    auto& merol = dynamic_cast<DataBufferMerol&>(*buffer);
    // The children get their settings here, so the cell's parameters must be in place before the
    // call.
    merol.PrepareChildren();
    // Returns a copy of the child's parameter union; which member is meaningful depends on the
    // child: wideband for 0 and 1, spec for 2, aps for 3.
    const auto params = [&](int i) { return merol.inner[i]->item.typeParam.params; };
    EXPECT_EQ(params(0).wideband.channel, 2);
    EXPECT_EQ(params(0).wideband.fmin, 2.5f);
    EXPECT_EQ(params(1).wideband.channel, 2);
    // The second child takes accFmin, while children 0 and 2 take velFmin.
    EXPECT_EQ(params(1).wideband.fmin, 800.0f);
    EXPECT_EQ(params(2).spec.channel, 2);
    EXPECT_EQ(params(2).spec.fmin, 2.5f);
    EXPECT_EQ(params(3).aps.channel, 2);
    DataBuffer& aps = *merol.inner[3];
    ASSERT_NE(aps.trendStore, nullptr);
    EXPECT_EQ(aps.trendStore->minimum_kept, 32u);
    EXPECT_EQ(aps.trendStore->capacity, 64u);
    EXPECT_EQ(aps.ownsTrend, 1);
}

} // namespace
