// Key dispatch of a page and the key sets it shows: the routing of a key in
// the key-legend layouts to the open menu, the open selection lists or the
// page, and the legend and soft-key bindings for menus and lists.

#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/layerwnd.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/dlgfind.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"

namespace
{

// Bit 30 of a key message's LPARAM tells that the key was already down before, which marks an
// automatic repeat.
constexpr LPARAM kRepeatBit = 0x40000000;

// What a key does to an open list; `second` tells the second list from the
// dialog list. Null in a route: the key is swallowed while that list is open.
using MenuAction = bool (*)(Screen& page, MyListBox& menu);
using ListAction = bool (*)(Screen& page, MySelectDlg& list, bool second);
using PageAction = bool (Screen::*)();

// One key of the key-legend dispatch: what it does on the open menu, on the
// open selection list and, with no list open, on the page. `listsApply`
// false: the key always goes to the page.
struct KeyRoute {
    // Compared with the virtual key code; each code occurs once in the table, so the order of the
    // rows does not matter.
    UINT vk;
    bool listsApply;
    MenuAction onMenu;
    // Called without a null test, so a row with `listsApply` true must name a function here;
    // onMenu may be null.
    ListAction onList;
    PageAction onPage;
};

bool menu_enter(Screen&, MyListBox& menu)
{
    menu.OnKeyEnter();
    return true;
}
bool menu_escape(Screen&, MyListBox& menu)
{
    menu.OnKeyEscape();
    return true;
}
bool list_page_up(Screen&, MySelectDlg& list, bool)
{
    // Without paging the key is still reported as handled, so that the page's own action does not
    // run behind the open list.
    if (list.paging)
        list.PageUp();
    return true;
}
bool list_page_down(Screen&, MySelectDlg& list, bool)
{
    if (list.paging)
        list.PageDown();
    return true;
}
bool list_enter(Screen&, MySelectDlg& list, bool)
{
    list.OnKeyEnter();
    return true;
}
bool list_escape(Screen&, MySelectDlg& list, bool)
{
    list.OnKeyEscape();
    return true;
}
bool list_f2(Screen& page, MySelectDlg& list, bool second)
{
    // The list can hand this key to the page, which has separate handlers for its two lists. Only
    // if it does not is the search considered.
    if (list.f2ToPage)
        return second ? page.OnDialog2KeyF2() : page.OnDialogKeyF2();
    if (list.find)
        page.FindInList(&list);
    return true;
}
bool list_f3(Screen& page, MySelectDlg& list, bool second)
{
    // In a multi-select list F3 marks the current row and steps on, which takes precedence over
    // handing the key to the page or toggling.
    if (list.multiSelect) {
        list.MarkAndAdvance();
        return true;
    }
    if (list.f3ToPage)
        return second ? page.OnDialog2KeyF3() : page.OnDialogKeyF3();
    if (list.toggle)
        list.Toggle();
    return true;
}
bool page_toggle_language(Screen& page)
{
    page.ToggleLanguage();
    return true;
}

// The rows with `listsApply` false reach the page even while a menu or list is open. F4 and the
// arrows are missing because ProcessKey() treats them before it searches this table.
const KeyRoute kKeyRoutes[] = {
    {VK_F10, true, nullptr, list_page_up, &Screen::OnKeyF10},
    {VK_TAB, true, nullptr, list_page_down, &Screen::OnKeyTab},
    {VK_RETURN, true, menu_enter, list_enter, &Screen::OnKeyEnter},
    {VK_ESCAPE, true, menu_escape, list_escape, &Screen::OnKeyEscape},
    {VK_F2, true, nullptr, list_f2, &Screen::OnKeyF2},
    {VK_F3, true, nullptr, list_f3, &Screen::OnKeyF3},
    {VK_F5, false, nullptr, nullptr, &Screen::OnKeyMenu1},
    {VK_F6, false, nullptr, nullptr, &Screen::OnKeyMenu2},
    {VK_F7, false, nullptr, nullptr, &Screen::OnKeyMenu3},
    {VK_F8, false, nullptr, nullptr, &Screen::OnKeyMenu4},
    {VK_F9, false, nullptr, nullptr, &Screen::OnKeyBack},
    {VK_SPACE, false, nullptr, nullptr, &Screen::OnKeySpace},
    {'B', false, nullptr, nullptr, &Screen::OnKeyB},
};

// The arrows: the list operation of each, and the page's own.
struct ArrowRoute {
    UINT vk;
    // The menu and the selection lists share these cell box operations, so one pointer serves
    // both.
    void (MyCellBox::*onList)();
};
const ArrowRoute kArrowRoutes[] = {
    {VK_LEFT, &MyCellBox::OnKeyLeft},
    {VK_UP, &MyCellBox::OnKeyUp},
    {VK_RIGHT, &MyCellBox::OnKeyRight},
    {VK_DOWN, &MyCellBox::OnKeyDown},
};

// Tells whether marking all rows could have an effect; an empty list gives false and leaves the
// select-all key disabled.
bool any_checkable(const MyCellBox& list)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.IsCheckable(i))
            return true;
    return false;
}

// Turns an optional text into a reference. The static empty string is needed because the reference
// outlives this call.
const CString& text_or_empty(const CString* text)
{
    static const CString empty;
    return text ? *text : empty;
}

// A list whose F3 goes to the page: the profile list only on profile rows.
bool f3_to_page_enabled(const MySelectDlg& list, int rows)
{
    if (rows < 1)
        return false;
    if (list.GetDlgCtrlID() == Screen::kProfileList)
        return list.GetCurId() == 4;
    return true;
}

} // namespace

// ---- dispatch --------------------------------------------------------------

void Screen::HandleKey(UINT vk, LPARAM flags)
{
    // With the soft-key panel the bound handlers run the key; otherwise the routing tables in
    // ProcessKey() do.
    if (SoftKeyPanelActive())
        SoftKeys::OnKey(vk, flags);
    else
        ProcessKey(vk, flags);
    // Follows every key, handled or not, because an action may have opened or closed a list or
    // changed what the keys can do.
    RefreshKeys();
    UpdateTitle();
}

// Routes one key and returns whether it was consumed. A disabled key is refused at once; after
// that the order is menu, dialog list, second list, page, with arrows and F4 handled ahead of the
// table.
bool Screen::ProcessKey(UINT vk, LPARAM flags)
{
    const bool large = SoftKeyPanelActive();
    if (large ? !SoftKeys::IsKeyEnabled(vk) : !KeyLegend::IsKeyEnabled(vk))
        return false;
    const bool repeated = (flags & kRepeatBit) != 0;

    for (const ArrowRoute& arrow : kArrowRoutes) {
        if (arrow.vk != vk)
            continue;
        if (repeated) {
            // Slows a held arrow: three repeats are swallowed and the fourth acts. A press sets
            // the count to 1, repeats one to three only raise repeatSkip_, the fourth raises the
            // count to 2 and starts over.
            if (repeatSkip_ < 3) {
                ++repeatSkip_;
                return true;
            }
            ++repeatCount_;
        } else {
            repeatCount_ = 1;
        }
        // Reset after each arrow that acts, and so also by a fresh press, which never inherits
        // skips from an earlier hold.
        repeatSkip_ = 0;
        if (menuList_) {
            (menuList_.get()->*arrow.onList)();
            return true;
        }
        // With neither menu nor list the arrow belongs to the page, whose OnKey() decides whether
        // it was used.
        MySelectDlg* list = OpenList();
        if (!list)
            return OnKey(vk);
        const bool second = list != dialogList_.get();
        // Left marks or clears all rows here. Only the first press counts, since a held key would
        // otherwise flip the whole list back and forth.
        if (vk == VK_LEFT && list->multiSelect) {
            if (!repeated) {
                if (list->AllChecked())
                    list->UncheckAll();
                else
                    list->CheckAll();
            }
        } else if (vk == VK_RIGHT && list->rightToPage && !large) {
            // This applies to the key legend only. With the soft-key panel the properties are on a
            // function key of their own, so Right stays a movement in the list.
            if (second)
                OnDialog2KeyRight();
            else
                OnDialogKeyRight();
        } else {
            (list->*arrow.onList)();
        }
        return true;
    }

    // Everything but the arrows acts once per press; repeats are consumed so that holding Enter
    // does not confirm twice.
    if (repeated)
        return true;
    // Stands before the table so that the language can be switched while a menu or list is open.
    if (vk == VK_F4)
        return page_toggle_language(*this);
    for (const KeyRoute& route : kKeyRoutes) {
        if (route.vk != vk)
            continue;
        if (route.listsApply) {
            // The menu is asked first and ends the search: a key without a menu action is consumed
            // and does not reach a list underneath.
            if (menuList_)
                return route.onMenu ? route.onMenu(*this, *menuList_) : true;
            if (dialogList_)
                return route.onList(*this, *dialogList_, false);
            if (secondList_)
                return route.onList(*this, *secondList_, true);
        }
        // Reached when the route ignores lists or none is open; the page's handler decides what is
        // returned.
        return (this->*route.onPage)();
    }
    return false;
}

// The default for pages that make no use of arrows: the key is reported as unhandled.
bool Screen::OnKey(UINT)
{
    return false;
}

// Like the three methods after it, this goes directly to OnKey() and passes by the enabled test,
// the repeat handling and any open list in ProcessKey().
bool Screen::PressLeft()
{
    return OnKey(VK_LEFT);
}

bool Screen::PressRight()
{
    return OnKey(VK_RIGHT);
}

bool Screen::PressUp()
{
    return OnKey(VK_UP);
}

bool Screen::PressDown()
{
    return OnKey(VK_DOWN);
}

void Screen::FindInList(MySelectDlg* list)
{
    if (!list)
        return;
    // The find dialog offers the list's rows; the chosen one becomes current.
    DlgFindFromSelect find(list);
    // Any result other than 1 leaves the selection as it was.
    if (find.DoModal() != 1)
        return;
    // A text that matches no row gives a negative index, and the current row is then kept.
    const int index = list->FindByText(find.Result());
    if (index >= 0)
        list->SetCurSel(index, true);
}

void Screen::FindInOpenList()
{
    // Same precedence as in ProcessKey(): the dialog list comes before the second list.
    if (dialogList_)
        FindInList(dialogList_.get());
    else if (secondList_)
        FindInList(secondList_.get());
}

// ---- rebuilding the keys ---------------------------------------------------

void Screen::RefreshKeys()
{
    // Rebuilds all keys from the page's present state. Handlers are cleared first, then the page
    // fills in its own, and finally the standard keys are added wherever the page left a gap.
    if (!m_hWnd)
        return;
    // A disabled page normally leaves the keys alone. The exception is a menu or list of its own
    // that is enabled, because the keys then serve that window.
    if (!IsWindowEnabled()) {
        bool listEnabled = false;
        for (CWnd* w : {static_cast<CWnd*>(menuList_.get()), static_cast<CWnd*>(dialogList_.get()),
                        static_cast<CWnd*>(secondList_.get())})
            listEnabled = listEnabled || (w && w->m_hWnd && w->IsWindowEnabled());
        if (!listEnabled)
            return;
    }
    // The key legend has its own filling routine; contexts and default handlers below exist only
    // for the soft-key panel.
    if (!SoftKeyPanelActive()) {
        FillKeysOld();
        return;
    }
    // Must come before FillKeys(): the tests for a missing handler further down would otherwise
    // find bindings from the previous round.
    SoftKeys::ClearHandlers();
    previewKeysBound_ = false;
    FillKeys();
    // Keys bound elsewhere: a preview that had the keys becomes inactive.
    if (!previewKeysBound_ && boundPreview_ != nullptr) {
        // The remembered pointer serves only as a marker here; the preview to switch off is
        // fetched anew and may be absent.
        boundPreview_ = nullptr;
        if (LayerWndRecPreview* preview = GetRecordPreview())
            preview->SetMode(false, true);
    }
    // The keys leading to other contexts are on the main set, so availability is worked out only
    // in context 0. In the other contexts the last result stays in force for Tab and Backspace.
    if (keyContext_ == 0) {
        contextAvailable_.fill(false);
        contextAvailable_[0] = true;
        anyContextKey_ = false;
        for (int i = 0; i < 6; ++i) {
            // A disabled key does not make its context available, so a graph that cannot zoom
            // drops the zoom context.
            if (!SoftKeys::IsKeyEnabledAt(i))
                continue;
            const Ftion* handler = SoftKeys::GetHandlerAt(i);
            // Starts at 1 because context 0 is marked available above. If key 1 is enabled and
            // bound to contextKeys[2], entry 2 becomes true and Tab is enabled.
            for (int k = 1; k < kContextCount; ++k)
                if (handler && handler == contextKeys[static_cast<size_t>(k)].get()) {
                    contextAvailable_[static_cast<size_t>(k)] = true;
                    anyContextKey_ = true;
                }
        }
    }
    // Home, Tab and Backspace get these defaults only if the page has not bound them. Backspace
    // returns to the main keys and is therefore enabled only outside context 0.
    if (!SoftKeys::GetHandlerAt(softkey::kHome))
        SoftKeys::SetKeyText(softkey::kHome, CString(), IsIdle(), nullptr, &leaveAndCloseKey);
    if (!SoftKeys::GetHandlerAt(softkey::kTab))
        SoftKeys::SetKeyText(softkey::kTab, CString(), anyContextKey_, nullptr, &nextContextKey);
    if (!SoftKeys::GetHandlerAt(softkey::kBackspace))
        SoftKeys::SetKeyText(softkey::kBackspace, CString(), anyContextKey_ && keyContext_ != 0, nullptr,
                             contextKeys[0].get());
    SoftKeys::MapKey(VK_SPACE, true, &spaceKey);
}

// Legend for an open menu: up, down, confirm and cancel. The remaining keys listed here are
// switched off, in line with the route table, where the menu swallows them.
void Screen::SetListKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    ShowBtnLabels(false);
    legend.UpdateIcons();
    legend.SetKeyEnabled(KeyLegend::kUpKey, 1, 0);
    legend.SetKeyEnabled(KeyLegend::kDownKey, 1, 0);
    legend.SetKeyEnabled(KeyLegend::kLeftKey, 0, 0);
    legend.SetKeyEnabled(KeyLegend::kRightKey, 0, 0);
    legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kStart), lang::Buttons::Ok(), 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kStop), lang::Buttons::Cancel(), 1,
                      0);
    for (int key : {KeyLegend::kShiftKey, KeyLegend::kF2Key, KeyLegend::kF3Key, KeyLegend::kTabKey})
        legend.SetKeyEnabled(key, 0, 0);
    // Comes last, after all the legend entries have been set.
    legend.RefreshPage(true);
}

// Binds the keys of whatever is open, with the menu ahead of the lists as in ProcessKey(). False
// means that nothing was open and no key was bound.
bool Screen::SetOpenListKeys()
{
    if (MenuList())
        SetMenuKeys();
    else if (DialogList() || SecondList())
        SetDialogKeys(false);
    else
        return false;
    return true;
}

bool Screen::SetOpenListKeysOld()
{
    if (MenuList())
        SetListKeysOld();
    else if (DialogList() || SecondList())
        SetDialogKeysOld();
    else
        return false;
    return true;
}

// Sets the legend for the open list from its options and row count. Without an open list the
// legend stays unchanged.
void Screen::SetDialogKeysOld()
{
    MySelectDlg* list = OpenList();
    if (!list)
        return;
    KeyLegend& legend = NormalKeyLegend();
    ShowBtnLabels(false);
    legend.UpdateIcons();
    const int rows = list->Count();
    // Moving needs a second row, so with one row or none both vertical arrows are dark.
    legend.SetKeyText(KeyLegend::kUpKey, SharedKeyPicture(sharedkey::kUp), CString(), rows > 1, 0);
    legend.SetKeyText(KeyLegend::kDownKey, SharedKeyPicture(sharedkey::kDown), CString(), rows > 1, 0);
    // The Left key says what a press would do next: deselect all once every row is checked, select
    // all before that.
    if (list->multiSelect)
        legend.SetKeyText(KeyLegend::kLeftKey, nullptr,
                          list->AllChecked() ? lang::Buttons::DeselectAll() : lang::Buttons::SelectAll(),
                          any_checkable(*list), 0);
    else
        legend.SetKeyText(KeyLegend::kLeftKey, SharedKeyPicture(sharedkey::kLeft), CString(),
                          list->leftEnabled != 0, 0);
    if (list->rightToPage)
        legend.SetKeyText(KeyLegend::kRightKey, nullptr, lang::Buttons::Properties(),
                          rows >= 1 && DialogListHasRight(), 0);
    else
        legend.SetKeyText(KeyLegend::kRightKey, SharedKeyPicture(sharedkey::kRight), CString(),
                          rows >= 1 && list->rightEnabled, 0);
    legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kStart), text_or_empty(list->okText),
                      rows >= 1 && list->enterEnabled, 0);
    // F5 opens the list's menu where it has one, and says which; other
    // lists leave the key to the page.
    if (list->menuKey == 1 && list->menuText != nullptr)
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, *list->menuText, 1, 0);
    // While rows are checked in a toggling list, Escape is offered as Cancel even if the list has
    // it disabled.
    if (list->toggle && list->HasChecked())
        legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kStop), lang::Buttons::Cancel(),
                          1, 0);
    else
        legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kStop),
                          text_or_empty(list->escapeText), list->escapeEnabled, 0);
    // Shift and Tab are the legend's places for paging; the list functions for F10 and Tab in the
    // route table carry it out.
    if (list->paging) {
        legend.SetKeyText(KeyLegend::kShiftKey, nullptr, lang::Buttons::PageUp(), rows > 1, 0);
        legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::PageDown(), rows > 1, 0);
    } else {
        legend.SetKeyText(KeyLegend::kShiftKey, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kTabKey, nullptr, CString(), 0, 0);
    }
    if (list->f2ToPage)
        legend.SetKeyText(KeyLegend::kF2Key, nullptr, text_or_empty(list->f2Text), rows >= 1, 0);
    else if (list->find)
        legend.SetKeyText(KeyLegend::kF2Key, nullptr, lang::Buttons::Find(), rows > 1, 0);
    else
        legend.SetKeyText(KeyLegend::kF2Key, nullptr, CString(), 0, 0);
    if (list->f3ToPage)
        legend.SetKeyText(KeyLegend::kF3Key, nullptr, text_or_empty(list->f3Text),
                          f3_to_page_enabled(*list, rows), 0);
    else if (list->toggle)
        legend.SetKeyText(KeyLegend::kF3Key, nullptr,
                          list->toggleState ? lang::Buttons::MultiOn() : lang::Buttons::MultiOff(), rows > 1,
                          0);
    else if (list->multiSelect)
        legend.SetKeyText(KeyLegend::kF3Key, nullptr,
                          list->IsChecked(list->CurIndex()) ? lang::Buttons::Deselect()
                                                            : lang::Buttons::Select(),
                          list->IsCheckable(list->CurIndex()), 0);
    else
        legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(), 0, 0);
    legend.RefreshPage(true);
}

// Binds the soft keys for the open menu. The function keys are cleared even if no menu exists,
// while the other keys are changed only when there is one.
void Screen::SetMenuKeys()
{
    for (int k = softkey::kF2; k <= softkey::kF7; ++k)
        SoftKeys::DisableKey(k);
    if (!menuList_)
        return;
    SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, &menuList_->enterAction);
    SoftKeys::SetKeyText(softkey::kUp, CString(), true, nullptr, &menuList_->upAction);
    SoftKeys::SetKeyText(softkey::kDown, CString(), true, nullptr, &menuList_->downAction);
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &menuList_->escapeAction);
    SoftKeys::SetKeyText(softkey::kHome, CString(), true, nullptr, &menuList_->cancelAction);
    SoftKeys::DisableKey(softkey::kLeft);
    SoftKeys::DisableKey(softkey::kRight);
}

// Binds the soft keys for the open list. Compared with the key legend the functions move along by
// one: properties are on F2, search on F3, marking on F4 and select all on F5. `clearBottom`
// switches off F9 to F11.
void Screen::SetDialogKeys(bool clearBottom)
{
    MySelectDlg* list = OpenList();
    if (!list)
        return;
    // Chooses between the page's two sets of handlers, since each list reports to its own.
    const bool second = list != dialogList_.get();
    const int rows = list->Count();
    const bool current = list->IsCheckable(list->CurIndex());
    static CString none;
    // Keys are bound by reference to the text, so a null text is replaced by the static empty
    // string, not by a temporary.
    auto bind = [](int key, const CString* text, bool enabled, Ftion* handler) {
        SoftKeys::SetKeyTextRef(key, text ? text : &none, enabled, nullptr, handler);
    };
    // The texts a key shows must outlive the binding: language texts live as
    // long as the store, the list's own texts as long as the list.
    static CString properties, open, find, multiOn, multiOff, select, deselect, sortOn, sortOff, selectAll,
        deselectAll, pageUp, pageDown;
    // Assigned on each call, so the static strings follow the current language while their
    // addresses stay the same.
    properties = lang::Buttons::Properties();
    open = lang::Buttons::Open();
    find = lang::Buttons::Find();
    multiOn = lang::Buttons::MultiOn();
    multiOff = lang::Buttons::MultiOff();
    select = lang::Buttons::Select();
    deselect = lang::Buttons::Deselect();
    sortOn = lang::Buttons::SortOn();
    sortOff = lang::Buttons::SortOff();
    selectAll = lang::Buttons::SelectAll();
    deselectAll = lang::Buttons::DeselectAll();
    pageUp = lang::Buttons::PageUp();
    pageDown = lang::Buttons::PageDown();

    // The first matching case wins: the page's own soft key, then properties, then opening the
    // row. The final branch clears the key, so nothing remains from a list shown before.
    if (list->softKey1ToPage)
        bind(softkey::kF2, list->softKey1Text, rows >= 1, &softKey1);
    else if (!second && DialogListHasRight())
        bind(softkey::kF2, &properties, true, &dialogRightKey);
    else if (second && list->rightToPage)
        // The properties of a row there is: an empty list's placeholder
        // has none.
        bind(softkey::kF2, &properties, rows >= 1 && list->IsSelectable(list->CurIndex()), &dialog2RightKey);
    else if (list->open)
        bind(softkey::kF2, &open, rows >= 1 && list->enterEnabled, &list->enterAction);
    else
        bind(softkey::kF2, nullptr, false, nullptr);

    if (list->f2ToPage)
        bind(softkey::kF3, list->f2Text, rows >= 1, second ? &dialog2F2Key : &dialogF2Key);
    else if (list->find)
        bind(softkey::kF3, &find, rows > 1, &findKey);
    else
        bind(softkey::kF3, nullptr, false, nullptr);

    if (list->f3ToPage)
        bind(softkey::kF4, list->f3Text, f3_to_page_enabled(*list, rows),
             second ? &dialog2F3Key : &dialogF3Key);
    else if (list->toggle)
        bind(softkey::kF4, list->toggleState ? &multiOn : &multiOff, rows > 1, &list->toggleAction);
    else if (list->multiSelect)
        bind(softkey::kF4, list->IsChecked(list->CurIndex()) ? &deselect : &select, current,
             &list->markAction);
    else
        bind(softkey::kF4, nullptr, false, nullptr);

    // Same pattern for F5: page key, then sorting, then select all. For the last, text and action
    // are picked by the same AllChecked() test and so agree.
    if (list->softKey3ToPage)
        bind(softkey::kF5, list->softKey3Text, rows >= 1, &softKey3);
    else if (list->sort)
        bind(softkey::kF5, list->sortState ? &sortOn : &sortOff, rows > 1, &list->sortAction);
    else if (list->multiSelect)
        bind(softkey::kF5, list->AllChecked() ? &deselectAll : &selectAll, any_checkable(*list),
             list->AllChecked() ? &list->uncheckAllAction : &list->checkAllAction);
    else
        bind(softkey::kF5, nullptr, false, nullptr);

    bind(softkey::kF6, &pageUp, list->paging == 1, &list->pageUpAction);
    bind(softkey::kF7, &pageDown, list->paging == 1, &list->pageDownAction);
    bind(softkey::kF8, list->menuText, list->menuKey == 1, &menuKey1);
    bind(softkey::kUp, nullptr, rows > 1, &list->upAction);
    bind(softkey::kDown, nullptr, rows > 1, &list->downAction);
    bind(softkey::kLeft, nullptr, list->leftEnabled == 1, &list->leftAction);
    bind(softkey::kRight, nullptr, rows >= 1 && list->rightEnabled, &list->rightAction);
    bind(softkey::kEnter, nullptr, rows >= 1 && list->enterEnabled, &list->enterAction);
    bind(softkey::kEscape, nullptr, (list->toggle && list->HasChecked()) || list->escapeEnabled,
         &list->escapeAction);
    bind(softkey::kHome, nullptr, list->escapeEnabled == 1, &list->cancelAction);
    // The page-up and page-down keys of a keyboard run the same actions as F6 and F7 and are
    // enabled under the same condition.
    SoftKeys::MapKey(VK_PRIOR, list->paging == 1, &list->pageUpAction);
    SoftKeys::MapKey(VK_NEXT, list->paging == 1, &list->pageDownAction);
    if (clearBottom) {
        for (int k : {softkey::kF9, softkey::kF10, softkey::kF11})
            SoftKeys::DisableKey(k);
    } else if (list->extraKey) {
        // The list's extra key sits on F10, one of the keys `clearBottom` switches off, so it is
        // bound only when that is not requested.
        bind(softkey::kF10, list->extraText, list->extraEnabled != 0, list->extraHandler);
    }
}

// Tells whether the dialog list's current row has properties. Only dialogList_ is considered;
// without it the answer is false.
bool Screen::DialogListHasRight() const
{
    if (!dialogList_)
        return false;
    if (dialogList_->GetDlgCtrlID() == kSignalSourceList) {
        // In the signal source list this depends on the row: ids 1 and 4 have properties, the
        // others do not. The key must therefore be rebuilt when the selection moves.
        const int value = dialogList_->GetCurId();
        return value == 1 || value == 4;
    }
    return dialogList_->rightToPage != 0;
}

// Shows the hint of the open menu or list. Returns the index of the status bar item that received
// the hint, or -1 if the hint went to the popup strip or there was none.
int Screen::ShowListHint()
{
    const bool large = SoftKeyPanelActive();
    if (menuList_ && large) {
        strip2_.ShowPopupText(statusText_);
        return -1;
    }
    MySelectDlg* list = OpenList();
    // With no list open the popup strip is hidden and the stored text emptied, so an old hint
    // cannot reappear.
    if (!list) {
        if (strip2_.m_hWnd)
            strip2_.ShowWindow(SW_HIDE);
        statusText_.Empty();
        return -1;
    }
    int result = -1;
    if (list->hint) {
        if (large && list->hintInWindow) {
            strip2_.ShowPopupText(*list->hint);
        } else {
            // The hint goes left-aligned into the last item of the status bar, and that index is
            // returned to the caller.
            result = strip1_.GetLastItem();
            strip1_.SetText(*list->hint, result, CMyStatusBar::kLeft);
            strip2_.ShowWindow(SW_HIDE);
        }
    }
    if (list == secondList_.get() && list->rowTimes) {
        const sys::FILETIME time = list->RowTime(list->CurIndex());
        sys::FILETIME local{};
        sys::SYSTEMTIME st{};
        // The row's time is converted to local time first and then split into date and clock
        // fields for display.
        sys::FileTimeToLocalFileTime(time, local);
        sys::FileTimeToSystemTime(local, st);
        const CString text = DateTimeText(&st);
        // The time is placed at the right, in the popup strip or the last status bar item, so that
        // it can stand beside a hint on the left.
        if (large)
            strip2_.SetRightText(text);
        else
            strip1_.SetText(text, strip1_.GetLastItem(), CMyStatusBar::kRight);
    }
    return result;
}

CString Screen::GetShortcutText(int n) const
{
    const int id = ShortcutEntry(n);
    // Ids start at 1; a shortcut without an entry is shown as a single dot.
    if (id < 1)
        return L".";
    return MainMenuActionText(id);
}

// Answers whether the shortcut key should be lit. An empty entry never is, and id 11 has an
// availability test of its own.
bool Screen::IsShortcutUsable(int n)
{
    const int id = ShortcutEntry(n);
    if (id <= 0)
        return false;
    if (id == 11)
        return IsShortcut11Available();
    // An action this page does not offer would do nothing: its key stays
    // dark.
    return IsShortcutAvailable(id, false);
}
