#include "ui/pages/screen.h"

#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graphheights.h"
#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/tabstops.h"
#include "ui/widgets/theme.h"

#include <algorithm>

namespace
{

struct PageGlobals {
    Screen* current = nullptr;
    std::deque<Screen*> stack;
    int contentTop = 0, contentTop1 = 0;
};

PageGlobals& pages()
{
    static PageGlobals g;
    return g;
}

// The window's rectangle in its parent's client coordinates.
RECT placement_of(const CWnd* wnd)
{
    WINDOWPLACEMENT wp;
    wnd->GetWindowPlacement(&wp);
    return wp.rcNormalPosition;
}

void destroy_list(std::unique_ptr<MyListBox>& list)
{
    if (list && list->m_hWnd)
        list->DestroyWindow();
    list.reset();
}

void destroy_list(std::unique_ptr<MySelectDlg>& list)
{
    if (list && list->m_hWnd)
        list->DestroyWindow();
    list.reset();
}

} // namespace

Screen* CurrentScreen()
{
    return pages().current;
}

const std::deque<Screen*>& ScreenStack()
{
    return pages().stack;
}

int ScreenContentTop()
{
    return pages().contentTop;
}

int ScreenContentTop1()
{
    return pages().contentTop1;
}

Screen::Screen()
    : menuKey1(this, &Screen::OnKeyMenu1), menuKey2(this, &Screen::OnKeyMenu2),
      menuKey3(this, &Screen::OnKeyMenu3), menuKey4(this, &Screen::OnKeyMenu4),
      backKey(this, &Screen::OnKeyBack), enterKey(this, &Screen::OnKeyEnter),
      escapeKey(this, &Screen::OnKeyEscape), tabKey(this, &Screen::OnKeyTab), f2Key(this, &Screen::OnKeyF2),
      f3Key(this, &Screen::OnKeyF3), f10Key(this, &Screen::OnKeyF10), softKey1(this, &Screen::OnSoftKey1),
      softKey2(this, &Screen::OnSoftKey2), softKey3(this, &Screen::OnSoftKey3),
      dialog2F2Key(this, &Screen::OnDialog2KeyF2), dialog2F3Key(this, &Screen::OnDialog2KeyF3),
      dialogF2Key(this, &Screen::OnDialogKeyF2), dialogF3Key(this, &Screen::OnDialogKeyF3),
      dialog2RightKey(this, &Screen::OnDialog2KeyRight), dialogRightKey(this, &Screen::OnDialogKeyRight),
      spaceKey(this, &Screen::OnKeySpace), leftKey(this, &Screen::PressLeft, true),
      rightKey(this, &Screen::PressRight, true), upKey(this, &Screen::PressUp, true),
      downKey(this, &Screen::PressDown, true), leaveKey(this, &Screen::Leave),
      leaveAndCloseKey(this, &Screen::LeaveAndClose), nextContextKey(this, &Screen::NextKeyContext),
      findKey(this, &Screen::FindInOpenList), volumeUpKey(this, &Screen::VolumeStepUp, true),
      volumeDownKey(this, &Screen::VolumeStepDown, true), muteKey(this, &Screen::ToggleMute)
{
    contextKeys[0] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<0>);
    contextKeys[1] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<1>);
    contextKeys[2] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<2>);
    contextKeys[3] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<3>);
    contextKeys[4] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<4>);
    contextKeys[5] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<5>);
    contextKeys[6] = std::make_unique<FtionVoid<Screen>>(this, &Screen::SetContextN<6>);
    using Shortcut = void (Screen::*)();
    const Shortcut shortcuts[9] = {&Screen::OnShortcut1, &Screen::OnShortcut2, &Screen::OnShortcut3,
                                   &Screen::OnShortcut4, &Screen::OnShortcut5, &Screen::OnShortcut6,
                                   &Screen::OnShortcut7, &Screen::OnShortcut8, &Screen::OnShortcut9};
    for (size_t n = 0; n < 9; ++n)
        shortcutKeys[n] = std::make_unique<FtionVoid<Screen>>(this, shortcuts[n]);
}

Screen::~Screen()
{
    if (strip2_.m_hWnd)
        strip2_.DestroyWindow();
    if (strip1_.m_hWnd)
        strip1_.DestroyWindow();
    destroy_list(dialogList_);
    destroy_list(secondList_);
    destroy_list(menuList_);
    if (m_hWnd)
        DestroyWindow();
}

// ---- lifecycle ------------------------------------------------------------

bool Screen::Create(CWnd* parent)
{
    ShowBtnLabels(false);
    repeatCount_ = 1;
    repeatSkip_ = 0;
    if (SoftKeyPanelActive()) {
        SoftKeys::Reset();
    } else {
        KeyLegend& legend = NormalKeyLegend();
        if (legend.pageCount < 1)
            legend.Init(1);
        // The arrows, Enter and Escape keep their pictures while disabled,
        // so a page that only enables them shows them as they should be.
        const std::pair<int, int> pictured[] = {
            {KeyLegend::kUpKey, sharedkey::kUp},       {KeyLegend::kDownKey, sharedkey::kDown},
            {KeyLegend::kLeftKey, sharedkey::kLeft},   {KeyLegend::kRightKey, sharedkey::kRight},
            {KeyLegend::kEnterKey, sharedkey::kStart}, {KeyLegend::kEscapeKey, sharedkey::kStop}};
        for (const auto& [key, picture] : pictured)
            legend.SetKey(key, SharedKeyPicture(picture), nullptr, 0, 0);
        for (int key : {KeyLegend::kShiftKey, KeyLegend::kF2Key, KeyLegend::kF3Key, KeyLegend::kTabKey})
            legend.SetKey(key, nullptr, nullptr, 0, 0);
        legend.SetKeyText(6, nullptr, lang::Menu::Sensors(), 1, 0);
        legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
    }
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                        layout_metrics().pageRect, parent, 1) != FALSE;
}

int Screen::OnCreate(LPCREATESTRUCT cs)
{
    const int rows = GetKeyStripRows();
    Theme& t = theme();
    // The panel layouts keep the status row's right end for the clock.
    const int stripWidth = layout_metrics().StatusTextWidth(cs->cx);
    strip2_.Create(this, &t.fontTextBold, &t.fontText, std::max(rows, 2), 0, 0, stripWidth);
    strip2_.SetBottomLine(false);
    strip2_.SetHideInSmallLayouts(true);
    strip1_.Create(this, &t.fontTextBold, &t.fontText, std::max(rows, 1), 0, 0, stripWidth);
    strip1_.SetBottomLine(true);
    strip1_.SetHideInSmallLayouts(false);
    PublishKeyStrips(&strip1_, &strip2_);

    PageGlobals& g = pages();
    const RECT page = layout_metrics().pageRect;
    g.contentTop1 = placement_of(&strip1_).bottom + page.top;
    g.contentTop = SoftKeyPanelActive() ? placement_of(&strip2_).bottom + page.top : g.contentTop1;
    PageContentTop() = g.contentTop;
    layout_metrics().workAreaTop = g.contentTop - page.top;

    GraphHeightInputs in;
    in.avail = cs->cy - placement_of(&strip1_).bottom;
    in.stripFont = t.textHeight;
    in.thirdFont = t.graphTitleHeight;
    in.margin = t.graphMarginA;
    in.valueText = t.valueHeightB;
    in.minStaticHeight = GlobalSettings().minimumStaticHeight;
    in.minDynamicHeight = GlobalSettings().minimumDynamicHeight;
    SetGraphHeights(ComputeGraphHeights(in));

    Initialize();
    const int result = CWnd::OnCreate(cs);

    SetFocus();
    g.current = this;
    g.stack.push_back(this);
    ApplyBoardChannels();
    return result;
}

void Screen::OnNcDestroy()
{
    CWnd::OnNcDestroy();
    PageGlobals& g = pages();
    g.stack.erase(std::remove(g.stack.begin(), g.stack.end(), this), g.stack.end());
    g.current = g.stack.empty() ? nullptr : g.stack.back();
    if (g.current) {
        PublishKeyStrips(&g.current->strip1_, &g.current->strip2_);
        RequestKeyRefresh();
    } else {
        PublishKeyStrips(nullptr, nullptr);
    }
}

void Screen::RunModal()
{
    modal_ = true;
    CWnd* main = AfxGetMainWnd();
    if (!Create(main))
        return;
    const bool mainWasDisabled = main && !main->IsWindowEnabled();
    if (mainWasDisabled)
        main->EnableWindow(TRUE);
    std::vector<HWND> disabled;
    if (main)
        disabled = DisableOtherTabStops(main, this);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RunModalLoop();
    EnableWindowsAgain(disabled);
    if (mainWasDisabled)
        main->EnableWindow(FALSE);
    if (m_hWnd)
        DestroyWindow();
}

bool Screen::OnKeyBack()
{
    Leave();
    return true;
}

bool Screen::Leave()
{
    if (IsMeasuring() || !CanLeave())
        return false;
    Cleanup(0);
    keyContext_ = 0;
    if (modal_)
        EndModalLoop(2);
    else if (CWnd* parent = GetParent())
        parent->PostMessage(WM_SWITCH_SCREEN, 0, 0);
    return true;
}

bool Screen::LeaveAndClose()
{
    const bool left = Leave();
    if (left && modal_)
        PostLeaveIfIdle();
    return left;
}

void Screen::LeaveIfIdle()
{
    if (IsIdle())
        LeaveAndClose();
}

bool Screen::HasFocus() const
{
    const CWnd* focus = CWnd::GetFocus();
    return focus != nullptr && (focus == this || IsChild(focus));
}

void Screen::SetKeyContext(int context)
{
    if (!SoftKeyPanelActive())
        return;
    keyContext_ = context;
    RequestKeyRefresh();
}

void Screen::NextKeyContext()
{
    const int start = keyContext_;
    int c = start;
    do {
        c = (c + 1) % kContextCount;
    } while (!contextAvailable_[static_cast<size_t>(c)] && c != start);
    keyContext_ = c;
}

// ---- overlays -------------------------------------------------------------

void Screen::ShowTopWindow()
{
    const bool large = SoftKeyPanelActive();
    CWnd* order[4] = {menuList_.get(), dialogList_.get(), secondList_.get(), this};
    bool first = true;
    for (CWnd* w : order) {
        if (!w || !w->m_hWnd)
            continue;
        if (first) {
            w->ShowWindow(SW_SHOW);
            w->EnableWindow(TRUE);
            w->SetFocus();
            first = false;
        } else if (!large || w == this) {
            w->EnableWindow(FALSE);
        } else {
            w->ShowWindow(SW_HIDE);
        }
    }
    if (secondList_ && dialogList_ && secondList_->m_hWnd)
        secondList_->ShowWindow(SW_HIDE);
    UpdateWindow();
}

void Screen::CloseMenu(bool showTop)
{
    statusText_.Empty();
    destroy_list(menuList_);
    if (showTop)
        ShowTopWindow();
}

void Screen::CloseDialogList(bool showTop)
{
    destroy_list(dialogList_);
    if (showTop)
        ShowTopWindow();
}

void Screen::CloseSecondDialog(bool showTop)
{
    if (secondList_ && secondList_->rowTimes && strip1_.m_hWnd)
        strip1_.SetText(CString(), strip1_.GetLastItem(), CMyStatusBar::kRight);
    destroy_list(secondList_);
    if (showTop)
        ShowTopWindow();
}

void Screen::CloseDialogs()
{
    statusText_.Empty();
    destroy_list(menuList_);
    destroy_list(dialogList_);
    CloseSecondDialog(false);
    ShowTopWindow();
}

std::unique_ptr<MySelectDlg> Screen::NewSelectList(int id)
{
    auto list = std::make_unique<MySelectDlg>();
    const RECT page = placement_of(this);
    const int top = pages().contentTop;
    MyListBox::Placement p;
    p.minX = page.left;
    p.maxX = page.right;
    p.minY = top;
    p.maxY = page.bottom;
    p.left = p.right = page.left;
    p.top = p.bottom = top;
    if (!list->CreateList(p, GetParent(), this, static_cast<UINT>(id)))
        return nullptr;
    return list;
}

bool Screen::OpenDialogList(int id)
{
    CloseMenu(false);
    destroy_list(dialogList_);
    dialogList_ = NewSelectList(id);
    return true;
}

bool Screen::OpenSecondList(int id)
{
    statusText_.Empty();
    destroy_list(menuList_);
    destroy_list(dialogList_);
    CloseSecondDialog(false);
    secondList_ = NewSelectList(id);
    return true;
}

MySelectDlg* Screen::OpenList() const
{
    return dialogList_ ? dialogList_.get() : secondList_.get();
}

void Screen::ShowOpenList()
{
    if (MySelectDlg* list = OpenList())
        list->FitToContent(false);
    ShowListHint();
    ShowTopWindow();
}

// ---- list notifications ---------------------------------------------------

LRESULT Screen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LIST_NOTIFY)
        return OnMenuMessage(wParam, lParam);
    if (message == WM_SELECT_NOTIFY)
        return OnDialogMessage(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT Screen::OnMenuMessage(WPARAM code, LPARAM id)
{
    if (menuList_) {
        if (code == listcode::Chosen) {
            const int index = menuList_->CurIndex();
            const int value = menuList_->GetCurId();
            CString text = menuList_->GetCurText();
            CloseMenu(true);
            switch (id) {
            case 1:
                OnMenu1Item(index, value, text);
                break;
            case 2:
                OnMenu2Item(index, value, text);
                break;
            case 3:
                OnMenu3Item(index, value, text);
                break;
            case 4:
                OnMenu4Item(index, value, text);
                break;
            default:
                break;
            }
        } else if (code == listcode::Cancelled) {
            CloseMenu(true);
        }
    }
    RefreshKeys();
    UpdateTitle();
    return 0;
}

LRESULT Screen::OnDialogMessage(WPARAM code, LPARAM id)
{
    if (MySelectDlg* list = dialogList_.get()) {
        CString text = list->GetCurText();
        OnDialogResult(code, id, list->GetCurId(), list->CurIndex(), text);
    } else if (MySelectDlg* second = secondList_.get()) {
        CString text = second->GetCurText();
        OnDialog2Result(code, id, second->GetCurId(), second->CurIndex(), text);
    }
    RefreshKeys();
    UpdateTitle();
    return 0;
}
