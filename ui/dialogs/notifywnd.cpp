/*
 * Puts a note on the screen and updates it without waiting for the message loop. BusyNote owns the
 * CNotifyWnd and remembers the enabled state of the main window: Show disables that window and
 * creates the note, the setters and Step pass changes on to it, and Close undoes both. CNotifyWnd
 * takes its size and place once, in its constructor; later texts only repaint it. Paint does
 * nothing while there is no window or back buffer.
 */
#include "ui/dialogs/notifywnd.h"

#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "text/langtexts.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/progresbar.h"
#include "ui/widgets/textfit.h"

#include <algorithm>

CNotifyWnd::CNotifyWnd(const CString& text, bool atCorner, bool withProgress) : text_(text)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !Create(main, RECT{0, 0, 0, 0}, 0))
        return;
    const DialogSkin skin = dialog_skin();
    const int r = GetFontHeight(skin.font);
    rowHeight_ = r;
    const int height = withProgress ? 4 * r : 3 * r;
    const RECT page = DialogPageRect();
    const int pageW = page.right - page.left, pageH = page.bottom - page.top;
    // An empty text is measured as the Init message, which leaves room for a text set later:
    // SetText does not resize the note.
    const CString measured = text.IsEmpty() ? CString(lang::DeviceMsg::Init()) : text;
    // One line: the note is never wrapped, only cut at the page width.
    const int textW = MeasureText(skin.font, measured).cx;
    // A quarter wider than the text, at least a fifth of the page and at most all of it: on an 800
    // wide page a 200 wide text gives max(160, 250) = 250, which centred starts at 400 - 125 =
    // 275.
    const int width = std::min(std::max(pageW / 5, textW * 5 / 4), pageW);
    const int x = atCorner ? page.right - width : page.left + (pageW / 2 - width / 2);
    const int y = atCorner ? page.bottom - height : page.top + (pageH / 2 - height / 2);
    SetWindowPos(&wndTop, x, y, width, height, 0);
    if (withProgress) {
        bar_ = std::make_unique<ProgresBar>();
        bar_->Create(this, 10, 2 * r + 5, width - 10, 2 * r + 5 + 3 * r / 4, skin.progress, nullptr);
    }
    EnableWindow(FALSE);
    Paint();
}

CNotifyWnd::~CNotifyWnd()
{
    bar_.reset();
    if (m_hWnd)
        DestroyWindow();
}

void CNotifyWnd::Layout(int, int) {}

void CNotifyWnd::SetText(const CString& text)
{
    if (text == text_)
        return;
    text_ = text;
    Paint();
}

void CNotifyWnd::SetSecondText(const CString& text)
{
    if (text == secondText_)
        return;
    secondText_ = text;
    Paint();
}

void CNotifyWnd::SetProgressText(int percent)
{
    if (!bar_)
        return;
    CString label;
    label.Format(L"%d%%", percent);
    bar_->SetPos(percent, label);
    bar_->UpdateWindow();
}

void CNotifyWnd::Paint()
{
    if (!m_hWnd || !memDC.m_hDC)
        return;
    const DialogSkin skin = dialog_skin();
    CBrush* oldBrush = memDC.SelectObject(skin.background);
    CFont* oldFont = memDC.SelectObject(skin.font);
    memDC.SetBkMode(TRANSPARENT);
    memDC.SetTextColor(skin.text);
    memDC.Rectangle(&clientRect);
    RECT r = clientRect;
    r.top = rowHeight_;
    memDC.DrawText(text_, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (!secondText_.IsEmpty()) {
        r.bottom -= 5;
        memDC.SelectObject(skin.detailFont);
        memDC.DrawText(secondText_, &r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    }
    memDC.SelectObject(oldFont);
    memDC.SelectObject(oldBrush);
    PaintNow();
}

BusyNote::BusyNote(const CString& text, bool atCorner, bool withProgress, int first, int last)
{
    Show(text, atCorner, withProgress, first, last);
    if (CWnd* main = AfxGetMainWnd())
        main->UpdateWindow();
}

BusyNote::~BusyNote()
{
    Close();
    // Keys and clicks made during the wait must not act afterwards; timers,
    // paints and posted messages still run.
    MSG msg;
    // Close has already run, so the messages dispatched here find the main window in its earlier
    // enabled state.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
        const bool mouse = msg.message >= 0x200 && msg.message <= 0x20E;
        if (key || mouse)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // And what is still on its way from the system.
    gui::PumpMessages(true);
}

void BusyNote::Show(const CString& text, bool atCorner, bool withProgress, int first, int last)
{
    // Closing first restores the main window, so the state read below is not the FALSE set by a
    // previous Show. Inside another BusyNote it reads as disabled, and the inner Close then leaves
    // it disabled for the outer one.
    Close();
    if (CWnd* main = AfxGetMainWnd()) {
        mainWasEnabled_ = main->IsWindowEnabled() != FALSE;
        main->EnableWindow(FALSE);
    }
    if (!text.IsEmpty())
        note_ = std::make_unique<CNotifyWnd>(text, atCorner, withProgress);
    active_ = true;
    percent_ = 0;
    stepCount_ = 0;
    // A range of 0 to 500 gives 5 steps for one percent. Under 100 the quotient is 0, and each
    // Step raises the percent by one.
    stepsPerPercent_ = (last - first) / 100;
}

void BusyNote::Close()
{
    note_.reset();
    // Without this test a destructor after an explicit Close would set the main window's state
    // again, though it may have changed since.
    if (!active_)
        return;
    if (CWnd* main = AfxGetMainWnd())
        main->EnableWindow(mainWasEnabled_ ? TRUE : FALSE);
    active_ = false;
}

void BusyNote::SetText(const CString& text)
{
    if (note_)
        note_->SetText(text);
}

void BusyNote::SetSecondText(const CString& text)
{
    if (note_)
        note_->SetSecondText(text);
}

void BusyNote::SetProgress(int percent)
{
    if (note_)
        note_->SetProgressText(percent);
}

void BusyNote::Step()
{
    // Steps are not counted without a note, so Percent() stays 0 when the text was empty.
    if (!note_)
        return;
    if (++stepCount_ < stepsPerPercent_)
        return;
    ++percent_;
    stepCount_ = 0;
    note_->SetProgressText(percent_);
}
