/*
 * Asks for one line of text in a window over the page. The constructors just store prompt, hint,
 * text and limits; the windows come into being in OnInitDialog, which sizes the dialog to the
 * texts, fills the edit, relabels the keys and raises the on-screen keyboard. OnOK copies the
 * field back into text_, which GetText and GetValue read, so before OK they still give the
 * starting text.
 */
#include "ui/dialogs/texteditdlg.h"

#include "core/base/textconv.h"
#include "platform/gui/edit.h"
#include "platform/gui/vkeys.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/myosk.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

CTextEditDlg::CTextEditDlg(const CString& prompt, const CString& text, int maximumLength,
                           const CString* excluded, int mode, const CString& hint)
    : prompt_(prompt), hint_(hint), text_(text), excluded_(excluded), mode_(mode),
      maximumLength_(maximumLength)
{
}

CTextEditDlg::CTextEditDlg(const CString& prompt, const CString& text, int maximumLength,
                           const CString* excluded, bool numeric, const CString& hint)
    : CTextEditDlg(prompt, text, maximumLength, excluded, numeric ? kNumber : kText, hint)
{
}

// A cancelled dialog does not pass through OnOK, so the on-screen keyboard is taken down here as
// well; after OK this is a second call.
CTextEditDlg::~CTextEditDlg()
{
    HideOsk();
    if (edit_.m_hWnd)
        edit_.DestroyWindow();
}

double CTextEditDlg::GetValue() const
{
    try {
        return k7700::text_to_double(text_.str());
    } catch (...) {
        // Not a number: TextConversionError or a standard exception.
        return 0.0;
    }
}

bool CTextEditDlg::OnInitDialog()
{
    MyDialog::OnInitDialog();
    Theme& t = theme();
    const LayoutMetrics& lm = layout_metrics();
    const RECT page = lm.pageRect;
    const int pageWidth = page.right - page.left;
    // On a page 800 wide the texts are fitted to 760, and the inner width is at least 600, more if
    // the prompt or hint needs it.
    const int limit = pageWidth - 40;
    const CSize promptSize = FitTextToWidth(&t.fontList, prompt_, limit, true);
    const CSize hintSize = FitTextToWidth(&t.fontText, hint_, limit, true);
    const int width =
        std::max({3 * pageWidth / 4, static_cast<int>(promptSize.cx), static_cast<int>(hintSize.cx)});

    framePen = &t.selectionFramePen;
    const int lineHeight = t.listTextHeight;
    // The 19 extra pixels are 8 above the prompt, 3 between hint and edit, and 8 below the edit.
    SetWindowPos(nullptr, page.left + pageWidth / 2 - (width + 16) / 2, DialogContentTop(), width + 16,
                 promptSize.cy + hintSize.cy + lineHeight + 19, SWP_NOZORDER);

    promptLabel_.Setup(&prompt_, this, font, textColor, backgroundBrush, 8, 8, width, promptSize.cy, SS_LEFT,
                       true);
    hintLabel_.Setup(&hint_, this, &t.fontText, textColor, backgroundBrush, 8, promptSize.cy + 8, width,
                     hintSize.cy, SS_LEFT, true);
    CBrush* white = t.Brush(6);
    edit_.Setup(this, font, textColor, white, white, hidden ? ES_PASSWORD : 0, maximumLength_, 8,
                promptSize.cy + hintSize.cy + 11, width, lineHeight, false, false);
    edit_.SetTextSelect(text_);
    // A position equal to the length is valid and puts the caret behind the last character; -1 or
    // one past the end selects everything.
    if (caretPosition >= 0 && caretPosition <= text_.GetLength()) {
        edit_.SendMessage(EM_SETSEL, static_cast<WPARAM>(caretPosition), caretPosition);
        edit_.SendMessage(EM_SCROLLCARET, 0, 0);
    } else {
        edit_.SelectAll();
    }
    edit_.SetFocus();

    const bool numeric = mode_ == kNumber || mode_ == kNumberWithColon;
    const bool colon = mode_ == kNumberWithColon;
    if (SoftKeyPanelActive()) {
        SoftKeys::SetLayout(excluded_, true, !numeric, !numeric, false, colon);
    } else if (numeric) {
        EditKeyLegend().SetNumericEditLayout(0, colon);
    } else {
        EditKeyLegend().SetTextEditLayout(0, excluded_, false, true);
    }
    ShowOsk(numeric, true, colon);
    return false;
}

void CTextEditDlg::OnOK()
{
    edit_.GetWindowText(text_);
    text_.TrimRight();
    // "12,5" becomes "12.5", the form GetValue converts; in text mode commas stay as typed.
    if (mode_ == kNumber || mode_ == kNumberWithColon)
        text_.Replace(L',', L'.');
    HideOsk();
}

void CTextEditDlg::OnGotFocus()
{
    if (edit_.m_hWnd)
        edit_.SetFocus();
}

BOOL CTextEditDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        if (IsExtraFunctionKey(vk))
            return CWnd::PreTranslateMessage(msg);
        // Tab is swallowed, so it can neither move the focus off the edit nor type a character.
        if (vk == VK_TAB)
            return TRUE;
    }
    return MyDialog::PreTranslateMessage(msg);
}
