#include "modules/advbalancer/gui/screenmoduladvbalancer.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "engine/measengine.h"
#include "files/utilserror.h"
#include "modules/advbalancer/gui/advbalancerwnd.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

ScreenModulAdvBalancer::ScreenModulAdvBalancer()
    : manager_([] {
          k7700::BalancerRecord record;
          GlobalSettings().GetBalancerDefaults(record);
          return record;
      })
{
    manager_.root = k7700::join_path(k7700::app_paths().data_dir, k7700::AdvBalancerProjectManager::kFolder);
    // Projects are exchanged with the PC through the folder of the same
    // name on the data disc.
    manager_.flashFolder = k7700::AdvBalancerProjectManager::kFolder;
    manager_.flashDisc = &disc_;
    SetManager(&manager_);
}

ScreenModulAdvBalancer::~ScreenModulAdvBalancer()
{
    // The engine writes into the window's buffers and the window refers to
    // the project: both end before the project goes.
    ScreenModulProject2::ReleaseProject(true);
    if (m_hWnd)
        DestroyWindow();
}

AdvBalancerWnd* ScreenModulAdvBalancer::Window() const
{
    // The only window this page opens.
    return static_cast<AdvBalancerWnd*>(ScreenModulProject2::Window());
}

CString ScreenModulAdvBalancer::GetDefaultProjectName()
{
    return CString(lang::Moduls::Balancer());
}

std::unique_ptr<Project2Wnd> ScreenModulAdvBalancer::OpenProjectWindow(const CString& name)
{
    // A project that does not load is said in the core's words for its code.
    if (const int code = project_.Load(manager_.ProjectPath(name.str())); code != 0)
        throw utils::UtilsError(ErrorCodeText(code).str(), L"");
    return std::make_unique<AdvBalancerWnd>(this, name, &project_);
}

void ScreenModulAdvBalancer::OnProjectClosed()
{
    project_.ClearPath();
}

void ScreenModulAdvBalancer::ReleaseProject(bool forced)
{
    // A measurement still running ends before its buffers go.
    DropEngine();
    if (AdvBalancerWnd* window = Window())
        window->SaveProject();
    ScreenModulProject2::ReleaseProject(forced);
}

void ScreenModulAdvBalancer::SetupInstrument()
{
    if (AdvBalancerWnd* window = Window())
        window->SetupInstrument();
}

void ScreenModulAdvBalancer::StopMeas()
{
    if (Engine() != nullptr)
        Engine()->StopAll(false, true);
}

void ScreenModulAdvBalancer::FillKeys()
{
    ScreenModulProject2::FillKeys();
    if (MenuList() == nullptr && (SecondList() != nullptr || DialogList() != nullptr)) {
        // Menu 1 holds the project operations (new, copy, rename, ...).
        static CString caption;
        caption = lang::Moduls::Balancer();
        SoftKeys::SetKeyTextRef(softkey::kF8, &caption, true, nullptr, &menuKey1);
    }
}

void ScreenModulAdvBalancer::UpdateTitle()
{
    CString title(lang::Moduls::Balancer());
    if (AdvBalancerWnd* window = Window())
        title = window->GetTitle1() + L" - " + window->GetTitle2();
    KeyStrip1().SetText(title, 0, CMyStatusBar::kLeft);
    if (Window() == nullptr)
        ShowListHint();
}
