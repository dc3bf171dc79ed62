#pragma once
// MemBitmap: a picture of the program's own drawing code (meter faces, key
// pictures, the launcher background, animation frames): a bitmap selected
// into its own memory DC and guarded by a lock, made empty at a size or
// loaded from an uncompressed 24-bit BMP file, then copied, stretched or
// keyed onto other DCs and read, written and recoloured pixel by pixel.
// BmpWnd shows one MemBitmap stretched over its client area.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

#include <cstdint>
#include <memory>
#include <mutex>

class MemBitmap
{
  public:
    MemBitmap() = default;
    ~MemBitmap();
    MemBitmap(const MemBitmap&) = delete;
    MemBitmap& operator=(const MemBitmap&) = delete;

    void Release();
    // A picture of cx x cy screen pixels; the pixels are not cleared.
    bool Create(int cx, int cy);
    // Loads an uncompressed 24-bit BMP file. A file whose header does not fit
    // its size, or whose pixel data are shorter than its rows, is refused.
    bool CreateFrom(const wchar_t* path);

    void Draw(CDC* dc, const POINT& at);
    void DrawAt(CDC* dc, int x, int y);
    void DrawToHdc(HDC hdc, int x, int y);
    void DrawStretched(CDC* dc, const RECT& to);
    // The `from` part of the picture to (0, 0) of dc, unscaled.
    void DrawPart(CDC* dc, const RECT& from);
    // Pixels of the key colour are left out.
    void DrawTransparent(CDC* dc, int x, int y, COLORREF key);
    void DrawTransparentStretched(CDC* dc, const RECT& to, COLORREF key);

    // 0 outside the picture or when it is empty.
    COLORREF GetPixel(int x, int y);
    void SetPixel(int x, int y, COLORREF c);
    void GetSize(SIZE* out);
    // Every pixel that is neither `keep` nor `colour` becomes `colour`.
    void Recolour(COLORREF keep, COLORREF colour);

    bool IsEmpty();
    // The memory DC to draw the picture with; null when it is empty. For the
    // user-interface thread that owns the picture.
    CDC* GetDC() { return dc_.get(); }
    int32_t width = 0;
    int32_t height = 0;

  private:
    void ReleaseLocked();

    std::recursive_mutex lock_; // guards dc_ and bitmap_
    std::unique_ptr<CDC> dc_;
    CBitmap bitmap_;
};

class BmpWnd : public CWnd
{
  public:
    BmpWnd() = default;
    ~BmpWnd() override;

    MemBitmap picture;

  protected:
    void OnPaint() override;
};
