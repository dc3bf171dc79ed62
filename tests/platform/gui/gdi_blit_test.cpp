// Bitmaps, memory DCs and blits.

#include "tests/platform/gui/gdi_canvas.h"

#include <gtest/gtest.h>

using namespace gditest;

namespace
{

// A 4 x 2 source: red, green, blue, white over black, red, green, blue.
struct Source : Canvas {
    // The base has already selected its bitmap into dc when the body runs, so these pixels land in
    // the 4 x 2 image.
    Source() : Canvas(4, 2)
    {
        const COLORREF colours[2][4] = {{kRed, kGreen, kBlue, kWhite}, {kBlack, kRed, kGreen, kBlue}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                dc.SetPixel(x, y, colours[y][x]);
    }
};

} // namespace

TEST(GdiBitmap, MemoryDcsDrawIntoTheSelectedBitmap)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_NE(dc.GetImage(), nullptr);
    // A new memory DC holds a bitmap of one pixel until another is selected.
    EXPECT_EQ(dc.GetImage()->size(), QSize(1, 1));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 30, 20));
    BITMAP info;
    ASSERT_TRUE(bitmap.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 20);
    // The previous bitmap is kept, so that it can be put back below.
    CBitmap* original = dc.SelectObject(&bitmap);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(dc.GetImage()->size(), QSize(30, 20));
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack); // a new bitmap is black
    dc.SetPixel(3, 4, kRed);
    EXPECT_EQ(dc.SelectObject(original), &bitmap);
    // With the one-pixel bitmap back in place, 3,4 lies outside the image.
    EXPECT_EQ(dc.GetPixel(3, 4), CLR_INVALID);

    CBitmap empty;
    // An empty size is raised to 1 x 1, whereas a negative one fails and leaves the object without
    // a handle, even though it held a bitmap before.
    EXPECT_TRUE(empty.CreateCompatibleBitmap(&dc, 0, 0));
    EXPECT_EQ(empty.GetBitmapDimension(), CSize(1, 1));
    EXPECT_FALSE(empty.CreateCompatibleBitmap(&dc, -1, 5));
    EXPECT_EQ(empty.m_hObject, nullptr);

    CDC screen;
    screen.CreateScreenDC();
    EXPECT_EQ(screen.SelectObject(&bitmap), nullptr); // only memory DCs hold bitmaps
}

TEST(GdiBitmap, BitBltCopiesAndClipsToTheSource)
{
    Source src;
    Canvas c(8, 6);
    // Asks for 10 x 10 from source column 1, but only columns 1 to 3 and two rows exist. So 3 x 2
    // pixels land at columns 2 to 4, rows 1 and 2.
    ASSERT_TRUE(c.dc.BitBlt(2, 1, 10, 10, &src.dc, 1, 0, SRCCOPY));
    EXPECT_EQ(c.at(2, 1), kGreen);
    EXPECT_EQ(c.at(4, 1), kWhite);
    EXPECT_EQ(c.at(2, 2), kRed);
    EXPECT_EQ(c.at(4, 2), kBlue);
    EXPECT_EQ(c.at(5, 1), kWhite); // past the source's right edge: untouched
    // ink skips white, so column 4 counts only through the blue pixel in row 2.
    EXPECT_EQ(c.ink(), CRect(2, 1, 5, 3));
}

TEST(GdiBitmap, RasterOperations)
{
    struct Case {
        DWORD rop;
        // source RGB(0xF0, 0x0F, 0x33), screen RGB(0x55, 0x55, 0x55), brush RGB(0x0F, 0xFF, 0)
        COLORREF expected;
    };
    // Followed in the red channel: SRCINVERT is F0 xor 55 = A5, SRCAND is F0 and 55 = 50, SRCPAINT
    // is F0 or 55 = F5, and PATINVERT is 0F xor 55 = 5A.
    const Case cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0x33)},    {SRCINVERT, RGB(0xA5, 0x5A, 0x66)},
        {SRCAND, RGB(0x50, 0x05, 0x11)},     {SRCPAINT, RGB(0xF5, 0x5F, 0x77)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)}, {DSTINVERT, RGB(0xAA, 0xAA, 0xAA)},
        {PATCOPY, RGB(0x0F, 0xFF, 0x00)},    {PATINVERT, RGB(0x5A, 0xAA, 0x55)},
        {BLACKNESS, RGB(0, 0, 0)},           {WHITENESS, RGB(0xFF, 0xFF, 0xFF)},
    };
    Canvas src(2, 2, RGB(0xF0, 0x0F, 0x33));
    for (const Case& t : cases) {
        // Most of these operations mix with what is already there, so each case starts from a
        // fresh destination.
        Canvas c(2, 2, RGB(0x55, 0x55, 0x55));
        CBrush brush(RGB(0x0F, 0xFF, 0));
        c.dc.SelectObject(&brush);
        c.dc.BitBlt(0, 0, 2, 2, &src.dc, 0, 0, t.rop);
        EXPECT_EQ(c.at(1, 1), t.expected) << std::hex << t.rop;
    }
}

TEST(GdiBitmap, XorBlitsTwiceRestoreThePixels)
{
    Canvas c(12, 12);
    paint_pattern(c.dc, 12, 12);
    const QImage before = c.image();
    Source src;
    CBrush brush(RGB(20, 200, 90));
    c.dc.SelectObject(&brush);
    // For a screen pixel d and a source or brush pixel s, (d xor s) xor s is d again, and
    // inverting twice does the same. The check between the two blits shows that the first one did
    // change something.
    for (DWORD rop : {SRCINVERT, PATINVERT, DSTINVERT}) {
        c.dc.BitBlt(3, 3, 4, 2, &src.dc, 0, 0, rop);
        EXPECT_NE(c.image(), before) << std::hex << rop;
        c.dc.BitBlt(3, 3, 4, 2, &src.dc, 0, 0, rop);
        EXPECT_EQ(c.image(), before) << std::hex << rop;
    }
    const CRect r(1, 1, 9, 9);
    c.dc.InvertRect(&r);
    c.dc.InvertRect(&r);
    EXPECT_EQ(c.image(), before);
}

TEST(GdiBitmap, StretchBltScalesAndMirrors)
{
    Source src;
    Canvas c(8, 4);
    // Each source pixel becomes a 2 x 2 block. Rows 0 and 1 show source row 0, and row 3 shows
    // source row 1, whose blue in column 3 fills columns 6 and 7.
    ASSERT_TRUE(c.dc.StretchBlt(0, 0, 8, 4, &src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(c.row(0, kRed), "##......");
    EXPECT_EQ(c.row(1, kGreen), "..##....");
    EXPECT_EQ(c.row(3, kBlue), "......##");

    Canvas mirrored(4, 2);
    // A negative width runs leftwards from x = 3, so source column 0 lands in column 3 and source
    // column 3 in column 0.
    ASSERT_TRUE(mirrored.dc.StretchBlt(3, 0, -4, 2, &src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(mirrored.at(0, 0), kWhite);
    EXPECT_EQ(mirrored.at(1, 0), kBlue);
    EXPECT_EQ(mirrored.at(3, 0), kRed);
    EXPECT_EQ(mirrored.at(3, 1), kBlack);
}

TEST(GdiBitmap, TransparentBltLeavesOutTheKeyColourOnly)
{
    Source src;
    Canvas c(8, 4, kBlack);
    ASSERT_TRUE(c.dc.TransparentBlt(0, 0, 8, 4, &src.dc, 0, 0, 4, 2, kGreen));
    EXPECT_EQ(c.row(0, kRed), "##......");
    EXPECT_EQ(c.row(0, kBlack), "..##...."); // green left out
    EXPECT_EQ(c.row(0, kWhite), "......##");
    // A colour one step from the key is drawn.
    Canvas near(2, 2, kBlack);
    Canvas almost(2, 2, RGB(0, 254, 0));
    // The key is matched exactly: a green of 254 is not 255, so it is drawn.
    near.dc.TransparentBlt(0, 0, 2, 2, &almost.dc, 0, 0, 2, 2, kGreen);
    EXPECT_EQ(near.at(0, 0), RGB(0, 254, 0));
}

TEST(GdiBitmap, AlphaBlendWithAConstantAlpha)
{
    Canvas src(2, 2, RGB(200, 100, 0));
    Canvas c(2, 2, RGB(0, 100, 200));
    // 128 of 255 is about one half. Red becomes 200 x 0.502, about 100, and blue 200 x 0.498, also
    // about 100; the tolerance of 1 leaves room for rounding.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(c.dc.AlphaBlend(0, 0, 2, 2, &src.dc, 0, 0, 2, 2, half));
    const COLORREF p = c.at(1, 1);
    EXPECT_NEAR(GetRValue(p), 100, 1);
    EXPECT_NEAR(GetGValue(p), 100, 1);
    EXPECT_NEAR(GetBValue(p), 100, 1);
}

TEST(GdiBitmap, DeviceIndependentBitmapsAreReadBottomUp)
{
    // 2 x 2, 24 bits, rows padded to 8 bytes; the first row stored is the bottom one.
    const uint8_t bits[] = {0,   0, 255, 0,   255, 0,   0, 0,  // bottom: red, green
                            255, 0, 0,   255, 255, 255, 0, 0}; // top: blue, white
    BITMAPINFOHEADER h;
    h.biSize = sizeof(h);
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateDIBitmap(dc, &h, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
    ASSERT_NE(hbm, nullptr);
    HGDIOBJ old = SelectObject(dc, hbm);
    // Row 0 is the top one, which is stored second. The bytes of a pixel run blue, green, red, so
    // 255, 0, 0 reads as blue.
    EXPECT_EQ(dc.GetPixel(0, 0), kBlue);
    EXPECT_EQ(dc.GetPixel(1, 0), kWhite);
    EXPECT_EQ(dc.GetPixel(0, 1), kRed);
    EXPECT_EQ(dc.GetPixel(1, 1), kGreen);
    // A bitmap has to be out of the DC before it is deleted.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(hbm));

    h.biCompression = 1; // run-length encoded: not read
    EXPECT_EQ(CreateDIBitmap(dc, &h, CBM_INIT, bits, nullptr, DIB_RGB_COLORS), nullptr);
}

TEST(GdiBitmap, MulDivRoundsHalfAwayFromZero)
{
    // 96 x 80 / 720 is 10.67 and gives 11, while 3.5 and -3.5 go outwards to 4 and -4. A zero
    // divisor, or a result too large for an int, gives -1.
    EXPECT_EQ(MulDiv(96, 80, 720), 11);
    EXPECT_EQ(MulDiv(7, 1, 2), 4);
    EXPECT_EQ(MulDiv(-7, 1, 2), -4);
    EXPECT_EQ(MulDiv(14, 96, 72), 19);
    EXPECT_EQ(MulDiv(1, 2, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 1), -1);
}
