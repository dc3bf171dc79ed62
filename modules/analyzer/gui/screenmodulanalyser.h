#pragma once
// The analyser page: one page class for the analyser, route, run-up and
// octave modules, the module type deciding the folder, the titles and what
// the lists and menus offer. With no project open the page shows the
// module's projects (control ID 2) and menu 1 creates, copies, renames,
// deletes, clears, locks and exports them; an open project shows the
// children of its current item (control ID 3): machines, points and a
// point's measurements. Enter goes down, Escape up, F9 closes the project.
//
// A chosen point opens as a set: its graphs in the graph window, where
// menu 3 adds, edits and deletes measurements through the measurement
// dialog, Enter measures them through the engine, Escape stops and then goes
// up, and menu 1 saves the results or switches to the trend of the stored
// records.

#include "files/datadisc.h"
#include "files/itemorderfile.h"
#include "model/project/item.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/analyzerprojects.h"
#include "modules/analyzer/sequencetest.h"
#include "ui/pages/screenmodulproject.h"

class AnalyzerGraphSets;
class CGraphWnd;
struct MeasTemplate;
class Processor;
class RouteGalery;
class RoutePreviewWnd;
class Subscreen;
namespace k7700
{
class DataBuffer;
class ExportStage;
struct BumpTestSettings;
} // namespace k7700

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScreenModulAnalyser : public ScreenModulProject, private AnalyzerUi
{
  public:
    static constexpr int kItemList = 3;
    // The mark after the name of an item row whose item has notes.
    static constexpr const wchar_t* kNotesMark = L"\u270E";

    // Menu 1 numbers of the project list.
    static constexpr int kNew = 1, kNewSet = 2, kNewLevel1 = 3, kNewLevel2 = 4, kProjectCopy = 5,
                         kProjectRename = 6, kProjectDelete = 7, kProjectClearData = 8, kClearChecks = 9,
                         kProjectExport = 11, kExportToAnalyzer = 14, kExportToRunup = 15, kLock = 49,
                         kUnlock = 50, kSortAlphabetically = 54, kProjectNotices = 10,
                         kNewBumpTestProject = 56;
    // Menu 1 numbers of the item list.
    static constexpr int kNewItem = 15, kNewBumpTest = 55, kItemCopy = 20, kItemRename = 21, kItemDelete = 22,
                         kItemClearData = 23, kItemNotices = 25, kExportSetsToRunup = 26;
    // Menu 1 numbers of a point's measurement list.
    static constexpr int kNewBasic = 16, kNewAdvanced = 17, kItemInfo = 18, kItemEdit = 19;
    // Menu 1 numbers of the set and trend views.
    static constexpr int kViewTrend = 27, kViewActual = 28, kSaveData = 29, kClearSetData = 30,
                         kClearLastData = 31, kSetNotices = 32;
    // Menu 1 numbers of the running speed (item list at a machine or point,
    // set view).
    static constexpr int kEnterSpeed = 33, kCancelSpeed = 34;
    // Menu 1 numbers of the set view of a point that carries a bump test.
    static constexpr int kBumpTestSettings = 57, kNewBumpTestRun = 58;
    // Menu 3 numbers (the selected graph's measurement).
    static constexpr int kMeasNewAdvanced = 1, kMeasNewBasic = 2, kMeasCopy = 3, kMeasEdit = 4,
                         kMeasDelete = 5, kMeasInfo = 6;
    static constexpr int kMeasExportUff = 7, kMeasExportWav = 8, kMeasExportCsv = 9, kMeasExportCsvAll = 10;
    static constexpr int kMeasExportRecords = 14, kMeasExportRecordsDisc = 15, kMeasLimits = 17;
    // The record lists of those two entries (the side list's control IDs).
    static constexpr int kRecordsToRecorder = 8, kRecordsToDisc = 9;
    // The side list of the basic measurements (the measurement templates).
    static constexpr int kBasicList = 7;

    // `modulType`: the main dialog's module type (1, 2, 3 or 9).
    explicit ScreenModulAnalyser(int32_t modulType);
    ~ScreenModulAnalyser() override;

    // ---- Screen
    void Initialize() override;
    bool CanLeave() override;
    void Cleanup(int code) override;
    CString GetName() override;
    // Where a bump test's meters leave room.
    int MeasEndMessageTop() const override;
    bool HasCurrentData() override;
    void BuildKeyStrip() override;
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    bool OnKeyBack() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnSoftKey1() override;
    bool OnKey(UINT vk) override;
    bool OnKeyTab() override;
    // The graph keys of the key-legend layouts: F2 one graph or all, F3 the
    // selected graph's properties, F10 the next sub-mode of the arrow mode.
    bool OnKeyF2() override;
    bool OnKeyF3() override;
    bool OnKeyF10() override;
    bool OnKeyB() override;
    void OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text) override;
    void FillMenu3(MyListBox* menu) override;
    void OnMenu3Item(int index, int value, CString& text) override;
    bool OnKeyMenu3() override;
    void RefreshData() override;
    void RefreshAll() override;
    // The trends' time axis as the mode and "trend axe" ask for it.
    void ApplyTrendAxis() const;
    void RefreshGraph() override;
    void RebuildGraph() override;

    // ---- the measurement cycle
    // `restart` skips every question (a start the page repeats itself).
    void StartMeas(bool restart) override;
    void StopMeas() override;
    void OnMeasStopped() override;
    void SetupInstrument() override;
    // The engine's modules of the run-up: speed band and reading limit.
    void SetupRunUpModules();
    void ApplyDetectedSpeed(bool detected) override;
    // The run-up module, or a point whose continuous-recording option is
    // on: records are written as they come.
    bool UsesContinuousRecording();
    // Ends a measurement, also a start that failed.
    void FinishMeas(bool advance);
    // True when a set is open; else says "Meas not loaded.".
    bool CheckMeasLoaded();
    // Every buffer to the engine; false when the user stops the start.
    bool AddMeasToEngine(const std::vector<k7700::DataBuffer*>& buffers);
    bool AddGraphMeasToEngine();
    // Asks for the values of the cells entered by hand; `allManual` when
    // nothing is left for the engine.
    void EnterManualValues(const std::vector<k7700::DataBuffer*>& buffers, bool& allManual);
    void EnterManualValue(const CString& caption, k7700::DataBuffer& buffer);
    // Saves the measured records of the set; false when there was nothing
    // to save. A failed save keeps the records in memory, says so and
    // offers to save again.
    bool SaveData();
    // Route: warns of stream errors, overloads and speed faults of the
    // records just measured, then saves.
    void CheckRouteResults(const std::vector<k7700::DataBuffer*>& measured);

    // ---- ScreenModulProject
    bool IsProjectOpen() override;
    bool OpenProject(const CString& name) override;
    void ShowProject() override;
    void ReleaseProject(bool forced) override;
    void FillProjectList() override { BuildProjectList(); }

    // ---- the project list
    void BuildProjectList();
    // The mode's order file of the project list in "<data directory>/Sort";
    // empty without a mode.
    std::wstring GetOrderFilePath() const;
    void SelectProject(const CString& name);
    bool IsProjectListOpen() const;
    // The ticked rows, or the current row when none is ticked.
    std::vector<std::wstring> ChosenProjects() const;
    bool IsChosenProjectLocked() const;
    void NewProject(int level, bool bump);
    // The chosen projects, here and on the data disc, after a question.
    void DeleteProjects();
    void ClearProjects();
    void ClearProjectChecks();
    // Copies the current row's project, prompting with the words of its
    // root's level.
    void CopyProject();
    // Renames the current row's project (and its copy on the data disc);
    // an unchanged name changes nothing.
    void RenameProject();
    // Locks or unlocks the chosen projects once the user has typed the
    // confirmation number the prompt shows.
    static constexpr const wchar_t* kLockConfirmation = L"735";
    void LockProjects(bool lock);
    void CopyToModule(int32_t targetModul);
    // The chosen points of a machine's list, each a run-up project of its own.
    void ExportSetsToRunup();
    // "View Actual" of the item list: the current row's point, or the
    // current row's measurement of the point, shown as its set.
    void OpenCurrentRow();
    void SortAlphabetically();

    // ---- the data disc
    void MarkOnFlash(const std::wstring& name);
    void AskExportToFlash(const std::wstring& name);
    void ExportProjectsToFlash();
    void UpdateDiscMark(const std::wstring& name);

    // ---- the item list and closing
    bool IsItemListOpen() const;
    // False when the user cancels the save question.
    bool ShowItemList();
    bool CloseSetView(bool withCancel, bool ask);
    bool CloseProject(bool exportQuestion, bool withCancel, bool skipSaveQuestion);
    void CloseProjectToList();
    // Escape in the item list: the parent's list with the left item
    // selected, or the project list from the top level.
    void GoUp();
    // Into the child item `id` of the current level (after the save
    // question, with the set view closed); false when it did not happen.
    bool EnterLevel(int32_t id);
    void SelectItemRow(int32_t id);

    // ---- items of the open project
    // `bump`: a measuring point that carries bump-test settings, asked
    // after its name, with one spectrum per bump-test channel under it.
    void NewItem(bool bump);
    // The bump-test settings of a new point (false: cancelled, or the item
    // is no point); they become the template's in-route settings.
    bool EditNewBumpTestSettings(k7700::k7700_item& templ, k7700::BumpTestSettings& settings);
    void AddPointBumpTestItems(const k7700::k7700_item& point, const k7700::BumpTestSettings& settings);
    // The in-route bump-test settings of the open set's point in their
    // dialog; a change is stored with the point and written to the project,
    // and the running bump test takes it.
    void EditBumpTestInRouteSettings();
    void RenameItem();
    void DeleteItems();
    void CopyItem();
    void ClearItemData();

    // ---- notes: of the current project row, of the current item row and
    // of the open set's point ("No set loaded" without one)
    void ProjectNotices();
    void ItemNotices();
    void SetNotices();

    // ---- the set and trend views
    // Shows the open set (the current point's, opened when none is) in the
    // graph window.
    void ShowSet();
    // Chosen point of a machine's list: makes it the current item, opens
    // its set and, unless `show` is false, shows it.
    bool OpenPoint(int32_t pointId, bool show = true);
    // A chosen measurement of a point's list: the set of that one cell.
    bool OpenPointCell(int32_t cellId, bool show = true);
    // A point or measurement just opened (not shown) from the item list:
    // the list closes and the set is shown; in the route, with "route
    // graph visibility" on or a point with an in-route bump test, its
    // measurement starts when `autoStart` is set.
    void OpenRoutePoint(bool autoStart);
    // The sensors the open set's measurements use against the instrument's
    // (the base page's used-sensor check), once after each opening of a
    // machine or point, when the setting for the point's kind asks for it:
    // "check route settings" for a point of the PC database program,
    // "check off route settings" for any other.
    void ShowUsedSensors();
    void CreateGraphWnd();
    void RebuildGraphWnd();
    void DeleteGraphWnd();
    // The stored records of the shown set (or of the chosen row's point or
    // measurement); in the run-up module the trend list of the project.
    void ViewTrend();
    // Key code 72 ('H') of the panel layout while the set is shown and has
    // trend data: the run-up's newest trend part, in the other modules
    // "View Trend".
    bool ShowLatestTrend();
    bool IsTrendView() const;
    // START from the graphs: the view is the actual one and a graph is
    // selected, or, outside the route, the set has no graph at all (START
    // then says that there is nothing to measure).
    bool CanStartFromGraphs() const;
    // What Escape does from the graphs: "View\nActual", "Back" or "Main\nScreen".
    CString GraphEscapeText() const;
    // Status item 1 of the trend view: "Trend/History - <cursor time>", or
    // "No Data" for the time when the reference holds no records.
    static CString TrendPositionText();
    CGraphWnd* GraphWnd() const { return graphWnd_.get(); }
    // The bump test of the open set's point (trigger setting, then the hits
    // into the point's spectra), or null when the point carries none.
    Subscreen* Sub() const { return subscreen_.get(); }
    // The set view: the bump test of the open point, or the graph window.
    bool IsSetView() const { return subscreen_ != nullptr || graphWnd_ != nullptr; }

    // ---- measurements of the open set
    // The item of the selected graph's measurement, or null.
    const k7700::k7700_item* SelectedMeasurement() const;
    void NewAdvancedMeasurement();
    void CopyMeasurement();
    void EditMeasurement();
    void ShowMeasurementInfo();
    void DeleteMeasurement();
    // The alarm limits of the selected graph's measurement in the limits
    // dialog; Save stores and saves them and the graphs draw them.
    void EditLimits();
    bool SelectedGraphOffersLimits() const;
    // The measurement dialog on `definition`; true on Save. `allChannels`
    // (when given) offers the "All Channels" row and takes its answer.
    bool EditMeasDefinition(k7700::MeasDefinition& definition, bool* allChannels, bool viewOnly);
    // Adds the definition to the open set (one per channel with
    // `allChannels`) and writes the project tree. In the route the name is
    // asked first, proposed from `nameBase`.
    void AddNewMeasurement(k7700::MeasDefinition definition, const k7700::MeasOptions* options,
                           const CString& nameBase);
    // Writes a new measurement under the point of the item list, after the
    // current row, and shows it selected; false when it could not be added.
    bool AddMeasurementToPoint(const k7700::MeasDefinition& definition, const CString& name);
    // Asks for a measurement's name until the set has no cell of that name
    // (letter case ignored); false when cancelled.
    bool EnterMeasName(CString& name, const CString& proposal);
    // `base` with the first free two-digit number, with an open set or
    // the item list of a point.
    CString GetNewCellName(const CString& base) const;
    // A measurement can be added: the set view (not the trend), or the
    // item list of a point.
    bool CanAddMeasurement() const;

    // ---- the basic measurements (analyserbasiclist.cpp)
    // Side list 7 with one row per measurement template, `row` selected;
    // nothing when the list is empty.
    void NewBasicMeasurement(int row);
    // A new measurement from the template at `index`.
    void AddBasicMeasurement(int index);
    bool IsBasicListOpen() const;
    // The keys of the open list: F2 a new template after the current row,
    // F3 deletes the current row's, Right shows its definition.
    void InsertBasicMeasurement();
    void DeleteBasicMeasurement();
    void ShowBasicMeasurement();
    bool OnDialogKeyF2() override;
    bool OnDialogKeyF3() override;
    bool OnDialogKeyRight() override;

    // ---- export of measured data to the data disc (analyserexport.cpp)
    // The notes of the set's point dated on the day of its shown record,
    // on one line, for the CSV files.
    std::string GetCsvNotes() const;
    void ExportCsv();
    void ExportCsvAll();
    void ExportUff();
    void ExportWav();
    void AddExportRows(MyListBox* menu);
    // True when `value` is an export entry of menu 3 (and it ran).
    bool OnExportItem(int value);

    // ---- export of a measurement's records (analyserexport.cpp)
    bool ShowsRecord() const;
    std::wstring GetRecordsFolder() const;
    bool HasRecordsToExport() const;
    // `listId`: kRecordsToRecorder or kRecordsToDisc.
    void ChooseRecordsToExport(int listId);
    void ExportCheckedRecords(bool toDisc);
    std::wstring RecordExportPrefix() const;
    // True when the records were copied and moved into place.
    bool ExportRecords(bool toDisc, const std::vector<std::wstring>& names);
    void OnDialogResult(WPARAM code, LPARAM id, int value, int index, CString& text) override;

    // ---- the trend list of the open project (analysertrendlist.cpp)
    // Side list 4: one row per trend part, named by its time, the row's
    // value its index in the model's trend list.
    static constexpr int kTrendList = 4;
    // Menu 1 numbers of the trend list.
    static constexpr int kTrendDelete = 38, kTrendExport = 39;
    bool IsTrendListOpen() const;
    // Shows the parts the model has read, `row` selected (-1: the part
    // open as the reference, if any).
    void ShowTrendList(int row);
    // The ticked rows' values, or the current row's when none is ticked.
    std::vector<int> ChosenTrends() const;
    void AddTrendListEntries(MyListBox* menu);
    // True when `value` is an entry of the trend list's menu (and it ran).
    bool OnTrendListEntry(int value);
    // Asks, then deletes the chosen parts' folders and shows the list again.
    void DeleteTrends();
    // Copies the chosen parts into the project's folder on the data disc,
    // unticking each once copied; stops at the first failure.
    void ExportTrendsToFlash();
    // The part as the reference set; false (said in an "Error" box) when it
    // does not open.
    bool OpenTrendPart(const CString& name);
    void OnTrendListResult(WPARAM code, int value);

    // ---- the pictures beside the item list (routegalery.cpp)
    // Makes the gallery for the open item list, or deletes it when none is
    // open; its shown state is kept for the next one.
    void UpdateGalery();
    RouteGalery* Galery() const { return galery_.get(); }
    // ---- the values beside the item list (routepreview.cpp)
    // Makes the preview for an open item list below the project's top
    // level, or deletes it when there is none.
    void UpdateRoutePreview();
    RoutePreviewWnd* RoutePreview() const { return routePreview_.get(); }

    // ---- the endurance test (analyserautotest.cpp)
    static constexpr UINT_PTR kTestTimer = 1111;
    // "Test" of the main menu: with the test functions unlocked, at the top
    // level of an open project.
    bool IsShortcut31Available() override;
    void OnMainMenuClosed() override;
    void StartTest();
    void FinishTest();
    void StartTestTimer();
    void OnTimer(UINT_PTR id) override;
    void OnTestTick();
    // Opens the selected entry of the item list: a machine's points, or a
    // point.
    void OpenSelected();
    void AutoTestStep();
    void AutoTestLeavePoint();
    CString TestDelayText() const;
    // The measuring point's speed text of the status line: the entered
    // linear speed ("LS:"), the diameter ("D:") and the running speed, each
    // where the point uses it; "undef" where it is used but not known.
    CString PointSpeedText();
    // "Clear Data" of the set and the trend view: the stored results of the
    // open set, after a question; the records on screen are saved again
    // unless the set records continuously.
    void ClearOpenSetData();
    // "Clear Last Data" of the trend view: the newest stored record of every
    // cell, after a question.
    void ClearLastData();
    // A project of the older format: converted when the user agrees, then
    // listed and selected, not opened.
    void ConvertOldProject(const CString& name);
    SequenceTest* Test() const { return test_.get(); }
    // While the test runs a start asks neither about a low battery nor
    // about measured data it replaces.
    bool IsAutoTestRunning() const { return test_ != nullptr; }
    // The test's clock; with handTestTicks the caller gives the ticks
    // (OnTestTick) instead of the page's timer.
    TestClock testClock = SystemClockNow;
    bool handTestTicks = false;

    // ---- the running speed typed by the user
    // Menu entries 33 ("Enter speed", or the linear form when a linear
    // speed is usable) and, once a speed was entered, 34 ("Cancel speed",
    // linear when it is a linear speed).
    void AddSpeedEntries(MyListBox* menu);
    // Asks for the speed and keeps it as the entered speed of the machine
    // or point on screen; true on OK.
    bool EnterRunningSpeed();
    void CancelRunningSpeed();

    Analyzer& Model() { return analyzer_; }
    const AnalyzerMode& Mode() const { return mode_; }
    AnalyzerProjects& Projects() { return *projects_; }
    const std::wstring& DataDir() const { return dataDir_; }

  private:
    // An item the PC database program made (either of its ids set), in the
    // route: never deleted.
    bool IsLinkedItem(const k7700::k7700_item& item) const;
    // A running measurement has a module that waits for the user's trigger
    // (manual, manual sequential, or a start on the control key).
    bool WaitsForManualTrigger();
    FtionBool<ScreenModulAnalyser> trendUpdateKey_{this, &ScreenModulAnalyser::ShowLatestTrend};
    // The lists' "Notices" key: the notes of the chosen project or item.
    FtionVoid<ScreenModulAnalyser> projectNoticesKey_{this, &ScreenModulAnalyser::ProjectNotices};
    FtionVoid<ScreenModulAnalyser> itemNoticesKey_{this, &ScreenModulAnalyser::ItemNotices};
    // The extra key of the open list acts while a row is chosen and none
    // is ticked (nor, on the project list, locked).
    void UpdateListNoticesKey();
    bool OnSoftKey3() override;
    // AnalyzerUi
    void ShowBusy(const std::wstring& text) override;
    void CloseBusy() override;
    uint32_t Ask(const std::wstring& text, uint32_t buttons) override;

    // Asks for the name of a new item until `add` makes it (or the user
    // cancels), then saves the tree; an item the disc does not take is
    // taken back.
    // `add` setting `*cancelled` ends it without a message.
    void AddNamedItem(const CString& prompt, const CString& proposal,
                      const std::function<k7700::k7700_item*(const CString&, std::vector<CString>&)>& add,
                      const bool* cancelled = nullptr);
    // The chosen item ids of the item list, and their names.
    std::vector<std::wstring> ChosenItemNames() const;
    std::vector<int32_t> ChosenItems() const;
    // Writes the project script after a change of the tree; false (with
    // the error shown under `heading`) when it could not be written.
    bool SaveTree(const CString& heading);
    void RebuildProjectListAt(int index);
    void AddItemRow(MySelectDlg& list, const k7700::k7700_item& child, int level);
    // The buffers a start measures: the marked graphs' when a graph window
    // is shown, else the model's.
    std::vector<k7700::DataBuffer*> BuffersToMeasure();
    // The part of a first start a restart skips: the ALL/EMPTY question,
    // clearing, the values entered by hand and the speed measurement. False
    // when the start ends there.
    bool PrepareBuffers(const std::vector<k7700::DataBuffer*>& buffers);
    // Every measurement of the open set holds a record and all is saved.
    bool IsPointComplete();
    // The save question of the set; a failed save is reported and offered
    // again. False when the view must stay.
    bool QuerySaveSet(bool withCancel);
    RECT GraphArea();
    // The bump test of the open set's point when it carries one and none
    // runs yet; deleting it deletes its panel and text line.
    void CreateSubscreen();
    void DeleteSubscreen();
    // Asks until the name is valid (a base name: also without "."); false
    // when cancelled.
    bool AskExportName(const CString& prompt, CString& name, bool baseName, bool numeric);
    // Runs the job behind the progress dialog and moves what it wrote into
    // place when it completed; false when cancelled or failed.
    bool RunExport(Processor& job, k7700::ExportStage& stage);

    int32_t modulType_;
    Analyzer analyzer_;
    AnalyzerMode mode_;
    std::wstring dataDir_;
    std::unique_ptr<AnalyzerProjects> projects_;
    DataDiscExchange disc_;
    std::array<k7700::k7700_item, 4> newItem_;
    ItemOrderFile sort_;
    std::unique_ptr<class BusyNote> busy_;
    std::unique_ptr<AnalyzerGraphSets> sets_;
    std::unique_ptr<CGraphWnd> graphWnd_;
    // Refers to the set's buffers through analyzer_ and draws over the
    // graph area: it goes before either.
    std::unique_ptr<Subscreen> subscreen_;
    std::unique_ptr<RoutePreviewWnd> routePreview_;
    std::unique_ptr<RouteGalery> galery_;
    std::unique_ptr<SequenceTest::Page> testDriver_;
    std::unique_ptr<SequenceTest> test_;
    bool galeryShown_ = true;
    CString recordListTitle_, recordListOk_, recordListCancel_;
    bool exportQuestion_ = false;
    // The answer EMPTY: buffers holding a record are neither cleared nor
    // measured.
    bool measureEmptyOnly_ = false;
    // The start in progress was asked for by the user's START (Enter), not
    // made by opening a route point or by the route test: a set with
    // nothing to measure is then told as such.
    bool startAsked_ = false;
    // "Nothing to Meas" in a box and in the log: the start has no
    // measurement to run.
    void SayNothingToMeasure();
    // The used sensors were checked for the machine or point opened last.
    bool sensorsChecked_ = false;
    // The last answer of the save question (kAnswer...).
    uint32_t lastAnswer_ = 0;
    // The trend view of the reference set now open.
    void ShowReferenceTrend();
    CString trendTitle_, trendOk_, trendCancel_, trendMenu_;
    // Texts the open lists point at.
    CString listTitle_, okText_, escapeText_, menuText_, noticesText_, viewTrendText_;
    CString basicTitle_, basicOk_, basicCancel_, basicInsert_, basicDelete_;
    // A template's definition in the user's units.
    k7700::MeasDefinition BasicDefinition(const MeasTemplate& templ) const;
};
