#pragma once
// One skin picture file, loaded once and drawn as often as needed: a raster
// picture (".bmp", ".png", ".jpg", ".jpeg", ".gif") or a vector picture (the
// ".emf" name, read from our SVG drawing beside it). A ".bmp" picture is
// colour keyed: DrawKeyed leaves exactly the key colour transparent. The
// other raster formats keep their own transparency.

#include "platform/gui/gdi.h"
#include "platform/gui/picture.h"

#include <memory>

struct PictureFileLookup;

class Picture
{
  public:
    Picture() = default;
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Drops the old picture, then loads the file the lookup found. False,
    // with one "Error loading picture" line in the main log when a file was
    // named, when nothing could be loaded.
    bool Load(const PictureFileLookup* source);
    // Scaled into the rectangle; nothing when empty.
    void Draw(CDC* dc, const RECT& rect) const;
    // A raster picture at its own size with its top-left corner at (x, y);
    // nothing for a vector picture or an empty one.
    void DrawAt(CDC* dc, int x, int y) const;
    // Scaled into the rectangle with the key colour transparent for a
    // colour-keyed picture; like Draw for any other.
    void DrawKeyed(CDC* dc, const RECT& rect, COLORREF key) const;
    // The raster picture's size; -1 for a vector picture or none.
    int GetWidth() const;
    int GetHeight() const;
    // The picture's own size, raster or vector; 0 x 0 for none.
    SIZE GetSize() const;
    void Clear();

    bool IsEmpty() const { return metafile_ == nullptr && bitmap_ == nullptr; }
    bool IsVector() const { return metafile_ != nullptr; }
    bool IsColourKeyed() const { return colourKeyed_; }

  private:
    HENHMETAFILE metafile_ = nullptr;
    std::unique_ptr<CImage> bitmap_;
    bool colourKeyed_ = false;
};
