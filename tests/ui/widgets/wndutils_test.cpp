// The window lookups and geometry shortcuts over a small tree of child
// windows of the main window.

#include "ui/widgets/wndutils.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

class WindowTree : public ::testing::Test
{
  protected:
    // The caller owns the returned window and must keep the pointer while the tree is in use.
    // Locals go in reverse order, so children declared after their parent are destroyed before it.
    // Passing 0 for `visible` makes a hidden window.
    std::unique_ptr<CWnd> child(CWnd* parent, const wchar_t* text, RECT rect, DWORD visible = WS_VISIBLE,
                                const wchar_t* cls = nullptr)
    {
        auto w = std::make_unique<CWnd>();
        w->Create(cls, text, WS_CHILD | visible, rect, parent, 0);
        return w;
    }
    uitest::UiEnvironment env_{0};
};

TEST_F(WindowTree, FindsByTextDepthFirstAndListsByClassNameAndVisibility)
{
    CWnd* main = env_.main();
    // z-order: a new child goes to the bottom, so a is the top child.
    auto a = child(main, L"A", {0, 0, 100, 100});
    // Has the same text as b further down, so the lookup has to choose between a nested window and
    // a direct child.
    auto a1 = child(a.get(), L"target", {0, 0, 10, 10});
    auto b = child(main, L"target", {0, 200, 100, 300}, 0, L"Edit");
    auto c = child(main, L"C", {0, 300, 100, 400}, WS_VISIBLE, L"Edit");

    // a's own descendant comes before its later sibling.
    EXPECT_EQ(FindChildByText(main, L"target"), a1.get());
    EXPECT_EQ(FindChildByText(main, L"none"), nullptr);
    EXPECT_EQ(FindChildByText(nullptr, L"A"), nullptr);

    // A null class name or text matches anything. Hidden windows are listed unless the last
    // argument is true, which leaves out b.
    EXPECT_EQ(ListChildWindows(main, L"Edit", nullptr, false), (std::vector<CWnd*>{b.get(), c.get()}));
    EXPECT_EQ(ListChildWindows(main, L"Edit", nullptr, true), (std::vector<CWnd*>{c.get()}));
    // a1 has this text too but is missing from the list: ListChildWindows looks at direct
    // children, while FindChildByText goes deeper.
    EXPECT_EQ(ListChildWindows(main, nullptr, L"target", false), (std::vector<CWnd*>{b.get()}));
}

// Every descendant once, each before its own children and those before its
// next sibling; a window without children (and no window) yields none.
TEST_F(WindowTree, TheWalkerVisitsEveryDescendantInPreOrder)
{
    CWnd* main = env_.main();
    auto a = child(main, L"a", {0, 0, 100, 100});
    auto a1 = child(a.get(), L"a1", {0, 0, 10, 10});
    auto a11 = child(a1.get(), L"a11", {0, 0, 5, 5});
    auto a2 = child(a.get(), L"a2", {0, 20, 10, 30});
    auto b = child(main, L"b", {0, 200, 100, 300}, 0);
    // b is hidden, and the walker still visits it and goes on into its child.
    auto b1 = child(b.get(), L"b1", {0, 0, 10, 10});

    std::vector<CWnd*> visited;
    ChildWindowWalker walker(main);
    for (CWnd* w = walker.Next(); w != nullptr; w = walker.Next())
        visited.push_back(w);
    EXPECT_EQ(visited, (std::vector<CWnd*>{a.get(), a1.get(), a11.get(), a2.get(), b.get(), b1.get()}));
    EXPECT_EQ(walker.Next(), nullptr) << "the walk stays over";

    ChildWindowWalker leaf(a11.get());
    // a11 has no children, and the walk does not move on to a2 or b: it stays below the window it
    // was given.
    EXPECT_EQ(leaf.Next(), nullptr);
    ChildWindowWalker none(nullptr);
    EXPECT_EQ(none.Next(), nullptr);
}

TEST_F(WindowTree, SortsTopToBottomThenLeftToRight)
{
    CWnd* main = env_.main();
    auto lowLeft = child(main, L"1", {0, 50, 10, 60});
    auto highRight = child(main, L"2", {50, 10, 60, 20});
    auto highLeft = child(main, L"3", {5, 10, 15, 20});
    std::vector<CWnd*> windows{lowLeft.get(), highRight.get(), highLeft.get()};
    std::sort(windows.begin(), windows.end(), CompareWindowsByPosition);
    // The two windows with top 10 come before the one with top 50, though that one is furthest
    // left; between those two, left 5 goes before left 50.
    EXPECT_EQ(windows, (std::vector<CWnd*>{highLeft.get(), highRight.get(), lowLeft.get()}));
    // The rectangle is relative to the parent, the same numbers the window was created with, and
    // not in screen coordinates.
    EXPECT_EQ(GetNormalWindowRect(highRight.get()), CRect(50, 10, 60, 20));
    EXPECT_EQ(GetNormalTopLeft(lowLeft.get()), CPoint(0, 50));
    EXPECT_EQ(GetClientWidth(highRight.get()), 10);
    EXPECT_EQ(GetWindowTextOf(highLeft.get()), L"3");

    MoveWindowToTop(highLeft.get());
    // GW_CHILD gives the topmost child. highLeft was created last and so stood below the other
    // two.
    EXPECT_EQ(main->GetWindow(GW_CHILD), highLeft.get());
}

TEST_F(WindowTree, ForcesTheFocusIntoADisabledParent)
{
    CWnd* main = env_.main();
    auto parent = child(main, L"P", {0, 0, 100, 100});
    auto inner = child(parent.get(), L"I", {0, 0, 10, 10});
    parent->EnableWindow(FALSE);
    inner->SetFocus();
    // SetFocus is refused for a window inside a disabled parent, even though the window itself is
    // enabled.
    EXPECT_NE(CWnd::GetFocus(), inner.get());
    ForceFocus(inner.get());
    EXPECT_EQ(CWnd::GetFocus(), inner.get());
    // ForceFocus must leave the parent as disabled as it found it.
    EXPECT_FALSE(parent->IsWindowEnabled());
}

} // namespace
