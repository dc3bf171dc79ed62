/*
 * Runs the motor-current page from its settings to the finished result. Params turns the stored
 * settings into measurement parameters, CreateWindow puts them into a fresh buffer, and a WndMca
 * shows that buffer. StartMeas may run a detection of speed and line frequency first; both runs
 * end in OnMeasStopped, which either finishes the detection or closes the measurement and reports
 * its status. Initialize lends the page's sensors to the instrument, and Cleanup has to take back
 * the same number.
 */
#include "modules/mcsa/gui/screenmodulmca.h"

#include "app/iniconfig.h"
#include "core/base/instrumentlimits.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "model/buffer/bufferproject.h"
#include "platform/gui/vkeys.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/graphdialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>
#include <mutex>

namespace
{

constexpr uint32_t kMcaParamsSize = 20;
// The status bits a finished measurement reports: all but the sensor faults.
constexpr uint32_t kReportedStatusBits = 0xFBFFFFD3;

} // namespace

ScreenModulMca::ScreenModulMca() = default;

ScreenModulMca::~ScreenModulMca()
{
    // The result window is a child of this page, so it goes before the page's own window.
    window_.reset();
    if (m_hWnd)
        DestroyWindow();
}

// EditSettings uses this both to fill the dialog and to find out what changed. A setting added
// here also needs its place in the comparison and in the write-back there, or an edit of it is
// lost. The second and third channels are filled in even when one phase is measured.
k7700::McsaParams ScreenModulMca::Params()
{
    const McaSettings& s = GlobalModuleSettings().mca;
    k7700::McsaParams p{};
    p.size = kMcaParamsSize;
    p.threeChannels = s.threeChannels;
    p.channel = s.channels[0];
    p.channel2 = s.channels[1];
    p.channel3 = s.channels[2];
    p.mcsaCount1 = s.polePairs;
    p.mcsaCount2 = s.rotorBars;
    p.mcsaValue1 = s.lineFreq;
    p.mcsaValue2 = s.speedFreq;
    return p;
}

void ScreenModulMca::Initialize()
{
    ScreenModul::Initialize();
    GlobalConfig().LoadMca(true);
    // The page's current sensors stand in for the instrument's own: shown
    // as the sensors in use when they differ, and sent to the boards.
    const McaSettings& s = GlobalModuleSettings().mca;
    // The smaller of both counts, so neither the stored sensors nor the instrument's channels are
    // overrun: four sensors on an instrument with two AC channels give 2. The count is kept
    // because Cleanup must restore exactly these channels.
    swapped_ =
        std::min<uint32_t>(static_cast<uint32_t>(s.sensors.size()), GlobalInstrument().GetAcChannelCount());
    ApplyTemporarySensors(s.sensors.data(), static_cast<int>(swapped_));
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulMca::Cleanup(int)
{
    DeleteCountDown();
    // A running engine is stopped and ended while the window and the sensors it was started with
    // are still in place.
    if (Engine()) {
        StopEngine();
        EndEngine();
    }
    MeasEngineGuiUtils::Destroy();
    window_.reset();
    // Values handed for a measurement left running go with the page.
    SetModulSpeeds(0.0, 0.0);
    // A sensor changed while on the page stays the page's; the instrument
    // gets its own back.
    RestoreSensors(GlobalModuleSettings().mca.sensors.data(), static_cast<int>(swapped_));
    swapped_ = 0;
    // Saved after RestoreSensors, which is handed the settings' own sensor array, so that what it
    // leaves there is what gets stored.
    GlobalConfig().SaveMca();
}

void ScreenModulMca::OnOpened()
{
    // Stored settings may ask for three phases on an instrument with fewer AC channels. They are
    // brought back to one phase before the dialog reads them.
    if (GlobalInstrument().GetAcChannelCount() < 3)
        GlobalModuleSettings().mca.threeChannels = false;
    EditSettings();
}

// ---- window --------------------------------------------------------------------------

void ScreenModulMca::CreateWindow()
{
    // The window holds a plain pointer to the buffer, so it must be gone before the buffer is
    // replaced.
    window_.reset();
    k7700::MeasItem item;
    item.kind = k7700::kItemKindMeasurement;
    item.typeParam = k7700::DataCellTypeParam();
    item.typeParam.dataType = k7700::DT_MCSA;
    item.typeParam.params.mcsa = Params();
    k7700::DataBuffer::ReplaceChildWithItem(buffer_, item);
    MakeWindow();
}

void ScreenModulMca::MakeWindow()
{
    window_ = std::make_unique<WndMca>(buffer_.Get());
    window_->CreateOver(this, WorkArea());
    PlaceResultWindow();
    window_->Refresh();
}

void ScreenModulMca::RefreshAll()
{
    // Refresh redraws unconditionally, while the Update used in RefreshGraph redraws only what has
    // changed.
    if (window_)
        window_->Refresh();
    PlaceResultWindow();
}

void ScreenModulMca::RefreshGraph()
{
    if (window_)
        window_->Update();
    UpdatePreview();
}

// ---- settings ------------------------------------------------------------------------

void ScreenModulMca::EditSettings()
{
    ShowStatusText(CString(lang::Menu::MCSASettings()));
    // The module's measurement definition, measuring the motor current with
    // the page's settings; the type is fixed, so its row is hidden.
    k7700::MeasDefinition definition = k7700::MeasDefinition::Default();
    definition.cell_type.dataType = k7700::DT_MCSA;
    definition.cell_type.params.mcsa = Params();
    CGraphDialog dialog;
    SetupInstrument();
    dialog.Init(definition, &k7700::instrument_limits(), false, false, false, true);
    dialog.hideTypeRow = 1;
    if (dialog.DoModal(false)) {
        k7700::MeasDefinition result;
        dialog.GetResult(result, nullptr);
        const k7700::McsaParams& edited = result.cell_type.params.mcsa;
        // The stored settings are read again for the comparison. Confirming the dialog without a
        // change therefore keeps the window and the result it shows.
        const k7700::McsaParams kept = Params();
        if (edited.threeChannels != kept.threeChannels || edited.channel != kept.channel ||
            edited.channel2 != kept.channel2 || edited.channel3 != kept.channel3 ||
            edited.mcsaCount1 != kept.mcsaCount1 || edited.mcsaCount2 != kept.mcsaCount2 ||
            edited.mcsaValue1 != kept.mcsaValue1 || edited.mcsaValue2 != kept.mcsaValue2) {
            McaSettings& s = GlobalModuleSettings().mca;
            s.threeChannels = edited.threeChannels;
            s.channels = {edited.channel, edited.channel2, edited.channel3};
            s.polePairs = edited.mcsaCount1;
            s.rotorBars = edited.mcsaCount2;
            s.lineFreq = edited.mcsaValue1;
            s.speedFreq = edited.mcsaValue2;
            GlobalConfig().SaveMca();
            // Dropping the window makes the test below build a new one on a fresh buffer, since
            // the old result belongs to the old settings.
            window_.reset();
        }
    }
    // This also builds the first window when the page opens, even if the dialog was cancelled.
    if (!window_)
        CreateWindow();
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
}

// ---- views and cursor ------------------------------------------------------------------

bool ScreenModulMca::EccentricityOffered() const
{
    return window_ != nullptr && window_->HasRotorBars();
}

void ScreenModulMca::ShowRotorView()
{
    if (window_)
        window_->ShowSpectrumView();
    // The title and the keys follow the switch, because TitleText asks the window for its current
    // view.
    UpdateTitle();
    RefreshKeys();
}

void ScreenModulMca::ShowEccentricityView()
{
    // Without rotor bars there are no rotor-bar frequencies to show.
    if (window_ && EccentricityOffered())
        window_->ShowValue1View();
    UpdateTitle();
    RefreshKeys();
}

void ScreenModulMca::ShowPowerQualityView()
{
    if (window_)
        window_->ShowValue2View();
    UpdateTitle();
    RefreshKeys();
}

void ScreenModulMca::ToggleCursor()
{
    if (window_)
        window_->ToggleCursor();
    RefreshKeys();
}

void ScreenModulMca::CursorLeft()
{
    if (window_)
        window_->MoveCursor(-1);
    // A step may bring the cursor to the end of its range or away from it, which changes whether
    // the arrow keys are offered.
    RefreshKeys();
}

void ScreenModulMca::CursorRight()
{
    if (window_)
        window_->MoveCursor(1);
    RefreshKeys();
}

bool ScreenModulMca::OnKeyF10()
{
    ShowRotorView();
    return false;
}

bool ScreenModulMca::OnKeyF2()
{
    ShowEccentricityView();
    return false;
}

bool ScreenModulMca::OnKeyTab()
{
    ShowPowerQualityView();
    return false;
}

bool ScreenModulMca::OnKey(UINT key)
{
    // The record preview is asked first; the cursor moves only on arrows the preview leaves.
    if (PreviewArrowKey(key))
        return true;
    if (key == VK_LEFT)
        CursorLeft();
    else if (key == VK_RIGHT)
        CursorRight();
    return true;
}

void ScreenModulMca::FillKeys()
{
    SingleWindowPage::FillKeys();
    // The base class has filled its keys already. They stay as they are while a list or an engine
    // note is up, or when there is no window to ask for the cursor's state.
    if (SetEngineNoteKeys() || MenuList() || DialogList() || SecondList() || !window_)
        return;
    SoftKeys::SetKeyText(softkey::kF3, CString(lang::MCA::Rotor()), true, nullptr, &rotorKey_);
    SoftKeys::SetKeyText(softkey::kF4, CString(lang::MCA::PowerQuality()), true, nullptr, &powerQualityKey_);
    SoftKeys::SetKeyText(softkey::kF5, CString(lang::MCA::Ecc()), EccentricityOffered(), nullptr,
                         &eccentricityKey_);
    SoftKeys::DisableKey(softkey::kF6);
    SoftKeys::SetKeyText(softkey::kF7, CString(lang::Graph::Cursor()), true, nullptr, &cursorKey_);
    // The window offers a direction only while the cursor is shown and can move that way, so
    // ToggleCursor has to refresh the keys too.
    SoftKeys::SetKeyText(softkey::kLeft, CString(), window_->CanMoveCursorLeft(), nullptr, &cursorLeftKey_);
    SoftKeys::SetKeyText(softkey::kRight, CString(), window_->CanMoveCursorRight(), nullptr,
                         &cursorRightKey_);
}

void ScreenModulMca::FillKeysOld()
{
    SingleWindowPage::FillKeysOld();
    if (MenuList() || DialogList() || SecondList() || !window_)
        return;
    KeyLegend& legend = NormalKeyLegend();
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, CString(lang::MCA::Rotor()), 1, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, CString(lang::MCA::PowerQuality()), 1, 0);
    legend.SetKeyText(KeyLegend::kF2Key, nullptr, CString(lang::MCA::Ecc()), EccentricityOffered() ? 1 : 0,
                      0);
    // A shown cursor moves on the arrows, unless a record preview in
    // show-all mode has them.
    if (IsPreviewShowingAll())
        return;
    legend.SetKeyText(KeyLegend::kLeftKey, nullptr, CString(), window_->CanMoveCursorLeft() ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kRightKey, nullptr, CString(), window_->CanMoveCursorRight() ? 1 : 0, 0);
}

CString ScreenModulMca::TitleText() const
{
    if (!window_)
        return ModulTitle();
    // The rotor view is the default text; the other two views replace it.
    CString view(lang::MCA::Rotor());
    if (window_->CurrentView() == WndMca::View::Eccentricity)
        view = CString(lang::MCA::Eccentricity());
    else if (window_->CurrentView() == WndMca::View::PowerQuality)
        view = CString(lang::MCA::PowerQuality());
    return ModulTitle() + L" " + view;
}

// ---- texts ---------------------------------------------------------------------------

CString ScreenModulMca::SettingsCaption() const
{
    return CString(lang::Menu::MCSASettings());
}

CString ScreenModulMca::ModulTitle() const
{
    return CString(lang::Moduls::MCSA());
}

int ScreenModulMca::Channel() const
{
    // The first phase's channel stands for the page where a single channel is asked for.
    return GlobalModuleSettings().mca.channels[0];
}

// ---- measuring -----------------------------------------------------------------------

void ScreenModulMca::StartMeas(bool again)
{
    if (IsMeasuring())
        return;
    if (CheckBattery(true))
        return;
    // Without the board the source names, the line-frequency detection
    // would only report an improper sensor.
    if (!again && RefuseStartOnAbsentBoard())
        return;
    UpdateTitle();
    // Every measurement starts on a fresh buffer.
    if (!again || !buffer_)
        CreateWindow();
    // Taken only now, because CreateWindow above may have replaced the buffer.
    std::vector<k7700::DataBuffer*> buffers{buffer_.Get()};
    // A speed or line frequency the settings leave to detection is measured
    // first; the end of that run starts this measurement again.
    if (!again && StartWithDetection(buffers, false, false, false, k7700::ValueWithUnit(), SpeedSetting{})) {
        // The detection run is under way and OnMeasStopped will receive its end. A call with again
        // set skips this branch, so a detection cannot lead to another one, and it keeps the
        // buffer made here.
        RefreshKeys();
        return;
    }
    // The instrument must have the detected values before the engine starts; OnMeasStopped takes
    // them back with zeros.
    HandDetectedValues();
    SetupInstrument();
    std::vector<CString> errors;
    const bool started = StartEngine(buffers, errors);
    // WndMca ties its graphs to the buffer's spectra when it is created, so a new window is made
    // on the same buffer once StartEngine has returned. This happens after a failed start as well,
    // which leaves the page with a window.
    window_.reset();
    MakeWindow();
    if (!started) {
        if (!errors.empty())
            MsgDlgOkJoined(CString(lang::Messages::Error()), errors);
        // A failed start takes the normal way out, which ends the engine and withdraws the values
        // handed over above.
        OnMeasStopped();
        return;
    }
    CreateCountDown();
    RefreshKeys();
}

uint32_t ScreenModulMca::ReportedStatus() const
{
    if (!buffer_)
        return 0;
    k7700::DataBuffer* buffer = buffer_.Get();
    // One lock covers the record test and the read of the header, so both belong to the same state
    // of the buffer.
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    if (buffer->hasRecord == 0 || buffer->currentHeader == nullptr)
        return 0;
    // The mask clears four bits: a status of 0x2C becomes 0 and raises no message, while 0x2D
    // becomes 1 and does.
    return buffer->currentHeader->status & kReportedStatusBits;
}

void ScreenModulMca::HandDetectedValues() const
{
    // A value without a unit (not detected: the settings hold it) hands
    // nothing on.
    SetModulSpeeds(k7700::hertz_or_zero(detectedSpeed), k7700::hertz_or_zero(detectedLineFrequency));
}

void ScreenModulMca::SetModulSpeeds(double speed, double lineFrequency)
{
    Instrument& instrument = GlobalInstrument();
    // The speed travels as the reference value and the line frequency as the speed value. Zeros
    // for both withdraw them.
    instrument.SetReferenceValue(speed, 0, 0);
    instrument.SetSpeedValue(lineFrequency);
}

void ScreenModulMca::OnMeasStopped()
{
    DeleteCountDown();
    // The return in this branch keeps the end of a detection from reaching the steps below, which
    // would clear the handed values and report a status for a measurement not yet made.
    if (IsDetectionRunning()) {
        // The detection's results; the measurement itself starts when both
        // values are known. The detection run reports no conditions.
        FinishDetection();
        RefreshKeys();
        UpdateTitle();
        return;
    }
    // Draws a last result that arrived since the previous tick; the Refresh after EndEngine then
    // redraws the whole window.
    if (window_)
        window_->Update();
    UpdatePreview();
    EndEngine();
    // The detected values were this measurement's only.
    SetModulSpeeds(0.0, 0.0);
    if (window_)
        window_->Refresh();
    // What went wrong with the motor's reading is told once.
    if (const uint32_t status = ReportedStatus(); status != 0) {
        const McaSettings& s = GlobalModuleSettings().mca;
        // The message gets only the channels that were measured: stored channels 0, 1 and 2 with
        // threeChannels off give a list holding just 0.
        const std::vector<uint8_t> phases(s.channels.begin(), s.channels.begin() + (s.threeChannels ? 3 : 1));
        MsgDlgOk(FlagListText(status, &phases));
    }
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}
