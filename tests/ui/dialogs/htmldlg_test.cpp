// The help viewer offscreen, driven by keys in both key models: the
// document loads after the dialog shows, scrolls, follows a local link and
// comes back, refuses a network link, and the content key returns to the
// start document.

#include "ui/dialogs/htmldlg.h"

#include "platform/gui/vkeys.h"

#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

class HtmlDlgTest : public KeyModelTest
{
  protected:
    void SetUp() override
    {
        KeyModelTest::SetUp();
        std::string body = "<html><body><h1>Manual</h1>"
                           "<p><a href=\"second.html#top\">Measuring</a> and "
                           "<a href=\"http://example.invalid/x.html\">Online</a></p>";
        for (int i = 0; i < 80; ++i)
            body += "<p>Line " + std::to_string(i) + " of the start page.</p>";
        body += "</body></html>";
        kr7test::write_bytes(dir_.path() / "index.html", body);
        kr7test::write_bytes(
            dir_.path() / "second.html",
            "<html><body><p>Second page</p><a href=\"index.html\">Back to start</a></body></html>");
        start_ = (dir_.path() / "index.html").wstring();
        second_ = (dir_.path() / "second.html").wstring();
    }

    // The function key of an action in the key model under test.
    UINT Key(UINT panelKey, UINT legendKey) const { return panel() ? panelKey : legendKey; }

    kr7test::TempDir dir_;
    std::wstring start_, second_;
};

TEST_P(HtmlDlgTest, KeysScrollFollowLinksAndReturn)
{
    HtmlDlg dlg;
    dlg.address = start_;
    SimpleBrowser& browser = dlg.Browser();
    std::wstring shownFirst = L"-";
    int afterDown = 0, afterPage = 0;
    QImage shot;
    DialogScript script;
    script.then([&] { shownFirst = browser.Address(); })
        .when([&] { return !browser.Address().empty(); })
        .then([&] { shot = env_->Screen(); })
        .key(VK_DOWN)
        .then([&] { afterDown = browser.ScrollPosition(); })
        .key(Key(VK_F7, VK_F3))
        .then([&] { afterPage = browser.ScrollPosition(); })
        .key(VK_TAB)
        .then([&] { EXPECT_EQ(browser.CurrentLink(), 0); })
        .key(VK_RETURN)
        .then([&] { EXPECT_EQ(browser.Address(), second_); })
        .key(panel() ? VK_F4 : VK_BACK)
        .then([&] { EXPECT_EQ(browser.Address(), start_); })
        .key(VK_HOME)
        .then([&] { EXPECT_TRUE(dlg.inModalLoop); })
        // The network link is not followed.
        .key(VK_TAB)
        .key(VK_TAB)
        .key(VK_RETURN)
        .then([&] { EXPECT_EQ(browser.Address(), start_); })
        .key(VK_DOWN)
        .key(Key(VK_F2, VK_F10))
        .then([&] {
            EXPECT_EQ(browser.Address(), start_);
            EXPECT_EQ(browser.ScrollPosition(), 0);
            EXPECT_EQ(browser.CurrentLink(), -1);
        })
        .key(VK_ESCAPE)
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_TRUE(shownFirst.empty()); // not loaded before the dialog showed
    EXPECT_EQ(afterDown, 20);
    EXPECT_GT(afterPage, afterDown + 100);

    // The dialog covers the page below the key strips; the document's text
    // is drawn in it.
    const RECT page = DialogPageRect();
    const int top = DialogContentTop();
    ASSERT_FALSE(shot.isNull());
    const CRect ink = uitest::box_where(shot, RECT{page.left, top, page.right, page.bottom}, [](COLORREF c) {
        return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
    });
    EXPECT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.top, top);
}

TEST_P(HtmlDlgTest, AMissingDocumentShowsAnEmptyPage)
{
    HtmlDlg dlg;
    dlg.address = (dir_.path() / "missing.html").wstring();
    DialogScript script;
    script.when([&] { return !dlg.Browser().Address().empty(); })
        .then([&] { EXPECT_TRUE(dlg.Browser().PlainText().empty()); })
        .key(VK_ESCAPE)
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, HtmlDlgTest, testing::Values(1, 2));

} // namespace
