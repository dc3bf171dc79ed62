/*
 * Runs the fault-identification measurement of one channel: the stored settings become measurement
 * parameters, a window is built over the measurement's buffer, and the engine fills that buffer.
 * StartMeas goes through the speed detection first; ApplyDetectedSpeed leaves the outcome in
 * item_, and the actual start hands it to the instrument. OnMeasStopped takes the speed back and
 * redraws the window for the finished result. The window keeps a pointer to item_, so CreateWindow
 * and RemoveWindow are the places where measurement and window are paired or parted.
 */
#include "modules/merol/gui/screenmodulmerol.h"

#include "app/iniconfig.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "modules/merol/gui/meroldialog.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/measenginegui.h"

#include <stdexcept>

namespace
{

constexpr uint32_t kMerolParamsSize = 32;

} // namespace

ScreenModulMerol::ScreenModulMerol() = default;

ScreenModulMerol::~ScreenModulMerol()
{
    // The child window goes while its parent's handle still exists. Destroying the page first
    // would take the child's handle from under its object.
    window_.reset();
    if (m_hWnd)
        DestroyWindow();
}

k7700::MerolParams ScreenModulMerol::Params()
{
    // Read from the global settings on each call, so an edit takes effect only once it has been
    // written there.
    const MerolSettings& s = GlobalModuleSettings().merol;
    k7700::MerolParams p{};
    p.size = kMerolParamsSize;
    p.channel = s.channel;
    p.merolMode = s.evaluation;
    p.velFmin = s.fmin;
    p.velLimitsMultiplier = s.velCoef;
    p.accFmin = s.accFmin;
    p.accLimitsMultiplier = s.accCoef;
    return p;
}

k7700::Unit ScreenModulMerol::VelocityUnit()
{
    return CurrentFormatSettings().unitsType == 1 ? k7700::units::ips : k7700::units::mm_s;
}

void ScreenModulMerol::Initialize()
{
    ScreenModul::Initialize();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulMerol::Cleanup(int)
{
    // The engine is stopped and ended before the window goes, and the reference speed is reset so
    // that it does not outlive the page.
    DeleteCountDown();
    if (Engine()) {
        StopEngine();
        EndEngine();
    }
    MeasEngineGuiUtils::Destroy();
    HandSpeed(0.0);
    RemoveWindow();
}

// ---- window --------------------------------------------------------------------------

void ScreenModulMerol::CreateWindow()
{
    RemoveWindow();
    // The measurement must exist before the window: CreateOver attaches the graphs to the buffer
    // it finds in item_ at that moment. The old window has been removed by then, so no graph is
    // left on the previous buffer.
    item_.measurement.Create(Params());
    item_.measurement.SetUnit(VelocityUnit());
    window_ = std::make_unique<WndMerol>(&item_);
    window_->CreateOver(this, WorkArea());
    PlaceResultWindow();
    window_->Refresh();
}

void ScreenModulMerol::RemoveWindow()
{
    window_.reset();
}

void ScreenModulMerol::RefreshAll()
{
    // The unit system may have changed since the window was built; the unit is set on the existing
    // measurement, which keeps its result.
    item_.measurement.SetUnit(VelocityUnit());
    if (window_)
        window_->Refresh();
    PlaceResultWindow();
}

void ScreenModulMerol::RefreshGraph()
{
    if (window_)
        window_->Update();
    UpdatePreview();
}

// ---- settings ------------------------------------------------------------------------

void ScreenModulMerol::EditSettings()
{
    ShowStatusText(CString(lang::Merol::Settings()));
    MerolDialog dialog;
    dialog.record = MerolCellRecord(Params());
    SetupInstrument();
    if (dialog.DoModal(false)) {
        const k7700::MerolParams& edited = dialog.record.cell.params.merol;
        const k7700::MerolParams kept = Params();
        // The tacho byte is not part of the settings: it alone keeps the
        // window.
        if (edited.channel != kept.channel || edited.merolMode != kept.merolMode ||
            edited.velFmin != kept.velFmin || edited.velLimitsMultiplier != kept.velLimitsMultiplier ||
            edited.accFmin != kept.accFmin || edited.accLimitsMultiplier != kept.accLimitsMultiplier) {
            // The new values must be in the global settings before the window is rebuilt below,
            // because CreateWindow takes its parameters from there.
            MerolSettings& s = GlobalModuleSettings().merol;
            s.channel = edited.channel;
            s.fmin = edited.velFmin;
            s.velCoef = edited.velLimitsMultiplier;
            s.accFmin = edited.accFmin;
            s.accCoef = edited.accLimitsMultiplier;
            s.evaluation = edited.merolMode;
            GlobalConfig().SaveMerol();
            RemoveWindow();
        }
    }
    // There is no window when the page has just opened or when a setting changed. A cancelled or
    // unchanged dialog keeps the present window and its result.
    if (!window_)
        CreateWindow();
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
}

// ---- texts ---------------------------------------------------------------------------

CString ScreenModulMerol::SettingsCaption() const
{
    return CString(lang::Menu::MerolSettings());
}

CString ScreenModulMerol::ModulTitle() const
{
    return CString(lang::Moduls::MEROL());
}

int ScreenModulMerol::Channel() const
{
    return GlobalModuleSettings().merol.channel;
}

// ---- measuring -----------------------------------------------------------------------

void ScreenModulMerol::ApplyDetectedSpeed(bool)
{
    // A typed speed counts as known as well as a measured one.
    item_.speedKnown = detectedSpeedSet != 0 || detectedSpeed.IsAbove(0.0);
    // The speed stays 0 when it has no unit or its conversion to Hz throws, so speedKnown can be
    // true with a speed of 0. A speed of 1500 per minute becomes 25 Hz.
    item_.speed = 0.0;
    if (!detectedSpeed.HasUnit())
        return;
    try {
        item_.speed = detectedSpeed.ConvertTo(k7700::units::Hz).GetValue();
    } catch (const std::exception&) {
        item_.speed = 0.0;
    }
}

void ScreenModulMerol::HandSpeed(double hz)
{
    // Negative and NaN speeds fail the comparison and are passed on as 0, which stands for no
    // speed.
    GlobalInstrument().SetReferenceValue(hz > 0.0 ? hz : 0.0, 0, 0);
}

void ScreenModulMerol::StartMeas(bool again)
{
    if (IsMeasuring() || !window_)
        return;
    if (CheckBattery(true))
        return;
    UpdateTitle();
    std::vector<k7700::DataBuffer*> buffers;
    item_.measurement.GetBuffers(buffers);
    // A true result ends this call without a measurement. With `again` set the detection is
    // skipped, so a start that follows it does not ask for the speed once more.
    if (!again && StartWithDetection(buffers, false, true, false, k7700::ValueWithUnit(), SpeedSetting{}))
        return;
    // Every measurement starts on a fresh buffer and window.
    CreateWindow();
    // CreateWindow has made the measurement anew, so the engine needs the buffers fetched after
    // it.
    item_.measurement.GetBuffers(buffers);
    HandSpeed(item_.speed);
    SetupInstrument();
    std::vector<CString> errors;
    if (!StartEngine(buffers, errors)) {
        if (!errors.empty())
            MsgDlgOkJoined(CString(lang::Messages::Error()), errors);
        // A failed start takes the same way out as a finished measurement, which ends the engine
        // and resets the speed handed over above.
        OnMeasStopped();
        return;
    }
    item_.measurement.Clear();
    window_->Update();
    RefreshKeys();
}

void ScreenModulMerol::OnMeasStopped()
{
    EndEngine();
    // The speed was this measurement's only.
    HandSpeed(0.0);
    if (window_)
        window_->Refresh();
    UpdatePreview();
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}
