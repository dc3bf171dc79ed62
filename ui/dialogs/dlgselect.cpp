/*
 * Lays out a caption over a list, lets a subclass fill it and ends with 1 when a row is chosen.
 * OnInitDialog builds the list at a provisional size, fills it and then either keeps that size or
 * shrinks the window around the content. Enter and the list's own notifications both end in
 * Choose, which lets OnOK store the result before the modal loop ends.
 */
#include "ui/dialogs/dlgselect.h"

#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "text/paramtexts.h"
#include "text/triggertexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

CString ManualEntryRowText()
{
    return CString(lang::Common::ManualEntry());
}

CString SpeedToStr::operator()(const double& value) const
{
    // isSpeed picks the user's unit: the speed unit when true, else the frequency unit.
    return isSpeed ? FormatInUserUnitB(value, digits, trimZeros)
                   : FormatInUserUnitA(value, digits, trimZeros);
}

DlgSelect::DlgSelect(const CString& caption) : caption_(caption) {}

DlgSelect::~DlgSelect()
{
    if (m_hWnd)
        DestroyWindow();
}

bool DlgSelect::OnInitDialog()
{
    OnPrepare();
    MyDialog::OnInitDialog();
    Theme& t = theme();
    const DialogSkin skin = dialog_skin();
    framePen = &t.selectionFramePen;

    const RECT page = DialogPageRect();
    const int pageWidth = page.right - page.left;
    const int h = GetFontHeight(skin.detailFont);
    const int topLine = page.top + 3 * h;
    int w = 3 * pageWidth / 4;
    // Without fixedHeight this is the greatest height the list may take: a page from 0 to 480 with
    // h = 20 gives topLine = 60 and height = 480 - 5 - 60 = 415.
    int height = fixedHeight ? 3 * (page.bottom - DialogContentTop()) / 4 : page.bottom - h / 4 - topLine;
    // Laid out first at the final width, then placed.
    SetWindowPos(nullptr, page.left, topLine, w, std::max(height, 1), SWP_NOZORDER);

    CString caption = caption_;
    const CSize c = FitTextToWidth(skin.font, caption, w - 16, true);
    captionLabel_.Setup(&caption, this, skin.font, textColor, backgroundBrush, 8, 8, c.cx, c.cy, SS_LEFT,
                        true);

    MyListBox::Placement p;
    p.minX = p.left = 8;
    p.maxX = p.right = w - 8;
    p.minY = p.top = c.cy + 11;
    p.maxY = p.bottom = std::max(p.top, height - 8);
    list_.CreateList(p, this, this, 1);
    list_.style.labelFont = skin.detailFont;
    list_.style.headerFont = &t.fontTextBold;
    FillList();
    // Needs the rows in place, since the list takes its size from them; the window is measured
    // from that size further down.
    list_.FitToContent(true);
    list_.ShowWindow(SW_SHOW);
    // The row to select must already exist, so this follows FillList.
    list_.SetCurSel(selectedIndex, true);
    busyNote.reset();

    if (fixedHeight) {
        SetWindowPos(nullptr, pageWidth / 2 + page.left - w / 2, topLine, w, height, SWP_NOZORDER);
    } else {
        RECT listRect{}, labelRect{};
        list_.GetWindowRect(&listRect);
        ScreenToClient(&listRect);
        captionLabel_.GetWindowRect(&labelRect);
        ScreenToClient(&labelRect);
        // The wider of list and caption decides the width, with a margin of 8. Both rectangles
        // were converted to client coordinates first, so their right and bottom edges count from
        // the dialog's corner.
        w = std::max(listRect.right, labelRect.right) + 8;
        height = listRect.bottom + 8;
        // Centred between topLine and the page's bottom: with 60 and 480 a height of 200 puts the
        // top at 270 - 100 = 170.
        SetWindowPos(nullptr, pageWidth / 2 + page.left - w / 2, (page.bottom + topLine) / 2 - height / 2, w,
                     height, SWP_NOZORDER);
    }

    if (SoftKeyPanelActive()) {
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kHome, softkey::kUp, softkey::kDown})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::RefreshButtons();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.SetDialogKeys(false, false, true, true);
        legend.RefreshPage(false);
    }
    return true;
}

void DlgSelect::Choose()
{
    // Nothing to choose from: OK picks no row.
    if (list_.Count() == 0)
        return;
    // DlgSelectValue stores selectedIndex here, so it must run before the loop ends and the caller
    // reads the index.
    OnOK();
    EndModalLoop(1);
}

BOOL DlgSelect::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return MyDialog::PreTranslateMessage(msg);
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (IsExtraFunctionKey(vk))
        return CWnd::PreTranslateMessage(msg);
    if (KeyDisabledOnStrip(vk))
        return TRUE;
    switch (vk) {
    case VK_UP:
        list_.OnKeyUp();
        return TRUE;
    case VK_DOWN:
        list_.OnKeyDown();
        return TRUE;
    case VK_RETURN:
        // Enter does not reach the base class, so an empty list can refuse it.
        Choose();
        return TRUE;
    default:
        return MyDialog::PreTranslateMessage(msg);
    }
}

LRESULT DlgSelect::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SELECT_NOTIFY) {
        const int code = static_cast<int>(wParam);
        if (code == listcode::Chosen || code == listcode::RightEdge)
            Choose();
        return 0;
    }
    return MyDialog::WindowProc(message, wParam, lParam);
}
