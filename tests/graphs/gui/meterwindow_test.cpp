/*
 * Tests the twenty-step level meter, the oil panel and the grid of value meters. The static
 * helpers LitSteps, StepRect and PlaceMeters are checked by numbers alone, without a window. The
 * drawing tests create a window on the main window of a UiEnvironment and read pixels back, taking
 * env.Screen() again after a change so that the new drawing is judged. Pictures come from
 * kPictures, and a folder that does not exist stands for missing ones. With KR7_GRAPH_PNG set,
 * several tests also save what they drew into that folder.
 */
#include "graphs/gui/meterwindow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/instrument/instrument.h"
#include "kr7_test_paths.h"
#include "tests/support/discovered_instrument.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/theme.h"

namespace
{

using uitest::ink_box;
using uitest::pixel_of;

// The path climbs two levels from the fixtures folder; lexically_normal folds the ".." parts as
// text, without looking at the disk.
const std::wstring kPictures =
    std::filesystem::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal().wstring();

// Pixels of the colour within the rectangle.
int count_of(const QImage& image, const RECT& r, COLORREF colour)
{
    int n = 0;
    // Right and bottom are exclusive, as in any RECT, so an empty rectangle counts 0.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += pixel_of(image, x, y) == colour;
    return n;
}

ValueBarData volts(double value, bool icpError = false)
{
    ValueBarData d;
    d.value = value;
    d.scale = -1.0; // volts per unit; only its size counts
    d.unitText = L"V";
    d.icpError = icpError;
    return d;
}

TEST(LevelSteps, LitStepsRoundHalfUpWithinOneToTwenty)
{
    struct Case {
        double level;
        int lit;
    };
    // A step stands for 5 units of level: 12.5 / 5 = 2.5 rounds up to 3, and 7.6 / 5 = 1.52 gives
    // 2. A level above zero lights at least one step, so 2.4 gives 1 although 0.48 would round to
    // 0. Zero and below light none, and 150 stops at 20.
    for (const Case c : {Case{0.0, 0}, Case{-3.0, 0}, Case{2.4, 1}, Case{2.6, 1}, Case{7.6, 2}, Case{12.5, 3},
                         Case{99.0, 20}, Case{150.0, 20}})
        EXPECT_EQ(LevelSteps::LitSteps(c.level), c.lit) << c.level;
}

TEST(LevelSteps, StepsShareTheWidthWithOneFreePixelBetween)
{
    // The 5 pixels include the free one, and the remainder goes one pixel each to the first seven
    // steps: 7 * (5 + 1) + 13 * (4 + 1) = 107. The height of 100 makes each step 5 taller than the
    // one before.
    const RECT meter{10, 0, 117, 100}; // 107 wide: w 5, remainder 7
    int x = meter.left;
    for (int i = 0; i < LevelSteps::kSteps; ++i) {
        const RECT s = LevelSteps::StepRect(meter, i);
        EXPECT_EQ(s.left, x) << i;
        EXPECT_EQ(s.right - s.left, i < 7 ? 5 : 4) << i;
        EXPECT_EQ(s.bottom, meter.bottom);
        EXPECT_EQ(s.bottom - s.top, (i + 1) * 5) << i;
        x = s.right + 1;
    }
    // The last step has its free pixel too, so the walk ends exactly on the meter's exclusive
    // right edge.
    EXPECT_EQ(x, meter.right);
}

TEST(GraphOil, MeterLightsTheStepsOfTheLevel)
{
    // Declared before the window so that the window, destroyed in reverse order, goes while the
    // environment still exists.
    uitest::UiEnvironment env{0};
    CGraphOil oil;
    oil.SetLevel(50.0); // 10 steps
    oil.Create(env.main(), RECT{0, 0, 300, 90}, 1);
    oil.Redraw();
    const auto at_step = [&](const QImage& image, int i) {
        const RECT s = LevelSteps::StepRect(oil.meterRect, i);
        // Steps differ in height but share their bottom edge, so the lowest row is inside even the
        // shortest one.
        return pixel_of(image, s.left, s.bottom - 1);
    };
    const QImage image = env.Screen();
    // Ten lit steps have the indexes 0 to 9, so index 10 is the first unlit one and gives the
    // colour to compare with.
    const COLORREF unlit = at_step(image, 10);
    EXPECT_NE(at_step(image, 9), unlit);
    EXPECT_EQ(at_step(image, 19), unlit);
    EXPECT_NE(at_step(image, 9), at_step(image, 0)); // yellow over green
    const RECT ninth = LevelSteps::StepRect(oil.meterRect, 9);
    EXPECT_EQ(pixel_of(image, ninth.right, ninth.bottom - 1), theme().graph.background); // the free pixel

    oil.SetAllGreen(true);
    oil.DrawMeter();
    const QImage green = env.Screen();
    EXPECT_EQ(at_step(green, 9), at_step(green, 0));
    EXPECT_EQ(at_step(green, 10), unlit);
    uitest::check_screenshot(env.Screen(), "oil_meter");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        env.Screen().copy(0, 0, 300, 90).save(QString(folder) + "/oil_meter.png");
}

TEST(GraphOil, ThePictureShowsTheActiveFramesOrNothing)
{
    uitest::UiEnvironment env{0};
    CGraphOil oil;
    // The folder has to be set before LoadPictures, which fills the three lists from it.
    oil.pictureFolder = kPictures;
    oil.LoadPictures();
    EXPECT_EQ(oil.greenPictures.Size(), 1u);
    EXPECT_EQ(oil.yellowPictures.Size(), 5u);
    EXPECT_EQ(oil.redPictures.Size(), 5u);
    oil.Create(env.main(), RECT{0, 0, 320, 120}, 1);
    const COLORREF background = theme().graph.background;
    EXPECT_TRUE(ink_box(env.Screen(), oil.pictureRect, background).IsRectEmpty()); // no active list

    // Each list's frames are outlined in their own colour.
    struct Case {
        void (CGraphOil::*show)();
        size_t frame;
        COLORREF outline;
    };
    // Frames count from 0, so 4 is the last of the five red ones and 0 the only green one.
    const Case cases[] = {{&CGraphOil::ShowGreen, 0, RGB(0x3c, 0xc0, 0x4a)},
                          {&CGraphOil::ShowYellow, 3, RGB(0xe6, 0xc6, 0x19)},
                          {&CGraphOil::ShowRed, 4, RGB(0xe0, 0x40, 0x30)}};
    for (const Case& c : cases) {
        (oil.*c.show)();
        oil.DrawPicture(c.frame);
        const QImage image = env.Screen();
        // Looking for all three outlines after each draw shows both that the chosen list is drawn
        // and that nothing of the list shown before is left in the box.
        for (const Case& other : cases) {
            SCOPED_TRACE(c.frame);
            const int n = count_of(image, oil.pictureRect, other.outline);
            if (other.outline == c.outline) {
                EXPECT_GT(n, 20);
            } else {
                EXPECT_EQ(n, 0);
            }
        }
    }
    // A frame beyond the list, or no list, leaves the box empty.
    oil.ShowGreen();
    // The green list holds one frame, so index 1 is the first beyond its end.
    oil.DrawPicture(1);
    EXPECT_TRUE(ink_box(env.Screen(), oil.pictureRect, background).IsRectEmpty());
    // A red frame is drawn first so that the box has something to lose when ShowNone takes the
    // list away.
    oil.ShowRed();
    oil.DrawPicture(2);
    oil.ShowNone();
    oil.DrawPicture(0);
    EXPECT_TRUE(ink_box(env.Screen(), oil.pictureRect, background).IsRectEmpty());
    if (const char* folder = std::getenv("KR7_GRAPH_PNG")) {
        oil.ShowYellow();
        oil.Redraw();
        const QImage panel = env.Screen().copy(0, 0, 320, 120);
        uitest::check_screenshot(panel, "oil_panel");
        panel.save(QString(folder) + "/oil_panel.png");
    }
}

TEST(GraphOil, MissingPicturesLeaveTheListsShort)
{
    CGraphOil oil;
    oil.pictureFolder = L"/nonexistent";
    oil.LoadPictures();
    EXPECT_EQ(oil.greenPictures.Size() + oil.yellowPictures.Size() + oil.redPictures.Size(), 0u);
}

TEST(GraphValues, MetersFillTheGridRowByRow)
{
    struct Case {
        unsigned n;
        std::vector<POINT> corners; // cells of 600 x 400, dials of 0
    };
    const Case cases[] = {
        {0, {}},
        {3, {{150, 100}, {450, 100}, {150, 300}}},
        {4, {{150, 100}, {450, 100}, {150, 300}, {450, 300}}},
        {5, {{100, 100}, {300, 100}, {500, 100}, {100, 300}, {300, 300}}},
    };
    for (const Case& c : cases) {
        // With a dial of size 0 the corner is the cell's centre. Five meters take three columns
        // and two rows of 200 x 200 cells, so the first stands at 100, 100 and the fourth opens
        // the second row at 100, 300. Three meters use the 2 x 2 grid of four and leave its last
        // cell free.
        const std::vector<POINT> got = CGraphValues::PlaceMeters(c.n, 600, 400, 0, 0);
        ASSERT_EQ(got.size(), c.corners.size()) << c.n;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.corners[i].x) << c.n << " meter " << i;
            EXPECT_EQ(got[i].y, c.corners[i].y) << c.n << " meter " << i;
        }
    }
    // The dial's top left corner centres it in its cell.
    EXPECT_EQ(CGraphValues::PlaceMeters(1, 600, 400, 100, 60)[0].x, 250);
    // The one cell's centre is 300, 200; less half the dial, 50 and 30, that gives 250, 170.
    EXPECT_EQ(CGraphValues::PlaceMeters(1, 600, 400, 100, 60)[0].y, 170);
}

TEST(GraphValues, AGridWithoutMetersDrawsOnlyThePanel)
{
    uitest::UiEnvironment env{0};
    const RECT r{0, 0, 400, 300};
    CGraphValues grid;
    grid.pictureFolder = kPictures;
    grid.SetCount(0);
    grid.Create(env.main(), r, 1);
    grid.Redraw();
    EXPECT_TRUE(grid.places.empty());
    EXPECT_TRUE(ink_box(env.Screen(), r, theme().Colour(30)).IsRectEmpty());

    grid.SetCount(3);
    // Both numbers count from 0: the third meter gets label 6, which its title shows as 7.
    grid.SetLabel(2, 6);
    const ValueBarData values[] = {volts(0.012), volts(1.2)};
    // Two values for three meters, so the last one is left without a record.
    grid.Update(values, 2);
    grid.Layout(400, 300);
    EXPECT_EQ(grid.meters[0].title, CString(L"AC 1"));
    EXPECT_EQ(grid.meters[2].title, CString(L"AC 7"));
    EXPECT_EQ(grid.meters[1].data.value, 1.2);
    EXPECT_EQ(grid.meters[2].data.value, 0.0); // no record for it
    EXPECT_FALSE(ink_box(env.Screen(), r, theme().Colour(30)).IsRectEmpty());
    uitest::check_screenshot(env.Screen(), "meter_grid");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        env.Screen().copy(r.left, r.top, 400, 300).save(QString(folder) + "/meter_grid.png");
}

TEST(GraphValues, TheFaceIsTheDialPictureAndMetersSitOnIt)
{
    uitest::UiEnvironment env{0};
    const RECT r{0, 0, 600, 400};
    CGraphValues grid;
    grid.pictureFolder = kPictures;
    grid.SetCount(1);
    grid.Create(env.main(), r, 1);
    ASSERT_NE(grid.dial, nullptr);
    EXPECT_EQ(grid.dial->width, CGraphValues::kDialWidth);
    EXPECT_EQ(grid.dial->height, CGraphValues::kDialHeight);
    // The face is centred in the one cell.
    ASSERT_EQ(grid.places.size(), 1u);
    EXPECT_EQ(grid.places[0].x, 300 - CGraphValues::kDialWidth / 2);
    EXPECT_EQ(grid.places[0].y, 200 - CGraphValues::kDialHeight / 2);
    const QImage image = env.Screen();
    const POINT p = grid.places[0];
    // The same offset from the placed corner and within the picture must give the same colour,
    // which ties the drawing to both the place and the file.
    EXPECT_EQ(pixel_of(image, p.x + 30, p.y + CGraphValues::kDialHeight - 30),
              grid.dial->GetPixel(30, CGraphValues::kDialHeight - 30));

    // Without the picture the meters stand at the cell centres.
    CGraphValues bare;
    // No picture means no dial size to subtract, so the place is the plain centre of the 600 x 400
    // cell.
    bare.pictureFolder = L"/nonexistent";
    bare.SetCount(1);
    bare.Create(env.main(), r, 2);
    EXPECT_EQ(bare.dial, nullptr);
    ASSERT_EQ(bare.places.size(), 1u);
    EXPECT_EQ(bare.places[0].x, 300);
    EXPECT_EQ(bare.places[0].y, 200);
}

// The warning that the headphones lag the signal stands at the top only
// while a measurement board is among the sources.
TEST(GraphValues, TheHeadphoneWarningNeedsAMeasurementBoard)
{
    uitest::UiEnvironment env{0};
    // One module, on the board or playing a record.
    Instrument& instrument = GlobalInstrument();
    kr7test::discover_instrument(instrument, 1);
    const RECT r{0, 0, 400, 300};
    CGraphValues grid;
    grid.pictureFolder = L"/nonexistent";
    grid.SetCount(0);
    grid.showHeadphoneWarning = true;
    grid.Create(env.main(), r, 1);
    // The board comes first, so the second pass also shows that Redraw looks at the source again
    // and clears a warning already on the screen.
    for (const int32_t source : {SOURCE_BOARD, SOURCE_RECORD}) {
        SCOPED_TRACE(source);
        instrument.GetModul(0)->sourceKind = source;
        grid.Redraw();
        const int warning = count_of(env.Screen(), RECT{0, 0, 400, 40}, theme().graph.textError);
        if (source == SOURCE_BOARD) {
            EXPECT_GT(warning, 10);
        } else {
            EXPECT_EQ(warning, 0);
        }
    }
}

} // namespace
