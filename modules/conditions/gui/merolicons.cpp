/*
 * Loads a fixed set of bitmaps from one folder at the first request and keeps them tinted in one
 * colour. Get triggers Load, which reads the files and then applies the colour. A file that cannot
 * be read leaves its entry null, and Get returns that null.
 */
#include "modules/conditions/gui/merolicons.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "ui/membitmap.h"

namespace
{

// The files, in the order the pictures are loaded.
const wchar_t* const kFiles[MerolIcons::kPictures] = {
    L"motor.bmp",     L"bearing.bmp",      L"iso.bmp",   L"unbalance.bmp",
    L"looseness.bmp", L"misalignment.bmp", L"other.bmp",
};

} // namespace

MerolIcons::MerolIcons(std::wstring folder, COLORREF colour) : folder_(std::move(folder)), colour_(colour) {}

MerolIcons::~MerolIcons() = default;

MerolIcons& MerolIcons::Global()
{
    static MerolIcons icons(k7700::app_paths().bmp_dir);
    return icons;
}

MemBitmap* MerolIcons::Get(Picture picture)
{
    if (picture < 0 || picture >= kPictures)
        return nullptr;
    if (!loaded_)
        Load();
    return pictures_[size_t(picture)].get();
}

void MerolIcons::Load()
{
    // Set whatever the outcome, so a missing file is not looked for again on every request.
    loaded_ = true;
    for (int i = 0; i < kPictures; ++i) {
        auto picture = std::make_unique<MemBitmap>();
        const std::wstring path = k7700::join_path(folder_, kFiles[i]);
        if (picture->CreateFrom(path.c_str()))
            pictures_[size_t(i)] = std::move(picture);
    }
    Recolour();
}

void MerolIcons::SetColour(COLORREF colour)
{
    if (colour == colour_)
        return;
    // Before the first load there is nothing to repaint; the colour is kept and Load applies it.
    colour_ = colour;
    Recolour();
}

void MerolIcons::Recolour()
{
    for (const std::unique_ptr<MemBitmap>& picture : pictures_)
        if (picture)
            picture->Recolour(RGB(0, 0, 0), colour_);
}
