#include "modules/advbalancer/gui/screenmoduladvbalancer.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "engine/measengine.h"
#include "modules/advbalancer/gui/advbalancerwnd.h"
#include "platform/gui/vkeys.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>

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
    // The engine writes into the window's buffers: it ends first.
    EndEngine();
    window_.reset();
    if (m_hWnd)
        DestroyWindow();
}

CString ScreenModulAdvBalancer::NewProjectPrefix()
{
    return CString(lang::Moduls::Balancer());
}

bool ScreenModulAdvBalancer::OpenProject(const CString& name)
{
    const int code = project_.Load(manager_.ProjectPath(name.str()));
    if (code != 0) {
        MsgDlgOk(CString(lang::Messages::ErrOpeningProject()), ErrorCodeText(code));
        return false;
    }
    window_ = std::make_unique<AdvBalancerWnd>(this, name, &project_);
    if (!window_->CreateIn(this, WindowRect())) {
        window_.reset();
        project_.ClearPath();
        return false;
    }
    MainLog.LogFormat(0, L"project \"%s\" opened", name.GetString());
    return true;
}

void ScreenModulAdvBalancer::ShowProject()
{
    if (!window_)
        return;
    window_->OnOpened();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAdvBalancer::ReleaseProject(bool)
{
    // A measurement still running ends before its buffers go.
    if (IsMeasuring())
        EndEngine();
    if (window_) {
        window_->SaveProject();
        window_.reset();
    }
    project_.ClearPath();
}

void ScreenModulAdvBalancer::OnSize(UINT type, int cx, int cy)
{
    ScreenModulProject::OnSize(type, cx, cy);
    if (window_ && window_->m_hWnd) {
        const RECT r = WindowRect();
        window_->MoveWindow(&r, TRUE);
    }
}

RECT ScreenModulAdvBalancer::WindowRect()
{
    // Below the page's title strips, in the page's own coordinates.
    RECT client{};
    GetClientRect(&client);
    WINDOWPLACEMENT wp;
    GetWindowPlacement(&wp);
    client.top = std::clamp(ScreenContentTop() - static_cast<int>(wp.rcNormalPosition.top), 0,
                            static_cast<int>(client.bottom));
    return client;
}

void ScreenModulAdvBalancer::FillKeys()
{
    if (window_ && !MenuList() && !SecondList() && !DialogList()) {
        window_->FillSoftKeys(IsMeasuring());
        return;
    }
    if (MenuList()) {
        SetMenuKeys();
    } else if (SecondList() || DialogList()) {
        SetDialogKeys(false);
        // Menu 1 holds the project operations (new, copy, rename, ...).
        static CString caption;
        caption = lang::Moduls::Balancer();
        SoftKeys::SetKeyTextRef(softkey::kF8, &caption, true, nullptr, &menuKey1);
    }
}

void ScreenModulAdvBalancer::FillKeysOld()
{
    if (window_ && !MenuList() && !SecondList() && !DialogList()) {
        KeyLegend& legend = NormalKeyLegend();
        const bool measuring = IsMeasuring();
        window_->FillKeyLegend(legend, measuring);
        // The page's own keys of an open project, as the project pages have
        // them: the two menus, sensors, globals, and the way back.
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr,
                          CString(measuring ? lang::Buttons::Stop() : lang::Buttons::Close()), 1, 0);
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, window_->GetMenu1Caption(), !measuring, 0);
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(lang::Menu::Sensors()), !measuring, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, window_->GetMenu3Caption(), !measuring, 0);
        legend.SetKeyText(8, nullptr, CString(lang::Menu::Global()), !measuring, 0);
        legend.SetKeyText(9, nullptr, CString(lang::Menu::CloseProject()), !measuring, 0);
        return;
    }
    if (MenuList()) {
        SetListKeysOld();
        return;
    }
    if (!window_) {
        // The project list's menu keys (its own menu on F5), none of a
        // closed project's.
        KeyLegend& legend = NormalKeyLegend();
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(lang::Menu::Sensors()), 1, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, CString(), 0, 0);
        legend.SetKeyText(8, nullptr, CString(lang::Menu::Global()), 1, 0);
        legend.SetKeyText(9, nullptr, CString(lang::Menu::MainScreen()), 1, 0);
    }
    if (SecondList() || DialogList())
        SetDialogKeysOld();
}

void ScreenModulAdvBalancer::UpdateTitle()
{
    CString title(lang::Moduls::Balancer());
    if (window_)
        title = window_->GetTitle() + L" - " + window_->GetSubtitle();
    KeyStrip1().SetText(title, 0, CMyStatusBar::kLeft);
    if (!window_)
        ShowListHint();
}

void ScreenModulAdvBalancer::FillMenu1(MyListBox* list)
{
    if (window_)
        window_->FillMenu1(list);
    else
        ScreenModulProject::FillMenu1(list);
}

void ScreenModulAdvBalancer::OnMenu1Item(int index, int value, CString& text)
{
    if (window_)
        window_->OnMenu1Item(value);
    else
        ScreenModulProject::OnMenu1Item(index, value, text);
}

void ScreenModulAdvBalancer::FillMenu3(MyListBox* list)
{
    if (window_)
        window_->FillMenu3(list);
}

void ScreenModulAdvBalancer::OnMenu3Item(int, int value, CString&)
{
    if (window_)
        window_->OnMenu3Item(value);
}

bool ScreenModulAdvBalancer::OnKey(UINT vk)
{
    // The run being measured stays in view.
    if (IsMeasuring())
        return vk == VK_UP || vk == VK_DOWN || vk == 'R';
    if (window_ && window_->OnKey(vk))
        return true;
    return ScreenModulProject::OnKey(vk);
}

bool ScreenModulAdvBalancer::PressUp()
{
    if (window_ && IsMeasuring())
        return true;
    if (window_ && !OpenList() && !MenuList())
        return window_->OnKey(VK_UP);
    return ScreenModulProject::PressUp();
}

bool ScreenModulAdvBalancer::PressDown()
{
    if (window_ && IsMeasuring())
        return true;
    if (window_ && !OpenList() && !MenuList())
        return window_->OnKey(VK_DOWN);
    return ScreenModulProject::PressDown();
}

bool ScreenModulAdvBalancer::OnKeyTab()
{
    if (IsMeasuring())
        return true;
    return window_ ? window_->OnKeyTab() : false;
}

bool ScreenModulAdvBalancer::OnKeyF10()
{
    if (IsMeasuring())
        return true;
    return window_ ? window_->OnKeyF10() : false;
}

bool ScreenModulAdvBalancer::OnKeyF2()
{
    return window_ ? window_->OnKeyF2() : false;
}

bool ScreenModulAdvBalancer::OnKeyEscape()
{
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    return window_ ? OnKeyBack() : false;
}

bool ScreenModulAdvBalancer::OnKeyEnter()
{
    if (!window_ || OpenList() || MenuList())
        return false;
    if (IsMeasuring() || !window_->CanStartMeasurement() || CheckBattery(true))
        return true;
    if (!window_->CheckMeasurementStart())
        return true;
    window_->SetupInstrument();
    std::vector<k7700::DataBuffer*> buffers;
    window_->CreateMeasurementBuffers(buffers);
    if (buffers.empty()) {
        MsgDlgOk(lang::Messages::NoMeasurableGraph());
        window_->FinishMeasurement();
        return true;
    }
    std::vector<CString> errors;
    if (!StartEngine(buffers, errors)) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        window_->FinishMeasurement();
        return true;
    }
    RefreshKeys();
    return true;
}

void ScreenModulAdvBalancer::StopMeas()
{
    if (Engine() != nullptr)
        Engine()->StopAll(false, true);
}

void ScreenModulAdvBalancer::RefreshGraph()
{
    if (IsMeasuring() && window_)
        window_->ReadMeasurement();
}

void ScreenModulAdvBalancer::OnMeasStopped()
{
    EndEngine();
    if (window_)
        window_->FinishMeasurement();
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}

void ScreenModulAdvBalancer::RefreshAll()
{
    if (window_)
        window_->OnRefreshAll();
}
