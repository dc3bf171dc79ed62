// The on-screen keyboard: its geometry from the language rows, what a tap,
// a hold and a release post to the focus window (on a manual clock), the
// shift and symbols states, the alternatives pop-up and when it is shown.

#include "ui/widgets/myosk.h"

#include "device/instrument/instrumentglobals.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "ui/widgets/layoutmetrics.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using uitest::UiEnvironment;

// The focus window: records what the keyboard posts to it.
class Recorder : public CWnd
{
  public:
    // Takes the focus at once, because the keyboard posts its characters and key codes to the
    // focus window.
    explicit Recorder(CWnd* parent)
    {
        Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 50, 20}, parent, 7);
        SetFocus();
    }
    // The window goes here, while the string and the list still exist; in the base destructor they
    // would already be gone when the last messages arrive.
    ~Recorder() override { DestroyWindow(); }

    // Records first and then passes everything on to the base class. Key codes are written in
    // decimal, so Backspace gives "down 8" and "up 8".
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR)
            typed += static_cast<wchar_t>(wParam);
        else if (message == WM_KEYDOWN)
            events.push_back(L"down " + std::to_wstring(wParam));
        else if (message == WM_KEYUP)
            events.push_back(L"up " + std::to_wstring(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::wstring typed;
    std::vector<std::wstring> events;
};

class OskTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // ShowOsk shows nothing while this is off, so every test of the fixture starts with it on.
        GlobalSettings().enableTouchscreen = true;
        env_ = std::make_unique<UiEnvironment>(2);
        focus_ = std::make_unique<Recorder>(env_->main());
    }
    // The keyboard goes before the window it posts to, and both go before the environment that
    // owns their parent. HideOsk may be called with no keyboard shown, so tests that hid theirs
    // already can pass through here.
    void TearDown() override
    {
        HideOsk();
        focus_.reset();
        env_.reset();
    }

    // ShowOsk keeps a keyboard that is already up and ignores the new arguments, so a test that
    // wants another kind must call HideOsk first and use the reference returned anew.
    MyOsk2& show(bool numeric, bool enterOnRelease, bool colon = false)
    {
        ShowOsk(numeric, enterOnRelease, colon);
        EXPECT_NE(ShownOsk(), nullptr);
        return *ShownOsk();
    }
    // The key of the current layout that types `characters` first.
    static MyOskKey* find_symbol(MyOsk2& osk, const std::wstring& first)
    {
        // rfind with position 0 is a prefix test. Only the layout now showing is searched, so "P"
        // is found only while the capitals show, and a key must be looked up again after a layout
        // change.
        for (const auto& key : *osk.currentLayout)
            if (auto* s = dynamic_cast<MyOskSymbolsKey*>(key.get());
                s && s->characters.str().rfind(first, 0) == 0)
                return s;
        return nullptr;
    }
    // The vk argument counts for code keys only, and for them it has to be given, as the default 0
    // is compared like any other code. The check is behind if constexpr because the other key
    // kinds need not have a vk member.
    template <class Kind> static Kind* find_kind(MyOsk2& osk, uint16_t vk = 0)
    {
        for (const auto& key : *osk.currentLayout)
            if (auto* k = dynamic_cast<Kind*>(key.get())) {
                if constexpr (std::is_same_v<Kind, MyOskCodeKey>) {
                    if (k->vk != vk)
                        continue;
                }
                return k;
            }
        return nullptr;
    }
    static POINT centre(const MyOskKey& key)
    {
        return POINT{(key.rect.left + key.rect.right) / 2, (key.rect.top + key.rect.bottom) / 2};
    }
    // SendMessage runs the keyboard's handler at once; the pump then delivers what that handler
    // posted to the focus window. The point is in the keyboard's client coordinates, like the key
    // rectangles.
    void press(MyOsk2& osk, const MyOskKey* key)
    {
        ASSERT_NE(key, nullptr);
        const POINT p = centre(*key);
        osk.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        gui::PumpMessages(false);
    }
    // The position sent is (0, 0) whichever key is down: the keyboard acts on the key it remembers
    // from the press, not on where the button comes up.
    void release(MyOsk2& osk)
    {
        osk.SendMessage(WM_LBUTTONUP, 0, 0);
        gui::PumpMessages(false);
    }
    void tap(MyOsk2& osk, const MyOskKey* key)
    {
        press(osk, key);
        release(osk);
    }
    void wait(uint64_t ms)
    {
        timers_.source.advance(ms);
        gui::PumpMessages(false);
    }

    // First of the members, so the manual clock is there before any window and is destroyed after
    // them.
    wndtest::ManualTimers timers_;
    std::unique_ptr<UiEnvironment> env_;
    std::unique_ptr<Recorder> focus_;
};

TEST_F(OskTest, DefaultRowsGiveTwelveKeysAcrossAndEveryRowEndsAtTheRightEdge)
{
    MyOsk2& osk = show(false, true);
    // Twelve keys of 100, and a width that twelve does not divide: the last
    // key of a row takes what the whole keys leave.
    for (int cx : {1200, 1001}) {
        // Only the size changes, and the keys must be laid out again for it. At 1200 the unit is
        // 100; at 1001 it is 100100 / 1200 = 83, and twelve keys of 83 make 996, which leaves 5
        // pixels for the last key of a row.
        osk.SetWindowPos(nullptr, 0, 0, cx, 300, SWP_NOMOVE | SWP_NOZORDER);
        const int unit = cx * 100 / 1200;
        for (MyOsk2::Layout* layout : {&osk.lowerKeys, &osk.upperKeys, &osk.symbolKeys}) {
            // Row ends are entries of the layout themselves, so the key before such an entry is
            // the last of its row. Writing the bound as i + 1 also keeps an empty layout from
            // wrapping round.
            for (size_t i = 0; i + 1 < layout->size(); ++i) {
                if ((*layout)[i + 1]->IsRowEnd()) {
                    EXPECT_EQ((*layout)[i]->rect.right, cx) << "row end " << i;
                }
            }
        }
        const MyOskKey* q = find_symbol(osk, L"q");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->rect.right - q->rect.left, unit);
        EXPECT_EQ(q->rect.bottom - q->rect.top, 300 / 4);
        // Backspace closes a row of 1100 and Enter one of 1150.
        const MyOskKey* back = find_kind<MyOskCodeKey>(osk, VK_BACK);
        const MyOskKey* enter = find_kind<MyOskCodeKey>(osk, VK_RETURN);
        // Backspace follows ten whole keys. Enter follows a half key and ten whole ones: 50 + 1000
        // = 1050 at the full width, 41 + 830 = 871 at 1001.
        EXPECT_EQ(back->rect.left, 10 * unit);
        EXPECT_EQ(enter->rect.left, 50 * unit / 100 + 10 * unit);
        // Both keys stretch to the right edge: 1200 - 1000 = 200 for Backspace and 1200 - 1050 =
        // 150 for Enter.
        if (cx == 1200) {
            EXPECT_EQ(back->rect.right - back->rect.left, 200);
            EXPECT_EQ(enter->rect.right - enter->rect.left, 150);
        }
    }
}

TEST_F(OskTest, EntersANameWithCapitalsAndSymbols)
{
    MyOsk2& osk = show(false, true);
    MyOskKey* shiftKey = find_kind<MyOskShiftKey>(osk);
    tap(osk, shiftKey); // one capital
    EXPECT_EQ(osk.shift, 1);
    tap(osk, find_symbol(osk, L"P"));
    EXPECT_EQ(osk.currentLayout, &osk.lowerKeys) << "a typed character ends a one-shot shift";
    tap(osk, find_symbol(osk, L"u"));
    tap(osk, find_symbol(osk, L"m"));
    tap(osk, find_symbol(osk, L"p"));
    tap(osk, find_kind<MyOskNumKey>(osk));
    tap(osk, find_symbol(osk, L"-"));
    tap(osk, find_symbol(osk, L"2"));
    tap(osk, find_kind<MyOskNumKey>(osk));
    // The first tap gives the one-shot state 1 and the second the locked state 2. The key is
    // looked up twice because the first tap has switched to the upper-case layout, which has shift
    // keys of its own.
    tap(osk, find_kind<MyOskShiftKey>(osk));
    tap(osk, find_kind<MyOskShiftKey>(osk)); // locked
    EXPECT_EQ(osk.shift, 2);
    tap(osk, find_symbol(osk, L"A"));
    tap(osk, find_symbol(osk, L"B"));
    EXPECT_EQ(osk.currentLayout, &osk.upperKeys) << "a locked shift stays";
    tap(osk, find_kind<MyOskCodeKey>(osk, VK_BACK));
    // The message loop turns the posted Backspace into its character, as it
    // does for a hardware key.
    EXPECT_EQ(focus_->typed, L"Pump-2AB\b");
    // Characters are posted as WM_CHAR alone and leave no key events, so the only pair here is
    // that of Backspace.
    EXPECT_EQ(focus_->events, (std::vector<std::wstring>{L"down " + std::to_wstring(VK_BACK),
                                                         L"up " + std::to_wstring(VK_BACK)}));
}

TEST_F(OskTest, SymbolsKeyKeepsTheShiftStateForTheWayBack)
{
    MyOsk2& osk = show(false, true);
    // Shift is locked before the symbols are opened, so returning to the capitals with state 2
    // shows that the state was kept and not set anew.
    tap(osk, find_kind<MyOskShiftKey>(osk));
    tap(osk, find_kind<MyOskShiftKey>(osk));
    tap(osk, find_kind<MyOskNumKey>(osk));
    // The symbols layout contains no shift key at all, so the shift state cannot be changed from
    // there.
    EXPECT_EQ(osk.currentLayout, &osk.symbolKeys);
    // Shift does nothing while the symbols show.
    EXPECT_EQ(find_kind<MyOskShiftKey>(osk), nullptr);
    tap(osk, find_kind<MyOskNumKey>(osk));
    EXPECT_EQ(osk.currentLayout, &osk.upperKeys);
    EXPECT_EQ(osk.shift, 2);
    // Both shift keys are lit while shift is on.
    int lit = 0;
    for (const auto& key : osk.upperKeys)
        if (dynamic_cast<MyOskShiftKey*>(key.get()) && key->IsActive(osk))
            ++lit;
    EXPECT_EQ(lit, 2);
}

TEST_F(OskTest, CodeKeyRepeatsAfterTheHoldTimeAndEnterWaitsForRelease)
{
    MyOsk2& osk = show(false, true);
    const std::wstring downBack = L"down " + std::to_wstring(VK_BACK);
    // The press posts a key down at once. The first repeat comes at 500 ms and the next ones every
    // 90 ms, at 590, 680 and 770, which makes five downs; the release adds a single up.
    press(osk, find_kind<MyOskCodeKey>(osk, VK_BACK));
    EXPECT_EQ(focus_->events, std::vector<std::wstring>{downBack});
    wait(499);
    EXPECT_EQ(focus_->events.size(), 1u);
    wait(1);
    EXPECT_EQ(focus_->events.size(), 2u);
    wait(90 * 3);
    EXPECT_EQ(focus_->events.size(), 5u);
    release(osk);
    EXPECT_EQ(focus_->events.back(), L"up " + std::to_wstring(VK_BACK));
    focus_->events.clear();

    // Enter on release: nothing at the press, down and up together at the
    // release, never a repeat.
    press(osk, find_kind<MyOskCodeKey>(osk, VK_RETURN));
    // Far beyond the hold time of 500 ms, so a repeat would have shown by now.
    wait(2000);
    EXPECT_TRUE(focus_->events.empty());
    release(osk);
    EXPECT_EQ(focus_->events, (std::vector<std::wstring>{L"down " + std::to_wstring(VK_RETURN),
                                                         L"up " + std::to_wstring(VK_RETURN)}));
}

TEST_F(OskTest, EnterOnPressRepeatsButEscapeAlwaysWaitsForRelease)
{
    // With enterOnRelease false, Enter behaves like Backspace: downs at 0, 500 and 590 ms make the
    // three events.
    MyOsk2& osk = show(false, false);
    press(osk, find_kind<MyOskCodeKey>(osk, VK_RETURN));
    wait(500 + 90);
    EXPECT_EQ(focus_->events.size(), 3u);
    release(osk);
    focus_->events.clear();
    // Escape ignores that setting. Nothing is posted during the hold, and the release posts the
    // down and the up together.
    press(osk, find_kind<MyOskCodeKey>(osk, VK_ESCAPE));
    wait(1000);
    EXPECT_TRUE(focus_->events.empty());
    release(osk);
    EXPECT_EQ(focus_->events.size(), 2u);
}

TEST_F(OskTest, HeldCharacterKeyTypesTheAlternativeItIsReleasedOver)
{
    MyOsk2& osk = show(false, true);
    tap(osk, find_kind<MyOskShiftKey>(osk));
    // The prefix "E3" names the capital key by its first two characters, and it is found only
    // because shift was tapped before.
    const MyOskKey* e = find_symbol(osk, L"E3");
    press(osk, e);
    wait(500);
    ASSERT_NE(osk.popup, nullptr);
    // This reference and the one to the entry's rectangle point into the pop-up, so they are used
    // only up to the release that ends it.
    const MyOskPopup& popup = *osk.popup;
    EXPECT_TRUE(focus_->typed.empty()) << "nothing is typed at the hold time";
    // "E3ĚÉËÈÊĘ": E itself, 3 above, Ě above right, É right...
    ASSERT_EQ(popup.Entries().size(), 8u);
    // Before the pointer moves, the key's own character is the one chosen.
    EXPECT_EQ(popup.Hovered(), &popup.Entries()[0]);
    const RECT& right = popup.Entries()[3].rect;
    EXPECT_EQ(popup.Entries()[3].character, L'\u00c9');
    // Neighbouring entries lie one key width plus a gap of 10 apart.
    EXPECT_EQ(right.left - popup.Entries()[0].rect.left, (e->rect.right - e->rect.left) + 10);
    // From here the mouse messages go to the pop-up, with the point in its own client coordinates.
    // The move selects the entry and the release, whose position is not used, types it.
    osk.popup->SendMessage(WM_MOUSEMOVE, 0,
                           MAKELPARAM((right.left + right.right) / 2, (right.top + right.bottom) / 2));
    osk.popup->SendMessage(WM_LBUTTONUP, 0, 0);
    gui::PumpMessages(false);
    EXPECT_EQ(focus_->typed, L"\u00c9");
    EXPECT_EQ(osk.currentLayout, &osk.lowerKeys) << "the pop-up's character ends a one-shot shift";
    EXPECT_EQ(osk.pressedKey, nullptr);

    // Released outside every entry: nothing.
    press(osk, find_symbol(osk, L"a"));
    wait(500);
    ASSERT_NE(osk.popup, nullptr);
    // The point (1, 1) lies in no entry, so the choice is dropped. The text still holds only the É
    // of the first half: neither the a nor one of its alternatives was typed.
    osk.popup->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    osk.popup->SendMessage(WM_LBUTTONUP, 0, 0);
    gui::PumpMessages(false);
    EXPECT_EQ(focus_->typed, L"\u00c9");
}

TEST_F(OskTest, SpaceAmongAlternativesLeavesItsPlaceEmptyAndTheNinthIsTheLast)
{
    MyOsk2& osk = show(false, true);
    // This key belongs to no layout, so nothing has placed it and its rectangle is set by hand.
    // The pop-up has nine places; x, the space, y and the digits 0 to 5 fill them, and the space
    // yields no entry, so eight characters are left.
    MyOskSymbolsKey key(100, CString(L"x y0123456789"));
    key.rect = RECT{200, 50, 260, 100};
    osk.OpenPopup(key);
    ASSERT_NE(osk.popup, nullptr);
    std::wstring shown;
    for (const MyOskPopup::Entry& entry : osk.popup->Entries())
        shown += entry.character;
    EXPECT_EQ(shown, L"xy012345");
    // y keeps the place of the third character (above right of the key).
    const auto& entries = osk.popup->Entries();
    // The key is 60 wide and 50 high, and with the gap of 10 the steps are 70 to the right and 60
    // up. Had y moved into the place of the space, it would stand straight above the key instead.
    EXPECT_EQ(entries[1].rect.left - entries[0].rect.left, 70);
    EXPECT_EQ(entries[1].rect.top - entries[0].rect.top, -60);
}

TEST_F(OskTest, NumericPadHasNoStateKeysAndTheColonWhenAskedFor)
{
    // The key text is the whole character list of the one key that differs between the two pads.
    struct Case {
        bool colon;
        const wchar_t* key;
    };
    for (const Case c : {Case{false, L"-e"}, Case{true, L":"}}) {
        MyOsk2& osk = show(true, true, c.colon);
        // The numeric pad uses the symbols layout for its keys and leaves the lower-case one
        // empty.
        EXPECT_EQ(osk.currentLayout, &osk.symbolKeys);
        EXPECT_TRUE(osk.lowerKeys.empty());
        EXPECT_EQ(find_kind<MyOskShiftKey>(osk), nullptr);
        EXPECT_EQ(find_kind<MyOskNumKey>(osk), nullptr);
        const MyOskKey* k = find_symbol(osk, c.key);
        ASSERT_NE(k, nullptr) << c.key;
        // The search matched only the beginning, so this makes sure that the key has no further
        // characters.
        EXPECT_EQ(static_cast<const MyOskSymbolsKey*>(k)->characters.str(), c.key);
        tap(osk, find_symbol(osk, L"7"));
        // Without this the second ShowOsk would keep the first pad, and the colon would never
        // appear.
        HideOsk();
    }
    // One 7 from each pad; the focus window stays the same while the keyboards come and go.
    EXPECT_EQ(focus_->typed, L"77");
}

TEST_F(OskTest, ShownOnlyForTouchOperationAndOnlyOnce)
{
    GlobalSettings().enableTouchscreen = false;
    ShowOsk(false, true);
    EXPECT_EQ(ShownOsk(), nullptr);
    GlobalSettings().enableTouchscreen = true;
    ShowOsk(false, true);
    MyOsk2* first = ShownOsk();
    ASSERT_NE(first, nullptr);
    ShowOsk(true, false);
    EXPECT_EQ(ShownOsk(), first);
    // The second call asked for a numeric pad with Enter on press. The flag is still that of the
    // first call, so its arguments were ignored.
    EXPECT_EQ(first->enterOnRelease, 1);
    // Across the lower two fifths of the page.
    const LayoutMetrics& lm = layout_metrics();
    WINDOWPLACEMENT placement{};
    first->GetWindowPlacement(&placement);
    EXPECT_EQ(placement.rcNormalPosition.bottom, lm.pageRect.bottom);
    // Integer arithmetic, multiplied before it is divided: a page 480 high gives 960 / 5 = 192 for
    // the keyboard.
    EXPECT_EQ(placement.rcNormalPosition.top, lm.pageRect.bottom - 2 * lm.pageHeight / 5);
    HideOsk();
    HideOsk();
    EXPECT_EQ(ShownOsk(), nullptr);
}

TEST(OskLayouts, KeyLegendLayoutsShowNoKeyboard)
{
    // Touch operation is on, so it is the screen layout 1, where the fixture uses 2, that keeps
    // the keyboard away.
    GlobalSettings().enableTouchscreen = true;
    UiEnvironment env(1);
    ShowOsk(false, true);
    EXPECT_EQ(ShownOsk(), nullptr);
}

TEST(OskState, SetStateFoldsOutOfRangeValues)
{
    // No window is created here: SetState can be called on a bare keyboard object.
    MyOsk2 osk(false, false);
    struct Case {
        int shift, symbols;
        int wantShift, wantSymbols;
        // A pointer to member lets the table name a layout without an object; it is applied to osk
        // in the comparison.
        MyOsk2::Layout MyOsk2::*layout;
    };
    // Shift runs from 0 to 2 and symbols from 0 to 1, and one step beyond gives 0. With {2, 1} the
    // symbols show although shift is locked; with {2, 2} symbols folds to 0 and the capitals show
    // again.
    for (const Case c : {Case{0, 0, 0, 0, &MyOsk2::lowerKeys}, Case{1, 0, 1, 0, &MyOsk2::upperKeys},
                         Case{2, 1, 2, 1, &MyOsk2::symbolKeys}, Case{3, 0, 0, 0, &MyOsk2::lowerKeys},
                         Case{2, 2, 2, 0, &MyOsk2::upperKeys}}) {
        osk.SetState(c.shift, c.symbols);
        EXPECT_EQ(osk.shift, c.wantShift);
        EXPECT_EQ(osk.symbols, c.wantSymbols);
        EXPECT_EQ(osk.currentLayout, &(osk.*c.layout)) << c.shift << "," << c.symbols;
    }
}

// A language whose third letter row has a single key: the widths computed
// from the key count stop at 0 instead of going negative.
TEST(OskLayouts, ShortThirdRowGivesNoNegativeWidths)
{
    kr7test::TempDir dir;
    const std::string file = (dir / "ONE.txt").string();
    // The two bytes in front are the byte order mark of UTF-16LE. The file sets the third
    // lower-case row and nothing else.
    kr7test::write_bytes(file, "\xFF\xFE" + sys::wide_to_utf16le(L"[Keyboard]\r\nlower3=a\r\n"));
    lang::language_store().Load(sys::utf8_to_wide(file), std::wstring());
    // The keyboard takes its rows from the language store in the constructor. The store can
    // therefore be emptied right after, before any check, and the test language does not reach
    // later tests.
    MyOsk2 osk(false, false);
    lang::language_store().Load(std::wstring(), std::wstring());
    int spaces = 0;
    for (const auto& key : osk.lowerKeys) {
        EXPECT_GE(key->width, 0);
        if (auto* code = dynamic_cast<MyOskCodeKey*>(key.get()); code && code->vk == VK_SPACE) {
            EXPECT_EQ(code->width, 0);
            ++spaces;
        }
    }
    // Counting makes sure that the width check inside the loop has run, and for one space key
    // only.
    EXPECT_EQ(spaces, 1);
    for (const auto& key : osk.symbolKeys)
        EXPECT_GE(key->width, 0);
}

} // namespace

namespace
{

// Every key cap's sign, the box-drawing cross of Escape included, keeps
// clear of its key's frame, on the keyboard and on the numeric pad: the two
// pixels inside each key's frame hold the key's colour only.
TEST_F(OskTest, EveryKeysSignKeepsClearOfItsFrame)
{
    for (const bool numeric : {false, true}) {
        SCOPED_TRACE(numeric);
        MyOsk2& osk = show(numeric, false);
        const QImage screen = env_->Screen();
        // Saved before the checks, so there is a picture to look at when one of them fails.
        uitest::save_screenshot(screen, numeric ? "osk_numeric" : "osk_keyboard");
        CRect at;
        // GetWindowRect gives screen coordinates. They are turned into those of the main window,
        // because the keys' rectangles are relative to the keyboard and need its corner added to
        // index the picture.
        osk.GetWindowRect(&at);
        env_->main()->ScreenToClient(&at);
        for (const auto& key : *osk.currentLayout) {
            if (key->IsRowEnd())
                continue;
            const CRect r = CRect(key->rect) + at.TopLeft();
            // The key's colour is read at the middle of the top edge, one pixel inside the frame.
            // The sample lies in the band under test, so a sign covering it would make the clear
            // pixels differ and still be noticed.
            const QRgb fill = screen.pixel((r.left + r.right) / 2, r.top + 1);
            int marked = 0;
            // For a key from 0 to 75 the frame is at 0 and 74, and the rows looked at are 1, 2, 72
            // and 73. The second loop does the same for the columns; corner pixels count twice,
            // which does not matter when the sum must be 0.
            for (int x = r.left + 1; x < r.right - 1; ++x)
                for (const int y : {r.top + 1, r.top + 2, r.bottom - 3, r.bottom - 2})
                    marked += screen.pixel(x, y) != fill;
            for (int y = r.top + 1; y < r.bottom - 1; ++y)
                for (const int x : {r.left + 1, r.left + 2, r.right - 3, r.right - 2})
                    marked += screen.pixel(x, y) != fill;
            EXPECT_EQ(marked, 0) << uitest::rect_name(QRect(r.left, r.top, r.Width(), r.Height()));
        }
        // The keyboard must go before the next round, or ShowOsk would keep it instead of showing
        // the numeric pad.
        HideOsk();
    }
}

} // namespace
