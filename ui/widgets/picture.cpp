#include "ui/widgets/picture.h"

#include "core/log/logger.h"
#include "ui/widgets/picturefilelookup.h"

namespace
{

constexpr int kBmp = 0;
constexpr int kEmf = 1;

} // namespace

Picture::~Picture()
{
    Clear();
}

void Picture::Clear()
{
    if (metafile_ != nullptr)
        DeleteEnhMetaFile(metafile_);
    metafile_ = nullptr;
    bitmap_.reset();
}

bool Picture::Load(const PictureFileLookup* source)
{
    Clear();
    colourKeyed_ = false;
    if (source == nullptr || source->path.empty())
        return false;
    colourKeyed_ = source->extension == kBmp;
    if (source->extension == kEmf) {
        metafile_ = GetEnhMetaFile(source->path.c_str());
        if (metafile_ != nullptr)
            return true;
    } else {
        auto image = std::make_unique<CImage>();
        if (SUCCEEDED(image->Load(source->path.c_str()))) {
            bitmap_ = std::move(image);
            return true;
        }
    }
    MainLog.LogFormat(0, L"Error loading picture %s", source->path.c_str());
    Clear();
    return false;
}

void Picture::Draw(CDC* dc, const RECT& rect) const
{
    if (dc == nullptr)
        return;
    if (bitmap_)
        bitmap_->Draw(dc->m_hDC, rect);
    else if (metafile_ != nullptr)
        PlayEnhMetaFile(dc->m_hDC, metafile_, &rect);
}

void Picture::DrawAt(CDC* dc, int x, int y) const
{
    if (dc != nullptr && bitmap_)
        bitmap_->Draw(dc->m_hDC, x, y);
}

void Picture::DrawKeyed(CDC* dc, const RECT& rect, COLORREF key) const
{
    if (dc == nullptr)
        return;
    if (bitmap_ && colourKeyed_)
        bitmap_->TransparentBlt(dc->m_hDC, rect, key);
    else
        Draw(dc, rect);
}

SIZE Picture::GetSize() const
{
    if (bitmap_)
        return SIZE{bitmap_->GetWidth(), bitmap_->GetHeight()};
    return GetEnhMetaFileSize(metafile_);
}

int Picture::GetWidth() const
{
    return bitmap_ ? bitmap_->GetWidth() : -1;
}

int Picture::GetHeight() const
{
    return bitmap_ ? bitmap_->GetHeight() : -1;
}
