#pragma once
// A picture prepared once for fast drawing: a memory DC with a bitmap of the
// picture's size, the picture drawn on a background brush. Key buttons draw
// their faces and backgrounds from these.

#include "platform/gui/gdi.h"

class Picture;

class MemoryPicture
{
  public:
    MemoryPicture() = default;
    ~MemoryPicture();
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;

    // Drops the old picture, then makes a bitmap of the raster picture's own
    // size (of width x height for a vector picture or none), fills and
    // frames it with the background brush and draws the picture into it
    // with the skin's transparent colour as key, mirrored left to right
    // when `mirror` is 1.
    void Render(const Picture* picture, int width, int height, CBrush* background, int mirror);
    // A rectangle of the picture's size gets the picture at its top-left
    // corner.
    // Otherwise, in the key-legend layouts the picture is stretched into the
    // rectangle; in the panel layouts the rectangle is filled with the
    // key-panel background and the picture is copied unscaled, centred.
    void Draw(CDC* dc, const RECT* rect);

    // Drops the picture: empty again.
    void Clear() { Free(); }
    bool IsEmpty() const { return dc_.m_hDC == nullptr; }
    int width = 0;
    int height = 0;

  private:
    void Free();
    CDC dc_;
    CBitmap bitmap_;
    CBitmap* old_ = nullptr;
};

struct PictureFileLookup;
// Renders the skin picture when its file loads; otherwise the memory
// picture stays empty (and the failure is logged). False then.
bool RenderSkinPicture(MemoryPicture& out, const PictureFileLookup& picture, int width, int height,
                       CBrush* background, int mirror);
