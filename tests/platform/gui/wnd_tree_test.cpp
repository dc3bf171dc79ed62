// Creating, placing, showing and destroying windows.

#include "wnd_fixture.h"

using namespace wndtest;

namespace
{

// The tests share one small tree: top covers (10,20) to (210,120) on the screen, with a and b as
// its children, IDs 1 and 2, placed in top's client coordinates. Lines logged by creation are
// dropped, so each test sees only its own.
class WindowTree : public ::testing::Test
{
  protected:
    Log log;
    LogWnd top{"top", &log};
    LogWnd a{"a", &log};
    LogWnd b{"b", &log};

    void SetUp() override
    {
        ASSERT_TRUE(top.Create(nullptr, L"Top", WS_POPUP | WS_VISIBLE, rect(10, 20, 210, 120), nullptr, 0));
        ASSERT_TRUE(
            a.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect(0, 0, 50, 40), &top, 1));
        ASSERT_TRUE(
            b.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect(100, 10, 150, 30), &top, 2));
        log.clear();
    }
};

TEST(WindowCreate, HandlersRunInWindowsOrderBeforeCreateReturns)
{
    Log log;
    LogWnd top("top", &log);
    ASSERT_TRUE(top.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(10, 20, 210, 120), nullptr, 0));
    // The rectangle gives edges, so 10 to 210 and 20 to 120 become size 200x100. The show line
    // comes from WS_VISIBLE; the child below is created without it and logs none.
    EXPECT_EQ(log, (Log{"top:create", "top:size 200x100", "top:move 10,20", "top:show"}));

    log.clear();
    LogWnd hidden("child", &log);
    ASSERT_TRUE(hidden.Create(nullptr, nullptr, WS_CHILD, rect(1, 2, 4, 6), &top, 7));
    EXPECT_EQ(log, (Log{"child:create", "child:size 3x4", "child:move 1,2"}));
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_EQ(hidden.GetDlgCtrlID(), 7);
    EXPECT_EQ(hidden.GetParent(), &top);
}

TEST(WindowCreate, CreateHandlerRefusingFailsCreateWithOnlyNcDestroy)
{
    Log log;
    LogWnd w("w", &log);
    w.createResult = -1;
    EXPECT_FALSE(w.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 10, 10), nullptr, 0));
    // A result of -1 from the create handler undoes the window. No destroy line appears, since the
    // window never came fully into being, but the final cleanup handlers still run.
    EXPECT_EQ(log, (Log{"w:create", "w:ncdestroy", "w:postncdestroy"}));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_FALSE(w.IsWindow());
}

TEST(WindowCreate, ChildWithoutParentAndSecondCreateFail)
{
    CWnd orphan;
    EXPECT_FALSE(orphan.Create(nullptr, nullptr, WS_CHILD, rect(0, 0, 1, 1), nullptr, 0));
    CWnd once;
    ASSERT_TRUE(once.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 1, 1), nullptr, 0));
    // An object holds one window at a time, so a second Create fails while the first window
    // exists.
    EXPECT_FALSE(once.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 1, 1), nullptr, 0));
}

TEST(WindowCreate, PreCreateWindowChangesTheRecord)
{
    struct Placed : CWnd {
        BOOL PreCreateWindow(CREATESTRUCT& cs) override
        {
            // The record holds a position and an extent rather than edges: x 5 with cx 30 gives a
            // right edge of 35, while y and cy keep the values passed to Create.
            cs.x = 5;
            cs.cx = 30;
            return TRUE;
        }
    } w;
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 10, 10), nullptr, 0));
    CRect r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(5, 0, 35, 10));
}

TEST_F(WindowTree, FirstChildIsTopOfZOrderAndNewChildrenGoBelow)
{
    // a was created first and stays on top; b was added beneath it.
    EXPECT_EQ(top.GetWindow(GW_CHILD), &a);
    EXPECT_EQ(a.GetWindow(GW_HWNDNEXT), &b);
    EXPECT_EQ(b.GetWindow(GW_HWNDNEXT), nullptr);
    EXPECT_EQ(b.GetWindow(GW_HWNDPREV), &a);
    EXPECT_EQ(top.GetDlgItem(2), &b);
    EXPECT_EQ(top.GetDlgItem(9), nullptr);

    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE. Without those flags b would move
    // to the origin and shrink to nothing.
    b.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(top.GetWindow(GW_CHILD), &b);
    EXPECT_EQ(b.GetWindow(GW_HWNDNEXT), &a);
    // Only the z-order changed.
    EXPECT_EQ(log, (Log{}));
}

TEST_F(WindowTree, MovingSendsMoveThenSizeOnlyForWhatChanged)
{
    // The arguments are position, width and height. The size equals a's present 50x40, so only a
    // move is reported.
    a.MoveWindow(5, 6, 50, 40);
    EXPECT_EQ(log, (Log{"a:move 5,6"}));
    log.clear();
    // SWP_NOMOVE makes the two zeros meaningless, and SWP_NOZORDER does the same for the null
    // window.
    a.SetWindowPos(nullptr, 0, 0, 70, 80, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(log, (Log{"a:size 70x80"}));
    log.clear();
    a.MoveWindow(1, 2, 3, 4);
    EXPECT_EQ(log, (Log{"a:move 1,2", "a:size 3x4"}));
    log.clear();
    a.MoveWindow(1, 2, 3, 4);
    EXPECT_EQ(log, (Log{}));

    CRect client;
    a.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 3, 4));
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(a.GetWindowPlacement(&wp));
    // The placement gives edges in the parent's coordinates: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(1, 2, 4, 6));
}

TEST_F(WindowTree, ScreenCoordinatesAddTheParentsOrigins)
{
    CRect r;
    b.GetWindowRect(&r);
    // b sits at (100,10) inside top at (10,20), so its origin is (110,30); its size of 50x20 gives
    // the far corner (160,50).
    EXPECT_EQ(r, CRect(110, 30, 160, 50));
    CPoint p(3, 4);
    b.ClientToScreen(&p);
    EXPECT_EQ(p, CPoint(113, 34));
    top.ScreenToClient(&p);
    // The point is now in screen coordinates, and taking off top's origin gives 113 - 10 = 103 and
    // 34 - 20 = 14.
    EXPECT_EQ(p, CPoint(103, 14));
    EXPECT_EQ(::WindowFromPoint(CPoint(113, 34)), b.m_hWnd);
    EXPECT_EQ(::WindowFromPoint(CPoint(205, 110)), top.m_hWnd);
    EXPECT_EQ(::WindowFromPoint(CPoint(500, 500)), nullptr);
    b.EnableWindow(FALSE);
    // A disabled child is passed over, so the hit falls through to its parent.
    EXPECT_EQ(::WindowFromPoint(CPoint(113, 34)), top.m_hWnd);
}

TEST_F(WindowTree, HidingTheParentHidesTheChildrenWithoutChangingTheirStyle)
{
    // ShowWindow returns whether the window was visible before, hence TRUE here and FALSE on the
    // repeated hide.
    EXPECT_TRUE(top.ShowWindow(SW_HIDE));
    EXPECT_EQ(log, (Log{"top:hide"}));
    EXPECT_FALSE(a.IsWindowVisible());
    // Visibility depends on the ancestors as well as on the window's own style bit. The bit stays
    // set, so showing top brings a back without a call on a.
    EXPECT_TRUE(a.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(top.ShowWindow(SW_HIDE)); // already hidden: no message
    EXPECT_EQ(log.size(), 1u);
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(a.IsWindowVisible());
}

TEST_F(WindowTree, EnablingSendsEnableAndReportsThePreviousState)
{
    // The result tells whether the window was disabled before the call: no, then yes, then yes.
    // The second call changes nothing and so logs nothing.
    EXPECT_FALSE(a.EnableWindow(FALSE));
    EXPECT_TRUE(a.EnableWindow(FALSE));
    EXPECT_FALSE(a.IsWindowEnabled());
    EXPECT_TRUE(a.EnableWindow(TRUE));
    EXPECT_EQ(log, (Log{"a:disable", "a:enable"}));
}

TEST_F(WindowTree, NextTabItemSkipsHiddenAndDisabledWindowsAndWraps)
{
    // Children are now in the order a, b, c, plain. c gets no log, since only the walk matters
    // here.
    LogWnd c("c", nullptr);
    ASSERT_TRUE(c.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect(0, 0, 1, 1), &top, 3));
    CWnd plain;
    ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(0, 0, 1, 1), &top, 4));
    EXPECT_EQ(top.GetNextDlgTabItem(&a), &b);
    EXPECT_EQ(top.GetNextDlgTabItem(&c), &a); // wraps past the window without WS_TABSTOP
    b.EnableWindow(FALSE);
    EXPECT_EQ(top.GetNextDlgTabItem(&a), &c);
    c.ShowWindow(SW_HIDE);
    EXPECT_EQ(top.GetNextDlgTabItem(&a), &a); // no other: the walk ends at the start
    // TRUE walks backwards, and with b disabled and c hidden it also ends at a.
    EXPECT_EQ(top.GetNextDlgTabItem(&a, TRUE), &a);
}

TEST_F(WindowTree, DestroyingSendsDestroyParentsFirstAndNcDestroyChildrenFirst)
{
    // Handles are copied first, because destruction resets m_hWnd to null and the checks below
    // need the old values.
    const HWND ht = top.m_hWnd, ha = a.m_hWnd, hb = b.m_hWnd;
    EXPECT_TRUE(top.DestroyWindow());
    // Destroy lines go down the tree, with siblings in z-order. The ncdestroy lines come back up
    // in reverse, b before a before top, so a parent finishes only after its children.
    EXPECT_EQ(log, (Log{"top:destroy", "a:destroy", "b:destroy", "b:ncdestroy", "b:postncdestroy",
                        "a:ncdestroy", "a:postncdestroy", "top:ncdestroy", "top:postncdestroy"}));
    for (HWND h : {ht, ha, hb}) {
        EXPECT_FALSE(::IsWindow(h));
        EXPECT_EQ(CWnd::FromHandle(h), nullptr);
    }
    EXPECT_EQ(a.m_hWnd, nullptr);
    EXPECT_FALSE(a.DestroyWindow());
    EXPECT_FALSE(::PostMessage(ha, WM_APP, 0, 0));

    // A new window never gets an old handle back.
    CWnd again;
    ASSERT_TRUE(again.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 1, 1), nullptr, 0));
    EXPECT_NE(again.m_hWnd, ht);
    EXPECT_NE(again.m_hWnd, ha);
    EXPECT_NE(again.m_hWnd, hb);
}

TEST_F(WindowTree, ObjectDeletedInsideItsDestroyHandlerIsSafe)
{
    // A child object that deletes itself when its window goes (the usual
    // self-deleting pattern), destroyed as part of its parent.
    struct SelfDeleting : CWnd {
        // Points to a flag outside the object, which can still be read after the object has
        // deleted itself.
        bool* gone;
        explicit SelfDeleting(bool* g) : gone(g) {}
        void PostNcDestroy() override
        {
            *gone = true;
            delete this;
        }
    };
    bool gone = false;
    auto* child = new SelfDeleting(&gone);
    ASSERT_TRUE(child->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(0, 0, 5, 5), &a, 0));
    // Copied now, because child dangles once a has been destroyed.
    const HWND h = child->m_hWnd;
    a.DestroyWindow();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(::IsWindow(h));
}

TEST(WindowDestroy, ChildObjectDeletedByItsOwnersDestroyHandler)
{
    Log log;
    struct Owner : LogWnd {
        using LogWnd::LogWnd;
        LogWnd* kid = nullptr;
        void OnDestroy() override
        {
            // The base handler runs first so that "o:destroy" is logged before the lines of the
            // child deleted next.
            LogWnd::OnDestroy();
            delete kid; // the owner frees its child object in its destroy handler
            kid = nullptr;
        }
    } owner("o", &log);
    ASSERT_TRUE(owner.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 50, 50), nullptr, 0));
    owner.kid = new LogWnd("k", &log);
    ASSERT_TRUE(owner.kid->Create(nullptr, nullptr, WS_CHILD, rect(0, 0, 5, 5), &owner, 0));
    // Taken before the destroy, which deletes kid and sets the pointer to null.
    const HWND hk = owner.kid->m_hWnd;
    log.clear();
    owner.DestroyWindow();
    // The child's destructor destroyed its window at once; the owner's
    // destruction went on without it.
    EXPECT_EQ(log, (Log{"o:destroy", "k:destroy", "k:ncdestroy", "k:postncdestroy", "o:ncdestroy",
                        "o:postncdestroy"}));
    EXPECT_FALSE(::IsWindow(hk));
    EXPECT_FALSE(owner.IsWindow());
}

TEST_F(WindowTree, WindowTextAndClassName)
{
    a.SetWindowText(L"Hello");
    EXPECT_EQ(a.WindowText(), L"Hello");
    EXPECT_EQ(a.GetWindowTextLength(), 5);
    wchar_t buf[4];
    // The buffer of four takes three characters and the terminator, so the text is cut to "Hel"
    // and the returned count leaves the terminator out.
    EXPECT_EQ(a.GetWindowText(buf, 4), 3);
    EXPECT_EQ(std::wstring(buf), L"Hel");
    std::wstring s;
    top.GetWindowText(s);
    EXPECT_EQ(s, L"Top");

    CWnd edit;
    ASSERT_TRUE(edit.Create(L"Edit", nullptr, WS_CHILD, rect(0, 0, 1, 1), &top, 5));
    wchar_t cls[16];
    // The count again excludes the terminator: "Edit" gives 4.
    EXPECT_EQ(::GetClassName(edit.m_hWnd, cls, 16), 4);
    EXPECT_EQ(std::wstring(cls), L"Edit");
}

} // namespace
