// The contact sheet: every widget of the user-interface foundations in a few
// states, drawn offscreen in the three display layouts and
// written as one PNG so a person can look at them all at once.
//
//   KR7_CONTACT_SHEET=sheet.png build/test_ui --gtest_filter='ContactSheet.*'
//
// Without the variable the sheet goes to a temporary file. The test checks
// that every widget drew something where it stands.

#include "core/base/undef.h"
#include "device/links/powerscheme.h"
#include "platform/gui/picture.h"
#include "platform/gui/wnddc.h"
#include "tests/support/fixtures.h"
#include "ui/dialogs/brightnessdlg.h"
#include "ui/dialogs/displaydlg.h"
#include "ui/dialogs/dlgfind.h"
#include "ui/dialogs/dlgimage.h"
#include "ui/dialogs/dlgselect.h"
#include "ui/dialogs/helperwindow.h"
#include "ui/dialogs/htmldlg.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialognotes.h"
#include "ui/dialogs/mydialognotices.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/dialogs/windowposdlg.h"
#include "ui/widgets/bitmapplayer.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/clockbar.h"
#include "ui/widgets/displayrow.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/mydisplay.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/plotreducer.h"
#include "ui/widgets/polardiagram.h"
#include "ui/widgets/progresbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textlinestack.h"
#include <map>
#include <set>

#include "core/base/speedlimits.h"
#include "core/io/packed.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/merolicons.h"
#include "ui/widgets/myosk.h"
#include "ui/widgets/textfit.h"

#include "core/fs/longprocess.h"
#include "platform/gui/vkeys.h"

#include "graphs/gui/graphcepstrum.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/graphdensity.h"
#include "graphs/gui/graphforbit.h"
#include "graphs/gui/graphfresp.h"
#include "graphs/gui/graphgaps.h"
#include "graphs/gui/graphmca.h"
#include "graphs/gui/graphmerol.h"
#include "graphs/gui/graphoctave.h"
#include "graphs/gui/graphorbit.h"
#include "graphs/gui/graphorda.h"
#include "graphs/gui/graphphaseshift.h"
#include "graphs/gui/graphrecactual.h"
#include "graphs/gui/graphrecord.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/graphspectrumviews.h"
#include "graphs/gui/graphtime.h"
#include "graphs/gui/graphultrasound.h"
#include "graphs/gui/graphultrasoundlevel.h"
#include "graphs/gui/graphwideband.h"
#include "graphs/gui/meterwindow.h"
#include "graphs/gui/textwindow.h"
#include "tests/graphs/gui/limit_sets.h"
#include "tests/graphs/gui/mca_scene.h"
#include "tests/graphs/gui/processor_scene.h"
#include "tests/graphs/gui/trend_scene.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/test_page.h"
#include "tests/ui/text_check.h"
#include "tests/ui/ui_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include "kr7_test_paths.h"
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

namespace
{

using uitest::UiEnvironment;

// Draws widgets, dialogs, pages and graphs offscreen in three layouts and checks the pictures.
// Each draw function sets up its own environment, builds its windows, notes a name and rectangle
// for each and captures the screen into a Sheet while the windows still exist. The sheets are
// drawn once, on first use, and shared by both tests: one looks for texts that collide or leave
// their cell, the other for cells of a single colour. The second also joins the sheets into one
// PNG. Key panels, button windows and the trend mode are shared by the whole program, so the
// functions put up and clear away what they use.
const std::wstring kBuiltIn =
    std::filesystem::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal().wstring();

// A vector picture of the skin drawn into a rectangle.
void draw_picture(CDC* dc, const std::wstring& relative, const RECT& r)
{
    const std::wstring path = kBuiltIn + L"/" + relative + L".emf";
    HENHMETAFILE picture = GetEnhMetaFile(path.c_str());
    // The assertion leaves only this function, so a missing picture fails the test while the rest
    // of the page is still painted. The message gives the length of the relative name, not the
    // name.
    ASSERT_NE(picture, nullptr) << relative.size();
    PlayEnhMetaFile(dc, picture, &r);
    DeleteEnhMetaFile(picture);
}

// The same with the picture's proportions, centred in the rectangle.
void draw_picture_fitted(CDC* dc, const std::wstring& relative, const RECT& r, int w, int h)
{
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    // The width is limited by the rectangle or by its height times w / h, whichever is smaller. A
    // 120 x 80 picture in a space 112 wide and 115 high could be 172 wide by height, so it gets
    // 112 x 74 and a y offset of 20.
    const int cw = std::min(rw, rh * w / h), ch = cw * h / w;
    const int x = r.left + (rw - cw) / 2, y = r.top + (rh - ch) / 2;
    draw_picture(dc, relative, RECT{x, y, x + cw, y + ch});
}

// A window that shows the drawing aids and a reduced curve in the graph
// colours.
class AidsPanel : public CWndDoubleBuffer
{
  public:
    // The new size is ignored here because Draw works out every position from clientRect.
    void Layout(int, int) override { Redraw(); }
    void Draw(CDC* dc) override
    {
        Theme& t = theme();
        dc->FillRect(&clientRect, &t.graph.backgroundBrush);
        const int w = clientRect.right;
        const int h = clientRect.bottom;
        // A stair of 20 bars, 13 lit.
        BarStairs stairs;
        // The stair hands out one cell at a time, so Next has to follow each fill. Bars 0 to 12
        // take the brush of their own index, the other seven share the unlit one.
        stairs.Start(RECT{8, 8, w / 3, h / 2 - 8}, 20);
        for (int i = 0; i < 20; ++i, stairs.Next())
            dc->FillRect(&stairs.cell,
                         i < 13 ? &t.barBrushes[static_cast<size_t>(i)] : &t.graph.unlitBarBrush);
        // A grid of 2 x 3 cells framed in the grid colour.
        GridLayout grid(w / 3 + 8, 8, 2 * w / 3 - 8, h / 2 - 8);
        grid.Init(2, 2, 4, 4);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                RECT cell = grid.GetCell(r, c);
                dc->FrameRect(&cell, &t.graph.graphNotSelectedBrush);
            }
        TextLineStack stack;
        // The lines must exist before their texts are set, so Resize comes first. The stack is
        // laid out in the upper right cell of the grid, with the line height of the font selected
        // below.
        stack.Resize(3);
        stack.Layout(grid.GetCell(0, 1), GetFontHeight(&t.fontGraph));
        stack.lines[0].text = L"4.2";
        stack.lines[1].text = L"mm/s";
        stack.lines[2].text = L"RMS";
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(t.graph.textSelected);
        // The previous font is selected again after drawing, so that the device context does not
        // keep pointing at the theme's font.
        CFont* old = dc->SelectObject(&t.fontGraph);
        stack.Draw(*dc);
        dc->SelectObject(old);
        // Pie of four shares in the signal colours, and the angle dial.
        PieChart pie;
        // One brush for each value, in the same order. The values add up to 10, which makes shares
        // of 40, 30, 20 and 10 percent.
        pie.SetBrushes({&t.graph.signal[0].brush, &t.graph.signal[1].brush, &t.graph.signal[2].brush,
                        &t.graph.signal[3].brush});
        pie.SetRect(RECT{2 * w / 3 + 8, 8, w - 8, h / 2 - 8});
        pie.SetValues({4, 3, 2, 1});
        pie.Draw(dc);
        AngleDial dial;
        dial.Draw(dc, RECT{w / 2, h / 2, w - 8, h - 8}, t.graph.axes, t.graph.graphSelected, 135);
        // A noisy curve of 4000 samples over the left half, reduced.
        Gdiplus::Graphics g(dc);
        Gdiplus::Pen pen(Gdiplus::Color(255, GetRValue(t.graph.general.colour),
                                        GetGValue(t.graph.general.colour), GetBValue(t.graph.general.colour)),
                         1);
        PlotContext context{&g};
        PolylineReducer curve(&context, &pen);
        // A fixed seed gives the same noise on each run, so that two sheets can be compared.
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0, 6);
        const int left = 8, right = w / 2 - 8, mid = 3 * h / 4;
        for (int i = 0; i < 4000; ++i) {
            // Dividing by 3999 puts the first sample on the left edge and the last on the right
            // one. In a window 600 wide the curve spans 284 pixels, so about 14 samples fall on
            // each column for the reducer to merge.
            const double x = left + (right - left) * i / 3999.0;
            const double y = mid - 30 * std::sin(i / 300.0) * std::exp(-i / 3000.0) + noise(rng);
            curve.Add(static_cast<int>(x), static_cast<int>(y));
        }
        curve.Flush();
    }
};

// One captured screen. The rectangles are in client coordinates of the main window, because the
// tests use them directly as pixel positions in the image. The names are bare pointers and have to
// be string literals, since the sheets outlive the functions that fill them.
struct Sheet {
    QImage image;
    std::vector<std::pair<const char*, CRect>> widgets;
    // The texts on the screen, read from the drawing layer's text log.
    std::vector<gui::DrawnText> texts;
};

// Takes the screen and its texts together, so it must run while the windows to be checked are
// still up. Without a text log in force the texts stay empty and the legibility test has nothing
// to look at.
void capture(Sheet& sheet, UiEnvironment& env)
{
    // The copy owns its pixels, so drawing on the same screen afterwards, or the end of the
    // environment, does not change the sheet.
    sheet.image = env.Screen().copy();
    if (const gui::DrawnTextLog* log = gui::current_text_log())
        sheet.texts = log->OfWindow(env.main());
}

// One layout: the page with its widgets, as the screen shows it.
Sheet draw_layout(int type)
{
    // Declared before the widgets, the environment is destroyed after them, so the main window is
    // still there when its children go.
    UiEnvironment env(type);
    Theme& t = theme();
    const LayoutMetrics& lm = layout_metrics();
    uitest::MainWindow* main = env.main();
    Sheet sheet;

    // The main window paints the page, the key faces of the layout (side and
    // bottom buttons, or the panel) and three launcher icons.
    const int iconW = type < 2 ? 196 : 200, iconH = type < 2 ? 65 : 163;
    // The icons stand in a row with gaps of 8, their lower edge 8 above the page's end. At 196
    // wide they start 8, 212 and 416 from the page's left edge, at 200 wide 8, 216 and 424.
    std::vector<RECT> icons;
    for (int i = 0; i < 3; ++i)
        icons.push_back(RECT{lm.pageRect.left + 8 + i * (iconW + 8), lm.pageRect.bottom - iconH - 8,
                             lm.pageRect.left + 8 + i * (iconW + 8) + iconW, lm.pageRect.bottom - 8});
    for (const RECT& r : icons)
        sheet.widgets.push_back({"launcher icon", CRect(r)});
    // This runs later, whenever the main window paints. The icon rectangles are captured by value
    // because the window lives in the environment and outlasts the local vector; the theme and the
    // metrics are references to shared objects.
    main->paint = [&t, &lm, type, icons](CDC& dc) {
        RECT client{0, 0, lm.clientWidth, lm.clientHeight};
        dc.FillRect(&client, t.Brush(34));
        if (type < 2) {
            const wchar_t* leftKeys[5] = {L"keys/up", L"keys/down", L"keys/empty-sel-l", L"keys/empty-l",
                                          L"keys/start"};
            const wchar_t* rightKeys[5] = {L"keys/left", L"keys/right", L"keys/empty-r", L"keys/empty-r",
                                           L"keys/stop"};
            // One pass draws the k-th key of all three groups, so the theme's slot arrays need
            // five entries each. The last bottom key is the power key.
            for (int k = 0; k < 5; ++k) {
                draw_picture(&dc, leftKeys[k], t.leftSlots[k]);
                draw_picture(&dc, rightKeys[k], t.rightSlots[k]);
                draw_picture(&dc, k == 4 ? L"keys/poweroff" : L"keys/empty-b", t.bottomSlots[k]);
            }
        } else {
            const RECT leftColumn{0, 0, lm.pageRect.left, client.bottom};
            const RECT rightColumn{lm.pageRect.right, 0, client.right, client.bottom};
            const RECT bottomRow{lm.pageRect.left, lm.pageRect.bottom, lm.pageRect.right, client.bottom};
            for (const RECT& r : {leftColumn, rightColumn, bottomRow})
                dc.FillRect(&r, t.Brush(18));
            const wchar_t* rightKeys[6] = {L"keys/butEscape", L"keys/butUp",        L"keys/butDown",
                                           L"keys/butReturn", L"keys/butBackspace", L"keys/butTab"};
            // Each key lies between its own top and the next one, so six keys need seven tops.
            // With tops of 112 and 340 the second key gets the space from 116 to 336 and its
            // picture is centred there.
            for (int k = 0; k < 6; ++k)
                draw_picture_fitted(&dc, rightKeys[k],
                                    RECT{rightColumn.left + 4, lm.rightButtonTops[static_cast<size_t>(k)] + 4,
                                         client.right - 4,
                                         lm.rightButtonTops[static_cast<size_t>(k + 1)] - 4},
                                    120, 80);
            const wchar_t* leftArrows[6] = {L"keys/Arrow_LU", L"keys/Arrow_LD", L"keys/Arrow_LL",
                                            L"keys/Arrow_LR", L"keys/Arrow_LU", L"keys/Arrow_LD"};
            // The inset of 30 leaves little room: between tops of 0 and 123 the space runs from 30
            // to 93, and the square arrow can be no larger than those 63 pixels.
            for (int k = 0; k < 6; ++k)
                draw_picture_fitted(&dc, leftArrows[k],
                                    RECT{30, lm.leftButtonTops[static_cast<size_t>(k)] + 30,
                                         leftColumn.right - 30,
                                         lm.leftButtonTops[static_cast<size_t>(k + 1)] - 30},
                                    40, 40);
            // A 40 x 40 arrow, set 40 to the right of the key's left edge. A key at 191 gets its
            // arrow from 231 to 271.
            for (int k = 0; k < 4; ++k)
                draw_picture(&dc, L"keys/Arrow_BU",
                             RECT{lm.bottomButtonLefts[static_cast<size_t>(k)] + 40, bottomRow.top + 12,
                                  lm.bottomButtonLefts[static_cast<size_t>(k)] + 80, bottomRow.top + 52});
        }
        const std::wstring folder = type < 2 ? L"icons/" : L"icons2/";
        const wchar_t* modules[3] = {L"analyzer", L"balancer", L"octave"};
        // The middle module takes the picture with the Sel suffix, so both states of an icon
        // appear on the sheet.
        for (int i = 0; i < 3; ++i)
            draw_picture(&dc, folder + modules[i] + (i == 1 ? L"Sel" : L""), icons[static_cast<size_t>(i)]);
    };
    // Setting the paint function draws nothing by itself; the window has to be marked for
    // repainting.
    main->Invalidate();

    const int x0 = lm.pageRect.left + 8;
    const int pageW = lm.pageRect.right - lm.pageRect.left - 16;
    // The running top edge of the next row. Each block below places its windows at y and then
    // moves it past them, so the order of the blocks is their order on the page.
    int y = lm.pageRect.top;

    // Key strip 1: path-shortened left text, right text, a count-down bar.
    // (In the panel layouts its right end is the clock's.)
    CMyStatusBar keyStrip1, keyStrip2;
    const int strip1Width = lm.StatusTextWidth(lm.pageWidth);
    keyStrip1.Create(main, &t.fontTextBold, &t.fontText, 2, lm.pageRect.left, y, strip1Width);
    // The right text first: the left one is shortened to leave it room.
    keyStrip1.SetText(L"Ch 1-4  \u2022  Avg 4/8", 0, CMyStatusBar::kRight);
    keyStrip1.SetTextAndPaint(L"Projects/Factory hall 3/Pump P-101 drive end/Spectrum 2 kHz", 0,
                              CMyStatusBar::kLeft);
    keyStrip1.SetText(L"Measuring...", 1, CMyStatusBar::kLeft);
    keyStrip1.SetText(L"25.6 kHz", 1, CMyStatusBar::kRight);
    // The four bars of this page are given the address of this brush, so it is declared before
    // them and outlives them.
    CBrush progressBrush(t.Colour(21));
    ProgresBar countDown;
    RECT row1;
    // The item's rectangle is in the strip's own coordinates, which suits the bar because the
    // strip is its parent. The bar leaves 150 pixels free on each side for the two texts of that
    // line.
    keyStrip1.GetItemRect(1, &row1);
    countDown.Create(&keyStrip1, 150, row1.top + 2, strip1Width - 150, row1.bottom - 2, &progressBrush,
                     nullptr);
    countDown.SetPos(60, L"6s/10s");
    keyStrip1.AttachWindow(&countDown, 1);
    CRect stripRect;
    keyStrip1.GetWindowRect(&stripRect);
    main->ScreenToClient(&stripRect);
    sheet.widgets.push_back({"key strip 1", stripRect});
    // The strip settles its own height, so the next row starts from the measured bottom and not
    // from a fixed number.
    y = stripRect.bottom + 8;
    if (type >= 2) {
        keyStrip2.Create(main, &t.fontTextBold, &t.fontText, 2, lm.pageRect.left, y, lm.pageWidth);
        keyStrip2.SetHideInSmallLayouts(true);
        keyStrip2.SetBottomLine(false);
        keyStrip2.ShowPopupText(L"Saved to project \"Factory hall 3\"");
        CRect r;
        keyStrip2.GetWindowRect(&r);
        main->ScreenToClient(&r);
        sheet.widgets.push_back({"key strip 2", r});
        y = r.bottom + 8;
    }

    // Progress bars at 0, 37 and 100 percent.
    ProgresBar bars[3];
    const int percents[3] = {0, 37, 100};
    // Three bars and two gaps of 8 fill the row. A page width of 612 gives bars of 198, starting
    // at 0, 206 and 412 from the left margin.
    const int barW = (pageW - 16) / 3;
    for (int i = 0; i < 3; ++i) {
        const int left = x0 + i * (barW + 8);
        bars[i].Create(main, left, y, left + barW, y + 24, &progressBrush, &t.fontList);
        CString text;
        text.Format(L"%d %%", percents[i]);
        bars[i].SetPos(percents[i], text);
        sheet.widgets.push_back({"progress bar", CRect(left, y, left + barW, y + 24)});
    }
    y += 32;

    // Labels: transparent on the page, on a brush, and one blanked.
    MyStaticDisplay labels[3];
    const int labelW = (pageW - 16) / 3;
    labels[0].Setup(nullptr, main, &t.fontList, t.Colour(1), nullptr, x0, y, labelW, 28, SS_CENTERIMAGE,
                    true);
    labels[0].SetText(L"Transparent label");
    labels[1].Setup(nullptr, main, &t.fontList, t.Colour(17), t.Brush(16), x0 + labelW + 8, y, labelW, 28,
                    SS_CENTER | SS_CENTERIMAGE, true);
    labels[1].SetText(L"Label on a brush");
    labels[2].Setup(nullptr, main, &t.fontList, t.Colour(1), t.Brush(38), x0 + 2 * (labelW + 8), y, labelW,
                    28, SS_RIGHT | SS_CENTERIMAGE, true);
    labels[2].SetText(L"hidden text");
    labels[2].ShowText(false);
    // The blanked third label is left out on purpose: the drawing test wants more than one colour
    // in each listed cell, and a label without its text has just its background.
    for (int i = 0; i < 2; ++i)
        sheet.widgets.push_back(
            {"label", CRect(x0 + i * (labelW + 8), y, x0 + i * (labelW + 8) + labelW, y + 28)});
    y += 36;

    // The drawing aids in the graph colours.
    AidsPanel aids;
    // At most 220 high, less where the page is short. The deductions keep the launcher icons free:
    // 65 high plus a gap of 8 above and below makes 81, and 163 plus 16 makes 179.
    const int aidsH = std::min(220, lm.pageRect.bottom - y - (type < 2 ? 81 : 179));
    aids.Create(main, RECT{x0, y, x0 + pageW * 2 / 3, y + aidsH}, 0);
    sheet.widgets.push_back({"drawing aids", CRect(x0, y, x0 + pageW * 2 / 3, y + aidsH)});

    // A memory bitmap in a bitmap window, a player's frame and its pale
    // background.
    kr7test::TempDir dir;
    MemBitmap frame;
    frame.Create(48, 32);
    for (int yy = 0; yy < 32; ++yy)
        for (int xx = 0; xx < 48; ++xx) {
            // Pixels outside a circle of radius 14 about the middle share one marker colour.
            // Inside, the colour runs with the position and stays within a byte; the pixel at 24,
            // 16 becomes 136, 80, 159.
            const bool key = (xx - 24) * (xx - 24) + (yy - 16) * (yy - 16) > 14 * 14;
            frame.SetPixel(xx, yy, key ? RGB(150, 123, 21) : RGB(40 + 4 * xx, 80, 255 - 6 * yy));
        }
    BmpWnd bmpWnd;
    // The side column takes what the aids leave. Of a page width of 612 the aids have 408, so the
    // column starts 416 from the margin and is 196 wide.
    const int sideX = x0 + pageW * 2 / 3 + 8;
    const int sideW = pageW - pageW * 2 / 3 - 8;
    bmpWnd.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{sideX, y, sideX + sideW, y + aidsH / 2 - 4},
                  main, 0);
    // The bitmap is filled pixel by pixel after the window exists, so the window is invalidated
    // afterwards to show it.
    bmpWnd.picture.Create(48, 32);
    for (int yy = 0; yy < 32; ++yy)
        for (int xx = 0; xx < 48; ++xx)
            bmpWnd.picture.SetPixel(xx, yy, frame.GetPixel(xx, yy));
    bmpWnd.Invalidate();
    sheet.widgets.push_back({"bitmap window", CRect(sideX, y, sideX + sideW, y + aidsH / 2 - 4)});

    // The player is given the parent folder; its frame lies one level down, in a folder named
    // after the frame size.
    std::filesystem::create_directories(dir / "48x32");
    // The same picture as a player's frame, on white.
    kr7test::write_bytes(dir / "48x32" / "f0.bmp", uitest::bmp_file(48, 32, [&frame](int xx, int yy) {
                             // A bitmap file carries no marker colour, so those pixels are turned
                             // to white while the file is written.
                             const COLORREF c = frame.GetPixel(xx, yy);
                             return c == RGB(150, 123, 21) ? RGB(255, 255, 255) : c;
                         }));
    BitmapPlayer players[2];
    for (int i = 0; i < 2; ++i) {
        players[i].Create(main);
        players[i].Load(dir.path().wstring().c_str(), 100, true);
        // Frames of 48 with a gap of 8 put the players 56 apart, just below the bitmap window,
        // which ends 4 above the middle line.
        players[i].ShowAt(sideX + i * 56, y + aidsH / 2 + 4);
        sheet.widgets.push_back({"bitmap player", CRect(sideX + i * 56, y + aidsH / 2 + 4,
                                                        sideX + i * 56 + 48, y + aidsH / 2 + 36)});
    }
    // Disabling one player after it is shown puts both of its looks side by side on the sheet.
    players[1].EnableWindow(FALSE);

    // The clock in its corner.
    ClockBar clock;
    clock.Create(main);
    CRect clockRect;
    // The clock chooses its own place, so its cell is read back from the window instead of being
    // worked out here.
    clock.GetWindowRect(&clockRect);
    main->ScreenToClient(&clockRect);
    sheet.widgets.push_back({"clock bar", clockRect});

    // The keys: the legend on the side buttons with the side labels, or the
    // soft-key panel with captions, typing keys and disabled keys.
    struct NoAction {
        void Run() {}
    } noAction;
    // The soft keys are given the address of this local object. The key table outlives this
    // function, which is why it is reset before the function returns.
    FtionVoid<NoAction> action(&noAction, &NoAction::Run, true);
    auto placed = [main](CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        main->ScreenToClient(&r);
        return r;
    };
    if (type < 2) {
        btn_windows().Create(main);
        // The legend is shared by the program. It is attached to the buttons before the texts are
        // set, so that the texts have buttons to appear on.
        KeyLegend& legend = NormalKeyLegend();
        legend.Attach(&btn_windows());
        legend.InitEnabled(1);
        const wchar_t* texts[BtnWindows::kCount] = {
            L"Menu", L"Tab", L"Cancel", L"Start record", L"Hold", L"Channel", L"Range", L"Average", L"Zoom",
            L"Save", L"",    L"",       L"OK",           L"",     L""};
        for (int k = 0; k < BtnWindows::kCount; ++k)
            legend.SetKeyText(k, nullptr, CString(texts[k]), k == 1 ? 0 : 1, 0);
        LayoutBtnLabels();
        ShowBtnLabelPairA(L"Volume", L"75 %");
        ShowBtnLabelB(L"Gain x10");
        // Just a sample of keys is checked, and each of these has a text in the table above. The
        // keys with empty texts would be a poor choice for a test that looks for ink.
        for (int k : {0, 3, 5, 9, 12})
            sheet.widgets.push_back({"side button", placed(&btn_windows().buttons[k])});
        sheet.widgets.push_back({"side label", placed(BtnLabel(2))});
        sheet.widgets.push_back({"side label", placed(BtnLabel(4))});
    } else {
        SoftKeys::BuildPanel();
        const CString range(L"Range");
        SoftKeys::SetKeyText(0, CString(L"Start record"), true, nullptr, &action);
        SoftKeys::SetKeyText(1, CString(L"Hold"), false, nullptr, &action);
        // A pair covers two neighbouring keys under one caption. Pair 1 is keys 2 and 3, which is
        // why the single texts jump from key 1 to key 4.
        SoftKeys::SetKeyPair(1, &range, true, nullptr, &action, true, nullptr, &action);
        SoftKeys::SetKeyText(4, CString(L"Channel"), true, nullptr, &action);
        SoftKeys::SetKeyText(6, CString(L"Zoom"), true, nullptr, &action);
        SoftKeys::SetKeyText(9, CString(L"Save"), true, nullptr, &action);
        // The keys from 10 on get an action but no text, so they are drawn but not listed as cells
        // of their own below.
        for (int k = 10; k < SoftKeys::kKeyCount; ++k)
            SoftKeys::SetKeyText(k, CString(), true, nullptr, &action);
        for (int k : {0, 4, 6, 9})
            sheet.widgets.push_back({"soft key", placed(SoftKeys::Button(k))});
        for (int side = 0; side < 3; ++side)
            sheet.widgets.push_back({"key panel", placed(SoftKeys::Panel(side))});
    }

    // Edit fields: one with the focus and a pending typed character, one
    // without.
    CBrush editFocused(RGB(255, 255, 200)), editNormal(RGB(235, 235, 235));
    MyDisplay edits[2];
    for (int i = 0; i < 2; ++i) {
        // The players end 36 below the middle line, so the first field starts at 40 and the second
        // at 74, each 30 high.
        const int top = y + aidsH / 2 + 40 + i * 34;
        edits[i].Setup(main, &t.fontList, RGB(0, 0, 0), &editFocused, &editNormal, 0, 40, sideX, top, sideW,
                       30, false, false);
        edits[i].SetWindowText(i == 0 ? L"Pump P-101 D" : L"12.5");
        sheet.widgets.push_back({"edit field", CRect(sideX, top, sideX + sideW, top + 30)});
    }
    // The field with the focus is drawn on the yellow brush and the other on the grey one, so the
    // two fields show both states.
    edits[0].SetFocus();
    // The text is 12 characters long, and positions 11 to 12 select its last letter, D, the way a
    // character waiting to be confirmed is shown.
    edits[0].SetSel(11, 12);

    capture(sheet, env);
    // These objects belong to the program and not to this function, so they would carry into the
    // next layout. The calls are made for every type, whichever set of keys was built, and only
    // after the capture.
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    DestroyBtnLabels();
    btn_windows().DestroyWindows();
    return sheet;
}

// A process that stops at 37 % until it is let go.
class HeldProcess : public k7700::LongProcess
{
  public:
    HeldProcess() : LongProcess(nullptr) {}
    int Run() override
    {
        // With a total of 100, a done count of 37 is read as 37 percent, the text the script waits
        // for.
        GetListener()->Reset(100);
        GetListener()->AddDone(37);
        // Keeps the progress standing still until the script lets go. It must not run on the
        // thread that plays the script, or the flag could never be set; a cancel also ends it.
        while (!release && !Cancelled())
            std::this_thread::yield();
        return 0;
    }
    // Written by the script and read by the loop in Run, hence atomic.
    std::atomic<bool> release{false};
};

CRect placed_in_main(CWnd* w)
{
    CRect r;
    w->GetWindowRect(&r);
    AfxGetMainWnd()->ScreenToClient(&r);
    return r;
}

// A settings dialog of three rows for the sheet.
class SheetSettingsDlg : public ModalParamDlg
{
  public:
    uint8_t window = 1;
    uint32_t lines = 1600;
    uint8_t average = 0;

  protected:
    void BuildRows() override
    {
        // The ids given to the rows tie the overrides together: row 10 gets choices, row 20 is
        // edited as text. Rows point straight at the members above, so the dialog has to outlive
        // them. The remainder keeps the index inside the three names whatever the byte holds.
        static const wchar_t* const windows[] = {L"Rectangle", L"Hanning", L"Flat top"};
        AddRow(L"Window", windows[window % 3], 10, &window, &window, 1);
        AddRow(L"Lines", UnsignedToText(lines), 20, &lines, &lines, 4);
        AddRow(L"Averaging", average ? L"On" : L"Off", 30, &average, &average, 1);
        // A row with its unit as corner text.
        AddRow(L"Range", L"400", 40, nullptr, nullptr, 0, CString(), CString(), 0, 0, L"Hz");
    }
    void FillChoices(int id) override
    {
        if (id != 10)
            return;
        // The order must match the names in BuildRows, because the stored byte indexes both lists.
        // Each choice carries its index as one byte, the same size as the member it is stored
        // into.
        const wchar_t* const names[] = {L"Rectangle", L"Hanning", L"Flat top"};
        for (uint8_t i = 0; i < 3; ++i)
            Submenu()->AddRow(CString(), names[i], 0, nullptr, &i, 1);
    }
    bool IsTextRow(int id) override { return id == 20; }
    void ApplyChoice() override { StoreChoiceValue(); }
};

// Keeps the brightness in memory, so that the dialog can read and write a value without touching a
// real backlight.
class SheetBrightness : public BrightnessService
{
  public:
    int ReadBrightness() override { return value; }
    void WriteBrightness(int percent) override { value = percent; }
    int value = 70;
};

// The dialogs over a grey page: a busy note in the corner, the long-process
// dialog with its cancel question below it, and, on a second screen, a
// message box with a detail text and a count-down.
std::vector<Sheet> draw_dialogs(int type)
{
    UiEnvironment env(type);
    if (type >= 2)
        SoftKeys::BuildPanel();
    // One element for each block below, addressed by a fixed index. The vector never grows while a
    // script holds a reference into it, and a new block needs both a higher count and an index of
    // its own.
    std::vector<Sheet> sheets(12);

    {
        CNotifyWnd note(L"Saving...", true, true);
        note.SetSecondText(L"P-101");
        note.SetProgressText(64);
        HeldProcess process;
        GuiLongProcessDlg dlg(false);
        // Replaces the dialog's waiting with nothing, so that no time is lost to it; the process
        // itself decides how long the dialog stays.
        dlg.sleep = [](unsigned) {};
        dlg.SetProcess(L"Copying 12 records to the data disc", &process);
        uitest::DialogScript script;
        // The first wait makes sure that the progress has arrived before Escape asks to cancel.
        // The second waits until the question runs its own loop, so that it is on the screen when
        // captured. The next Escape answers the question, and releasing the process then lets it
        // finish, which ends DoModal.
        script.when([&] { return dlg.Bar().text == CString(L"37%"); })
            .key(VK_ESCAPE)
            .when([&] { return dlg.Question().inModalLoop; })
            .then([&] {
                Sheet& s = sheets[0];
                s.widgets.push_back({"busy note", placed_in_main(&note)});
                s.widgets.push_back({"long-process dialog", placed_in_main(&dlg)});
                s.widgets.push_back({"cancel question", placed_in_main(&dlg.Question())});
                capture(s, env);
            })
            .key(VK_ESCAPE)
            .then([&] { process.release = true; })
            .start();
        dlg.DoModal();
    }
    {
        CMsgDlg box(L"The measurement is not saved. Save it before the page closes?",
                    msgbtn::Yes | msgbtn::No, 0, L"Project \"Factory hall 3\", route point P-101");
        box.SetCountDown(30);
        uitest::DialogScript script;
        script
            .then([&] {
                sheets[1].widgets.push_back({"message box", placed_in_main(&box)});
                // The box is captured inside its own modal loop; once DoModal has returned there
                // would be no window left to show.
                capture(sheets[1], env);
            })
            .key(VK_ESCAPE)
            .start();
        box.DoModal();
    }
    {
        // The main menu with the brightness dialog opened over it.
        const std::vector<MainMenuEntry> entries = {{0, true, true},  {1, true, true},  {2, true, true},
                                                    {3, true, false}, {11, true, true}, {12, true, true},
                                                    {30, true, true}, {31, true, true}};
        MainMenuDialog menu(entries);
        SheetBrightness power;
        // The service is a pointer to a local object. It is set before the dialog is built and
        // cleared after the menu has closed, so that nothing reaches it once this block ends.
        set_brightness_service(&power);
        MyDialogBrightness brightness;
        uitest::DialogScript script;
        script.key(VK_DOWN)
            .then([&] {
                // The second dialog is opened from inside a step of the first script. That step
                // does not return until the inner script's Enter has closed the brightness dialog;
                // only then does the outer Escape close the menu. Both are therefore up at the
                // capture.
                uitest::DialogScript inner;
                inner
                    .then([&] {
                        sheets[2].widgets.push_back({"main menu", placed_in_main(&menu)});
                        sheets[2].widgets.push_back({"brightness dialog", placed_in_main(&brightness)});
                        capture(sheets[2], env);
                    })
                    .key(VK_RETURN)
                    .start();
                brightness.DoModal();
            })
            .key(VK_ESCAPE)
            .start();
        menu.DoModal();
        set_brightness_service(nullptr);
    }
    {
        // A settings dialog with the choice list of its first row open and a
        // refused value's message box over it.
        SheetSettingsDlg dlg;
        uitest::DialogScript script;
        // Right opens the choices of the first row. The wait is needed because the following step
        // asks for the list's rectangle, which exists only once the list is open.
        script.key(VK_RIGHT)
            .when([&] { return dlg.Submenu() != nullptr; })
            .key(VK_DOWN)
            .then([&] {
                // The message box is nested in the same way, with its own script that ends it. The
                // two outer Escapes then close the choice list and the dialog, one each.
                CMsgDlg box(L"Error", msgbtn::Ok, 0, L"Lines: must be less than 51200");
                uitest::DialogScript inner;
                inner
                    .then([&] {
                        sheets[3].widgets.push_back({"settings dialog", placed_in_main(&dlg)});
                        sheets[3].widgets.push_back({"choice list", placed_in_main(dlg.Submenu())});
                        sheets[3].widgets.push_back({"message box", placed_in_main(&box)});
                        capture(sheets[3], env);
                    })
                    .key(VK_RETURN)
                    .start();
                box.DoModal();
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal(false);
    }
    {
        // The text entry dialog with a prompt, a hint and, in the panel
        // layouts with touch operation, the on-screen keyboard below it with
        // shift on.
        GlobalSettings().enableTouchscreen = true;
        CTextEditDlg dlg(CString(L"Name"), CString(L"Pump P-101"), 49, nullptr, CTextEditDlg::kText,
                         CString(L"Letters, digits and spaces"));
        uitest::DialogScript script;
        script
            .then([&] {
                // There is a keyboard only where the layout shows one, so its cell is added only
                // then. The new state is followed by an invalidate, so that the capture shows it.
                if (MyOsk2* osk = ShownOsk()) {
                    osk->SetState(1, 0);
                    osk->Invalidate();
                    sheets[4].widgets.push_back({"on-screen keyboard", placed_in_main(osk)});
                }
                sheets[4].widgets.push_back({"text entry dialog", placed_in_main(&dlg)});
                capture(sheets[4], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        WindowPosDlg dlg;
        uitest::DialogScript script;
        script
            .then([&] {
                sheets[5].widgets.push_back({"window-position dialog", placed_in_main(&dlg)});
                capture(sheets[5], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        // The notes of an item with the notices editor over them, editing
        // the second note.
        k7700::NoteList notes(2);
        notes[0].year = 2026, notes[0].month = 11, notes[0].day = 3, notes[0].hour = 9, notes[0].minute = 12;
        notes[0].text = "New bearing on the drive end";
        notes[1].year = 2026, notes[1].month = 12, notes[1].day = 1, notes[1].hour = 14, notes[1].minute = 40;
        notes[1].text = "Belt loose\nTension checked";
        MyDialogNotes dlg(CString(L"Notices"), CString(L"Factory hall 3 / Fan F-2 / Motor DE"), notes, 0, 0);
        uitest::DialogScript script;
        // The script depends on the key model for one key, the one that opens the editor. Two
        // Escapes at the end close the editor first and the notes dialog after it.
        script.key(VK_DOWN)
            .key(type >= 2 ? VK_F3 : VK_F6) // edit the current note
            .key(VK_DOWN)
            .key(VK_DOWN)
            .then([&] {
                // The dialog gives no access to its editor here, so it is found through the field
                // with the focus, whose parent it is. If that parent is another window the cast
                // gives null and just the notes dialog is listed.
                auto* editor = dynamic_cast<MyDialogNotices*>(CWnd::GetFocus()->GetParent());
                sheets[6].widgets.push_back({"notes dialog", placed_in_main(&dlg)});
                if (editor)
                    sheets[6].widgets.push_back({"notices editor", placed_in_main(editor)});
                capture(sheets[6], env);
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        // A balancing diagram in the picture dialog, and the ISO group legend
        // in the corner.
        HelperWindow legend;
        // The legend is not modal. It is shown before the picture dialog and stays on the screen
        // while that dialog runs.
        legend.Create();
        legend.ShowWindow(SW_SHOW);
        const RECT page = DialogPageRect();
        DlgImage dlg;
        dlg.SetRect(page.left + 20, page.top + 20, page.left + 380, page.top + 330);
        dlg.SetCaption(CString(L"Balancing Vectors"));
        // The bitmap may be missing, in which case the dialog is shown without a diagram. Drawing
        // comes before DoModal, so the picture is ready when the dialog first appears.
        if (CDC* dc = dlg.PrepareBitmap()) {
            const RECT area = dlg.PictureRect();
            const int w = area.right - area.left, h = area.bottom - area.top;
            CBrush white(RGB(255, 255, 255));
            // The bitmap has its own origin, so the drawing starts at 0, 0 and takes only the
            // width and height from the picture rectangle.
            RECT all{0, 0, w, h};
            dc->FillRect(&all, &white);
            // The balancer's vector diagram: rings with their values, the
            // angles and the unit in the corner.
            PolarDiagram diagram;
            diagram.SetClockwise(true);
            // The layout fixes centre and scale, and the labels, the arrow and the dot are placed
            // by them, so it has to come first. Arrow and dot get the same value and angle, which
            // puts the dot on the arrow's tip.
            diagram.LayoutWithAxes(dc, all, 5.0, CString(L"mm/s"), true);
            diagram.DrawScaleLabels(dc);
            diagram.DrawVectorArrow(dc, 3.2, 40.0, RGB(200, 0, 0));
            diagram.DrawVectorDot(dc, 3.2, 40.0, RGB(200, 0, 0));
        }
        uitest::DialogScript script;
        script
            .then([&] {
                sheets[7].widgets.push_back({"picture dialog", placed_in_main(&dlg)});
                sheets[7].widgets.push_back({"ISO group legend", placed_in_main(&legend)});
                capture(sheets[7], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        // A speed selection with its second row current.
        static const double speeds[] = {750.0, 1500.0, 3000.0, 3600.0};
        DlgSelectValue dlg(CString(L"Speed"), std::begin(speeds), std::end(speeds), SpeedToStr{}, true);
        // The index counts from 0, so this is the speed of 1500.
        dlg.selectedIndex = 1;
        uitest::DialogScript script;
        script
            .then([&] {
                sheets[8].widgets.push_back({"selection dialog", placed_in_main(&dlg)});
                capture(sheets[8], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        // A find dialog over the rows of a list, once with a match and once
        // with the not-found warning.
        MyListBox source;
        // The dialog works on this list through a pointer, so the list is declared first and
        // outlives it.
        for (const wchar_t* row : {L"Fan F-1", L"Fan F-2", L"Pump P-101", L"Pump P-102", L"Motor M-7"})
            source.AddTextRow(CString(row), 0, true);
        DlgFindFromSelect dlg(&source);
        uitest::DialogScript script;
        script
            .then([] {
                // The characters are posted, so the field has them only after the queue has been
                // worked off. The Shift step that follows stands between the typing and the
                // capture. They are in lower case, unlike the row Pump P-102.
                for (wchar_t c : std::wstring(L"pump p-102"))
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .key(VK_SHIFT)
            .then([&] {
                sheets[9].widgets.push_back({"find dialog", placed_in_main(&dlg)});
                capture(sheets[9], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        // The help viewer on a small help page with its second link current.
        kr7test::TempDir dir;
        kr7test::write_bytes(dir.path() / "help.html",
                             "<html><body><h2>Balancing</h2><p>Balancing in one or two planes: measure the "
                             "<b>initial run</b>, fit a trial weight, measure the <i>trial run</i>.</p>"
                             "<ul><li><a href=\"a.html\">Initial run</a></li><li><a href=\"b.html\">Trial "
                             "weights</a></li><li><a href=\"c.html\">Correction</a></li></ul>"
                             "<table border=\"1\"><tr><th>Plane</th><th>Mass</th><th>Angle</th></tr>"
                             "<tr><td>1</td><td>12.5 g</td><td>135&deg;</td></tr></table></body></html>");
        HtmlDlg dlg;
        dlg.address = (dir.path() / "help.html").wstring();
        uitest::DialogScript script;
        // Waits until the browser has an address, since Tab can step through the links only once
        // the page is there. The folder with the page lives until the dialog has closed.
        script.when([&] { return !dlg.Browser().Address().empty(); })
            .key(VK_TAB)
            .key(VK_TAB)
            .then([&] {
                sheets[10].widgets.push_back({"help viewer", placed_in_main(&dlg)});
                capture(sheets[10], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    {
        // The display settings over a backlight at 70 %.
        kr7test::TempDir root;
        std::filesystem::create_directories(root.path() / "backlight" / "panel");
        // A small copy of the system's backlight folder: 700 of a maximum of 1000 is 70 percent.
        // The files have to be there before Init looks for them.
        kr7test::write_bytes(root.path() / "backlight" / "panel" / "max_brightness", "1000\n");
        kr7test::write_bytes(root.path() / "backlight" / "panel" / "brightness", "700\n");
        SystemPowerManagement power(root.path().string());
        EXPECT_TRUE(power.Init());
        DisplayDlg dlg;
        dlg.Init(InstrumentGlobals{}, &power);
        uitest::DialogScript script;
        script
            .then([&] {
                sheets[11].widgets.push_back({"display dialog", placed_in_main(&dlg)});
                capture(sheets[11], env);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal(false);
    }
    // Runs for every layout, also where no panel was built, so that the next environment starts
    // with an empty key table.
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    return sheets;
}

// A page with its key strips, then with a pop-up menu open, then with a
// selection list and its hint.
std::vector<Sheet> draw_pages(int type)
{
    UiEnvironment env(type);
    if (type >= 2) {
        // The page writes its keys to whichever set the layout uses, so that set has to be there
        // before the page is made.
        SoftKeys::BuildPanel();
    } else {
        btn_windows().Create(env.main());
        NormalKeyLegend().Attach(&btn_windows());
        NormalKeyLegend().InitEnabled(1);
    }
    std::vector<Sheet> sheets(2);
    {
        uitest::TestPage page;
        page.title = L"Pump P-101 / Motor end";
        page.Create(env.main());
        page.RefreshKeys();
        page.UpdateTitle();
        // The menu key differs between the key models, F8 for the panel and F5 for the side
        // buttons. Down then moves to the second entry.
        page.HandleKey(type >= 2 ? VK_F8 : VK_F5, 0);
        page.HandleKey(VK_DOWN, 0);
        sheets[0].widgets.push_back({"page key strip", placed_in_main(&page.KeyStrip1())});
        sheets[0].widgets.push_back({"page menu", placed_in_main(page.MenuList())});
        capture(sheets[0], env);
        // The menu is closed before the list opens, so the second sheet shows the list alone.
        page.CloseMenu(true);

        // The list keeps a pointer to the hint, so the text is static and cannot go before the
        // list does.
        static const CString hint = L"Select a record";
        MySelectDlg* list = page.OpenTestList(6);
        list->hint = &hint;
        list->paging = 1;
        list->find = 1;
        // Multiple selection is switched on before a row is ticked, and the list is shown only
        // after all its options are set.
        list->SetMultiSelect(true);
        list->SetChecked(1, true);
        page.ShowOpenList();
        page.RefreshKeys();
        page.UpdateTitle();
        sheets[1].widgets.push_back({"page list", placed_in_main(list)});
        capture(sheets[1], env);
    }
    // The block above has ended, so the page is gone before the keys it wrote to are taken down.
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    btn_windows().DestroyWindows();
    return sheets;
}

// The graphs of one record over buffers the processors filled from
// generated signals: a tone's spectrum with its peak table, the same at
// the running speed with the bearing marks and the synchronous table, a
// run-up's time waveform linear, in degrees with bearing period marks and
// wound round its revolutions, an orbit of two
// probes, a cepstrum of a harmonic family, an octave spectrum, the
// stored spectra of a tone as a cascade and a spectrograph, the
// density of a sine, and the frequency response of a resonance (amplitude
// and phase with the coherence, and the complex plane).
Sheet draw_graphs(int type)
{
    // Declared first and so removed last: the cascade and spectrograph buffers have their records
    // in this folder.
    kr7test::TempDir folder;
    UiEnvironment env(type);
    // The bearing whose marks the spectrum and time graphs draw.
    const graphtest::BearingOnChannel bearing(0);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    // Members are destroyed in reverse order, so the graph goes before the buffer it reads from.
    // Swapping the two would leave the graph with a dangling pointer while it is destroyed.
    struct Shown {
        std::unique_ptr<k7700::DataBuffer> buffer;
        std::unique_ptr<CGraph> graph;
        const char* name;
    };
    std::vector<Shown> shown;
    auto add = [&](const k7700::DataCellTypeParam& record, std::unique_ptr<CGraph> graph, const char* name,
                   const std::function<void(k7700::DataBuffer&)>& fill,
                   const std::function<void(k7700::MeasParams&)>& settings) {
        // The buffer is filled first and its view settings are applied after that. Moving the
        // entry into the vector moves only the owning pointers, so the buffer stays where it is,
        // even when the vector grows.
        Shown s{buftest::make_buffer(record), std::move(graph), name};
        fill(*s.buffer);
        settings(s.buffer->item.measParams);
        shown.push_back(std::move(s));
    };
    auto none = [](k7700::MeasParams&) {};
    add(
        graphtest::spectrum_type(400, 1000.0f), std::make_unique<CGraphSpectrum>(), "spectrum graph",
        [](k7700::DataBuffer& b) { graphtest::fill_tone(b, 3.0, 250.0, 8192); },
        [](k7700::MeasParams& p) { p.showPeakTable = 1; });
    add(
        buftest::time_type(2048), std::make_unique<CGraphTime>(), "time graph",
        [](k7700::DataBuffer& b) { graphtest::fill_runup(b, 2048); },
        [](k7700::MeasParams& p) { p.timeCursorType = kTimeCursorPeriodic; });
    add(
        graphtest::spectrum_type(400, 1000.0f), std::make_unique<CGraphSpectrum>(),
        "spectrum graph with bearing marks and synchronous table",
        [](k7700::DataBuffer& b) {
            // The tone and the fixed speed are both 25, so the tone lies on the first multiple of
            // the running speed, where the synchronous table looks for it.
            graphtest::fill_tone(b, 3.0, 25.0, 8192);
            b.fixedSpeed = 1;
            b.fixedSpeedValue = 25.0;
        },
        [](k7700::MeasParams& p) {
            p.showBearingMarks = 1;
            p.showSynchTable = 1;
        });
    add(
        buftest::time_type(2048), std::make_unique<CGraphTime>(), "time graph in degrees with bearing marks",
        [](k7700::DataBuffer& b) {
            graphtest::fill_runup(b, 2048);
            b.fixedSpeed = 1;
            b.fixedSpeedValue = 10.0;
        },
        [](k7700::MeasParams& p) {
            p.timeAxisDegrees = 1;
            p.bpfoPeriod = 1;
        });
    add(
        buftest::time_type(2048), std::make_unique<CGraphTime>(), "circular time graph",
        [](k7700::DataBuffer& b) { graphtest::fill_runup(b, 2048); },
        [](k7700::MeasParams& p) { p.timeView = kTimeViewCircular; });
    add(
        graphtest::orbit_type(1024), std::make_unique<CGraphOrbit>(), "orbit graph",
        [](k7700::DataBuffer& b) { graphtest::fill_ellipse(b, 1024, 45.0f, 135.0f); }, none);
    add(
        graphtest::cepstrum_type(), std::make_unique<CGraphCepstrum>(), "cepstrum graph",
        [](k7700::DataBuffer& b) { graphtest::fill_harmonic_family(b); }, none);
    add(
        graphtest::octave_type(1), std::make_unique<CGraphOctave>(), "octave graph",
        [](k7700::DataBuffer& b) { graphtest::fill_octave_tone(b, 2.0, 1000.0); }, none);
    // Both views use the same graph class and differ only in the setting. Each pass has its own
    // folder, named after the view, so that the two sets of records do not mix.
    for (int views : {kSpectrumViewsCascade, kSpectrumViewsSpectrograph}) {
        auto graph = std::make_unique<CGraphSpectrumViews>();
        // The range is set here because the graph is handed over to the entry right after it and
        // is no longer reachable through this pointer.
        graph->SetGlobalTimeRange(buftest::at(100), buftest::at(180));
        const std::wstring records = (folder.path() / std::to_string(views)).wstring();
        std::filesystem::create_directory(records);
        add(
            graphtest::spectrum_type(400, 1000.0f), std::move(graph),
            views == kSpectrumViewsCascade ? "cascade graph" : "spectrograph graph",
            [&records](k7700::DataBuffer& b) { graphtest::store_tone_records(b, records, 8, 250.0); },
            [views](k7700::MeasParams& p) { p.spectrumViews = views; });
    }
    add(
        buftest::type_record(k7700::DT_DENSITY, k7700::DT_DC), std::make_unique<CGraphDensity>(),
        "density graph",
        [](k7700::DataBuffer& b) { graphtest::fill_density(b, graphtest::sine_values(4000)); }, none);
    for (int view : {kFrespAmplPhase, kFrespNyquist}) {
        add(
            graphtest::fresp_type(), std::make_unique<CGraphFresp>(),
            view == kFrespAmplPhase ? "frequency response graph" : "frequency response graph, complex plane",
            [view](k7700::DataBuffer& b) {
                // The view is chosen on the item itself and not through the measuring parameters,
                // so it is set in the fill step and the settings step stays empty.
                b.item.frespView.viewMode = view;
                graphtest::fill_resonance(b, 3.0);
            },
            none);
    }
    const int columns = 3;
    // Rounds up: 13 graphs in three columns need (13 + 2) / 3 = 5 rows. At a height of 600 that
    // gives cells 120 high. What the divisions leave over stays blank at the right and bottom
    // edges.
    const int rows = (static_cast<int>(shown.size()) + columns - 1) / columns;
    const int w = lm.clientWidth / columns;
    const int h = lm.clientHeight / rows;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const RECT r{col * w, row * h, col * w + w, row * h + h};
        // A graph is created only after its buffer is filled and its settings are made, so its
        // first drawing already has the record.
        shown[i].graph->Create(env.main(), shown[i].buffer.get());
        shown[i].graph->ShowAt(r, static_cast<int>(i));
        sheet.widgets.push_back({shown[i].name, CRect(r)});
    }
    capture(sheet, env);
    return sheet;
}

// The graph container with three graphs stacked (the second selected by the previous key),
// beside the text panel, the value row, the plain surface, the oil-level
// panel and the meter grid.
Sheet draw_graph_windows(int type)
{
    UiEnvironment env(type);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    const int half = lm.clientWidth / 2;
    const int h = lm.clientHeight;
    // The first vector owns the buffers, the second only lends their addresses to the container.
    // Both are declared before the container and outlive it.
    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    std::vector<k7700::DataBuffer*> list;
    for (int i = 0; i < 3; ++i) {
        buffers.push_back(buftest::make_buffer(buftest::time_type(2048), nullptr, i + 1));
        graphtest::fill_runup(*buffers.back(), 2048);
        list.push_back(buffers.back().get());
    }
    CGraphWnd container(env.main(), nullptr, nullptr, RECT{0, 0, half, h});
    // The height is captured by value. For a window 600 high the classes are 75, 150, 150, 150 and
    // 200.
    container.classHeights = [h] { return std::array<int, 5>{h / 8, h / 4, h / 4, h / 4, h / 3}; };
    container.AddGraphsFromList(list);
    container.OnKeyPrev(0);
    sheet.widgets.push_back({"graph container", CRect(0, 0, half, h)});

    // The right half is cut into fifths, and the four windows below take one each from the top.
    const int row = h / 5;
    CGraphDisplay panel;
    panel.Create(env.main(), RECT{half, 0, lm.clientWidth, row}, 2);
    panel.SetText(CString(L"Bearing condition: good"));
    sheet.widgets.push_back({"text panel", CRect(half, 0, lm.clientWidth, row)});

    ValueRow values;
    values.Create(env.main(), CString(L"RMS:"), CString(L"mm/s"));
    const int w = lm.clientWidth - half;
    // The four x values are the borders of three equal columns for label, value and unit. At a
    // width of 800 they are 400, 533, 666 and 800.
    values.Move(half, half + w / 3, half + 2 * w / 3, lm.clientWidth, row, 2 * row);
    values.SetValue(CString(L"4.217"));
    sheet.widgets.push_back({"value row", CRect(half, row, lm.clientWidth, 2 * row)});

    CGraphPlain plain;
    plain.Create(env.main(), RECT{half, 2 * row, lm.clientWidth, 3 * row}, 3);
    // Drawing goes between BeginDraw and EndDraw. The line runs from the lower left to the upper
    // right; the bottom is reduced by 1 because a rectangle's bottom lies outside it.
    CDC& dc = plain.BeginDraw();
    const RECT inner = plain.InnerRect();
    dc.SelectObject(&theme().graph.cursorPen);
    dc.MoveTo(inner.left, inner.bottom - 1);
    dc.LineTo(inner.right, inner.top);
    plain.EndDraw();
    sheet.widgets.push_back({"plain surface", CRect(half, 2 * row, lm.clientWidth, 3 * row)});

    // At 72 % of its limit the oiler shows its red pictures.
    CGraphOil oil;
    oil.pictureFolder = kBuiltIn;
    // The folder must be known before the pictures are loaded, and they must be loaded before the
    // window first draws them.
    oil.LoadPictures();
    oil.ShowRed();
    oil.SetLevel(72.0);
    oil.Create(env.main(), RECT{half, 3 * row, lm.clientWidth, 4 * row}, 4);
    sheet.widgets.push_back({"oil level", CRect(half, 3 * row, lm.clientWidth, 4 * row)});
    CRect oiler(oil.pictureRect);
    // The picture's rectangle is relative to the oil panel, so it is moved by the panel's origin.
    // It is read after Create, when the panel has its size. As the smaller cell inside the panel,
    // it takes the texts whose middle lies in it.
    oiler.OffsetRect(half, 3 * row);
    sheet.widgets.push_back({"oil level, oiler", oiler});

    capture(sheet, env);
    // The container's graphs read the buffers above, so they are removed while those still exist,
    // and only after the capture.
    container.DeleteGraphs();
    return sheet;
}

// The level windows of the lubrication and stethoscope pages: the oil
// panel with its green, yellow and red oiler pictures, and a grid of four
// value bars (a low level, a middle one, a full-scale one with an overload
// and one without a record) whose needles have reached their levels.
Sheet draw_meter_windows(int type)
{
    UiEnvironment env(type);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    const int w = lm.clientWidth / 3;
    const int top = lm.clientHeight / 4;
    // One row for each state of the panel. The state is chosen through a member pointer, so that a
    // single loop can set up all three panels.
    struct Oil {
        void (CGraphOil::*show)();
        double level;
        size_t frame;
        const char* name;
    };
    const Oil oils[] = {{&CGraphOil::ShowGreen, 20.0, 0, "oil level, green"},
                        {&CGraphOil::ShowYellow, 55.0, 2, "oil level, yellow"},
                        {&CGraphOil::ShowRed, 95.0, 4, "oil level, red"}};
    CGraphOil panels[3];
    for (int i = 0; i < 3; ++i) {
        CGraphOil& oil = panels[i];
        // Copied out first: GCC 12's bounds check miscompiles a call made
        // straight through an indexed member-function pointer.
        const auto show = oils[i].show;
        oil.pictureFolder = kBuiltIn;
        oil.LoadPictures();
        (oil.*show)();
        oil.SetLevel(oils[i].level);
        const RECT r{i * w, 0, i * w + w, top};
        oil.Create(env.main(), r, i + 1);
        // Asks for a given picture by its index, after Create because it draws into the window.
        oil.DrawPicture(oils[i].frame);
        sheet.widgets.push_back({oils[i].name, CRect(r)});
    }

    CGraphValues meters;
    meters.pictureFolder = kBuiltIn;
    // Four bars but only three records: the last bar shows how the grid looks where a record is
    // missing.
    meters.SetCount(4);
    ValueBarData records[3];
    const double volts[] = {0.0004, 0.09, 9.5};
    for (int i = 0; i < 3; ++i) {
        records[i].value = volts[i];
        records[i].scale = 1.0;
    }
    records[2].overload = true;
    // The records are handed over before the window is created, so the first drawing already has
    // levels to move towards.
    meters.Update(records, 3);
    meters.message = CString(L"Channel 1 and 2 to the headphones");
    const RECT grid{0, top, lm.clientWidth, lm.clientHeight};
    meters.Create(env.main(), grid, 4);
    for (int i = 0; i < 12; ++i) // the needles rise a step a drawing
        meters.Redraw();
    sheet.widgets.push_back({"meter grid", CRect(grid)});
    capture(sheet, env);
    return sheet;
}

// The trend and state graphs: an overall value the processor measured from
// a tone, the live trend of a run-up, its history trend with the time
// cursor and the statistics table, an ultrasound history of level and
// shock factor, a binary input, a recorder waiting for its trigger, the
// shaft centreline, phase shift as time plots and in the complex plane,
// order bars and the vector locus of an order, flat and over time.
Sheet draw_trend_graphs(int type)
{
    // Opened before anything else here and so closed last. The function switches the shared trend
    // mode further down, and graphs and buffers must be gone before this scope ends.
    graphtest::TrendStateScope trendState;
    UiEnvironment env(type);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    struct Shown {
        std::unique_ptr<k7700::DataBuffer> buffer;
        std::unique_ptr<CGraph> graph;
        const char* name;
    };
    std::vector<Shown> shown;
    auto make = [](int dataType) { return buftest::make_buffer(buftest::type_record(dataType)); };

    shown.push_back(
        {graphtest::processed_overall(2.0), std::make_unique<CGraphStaticWideband>(), "overall value"});
    auto live = std::make_unique<CGraphStaticWideband>();
    // Set before the graph is moved into the list. The buffer, on the other hand, is filled
    // through the list's last entry, where it can still be reached.
    live->runupTrend = true;
    shown.push_back({make(k7700::DT_WIDEBAND), std::move(live), "overall live trend"});
    shown.back().buffer->item.measParams.trendView = 1;
    graphtest::fill_live_runup(*shown.back().buffer, 30);

    auto binary = make(k7700::DT_BINARY_INPUT);
    // A cast to a reference throws if the buffer is of another kind, so a wrong data type shows up
    // at once and not as a blank graph. The state is set before the commit that makes it a record.
    dynamic_cast<k7700::DataBufferBinary&>(*binary).state = 1;
    binary->CommitRecord(binary->header, false, true);
    shown.push_back({std::move(binary), std::make_unique<CGraphBinary>(), "binary input"});
    k7700::DataCellTypeParam recorder = buftest::type_record(k7700::DT_RECORD);
    recorder.params.recorder.recordSettings.length = 90.0f;
    auto record = buftest::make_buffer(recorder);
    auto& liveValues = dynamic_cast<k7700::DataBufferRecord&>(*record).live;
    liveValues.recordedTime = int64_t{65} * 10'000'000;
    liveValues.waitingForTrigger = true;
    shown.push_back({std::move(record), std::make_unique<CGraphRecord>(), "recorder"});

    // History graphs are made in history mode.
    TrendTimeState::Instance().mode = kTrendHistory;
    auto history = std::make_unique<CGraphStaticWideband>();
    // The graphs above were made before the mode was switched and those from here on after it, so
    // the order of the blocks matters: a live graph belongs above the switch.
    shown.push_back({make(k7700::DT_WIDEBAND), std::move(history), "overall history trend"});
    shown.back().buffer->item.measParams.showStatistics = 1;
    graphtest::fill_history_runup(*shown.back().buffer, 30, 145);
    shown.push_back(
        {make(k7700::DT_ULTRASOUND), std::make_unique<CGraphStaticUltrasound>(), "ultrasound trend"});
    // The function is called with the series r and the reading i. Series 0 is the level, rising
    // from 30 to 59 over the 30 readings; series 1 is the shock factor, running through steps from
    // 2.0 to 3.8.
    graphtest::fill_history(*shown.back().buffer, 30, 2, 145,
                            [](uint32_t r, int i) { return r == 0 ? 30.0 + i : 2.0 + 0.3 * (i % 7); });

    auto gaps = make(k7700::DT_CENTER_LINE);
    gaps->item.measParams.orbitView = kGapsCentreline;
    graphtest::set_probe_angles(*gaps, 45.0f, 315.0f);
    graphtest::fill_history(*gaps, 30, 4, 145, [](uint32_t r, int i) {
        // The four series are the two probe readings and the x and y position they stand for, and
        // they have to agree. At the first reading x is 10 and y is 20, so the probes read 30 and
        // 10.
        const double x = 10.0 + 2.0 * std::sin(i * 0.2), y = 20.0 + i;
        const double v[4] = {x + y, y - x, x, y};
        return v[r];
    });
    shown.push_back({std::move(gaps), std::make_unique<CGraphStaticGaps>(), "shaft centreline"});

    // Phase shift: the ratio grows while the phase turns; once as time
    // plots, once in the complex plane.
    auto shift_value = [](uint32_t r, int i) {
        // Series 3 and 4 are the real and imaginary parts of the ratio and phase in series 0 and
        // 1. At reading 15 the phase is 0 and the ratio 1.75, so the parts are 1.75 and 0. Both
        // views are fed from the same numbers.
        const double ratio = 1.0 + 0.05 * i, phase = -90.0 + 6.0 * i;
        const double rad = phase * 3.14159265358979 / 180.0;
        const double v[5] = {ratio, phase, 0.6 + 0.3 * std::sin(i * 0.4), ratio * std::cos(rad),
                             ratio * std::sin(rad)};
        return v[r];
    };
    for (const int view : {kPhaseShiftTime, kPhaseShiftComplex}) {
        auto shift = make(k7700::DT_PHASE_SHIFT);
        shift->item.measParams.phaseShiftView = view;
        graphtest::fill_history(*shift, 30, 5, 145, shift_value);
        shown.push_back({std::move(shift), std::make_unique<CGraphStaticPhaseShift>(),
                         view == kPhaseShiftTime ? "phase shift trend" : "phase shift complex plane"});
    }

    // Orders: the bars of the current record, and the vector locus of the
    // first order in the complex plane.
    auto orders = make(k7700::DT_ORDERS);
    {
        auto& orda = dynamic_cast<k7700::DataBufferOrda&>(*orders);
        orda.item.typeParam.params.orda.orders.halfOrder = 1;
        // Index 1 stands out with 4.0, while the others stay between 0.1 and 0.7, and the scale
        // set below equals that highest bar. The phases rise by 30 from -150 and pass 0 at index
        // 5.
        for (uint32_t k = 0; k < k7700::DataBufferOrda::kOrders; ++k) {
            orda.amplitudes[k] = k == 1 ? 4.0 : 0.4 + 0.3 * std::sin(k);
            orda.phases[k] = 30.0 * k - 150.0;
        }
        orda.scale = 4.0;
        // Works on a copy of the header, which is marked as having one reading and then committed.
        // The amplitudes are written first, so the committed record already has them.
        k7700::DataRecordHeader h = orda.header;
        h.readingsDone = 1;
        orda.CommitRecord(h, false, false);
    }
    shown.push_back({std::move(orders), std::make_unique<CGraphStaticOrda>(), "order bars"});
    auto locus = make(k7700::DT_ORDERS);
    locus->item.measParams.orderView = kOrderPolar;
    locus->viewState.cursor = 1;
    // The 44 series are 11 groups of four: amplitude, phase, real part and imaginary part. The
    // remainder gives each group the same values. At reading 15 the amplitude is 1.75 and the
    // phase 60, so the parts are 0.875 and about 1.516.
    graphtest::fill_history(*locus, 30, 44, 145, [](uint32_t r, int i) {
        const double a = 1.0 + 0.05 * i, p = 4.0 * i;
        const double v[4] = {a, p, a * std::cos(p * 3.14159265358979 / 180.0),
                             a * std::sin(p * 3.14159265358979 / 180.0)};
        return v[r % 4];
    });
    shown.push_back({std::move(locus), std::make_unique<CGraphStaticOrda>(), "order polar trend"});

    // Filtered orbit: the orbit of the orders about the probes' DC
    // position, and the order bars of both channels.
    for (const int view : {kFilteredOrbitOrbit, kFilteredOrbitBars}) {
        auto filtered = make(k7700::DT_FILTERED_ORBIT);
        filtered->item.measParams.filteredOrbitView = view;
        filtered->viewState.cursor = 1;
        graphtest::fill_filtered_orbit(*filtered, 25.0, 2.0, 120.0f, 80.0f);
        shown.push_back({std::move(filtered), std::make_unique<CGraphStaticFOrbit>(),
                         view == kFilteredOrbitOrbit ? "filtered orbit" : "filtered orbit bars"});
    }
    auto locus3D = make(k7700::DT_ORDERS);
    locus3D->item.measParams.orderView = kOrderPolar3D;
    locus3D->viewState.cursor = 1;
    graphtest::fill_history(*locus3D, 30, 44, 145, [](uint32_t r, int i) {
        // The phase rises by 12 a reading and reaches 348, almost a full turn, so the curve winds
        // round the time axis. The flat locus above ends at 116.
        const double a = 1.0 + 0.05 * i, p = 12.0 * i;
        const double v[4] = {a, p, a * std::cos(p * 3.14159265358979 / 180.0),
                             a * std::sin(p * 3.14159265358979 / 180.0)};
        return v[r % 4];
    });
    shown.push_back({std::move(locus3D), std::make_unique<CGraphStaticOrda>(), "order 3-D polar trend"});

    const int columns = 4;
    // The 14 graphs give 14 / 4 + 1 = 4 rows, or 16 cells, and the last two are used below for the
    // live panel and the graph with limits. Adding a graph to the list means checking that two
    // free cells still remain.
    const int rows = static_cast<int>(shown.size()) / columns + 1;
    const int w = lm.clientWidth / columns;
    const int h = lm.clientHeight / rows;
    auto cell = [&](size_t i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        return RECT{col * w, row * h, col * w + w, row * h + h};
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        const RECT r = cell(i);
        shown[i].graph->Create(env.main(), shown[i].buffer.get());
        shown[i].graph->ShowAt(r, static_cast<int>(i));
        sheet.widgets.push_back({shown[i].name, CRect(r)});
    }
    // The recorder's live panel: speed, two DC channels (one overloaded)
    // and four AC bands, the second with an ICP error.
    auto recorderBuffer = make(k7700::DT_RECORD);
    // A reference into the buffer. The panel keeps this address, so the buffer has to outlive the
    // panel.
    auto& recorderLive = dynamic_cast<k7700::DataBufferRecord&>(*recorderBuffer);
    recorderLive.hasRecord = 1;
    recorderLive.live.speedPresent = true;
    recorderLive.live.speed = 24.5;
    for (uint8_t i = 0; i < 2; ++i) {
        recorderLive.live.dc[i].present = true;
        recorderLive.live.dc[i].channel = i;
        recorderLive.live.dc[i].unit = k7700::Unit{k7700::UNIT_VOLT, k7700::kNoPrefix};
        recorderLive.live.dc[i].raw = 2.5;
        recorderLive.live.dc[i].overload = i == 1;
    }
    for (size_t j = 0; j < 3; ++j) {
        k7700::RecorderAcLive& ac = recorderLive.live.ac[j];
        ac.present = true;
        // Each band gets a tone of its own amplitude, 1, 2 and 3, and the minimum and maximum
        // below are set to match it.
        ac.samples = graphtest::tone(1.0 + j, 50.0 * (j + 1), 5000.0, 256);
        ac.minimum = -1.0 - j;
        ac.maximum = 1.0 + j;
        ac.unit = k7700::units::mm_s;
        ac.icpError = j == 1;
    }
    const RECT panelRect = cell(shown.size());
    CGraphRecActual panel(&recorderLive, 4, 2, env.main(), panelRect, 900);
    panel.Redraw();
    sheet.widgets.push_back({"recorder live panel", CRect(panelRect)});

    // A history trend of an item with limits, in a graph container: the
    // border lines and each point in the colour of its band.
    graphtest::LimitSets limitSets;
    limitSets.lastSecond = 290;
    // The item carries the id of the limit sets, which is also the id the container is asked to
    // load; all three have to agree for the limits to be found.
    k7700::MeasItem limitedItem =
        buftest::item_of(buftest::type_record(k7700::DT_WIDEBAND), graphtest::LimitSets::kItem);
    std::unique_ptr<k7700::DataBuffer> limited(k7700::DataBuffer::Create(&limitedItem, nullptr));
    // The values swing between 0.5 and 5.5, so the curve rises and falls through the limits more
    // than once.
    graphtest::fill_history(*limited, 30, 1, 145,
                            [](uint32_t, int i) { return 3.0 + 2.5 * std::sin(i * 0.3); });
    // Lends the buffer to the limit sets; the unique pointer above stays its owner.
    limitSets.reference.push_back(limited.get());
    const RECT limitsRect = cell(shown.size() + 1);
    CGraphWnd limitsContainer(env.main(), nullptr, &limitSets, limitsRect);
    limitsContainer.LoadHistoryGraphs(graphtest::LimitSets::kItem, true);
    sheet.widgets.push_back({"overall history trend with limits", CRect(limitsRect)});
    capture(sheet, env);
    // The graphs are removed before the buffer and the limit sets they refer to come to their end.
    limitsContainer.DeleteGraphs();
    return sheet;
}

// The order graph's bars with the table of orders beside them, its history
// views of amplitude and phase and of amplitude and vector distance against
// speed, and the filtered orbit with its point cursor moved along the orbit.
Sheet draw_order_graphs(int type)
{
    graphtest::TrendStateScope trendState;
    UiEnvironment env(type);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    auto make = [](int dataType) {
        // The orders are set in the type record before the buffer is made, since the buffer is
        // built from that record.
        k7700::DataCellTypeParam t = buftest::type_record(dataType);
        t.params.orda.orders.halfOrder = 1;
        t.params.orda.orders.count = 10;
        return buftest::make_buffer(t);
    };
    // Buffers come before graphs here so that the graphs are destroyed first. The three vectors
    // run in step: entry i of each belongs to the same cell.
    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    std::vector<std::unique_ptr<CGraphStatic>> graphs;
    std::vector<const char*> names;

    auto bars = make(k7700::DT_ORDERS);
    {
        auto& orda = dynamic_cast<k7700::DataBufferOrda&>(*bars);
        for (uint32_t k = 0; k < k7700::DataBufferOrda::kOrders; ++k) {
            orda.amplitudes[k] = k == 1 ? 4.0 : 0.4 + 0.3 * std::sin(k);
            orda.phases[k] = 30.0 * k - 150.0;
        }
        orda.scale = 4.0;
        orda.item.measParams.showOrderTable = 1;
        k7700::DataRecordHeader h = orda.header;
        h.readingsDone = 1;
        orda.CommitRecord(h, false, false);
    }
    buffers.push_back(std::move(bars));
    graphs.push_back(std::make_unique<CGraphStaticOrda>());
    names.push_back("order bars with table");

    auto filtered = buftest::make_buffer(buftest::type_record(k7700::DT_FILTERED_ORBIT));
    filtered->item.measParams.filteredOrbitView = kFilteredOrbitOrbit;
    graphtest::fill_filtered_orbit(*filtered, 25.0, 2.0, 120.0f, 80.0f);
    buffers.push_back(std::move(filtered));
    graphs.push_back(std::make_unique<CGraphStaticFOrbit>());
    names.push_back("filtered orbit, point cursor");

    // A run-up: the speed rises while order 1 passes a resonance.
    TrendTimeState::Instance().mode = kTrendHistory;
    for (const int view : {kOrderSpeed, kOrderDistance}) {
        auto runup = make(k7700::DT_ORDERS);
        runup->item.measParams.orderView = view;
        runup->viewState.cursor = 1;
        graphtest::fill_history(*runup, 30, 44, 145, [](uint32_t r, int i) {
            // The amplitude peaks at reading 15, where s is 0: 1 + 3 = 4, with the phase passing
            // 0. Four readings to either side s is 1 or -1 and the amplitude has dropped to 2.5.
            const double s = (i - 15) / 4.0;
            const double a = 1.0 + 3.0 / (1.0 + s * s), p = -90.0 + 6.0 * i;
            const double v[4] = {a, p, a * std::cos(p * 3.14159265358979 / 180.0),
                                 a * std::sin(p * 3.14159265358979 / 180.0)};
            return v[r % 4];
        });
        // The speeds are written straight into the store, hence the lock. It is held to the end of
        // the pass, beyond the move into the vector; that move hands over only the pointer, so the
        // lock is still there to be released.
        std::lock_guard guard(runup->GetLock());
        for (uint32_t i = 0; i < runup->trendStore2->count; ++i)
            runup->trendStore2->speeds[i] = 10.0 + i;
        // The limits are set by hand because the speeds did not come through the store's own path.
        // 30 readings from 10 upwards end at 39.
        runup->trendStore2->speed_minimum = 10.0;
        runup->trendStore2->speed_maximum = 39.0;
        buffers.push_back(std::move(runup));
        graphs.push_back(std::make_unique<CGraphStaticOrda>());
        names.push_back(view == kOrderSpeed ? "order trend against speed" : "order distance against speed");
    }

    const int half = lm.clientWidth / 2, rowHeight = lm.clientHeight / 2;
    for (size_t i = 0; i < graphs.size(); ++i) {
        const int col = static_cast<int>(i) % 2, row = static_cast<int>(i) / 2;
        const RECT r{col * half, row * rowHeight, col * half + half, row * rowHeight + rowHeight};
        graphs[i]->Create(env.main(), buffers[i].get());
        graphs[i]->ShowAt(r, static_cast<int>(i));
        sheet.widgets.push_back({names[i], CRect(r)});
    }
    // The position depends on the order of the pushes above: the filtered orbit was the second. If
    // that order changes, the cast throws.
    auto& orbit = dynamic_cast<CGraphStaticFOrbit&>(*graphs[1]);
    // The cursor is moved after ShowAt, when the graph has been drawn once, and the redraw then
    // brings the new position to the screen before the capture.
    orbit.MoveCursorRight(1000);
    orbit.RedrawIfVisible(true, false);
    capture(sheet, env);
    return sheet;
}

// The live displays of the module pages: the ultrasound level and shock
// factor meters, one with values and one with an overloaded input; below
// them the motor-current dashboard of a three-phase motor with a rotor
// warning and an eccentricity danger, and of one phase without a result.
Sheet draw_level_windows(int type)
{
    UiEnvironment env(type);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    const int half = lm.clientWidth / 2;
    std::vector<std::unique_ptr<CGraphUltrasound>> meters;
    for (int i = 0; i < 2; ++i) {
        auto graph = std::make_unique<CGraphUltrasound>();
        // The meter says how high it wants to be; a lower window limits it.
        const RECT r{i * half, 0, i * half + half, std::min(graph->RequiredHeight(), lm.clientHeight)};
        graph->Create(env.main(), r, 0);
        graph->SetLevelRange(0.0, 100.0);
        UltrasoundState state;
        // The factor is 20000 times 0.001, and 20 times the logarithm of 20000 is 86.02. That lies
        // within the range from 0 to 100 set above.
        state.level = 0.001 * 20000.0; // 86 dB
        state.shockFactor = 7.3;
        state.overload = i == 1 ? 1 : 0;
        graph->SetState(state);
        graph->Redraw();
        sheet.widgets.push_back({i == 0 ? "ultrasound level" : "ultrasound level overloaded", CRect(r)});
        meters.push_back(std::move(graph));
    }
    // Both meters have the same needs, so the first one's height places the row below, with a gap
    // of 8.
    const int top = meters.front()->RequiredHeight() + 8;
    const graphtest::McaResult motor = graphtest::balanced_motor({120, 30, 200, 0});
    std::unique_ptr<k7700::DataBuffer> mcaBuffers[2] = {graphtest::mca_buffer(&motor),
                                                        graphtest::mca_buffer(nullptr, false)};
    CGraphMca mca[2];
    for (int i = 0; i < 2; ++i) {
        const RECT r{i * half, top, i * half + half, lm.clientHeight};
        // The height rule and the frame flag are set before Create, so the first layout already
        // follows them. Only the first of the two graphs draws its frame.
        mca[i].classZeroHeight = [&lm] { return lm.clientHeight / 9; };
        mca[i].drawFrame = i == 0;
        mca[i].Create(env.main(), mcaBuffers[i].get());
        mca[i].ShowAt(r, i);
        sheet.widgets.push_back(
            {i == 0 ? "motor-current graph" : "motor-current graph, one phase, no result", CRect(r)});
    }
    capture(sheet, env);
    return sheet;
}

// The fault identification: a machine with a misalignment and a looseness
// finding in zone C, and the panel before the first result.
Sheet draw_fault_graphs(int type)
{
    UiEnvironment env(type);
    const LayoutMetrics& lm = layout_metrics();
    Sheet sheet;
    // The graphs get the address of the icons, so these are declared first and outlive them.
    MerolIcons icons(kBuiltIn);
    std::unique_ptr<k7700::DataBuffer> buffers[2];
    for (auto& b : buffers)
        b = buftest::make_buffer(buftest::type_record(k7700::DT_MEROL));
    {
        auto& m = dynamic_cast<k7700::DataBufferMerol&>(*buffers[0]);
        // Machine, bearing, unbalance, looseness, misalignment, other.
        const uint8_t severities[6] = {170, 60, 40, 150, 210, 20};
        // The six severities lie next to each other in the record, in the order of the list above,
        // so a single offset and an index reach them all.
        for (size_t i = 0; i < 6; ++i)
            m.result[k7700::MerolField::kMachineSeverity + i] = severities[i];
        const std::pair<size_t, double> values[] = {
            {k7700::MerolField::kBearingValue, 0.84},  {k7700::MerolField::kMachineValue, 0.0062},
            {k7700::MerolField::kUnbalanceValue, 1.0}, {k7700::MerolField::kMisalignValue, 3.0},
            {k7700::MerolField::kLoosenessValue, 2.0}, {k7700::MerolField::kOtherValue, 0.5}};
        // The record is a plain run of bytes, so each value is written at its byte offset instead
        // of through a field.
        for (const auto& [offset, value] : values)
            k7700::packed::store(m.result.data() + offset, value);
        m.header.proc32 = 3;
        // The field is a 32-bit integer that carries the bits of a float, so the value is copied
        // bit by bit; an ordinary conversion would store 4.
        m.header.proc36 = std::bit_cast<uint32_t>(4.5f);
        m.header.readingsDone = 1;
        // Marks the first buffer as having a result. The second is left as it was made and so
        // shows the panel without one.
        m.hasRecord = 1;
    }
    CGraphMerol graphs[2];
    const int half = lm.clientWidth / 2;
    // Three display rows high, as the fault-identification page shows it.
    const int height = std::min(lm.clientHeight, 3 * DisplayRowHeight() + 1);
    for (int i = 0; i < 2; ++i) {
        const RECT r{i * half, 0, i * half + half, height};
        graphs[i].drawFrame = i == 0;
        graphs[i].icons = &icons;
        graphs[i].Create(env.main(), buffers[i].get());
        graphs[i].ShowAt(r, i);
        sheet.widgets.push_back(
            {i == 0 ? "fault identification" : "fault identification, no result", CRect(r)});
    }
    capture(sheet, env);
    return sheet;
}

// Every state of the sheet in the three display layouts, with the texts
// each one drew.
std::vector<Sheet> draw_all_sheets()
{
    // Must exist before the first window draws, because capture reads the texts from the log in
    // force. It ends with this function; the sheets keep their own copies.
    gui::DrawnTextLog texts;
    std::vector<Sheet> sheets;
    // Each layout adds 22 sheets, 66 in all: the page, 12 dialogs, 2 page states and 7 graph
    // sheets. A number in a failure can be traced back this way: sheet 25 is 22 + 3, the third
    // dialog sheet of layout 1.
    for (int type : {0, 1, 2}) {
        sheets.push_back(draw_layout(type));
        for (Sheet& d : draw_dialogs(type))
            sheets.push_back(std::move(d));
        for (Sheet& d : draw_pages(type))
            sheets.push_back(std::move(d));
        sheets.push_back(draw_graphs(type));
        sheets.push_back(draw_graph_windows(type));
        sheets.push_back(draw_trend_graphs(type));
        sheets.push_back(draw_order_graphs(type));
        sheets.push_back(draw_level_windows(type));
        sheets.push_back(draw_meter_windows(type));
        sheets.push_back(draw_fault_graphs(type));
    }
    return sheets;
}

const std::vector<Sheet>& all_sheets()
{
    // Drawn on the first call and kept, so the second test does not draw everything again. The
    // tests may run in any order or alone.
    static const std::vector<Sheet> sheets = draw_all_sheets();
    return sheets;
}

// The legibility faults of a sheet by the cell they lie in (the smallest
// cell that holds the text's middle, else the first it runs into; "page"
// outside every cell).
std::map<std::string, std::vector<std::string>> faults_by_cell(const Sheet& s)
{
    std::map<std::string, std::vector<gui::DrawnText>> texts;
    std::map<std::string, CRect> cells;
    for (const gui::DrawnText& t : s.texts) {
        const char* owner = "page";
        CRect ownerRect;
        for (const auto& [name, r] : s.widgets) {
            // Cells may lie inside one another, as a message box over a dialog does. The middle of
            // the text decides, and a smaller cell replaces a larger one, so the text goes to the
            // innermost.
            const bool holds = QRect(r.left, r.top, r.Width(), r.Height()).contains(t.box.center());
            if (holds && (owner == std::string("page") ||
                          r.Width() * r.Height() < ownerRect.Width() * ownerRect.Height())) {
                owner = name;
                ownerRect = r;
            }
        }
        // A text outside every cell belongs to the one it runs out of.
        for (const auto& [name, r] : s.widgets)
            if (owner == std::string("page") &&
                QRect(r.left, r.top, r.Width(), r.Height()).intersects(t.box)) {
                // Once a cell is found the condition is false for the rest, so the first cell the
                // text touches keeps it.
                owner = name;
                ownerRect = r;
            }
        texts[owner].push_back(t);
        cells[owner] = ownerRect;
    }
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [name, list] : texts) {
        // Texts outside every cell are passed with an empty list, so there is no border for them
        // to cross.
        std::vector<CRect> cell;
        if (name != "page")
            cell.push_back(cells[name]);
        // The graphs still draw bearing marks, curves and cursors over some
        // of their labels; the marks of later drawings are not asserted
        // here yet.
        std::vector<std::string> faults = uitest::text_faults(list, cell, false);
        // Only cells with faults are entered, so an empty map means that the sheet has none.
        if (!faults.empty())
            out[name] = std::move(faults);
    }
    return out;
}

TEST(ContactSheet, EveryTextStaysClearOfTheOthersAndInsideItsCell)
{
    for (size_t i = 0; i < all_sheets().size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i));
        // Failures are added without stopping, so one run lists the faults of all the sheets.
        for (const auto& [cell, faults] : faults_by_cell(all_sheets()[i]))
            ADD_FAILURE() << cell << ":\n" << uitest::joined_faults(faults);
    }
}

TEST(ContactSheet, EveryWidgetDrawsInAllLayouts)
{
    const std::vector<Sheet>& sheets = all_sheets();
    for (const Sheet& s : sheets)
        for (const auto& [name, r] : s.widgets) {
            SCOPED_TRACE(name);
            // This ends the test, and with it the writing of the PNG, because a cell without an
            // area cannot be sampled. The check of the colours below lets the test go on.
            ASSERT_FALSE(r.IsRectEmpty());
            // Drawn: more than one colour inside the widget's rectangle.
            const COLORREF first = uitest::pixel_of(s.image, r.left + r.Width() / 2, r.top + r.Height() / 2);
            // The colour in the middle serves as the reference. The box surrounds the pixels that
            // differ from it, so an empty box means a cell of one colour.
            EXPECT_FALSE(uitest::ink_box(s.image, r, first).IsRectEmpty());
        }

    int width = 0, height = 0;
    for (const Sheet& s : sheets) {
        // The sheets are stacked with 16 pixels after each: the width is that of the widest and
        // the height the sum. Two sheets of 600 and 800 need 1432.
        width = std::max(width, s.image.width());
        height += s.image.height() + 16;
    }
    QImage out(width, height, QImage::Format_RGB32);
    // A new image has undefined pixels, so the gaps and the space beside narrower sheets have to
    // be filled.
    out.fill(QColor(255, 255, 255));
    QPainter p(&out);
    int y = 0;
    for (const Sheet& s : sheets) {
        // The sheets lie in one vector, so the distance from its start is the index, the same
        // number that the legibility test prints.
        uitest::save_screenshot(s.image, "contact-sheet-" + std::to_string(&s - sheets.data()));
        p.drawImage(0, y, s.image);
        y += s.image.height() + 16;
    }
    // The painter has to be finished before the image is saved, while it is still drawing into it.
    p.end();
    kr7test::TempDir dir;
    const char* target = std::getenv("KR7_CONTACT_SHEET");
    // An empty variable counts as not set. The temporary folder goes at the end of the test, so
    // the joined sheet is kept only if a path was given.
    const std::string path = target && *target ? target : (dir / "contact-sheet.png").string();
    EXPECT_TRUE(out.save(QString::fromStdString(path), "PNG"));
}

} // namespace
