/*
 * Puts an open project into a child window, ownWindow_, and routes the page's keys, menus, titles
 * and refreshes to it; while that pointer is null the page behaves as the project list of its base
 * class. OpenProject replaces the window, ShowProject lays it out and announces it, and
 * ReleaseProject ends the engine before the window goes. A measurement runs from StartMeasurement
 * through the window's preparation and buffers to the engine, and OnMeasStopped also clears up
 * after a failed start. ProjectWindowIsGraph decides whether the window is placed as the page's
 * graph window or simply moved to ProjectArea.
 */
#include "ui/pages/screenmodulproject2.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "engine/measengine.h"
#include "files/utilserror.h"
#include "graphs/gui/layerwnd.h"
#include "model/project/projectmanager.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>

// ---- the project window ------------------------------------------------------------------

Project2Wnd::Project2Wnd(ScreenModulProject2* page, const CString& name) : page_(page), name_(name)
{
    // The style lacks WS_VISIBLE, so the window is created hidden; LayoutWindow shows it after
    // placing it.
    const RECT area = page->ProjectArea();
    Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, area, page, 0);
}

Project2Wnd::~Project2Wnd()
{
    // Destroying the window here, while the object is still a whole Project2Wnd, lets the messages
    // sent on the way find this class's handlers and members.
    if (m_hWnd)
        DestroyWindow();
}

// Remembers the rectangle even if the child has no window yet, so that a later OnSize can apply
// it; a second call for the same child replaces the first. The map keeps plain pointers which
// OnSize follows, so a child object must live as long as its entry.
void Project2Wnd::SetPlacement(CWnd* child, const RECT& rect)
{
    placements_[child] = rect;
    if (child != nullptr && child->m_hWnd)
        child->MoveWindow(&rect, TRUE);
}

void Project2Wnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The stored rectangles are applied unchanged and are not scaled to cx and cy. A layout that
    // depends on the size has to set new placements itself.
    for (auto& [child, rect] : placements_)
        if (child != nullptr && child->m_hWnd)
            child->MoveWindow(&rect, TRUE);
}

// ---- the page ----------------------------------------------------------------------------

ScreenModulProject2::~ScreenModulProject2()
{
    // The engine ends first because it writes into the window's buffers, then the page lets go of
    // its graph window, and only then is the window object destroyed. ReleaseProject keeps the
    // same order.
    DropEngine();
    DeleteGraphWindow();
    ownWindow_.reset();
}

Project2Wnd* ScreenModulProject2::Window() const
{
    return ownWindow_.get();
}

CString ScreenModulProject2::GetMenuLabel()
{
    return CString(lang::Menu::Project());
}

std::wstring ScreenModulProject2::GetProjectDir()
{
    return k7700::join_path(k7700::app_paths().work_dir, GetModuleFolder());
}

std::wstring ScreenModulProject2::GetProjectPath(const CString& name)
{
    return k7700::join_path(GetProjectDir(), name.str());
}

RECT ScreenModulProject2::ProjectArea()
{
    RECT r{};
    GetClientRect(&r);
    // The content top is measured in the parent's client area, so it goes to screen coordinates
    // and back into this page's own. With a content top of 40 and the page's client area starting
    // at 10 in the parent, the result is 30. Without a parent the value is used as it is.
    POINT top{0, ScreenContentTop()};
    if (CWnd* parent = GetParent()) {
        parent->ClientToScreen(&top);
        ScreenToClient(&top);
    }
    // Keeps the rectangle from turning inside out: in a page 20 high a top of 30 becomes 20, which
    // leaves an empty area, and a negative top becomes 0.
    r.top = std::clamp<LONG>(top.y, r.top, r.bottom);
    return r;
}

void ScreenModulProject2::LayoutWindow()
{
    Project2Wnd* window = Window();
    if (window == nullptr || !window->m_hWnd)
        return;
    const RECT area = ProjectArea();
    // The page's graph window is placed anew, so that the record preview
    // across its top follows a record that came or went.
    if (ProjectWindowIsGraph())
        SetGraphWindow(window, area);
    else
        window->MoveWindow(&area, TRUE);
    window->ShowWindow(SW_SHOW);
}

bool ScreenModulProject2::HasRecordKey()
{
    return Window() != nullptr && ProjectWindowIsGraph() && GetRecordPreview() != nullptr;
}

void ScreenModulProject2::OnSize(UINT type, int cx, int cy)
{
    ScreenModulProject::OnSize(type, cx, cy);
    // A minimised page reports a size of 0; the layout it had is kept instead of being squeezed
    // into nothing.
    if (cx > 0 && cy > 0)
        LayoutWindow();
}

bool ScreenModulProject2::OpenProject(const CString& name)
{
    // Stays null when OpenProjectWindow throws. A null result without an exception counts as a
    // failure too, but then no message box is shown here.
    std::unique_ptr<Project2Wnd> opened;
    try {
        opened = OpenProjectWindow(name);
    } catch (const utils::UtilsError& error) {
        MsgDlgOk(CString(lang::Messages::ErrOpeningProject()), CString(error.GetText(L"\n").c_str()));
    }
    // The window that was open goes; the new one is the page's graph
    // window or fills the area below the key strip.
    const bool shown = opened != nullptr;
    // The graph window is let go before the assignment, because assigning to ownWindow_ destroys
    // the window that was open. After a failure the same steps leave the page with no window at
    // all, so the former project does not stay on screen.
    DeleteGraphWindow();
    ownWindow_ = std::move(opened);
    if (ownWindow_ != nullptr && ProjectWindowIsGraph())
        SetGraphWindow(ownWindow_.get(), ProjectArea());
    if (!shown) {
        MainLog.LogFormat(0, L"error while opening project \"%s\"", name.GetString());
        return false;
    }
    LayoutWindow();
    MainLog.LogFormat(0, L"project \"%s\" opened", name.GetString());
    return true;
}

void ScreenModulProject2::ShowProject()
{
    if (Window() == nullptr)
        return;
    LayoutWindow();
    UpdateTitle();
    Window()->OnOpened();
    RefreshKeys();
    // The title was set once before OnOpened, so that it is right while that runs, and is set
    // again because OnOpened may change what the window reports.
    UpdateTitle();
}

void ScreenModulProject2::DropEngine()
{
    // Makes a second call harmless, as when the destructor runs after ReleaseProject has already
    // ended the engine.
    if (engine_ == nullptr)
        return;
    // The engine writes into the window's buffers: it ends before they go.
    engine_->StopAll();
    engine_->Close();
    engine_.reset();
    MeasEngineGuiUtils::Destroy();
    // On the destructor's path the page's window may already be gone, and the timer belongs to
    // that window.
    if (m_hWnd)
        KillTimer(kMeasTimer);
    DeleteCountDown();
}

void ScreenModulProject2::ReleaseProject(bool)
{
    DropEngine();
    // Noted before the window is destroyed, so that OnProjectClosed is called only if a project
    // window really was open.
    const bool open = Window() != nullptr;
    // The record preview goes with the project, and with it the record keys.
    DeleteGraphWindow();
    ownWindow_.reset();
    if (GetKeyContext() != 0)
        SetKeyContext(0);
    if (open)
        OnProjectClosed();
}

void ScreenModulProject2::CreateNewProject()
{
    if (Manager() == nullptr)
        return;
    const std::wstring& root = Manager()->root;
    // Creates the folder if it is missing, since the proposal and the new project both need it; a
    // failure is reported with the folder's path.
    if (!k7700::exists(root) && !k7700::ensure_dir(root)) {
        MsgDlgOk(CString(lang::Messages::ErrCreatingProject()), CString(root.c_str()));
        return;
    }
    const CString proposal = FormatIndexedName(root, GetDefaultProjectName());
    CString created;
    // A name the module refuses is said under "Error while creating
    // project", and the entry is shown again.
    if (!AskName(
            lang::Messages::EnterNewName(), proposal, 49,
            [&](const std::wstring& n) { return Manager()->CreateProject(n); }, created, nullptr,
            CString(lang::Messages::ErrCreatingProject())))
        return;
    FillProjectList();
    SelectRow(created);
}

// ---- measuring -----------------------------------------------------------------------------

void ScreenModulProject2::StartMeasurement()
{
    // The tests run from left to right and PrepareMeas stands last, so the window prepares itself
    // only when nothing is being measured, it can measure and the battery check raises no
    // objection.
    if (IsMeasuring() || Window() == nullptr || !Window()->CanMeasure() || CheckBattery(true) ||
        !Window()->PrepareMeas())
        return;
    UpdateTitle();
    SetupInstrument();
    Window()->OnMeasPrepared();
    std::vector<k7700::DataBuffer*> buffers;
    Window()->GetMeasBuffers(buffers);
    // Null entries are squeezed out before the test for emptiness: {null, b, null} becomes {b},
    // and a list of nulls alone counts as nothing to measure.
    buffers.erase(std::remove(buffers.begin(), buffers.end(), nullptr), buffers.end());
    if (buffers.empty()) {
        MsgDlgOk(CString(lang::Messages::NoMeasurableGraph()));
        // The window has already been told to prepare, so a start that fails here or in
        // StartEngine ends through the same call as a finished run; without it the window would
        // never hear that the measurement is over.
        OnMeasStopped();
        return;
    }
    std::vector<CString> errors;
    if (!StartEngine(buffers, errors)) {
        MsgDlgOkJoined(CString(lang::Messages::Error()), errors);
        OnMeasStopped();
        return;
    }
    CreateCountDown();
    RefreshKeys();
}

void ScreenModulProject2::StopMeas()
{
    if (IsMeasuring())
        StopEngine();
}

void ScreenModulProject2::OnMeasStopped()
{
    RefreshPreview();
    DeleteCountDown();
    // There may be no engine, for instance when the start failed for lack of buffers. An existing
    // one is ended before the window is told, so the window's handler does not work beside it.
    if (Engine() != nullptr)
        EndEngine();
    if (Window() != nullptr)
        Window()->OnMeasStopped();
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}

// ---- keys and menus ------------------------------------------------------------------------

bool ScreenModulProject2::OnKeyMenu1()
{
    // Returning true swallows the key, so the menu cannot be opened during a measurement.
    if (IsMeasuring())
        return true;
    if (Window() != nullptr && Window()->OnKeyMenu1())
        return true;
    return ScreenModulProject::OnKeyMenu1();
}

bool ScreenModulProject2::OnKeyMenu3()
{
    // Joins two cases: without a window the base class decides, measuring or not; with a window a
    // running measurement swallows the key.
    if (Window() == nullptr || IsMeasuring())
        return Window() == nullptr ? ScreenModulProject::OnKeyMenu3() : true;
    if (Window()->OnKeyMenu3())
        return true;
    return ScreenModulProject::OnKeyMenu3();
}

void ScreenModulProject2::FillMenu1(MyListBox* list)
{
    if (Window() != nullptr) {
        Window()->FillMenu1(list);
        return;
    }
    list->AddTextRow(lang::MenuProject::New(), kNew, true);
    ScreenModulProject::FillMenu1(list);
}

void ScreenModulProject2::OnMenu1Item(int index, int value, CString& text)
{
    // Row values belong to whoever filled the menu, so this test must match the one in FillMenu1.
    // Otherwise a window's own row with the value 4 would be taken for kNew.
    if (Window() != nullptr) {
        Window()->OnMenu1Item(value);
        RefreshKeys();
        UpdateTitle();
        return;
    }
    if (value == kNew) {
        CreateNewProject();
        return;
    }
    ScreenModulProject::OnMenu1Item(index, value, text);
}

void ScreenModulProject2::FillMenu3(MyListBox* list)
{
    if (Window() != nullptr)
        Window()->FillMenu3(list);
}

void ScreenModulProject2::OnMenu3Item(int, int value, CString&)
{
    if (Window() != nullptr)
        Window()->OnMenu3Item(value);
}

bool ScreenModulProject2::OnKeyBack()
{
    // True without closing: the key counts as used, but the project stays open while it is being
    // measured or while the window asks to be kept.
    if (Window() != nullptr && (IsMeasuring() || Window()->KeepOpen()))
        return true;
    return ScreenModulProject::OnKeyBack();
}

bool ScreenModulProject2::OnKeyEnter()
{
    // During a measurement Enter is not used here; the Enter soft key then runs escapeKey instead,
    // as FillKeys sets it.
    if (Window() == nullptr || IsMeasuring())
        return false;
    StartMeasurement();
    return true;
}

// One press takes one step: it stops a measurement, or else lets the window use the key, or else
// closes the project. The last step goes through OnKeyBack, so a window that wants to stay open is
// respected here too.
bool ScreenModulProject2::OnKeyEscape()
{
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    if (Window() == nullptr)
        return false;
    if (Window()->OnKeyEscape()) {
        RefreshKeys();
        UpdateTitle();
        return true;
    }
    return OnKeyBack();
}

namespace
{

// A key the window handled: the keys and the title follow its new state.
template <typename Page> bool handled(Page& page, bool used)
{
    if (used) {
        page.RefreshKeys();
        page.UpdateTitle();
    }
    return used;
}

} // namespace

bool ScreenModulProject2::OnKeyTab()
{
    return Window() != nullptr && handled(*this, Window()->OnKeyTab());
}

bool ScreenModulProject2::OnKeyF2()
{
    return Window() != nullptr && handled(*this, Window()->OnKeyF2());
}

bool ScreenModulProject2::OnKeyF3()
{
    if (Window() == nullptr)
        return false;
    // The result is kept in a variable so that the preview is toggled even when the window has
    // used the key; calling both inside one || would skip the toggle in that case.
    const bool used = Window()->OnKeyF3();
    // F3 also lets the record preview show all its content, or gives the
    // page its place back.
    const bool toggled = HasRecordKey() && TogglePreviewShowingAll();
    return handled(*this, used || toggled);
}

bool ScreenModulProject2::OnKeyF10()
{
    return Window() != nullptr && handled(*this, Window()->OnKeyF10());
}

bool ScreenModulProject2::OnKey(UINT vk)
{
    // While a menu or a dialog is open the key skips both the preview and the window and goes to
    // the base class.
    if (Window() != nullptr && MenuList() == nullptr && DialogList() == nullptr) {
        // A record preview that shows all has the arrows.
        if (PreviewArrowKey(vk))
            return true;
        if (Window()->OnKey(vk)) {
            RefreshKeys();
            return true;
        }
    }
    return ScreenModulProject::OnKey(vk);
}

void ScreenModulProject2::FillKeys()
{
    if (MenuList() != nullptr || DialogList() != nullptr || SecondList() != nullptr) {
        // If a menu and a dialog are open together, the menu's keys are the ones shown.
        if (MenuList() != nullptr)
            SetMenuKeys();
        else
            SetDialogKeys(false);
        return;
    }
    SoftKeys::ClearKeys();
    if (Window() == nullptr) {
        SoftKeys::SetKeyText(softkey::kEscape, CString(lang::Buttons::Back()), true, nullptr, &escapeKey);
        return;
    }
    const bool measuring = IsMeasuring();
    // While measuring, Enter and Escape both read STOP and both run escapeKey. Enter also stays
    // enabled then, whatever CanMeasure says, so that a run can be stopped.
    SoftKeys::SetKeyText(softkey::kEnter, CString(measuring ? lang::Buttons::Stop() : lang::Buttons::Start()),
                         measuring || Window()->CanMeasure(), nullptr, measuring ? &escapeKey : &enterKey);
    SoftKeys::SetKeyText(softkey::kEscape,
                         CString(measuring ? lang::Buttons::Stop() : lang::Menu::CloseProject()), true,
                         nullptr, &escapeKey);
    // With a record playing, "Record" leads to the record preview's keys
    // (key context 1) in place of the window's; Enter keeps START and
    // Escape STOP.
    const bool record = HasRecordKey();
    if (record && GetKeyContext() == 1) {
        SetPreviewKeys(GetRecordPreview());
        return;
    }
    // The window fills its keys first, so the record key set below replaces whatever the window
    // put in that place.
    Window()->FillKeys();
    if (record) {
        // Key 0, or key 4 where the panel has no right column (key 0 then
        // keeps START and STOP).
        const int key = layout_metrics().rightButtonsWidth > 0 ? 0 : 4;
        SoftKeys::SetKeyText(key, lang::SignalSource::Record(), true, nullptr, contextKeys[1].get());
    }
}

void ScreenModulProject2::FillKeysOld()
{
    if (MenuList() != nullptr) {
        SetListKeysOld();
        return;
    }
    KeyLegend& legend = NormalKeyLegend();
    const bool open = Window() != nullptr;
    const bool measuring = IsMeasuring();
    // An open list or dialog has its own keys, but the menu keys stay the
    // page's: the project list must not keep those of a closed project (or
    // of the page shown before).
    const bool list = DialogList() != nullptr || SecondList() != nullptr;
    // The window goes first, so the menu keys set below take precedence over anything it wrote to
    // the same places.
    if (open && !list)
        Window()->FillKeysOld();
    if (measuring) {
        // The keys are blanked explicitly, since leaving them alone would keep the menu labels
        // from before the start.
        for (int key : {KeyLegend::kF5Key, KeyLegend::kF6Key, KeyLegend::kF7Key, 8, 9})
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
    } else {
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, open ? Window()->GetMenu1Label() : GetMenuLabel(), 1,
                          0);
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(lang::Menu::Sensors()), 1, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, open ? Window()->GetMenu3Label() : CString(), open, 0);
        legend.SetKeyText(8, nullptr, CString(lang::Menu::Global()), 1, 0);
        legend.SetKeyText(9, nullptr, CString(open ? lang::Menu::CloseProject() : lang::Menu::MainScreen()),
                          1, 0);
    }
    if (list) {
        SetDialogKeysOld();
        return;
    }
    if (!open)
        return;
    // Unlike in FillKeys, Enter never reads STOP here: it is turned off while measuring, and
    // Escape alone carries STOP.
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(lang::Buttons::Start()),
                      !measuring && Window()->CanMeasure(), 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr,
                      CString(measuring ? lang::Buttons::Stop() : lang::Buttons::Close()), 1, 0);
    if (!ProjectWindowIsGraph())
        return;
    // F3 is "Record" while a record preview is shown: it lets the preview
    // show all its content, and the preview then has the arrows.
    LayerWndRecPreview* preview = GetRecordPreview();
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(lang::SignalSource::Record()), preview != nullptr,
                      0);
    // Comes last so that a preview showing all its content can put its own keys over those set
    // above.
    if (preview != nullptr && preview->IsShowingAll())
        preview->UpdateKeys();
}

void ScreenModulProject2::UpdateTitle()
{
    if (Window() == nullptr) {
        KeyStrip1().SetText(CString(), 0, CMyStatusBar::kLeft);
        KeyStrip1().SetText(CString(), 1, CMyStatusBar::kLeft);
        // The project list's title.
        ShowListHint();
        return;
    }
    KeyStrip1().SetText(Window()->GetTitle1(), 0, CMyStatusBar::kLeft);
    // During a measurement the second field is left untouched, so that what it shows then is not
    // overwritten by the window's second title.
    if (!IsMeasuring())
        KeyStrip1().SetText(Window()->GetTitle2(), 1, CMyStatusBar::kLeft);
}

void ScreenModulProject2::RefreshData()
{
    RefreshPreview();
    if (Window() != nullptr)
        Window()->Refresh();
}

void ScreenModulProject2::RefreshAll()
{
    if (Window() != nullptr)
        Window()->RefreshAll();
}

void ScreenModulProject2::RefreshGraph()
{
    if (Window() != nullptr)
        Window()->OnMeasTick();
    // The preview's cursor follows the record being measured.
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
}

void ScreenModulProject2::RebuildGraph()
{
    if (Window() == nullptr)
        return;
    // A record may have come or gone: the preview follows.
    if (ProjectWindowIsGraph()) {
        LayoutWindow();
        // Asked only after LayoutWindow, which places the graph window anew and lets the preview
        // follow the records. Without a preview key context 1 would have no keys to show, so the
        // page returns to context 0.
        if (!HasRecordKey() && GetKeyContext() != 0)
            SetKeyContext(0);
    }
    // The refresh follows the layout, so the window draws itself in its new place and size.
    Window()->Refresh();
}
