/*
 * Runs a cell list as a full-page modal menu. Creating the window fills the list, sizes it to the
 * client area and binds the keys. A pick, from the list's notification or the Enter soft key, ends
 * the loop with 1; Escape and Home end it with 2. The main menu supplies its cells from a caller's
 * vector that it only refers to.
 */
#include "ui/dialogs/menudialog.h"

#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"

MenuDialog::MenuDialog()
    : escapeAction_(this, &MenuDialog::OnEscape), homeAction_(this, &MenuDialog::OnHome),
      enterAction_(this, &MenuDialog::OnItemChosen)
{
}

// The window is destroyed while list_ and the key actions still exist, because the members are
// torn down only after this body.
MenuDialog::~MenuDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

// The top edge is the content top rather than the page top, which keeps the key strips visible.
// With a page from 0 to 480 and a content top of 40, the height is 440.
BOOL MenuDialog::PreCreateWindow(CREATESTRUCT& cs)
{
    const RECT page = DialogPageRect();
    const int top = DialogContentTop();
    cs.x = page.left;
    cs.y = top;
    cs.cx = page.right - page.left;
    cs.cy = page.bottom - top;
    return MyDialog::PreCreateWindow(cs);
}

// Returning -1 makes window creation fail. Keys are bound last because the arrow states are read
// from the filled list and its current cell.
int MenuDialog::OnCreate(LPCREATESTRUCT cs)
{
    if (MyDialog::OnCreate(cs) == -1)
        return -1;
    list_.defaultColumnWidth = layout_metrics().pageWidth / 4;
    FillItems();
    RECT client;
    GetClientRect(&client);
    list_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, 0);
    list_.SetCurSel(1, false);
    BindKeys();
    return 0;
}

// A size message can arrive before the list's window has been created, hence the check.
void MenuDialog::OnSize(UINT type, int cx, int cy)
{
    MyDialog::OnSize(type, cx, cy);
    if (list_.m_hWnd)
        list_.MoveWindow(0, 0, cx, cy);
}

LRESULT MenuDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_LIST_NOTIFY)
        return MyDialog::WindowProc(message, wParam, lParam);
    // A move of the current cell can change which arrows lead anywhere, so the keys are bound
    // again.
    if (wParam == listcode::Chosen)
        OnItemChosen();
    else if (wParam == listcode::CurrentChanged)
        BindKeys();
    return 0;
}

// The soft keys receive pointers to action members of this dialog and its list, so those must live
// as long as the binding.
void MenuDialog::BindKeys()
{
    if (!SoftKeyPanelActive()) {
        EditKeyLegend().SetDialogKeys(false, false, false, false);
        return;
    }
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeAction_);
    SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, &enterAction_);
    SoftKeys::SetKeyText(softkey::kHome, CString(), true, nullptr, &homeAction_);
    SoftKeys::SetKeyText(softkey::kUp, CString(), list_.CanMoveUp(), nullptr, &list_.upAction);
    SoftKeys::SetKeyText(softkey::kDown, CString(), list_.CanMoveDown(), nullptr, &list_.downAction);
    SoftKeys::SetKeyText(softkey::kLeft, CString(), list_.CanMoveLeft(), nullptr, &list_.leftAction);
    SoftKeys::SetKeyText(softkey::kRight, CString(), list_.CanMoveRight(), nullptr, &list_.rightAction);
}

void MenuDialog::OnEscape()
{
    EndModalLoop(2);
}

void MenuDialog::OnHome()
{
    EndModalLoop(2);
    PostLeaveIfIdle();
}

void MenuDialog::OnItemChosen()
{
    EndModalLoop(1);
}

// Destroying the window here, not only in the base, lets messages sent during destruction still
// reach a complete MainMenuDialog.
MainMenuDialog::~MainMenuDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

// Entry order matters, because an action that starts a column moves the insert position for the
// entries after it. Action 0 only adds the settings header and is not listed itself. Actions 11
// and 30 open their columns even when they are not shown, so hiding them does not push later cells
// into the previous column.
void MainMenuDialog::FillItems()
{
    for (const MainMenuEntry& e : entries_) {
        if (e.actionId == 0) {
            list_.SetInsertPosition(0, 0);
            list_.AddCell(new MyHeaderCell(lang::MenuGlobals::SETTINGS()), 2, 1);
            list_.SetInsertPosition(0, 1);
            continue;
        }
        if (e.actionId == 11)
            list_.SetInsertPosition(1, 1);
        if (e.actionId == 30) {
            list_.SetInsertPosition(2, 0);
            list_.AddCell(new MyHeaderCell(lang::MenuGlobals::RUN()), 1, 1);
        }
        if (e.shown)
            list_.AddCell(new MyTextCell(SingleLineText(e.actionId), e.actionId, e.selectable), 1, 1);
    }
    list_.AddSeparator(1, 1, -1);
    list_.AddSeparator(2, -1, -1);
}
