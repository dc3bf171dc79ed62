/*
 * Loads enhanced metafiles and plays them into a rectangle. A picture owns its handle and deletes
 * it; the list keeps only files that loaded, so its indices count those alone.
 */
#include "ui/widgets/emfpicture.h"

#include "core/log/logger.h"

EmfPicture::~EmfPicture()
{
    Free();
}

void EmfPicture::Free()
{
    if (picture_ != nullptr)
        DeleteEnhMetaFile(picture_);
    picture_ = nullptr;
}

bool EmfPicture::Load(const std::wstring& path)
{
    // Freed first, so a failed load leaves the object empty.
    Free();
    picture_ = GetEnhMetaFile(path.c_str());
    if (picture_ == nullptr)
        MainLog.LogFormat(0, L"Error loading picture %s", path.c_str());
    return picture_ != nullptr;
}

bool EmfPicture::Draw(CDC* dc, const RECT& rect) const
{
    if (dc == nullptr || picture_ == nullptr)
        return false;
    PlayEnhMetaFile(dc->m_hDC, picture_, &rect);
    return true;
}

bool EmfPictureList::Add(const std::wstring& path)
{
    auto picture = std::make_unique<EmfPicture>();
    if (!picture->Load(path))
        return false;
    pictures_.push_back(std::move(picture));
    return true;
}

void EmfPictureList::Draw(CDC* dc, const RECT& rect, size_t index) const
{
    if (pictures_.empty())
        return;
    // An index out of range shows the first picture.
    pictures_[index < pictures_.size() ? index : 0]->Draw(dc, rect);
}
