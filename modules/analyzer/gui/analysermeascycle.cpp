// The measurement cycle of the analyser page: the checks and questions
// before a start, one engine with one measurement per buffer of the open
// set, the measuring tick (ScreenModul's timer 2), stopping, the end, and
// saving the results.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/base/filetimes.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/sourceplaylist.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "files/runupglobals.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/writebudget.h"
#include "modules/analyzer/analyzerset.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "text/langtexts.h"
#include "text/settingstexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <mutex>

namespace
{

// Set by Always Continue at the overwrite question; kept until the program
// ends.
bool g_alwaysContinue = false;

bool holds_record(k7700::DataBuffer* buffer)
{
    std::lock_guard guard(buffer->GetLock());
    return buffer->hasRecord != 0;
}

CString cell_name(k7700::DataBuffer* buffer)
{
    std::lock_guard guard(buffer->GetLock());
    return CString(buffer->GetItem().name);
}

// "<title> (<name>)", or the title alone without a name.
CString box_title(const CString& title, const CString& name)
{
    if (name.IsEmpty())
        return title;
    CString out;
    out.Format(L"%s (%s)", title.GetString(), name.GetString());
    return out;
}

// A typed value: one whole finite number (white space around it allowed).
// "nan", "inf", an overflow or a number followed by other text is no value.
bool parse_manual_value(const CString& text, double& value)
{
    const std::wstring s = text.str();
    const wchar_t* begin = s.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const double parsed = std::wcstod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(parsed))
        return false;
    while (*end != L'\0' && std::iswspace(*end))
        ++end;
    if (*end != L'\0')
        return false;
    value = parsed;
    return true;
}

// The typed value as one new record of the buffer, marked for saving.
void store_manual_value(k7700::DataBufferStatic& buffer, double value)
{
    std::lock_guard guard(buffer.GetLock());
    k7700::DataRecordHeader record = buffer.header;
    record.cellId = static_cast<uint32_t>(buffer.GetItem().id);
    sys::FILETIME now;
    k7700::now_local(now);
    record.time = now;
    record.firstTime = now;
    record.valueCount = 1;
    record.status = 0;
    record.readingsDone = 1;
    buffer.value = value;
    buffer.minimum = value;
    buffer.maximum = value;
    buffer.CommitRecord(record, true, true);
}

// Status bits of a record that the route's result check reports.
constexpr uint32_t kStatusStream = 0x8000;
constexpr uint32_t kStatusOverloads = 0x1 | 0x2 | 0x10 | 0x2000000;
constexpr uint32_t kStatusHighSpeed = 0x100;
constexpr uint32_t kStatusLowSpeed = 0x80; // "no speed" without a speed

} // namespace

bool ScreenModulAnalyser::IsPointComplete()
{
    if (analyzer_.GetActualSet() == nullptr || analyzer_.IsModified())
        return false;
    std::vector<k7700::DataBuffer*> all;
    analyzer_.GetBuffers(all);
    return std::all_of(all.begin(), all.end(), holds_record);
}

std::vector<k7700::DataBuffer*> ScreenModulAnalyser::BuffersToMeasure()
{
    // Trigger setting measures the bump test's peak buffers; its hits are
    // the graphs' spectra.
    if (subscreen_ && subscreen_->IsActive())
        return subscreen_->GetBuffers();
    std::vector<k7700::DataBuffer*> buffers;
    if (graphWnd_) {
        std::vector<CGraph*> graphs;
        graphWnd_->CollectGraphsWithFlag(graphs);
        for (CGraph* g : graphs)
            buffers.push_back(g->buffer);
    } else {
        analyzer_.GetBuffers(buffers);
    }
    return buffers;
}

void ScreenModulAnalyser::StartMeas(bool restart)
{
    if (IsMeasuring())
        return;
    // The route test runs unattended: no question may stop it.
    if (!IsAutoTestRunning() && CheckBattery(true))
        return;
    // The point's diameter goes to every module: the records carry it.
    GlobalInstrument().SetPointValue(analyzer_.GetSpeedInfo().GetDiameter());
    UpdateTitle();
    bool ok = restart || (MeasEngineGuiUtils::CanStart() && CheckMeasLoaded());
    // A bump test without a usable trigger goes back to trigger setting
    // here, so that this start measures what its phase needs.
    if (subscreen_)
        subscreen_->BeforeStart();
    if (!ok) {
        FinishMeas(false);
        return;
    }
    if (!restart && mode_.isRoute && !IsAutoTestRunning() && !g_alwaysContinue) {
        std::vector<k7700::DataBuffer*> all;
        analyzer_.GetBuffers(all);
        bool anyData = false;
        for (k7700::DataBuffer* b : all)
            anyData = anyData || holds_record(b);
        if (anyData) {
            const AnalyzerSet* set = analyzer_.GetActualSet();
            const CString text = set != nullptr && set->IsSingleCell()
                                     ? lang::Messages::MeasContainsData()
                                     : lang::Messages::MeasPlaceContainsData();
            const uint32_t answer =
                CMsgDlg(text, msgbtn::Continue | msgbtn::StopMeas | msgbtn::AlwaysContinue, 0, CString())
                    .DoModal();
            if (answer == msgbtn::StopMeas || answer == 0) {
                FinishMeas(false);
                return;
            }
            if (answer == msgbtn::AlwaysContinue)
                g_alwaysContinue = true;
        }
    }
    if (!restart && !mode_.isRunup && !QuerySaveSet(true)) {
        FinishMeas(false);
        return;
    }

    std::vector<k7700::DataBuffer*> buffers = BuffersToMeasure();
    // A restart after the speed measurement keeps what the first start
    // cleared, entered and answered.
    if (!restart && !PrepareBuffers(buffers))
        return;

    std::vector<CString> errors;
    engine_ = std::make_unique<MeasEngine>();
    if (!engine_->BeginInit(errors, analyzer_.GetProjectName().str())) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        FinishMeas(false);
        return;
    }
    analyzer_.PrepareEngine(*engine_);
    // The running speed known for the point goes to every module, the
    // point's nominal speed for the Merol cells alone; the detected line
    // frequency (Hz) goes with it.
    Analyzer::SpeedInfo::SpeedHz speed;
    analyzer_.GetSpeedInfo().GetSpeedHz(speed);
    GlobalInstrument().SetReferenceValue(speed.speed > 0.0 ? speed.speed : 0.0, speed.fromPoint ? 1 : 0, 0);
    GlobalInstrument().SetSpeedValue(k7700::hertz_or_zero(detectedLineFrequency));
    if (!subscreen_ || !subscreen_->SetupInstrument())
        SetupInstrument();
    if (!(graphWnd_ ? AddGraphMeasToEngine() : AddMeasToEngine(buffers))) {
        FinishMeas(false);
        return;
    }
    if (engine_->Buffers().empty()) {
        SayNothingToMeasure();
        FinishMeas(false);
        return;
    }
    if (!engine_->EndInitialisation(errors)) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        FinishMeas(false);
        return;
    }
    analyzer_.PrepareMeasurement();
    CheckStartMode(restart);
    SetupRunUpModules();
    // Continuous saving writes each record as it comes, in pieces of the
    // run-up settings' size and length.
    // Trigger setting records nothing: its peaks are no records of the set.
    const bool continuous = UsesContinuousRecording() && !(subscreen_ && subscreen_->IsActive());
    if (continuous) {
        const RunupGlobals& runup = GlobalRunupSettings();
        k7700::WriteBudget::Instance().Start(true, runup.MaxMemoryBytes(), runup.LengthIn100ns(), true);
    }
    MeasEngineGuiUtils* gui =
        MeasEngineGuiUtils::Create(&KeyStrip1(), engine_->GetModuls(), continuous, continuous);
    gui->externalMultiplexer = engine_->HasMultiplexer();
    CreateCountDown();
    TickAtEngineEnd(*engine_);
    LogMeasStarting();
    // With continuous saving each module makes the first piece due with
    // its first data and waits until the measuring tick has opened it.
    if (!engine_->Start(errors)) {
        RefuseStart(errors);
        FinishMeas(false);
        LogMeasStopped();
        return;
    }
    gui->StartTimer(this, subscreen_ && subscreen_->WantsFastTimer());
    if (subscreen_)
        subscreen_->AfterStart();
    RefreshKeys();
    UpdateTitle();
}

bool ScreenModulAnalyser::UsesContinuousRecording()
{
    if (mode_.isRunup)
        return true;
    const k7700::k7700_item* point = analyzer_.GetActualSet() != nullptr ? analyzer_.GetSetPoint() : nullptr;
    return point != nullptr && point->data.point.route_trig_mode == 1;
}

void ScreenModulAnalyser::OnTimer(UINT_PTR id)
{
    // The route or endurance test's step.
    if (id == kTestTimer) {
        OnTestTick();
        return;
    }
    // Trigger setting saves nothing: its peaks are no records of the set.
    if (id == kMeasTimer && engine_ && !IsDetectionRunning() && !(subscreen_ && subscreen_->IsActive())) {
        // A piece of continuous saving that is due (the modules time the
        // pieces by their data and wait meanwhile): the files are changed
        // while the engine's modules write nothing.
        k7700::WriteBudget& budget = k7700::WriteBudget::Instance();
        if (budget.IsEnabled() && budget.IsReached()) {
            engine_->LockModuls();
            analyzer_.StopContinuousSaving();
            analyzer_.StartContinuousSaving(mode_.isRunup);
            budget.Acknowledge();
            engine_->UnlockModuls();
        }
    }
    ScreenModulProject::OnTimer(id);
}

bool ScreenModulAnalyser::PrepareBuffers(const std::vector<k7700::DataBuffer*>& buffers)
{
    // Which buffers: in a route point holding some results the user may
    // measure only the empty ones.
    measureEmptyOnly_ = false;
    if (graphWnd_) {
        graphWnd_->ResetLiveTrend();
        if (mode_.isRoute) {
            bool full = false, empty = false;
            for (k7700::DataBuffer* b : buffers)
                (holds_record(b) ? full : empty) = true;
            if (full && empty) {
                const uint32_t answer = CMsgDlg(lang::Messages::MeasureAllEmptyQuestion(),
                                                msgbtn::MeasureAll | msgbtn::MeasureEmpty, 0, CString())
                                            .DoModal();
                measureEmptyOnly_ = answer == msgbtn::MeasureEmpty;
            }
        }
    }
    for (k7700::DataBuffer* b : buffers) {
        if (measureEmptyOnly_ && holds_record(b))
            continue;
        std::lock_guard guard(b->GetLock());
        b->Clear();
        b->changed = 1;
    }
    if (graphWnd_)
        graphWnd_->RefreshAll(false);

    bool allManual = true;
    EnterManualValues(buffers, allManual);
    if (allManual) {
        // No measurement at all (an empty set, or none marked) is no set
        // of values entered by hand: START says why it measures nothing.
        // Opening a new route point starts it too; that start stays quiet,
        // so that its measurements can be added.
        if (buffers.empty() && startAsked_)
            SayNothingToMeasure();
        FinishMeas(analyzer_.IsModified());
        return false;
    }

    // A speed the measurements need and nobody entered is measured first;
    // its end starts this measurement again (restart).
    Analyzer::SpeedInfo& speed = analyzer_.GetSpeedInfo();
    if (StartWithDetection(buffers, speed.IsSpeedRequired(), false, speed.IsLinearSpeedUsable(),
                           speed.GetEnteredSpeed(), SpeedSetting{})) {
        RefreshKeys();
        UpdateTitle();
        return false;
    }
    return true;
}

void ScreenModulAnalyser::SayNothingToMeasure()
{
    const CString text(lang::Messages::NoMeasurableGraph());
    LogStartRefused(CString(), {text});
    MsgDlgOk(text);
}

bool ScreenModulAnalyser::AddMeasToEngine(const std::vector<k7700::DataBuffer*>& buffers)
{
    for (k7700::DataBuffer* buffer : buffers) {
        int32_t code = 0;
        std::vector<CString> errors, warnings;
        const bool added = engine_->AddMeas(buffer, buffers, code, errors, warnings);
        if (added && warnings.empty())
            continue;
        CMsgDlg box(box_title(added ? lang::Messages::Warning() : lang::Messages::Error(), cell_name(buffer)),
                    msgbtn::RunMeas | msgbtn::StopMeas, 0, CString());
        box.SetLines(added ? warnings : errors);
        if (box.DoModal() != msgbtn::RunMeas)
            return false;
    }
    return true;
}

bool ScreenModulAnalyser::AddGraphMeasToEngine()
{
    std::vector<CGraph*> graphs;
    graphWnd_->CollectGraphsWithFlag(graphs);
    std::vector<k7700::DataBuffer*> all;
    for (CGraph* g : graphs)
        all.push_back(g->buffer);
    for (size_t i = 0; i < graphs.size(); ++i) {
        k7700::DataBuffer* buffer = graphs[i]->buffer;
        if (measureEmptyOnly_ && holds_record(buffer))
            continue;
        int32_t code = 0;
        std::vector<CString> errors, warnings;
        const bool added = engine_->AddMeas(buffer, all, code, errors, warnings);
        if (added && warnings.empty())
            continue;
        // A channel the other modules lack is shown on the graph only.
        if (!added && code == 3 && GlobalInstrument().GetModulCount() > 1) {
            graphWnd_->RefreshAll(false);
            continue;
        }
        CString title;
        title.Format(L"%s (%s %d)", (added ? lang::Messages::Warning() : lang::Messages::Error()).c_str(),
                     lang::Analyzer::Graph().c_str(), static_cast<int>(i) + 1);
        graphWnd_->SelectGraphById(buffer->GetItem().id);
        CMsgDlg box(title, msgbtn::RunMeas | msgbtn::StopMeas, 0, CString());
        box.SetLines(added ? warnings : errors);
        if (box.DoModal() != msgbtn::RunMeas)
            return false;
    }
    return true;
}

void ScreenModulAnalyser::EnterManualValues(const std::vector<k7700::DataBuffer*>& buffers, bool& allManual)
{
    allManual = true;
    for (size_t i = 0; i < buffers.size(); ++i) {
        k7700::DataBuffer* buffer = buffers[i];
        k7700::DataType type;
        bool manual;
        {
            std::lock_guard guard(buffer->GetLock());
            const k7700::DataCellTypeParam& cell = buffer->GetItem().typeParam;
            type = cell.dataType;
            manual = cell.IsManualEntry();
        }
        if (manual) {
            if (!graphWnd_) {
                EnterManualValue(cell_name(buffer), *buffer);
            } else if (!(measureEmptyOnly_ && holds_record(buffer))) {
                // The graph the value is for is selected while it is asked.
                CString caption;
                caption.Format(L"%s (%s%d)", cell_name(buffer).GetString(), lang::Analyzer::Graph().c_str(),
                               static_cast<int>(i) + 1);
                graphWnd_->SelectGraphById(buffer->GetItem().id);
                EnterManualValue(caption, *buffer);
            }
        } else if (type != k7700::DT_IR_CAMERA && type != k7700::DT_IMAGE) {
            allManual = false;
        }
    }
}

void ScreenModulAnalyser::EnterManualValue(const CString& caption, k7700::DataBuffer& buffer)
{
    k7700::DataType type;
    k7700::Unit unit;
    {
        std::lock_guard guard(buffer.GetLock());
        type = buffer.GetItem().typeParam.dataType;
        unit = buffer.GetItem().typeParam.GetUnitOrNone();
    }
    auto* scalar = dynamic_cast<k7700::DataBufferStatic*>(&buffer);
    if (scalar == nullptr || !GlobalInstrument().IsMeasTypeSupported(type))
        return;
    const CString prompt = LabelWithUnitText(lang::Messages::EnterValue(), &unit);
    CString text;
    for (;;) {
        CTextEditDlg dialog(prompt, text, 32, nullptr, CTextEditDlg::kNumber, caption);
        if (dialog.DoModal() != IDOK)
            return;
        text = dialog.GetText();
        double value = 0.0;
        if (parse_manual_value(text, value)) {
            store_manual_value(*scalar, value);
            return;
        }
        MsgDlgOk(lang::Messages::InvalidValue());
    }
}

void ScreenModulAnalyser::StopMeas()
{
    if (!engine_)
        return;
    // A stopped speed measurement ends as if it had ended by itself.
    if (IsDetectionRunning()) {
        engine_->StopAll(false, true);
        return;
    }
    // A stopped record of the sequence does not move the sequence on.
    if (SourcePlaylist* sequence = GetMultiRecordSource()) {
        sequence->SetSkip();
        engine_->StopAll(false, true);
        return;
    }
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    const bool finishReadings = subscreen_ ? subscreen_->FinishReadingsOnStop() : false;
    engine_->StopAll(true, (gui != nullptr && gui->HasNotifyWnd()) || finishReadings);
}

void ScreenModulAnalyser::ApplyDetectedSpeed(bool)
{
    // The measured (or chosen) speed becomes the point's entered speed.
    if (detectedSpeed.IsAbove(0.0))
        analyzer_.GetSpeedInfo().SetSpeed(detectedSpeed, 1);
}

void ScreenModulAnalyser::OnMeasStopped()
{
    // The end of a speed measurement starts the measurement it was for,
    // which goes on.
    const bool detection = IsDetectionRunning();
    FinishMeas(true);
    if (!detection)
        LogMeasStopped();
}

void ScreenModulAnalyser::FinishMeas(bool advance)
{
    if (m_hWnd)
        UpdateWindow();
    if (IsDetectionRunning()) {
        // The speed measurement's results; the real measurement starts
        // when every value it needs is known.
        DeleteCountDown();
        FinishDetection();
        RefreshKeys();
        UpdateTitle();
        return;
    }
    std::vector<k7700::DataBuffer*> measured;
    if (engine_)
        measured = engine_->Buffers();
    EndEngine();
    // The end of trigger setting belongs to the bump test: with a usable
    // peak it goes on to the hits, else the user hits again.
    if (subscreen_ && subscreen_->IsActive()) {
        subscreen_->Finish();
        RefreshKeys();
        UpdateTitle();
        return;
    }
    analyzer_.StopContinuousSaving();
    k7700::WriteBudget::Instance().Start(false, 0, 0, false);
    if (graphWnd_)
        graphWnd_->RefreshAll(true);
    // Several records chosen as the source: each one's results are saved
    // and the next record is measured, until the last; then the sequence
    // goes back to its first record without measuring.
    if (SourcePlaylist* sequence = GetMultiRecordSource()) {
        SaveData();
        if (sequence->Next()) {
            RebuildGraph();
            StartMeas(false);
        } else if (sequence->IsFinished()) {
            MsgDlgOk(lang::Messages::AllRecordsProcessed());
            sequence->Select(0);
            RebuildGraph();
        }
        RefreshKeys();
        UpdateTitle();
        return;
    }
    if (advance && mode_.isRoute && GlobalSettings().routeSave)
        CheckRouteResults(measured);
    // The route went back to its point list (after saving a complete
    // point): the next point is the one to measure.
    if (!graphWnd_ && IsItemListOpen()) {
        const int row = SecondList()->CurIndex();
        // A point measured from its machine's list without graphs is still
        // the current item: what it measured is offered for saving, and the
        // machine's list comes back.
        const k7700::k7700_item* current = analyzer_.GetCurrentItem();
        const bool fromParentList = current != nullptr && SecondList()->GetCurId() == current->id;
        if (fromParentList && analyzer_.GetActualSet() != nullptr && analyzer_.IsModified())
            QuerySaveSet(false);
        analyzer_.CloseSet();
        if (fromParentList)
            analyzer_.GoToParent();
        ShowItemList();
        if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
            list->SetCurSel(std::min(row + (advance ? 1 : 0), list->Count() - 1), true);
    }
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::CheckRouteResults(const std::vector<k7700::DataBuffer*>& measured)
{
    bool stream = false, overload = false, noSpeed = false, lowSpeed = false, highSpeed = false;
    for (k7700::DataBuffer* buffer : measured) {
        std::lock_guard guard(buffer->GetLock());
        if (buffer->hasRecord == 0 || buffer->currentHeader == nullptr)
            continue;
        const uint32_t status = buffer->currentHeader->status;
        const double speed = buffer->currentHeader->speed;
        stream = stream || (status & kStatusStream) != 0;
        overload = overload || (status & kStatusOverloads) != 0;
        highSpeed = highSpeed || (status & kStatusHighSpeed) != 0;
        if ((status & kStatusLowSpeed) != 0)
            (speed > 0.0 ? lowSpeed : noSpeed) = true;
    }
    const auto warn = [](const CString& text) {
        CMsgDlg(text, msgbtn::Ok | msgbtn::Cancel, 0, CString()).DoModal();
    };
    if (stream)
        warn(lang::Error::Stream());
    if (overload)
        warn(lang::Error::Overload());
    if (noSpeed)
        warn(lang::Error::NoSpeed());
    else if (lowSpeed)
        warn(lang::Error::LoSpeed());
    else if (highSpeed)
        warn(lang::Error::HiSpeed());
    SaveData();
}

// In the run-up the modules read only inside the trigger record's run-up
// speed band and finish once more readings than "max readings" have
// started (0 or less: no limit).
void ScreenModulAnalyser::SetupRunUpModules()
{
    const int32_t maxReadings = GlobalRunupSettings().maxReadings;
    for (size_t m = 0; m < engine_->ModulCount(); ++m) {
        HwModul* modul = engine_->Modul(m);
        if (modul == nullptr)
            continue;
        modul->runUp = mode_.isRunup;
        modul->runUpReadingLimit = mode_.isRunup && maxReadings > 0 ? static_cast<uint32_t>(maxReadings) : 0;
    }
}

void ScreenModulAnalyser::SetupInstrument()
{
    Instrument& instrument = GlobalInstrument();
    instrument.ResetTriggers();
    if (mode_.isRoute) {
        const k7700::k7700_item* point = analyzer_.GetSetPoint();
        instrument.SetStartMode(point != nullptr && point->data.point.route_trig_mode != 0 ? 1 : 0);
    } else if (mode_.isRunup) {
        instrument.SetStartModeFromRunupMode();
    } else {
        instrument.SetStartModeFromTrigger();
    }
    if (mode_.isSound)
        instrument.SetTriggerSource(0);
}

// ---- saving ------------------------------------------------------------------------------

bool ScreenModulAnalyser::SaveData()
{
    if (!analyzer_.IsModified())
        return false;
    // The note stays up until the end, also while an error is shown.
    BusyNote busy(lang::Messages::Saving());
    while (!analyzer_.SaveSet()) {
        // Nothing measured is dropped: the records stay in memory, marked
        // unsaved, and the user may try again (after freeing the folder).
        // The box names the failure's cause above the question.
        const std::wstring cause = GetLastErrorText();
        const CString detail((cause.empty() ? std::wstring() : cause + L"\n") + lang::Messages::SaveData());
        const uint32_t answer =
            CMsgDlg(lang::InterfaceError::Write(), msgbtn::Ok | msgbtn::Cancel, 0, detail).DoModal();
        if (answer != msgbtn::Ok)
            return true;
    }
    if (IsTrendView() && analyzer_.GetReferenceSet() != nullptr) {
        analyzer_.LoadReferenceData();
        RebuildGraphWnd();
    } else if (mode_.isRoute && GlobalSettings().routeForward && !IsAutoTestRunning() && graphWnd_ &&
               IsPointComplete()) {
        // A completely measured and saved route point is left. The
        // endurance test leaves each point itself, after its delay: moving
        // on here would reopen the machine's last point and measure it
        // again and again.
        OnKeyEscape();
    }
    RefreshKeys();
    return true;
}

bool ScreenModulAnalyser::QuerySaveSet(bool withCancel)
{
    lastAnswer_ = 0;
    if (analyzer_.QuerySaveSet(withCancel))
        return true;
    if (lastAnswer_ != kAnswerYes || !analyzer_.IsModified())
        return false;
    // The save failed: said, and offered again; the view stays unless the
    // user saves now.
    SaveData();
    return !analyzer_.IsModified();
}
