// Posting and sending messages, the pre-translation chain, the input pump.

#include "wnd_fixture.h"

#include <atomic>

using namespace wndtest;

namespace
{

class Messages : public ::testing::Test
{
  protected:
    // Declared first so that it outlives the windows, whose destructors call DestroyWindow and may
    // still log.
    Log log;
    LogWnd top{"top", &log};
    LogWnd child{"child", &log};

    // No window is given the focus here, so tests that send keys or the wheel to the child call
    // SetFocus themselves.
    void SetUp() override
    {
        ASSERT_TRUE(top.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 100, 100), nullptr, 0));
        ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(0, 0, 50, 50), &top, 1));
        gui::PumpMessages(false);
        log.clear();
    }
};

TEST_F(Messages, PostedMessagesFromAWorkerArriveInOrder)
{
    constexpr int kCount = 2000;
    const HWND target = child.m_hWnd;
    // The worker gets a copy of the handle and never touches the window object. The received list
    // is filled by WindowProc while this thread pumps, so it needs no lock.
    std::thread worker([target] {
        for (int i = 0; i < kCount; ++i)
            ::PostMessage(target, WM_APP + 1, static_cast<WPARAM>(i), 0);
    });
    ASSERT_TRUE(pump_until([&] { return child.messages(WM_APP + 1).size() == kCount; }));
    worker.join();
    const auto got = child.messages(WM_APP + 1);
    // Each wParam is its place in the posting order, so a lost, doubled or swapped message shows
    // up as a mismatch at that index.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)].wParam, static_cast<WPARAM>(i)) << "at " << i;
}

TEST_F(Messages, PostedMessagesKeepTheirOrderWithKeyInput)
{
    child.SetFocus();
    child.PostMessage(WM_APP + 1, 1);
    qt_key(&top, true, Qt::Key_F2);
    child.PostMessage(WM_APP + 1, 2);
    gui::PumpMessages(false);
    // Key input and posted messages share one order. F2 makes no character, so the key-down is the
    // only entry between the two posts.
    ASSERT_EQ(child.received.size(), 3u);
    EXPECT_EQ(child.received[0].message, WM_APP + 1u);
    EXPECT_EQ(child.received[1].message, WM_KEYDOWN);
    EXPECT_EQ(child.received[2].wParam, 2u);
}

TEST_F(Messages, PostingDoesNotRunTheHandlerUntilTheLoopRuns)
{
    child.PostMessage(WM_APP + 3, 7);
    EXPECT_TRUE(child.received.empty());
    gui::PumpMessages(false);
    // LogWnd logs the offset from WM_APP and then wParam, hence 3 and 7.
    EXPECT_EQ(log, (Log{"child:app 3 7"}));
}

TEST_F(Messages, SendCallsAtOnceAndReturnsTheResult)
{
    // Answers one private message with twice its wParam, so 21 gives 42 and 50 gives 100. The rest
    // must go on to CWnd, or the window would lose its default handling.
    struct Answering : CWnd {
        LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override
        {
            if (m == WM_APP + 9)
                return static_cast<LRESULT>(wp * 2);
            return CWnd::WindowProc(m, wp, lp);
        }
    } w;
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 1, 1), nullptr, 0));
    EXPECT_EQ(w.SendMessage(WM_APP + 9, 21), 42);

    // From another thread the call waits for the user-interface thread.
    std::atomic<LRESULT> fromWorker{0};
    std::atomic<bool> done{false};
    const HWND h = w.m_hWnd;
    std::thread worker([&] {
        fromWorker = ::SendMessage(h, WM_APP + 9, 50, 0);
        // Set after the result is stored, so a reader that sees done also sees the answer.
        done = true;
    });
    // This thread has to keep pumping until the worker is finished. Joining straight away would
    // deadlock, because the worker's SendMessage waits for the handler to run here.
    ASSERT_TRUE(pump_until([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker.load(), 100);
}

TEST_F(Messages, MessagesForADestroyedWindowAreDropped)
{
    auto* gone = new LogWnd("gone", &log);
    ASSERT_TRUE(gone->Create(nullptr, nullptr, WS_CHILD, rect(0, 0, 1, 1), &top, 2));
    const HWND h = gone->m_hWnd;
    // Posting succeeds because the window still exists; it is deleted with the message still in
    // the queue.
    ASSERT_TRUE(::PostMessage(h, WM_APP + 1, 0, 0));
    delete gone;
    // Drops the entries that creating and destroying the window wrote, so that anything logged
    // later could only come from the stale message.
    log.clear();
    gui::PumpMessages(false); // the queued message finds no window
    EXPECT_EQ(log, (Log{}));
    // Once the window is gone, a post to its old handle reports failure and a send returns 0
    // without reaching a handler.
    EXPECT_FALSE(::PostMessage(h, WM_APP + 1, 0, 0));
    EXPECT_EQ(::SendMessage(h, WM_APP + 1, 0, 0), 0);
}

TEST_F(Messages, PostedMessagesPassThePreTranslationChain)
{
    std::vector<std::string> order;
    child.preTranslate = [&](MSG* m) {
        order.push_back("child");
        return m->wParam == 1 ? TRUE : FALSE;
    };
    top.preTranslate = [&](MSG* m) {
        order.push_back("top");
        return m->wParam == 2 ? TRUE : FALSE;
    };
    child.PostMessage(WM_APP + 4, 1);
    child.PostMessage(WM_APP + 4, 2);
    child.PostMessage(WM_APP + 4, 3);
    gui::PumpMessages(false);
    // Message 1 stops at the child, message 2 goes on to the parent and stops there, and message 3
    // passes both: one, two and two calls. Only message 3 is then delivered.
    EXPECT_EQ(order, (std::vector<std::string>{"child", "child", "top", "child", "top"}));
    ASSERT_EQ(child.messages(WM_APP + 4).size(), 1u);
    EXPECT_EQ(child.messages(WM_APP + 4)[0].wParam, 3u);
}

TEST_F(Messages, PumpWithDropInputThrowsAwayKeysAndClicksButNotPostedMessages)
{
    child.SetFocus();
    qt_key(&top, true, Qt::Key_A, "a");
    qt_mouse(&child, QEvent::MouseButtonPress, 3, 3);
    child.PostMessage(WM_APP + 2, 5);
    gui::PumpMessages(true);
    EXPECT_TRUE(child.messages(WM_KEYDOWN).empty());
    // A key-down that is thrown away is never translated, so its character does not appear either.
    EXPECT_TRUE(child.messages(WM_CHAR).empty());
    EXPECT_TRUE(child.messages(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(child.messages(WM_APP + 2).size(), 1u);
    // Input after the pump is delivered again.
    qt_key(&top, true, Qt::Key_B, "b");
    gui::PumpMessages(false);
    EXPECT_EQ(child.messages(WM_KEYDOWN).size(), 1u);
}

TEST_F(Messages, PeekMessageLooksAtAndTakesQueuedMessages)
{
    child.PostMessage(WM_APP + 1, 1);
    top.PostMessage(WM_APP + 2, 2);
    MSG m;
    // The window filter skips the child's older message and finds the parent's. PM_NOREMOVE leaves
    // it queued, and the final pump below still delivers it.
    EXPECT_TRUE(::PeekMessage(&m, top.m_hWnd, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_APP + 2u);
    EXPECT_FALSE(::PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
    // With no window and a message range of 0 to 0 nothing is filtered, so the oldest message is
    // taken, the child's.
    EXPECT_TRUE(::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ::DispatchMessage(&m);
    EXPECT_EQ(log, (Log{"child:app 1 1"}));
    gui::PumpMessages(false);
    EXPECT_EQ(log, (Log{"child:app 1 1", "top:app 2 2"}));
    // Both messages have been used up, one by the peek with PM_REMOVE and one by the pump.
    EXPECT_FALSE(::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, MouseGoesToTheCaptureWindowInItsOwnCoordinates)
{
    LogWnd other("other", &log);
    ASSERT_TRUE(other.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(60, 10, 90, 40), &top, 2));
    gui::PumpMessages(false);
    log.clear();
    EXPECT_EQ(child.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &child);
    qt_mouse(&other, QEvent::MouseButtonPress, 5, 6);
    gui::PumpMessages(false);
    ASSERT_EQ(child.messages(WM_LBUTTONDOWN).size(), 1u);
    const MSG down = child.messages(WM_LBUTTONDOWN)[0];
    // The click at (5, 6) in a window placed at (60, 10) is (65, 16) in the parent. The child
    // starts at the parent's origin, so its coordinates are the same, and they lie outside its 50
    // by 50 area.
    EXPECT_EQ(CPoint(down.lParam), CPoint(65, 16));
    EXPECT_EQ(down.wParam & MK_LBUTTON, MK_LBUTTON);

    // SetCapture returns the previous holder, which is told of the loss during the call, with no
    // pump needed.
    EXPECT_EQ(other.SetCapture(), &child);
    EXPECT_EQ(log, (Log{"child:capturechanged"}));
    ::ReleaseCapture();
    EXPECT_EQ(log, (Log{"child:capturechanged", "other:capturechanged"}));
    qt_mouse(&other, QEvent::MouseButtonRelease, 5, 6);
    gui::PumpMessages(false);
    // With the capture released, the mouse goes to the window that Qt delivered it to.
    EXPECT_EQ(other.messages(WM_LBUTTONUP).size(), 1u);
}

TEST_F(Messages, WheelGoesToTheFocusWindowAndDefaultPassesItToTheParent)
{
    child.SetFocus();
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Sent to the parent's widget on purpose: the focus decides who gets the wheel, not Qt's
    // receiver.
    QApplication::sendEvent(widget_of(&top), &e);
    gui::PumpMessages(false);
    ASSERT_EQ(child.messages(WM_MOUSEWHEEL).size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(child.messages(WM_MOUSEWHEEL)[0].wParam), 120);
    // CWnd's default handling sent it on to the parent.
    EXPECT_EQ(top.messages(WM_MOUSEWHEEL).size(), 1u);
}

} // namespace
