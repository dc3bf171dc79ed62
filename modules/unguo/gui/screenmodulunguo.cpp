/*
 * Runs the greasing measurement on one channel. The measurement object and the window that shows
 * it are made and dropped as a pair, and the window holds a plain pointer to the measurement.
 * EditSettings picks the channel and builds the pair, Start hands the measurement's buffers to the
 * engine, RefreshGraph updates the window while the engine exists, and OnMeasStopped ends the
 * engine and brings the page back to rest.
 */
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

ScreenModulUnguo::ScreenModulUnguo() = default;

ScreenModulUnguo::~ScreenModulUnguo()
{
    // The result window lies over this page's window, so it goes before the page's own window is
    // destroyed.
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

void ScreenModulUnguo::Cleanup(int)
{
    DeleteCountDown();
    // The engine was started on the measurement's buffers, so it is stopped and ended before
    // RemoveWindow frees them.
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

void ScreenModulUnguo::CreateWindow()
{
    RemoveWindow();
    measurement_ = std::make_unique<UnguoMeasurement>();
    measurement_->Configure(GlobalModuleSettings().unguoChannel);
    window_ = std::make_unique<WndUnguo>(measurement_.get());
    window_->CreateOver(this, WorkArea());
    PlaceResultWindow();
}

// The window goes first because it points to the measurement.
void ScreenModulUnguo::RemoveWindow()
{
    window_.reset();
    measurement_.reset();
}

void ScreenModulUnguo::RefreshAll()
{
    if (window_)
        window_->Refresh();
    PlaceResultWindow();
}

void ScreenModulUnguo::RefreshGraph()
{
    if (window_ && measurement_ && Engine())
        window_->Update();
    UpdatePreview();
}

// ---- settings ------------------------------------------------------------------------

void ScreenModulUnguo::EditSettings()
{
    ShowStatusText(CString(lang::Unguo::Settings()));
    uint8_t& channel = GlobalModuleSettings().unguoChannel;
    // The reference above writes straight into the stored settings, so the old channel is kept for
    // the comparison. Going from 0 to 2 drops the pair and rebuilds it for 2; confirming 0 again
    // keeps the window and its data.
    const uint8_t kept = channel;
    UnguoDialog dialog;
    dialog.channel = channel;
    if (dialog.DoModal(false)) {
        channel = dialog.channel;
        if (channel != kept)
            RemoveWindow();
    }
    // Runs after Cancel too, so the page has a window for the stored channel whichever way the
    // dialog closed.
    if (!window_)
        CreateWindow();
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
}

// ---- texts ---------------------------------------------------------------------------

CString ScreenModulUnguo::SettingsCaption() const
{
    return CString(lang::Menu::UnguoSettings());
}

CString ScreenModulUnguo::ModulTitle() const
{
    return CString(lang::Moduls::Unguo());
}

int ScreenModulUnguo::Channel() const
{
    return GlobalModuleSettings().unguoChannel;
}

// ---- measuring -----------------------------------------------------------------------

void ScreenModulUnguo::Start()
{
    if (IsMeasuring() || !window_ || !measurement_)
        return;
    // A true result from the battery check ends the start before anything is changed.
    if (CheckBattery(true))
        return;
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
        // A failed start takes the same way back as a normal stop, so the engine is ended and the
        // keys and title are restored.
        OnMeasStopped();
        return;
    }
    RefreshKeys();
}

void ScreenModulUnguo::OnMeasStopped()
{
    EndEngine();
    // The display stands still once nothing measures.
    if (window_)
        window_->Refresh();
    UpdatePreview();
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}
