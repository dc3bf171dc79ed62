/*
 * Shows a caption above a picture that was drawn before the dialog opened. The caller sets the
 * rectangle and the caption first, because PrepareBitmap computes the layout from both and returns
 * the DC to draw into. OnInitDialog then moves the window to the same rectangle, and OnPaint
 * copies the finished bitmap to its place.
 */
#include "ui/dialogs/dlgimage.h"

#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

DlgImage::~DlgImage()
{
    if (m_hWnd)
        DestroyWindow();
}

void DlgImage::SetRect(int left, int top, int right, int bottom)
{
    dialogRect_ = RECT{left, top, right, bottom};
}

CDC* DlgImage::PrepareBitmap()
{
    const int w = dialogRect_.right - dialogRect_.left;
    const int h = dialogRect_.bottom - dialogRect_.top;
    CString caption = caption_;
    const CSize c = FitTextToWidth(dialog_skin().font, caption, w - 10, true);
    // The fitted text is kept because OnPaint draws caption_ into the rectangle measured for it.
    caption_ = caption;
    captionRect_ = RECT{5, 5, w - 5, static_cast<int>(c.cy) + 5};
    // A dialog of 400 by 300 with a caption 20 high gives a picture from (5, 30) to (395, 295),
    // which matches the bitmap's 390 by 265.
    pictureRect_ = RECT{5, static_cast<int>(c.cy) + 10, w - 5, h - 5};
    if (w - 10 <= 0 || h - c.cy - 15 <= 0 || !picture_.Create(w - 10, h - static_cast<int>(c.cy) - 15))
        return nullptr;
    return picture_.GetDC();
}

bool DlgImage::OnInitDialog()
{
    MyDialog::OnInitDialog();
    if (SoftKeyPanelActive()) {
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kHome})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::RefreshButtons();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk), lang::Buttons::Ok(), 1, 0);
        legend.RefreshPage(false);
    }
    SetWindowPos(nullptr, dialogRect_.left, dialogRect_.top, dialogRect_.right - dialogRect_.left,
                 dialogRect_.bottom - dialogRect_.top, SWP_NOZORDER);
    return true;
}

void DlgImage::OnPaint()
{
    CPaintDC dc(this);
    Theme& t = theme();
    RECT client;
    GetClientRect(&client);
    dc.FillRect(&client, t.Brush(6));
    DrawFrame(&dc, client);
    CFont* old = dc.SelectObject(dialog_skin().font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(textColor);
    RECT caption = captionRect_;
    dc.DrawText(caption_.str().c_str(), -1, &caption, DT_CENTER | DT_NOPREFIX);
    dc.SelectObject(old);
    // Without a bitmap the frame and the caption are still drawn.
    if (!picture_.IsEmpty())
        picture_.Draw(&dc, POINT{pictureRect_.left, pictureRect_.top});
}
