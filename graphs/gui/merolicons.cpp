/*
 * Loads a set of pictures from a folder on the first request and keeps them in one shared colour.
 * Get triggers Load, which fills the array and then recolours it, so a colour set before the first
 * request is just stored and takes effect there. Later colour changes repaint the same bitmaps in
 * place, so pointers handed out earlier show the new colour too.
 */
#include "graphs/gui/merolicons.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/picture.h"
#include "ui/widgets/picturefilelookup.h"

namespace
{

// The files ("<name>.bmp"), in the order the pictures are loaded.
const wchar_t* const kNames[MerolIcons::kPictures] = {
    L"motor", L"bearing", L"iso", L"unbalance", L"looseness", L"misalignment", L"other",
};
constexpr int kBmp = 0;

// A ".bmp" picture as it is; any other (a vector drawing) drawn at the
// vector size onto black, the colour that stays.
std::unique_ptr<MemBitmap> load_picture(const std::wstring& folder, const wchar_t* name)
{
    PictureFileLookup lookup;
    if (!lookup.Find(folder.c_str(), name))
        return nullptr;
    auto bitmap = std::make_unique<MemBitmap>();
    if (lookup.extension == kBmp)
        return bitmap->CreateFrom(lookup.path.c_str()) ? std::move(bitmap) : nullptr;
    Picture picture;
    if (!picture.Load(&lookup) || !bitmap->Create(MerolIcons::kVectorSize, MerolIcons::kVectorSize))
        return nullptr;
    const RECT all{0, 0, MerolIcons::kVectorSize, MerolIcons::kVectorSize};
    bitmap->GetDC()->FillSolidRect(&all, RGB(0, 0, 0));
    picture.Draw(bitmap->GetDC(), all);
    return bitmap;
}

} // namespace

MerolIcons::MerolIcons(std::wstring folder, COLORREF colour) : folder_(std::move(folder)), colour_(colour) {}

// Defined here because destroying the unique_ptr members needs the complete MemBitmap type, which
// the header just declares.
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
    // Set before the files are read, so a picture that fails to load stays null and is not
    // searched for again on later calls.
    loaded_ = true;
    for (int i = 0; i < kPictures; ++i)
        pictures_[size_t(i)] = load_picture(folder_, kNames[i]);
    Recolour();
}

void MerolIcons::SetColour(COLORREF colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    Recolour();
}

void MerolIcons::Recolour()
{
    for (const std::unique_ptr<MemBitmap>& picture : pictures_)
        if (picture)
            picture->Recolour(RGB(0, 0, 0), colour_);
}
