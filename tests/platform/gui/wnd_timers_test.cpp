// Window timers by window and ID.

#include "wnd_fixture.h"

#include <thread>

using namespace wndtest;

namespace
{

class Timers : public ::testing::Test
{
  protected:
    ManualTimers timers;
    Log log;
    LogWnd w{"w", &log};
    LogWnd v{"v", &log};

    void SetUp() override
    {
        ASSERT_TRUE(w.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 10, 10), nullptr, 0));
        ASSERT_TRUE(v.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 10, 10), nullptr, 0));
        log.clear();
    }
};

TEST_F(Timers, TimersFireByPeriodAndOrder)
{
    EXPECT_EQ(w.SetTimer(1, 100), 1u);
    EXPECT_EQ(v.SetTimer(1, 250), 1u); // the same ID on another window is another timer
    timers.source.advance(500);
    // At 500 both fall due; v has waited longest since it last fired.
    EXPECT_EQ(log, (Log{"w:timer 1", "w:timer 1", "v:timer 1", "w:timer 1", "w:timer 1", "v:timer 1",
                        "w:timer 1"}));
}

TEST_F(Timers, SettingAgainRestartsAndKillStops)
{
    w.SetTimer(3, 100);
    timers.source.advance(90);
    w.SetTimer(3, 100); // restarted: the next tick is 100 ms from now
    timers.source.advance(90);
    EXPECT_EQ(log, (Log{}));
    timers.source.advance(10);
    EXPECT_EQ(log, (Log{"w:timer 3"}));
    EXPECT_TRUE(w.KillTimer(3));
    EXPECT_FALSE(w.KillTimer(3));
    timers.source.advance(1000);
    EXPECT_EQ(log.size(), 1u);
}

// A tick asked for on another thread comes on the windows' thread with the
// next messages, and only while the timer still runs; the periods go on.
TEST_F(Timers, ATickAskedForFromAnotherThreadComesOnlyWhileTheTimerRuns)
{
    w.SetTimer(4, 1000);
    const HWND hwnd = w.m_hWnd;
    std::thread([hwnd] { gui::fire_timer_soon(hwnd, 4); }).join();
    EXPECT_EQ(log, (Log{}));
    gui::PumpMessages(false);
    EXPECT_EQ(log, (Log{"w:timer 4"}));
    timers.source.advance(1000);
    EXPECT_EQ(log, (Log{"w:timer 4", "w:timer 4"}));
    // Killed before the tick is taken, or another timer's id: nothing.
    std::thread([hwnd] {
        gui::fire_timer_soon(hwnd, 4);
        gui::fire_timer_soon(hwnd, 5);
    }).join();
    w.KillTimer(4);
    gui::PumpMessages(false);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Timers, TimerZeroWorksAndShortIntervalsAreRaised)
{
    EXPECT_EQ(w.SetTimer(0, 1), 1u);
    timers.source.advance(9);
    EXPECT_EQ(log, (Log{}));
    timers.source.advance(1);
    EXPECT_EQ(log, (Log{"w:timer 0"}));
}

TEST_F(Timers, HandlerMayChangeItsOwnTimer)
{
    // A hold delay that becomes a faster repeat, as the key buttons do.
    w.onTimer = [&](UINT_PTR id) {
        if (id == 0) {
            w.KillTimer(0);
            w.SetTimer(1, 30);
        }
    };
    w.SetTimer(0, 500);
    timers.source.advance(590);
    EXPECT_EQ(log, (Log{"w:timer 0", "w:timer 1", "w:timer 1", "w:timer 1"}));
}

TEST_F(Timers, DestroyedWindowStopsItsTimers)
{
    w.SetTimer(1, 100);
    w.SetTimer(2, 100);
    const HWND h = w.m_hWnd;
    w.DestroyWindow();
    EXPECT_FALSE(timers.source.running(h, 1));
    EXPECT_FALSE(timers.source.running(h, 2));
    log.clear();
    timers.source.advance(1000);
    EXPECT_EQ(log, (Log{}));
    EXPECT_EQ(w.SetTimer(1, 100), 0u);
}

TEST_F(Timers, TimerMessagesPassThePreTranslationChain)
{
    w.preTranslate = [](MSG* m) { return m->message == WM_TIMER && m->wParam == 2 ? TRUE : FALSE; };
    w.SetTimer(1, 100);
    w.SetTimer(2, 100);
    timers.source.advance(100);
    EXPECT_EQ(log, (Log{"w:timer 1", "w:consumed 113 2"}));
}

TEST(QtTimers, RealTimerFiresThroughTheEventLoop)
{
    Log log;
    LogWnd w("w", &log);
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 10, 10), nullptr, 0));
    log.clear();
    w.SetTimer(7, 10);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 2; }));
    EXPECT_EQ(log[0], "w:timer 7");
    w.KillTimer(7);
}

} // namespace
