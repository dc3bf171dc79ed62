/*
 * Commits level records by hand into an UnguoMeasurement and checks what it makes of them.
 * Configure sets up a level buffer and a spectrum buffer for one channel. Each Update takes over
 * the last committed level, and State judges it by its ratio to the reference, which is the first
 * level after Configure or Reset. A commit therefore has to come before the Update that is to see
 * it.
 */
#include "modules/unguo/unguomeasurement.h"

#include "model/buffer/databuffer_kinds.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{

// Commits a level record of `g` at time `t`.
void commit_level(UnguoMeasurement& m, double g, int64_t t)
{
    auto* level = dynamic_cast<k7700::DataBufferStatic*>(m.level.get());
    // A failed assertion leaves only this helper; the calling test runs on without a new record.
    ASSERT_NE(level, nullptr);
    std::lock_guard<sys::CriticalSection> guard(level->GetLock());
    level->value = g;
    // A copy of the header, so the fields not set below keep the buffer's own values.
    k7700::DataRecordHeader h = level->header;
    h.readingsDone = 1;
    h.time = sys::u64_to_filetime(static_cast<uint64_t>(t));
    level->CommitRecord(h, false, true);
}

TEST(UnguoMeasurement, BuildsTheLevelAndSpectrumOfItsChannelInG)
{
    MainLogCapture log;
    UnguoMeasurement m;
    m.Configure(2);
    std::vector<k7700::DataBuffer*> buffers;
    m.GetBuffers(buffers);
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0], m.level.get());
    EXPECT_EQ(buffers[0]->GetItem().typeParam.dataType, k7700::DT_WIDEBAND);
    EXPECT_EQ(buffers[1]->GetItem().typeParam.dataType, k7700::DT_SPEC);
    for (k7700::DataBuffer* b : buffers) {
        EXPECT_EQ(*b->GetItem().typeParam.GetChannel(), 2);
        EXPECT_EQ(*b->GetItem().typeParam.GetUnit(), k7700::units::gAcc);
    }
    EXPECT_EQ(m.State(true), UnguoState::None);
}

TEST(UnguoMeasurement, TheFirstValidLevelIsTheReferenceAndTheRatioGivesTheState)
{
    MainLogCapture log;
    UnguoMeasurement m;
    m.Configure(0);
    struct Step {
        double g;
        double initial;
        double ratio;
        UnguoState state;
    };
    // The state follows each level and does not latch: 4.0 of 10.0 is 40 %, which leads from
    // Greased back to Grease.
    const Step steps[] = {
        {10.0, 10.0, 100.0, UnguoState::GreaseFast}, {8.0, 10.0, 80.0, UnguoState::GreaseFast},
        {6.6666, 10.0, 66.666, UnguoState::Grease}, // exactly the bound: the lower band
        {5.0, 10.0, 50.0, UnguoState::Grease},       {3.33333, 10.0, 33.3333, UnguoState::Greased},
        {0.2, 10.0, 2.0, UnguoState::Greased},       {4.0, 10.0, 40.0, UnguoState::Grease},
        {0.23, 10.0, 2.3, UnguoState::Greased}, // low whatever the ratio
    };
    int64_t t = 1000;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.g);
        commit_level(m, s.g, t += 1000);
        m.Update();
        EXPECT_TRUE(m.levelValid);
        EXPECT_DOUBLE_EQ(m.initialLevel, s.initial);
        EXPECT_NEAR(m.Ratio(), s.ratio, 1e-9);
        EXPECT_EQ(m.State(true), s.state);
        EXPECT_EQ(m.State(false), UnguoState::Static);
    }
    // The same record again is no news.
    m.newRecord = false;
    m.Update();
    EXPECT_FALSE(m.newRecord);
    // A start takes the reference again: the first level after it.
    m.Reset();
    EXPECT_EQ(m.initialLevel, 0.0);
    EXPECT_TRUE(m.newRecord);
    EXPECT_FALSE(m.level->hasRecord);
    EXPECT_EQ(m.State(true), UnguoState::None);
    // Against the old reference of 10.0 this level would be 5 % and Greased; as its own reference
    // it is 100 %.
    commit_level(m, 0.5, t += 1000);
    m.Update();
    EXPECT_DOUBLE_EQ(m.initialLevel, 0.5);
    EXPECT_EQ(m.State(true), UnguoState::GreaseFast);
}

} // namespace
