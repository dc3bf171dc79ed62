// The key button: the key messages a touch posts to the focus window, the
// text layout and what a disabled key shows.

#include "ui/widgets/mybutton.h"

#include "device/instrument/instrumentglobals.h"
#include "platform/gui/vkeys.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/memorypicture.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/textfit.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include "kr7_test_paths.h"

#include <memory>

#include <gtest/gtest.h>

#include <QImage>

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using uitest::UiEnvironment;

struct Touch {
    const char* name;
    uint8_t repeat;
    // Milliseconds the finger stays down.
    int holdMs;
    // lParam of every WM_KEYDOWN, then the number of WM_KEYUPs.
    std::vector<LPARAM> downs;
    int ups;
    // WM_KEYUPs already posted while the finger is still down.
    int upsBeforeRelease;
};

class KeyMessages : public testing::TestWithParam<Touch>
{
};

TEST_P(KeyMessages, PostsKeysToTheFocusWindow)
{
    const Touch& c = GetParam();
    wndtest::ManualTimers timers;
    UiEnvironment env(2);
    wndtest::LogWnd target("target", nullptr);
    target.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{400, 400, 450, 450}, env.main(), 7);
    target.SetFocus();
    CMyButton button;
    const RECT r{10, 10, 110, 70};
    button.Create(env.main(), CMyButton::Left, &r, VK_F5);
    button.entry.repeat = c.repeat;

    wndtest::qt_mouse(&button, QEvent::MouseButtonPress, 20, 20);
    gui::PumpMessages(false);
    timers.source.advance(static_cast<uint64_t>(c.holdMs));
    gui::PumpMessages(false);
    EXPECT_EQ(static_cast<int>(target.messages(WM_KEYUP).size()), c.upsBeforeRelease);
    wndtest::qt_mouse(&button, QEvent::MouseButtonRelease, 20, 20);
    gui::PumpMessages(false);
    timers.source.advance(1000); // nothing more after the release
    gui::PumpMessages(false);

    std::vector<LPARAM> downs;
    for (const MSG& m : target.messages(WM_KEYDOWN)) {
        EXPECT_EQ(m.wParam, VK_F5);
        downs.push_back(m.lParam);
    }
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(static_cast<int>(target.messages(WM_KEYUP).size()), c.ups);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

constexpr LPARAM R = CMyButton::kRepeatFlag;
INSTANTIATE_TEST_SUITE_P(MyButton, KeyMessages,
                         testing::Values(Touch{"tap", 1, 100, {0}, 1, 0},
                                         // 500 ms, then every 30 ms: 530, 560, 590.
                                         Touch{"held_repeating", 1, 600, {0, R, R, R}, 1, 0},
                                         // Key-up at 500 ms and again on release.
                                         Touch{"held_not_repeating", 0, 1000, {0}, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

CSize text_size(CFont* font, const CString& text)
{
    return MeasureText(font, text);
}

TEST(MyButton, TextIsBrokenAtTheBlankAndFallsBackToTheSmallFont)
{
    UiEnvironment env(2);
    Theme& t = theme();
    const int oneLine = text_size(&t.fontKeyMedium, CString(L"Start")).cx;
    const int twoWords = text_size(&t.fontKeyMedium, CString(L"Start record")).cx;
    CMyButton button;
    const RECT r{0, 0, (oneLine + twoWords) / 2 + 20, 120};
    button.Create(env.main(), CMyButton::Left, &r, VK_F2);

    SoftKeyEntry e;
    e.enabled = 1;
    e.font = &t.fontKeyMedium;
    e.text = L"Start record";
    button.Assign(e);
    EXPECT_EQ(button.text, CString(L"Start\nrecord"));
    EXPECT_EQ(button.textFont, &t.fontKeyMedium);
    // Centred both ways inside the client area.
    const CSize size = text_size(&t.fontKeyMedium, button.text);
    EXPECT_EQ(button.textRect.top, 60 - size.cy / 2);
    EXPECT_EQ(button.textRect.bottom - button.textRect.top, size.cy);

    // Too high for the button even broken: the small font, from the text as given.
    const RECT low{0, 0, (oneLine + twoWords) / 2 + 20, size.cy - 4};
    button.MoveWindow(&low);
    button.SetText(&e.text, &t.fontKeyMedium);
    EXPECT_EQ(button.textFont, &t.fontKeySmall);
    EXPECT_GE(button.textRect.top, 0);
    EXPECT_LE(button.textRect.bottom, low.bottom);
}

// An entry may show a text owned elsewhere (a language text, a page's
// member): the button lays out what the text says now and never reads the
// last entry's text through its reference again, which may be gone with its
// page.
TEST(MyButton, ATextByReferenceIsShownAsItIsNowAndNotReadAgainWhenItsOwnerIsGone)
{
    UiEnvironment env(2);
    Theme& t = theme();
    CMyButton button;
    const RECT r{0, 0, 200, 120};
    button.Create(env.main(), CMyButton::Left, &r, VK_F2);

    CString language(L"Start");
    SoftKeyEntry e;
    e.enabled = 1;
    e.font = &t.fontKeyMedium;
    e.textRef = &language;
    button.Assign(e);
    EXPECT_EQ(button.text, CString(L"Start"));
    language = L"Stop";
    button.Assign(e);
    EXPECT_EQ(button.text, CString(L"Stop")) << "the same reference with a new text";

    auto owner = std::make_unique<CString>(L"Page key");
    SoftKeyEntry paged = e;
    paged.textRef = owner.get();
    button.Assign(paged);
    EXPECT_GE(button.text.Find(L"Page"), 0);
    owner.reset(); // the page goes
    SoftKeyEntry next = e;
    next.textRef = nullptr;
    next.text = L"Back";
    button.Assign(next);
    EXPECT_EQ(button.text, CString(L"Back"));
}

TEST(MyButton, BottomRowTextSitsOnTheMarginInTheLegendLayouts)
{
    UiEnvironment env(0);
    Theme& t = theme();
    CMyButton bottom, left;
    const RECT r{0, 0, 150, 80};
    bottom.Create(env.main(), CMyButton::Bottom, &r, VK_F5);
    left.Create(env.main(), CMyButton::Left, &r, VK_F10);
    const CString text(L"Menu");
    bottom.SetText(&text, &t.fontKeyMedium);
    left.SetText(&text, &t.fontKeyMedium);
    const CSize size = text_size(&t.fontKeyMedium, text);
    // Low in the key, its descenders four pixels off the key's edge (the
    // face's border, the window's edge under the bottom row).
    EXPECT_EQ(bottom.textRect.bottom, 80 - 4);
    EXPECT_EQ(bottom.textRect.top, 76 - size.cy);
    // The left column keeps off the border on the outer side, leaves the
    // side indent on the page side and centres.
    const int right = 150 - 6 - t.sideIndent;
    EXPECT_EQ(left.textRect.left, (6 + right) / 2 - size.cx / 2);
    EXPECT_EQ(left.textRect.top, 40 - size.cy / 2);
}

TEST(MyButton, DisabledKeyShowsItsBackgroundAndNoText)
{
    UiEnvironment env(2);
    Theme& t = theme();
    MemoryPicture grey;
    CBrush greyBrush(RGB(90, 90, 90));
    grey.Render(nullptr, 120, 60, &greyBrush, 0);
    CMyButton button;
    const RECT r{20, 20, 140, 80};
    button.Create(env.main(), CMyButton::Bottom, &r, VK_F8);
    button.disabledBackground = &grey;

    SoftKeyEntry e;
    e.enabled = 1;
    e.font = &t.fontKeyLarge;
    e.text = L"WWW";
    e.caption = L"ww";
    button.Assign(e);
    const COLORREF ink = t.Colour(19);
    const RECT area{20, 20, 140, 80};
    EXPECT_FALSE(uitest::box_of(env.Screen(), area, ink).IsRectEmpty());

    e.enabled = 0;
    button.Assign(e);
    EXPECT_FALSE(button.IsWindowEnabled());
    const QImage screen = env.Screen();
    EXPECT_TRUE(uitest::ink_box(screen, area, RGB(90, 90, 90)).IsRectEmpty());
}

// In the legend layouts a key's text has the colour of the setting, as the
// settings store reads it ("255;0;0" is red); the panel keys keep the skin's.
TEST(MyButton, TheLegendKeysTextHasTheColourOfTheSetting)
{
    const int32_t saved = GlobalSettings().buttonTextColor;
    struct Case {
        int layout;
        int32_t setting;
        COLORREF ink; // 0: the skin's key text colour
    };
    for (const Case c : {Case{0, RGB(255, 0, 0), RGB(255, 0, 0)}, Case{1, RGB(0, 0, 255), RGB(0, 0, 255)},
                         Case{2, RGB(255, 0, 0), 0}}) {
        SCOPED_TRACE(c.layout);
        UiEnvironment env(c.layout);
        GlobalSettings().buttonTextColor = c.setting;
        CMyButton button;
        const RECT r{20, 20, 140, 80};
        button.Create(env.main(), CMyButton::Bottom, &r, VK_F8);
        SoftKeyEntry e;
        e.enabled = 1;
        e.font = &theme().fontKeyLarge;
        e.text = L"WWW";
        button.Assign(e);
        const QImage screen = env.Screen();
        const COLORREF ink = c.ink != 0 ? c.ink : theme().Colour(19);
        EXPECT_FALSE(uitest::box_of(screen, r, ink).IsRectEmpty());
        if (c.ink == 0)
            EXPECT_TRUE(uitest::box_of(screen, r, static_cast<COLORREF>(c.setting)).IsRectEmpty());
    }
    GlobalSettings().buttonTextColor = saved;
}

// The shared key pictures come from the skin's raster pictures at their own
// size; a missing picture leaves its entry empty. Buttons take their
// placement's background, and the normal legend's arrows the arrow pictures.
TEST(SharedKeyPictures, MadeFromTheSkinAndUsedByButtonsAndTheLegend)
{
    UiEnvironment env(1);
    kr7test::TempDir dir;
    Skin& s = skin();
    const Skin saved = s;
    for (int k = 0; k < Skin::kKeyCount; ++k) {
        PictureFileLookup& lookup = s.pictures[static_cast<size_t>(Skin::kKeyFirst + k)];
        lookup.path.clear();
        if (std::wcscmp(Skin::kKeyNames[k], L"poweroff") == 0)
            continue; // no file
        QImage image(12 + k, 9, QImage::Format_RGB32);
        image.fill(QColor(200, 10 * k, 0));
        const std::string file = (dir / (std::to_string(k) + ".png")).string();
        ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
        lookup.path = std::wstring(file.begin(), file.end());
    }
    CreateSharedKeyPictures();
    auto width_of = [](const wchar_t* name) {
        for (int k = 0; k < Skin::kKeyCount; ++k)
            if (std::wcscmp(Skin::kKeyNames[k], name) == 0)
                return 12 + k;
        return -1;
    };
    struct Case {
        int index;
        const wchar_t* name;
    };
    for (const Case c :
         {Case{sharedkey::kEmptyLeft, L"empty-l"}, Case{sharedkey::kEmptyBottom, L"empty-b"},
          Case{sharedkey::kUp, L"up"}, Case{sharedkey::kUpMirrored, L"up"},
          Case{sharedkey::kStopMirrored, L"stop"}, Case{sharedkey::kEmptySelected, L"empty-sel-l"},
          Case{sharedkey::kOk, L"ok"}, Case{sharedkey::kClose, L"close"}}) {
        MemoryPicture* picture = SharedKeyPicture(c.index);
        ASSERT_NE(picture, nullptr) << c.index;
        EXPECT_FALSE(picture->IsEmpty()) << c.index;
        EXPECT_EQ(picture->width, width_of(c.name)) << c.index;
    }
    ASSERT_NE(SharedKeyPicture(sharedkey::kPowerOff), nullptr);
    EXPECT_TRUE(SharedKeyPicture(sharedkey::kPowerOff)->IsEmpty());
    EXPECT_EQ(SharedKeyPicture(sharedkey::kCount), nullptr);

    CMyButton button;
    RECT r{0, 0, 80, 60};
    button.Create(env.main(), CMyButton::Right, &r, VK_F2);
    EXPECT_EQ(button.normalBackground, SharedKeyPicture(sharedkey::kEmptyRight));
    EXPECT_EQ(button.disabledBackground, SharedKeyPicture(sharedkey::kEmptyRight));

    btn_windows().Create(env.main());
    KeyLegend& legend = NormalKeyLegend();
    legend.Attach(&btn_windows());
    legend.InitEnabled(1);
    legend.SetKeyText(KeyLegend::kUpKey, nullptr, CString(L"Up"), 1, 0);
    legend.UpdateIcons();
    EXPECT_EQ(legend.Entry(KeyLegend::kUpKey, 0).picture, SharedKeyPicture(sharedkey::kUp));
    EXPECT_EQ(legend.Entry(KeyLegend::kRightKey, 0).picture, SharedKeyPicture(sharedkey::kRight));
    EXPECT_EQ(legend.Entry(KeyLegend::kUpKey, 0).DisplayText().str(), L"");
    // The dialog keys: the arrows with their pictures, Enter with the start
    // picture and its text, Escape with the stop picture.
    legend.SetDialogKeys(false, false, true, true);
    EXPECT_EQ(legend.Entry(KeyLegend::kLeftKey, 0).picture, SharedKeyPicture(sharedkey::kLeft));
    EXPECT_EQ(legend.Entry(KeyLegend::kDownKey, 0).picture, SharedKeyPicture(sharedkey::kDown));
    EXPECT_EQ(legend.Entry(KeyLegend::kEnterKey, 0).picture, SharedKeyPicture(sharedkey::kStart));
    EXPECT_EQ(legend.Entry(KeyLegend::kEnterKey, 0).DisplayText().str(), L"OK");
    EXPECT_EQ(legend.Entry(KeyLegend::kEscapeKey, 0).picture, SharedKeyPicture(sharedkey::kStop));
    EditKeyLegend().Init(1);
    EditKeyLegend().UpdateIcons();
    EXPECT_EQ(EditKeyLegend().Entry(KeyLegend::kUpKey, 0).picture, nullptr) << "the normal legend only";

    button.DestroyWindow();
    btn_windows().DestroyWindows();
    FreeSharedKeyPictures();
    EXPECT_EQ(SharedKeyPicture(sharedkey::kUp), nullptr);
    s = saved;
}

// In the legend layouts a long legend on a side key ("Previous Modes",
// "Connect", "Properties") stays inside the border of the key's face, broken
// onto two lines or in the small font, on the outer side as on the page side.
TEST(MyButton, ALongSideLegendStaysInsideTheKeyFacesBorderInTheLegendLayouts)
{
    const std::wstring assets = std::filesystem::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp")
                                    .lexically_normal()
                                    .wstring();
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        UiEnvironment env(layout);
        Skin& s = skin();
        const Skin saved = s;
        s.Load(assets + L"/none", assets);
        CreateSharedKeyPictures();
        Theme& t = theme();
        for (const int placement : {CMyButton::Left, CMyButton::Right}) {
            const RECT slot = placement == CMyButton::Left ? t.leftSlots[1] : t.rightSlots[1];
            const QRect key(slot.left, slot.top, slot.right - slot.left, slot.bottom - slot.top);
            // The face's inside, found on the bare face (the first legend).
            int inLeft = 0, inRight = 0;
            for (const wchar_t* legend : {L"", L"Previous\nModes", L"Connect", L"Properties"}) {
                SCOPED_TRACE(QString::fromWCharArray(legend).toStdString() +
                             (placement == CMyButton::Left ? " left" : " right"));
                CMyButton button;
                button.Create(env.main(), placement, &slot, VK_F2);
                SoftKeyEntry e;
                e.enabled = 1;
                e.font = &t.fontKeyMedium;
                e.text = legend;
                button.Assign(e);
                const QImage screen = env.Screen();
                if (*legend == L'\0') {
                    // From the key's middle outwards, up to the first pixel
                    // of another colour than the middle's.
                    const QPoint middle = key.center();
                    const QRgb fill = screen.pixel(middle);
                    inLeft = inRight = middle.x();
                    while (inLeft > key.left() && screen.pixel(inLeft - 1, middle.y()) == fill)
                        --inLeft;
                    while (inRight < key.right() && screen.pixel(inRight + 1, middle.y()) == fill)
                        ++inRight;
                    // The bare face has a border on both sides.
                    EXPECT_GT(inLeft, key.left());
                    EXPECT_LT(inRight, key.right());
                    continue;
                }
                const std::vector<gui::DrawnText> texts = gui::current_text_log()->OfPicture(screen);
                ASSERT_FALSE(texts.empty());
                for (const gui::DrawnText& text : texts) {
                    EXPECT_GT(text.ink.left(), inLeft) << uitest::text_name(text);
                    EXPECT_LT(text.ink.right(), inRight) << uitest::text_name(text);
                }
                uitest::save_screenshot(screen, "side_legend_" + std::to_string(layout) +
                                                    (placement == CMyButton::Left ? "_left_" : "_right_") +
                                                    std::to_string(std::wcslen(legend)));
            }
        }
        FreeSharedKeyPictures();
        s = saved;
    }
}

} // namespace
