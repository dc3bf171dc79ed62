// The window tests' script: a step that waits lets the loops that drain the
// message queue come to an end, and a wait that never ends fails the test
// instead of hanging it.

#include "tests/ui/dialog_script.h"

#include <gtest/gtest-spi.h>

#include <QTimer>

#include <chrono>

namespace
{

// Pumps until the script is through or `seconds` have passed.
bool pump_until_finished(const uitest::DialogScript& script, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!script.finished() && std::chrono::steady_clock::now() < end)
        gui::PumpMessages(false);
    return script.finished();
}

TEST(DialogScriptWaits, AWaitingStepLetsALoopThatDrainsTheQueueEnd)
{
    uitest::UiEnvironment env(0);
    bool ready = false;
    bool after = false;
    uitest::DialogScript script;
    script.when([&] { return ready; }, "the ready flag").then([&] { after = true; }).start();
    // Runs every queued message until none is left: the waiting step must
    // not keep one queued all the time.
    gui::PumpMessages(false);
    EXPECT_FALSE(script.finished());
    EXPECT_FALSE(after);
    // What it waits for comes from outside the queue (here a Qt timer).
    QTimer::singleShot(20, [&] { ready = true; });
    EXPECT_TRUE(pump_until_finished(script, 10));
    EXPECT_TRUE(after);
}

TEST(DialogScriptWaits, AStepThatNeverHoldsFailsNamingItsWaitAndEndsTheModalLoop)
{
    uitest::UiEnvironment env(0);
    CWnd dialog;
    ASSERT_TRUE(dialog.Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 100, 100}, env.main(), 0));
    bool after = false;
    int result = 0;
    uitest::DialogScript script;
    script.limit(std::chrono::milliseconds(50))
        .when([] { return false; }, "a window that never opens")
        .then([&] { after = true; })
        .start();
    EXPECT_NONFATAL_FAILURE(result = dialog.RunModalLoop(), "a window that never opens");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(after);
    dialog.DestroyWindow();
}

} // namespace
