#include "app/gui/pcindicator.h"

#include "ui/widgets/picture.h"
#include "ui/widgets/picturefilelookup.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr int kBmp = 0;
constexpr COLORREF kBlack = RGB(0, 0, 0);

} // namespace

PcIndicator::~PcIndicator()
{
    if (m_hWnd)
        DestroyWindow();
}

bool PcIndicator::Load(const std::wstring& folder)
{
    picture_.Release();
    drawing_ = false;
    PictureFileLookup lookup;
    if (!lookup.Find(folder.c_str(), L"computer"))
        return false;
    if (lookup.extension == kBmp)
        return picture_.CreateFrom(lookup.path.c_str());
    Picture drawing;
    if (!drawing.Load(&lookup) || !picture_.Create(kDrawingWidth, kDrawingHeight))
        return false;
    const RECT all{0, 0, kDrawingWidth, kDrawingHeight};
    picture_.GetDC()->FillSolidRect(&all, kBlack);
    drawing.Draw(picture_.GetDC(), all);
    // Drawn in the gauge's ink, so it shows on any skin's background.
    picture_.Recolour(kBlack, theme().Colour(17));
    drawing_ = true;
    return true;
}

SIZE PcIndicator::Size()
{
    if (picture_.IsEmpty())
        return SIZE{kDrawingWidth, kDrawingHeight};
    SIZE size{};
    picture_.GetSize(&size);
    return size;
}

void PcIndicator::Draw(CDC* dc)
{
    const RECT all{0, 0, width, height};
    dc->FillSolidRect(&all, theme().Colour(16));
    if (picture_.IsEmpty())
        return;
    if (drawing_)
        picture_.DrawTransparentStretched(dc, all, kBlack);
    else
        picture_.DrawStretched(dc, all);
}
