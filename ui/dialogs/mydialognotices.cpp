/*
 * Edits one text in a multi-line field, with a list of ready-made notes whose rows can be appended
 * to it. The dialog is either in list mode or in edit mode: EnterListMode and EnterEditMode change
 * listMode_, the focus, the key strip and the on-screen keyboard together. PreTranslateMessage
 * chooses the key handler from the strip in use and the mode, and WindowProc changes the mode when
 * the focus has moved by other means. The rows come from the user's notes or the built-in ones, as
 * shownList_ says. The field's content reaches text_ in OnOK or Leave, from where the caller
 * fetches it with GetText.
 */
#include "ui/dialogs/mydialognotices.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "platform/gui/vkeys.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/myosk.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/unicodetextfile.h"

#include <algorithm>
#include <cwctype>

namespace
{

// FillList reads the PredefNotes texts 0 to 25, so this has to match the size of that section.
constexpr int kFactoryNotes = 26;
constexpr int kUtf8 = 65001;

// The name becomes part of a file name. Without dots, colons and slashes it cannot lead out of the
// notes folder: "en-GB" passes, "../en" does not.
bool IsPlainName(const std::wstring& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
               c == L'_' || c == L'-';
    });
}

} // namespace

// Gives one note per line. A missing path, a file that does not open and a failed read all give an
// empty list, which LoadUserNotes takes as a reason to try the next source.
std::vector<CString> ReadUserNotes(const std::wstring& path, int codePage)
{
    std::vector<CString> notes;
    UnicodeTextFile file;
    if (path.empty() || !file.Open(path.c_str(), codePage))
        return notes;
    CString all;
    const bool read = file.ReadAll(all);
    // Closed before the result is looked at, so a failed read does not leave the file open.
    file.Close();
    if (!read)
        return notes;
    const std::wstring& text = all.str();
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its line break and then runs to the end of the text. For "A\n\nB"
        // the loop takes A at 0, skips the empty line at 2 and takes B at 3; start then becomes 5,
        // past the size of 4.
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start) {
            CString note(text.substr(start, end - start));
            note.Trim();
            notes.push_back(note);
        }
        start = end + 1;
    }
    return notes;
}

std::wstring UserNotesFileOnDisc(const std::wstring& root, const std::wstring& language)
{
    // The empty result is a path that ReadUserNotes accepts and answers with no notes.
    if (root.empty() || !IsPlainName(language))
        return std::wstring();
    return k7700::join_path3(root, L"notes", L"notes." + language + L".txt");
}

MyDialogNotices::MyDialogNotices(const CString& text, const CString& caption, const CString& subject,
                                 bool loadUserNotes)
    : caption_(caption), subject_(subject), text_(text), givenText_(text)
{
    text_.Trim();
    if (loadUserNotes)
        LoadUserNotes();
    // Decided once for the object's lifetime: the key for switching lists and SwitchLists itself
    // depend on it. In shownList_, 1 stands for the user's notes and 0 for the built-in ones.
    userNotesAvailable_ = !userNotes_.empty();
    shownList_ = userNotesAvailable_ ? 1 : 0;
}

MyDialogNotices::~MyDialogNotices()
{
    // The dialog can end in edit mode, when the on-screen keyboard is still showing.
    HideOsk();
    if (m_hWnd)
        DestroyWindow();
}

void MyDialogNotices::LoadUserNotes()
{
    userNotes_.clear();
    const std::wstring root = GetFlashDiscPathPrompt();
    if (!root.empty())
        userNotes_ = ReadUserNotes(UserNotesFileOnDisc(root, GlobalSettings().language), kUtf8);
    // The notes on the disc win; the second file is read only when they gave nothing. The disc
    // file is read as UTF-8, this one in the code page of the current language.
    if (userNotes_.empty())
        userNotes_ = ReadUserNotes(k7700::GetUserNoticesPath(), lang::language_store().LanguageCodePage());
}

CString MyDialogNotices::GetText()
{
    // Leave copies the field into text_ before it asks, so after a result of 2 this can still
    // return the rejected text. The caller has to check the result first.
    text_.Trim();
    return text_;
}

bool MyDialogNotices::OnInitDialog()
{
    MyDialog::OnInitDialog();
    Theme& t = theme();
    const DialogSkin skin = dialog_skin();
    framePen = &t.selectionFramePen;

    const RECT page = DialogPageRect();
    // Takes three quarters of the page's width and of the height below the content top. For a page
    // of 800 by 600 at the origin with a content top of 40, the dialog is 600 by 420 and starts at
    // x 100.
    const int w = 3 * (page.right - page.left) / 4;
    const int h = 3 * (page.bottom - DialogContentTop()) / 4;
    SetWindowPos(nullptr, (page.right - page.left) / 2 + page.left - w / 2, DialogContentTop(), w, h,
                 SWP_NOZORDER);
    const int iw = w - 16;

    CString caption = caption_;
    const CSize captionSize = FitTextToWidth(skin.font, caption, iw, true);
    captionLabel_.Setup(&caption, this, skin.font, textColor, backgroundBrush, 8, 8, iw, captionSize.cy,
                        SS_LEFT, true);
    const int line = GetFontHeight(skin.detailFont);
    CString subject = subject_;
    TruncateWithEllipsis(skin.detailFont, subject, iw);
    // The shortened text is kept, because EnterEditMode sets the label from subject_ again.
    subject_ = subject;
    subjectLabel_.Setup(&subject_, this, skin.detailFont, textColor, backgroundBrush, 8, captionSize.cy + 8,
                        iw, line, SS_LEFT, true);

    const int y = captionSize.cy + 8 + line;
    const int e = std::max(0, (h - line - y - 16) / 2);
    CBrush* white = t.Brush(6);
    edit_.Setup(this, skin.detailFont, textColor, white, white, 0, 0, 8, y, iw, e, true, false);
    edit_.SetWindowText(text_);

    listTitle_.Setup(nullptr, this, skin.detailFont, textColor, backgroundBrush, 8, y + e + 8, iw, line,
                     SS_LEFT, true);
    MyListBox::Placement p;
    p.minX = p.left = 8;
    p.maxX = p.right = w - 8;
    p.minY = p.top = y + e + 8 + line;
    p.maxY = p.bottom = p.top + e;
    list_.CreateList(p, this, this, kListId);
    list_.style.labelFont = skin.detailFont;
    list_.style.headerFont = &t.fontTextBold;
    // The rows have to be there before ShowWholeRows, which measures row 0.
    FillList();
    ShowWholeRows();
    list_.ShowWindow(SW_SHOW);

    // The text was trimmed in the constructor, so one of blanks counts as empty too. Leave then
    // accepts the new text without a question.
    startedEmpty_ = text_.IsEmpty();
    EnterListMode(true);
    ShowListTitle();
    // EnterListMode has already given the list the focus, and true would make DoModal move it to
    // the dialog window.
    return false;
}

// Shortens the list to whole rows: a half-shown last row would be cut
// through its text.
void MyDialogNotices::ShowWholeRows()
{
    if (list_.Count() == 0)
        return;
    const RECT first = list_.GetCellRect(0);
    const int row = first.bottom - first.top;
    RECT client{}, outer{};
    list_.GetClientRect(&client);
    list_.GetWindowRect(&outer);
    // SetWindowPos takes the outer height, so the frame is added back to the rows. A client height
    // of 166 with rows of 50 and a frame of 2 gives 3 * 50 + 2 = 152.
    const int frame = (outer.bottom - outer.top) - (client.bottom - client.top);
    // Guards the division below, and keeps a list lower than one row from shrinking to nothing.
    if (row <= 0 || client.bottom - client.top < row)
        return;
    const int rows = (client.bottom - client.top) / row;
    list_.SetWindowPos(nullptr, 0, 0, outer.right - outer.left, rows * row + frame,
                       SWP_NOMOVE | SWP_NOZORDER);
}

void MyDialogNotices::FillList()
{
    // Rows are only added here, so SwitchLists has to clear the list first.
    if (shownList_ == 1) {
        for (size_t i = 0; i < userNotes_.size(); ++i)
            list_.AddRowFrom(userNotes_[i], static_cast<int>(i));
    } else {
        for (int i = 0; i < kFactoryNotes; ++i)
            list_.AddRowFrom(CString(lang::text_at(lang::SectionId::PredefNotes, i)), i);
    }
}

void MyDialogNotices::ShowListTitle()
{
    listTitle_.SetText(shownList_ == 1 ? lang::NotesDlg::UserNotesList().c_str()
                                       : lang::NotesDlg::FactoryNotesList().c_str());
}

void MyDialogNotices::SetListKeys()
{
    if (SoftKeyPanelActive()) {
        // Drops the editing layout that SetEditKeys may have left on the panel.
        SoftKeys::Reset();
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kUp, softkey::kDown, softkey::kHome})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF2, lang::NotesDlg::Select(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF3, lang::NotesDlg::EditText(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF6, lang::Buttons::PageUp(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF7, lang::Buttons::PageDown(), true, nullptr, nullptr);
        if (userNotesAvailable_)
            SoftKeys::SetKeyText(softkey::kF4, lang::NotesDlg::UserFactory(), true, nullptr, nullptr);
        SoftKeys::RefreshButtons();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.SetDialogKeys(false, false, true, true);
        legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk), lang::Buttons::Save(), 1,
                          0);
        legend.SetKeyText(KeyLegend::kShiftKey, nullptr, lang::Buttons::PageUp(), 1, 0);
        legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::PageDown(), 1, 0);
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, lang::NotesDlg::Select(), 1, 0);
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::NotesDlg::EditText(), 1, 0);
        if (userNotesAvailable_)
            legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::NotesDlg::UserFactory(), 1, 0);
        legend.RefreshPage(false);
    }
    // List mode takes no typing, so the on-screen keyboard goes away on both kinds of strip.
    HideOsk();
}

void MyDialogNotices::SetEditKeys()
{
    if (SoftKeyPanelActive()) {
        SoftKeys::SetLayout(nullptr, true, true, true, false, false);
        SoftKeys::RefreshButtons();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.SetTextEditLayout(0, nullptr, false, true);
        // Enter saves on page 0 as well as on page 2, so the text can be accepted from either.
        for (int page : {0, 2})
            legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk), lang::Buttons::Save(),
                              1, page);
        legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::DeleteAll(), 1, 2);
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::NotesDlg::NotesList(), 1, 2);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::NotesDlg::NewLine(), 1, 2);
        // Page 2 carries the editing commands and is shown first; LegendEditMode carries them out
        // only while this page is up.
        legend.SetCurrentPage(2);
        legend.RefreshPage(false);
    }
}

// With `restore` the list returns to the row remembered by EnterEditMode. WindowProc passes false
// when the focus is already in the list, so that the row there is not replaced.
void MyDialogNotices::EnterListMode(bool restore)
{
    // Set before the focus moves: WindowProc compares the mode with the focus on WM_EDIT_FOCUS and
    // could otherwise start the same change again.
    listMode_ = true;
    list_.EnableWindow(TRUE);
    list_.SetFocus();
    if (restore)
        list_.SetCurSel(rememberedRow_, true);
    SetListKeys();
    ShowListTitle();
}

void MyDialogNotices::EnterEditMode()
{
    // The row is taken only while the list has the focus; otherwise the one remembered earlier
    // stays. No current row (-1) is stored as 0. This has to happen before ResetCurrent.
    if (CWnd::GetFocus() == &list_)
        rememberedRow_ = std::max(0, list_.CurIndex());
    list_.ResetCurrent();
    listMode_ = false;
    SetEditKeys();
    // Enter on press, so that a held Enter repeats new lines.
    ShowOsk(false, false);
    edit_.SetFocus();
    subjectLabel_.SetText(subject_);
}

void MyDialogNotices::SwitchLists()
{
    if (!userNotesAvailable_)
        return;
    // Flips between 0 and 1. The list is hidden while its rows are exchanged and its height is
    // fitted again.
    shownList_ = 1 - shownList_;
    list_.ShowWindow(SW_HIDE);
    list_.Clear();
    FillList();
    ShowWholeRows();
    list_.ShowWindow(SW_SHOW);
    if (listMode_) {
        // Hiding took the focus away.
        list_.SetFocus();
        // A row number of the other list means nothing here, so the selection starts at the top.
        list_.SetCurSel(0, true);
    }
    ShowListTitle();
}

void MyDialogNotices::AppendNote()
{
    if (list_.CurIndex() < 0)
        return;
    edit_.AppendLine(list_.GetCurText());
}

void MyDialogNotices::Leave()
{
    // Fetched first, so that the comparison and a result of 1 both use what the field holds now.
    edit_.GetWindowText(text_);
    // Closes with 1 without asking when the dialog began with an empty text or the text equals the
    // one passed in. Otherwise Yes ends with 1, No (0x80000) with 2, and Cancel returns to the
    // dialog.
    if (startedEmpty_ || text_ == givenText_) {
        EndModalLoop(1);
        return;
    }
    const uint32_t answer = MsgDlgYesNoCancel(lang::Messages::SaveChangesQuestion(), CString());
    if (answer == 8)
        EndModalLoop(1);
    else if (answer == 0x80000)
        EndModalLoop(2);
}

void MyDialogNotices::OnOK()
{
    // MyDialog calls this on Enter before it ends the loop, while the field can still be read.
    // Leave reads the field itself.
    edit_.GetWindowText(text_);
}

void MyDialogNotices::OnGotFocus()
{
    // The dialog window passes its focus on to the control of the current mode. The handles are
    // tested because the focus may arrive before the controls are created.
    if (listMode_ && list_.m_hWnd)
        list_.SetFocus();
    else if (!listMode_ && edit_.m_hWnd)
        edit_.SetFocus();
}

BOOL MyDialogNotices::SoftKeyListMode(UINT vk, MSG* msg)
{
    switch (vk) {
    case VK_UP:
        list_.OnKeyUp();
        return TRUE;
    case VK_DOWN:
        list_.OnKeyDown();
        return TRUE;
    // On the panel Enter appends the current note; the dialog is left with Escape or Home through
    // Leave.
    case VK_RETURN:
    case VK_F2:
        AppendNote();
        return TRUE;
    case VK_F3:
        EnterEditMode();
        return TRUE;
    case VK_F4:
        SwitchLists();
        return TRUE;
    case VK_F6:
        list_.PageUp();
        return TRUE;
    case VK_F7:
        list_.PageDown();
        return TRUE;
    case VK_ESCAPE:
    case VK_HOME:
        Leave();
        return TRUE;
    default:
        return MyDialog::PreTranslateMessage(msg);
    }
}

// Enter and Escape have no case here and fall to MyDialog: Enter saves through OnOK and ends with
// 1, Escape ends with 2 without a question.
BOOL MyDialogNotices::LegendListMode(UINT vk, MSG* msg)
{
    switch (vk) {
    case VK_UP:
        list_.OnKeyUp();
        return TRUE;
    case VK_DOWN:
        list_.OnKeyDown();
        return TRUE;
    case VK_F5:
        AppendNote();
        return TRUE;
    case VK_F6:
        EnterEditMode();
        return TRUE;
    case VK_F7:
        SwitchLists();
        return TRUE;
    case VK_TAB:
        list_.PageDown();
        return TRUE;
    // Taken here because MyDialog would turn the legend page on F10.
    case VK_F10:
        list_.PageUp();
        return TRUE;
    default:
        return MyDialog::PreTranslateMessage(msg);
    }
}

BOOL MyDialogNotices::LegendEditMode(UINT vk, MSG* msg)
{
    KeyLegend& legend = EditKeyLegend();
    // The cases below belong to page 2; on other pages the same keys get the base handling.
    if (legend.currentPage != 2)
        return MyDialog::PreTranslateMessage(msg);
    switch (vk) {
    case VK_TAB: {
        // 0xC is No (4) plus Yes (8), so only a plain Yes clears the field.
        CMsgDlg question(lang::Messages::DeleteNotices(), 0xC, 0, CString());
        if (question.DoModal() == 8)
            edit_.SetWindowText(L"");
        return TRUE;
    }
    case VK_F6:
        EnterListMode(true);
        return TRUE;
    case VK_F7:
        edit_.NewLine();
        // Goes to page 0 after the line break, so the next F7 is not a new line until page 2 is
        // shown again.
        legend.SetCurrentPage(0);
        legend.RefreshPage(false);
        return TRUE;
    default:
        return MyDialog::PreTranslateMessage(msg);
    }
}

BOOL MyDialogNotices::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return MyDialog::PreTranslateMessage(msg);
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (IsExtraFunctionKey(vk))
        return CWnd::PreTranslateMessage(msg);
    const bool panel = SoftKeyPanelActive();
    // A key the strip shows disabled does nothing.
    if (KeyDisabledOnStrip(vk))
        return TRUE;
    // The row commands act on the list, so it takes the focus back if another window has it when a
    // key arrives.
    if (listMode_ && CWnd::GetFocus() != &list_)
        list_.SetFocus();
    if (panel) {
        if (listMode_)
            return SoftKeyListMode(vk, msg);
        // In edit mode on the panel Enter breaks the line and Escape or Home goes back to the
        // list, so neither closes the dialog from here.
        if (vk == VK_RETURN) {
            edit_.NewLine();
            return TRUE;
        }
        if (vk == VK_ESCAPE || vk == VK_HOME) {
            EnterListMode(true);
            return TRUE;
        }
        return MyDialog::PreTranslateMessage(msg);
    }
    return listMode_ ? LegendListMode(vk, msg) : LegendEditMode(vk, msg);
}

LRESULT MyDialogNotices::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SELECT_NOTIFY) {
        // The list's RightEdge notification appends the current note, as the Select key does.
        if (static_cast<int>(wParam) == listcode::RightEdge)
            AppendNote();
        return 0;
    }
    if (message == WM_EDIT_FOCUS) {
        // Only a change of mode: the focus moves within a mode too.
        CWnd* focus = CWnd::GetFocus();
        if (focus == &edit_ && listMode_)
            EnterEditMode();
        else if (focus == &list_ && !listMode_)
            EnterListMode(false);
        return 0;
    }
    return MyDialog::WindowProc(message, wParam, lParam);
}
