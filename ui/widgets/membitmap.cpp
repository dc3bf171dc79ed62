/*
 * Keeps a screen-compatible bitmap selected into a memory DC of its own, filled by drawing or from
 * a 24-bit BMP file, and copies it to other DCs whole, in part, stretched or with a key colour
 * left out. A null `dc_` means there is no picture, and drawing then does nothing. Creating,
 * drawing and pixel access hold one recursive lock, so a locked method may call another. BmpWnd
 * shows such a picture stretched over its client area.
 */
#include "ui/widgets/membitmap.h"

#include "core/io/stream.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Pictures larger than this on a side are refused (no screen needs them).
constexpr int32_t kMaxSide = 16384;

// Copies the bytes because header fields may lie at unaligned offsets, such as 2 in the file
// header. The byte order is right as it stands on a little-endian machine only.
template <class T> T read_le(const uint8_t* p)
{
    T v{};
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

MemBitmap::~MemBitmap()
{
    Release();
}

// The caller holds the lock. The DC goes first, since GDI won't delete a bitmap that is still
// selected into one. Width and height keep their last values, so IsEmpty and not the size tells
// whether there is a picture.
void MemBitmap::ReleaseLocked()
{
    if (dc_) {
        dc_->DeleteDC();
        dc_.reset();
    }
    if (bitmap_.GetSafeHandle())
        bitmap_.DeleteObject();
}

void MemBitmap::Release()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ReleaseLocked();
}

bool MemBitmap::IsEmpty()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return !dc_;
}

// Drops the previous picture first, so a failure leaves the object empty. The new bitmap's pixels
// are undefined until something is drawn.
bool MemBitmap::Create(int cx, int cy)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ReleaseLocked();
    CClientDC screen(nullptr);
    auto dc = std::make_unique<CDC>();
    // The bitmap is matched to the screen and not to the new memory DC, which starts out
    // monochrome and would give a monochrome bitmap.
    if (!bitmap_.CreateCompatibleBitmap(&screen, cx, cy) || !dc->CreateCompatibleDC(&screen)) {
        ReleaseLocked();
        return false;
    }
    dc->SelectObject(&bitmap_);
    dc_ = std::move(dc);
    BITMAP bm;
    // The size is read back from the bitmap, as GDI may make another than asked for: a zero side
    // yields a 1 x 1 bitmap.
    bitmap_.GetBitmap(&bm);
    width = bm.bmWidth;
    height = bm.bmHeight;
    return true;
}

// Accepts uncompressed 24-bit files with one plane. The old picture is released before the path is
// even looked at, so every failure leaves the object empty.
bool MemBitmap::CreateFrom(const wchar_t* path)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ReleaseLocked();
    k7700::StreamFile file;
    if (!path || !file.OpenRead(path))
        return false;
    uint8_t fileHeader[14];
    if (!file.Read(fileHeader, sizeof fileHeader) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return false;
    uint8_t info[40];
    if (!file.Read(info, sizeof info))
        return false;
    BITMAPINFOHEADER header;
    header.biSize = read_le<DWORD>(info);
    header.biWidth = read_le<LONG>(info + 4);
    header.biHeight = read_le<LONG>(info + 8);
    header.biPlanes = read_le<WORD>(info + 12);
    header.biBitCount = read_le<WORD>(info + 14);
    header.biCompression = read_le<DWORD>(info + 16);
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biPlanes != 1)
        return false;
    // Negative sides are legal in the header (a negative height means rows from the top down). The
    // smallest integer has no positive counterpart, so it becomes the largest one and fails the
    // size check below.
    width = header.biWidth == INT32_MIN ? INT32_MAX : std::abs(header.biWidth);
    height = header.biHeight == INT32_MIN ? INT32_MAX : std::abs(header.biHeight);
    const uint32_t sizeField = read_le<DWORD>(fileHeader + 2);
    const uint32_t offset = read_le<DWORD>(fileHeader + 10);
    const int64_t fileSize = file.Size();
    // The header must fit the file: the data lie after both headers and
    // inside the file, and hold every row.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || offset < 54 ||
        sizeField < offset || sizeField > fileSize)
        return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and a
    // stride of 16, a width of 4 needs 12 and gets no padding.
    const int64_t stride = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
    const int64_t dataSize = sizeField - offset;
    if (dataSize < stride * height)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(dataSize));
    if (!file.SeekBegin(offset) || !file.Read(data.data(), static_cast<uint32_t>(data.size())))
        return false;
    file.Close();
    CClientDC screen(nullptr);
    HBITMAP made = CreateDIBitmap(&screen, &header, CBM_INIT, data.data(), nullptr, DIB_RGB_COLORS);
    if (!made) {
        ReleaseLocked();
        return false;
    }
    // From here `bitmap_` owns the handle, so ReleaseLocked deletes it if the DC can't be made.
    bitmap_.Attach(made);
    auto dc = std::make_unique<CDC>();
    if (!dc->CreateCompatibleDC(&screen)) {
        ReleaseLocked();
        return false;
    }
    dc->SelectObject(&bitmap_);
    dc_ = std::move(dc);
    return true;
}

void MemBitmap::Draw(CDC* dc, const POINT& at)
{
    DrawAt(dc, at.x, at.y);
}

void MemBitmap::DrawAt(CDC* dc, int x, int y)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dc_ && dc)
        dc->BitBlt(x, y, width, height, dc_.get(), 0, 0, SRCCOPY);
}

void MemBitmap::DrawToHdc(HDC hdc, int x, int y)
{
    DrawAt(hdc, x, y);
}

void MemBitmap::DrawStretched(CDC* dc, const RECT& to)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dc_ && dc)
        dc->StretchBlt(to.left, to.top, to.right - to.left, to.bottom - to.top, dc_.get(), 0, 0, width,
                       height, SRCCOPY);
}

// The part lands at the target's origin, not at its place in the picture: (10, 20)-(40, 60) is
// copied as 30 x 40 pixels to (0, 0).
void MemBitmap::DrawPart(CDC* dc, const RECT& from)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dc_ && dc)
        dc->BitBlt(0, 0, from.right - from.left, from.bottom - from.top, dc_.get(), from.left, from.top,
                   SRCCOPY);
}

// Pixels of exactly the key colour are left out, so the target shows through there.
void MemBitmap::DrawTransparent(CDC* dc, int x, int y, COLORREF key)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dc_ && dc)
        dc->TransparentBlt(x, y, width, height, dc_.get(), 0, 0, width, height, key);
}

void MemBitmap::DrawTransparentStretched(CDC* dc, const RECT& to, COLORREF key)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dc_ && dc)
        dc->TransparentBlt(to.left, to.top, to.right - to.left, to.bottom - to.top, dc_.get(), 0, 0, width,
                           height, key);
}

// Returns 0 outside the picture or without one, which a caller can't tell from a black pixel.
COLORREF MemBitmap::GetPixel(int x, int y)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!dc_ || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return dc_->GetPixel(x, y);
}

void MemBitmap::SetPixel(int x, int y, COLORREF c)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dc_ && x >= 0 && y >= 0 && x < width && y < height)
        dc_->SetPixelV(x, y, c);
}

void MemBitmap::GetSize(SIZE* out)
{
    out->cx = width;
    out->cy = height;
}

// Leaves pixels of `keep` alone and turns the rest into `colour`, giving a two-colour picture. It
// reads each pixel through GDI, so the time grows with the area.
void MemBitmap::Recolour(COLORREF keep, COLORREF colour)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!dc_)
        return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = dc_->GetPixel(x, y);
            if (c != keep && c != colour)
                dc_->SetPixelV(x, y, colour);
        }
}

// Destroys the window while `picture` still exists, as OnPaint draws from it.
BmpWnd::~BmpWnd()
{
    DestroyWindow();
}

void BmpWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // The brush shows wherever the picture has the key colour, and over the whole client area when
    // there is no picture.
    dc.FillRect(&client, theme().Brush(16));
    picture.DrawTransparentStretched(&dc, client, RGB(150, 123, 21));
}
