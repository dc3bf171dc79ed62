#include "modules/unguo/gui/screenmodulunguo.h"

#include "app/iniconfig.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "modules/unguo/gui/unguodialog.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>

ScreenModulUnguo::ScreenModulUnguo() = default;

ScreenModulUnguo::~ScreenModulUnguo()
{
    window_.reset();
    if (m_hWnd)
        DestroyWindow();
}

void ScreenModulUnguo::Initialize()
{
    ScreenModul::Initialize();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulUnguo::OnOpened()
{
    EditSettings();
}

void ScreenModulUnguo::Cleanup(int)
{
    DeleteCountDown();
    if (Engine()) {
        StopEngine();
        EndEngine();
    }
    MeasEngineGuiUtils::Destroy();
    RemoveWindow();
    // The channel is written whenever the page is left.
    GlobalConfig().SaveUnguo();
}

// ---- window --------------------------------------------------------------------------

void ScreenModulUnguo::CreateUnguoWindow()
{
    RemoveWindow();
    measurement_ = std::make_unique<UnguoMeasurement>();
    measurement_->Configure(GlobalModuleSettings().unguoChannel);
    window_ = std::make_unique<WndUnguo>(measurement_.get());
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    area.top = std::min(area.bottom, static_cast<LONG>(ScreenContentTop() - layout_metrics().pageRect.top));
    window_->CreateOver(this, area);
}

void ScreenModulUnguo::RemoveWindow()
{
    window_.reset();
    measurement_.reset();
}

void ScreenModulUnguo::PlaceWindow()
{
    if (!window_ || !window_->m_hWnd)
        return;
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    area.top = std::min(area.bottom, static_cast<LONG>(ScreenContentTop() - layout_metrics().pageRect.top));
    window_->MoveWindow(&area, TRUE);
}

void ScreenModulUnguo::RefreshAll()
{
    if (window_)
        window_->Refresh();
    PlaceWindow();
}

void ScreenModulUnguo::RebuildGraph()
{
    PlaceWindow();
}

void ScreenModulUnguo::RefreshGraph()
{
    if (window_ && measurement_ && Engine())
        window_->Update();
}

// ---- settings ------------------------------------------------------------------------

void ScreenModulUnguo::EditSettings()
{
    ShowStatusText(CString(lang::Unguo::Settings()));
    uint8_t& channel = GlobalModuleSettings().unguoChannel;
    const uint8_t kept = channel;
    UnguoDialog dialog;
    dialog.channel = channel;
    if (dialog.DoModal(false)) {
        channel = dialog.channel;
        if (channel != kept)
            RemoveWindow();
    }
    if (!window_)
        CreateUnguoWindow();
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
}

bool ScreenModulUnguo::OnKeyMenu3()
{
    if (!IsMeasuring())
        EditSettings();
    return true;
}

// ---- keys ----------------------------------------------------------------------------

void ScreenModulUnguo::BuildKeyStrip()
{
    const bool measuring = IsMeasuring();
    if (!DialogList() && !SecondList())
        SoftKeys::DisableKey(softkey::kF8);
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(8), IsShortcutUsable(8) && !measuring, nullptr,
                         shortcutKeys[7].get());
    SoftKeys::SetKeyText(softkey::kF10, CString(lang::Menu::UnguoSettings()), !measuring, nullptr, &menuKey3);
    SoftKeys::SetKeyText(softkey::kF11, CString(lang::MenuGlobals::MENU()), !measuring, nullptr, &menuKey4);
}

void ScreenModulUnguo::FillKeys()
{
    if (SetEngineNoteKeys())
        return;
    if (MenuList()) {
        SetMenuKeys();
        BuildKeyStrip();
        return;
    }
    if (DialogList() || SecondList()) {
        SetDialogKeys(false);
        BuildKeyStrip();
        return;
    }
    const bool measuring = IsMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, CString(), !measuring, nullptr, &enterKey);
    for (int key = softkey::kUp; key <= softkey::kDown; ++key)
        SoftKeys::DisableKey(key);
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
    if (!window_) {
        SoftKeys::ClearKeys();
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
        return;
    }
    BuildKeyStrip();
    if (measuring)
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Stop()), true, nullptr, &escapeKey);
    else
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Start()), true, nullptr, &enterKey);
    for (int key = softkey::kF3; key <= softkey::kF7; ++key)
        SoftKeys::DisableKey(key);
}

void ScreenModulUnguo::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = IsMeasuring();
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, CString(), 0, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, measuring ? CString() : CString(lang::Menu::Sensors()),
                      measuring ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr,
                      measuring ? CString() : CString(lang::Menu::UnguoSettings()), measuring ? 0 : 1, 0);
    legend.SetKeyText(8, nullptr, measuring ? CString() : CString(lang::Menu::Global()), measuring ? 0 : 1,
                      0);
    legend.SetKeyText(9, nullptr, measuring ? CString() : CString(lang::Menu::MainScreen()),
                      measuring ? 0 : 1, 0);
    if (MenuList()) {
        SetListKeysOld();
        return;
    }
    if (DialogList() || SecondList()) {
        SetDialogKeysOld();
        return;
    }
    legend.UpdateIcons();
    ShowBtnLabels(false);
    for (int key : {KeyLegend::kShiftKey, KeyLegend::kTabKey, KeyLegend::kF2Key, KeyLegend::kF3Key,
                    KeyLegend::kRightKey, KeyLegend::kLeftKey, KeyLegend::kDownKey, KeyLegend::kUpKey})
        legend.SetKeyText(key, nullptr, CString(), 0, 0);
    if (!window_) {
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(), 0, 0);
        return;
    }
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(lang::Buttons::Start()), measuring ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr,
                      CString(measuring ? lang::Buttons::Stop() : lang::Menu::MainScreen()), 1, 0);
}

void ScreenModulUnguo::UpdateTitle()
{
    const int hint = ShowListHint();
    if (hint == 0)
        return;
    KeyStrip1().SetTextAndPaint(CString(lang::Moduls::Unguo()), 0, CMyStatusBar::kLeft);
    if (hint == 1 || KeyStrip1().GetLastItem() < 1)
        return;
    CString second;
    second.Format(L"%s %d", lang::MenuSensors::Ac().c_str(),
                  static_cast<int>(GlobalModuleSettings().unguoChannel) + 1);
    KeyStrip1().SetText(second, 1, CMyStatusBar::kLeft);
}

bool ScreenModulUnguo::OnKeyEnter()
{
    if (CloseEngineNotes())
        return true;
    if (!window_)
        return false;
    Start();
    return true;
}

bool ScreenModulUnguo::OnKeyEscape()
{
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    Leave();
    return false;
}

// ---- measuring -----------------------------------------------------------------------

void ScreenModulUnguo::SetupInstrument()
{
    Instrument& instrument = GlobalInstrument();
    instrument.ResetTriggers();
    instrument.SetStartMode(1);
    instrument.SetTriggerSource(0);
    instrument.SetTriggerSlope(0);
}

void ScreenModulUnguo::Start()
{
    if (IsMeasuring() || !window_ || !measurement_)
        return;
    if (CheckBattery(true))
        return;
    MainLog.Log(0, L"Starting meas");
    UpdateTitle();
    SetupInstrument();
    // A start takes the reference level again.
    measurement_->Reset();
    window_->Refresh();
    std::vector<k7700::DataBuffer*> buffers;
    measurement_->GetBuffers(buffers);
    std::vector<CString> errors;
    if (!StartEngine(buffers, errors)) {
        if (!errors.empty())
            MsgDlgOkJoined(CString(lang::Messages::Error()), errors);
        OnMeasStopped();
        return;
    }
    RefreshKeys();
}

void ScreenModulUnguo::StopMeas()
{
    StopEngine();
}

void ScreenModulUnguo::OnMeasStopped()
{
    EndEngine();
    // The display stands still once nothing measures.
    if (window_)
        window_->Refresh();
    RefreshKeys();
    UpdateTitle();
    MainLog.Log(0, L"Meas stopped");
}
