// The measurement cycle of the analyser page: the checks and questions
// before a start, one engine with one measurement per buffer of the open
// set, the measuring tick (ScreenModul's timer 2), stopping, the end, and
// saving the results.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "engine/measengine.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "modules/analyzer/analyzerset.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/pages/measenginegui.h"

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

} // namespace

std::vector<k7700::DataBuffer*> ScreenModulAnalyser::BuffersToMeasure()
{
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
    if (CheckBattery(true))
        return;
    MainLog.LogFormat(0, L"Starting meas");
    UpdateTitle();
    bool ok = restart || (MeasEngineGuiUtils::CanStart() && CheckMeasLoaded());
    if (!ok) {
        FinishMeas(false);
        return;
    }
    if (!restart && mode_.isRoute && !g_alwaysContinue) {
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

    // Which buffers: in a route point holding some results the user may
    // measure only the empty ones.
    measureEmptyOnly_ = false;
    std::vector<k7700::DataBuffer*> buffers = BuffersToMeasure();
    if (graphWnd_) {
        graphWnd_->ResetLiveTrend();
        if (!restart && mode_.isRoute) {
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
        FinishMeas(analyzer_.IsModified());
        return;
    }

    std::vector<CString> errors;
    engine_ = std::make_unique<MeasEngine>();
    if (!engine_->BeginInit(errors, analyzer_.GetProjectName().str())) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        FinishMeas(false);
        return;
    }
    // The running speed known for the point goes to every module.
    Analyzer::SpeedInfo::SpeedHz speed;
    analyzer_.GetSpeedInfo().GetSpeedHz(speed);
    for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
        if (ModulSettings* modul = GlobalInstrument().GetModul(m))
            modul->speedValue = speed.speed > 0.0 ? speed.speed : 0.0;
    SetupInstrument();
    if (!(graphWnd_ ? AddGraphMeasToEngine() : AddMeasToEngine(buffers))) {
        FinishMeas(false);
        return;
    }
    if (engine_->Buffers().empty()) {
        MsgDlgOk(lang::Messages::NoMeasurableGraph());
        FinishMeas(false);
        return;
    }
    if (!engine_->EndInitialisation(errors)) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        FinishMeas(false);
        return;
    }
    analyzer_.PrepareMeasurement();
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Create(&KeyStrip1(), engine_->GetModuls(), false, false);
    gui->externalMultiplexer = engine_->HasMultiplexer();
    CreateCountDown();
    if (!engine_->Start(errors)) {
        MsgDlgOkJoined(lang::Messages::Error(), errors);
        FinishMeas(false);
        return;
    }
    gui->StartTimer(this, false);
    RefreshKeys();
    UpdateTitle();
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
    for (k7700::DataBuffer* buffer : buffers) {
        k7700::DataType type;
        bool manual;
        {
            std::lock_guard guard(buffer->GetLock());
            const k7700::DataCellTypeParam& cell = buffer->GetItem().typeParam;
            type = cell.dataType;
            manual = cell.IsManualEntry();
        }
        if (manual) {
            if (!(measureEmptyOnly_ && holds_record(buffer)))
                EnterManualValue(cell_name(buffer), *buffer);
        } else if (type != k7700::DT_IR_CAMERA && type != k7700::DT_IMAGE) {
            allManual = false;
        }
    }
}

void ScreenModulAnalyser::EnterManualValue(const CString&, k7700::DataBuffer&)
{
    // Hand-entered values are not asked for yet: the engine passes such
    // cells and they keep their record.
}

void ScreenModulAnalyser::StopMeas()
{
    if (!engine_)
        return;
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    engine_->StopAll(true, gui != nullptr && gui->HasNotifyWnd());
}

void ScreenModulAnalyser::OnMeasStopped()
{
    FinishMeas(true);
    MainLog.LogFormat(0, L"Meas stopped");
}

void ScreenModulAnalyser::FinishMeas(bool)
{
    if (m_hWnd)
        UpdateWindow();
    EndEngine();
    analyzer_.StopContinuousSaving();
    if (graphWnd_)
        graphWnd_->RefreshAll(true);
    RefreshKeys();
    UpdateTitle();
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
        const uint32_t answer =
            CMsgDlg(lang::InterfaceError::Write(), msgbtn::Ok | msgbtn::Cancel, 0, lang::Messages::SaveData())
                .DoModal();
        if (answer != msgbtn::Ok)
            return true;
    }
    if (IsTrendView() && analyzer_.GetReferenceSet() != nullptr) {
        analyzer_.LoadReferenceData();
        RebuildGraphWnd();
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
