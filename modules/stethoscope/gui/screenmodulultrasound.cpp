/*
 * Runs an ultrasound listening session and draws its results. StartListening clears the old
 * picture and starts the listener; from then on each measurement timer tick pulls one result,
 * copies the level figures into the display and passes the band's samples to ShowSamples, which
 * stores them in the time buffer and sets the vertical range. The time buffer is shared with the
 * time graph, so its contents are read and written under its lock. Cleanup undoes Initialize: it
 * gives back the sensor, ends the listener and then destroys the windows.
 */
#include "modules/stethoscope/gui/screenmodulultrasound.h"

#include "core/base/units.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "graphs/axis/axis.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/stethoscope/gui/listeningdialogs.h"
#include "text/langtexts.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>
#include <cmath>
#include <mutex>

k7700::DataCellTypeParam UltrasoundTimeCell()
{
    // The samples count set here is also the limit ShowSamples uses to cut a block, so changing it
    // moves both together. The channel is 0-based: 0 is input channel 1.
    k7700::DataCellTypeParam cell;
    cell.SetType(k7700::DT_TIME, 0, true);
    const uint8_t channel = 0;
    cell.SetChannel(&channel);
    cell.SetUnit(&k7700::units::Pa);
    const float fmax = 90000.0f;
    cell.SetFmax(&fmax);
    cell.params.time.fmin = 10000.0f;
    cell.params.time.samples = 65536;
    cell.params.time.avgnum = 1;
    return cell;
}

ScreenModulUltrasound::ScreenModulUltrasound()
    : playKey(this, &ScreenModulUltrasound::StartListening), stopKey(this, &ScreenModulUltrasound::StopKey),
      autoScaleKey(this, &ScreenModulUltrasound::AutoScaleKey)
{
    k7700::MeasItem item;
    item.id = 1;
    item.name = L"ultrasound";
    item.typeParam = UltrasoundTimeCell();
    // The graph shows the range the page sets with every block.
    item.measParams.rangeMode = kRangeCurrent;
    // The buffer may come back null, which is why its later users test it first.
    timeBuffer_.reset(k7700::DataBuffer::Create(&item, nullptr));
}

ScreenModulUltrasound::~ScreenModulUltrasound()
{
    if (m_hWnd)
        DestroyWindow();
}

void ScreenModulUltrasound::Initialize()
{
    // The base page is initialized first because the display and the graph are created as children
    // of this window.
    ScreenModul::Initialize();
    const UltrasoundSettings& settings = GlobalModuleSettings().ultrasound;
    display_ = std::make_unique<CGraphUltrasound>();
    AddRecordPreview();
    RECT area = ContentArea();
    area.bottom = std::min(area.bottom, static_cast<LONG>(area.top + display_->RequiredHeight()));
    display_->Create(this, area, 1);
    display_->SetLevelRange(settings.dbMin, settings.dbMax);
    // The ultrasound listens without speed detection: the time graph's
    // title keeps no field for a speed.
    timeGraph_.showSpeed = false;
    if (timeBuffer_)
        timeGraph_.Create(this, timeBuffer_.get());
    LayoutWindows();
    // Channel 1 hears through the page's own sensor record while the page
    // is open: shown as the sensor in use when it differs, and sent to the
    // board.
    ApplyTemporarySensors(&settings.sensor, 1);
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulUltrasound::OnOpened()
{
    RefreshKeys();
    UpdateTitle();
}

// The listener is ended before the display and the graph are destroyed, so no window goes away
// while listening still runs. Display and listener are tested first, so a page that never got that
// far can be cleaned up too.
void ScreenModulUltrasound::Cleanup(int)
{
    // A change made on the page stays with the page for its next visit;
    // the instrument gets its own record back.
    RestoreSensors(&GlobalModuleSettings().ultrasound.sensor, 1);
    DeleteCountDown();
    if (listener_)
        EndListener();
    MeasEngineGuiUtils::Destroy();
    if (display_ && display_->m_hWnd)
        display_->DestroyWindow();
    display_.reset();
    if (timeGraph_.m_hWnd)
        timeGraph_.DestroyWindow();
    DeleteGraphWindow();
    bufferingNote_.reset();
    ShowBtnLabels(false);
}

// Stacks the display above the time graph. With a content area from 40 to 400 and a required
// height of 150, the display gets 40 to 190 and the graph 190 to 400. In an area lower than the
// required height the display takes all of it, and the graph is left where it was because nothing
// remains for it.
void ScreenModulUltrasound::LayoutWindows()
{
    if (!display_ || !display_->m_hWnd)
        return;
    RECT area = ContentArea();
    RECT top = area;
    top.bottom = std::min(area.bottom, static_cast<LONG>(area.top + display_->RequiredHeight()));
    display_->MoveWindow(&top, FALSE);
    display_->ShowWindow(SW_SHOW);
    display_->Redraw();
    area.top = top.bottom;
    if (timeGraph_.m_hWnd && area.bottom > area.top) {
        timeGraph_.ShowAt(area, 0);
        timeGraph_.Refresh();
    }
}

// Carries a sensor changed on the instrument back into the page's own record. This happens just
// while the instrument's sensors are set aside and the first module is a board; otherwise channel
// 1 does not stand for the page's sensor and the record stays as it is.
void ScreenModulUltrasound::RefreshData()
{
    ListeningPage::RefreshData();
    const Instrument& instrument = GlobalInstrument();
    const ModulSettings* modul = instrument.GetModulCount() > 0 ? instrument.GetModul(0) : nullptr;
    if (HasSavedSensors() && modul && modul->sourceKind == SOURCE_BOARD)
        if (const k7700::Sensor* used = instrument.GetChannel(0))
            GlobalModuleSettings().ultrasound.sensor = *used;
}

void ScreenModulUltrasound::RefreshAll()
{
    if (display_ && display_->m_hWnd)
        display_->Redraw();
    LayoutWindows();
}

void ScreenModulUltrasound::RebuildGraph()
{
    LayoutWindows();
}

// Takes the buffer's lock itself, so it is meant for callers that do not already work inside a
// locked section.
bool ScreenModulUltrasound::HasSamples()
{
    if (!timeBuffer_)
        return false;
    std::lock_guard<sys::CriticalSection> guard(timeBuffer_->GetLock());
    return timeBuffer_->hasRecord != 0;
}

// ---- keys ----------------------------------------------------------------------------

void ScreenModulUltrasound::BuildKeyStrip()
{
    const bool measuring = IsMeasuring();
    // F8 is left alone while a list is open, since the list has its own use for the keys.
    if (!DialogList() && !SecondList())
        SoftKeys::SetKeyText(
            softkey::kF8, CString(SpeakersMuted() ? lang::Stethoscope::Unmute() : lang::Stethoscope::Mute()),
            true, nullptr, &muteKey);
    SetStripKeys(CString(lang::Ultrasound::UltrasoundSettings()), !measuring);
}

void ScreenModulUltrasound::FillKeys()
{
    // An open list fills the keys itself, and the page's own keys must not overwrite them.
    if (FillListKeys())
        return;
    const bool measuring = IsMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, CString(), !measuring, nullptr, &playKey);
    for (int key = softkey::kUp; key <= softkey::kDown; ++key)
        SoftKeys::DisableKey(key);
    // Escape stops a running measurement first and leaves the page otherwise. The cast gives both
    // branches of the choice one common pointer type.
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr,
                         measuring ? static_cast<Ftion*>(&stopKey) : &leaveKey);
    BuildKeyStrip();
    if (measuring)
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Stop()), true, nullptr, &stopKey);
    else
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Start()), true, nullptr, &enterKey);
    // Scaling is offered with samples on show, and also while measuring, when the next block can
    // bring some.
    SoftKeys::SetKeyText(softkey::kF3, CString(lang::Ultrasound::AutoScaleBtn()), HasSamples() || measuring,
                         nullptr, &autoScaleKey);
    SoftKeys::DisableKey(softkey::kF4);
    SoftKeys::DisableKey(softkey::kF5);
    volumeText_ = VolumeText();
    SoftKeys::SetKeyPairIconsB(2, &volumeText_, CanRaiseVolume(), &volumeUpKey, CanLowerVolume(),
                               &volumeDownKey);
}

void ScreenModulUltrasound::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = IsMeasuring();
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, CString(), 0, 0);
    if (measuring) {
        // The settings, sensor and page keys are blanked while measuring, so nothing can change
        // the setup under a running listener.
        for (int key = KeyLegend::kF6Key; key <= 9; ++key)
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
    } else {
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(lang::Menu::Sensors()), 1, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, CString(lang::Ultrasound::UltrasoundSettings()), 1, 0);
        legend.SetKeyText(8, nullptr, CString(lang::Menu::Global()), 1, 0);
        legend.SetKeyText(9, nullptr, CString(lang::Menu::MainScreen()), 1, 0);
    }
    if (SetOpenListKeysOld())
        return;
    legend.UpdateIcons();
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, CString(), 0, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, CString(), 0, 0);
    // F3 toggles the record preview's show-all mode.
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(), GetRecordPreview() != nullptr ? 1 : 0, 0);
    const bool scalable = HasSamples() || measuring;
    legend.SetKeyText(KeyLegend::kF2Key, nullptr,
                      scalable ? CString(lang::Ultrasound::AutoScaleBtn()) : CString(), scalable ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr,
                      CString(measuring ? lang::Buttons::Stop() : lang::Buttons::Start()), 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(lang::Menu::MainScreen()), measuring ? 0 : 1,
                      0);
    SetVolumeKeysOld(legend);
}

void ScreenModulUltrasound::UpdateTitle()
{
    // 0: a list's hint took the strip.
    if (ShowListHint() == 0)
        return;
    KeyStrip1().SetTextAndPaint(CString(lang::Moduls::Ultrasound()), 0, CMyStatusBar::kLeft);
    if (KeyStrip1().GetLastItem() >= 1)
        KeyStrip1().SetText(CString(), 1, CMyStatusBar::kLeft);
}

// The dialog edits a copy, so Cancel leaves the stored settings untouched. The display is rescaled
// and redrawn just when one of the two dB limits differs. While measuring the key counts as
// handled but does nothing.
bool ScreenModulUltrasound::OnKeyMenu3()
{
    if (IsMeasuring())
        return true;
    CString status(lang::Ultrasound::UltrasoundSettings());
    // The key text is broken over lines for a key label; the status text needs it on one line.
    status.Replace(L"\n", L" ");
    ShowStatusText(status);
    UltrasoundSettings& global = GlobalModuleSettings().ultrasound;
    UltrasoundDlg dialog;
    dialog.settings = global;
    if (dialog.DoModal(false)) {
        const bool rescaled = dialog.settings.dbMin != global.dbMin || dialog.settings.dbMax != global.dbMax;
        global = dialog.settings;
        if (rescaled && display_ && display_->m_hWnd) {
            display_->SetLevelRange(global.dbMin, global.dbMax);
            display_->Redraw();
        }
    }
    RefreshKeys();
    UpdateTitle();
    HideStatusPopup();
    return true;
}

bool ScreenModulUltrasound::OnKeyEscape()
{
    // A note or a running measurement uses up the key press; the page is left when there was
    // nothing to close or stop.
    if (CloseEngineNotesAndStop())
        return true;
    return Leave();
}

bool ScreenModulUltrasound::OnKeyF2()
{
    AutoScale();
    return true;
}

// ---- listening -------------------------------------------------------------------------

void ScreenModulUltrasound::StartMeas(bool)
{
    StartListening();
}

// Does nothing while a listener exists. The display and the buffer are emptied before the start,
// so old samples do not stand beside new levels. If the listener does not start, the page stays
// emptied and the scale flag keeps its value.
void ScreenModulUltrasound::StartListening()
{
    if (listener_)
        return;
    if (display_) {
        display_->ResetState();
        display_->Redraw();
    }
    if (timeBuffer_) {
        std::lock_guard<sys::CriticalSection> guard(timeBuffer_->GetLock());
        timeBuffer_->Clear();
    }
    if (timeGraph_.m_hWnd)
        timeGraph_.Refresh();
    if (!StartListener(true, {0}, false))
        return;
    // Makes TakeRange widen the range for the first block of this run.
    autoScaleDone_ = false;
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulUltrasound::OnTimer(UINT_PTR id)
{
    // The measurement timer is served here; other timers belong to the base page.
    if (id == kMeasTimer) {
        Tick();
        return;
    }
    ListeningPage::OnTimer(id);
}

void ScreenModulUltrasound::Tick()
{
    if (display_ && listener_) {
        UltrasoundResult result;
        listener_->GetUltrasoundResult(result);
        values_.level = result.peak;
        values_.shockFactor = result.crest;
        values_.overload = result.overload ? 1 : 0;
        values_.icpError = result.icpError ? 1 : 0;
        values_.reference = listener_->GetUnitFactor();
        // Swapping takes over the block without copying it; the local result drops the previous
        // one at the end of the scope.
        samples_.swap(result.bandSamples);
        display_->SetState(values_);
        display_->Redraw();
        ShowSamples(samples_);
    }
    ListenerTick();
}

// The caller must hold the buffer's lock. Without a record it returns 0 and leaves the flag alone,
// so the widening is kept for the first real block. With samples 0.2 and -0.5 the peak is 0.5: the
// first call gives 1.5, the next one 0.5.
double ScreenModulUltrasound::TakeRange()
{
    auto* time = dynamic_cast<k7700::DataBufferTime*>(timeBuffer_.get());
    if (!time || !time->hasRecord)
        return 0.0;
    // The smaller of the two counts keeps the loop inside the values that really exist.
    const uint32_t n =
        std::min<uint32_t>(time->header.valueCount, static_cast<uint32_t>(time->values.size()));
    double peak = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(time->values[i]));
    if (!autoScaleDone_) {
        peak *= kFirstBlockRange;
        autoScaleDone_ = true;
    }
    return peak;
}

// An empty block leaves the graph as it is. The lock covers the whole change, so a reader that
// takes it never meets new samples with an old range, and it is released before the graph redraws.
void ScreenModulUltrasound::ShowSamples(const std::vector<double>& samples)
{
    auto* time = dynamic_cast<k7700::DataBufferTime*>(timeBuffer_.get());
    if (samples.empty() || !time)
        return;
    {
        std::lock_guard<sys::CriticalSection> guard(time->GetLock());
        // The newest samples that the buffer's record holds.
        const uint32_t capacity = UltrasoundTimeCell().params.time.samples;
        // A block of 70000 samples is cut to 65536: the copy below starts at the end minus 65536
        // and so drops the oldest 4464.
        const auto n = static_cast<uint32_t>(std::min<size_t>(samples.size(), capacity));
        time->header.valueCount = n;
        time->Allocate(n);
        std::copy(samples.end() - n, samples.end(), time->values.begin());
        std::fill(time->statusBytes.begin(), time->statusBytes.begin() + n, uint8_t{0});
        k7700::DataRecordHeader header = time->header;
        header.readingsDone = 1;
        time->CommitRecord(header, false, true);
        // Must follow the commit, because TakeRange looks at the record flag and the value count.
        const double p = TakeRange();
        time->minimum = -p;
        time->maximum = p;
        time->changed = 1;
    }
    if (timeGraph_.m_hWnd)
        timeGraph_.RedrawIfVisible(true, false);
}

// Rescales from the samples already held, so it also works after a stop. Clearing the flag first
// makes TakeRange use the widened range here; if there is no record yet, the next block gets it
// instead.
void ScreenModulUltrasound::AutoScale()
{
    timeGraph_.ResetYRange();
    autoScaleDone_ = false;
    auto* time = dynamic_cast<k7700::DataBufferTime*>(timeBuffer_.get());
    if (time) {
        std::lock_guard<sys::CriticalSection> guard(time->GetLock());
        const double p = TakeRange();
        time->minimum = -p;
        time->maximum = p;
        time->changed = 1;
    }
    if (timeGraph_.m_hWnd)
        timeGraph_.Refresh();
}

// Ending the listener comes first: StartListening refuses to run while one exists, and the keys
// are then filled for the stopped state.
void ScreenModulUltrasound::OnMeasStopped()
{
    EndListener();
    if (display_ && display_->m_hWnd)
        display_->Redraw();
    RefreshKeys();
    UpdateTitle();
}
