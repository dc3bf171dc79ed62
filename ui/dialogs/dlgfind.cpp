/*
 * Runs a modal search in a list of texts: what is typed moves the selection to a row with that
 * beginning, and the accepted row's text becomes result_. OnInitDialog lays the window out and
 * calls the hooks OnPrepare, FillList and SelectInitial in that order, so subclasses supply the
 * rows and the first selection without touching the layout. OnCommand keeps found_ in step with
 * the typed text, and PreTranslateMessage consults it before it accepts Enter. DlgFindBear also
 * turns the resulting text back into a database record.
 */
#include "ui/dialogs/dlgfind.h"

#include "core/fs/apppaths.h"
#include "modules/conditions/bearingdb.h"
#include "platform/gui/edit.h"
#include "platform/gui/vkeys.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/myosk.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <memory>

DlgFind::DlgFind(const CString& caption) : caption_(caption) {}

DlgFind::~DlgFind()
{
    HideOsk();
    if (m_hWnd)
        DestroyWindow();
}

bool DlgFind::OnInitDialog()
{
    // Comes before the layout so that a busy note made here is already up while FillList does its
    // slow work.
    OnPrepare();
    MyDialog::OnInitDialog();
    Theme& t = theme();
    const DialogSkin skin = dialog_skin();
    framePen = &t.selectionFramePen;

    const RECT page = DialogPageRect();
    // Three quarters of the page's width, centred: a page from 0 to 640 gives w = 480 and a left
    // edge at 320 - 240 = 80.
    const int w = 3 * (page.right - page.left) / 4;
    const int h = (page.bottom - DialogContentTop()) / 2;
    SetWindowPos(nullptr, (page.right - page.left) / 2 + page.left - w / 2, DialogContentTop(), w, h,
                 SWP_NOZORDER);
    const int inner = w - 16;

    // Fitting works on a copy, so caption_ keeps its full text.
    CString caption = caption_;
    const CSize c = FitTextToWidth(skin.font, caption, inner, true);
    captionLabel_.Setup(&caption, this, skin.font, textColor, backgroundBrush, 8, 8, c.cx, c.cy, SS_LEFT,
                        true);
    CString warning(lang::DlgFind::ItemNotExists());
    FitTextToWidth(&t.fontTextBold, warning, inner, true);
    // The warning gets the width the caption leaves over: with inner = 464 and a caption 200 wide
    // it starts at 209 and is 255 wide. A caption that fills the line leaves 0, not a negative
    // width.
    notFound_.Setup(nullptr, this, &t.fontTextBold, t.graph.textError, backgroundBrush, c.cx + 9, 8,
                    std::max(0, inner - static_cast<int>(c.cx) - 9), c.cy, SS_RIGHT, false);
    notFound_.SetText(warning);

    const int line = GetFontHeight(skin.detailFont);
    CBrush* white = t.Brush(6);
    edit_.Setup(this, skin.detailFont, textColor, white, white, 0, 0, 8, c.cy + 8, inner, line, false, true);
    edit_.SetDlgCtrlID(kEditId);

    MyListBox::Placement p;
    p.minX = p.left = 8;
    p.maxX = p.right = w - 8;
    // With a caption 20 high and a line of 24 the edit starts at 28 and the list at 60. On a very
    // low page the bottom is held at the top, so the list's height cannot turn negative.
    p.minY = p.top = c.cy + 8 + line + 8;
    p.maxY = p.bottom = std::max(p.top, h - 8);
    list_.style.labelFont = skin.detailFont;
    list_.style.headerFont = &t.fontTextBold;
    list_.style.fixedCellWidth = inner;
    list_.CreateList(p, this, this, 1);
    FillList();
    list_.ShowWindow(SW_SHOW);

    // SelectInitial does not report whether it matched, so the dialog opens without the warning
    // even if the initial text is not in the list.
    found_ = true;
    SelectInitial();
    ShowFound();
    edit_.SetWindowText(L"");
    busyNote.reset();
    edit_.SetFocus();

    if (SoftKeyPanelActive()) {
        SoftKeys::SetLayout(nullptr, true, true, true, false, false);
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kUp, softkey::kDown, softkey::kLeft,
                        softkey::kRight})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::RefreshButtons();
    } else {
        // Letters, then the cursor page whose F2 and F3 are Up and Down.
        EditKeyLegend().SetTextEditLayout(0, nullptr, true, false);
        EditKeyLegend().RefreshPage(false);
    }
    ShowOsk(false, true);
    // By the Windows dialog convention false means that the focus has already been set, here to
    // the edit.
    return false;
}

void DlgFind::ShowFound()
{
    notFound_.ShowWindow(found_ ? SW_HIDE : SW_SHOW);
}

void DlgFind::OnGotFocus()
{
    // Typing must land in the edit even when the dialog itself gets the focus; the handle is
    // tested because the focus may arrive before Setup has made the edit.
    if (edit_.m_hWnd)
        edit_.SetFocus();
}

BOOL DlgFind::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kEditId || HIWORD(wParam) != EN_UPDATE)
        return MyDialog::OnCommand(wParam, lParam);
    const CString typed(edit_.WindowText());
    // An empty text counts as found and leaves the selection where it is, because the search is
    // then skipped.
    found_ = typed.IsEmpty() || list_.SelectByPrefix(typed);
    ShowFound();
    return TRUE;
}

BOOL DlgFind::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return MyDialog::PreTranslateMessage(msg);
    const UINT vk = static_cast<UINT>(msg->wParam);
    // These keys bypass MyDialog's own key handling and go straight to CWnd.
    if (IsExtraFunctionKey(vk))
        return CWnd::PreTranslateMessage(msg);
    const bool panel = SoftKeyPanelActive();
    if (KeyDisabledOnStrip(vk))
        return TRUE;
    if (vk == VK_RETURN) {
        // The typed text matches no row, so the current row is not what the user asked for; the
        // dialog stays open after the message.
        if (!found_) {
            ShowFound();
            MsgDlgOk(lang::DlgFind::ItemNotExists(), CString());
            return TRUE;
        }
        // Taken before the base class handles Enter, so Result is set by the time the modal loop
        // can end.
        result_ = list_.GetCurText();
        return MyDialog::PreTranslateMessage(msg);
    }
    if ((vk == VK_UP || vk == VK_DOWN) && (panel || EditKeyLegend().currentPage == 1)) {
        // The typed beginning need not fit the row moved to, so it is dropped. OnCommand treats
        // the empty text as found once the edit reports the change.
        edit_.SetWindowText(L"");
        if (vk == VK_UP)
            list_.OnKeyUp();
        else
            list_.OnKeyDown();
        return TRUE;
    }
    return MyDialog::PreTranslateMessage(msg);
}

LRESULT DlgFind::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LIST_NOTIFY) {
        // A row chosen in the list itself is accepted whatever found_ says, since it does not
        // depend on the typed text.
        if (static_cast<int>(wParam) == listcode::Chosen) {
            result_ = list_.GetCurText();
            EndModalLoop(1);
        }
        return 0;
    }
    return MyDialog::WindowProc(message, wParam, lParam);
}

// ---- rows of another list

DlgFindFromSelect::DlgFindFromSelect(const MyCellBox* source)
    : DlgFind(CString(lang::Buttons::Find())), source_(source)
{
}

void DlgFindFromSelect::FillList()
{
    // A null source gives an empty list.
    for (int i = 0; source_ && i < source_->Count(); ++i)
        list_.AddTextRow(source_->Cell(i)->GetText(), i, true);
}

void DlgFindFromSelect::SelectInitial()
{
    if (source_ && source_->CurIndex() >= 0)
        list_.SelectByPrefix(source_->GetCurText());
}

// ---- bearings

DlgFindBear::DlgFindBear(const k7700::Bearing& bearing, k7700::BearDtbReader& reader)
    : DlgFind(CString(lang::BearingSettingsDlg::BearingDesignation())), bearing_(bearing), reader_(&reader)
{
}

void DlgFindBear::OnPrepare()
{
    busyNote = std::make_unique<BusyNote>(CString(lang::BearingSettingsDlg::Reading()), false, false, 0, 100);
}

void DlgFindBear::FillList()
{
    // May read the file. database_ is set even when the read failed, so GetResult still looks the
    // name up and clears the bearing if there is no such record.
    database_ = &reader_->GetDatabase();
    if (database_->error != 0) {
        CString text;
        text.Format(L"%s (%d)", lang::BearingSettingsDlg::Error().c_str(), database_->error);
        MsgDlgOk(text, CString(BearingDbErrorText(database_->error)));
        return;
    }
    for (size_t i = 0; i < database_->records.size(); ++i)
        list_.AddTextRow(CString(database_->records[i].name), static_cast<int>(i), true);
}

void DlgFindBear::SelectInitial()
{
    list_.SelectByPrefix(CString(bearing_.data.name));
}

// When the path changes, the former reader is destroyed, so a reference or database pointer taken
// earlier must not be used after a later call.
k7700::BearDtbReader& ProgramBearingDatabase()
{
    static std::unique_ptr<k7700::BearDtbReader> reader;
    static std::wstring path;
    if (!reader || path != k7700::app_paths().bearing_file) {
        path = k7700::app_paths().bearing_file;
        reader = std::make_unique<k7700::BearDtbReader>(path);
    }
    return *reader;
}

void DlgFindBear::GetResult(k7700::Bearing& bearing)
{
    // FillList has not run, so the caller's bearing stays as it was.
    if (!database_)
        return;
    const k7700::BearingData* record = database_->FindByName(result_.str());
    if (record)
        bearing_.SetFromDatabase(record);
    else
        bearing_.Clear();
    bearing = bearing_;
}
