// Skin pictures: colour-keyed ".bmp" drawing, ".png" transparency, vector
// pictures at the size asked for, mirrored rendering and the log line of a
// file that does not load.

#include "ui/widgets/picture.h"

#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/memorypicture.h"
#include "ui/widgets/picturefilelookup.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/theme.h"

#include <gtest/gtest.h>

#include <QImage>

namespace
{

using uitest::UiEnvironment;

constexpr COLORREF kKey = RGB(150, 123, 21);
constexpr COLORREF kBackground = RGB(0, 0, 255);

// A picture file of `colours` in one row; 32-bit with alpha for ".png".
PictureFileLookup WriteRow(const std::filesystem::path& file, const std::vector<COLORREF>& colours,
                           int extension, bool transparentLast = false)
{
    CImage image;
    image.Create(static_cast<int>(colours.size()), 1, extension == 2 ? 32 : 24,
                 extension == 2 ? CImage::createAlphaChannel : 0);
    for (size_t x = 0; x < colours.size(); ++x)
        image.SetPixel(static_cast<int>(x), 0, colours[x]);
    if (transparentLast)
        const_cast<QImage*>(image.Pixels())
            ->setPixel(static_cast<int>(colours.size()) - 1, 0, qRgba(0, 0, 0, 0));
    EXPECT_EQ(image.Save(file.wstring().c_str()), S_OK);
    PictureFileLookup source;
    source.extension = extension;
    source.path = file.wstring();
    return source;
}

// A memory DC of the size filled with the background colour.
struct Canvas {
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        CBrush brush(kBackground);
        const RECT all{0, 0, w, h};
        dc.FillRect(&all, &brush);
    }
    ~Canvas() { dc.SelectObject(old); }
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST(Picture, KeyedBitmapHidesExactlyTheKeyColour)
{
    UiEnvironment env(1);
    kr7test::TempDir dir;
    const std::vector<COLORREF> row = {kKey, RGB(151, 123, 21), RGB(150, 123, 20), RGB(255, 0, 0)};
    const PictureFileLookup bmp = WriteRow(dir.path() / "row.bmp", row, 0);
    Picture picture;
    ASSERT_TRUE(picture.Load(&bmp));
    EXPECT_TRUE(picture.IsColourKeyed());
    EXPECT_EQ(picture.GetWidth(), 4);
    EXPECT_EQ(picture.GetSize().cx, 4);
    EXPECT_EQ(picture.GetSize().cy, 1);
    Canvas canvas(4, 1);
    picture.DrawKeyed(&canvas.dc, RECT{0, 0, 4, 1}, kKey);
    EXPECT_EQ(canvas.At(0, 0), kBackground);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(canvas.At(x, 0), row[static_cast<size_t>(x)]) << x;

    // A ".png" keeps the key colour and its own transparency.
    const PictureFileLookup png = WriteRow(dir.path() / "row.png", {kKey, RGB(255, 0, 0), 0}, 2, true);
    ASSERT_TRUE(picture.Load(&png));
    EXPECT_FALSE(picture.IsColourKeyed());
    Canvas second(3, 1);
    picture.DrawKeyed(&second.dc, RECT{0, 0, 3, 1}, kKey);
    EXPECT_EQ(second.At(0, 0), kKey);
    EXPECT_EQ(second.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(second.At(2, 0), kBackground);
}

TEST(Picture, VectorPictureTakesTheSizeAskedFor)
{
    UiEnvironment env(1);
    kr7test::TempDir dir;
    kr7test::write_bytes(dir.path() / "arrow.svg",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                         "<rect x=\"0\" y=\"0\" width=\"5\" height=\"10\" fill=\"#ff0000\"/></svg>");
    PictureFileLookup source;
    source.extension = 1;
    source.path = (dir.path() / "arrow.emf").wstring();
    Picture picture;
    ASSERT_TRUE(picture.Load(&source));
    EXPECT_TRUE(picture.IsVector());
    EXPECT_EQ(picture.GetWidth(), -1);
    EXPECT_EQ(picture.GetHeight(), -1);
    // Its own size is the drawing's.
    EXPECT_EQ(picture.GetSize().cx, 10);
    EXPECT_EQ(picture.GetSize().cy, 10);
    Canvas canvas(40, 20);
    picture.DrawAt(&canvas.dc, 0, 0); // nothing for a vector picture
    EXPECT_EQ(canvas.At(2, 2), kBackground);

    // Rendered at 40 x 20, then mirrored: the red half moves to the right
    // and the frame in the background colour stays.
    CBrush grey(RGB(90, 90, 90));
    for (const int mirror : {0, 1}) {
        MemoryPicture rendered;
        rendered.Render(&picture, 40, 20, &grey, mirror);
        ASSERT_EQ(rendered.width, 40);
        ASSERT_EQ(rendered.height, 20);
        Canvas out(40, 20);
        const RECT all{0, 0, 40, 20};
        rendered.Draw(&out.dc, &all);
        const COLORREF left = out.At(5, 10), right = out.At(34, 10);
        EXPECT_EQ(mirror == 0 ? left : right, RGB(255, 0, 0)) << mirror;
        EXPECT_EQ(mirror == 0 ? right : left, RGB(90, 90, 90)) << mirror;
    }
}

TEST(Picture, AFileThatDoesNotLoadIsLoggedAndDrawsNothing)
{
    UiEnvironment env(1);
    MainLogCapture log;
    kr7test::TempDir dir;
    kr7test::write_bytes(dir.path() / "broken.png", "not a picture");
    PictureFileLookup source;
    source.extension = 2;
    source.path = (dir.path() / "broken.png").wstring();
    Picture picture;
    EXPECT_FALSE(picture.Load(&source));
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_EQ(picture.GetSize().cx, 0);
    EXPECT_EQ(picture.GetSize().cy, 0);
    EXPECT_EQ(log.Count("Error loading picture " + (dir.path() / "broken.png").string()), 1);
    Canvas canvas(4, 4);
    picture.Draw(&canvas.dc, RECT{0, 0, 4, 4});
    EXPECT_EQ(canvas.At(1, 1), kBackground);
    MemoryPicture rendered;
    EXPECT_FALSE(RenderSkinPicture(rendered, source, 4, 4, nullptr, 0));
    EXPECT_TRUE(rendered.IsEmpty());
}

// A rendered picture of 3 x 3 drawn into a rectangle of its size lands at
// the rectangle's corner; into a larger one it is stretched in the
// key-legend layouts and centred on the key background in the panel
// layouts, at (left + right) / 2 - width / 2.
TEST(MemoryPicture, DrawsAtTheCornerStretchedOrCentred)
{
    struct Case {
        int layout;
        RECT rect;
        int firstX, lastX, firstY, lastY; // where the picture's colour is
    };
    const Case cases[] = {
        {1, {5, 2, 8, 5}, 5, 7, 2, 4},  {2, {5, 2, 8, 5}, 5, 7, 2, 4},  {1, {0, 0, 10, 7}, 0, 9, 0, 6},
        {2, {0, 0, 10, 7}, 4, 6, 2, 4}, {2, {1, 1, 12, 8}, 5, 7, 3, 5},
    };
    for (const Case& c : cases) {
        UiEnvironment env(c.layout);
        CBrush red(RGB(255, 0, 0));
        MemoryPicture rendered;
        rendered.Render(nullptr, 3, 3, &red, 0);
        Canvas canvas(14, 10);
        rendered.Draw(&canvas.dc, &c.rect);
        const COLORREF keyBackground = theme().Colour(18);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 14; ++x) {
                const bool inPicture = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                const bool inRect =
                    x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                const COLORREF expected =
                    inPicture ? RGB(255, 0, 0) : (inRect && c.layout == 2 ? keyBackground : kBackground);
                ASSERT_EQ(canvas.At(x, y), expected) << "layout " << c.layout << " rect " << c.rect.left
                                                     << "," << c.rect.top << " at " << x << "," << y;
            }
    }
}

} // namespace
