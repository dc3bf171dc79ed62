/*
 * Keeps one shared set of fault pictures and tints them on request. Load fills the slots once,
 * Recolour changes the pixels that are not black, and Get hands out a pointer the set still owns.
 * Reset frees the pictures, so pointers obtained earlier must not be used after it.
 */
#include "modules/conditions/gui/faulticons.h"

#include "core/fs/filesystem.h"
#include "ui/membitmap.h"
#include "ui/picture.h"
#include "ui/picturefilelookup.h"
#include "ui/skin.h"

namespace
{

// Same order as the Icon enum, because Get uses the enum value as the index.
constexpr const wchar_t* kNames[FaultIconSet::kIconCount] = {
    L"motor", L"bearing", L"iso", L"unbalance", L"looseness", L"misalignment", L"other"};
constexpr int kBmp = 0;

// A ".bmp" picture as it is; any other (our vector drawings) drawn at the
// vector size onto black, the transparent colour.
std::unique_ptr<MemBitmap> load_picture(const std::wstring& folder, const wchar_t* name)
{
    PictureFileLookup lookup;
    if (!lookup.Find(folder.c_str(), name))
        return nullptr;
    auto bitmap = std::make_unique<MemBitmap>();
    if (lookup.extension == kBmp)
        return bitmap->CreateFrom(lookup.path.c_str()) ? std::move(bitmap) : nullptr;
    Picture picture;
    if (!picture.Load(&lookup) || !bitmap->Create(FaultIconSet::kVectorSize, FaultIconSet::kVectorSize))
        return nullptr;
    const RECT all{0, 0, FaultIconSet::kVectorSize, FaultIconSet::kVectorSize};
    bitmap->GetDC()->FillSolidRect(&all, RGB(0, 0, 0));
    picture.Draw(bitmap->GetDC(), all);
    return bitmap;
}

} // namespace

FaultIconSet::FaultIconSet() = default;
FaultIconSet::~FaultIconSet() = default;

FaultIconSet& FaultIconSet::Instance()
{
    static FaultIconSet set;
    return set;
}

void FaultIconSet::Load(const std::wstring& folder)
{
    if (loaded_)
        return;
    for (int i = 0; i < kIconCount; ++i)
        icons_[size_t(i)] = load_picture(folder, kNames[i]);
    // Set even when some pictures failed, so those are not tried again until Reset.
    loaded_ = true;
    // Fresh pictures still have their own colours, so the next Recolour must run even for the
    // colour used before.
    coloured_ = false;
}

void FaultIconSet::Load()
{
    Load(k7700::join_path(skin().builtInDirectory, L"merol"));
}

void FaultIconSet::Recolour(COLORREF colour)
{
    // colour_ starts as 0, which is also black, so the flag is needed to tell an untinted set from
    // a black one.
    if (coloured_ && colour == colour_)
        return;
    for (auto& icon : icons_)
        if (icon)
            icon->Recolour(RGB(0, 0, 0), colour);
    colour_ = colour;
    coloured_ = true;
}

MemBitmap* FaultIconSet::Get(Icon icon) const
{
    return icons_[size_t(icon)].get();
}

void FaultIconSet::Reset()
{
    for (auto& icon : icons_)
        icon.reset();
    loaded_ = false;
    coloured_ = false;
}
