// Memory bitmaps: BMP files that load and those refused, pixels, keyed and
// stretched drawing, and the bitmap window.

#include "ui/widgets/membitmap.h"

#include "tests/support/fixtures.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using kr7test::TempDir;
using kr7test::write_bytes;
using uitest::UiEnvironment;

// Overwrites four bytes of a finished file image, in the byte order of the host, which has to be
// little-endian as BMP fields are. memcpy is used because the offsets 2, 10 and 22 are not aligned
// for a 32-bit write. The caller keeps at + 4 within the string.
void put32(std::string& s, size_t at, uint32_t v)
{
    std::memcpy(&s[at], &v, 4);
}

// The default arguments give the form that loads: 24 bits, uncompressed, rows stored bottom-up. A
// test names only what it wants to be different.
template <class F>
std::string bmp(int w, int h, F pixel, int bits = 24, int compression = 0, bool topDown = false)
{
    return uitest::bmp_file(w, h, pixel, bits, compression, topDown);
}

// Four different colours that meet at (2, 2), so a flipped or mirrored picture shows at its
// corners. The bottom right colour also serves as the key in the drawing tests.
COLORREF quadrants(int x, int y)
{
    return x < 2 ? (y < 2 ? RGB(255, 0, 0) : RGB(0, 255, 0)) : (y < 2 ? RGB(0, 0, 255) : RGB(150, 123, 21));
}

class MemBitmapTest : public testing::Test
{
  protected:
    MemBitmapTest() : env(0) {}
    // Each call overwrites the same file, so a test can load several pictures one after the other.
    bool Load(MemBitmap& m, const std::string& bytes)
    {
        write_bytes(dir / "p.bmp", bytes);
        return m.CreateFrom((dir / "p.bmp").wstring().c_str());
    }
    UiEnvironment env;
    TempDir dir;
};

TEST_F(MemBitmapTest, LoadsBottomUpAndTopDownPictures)
{
    for (bool topDown : {false, true}) {
        MemBitmap m;
        // A row of 5 pixels takes 15 bytes and is padded to 16 in the file, so a loader that
        // ignored the padding would shift the colours from row to row.
        ASSERT_TRUE(Load(m, bmp(5, 4, quadrants, 24, 0, topDown)));
        SIZE size;
        m.GetSize(&size);
        EXPECT_EQ(size.cx, 5);
        EXPECT_EQ(size.cy, 4);
        EXPECT_EQ(m.GetPixel(0, 0), RGB(255, 0, 0));
        EXPECT_EQ(m.GetPixel(1, 3), RGB(0, 255, 0));
        EXPECT_EQ(m.GetPixel(4, 0), RGB(0, 0, 255));
        EXPECT_EQ(m.GetPixel(4, 3), RGB(150, 123, 21));
        // One past the right edge, and below it one past the bottom edge: both read as 0, a value
        // that none of the four quadrants has.
        EXPECT_EQ(m.GetPixel(5, 0), 0u);
        EXPECT_EQ(m.GetPixel(0, 4), 0u);
    }
}

TEST_F(MemBitmapTest, RefusesWhatIsNotAnUncompressedTwentyFourBitPictureOrDoesNotFitItsFile)
{
    const std::string good = bmp(5, 4, quadrants);
    std::string shortData = good.substr(0, good.size() - 10);
    std::string bigSize = good;
    // Offset 2 of a BMP file holds its total size, offset 10 the start of the pixel data and
    // offset 22 the height. Each is falsified alone, so every case fails for one reason.
    put32(bigSize, 2, static_cast<uint32_t>(good.size() + 100)); // header claims more than the file
    std::string offsetPastSize = good;
    put32(offsetPastSize, 10, static_cast<uint32_t>(good.size() + 4));
    std::string fewRows = good;
    // At 16 bytes a row, 40 rows would need 640 bytes where 64 are stored.
    put32(fewRows, 22, 40); // 40 rows announced, 4 stored
    std::string badMagic = good;
    badMagic[0] = 'X';
    const std::pair<const char*, std::string> cases[] = {
        {"32-bit", bmp(5, 4, quadrants, 32)},
        {"rle", bmp(5, 4, quadrants, 24, 1)},
        {"short data", shortData},
        {"size beyond the file", bigSize},
        {"offset beyond the size", offsetPastSize},
        {"rows beyond the data", fewRows},
        {"no BM", badMagic},
        {"headers cut", good.substr(0, 30)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        MemBitmap m;
        EXPECT_FALSE(Load(m, bytes));
        // After a refusal the bitmap is empty but still usable: reading a pixel gives 0.
        EXPECT_TRUE(m.IsEmpty());
        EXPECT_EQ(m.GetPixel(0, 0), 0u);
    }
    MemBitmap missing;
    EXPECT_FALSE(missing.CreateFrom((dir / "none.bmp").wstring().c_str()));
}

TEST_F(MemBitmapTest, RecolourMakesASilhouetteThatKeepsTheKey)
{
    MemBitmap m;
    ASSERT_TRUE(Load(m, bmp(5, 4, quadrants)));
    // The first colour is the key and stays; every other pixel takes the second colour.
    m.Recolour(RGB(150, 123, 21), RGB(10, 10, 10));
    EXPECT_EQ(m.GetPixel(0, 0), RGB(10, 10, 10));
    EXPECT_EQ(m.GetPixel(4, 0), RGB(10, 10, 10));
    EXPECT_EQ(m.GetPixel(4, 3), RGB(150, 123, 21));
    m.SetPixel(1, 1, RGB(1, 2, 3));
    EXPECT_EQ(m.GetPixel(1, 1), RGB(1, 2, 3));
}

TEST_F(MemBitmapTest, DrawsPlainKeyedStretchedAndInParts)
{
    MemBitmap m;
    ASSERT_TRUE(Load(m, bmp(5, 4, quadrants)));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap target;
    target.CreateCompatibleBitmap(&dc, 40, 40);
    dc.SelectObject(&target);
    // White does not occur in the picture, so a pixel that is still white was not drawn.
    dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));

    m.DrawAt(&dc, 0, 0);
    EXPECT_EQ(dc.GetPixel(4, 3), RGB(150, 123, 21));
    m.DrawTransparent(&dc, 10, 0, RGB(150, 123, 21));
    EXPECT_EQ(dc.GetPixel(14, 3), RGB(255, 255, 255)); // keyed out
    EXPECT_EQ(dc.GetPixel(10, 0), RGB(255, 0, 0));
    m.DrawStretched(&dc, RECT{20, 20, 30, 28}); // twice the size
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(255, 0, 0));
    // The 5 x 4 picture fills 10 x 8 pixels here, so the last target pixel (29, 27) shows the
    // source pixel (4, 3).
    EXPECT_EQ(dc.GetPixel(29, 27), RGB(150, 123, 21));
    dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
    // The part is 3 x 2 pixels, its right and bottom edges excluded, and lands at the origin of
    // the target. Column 3 is therefore the first one left white.
    m.DrawPart(&dc, RECT{2, 2, 5, 4});
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(150, 123, 21));
    EXPECT_EQ(dc.GetPixel(3, 0), RGB(255, 255, 255));

    MemBitmap empty; // drawing an empty picture does nothing
    empty.DrawAt(&dc, 0, 0);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(150, 123, 21));
}

TEST(BmpWnd, StretchesThePictureOverThePanelColourWithTheKeyLeftOut)
{
    for (int type : {0, 2}) {
        UiEnvironment env(type);
        TempDir dir;
        write_bytes(dir / "p.bmp", bmp(5, 4, quadrants));
        BmpWnd w;
        ASSERT_TRUE(w.picture.CreateFrom((dir / "p.bmp").wstring().c_str()));
        ASSERT_TRUE(
            w.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{100, 100, 150, 140}, env.main(), 0));
        const QImage screen = env.Screen();
        // The window of 50 x 40 enlarges each pixel ten times: 101 lies in source column 0, 148 in
        // column 4 and 138 in row 3. The points keep off the window's edge.
        EXPECT_EQ(uitest::pixel_of(screen, 101, 101), RGB(255, 0, 0));
        EXPECT_EQ(uitest::pixel_of(screen, 101, 138), RGB(0, 255, 0));
        EXPECT_EQ(uitest::pixel_of(screen, 148, 138), theme().Colour(16)); // the key shows the panel
    }
}

} // namespace
