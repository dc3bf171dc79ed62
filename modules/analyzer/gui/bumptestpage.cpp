/*
 * Runs a measuring page that ties together stored settings, the data buffers made from them, a
 * sub-screen that leads through the phases, and a graph window. Editing the settings rebuilds the
 * buffers and the sub-screen; the sub-screen then creates graphs and starts the measurement
 * through callbacks into the page. A start hands either the sub-screen's buffers or the page's own
 * to the engine, ticks are passed on to the sub-screen and the graphs, and OnMeasStopped tidies
 * up. The page owns its buffers while the graph window gets plain pointers to them, so engine and
 * graphs have to go before the buffers are replaced.
 */
#include "modules/analyzer/gui/bumptestpage.h"

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/pointsettings.h"
#include "engine/measengine.h"
#include "files/fsutils.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/layerwnd.h"
#include "model/buffer/databuffer.h"
#include "model/project/projectbufferlink.h"
#include "platform/gui/vkeys.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/paramsnewdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>
#include <mutex>

using namespace k7700;

namespace
{

// The analyser's folder, in the data directory and on the data disc.
const wchar_t kAnalyzerFolder[] = L"KR7analyser";

// The rows over `settings` under `conditions`.
ParamList settings_rows(BumpTestSettings& settings,
                        std::shared_ptr<DataCellTypeParam::ParamsConditions> conditions)
{
    BumpTestSettingsParams params;
    params.settings = &settings;
    params.conditions = std::move(conditions);
    return params.ToParamList();
}

} // namespace

ParamList BumpTestStoreRows(BumpTestSettings& settings)
{
    // The instrument's channel conditions give the rows of the channel count
    // and the channels, so that these are stored and read back too.
    return settings_rows(settings, GlobalInstrument().GetParamsConditions(false, &GlobalSettings()));
}

// `settings` must point to an object before the rows are asked for; EditSettings sets it before it
// opens the dialog. The conditions are kept in the record as well, shared with the rows.
ParamList BumpTestSettingsRecord::ToParamList() const
{
    conditions = GlobalInstrument().GetParamsConditions(false, &GlobalSettings());
    return settings_rows(*settings, conditions);
}

ScreenModulBumpTest::ScreenModulBumpTest() : m_settings(GlobalSettings().unitsType) {}

ScreenModulBumpTest::~ScreenModulBumpTest()
{
    // The engine measures the buffers below: it goes first.
    if (engine_) {
        engine_->StopAll();
        engine_->Close();
        engine_.reset();
        MeasEngineGuiUtils::Destroy();
    }
    // The sub-screen holds callbacks into this page and the graph window has plain pointers into
    // m_buffers, so both are released before the buffers.
    m_subscreen.reset();
    m_graphWnd.reset();
    m_buffers.clear();
}

void ScreenModulBumpTest::Initialize()
{
    ScreenModul::Initialize();
    GlobalConfig().ReloadIfChanged();
    // The stored values must be in m_settings before BuildBuffers, which derives the buffers from
    // them.
    GlobalConfig().LoadParamList(kBumpTestSettingsSection, BumpTestStoreRows(m_settings), false);
    BuildBuffers();
    RefreshKeys();
    UpdateTitle();
}

// The dialog comes up with the page. EditSettings also creates the sub-screen, even when the
// dialog is cancelled, so the page has one from here on.
void ScreenModulBumpTest::OnOpened()
{
    EditSettings();
}

int ScreenModulBumpTest::MeasEndMessageTop() const
{
    return m_subscreen ? m_subscreen->MessageTop() : 0;
}

void ScreenModulBumpTest::Cleanup(int)
{
    countDown_.reset();
    if (engine_)
        EndEngine();
    DeleteGraphs();
}

// The dialog works on a copy, so a cancel leaves m_settings, the buffers and an existing
// sub-screen as they were. OK replaces the sub-screen even if no value changed, while the buffers
// are rebuilt and the configuration saved only when the settings differ from before.
void ScreenModulBumpTest::EditSettings()
{
    const BumpTestSettings before = m_settings;
    ShowStatusText(CString(lang::BumpTest::BumpTestSettings()));
    ParamsNewDlgTemplate<BumpTestSettingsRecord> dialog;
    BumpTestSettings edited = m_settings;
    dialog.record.settings = &edited;
    if (dialog.DoModal(false)) {
        // The old sub-screen and graphs go before BuildBuffers, which frees the buffers that the
        // graphs point to.
        m_subscreen.reset();
        DeleteGraphs();
        m_settings = edited;
        if (m_settings != before) {
            BuildBuffers();
            GlobalConfig().SaveParamList(kBumpTestSettingsSection, BumpTestStoreRows(m_settings));
            GlobalConfig().Save();
        }
    }
    if (!m_subscreen)
        CreateSubscreen();
    RefreshKeys();
    UpdateTitle();
}

// The route is filled from the settings once, here; that is why EditSettings drops the sub-screen
// after OK, so that a new one is built from the new values. The three callbacks remove the graphs,
// create them and start measuring, and create them without a start.
void ScreenModulBumpTest::CreateSubscreen()
{
    BumpTestInRouteSettings route;
    route.FromSettings(m_settings);
    m_subscreen = std::make_unique<BumpTestSubscreen>(
        this, this, route, [this] { DeleteGraphs(); },
        [this] {
            CreateGraphs();
            StartMeas(true);
        },
        [this] { CreateGraphs(); }, BumpTestSubscreen::kPageMode);
}

// Frees the old buffers, so no engine or graph window may still use them when this is called.
void ScreenModulBumpTest::BuildBuffers()
{
    m_buffers.clear();
    const std::vector<k7700_item> items = m_settings.ToItems(GlobalSettings().unitsType);
    for (size_t i = 0; i < items.size(); ++i) {
        MeasItem item = ProjectBufferLink::ToMeasItem(items[i]);
        // The id comes from the position in the item list, not from the position in m_buffers: if
        // the second of three items yields no buffer, the remaining two keep the ids 1 and 3.
        item.id = static_cast<int32_t>(i + 1);
        std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&item, nullptr));
        if (buffer)
            m_buffers.push_back(std::move(buffer));
    }
}

// Fills the caller's vector and returns it, so the call can stand as an argument. The pointers
// stay owned by the page and end with the next BuildBuffers.
std::vector<DataBuffer*>& ScreenModulBumpTest::GetBuffers(std::vector<DataBuffer*>& buffers)
{
    buffers.clear();
    for (const auto& buffer : m_buffers)
        buffers.push_back(buffer.get());
    return buffers;
}

void ScreenModulBumpTest::CreateGraphs()
{
    DeleteGraphs();
    // Without a sub-screen, or with one that gives no usable area, the empty rectangle leads to
    // the fallback below, which takes the page's client area.
    RECT area = m_subscreen ? m_subscreen->GetGraphArea() : RECT{0, 0, 0, 0};
    if (area.right <= area.left || area.bottom <= area.top) {
        GetClientRect(&area);
        RECT page{};
        GetWindowRect(&page);
        // The page's top on the screen is subtracted to get a position inside the page: content
        // starting at 120 on a page whose top is at 80 gives 40. The max keeps the graphs from
        // starting above the client area.
        area.top = std::max<LONG>(area.top, ScreenContentTop() - page.top);
    }
    m_graphWnd = std::make_unique<CGraphWnd>(this, &KeyStrip1(), nullptr, area);
    std::vector<DataBuffer*> buffers;
    m_graphWnd->AddGraphsFromList(GetBuffers(buffers));
    // A bump test detects no speed: its titles keep no field for one.
    for (CGraph* graph : m_graphWnd->graphs)
        graph->showSpeed = false;
    m_graphWnd->SelectGraph(0);
}

// Ends the engine as well, so a caller that only wants the graphs gone, such as the sub-screen's
// callback, also ends a measurement.
void ScreenModulBumpTest::DeleteGraphs()
{
    if (engine_)
        EndEngine();
    m_graphWnd.reset();
}

// ---- the measurement ----------------------------------------------------------------

void ScreenModulBumpTest::StartMeas(bool)
{
    // The test for the sub-screen covers the rest of the method, which uses it without asking
    // again.
    if (IsMeasuring() || !m_subscreen)
        return;
    UpdateTitle();
    if (CheckBattery(true))
        return;
    if (!MeasEngineGuiUtils::CanStart())
        return;
    // A hit phase without a usable peak goes back to trigger setting here,
    // so this start measures what the sub-screen's phase needs.
    m_subscreen->BeforeStart();
    // Chosen after BeforeStart, since that call can change the phase. An active sub-screen brings
    // its own buffers; otherwise those of the page are measured.
    std::vector<DataBuffer*> buffers;
    if (m_subscreen->IsActive())
        buffers = m_subscreen->GetBuffers();
    else
        GetBuffers(buffers);
    // A level of 5 becomes 10 and one of 95 becomes 90. The limited value stays in m_settings, so
    // the next settings dialog and the exports see it too.
    m_settings.trigger_level = std::clamp<uint32_t>(m_settings.trigger_level, 10, 90);
    SetupInstrument();
    EngineStartSteps steps;
    // Each buffer's warnings may stop the start; the spectra of the last
    // hits are cleared only once every buffer was added, so a start that
    // stops there keeps them.
    steps.askWarnings = [](const std::vector<CString>& warnings) {
        // Only the stop answer ends the start; any other result of the box lets it go on.
        CMsgDlg box(CString(lang::Messages::Warning()), msgbtn::RunMeas | msgbtn::StopMeas, 0, CString());
        box.SetLines(warnings);
        return box.DoModal() != static_cast<int>(msgbtn::StopMeas);
    };
    // These are the page's own buffers, even when the sub-screen's are the ones to be measured.
    // Each is locked just while it is cleared, and the graphs are redrawn afterwards so that they
    // no longer show the old spectra.
    steps.afterAdds = [this] {
        for (const auto& buffer : m_buffers) {
            std::lock_guard guard(buffer->GetLock());
            buffer->Clear();
        }
        if (m_graphWnd)
            m_graphWnd->RefreshAll(false);
    };
    m_errors.clear();
    bool cancelled = false;
    // A start the user cancelled shows no error box. Both ways of failing run through
    // OnMeasStopped, so an engine set up halfway and an active sub-screen are ended as after a
    // normal measurement.
    if (!StartEngine(buffers, m_errors, m_subscreen->WantsFastTimer(), steps, cancelled)) {
        if (!cancelled && !m_errors.empty())
            MsgDlgOkJoined(CString(lang::Messages::Error().c_str()), m_errors);
        OnMeasStopped();
        return;
    }
    CreateCountDown();
    m_subscreen->AfterStart();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulBumpTest::StopMeas()
{
    StopEngine();
}

// Also reached from a failed start, so nothing here may rely on data having been measured. The
// engine is ended first; the sub-screen finishes before the graphs are redrawn, and keys and title
// come last because they depend on the state the earlier steps leave.
void ScreenModulBumpTest::OnMeasStopped()
{
    EndEngine();
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
    if (m_subscreen && m_subscreen->IsActive())
        m_subscreen->Finish();
    if (m_graphWnd)
        m_graphWnd->RefreshAll(false);
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}

// The sub-screen has the first say; when it is absent or returns false, the general setup of the
// base class is used.
void ScreenModulBumpTest::SetupInstrument()
{
    if (m_subscreen == nullptr || !m_subscreen->SetupInstrument())
        ScreenModul::SetupInstrument();
}

// The sub-screen comes first: it has callbacks that create and delete the graphs, so m_graphWnd is
// tested only after its tick. A tick redraws just the graphs marked dirty, unlike RefreshData.
void ScreenModulBumpTest::RefreshGraph()
{
    if (m_subscreen)
        m_subscreen->OnTick();
    if (m_graphWnd)
        m_graphWnd->RefreshDirtyGraphs();
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
}

void ScreenModulBumpTest::RefreshData()
{
    if (m_graphWnd)
        m_graphWnd->RefreshAll(false);
    if (m_subscreen)
        m_subscreen->RefreshData();
}

void ScreenModulBumpTest::RefreshAll()
{
    if (m_graphWnd)
        m_graphWnd->RefreshAll(false);
    if (m_subscreen)
        m_subscreen->RefreshAll();
}

// The graph window is only refreshed here, not created again; the rebuilding is left to the
// sub-screen.
void ScreenModulBumpTest::RebuildGraph()
{
    if (m_graphWnd)
        m_graphWnd->RefreshAll(false);
    if (m_subscreen)
        m_subscreen->RebuildGraph();
}

// ---- keys ---------------------------------------------------------------------------

bool ScreenModulBumpTest::OnKeyMenu3()
{
    if (!IsMeasuring())
        EditSettings();
    return true;
}

// Enter starts nothing while a remote connection exists or a measurement runs, but is still
// reported as handled.
bool ScreenModulBumpTest::OnKeyEnter()
{
    if (!IsRemoteConnected() && !IsMeasuring())
        StartMeas(false);
    return true;
}

bool ScreenModulBumpTest::OnKeyEscape()
{
    if (IsMeasuring())
        StopMeas();
    else
        Leave();
    return true;
}

bool ScreenModulBumpTest::OnKeyTab()
{
    if (m_graphWnd)
        m_graphWnd->PrevMode();
    return true;
}

bool ScreenModulBumpTest::OnKeyF3()
{
    if (m_graphWnd)
        m_graphWnd->ShowGraphProperties();
    else
        TogglePreviewShowingAll();
    return true;
}

bool ScreenModulBumpTest::OnKeyF10()
{
    if (m_graphWnd)
        m_graphWnd->NextMode();
    return true;
}

// The repeat count serves as the step, so one call can stand for several presses of an arrow key.
bool ScreenModulBumpTest::OnKey(UINT vk)
{
    const int step = RepeatCount();
    if (!m_graphWnd) {
        // Without graphs the arrows move the record preview that shows all.
        return PreviewArrowKey(vk) || Screen::OnKey(vk);
    }
    switch (vk) {
    case VK_LEFT:
        return m_graphWnd->CursorLeft(step);
    case VK_RIGHT:
        return m_graphWnd->CursorRight(step);
    case VK_UP:
        return m_graphWnd->OnKeyPrev(step);
    case VK_DOWN:
        return m_graphWnd->OnKeyNext(step);
    default:
        return Screen::OnKey(vk);
    }
}

void ScreenModulBumpTest::BuildKeyStrip()
{
    SoftKeys::SetKeyText(8, CString(lang::Menu::BumpTestSettings().c_str()), !IsMeasuring(), nullptr,
                         &menuKey3);
}

// The first owner wins: the engine's note, then a sub-screen that owns the keys, then the page. In
// the last case the graph window's keys are set or all keys cleared first, so that the page's own
// entries are written over them and survive.
void ScreenModulBumpTest::FillKeys()
{
    if (SetEngineNoteKeys())
        return;
    if (m_subscreen && m_subscreen->OwnsKeys()) {
        SoftKeys::ClearKeys();
        m_subscreen->FillKeys();
        return;
    }
    if (m_graphWnd)
        SetGraphWndKeys(m_graphWnd.get(), GetKeyContext(), false);
    else
        SoftKeys::ClearKeys();
    BuildKeyStrip();
    const bool idle = !IsMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, lang::Buttons::Start(), idle, nullptr, &enterKey);
    SoftKeys::SetKeyText(softkey::kEscape, idle ? lang::Buttons::Back() : lang::Buttons::Stop(), true,
                         nullptr, &escapeKey);
    // The zoom and control keys take every function key.
    if (!m_graphWnd || GetKeyContext() <= 1)
        SetRunKey();
}

void ScreenModulBumpTest::SetRunKey()
{
    // The panel's Enter shows only its arrow: START and STOP are also on a
    // function key that says so, which the page's other keys leave free.
    const bool idle = !IsMeasuring();
    SoftKeys::SetKeyText(softkey::kF9, idle ? lang::Buttons::Start() : lang::Buttons::Stop(), true, nullptr,
                         idle ? &enterKey : &escapeKey);
}

void ScreenModulBumpTest::FillMenuKeysOld(bool exports)
{
    KeyLegend& legend = NormalKeyLegend();
    if (IsMeasuring()) {
        // While measuring, these keys are blanked and switched off, so no menu is offered that
        // could change the page under the engine.
        for (int key = KeyLegend::kF5Key; key <= 9; ++key)
            legend.SetKeyText(key, nullptr, CString(), 0, 0);
        return;
    }
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, exports ? CString(lang::MenuProject::Export()) : CString(),
                      exports ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::Menu::Sensors(), 1, 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::Menu::BumpTestSettings(), 1, 0);
    legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
    legend.SetKeyText(9, nullptr, lang::Menu::MainScreen(), 1, 0);
}

void ScreenModulBumpTest::FillKeysOld()
{
    if (m_subscreen && m_subscreen->OwnsKeys()) {
        m_subscreen->FillKeysOld();
        // The menus and the way back stay the page's while the trigger is
        // set.
        FillMenuKeysOld(false);
        return;
    }
    // The menu keys are set before the test for an open list, so they are there in both cases. The
    // export key is offered only once something was measured.
    FillMenuKeysOld(HasMeasuredSpectra());
    if (SetOpenListKeysOld())
        return;
    KeyLegend& legend = NormalKeyLegend();
    const bool idle = !IsMeasuring();
    legend.UpdateIcons();
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Start(), idle ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, idle ? lang::Buttons::Back() : lang::Buttons::Stop(), 1,
                      0);
    if (m_graphWnd) {
        m_graphWnd->UpdateKeyLegend();
    } else {
        // No graph window is there to set these keys, so they are switched off here; otherwise
        // they would keep the state from when graphs were shown.
        for (int key : {KeyLegend::kShiftKey, KeyLegend::kTabKey, KeyLegend::kF2Key, KeyLegend::kF3Key,
                        KeyLegend::kRightKey, KeyLegend::kLeftKey, KeyLegend::kDownKey, KeyLegend::kUpKey})
            legend.SetKeyEnabled(key, 0, 0);
    }
}

bool ScreenModulBumpTest::HasMeasuredSpectra() const
{
    // The spectra live in the page: a measured one holds a record in memory,
    // none stored in a file before it is exported.
    if (m_buffers.empty())
        return false;
    // The first buffer answers for all of them. The lock is held for the read because a running
    // engine may be working on the same buffer.
    DataBuffer& first = *m_buffers.front();
    std::lock_guard guard(first.GetLock());
    return first.hasRecord != 0;
}

void ScreenModulBumpTest::UpdateTitle()
{
    if (!m_subscreen)
        return;
    // The result tells which field the hint of an open list has taken: 0 leaves field 0 alone and
    // only the status is written, 1 leaves field 1 alone and only the title is written, and with
    // any other value both are written.
    const int hint = ShowListHint();
    if (hint != 0)
        KeyStrip1().SetText(m_subscreen->GetTitle(), 0, CMyStatusBar::kLeft);
    if (hint != 1)
        KeyStrip1().SetText(m_subscreen->GetStatusText(), 1, CMyStatusBar::kLeft);
}

// ---- menu 1: the exports -------------------------------------------------------------

void ScreenModulBumpTest::FillMenu1(MyListBox* menu)
{
    menu->AddTextRow(CString(lang::MenuAnalyzer::ExportToAnalyzer().c_str()), kMenuExportToAnalyzer, true);
    menu->AddTextRow(CString(lang::MenuMeas::ExportToKR7_DISC().c_str()), kMenuExportToFlash, true);
}

void ScreenModulBumpTest::OnMenu1Item(int, int value, CString&)
{
    if (value == kMenuExportToAnalyzer)
        ExportToAnalyzer();
    else if (value == kMenuExportToFlash)
        ExportToFlash();
}

// The current point settings are filled in first and the bump test settings attached afterwards,
// so that the first step cannot overwrite them. The conversion is the same one the sub-screen
// gets.
MeasPointSettings ScreenModulBumpTest::MakePointSettings() const
{
    MeasPointSettings point;
    GetCurrentPointSettings(GlobalInstrument(), point);
    point.bump_test = std::make_unique<BumpTestInRouteSettings>();
    point.bump_test->FromSettings(m_settings);
    return point;
}

// Gives the page's own buffers, never those of an active sub-screen. The pointers are not owned by
// the caller.
std::vector<DataBuffer*> ScreenModulBumpTest::ExportedBuffers() const
{
    std::vector<DataBuffer*> buffers;
    for (const auto& buffer : m_buffers)
        buffers.push_back(buffer.get());
    return buffers;
}

void ScreenModulBumpTest::ExportToAnalyzer()
{
    ExportBuffers(join_path(app_paths().data_dir, kAnalyzerFolder),
                  CString(lang::MenuAnalyzer::ExportToAnalyzer().c_str()), MakePointSettings(),
                  ExportedBuffers(), CString(lang::Moduls::BumpTest().c_str()));
}

void ScreenModulBumpTest::ExportToFlash()
{
    // The class name is needed: this class's ExportToFlash without parameters hides the one of the
    // base class, which does the export.
    ScreenModul::ExportToFlash(MakePointSettings(), ExportedBuffers(),
                               CString(lang::Moduls::BumpTest().c_str()));
}
