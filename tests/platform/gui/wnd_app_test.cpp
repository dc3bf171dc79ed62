// The application object: its main window, its place in the
// pre-translation chain and its message loop.

#include "wnd_fixture.h"

#include "platform/gui/app.h"

#include <QCloseEvent>

using namespace wndtest;

namespace
{

class TestApp : public CWinApp
{
  public:
    std::vector<UINT> seen;
    int exitCode = 3;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        seen.push_back(msg->message);
        return FALSE;
    }
    int ExitInstance() override { return exitCode; }
};

TEST(WinApp, MainWindowAndApplicationCloseThePreTranslationChain)
{
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    Log log;
    LogWnd main("main", &log);
    LogWnd tool("tool", &log); // a top-level window that is not under the main window
    ASSERT_TRUE(main.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 50, 50), nullptr, 0));
    ASSERT_TRUE(tool.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(60, 0, 90, 50), nullptr, 0));
    app.m_pMainWnd = &main;
    EXPECT_EQ(AfxGetMainWnd(), &main);

    tool.SetFocus();
    gui::PumpMessages(false); // the first paints
    app.seen.clear();
    std::vector<std::string> order;
    tool.preTranslate = [&](MSG*) {
        order.push_back("tool");
        return FALSE;
    };
    main.preTranslate = [&](MSG*) {
        order.push_back("main");
        return FALSE;
    };
    qt_key(&tool, true, Qt::Key_F7);
    gui::PumpMessages(false);
    EXPECT_EQ(order, (std::vector<std::string>{"tool", "main"}));
    EXPECT_EQ(app.seen, (std::vector<UINT>{WM_KEYDOWN}));
    EXPECT_EQ(tool.messages(WM_KEYDOWN).size(), 1u);

    main.DestroyWindow();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(WinApp, RunEndsWhenTheMainWindowIsDestroyed)
{
    TestApp app;
    Log log;
    LogWnd main("main", &log);
    ASSERT_TRUE(main.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 50, 50), nullptr, 0));
    app.m_pMainWnd = &main;
    main.onApp = [&](UINT, WPARAM, LPARAM) { main.PostMessage(WM_CLOSE); };
    main.PostMessage(WM_APP, 0);
    EXPECT_EQ(app.Run(), 3);
    EXPECT_FALSE(main.IsWindow()); // WM_CLOSE's default processing destroyed it
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(WinApp, NewestApplicationObjectIsTheApplication)
{
    {
        TestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(WindowWidget, WidgetDeletedBehindTheLayersBackLeavesNoWindow)
{
    Log log;
    LogWnd top("top", &log);
    LogWnd child("child", &log);
    ASSERT_TRUE(top.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 50, 50), nullptr, 0));
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD, rect(0, 0, 5, 5), &top, 1));
    const HWND h = child.m_hWnd;
    delete widget_of(&top); // as Qt does with windows left when its application ends
    EXPECT_FALSE(top.IsWindow());
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(top.DestroyWindow());
    top.Invalidate();
    EXPECT_EQ(top.GetSurface(), nullptr);
}

} // namespace

// The window manager's close request (the close button of the desktop)
// reaches the window as WM_CLOSE, unless its close command is grayed.
TEST(WinApp, AGrayedCloseCommandIgnoresTheWindowManagersClose)
{
    Log log;
    LogWnd main("main", &log);
    ASSERT_TRUE(main.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 50, 50), nullptr, 0));
    const auto closeRequest = [&] {
        QCloseEvent e;
        QApplication::sendEvent(widget_of(&main), &e);
        gui::PumpMessages(false);
    };
    EXPECT_TRUE(main.EnableCloseCommand(false));
    closeRequest();
    EXPECT_TRUE(main.IsWindow());
    EXPECT_FALSE(main.EnableCloseCommand(true));
    closeRequest();
    EXPECT_FALSE(main.IsWindow()); // WM_CLOSE's default processing destroyed it
}
