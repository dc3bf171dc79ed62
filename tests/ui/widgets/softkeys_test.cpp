// The soft-key table and its panel: bindings, captions, text-entry layouts,
// saving and restoring, and the dispatch of keys with auto-repeat.

#include "ui/widgets/softkeys.h"

#include "platform/gui/vkeys.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/theme.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Binds soft keys to handlers that count their calls, feeds key presses straight into OnKey and
// compares the table, the buttons and the captions with what the bindings should give. SoftKeys is
// reached through static functions, so its state outlives a test; the fixture builds the panel on
// a fresh environment before each test and afterwards destroys the panel and resets the table. The
// last test works without the fixture: it puts a logging window in the place of the main window
// and looks at which messages arrive there with and without a panel.
struct Counter {
    int calls = 0;
    void Hit() { ++calls; }
};

class SoftKeysTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The environment comes first, since the panel is built in its main window.
        env_ = std::make_unique<UiEnvironment>(2);
        SoftKeys::BuildPanel();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, while the environment still exists. Reset also drops the
        // table's pointers to the handlers below, which are destroyed with the fixture.
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }
    // IsWindowVisible is true only when the label and its parent windows are all shown.
    bool CaptionShown(int pair) { return SoftKeys::CaptionLabel(pair)->IsWindowVisible() != FALSE; }

    std::unique_ptr<UiEnvironment> env_;
    Counter counter;
    // Both handlers count in the same counter. They differ in the last argument, which decides
    // whether the repeats of a held key run the handler again.
    FtionVoid<Counter> repeating{&counter, &Counter::Hit, true};
    FtionVoid<Counter> single{&counter, &Counter::Hit, false};
};

// A single key and a pair are bound first, so that Reset has something to remove. Afterwards a
// press of a soft key is still reported as handled but runs nothing, whereas the space key, which
// has no button and no mapping, is left to others.
TEST_F(SoftKeysTest, ResetLeavesEveryKeyDisabledAndSwallowed)
{
    ASSERT_TRUE(SoftKeyPanelActive());
    SoftKeys::SetKeyText(4, CString(L"Zoom"), true, nullptr, &single);
    const CString range(L"Range");
    SoftKeys::SetKeyPair(0, &range, true, nullptr, &single, true, nullptr, &single);
    SoftKeys::Reset();
    for (int k = 0; k < SoftKeys::kKeyCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(k));
        EXPECT_TRUE(SoftKeys::GetKeyText(k).IsEmpty());
        EXPECT_EQ(SoftKeys::GetHandlerAt(k), nullptr);
        EXPECT_FALSE(SoftKeys::Button(k)->IsWindowEnabled());
        EXPECT_TRUE(SoftKeys::OnKey(SoftKeys::VkOf(k), 0));
    }
    for (int pair = 0; pair < SoftKeys::kPairCount; ++pair)
        EXPECT_FALSE(CaptionShown(pair));
    EXPECT_FALSE(SoftKeys::OnKey(VK_SPACE, 0));
    EXPECT_EQ(counter.calls, 0);
}

// The press runs the handler at once, and repeats 4, 8 and 12 run it again, so the calls go from 1
// to 4. SoftKeyRepeatCount counts only the runs that repeats caused since the press, hence always
// one less.
TEST_F(SoftKeysTest, RepeatingHandlerRunsOnThePressAndEveryFourthRepeat)
{
    SoftKeys::SetKeyText(6, CString(L"Up"), true, nullptr, &repeating);
    SoftKeys::SetKeyText(7, CString(L"Once"), true, nullptr, &single);
    const UINT vk = SoftKeys::VkOf(6);
    std::vector<int> callsAfter, countAfter;
    EXPECT_TRUE(SoftKeys::OnKey(vk, 0));
    for (int r = 1; r <= 12; ++r) {
        EXPECT_TRUE(SoftKeys::OnKey(vk, CMyButton::kRepeatFlag));
        callsAfter.push_back(counter.calls);
        countAfter.push_back(SoftKeyRepeatCount());
    }
    EXPECT_EQ(callsAfter, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}));
    EXPECT_EQ(countAfter, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    // A new press starts counting again.
    SoftKeys::OnKey(vk, CMyButton::kRepeatFlag);
    // The repeat just before is the thirteenth and runs nothing, so the calls are still 4; this
    // press makes them 5 and sets the count back to 0.
    SoftKeys::OnKey(vk, 0);
    EXPECT_EQ(SoftKeyRepeatCount(), 0);
    EXPECT_EQ(counter.calls, 5);
    SoftKeys::OnKey(vk, CMyButton::kRepeatFlag);
    EXPECT_EQ(counter.calls, 5);

    // Without the flag: once per press, repeats swallowed.
    counter.calls = 0;
    const UINT once = SoftKeys::VkOf(7);
    EXPECT_TRUE(SoftKeys::OnKey(once, 0));
    for (int r = 0; r < 8; ++r)
        EXPECT_TRUE(SoftKeys::OnKey(once, CMyButton::kRepeatFlag));
    EXPECT_EQ(counter.calls, 1);
    // A new entry has repeat 1, so the 0 comes from binding a handler that was made without the
    // flag.
    EXPECT_EQ(SoftKeys::Entry(7).repeat, 0);
}

TEST_F(SoftKeysTest, KeysWithoutButtonsAreMappedAndEnabled)
{
    SoftKeys::MapKey(VK_SPACE, true, &single);
    EXPECT_TRUE(SoftKeys::IsKeyEnabled(VK_SPACE));
    EXPECT_TRUE(SoftKeys::OnKey(VK_SPACE, 0));
    EXPECT_EQ(counter.calls, 1);
    // Mapping the key as disabled makes OnKey return false, so the key goes on to others. A
    // disabled soft key differs: it is swallowed, as the next check shows.
    SoftKeys::MapKey(VK_SPACE, false, &single);
    EXPECT_FALSE(SoftKeys::OnKey(VK_SPACE, 0));
    // A disabled key with a handler is swallowed, not run.
    SoftKeys::SetKeyText(2, CString(L"Off"), false, nullptr, &single);
    // F4 is the virtual key of index 2, bound just above.
    EXPECT_TRUE(SoftKeys::OnKey(VK_F4, 0));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(SoftKeys::IndexOfVk(VK_HOME), 18);
    // Only keys with a button have an index; having been mapped does not give the space key one.
    EXPECT_EQ(SoftKeys::IndexOfVk(VK_SPACE), -1);
}

// Pair n consists of keys 2n and 2n + 1: pair 1 is keys 2 and 3, and pair 4 is keys 8 and 9. The
// caption belongs to both keys, so it goes when one of them is bound alone or when neither is
// enabled.
TEST_F(SoftKeysTest, PairCaptionsFollowTheirKeys)
{
    const CString caption(L"Cursor");
    SoftKeys::SetKeyPair(1, &caption, true, nullptr, &single, true, nullptr, &single);
    EXPECT_TRUE(CaptionShown(1));
    EXPECT_EQ(SoftKeys::CaptionLabel(1)->WindowText(), L"Cursor");
    // Binding one key of the pair alone removes the caption.
    SoftKeys::SetKeyText(3, CString(L"Alone"), true, nullptr, &single);
    EXPECT_TRUE(SoftKeys::Caption(1).IsEmpty());
    EXPECT_FALSE(CaptionShown(1));
    // Both keys disabled: no caption even when one is given.
    SoftKeys::SetKeyPair(4, &caption, false, nullptr, &single, false, nullptr, &single);
    EXPECT_TRUE(SoftKeys::Caption(4).IsEmpty());
    EXPECT_FALSE(CaptionShown(4));
    // No handler is reported for the disabled key, although one was passed.
    EXPECT_EQ(SoftKeys::GetHandlerAt(8), nullptr);
}

TEST_F(SoftKeysTest, TextEntryLayouts)
{
    SoftKeys::SetLayout(nullptr, true, true, true, false, false);
    ASSERT_EQ(SoftKeys::LayoutCount(), 3);
    ASSERT_EQ(SoftKeys::AlphabetLayoutCount(), 3);
    // The first index is the layout, in the order capitals, small letters, digits, and the second
    // is the digit of the key. Soft key 2 shows the text of this same entry while layout 0 is
    // current.
    const AlphabetKey& upper2 = SoftKeys::AlphabetKeys(0)[2];
    EXPECT_EQ(upper2.characters, CString(L"ABC2"));
    EXPECT_EQ(SoftKeys::GetKeyText(2), CString(L"2\nABC"));
    EXPECT_EQ(SoftKeys::AlphabetKeys(1)[9].characters, CString(L"wxyz9"));
    const AlphabetKey& digit0 = SoftKeys::AlphabetKeys(2)[0];
    EXPECT_EQ(digit0.characters, CString(L"0.-e"));
    EXPECT_EQ(digit0.caption, CString(L".-e"));
    // From key 10 on the keys stay enabled in each layout, and only 10, 15 and 18 do not repeat.
    // NextLayout at the end of each round means that three rounds return to layout 0.
    for (int layout = 0; layout < 3; ++layout) {
        for (int k = 10; k < SoftKeys::kKeyCount; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(k));
            const bool repeats = !(k == 10 || k == 15 || k == 18);
            EXPECT_EQ(SoftKeys::Entry(k).repeat, repeats ? 1 : 0);
        }
        SoftKeys::NextLayout();
    }
    EXPECT_EQ(SoftKeys::CurrentLayout(), 0); // wrapped

    const CString excluded(L"/:?");
    // The excluded characters are missing from what the 0 key types in both letter layouts. The
    // digit layout still types a colon there, so the exclusion does not reach its extra
    // characters.
    SoftKeys::SetLayout(&excluded, true, true, true, true, true);
    // The blank layout counts as a layout but not as an alphabet layout, hence 4 and 3.
    EXPECT_EQ(SoftKeys::LayoutCount(), 4);
    EXPECT_EQ(SoftKeys::AlphabetLayoutCount(), 3);
    EXPECT_EQ(SoftKeys::AlphabetKeys(0)[0].characters, CString(L"0.,;-+_!<>%"));
    EXPECT_EQ(SoftKeys::AlphabetKeys(1)[0].characters, CString(L"0.,;-+_!<>%"));
    EXPECT_EQ(SoftKeys::AlphabetKeys(2)[0].characters, CString(L"0.:"));
    // Three steps from layout 0 lead to the fourth layout, the blank one.
    SoftKeys::NextLayout();
    SoftKeys::NextLayout();
    SoftKeys::NextLayout();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(0)); // the blank layout types nothing
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(16));
}

TEST_F(SoftKeysTest, PopGivesBackWhatPushSaved)
{
    const CString caption(L"Range");
    const CString ref(L"Referenced");
    SoftKeys::SetKeyPair(2, &caption, true, nullptr, &single, false, nullptr, nullptr);
    SoftKeys::SetKeyTextRef(0, &ref, true, nullptr, &repeating);
    SoftKeys::SetKeyText(15, CString(L"OK"), true, nullptr, &single);
    // The entries are copied before Push. Their comparison takes a referenced text by identity, so
    // Pop has to bring back the pointer to ref itself; an equal text would not do.
    std::vector<SoftKeyEntry> before;
    for (int k = 0; k < SoftKeys::kKeyCount; ++k)
        before.push_back(SoftKeys::Entry(k));

    // Leaves an emptied table behind, so a new user of the keys starts without the old bindings or
    // captions.
    SoftKeys::Push();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(15));
    EXPECT_FALSE(CaptionShown(2));
    // Sets two layouts, and the next line moves to the second, so that Pop has both a layout count
    // and a current layout to put back.
    SoftKeys::SetLayout(nullptr, true, true, false, false);
    SoftKeys::NextLayout();
    SoftKeys::Pop();

    EXPECT_EQ(SoftKeys::CurrentLayout(), 0);
    EXPECT_EQ(SoftKeys::LayoutCount(), 1);
    for (int k = 0; k < SoftKeys::kKeyCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(SoftKeys::Entry(k) == before[static_cast<size_t>(k)]);
        // The button carries an entry too, and it has to match the restored table or the key would
        // show something else than it does.
        EXPECT_TRUE(SoftKeys::Button(k)->entry == before[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(SoftKeys::GetHandler(VK_F2), &repeating);
    EXPECT_EQ(SoftKeys::GetHandler(VK_RETURN), &single);
    EXPECT_EQ(SoftKeys::GetHandlerAt(5), nullptr);
    EXPECT_TRUE(CaptionShown(2));
    EXPECT_EQ(SoftKeys::CaptionLabel(2)->WindowText(), L"Range");
    // A Pop without a matching Push must leave the bindings alone.
    SoftKeys::Pop(); // nothing saved: the table stays
    EXPECT_EQ(SoftKeys::GetHandler(VK_F2), &repeating);
}

// The keys' fonts are made at start-up, before the main window is known; the
// panel's key texts and pair captions then still get a font sized from a key.
TEST_F(SoftKeysTest, PanelKeyTextsAndCaptionsAreWrittenInAFontSizedFromTheKey)
{
    CWinApp* app = AfxGetApp();
    CWnd* const main = app->m_pMainWnd;
    app->m_pMainWnd = nullptr;
    CreateKeyFonts();
    app->m_pMainWnd = main;
    // The panel from SetUp was made before the fonts were created anew, so it is taken down and
    // built again with the main window back in place.
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    SoftKeys::BuildPanel();
    const CString caption(L"Cursor");
    SoftKeys::SetKeyText(0, CString(L"Settings"), true, nullptr, &single);
    SoftKeys::SetKeyPair(1, &caption, true, nullptr, &single, true, nullptr, &single);
    SoftKeys::SetKeyText(6, CString(L"Measuring Channels"), true, nullptr, &single);
    // A negative lfHeight gives the character height in pixels, so the sign is turned to get a
    // positive size.
    auto pixel_height = [](CFont* font) {
        LOGFONT lf;
        font->GetLogFont(&lf);
        return -lf.lfHeight;
    };
    // One single key of the left column, one key of a pair and one key of the bottom row, so that
    // each way of binding and two panels are covered.
    for (int key : {0, 2, 6}) {
        SCOPED_TRACE(key);
        ASSERT_NE(SoftKeys::Entry(key).font, nullptr);
        EXPECT_GE(pixel_height(SoftKeys::Entry(key).font), 15);
    }
    CFont* label = SoftKeys::CaptionLabel(1)->GetFont();
    ASSERT_NE(label, nullptr);
    EXPECT_GE(pixel_height(label), 15);
    // Lets pending paint messages run before the screenshot is taken.
    gui::PumpMessages(false);
    uitest::save_screenshot(env_->Screen(), "panel-soft-keys");
}

TEST_F(SoftKeysTest, PanelKeysFrameThePage)
{
    const LayoutMetrics& lm = layout_metrics();
    // Converts a window's screen rectangle to client coordinates of the main window, the system in
    // which the layout metrics are compared here.
    auto placed = [](CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        AfxGetMainWnd()->ScreenToClient(&r);
        return r;
    };
    const CRect left = placed(SoftKeys::Panel(0));
    const CRect bottom = placed(SoftKeys::Panel(1));
    const CRect right = placed(SoftKeys::Panel(2));
    EXPECT_EQ(left.right, lm.leftButtonsWidth);
    EXPECT_EQ(bottom.top, lm.pageRect.bottom);
    EXPECT_EQ(right.left, lm.pageRect.right);
    RECT out;
    EXPECT_EQ(CRect(*SoftKeys::GetBottomPanelRect(&out)), bottom);
    // Every button lies inside its panel, the left ones stacked top to bottom,
    // Left and Right side by side in the middle of the arrow block.
    for (int k = 0; k < SoftKeys::kKeyCount; ++k) {
        SCOPED_TRACE(k);
        const CRect b = placed(SoftKeys::Button(k));
        // Keys 0 to 5 belong to the left panel, 6 to 9 to the bottom one and the rest to the right
        // one.
        const CRect& panel = k < 6 ? left : k < 10 ? bottom : right;
        EXPECT_FALSE(b.IsRectEmpty());
        // The button lies wholly inside the panel when its intersection with the panel is the
        // button itself.
        EXPECT_TRUE(CRect().IntersectRect(&b, &panel) && CRect(b & panel) == b);
        // The control id is the virtual key code, which ties a button to the key it stands for.
        EXPECT_EQ(SoftKeys::Button(k)->GetDlgCtrlID(), static_cast<int>(SoftKeys::VkOf(k)));
    }
    // Neighbouring keys on the left are exactly one border width apart.
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(placed(SoftKeys::Button(k)).top,
                  placed(SoftKeys::Button(k - 1)).bottom + theme().borderWidth);
    // Keys 12 and 13 stand side by side and touch, with key 11 directly above 12 and key 14
    // directly below it.
    EXPECT_EQ(placed(SoftKeys::Button(12)).right, placed(SoftKeys::Button(13)).left);
    EXPECT_EQ(placed(SoftKeys::Button(12)).top, placed(SoftKeys::Button(11)).bottom);
    EXPECT_EQ(placed(SoftKeys::Button(14)).top, placed(SoftKeys::Button(12)).bottom);

    // The frame in the border colour on each panel.
    const QImage screen = env_->Screen();
    for (const CRect& r : {left, bottom, right})
        EXPECT_FALSE(uitest::box_of(screen, r, theme().Colour(20)).IsRectEmpty());
    // Its rounded corners toward the page are smoothed: between the border
    // and the panel's background lie pixels of neither colour.
    const COLORREF border = theme().Colour(20), background = theme().Colour(18);
    const int corner = 10 + theme().borderWidth;
    // One corner of each panel: the upper right of the left panel, the upper left of the bottom
    // one and the lower left of the right one.
    for (const CRect& c : {CRect(left.right - corner, left.top, left.right, left.top + corner),
                           CRect(bottom.left, bottom.top, bottom.left + corner, bottom.top + corner),
                           CRect(right.left, right.bottom - corner, right.left + corner, right.bottom)}) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        EXPECT_FALSE(uitest::box_where(screen, c, [&](COLORREF p) {
                         return p != border && p != background;
                     }).IsRectEmpty());
    }
}

// The main window's messages reach a logging window put in its place.
std::vector<UINT> main_messages(bool panel)
{
    UiEnvironment env(panel ? 2 : 0);
    if (panel)
        SoftKeys::BuildPanel();
    // Declared after the environment, so it is destroyed before it.
    wndtest::LogWnd log("main", nullptr);
    log.Create(nullptr, L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0);
    AfxGetApp()->m_pMainWnd = &log;
    RequestKeyRefresh();
    PostLeaveIfIdle();
    // Delivers the posted messages while the logging window is still the main window; after the
    // swap back they would no longer be looked up there.
    gui::PumpMessages(false);
    // Restored before the logging window goes out of scope, so that the application does not keep
    // a pointer to a destroyed window.
    AfxGetApp()->m_pMainWnd = env.main();
    // Also runs when no panel was built, so DestroyPanel has to accept that.
    SoftKeys::DestroyPanel();
    std::vector<UINT> out;
    for (const MSG& m : log.received)
        out.push_back(m.message);
    return out;
}

// The whole list is compared, so an additional message, a repeated one or a changed order fails as
// well. Without a panel the same two requests must send nothing.
TEST(SoftKeysMessages, RefreshAndLeaveReachTheMainWindowOnlyWithThePanel)
{
    EXPECT_TRUE(main_messages(false).empty());
    EXPECT_EQ(main_messages(true), (std::vector<UINT>{WM_REFRESH_KEYS, WM_LEAVE_IF_IDLE}));
}

} // namespace
