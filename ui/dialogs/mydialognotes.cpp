/*
 * Lets the user change a private copy of a note list, shown with one row per note in the same
 * order, so a row index is also an index into notes_. Key presses go from PreTranslateMessage to
 * PanelKey or LegendKey, which start adding, editing or deleting; after a change RefreshRows
 * rebuilds the rows and the keys that need a note. Texts are written in a nested MyDialogNotices.
 * The two key strips close differently: the panel goes through Leave, which may ask about changes,
 * while the legend ends at once on Enter or Escape.
 */
#include "ui/dialogs/mydialognotes.h"

#include "core/base/filetimes.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialognotices.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

// The notes are copied for editing, but callerNotes_ keeps the address of the caller's list for
// the comparison in Leave. That list must therefore outlive the run and stay unchanged during it.
MyDialogNotes::MyDialogNotes(const CString& caption, const CString& subject, const k7700::NoteList& notes,
                             uint32_t stampLow, uint32_t stampHigh)
    : caption_(caption), subject_(subject), notes_(notes), callerNotes_(&notes)
{
    stamp_.dwLowDateTime = stampLow;
    stamp_.dwHighDateTime = stampHigh;
}

MyDialogNotes::~MyDialogNotes()
{
    // Destroyed here while the labels and the list are still alive; by the time the base
    // destructor runs, these members are gone.
    if (m_hWnd)
        DestroyWindow();
}

int MyDialogNotes::ListHeight(int space)
{
    if (space >= kListHeight)
        return kListHeight;
    // Whole steps only: 149 gives 120 and 29 gives 0. A negative space is raised to 0.
    return std::max(0, space / kListStep * kListStep);
}

bool MyDialogNotes::OnInitDialog()
{
    MyDialog::OnInitDialog();
    // This flag and startedEmpty_ describe a single run, so both are set afresh here for Leave.
    deleted_ = false;
    Theme& t = theme();
    const DialogSkin skin = dialog_skin();
    framePen = &t.selectionFramePen;
    startedEmpty_ = notes_.empty();

    if (SoftKeyPanelActive()) {
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kHome, softkey::kUp, softkey::kDown})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF2, lang::NotesDlg::Add(), true, nullptr, nullptr);
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk), lang::Buttons::Ok(), 1, 0);
        legend.SetKeyText(KeyLegend::kUpKey, SharedKeyPicture(sharedkey::kUp), CString(), 1, 0);
        legend.SetKeyText(KeyLegend::kDownKey, SharedKeyPicture(sharedkey::kDown), CString(), 1, 0);
        legend.SetKeyText(KeyLegend::kShiftKey, nullptr, lang::Buttons::PageUp(), 0, 0);
        legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::PageDown(), 0, 0);
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, lang::NotesDlg::Add(), 1, 0);
    }

    const RECT page = DialogPageRect();
    const int widthMax = page.right - 7 * kMargin - page.left;
    const int available = page.bottom - 3 * kMargin - DialogContentTop();
    // The texts are fitted as copies, so subject_ stays complete for the editor that EditText
    // opens.
    CString caption = caption_;
    const CSize c = FitTextToWidth(skin.font, caption, widthMax, false);
    CString subject = subject_;
    const CSize s = FitTextToWidth(skin.detailFont, subject, widthMax, false);
    // With 400 pixels available and texts 20 and 18 high, 331 remain and the list gets its full
    // 150; the dialog is then 38 + 150 + 46 = 234 high.
    const int listHeight = ListHeight(available - 2 * kMargin - kSpacing - c.cy - s.cy);
    const int w = std::max({widthMax, static_cast<int>(c.cx), static_cast<int>(s.cx)}) + 2 * kMargin;
    const int h = c.cy + s.cy + listHeight + 2 * (kMargin + kSpacing);
    SetWindowPos(nullptr, page.left + (page.right - page.left) / 2 - w / 2,
                 page.top + (page.bottom - page.top) / 2 - h / 2, w, h, SWP_NOZORDER);

    captionLabel_.Setup(&caption, this, skin.font, textColor, backgroundBrush, kMargin, kMargin,
                        w - 2 * kMargin, c.cy, SS_LEFT, true);
    subjectLabel_.Setup(&subject, this, skin.detailFont, textColor, backgroundBrush, kMargin, kMargin + c.cy,
                        w - 2 * kMargin, s.cy, SS_LEFT, true);
    MyListBox::Placement p;
    p.minX = p.left = w / 2 - widthMax / 2;
    p.maxX = p.right = p.left + widthMax;
    p.minY = p.top = kMargin + c.cy + s.cy + kSpacing;
    p.maxY = p.bottom = p.top + listHeight;
    list_.CreateList(p, this, this, kListId);
    list_.style.labelFont = skin.detailFont;
    list_.style.headerFont = &t.fontTextBold;
    RefreshRows();
    list_.ShowWindow(SW_SHOW);
    list_.SetFocus();

    // Without notes the editor opens before the empty list is seen.
    if (list_.Count() == 0)
        AddNote();
    // DoModal now moves the focus to the dialog window itself. Up and Down still work, because the
    // key handlers call the list directly.
    return true;
}

void MyDialogNotes::RefreshRows()
{
    // The rows are rebuilt from scratch, so the methods that change a note set the current row
    // again afterwards.
    list_.Clear();
    for (size_t i = 0; i < notes_.size(); ++i) {
        const k7700::Note& n = notes_[i];
        CString row = DateTimeText(n.year, n.month, n.day, n.hour, n.minute, n.second);
        row += L"\n";
        row += CString(sys::utf8_to_wide(n.text));
        list_.AddRowFrom(row, static_cast<int>(i));
    }
    // Editing and deleting need a note. Enter is switched along with them only on the panel, where
    // it edits; on the legend it closes the dialog.
    const bool any = !notes_.empty();
    if (SoftKeyPanelActive()) {
        if (any) {
            SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, nullptr);
            SoftKeys::SetKeyText(softkey::kF3, lang::NotesDlg::Edit(), true, nullptr, nullptr);
            SoftKeys::SetKeyText(softkey::kF4, lang::NotesDlg::Delete(), true, nullptr, nullptr);
        } else {
            for (int key : {softkey::kEnter, softkey::kF3, softkey::kF4})
                SoftKeys::DisableKey(key);
        }
        SoftKeys::RefreshButtons();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::NotesDlg::Edit(), any ? 1 : 0, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::NotesDlg::Delete(), any ? 1 : 0, 0);
        legend.RefreshPage(false);
    }
}

bool MyDialogNotes::EditText(k7700::Note& note)
{
    // Notes separate their lines by "\n"; the edit field breaks lines at
    // "\r\n".
    CString text(sys::utf8_to_wide(note.text));
    // Reduced to "\n" first, since a "\r\n" already in the text would otherwise become "\r\r\n".
    text.Replace(L"\r\n", L"\n");
    text.Replace(L"\n", L"\r\n");
    MyDialogNotices editor(text, CString(lang::NotesDlg::EditNote()), subject_, true);
    // The note is written only after a result of 1, so a cancelled edit leaves it untouched.
    if (editor.DoModal() != 1)
        return false;
    text = editor.GetText();
    text.Replace(L"\r\n", L"\n");
    note.text = sys::wide_to_utf8(text.str());
    return true;
}

void MyDialogNotes::AddNote()
{
    k7700::Note note;
    sys::SYSTEMTIME st{};
    // FileTimeToSystemTime applies no time zone, so a given stamp is used as it stands, while the
    // other branch takes local time.
    if (k7700::is_zero_filetime(stamp_))
        sys::GetLocalTime(st);
    else
        sys::FileTimeToSystemTime(stamp_, st);
    note.year = st.wYear;
    note.month = st.wMonth;
    note.day = st.wDay;
    note.hour = st.wHour;
    note.minute = st.wMinute;
    note.second = st.wSecond;
    note.text.clear();
    // GetText trims, so a text of blanks counts as empty here and adds no note.
    if (!EditText(note) || note.text.empty())
        return;
    notes_.push_back(std::move(note));
    RefreshRows();
    // New notes go to the end without sorting, so the last row is the new one.
    list_.SetCurSel(list_.Count() - 1, true);
}

void MyDialogNotes::EditNote()
{
    const int row = list_.CurIndex();
    // The index is negative without a current row, and must not reach the vector.
    if (row < 0 || row >= static_cast<int>(notes_.size()))
        return;
    if (!EditText(notes_[static_cast<size_t>(row)]))
        return;
    RefreshRows();
    list_.SetCurSelClamped(row);
}

void MyDialogNotes::DeleteNote()
{
    // Set even when no row is current. This only opens the comparison in Leave, which still closes
    // without a question if the lists are equal.
    deleted_ = true;
    const int row = list_.CurIndex();
    if (row < 0 || row >= static_cast<int>(notes_.size()))
        return;
    notes_.erase(notes_.begin() + row);
    RefreshRows();
    // Deleting row 2 of three leaves rows 0 and 1, so the old index has to be brought back into
    // range.
    list_.SetCurSelClamped(row);
}

void MyDialogNotes::Leave()
{
    // The question comes only when something was deleted, the list had notes at the start and the
    // contents now differ. Added or edited notes alone are accepted with 1.
    if (!deleted_ || startedEmpty_ || notes_ == *callerNotes_) {
        EndModalLoop(1);
        return;
    }
    const uint32_t answer = MsgDlgYesNoCancel(lang::Messages::SaveChangesQuestion(), CString());
    // 8 is Yes and keeps the changes; 0x80000 is No and ends with 2. After any other answer the
    // dialog stays open.
    if (answer == 8)
        EndModalLoop(1);
    else if (answer == 0x80000)
        EndModalLoop(2);
}

BOOL MyDialogNotes::PanelKey(UINT vk)
{
    switch (vk) {
    case VK_RETURN:
    case VK_F3:
        EditNote();
        break;
    case VK_ESCAPE:
    case VK_HOME:
        Leave();
        break;
    case VK_UP:
        list_.OnKeyUp();
        break;
    case VK_DOWN:
        list_.OnKeyDown();
        break;
    case VK_F2:
        AddNote();
        break;
    case VK_F4:
        DeleteNote();
        break;
    default:
        break;
    }
    // Each press is consumed here, so MyDialog's own meaning of Enter and Escape does not apply.
    return TRUE;
}

BOOL MyDialogNotes::LegendKey(UINT vk)
{
    switch (vk) {
    case VK_RETURN:
        OnOK();
        EndModalLoop(1);
        break;
    // Ends with 2 directly, without the question that Leave may ask on the panel.
    case VK_ESCAPE:
        EndModalLoop(2);
        break;
    case VK_UP:
        list_.OnKeyUp();
        break;
    case VK_DOWN:
        list_.OnKeyDown();
        break;
    case VK_F5:
        AddNote();
        break;
    case VK_F6:
        EditNote();
        break;
    case VK_F7:
        DeleteNote();
        break;
    default:
        break;
    }
    return TRUE;
}

BOOL MyDialogNotes::PreTranslateMessage(MSG* msg)
{
    // Releases and characters get the base handling, which swallows them unless they are aimed at
    // an edit control.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return MyDialog::PreTranslateMessage(msg);
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (IsExtraFunctionKey(vk))
        return CWnd::PreTranslateMessage(msg);
    return SoftKeyPanelActive() ? PanelKey(vk) : LegendKey(vk);
}

LRESULT MyDialogNotes::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SELECT_NOTIFY) {
        // The list's RightEdge notification edits the current note, as Enter does on the panel;
        // other codes are ignored.
        if (static_cast<int>(wParam) == listcode::RightEdge)
            EditNote();
        return 0;
    }
    return MyDialog::WindowProc(message, wParam, lParam);
}
