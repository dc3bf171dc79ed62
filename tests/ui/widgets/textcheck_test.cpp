// The legibility check itself, over small drawn fixtures: what a later fill,
// line, figure or picture, or a window's edge, does to a text already drawn,
// as a user would see it. A text painted over entirely is gone; one whose glyphs a
// later drawing crosses is a finding; a drawing that stays off the glyphs,
// or comes before the text, is none.

#include "platform/gui/gdi.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/textlog.h"
#include "platform/gui/wnd.h"
#include "tests/platform/gui/gdi_canvas.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/text_check.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Draws "No Data" in black on the canvas at (20, 20), without a
// background; its line box and glyph box come back.
gui::DrawnText draw_caption(gditest::Canvas& canvas, const gui::DrawnTextLog& log)
{
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.SetTextColor(gditest::kBlack);
    canvas.dc.TextOut(20, 20, L"No Data");
    const std::vector<gui::DrawnText> drawn = log.On(canvas.dc.GetImage());
    EXPECT_EQ(drawn.size(), 1u);
    return drawn.empty() ? gui::DrawnText{} : drawn.front();
}

void fill(CDC& dc, const QRect& r, COLORREF colour = gditest::kWhite)
{
    dc.FillSolidRect(r.left(), r.top(), r.width(), r.height(), colour);
}

void line(CDC& dc, int x0, int y0, int x1, int y1)
{
    CPen pen(PS_SOLID, 1, gditest::kRed);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
    dc.SelectObject(old);
}

// A picture `size` big in `colour`, its left half `key` when given.
void picture(CDC& dc, const QPoint& at, const QSize& size, bool keyed)
{
    gditest::Canvas source(size.width(), size.height(), gditest::kBlue);
    if (keyed)
        source.dc.FillSolidRect(0, 0, size.width() / 2, size.height(), gditest::kGreen);
    if (keyed)
        dc.TransparentBlt(at.x(), at.y(), size.width(), size.height(), &source.dc, 0, 0, size.width(),
                          size.height(), gditest::kGreen);
    else
        dc.BitBlt(at.x(), at.y(), size.width(), size.height(), &source.dc, 0, 0, SRCCOPY);
}

TEST(TextCheck, LaterDrawingsOverATextAreFoundOnlyWhereTheyReachItsGlyphs)
{
    uitest::UiEnvironment env(0);
    struct Case {
        const char* what;
        // Draws over the caption, given its line box and glyph box.
        std::function<void(CDC&, const QRect& box, const QRect& ink)> draw;
        const char* finding; // after the caption's name; "" none, null when the caption is gone
    };
    const std::vector<Case> cases = {
        {"a fill over the whole line box", [](CDC& dc, const QRect& box, const QRect&) { fill(dc, box); },
         nullptr},
        {"a fill over the glyphs only", [](CDC& dc, const QRect&, const QRect& ink) { fill(dc, ink); },
         nullptr},
        {"two fills that share the glyphs between them",
         [](CDC& dc, const QRect&, const QRect& ink) {
             fill(dc, QRect(ink.left(), ink.top(), ink.width() / 2, ink.height()));
             fill(dc,
                  QRect(ink.left() + ink.width() / 2, ink.top(), ink.width() - ink.width() / 2, ink.height()),
                  gditest::kRed);
         },
         nullptr},
        {"the value drawn after its background hid the caption",
         [](CDC& dc, const QRect& box, const QRect&) {
             fill(dc, box.adjusted(-2, -2, 2, 2));
             dc.TextOut(box.left(), box.top(), L"45.8");
         },
         nullptr},
        {"a fill over the left half of the glyphs",
         [](CDC& dc, const QRect&, const QRect& ink) {
             fill(dc, QRect(ink.left(), ink.top(), ink.width() / 2, ink.height()), gditest::kRed);
         },
         " partly painted over"},
        {"a fill beside the glyphs, in the line box's margin",
         [](CDC& dc, const QRect& box, const QRect& ink) {
             fill(dc, QRect(box.left(), ink.bottom() + 1, box.width(), box.bottom() - ink.bottom()),
                  gditest::kRed);
         },
         ""},
        {"a line through the glyphs",
         [](CDC& dc, const QRect&, const QRect& ink) {
             line(dc, ink.left() - 5, ink.center().y(), ink.right() + 5, ink.center().y());
         },
         " struck by a line"},
        {"a line along the foot of the line box, under the glyphs",
         [](CDC& dc, const QRect& box, const QRect& ink) {
             ASSERT_LT(ink.bottom(), box.bottom());
             line(dc, box.left() - 5, box.bottom(), box.right() + 5, box.bottom());
         },
         ""},
        {"a frame around the line box",
         [](CDC& dc, const QRect& box, const QRect&) {
             CPen pen(PS_SOLID, 1, gditest::kRed);
             CPen* old = dc.SelectObject(&pen);
             CGdiObject* brush = dc.SelectStockObject(NULL_BRUSH);
             dc.Rectangle(box.left() - 2, box.top() - 2, box.right() + 3, box.bottom() + 3);
             dc.SelectObject(old);
             dc.SelectObject(brush);
         },
         ""},
        {"a frame whose side crosses the glyphs",
         [](CDC& dc, const QRect& box, const QRect& ink) {
             CPen pen(PS_SOLID, 1, gditest::kRed);
             CPen* old = dc.SelectObject(&pen);
             CGdiObject* brush = dc.SelectStockObject(NULL_BRUSH);
             dc.Rectangle(ink.center().x(), box.top() - 2, box.right() + 20, box.bottom() + 3);
             dc.SelectObject(old);
             dc.SelectObject(brush);
         },
         " struck by a line"},
        {"a picture over the end of the glyphs",
         [](CDC& dc, const QRect&, const QRect& ink) {
             picture(dc, QPoint(ink.right() - 4, ink.top() - 4), QSize(16, 16), false);
         },
         " under a picture"},
        {"a picture whose see-through half lies over the glyphs",
         [](CDC& dc, const QRect&, const QRect& ink) {
             picture(dc, QPoint(ink.right() - 15, ink.top() - 4), QSize(32, ink.height() + 8), true);
         },
         ""},
        {"a picture whose drawn half lies over the glyphs",
         [](CDC& dc, const QRect&, const QRect& ink) {
             picture(dc, QPoint(ink.right() - 31, ink.top() - 4), QSize(32, ink.height() + 8), true);
         },
         " under a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gditest::Canvas canvas(200, 80);
        gui::DrawnTextLog log;
        const gui::DrawnText caption = draw_caption(canvas, log);
        ASSERT_FALSE(caption.ink.isEmpty());
        ASSERT_TRUE(caption.box.contains(caption.ink));
        c.draw(canvas.dc, caption.box, caption.ink);
        std::vector<gui::DrawnText> left = log.On(canvas.dc.GetImage());
        std::erase_if(left, [](const gui::DrawnText& t) { return t.text != L"No Data"; });
        if (c.finding == nullptr) {
            EXPECT_TRUE(left.empty());
            EXPECT_EQ(uitest::joined_faults(uitest::text_faults(log.On(canvas.dc.GetImage()))), "");
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        const std::string expected = *c.finding ? uitest::text_name(caption) + c.finding + "\n" : "";
        EXPECT_EQ(uitest::joined_faults(uitest::text_faults(left)), expected);
    }
}

TEST(TextCheck, DrawingsBeforeATextAndDrawingsElsewhereAreNoFindings)
{
    uitest::UiEnvironment env(0);
    gditest::Canvas canvas(200, 80);
    gui::DrawnTextLog log;
    // A grid line and a picture where the caption will stand, then the
    // caption over them, then a line and a picture clear of it.
    line(canvas.dc, 0, 27, 199, 27);
    picture(canvas.dc, QPoint(30, 22), QSize(12, 12), false);
    const gui::DrawnText caption = draw_caption(canvas, log);
    line(canvas.dc, 0, caption.box.bottom() + 4, 199, caption.box.bottom() + 4);
    picture(canvas.dc, QPoint(caption.box.right() + 3, caption.box.top()), QSize(12, 12), false);
    EXPECT_EQ(uitest::joined_faults(uitest::text_faults(log.On(canvas.dc.GetImage()))), "");
}

TEST(TextCheck, ATextOutsideItsWindowLeavesItsFrame)
{
    uitest::UiEnvironment env(0);
    gui::DrawnTextLog log;
    CWnd parent;
    parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 120}, nullptr, 0);
    // A key that sticks out of the window's right edge, its caption with it.
    CWnd key;
    key.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{260, 20, 360, 60}, &parent, 1);
    gui::PumpMessages(false);
    CClientDC dc(&key);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 10, L"Enter key");
    const std::vector<gui::DrawnText> shown = log.OfWindow(&parent);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(uitest::joined_faults(uitest::text_faults(shown)),
              uitest::text_name(shown.front()) + " leaves its frame\n");
    key.DestroyWindow();
    parent.DestroyWindow();
}

TEST(TextCheck, AWindowMadeNarrowerCutsItsTextsAndItsNextBackgroundHidesThem)
{
    uitest::UiEnvironment env(0);
    for (bool repainted : {false, true}) {
        SCOPED_TRACE(repainted);
        gui::DrawnTextLog log;
        CWnd parent;
        parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 120}, nullptr, 0);
        CWnd form;
        form.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 120}, &parent, 1);
        gui::PumpMessages(false);
        {
            CClientDC dc(&form);
            dc.SetBkMode(TRANSPARENT);
            dc.TextOut(200, 10, L"overall");
        }
        // The form loses its right part, which held half the value.
        const QRect ink = log.OfWindow(&parent).at(0).ink;
        form.MoveWindow(0, 0, ink.center().x(), 120, FALSE);
        if (repainted) {
            CClientDC dc(&form);
            dc.FillSolidRect(0, 0, 300, 120, gditest::kWhite);
        }
        const std::vector<gui::DrawnText> shown = log.OfWindow(&parent);
        if (repainted) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(uitest::joined_faults(uitest::text_faults(shown)),
                      uitest::text_name(shown.front()) + " leaves its frame\n");
        }
        form.DestroyWindow();
        parent.DestroyWindow();
    }
}

// A log made and ended while another lives (a test reading one window's
// texts inside a fixture that logs the whole run) leaves the older one
// whole: it keeps what was drawn meanwhile, goes on logging after, and
// forgets the lines of a window that closes, so that a window made later in
// the same memory shows none of them.
TEST(TextCheck, ALogWithinAnotherLeavesTheOuterOneWhole)
{
    uitest::UiEnvironment env(0);
    gui::DrawnTextLog outer;
    CWnd parent;
    parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 120}, nullptr, 0);
    auto form = std::make_unique<CWnd>();
    form->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 60}, &parent, 1);
    gui::PumpMessages(false);
    const auto texts = [](const gui::DrawnTextLog& log, CWnd* wnd) {
        std::vector<std::wstring> out;
        for (const gui::DrawnText& t : log.OfWindow(wnd))
            out.push_back(t.text);
        return out;
    };
    {
        gui::DrawnTextLog inner;
        CClientDC dc(form.get());
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 10, L"P3:");
        EXPECT_EQ(texts(inner, &parent), std::vector<std::wstring>{L"P3:"});
        EXPECT_EQ(gui::current_text_log(), &inner);
    }
    EXPECT_EQ(gui::current_text_log(), &outer);
    {
        CClientDC dc(form.get());
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 30, L"5.00 mm/s");
    }
    EXPECT_EQ(texts(outer, &parent), (std::vector<std::wstring>{L"P3:", L"5.00 mm/s"}));
    form.reset();
    EXPECT_TRUE(outer.entries.empty());
    parent.DestroyWindow();
}

// A character that no installed font holds is drawn as an empty box: the
// text names it; the symbols and letters the pages use draw as themselves.
TEST(TextCheck, ACharacterNoFontHoldsIsAFinding)
{
    uitest::UiEnvironment env(0);
    const struct {
        const wchar_t* text;
        const char* finding; // after the text's name; empty for none
    } cases[] = {
        {L"Volume 50", ""},
        {L"12.5 \u00b5m/s\u00b2 \u03a9 \u03c6 90\u00b0 \u2191\u2193 \u2022 \u2713", ""},
        {L"\U0001F508 50", " has no font for U+1F508"},
        {L"\U0001F508 \U0001F50A", " has no font for U+1F508 U+1F50A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        gditest::Canvas canvas(300, 60);
        gui::DrawnTextLog log;
        canvas.dc.SetBkMode(TRANSPARENT);
        canvas.dc.TextOut(10, 10, c.text);
        const std::vector<gui::DrawnText> drawn = log.On(canvas.dc.GetImage());
        ASSERT_EQ(drawn.size(), 1u);
        const std::string expected = *c.finding ? uitest::text_name(drawn.front()) + c.finding + "\n" : "";
        EXPECT_EQ(uitest::joined_faults(uitest::text_faults(drawn)), expected);
    }
}

} // namespace

// Every picture a window test takes is checked: a key's legend or a cell's
// text that runs out of the rectangle it was drawn in fails the test that
// took the picture, naming the text, its box and the frame it left; a text
// within its rectangle passes. The picture may be a window's, a copy of it,
// or an image drawn on directly.
TEST(TextCheck, EveryPictureATestTakesFailsOnATextOutsideItsKeyOrCell)
{
    uitest::UiEnvironment env(0);
    // The test program keeps a log for every test; this test makes none.
    ASSERT_NE(gui::current_text_log(), nullptr);
    const struct {
        const wchar_t* text;
        const char* finding; // empty for none
    } cases[] = {
        {L"OK", ""},
        {L"Previous Modes", "\"Previous Modes\" at ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        CWnd parent;
        parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 120}, nullptr, 0);
        CWnd key;
        key.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{20, 20, 100, 60}, &parent, 1);
        gui::PumpMessages(false);
        {
            CClientDC dc(&key);
            dc.SetBkMode(TRANSPARENT);
            RECT legend{6, 10, 74, 30}; // the key's face within its border
            dc.DrawText(c.text, -1, &legend, DT_CENTER | DT_SINGLELINE);
        }
        gditest::Canvas canvas(100, 40);
        RECT cell{6, 10, 74, 30};
        canvas.dc.DrawText(c.text, -1, &cell, DT_CENTER | DT_SINGLELINE);
        const QImage window = gui::compose_window_image(&parent);
        const std::vector<QImage> pictures = {window, window.copy(), *canvas.dc.GetImage(), canvas.image()};
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(i);
            if (*c.finding == '\0') {
                uitest::save_screenshot(pictures[i], "text_inside");
                continue;
            }
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                uitest::save_screenshot(pictures[i], "text_outside");
            }
            ASSERT_EQ(failures.size(), 1);
            const std::string said = failures.GetTestPartResult(0).message();
            EXPECT_NE(said.find(c.finding), std::string::npos) << said;
            EXPECT_NE(said.find(i < 2 ? " leaves its frame (26,30 68x20)" : " leaves its frame (6,10 68x20)"),
                      std::string::npos)
                << said;
        }
        key.DestroyWindow();
        parent.DestroyWindow();
    }
}

// Every picture is also read as a user reads it: a text that a later line
// of its own window crosses fails, and so does "undef" where a value
// stands, but for the two places the system shows it itself (a level box
// of level 0 under its group's title, the rotor-bar count 0 beside "Rotor
// Bars").
TEST(TextCheck, EveryPictureFailsOnATextItsOwnLineStrikesAndOnAnUndefValue)
{
    const struct {
        const wchar_t* label; // drawn at (10, 10), or above the value when `under`
        const wchar_t* value; // drawn at (120, 10)
        bool under;
        bool struck;         // a line through the value's middle after it
        const char* finding; // empty for none
    } cases[] = {
        {L"Speed", L"25.00 Hz", false, false, ""},
        {L"Speed", L"25.00 Hz", false, true, "\"25.00 Hz\" at ("},
        {L"Image", L"undef", false, false, "\"undef\" at ("},
        {L"Rotation", L"undef g", false, false, "\"undef g\" at ("},
        {L"Rotor Bars:", L"undef", false, false, ""},
        {L"Rotor", L"undef", true, false, ""},
        {L"Image", L"undefined", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.value).toStdString() + " of " +
                     QString::fromWCharArray(c.label).toStdString() + (c.struck ? ", struck" : ""));
        gditest::Canvas canvas(240, 80);
        canvas.dc.SetBkMode(TRANSPARENT);
        canvas.dc.SetTextColor(gditest::kBlack);
        canvas.dc.TextOut(c.under ? 120 : 10, 10, c.label);
        canvas.dc.TextOut(120, c.under ? 40 : 10, c.value);
        if (c.struck) {
            const gui::DrawnText value = gui::current_text_log()->On(canvas.dc.GetImage()).back();
            line(canvas.dc, 100, value.ink.center().y(), 230, value.ink.center().y());
        }
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            uitest::save_screenshot(canvas.image(), "text_read");
        }
        if (*c.finding == '\0') {
            EXPECT_EQ(failures.size(), 0);
            continue;
        }
        ASSERT_EQ(failures.size(), 1);
        const std::string said = failures.GetTestPartResult(0).message();
        EXPECT_NE(said.find(c.finding), std::string::npos) << said;
        EXPECT_NE(said.find(c.struck ? " struck by a line" : " shows \"undef\" as a value of \""),
                  std::string::npos)
            << said;
    }
}

// With the cut check on (KR7_CUT_CHECK=1, or a CutCheck in the test), a
// picture also fails on a text of a window that a window over it covers in
// part: the end of "No Data" beside a box. A box that covers the whole text
// or none of it is no finding, and with the check off nothing is.
TEST(TextCheck, WithTheCutCheckOnAPictureFailsOnATextAWindowOverItCoversInPart)
{
    uitest::UiEnvironment env(0);
    ASSERT_NE(gui::current_text_log(), nullptr);
    const struct {
        const char* name;
        int boxLeft; // of the box over the text, which runs from x = 20 on
        bool checked;
        bool finding;
    } cases[] = {
        {"beside the text", 200, true, false},
        {"over its end", 45, true, true},
        {"over all of it", 10, true, false},
        {"over its end, unchecked", 45, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // KR7_CUT_CHECK=1 checks every picture of the run.
        if (!c.checked && uitest::cut_check_on())
            continue;
        CWnd page;
        page.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 120}, nullptr, 0);
        CWnd box;
        box.Create(nullptr, L"", WS_CHILD, RECT{c.boxLeft, 10, 290, 60}, &page, 1);
        gui::PumpMessages(false);
        {
            CClientDC dc(&page);
            dc.SetBkMode(TRANSPARENT);
            dc.TextOut(20, 20, L"No Data");
        }
        box.ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        const QImage picture = gui::compose_window_image(&page);
        ::testing::TestPartResultArray failures;
        {
            std::unique_ptr<uitest::CutCheck> check;
            if (c.checked)
                check = std::make_unique<uitest::CutCheck>();
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            uitest::save_screenshot(picture, "text_cut");
        }
        if (!c.finding) {
            EXPECT_EQ(failures.size(), 0);
        } else {
            ASSERT_EQ(failures.size(), 1);
            const std::string said = failures.GetTestPartResult(0).message();
            EXPECT_NE(said.find("\"No Data\" at ("), std::string::npos) << said;
            EXPECT_NE(said.find(gui::kCutByAWindow), std::string::npos) << said;
        }
        box.DestroyWindow();
        page.DestroyWindow();
    }
}
