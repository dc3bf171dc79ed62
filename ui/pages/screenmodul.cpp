#include "ui/pages/screenmodul.h"

#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "engine/meascountdown.h"
#include "engine/measengine.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/layerwnd.h"
#include "model/buffer/databuffer.h"
#include "model/project/measpoint.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/timers.h"
#include "platform/gui/vkeys.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <algorithm>
#include <cmath>
#include <set>

// ---- MeasCountDownWnd -------------------------------------------------------------

void MeasCountDownWnd::InitCountDown()
{
    // The full duration, at least one second: before anything is counted
    // all of it remains.
    total_ = std::max(static_cast<int32_t>(std::floor(MeasCountDown::Global().Longest() + 0.5)), 1);
    shown_ = total_;
    counted_ = false;
    Show();
}

void MeasCountDownWnd::UpdateCountDown()
{
    const int32_t remaining = MeasCountDown::Global().Remaining();
    // The model holds 0 until the followed measurement has counted its
    // first second: the whole duration still remains then.
    if (remaining <= 0 && !counted_)
        return;
    counted_ = true;
    if (remaining == shown_)
        return;
    shown_ = remaining;
    Show();
}

void MeasCountDownWnd::Show()
{
    CString t;
    t.Format(L"%ds/%ds", static_cast<int>(shown_), static_cast<int>(total_));
    SetPos(std::clamp(static_cast<int>(int64_t{shown_} * 100 / total_), 0, 100), t);
}

// ---- ScreenModul -------------------------------------------------------------------

ScreenModul::ScreenModul()
    : startKey(this, &ScreenModul::StartByKey), notesKey(this, &ScreenModul::IsRemoteConnected)
{
    // A new measuring page starts without the speeds an earlier page handed
    // the modules.
    Instrument& instrument = GlobalInstrument();
    instrument.SetReferenceValue(0.0, 0, 0);
    instrument.SetSpeedValue(0.0);
}

ScreenModul::~ScreenModul()
{
    countDown_.reset();
    // Normally ended when the window was destroyed; a page deleted with its
    // window still open ends it here.
    CloseEngineForGood();
    ShowBtnLabels(false);
    PopMeasKeys();
    DeleteGraphWindow();
    detection_.reset();
    if (m_hWnd)
        DestroyWindow();
}

void ScreenModul::SetupInstrument()
{
    GlobalInstrument().ResetTriggers();
}

void ScreenModul::Initialize()
{
    NormalKeyLegend().SetKeyText(9, nullptr, lang::Menu::MainScreen(), 1, 0);
    SetFocus();
}

BOOL ScreenModul::OnEraseBkgnd(CDC* dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillRect(&r, theme().Brush(16));
    return TRUE;
}

void ScreenModul::CloseEngineForGood()
{
    if (!engine_)
        return;
    engine_->StopAll();
    engine_->Close();
    engine_.reset();
    MeasEngineGuiUtils::Destroy();
}

void ScreenModul::OnDestroy()
{
    // The engine's threads use the page's buffers and cells, which the
    // derived page frees in its destructor before this base's runs: the
    // measurement ends here, while the whole page is still there. Every way
    // of closing a page (the main window switching pages or closing, a page
    // destroying its own window) destroys the window first.
    CloseEngineForGood();
    DeleteCountDown();
    DeleteGraphWindow();
    Screen::OnDestroy();
}

bool ScreenModul::OnKeySpace()
{
    if (!engine_)
        return false;
    if (engine_->IsPaused())
        engine_->Resume();
    else
        engine_->Pause();
    return false;
}

// ---- engine ------------------------------------------------------------------------

bool ScreenModul::StartEngine(const std::vector<k7700::DataBuffer*>& buffers, std::vector<CString>& errors,
                              bool fast)
{
    bool cancelled = false;
    return StartEngine(buffers, errors, fast, EngineStartSteps{}, cancelled);
}

bool ScreenModul::StartEngine(const std::vector<k7700::DataBuffer*>& buffers, std::vector<CString>& errors,
                              bool fast, const EngineStartSteps& steps, bool& cancelled)
{
    cancelled = false;
    if (engine_ || !MeasEngineGuiUtils::CanStart()) {
        MainLog.Log(0, L"Start refused: a measurement is still running");
        return false;
    }
    // A refusal is logged; a start already logged as "Starting meas" (only
    // the engine's own start comes after it) also ends with "Meas stopped".
    const auto refused = [this, &errors] {
        LogStartRefused(CString(), errors);
        LogMeasStopped();
        return false;
    };
    auto engine = std::make_unique<MeasEngine>();
    if (!engine->BeginInit(errors, GetName().str()))
        return refused();
    bool addFailed = false;
    for (k7700::DataBuffer* buffer : buffers) {
        int32_t code = 0;
        std::vector<CString> warnings;
        if (!engine->AddMeas(buffer, buffers, code, errors, warnings)) {
            if (!steps.askWarnings)
                return refused();
            addFailed = true;
            continue;
        }
        if (steps.askWarnings && !addFailed && !warnings.empty() && !steps.askWarnings(warnings)) {
            cancelled = true;
            return refused();
        }
    }
    if (addFailed)
        return refused();
    if (steps.afterAdds)
        steps.afterAdds();
    if (!engine->EndInitialisation(errors))
        return refused();
    if (steps.afterInit)
        steps.afterInit();
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Create(&KeyStrip1(), engine->GetModuls(), false, false);
    gui->externalMultiplexer = engine->HasMultiplexer();
    TickAtEngineEnd(*engine);
    LogMeasStarting();
    if (!engine->Start(errors)) {
        engine->Close();
        MeasEngineGuiUtils::Destroy();
        return refused();
    }
    engine_ = std::move(engine);
    gui->StartTimer(this, fast);
    return true;
}

void ScreenModul::StopEngine()
{
    if (engine_)
        engine_->StopAll();
}

bool ScreenModul::EndEngine()
{
    KillTimer(kMeasTimer);
    bool shown = false;
    if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance())
        shown = gui->OnMeasEnd(MeasEndMessageTop());
    MeasEngineGuiUtils::Destroy();
    if (engine_) {
        engine_->Close();
        engine_.reset();
    }
    DeleteCountDown();
    return shown;
}

void ScreenModul::MeasTick()
{
    if (!engine_)
        return;
    engine_->LockModuls();
    RefreshGraph();
    engine_->UnlockModuls();
    if (countDown_)
        countDown_->UpdateCountDown();
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    if (gui != nullptr) {
        gui->OnTimer();
        if (gui->stopRequested) {
            gui->stopRequested = false;
            StopMeas();
        }
    }
    if (engine_ && !engine_->IsRunning())
        OnMeasStopped();
}

void ScreenModul::TickAtEngineEnd(MeasEngine& engine)
{
    // From the engine's worker thread: the tick runs on this thread, and
    // not at all once the timer is killed or the page is gone.
    const HWND hwnd = m_hWnd;
    engine.SetEndNotice([hwnd] { gui::fire_timer_soon(hwnd, kMeasTimer); });
}

void ScreenModul::OnTimer(UINT_PTR id)
{
    if (id == kMeasTimer) {
        MeasTick();
        return;
    }
    Screen::OnTimer(id);
}

// ---- speed and line frequency ---------------------------------------------------------

void ScreenModul::LogStartRefused(const CString& what, const std::vector<CString>& reasons)
{
    const std::wstring refused = what.IsEmpty() ? L"Start refused" : L"Start refused: " + what.str();
    if (reasons.empty())
        MainLog.Log(0, refused.c_str());
    for (const CString& reason : reasons)
        MainLog.LogFormat(0, L"%s: %s", refused.c_str(), reason.GetString());
}

void ScreenModul::RefuseStart(const std::vector<CString>& reasons)
{
    LogStartRefused(CString(), reasons);
    MsgDlgOkJoined(CString(lang::Messages::Error()), reasons);
}

bool ScreenModul::RefuseStartWithoutBoard()
{
    if (KR7Device::BoardsPresent())
        return false;
    RefuseStart({CString(lang::Messages::SignalBoardOnly().c_str())});
    return true;
}

bool ScreenModul::RefuseStartOnAbsentBoard()
{
    if (!GlobalInstrument().HasHwModul() || KR7Device::BoardsPresent())
        return false;
    RefuseStart({CString(lang::Messages::SignalBoardNotConnected().c_str())});
    return true;
}

void ScreenModul::LogMeasStarting()
{
    if (measLogged_)
        return;
    MainLog.Log(0, L"Starting meas");
    measLogged_ = true;
}

void ScreenModul::LogMeasStopped()
{
    if (!measLogged_)
        return;
    MainLog.Log(0, L"Meas stopped");
    measLogged_ = false;
}

bool ScreenModul::StartWithDetection(const std::vector<k7700::DataBuffer*>& buffers, bool pageNeedsSpeed,
                                     bool enterByHand, bool linear, const k7700::ValueWithUnit& currentSpeed,
                                     const SpeedSetting& setting)
{
    detectedSpeed.Reset();
    detectedSpeedSet = 0;
    detectedLineFrequency.Reset();
    detectedLineFrequencySet = 0;
    auto detection = std::make_unique<SpeedDetection>();
    detection->Prepare(buffers, pageNeedsSpeed, enterByHand, linear, currentSpeed, setting);
    std::vector<k7700::DataBuffer*> measured;
    detection->GetDetectionBuffers(measured);
    if (measured.empty()) {
        // Nothing to measure: the values known or typed are the results.
        detection->TakeResults(&detectedSpeed, &detectedSpeedSet, &detectedLineFrequency,
                               &detectedLineFrequencySet);
        ApplyDetectedSpeed(false);
        UpdateTitle();
        const bool refused = detection->NeedsSpeedAndLineFrequency();
        // A detection that could not be built has said why in its box.
        if (refused)
            LogStartRefused(detection->PreparationFailure(), {});
        return refused;
    }
    std::vector<CString> errors;
    // The detection buffers the engine refused: the box and the log name
    // their detections (every one when the engine itself refused).
    std::vector<const k7700::DataBuffer*> refusedBuffers;
    auto engine = std::make_unique<MeasEngine>();
    bool started = engine->BeginInit(errors, GetName().str());
    if (started) {
        // The detections run free, whatever trigger the measurement waits
        // for.
        Instrument& instrument = GlobalInstrument();
        instrument.ResetTriggers();
        instrument.SetTriggerSource(k7700::TRIGGER_FREE_RUN);
        instrument.SetStartMode(0);
        std::vector<CString> warnings;
        // Every detection buffer is offered, so that each refusal is said.
        for (k7700::DataBuffer* buffer : measured) {
            int32_t code = 0;
            if (!engine->AddMeas(buffer, measured, code, errors, warnings))
                refusedBuffers.push_back(buffer);
        }
        started = refusedBuffers.empty() && engine->EndInitialisation(errors);
    }
    if (started) {
        CheckStartMode(false);
        MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Create(&KeyStrip1(), engine->GetModuls(), false, false);
        TickAtEngineEnd(*engine);
        LogMeasStarting();
        started = engine->Start(errors);
        if (started)
            gui->StartTimer(this, false);
        else
            MeasEngineGuiUtils::Destroy();
    }
    if (!started) {
        engine->Close();
        LogStartRefused(detection->NotDetectedText(refusedBuffers), errors);
        LogMeasStopped();
        detection->ShowNotDetected(errors, refusedBuffers);
        return true;
    }
    engine_ = std::move(engine);
    detection_ = std::move(detection);
    return true;
}

void ScreenModul::FinishDetection()
{
    if (!detection_)
        return;
    // The measuring timer goes first: taking the results may ask the user
    // for a value in a box, whose loop would otherwise deliver the timer's
    // next tick, and with it this end of the detection a second time, which
    // frees the detection while the first one still evaluates it.
    KillTimer(kMeasTimer);
    detection_->TakeResults(&detectedSpeed, &detectedSpeedSet, &detectedLineFrequency,
                            &detectedLineFrequencySet);
    ApplyDetectedSpeed(true);
    MeasEngineGuiUtils::Destroy();
    if (engine_) {
        engine_->Close();
        engine_.reset();
    }
    const bool ok = detection_->HasRequiredValues();
    detection_.reset();
    // The detection run has ended; the measurement it was for says its own
    // "Starting meas" once it has passed its checks.
    LogMeasStopped();
    if (ok)
        StartMeas(true);
}

// ---- the content window ----------------------------------------------------------------

namespace
{

template <typename W> void destroy_child(std::unique_ptr<W>& window)
{
    if (window && window->m_hWnd)
        window->DestroyWindow();
    window.reset();
}

bool is_empty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

RECT ScreenModul::GraphArea()
{
    RECT area{0, 0, 0, 0};
    if (!m_hWnd)
        return area;
    GetClientRect(&area);
    RECT page{};
    GetWindowRect(&page);
    area.top = std::max<LONG>(area.top, ScreenContentTop() - page.top);
    return area;
}

void ScreenModul::DeleteGraphWindow()
{
    destroy_child(preview_);
    graphWindow_ = nullptr;
    container_ = nullptr;
}

void ScreenModul::CreateRecordPreview(RECT* rect)
{
    const bool wasActive = preview_ && preview_->IsShowingAll();
    DeleteGraphWindow();
    RECT area = rect != nullptr && !is_empty(*rect) ? *rect : GraphArea();
    std::wstring name;
    k7700::RecordPlayer* record = GlobalInstrument().GetRecordSource(&name);
    if (record != nullptr && !previewOff && m_hWnd) {
        RECT strip = area;
        strip.bottom = std::min<LONG>(area.bottom, area.top + RecordPreviewHeight());
        auto made = std::make_unique<LayerWndRecPreview>();
        if (made->Create(record, name, this, strip, 0)) {
            made->SetMode(wasActive, true);
            preview_ = std::move(made);
            area.top = strip.bottom;
        }
    }
    if (rect != nullptr)
        *rect = area;
}

void ScreenModul::SetGraphWindow(CWnd* window, RECT rect)
{
    if (window == nullptr) {
        DeleteGraphWindow();
        return;
    }
    // A graph container lays its own preview across its top.
    auto* container = dynamic_cast<CGraphWnd*>(window);
    if (container != nullptr) {
        DeleteGraphWindow();
        if (is_empty(rect))
            rect = GraphArea();
    } else {
        CreateRecordPreview(&rect);
    }
    graphWindow_ = window;
    container_ = container;
    if (window->m_hWnd)
        window->MoveWindow(&rect, TRUE);
}

void ScreenModul::PlaceGraphWindow(CWndDoubleBuffer* window, RECT rect)
{
    SetGraphWindow(window, rect);
    if (window != nullptr && window->m_hWnd)
        window->PaintNow();
}

LayerWndRecPreview* ScreenModul::GetRecordPreview()
{
    if (preview_)
        return preview_.get();
    if (container_ != nullptr)
        return container_->preview;
    return nullptr;
}

bool ScreenModul::IsPreviewShowingAll()
{
    LayerWndRecPreview* preview = GetRecordPreview();
    return preview != nullptr && preview->IsShowingAll();
}

void ScreenModul::RefreshPreview()
{
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Refresh();
}

bool ScreenModul::TogglePreviewShowingAll()
{
    LayerWndRecPreview* preview = GetRecordPreview();
    if (preview == nullptr)
        return false;
    preview->SetMode(!preview->IsShowingAll(), true);
    RefreshKeys();
    return true;
}

bool ScreenModul::PreviewArrowKey(UINT vk)
{
    if (!IsPreviewShowingAll())
        return false;
    LayerWndRecPreview* preview = GetRecordPreview();
    switch (vk) {
    case VK_DOWN:
        preview->OnKeyNext();
        return true;
    case VK_UP:
        preview->OnKeyPrev();
        return true;
    case VK_RIGHT:
        preview->PrevRecord(RepeatCount());
        return true;
    case VK_LEFT:
        preview->NextRecord(RepeatCount());
        return true;
    default:
        return false;
    }
}

// ---- before a start ---------------------------------------------------------------------

void ScreenModul::CheckStartMode(bool keep)
{
    Instrument& instrument = GlobalInstrument();
    // Only a record read since it was opened or positioned, whose last
    // reading stopped part-way, asks where to go on.
    if (!instrument.HasRecModul() || !instrument.AnyRecordPlayedBefore() ||
        !instrument.HasUnfinishedRecord() || instrument.AllRecordsAtBeginning())
        return;
    int32_t mode = 0;
    if (!keep) {
        const int32_t setting = GlobalSettings().recPlayStart;
        if (setting >= 0 && setting <= 2) {
            mode = setting;
        } else if (setting == 3) {
            const CString again(lang::GlobalDlg::RecAnalysisStartAgain());
            const CString begin(lang::GlobalDlg::RecAnalysisStartBegin());
            const CString cont(lang::GlobalDlg::RecAnalysisStartContinue());
            CMsgDlg box(lang::GlobalDlg::RecAnalysisStart(),
                        msgbtn::F5Label | msgbtn::F4Label | msgbtn::F6Label, 0, CString());
            box.f5Label = &again;
            box.f4Label = &begin;
            box.f6Label = &cont;
            // Escape leaves the record where it stopped.
            box.AddKeyMapping(VK_ESCAPE, msgbtn::F6Label);
            switch (static_cast<uint32_t>(box.DoModal())) {
            case msgbtn::F5Label:
                mode = k7700::RECORD_REPEAT_START;
                break;
            case msgbtn::F4Label:
                mode = k7700::RECORD_FROM_START;
                break;
            default:
                mode = k7700::RECORD_CONTINUE;
                break;
            }
        }
    }
    instrument.SetRecordPlayMode(mode);
}

bool ScreenModul::CheckBoardsBeforeStart()
{
    if (!GlobalInstrument().AnyPulsesPerRotationInvalid())
        return true;
    CMsgDlg box(lang::Messages::TachoPulsesPerRotationInvalidValue(), msgbtn::Ok | msgbtn::Cancel, 0,
                CString());
    box.DoModal();
    return false;
}

// ---- sensors of one measurement ------------------------------------------------------------

void ScreenModul::ApplyTemporarySensors(const k7700::Sensor* records, int n)
{
    Instrument& instrument = GlobalInstrument();
    const uint32_t modules = instrument.GetModulCount();
    if (records == nullptr || n <= 0 || modules == 0)
        return;
    // The measuring point of the instrument as it stands, then the
    // temporary records on their channels.
    k7700::MeasPointSettings point = instrument.GetPointSettings();
    std::set<uint8_t> usedAc, usedDc;
    // Applied again before a restore, the channels' own records stay the
    // ones kept first. The records are kept as the check puts the new ones
    // in place: on a module that plays a record, the record's own sensors,
    // so that leaving the page gives them back too.
    const bool keep = savedSensors_.empty();
    for (int i = 0; i < n; ++i) {
        const k7700::Sensor* own = instrument.GetChannel(static_cast<uint32_t>(i));
        k7700::MeasPointSettings* node = point.GetLink(i / 4);
        if (own == nullptr || node == nullptr)
            break;
        if (keep)
            savedSensors_.push_back(*own);
        usedAc.insert(static_cast<uint8_t>(i));
        node->sensors[i % 4] = records[i];
    }
    CheckUsedSensors(point, usedAc, usedDc, nullptr);
}

void ScreenModul::RestoreSensors(k7700::Sensor* out, int n)
{
    if (savedSensors_.empty())
        return;
    Instrument& instrument = GlobalInstrument();
    for (int i = 0; out != nullptr && i < n; ++i)
        if (const k7700::Sensor* current = instrument.GetChannel(static_cast<uint32_t>(i)))
            out[i] = *current;
    for (size_t i = 0; i < savedSensors_.size() && i < instrument.GetAcChannelCount(); ++i)
        instrument.SetChannel(static_cast<uint32_t>(i), savedSensors_[i]);
    ApplyBoardChannels();
    savedSensors_.clear();
}

// ---- count-down -----------------------------------------------------------------------

void ScreenModul::CreateCountDown()
{
    DeleteCountDown();
    // A measurement shorter than two whole seconds has nothing to count
    // down: its window would show one second of one throughout (a trigger
    // awaited with a short record).
    if (std::floor(MeasCountDown::Global().Longest() + 0.5) < 2.0)
        return;
    CMyStatusBar& strip = KeyStrip1();
    if (!strip.m_hWnd)
        return;
    const int row = strip.GetLastItem();
    RECT r;
    strip.GetItemRect(row, &r);
    CFont* font = strip.GetFont(row, CMyStatusBar::kLeft);
    const int textWidth = MeasureText(font, L"  888888 / 888888  ").cx;
    // The window goes after the row's left text: a long text must not
    // leave it too narrow for the count.
    const int left = std::max(static_cast<int>(r.left), strip.GetLeftTextEnd(row));
    const int right = std::max((r.right - r.left) / 4, left + textWidth);
    countDown_ = std::make_unique<MeasCountDownWnd>();
    countDown_->Create(&strip, r.left, r.top, right, r.bottom, theme().Brush(36), font);
    countDown_->InitCountDown();
    strip.AttachWindow(countDown_.get(), row);
}

void ScreenModul::DeleteCountDown()
{
    if (countDown_ && countDown_->m_hWnd)
        countDown_->DestroyWindow();
    countDown_.reset();
}

// ---- notices ----------------------------------------------------------------------------

bool ScreenModul::IsRemoteConnected()
{
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    if (gui == nullptr || !gui->HasNotifyWnd())
        return false;
    gui->CloseNotifyWnds();
    return true;
}

bool ScreenModul::CloseEngineNotesAndStop()
{
    const bool closed = IsRemoteConnected();
    if (closed)
        StopMeas();
    return closed;
}

bool ScreenModul::SetEngineNoteKeys()
{
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    if (gui == nullptr || !gui->HasNotifyWnd())
        return false;
    if (!SoftKeyPanelActive())
        return true;
    for (int key = 2; key < SoftKeys::kKeyCount; ++key)
        if (key != softkey::kEscape && key != softkey::kEnter)
            SoftKeys::DisableKey(key);
    SoftKeys::SetKeyText(softkey::kF2, lang::Buttons::Continue(), true, nullptr, &notesKey);
    SoftKeys::SetKeyTextRef(softkey::kEnter, nullptr, true, nullptr, &notesKey);
    SoftKeys::SetKeyText(softkey::kF3, lang::Buttons::StopMeas(), true, nullptr, &escapeKey);
    SoftKeys::SetKeyTextRef(softkey::kEscape, nullptr, true, nullptr, &escapeKey);
    return true;
}

void ScreenModul::CloseEngineNotesWnd()
{
    if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance())
        gui->CloseNotifyWnds();
}

// ---- services -----------------------------------------------------------------------------

CString ScreenModul::FormatIndexedName(const std::wstring& folder, const CString& base)
{
    for (int n = 1;; ++n) {
        CString name;
        name.Format(L"%s%02d", base.GetString(), n);
        if (!k7700::exists(k7700::CombinePath(folder, name.str())))
            return name;
    }
}

void ScreenModul::PushMeasKeys()
{
    if (keysPushed_)
        return;
    if (SoftKeyPanelActive()) {
        SoftKeys::Push();
        SoftKeys::SetNumericLayout();
    } else {
        keyboardSwitcher_.Activate();
        EditKeyLegend().SetNumericEditLayout(1, false);
    }
    keysPushed_ = true;
}

void ScreenModul::PopMeasKeys()
{
    if (!keysPushed_)
        return;
    if (SoftKeyPanelActive())
        SoftKeys::Pop();
    else
        keyboardSwitcher_.Restore();
    keysPushed_ = false;
}

// ---- project lists ------------------------------------------------------------------

MySelectDlg* ScreenModul::OpenProjectList(int id)
{
    OpenSecondList(id);
    MySelectDlg* list = SecondList();
    if (list == nullptr)
        return nullptr;
    list->SetMultiSelect(true);
    list->paging = 1;
    list->find = 1;
    list->enterEnabled = 1;
    list->escapeEnabled = 1;
    // The list keeps pointers to its texts: they live on, read anew in the
    // language of now each time a list opens.
    static CString ok, mainScreen, project, title;
    ok = lang::Buttons::Ok();
    mainScreen = lang::Menu::MainScreen();
    project = lang::Menu::Project();
    title = lang::MenuProject::ProjectList();
    list->hint = &title;
    list->okText = &ok;
    list->escapeText = &mainScreen;
    // Menu 1 holds the list's project operations; its key says so.
    list->menuText = &project;
    list->menuKey = 1;
    return list;
}

const CString& ScreenModul::ExcludedNameCharacters()
{
    static const CString text(L"./\\|?*<>:\"");
    return text;
}

bool ScreenModul::AskName(CString proposal, const std::function<int32_t(const std::wstring&)>& operation,
                          CString& done)
{
    return AskName(lang::Messages::EnterNewName(), std::move(proposal), 49, operation, done);
}

bool ScreenModul::AskName(const CString& prompt, CString proposal, int maxLength,
                          const std::function<int32_t(const std::wstring&)>& operation, CString& done,
                          const bool* stopped, const CString& errorHeading)
{
    for (;;) {
        CTextEditDlg dialog(prompt, proposal, maxLength, &ExcludedNameCharacters(), false);
        if (dialog.DoModal() != 1)
            return false;
        proposal = dialog.GetText();
        const int32_t error = operation(proposal.str());
        if (error == 0) {
            done = proposal;
            return true;
        }
        if (stopped != nullptr && *stopped)
            return false;
        if (errorHeading.IsEmpty())
            MsgDlgOk(ErrorCodeText(error));
        else
            MsgDlgOk(errorHeading, ErrorCodeText(error));
    }
}

CString ScreenModul::NamesQuestion(const std::wstring& word, const std::wstring& itemsFormat,
                                   const std::vector<std::wstring>& names)
{
    CString question;
    if (names.size() == 1)
        question.Format(L"%s %s?", word.c_str(), names.front().c_str());
    else
        question.Format(itemsFormat.c_str(), static_cast<int>(names.size()));
    return question;
}
