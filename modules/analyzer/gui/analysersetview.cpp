// The set and trend views of the analyser page and the measurements of the
// open set: the graph window over the analyser's sets, the measurement
// dialog for new, copied and edited measurements, and menu 3.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/base/instrumentlimits.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/historytimestate.h"
#include "model/buffer/databuffer.h"
#include "modules/analyzer/analyzerset.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/wintime.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/graphdialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>

using k7700::ItemKind;
using k7700::k7700_item;

RECT ScreenModulAnalyser::GraphArea()
{
    RECT r{};
    GetClientRect(&r);
    POINT top{0, ScreenContentTop()};
    if (CWnd* parent = GetParent()) {
        parent->ClientToScreen(&top);
        ScreenToClient(&top);
    }
    r.top = std::max<LONG>(r.top, top.y);
    return r;
}

bool ScreenModulAnalyser::CheckMeasLoaded()
{
    if (analyzer_.GetActualSet() != nullptr)
        return true;
    MsgDlgOk(CString(L"Meas not loaded."));
    return false;
}

void ScreenModulAnalyser::ShowSet()
{
    // A single-set project, or a point made current: its set opens here.
    const k7700_item* current = analyzer_.GetCurrentItem();
    if (analyzer_.GetActualSet() == nullptr && current != nullptr &&
        current->data.kind == ItemKind::MeasPlace)
        analyzer_.OpenSet(current->id);
    if (!CheckMeasLoaded())
        return;
    CreateSubscreen();
    // Trigger setting shows its values panel where the graphs would be.
    if (!subscreen_ || !subscreen_->ShowsPanel()) {
        CreateGraphWnd();
    } else {
        RefreshKeys();
        UpdateTitle();
    }
    if (!sensorsChecked_)
        ShowUsedSensors();
}

void ScreenModulAnalyser::ShowUsedSensors()
{
    sensorsChecked_ = true;
    const k7700_item* point = analyzer_.GetActualSet() != nullptr ? analyzer_.GetSetPoint() : nullptr;
    if (point == nullptr)
        return;
    // A point made by the PC database program carries either database id.
    const bool linked = point->link_id != 0 || point->cell_id != 0;
    const InstrumentGlobals& settings = GlobalSettings();
    if (!(linked ? settings.checkRouteSettings : settings.checkOffRouteSettings))
        return;
    // All channels of the measured cells and their AC channels; the
    // two-channel measurements add nothing of their own here.
    std::set<uint8_t> channels, usedAc;
    analyzer_.CollectChannels(channels, usedAc, channels, usedAc);
    std::set<uint8_t> usedDc;
    std::set_difference(channels.begin(), channels.end(), usedAc.begin(), usedAc.end(),
                        std::inserter(usedDc, usedDc.end()));
    // The box runs modally: the point's settings are taken as they are now.
    const k7700::MeasPointSettings settingsOfPoint = point->data.point;
    CheckUsedSensors(settingsOfPoint, usedAc, usedDc, nullptr);
}

void ScreenModulAnalyser::CreateSubscreen()
{
    const k7700_item* point = analyzer_.GetSetPoint();
    if (subscreen_ || point == nullptr || point->data.kind != ItemKind::MeasPlace ||
        !point->data.point.bump_test)
        return;
    // The panel takes the place of the list the point was chosen from.
    if (OpenList() != nullptr)
        CloseDialogs();
    // Mode 1 in a single-set project, 0 in a project of levels.
    const int32_t mode = analyzer_.IsTopLevelNotAPoint() ? 0 : 1;
    subscreen_ = std::make_unique<BumpTestSubscreen>(
        this, &analyzer_, *point->data.point.bump_test, [this] { DeleteGraphWnd(); },
        [this] {
            RebuildGraphWnd();
            StartMeas(true);
        },
        [this] { RebuildGraphWnd(); }, mode);
}

void ScreenModulAnalyser::DeleteSubscreen()
{
    subscreen_.reset();
}

bool ScreenModulAnalyser::OpenPoint(int32_t pointId, bool show)
{
    if (!CloseSetView(true, true))
        return false;
    DeleteGraphWnd();
    sensorsChecked_ = false;
    const k7700_item* before = analyzer_.GetCurrentItem();
    const k7700_item* after = analyzer_.EnterChild(pointId);
    if (after == before || after == nullptr)
        return false;
    if (!analyzer_.OpenSet(pointId)) {
        analyzer_.GoToParent();
        MsgDlgOk(CString(L"Meas not loaded."));
        return false;
    }
    if (show)
        ShowSet();
    RefreshKeys();
    UpdateTitle();
    return true;
}

bool ScreenModulAnalyser::OpenPointCell(int32_t cellId, bool show)
{
    const k7700_item* point = analyzer_.GetCurrentItem();
    if (point == nullptr || point->data.kind != ItemKind::MeasPlace)
        return false;
    if (!CloseSetView(true, true))
        return false;
    DeleteGraphWnd();
    sensorsChecked_ = false;
    if (!analyzer_.OpenSetCell(point->id, cellId)) {
        MsgDlgOk(CString(L"Meas not loaded."));
        return false;
    }
    if (show)
        ShowSet();
    RefreshKeys();
    UpdateTitle();
    return true;
}

void ScreenModulAnalyser::OpenRoutePoint(bool autoStart)
{
    // The route measures a point as soon as it is chosen; the other
    // modules only show it.
    const k7700_item* point = analyzer_.GetSetPoint();
    const bool bumpTest =
        point != nullptr && point->data.kind == ItemKind::MeasPlace && point->data.point.bump_test;
    if (!mode_.isRoute || GlobalSettings().routeGraphVisibility || bumpTest) {
        if (OpenList() != nullptr)
            CloseDialogs();
        ShowSet();
        if (mode_.isRoute && autoStart && analyzer_.GetActualSet() != nullptr)
            StartMeas(false);
    } else {
        // Without graphs the list stays: the point is measured at once, and
        // its end goes back to the list on the next row.
        ShowUsedSensors();
        StartMeas(false);
    }
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::CreateGraphWnd()
{
    if (OpenList() != nullptr)
        CloseDialogs();
    if (!sets_)
        sets_ = std::make_unique<AnalyzerGraphSets>(analyzer_);
    int32_t selectId = 0;
    if (!graphWnd_) {
        // Above the bump test's text line when the point runs one.
        RECT area = subscreen_ ? subscreen_->GetGraphArea() : RECT{0, 0, 0, 0};
        if (area.right <= area.left || area.bottom <= area.top)
            area = GraphArea();
        graphWnd_ = std::make_unique<CGraphWnd>(this, &KeyStrip1(), sets_.get(), area);
    } else {
        selectId = graphWnd_->GetSelectedId();
    }
    analyzer_.CloseReference();
    graphWnd_->LoadActualGraphs(selectId, false);
    if (graphWnd_->GetSelectedId() == 0)
        graphWnd_->SelectGraph(0);
    graphWnd_->RefreshAll(true);
    graphWnd_->ShowWindow(SW_SHOW);
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::RebuildGraphWnd()
{
    if (!graphWnd_) {
        CreateGraphWnd();
        return;
    }
    const int32_t selectId = graphWnd_->GetSelectedId();
    if (IsTrendView() && analyzer_.GetReferenceSet() != nullptr)
        graphWnd_->LoadHistoryGraphs(selectId, false);
    else
        graphWnd_->LoadActualGraphs(selectId, false);
    graphWnd_->RefreshAll(true);
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::DeleteGraphWnd()
{
    // The graph window puts the shared trend view back to live as it goes.
    graphWnd_.reset();
}

bool ScreenModulAnalyser::IsTrendView() const
{
    return graphWnd_ != nullptr && HistoryTicks::Load().mode == 1;
}

bool ScreenModulAnalyser::ShowLatestTrend()
{
    if (!mode_.isRunup) {
        ViewTrend();
        return true;
    }
    {
        BusyNote busy(lang::Messages::Loading());
        analyzer_.ReadTrendList();
        UpdateWindow();
        sys::Sleep(500); // the note stays readable
    }
    // Opened as a part chosen from the trend list is: its trend view, or
    // the set rebuilt when it cannot be read.
    const CString newest = analyzer_.GetLastTrendName();
    analyzer_.ClearTrendList();
    if (newest.IsEmpty())
        return true;
    if (OpenTrendPart(newest))
        ShowReferenceTrend();
    else
        RebuildGraphWnd();
    return true;
}

void ScreenModulAnalyser::ViewTrend()
{
    if (!IsProjectOpen())
        return;
    if (IsItemListOpen()) {
        // The chosen row first: a machine's point or a point's measurement.
        MySelectDlg* list = SecondList();
        if (list->Count() == 0 || list->HasChecked())
            return;
        const int32_t id = list->GetCurId();
        const k7700_item* current = analyzer_.GetCurrentItem();
        if (current == nullptr)
            return;
        if (current->data.kind == ItemKind::Machine && !OpenPoint(id))
            return;
        if (current->data.kind == ItemKind::MeasPlace && !OpenPointCell(id))
            return;
    }
    if (analyzer_.GetActualSet() == nullptr || !graphWnd_)
        return;
    if (mode_.isRunup) {
        analyzer_.ReadTrendList();
        ShowTrendList(-1);
        return;
    }
    {
        BusyNote busy(lang::Messages::Loading());
        if (!analyzer_.OpenReference() && analyzer_.GetReferenceSet() == nullptr)
            return;
    }
    ShowReferenceTrend();
}

void ScreenModulAnalyser::ShowReferenceTrend()
{
    if (!graphWnd_)
        return;
    // The same graph selected, alone when it was shown alone.
    graphWnd_->ReloadHistoryGraphs();
    graphWnd_->RefreshAll(true);
    RefreshKeys();
    UpdateTitle();
}

// ---- measurements of the open set -------------------------------------------------------

bool ScreenModulAnalyser::EditMeasDefinition(k7700::MeasDefinition& definition, bool* allChannels,
                                             bool viewOnly)
{
    ShowStatusText(viewOnly ? lang::MenuMeas::Info() : lang::MeasDlg::EditMeasurement());
    // The dialog offers what the instrument can do as it is set up now.
    SetupInstrument();
    CGraphDialog dialog;
    // The triggers and start modes just set stay: the Type row tells them.
    dialog.Init(definition, &k7700::instrument_limits(), viewOnly, allChannels != nullptr, mode_.isSound,
                true);
    const bool saved = dialog.DoModal(false);
    ShowStatusText(CString());
    if (!saved || viewOnly)
        return false;
    dialog.GetResult(definition, allChannels);
    return true;
}

bool ScreenModulAnalyser::EnterMeasName(CString& name, const CString& proposal)
{
    CString text = proposal;
    for (;;) {
        CTextEditDlg dialog(lang::Messages::EnterMeasName(), text, 49, &ExcludedNameCharacters(),
                            CTextEditDlg::kText);
        if (dialog.DoModal() != IDOK)
            return false;
        text = dialog.GetText();
        // A name the set already has (in any letter case), or a name of a
        // measurement of the point the item list shows, is asked again.
        const bool taken = analyzer_.GetActualSet() != nullptr
                               ? analyzer_.HasCellNamed(text)
                               : IsItemListOpen() && analyzer_.HasChildNamed(text);
        if (!taken) {
            name = text;
            return true;
        }
        CString exists;
        exists.Format(lang::Common::Exists().c_str(), text.GetString());
        MsgDlgOk(exists);
    }
}

CString ScreenModulAnalyser::GetNewCellName(const CString& base) const
{
    return analyzer_.GetActualSet() != nullptr || CanAddMeasurement() ? analyzer_.MakeUniqueChildName(base)
                                                                      : CString();
}

void ScreenModulAnalyser::AddNewMeasurement(k7700::MeasDefinition definition,
                                            const k7700::MeasOptions* options, const CString& nameBase)
{
    if (!CanAddMeasurement())
        return;
    // In the route every measurement is named, first of all.
    CString name;
    if (mode_.isRoute && !EnterMeasName(name, GetNewCellName(nameBase)))
        return;
    bool allChannels = false;
    if (!EditMeasDefinition(definition, &allChannels, false))
        return;
    std::vector<k7700::MeasDefinition> added =
        allChannels ? all_channel_definitions(definition,
                                              GlobalInstrument().GetCellChannelCount(definition.cell_type))
                    : std::vector<k7700::MeasDefinition>{definition};
    for (k7700::MeasDefinition& one : added) {
        CString oneName = name;
        if (mode_.isRoute && allChannels) {
            // Each channel's measurement is named for its channels; a
            // cancel keeps those added before.
            uint8_t first = 0, second = 0;
            one.cell_type.GetChannelByIndex(0, first);
            CString proposal;
            if (one.cell_type.GetChannelByIndex(1, second))
                proposal.Format(L"%s_%d_%d", name.GetString(), first + 1, second + 1);
            else
                proposal.Format(L"%s_%d", name.GetString(), first + 1);
            if (!EnterMeasName(oneName, proposal))
                break;
        }
        if (!graphWnd_) {
            // The item list of a point: the measurement is written into the
            // project tree after the current row. Its siblings are told
            // apart by name, so an unnamed one takes the first free name.
            if (!AddMeasurementToPoint(one, oneName.IsEmpty() ? GetNewCellName(nameBase) : oneName))
                break;
            continue;
        }
        const int32_t before = graphWnd_->GetSelectedId();
        graphWnd_->CreateMeasurement(one, oneName, options);
        if (graphWnd_->GetSelectedId() == before) {
            MsgDlgOk(lang::Messages::CannotAddItem());
            break;
        }
        // What the disc does not take is taken back.
        if (!SaveTree(lang::Messages::CannotAddItem())) {
            graphWnd_->RemoveSelectedGraph();
            break;
        }
    }
    RefreshKeys();
    UpdateTitle();
}

bool ScreenModulAnalyser::AddMeasurementToPoint(const k7700::MeasDefinition& definition, const CString& name)
{
    MySelectDlg* list = SecondList();
    const int32_t after = list != nullptr && list->Count() > 0 ? list->GetCurId() : 0;
    std::vector<CString> errors;
    const k7700_item* made = analyzer_.AddChild(name, after, &definition, &errors);
    if (made == nullptr) {
        MsgDlgOkJoined(lang::Messages::CannotAddItem(), errors);
        return false;
    }
    const int32_t id = made->id;
    // What the disc does not take is taken back.
    const bool saved = SaveTree(lang::Messages::CannotAddItem());
    if (!saved)
        analyzer_.DeleteItem(id, nullptr);
    ShowItemList();
    if (saved)
        SelectItemRow(id);
    return saved;
}

void ScreenModulAnalyser::NewAdvancedMeasurement()
{
    k7700::MeasDefinition definition = newItem_[3].data.definition;
    AddNewMeasurement(definition, nullptr, lang::Menu::Meas());
}

const k7700_item* ScreenModulAnalyser::SelectedMeasurement() const
{
    if (graphWnd_) {
        const k7700::DataBuffer* buffer = graphWnd_->GetSelectedBuffer();
        return buffer != nullptr ? analyzer_.GetChild(buffer->GetItem().id) : nullptr;
    }
    // The list of a point's measurements: its current row.
    const k7700_item* point = analyzer_.GetCurrentItem();
    if (!IsItemListOpen() || point == nullptr || point->data.kind != ItemKind::MeasPlace ||
        SecondList()->Count() == 0)
        return nullptr;
    const k7700_item* row = analyzer_.GetChild(SecondList()->GetCurId());
    return row != nullptr && row->data.kind == ItemKind::Meas ? row : nullptr;
}

void ScreenModulAnalyser::CopyMeasurement()
{
    const k7700_item* item = SelectedMeasurement();
    if (item == nullptr)
        return;
    const k7700::MeasDefinition definition = item->data.definition;
    AddNewMeasurement(definition, &definition.options,
                      CString(k7700::copy_name(CString(item->GetName()).str()).c_str()));
}

void ScreenModulAnalyser::EditMeasurement()
{
    const k7700_item* item = IsTrendView() ? nullptr : SelectedMeasurement();
    if (item == nullptr)
        return;
    if (item->cell_id != 0 || item->link_id != 0) {
        // The PC database program owns the measurements it made.
        MsgDlgOk(lang::Messages::CannotEditItem(), lang::Messages::CannotEditQlxItems());
        return;
    }
    const int32_t id = item->id;
    k7700::MeasDefinition definition = item->data.definition;
    const k7700::MeasDefinition before = definition;
    if (!EditMeasDefinition(definition, nullptr, false) || definition.cell_type.Equals(before.cell_type))
        return;
    if (graphWnd_) {
        graphWnd_->RecreateGraph(id, definition.cell_type, false);
        SaveTree(lang::Messages::Error());
        RefreshKeys();
        return;
    }
    // From the point's measurement list: the tree takes the new definition,
    // and takes the old one back when the disc refuses it.
    analyzer_.SetMeasDefinition(id, definition);
    if (!SaveTree(lang::Messages::Error()))
        analyzer_.SetMeasDefinition(id, before);
    ShowItemList();
    SelectItemRow(id);
    RefreshKeys();
}

void ScreenModulAnalyser::ShowMeasurementInfo()
{
    const k7700_item* item = SelectedMeasurement();
    if (item == nullptr)
        return;
    k7700::MeasDefinition definition = item->data.definition;
    EditMeasDefinition(definition, nullptr, true);
}

void ScreenModulAnalyser::DeleteMeasurement()
{
    if (!graphWnd_ || graphWnd_->GetSelectedBuffer() == nullptr || IsTrendView())
        return;
    if (const k7700_item* item = SelectedMeasurement();
        item != nullptr && (item->cell_id != 0 || item->link_id != 0)) {
        MsgDlgOk(lang::Messages::CannotDeleteItem(), lang::Messages::CannotDeleteQlxItems());
        return;
    }
    if (MsgDlgYesNo(lang::Messages::DeleteMeas()) != msgbtn::Yes)
        return;
    graphWnd_->RemoveSelectedGraph();
    SaveTree(lang::Messages::CannotDeleteItem());
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::FillMenu3(MyListBox* menu)
{
    if (!graphWnd_ || IsMeasuring())
        return;
    const bool selected = graphWnd_->GetSelectedBuffer() != nullptr;
    menu->AddTextRow(lang::MenuMeas::Info(), kMeasInfo, selected);
    const AnalyzerSet* set = analyzer_.GetActualSet();
    const bool single = set != nullptr && set->IsSingleCell();
    if (!IsTrendView()) {
        menu->AddTextRow(lang::MenuMeas::Edit(), kMeasEdit, selected);
        if (!single) {
            if (!mode_.isSound)
                menu->AddTextRow(lang::MenuMeas::NewBasic(), kMeasNewBasic, true);
            menu->AddTextRow(mode_.isSound ? lang::MenuProject::New() : lang::MenuMeas::NewAdvanced(),
                             kMeasNewAdvanced, true);
            menu->AddTextRow(lang::MenuMeas::Copy(), kMeasCopy, selected);
        }
    }
    menu->AddTextRow(lang::Limits::Limits(), kMeasLimits, SelectedGraphOffersLimits());
    if (!IsTrendView() && !single)
        menu->AddTextRow(lang::MenuMeas::Delete(), kMeasDelete, selected);
    AddExportRows(menu);
}

void ScreenModulAnalyser::OnMenu3Item(int, int value, CString&)
{
    if (!graphWnd_ || IsMeasuring())
        return;
    switch (value) {
    case kMeasInfo:
        ShowMeasurementInfo();
        break;
    case kMeasEdit:
        EditMeasurement();
        break;
    case kMeasNewAdvanced:
        NewAdvancedMeasurement();
        break;
    case kMeasNewBasic:
        if (!mode_.isSound)
            NewBasicMeasurement(0);
        break;
    case kMeasCopy:
        CopyMeasurement();
        break;
    case kMeasDelete:
        DeleteMeasurement();
        break;
    case kMeasLimits:
        EditLimits();
        break;
    default:
        OnExportItem(value);
        break;
    }
}

// ---- graph keys and redraws ----------------------------------------------------------------

bool ScreenModulAnalyser::OnKey(UINT vk)
{
    if (!graphWnd_ || OpenList() != nullptr || MenuList() != nullptr)
        return ScreenModulProject::OnKey(vk);
    const int step = RepeatCount();
    switch (vk) {
    case VK_LEFT:
        return graphWnd_->CursorLeft(step);
    case VK_RIGHT:
        return graphWnd_->CursorRight(step);
    case VK_UP:
        return graphWnd_->OnKeyPrev(step);
    case VK_DOWN:
        return graphWnd_->OnKeyNext(step);
    default:
        return ScreenModulProject::OnKey(vk);
    }
}

// 'B': the selected graph steps to the next of its point's border files.
// With the soft-key panel the graph keys map it; without, it comes here.
bool ScreenModulAnalyser::OnKeyB()
{
    if (!graphWnd_ || OpenList() != nullptr || MenuList() != nullptr)
        return ScreenModulProject::OnKeyB();
    CGraph* graph = graphWnd_->GetSelectedGraph();
    if (graph == nullptr)
        return false;
    graph->NextEnvelopeFile();
    return true;
}

bool ScreenModulAnalyser::OnKeyTab()
{
    if (!graphWnd_)
        return false;
    // Tab steps the graphs' arrow-key mode back.
    graphWnd_->PrevMode();
    return true;
}

bool ScreenModulAnalyser::OnKeyF2()
{
    if (!graphWnd_)
        return false;
    graphWnd_->ToggleShowAll();
    return true;
}

bool ScreenModulAnalyser::OnKeyF3()
{
    if (!graphWnd_)
        return false;
    graphWnd_->ShowGraphProperties();
    return true;
}

bool ScreenModulAnalyser::OnKeyF10()
{
    if (!graphWnd_)
        return ScreenModulProject::OnKeyF10();
    return graphWnd_->NextSubMode();
}

bool ScreenModulAnalyser::OnKeyMenu3()
{
    // While the bump test sets its trigger the key opens its settings.
    if (subscreen_ && subscreen_->OwnsKeys()) {
        if (!IsMeasuring())
            EditBumpTestInRouteSettings();
        return true;
    }
    return ScreenModulProject::OnKeyMenu3();
}

void ScreenModulAnalyser::RefreshData()
{
    if (subscreen_)
        subscreen_->RefreshData();
}

void ScreenModulAnalyser::RefreshAll()
{
    // A changed "trend axe" of the run-up settings shows at once.
    ApplyTrendAxis();
    if (subscreen_)
        subscreen_->RefreshAll();
}

void ScreenModulAnalyser::RefreshGraph()
{
    // The bump test shows its peaks and counts the hits first.
    if (subscreen_)
        subscreen_->OnTick();
    if (graphWnd_)
        graphWnd_->RefreshDirtyGraphs();
}

void ScreenModulAnalyser::RebuildGraph()
{
    if (subscreen_)
        subscreen_->RebuildGraph();
    if (!graphWnd_)
        return;
    // After a change of the signal source the record preview follows the
    // new source: the old one would draw a record that is closed.
    graphWnd_->RelayoutAndTitle();
    graphWnd_->RefreshAll(false);
}

void ScreenModulAnalyser::ClearOpenSetData()
{
    const AnalyzerSet* set = analyzer_.GetActualSet();
    if (set == nullptr || set->IsSingleCell())
        return;
    const CString title = analyzer_.GetSetTitle();
    if (title.IsEmpty())
        return;
    CString question;
    question.Format(L"%s %s?", lang::Messages::Clear().c_str(), title.GetString());
    if (MsgDlgYesNo(question) != msgbtn::Yes)
        return;
    if (IsTrendView())
        ShowSet();
    analyzer_.ClearSetData(!UsesContinuousRecording());
    if (graphWnd_)
        graphWnd_->RefreshAll(false);
}

void ScreenModulAnalyser::ClearLastData()
{
    if (!graphWnd_ || MsgDlgYesNo(CString(lang::MenuProject::ClearLastDataQuestion())) != msgbtn::Yes)
        return;
    BusyNote note(lang::Messages::Clearing());
    graphWnd_->DeleteNewestHistoryRecord();
}
