/*
 * Ties the project page of the waveform animation to a window with two child views on one client
 * area: the moving model and the graphs of the recorded signals, with viewMode choosing which is
 * shown. Opening a project opens the analyser first; the window then opens the current item's set,
 * binds the animation to its buffers and builds both views on top. A cursor moved in a graph sets
 * the animation's time, and a change of that time moves the graph cursors. The trend view swaps
 * the analyser's reference buffers in for the actual ones, so graphs and animation have to be
 * rebound before either set of buffers goes. Measuring, saving, clearing and rebuilding the
 * channels all work on the actual buffers and leave the trend first.
 */
#include "modules/wavanimation/gui/screenmodulwavanimation.h"

#include <cmath>

#include "app/modultable.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "modules/wavanimation/gui/animationwnd.h"
#include "modules/wavanimation/gui/wavanimationdialog.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

namespace
{

// The time-signal definition new buffers start from.
k7700::MeasDefinition time_signal_definition()
{
    k7700::MeasDefinition definition = k7700::MeasDefinition::Default();
    definition.cell_type.dataType = k7700::DT_TIME;
    // The parameters go with the data type, so they are replaced together with it; otherwise the
    // default definition's parameters would stay beside a time-signal type.
    definition.cell_type.params = k7700::default_params(k7700::DT_TIME);
    return definition;
}

// Returns a copy of the list, with a null list read as an empty one, so callers can loop without a
// check. The copy holds plain pointers: the buffers stay the analyser's and must not be used after
// it has removed them.
std::vector<k7700::DataBuffer*> buffers_of(std::vector<k7700::DataBuffer*>* list)
{
    return list != nullptr ? *list : std::vector<k7700::DataBuffer*>();
}

} // namespace

// ---- the module's projects -------------------------------------------------------------

int32_t WavAnimationProjects::CreateProject(const std::wstring& name)
{
    // The new project starts from a template of one measuring place with id 1, which carries the
    // project's own name in UTF-8 and the point settings the instrument has at this moment.
    k7700::k7700_item point;
    k7700::k7700_item::MakeDefaultMeasPlace(point);
    point.id = 1;
    point.SetName(sys::wide_to_utf8(name).c_str(), 0);
    point.data.point = GlobalInstrument().GetPointSettings();
    return k7700::ProjectAnalyser::CreateNew(root, name, point);
}

int32_t WavAnimationProjects::ClearProject(const std::wstring& name)
{
    return k7700::ProjectAnalyser::ClearProjectMeasurements(root, name);
}

bool WavAnimationProjects::HasContent(const std::wstring& name)
{
    return k7700::ProjectAnalyser::HasDataFolders(root, name);
}

// ---- the page ------------------------------------------------------------------------------

ScreenModulWavAnimation::ScreenModulWavAnimation()
{
    // The root must be set before SetManager hands the object over, as the create, clear and
    // content calls all work below it.
    projects_.root = GetProjectDir();
    // Projects are exchanged with the PC through the folder of the same
    // name on the data disc.
    projects_.flashFolder = kFolder;
    projects_.flashDisc = &disc_;
    SetManager(&projects_);
}

ScreenModulWavAnimation::~ScreenModulWavAnimation()
{
    // The window refers to the analyser: it goes first.
    CloseCurrentProject(true);
    analyzer_.CloseProject();
}

CString ScreenModulWavAnimation::GetDefaultProjectName()
{
    CString text(ModuleNameText(MODUL_WAVANIMATION).c_str());
    // Every space goes, not just those at the ends: a module name "A B C" would give the project
    // name "ABC".
    text.Remove(L' ');
    return text;
}

// Opens the project in the analyser and only then builds the window, whose constructor already
// reads the current item and the stored animation. On an error no window is made and the failure
// leaves as an exception.
std::unique_ptr<Project2Wnd> ScreenModulWavAnimation::OpenProjectWindow(const CString& name)
{
    int error = 0;
    std::vector<CString> errors;
    analyzer_.OpenProject(GetProjectDir().c_str(), name.GetString(), &error, &errors);
    if (error != 0) {
        utils::UtilsError failure;
        // The analyser's own messages are preferred. With none of them the error code goes to
        // ThrowOnError, which is why the throw of the collected texts comes after it.
        for (const CString& text : errors)
            failure.AddText(text.str());
        if (failure.GetTexts().empty())
            utils::ThrowOnError(error);
        throw failure;
    }
    return std::make_unique<WavAnimationWnd>(this, name, &analyzer_);
}

void ScreenModulWavAnimation::OnProjectClosed()
{
    analyzer_.CloseProject();
}

void ScreenModulWavAnimation::SetupInstrument()
{
    GlobalInstrument().ResetTriggers();
    GlobalInstrument().SetStartMode(0);
}

// ---- the project window ------------------------------------------------------------------

WavAnimationWnd::WavAnimationWnd(ScreenModulWavAnimation* page, const CString& name, Analyzer* analyzer_)
    : Project2Wnd(page, name), analyzer(analyzer_), definition(time_signal_definition())
{
    // The set has to be open before the animation is loaded, because LoadJson is given the set's
    // buffers. Without a current item no set is opened here. Both views come last, as they are
    // built on the loaded animation and the same buffers.
    if (k7700::k7700_item* item = analyzer->GetCurrentItem())
        analyzer->OpenSet(item->id);
    animation.LoadJson(analyzer->GetProjectExtra("wav animation"), buffers_of(analyzer->GetActualBuffers()));
    CreateGraphWindow();
    CreateAnimationView();
    Relayout();
}

WavAnimationWnd::~WavAnimationWnd()
{
    // The view refers to the animation, the graphs to the analyser's buffers.
    animationView.reset();
    // The graph window was given a raw pointer to the sets object, so it goes before it; the
    // analyser's set is closed when no view is left.
    graphs.reset();
    sets.reset();
    analyzer->CloseSet();
}

ScreenModulWavAnimation& WavAnimationWnd::Page() const
{
    // The cast holds because the constructor accepts no other kind of page.
    return *static_cast<ScreenModulWavAnimation*>(GetScreenModul());
}

void WavAnimationWnd::CreateGraphWindow()
{
    // On a rebuild the old graphs must be gone before the next assignment to sets destroys the
    // object they point to.
    graphs.reset();
    RECT client{};
    GetClientRect(&client);
    sets = std::make_unique<AnalyzerGraphSets>(*analyzer);
    graphs = std::make_unique<CGraphWnd>(this, &Page().KeyStrip1(), sets.get(), client);
    graphs->AddGraphsFromList(buffers_of(analyzer->GetActualBuffers()));
    BindGraphCursors();
}

void WavAnimationWnd::CreateAnimationView()
{
    animationView.reset();
    RECT client{};
    GetClientRect(&client);
    animationView = std::make_unique<owx::AnimationWnd>(this, client, &animation);
    // The listener captures this window. That is sound because the window owns the view and
    // destroys it first in its destructor.
    animationView->SetTimeListener([this](double t) { OnAnimationTime(t); });
    animationView->SetShowParameters(true);
}

bool WavAnimationWnd::AnimationVisible() const
{
    return animationView != nullptr && animationView->IsWindowVisible();
}

// Brings the child windows in line with viewMode: 0 shows the animation, any other value the
// graphs. The hidden one keeps its old size until it is shown, since only the shown one is moved
// to the client area.
void WavAnimationWnd::Relayout()
{
    RECT client{};
    GetClientRect(&client);
    const bool wasActive = graphs != nullptr && graphs->IsWindowVisible();
    if (viewMode == 0) {
        if (graphs != nullptr)
            graphs->ShowWindow(SW_HIDE);
        if (animationView != nullptr) {
            animationView->MoveWindow(&client, TRUE);
            animationView->ShowWindow(SW_SHOW);
        }
    } else {
        if (animationView != nullptr)
            animationView->ShowWindow(SW_HIDE);
        if (graphs != nullptr) {
            graphs->MoveWindow(&client, TRUE);
            graphs->ShowWindow(SW_SHOW);
        }
    }
    // The key context is an index into the keys of one view, so it goes back to 0 when the graphs
    // appear or disappear. A mere resize leaves the visibility unchanged and keeps the user's
    // context.
    if (wasActive != (graphs != nullptr && graphs->IsWindowVisible()))
        Page().SetKeyContext(0);
    if (animationView != nullptr) {
        animationView->FitToWindow();
        animationView->Invalidate();
    }
    if (graphs != nullptr)
        graphs->RefreshAll(false);
}

void WavAnimationWnd::OnSize(UINT type, int cx, int cy)
{
    Project2Wnd::OnSize(type, cx, cy);
    // A size with a zero side, as a minimised window reports, would leave nothing to fit the model
    // into; the old layout is kept.
    if (cx > 0 && cy > 0)
        Relayout();
}

void WavAnimationWnd::ShowView(int mode)
{
    viewMode = mode;
    Relayout();
}

void WavAnimationWnd::ToggleView()
{
    // Swaps the two modes: 0 gives 1, and 1 gives (1 + 1) % 2 = 0.
    ShowView((viewMode + 1) % 2);
}

// ---- cursor and time -------------------------------------------------------------------------

void WavAnimationWnd::BindGraphCursors()
{
    if (graphs == nullptr)
        return;
    std::vector<CGraph*> list;
    graphs->CollectGraphsWithFlag(list);
    for (CGraph* graph : list) {
        graph->ClearCursorListeners();
        graph->AddCursorListener([this](CGraph* g) { OnGraphCursor(g); });
    }
}

void WavAnimationWnd::OnGraphCursor(CGraph* graph)
{
    if (graph == nullptr || graph->buffer == nullptr || animationView == nullptr)
        return;
    const int* cursor = graph->GetCursorPtr();
    if (cursor == nullptr)
        return;
    // The cursor is a sample index, so the time is the index times the sample spacing: index 250
    // at 0.001 s gives 0.25 s. SetTime ignores a time that is already current, which stops an
    // unchanged value from going round again between graphs and animation.
    animationView->SetTime(graph->buffer->GetDeltaX() * *cursor);
}

void WavAnimationWnd::OnAnimationTime(double seconds)
{
    if (graphs == nullptr)
        return;
    std::vector<CGraph*> list;
    graphs->CollectGraphsWithFlag(list);
    for (CGraph* graph : list) {
        k7700::DataBuffer* buffer = graph->buffer;
        // Spacing and length are taken per graph, as the buffers may differ. Written as a
        // negation, the test also rejects a spacing that is not a number; a graph with no buffer
        // or no values keeps its cursor, which avoids a division by zero here and in the
        // remainder.
        const double step = buffer != nullptr ? buffer->GetDeltaX() : 0.0;
        const auto count = buffer != nullptr ? static_cast<long long>(buffer->header.valueCount) : 0LL;
        if (!(step > 0.0) || count <= 0)
            continue;
        // The animation's time may run past the record, so the index wraps round. With 1000 values
        // at 0.001 s, 1.25 s gives 1250 % 1000 = 250. The remainder keeps the sign of a negative
        // time: -0.003 s gives -3, which the next step turns into 997.
        long long k = std::llround(seconds / step) % count;
        if (k < 0)
            k += count;
        graph->SetCursor(static_cast<int>(k));
    }
}

// ---- keys and menus --------------------------------------------------------------------------

void WavAnimationWnd::FillKeys()
{
    ScreenModulProject2& page = *GetScreenModul();
    const bool measuring = page.IsMeasuring();
    // Both menu keys are disabled while measuring, so the project menu and the change of view
    // cannot be reached through them during a recording.
    SoftKeys::SetKeyText(6, GetMenu1Label(), !measuring, nullptr, &page.menuKey1);
    SoftKeys::SetKeyText(8, GetMenu3Label(), !measuring, nullptr, &page.menuKey3);
    if (GraphsActive()) {
        page.SetGraphWndKeys(graphs.get(), page.GetKeyContext(), false);
    } else if (AnimationVisible()) {
        page.SetAnimationKeys(animationView.get(), page.GetKeyContext());
    }
}

void WavAnimationWnd::FillKeysOld()
{
    if (GraphsActive() && graphs != nullptr)
        graphs->UpdateKeys();
    else if (AnimationVisible())
        animationView->UpdateKeyLegend();
}

CString WavAnimationWnd::GetMenu1Label()
{
    return CString(lang::Menu::Project());
}

void WavAnimationWnd::FillMenu1(MyListBox* list)
{
    list->AddTextRow(lang::Menu::Settings(), kMenuSettings, true);
    list->AddTextRow(lang::MenuAnalyzer::SaveData(), kMenuSaveData, analyzer->IsModified());
    list->AddTextRow(lang::MenuProject::ClearData(), kMenuClearData, HasData());
    CString text(trendView ? lang::Buttons::ViewActual() : lang::Buttons::ViewTrend());
    // The caption is made for a soft key and may be broken over two lines; a list row needs it on
    // one. The way back to the actual data is always enabled, while the trend needs recorded data.
    text.Replace(L"\n", L" ");
    list->AddTextRow(text.str(), trendView ? kMenuViewActual : kMenuViewTrend, trendView || HasData());
}

void WavAnimationWnd::OnMenu1Item(int value)
{
    if (value == kMenuSettings)
        Settings();
    else if (value == kMenuSaveData)
        SaveData();
    else if (value == kMenuClearData)
        ClearData();
    else if (value == kMenuViewTrend)
        ViewTrend();
    else if (value == kMenuViewActual)
        ViewActual();
}

bool WavAnimationWnd::HasData()
{
    for (k7700::DataBuffer* buffer : buffers_of(analyzer->GetActualBuffers())) {
        // The lock is held for one buffer at a time and released at the end of each pass, also on
        // the early return. The answer is therefore a snapshot that a running measurement may
        // outdate.
        std::lock_guard guard(buffer->GetLock());
        if (buffer->hasRecord)
            return true;
    }
    return false;
}

void WavAnimationWnd::ClearData()
{
    // Leaving the trend first puts graphs and animation back on the actual buffers, the ones
    // cleared below, so the redraw shows the emptied data.
    if (trendView)
        ViewActual();
    // Under each buffer's own lock.
    for (k7700::DataBuffer* buffer : buffers_of(analyzer->GetActualBuffers()))
        buffer->Clear();
    if (graphs != nullptr)
        graphs->RefreshAll(false);
    if (animationView != nullptr)
        animationView->Invalidate();
}

bool WavAnimationWnd::ViewTrend()
{
    BusyNote note(lang::Messages::Loading());
    // Pending painting is done now, because the sleep that follows blocks the thread and no paint
    // message would be handled meanwhile.
    UpdateWindow();
    sys::Sleep(500); // the note stays readable before the stored set loads
    // On failure the half-opened reference is closed and false returned before trendView, the
    // graphs or the animation have been touched, so the actual view simply stays.
    if (!analyzer->OpenReference()) {
        analyzer->CloseReference();
        return false;
    }
    trendView = true;
    // The history graphs load the stored records at their time cursor.
    if (graphs != nullptr)
        graphs->LoadHistoryGraphs(graphs->GetSelectedId(), false);
    // The animation takes its samples from the buffers it is bound to, so without this it would go
    // on showing the actual data beside the history graphs.
    animation.Rebind(buffers_of(analyzer->GetReferenceBuffers()));
    BindGraphCursors();
    if (animationView != nullptr)
        animationView->Invalidate();
    return true;
}

void WavAnimationWnd::ViewActual()
{
    if (!trendView)
        return;
    trendView = false;
    // Animation and graphs are both moved to the actual buffers before CloseReference, since until
    // then they may still point into the reference. The early return above makes the method cheap
    // to call from anywhere that needs the actual data.
    animation.Rebind(buffers_of(analyzer->GetActualBuffers()));
    if (graphs != nullptr)
        graphs->LoadActualGraphs(graphs->GetSelectedId(), false);
    analyzer->CloseReference();
    BindGraphCursors();
    if (animationView != nullptr)
        animationView->Invalidate();
}

CString WavAnimationWnd::GetMenu3Label()
{
    return CString(lang::WavAnimation::View());
}

bool WavAnimationWnd::OnKeyMenu3()
{
    ToggleView();
    return true;
}

bool WavAnimationWnd::OnKey(UINT vk)
{
    // Other keys are turned away here, so the default branch of both switches below can only mean
    // the down arrow.
    if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN)
        return false;
    if (GraphsActive()) {
        if (graphs == nullptr)
            return false;
        switch (vk) {
        case VK_LEFT:
            return graphs->CursorLeft(0);
        case VK_RIGHT:
            return graphs->CursorRight(0);
        case VK_UP:
            return graphs->OnKeyPrev(0);
        default:
            return graphs->OnKeyNext(0);
        }
    }
    if (!AnimationVisible())
        return false;
    switch (vk) {
    case VK_LEFT:
        return animationView->KeyLeft();
    case VK_RIGHT:
        return animationView->KeyRight();
    case VK_UP:
        return animationView->KeyUp();
    default:
        return animationView->KeyDown();
    }
}

bool WavAnimationWnd::OnKeyTab()
{
    if (GraphsActive() && graphs != nullptr) {
        graphs->AdvanceMode();
        return true;
    }
    return AnimationVisible() && animationView->NextArrowMode();
}

bool WavAnimationWnd::OnKeyF10()
{
    if (GraphsActive() && graphs != nullptr)
        return graphs->NextMode();
    return AnimationVisible() && animationView->Refit();
}

bool WavAnimationWnd::OnKeyF2()
{
    if (GraphsActive() && graphs != nullptr)
        return graphs->ToggleShowAll();
    return AnimationVisible() && animationView->ToggleAnimation();
}

bool WavAnimationWnd::OnKeyF3()
{
    return GraphsActive() && graphs != nullptr && graphs->ShowGraphProperties();
}

// One step back per press: a running animation is stopped first, the next press leaves the trend,
// and only then is the key reported as unused.
bool WavAnimationWnd::OnKeyEscape()
{
    if (animationView != nullptr && animationView->IsAnimating()) {
        animationView->StopAnimation();
        return true;
    }
    if (trendView) {
        ViewActual();
        return true;
    }
    return false;
}

// ---- measuring -------------------------------------------------------------------------------

bool WavAnimationWnd::CanMeasure()
{
    std::vector<k7700::DataBuffer*> buffers;
    analyzer->CollectMeasuredBuffers(buffers);
    return !buffers.empty();
}

bool WavAnimationWnd::PrepareMeas()
{
    // False from the save question means the user does not want to go on, so nothing has been
    // changed yet when the measurement is refused. After it the clock is stopped and the graphs
    // are shown with the actual buffers, ready for the recording.
    if (!analyzer->QuerySaveSet(true))
        return false;
    if (animationView != nullptr)
        animationView->StopAnimation();
    ShowView(1);
    ViewActual();
    return true;
}

void WavAnimationWnd::GetMeasBuffers(std::vector<k7700::DataBuffer*>& buffers)
{
    analyzer->PrepareMeasurement();
    analyzer->CollectMeasuredBuffers(buffers);
}

void WavAnimationWnd::OnMeasTick()
{
    // Only graphs marked as changed are redrawn, which keeps the repeated tick short; the full
    // refresh follows when the measurement stops.
    if (graphs != nullptr)
        graphs->RefreshDirtyGraphs();
}

void WavAnimationWnd::OnMeasStopped()
{
    ViewActual();
    if (graphs != nullptr)
        graphs->RefreshAll(true);
    if (animationView != nullptr) {
        // New samples can change how far the vertices swing, and the fitted scale takes the
        // vibration into account, so it is worked out again.
        animationView->FitToWindow();
        animationView->Invalidate();
    }
}

bool WavAnimationWnd::KeepOpen()
{
    // The opposite sense of the save question: it returns true when work may go on, whereas this
    // must return true to hold the project open.
    return !analyzer->QuerySaveSet(true);
}

void WavAnimationWnd::RefreshAll()
{
    if (graphs != nullptr)
        graphs->RefreshAll(false);
}

void WavAnimationWnd::Refresh()
{
    if (graphs != nullptr)
        graphs->RelayoutAndTitle();
}

// ---- saving and settings ---------------------------------------------------------------------

void WavAnimationWnd::SaveData()
{
    if (!analyzer->IsModified())
        return;
    // The trend is remembered because ViewActual clears the flag. It is opened again even when
    // saving failed, so the user returns to the view he came from.
    const bool trend = trendView;
    ViewActual();
    {
        BusyNote note(lang::Messages::Saving());
        sys::Sleep(500); // the note stays readable
        if (!analyzer->SaveSet()) {
            // The note is closed before the message box, which waits for an answer. The enclosing
            // block likewise ends the note's life before ViewTrend puts up one of its own.
            note.Close();
            MsgDlgOk(CString(lang::Messages::ErrSaving()));
        }
    }
    // The trend shows what is stored now.
    if (trend)
        ViewTrend();
}

// Edits name, model, parameters and channels in a dialog. An accepted change that leaves
// definition, model and channels alone keeps the recorded buffers; any other one deletes the
// buffers and creates one per direction, after a question if there are recordings.
void WavAnimationWnd::Settings()
{
    // The dialog starts from what the first existing buffer was made with; the window's own
    // definition serves only when there is none.
    k7700::MeasDefinition before = definition;
    if (std::vector<k7700::DataBuffer*>* actual = analyzer->GetActualBuffers();
        actual != nullptr && !actual->empty() && actual->front() != nullptr) {
        before.cell_type = actual->front()->item.typeParam;
        before.options = actual->front()->item.options;
    }
    ShowStatusText(CString(lang::Menu::Settings()));
    const bool wasAnimating = animationView != nullptr && animationView->IsAnimating();
    if (wasAnimating)
        animationView->StopAnimation();
    WavAnimationDialog dialog;
    dialog.Init(before, CString(animation.GetName().c_str()), animation.GetModel(), animation.GetParameters(),
                analyzer->HasMeasuredCells());
    if (dialog.DoModal(false)) {
        const std::wstring chosenName = dialog.GetChosenName().str();
        const bool same = dialog.GetDefinition() == before &&
                          dialog.GetChosenModel() == animation.GetModel() &&
                          animation.SameChannels(dialog.GetChannelMap());
        if (same) {
            animation.SetNameAndParameters(chosenName, dialog.GetParameters());
        } else if (analyzer->HasMeasuredCells() &&
                   MsgDlgYesNo(CString(lang::OWX::ParamChanged())) != msgbtn::Yes) {
            // The recorded buffers go only when the user says so; No keeps
            // the animation as it was.
        } else {
            // The order matters: the trend is left so that nothing uses the reference, then the
            // graphs are deleted because they point to the buffers, and only after that are the
            // buffers removed.
            ViewActual();
            if (graphs != nullptr)
                graphs->DeleteGraphs();
            animation.Set(chosenName, dialog.GetChosenModel(), dialog.GetParameters());
            analyzer->RemoveAllBuffers();
            // Each buffer is created behind the one before it, so they follow the order of the
            // model's directions, starting from 0 for the first. When a creation fails the
            // direction is skipped and stays unbound, and the next buffer is placed behind the
            // last one that succeeded.
            int32_t after = 0;
            for (const owx::Direction& direction : animation.GetModel().directions) {
                k7700::MeasDefinition made = dialog.GetDefinition();
                const auto channel = dialog.GetChannelMap().find(direction.id);
                // A direction the map lacks records nothing.
                const uint8_t number = channel != dialog.GetChannelMap().end()
                                           ? channel->second
                                           : WavAnimationDialog::kNoChannel;
                made.cell_type.SetChannel(&number);
                k7700::DataBuffer* buffer = analyzer->CreateBuffer(made, after, CString(), nullptr);
                if (buffer == nullptr)
                    continue;
                after = buffer->item.id;
                animation.Bind(direction.id, dynamic_cast<k7700::DataBufferTime*>(buffer));
            }
            if (graphs != nullptr)
                graphs->AddGraphsFromList(buffers_of(analyzer->GetActualBuffers()));
            BindGraphCursors();
        }
        // Reached after every accepted dialog, also when the user answered No; then the unchanged
        // animation is written. The key must match the one the constructor loads from.
        Json::Value json;
        animation.ToJson(json);
        analyzer->SetProjectExtra("wav animation", json);
        if (animationView != nullptr) {
            animationView->ResetView();
            animationView->FitToWindow();
            animationView->Invalidate();
        }
    }
    HideStatusPopup();
    GetScreenModul()->RefreshKeys();
    GetScreenModul()->UpdateTitle();
    // Playback resumes whether the dialog was accepted or cancelled. After an accepted one
    // ResetView has put the clock to 0, so it starts from the beginning.
    if (wasAnimating && animationView != nullptr)
        animationView->StartAnimation();
}
