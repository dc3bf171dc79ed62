// The window tests' script: a step that waits lets the loops that drain the
// message queue come to an end, and a wait that never ends fails the test
// instead of hanging it. A modal box that no script answers fails the test
// with what it says (ModalWatch).

#include "tests/ui/dialog_script.h"

#include "platform/sys/codepage.h"
#include "ui/dialogs/msgdlg.h"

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

// A box opened with no script to close it: the watch fails the test with the
// box's texts and ends its loop as Cancel; a second box is watched afresh.
TEST(ModalWatch, ABoxNoScriptAnswersFailsWithItsTextsAndIsCancelled)
{
    uitest::UiEnvironment env(0);
    uitest::ModalWatch watch(std::chrono::milliseconds(100));
    for (const wchar_t* text : {L"End of the record", L"Disc full"}) {
        SCOPED_TRACE(sys::wide_to_utf8(text));
        CMsgDlg box(text, msgbtn::Ok, 0, L"the detail line");
        ::testing::TestPartResultArray failures;
        int result = 0;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            result = static_cast<int>(box.DoModal());
        }
        ASSERT_EQ(failures.size(), 1);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("CMsgDlg"), std::string::npos) << message;
        EXPECT_NE(message.find(sys::wide_to_utf8(text)), std::string::npos) << message;
        EXPECT_NE(message.find("the detail line"), std::string::npos) << message;
        EXPECT_NE(result, static_cast<int>(msgbtn::Ok));
        EXPECT_EQ(gui::current_modal_window(), nullptr);
    }
}

// While a script is under way the loop is the script's, however long its
// step waits: the watch stays silent and the script closes the box.
TEST(ModalWatch, ABoxAScriptIsWaitingInIsLeftToTheScript)
{
    uitest::UiEnvironment env(0);
    uitest::ModalWatch watch(std::chrono::milliseconds(50));
    bool ready = false;
    QTimer::singleShot(400, [&] { ready = true; });
    uitest::DialogScript script;
    script.when([&] { return ready; }, "the ready flag").then([] {
        gui::current_modal_window()->EndModalLoop(static_cast<int>(msgbtn::Ok));
    });
    script.start();
    CMsgDlg box(L"Waiting", msgbtn::Ok, 0, L"");
    ::testing::TestPartResultArray failures;
    int result = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        result = static_cast<int>(box.DoModal());
    }
    EXPECT_EQ(failures.size(), 0);
    EXPECT_EQ(result, static_cast<int>(msgbtn::Ok));
    EXPECT_TRUE(script.finished());
}

} // namespace
