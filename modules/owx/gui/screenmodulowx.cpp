/*
 * Runs the deflection-shape page: it opens a project, shows its structure in a 3-D view and its
 * record in a graph, measures the selected directions and maps keys to actions. OpenProject makes
 * the view, then the binder with the live buffer, then the graph window, and DestroyAll takes them
 * down. The selection links these parts: after a change SelectDirections hands it to the project
 * and LoadRecord fills the graph. Layout, arrow mode and key row decide what a key does, so
 * RefreshKeys has to follow a change of them.
 */
#include "modules/owx/gui/screenmodulowx.h"

#include <algorithm>
#include <cwctype>
#include <random>

#include "core/base/numeric.h"
#include "core/base/textconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/pointsettings.h"
#include "engine/measengine.h"
#include "files/datadisc.h"
#include "files/gui/processorsdlg.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/project/measpoint.h"
#include "model/project/projectbufferlink.h"
#include "modules/owx/gui/owxdialog.h"
#include "modules/owx/gui/owxwindow.h"
#include "modules/owx/testprojects.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/channelnames.h"
#include "text/counttexts.h"
#include "text/errortexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"
#include "text/unittexts.h"
#include "text/valuetexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/wnddoublebuffer.h"

namespace
{

constexpr int kOwxFrameWidth = 3;
constexpr double kZoomIn = 1.5;
// The inverse of kZoomIn, so one step in and one step out lead back to the same scale.
constexpr double kZoomOut = 2.0 / 3.0;
constexpr double kAngleStep = 0.1;
constexpr double kDegreesPerRadian = 57.29577951308232;

k7700::MeasPointSettings CurrentPointSettings()
{
    k7700::MeasPointSettings settings;
    GetCurrentPointSettings(GlobalInstrument(), settings);
    return settings;
}

} // namespace

ScreenModulOWX::ScreenModulOWX()
{
    manager_.root = k7700::join_path(k7700::app_paths().work_dir, kRootName);
    // The module's folder on the data disc has the same name: geometry
    // files put there (or in the disc's root) become projects when the
    // page opens, and the export writes the data files there.
    manager_.flashFolder = kRootName;
    // The manager is given plain addresses of this page's members, so it may be used only while
    // the page exists.
    manager_.flashDisc = &disc_;
    manager_.transferUi = &transferUi_;
    SetManager(&manager_);
}

std::wstring ScreenModulOWX::TransferUi::GetFlashDiscPathPrompt()
{
    return ::GetFlashDiscPathPrompt();
}

void ScreenModulOWX::TransferUi::RunProcessor(Processor& processor, const std::wstring& title)
{
    // The dialog borrows the processor by address. DoModal returns after the dialog has closed, so
    // the caller's object has to last just for this call.
    ProcessorsDlg dialog(CString(title), &processor);
    dialog.DoModal();
}

ScreenModulOWX::~ScreenModulOWX()
{
    // Users go before what they use: the engine writes into the binder's buffer, the graph was
    // given a pointer to that buffer, and the view is a child of the frame. The page's own window
    // goes last, since destroying it first would destroy the child windows while their objects
    // still exist.
    DropEngine();
    graphWnd_.reset();
    binder_.reset();
    view_.reset();
    frame_.reset();
    if (m_hWnd)
        DestroyWindow();
}

// Runs a step and shows any exception as a message. The caller is not told of the failure and goes
// on with its next line, so what follows must also work when the step did nothing.
template <typename Step> void ScreenModulOWX::Guarded(Step step)
{
    try {
        step();
    } catch (...) {
        ReportError(std::current_exception());
    }
}

RECT ScreenModulOWX::GraphArea()
{
    RECT r{};
    GetClientRect(&r);
    // The content top is a height in the parent's client area and is carried over the screen into
    // the page's own. With a content top of 40 and the page starting at 10, the area starts at 30.
    // Without a parent the number is used as it is.
    POINT top{0, ScreenContentTop()};
    if (CWnd* parent = GetParent()) {
        parent->ClientToScreen(&top);
        ScreenToClient(&top);
    }
    r.top = std::max<LONG>(r.top, top.y);
    return r;
}

// ---- opening and closing ------------------------------------------------------------------

bool ScreenModulOWX::OpenProject(const CString& name)
{
    try {
        project_.Open(k7700::join_path(manager_.root, name.str()));
        saveSpeedParams_ = true;
        phase180_ = false;
        newRecord_ = false;
        // The view comes before LoadRecord, which asks it for the first selected direction when
        // given -1. A failure in any of these steps takes everything down again, so no half-open
        // project is left.
        CreateView();
        CreateGraphWindow();
        LoadRecord(-1);
        return true;
    } catch (...) {
        ReportError(std::current_exception());
        DestroyAll();
        return false;
    }
}

void ScreenModulOWX::ShowProject()
{
    arrowMode_ = 0;
    SetLayout(0);
    // A missing script file is taken as a new project: it is saved at once and the user goes
    // straight to the settings. A failed save is reported and the dialog opens all the same.
    if (!k7700::exists(owx::ScriptFile(project_.GetPath()))) {
        Guarded([&] { project_.Save(); });
        SettingsDialog();
    }
    // These follow the dialog because it may change the data type or the reference direction. The
    // view flags are pushed here as well, since SettingsDialog does not do that.
    PushReferenceDirection();
    PushMeasuredDirections();
    PushViewFlags();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulOWX::ReleaseProject(bool)
{
    if (view_ != nullptr) {
        // Both saves read from the view and the binder, so they must come before DestroyAll. With
        // no view there is no open project to save.
        SaveViewSettings();
        SaveSpeedParams();
    }
    DestroyAll();
}

void ScreenModulOWX::CreateView()
{
    // The old view is a child window of the old frame and therefore goes first.
    view_.reset();
    frame_.reset();
    const RECT area = GraphArea();
    frame_ = std::make_unique<CWndFramed>(this, area);
    frame_->SetFrameWidth(kOwxFrameWidth);
    frame_->SetFrameColor(theme().Colour(2));
    RECT inner{};
    frame_->GetInnerRect(&inner);
    view_ = std::make_unique<owx::OwxWindow>(frame_.get(), inner);
    view_->LoadGeometry(owx::MeshFile(project_.GetPath()));
    view_->SetShowLabels(true);
    // Set before the fit, because FitToWindow leaves a margin that depends on the vibration
    // factor.
    view_->SetVibrationScale(project_.GetSettings().vibrationScale);
    view_->FitToWindow();
    std::vector<int> list(project_.GetSettings().selectedDirections.begin(),
                          project_.GetSettings().selectedDirections.end());
    // An empty list falls back on the single stored direction. SelectDirections then writes back
    // what the view accepted, so the project and the view agree even if a stored number is not in
    // the model.
    if (list.empty())
        list = {project_.GetSettings().selectedDirection};
    SelectDirections(list);
}

void ScreenModulOWX::CreateBinder()
{
    saveSpeedParams_ = true;
    // The new binder is made while the old one still exists, so that the view settings of the old
    // buffer can be carried over. If none can be made, binder_ becomes null and the page goes on
    // without a live buffer; the methods that need one test for this.
    std::unique_ptr<owx::Binder> made = owx::CreateBinder(project_);
    if (made != nullptr && binder_ != nullptr)
        made->GetBuffer()->CopyViewSettings(binder_->GetBuffer().get());
    binder_ = std::move(made);
    newRecord_ = false;
}

void ScreenModulOWX::CreateGraphWindow()
{
    // The graph window goes before CreateBinder replaces the buffer it points to. The new window
    // starts hidden, and SetLayout decides whether it is shown.
    graphWnd_.reset();
    CreateBinder();
    graphWnd_ = std::make_unique<CGraphWnd>(this, &KeyStrip1(), nullptr, GraphArea());
    if (binder_ != nullptr)
        graphWnd_->AddBufferGraph(binder_->GetBuffer().get());
    graphWnd_->ShowWindow(SW_HIDE);
}

void ScreenModulOWX::DropEngine()
{
    // Without an engine there is nothing to stop, so the teardown paths can call this whether or
    // not a measurement was started.
    if (engine_ == nullptr)
        return;
    // The engine writes into the live buffer: it ends before the buffer goes.
    engine_->StopAll();
    engine_->Close();
    engine_.reset();
    MeasEngineGuiUtils::Destroy();
    if (m_hWnd)
        KillTimer(kMeasTimer);
    DeleteCountDown();
}

void ScreenModulOWX::DestroyGraphAndBinder()
{
    // The order is the destructor's: engine, graph, then the binder with its buffer. layout_ is
    // left alone, so SettingsDialog can build a new graph and put it back in the same arrangement
    // with SetLayout(layout_).
    DropEngine();
    graphWnd_.reset();
    binder_.reset();
    newRecord_ = false;
    graphActive_ = false;
    ShowBtnLabels(false);
}

void ScreenModulOWX::DestroyAll()
{
    // Also serves a project that was opened only in part: resetting an empty pointer does nothing,
    // and DropEngine returns when there is no engine. The project is closed last, after the parts
    // made from it.
    DestroyGraphAndBinder();
    view_.reset();
    frame_.reset();
    project_.CloseAndForgetSensors();
}

// ---- layouts ---------------------------------------------------------------------------------

void ScreenModulOWX::SetLayout(int mode)
{
    // Mode 0 is the view alone, 1 both with the keys on the view, 2 both with the keys on the
    // graph, 3 the graph alone. Any other value is ignored.
    if (mode < 0 || mode > 3)
        return;
    const RECT area = GraphArea();
    // An area from 40 to 240 is split at 140: the view takes 40 to 140 and the graph 140 to 240.
    const int mid = (area.top + area.bottom) / 2;
    RECT upper = area, lower = area;
    upper.bottom = mid;
    lower.top = mid;
    const bool wasActive = graphActive_;
    // Without a graph window the keys stay with the view, even in modes 2 and 3.
    graphActive_ = mode >= 2 && graphWnd_ != nullptr;
    if (frame_ != nullptr) {
        if (mode == 3) {
            frame_->ShowWindow(SW_HIDE);
        } else {
            const RECT r = mode == 0 ? area : upper;
            frame_->MoveWindow(&r, TRUE);
            // Colour 2 marks the view as the inactive half, colour 3 as the one that takes the
            // keys.
            frame_->SetFrameColor(theme().Colour(mode == 2 ? 2 : 3));
            frame_->ShowWindow(SW_SHOW);
            if (view_ != nullptr) {
                RECT inner{};
                frame_->GetInnerRect(&inner);
                // The view does not follow its frame by itself; it is moved to the frame's new
                // inner area here.
                view_->MoveWindow(&inner, TRUE);
            }
        }
    }
    if (graphWnd_ != nullptr) {
        if (mode == 0) {
            graphWnd_->ShowWindow(SW_HIDE);
        } else {
            const RECT r = mode == 3 ? area : lower;
            graphWnd_->MoveWindow(&r, TRUE);
            graphWnd_->ShowWindow(SW_SHOW);
        }
        graphWnd_->RefreshAll(false);
    }
    layout_ = mode;
    if (view_ != nullptr)
        view_->Invalidate();
    // Key row and key context belong to whichever half takes the keys, so they start anew when
    // that changes. A mere change of size, as from mode 2 to 3, keeps them.
    if (wasActive != graphActive_) {
        keySubLayout_ = 0;
        SetKeyContext(0);
    }
    RefreshKeys();
}

// ---- records -------------------------------------------------------------------------------

int ScreenModulOWX::ReferenceForType() const
{
    // Only a frequency response has a reference direction. The other types give -1, which callers
    // treat as "none".
    return project_.GetDefinition().cell_type.dataType == k7700::DT_FRESP
               ? project_.GetSettings().referenceDirection
               : -1;
}

void ScreenModulOWX::SaveSpeedParams()
{
    // While a loaded record is shown the flag is off, so the window values in the binder are not
    // written back as the project's own.
    if (!saveSpeedParams_ || binder_ == nullptr)
        return;
    Guarded([&] {
        k7700::DataCellTypeParam& t = binder_->GetTypeParam();
        project_.SetSpeedParams(t.GetWindow(), t.GetWindow2());
    });
}

void ScreenModulOWX::PrepareRecord()
{
    // Saved under the old flag, which is raised only afterwards. After LoadRecord it is still
    // false here, so the shown record's windows do not reach the project; otherwise the values
    // just saved belong to the project from which the parameters are then taken.
    SaveSpeedParams();
    saveSpeedParams_ = true;
    phase180_ = false;
    newRecord_ = false;
    if (binder_ == nullptr)
        return;
    k7700::DataBuffer* buffer = binder_->GetBuffer().get();
    {
        // The buffer measures the project's whole measurement definition: a
        // channel or a setting changed in the settings dialog reaches the
        // next run. A change of the value count makes the binder anew
        // (the settings dialog does so for every incompatible change).
        const k7700::MeasItem fresh = k7700::ProjectBufferLink::ToMeasItem(project_.GetMeasItem());
        // Flag, arrays and parameters change under one lock, so a reader that takes the lock does
        // not meet old arrays beside new parameters. The item is worked out before the lock to
        // keep the locked stretch short.
        buffer->Lock();
        buffer->hasRecord = 0;
        binder_->ClearArrays();
        if (fresh.typeParam.GetValueCount() == buffer->item.typeParam.GetValueCount())
            buffer->item.typeParam = fresh.typeParam;
        buffer->item.options = fresh.options;
        buffer->Unlock();
    }
    if (graphWnd_ != nullptr) {
        if (CGraph* graph = graphWnd_->GetSelectedGraph()) {
            CString title;
            title.Format(L"%d ", view_ != nullptr ? view_->GetFirstSelected() : 0);
            // The title is the first selected direction's number. Setting it here also replaces
            // the error heading that a failed load may have left.
            graph->SetFixedTitle(title);
        }
        graphWnd_->RefreshAll(false);
    }
}

void ScreenModulOWX::LoadRecord(int direction)
{
    // -1 stands for the first selected direction, or 0 when there is no view.
    if (direction == -1)
        direction = view_ != nullptr ? view_->GetFirstSelected() : 0;
    // The buffer is emptied first, so an unmeasured direction shows an empty graph and not the
    // record of the one before. The flag is lowered after this call because PrepareRecord raises
    // it.
    PrepareRecord();
    saveSpeedParams_ = false;
    if (binder_ == nullptr)
        return;
    // The reference direction of a frequency response shows no averages.
    if (graphWnd_ != nullptr)
        if (CGraph* graph = graphWnd_->GetSelectedGraph())
            graph->showAverages = direction != ReferenceForType();
    try {
        if (project_.IsMeasured(direction)) {
            k7700::DataBuffer* buffer = binder_->GetBuffer().get();
            buffer->Lock();
            // The lock is released by hand, so the inner handler unlocks before it passes the
            // exception on. Without that the buffer would stay locked after a failed read.
            try {
                project_.LoadRecord(direction, *binder_);
            } catch (...) {
                buffer->Unlock();
                throw;
            }
            // Set after the load has come through. A failed load leaves it at 0, as PrepareRecord
            // put it.
            buffer->hasRecord = 1;
            buffer->OnRecordLoaded();
            buffer->Unlock();
        }
    } catch (...) {
        // A failed load appears in the graph's title instead of a message box, so stepping through
        // directions is not interrupted by a dialog at a damaged record.
        CString heading, message, detail;
        ErrorTexts(std::current_exception(), heading, message, detail);
        if (graphWnd_ != nullptr)
            if (CGraph* graph = graphWnd_->GetSelectedGraph())
                graph->SetFixedTitle(heading);
    }
    if (graphWnd_ != nullptr)
        graphWnd_->RefreshAll(false);
}

bool ScreenModulOWX::HasNewRecord() const
{
    // hasRecord alone is not enough, because LoadRecord sets it for stored records too. newRecord_
    // is raised when a measurement ends and separates a fresh result from a loaded one.
    return binder_ != nullptr && newRecord_ && binder_->GetBuffer()->hasRecord != 0;
}

void ScreenModulOWX::SaveMeasured()
{
    if (!HasNewRecord())
        return;
    try {
        k7700::DataBuffer* buffer = binder_->GetBuffer().get();
        buffer->Lock();
        try {
            // The half turn is worked into the data here, at saving; until then the key just flips
            // phase180_.
            if (phase180_)
                binder_->ShiftPhase();
            // One measurement is stored for the whole selection, not for its first direction
            // alone.
            project_.StoreRecord(view_->GetSelection(), *binder_, binder_->GetReferenceSpectrum(),
                                 CurrentPointSettings());
        } catch (...) {
            buffer->Unlock();
            throw;
        }
        buffer->Unlock();
        newRecord_ = false;
        phase180_ = false;
        PushMeasuredDirections();
        // Saving hands the keys back to the view. A split screen stays split (1 or 2 becomes 1),
        // and a full-size graph gives way to the full-size view (3 becomes 0).
        SetLayout(layout_ == 1 || layout_ == 2 ? 1 : 0);
    } catch (...) {
        ReportError(std::current_exception());
    }
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulOWX::SelectDirections(const std::vector<int>& list)
{
    if (view_ == nullptr)
        return;
    // The view drops numbers it does not know or does not show. The project is given the view's
    // selection read back, not the list passed in, so a list with no usable number leaves the old
    // selection in both.
    view_->SetSelection(list);
    Guarded([&] {
        const std::vector<int> selected = view_->GetSelection();
        project_.SetSelection(std::vector<uint32_t>(selected.begin(), selected.end()));
    });
}

void ScreenModulOWX::StartAnimation()
{
    if (view_ == nullptr)
        return;
    const owx::DirectionValues& values = project_.GetValues();
    // With nothing stored there is no shape to move, and the arrows stay visible.
    if (values.empty())
        return;
    view_->SetShowLabels(false);
    // Switching the arrows off also makes IsDirectionShown false for all of them, so directions
    // can be neither selected nor stepped through until StopAnimationShowArrows. OnKeyTab leaves
    // out the arrow modes concerned for that time.
    view_->SetShowDirections(false);
    view_->SetAnimationData(values);
    view_->StartAnimation();
}

void ScreenModulOWX::StopAnimationShowArrows()
{
    // view_ is used without a test here; the callers make sure that it exists.
    view_->StopAnimation();
    view_->SetShowLabels(true);
    view_->SetShowDirections(true);
}

void ScreenModulOWX::SaveViewSettings()
{
    if (view_ == nullptr)
        return;
    Guarded([&] {
        // Starts from a copy of the project's settings, so the fields the view does not hold, such
        // as the vibration scale, pass through unchanged.
        owx::Settings settings = project_.GetSettings();
        const std::vector<int> selected = view_->GetSelection();
        settings.selectedDirections.assign(selected.begin(), selected.end());
        settings.hideMeasured = view_->IsHidingMeasured() ? 1 : 0;
        settings.blinkUnmeasured = view_->IsBlinking() ? 1 : 0;
        project_.ApplySettings(settings);
    });
}

void ScreenModulOWX::PushViewFlags()
{
    if (view_ == nullptr)
        return;
    view_->SetHidingMeasured(project_.GetSettings().hideMeasured != 0);
    view_->SetBlinking(project_.GetSettings().blinkUnmeasured != 0);
}

void ScreenModulOWX::PushMeasuredDirections()
{
    if (view_ != nullptr)
        Guarded([&] { view_->SetMeasuredDirections(project_.GetMeasuredDirections()); });
}

void ScreenModulOWX::PushReferenceDirection()
{
    if (view_ != nullptr)
        view_->SetReferenceDirection(ReferenceForType());
}

// ---- settings dialog ------------------------------------------------------------------------

void ScreenModulOWX::SettingsDialog()
{
    // Puts the windows set in the graph into the project before the dialog takes its copies from
    // there.
    SaveSpeedParams();
    CString caption(lang::OWX::OWXSettings());
    // The same text labels a key, where it may run over two lines; the status text needs it on
    // one.
    caption.Replace(L"\n", L" ");
    ShowStatusText(caption);
    const owx::Settings before = project_.GetSettings();
    owx::OwxDialog dialog;
    SetupInstrument();
    dialog.Init(project_.GetDefinition(), before, true);
    // Closing with Save but without a change counts as a cancel: nothing is written, and the
    // record on show stays.
    if (dialog.DoModal(false) &&
        !(dialog.GetDefinition() == project_.GetDefinition() && dialog.settings == before)) {
        const bool typeChanged =
            project_.TypeParamDiffers(dialog.GetDefinition().cell_type) ||
            dialog.GetDefinition().cell_type.dataType != project_.GetDefinition().cell_type.dataType;
        const bool referenceChanged = dialog.settings.referenceDirection != before.referenceDirection;
        bool go = true;
        // The question comes up only if records exist and the change affects them. Any answer but
        // Yes drops all edits of this dialog, including those that would not have touched the
        // records.
        if (project_.HasData() && (typeChanged || referenceChanged))
            go = MsgDlgYesNo(CString(lang::OWX::ParamChanged())) == msgbtn::Yes;
        if (go) {
            // Another type or reference calls for a new binder and buffer, so the old ones go
            // before the project changes. A smaller edit keeps the graph, and PrepareRecord below
            // brings its buffer up to date.
            if (typeChanged || referenceChanged)
                DestroyGraphAndBinder();
            Guarded([&] { project_.SetDefinitionAndSettings(dialog.GetDefinition(), dialog.settings); });
            // Read back from the project and not from the dialog: if storing failed, the view
            // follows what the project holds.
            if (view_ != nullptr)
                view_->SetVibrationScale(project_.GetSettings().vibrationScale);
            // Empty either because it was dropped above or because there was none before.
            // SetLayout is needed since a new graph window starts hidden.
            if (graphWnd_ == nullptr) {
                CreateGraphWindow();
                SetLayout(layout_);
            }
            PrepareRecord();
            PushReferenceDirection();
            PushMeasuredDirections();
        }
    }
    HideStatusPopup();
    RefreshKeys();
    UpdateTitle();
}

// ---- measurement ------------------------------------------------------------------------------

void ScreenModulOWX::SetupInstrument()
{
    GlobalInstrument().ResetTriggers();
    GlobalInstrument().SetStartMode(0);
}

void ScreenModulOWX::StartMeasurement()
{
    if (IsMeasuring() || binder_ == nullptr || CheckBattery(true))
        return;
    // Brought up to date now, because UpdateTitle returns at once while a measurement runs.
    UpdateTitle();
    bool start = true;
    // The stored records' sensors against the instrument's.
    std::vector<CString> errors, warnings;
    const std::vector<k7700::Sensor>& sensors = project_.GetSensors();
    const k7700::DataCellTypeParam& typeParam = binder_->GetTypeParam();
    for (size_t i = 0; i < sensors.size(); ++i) {
        // The stored sensors lie in the order of the type's channels: sensor i belongs to the
        // channel at index i. Entries without a channel, or whose channel the instrument does not
        // give, are not compared.
        const uint8_t* channel = typeParam.GetChannelByIndex(static_cast<int32_t>(i));
        if (channel == nullptr)
            continue;
        const k7700::Sensor* now = GlobalInstrument().GetChannel(*channel);
        if (now == nullptr)
            continue;
        const CString name = ChannelName(*channel);
        auto line = [&name](const std::wstring& what, const CString& stored, const CString& current) {
            CString text;
            // The line gives the channel and what changed, then in brackets the stored value
            // followed by the present one.
            text.Format(L"%s: %s (%s - %s)", name.GetString(), what.c_str(), stored.GetString(),
                        current.GetString());
            return text;
        };
        const k7700::Unit storedUnit = sensors[i].GetUnit(), currentUnit = now->GetUnit();
        if (!(storedUnit == currentUnit))
            errors.push_back(
                line(lang::Common::UnitChanged(), UnitText(&storedUnit), UnitText(&currentUnit)));
        // Compared exactly, so 10.0 against 10.01 already warns. Sensitivity and ICP supply leave
        // the choice to the user, unlike another unit, which ends the attempt.
        if (sensors[i].GetSensitivity() != now->GetSensitivity())
            warnings.push_back(line(lang::Common::SenssitivityChaged(),
                                    FormatNumber(sensors[i].GetSensitivity(), 5, true, false, false, false),
                                    FormatNumber(now->GetSensitivity(), 5, true, false, false, false)));
        if (sensors[i].GetIcp() != now->GetIcp()) {
            const bool storedIcp = sensors[i].GetIcp(), currentIcp = now->GetIcp();
            warnings.push_back(
                line(lang::Common::IcpChanged(), OnOffText(&storedIcp), OnOffText(&currentIcp)));
        }
    }
    if (!errors.empty()) {
        // Another unit cannot be measured into these records: the only
        // answer is not to measure.
        CMsgDlg box(CString(lang::Messages::Error()), msgbtn::StopMeas, 0, CString());
        box.SetLines(errors);
        box.DoModal();
        start = false;
    } else if (!warnings.empty()) {
        CMsgDlg box(CString(lang::Messages::Warning()), msgbtn::RunMeas | msgbtn::StopMeas, 0, CString());
        box.SetLines(warnings);
        if (box.DoModal() == static_cast<int>(msgbtn::StopMeas))
            start = false;
    }
    SetupInstrument();
    if (start) {
        std::vector<CString> engineErrors;
        // A played record that stopped part-way: where its next reading
        // begins (asked when the settings say so).
        EngineStartSteps steps;
        steps.afterInit = [this] { CheckStartMode(false); };
        bool cancelled = false;
        start = StartEngine({binder_->GetBuffer().get()}, engineErrors, true, steps, cancelled);
        if (!start)
            MsgDlgOkJoined(CString(lang::Messages::Error()), engineErrors);
        else
            CreateCountDown();
    }
    SelectDirections(view_ != nullptr ? view_->GetSelection() : std::vector<int>{});
    // Noted before the animation is stopped below, so that OnMeasStopped can start it again after
    // the run.
    resumeAnimation_ = view_ != nullptr && view_->IsAnimating();
    if (start) {
        if (view_ != nullptr)
            StopAnimationShowArrows();
    } else {
        // A start that failed or was refused takes the same way out as a finished run, which
        // removes an engine left behind. The view may still be animating here; OnMeasStopped tests
        // for that and does not start it twice.
        OnMeasStopped();
    }
    RefreshKeys();
}

void ScreenModulOWX::StopMeas()
{
    if (IsMeasuring())
        StopEngine();
}

void ScreenModulOWX::OnMeasStopped()
{
    DeleteCountDown();
    // Noted before EndEngine, after which the engine can no longer be asked for.
    const bool measured = Engine() != nullptr;
    if (Engine() != nullptr)
        EndEngine();
    // A run stopped before its first result leaves hasRecord at 0, where PrepareRecord put it, and
    // gives nothing to save.
    if (measured && binder_ != nullptr && binder_->GetBuffer()->hasRecord)
        newRecord_ = true;
    if (graphWnd_ != nullptr)
        graphWnd_->RefreshAll(true);
    if (resumeAnimation_ && view_ != nullptr && !view_->IsAnimating())
        StartAnimation();
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}

// ---- keys ------------------------------------------------------------------------------------

bool ScreenModulOWX::OnKeyMenu1()
{
    if (view_ == nullptr)
        return ScreenModulProject::OnKeyMenu1();
    // Goes round the four layouts: view, both with the view active, both with the graph active,
    // graph, and from 3 back to 0.
    SetLayout((layout_ + 1) % 4);
    return true;
}

bool ScreenModulOWX::OnKeyMenu3()
{
    if (view_ == nullptr)
        return ScreenModulProject::OnKeyMenu3();
    resumeAnimation_ = view_->IsAnimating();
    StopAnimationShowArrows();
    SettingsDialog();
    // StartAnimation reads the project's values anew. If the settings change has removed the
    // records, the animation stays off and the arrows remain visible.
    if (resumeAnimation_)
        StartAnimation();
    return true;
}

bool ScreenModulOWX::OnKeyEnter()
{
    // With the cursor on a point outside the selection, Enter takes that point's first shown
    // direction and loads its record. A second Enter can then start the measurement.
    if (IsViewActive() && view_->IsCursorOffSelection()) {
        view_->SelectCursorPoint();
        SelectDirections(view_->GetSelection());
        LoadRecord(-1);
        RefreshKeys();
        return false;
    }
    // An open notice of the running measurement takes Enter: it closes.
    if (IsRemoteConnected())
        return true;
    if (IsMeasuring() || view_ == nullptr)
        return false;
    const int reference = ReferenceForType();
    const std::vector<int> selection = view_->GetSelection();
    // The reference direction of a frequency response is not measured itself. One match anywhere
    // in the selection is enough to refuse the start.
    if (reference >= 0 && std::find(selection.begin(), selection.end(), reference) != selection.end()) {
        CMsgDlg box(CString(lang::OWX::RefDirNtf()), msgbtn::StopMeas, 0, CString());
        box.DoModal();
        return true;
    }
    // Empties the buffer and gives it the project's present parameters before the engine starts on
    // it. The layout then shows the graph: below the view if the screen was split (1 becomes 2),
    // else alone (0 becomes 3).
    PrepareRecord();
    SetLayout(layout_ == 1 || layout_ == 2 ? 2 : 3);
    StartMeasurement();
    return true;
}

bool ScreenModulOWX::OnKeyEscape()
{
    // A running measurement comes first, so Escape stops it before it can do anything else.
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    // Without the soft key panel Escape switches the half turn while the graph has the keys. With
    // the panel that switch has a key of its own, and Escape leads back.
    if (!SoftKeyPanelActive() && graphActive_) {
        phase180_ = !phase180_;
        RefreshKeys();
        UpdateTitle();
        return true;
    }
    if (view_ != nullptr)
        return OnKeyBack();
    return false;
}

bool ScreenModulOWX::OnKeyTab()
{
    if (graphActive_ && graphWnd_ != nullptr) {
        graphWnd_->PrevMode();
        return true;
    }
    if (view_ == nullptr)
        return false;
    // While the shape moves, the modes for points and directions (0) and for blinking and hiding
    // (4) are passed over, as the arrows are hidden. From 3 the step then goes by way of 4 and 0
    // to 1. Modes 1 to 3 are always allowed, so the loop ends.
    do {
        arrowMode_ = (arrowMode_ + 1) % 5;
    } while (view_->IsAnimating() && (arrowMode_ == 0 || arrowMode_ == 4));
    RefreshKeys();
    return true;
}

bool ScreenModulOWX::OnKeyF2()
{
    if (graphActive_) {
        SaveMeasured();
        return true;
    }
    if (view_ == nullptr)
        return false;
    if (view_->IsAnimating())
        StopAnimationShowArrows();
    else
        StartAnimation();
    RefreshKeys();
    return true;
}

bool ScreenModulOWX::OnKeyF3()
{
    if (graphActive_ && graphWnd_ != nullptr) {
        graphWnd_->ShowGraphProperties();
        // The graph's properties change the options in the live buffer. PrepareRecord copies the
        // project's options over them, so without this line the next record would undo the user's
        // choice.
        Guarded([&] { project_.SetMeasOptions(binder_->GetBuffer()->item.options); });
        return true;
    }
    if (view_ == nullptr)
        return false;
    EnterDirections();
    return true;
}

bool ScreenModulOWX::OnKeyF10()
{
    if (graphActive_ && graphWnd_ != nullptr)
        return graphWnd_->NextMode();
    if (view_ == nullptr)
        return false;
    view_->FitToWindow();
    return true;
}

std::vector<int> ScreenModulOWX::ParseDirectionList(const std::wstring& text)
{
    std::vector<int> list;
    std::wstring piece;
    auto take = [&] {
        const auto first = piece.find_first_not_of(L" \t\r\n");
        // A piece of blanks alone, as between two separators, adds nothing.
        if (first != std::wstring::npos) {
            const std::wstring trimmed = piece.substr(first, piece.find_last_not_of(L" \t\r\n") - first + 1);
            try {
                list.push_back(static_cast<int>(k7700::text_to_int(trimmed)));
            } catch (...) {
                // Not a direction number: left out.
            }
        }
        piece.clear();
    };
    for (wchar_t c : text) {
        // Comma, point and minus all merely separate: "3, 5-7" gives 3, 5 and 7, not the range
        // from 5 to 7, and "-3" gives 3. The text after the last separator is taken by the call
        // behind the loop.
        if (c == L',' || c == L'.' || c == L'-')
            take();
        else
            piece += c;
    }
    take();
    return list;
}

void ScreenModulOWX::EnterDirections()
{
    CTextEditDlg dialog(CString(lang::OWX::DirectionNumber()), CString(), 999, nullptr, true);
    if (dialog.DoModal() != 1)
        return;
    const std::vector<int> list = ParseDirectionList(dialog.GetText().str());
    if (list.empty())
        return;
    // Numbers that are hidden or not in the model drop out in the view. LoadRecord(-1) then shows
    // the first direction of the selection that results.
    SelectDirections(list);
    LoadRecord(-1);
    RefreshKeys();
    UpdateTitle();
}

int ScreenModulOWX::PanStep() const
{
    // Holding the key makes the steps longer, by integer division: repeat counts 0 to 4 move 10
    // pixels, 5 to 9 move 30, 10 to 14 move 50.
    return (SoftKeyRepeatCount() / 5) * 20 + 10;
}

void ScreenModulOWX::KeyNextPoint()
{
    if (view_)
        view_->NextPoint();
}
void ScreenModulOWX::KeyPrevPoint()
{
    if (view_)
        view_->PrevPoint();
}
void ScreenModulOWX::KeyNextDirection()
{
    // The view has already changed its selection when this returns true; the next two calls bring
    // the project and the graph after it. Without a step the loaded record stays.
    if (view_ && view_->NextDirection()) {
        SelectDirections(view_->GetSelection());
        LoadRecord(-1);
    }
    UpdateTitle();
}
void ScreenModulOWX::KeyPrevDirection()
{
    if (view_ && view_->PrevDirection()) {
        SelectDirections(view_->GetSelection());
        LoadRecord(-1);
    }
    UpdateTitle();
}
void ScreenModulOWX::KeyZoomIn()
{
    if (view_)
        view_->Zoom(kZoomIn);
}
void ScreenModulOWX::KeyZoomOut()
{
    if (view_)
        view_->Zoom(kZoomOut);
}
void ScreenModulOWX::KeyMoveUp()
{
    if (view_)
        view_->Pan(0, -PanStep());
}
void ScreenModulOWX::KeyMoveDown()
{
    if (view_)
        view_->Pan(0, PanStep());
}
void ScreenModulOWX::KeyMoveRight()
{
    if (view_)
        view_->Pan(PanStep(), 0);
}
void ScreenModulOWX::KeyMoveLeft()
{
    if (view_)
        view_->Pan(-PanStep(), 0);
}
void ScreenModulOWX::KeyRotateUp()
{
    if (view_)
        view_->Rotate(0, -kAngleStep);
}
void ScreenModulOWX::KeyRotateDown()
{
    if (view_)
        view_->Rotate(0, kAngleStep);
}
void ScreenModulOWX::KeyRotateLeft()
{
    if (view_)
        view_->Rotate(kAngleStep, 0);
}
void ScreenModulOWX::KeyRotateRight()
{
    if (view_)
        view_->Rotate(-kAngleStep, 0);
}
void ScreenModulOWX::KeyToggleBlink()
{
    if (view_)
        view_->SetBlinking(!view_->IsBlinking());
    UpdateTitle();
}
void ScreenModulOWX::KeyToggleHide()
{
    if (view_)
        view_->SetHidingMeasured(!view_->IsHidingMeasured());
    UpdateTitle();
}
void ScreenModulOWX::KeyMainRow()
{
    keySubLayout_ = 0;
    RefreshKeys();
}

void ScreenModulOWX::KeyZoomLayout()
{
    keySubLayout_ = 1;
    RefreshKeys();
}

bool ScreenModulOWX::OnKey(UINT vk)
{
    if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN)
        return true;
    if (graphActive_ && graphWnd_ != nullptr) {
        // A held key moves the cursor by the number of repeats gathered, so the cursor keeps pace
        // with the key.
        const int n = RepeatCount();
        if (vk == VK_LEFT)
            graphWnd_->CursorLeft(n);
        else if (vk == VK_RIGHT)
            graphWnd_->CursorRight(n);
        else if (vk == VK_UP)
            graphWnd_->OnKeyPrev(n);
        else
            graphWnd_->OnKeyNext(n);
        return true;
    }
    if (view_ == nullptr)
        return true;
    // Hardware keys: mode by mode; Up goes to the previous point.
    switch (arrowMode_) {
    // Mode 0 walks through points and directions, 1 zooms, 2 shifts, 3 turns, 4 switches blinking
    // and hiding. Modes 1 and 4 use Up and Down alone; FillKeysOld blanks the Left and Right
    // labels there, and the two must be changed together.
    case 0:
        if (vk == VK_LEFT)
            KeyPrevDirection();
        else if (vk == VK_RIGHT)
            KeyNextDirection();
        else if (vk == VK_UP)
            KeyPrevPoint();
        else
            KeyNextPoint();
        break;
    case 1:
        if (vk == VK_UP)
            KeyZoomIn();
        else if (vk == VK_DOWN)
            KeyZoomOut();
        break;
    case 2:
        if (vk == VK_LEFT)
            view_->Pan(-PanStep(), 0);
        else if (vk == VK_RIGHT)
            view_->Pan(PanStep(), 0);
        else if (vk == VK_UP)
            view_->Pan(0, -PanStep());
        else
            view_->Pan(0, PanStep());
        break;
    case 3:
        if (vk == VK_LEFT)
            KeyRotateLeft();
        else if (vk == VK_RIGHT)
            KeyRotateRight();
        else if (vk == VK_UP)
            KeyRotateUp();
        else
            KeyRotateDown();
        break;
    case 4:
        if (vk == VK_UP)
            KeyToggleBlink();
        else if (vk == VK_DOWN)
            KeyToggleHide();
        break;
    default:
        break;
    }
    return true;
}

void ScreenModulOWX::BuildKeyStrip()
{
    // The list menu, the settings and the shortcut are switched off during a measurement, while
    // the key that changes the layout stays usable.
    const bool measuring = IsMeasuring();
    // Over the project list the key opens the list's menu, as the list says.
    if (view_ != nullptr || OpenList() == nullptr)
        SoftKeys::SetKeyText(softkey::kF8, CString(lang::OWX::ButtonView()), view_ != nullptr, nullptr,
                             &menuKey1);
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), IsShortcutUsable(7) && !measuring, nullptr,
                         shortcutKeys[7].get());
    SoftKeys::SetKeyText(softkey::kF10, CString(lang::OWX::OWXSettings()), !measuring && view_ != nullptr,
                         nullptr, &menuKey3);
    SoftKeys::SetKeyText(softkey::kF11, CString(lang::MenuGlobals::MENU()), !measuring, nullptr, &menuKey4);
}

void ScreenModulOWX::FillKeys()
{
    // An open list owns the keys, whether or not a project is shown, so the page's own keys are
    // not set at all.
    if (MenuList() != nullptr || DialogList() != nullptr || SecondList() != nullptr) {
        if (MenuList() != nullptr)
            SetMenuKeys();
        else
            SetDialogKeys(false);
        BuildKeyStrip();
        return;
    }
    // Keys not set below stay blank; nothing is carried over from the row shown before.
    SoftKeys::ClearKeys();
    if (view_ == nullptr) {
        keySubLayout_ = 0;
        SoftKeys::SetKeyText(softkey::kEscape, CString(lang::Buttons::Back()), true, nullptr, &escapeKey);
        return;
    }
    const bool measuring = IsMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, CString(lang::Buttons::Start()), !measuring, nullptr, &enterKey);
    SoftKeys::SetKeyText(softkey::kEscape,
                         CString(measuring ? lang::Buttons::Stop() : lang::Menu::CloseProject()), true,
                         nullptr, &escapeKey);
    if (graphActive_) {
        // The page's own keys belong to the main row alone. In another key context the graph's
        // keys have the panel to themselves.
        const bool mainKeys = keySubLayout_ == 0 && GetKeyContext() == 0;
        if (mainKeys)
            BuildKeyStrip();
        // The framework's keys of the one graph shown, in the key context
        // its Zoom, Record and Spectral Window keys lead to; with the
        // spectral window on F4, F5 and F6 stay the page's own.
        SetGraphKeys(graphWnd_ ? graphWnd_->GetSelectedGraph() : nullptr,
                     graphWnd_ ? graphWnd_->preview : nullptr, GetKeyContext(), true, false);
        // Set after SetGraphKeys, so that half turn and Save replace whatever it put on F5 and F6.
        // Both are usable only with a fresh result, not with a loaded record.
        if (mainKeys) {
            const bool fresh = HasNewRecord();
            SoftKeys::SetKeyText(softkey::kF5,
                                 CString(phase180_ ? lang::OWX::Button180Off() : lang::OWX::Button180On()),
                                 fresh, nullptr, &toggle180Key);
            SoftKeys::SetKeyText(softkey::kF6,
                                 CString(phase180_ ? lang::OWX::ButtonSave180() : lang::OWX::ButtonSave()),
                                 fresh, nullptr, &saveKey);
        }
        return;
    }
    // Left and Right step through directions, so they are off while the cursor stands on a point
    // that is not selected; Enter selects it first.
    const bool onSelection = !view_->IsCursorOffSelection();
    SoftKeys::SetKeyText(softkey::kUp, CString(), true, nullptr, &nextPointKey);
    SoftKeys::SetKeyText(softkey::kDown, CString(), true, nullptr, &prevPointKey);
    SoftKeys::SetKeyText(softkey::kLeft, CString(), onSelection, nullptr, &prevDirectionKey);
    SoftKeys::SetKeyText(softkey::kRight, CString(), onSelection, nullptr, &nextDirectionKey);
    if (keySubLayout_ == 0) {
        BuildKeyStrip();
        // The place on the panel and the handler's name do not match: F2 fits through f10Key, F3
        // animates through f2Key and F4 asks for directions through f3Key. Go by the handler when
        // changing one.
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::OWX::ButtonFit()), true, nullptr, &f10Key);
        SoftKeys::SetKeyText(softkey::kF3,
                             CString(view_->IsAnimating() ? lang::OWX::ButtonStopAnimation()
                                                          : lang::OWX::ButtonStartAnimation()),
                             true, nullptr, &f2Key);
        SoftKeys::SetKeyText(softkey::kF4, CString(lang::OWX::ButtonEnterDirection()), true, nullptr, &f3Key);
        SoftKeys::SetKeyText(
            softkey::kF5,
            CString(view_->IsBlinking() ? lang::OWX::ButtonBlinkOff() : lang::OWX::ButtonBlinkOn()), true,
            nullptr, &toggleBlinkKey);
        // Where the panel has no right column, Enter shows nothing on the
        // screen: F6 says what Enter does (OK on a point off the selection,
        // else START) in place of hiding the measured directions, which
        // blinking the unmeasured ones (F5) stands in for.
        if (layout_metrics().rightButtonsWidth <= 0)
            SoftKeys::SetKeyText(softkey::kF6,
                                 CString(onSelection ? lang::Buttons::Start() : lang::Buttons::Ok()),
                                 !measuring, nullptr, &enterKey);
        else
            SoftKeys::SetKeyText(
                softkey::kF6,
                CString(view_->IsHidingMeasured() ? lang::OWX::ButtonHideOff() : lang::OWX::ButtonHideOn()),
                true, nullptr, &toggleHideKey);
        SoftKeys::SetKeyText(softkey::kF7, CString(lang::OWX::Zoom()), true, nullptr, &zoomLayoutKey);
    } else {
        // The panel keeps pointers to the texts; they are set anew at every
        // key update, so that a change of language shows on the keys.
        static CString zoom, move, rotate;
        zoom = CString(lang::OWX::Zoom());
        move = CString(lang::OWX::Move());
        rotate = CString(lang::OWX::Rotate());
        SoftKeys::SetKeyPairIconsB(0, &zoom, true, &zoomInKey, true, &zoomOutKey);
        SoftKeys::SetKeyPairIconsB(1, &move, true, &moveUpKey, true, &moveDownKey);
        SoftKeys::SetKeyPairIconsB(2, &rotate, true, &rotateUpKey, true, &rotateDownKey);
        SoftKeys::SetKeyPairIconsA(3, &move, true, &moveLeftKey, true, &moveRightKey);
        SoftKeys::SetKeyPairIconsA(4, &rotate, true, &rotateLeftKey, true, &rotateRightKey);
        // Replaces the close text given to Escape above, so that it leads back to the main key row
        // and does not close the project.
        SoftKeys::SetKeyText(softkey::kEscape, CString(lang::Buttons::Back()), true, nullptr, &mainRowKey);
    }
}

void ScreenModulOWX::FillKeysOld()
{
    if (MenuList() != nullptr) {
        SetListKeysOld();
        return;
    }
    if (DialogList() != nullptr || SecondList() != nullptr) {
        SetDialogKeysOld();
        return;
    }
    KeyLegend& legend = NormalKeyLegend();
    const bool open = view_ != nullptr;
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, open ? CString(lang::OWX::ButtonView()) : CString(), open,
                      0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, CString(lang::Menu::Sensors()), 1, 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, open ? CString(lang::OWX::OWXSettings()) : CString(), open,
                      0);
    legend.SetKeyText(9, nullptr, CString(open ? lang::Menu::CloseProject() : lang::Menu::MainScreen()), 1,
                      0);
    if (IsMeasuring()) {
        // The sensors, the settings, the global menu and the way out wait
        // for the end of the run.
        for (int key = KeyLegend::kF6Key; key <= 9; ++key)
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(lang::Buttons::Start()), 0, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(lang::Buttons::Stop()), 1, 0);
        // A graph window fills in the remaining labels itself; without one they are blanked here,
        // so that none is left from before the start.
        if (graphWnd_ != nullptr) {
            graphWnd_->UpdateKeyLegend();
            return;
        }
        ShowBtnLabels(false);
        for (int key : {KeyLegend::kF2Key, KeyLegend::kF3Key, KeyLegend::kShiftKey, KeyLegend::kTabKey,
                        KeyLegend::kUpKey, KeyLegend::kDownKey, KeyLegend::kLeftKey, KeyLegend::kRightKey})
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
        return;
    }
    if (!open) {
        ShowBtnLabels(false);
        for (int key : {KeyLegend::kF2Key, KeyLegend::kF3Key, KeyLegend::kShiftKey, KeyLegend::kTabKey,
                        KeyLegend::kEscapeKey, KeyLegend::kEnterKey, KeyLegend::kUpKey, KeyLegend::kDownKey,
                        KeyLegend::kLeftKey, KeyLegend::kRightKey})
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
        return;
    }
    for (int key : {KeyLegend::kUpKey, KeyLegend::kDownKey, KeyLegend::kLeftKey, KeyLegend::kRightKey})
        legend.SetKeyText(key, nullptr, CString(), 1, 0);
    if (graphActive_) {
        if (graphWnd_ != nullptr)
            graphWnd_->UpdateKeyLegend();
        // Half turn and Save are offered for a fresh result only. Escape carries the half turn
        // here, in step with OnKeyEscape.
        const int fresh = HasNewRecord() ? 1 : 0;
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(lang::Buttons::Start()), 1, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr,
                          CString(phase180_ ? lang::OWX::Button180Off() : lang::OWX::Button180On()), fresh,
                          0);
        legend.SetKeyText(KeyLegend::kF2Key, nullptr,
                          CString(phase180_ ? lang::OWX::ButtonSave180() : lang::OWX::ButtonSave()), fresh,
                          0);
        return;
    }
    const bool off = view_->IsCursorOffSelection();
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr,
                      CString(off ? lang::Buttons::Ok() : lang::Buttons::Start()), 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(lang::Menu::CloseProject()), 1, 0);
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, CString(lang::OWX::ButtonFit()), 1, 0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, CString(lang::Buttons::ArrowSwitch()), 1, 0);
    legend.SetKeyText(
        KeyLegend::kF2Key, nullptr,
        CString(view_->IsAnimating() ? lang::OWX::ButtonStopAnimation() : lang::OWX::ButtonStartAnimation()),
        1, 0);
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(lang::OWX::ButtonEnterDirection()), 1, 0);
    // Left and Right are blanked where OnKey gives them nothing to do, and in mode 0 while the
    // cursor is off the selection.
    if (arrowMode_ == 0 && off) {
        legend.SetKeyText(KeyLegend::kLeftKey, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kRightKey, nullptr, CString(), 0, 0);
    } else if (arrowMode_ == 1 || arrowMode_ == 4) {
        legend.SetKeyText(KeyLegend::kLeftKey, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kRightKey, nullptr, CString(), 0, 0);
    }
    // The side labels name what the arrows do in the arrow mode: group A
    // lies between Left and Right, group B between Up and Down.
    ShowBtnLabels(true);
    switch (arrowMode_) {
    case 0:
        ShowBtnLabelA(off ? L"" : lang::OWX::Direction().c_str());
        ShowBtnLabelB(lang::OWX::Point().c_str());
        break;
    case 1:
        ShowBtnLabelA(L"");
        ShowBtnLabelB(lang::OWX::Zoom().c_str());
        break;
    case 2:
        ShowBtnLabelA(lang::OWX::Move().c_str());
        ShowBtnLabelB(lang::OWX::Move().c_str());
        break;
    case 3:
        ShowBtnLabelA(lang::OWX::Rotate().c_str());
        ShowBtnLabelB(lang::OWX::Rotate().c_str());
        break;
    default:
        ShowBtnLabelA(L"");
        ShowBtnLabelB(L"");
        break;
    }
    // In this mode Up and Down do two different things, so each gets its own text and the shared
    // side labels stay empty.
    if (arrowMode_ == 4) {
        legend.SetKeyText(
            KeyLegend::kUpKey, nullptr,
            CString(view_->IsBlinking() ? lang::OWX::ButtonBlinkOff() : lang::OWX::ButtonBlinkOn()), 1, 0);
        legend.SetKeyText(
            KeyLegend::kDownKey, nullptr,
            CString(view_->IsHidingMeasured() ? lang::OWX::ButtonHideOff() : lang::OWX::ButtonHideOn()), 1,
            0);
    }
}

void ScreenModulOWX::UpdateTitle()
{
    if (IsMeasuring())
        return;
    // The result names the field the list hint has taken: field 0 is left alone for 0 and field 1
    // for 1. The page writes its own text into the other.
    const int r = ShowListHint();
    if (r != 0)
        KeyStrip1().SetText(ProjectName(), 0, CMyStatusBar::kLeft);
    if (r != 1) {
        CString value;
        if (view_ != nullptr && binder_ != nullptr) {
            try {
                const int direction = view_->GetFirstSelected();
                // at() throws for a direction without values. The handler below then clears the
                // text, so an unmeasured direction shows an empty field and no error.
                const std::vector<owx::DirectionValue>& values = project_.GetValues().at(direction);
                if (!values.empty()) {
                    const owx::DirectionValue& v = values.front();
                    const double amplitude =
                        v.amplitude * k7700::detect_type_factor(3, binder_->GetDetectType());
                    const k7700::Unit unit = binder_->GetUnit();
                    const int32_t detect = binder_->GetDetectType();
                    // The phase is held in radians and shown in degrees: 1.5708 appears as +90.0°.
                    // The texts handed over by GetString and c_str belong to temporaries, which
                    // last until this call ends, so they must not be kept beyond it.
                    value.Format(L"%d: A = %s %s, P = %+.1f°, f = %s %s", direction,
                                 FormatNumberSigned(amplitude, false).GetString(),
                                 unit.IsNone() ? L""
                                               : UnitWithReferenceText(&unit, &detect, nullptr, false, false,
                                                                       false, nullptr)
                                                     .GetString(),
                                 v.phase * kDegreesPerRadian,
                                 FormatInUserUnitA(v.frequency * FrequencyUnitFactor(), 3, true).GetString(),
                                 FrequencyUnitLabel().c_str());
                }
            } catch (const std::exception&) {
                value.Empty();
            }
        }
        KeyStrip1().SetText(value, 1, CMyStatusBar::kLeft);
    }
    CString right;
    if (view_ != nullptr) {
        // The graph and the animation come first, as the arrow flags do not matter there. Of the
        // flags, hiding wins over blinking when both are set.
        if (graphActive_ || view_->IsAnimating()) {
            if (graphActive_ && phase180_ && HasNewRecord())
                right = lang::OWX::PhaseShift180().c_str();
        } else if (view_->IsHidingMeasured()) {
            right = lang::OWX::DirsHidden().c_str();
        } else if (view_->IsBlinking()) {
            right = lang::OWX::DirsBlinking().c_str();
        }
    }
    KeyStrip1().SetText(right, 1, CMyStatusBar::kRight);
}

void ScreenModulOWX::RefreshData()
{
    if (graphWnd_ != nullptr)
        graphWnd_->RefreshAll(false);
}

void ScreenModulOWX::RefreshGraph()
{
    // Draws again only the graphs marked as changed, a lighter step than the full refresh in
    // RefreshData.
    if (graphWnd_ != nullptr)
        graphWnd_->RefreshDirtyGraphs();
}

void ScreenModulOWX::RefreshAll()
{
    RefreshData();
    if (view_ != nullptr)
        view_->Invalidate();
}

void ScreenModulOWX::RebuildGraph()
{
    if (graphWnd_ != nullptr)
        graphWnd_->RelayoutAndTitle();
}

// ---- failures ----------------------------------------------------------------------------------

void ScreenModulOWX::ErrorTexts(const std::exception_ptr& error, CString& heading, CString& message,
                                CString& detail)
{
    try {
        // Thrown again so that the handlers can sort the error by type, from the special to the
        // general: the module's own exception brings a code, file and line, others get the heading
        // of code 13. The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const owx::Exception& e) {
        heading = ErrorCodeText(e.Code());
        message = CString(sys::utf8_to_wide(e.what()));
        detail.Format(L"code: %ddetail: %s file: %s line: %d", e.Code(), message.GetString(),
                      CString(sys::utf8_to_wide(e.File())).GetString(), e.Line());
    } catch (const std::exception& e) {
        heading = ErrorCodeText(13);
        message = CString(sys::utf8_to_wide(e.what()));
        detail = message;
    } catch (...) {
        heading = ErrorCodeText(13);
        message.Empty();
        detail = L"unknown exception";
    }
}

void ScreenModulOWX::ReportError(const std::exception_ptr& error)
{
    CString heading, message, detail;
    ErrorTexts(error, heading, message, detail);
    // The log gets the full detail, the user the heading and message alone.
    if (MainLog.IsEnabled(0))
        MainLog.LogFormat(0, L"OWX ERROR: %s", detail.GetString());
    MsgDlgOk(heading, message);
}

void ScreenModulOWX::GenerateTestProjects()
{
    owx::GenerateTestProjects(project_, manager_.root, project_.GetDefinition(), CurrentPointSettings(),
                              [this](const std::exception&) { ReportError(std::current_exception()); });
}
