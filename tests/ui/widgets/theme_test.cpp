// The theme: interface colours of both layout families, the graph colour
// schemes and their files, fonts, and the screen metrics.

#include "ui/widgets/displayrow.h"
#include "ui/widgets/keyfont.h"
#include "ui/widgets/theme.h"

#include "app/regkey.h"
#include "core/log/logger.h"
#include "platform/sys/profile.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/sensortexts.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/wnddoublebuffer.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Checks the shared theme object against fixed colours, fonts and key positions for layout types 0
// and 2. Building a UiEnvironment sets the theme up for its type, so each test creates one before
// it reads theme() or layout_metrics(). Graph colours have a second path: a scheme number in the
// settings, or a scheme file, takes effect only through the apply and load functions. The small
// helpers read colours, widths and heights back from the GDI objects themselves, so the tests see
// what would be drawn with. Tests that change shared settings mostly put them back at their end.
COLORREF brush_colour(CBrush& brush)
{
    LOGBRUSH lb;
    brush.GetLogBrush(&lb);
    return lb.lbColor;
}

// LOGPEN holds the width in a POINT of which only x counts. The width is optional, for callers
// that need just the colour.
COLORREF pen_colour(CPen& pen, int* width = nullptr)
{
    LOGPEN lp;
    pen.GetLogPen(&lp);
    if (width)
        *width = lp.lopnWidth.x;
    return lp.lopnColor;
}

// The sign is kept: a negative lfHeight means the height of the characters, without the internal
// leading, so a larger font gives a smaller number.
int font_height(CFont& font)
{
    LOGFONT lf;
    font.GetLogFont(&lf);
    return lf.lfHeight;
}

TEST(Theme, InterfaceColoursOfBothLayoutFamilies)
{
    struct Case {
        int type;
        COLORREF page, list, skinScreen, border;
        int borderWidth;
    };
    const Case cases[] = {
        {0, RGB(236, 233, 216), RGB(0, 120, 215), RGB(25, 55, 118), RGB(217, 217, 214), 0},
        {2, RGB(112, 112, 112), RGB(72, 169, 197), RGB(40, 40, 40), RGB(217, 217, 214), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The environment has to exist before the theme is read, and it lasts for one pass, so
        // each type starts with its own set-up.
        UiEnvironment env(c.type);
        Theme& t = theme();
        EXPECT_EQ(t.Colour(34), c.page);
        EXPECT_EQ(t.Colour(41), c.list);
        EXPECT_EQ(t.Colour(16), c.skinScreen);
        EXPECT_EQ(t.Colour(3), RGB(0, 120, 215));
        EXPECT_EQ(brush_colour(*t.Brush(34)), c.page);
        EXPECT_EQ(brush_colour(*t.Brush(16)), c.skinScreen);
        EXPECT_EQ(t.Brush(17)->GetSafeHandle(), nullptr); // entry 17 has no brush
        int width = 0;
        EXPECT_EQ(pen_colour(t.keyBorderPen, &width), c.border);
        EXPECT_EQ(t.borderWidth, c.borderWidth);
        EXPECT_EQ(pen_colour(t.dialogBorderPen, &width), RGB(255, 0, 0));
        EXPECT_EQ(width, 3);
        // The bar brushes run from green over yellow to red; the first, the eleventh and the last
        // one checked pin down that course.
        EXPECT_EQ(brush_colour(t.barBrushes[0]), RGB(0, 255, 0));
        EXPECT_EQ(brush_colour(t.barBrushes[10]), RGB(255, 255, 0));
        EXPECT_EQ(brush_colour(t.barBrushes[19]), RGB(255, 0, 0));
    }
}

TEST(Theme, NamedColoursAndBrushesOfBothLayoutFamilies)
{
    struct Case {
        int type;
        COLORREF calc;
    };
    for (const Case c : {Case{0, RGB(255, 255, 255)}, Case{2, RGB(207, 207, 207)}}) {
        SCOPED_TRACE(c.type);
        UiEnvironment env(c.type);
        Theme& t = theme();
        EXPECT_EQ(t.inkColour(), RGB(0, 0, 0));
        EXPECT_EQ(t.calcBackgroundColour(), c.calc);
        EXPECT_EQ(brush_colour(*t.calcBackgroundBrush()), c.calc);
        EXPECT_EQ(brush_colour(*t.zoneBrushAB()), RGB(0, 180, 0));
        EXPECT_EQ(brush_colour(*t.zoneBrushC()), RGB(255, 250, 10));
        EXPECT_EQ(brush_colour(*t.zoneBrushD()), RGB(255, 0, 0));
    }
}

TEST(Theme, SchemesAndTheUnlitBarBrush)
{
    UiEnvironment env(0);
    Theme& t = theme();
    struct Case {
        int scheme;
        COLORREF background, signal1, unlit;
    };
    const Case cases[] = {{0, RGB(0, 0, 0), RGB(0, 170, 255), RGB(40, 40, 40)},
                          {1, RGB(255, 255, 255), RGB(0, 0, 255), RGB(215, 215, 215)}};
    for (const Case& c : cases) {
        t.settings.colorScheme = c.scheme;
        // Setting the number alone changes no colours; this call fills in the graph colours and
        // renews the brushes made from them.
        ApplyGraphColourScheme();
        EXPECT_EQ(t.graph.background, c.background);
        EXPECT_EQ(t.graph.signal[0].colour, c.signal1);
        EXPECT_EQ(brush_colour(t.graph.backgroundBrush), c.background);
        EXPECT_EQ(brush_colour(t.graph.unlitBarBrush), c.unlit);
    }
    // Leaves the shared theme in the dark scheme, with its brushes to match.
    t.settings.colorScheme = 0;
    ApplyGraphColourScheme();
}

// The memory DCs of the double-buffered windows take the scheme's background;
// the memory bitmap windows draw in ink, with its brush and the graph font.
TEST(Theme, BufferedWindowsTakeTheSchemesBackgroundAndTheInk)
{
    UiEnvironment env(0);
    Theme& t = theme();
    // Light comes first, so the loop ends with the dark scheme applied and needs no separate
    // reset.
    for (int scheme : {1, 0}) {
        SCOPED_TRACE(scheme);
        t.settings.colorScheme = scheme;
        ApplyGraphColourScheme();
        // A new window for each scheme, created after the scheme is applied, because the check is
        // on the background its memory DC has right after creation.
        CWndDoubleBuffer buffered;
        ASSERT_TRUE(buffered.Create(env.main(), RECT{0, 0, 8, 8}, 0));
        EXPECT_EQ(buffered.memDC.GetBkColor(), t.graph.background);
    }
    CWndBitmap bitmapped;
    ASSERT_TRUE(bitmapped.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 8, 8}, env.main(), 0));
    EXPECT_EQ(bitmapped.memDC.GetBkColor(), t.inkColour());
    EXPECT_EQ(bitmapped.memDC.GetCurrentBrush(), t.Brush(Theme::kInk));
    EXPECT_EQ(bitmapped.memDC.GetCurrentFont(), &t.fontGraph);
}

TEST(Theme, AMissingUserSchemeFallsBackToDark)
{
    UiEnvironment env(0);
    kr7test::TempDir dir;
    Theme& t = theme();
    // The folder is new and empty, so scheme 2, the one read from a file, finds nothing to load.
    t.settings.colourSchemeFolder = dir.path().wstring();
    t.settings.colorScheme = 2;
    t.settings.colorSchemeName = L"";
    // Light colours are put in first so that the black background below must come from the
    // fallback and cannot be left over from before.
    SetLightGraphColours();
    ApplyGraphColourScheme();
    // The fallback also rewrites the setting itself, from 2 to 0.
    EXPECT_EQ(t.settings.colorScheme, 0);
    EXPECT_EQ(t.graph.background, RGB(0, 0, 0));

    // An empty name looks for ".col" itself.
    sys::ProfileFile f;
    f.Set(L"Graph", L"background", L"1;2;3");
    ASSERT_TRUE(f.Save((dir / ".col").wstring()));
    t.settings.colorScheme = 2;
    ApplyGraphColourScheme();
    EXPECT_EQ(t.settings.colorScheme, 2);
    EXPECT_EQ(t.graph.background, RGB(1, 2, 3));
    EXPECT_EQ(brush_colour(t.graph.backgroundBrush), RGB(1, 2, 3));
    // The settings still name the temporary folder, which goes away with this test, so they are
    // all returned to their defaults.
    t.settings = ThemeSettings{};
    ApplyGraphColourScheme();
}

TEST(Theme, ASchemeFileChangesOnlyWhatItHolds)
{
    UiEnvironment env(0);
    kr7test::TempDir dir;
    const std::wstring path = (dir / "mine.col").wstring();
    sys::ProfileFile f;
    f.Set(L"Graph", L"signal general", L"10;20;30");
    f.Set(L"Graph", L"grid", L"1;2;999"); // malformed: kept
    ASSERT_TRUE(f.Save(path));
    // Loading lays the file's entries over whatever colours are current, so the dark defaults are
    // set first to give the untouched entries known values.
    SetDefaultGraphColours();
    ASSERT_TRUE(LoadGraphColours(path));
    GraphColours& g = theme().graph;
    EXPECT_EQ(g.general.colour, RGB(10, 20, 30));
    // The file has no entry of its own for the light variant; it takes over the general colour.
    EXPECT_EQ(g.generalLight.colour, RGB(10, 20, 30));
    // 999 is beyond the 255 a colour component can hold, so the whole entry is dropped and the
    // dark default stays, rather than 1 and 2 being taken from it.
    EXPECT_EQ(g.grid, RGB(80, 80, 80));
    EXPECT_EQ(g.signal[0].colour, RGB(0, 170, 255));
    EXPECT_EQ(g.cascade[6], RGB(255, 255, 190));
}

TEST(Theme, SavedSchemeReadsBackWhole)
{
    UiEnvironment env(0);
    kr7test::TempDir dir;
    const std::wstring path = (dir / "light.col").wstring();
    SetLightGraphColours();
    ASSERT_TRUE(SaveGraphColours(path));
    sys::ProfileFile f;
    ASSERT_TRUE(f.Load(path));
    EXPECT_EQ(f.Get(L"Graph", L"cascade7"), L"0;0;155");
    // The key "axes" occurs in two sections with different values, so the section is part of an
    // entry's identity.
    EXPECT_EQ(f.Get(L"OWX", L"axes"), L"100;100;100");
    EXPECT_EQ(f.Get(L"Graph", L"axes"), L"0;0;0");
    // Back to dark before loading, so that the light values checked below can only have come from
    // the file.
    SetDefaultGraphColours();
    ASSERT_TRUE(LoadGraphColours(path));
    GraphColours& g = theme().graph;
    EXPECT_EQ(g.background, RGB(255, 255, 255));
    EXPECT_EQ(g.suggestedVertices, RGB(128, 128, 150));
    EXPECT_EQ(g.signal[2].colour, RGB(0, 128, 128));
    EXPECT_EQ(g.cascade[0], RGB(155, 0, 0));
    // The light general colour follows the general one after loading.
    EXPECT_EQ(g.generalLight.colour, RGB(90, 190, 90));
    SetDefaultGraphColours();
}

TEST(Theme, FontsOfBothLayoutFamilies)
{
    {
        UiEnvironment env(0);
        Theme& t = theme();
        EXPECT_EQ(t.face, L"Arial");
        // Heights are points * 96 / 72, rounded: 14 points give 18.67, so 19, and 20 points give
        // 26.67, so 27.
        EXPECT_EQ(font_height(t.fontList), -19);       // 14 points
        EXPECT_EQ(font_height(t.fontGraphTitle), -20); // 15 points
        EXPECT_EQ(font_height(t.fontBig), -16);        // 12 points in type 0
        EXPECT_EQ(font_height(t.fontKeyLarge), -27);   // 20 points bold
        LOGFONT lf;
        t.fontIconCaption.GetLogFont(&lf);
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        // The caption font must let this long word fit into 96 pixels even in bold.
        EXPECT_LE(MeasureText(&t.fontIconCaption, CString(L"VYVAZOVANI")).cx, 96);
        EXPECT_EQ(t.valueFonts[0].width,
                  MeasureText(&t.valueFonts[0].font, CString(L"888888.888e+888MMM 888888.888e+888M")).cx);
        // The value fonts grow with their index, so the widths measured from them grow too.
        EXPECT_LT(t.valueFonts[0].width, t.valueFonts[7].width);
        EXPECT_NE(t.normalFonts.Get(29), nullptr);
    }
    {
        UiEnvironment env(2);
        Theme& t = theme();
        EXPECT_EQ(t.face, L"Calibri");
        EXPECT_EQ(font_height(t.fontGraph), -16); // 12 points by pixel height
        EXPECT_EQ(font_height(t.fontText), -20);  // 15 points
        const RECT clock = layout_metrics().GetClockRect();
        CDC dc;
        dc.CreateScreenDC();
        dc.SelectObject(&t.fontKeyMedium);
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT draws nothing and only sizes the rectangle; the two lines, a time above a
        // date, must fit the clock's rectangle in both directions.
        dc.DrawText(L"88:88 m.m.\n88.88.8888", -1, &r, DT_CALCRECT | DT_NOPREFIX);
        EXPECT_LE(r.bottom - r.top, clock.bottom - clock.top);
        EXPECT_LE(r.right - r.left, clock.right - clock.left);
    }
}

TEST(Theme, TheFontCheckOfTheOldestLayoutFollowsTheGlyphs)
{
    MainLogCapture log;
    SetPlainRotationSuffixes(false);
    // The system's font-link key, without the "Arial" link.
    kr7test::TempDir store;
    // The registry store is moved to a temporary folder before the environment is built, because
    // building it for type 0 already runs the font check.
    RegKey::SetStoreFolder(store.path().wstring());
    const std::filesystem::path linkKey = store.path() / "HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows NT" /
                                          "CurrentVersion/FontLink/SystemLink.key";
    std::filesystem::create_directories(linkKey.parent_path());
    kr7test::write_bytes(linkKey, "[values]\r\n");
    UiEnvironment env(0);
    EXPECT_EQ(log.Count("Checkig font..."), 1);
    CDC dc;
    dc.CreateScreenDC();
    dc.SelectObject(&theme().fontList);
    WORD glyphs[6] = {};
    // Glyphs the font lacks come back as 0xFFFF. Which ones exist depends on the fonts of the
    // machine, so the expected log lines and suffixes are worked out from this result instead of
    // being fixed.
    GetGlyphIndices(&dc, L"\u2713\u2022\u1D2C\u1D3F\u1D42\u1D3F", 6, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    const bool marks = glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
    EXPECT_EQ(log.Count("Font ok"), marks ? 1 : 0);
    // With a mark missing, exactly one of the two messages is expected, not one for each mark.
    EXPECT_EQ(log.Count("Missing 0. glyph") + log.Count("Missing 1. glyph"), marks ? 0 : 1);
    // A missing mark links the font once; the next start finds the link.
    EXPECT_EQ(log.Count("RegKey FontLink: written multistring value ARIALUNI.TTF, Arial Unicode MS to Arial"),
              marks ? 0 : 1);
    // A second run of the check stands in for the next start. It must find the link and not write
    // it again, so the count of written lines stays at one.
    CheckInterfaceFont();
    EXPECT_EQ(log.Count("RegKey FontLink: Arial value exists"), marks ? 0 : 1);
    EXPECT_EQ(log.Count("RegKey FontLink: written multistring"), marks ? 0 : 1);
    RegKey::SetStoreFolder(L"");
    // Entries 2 to 5 are the superscript letters. One missing letter is enough for both suffixes
    // to fall back to plain letters.
    const bool superscripts = std::none_of(glyphs + 2, glyphs + 6, [](WORD g) { return g == 0xFFFF; });
    EXPECT_EQ(log.Count("Missing superscript glyph"), superscripts ? 0 : 1);
    EXPECT_EQ(RotationSuffixText(true), CString(superscripts ? L"\u1D2C\u1D3F" : L"ar"));
    EXPECT_EQ(RotationDegreeSuffixText(false), CString(superscripts ? L"\u00B0\u1D42\u1D3F" : L"\u00B0wr"));
    // The check may have switched to plain suffixes, and that choice is shared, so it is undone
    // here.
    SetPlainRotationSuffixes(false);

    UiEnvironment panel(2); // no check in the other layouts
    // The two counted runs are the start of the type 0 environment and the direct call above; the
    // panel's start adds none.
    EXPECT_EQ(log.Count("Checkig font..."), 2);
}

TEST(Theme, KeyButtonsAndPageOfTheSmallLayout)
{
    MainLogCapture log;
    UiEnvironment env(0);
    Theme& t = theme();
    const LayoutMetrics& lm = layout_metrics();
    // The tops lie 121 apart, 4 + 4 * 121 = 488, and the lefts 132 apart, 90 + 4 * 132 = 618.
    const int tops[5] = {4, 125, 246, 367, 488};
    const int lefts[5] = {90, 222, 354, 486, 618};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(CRect(t.leftSlots[k]), CRect(0, tops[k], 86, tops[k] + 86));
        // The right column starts at 800 - 86 = 714, so the keys end flush with the window.
        EXPECT_EQ(CRect(t.rightSlots[k]), CRect(714, tops[k], 800, tops[k] + 86));
        EXPECT_EQ(CRect(t.bottomSlots[k]), CRect(lefts[k], 536, lefts[k] + 86, 600));
    }
    EXPECT_EQ(CRect(lm.pageRect), CRect(90, 0, 710, 535));
    EXPECT_EQ(lm.pageHeight, 535);
    EXPECT_EQ(t.sideIndent, 11);
    // The spelling has to match the logged text exactly, or the count is zero.
    EXPECT_EQ(log.Count("side buttos tops 4, 125, 246, 367, 488"), 1);
    EXPECT_EQ(log.Count("bottom buttos lefts 90, 222, 354, 486, 618"), 1);
    EXPECT_GT(t.symbolColumnWidth, 2);
    EXPECT_EQ(t.valueHeightB + 5, t.valueRowHeight);
    // The display row: a seventh of the page.
    EXPECT_EQ(DisplayRowHeight(), 535 / 7);
    EXPECT_GT(t.valueColumnWidth, t.shortValueColumnWidth);
}

TEST(Theme, KeyButtonsFollowTheSettingsOrSpreadOverATallerWindow)
{
    UiEnvironment env(0);
    Theme& t = theme();
    LayoutMetrics& lm = layout_metrics();
    const int h = GetFontHeight(&t.fontKeySmall);

    LayoutKeyButtons(800, 700); // 100 pixels taller than the reference
    // From the first top to the end of the last key there are 484 + 86 pixels in the reference
    // row, plus the 100 extra.
    const int avail = 100 + 484 + 86;
    // Four gaps of 4h/3 are set aside and the rest is shared by five keys, capped at 86. With h =
    // 12 that is (670 - 64) / 5 = 121, so 86; the step is then (670 - 86) / 4 = 146.
    const int sh = std::min(86, (avail - 4 * (4 * h / 3)) / 5);
    const int step = (avail - sh) / 4;
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(CRect(t.leftSlots[k]), CRect(0, 4 + k * step, 86, 4 + k * step + sh));
    // Dividing by four drops at most 3 pixels, so the last key may end up to 3 above the lower
    // limit but never below it.
    EXPECT_LE(488 + 86 + 100 - t.leftSlots[4].bottom, 3);
    EXPECT_GE(488 + 86 + 100 - t.leftSlots[4].bottom, 0);

    lm.settings[LayoutMetrics::SideButtonsTops] = L"1,2,3,4";
    // A list of the wrong length is ignored as a whole; 125 is the second top of the reference
    // row.
    LayoutKeyButtons(800, 600); // four numbers: the reference row
    EXPECT_EQ(t.leftSlots[1].top, 125);
    lm.settings[LayoutMetrics::SideButtonsTops] = L"10, 110, 210, 310, 410";
    LayoutKeyButtons(800, 700); // five: exactly those, no scaling
    EXPECT_EQ(CRect(t.rightSlots[2]), CRect(714, 210, 800, 296));
}

// The panel's key captions were drawn in the clock's font, sized to fit the
// clock's two lines in the clock's rectangle (and to 2 points when the keys'
// fonts are made before the main window is known, as at start-up). They have a
// font of their own sized from a key; the clock keeps its font, sized from
// the layout's client area when the main window is not known yet.
TEST(Theme, ThePanelKeyCaptionsHaveAFontSizedFromTheKey)
{
    UiEnvironment env(2);
    const LayoutMetrics& lm = layout_metrics();
    // The room for a caption is taken from the layout: the column less the pen and 5 pixels, and
    // below, the distance between two key tops less the pen.
    const int keyWidth = lm.leftButtonsWidth - lm.keyboardPenWidth - 5;
    const int keyHeight = lm.leftButtonTops[1] - lm.leftButtonTops[0] - lm.keyboardPenWidth;
    CWinApp* app = AfxGetApp();
    CWnd* const main = app->m_pMainWnd;
    int clockFontHeight = 0;
    // The pass with a known window comes first because it records the clock font's height, which
    // the second pass must reproduce without the window.
    for (bool mainKnown : {true, false}) {
        SCOPED_TRACE(mainKnown ? "main window known" : "before the main window is known");
        app->m_pMainWnd = mainKnown ? main : nullptr;
        CreateKeyFonts();
        // Put back before any check, since a failing ASSERT leaves the test at once and would
        // otherwise leave the application without its main window.
        app->m_pMainWnd = main;
        if (mainKnown)
            clockFontHeight = font_height(theme().fontKeyMedium);
        EXPECT_EQ(font_height(theme().fontKeyMedium), clockFontHeight);
        CFont* caption = KeyCaptionFont();
        ASSERT_NE(caption, nullptr);
        EXPECT_NE(caption, &theme().fontKeyMedium);
        CDC dc;
        dc.CreateScreenDC();
        CFont* old = dc.SelectObject(caption);
        RECT r{0, 0, 0, 0};
        dc.DrawText(L"Measuring\nSettings\nChannels", -1, &r, DT_CALCRECT | DT_NOPREFIX);
        dc.SelectObject(old);
        EXPECT_LE(r.right - r.left, keyWidth);
        EXPECT_LE(r.bottom - r.top, keyHeight);
        // Heights are negative, so "at most -15" means at least 15 pixels: 11 points are 11 * 96 /
        // 72 = 14.67, rounded to 15.
        EXPECT_LE(font_height(*caption), -15); // 11 points or more
    }
    UiEnvironment legend(0);
    // Only the panel has a separate caption font; in type 0 the captions and fontKeyMedium are the
    // same object.
    EXPECT_EQ(KeyCaptionFont(), &theme().fontKeyMedium);
}

TEST(Theme, ThePanelLayoutHasNoKeySlots)
{
    UiEnvironment env(2);
    Theme& t = theme();
    for (int k = 0; k < 5; ++k) {
        // A rectangle of all -1 marks a slot that this layout does not have.
        EXPECT_EQ(CRect(t.leftSlots[k]), CRect(-1, -1, -1, -1));
        EXPECT_EQ(CRect(t.bottomSlots[k]), CRect(-1, -1, -1, -1));
    }
    EXPECT_EQ(t.sideIndent, 0);
    EXPECT_EQ(CRect(layout_metrics().pageRect), CRect(100, 0, 1005, 736));
    // The clock at the status row's right end, as wide as its text in the
    // status font; the indicators left of it; the status texts end there.
    const LayoutMetrics& lm = layout_metrics();
    const CRect clock(lm.GetClockRect());
    // The clock is placed from its right end at 1002, 3 pixels inside the page's edge at 1005, so
    // a wider text moves only its left edge.
    EXPECT_EQ(clock, CRect(1002 - lm.clockTextWidth, 0, 1002, lm.statusRowHeight));
    EXPECT_GE(lm.clockTextWidth, MeasureText(&t.fontText, CString(L"88.88.8888")).cx);
    // The status row is as high as one bold and one normal line together.
    EXPECT_EQ(lm.statusRowHeight, GetFontHeight(&t.fontTextBold) + GetFontHeight(&t.fontText));
    const CRect indicators(lm.GetIndicatorsRect());
    EXPECT_EQ(indicators.right, clock.left - 2);
    // The texts start at the page's left edge, so the width they may take is counted from there
    // and not from the window's edge.
    EXPECT_EQ(lm.StatusTextWidth(lm.pageWidth), indicators.left - lm.pageRect.left);
    EXPECT_GE(t.rowHeight, t.listTextHeight);
}

} // namespace
