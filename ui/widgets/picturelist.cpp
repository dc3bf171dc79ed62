#include "ui/widgets/picturelist.h"

PictureList::~PictureList()
{
    Clear();
}

bool PictureList::Add(const std::wstring& path)
{
    HENHMETAFILE picture = GetEnhMetaFile(path.c_str());
    if (picture == nullptr)
        return false;
    pictures_.push_back(picture);
    return true;
}

void PictureList::Play(CDC* dc, const RECT& rect, size_t index) const
{
    if (dc != nullptr && index < pictures_.size())
        PlayEnhMetaFile(dc->m_hDC, pictures_[index], &rect);
}

void PictureList::Clear()
{
    for (HENHMETAFILE picture : pictures_)
        DeleteEnhMetaFile(picture);
    pictures_.clear();
}
