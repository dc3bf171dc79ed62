/*
 * Loads and shows the PC-connection mark. A bitmap is taken as it is, while a drawing is rendered
 * onto a key-coloured bitmap and then recoloured. Load must run before Size if the mark is to take
 * a bitmap's own dimensions.
 */
#include "app/gui/pcindicator.h"

#include "ui/widgets/picture.h"
#include "ui/widgets/picturefilelookup.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr int kBmp = 0;
// The colour the bitmap window leaves out of its picture.
constexpr COLORREF kKeyColour = RGB(150, 123, 21);

} // namespace

bool PcIndicator::Load(const std::wstring& folder)
{
    picture.Release();
    PictureFileLookup lookup;
    if (!lookup.Find(folder.c_str(), L"computer"))
        return false;
    if (lookup.extension == kBmp)
        return picture.CreateFrom(lookup.path.c_str());
    Picture drawing;
    if (!drawing.Load(&lookup) || !picture.Create(kDrawingWidth, kDrawingHeight))
        return false;
    const RECT all{0, 0, kDrawingWidth, kDrawingHeight};
    // The fill comes first so that pixels the drawing leaves untouched hold the key colour and
    // drop out of the mark.
    picture.GetDC()->FillSolidRect(&all, kKeyColour);
    drawing.Draw(picture.GetDC(), all);
    // Drawn in the gauge's ink, so it shows on any skin's background.
    picture.Recolour(kKeyColour, theme().Colour(17));
    return true;
}

SIZE PcIndicator::Size()
{
    // Without a picture the mark still gets a usable 24 by 18 size.
    if (picture.IsEmpty())
        return SIZE{kDrawingWidth, kDrawingHeight};
    SIZE size{};
    picture.GetSize(&size);
    return size;
}

bool PcIndicator::CreateMark(CWnd* parent, const RECT& rect)
{
    return CWnd::Create(nullptr, L"", WS_CHILD | WS_CLIPSIBLINGS, rect, parent, static_cast<UINT>(-1)) !=
           FALSE;
}

void PcIndicator::Redraw()
{
    Invalidate();
    UpdateWindow();
}
