/*
 * Runs a modal list of parameters in which each row opens a choice list or a text editor beside
 * it. Rebuild asks the derived class for its rows, OpenSubmenu for a row's choices, and TakeChoice
 * or EditCurRowText stores the result and rebuilds, so dependent rows stay current. The choice
 * list reports back through posted WM_LIST_NOTIFY messages, which WindowProc handles. Two ids are
 * reserved: row id 0 is Save and choice id 1 is free value entry. Helpers for parsing numbers and
 * listing file names follow at the end.
 */
#include "ui/dialogs/modalparamdlg.h"

#include "dsp/parameditstates.h"
#include "graphs/gui/graphutils_gui.h"
#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/tabstops.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <type_traits>

namespace
{

// The page's ground over its content area, laid under a dialog that opens
// at the left: the dialog takes only its rows' width (and, in the key-legend
// layouts, their height), and the page beside it would show cut (half a
// meter, the end of "No Data"). It takes no input.
class PageCover : public CWnd
{
  public:
    ~PageCover() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    // The window is created hidden, then disabled and raised before it is shown. On failure
    // DoModal carries on without a cover.
    bool Create(CWnd* main, const RECT& area)
    {
        if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS, area, main, 0))
            return false;
        EnableWindow(FALSE);
        SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(SW_SHOW);
        return true;
    }

  protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        dc.FillRect(&client, theme().Brush(16));
    }
};

// Only one of the two key displays is active at a time, so the question goes to the one in use.
bool key_enabled(UINT vk)
{
    return SoftKeyPanelActive() ? SoftKeys::IsKeyEnabled(vk) : KeyLegend::IsKeyEnabled(vk);
}

// Enter, Escape and the arrows to the list's key operations; false for any
// other key.
bool route_list_key(MyCellBox& list, UINT vk)
{
    switch (vk) {
    case VK_RETURN:
        list.OnKeyEnter();
        return true;
    case VK_ESCAPE:
        list.OnKeyEscape();
        return true;
    case VK_LEFT:
        list.OnKeyLeft();
        return true;
    case VK_RIGHT:
        list.OnKeyRight();
        return true;
    case VK_UP:
        list.OnKeyUp();
        return true;
    case VK_DOWN:
        list.OnKeyDown();
        return true;
    default:
        return false;
    }
}

} // namespace

// A shared hook that replaces the built-in text editor. It is returned by reference so that
// callers can set it; while it is empty, EditCurRowText opens CTextEditDlg.
TextEntryFunction& ParamTextEntry()
{
    static TextEntryFunction entry;
    return entry;
}

// ---------------------------------------------------------------- choice list

ModalParamSubmenu::ModalParamSubmenu(ModalParamDlg* dialog) : dialog_(dialog)
{
    colourScheme = 2;
    scrollBarLeft = 0;
    clickNeedsDoubleClick = 0;
}

ModalParamSubmenu::~ModalParamSubmenu()
{
    if (m_hWnd)
        DestroyWindow();
}

// Handles the keys while the choice list has the focus. Key messages other than key-downs are
// swallowed, while the extra function keys go to the base class.
BOOL ModalParamSubmenu::PreTranslateMessage(MSG* msg)
{
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return MyListBox::PreTranslateMessage(msg);
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return TRUE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (IsExtraFunctionKey(vk))
        return MyListBox::PreTranslateMessage(msg);
    const int before = CurIndex();
    // The code is posted, not sent, because the dialog's handler may destroy this list. Posting
    // lets this method return before that happens.
    auto post = [this](int code) {
        if (m_hWndOwner)
            ::PostMessage(m_hWndOwner, WM_LIST_NOTIFY, static_cast<WPARAM>(code),
                          static_cast<LPARAM>(GetDlgCtrlID()));
    };
    // A key already routed to the list becomes 0, which matches no case below.
    switch (route_list_key(*this, vk) ? 0 : vk) {
    case VK_F3:
        post(paramcode::Event);
        break;
    case VK_F2:
        if (SoftKeyPanelActive())
            post(paramcode::SaveKey);
        break;
    case VK_HOME:
        if (SoftKeyPanelActive())
            post(paramcode::Leave);
        break;
    default:
        break;
    }
    // Arrow keys may have moved the selection, and the dialog may show something that depends on
    // the highlighted choice.
    if (CurIndex() != before && dialog_)
        dialog_->NotifyChoiceChanged();
    return TRUE;
}

// ---------------------------------------------------------------- dialog

ModalParamDlg::ModalParamDlg()
{
    clickNeedsDoubleClick = 0;
    colourScheme = 1;
}

// The choice list goes first because it holds a pointer to this dialog and uses its window as
// owner.
ModalParamDlg::~ModalParamDlg()
{
    submenu_.reset();
    if (m_hWnd)
        DestroyWindow();
}

// The soft keys get no action objects; they are only shown and enabled, and PreTranslateMessage
// does the work. In the key-legend layouts the left key is labelled Save because OnKeyLeft closes
// the dialog with that result. A read-only dialog offers only keys that close it.
void ModalParamDlg::BindKeys()
{
    if (SoftKeyPanelActive()) {
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kHome})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        if (!readOnly) {
            for (int key : {softkey::kUp, softkey::kDown, softkey::kLeft, softkey::kRight})
                SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
            SoftKeys::SetKeyText(softkey::kF2, lang::Buttons::Save(), true, nullptr, nullptr);
        }
        return;
    }
    KeyLegend& legend = EditKeyLegend();
    if (readOnly) {
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Ok(), 1, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Buttons::Cancel(), 1, 0);
        return;
    }
    legend.SetDialogKeys(true, true, true, true);
    legend.SetKeyText(KeyLegend::kLeftKey, nullptr, lang::Buttons::Save(), 1, 0);
}

// Restores what an open choice list may have changed. In the key-legend layouts this includes
// switching off F3, which SetDeleteKey may have enabled.
void ModalParamDlg::ResetSaveKey()
{
    if (SoftKeyPanelActive()) {
        SoftKeys::SetKeyText(softkey::kF2, lang::Buttons::Save(), true, nullptr, nullptr);
        return;
    }
    KeyLegend& legend = EditKeyLegend();
    legend.SetKeyText(KeyLegend::kLeftKey, nullptr, lang::Buttons::Save(), 1, 0);
    legend.SetKeyEnabled(KeyLegend::kF3Key, 0, 0);
}

// Returns true only when the loop ended with 1, the Save result. Without a main window it returns
// before any key state has been pushed; after that point every path must reach the matching Pop or
// Restore at the end.
bool ModalParamDlg::DoModal(bool atRight)
{
    rememberedRow = 0;
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return false;
    const bool panel = SoftKeyPanelActive();
    BtnKeyboardSwitcher switcher;
    if (panel) {
        SoftKeys::Push();
    } else {
        ShowBtnLabels(false);
        switcher.Activate();
    }
    BindKeys();

    const RECT page = DialogPageRect();
    Placement p;
    p.minX = page.left;
    p.maxX = page.right;
    p.minY = DialogContentTop();
    p.maxY = page.bottom;
    // Left and right start on the same edge, so the list has no width of its own and grows from
    // there with its content, within the minimum and maximum.
    p.left = p.right = atRight ? page.right : page.left;
    p.top = p.bottom = p.minY;
    // A dialog at the left sets the page aside: the page's content area is
    // covered, the dialog stands over the cover.
    std::unique_ptr<PageCover> cover;
    if (!atRight) {
        cover = std::make_unique<PageCover>();
        if (!cover->Create(main, RECT{page.left, p.minY, page.right, page.bottom}))
            cover.reset();
    }
    // If the list cannot be created, the result stays at cancelled.
    int result = 2;
    if (CreateList(p, main, main, 1)) {
        ShowWindow(SW_SHOW);
        // The dialog is a child of the main window, and a child of a disabled window receives no
        // mouse input. The main window is enabled for the run and disabled again afterwards.
        const bool mainWasDisabled = !main->IsWindowEnabled();
        if (mainWasDisabled)
            main->EnableWindow(TRUE);
        // In the panel layouts a dialog at the left hides the page's lists,
        // which would otherwise stand beside it and under its choice list.
        const std::vector<HWND> hidden =
            IsPanelLayout() && !atRight ? HideOtherLists(main) : std::vector<HWND>{};
        // Only the windows this call disabled are returned, so controls that were already disabled
        // stay so afterwards.
        const std::vector<HWND> disabled = DisableOtherTabStops(main, this);
        SetFocus();
        Rebuild(true);
        // No close of the program while the dialog runs.
        const bool closeWasEnabled = main->EnableCloseCommand(false);
        result = RunModalLoop(0);
        // The main window may have been destroyed during the loop.
        if (main->IsWindow())
            main->EnableCloseCommand(closeWasEnabled);
        EnableWindowsAgain(disabled);
        for (HWND h : hidden)
            if (CWnd* list = CWnd::FromHandle(h))
                list->ShowWindow(SW_SHOW);
        if (mainWasDisabled)
            main->EnableWindow(FALSE);
        // The choice list is removed before the window that owns it, and the cover only after the
        // dialog, so the page reappears in one step.
        submenu_.reset();
        DestroyWindow();
        cover.reset();
        main->SetFocus();
    }
    if (panel)
        SoftKeys::Pop();
    else
        switcher.Restore();
    main->UpdateWindow();
    return result == 1;
}

// Walks the tab order from this dialog until it comes round again. Only lists that were visible
// are recorded, so DoModal does not show one that was hidden before.
std::vector<HWND> ModalParamDlg::HideOtherLists(CWnd* parent)
{
    std::vector<HWND> hidden;
    for (CWnd* at = this;;) {
        CWnd* next = parent->GetNextDlgTabItem(at);
        if (!next || next == this || next == at)
            break;
        if (dynamic_cast<MyListBox*>(next) && next->IsWindowVisible()) {
            next->ShowWindow(SW_HIDE);
            hidden.push_back(next->m_hWnd);
        }
        at = next;
    }
    return hidden;
}

// Run at the start and after each change. `mayAutoOpen` is true only for the first call, so a
// dialog with one row does not reopen its choices after each pick.
void ModalParamDlg::Rebuild(bool mayAutoOpen)
{
    SetRedraw(FALSE);
    // The id is read before Clear, since BuildRows may add or drop rows. If id 85 was at row 3 and
    // is now at row 5, the search below moves the selection to 5.
    const int rememberedId = GetId(static_cast<int>(rememberedRow));
    Clear();
    BuildRows();
    // Counted before the Save row is added, so it means exactly one parameter row.
    singleRow = mayAutoOpen && !readOnly && Count() == 1 ? 1 : 0;
    if (readOnly) {
        ResetCurrent();
    } else {
        const CString save(lang::Buttons::Save());
        // Id 0 marks the Save row for OnKeyRight, so rows from BuildRows need other ids.
        AddRow(save, CString(), 0, nullptr, nullptr, 0, CString(), CString(), 1, 1);
        if (static_cast<int>(rememberedRow) >= Count())
            rememberedRow = 0;
        if (rememberedId != 0 && GetId(static_cast<int>(rememberedRow)) != rememberedId) {
            rememberedRow = 0;
            for (int i = 0; i < Count(); ++i)
                if (GetId(i) == rememberedId) {
                    rememberedRow = static_cast<uint32_t>(i);
                    break;
                }
        }
        // The remembered row may have been disabled by the change just made; the first selectable
        // row takes its place.
        if (!IsSelectable(static_cast<int>(rememberedRow)))
            for (int i = 0; i < Count(); ++i)
                if (IsSelectable(i)) {
                    rememberedRow = static_cast<uint32_t>(i);
                    break;
                }
        SetCurSel(static_cast<int>(rememberedRow), true);
    }
    SetRedraw(TRUE);
    FitToContent(false);
    Invalidate();
    // The keys come back here after an editor or a message box.
    if (m_hWnd)
        SetFocus();
    // With a single row the intermediate step is skipped and its choices open at once. Cancelling
    // them then closes the dialog too, as WindowProc checks singleRow.
    if (singleRow)
        OnKeyRight();
}

void ModalParamDlg::OnKeyRight()
{
    if (readOnly) {
        EndModalLoop(2);
        return;
    }
    const int cur = CurIndex();
    if (!IsSelectable(cur))
        return;
    // Saving goes through CanClose, which can keep the dialog open.
    if (GetId(cur) == 0) {
        if (CanClose())
            EndModalLoop(1);
        return;
    }
    // The same row again just closes its choice list; another row closes the old list and opens
    // its own.
    if (submenu_) {
        const bool same = static_cast<int>(rememberedRow) == cur;
        CloseSubmenu(false);
        if (same)
            return;
    }
    rememberedRow = static_cast<uint32_t>(cur);
    OpenSubmenu();
}

void ModalParamDlg::OnKeyEnter()
{
    OnKeyRight();
}

// Left is a shortcut for Save and obeys the same CanClose check.
void ModalParamDlg::OnKeyLeft()
{
    if (CanClose())
        EndModalLoop(1);
}

void ModalParamDlg::OnKeyEscape()
{
    EndModalLoop(2);
}

int ModalParamDlg::GetSubmenuMaxBottom(int)
{
    return placement_.maxY;
}

// With no choices added, OpenSubmenu falls back to the text editor or a plain rebuild.
void ModalParamDlg::FillChoices(int) {}

// The default accepts the text without storing it; dialogs with text rows must override this.
bool ModalParamDlg::SetTextValue(const CString&, int)
{
    return true;
}

// Creates the choice list for the current row. A row without choices only triggers a rebuild, and
// an empty list leads to the text editor if the row takes text.
void ModalParamDlg::OpenSubmenu()
{
    if (readOnly) {
        CloseSubmenu(false);
        return;
    }
    const int id = GetCurId();
    if (!HasChoices(id)) {
        Rebuild(false);
        return;
    }
    if (!submenu_)
        submenu_ = std::make_unique<ModalParamSubmenu>(this);
    const RECT page = DialogPageRect();
    WINDOWPLACEMENT wp;
    GetWindowPlacement(&wp);
    const RECT me = wp.rcNormalPosition;
    const RECT row = GetCellRect(CurIndex());
    Placement p;
    p.minX = page.left;
    p.maxX = page.right;
    p.minY = placement_.minY;
    p.maxY = GetSubmenuMaxBottom(id);
    p.left = me.right;
    p.right = page.right;
    // Both windows share a parent, so the dialog's position and the row's offset can be added.
    // With the dialog at 40 and the row from 60 to 80, the list starts at 100; in the panel
    // layouts it starts at 40, level with the dialog.
    p.top = me.top + (IsPanelLayout() ? 0 : row.top);
    p.bottom = me.top + row.bottom;
    // The control id 2 is how WindowProc recognises notifications from the choice list.
    submenu_->CreateList(p, GetParent(), this, 2);
    // As wide as the row asks, as far as there is room beside the dialog.
    if (const int width = std::min(GetSubmenuWidth(id), static_cast<int>(page.right - me.right)); width > 0)
        submenu_->SetMinimumWidth(width);
    FillChoices(id);
    if (submenu_->Count() == 0) {
        // Dropped before the editor opens, so that a cancelled edit returns to the rows and not to
        // an empty list.
        submenu_.reset();
        if (IsTextRow(id))
            EditCurRowText();
        else
            Rebuild(false);
        return;
    }
    // The selection is made and the hook called before the list is sized and shown, so it appears
    // in its final state.
    SelectCurrentChoice(id);
    OnChoiceChanged();
    submenu_->FitToContent(false);
    submenu_->ShowWindow(SW_SHOW);
    submenu_->SetFocus();
    OnSubmenuOpened();
}

void ModalParamDlg::CloseSubmenu(bool keepWindow)
{
    if (!submenu_)
        return;
    if (!keepWindow)
        submenu_.reset();
    ResetSaveKey();
    OnSubmenuClosed();
    SetFocus();
}

// Selects the choice whose stored bytes equal the row's value. An entry with its own value pointer
// is compared with that instead of the row's field.
void ModalParamDlg::SelectCurrentChoice(int)
{
    ModalParamSubmenu& list = *submenu_;
    list.SetCurSel(0, true);
    const uint8_t* field = static_cast<const uint8_t*>(GetRowValuePtr(CurIndex()));
    const uint32_t fieldSize = GetRowValueSize(CurIndex());
    for (int i = 0; i < list.Count(); ++i) {
        const MyListBoxCell* entry = list.Row(i);
        if (!entry || entry->valueSize == 0 || entry->stored.empty())
            continue;
        const uint8_t* compared = entry->valuePtr ? static_cast<const uint8_t*>(entry->valuePtr) : field;
        // The shortest of the three sizes limits the comparison, so no buffer is read past its
        // end.
        const size_t n = std::min<size_t>({entry->valueSize, fieldSize, entry->stored.size()});
        if (compared && n > 0 && std::memcmp(compared, entry->stored.data(), n) == 0) {
            list.SetCurSel(i, true);
            return;
        }
    }
    // A value that matches no choice was typed in, so the value-entry choice is selected. A
    // pretrigger of 33 is not among the nine offered values and therefore lands on the last, tenth
    // entry.
    if (list.GetId(list.Count() - 1) == 1)
        list.SetCurSel(list.Count() - 1, true);
}

// Rebuild restores the current row by its id, so OpenSubmenu finds the same row even if its
// position changed.
void ModalParamDlg::ReopenSubmenu()
{
    CloseSubmenu(false);
    Rebuild(false);
    OpenSubmenu();
}

// Needs an open choice list. Offered units are copied out of their byte storage before comparing,
// which is valid only for a trivially copyable type; the value-entry choice matches a user unit,
// and without a match the first entry is selected.
void ModalParamDlg::SelectUnitChoice(const k7700::Unit& unit)
{
    static_assert(std::is_trivially_copyable_v<k7700::Unit>);
    ModalParamSubmenu& list = *submenu_;
    for (int i = 0; i < list.Count(); ++i) {
        const MyListBoxCell* entry = list.Row(i);
        if (!entry)
            continue;
        bool match = false;
        if (entry->id == 1) {
            match = unit.IsUser();
        } else if (entry->valueSize != 0 && entry->stored.size() == sizeof(k7700::Unit)) {
            k7700::Unit offered;
            std::memcpy(&offered, entry->stored.data(), sizeof(offered));
            match = offered == unit;
        }
        if (match) {
            list.SetCurSel(i, true);
            return;
        }
    }
    list.SetCurSel(0, true);
}

void ModalParamDlg::StoreChoiceValue()
{
    if (submenu_)
        submenu_->CopyCurValue(GetRowValuePtr(CurIndex()), GetRowValueSize(CurIndex()));
}

void ModalParamDlg::SetDeleteKey(bool enabled)
{
    const CString text = enabled ? CString(lang::Buttons::Delete()) : CString();
    if (SoftKeyPanelActive()) {
        SoftKeys::SetKeyText(softkey::kF3, text, enabled, nullptr, nullptr);
        return;
    }
    EditKeyLegend().SetKeyText(KeyLegend::kF3Key, nullptr, text, enabled ? 1 : 0, 0);
}

// Without editStates nothing is tracked and the call has no effect.
void ModalParamDlg::MarkChanged(int id)
{
    if (editStates)
        editStates->MarkEdited(static_cast<uint32_t>(id));
}

// When the edited items hold different values for this row, blanks are shown rather than one
// item's value.
CString ModalParamDlg::FormatRowValue(int id, const CString& text) const
{
    if (editStates && editStates->IsDifferent(static_cast<uint32_t>(id)))
        return CString(L"    ");
    return text;
}

void ModalParamDlg::TakeChoice()
{
    if (!submenu_)
        return;
    if (submenu_->GetCurId() == 1) {
        EditCurRowText();
        return;
    }
    // Cleared first because ApplyChoice may set it to say that the choice should not count as an
    // edit.
    suppressChangeMark = 0;
    ApplyChoice();
    if (!suppressChangeMark)
        MarkChanged(GetCurId());
    // Closing comes after the choice has been applied, since that destroys the list the value is
    // read from.
    CloseSubmenu(false);
    Rebuild(false);
}

void ModalParamDlg::AddUserChoice()
{
    AddUserChoice(CString(lang::MeasDlg::user()));
}

void ModalParamDlg::AddUserChoice(const CString& text)
{
    // The entry carries no value, only id 1, by which TakeChoice and the selection methods
    // recognise it.
    Submenu()->AddRow(CString(), text, 1, nullptr, nullptr, 0);
}

CString ModalParamDlg::GetCurTextTrimmed()
{
    CString text = GetCurText();
    text.TrimLeft();
    return text;
}

CString ModalParamDlg::GetCurNumberText()
{
    const CString value = GetRowValueText(CurIndex());
    return !value.IsEmpty() && value[0] >= L'0' && value[0] <= L'9' ? value : CString();
}

// Asks for a text and offers it to SetTextValue. A refused value still closes the choices and
// rebuilds the rows; a cancelled entry returns the focus to the choice list if one is open.
void ModalParamDlg::EditCurRowText()
{
    TextEntryRequest request;
    request.prompt = GetCurTextTrimmed();
    request.initial = GetCurNumberText();
    request.maxLength = GetEditMaxLength(GetId(static_cast<int>(rememberedRow)));
    request.mode = GetEditMode();
    CString entered;
    const TextEntryFunction& entry = ParamTextEntry();
    bool typed = false;
    if (entry) {
        typed = entry(request, entered);
    } else {
        CTextEditDlg editor(request.prompt, request.initial, request.maxLength, nullptr, request.mode);
        typed = editor.DoModal() == 1;
        entered = editor.GetText();
    }
    if (typed) {
        // A refused value changed nothing: marking it would later copy the
        // unedited value over the other items.
        if (SetTextValue(entered, GetCurId()))
            MarkChanged(GetCurId());
        CloseSubmenu(false);
        Rebuild(false);
        return;
    }
    if (submenu_)
        submenu_->SetFocus();
}

void ModalParamDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (readOnly)
        return;
    // The open choices belong to the row selected before the click, so they are closed before the
    // base class moves the selection.
    if (submenu_)
        CloseSubmenu(false);
    MyListBox::OnLButtonDown(flags, point);
}

void ModalParamDlg::OnLButtonUp(UINT flags, CPoint point)
{
    // The release of a press that was ignored does nothing either.
    if (readOnly)
        return;
    MyListBox::OnLButtonUp(flags, point);
}

// While choices are open the keys belong to them, so focus arriving at the dialog is passed on.
void ModalParamDlg::OnSetFocus(CWnd* oldFocus)
{
    MyListBox::OnSetFocus(oldFocus);
    if (submenu_ && submenu_->m_hWnd)
        submenu_->SetFocus();
}

// Notifications with another control id are consumed without effect.
LRESULT ModalParamDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_LIST_NOTIFY)
        return MyListBox::WindowProc(message, wParam, lParam);
    if (lParam == 2) { // from the choice list
        switch (static_cast<int>(wParam)) {
        case listcode::Chosen:
        case listcode::RightEdge:
            TakeChoice();
            break;
        case listcode::Cancelled:
            CloseSubmenu(false);
            if (singleRow)
                OnKeyEscape();
            break;
        case listcode::LeftEdge:
            CloseSubmenu(false);
            break;
        case paramcode::Event:
            OnSubmenuEvent();
            break;
        case paramcode::SaveKey:
            // Save takes the entry and closes; on the value-entry entry it
            // saves what the rows hold without opening the editor.
            if (submenu_ && submenu_->GetCurId() != 1)
                TakeChoice();
            OnKeyLeft();
            break;
        case paramcode::Leave:
            // Leaving discards like Escape, then asks for the page to be left once the program is
            // idle.
            CloseSubmenu(false);
            OnKeyEscape();
            PostLeaveIfIdle();
            break;
        default:
            break;
        }
    }
    return 0;
}

BOOL ModalParamDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return MyListBox::PreTranslateMessage(msg);
    // A text field keeps its own keys; otherwise typing and cursor movement would be taken as list
    // commands.
    if (IsEditWindow(CWnd::FromHandle(msg->hwnd)))
        return MyListBox::PreTranslateMessage(msg);
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return TRUE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (IsExtraFunctionKey(vk))
        return MyListBox::PreTranslateMessage(msg);
    // Keys that are currently switched off are swallowed rather than passed on.
    if (!key_enabled(vk))
        return TRUE;
    switch (route_list_key(*this, vk) ? 0 : vk) {
    case VK_F2:
        if (SoftKeyPanelActive())
            OnKeyLeft();
        break;
    case VK_HOME:
        if (SoftKeyPanelActive()) {
            OnKeyEscape();
            PostLeaveIfIdle();
        }
        break;
    default:
        break;
    }
    return TRUE;
}

// ---------------------------------------------------------------- helpers

bool ParseUnsigned(const CString& text, uint32_t& value)
{
    // Reads the digits after leading white space and ignores whatever follows: "12abc" gives 12,
    // while "-5" and an empty text fail. On failure `value` is left untouched.
    const std::wstring& s = text.str();
    size_t i = 0;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i])))
        ++i;
    if (i >= s.size() || s[i] < L'0' || s[i] > L'9')
        return false;
    uint64_t v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(s[i] - L'0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        // 4294967295 passes, 4294967296 fails.
        if (v > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

CString UnsignedToText(uint32_t value)
{
    CString s;
    s.Format(L"%u", value);
    return s;
}

// Both bounds are allowed values: with 1 and 10, a typed 10 is stored while 0 and 11 are refused
// with a message. The target is written only on success.
bool StoreUnsignedInRange(uint32_t& target, const CString& label, const CString& text, uint32_t minimum,
                          uint32_t maximum)
{
    uint32_t value = 0;
    if (!ParseUnsigned(text, value)) {
        MsgDlgInvalidValue(label, text);
        return false;
    }
    if (value > maximum) {
        MsgDlgMustBeLess(label, text, UnsignedToText(maximum));
        return false;
    }
    if (value < minimum) {
        MsgDlgMustBeGreater(label, text, UnsignedToText(minimum));
        return false;
    }
    target = value;
    return true;
}

// Returns the names sorted without regard to case. A folder that cannot be opened gives an empty
// result, because errors are reported through the code and not thrown.
std::vector<std::wstring> ListFileNames(const std::wstring& folder, bool skipUnderscore,
                                        const std::function<bool(const std::wstring&)>& filter)
{
    std::vector<std::wstring> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(sys::wide_to_utf8(folder), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            continue;
        std::wstring name = sys::utf8_to_wide(it->path().filename().string());
        if (sys::is_save_protocol_name(name))
            continue;
        const size_t dot = name.find(L'.');
        // Cuts at the first dot, so "a.b.txt" becomes "a", while a name that starts with a dot
        // stays whole. The underscore test and the filter see the shortened name, and files that
        // differ only after the dot yield the same name twice.
        if (dot != std::wstring::npos && dot > 0)
            name.resize(dot);
        if (skipUnderscore && name.find(L'_') != std::wstring::npos)
            continue;
        if (filter && !filter(name))
            continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CString(a).CompareNoCase(b.c_str()) < 0;
    });
    return names;
}
