/*
 * Runs the program's own pop-up windows as nested modal loops and decides which keys reach them.
 * DoModal is the frame around a run: it saves the key strip, creates a child window, lets
 * OnInitDialog fill it, pumps messages and then undoes its changes. While the loop pumps,
 * PreTranslateMessage turns Enter and Escape into EndModalLoop, whose value becomes the result of
 * DoModal. The brush, pen and font pointers are taken from the theme in the constructor, so the
 * theme must exist before a dialog object does.
 */
#include "ui/dialogs/mydialog.h"

#include "core/log/logger.h"
#include "graphs/gui/graphutils_gui.h"
#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/tabstops.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <vector>

DialogSkin dialog_skin()
{
    Theme& t = theme();
    DialogSkin s;
    s.background = t.Brush(38);
    s.frame = &t.dialogBorderPen;
    s.text = t.Colour(1);
    s.font = &t.fontList;
    s.boldFont = &t.fontListBold;
    s.detailFont = &t.fontText;
    s.valueFont = &t.fontLarge;
    s.progress = t.Brush(21);
    return s;
}

RECT DialogPageRect()
{
    return layout_metrics().pageRect;
}

int& PageContentTop()
{
    // The -1 means that no page has stored its value yet. The reference lets the page assign to
    // this one shared copy.
    static int top = -1;
    return top;
}

int DialogContentTop()
{
    // Zero counts as a stored value: with a page top of 40, a stored 0 gives 0 and the initial -1
    // gives 40.
    return PageContentTop() >= 0 ? PageContentTop() : static_cast<int>(DialogPageRect().top);
}

MyDialog::MyDialog()
{
    const DialogSkin s = dialog_skin();
    backgroundBrush = s.background;
    framePen = s.frame;
    textColor = s.text;
    font = s.font;
}

MyDialog::~MyDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

bool MyDialog::OnInitDialog()
{
    return true;
}

void MyDialog::OnOK() {}

void MyDialog::OnGotFocus() {}

int MyDialog::DoModal()
{
    ShowBtnLabels(false);
    BtnKeyboardSwitcher switcher;
    switcher.Activate();
    // Read once and used for both Push and Pop, so the two stay paired even if the panel state
    // changes during the run.
    const bool panel = SoftKeyPanelActive();
    if (panel)
        SoftKeys::Push();

    BtnWindows* keys = EditKeyLegend().GetButtons();
    CWnd* parent = keys ? keys->GetParentWindow() : nullptr;
    if (!parent)
        parent = AfxGetMainWnd();

    int result = 2;
    // Where the keys went before: an outer dialog gets them back.
    const HWND focusBefore = ::GetFocus();
    // Created without WS_VISIBLE, so the 80 by 80 placeholder is not seen before OnInitDialog has
    // set the real size.
    const BOOL created = parent && Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP,
                                          RECT{20, 20, 100, 100}, parent, 1);
    if (!created) {
        // The caller sees only "cancelled"; the log says why.
        MainLog.Log(0, parent ? L"dialog window could not be created" : L"dialog without a main window");
    } else {
        inModalLoop = true;
        // Windows gives no input to the children of a disabled window, so the parent has to be
        // enabled for the run.
        const bool parentWasDisabled = !parent->IsWindowEnabled();
        if (parentWasDisabled)
            parent->EnableWindow(TRUE);
        // A subclass that has already put the focus on one of its controls returns false to keep
        // it there.
        if (OnInitDialog())
            SetFocus();
        SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(SW_SHOW);
        if (showTime != 0 && hideTime > 0)
            SetTimer(0, static_cast<UINT>(showTime));

        const std::vector<HWND> disabled = DisableOtherTabStops(parent, this);
        // No close of the program while the dialog runs.
        CWnd* main = AfxGetMainWnd();
        // The former state is kept, so that an inner dialog does not allow closing again while an
        // outer one still runs.
        const bool closeWasEnabled = main == nullptr || main->EnableCloseCommand(false);

        result = RunModalLoop(0);

        // The pointer is used only if it is still the main window after the loop.
        if (main != nullptr && main == AfxGetMainWnd())
            main->EnableCloseCommand(closeWasEnabled);
        inModalLoop = false;
        // Has to come before the focus is given back, because the earlier window gets it only when
        // it is enabled.
        EnableWindowsAgain(disabled);
        if (parentWasDisabled)
            parent->EnableWindow(FALSE);
        DestroyWindow();
        CWnd* before = CWnd::FromHandle(focusBefore);
        if (before && before->IsWindowEnabled() && before->IsWindowVisible())
            before->SetFocus();
        else
            parent->SetFocus();
    }

    switcher.Restore();
    if (parent && parent->m_hWnd)
        parent->UpdateWindow();
    if (panel)
        SoftKeys::Pop();
    return result;
}

void MyDialog::EndIfModal(int result)
{
    if (inModalLoop)
        EndModalLoop(result);
}

void MyDialog::DrawFrame(CDC* dc, const RECT& rect)
{
    if (!framePen)
        return;
    // Rectangle also fills with the current brush; the null brush keeps the painted background.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    CPen* oldPen = dc->SelectObject(framePen);
    dc->Rectangle(&rect);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

BOOL MyDialog::PassToEditOnly(MSG* msg)
{
    if (IsEditWindow(CWnd::FromHandle(msg->hwnd)))
        return CWnd::PreTranslateMessage(msg);
    return TRUE;
}

BOOL MyDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return CWnd::PreTranslateMessage(msg);
    // Key releases and characters carry no action here and go straight to PassToEditOnly.
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        if (IsExtraFunctionKey(vk))
            return CWnd::PreTranslateMessage(msg);
        if (SoftKeyPanelActive()) {
            // A disabled soft key, a bound action or a skipped repeat.
            if (SoftKeys::OnKey(vk, msg->lParam))
                return TRUE;
            if (vk == VK_RETURN) {
                // Called while the window still exists, so that a subclass can read its controls.
                OnOK();
                EndModalLoop(1);
                return TRUE;
            }
            if (vk == VK_ESCAPE || vk == VK_HOME) {
                EndModalLoop(2);
                return TRUE;
            }
        } else {
            if (vk == VK_RETURN) {
                OnOK();
                EndModalLoop(1);
                return TRUE;
            }
            if (vk == VK_ESCAPE) {
                EndModalLoop(2);
                return TRUE;
            }
            if (vk == VK_F10) {
                NextLegendPage();
                return TRUE;
            }
        }
    }
    return PassToEditOnly(msg);
}

void MyDialog::OnPaint()
{
    // Constructed even when nothing is painted: it validates the update region, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!paintBackground)
        return;
    RECT r;
    GetClientRect(&r);
    if (backgroundBrush)
        dc.FillRect(&r, backgroundBrush);
    DrawFrame(&dc, r);
}

void MyDialog::OnSetFocus(CWnd* oldFocus)
{
    CWnd::OnSetFocus(oldFocus);
    OnGotFocus();
}

void MyDialog::OnTimer(UINT_PTR)
{
    // Setting timer 0 again replaces its interval. With 700 and 300 the window hides after 700 ms
    // and returns 300 ms later.
    if (IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        SetTimer(0, hideTime);
    } else {
        ShowWindow(SW_SHOW);
        SetTimer(0, static_cast<UINT>(showTime));
    }
}

bool KeyDisabledOnStrip(UINT vk)
{
    return SoftKeyPanelActive() ? !SoftKeys::IsKeyEnabled(vk) : !KeyLegend::IsKeyEnabled(vk);
}
