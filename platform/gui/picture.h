#pragma once
// Picture files. CImage holds one picture (24-bit, or 32-bit with alpha),
// loads it from PNG, JPEG, BMP or GIF, saves it in the format its file
// extension names (PNG, JPEG, BMP) and draws it onto device contexts.
//
// The enhanced metafiles of the Windows skin are replaced by vector pictures
// of our own in SVG: GetEnhMetaFile reads one, PlayEnhMetaFile draws it
// scaled into a rectangle.

#include "platform/gui/gdi.h"

#include <cstdint>
#include <string>

class QImage;

// COM result codes, as the picture encoder reports them.
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code)
{
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

class CImage
{
  public:
    // Create flag: a 32-bit picture with its own alpha channel.
    static constexpr DWORD createAlphaChannel = 0x01;

    CImage();
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // bpp 24 or 32; the pixels start black (transparent with an alpha
    // channel). A negative height stands for a top-down picture.
    BOOL Create(int width, int height, int bpp, DWORD flags = 0);
    void Destroy();
    bool IsNull() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetBPP() const;
    bool HasAlphaChannel() const;

    // S_OK, or a failure code when the file is missing or not a picture.
    HRESULT Load(const wchar_t* path);
    // The encoder is chosen by the file extension: PNG (.png), JPEG (.jpg,
    // .jpeg, .jpe, .jfif), BMP (.bmp, .dib, .rle). Another extension gives
    // E_FAIL; a folder that does not exist the Win32 "path not found" code.
    HRESULT Save(const wchar_t* path) const;

    // A memory DC with the picture selected, valid until the matching
    // ReleaseDC; calls nest.
    HDC GetDC() const;
    void ReleaseDC() const;
    operator HBITMAP() const;

    BOOL BitBlt(HDC dest, int x, int y, DWORD rop = SRCCOPY) const;
    BOOL StretchBlt(HDC dest, const RECT& destRect, DWORD rop = SRCCOPY) const;
    BOOL TransparentBlt(HDC dest, const RECT& destRect, UINT keyColor) const;
    BOOL AlphaBlend(HDC dest, const RECT& destRect, const RECT& srcRect, BYTE sourceAlpha = 0xFF,
                    BYTE blendOp = AC_SRC_OVER) const;
    // Scaled into the rectangle, blending with the alpha channel when it has one.
    BOOL Draw(HDC dest, const RECT& destRect) const;
    BOOL Draw(HDC dest, int x, int y) const;

    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF color);

    // The pixels; null when empty.
    const QImage* Pixels() const;

  private:
    CBitmap bitmap_;
    int bpp_ = 0;
    mutable CDC dc_;
    mutable int dcUsers_ = 0;
};

struct EnhMetaFileData;
using HENHMETAFILE = EnhMetaFileData*;

// Reads a vector picture. A path ending in ".emf" reads the SVG file of the
// same name beside it. Null when it cannot be read.
HENHMETAFILE GetEnhMetaFile(const wchar_t* path);
// Draws the picture scaled to fill the rectangle.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE picture, const RECT* rect);
// The picture's own size in pixels (the drawing's width and height, as a
// metafile's header gives its bounds); 0 x 0 for none.
SIZE GetEnhMetaFileSize(HENHMETAFILE picture);
BOOL DeleteEnhMetaFile(HENHMETAFILE picture);
