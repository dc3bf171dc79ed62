/*
 * Renders a picture once into a bitmap held by a memory DC, so that later painting is a plain
 * copy. RenderSkinPicture loads the file and hands it to Render, and Draw then copies, stretches
 * or centres the result. A non-null DC handle marks the object as filled; Free clears it and
 * resets the size.
 */
#include "ui/widgets/memorypicture.h"

#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/picture.h"
#include "ui/widgets/picturefilelookup.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/theme.h"

#include <QImage>

MemoryPicture::~MemoryPicture()
{
    Free();
}

void MemoryPicture::Free()
{
    // The old bitmap goes back into the DC first, because GDI does not delete a bitmap that is
    // still selected.
    if (dc_.m_hDC) {
        dc_.SelectObject(old_);
        dc_.DeleteDC();
    }
    old_ = nullptr;
    bitmap_.DeleteObject();
    width = height = 0;
}

void MemoryPicture::Render(const Picture* picture, int w, int h, CBrush* background, int mirror)
{
    Free();
    if (picture && picture->GetWidth() >= 0) {
        w = picture->GetWidth();
        h = picture->GetHeight();
    }
    w = std::max(w, 0);
    h = std::max(h, 0);
    dc_.CreateCompatibleDC(nullptr);
    bitmap_.CreateCompatibleBitmap(&dc_, w, h);
    old_ = dc_.SelectObject(&bitmap_);
    width = w;
    height = h;
    const RECT all{0, 0, w, h};
    if (background) {
        dc_.FillRect(&all, background);
        dc_.FrameRect(&all, background);
    }
    if (picture)
        picture->DrawKeyed(&dc_, all, skin().transparentColour);
    if (mirror == 1) {
        if (QImage* image = dc_.GetImage())
            *image = image->mirrored(true, false);
    }
}

void MemoryPicture::Draw(CDC* dc, const RECT* rect)
{
    if (IsEmpty() || !dc || !rect)
        return;
    const int rw = rect->right - rect->left;
    const int rh = rect->bottom - rect->top;
    if (rw == width && rh == height) {
        dc->BitBlt(rect->left, rect->top, width, height, &dc_, 0, 0, SRCCOPY);
        return;
    }
    if (!IsPanelLayout()) {
        dc->StretchBlt(rect->left, rect->top, rw, rh, &dc_, 0, 0, width, height, SRCCOPY);
        return;
    }
    dc->FillRect(rect, theme().Brush(18));
    // Centred: a 48 pixel wide picture in a rectangle from 0 to 80 starts at 40 - 24 = 16.
    dc->BitBlt((rect->left + rect->right) / 2 - width / 2, (rect->top + rect->bottom) / 2 - height / 2, width,
               height, &dc_, 0, 0, SRCCOPY);
}

bool RenderSkinPicture(MemoryPicture& out, const PictureFileLookup& source, int w, int h, CBrush* background,
                       int mirror)
{
    // Both failure returns leave `out` untouched, so a caller that wants it empty must clear it
    // beforehand.
    if (!source.Found())
        return false;
    Picture picture;
    if (!picture.Load(&source))
        return false;
    out.Render(&picture, w, h, background, mirror);
    return true;
}
