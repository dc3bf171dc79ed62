// The bitmap player: the size folder it chooses, the frames it loads, the
// pace of its steps and the pale picture it shows while disabled.

#include "ui/widgets/bitmapplayer.h"

#include "platform/gui/timers.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using kr7test::TempDir;
using kr7test::write_bytes;
using uitest::UiEnvironment;

// A w x h BMP of one colour.
std::string solid_bmp(int w, int h, COLORREF c, int bits = 24)
{
    // With `bits` at 32 the header disagrees with the 24-bit rows, which gives the tests a picture
    // that fails to load.
    return uitest::bmp_file(
        w, h, [c](int, int) { return c; }, bits);
}

class BitmapPlayerTest : public testing::Test
{
  protected:
    BitmapPlayerTest() : env(0)
    {
        gui::set_timer_source(&timers);
        // Three folders name a size; `.9x9` and `notes` must not be chosen, although a height of 9
        // would fit under every limit used here.
        for (const char* size : {"320x240", "640x480", "800x600", ".9x9", "notes"})
            std::filesystem::create_directories(dir / size);
        write_bytes(dir / "320x240" / "a.bmp", solid_bmp(3, 2, RGB(1, 1, 1)));
        player.Create(env.main());
    }
    // Runs before the members are destroyed, so the timer source is taken away while `timers`
    // still exists.
    ~BitmapPlayerTest() override { gui::set_timer_source(nullptr); }

    void Frames(int count, const std::string& folder = "640x480")
    {
        for (int i = 0; i < count; ++i) {
            char name[24]; // room for any int
            std::snprintf(name, sizeof name, "f%02d.bmp", i);
            // Two-digit names keep name order equal to frame order, and `10 * i` gives each frame
            // its own colour; past 25 the blue value would drop below 0.
            write_bytes(dir / folder / name, solid_bmp(4, 3, RGB(10 * i, 0, 255 - 10 * i)));
        }
    }
    void Step(uint64_t ms)
    {
        timers.advance(ms);
        gui::PumpMessages(false);
    }

    // Declared before the player, so the main window is built before it and outlives it.
    UiEnvironment env;
    gui::ManualTimerSource timers;
    TempDir dir;
    BitmapPlayer player;
};

TEST_F(BitmapPlayerTest, LoadsTheLargestSizeNotAboveTheLimit)
{
    MainLogCapture log;
    Frames(3);
    write_bytes(dir / "640x480" / "Thumbs.db", "cache");
    write_bytes(dir / "640x480" / "rle.bmp", solid_bmp(4, 3, 0, 32));
    write_bytes(dir / "640x480" / ".hidden.bmp", solid_bmp(4, 3, 0));
    // The limit is held against the height: 480 fits under 500, 600 does not, and the width of 640
    // plays no part.
    ASSERT_TRUE(player.Load(dir.path().wstring().c_str(), 500, false));
    ASSERT_EQ(player.frames.size(), 3u);
    EXPECT_EQ(player.frames[2]->GetPixel(0, 0), RGB(20, 0, 235)); // in name order
    EXPECT_FALSE(std::filesystem::exists(dir / "640x480" / "Thumbs.db"));
    EXPECT_EQ(log.Count("Deleting thumbs: "), 1);
    EXPECT_EQ(log.Count("Loading bitmaps ERROR load from file " + (dir / "640x480" / "rle.bmp").string()), 1);
    SIZE size;
    player.GetFrameSize(&size);
    EXPECT_EQ(size.cx, 4);

    // Even a height of 240 is above 200, so no folder is left; the failed load also drops the
    // three frames loaded before.
    EXPECT_FALSE(player.Load(dir.path().wstring().c_str(), 200, false));
    EXPECT_EQ(log.Count("Loading bitmaps ERROR path empty"), 1);
    EXPECT_TRUE(player.frames.empty());
}

TEST_F(BitmapPlayerTest, AFolderWithoutPicturesLoadsNothing)
{
    MainLogCapture log;
    write_bytes(dir / "800x600" / "readme.txt", "text");
    // A height equal to the limit counts as fitting, and the player does not fall back to the
    // picture in `320x240`.
    EXPECT_FALSE(player.Load(dir.path().wstring().c_str(), 600, false));
    EXPECT_EQ(log.Count("Loading bitmaps ERROR no bitmaps"), 1);
}

TEST_F(BitmapPlayerTest, PlaysAtTheIntervalSpreadOverTheTotal)
{
    Frames(20);
    ASSERT_TRUE(player.Load(dir.path().wstring().c_str(), 480, false));
    player.ShowAt(10, 20);
    player.Play(false, 1, 2000); // 2000 ms over 20 frames
    EXPECT_EQ(player.playing, 1);
    Step(99);
    EXPECT_EQ(player.currentFrame, 0);
    Step(1);
    EXPECT_EQ(player.currentFrame, 1);
    EXPECT_EQ(env.Pixel(10, 20), RGB(10, 0, 245));
    // These are 19 more steps of 100 ms after the first, and 1 + 19 = 20 wraps to frame 0.
    Step(1900);
    EXPECT_EQ(player.currentFrame, 0); // round again

    player.Play(true, 30, 0); // total 0: the interval as given, backwards
    Step(30);
    EXPECT_EQ(player.currentFrame, 19);
    Step(30);
    EXPECT_EQ(player.currentFrame, 18);
    player.Stop();
    EXPECT_EQ(player.currentFrame, 0);
    EXPECT_EQ(timers.count(), 0u);
}

TEST_F(BitmapPlayerTest, ADisabledPlayerShowsThePaleBackgroundAndDoesNotPlay)
{
    write_bytes(dir / "640x480" / "white.bmp", solid_bmp(6, 5, RGB(255, 255, 255)));
    ASSERT_TRUE(player.Load(dir.path().wstring().c_str(), 480, true));
    EXPECT_EQ(player.backgroundReady, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(player.background.GetPixel(x, y), RGB(230, 230, 230));
    player.ShowAt(50, 60);
    EXPECT_EQ(env.Pixel(52, 62), RGB(255, 255, 255));
    player.EnableWindow(FALSE);
    EXPECT_EQ(env.Pixel(52, 62), RGB(230, 230, 230));
    player.Play(false, 10, 0);
    EXPECT_EQ(player.playing, 0);
}

TEST_F(BitmapPlayerTest, TheBackgroundAveragesFiveByFive)
{
    // A black frame with one white column: the average of a 5 x 5 square.
    std::string frame = solid_bmp(5, 5, RGB(0, 0, 0));
    // Five pixels take 15 bytes, padded to 16. The rows are all alike, so their bottom-up order in
    // the file does not matter here.
    const int stride = 16;
    for (int y = 0; y < 5; ++y)
        for (int c = 0; c < 3; ++c)
            frame[54 + static_cast<size_t>(y * stride + 2 * 3 + c)] = static_cast<char>(250);
    write_bytes(dir / "640x480" / "col.bmp", frame);
    ASSERT_TRUE(player.Load(dir.path().wstring().c_str(), 480, true));
    EXPECT_EQ(player.background.GetPixel(2, 2), RGB(50, 50, 50)); // 5 of 25 bright
    // The square is cut off at the frame's edge and the sum divided by the pixels left, rounding
    // down: 3 * 250 / 9 = 83 here, 5 * 250 / 20 = 62 below.
    EXPECT_EQ(player.background.GetPixel(0, 0), RGB(83, 83, 83)); // 3 of 9 in the corner
    EXPECT_EQ(player.background.GetPixel(1, 2), RGB(62, 62, 62)); // 5 of 20 near the edge
}

} // namespace
