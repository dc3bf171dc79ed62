/*
 * Turns key presses into a new main window rectangle. OnInitDialog labels the keys, picks which
 * keys toggle and reset, and loads the present rectangle into current. PreTranslateMessage then
 * changes current, one edge and one pixel per arrow press, and Apply passes it on to the layout
 * metrics and the main window before the dialog places and repaints itself. OnPaint shows the
 * numbers from ReadoutText, so each step can be read off at once.
 */
#include "ui/dialogs/windowposdlg.h"

#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

WindowPosDlg::~WindowPosDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

bool WindowPosDlg::OnInitDialog()
{
    MyDialog::OnInitDialog();
    if (SoftKeyPanelActive()) {
        for (UINT vk : {VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
            SoftKeys::SetKeyTextRef(SoftKeys::IndexOfVk(vk), nullptr, true, nullptr, nullptr);
        SoftKeys::SetKeyText(SoftKeys::IndexOfVk(VK_F2), CString(lang::Buttons::Shift().c_str()), true,
                             nullptr, nullptr);
        SoftKeys::SetKeyText(SoftKeys::IndexOfVk(VK_F7), CString(lang::Profiles::Factory().c_str()), true,
                             nullptr, nullptr);
        // PreTranslateMessage compares against these two members, so they must match the keys
        // labelled just above: F2 and F7 with the soft-key panel, F10 and F3 with the key legend.
        toggleKey = VK_F2;
        resetKey = VK_F7;
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk),
                          CString(lang::Buttons::Ok().c_str()), 1, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kClose),
                          CString(lang::Buttons::Close().c_str()), 1, 0);
        const std::pair<int, int> arrows[] = {{KeyLegend::kUpKey, sharedkey::kUp},
                                              {KeyLegend::kDownKey, sharedkey::kDown},
                                              {KeyLegend::kLeftKey, sharedkey::kLeft},
                                              {KeyLegend::kRightKey, sharedkey::kRight}};
        for (const auto& [key, picture] : arrows)
            legend.SetKeyText(key, SharedKeyPicture(picture), CString(), 1, 0);
        legend.SetKeyText(KeyLegend::kShiftKey, nullptr, CString(lang::Buttons::Shift().c_str()), 1, 0);
        legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(lang::Profiles::Factory().c_str()), 1, 0);
        toggleKey = VK_F10;
        resetKey = VK_F3;
    }
    // The normal position is the restored rectangle, whatever the window's present show state.
    // Without a main window both rectangles keep their earlier values.
    if (CWnd* main = AfxGetMainWnd()) {
        WINDOWPLACEMENT placement{};
        main->GetWindowPlacement(&placement);
        start = current = placement.rcNormalPosition;
    }
    Place();
    return true;
}

// Lays the dialog as a band across the main window's client width. With a page top of 0 and a page
// height of 480 it starts at 120 and is 240 high.
void WindowPosDlg::Place()
{
    const LayoutMetrics& lm = layout_metrics();
    RECT client{0, 0, 0, 0};
    if (CWnd* main = AfxGetMainWnd())
        main->GetClientRect(&client);
    SetWindowPos(nullptr, 0, lm.pageRect.top + lm.pageHeight / 4, client.right - client.left,
                 lm.pageHeight / 2, SWP_NOZORDER);
}

// The order matters: the metrics take the rectangle, the main window follows them, and Place comes
// last because it reads both the metrics and the main window's client size.
void WindowPosDlg::Apply()
{
    LayoutMetrics& lm = layout_metrics();
    lm.SetWindowRect(current.left, current.top, current.right, current.bottom);
    lm.ApplyMainWindowPlacement();
    Place();
    Invalidate(TRUE);
}

BOOL WindowPosDlg::PreTranslateMessage(MSG* msg)
{
    const UINT vk = static_cast<UINT>(msg->wParam);
    // Windows delivers F10, the toggle key of the legend layout, as WM_SYSKEYDOWN, so both message
    // kinds have to be handled alike.
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        if (IsExtraFunctionKey(vk))
            return CWnd::PreTranslateMessage(msg);
        if (vk == toggleKey) {
            shift = shift ? 0 : 1;
            Invalidate(TRUE);
            return TRUE;
        }
        if (vk == resetKey) {
            current = layout_metrics().GetNominalRect();
            Apply();
            return TRUE;
        }
        // With left 100 and right 900, the Left key makes left 99 and the width 801; after the
        // toggle it makes right 899 and the width 799. Moving the window without resizing it
        // therefore takes the same arrow in both shift states.
        LONG* edge = nullptr;
        int step = 0;
        switch (vk) {
        case VK_LEFT:
            edge = shift ? &current.right : &current.left;
            step = -1;
            break;
        case VK_RIGHT:
            edge = shift ? &current.right : &current.left;
            step = 1;
            break;
        case VK_UP:
            edge = shift ? &current.bottom : &current.top;
            step = -1;
            break;
        case VK_DOWN:
            edge = shift ? &current.bottom : &current.top;
            step = 1;
            break;
        default:
            break;
        }
        if (edge) {
            *edge += step;
            Apply();
        }
        // Key presses that match nothing are consumed too, so Enter and Escape do nothing until
        // they are released.
        return TRUE;
    }
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) {
        if (IsExtraFunctionKey(vk))
            return CWnd::PreTranslateMessage(msg);
        // The loop ends on the release, which is consumed here, so no key-up of Enter or Escape is
        // left over for the window that gets the focus next.
        if (vk == VK_RETURN)
            EndModalLoop(1);
        else if (vk == VK_ESCAPE)
            EndModalLoop(2);
        return TRUE;
    }
    return MyDialog::PreTranslateMessage(msg);
}

CString WindowPosDlg::ReadoutText() const
{
    const RECT d = layout_metrics().GetNominalRect();
    CString text;
    text.Format(L"x = %d (%d)\ny = %d (%d)\nw = %d (%d)\nh = %d (%d)\nshift = %d",
                static_cast<int>(current.left), static_cast<int>(d.left), static_cast<int>(current.top),
                static_cast<int>(d.top), static_cast<int>(current.right - current.left),
                static_cast<int>(d.right - d.left), static_cast<int>(current.bottom - current.top),
                static_cast<int>(d.bottom - d.top), static_cast<int>(shift));
    return text;
}

void WindowPosDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    if (backgroundBrush)
        dc.FillRect(&client, backgroundBrush);
    DrawFrame(&dc, client);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    // The font goes into the device context before the text is measured, so that measuring and
    // drawing use the same one.
    CFont* old = dc.SelectObject(theme().normalFonts.Get(5));
    const CString text = ReadoutText();
    const CSize size = MeasureText(&dc, text);
    const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    // The box is centred by its measured size: in a client area of 800 by 240, a text of 200 by 80
    // gets its corner at (300, 80).
    RECT box{cx - static_cast<int>(size.cx) / 2, cy - static_cast<int>(size.cy) / 2, 0, 0};
    box.right = box.left + size.cx;
    box.bottom = box.top + size.cy;
    dc.DrawText(text.str(), &box, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    // The old font goes back in before the CPaintDC is destroyed, as GDI expects of a borrowed
    // context.
    dc.SelectObject(old);
}
