// Picture files: CImage saving and loading, GIF reading, SVG pictures in
// place of metafiles.

#include "platform/gui/picture.h"

#include "platform/gui/gdiplus.h"
#include "tests/platform/gui/gdi_canvas.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace gditest;

namespace
{

// Writes picture files into a temporary folder, reads them back through CImage, Gdiplus::Bitmap or
// the metafile functions, and compares pixels, sizes and error codes. draw_sample supplies a small
// image with known corner colours, and tiny_gif builds a complete GIF byte by byte, so no sample
// files are needed. wpath turns a path into the wide string that the loading and saving calls
// take; a caller that uses its c_str() inline relies on the temporary living to the end of that
// expression.
std::wstring wpath(const std::filesystem::path& p)
{
    return p.wstring();
}

// A 4 x 3 picture drawn through the CImage's own DC.
void draw_sample(CImage& image)
{
    // A failed ASSERT leaves only this helper, not the test that called it. It also requires the
    // helper to return void.
    ASSERT_TRUE(image.Create(4, 3, 24));
    CDC* dc = image.GetDC();
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(0, 0, 4, 3, kWhite);
    dc->SetPixel(0, 0, kRed);
    dc->SetPixel(3, 0, kGreen);
    dc->SetPixel(1, 2, kBlue);
    // Ends the drawing begun with GetDC, before callers save the image or read its pixels.
    image.ReleaseDC();
}

// A GIF of our own: 2 x 2 pixels over a four-colour table, LZW-coded with a
// clear code before every pixel so that the code size stays at 3 bits.
std::string tiny_gif()
{
    std::string g = "GIF89a";
    auto word = [&](int v) {
        // Low byte first, as the format stores its 16-bit numbers: 2 becomes 02 00.
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>(v >> 8);
    };
    word(2);
    word(2);
    g += static_cast<char>(0x81); // global table of 4 entries
    // Appended as a character, because adding the string "\0" would add nothing.
    g += '\0';
    g += '\0';
    const unsigned char table[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    g.append(reinterpret_cast<const char*>(table), sizeof(table));
    g += ',';
    word(0);
    word(0);
    word(2);
    word(2);
    g += '\0';
    g += static_cast<char>(2);                       // minimum code size
    // With a minimum code size of 2, the codes 0 to 3 are table entries, 4 is clear and 5 is end,
    // each written in 3 bits. The nine codes make 27 bits.
    const int codes[] = {4, 0, 4, 1, 4, 2, 4, 3, 5}; // clear, pixel ... end
    std::string data;
    unsigned bits = 0, count = 0;
    for (int code : codes) {
        // Codes are packed from the lowest bit up. After 4, 0 and 4 the buffer holds 4 + (4 << 6)
        // = 260 in 9 bits; the byte 0x04 goes out and one bit stays for the next code.
        bits |= static_cast<unsigned>(code) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    // 27 bits fill three bytes and leave 3 bits over, which go out as a fourth byte padded with
    // zeros.
    if (count)
        data += static_cast<char>(bits & 0xFF);
    // The data goes into one block with its length in a single byte, so this works only up to 255
    // bytes; here there are 4. The zero after the data ends the list of blocks.
    g += static_cast<char>(data.size());
    g += data;
    g += '\0';
    g += ';';
    return g;
}

} // namespace

TEST(Picture, ScreenshotSavedAsPngReadsBackTheSamePixels)
{
    kr7test::TempDir dir;
    CImage shot;
    draw_sample(shot);
    const std::wstring file = wpath(dir / "IMG_20240131_14_05_09.png");
    ASSERT_EQ(shot.Save(file.c_str()), S_OK);

    CImage back;
    ASSERT_EQ(back.Load(file.c_str()), S_OK);
    EXPECT_EQ(back.GetWidth(), 4);
    EXPECT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(back.GetBPP(), 24);
    // PNG is lossless, so every pixel is compared exactly with the image that was saved.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(back.GetPixel(x, y), shot.GetPixel(x, y)) << x << "," << y;
    // Skips the first byte of the signature, which is not a letter, and so proves that the file
    // really is a PNG whatever its name.
    EXPECT_EQ(kr7test::read_bytes(dir / "IMG_20240131_14_05_09.png").substr(1, 3), "PNG");
}

TEST(Picture, TheExtensionChoosesTheEncoder)
{
    kr7test::TempDir dir;
    CImage image;
    draw_sample(image);
    struct Case {
        const char* name;
        HRESULT result;
        const char* magic;
    };
    // Upper and lower case extensions are treated alike, and both JPEG spellings lead to the same
    // encoder. An unknown or absent extension fails instead of falling back to a default format.
    const Case cases[] = {
        {"a.PNG", S_OK, "\x89PNG"}, {"b.jpg", S_OK, "\xFF\xD8"}, {"c.jpeg", S_OK, "\xFF\xD8"},
        {"d.bmp", S_OK, "BM"},      {"e.xyz", E_FAIL, ""},       {"noextension", E_FAIL, ""},
    };
    for (const Case& t : cases) {
        const std::wstring file = wpath(dir / t.name);
        EXPECT_EQ(image.Save(file.c_str()), t.result) << t.name;
        const std::string bytes = kr7test::read_bytes(dir / t.name);
        // Compares only as many leading bytes as the case's magic has.
        EXPECT_EQ(bytes.substr(0, std::string(t.magic).size()), t.magic) << t.name;
    }
    const std::wstring missingFolder = wpath(dir / "no_such_folder" / "f.png");
    // A folder that does not exist has its own error code, distinct from the E_FAIL of an unknown
    // extension.
    EXPECT_EQ(image.Save(missingFolder.c_str()), HRESULT_FROM_WIN32(3));
    CImage empty;
    EXPECT_TRUE(FAILED(empty.Save(wpath(dir / "empty.png").c_str())));
}

TEST(Picture, JpegAndBmpReadBackClose)
{
    kr7test::TempDir dir;
    CImage image;
    ASSERT_TRUE(image.Create(16, 16, 24));
    CDC* dc = image.GetDC();
    // One flat colour keeps the JPEG loss small enough for a tolerance of 4 per channel. BMP goes
    // through the same check.
    dc->FillSolidRect(0, 0, 16, 16, RGB(200, 40, 90));
    image.ReleaseDC();
    for (const char* name : {"p.jpg", "p.bmp"}) {
        ASSERT_EQ(image.Save(wpath(dir / name).c_str()), S_OK);
        CImage back;
        ASSERT_EQ(back.Load(wpath(dir / name).c_str()), S_OK) << name;
        const COLORREF p = back.GetPixel(8, 8);
        EXPECT_NEAR(GetRValue(p), 200, 4) << name;
        EXPECT_NEAR(GetGValue(p), 40, 4) << name;
        EXPECT_NEAR(GetBValue(p), 90, 4) << name;
    }
}

TEST(Picture, LoadingFailsForMissingAndDamagedFiles)
{
    kr7test::TempDir dir;
    CImage image;
    EXPECT_TRUE(FAILED(image.Load(wpath(dir / "missing.png").c_str())));
    EXPECT_TRUE(image.IsNull());
    // The file starts like a PNG but holds no image, so recognising the first bytes is not enough
    // to load it.
    kr7test::write_bytes(dir / "broken.png", "\x89PNG not really");
    EXPECT_TRUE(FAILED(image.Load(wpath(dir / "broken.png").c_str())));
    Gdiplus::Bitmap broken(wpath(dir / "broken.png").c_str());
    // A file that exists but cannot be decoded gives a different status from a missing one, which
    // is FileNotFound.
    EXPECT_EQ(broken.GetLastStatus(), Gdiplus::UnknownImageFormat);
}

TEST(Picture, GifFilesAreRead)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "tiny.gif", tiny_gif());
    CImage image;
    ASSERT_EQ(image.Load(wpath(dir / "tiny.gif").c_str()), S_OK);
    // The four pixels come back row by row in the order of the codes 0 to 3.
    EXPECT_EQ(image.GetPixel(0, 0), kRed);
    EXPECT_EQ(image.GetPixel(1, 0), kGreen);
    EXPECT_EQ(image.GetPixel(0, 1), kBlue);
    EXPECT_EQ(image.GetPixel(1, 1), kWhite);
    Gdiplus::Bitmap bitmap(wpath(dir / "tiny.gif").c_str());
    EXPECT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(bitmap.GetWidth(), 2u);
}

TEST(Picture, ImagesDrawOntoDcsKeyedStretchedAndBlended)
{
    CImage image;
    draw_sample(image);
    Canvas c(8, 6, kBlack);
    // Doubling 4 by 3 to 8 by 6 makes each source pixel a 2 by 2 block: (1, 1) still belongs to
    // the red corner, and (7, 0) to the green one from column 3.
    ASSERT_TRUE(image.StretchBlt(c.dc, RECT{0, 0, 8, 6}));
    EXPECT_EQ(c.at(0, 0), kRed);
    EXPECT_EQ(c.at(1, 1), kRed);
    EXPECT_EQ(c.at(7, 0), kGreen);
    Canvas keyed(4, 3, kBlack);
    ASSERT_TRUE(image.TransparentBlt(keyed.dc, RECT{0, 0, 4, 3}, kWhite));
    // The red corner is copied, while the white pixel beside it matches the key and leaves the
    // black canvas showing.
    EXPECT_EQ(keyed.at(0, 0), kRed);
    EXPECT_EQ(keyed.at(1, 0), kBlack);

    CImage alpha;
    ASSERT_TRUE(alpha.Create(2, 1, 32, CImage::createAlphaChannel));
    EXPECT_TRUE(alpha.HasAlphaChannel());
    Canvas under(2, 1, kBlue);
    ASSERT_TRUE(alpha.Draw(under.dc, 0, 0)); // fully transparent
    EXPECT_EQ(under.at(0, 0), kBlue);
}

TEST(Picture, SvgPicturesStandInForMetafiles)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "arrow.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                         "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>");
    // Only arrow.svg exists. Asking for the .emf name has to find the SVG with the same base name
    // in the same folder.
    HENHMETAFILE picture = GetEnhMetaFile(wpath(dir / "arrow.emf").c_str());
    ASSERT_NE(picture, nullptr);
    // Its own size is the drawing's, whatever it is drawn into.
    const SIZE own = GetEnhMetaFileSize(picture);
    EXPECT_EQ(own.cx, 20);
    EXPECT_EQ(own.cy, 10);
    EXPECT_EQ(GetEnhMetaFileSize(nullptr).cx, 0);
    Canvas c(40, 20);
    const RECT r{0, 0, 40, 20};
    // The drawing is 20 by 10 and the target 40 by 20, so everything doubles: the red left half
    // reaches from column 0 to 19, and the rest is left untouched.
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, picture, &r));
    EXPECT_EQ(c.at(5, 10), kRed);
    EXPECT_EQ(c.at(18, 18), kRed);
    EXPECT_EQ(c.at(30, 10), kWhite);
    // The handle belongs to the caller, who releases it once it is no longer played or measured.
    EXPECT_TRUE(DeleteEnhMetaFile(picture));
    EXPECT_EQ(GetEnhMetaFile(wpath(dir / "missing.emf").c_str()), nullptr);
    // An SVG that is found but cannot be parsed gives null, just like one that is missing.
    kr7test::write_bytes(dir / "bad.svg", "not a picture");
    EXPECT_EQ(GetEnhMetaFile(wpath(dir / "bad.svg").c_str()), nullptr);
}
