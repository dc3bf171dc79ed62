/*
 * Shows one picture file with its caption and turns horizontal swipes into gallery calls. SetImage
 * leaves either a loaded picture or a failure text, and Draw chooses between them by whether
 * message_ is empty. A picture is fitted twice: Fit shapes the window to it inside the remembered
 * area, and DrawImage fits it again into what the caption leaves. DrawCaption sets pictureArea_
 * and the font that DrawMessage relies on, so it has to run before both.
 */
#include "ui/widgets/imagewnd.h"

#include "text/errortexts.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

namespace
{

// Pixels a press must travel sideways before its release turns the page.
constexpr int kSwipeDistance = 10;

bool has_area(const RECT& r)
{
    return r.right > r.left && r.bottom > r.top;
}

} // namespace

// Font and brush are borrowed from the theme and have to outlive the window's use of them; the
// colour is a copy.
ImageWnd::ImageWnd()
    : captionFont_(&theme().fontText), background_(&theme().graph.backgroundBrush),
      captionColour_(theme().graph.textSelected)
{
}

ImageWnd::~ImageWnd() = default;

void ImageWnd::SetImage(const CString& path, const CString& caption)
{
    path_ = path;
    caption_ = caption;
    picture_.Destroy();
    const HRESULT result = picture_.Load(path.GetString());
    if (FAILED(result)) {
        // Makes sure no partly loaded picture remains, so HasPicture is false whenever a failure
        // text is set.
        picture_.Destroy();
        message_ = HResultText(static_cast<uint32_t>(E_FAIL));
    } else {
        message_.Empty();
        Fit();
    }
    if (m_hWnd)
        Redraw();
}

void ImageWnd::SetImageFile(const CString& path)
{
    const std::wstring text = path.str();
    const size_t cut = text.find_last_of(L"\\/");
    // Either slash counts as a separator: "pics/a.png" gives "a.png". A path without one is the
    // caption as a whole.
    SetImage(path, CString(cut == std::wstring::npos ? text : text.substr(cut + 1)));
}

void ImageWnd::SetFitArea(const RECT& area)
{
    // The area is kept even when Fit can do nothing yet, so a later SetImage applies it once the
    // window exists.
    fitArea_ = area;
    Fit();
}

void ImageWnd::Fit()
{
    if (picture_.IsNull() || !has_area(fitArea_) || !m_hWnd)
        return;
    const RECT r =
        FitRectKeepAspect(fitArea_, picture_.GetWidth(), picture_.GetHeight(), enlarge, alignBottomRight);
    MoveWindow(&r, TRUE);
}

RECT ImageWnd::FitRectKeepAspect(const RECT& area, int w, int h, bool enlargeSmall, bool bottomRight)
{
    const int areaW = area.right - area.left;
    const int areaH = area.bottom - area.top;
    int width = w;
    int height = h;
    // A zero width or height skips the scaling and with it the division by zero.
    if (w > 0 && h > 0 && (enlargeSmall || w > areaW || h > areaH)) {
        width = areaW;
        // Width is matched first, and height takes over if that is too tall. A 400 × 300 picture
        // in a 200 × 100 area gives 200 × 150, then 133 × 100; centred, it spans 34 to 167.
        height = h * areaW / w;
        if (height > areaH) {
            height = areaH;
            width = w * areaH / h;
        }
    }
    RECT r{};
    if (bottomRight) {
        r.right = area.right;
        r.bottom = area.bottom;
        r.left = r.right - width;
        r.top = r.bottom - height;
    } else {
        r.left = (area.left + area.right) / 2 - width / 2;
        r.top = (area.top + area.bottom) / 2 - height / 2;
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    return r;
}

void ImageWnd::Draw(CDC* dc)
{
    RECT client{};
    GetClientRect(&client);
    if (background_ != nullptr)
        dc->FillRect(&client, background_);
    // pictureArea_ is private, so an override of DrawCaption has to call this class's version to
    // keep the area current.
    DrawCaption(dc);
    if (!has_area(pictureArea_))
        return;
    if (!message_.IsEmpty())
        DrawMessage(dc);
    else
        DrawImage(dc);
}

void ImageWnd::DrawCaption(CDC* dc)
{
    dc->SetTextColor(captionColour_);
    dc->SetBkMode(TRANSPARENT);
    if (captionFont_ != nullptr)
        dc->SelectObject(captionFont_);
    GetClientRect(&pictureArea_);
    if (caption_.IsEmpty())
        return;
    RECT line = pictureArea_;
    // The height is measured after the caption font is selected. In a window shorter than this
    // line pictureArea_ ends up without area, and Draw stops there.
    line.bottom = line.top + GetTextHeight(dc);
    dc->DrawText(caption_.GetString(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pictureArea_.top = line.bottom;
}

void ImageWnd::DrawMessage(CDC* dc)
{
    CString text = message_;
    FitTextToWidth(dc, text, pictureArea_.right - pictureArea_.left, true);
    RECT r = pictureArea_;
    dc->DrawText(text.GetString(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

void ImageWnd::DrawImage(CDC* dc)
{
    // Before the first SetImage there is neither a failure text nor a picture.
    if (picture_.IsNull())
        return;
    const RECT r =
        FitRectKeepAspect(pictureArea_, picture_.GetWidth(), picture_.GetHeight(), enlarge, alignBottomRight);
    dc->SetStretchBltMode(HALFTONE);
    // StretchBlt with SRCCOPY ignores transparency, so pictures with an alpha channel are blended
    // over the background instead.
    if (picture_.HasAlphaChannel()) {
        const RECT source{0, 0, picture_.GetWidth(), picture_.GetHeight()};
        picture_.AlphaBlend(dc->GetSafeHdc(), r, source);
    } else {
        picture_.StretchBlt(dc->GetSafeHdc(), r, SRCCOPY);
    }
}

void ImageWnd::OnPaint()
{
    Draw(&memDC);
    CWndDoubleBuffer::OnPaint();
}

void ImageWnd::OnLButtonDown(UINT flags, CPoint point)
{
    pressX_ = point.x;
    pressY_ = point.y;
    CWndDoubleBuffer::OnLButtonDown(flags, point);
}

void ImageWnd::OnLButtonDblClk(UINT flags, CPoint point)
{
    // The second of two quick presses arrives as a double click, so a swipe begun by it needs its
    // start noted here.
    pressX_ = point.x;
    pressY_ = point.y;
    CWndDoubleBuffer::OnLButtonDblClk(flags, point);
}

void ImageWnd::OnLButtonUp(UINT flags, CPoint point)
{
    CWndDoubleBuffer::OnLButtonUp(flags, point);
    if (gallery_ == nullptr)
        return;
    // A press at 200 released at 185 gives -15 and asks for the next picture; exactly 10 pixels
    // either way does nothing. Vertical travel is not considered.
    const int dx = point.x - pressX_;
    if (dx < -kSwipeDistance)
        gallery_->Next();
    else if (dx > kSwipeDistance)
        gallery_->Previous();
}
