// Continuous saving as a hardware module drives it: the first piece is due
// with the module's first data, named by that block's time; later pieces
// fall due at the boundaries of the saving period, timed by the data; while
// a piece is due the module processes nothing; a failed write stops it.

#include "engine/hwmodul.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "model/buffer/writebudget.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace
{

using namespace std::chrono_literals;

constexpr int64_t kPieceMinute = 600000000; // 100-ns units

class ContinuousPieces : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        modul.startMode = 1; // reads on until stopped
        folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})");
        int32_t code = -1;
        std::vector<CString> errors;
        ASSERT_TRUE(modul_.Init(&modul, false, 0, code, errors));
        SignalAnalysis::CellSettings cell = enginetest::spectrum_cell(1);
        auto p = SignalAnalysis::CreateProcessor(cell);
        ASSERT_TRUE(p->Init(&output));
        ASSERT_TRUE(modul_.AddMeas(std::move(p), 0, code, errors));
        ASSERT_TRUE(modul_.EndInitialisation(errors));
    }
    void TearDown() override
    {
        modul_.StopModul(false, false);
        modul_.WaitLoopEnd();
        modul_.PollItems();
        budget().Start(false, 0, 0, false);
    }
    static k7700::WriteBudget& budget() { return k7700::WriteBudget::Instance(); }
    // Polls until `done` holds; false after 20 s or when the loop ended.
    template <class Done> bool WaitFor(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (!modul_.IsAlive() || std::chrono::steady_clock::now() > until)
                return done();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Readings stay as they are for a while: the module waits.
    ::testing::AssertionResult Holds()
    {
        const size_t before = output.ReadingCount();
        std::this_thread::sleep_for(300ms);
        if (!modul_.IsAlive())
            return ::testing::AssertionFailure() << "the module ended";
        if (output.ReadingCount() != before)
            return ::testing::AssertionFailure() << before << " readings became " << output.ReadingCount();
        return ::testing::AssertionSuccess();
    }
    static int64_t Ticks(const sys::FILETIME& t) { return static_cast<int64_t>(sys::filetime_to_u64(t)); }

    MainLogCapture log;
    enginetest::GeneratorFolder folder;
    ModulSettings modul;
    RecordingOutput output;
    HwModul modul_;
};

TEST_F(ContinuousPieces, TheFirstPieceIsDueWithTheFirstDataAndNothingIsReadUntilItIsOpen)
{
    budget().Start(true, uint64_t{1} << 40, 0, true);
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(WaitFor([] { return budget().IsReached(); }));
    EXPECT_TRUE(Holds());
    EXPECT_EQ(output.ReadingCount(), 0u);
    // Named by the time of the block the module waits with: its first.
    EXPECT_EQ(Ticks(budget().ReachedTime()), static_cast<int64_t>(modul_.BlockTime()));
    // A generator's data are live: one time in the names.
    EXPECT_EQ(budget().rangeNames, 0);

    budget().Acknowledge();
    EXPECT_TRUE(WaitFor([&] { return output.ReadingCount() >= 3; }));
    // No period and a byte limit nobody reaches: no second piece.
    EXPECT_FALSE(budget().IsReached());
}

TEST_F(ContinuousPieces, LaterPiecesFallDueAtThePeriodsBoundariesOfTheData)
{
    budget().Start(true, uint64_t{1} << 40, kPieceMinute, true);
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(WaitFor([] { return budget().IsReached(); }));
    const int64_t start = Ticks(budget().ReachedTime());
    int64_t last = start;
    for (int piece = 1; piece <= 2; ++piece) {
        SCOPED_TRACE(piece);
        budget().Acknowledge();
        ASSERT_TRUE(WaitFor([] { return budget().IsReached(); }));
        const int64_t split = Ticks(budget().ReachedTime());
        const int64_t now = static_cast<int64_t>(modul_.BlockTime());
        // The next whole minute of the data, the latest one not after the
        // waiting block.
        EXPECT_EQ(split % kPieceMinute, 0);
        EXPECT_EQ(split, (last / kPieceMinute + 1) * kPieceMinute);
        EXPECT_LE(split, now);
        EXPECT_LT(now - split, kPieceMinute);
        EXPECT_TRUE(Holds());
        last = split;
    }
    EXPECT_GT(output.ReadingCount(), 0u);
}

TEST_F(ContinuousPieces, AFailedWriteStopsTheMeasurement)
{
    budget().Start(true, uint64_t{1} << 40, 0, true);
    ASSERT_TRUE(modul_.Start());
    ASSERT_TRUE(WaitFor([] { return budget().IsReached(); }));
    sys::SetLastError(sys::ERROR_DISK_FULL); // what the failed append met
    budget().SetWriteFailed(true);
    budget().Acknowledge();
    // The module ends by itself and says why: in the log, and to the page
    // through its status.
    modul_.WaitLoopEnd();
    EXPECT_FALSE(modul_.IsRunning());
    EXPECT_EQ(output.ReadingCount(), 0u);
    EXPECT_EQ(
        log.Count("continuous saving failed, measurement stopped: There is not enough space on the disk."),
        1);
    EXPECT_TRUE(modul_.Status().IsStoppedBySaveError());
    EXPECT_EQ(budget().FailureCause(), sys::ERROR_DISK_FULL);
}

TEST_F(ContinuousPieces, WithoutContinuousSavingTheModuleNeverWaits)
{
    budget().Start(false, 0, 0, false);
    ASSERT_TRUE(modul_.Start());
    EXPECT_TRUE(WaitFor([&] { return output.ReadingCount() >= 3; }));
    EXPECT_FALSE(budget().IsReached());
}

} // namespace
