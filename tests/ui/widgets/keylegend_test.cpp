// The key legend on the fifteen side buttons: pages, text-entry layouts and
// the switch to the edit legend and back.

#include "ui/widgets/keylegend.h"

#include "platform/gui/vkeys.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/theme.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Checks the legend that gives the side buttons their texts, fonts and enabled states. A legend
// keeps an entry for each key and page, and the entries of its current page are shown on the
// buttons while it is the active one. A BtnKeyboardSwitcher puts the edit legend in place of the
// normal one and Restore undoes that. The legends and the button set are shared objects that
// outlast a test, so the fixture creates the buttons anew and starts the normal legend with one
// page.
class KeyLegendTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env_ = std::make_unique<UiEnvironment>(0);
        btn_windows().Create(env_->main());
        NormalKeyLegend().Attach(&btn_windows());
        NormalKeyLegend().InitEnabled(1);
    }
    void TearDown() override
    {
        btn_windows().DestroyWindows();
        env_.reset();
    }
    static const CMyButton& button(int key) { return btn_windows().buttons[key]; }
    std::unique_ptr<UiEnvironment> env_;
};

TEST_F(KeyLegendTest, InitBlanksAndDisablesEveryButton)
{
    KeyLegend& l = NormalKeyLegend();
    // Gives Init something to clear: without a text on the button, the empty check below would
    // prove nothing for it.
    l.SetKeyText(5, nullptr, CString(L"Start"), 1, 0);
    EXPECT_EQ(button(5).entry.DisplayText(), CString(L"Start"));
    l.Init(1);
    for (int k = 0; k < KeyLegend::kKeys; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(button(k).IsWindowEnabled());
        EXPECT_TRUE(button(k).entry.DisplayText().IsEmpty());
        // Keys 10, 11, 13 and 14 repeat while held; 12 lies between them but does not.
        EXPECT_EQ(button(k).entry.repeat, k >= 10 && k != 12 ? 1 : 0); // the arrows
    }
}

// A legend left on the third page of a text entry: fewer pages bring it
// back to the first, and the dialog keys always show on the first.
TEST_F(KeyLegendTest, FewerPagesOrTheDialogKeysStartOnTheFirstPage)
{
    KeyLegend& l = NormalKeyLegend();
    for (const bool dialogKeys : {false, true}) {
        SCOPED_TRACE(dialogKeys);
        l.InitEnabled(3);
        // Pages count from zero, so this is the last of three, and a legend cut down to two pages
        // no longer has it.
        l.SetCurrentPage(2);
        ASSERT_EQ(l.currentPage, 2);
        if (dialogKeys) {
            l.SetDialogKeys(false, false, true, true);
            EXPECT_TRUE(button(KeyLegend::kEnterKey).IsWindowEnabled());
        } else {
            l.Init(2);
        }
        EXPECT_EQ(l.currentPage, 0);
    }
    // A page the legend still has stays current.
    l.InitEnabled(3);
    l.SetCurrentPage(1);
    l.Init(2);
    EXPECT_EQ(l.currentPage, 1);
}

TEST_F(KeyLegendTest, PagesReachTheButtonsOnlyWhenCurrent)
{
    KeyLegend& l = NormalKeyLegend();
    l.InitEnabled(3);
    l.SetKeyText(7, nullptr, CString(L"Second"), 1, 1);
    // The text was stored for page 1 while page 0 is showing, so the button stays blank until the
    // page is turned.
    EXPECT_TRUE(button(7).entry.DisplayText().IsEmpty());
    l.SetCurrentPage(1);
    EXPECT_EQ(button(7).entry.DisplayText(), CString(L"Second"));
    // Valid pages are 0 to 2. A page beyond them is ignored and does not fall back to the last
    // one.
    l.SetCurrentPage(3); // beyond the pages
    EXPECT_EQ(l.currentPage, 1);
    // From page 1 the first call goes to page 2 and the second wraps round to 0.
    NextLegendPage();
    NextLegendPage();
    EXPECT_EQ(l.currentPage, 0);
    EXPECT_TRUE(button(7).entry.DisplayText().IsEmpty());
    const CString ref(L"Referenced");
    l.SetKeyTextRef(7, &ref, 0);
    EXPECT_EQ(button(7).entry.DisplayText(), CString(L"Referenced"));
}

TEST_F(KeyLegendTest, TextEntryPages)
{
    BtnKeyboardSwitcher switcher;
    switcher.Activate();
    KeyLegend& e = EditKeyLegend();
    ASSERT_EQ(ActiveKeyLegend(), &e);
    e.SetTextEditLayout(0, nullptr, true, true);
    // Page 0 types upper case, page 1 lower case, and page 2 holds the cursor keys.
    EXPECT_EQ(e.pageCount, 3);
    EXPECT_EQ(button(KeyLegend::kShiftKey).entry.DisplayText(), CString(L"Shift\nA/a/<->"));
    EXPECT_EQ(button(4).entry.DisplayText(), CString(L"2\nABC"));  // F3 types 2
    EXPECT_EQ(button(13).entry.DisplayText(), CString(L"0\n.,;")); // Down types 0
    EXPECT_FALSE(button(KeyLegend::kTabKey).IsWindowEnabled());
    EXPECT_EQ(button(KeyLegend::kUpKey).entry.DisplayText(), CString(L"BackSp"));
    // This table is indexed by the digit typed, not by button: 7 is the key for PQRS, whereas
    // Entry below takes button 4 for the digit 2. The digit itself stands last among its
    // characters.
    EXPECT_EQ(e.upperKeys[7].characters, CString(L"PQRS7"));
    EXPECT_EQ(e.Entry(4, 1).DisplayText(), CString(L"2\nabc"));
    // The cursor page: arrows and Delete, no typing keys.
    EXPECT_EQ(e.Entry(KeyLegend::kDownKey, 2).DisplayText(), CString(L"Del"));
    EXPECT_EQ(e.Entry(5, 2).enabled, 0);
    EXPECT_EQ(e.Entry(KeyLegend::kF2Key, 2).enabled, 1);

    // Changes single keys of the layout in place: the shift key loses its second line, Tab becomes
    // available and F2 is off on page 1.
    e.SetEditKeys(1, false, 2);
    EXPECT_EQ(button(KeyLegend::kShiftKey).entry.DisplayText(), CString(L"Shift"));
    EXPECT_TRUE(button(KeyLegend::kTabKey).IsWindowEnabled());
    EXPECT_EQ(e.Entry(KeyLegend::kF2Key, 1).enabled, 0);

    // The numeric layout replaces the character tables too, so the zero key now offers "0.:" and
    // the digits use the large font.
    e.SetNumericEditLayout(0, true);
    EXPECT_EQ(e.upperKeys[0].characters, CString(L"0.:"));
    EXPECT_EQ(button(4).entry.font, &theme().fontKeyLarge);
    switcher.Restore();
    EXPECT_FALSE(EditKeyLegendActive());
}

// The queries of the edit fields follow whichever legend is active.
TEST_F(KeyLegendTest, QueriesAnswerForTheActiveLegend)
{
    NormalKeyLegend().InitEnabled(2);
    NormalKeyLegend().SetCurrentPage(1);
    EXPECT_EQ(KeyLegend::LastPageIndex(), 1);
    EXPECT_EQ(KeyLegend::CurrentPage(), 1);
    EXPECT_EQ(KeyLegend::UpperKeys(), NormalKeyLegend().upperKeys);

    BtnKeyboardSwitcher switcher;
    switcher.Activate();
    // The edit legend has a page of its own and starts at 0, while the normal one keeps page 1 for
    // the time after Restore.
    KeyLegend& e = EditKeyLegend();
    e.SetTextEditLayout(0, nullptr, true, true);
    EXPECT_EQ(KeyLegend::LastPageIndex(), 2);
    EXPECT_EQ(KeyLegend::CurrentPage(), 0);
    NextLegendPage();
    EXPECT_EQ(KeyLegend::CurrentPage(), 1);
    EXPECT_EQ(KeyLegend::UpperKeys()[7].characters, CString(L"PQRS7"));
    EXPECT_EQ(KeyLegend::LowerKeys()[7].characters, CString(L"pqrs7"));
    switcher.Restore();
    EXPECT_EQ(KeyLegend::LastPageIndex(), 1);
    EXPECT_EQ(KeyLegend::CurrentPage(), 1);
}

TEST_F(KeyLegendTest, RefreshTextsLaysTheCurrentPageOutAgain)
{
    KeyLegend& l = NormalKeyLegend();
    l.SetKeyText(5, nullptr, CString(L"Start"), 1, 0);
    // A button whose laid-out text went astray takes its page's text and
    // font again.
    CMyButton& b = btn_windows().buttons[5];
    const CString stray(L"stray");
    // Goes past the legend: the button's laid-out text changes but the entry of its page still
    // says "Start", which is what RefreshTexts works from.
    b.SetText(&stray, &theme().fontKeyLarge);
    l.RefreshTexts();
    EXPECT_EQ(b.text, CString(L"Start"));
    EXPECT_EQ(b.textFont, l.Entry(5, 0).font);

    // An inactive legend leaves the buttons alone.
    b.SetText(&stray, &theme().fontKeyLarge);
    EditKeyLegend().RefreshTexts();
    EXPECT_EQ(b.text, stray);
}

TEST_F(KeyLegendTest, NestedSwitchersGiveTheOuterEntryItsPagesBack)
{
    NormalKeyLegend().SetKeyText(5, nullptr, CString(L"Page key"), 1, 0);
    BtnKeyboardSwitcher outer, inner;
    outer.Activate();
    EditKeyLegend().SetTextEditLayout(1, nullptr, false, false);
    NextLegendPage();
    // A copy is needed, because the inner switcher lays out the same shared edit legend and
    // overwrites this entry.
    const SoftKeyEntry outerShift = EditKeyLegend().Entry(KeyLegend::kShiftKey, 1);
    inner.Activate();
    EditKeyLegend().SetNumericEditLayout(0, false);
    // Button 5 is the one that types 3 in the entry layouts, one after button 4 with its 2.
    EXPECT_EQ(button(5).entry.DisplayText(), CString(L"3"));
    // Switchers are undone in reverse order. The inner one brings back the outer entry with its
    // two pages and page 1 current; the outer one then brings back the normal legend.
    inner.Restore();
    EXPECT_TRUE(EditKeyLegendActive());
    EXPECT_EQ(EditKeyLegend().currentPage, 1);
    EXPECT_EQ(EditKeyLegend().pageCount, 2);
    EXPECT_TRUE(EditKeyLegend().Entry(KeyLegend::kShiftKey, 1) == outerShift);
    EXPECT_TRUE(button(KeyLegend::kTabKey).IsWindowEnabled());
    outer.Restore();
    EXPECT_FALSE(EditKeyLegendActive());
    EXPECT_EQ(button(5).entry.DisplayText(), CString(L"Page key"));
}

TEST_F(KeyLegendTest, TypingKeysAndEnabledQueries)
{
    // Keys that type a digit give that digit; Up, F4 and Return type none and give 12, which lies
    // outside the digits.
    const std::pair<UINT, int> digits[] = {{VK_DOWN, 0}, {VK_F2, 1},     {VK_F3, 2},   {VK_F5, 3},
                                           {VK_F9, 7},   {VK_RIGHT, 8},  {VK_LEFT, 9}, {VK_UP, 12},
                                           {VK_F4, 12},  {VK_RETURN, 12}};
    for (const auto& [vk, digit] : digits)
        EXPECT_EQ(KeyLegend::KeyIndexOfVk(vk), digit) << vk;
    // Button 3 is F2. A key without a button, such as F4, has no entry that could disable it and
    // so counts as enabled.
    NormalKeyLegend().SetKeyEnabled(3, 0, 0);
    EXPECT_FALSE(KeyLegend::IsKeyEnabled(VK_F2));
    EXPECT_TRUE(KeyLegend::IsKeyEnabled(VK_F3));
    EXPECT_TRUE(KeyLegend::IsKeyEnabled(VK_F4)); // no such button
    EXPECT_TRUE(KeyLegend::IsKeyEnabled(VK_F11));
    EXPECT_TRUE(IsArrowKey(VK_LEFT));
    EXPECT_FALSE(IsArrowKey(VK_HOME));
}

} // namespace
