// The document window's navigation events as its parent gets them, and the
// links it refuses: out of the document's folder, or off the machine.

#include "platform/gui/browser.h"

#include "platform/gui/vkeys.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A parent that keeps every notification and may refuse a navigation.
class NotifiedParent : public CWnd
{
  public:
    struct Seen {
        UINT code;
        std::wstring url;
        std::wstring text;
        int32_t progress, progressMax;
        HWND from;
        UINT_PTR id;
    };
    std::vector<Seen> seen;
    std::function<bool(const std::wstring&)> refuse;

    // The window is destroyed while this class's override and members still exist; once the base
    // destructor runs, messages would no longer reach them.
    ~NotifiedParent() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_NOTIFY)
            return CWnd::WindowProc(message, wParam, lParam);
        const auto* n = reinterpret_cast<const SimpleBrowser::Notification*>(lParam);
        // Texts are copied into the record, so it stays valid after the message has been handled.
        seen.push_back({n->header.code, n->url.GetString(), n->text.GetString(), n->progress, n->progressMax,
                        n->header.hwndFrom, n->header.idFrom});
        // A result of 1 refuses the navigation. Only the event sent before navigating is put to
        // the refuse function, and with none set everything is allowed.
        return n->header.code == SimpleBrowser::kBeforeNavigate && refuse && refuse(n->url.GetString()) ? 1
                                                                                                        : 0;
    }

    std::vector<UINT> codes() const
    {
        std::vector<UINT> out;
        for (const Seen& s : seen)
            out.push_back(s.code);
        return out;
    }
};

class BrowserEvents : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The index has one link for each case of the link test. The word "secret" occurs only in
        // link targets there, not in the visible text, so finding it in the plain text means the
        // outside page was loaded.
        const std::filesystem::path docs = dir_.path() / "docs";
        fstest::put(docs / "index.html", "<html><head><title>Index</title></head><body>"
                                         "<a href='page2.html'>two</a> <a href='sub/deep.html'>deep</a> "
                                         "<a href='../secret.html'>up</a> <a href='escape.html'>link</a> "
                                         "<a href='http://example.org/x.html'>web</a></body></html>");
        fstest::put(docs / "page2.html", "<html><head><title>Two</title></head><body>second</body></html>");
        fstest::put(docs / "sub" / "deep.html", "<html><body>deep</body></html>");
        fstest::put(dir_.path() / "secret.html", "<html><body>secret</body></html>");
        std::filesystem::create_symlink(dir_.path() / "secret.html", docs / "escape.html");
        index_ = (docs / "index.html").wstring();
        // The parent window has to exist before the browser is created as its child. The child id
        // 77 is what the notifications later carry.
        parent_.Create(nullptr, L"", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0);
        ASSERT_TRUE(browser_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent_, 77));
    }

    // Makes the link to `href` the current one.
    void Select(const std::wstring& href)
    {
        // Steps through the links at most once per target and compares the target as written in
        // the page. FAIL leaves only this helper, so the calling test goes on.
        const std::vector<std::wstring> targets = browser_.LinkTargets();
        for (size_t i = 0; i < targets.size(); ++i) {
            browser_.NextLink();
            if (targets[static_cast<size_t>(browser_.CurrentLink())] == href)
                return;
        }
        FAIL() << "no link";
    }

    // Members are destroyed in reverse order: the browser goes before the parent it notifies, and
    // the folder with the pages goes last.
    kr7test::TempDir dir_;
    std::wstring index_;
    NotifiedParent parent_;
    SimpleBrowser browser_;
};

TEST_F(BrowserEvents, ANavigationIsToldToTheParentInTheOrderOfItsEvents)
{
    ASSERT_TRUE(browser_.Navigate(index_));
    using B = SimpleBrowser;
    EXPECT_EQ(parent_.codes(),
              (std::vector<UINT>{B::kBeforeNavigate, B::kDownloadBegin, B::kProgress, B::kDownloadComplete,
                                 B::kTitle, B::kNavigateComplete, B::kDocumentComplete}));
    for (const NotifiedParent::Seen& s : parent_.seen) {
        EXPECT_EQ(s.from, browser_.m_hWnd);
        EXPECT_EQ(s.id, 77u);
        // Only these three events carry the address; the others must leave it empty.
        const bool hasUrl =
            s.code == B::kBeforeNavigate || s.code == B::kNavigateComplete || s.code == B::kDocumentComplete;
        EXPECT_EQ(s.url, hasUrl ? index_ : L"") << s.code;
    }
    EXPECT_EQ(parent_.seen[2].progress, 100);
    EXPECT_EQ(parent_.seen[2].progressMax, 100);
    EXPECT_EQ(parent_.seen[4].text, L"Index");

    // A file that cannot be read: asked, downloaded, never complete.
    parent_.seen.clear();
    // The progress event is still sent for a missing file, but with 0 instead of 100, and the
    // title and both completion events don't follow.
    EXPECT_FALSE(browser_.Navigate((dir_.path() / "docs" / "none.html").wstring()));
    EXPECT_EQ(parent_.codes(),
              (std::vector<UINT>{B::kBeforeNavigate, B::kDownloadBegin, B::kProgress, B::kDownloadComplete}));
    EXPECT_EQ(parent_.seen[2].progress, 0);
}

TEST_F(BrowserEvents, LinksStayInTheDocumentsFolderAndOnTheMachine)
{
    struct Case {
        const wchar_t* href;
        bool followed;
    };
    const Case cases[] = {
        {L"page2.html", true},
        {L"sub/deep.html", true},
        {L"../secret.html", false},
        {L"escape.html", false}, // a link in the folder to a file outside it
        {L"http://example.org/x.html", false},
    };
    for (const Case& c : cases) {
        // Copying character by character is enough to narrow these targets, as they are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.href, c.href + std::wcslen(c.href)));
        // Every case starts again from the index, and the events of that load are cleared, so what
        // is seen afterwards comes from the link alone.
        ASSERT_TRUE(browser_.Navigate(index_));
        parent_.seen.clear();
        Select(c.href);
        EXPECT_EQ(browser_.FollowLink(), c.followed);
        if (c.followed) {
            EXPECT_NE(browser_.Address(), index_);
            EXPECT_EQ(parent_.seen.front().code, SimpleBrowser::kBeforeNavigate);
            EXPECT_TRUE(browser_.GoBack());
            EXPECT_EQ(browser_.Address(), index_);
        } else {
            EXPECT_EQ(browser_.Address(), index_);
            // The folder rule is applied before the parent is asked, so the parent can't allow
            // such a link. For escape.html the path text looks harmless, so the file it leads to
            // has to be considered.
            EXPECT_TRUE(parent_.seen.empty()) << "a refused link is not even asked for";
            EXPECT_EQ(browser_.PlainText().find(L"secret"), std::wstring::npos);
        }
    }
}

TEST_F(BrowserEvents, TheParentCanRefuseANavigation)
{
    ASSERT_TRUE(browser_.Navigate(index_));
    const std::wstring page2 = (dir_.path() / "docs" / "page2.html").wstring();
    // The function refers to the local page2, so it may be called only while this test body runs;
    // the test ends with none set.
    parent_.refuse = [&](const std::wstring& url) { return url == page2; };

    parent_.seen.clear();
    EXPECT_FALSE(browser_.Navigate(page2));
    // A refusal comes before the download begins, so no other event may follow.
    EXPECT_EQ(parent_.codes(), std::vector<UINT>{SimpleBrowser::kBeforeNavigate});
    EXPECT_EQ(browser_.Address(), index_);
    Select(L"page2.html");
    EXPECT_FALSE(browser_.FollowLink());
    EXPECT_EQ(browser_.Address(), index_);

    // Back and forward are navigations too: a refused one keeps the place.
    parent_.refuse = nullptr;
    // No new selection is needed: the refused attempt left page2.html as the current link.
    ASSERT_TRUE(browser_.FollowLink());
    ASSERT_TRUE(browser_.GoBack());
    parent_.refuse = [&](const std::wstring& url) { return url == page2; };
    // The refused step must also keep the forward entry, since the same call succeeds once the
    // refusal is lifted.
    EXPECT_FALSE(browser_.GoForward());
    EXPECT_EQ(browser_.Address(), index_);
    parent_.refuse = nullptr;
    EXPECT_TRUE(browser_.GoForward());
    EXPECT_EQ(browser_.Address(), page2);
}

} // namespace
