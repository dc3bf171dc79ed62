#pragma once
// The analyser model: the open analyser project, the page's position in its
// tree (the current item), the measuring point whose measurements are on
// screen (the actual set), an optional reference set, and the state of
// continuous saving. The analyser page, the waveform-animation page and the
// record run each own one. Everything runs on one thread (the user
// interface's, or the record run's).
//
// The model never throws to its owner: failures come back as k7700 result
// codes, texts in the caller's error list, or false and null results.
// Questions and busy notes go through an `AnalyzerUi` the page installs;
// without one (the record run) nothing is shown and nothing is asked. Save
// errors on closing are shown through the utility layer's message box.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "core/base/unitconv.h"
#include "model/buffer/buffersprovider.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

namespace k7700
{
class DataBuffer;
struct DataCellTypeParam;
class ProjectAnalyser;
class k7700_item;
struct MeasDefinition;
struct MeasOptions;
struct MeasPointSettings;
} // namespace k7700

class AnalyzerSet;
class MeasEngine;

// The names of a piece of continuous saving in run-up mode: its folder in
// the project folder, and the current trend name published for the
// recording.
struct TrendNames {
    std::wstring folder;
    std::wstring current;
};
// From the split time; with `bothTimes` (replayed data, whose times lie in
// the past) the present local time comes first.
TrendNames make_trend_names(const sys::FILETIME& splitTime, bool bothTimes, const sys::FILETIME& nowLocal);

// What the model shows or asks through the page.
class AnalyzerUi
{
  public:
    virtual ~AnalyzerUi() = default;
    virtual void ShowBusy(const std::wstring& text) = 0;
    // Closes the busy note and dispatches the messages that arrived
    // meanwhile, dropping keyboard and mouse input.
    virtual void CloseBusy() = 0;
    // The message box with the buttons of `buttons` (message-box flags: Yes
    // 0x8, No 0x4, Cancel 0x200000); the flag of the button pressed.
    virtual uint32_t Ask(const std::wstring& text, uint32_t buttons) = 0;
};

// Buttons of the message box as the model asks.
constexpr uint32_t kAnswerNo = 0x4;
constexpr uint32_t kAnswerYes = 0x8;
constexpr uint32_t kAnswerCancel = 0x200000;

class Analyzer : public k7700::IBuffersProvider
{
  public:
    // The running speed the user entered for the machine and the measuring
    // point on screen: a rotational speed, or a linear speed of a roll or
    // pulley whose diameter is known. Entries live as long as the machine
    // (main entry) and the point (rotational entry) stay the same.
    class SpeedInfo
    {
      public:
        struct SpeedHz {
            double speed = 0.0;     // Hz
            bool fromPoint = false; // the point's nominal speed
        };

        // The entered speed in Hz, else the point's nominal speed when a
        // Merol measurement of the set is measured, else 0.
        SpeedHz& GetSpeedHz(SpeedHz& out) const;
        // The point's diameter, or no value.
        k7700::ValueWithUnit GetDiameter() const;
        // The rotational entry when it has a unit, else the main entry.
        const k7700::ValueWithUnit& GetEnteredSpeed() const;
        bool HasEnteredSpeed() const { return GetEnteredSpeed().IsAbove(0.0); }
        bool IsLinearSpeedPossible() const { return linearPossible_; }
        bool HasDiameter() const;
        bool IsLinearSpeedUsable() const { return linearPossible_ && (point_ == nullptr || HasDiameter()); }
        bool IsSpeedRequired() const { return (machine_ != nullptr && speedMode_ == 2) || linearPossible_; }
        bool IsSpeedUsed() const { return (machine_ != nullptr && speedMode_ != 0) || linearPossible_; }
        bool HasSetPoint() const { return point_ != nullptr; }
        // A linear speed (velocity unit) or a rotational one (frequency
        // unit); what the machine and point cannot take is ignored.
        void SetSpeed(const k7700::ValueWithUnit& value, int source);
        void SetMainSpeed(const k7700::ValueWithUnit& value, int source);
        // Sets the entered speed to 0 (keeping its kind); false when none
        // was entered.
        bool CancelSpeed();
        int GetMainSource() const { return mainSource_; }
        int GetRotationalSource() const { return rotationalSource_; }

      private:
        friend class Analyzer;
        explicit SpeedInfo(const Analyzer& owner) : owner_(owner) {}
        // Takes the machine and point now on screen.
        void Refresh();

        const Analyzer& owner_;
        const k7700::ProjectAnalyser* project_ = nullptr;
        const k7700::k7700_item* machine_ = nullptr;
        const k7700::k7700_item* point_ = nullptr;
        k7700::ValueWithUnit main_;
        int mainSource_ = 0;
        k7700::ValueWithUnit rotational_;
        int rotationalSource_ = 0;
        uint8_t speedMode_ = 0;
        bool linearPossible_ = false;
    };

    Analyzer();
    ~Analyzer() override;
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    // Not owned; null: nothing is shown or asked.
    void SetUi(AnalyzerUi* ui) { ui_ = ui; }

    // ------------------------------------------------ projects and sets

    // Opens the project `name` in `directory`. *error: 13 for a missing
    // argument, the load's code otherwise, 0 on success; the texts of a
    // failed load are appended, joined by line feeds, to *errors. A project
    // that loaded from its backup script counts as opened (code 0).
    bool OpenProject(const wchar_t* directory, const wchar_t* name, int* error, std::vector<CString>* errors);
    // Saves the script and the extras when they changed, then Close. Save
    // errors are shown and do not stop the closing.
    void CloseProject();
    // Deletes the sets and the projects without saving.
    void Close();

    // The actual set: the measurements of the measuring point with that id
    // (active ones only), each showing its newest stored record. False for
    // an id that is no measuring point; the previous set is closed in any
    // case.
    bool OpenSet(int32_t pointId);
    // The actual set holding the one measurement `cellId` of the point.
    bool OpenSetCell(int32_t pointId, int32_t cellId);
    void CloseSet();

    // The reference set: the stored data of the actual point.
    bool OpenReference();
    void CloseReference();
    bool LoadReferenceData();

    // Saves the actual set; false without one or when a save failed.
    bool SaveSet();
    // Asks whether to save a modified set (when the setting "ask save data"
    // is on). False when the user cancels, and when the user chose to save
    // and the save failed, so that the caller does not drop the data.
    bool QuerySaveSet(bool withCancel);
    bool IsModified() const;

    // Before every start: the actual point takes the sensors of the
    // instrument's channels as they are set up now (a point linked to the
    // database keeps its own).
    void PrepareMeasurement();
    // What the engine of a measurement of the actual set takes from the set
    // and the program's settings, the same for the page's START and the
    // record run (after BeginInit, before the cells are added): the line
    // frequency of motor-current cells that give none, the speed check
    // (counted only while speed checks are enabled), and the speed source
    // of the set's point, which every module follows when it gives a speed.
    void PrepareEngine(MeasEngine& engine) const;
    // The actual set's SetPointSettings; nothing without a set.
    void SetPointSettings(const k7700::MeasPointSettings& settings, bool force);

    // ------------------------------------------------ the set's buffers

    // k7700::IBuffersProvider: the actual set's cells whose measure flag is
    // on, in set order.
    std::vector<k7700::DataBuffer*>& GetBuffers(std::vector<k7700::DataBuffer*>& buffers) override;
    void CollectMeasuredBuffers(std::vector<k7700::DataBuffer*>& buffers) const;
    std::vector<k7700::DataBuffer*>* GetActualBuffers();
    std::vector<k7700::DataBuffer*>* GetReferenceBuffers();
    // The actual set's measuring point, or null.
    k7700::k7700_item* GetSetPoint() const;
    bool HasMeasuredCells() const;
    // Every cell of the actual set holds a current record (true without a
    // set).
    bool AllCellsHaveRecord() const;

    // ------------------------------------------------ forwarded to the actual set
    // (each does nothing, or answers null or false, without a set)

    k7700::DataBuffer* CreateBuffer(k7700::MeasDefinition& definition, int32_t afterCellId,
                                    const CString& name, const k7700::MeasOptions* options);
    void RemoveBuffer(int32_t cellId);
    // Removes every cell, the last first.
    void RemoveAllBuffers();
    k7700::DataBuffer* ChangeBufferDefinition(const k7700::DataCellTypeParam& record, int32_t cellId,
                                              bool rename);
    void MarkBuffersAtTime(const sys::FILETIME& t);
    // The FILETIME is zeroed first.
    bool GetCurrentRecordTime(sys::FILETIME& time, bool modifiedOnly) const;
    void CollectChannels(std::set<uint8_t>& channels, std::set<uint8_t>& acChannels,
                         std::set<uint8_t>& twoChannel, std::set<uint8_t>& twoChannelAc) const;
    bool SetHasStoredData(bool deep) const;
    // Swaps two cells in the actual set (stored in the project) and in the
    // reference set (stored only when the reference has its own project).
    void MoveBuffer(int32_t cellId, int32_t otherCellId);
    // Discards the stored results of the actual set; nothing while a
    // reference is open or for a one-cell set. With `markModified` the
    // records on screen are saved again by the next save.
    void ClearSetData(bool markModified);

    // The reference set's stored records over time.
    void GetReferenceTimeRange(sys::FILETIME& first, sys::FILETIME& last) const;
    void GetReferenceNextTime(const sys::FILETIME& t, sys::FILETIME& out) const;
    void GetReferencePrevTime(const sys::FILETIME& t, sys::FILETIME& out) const;

    // ------------------------------------------------ the project tree
    // (each needs a project and a current item; errors get the language
    // text of the project's result code)

    void SetCurrentItem(k7700::k7700_item* item) { currentItem_ = item; }
    // Closes the set, then moves down to a child that is no measurement;
    // the current item after the move.
    k7700::k7700_item* EnterChild(int32_t id);
    // Closes the set, then moves up unless at the top level.
    k7700::k7700_item* GoToParent();
    // The current item has the type of the project's first item.
    bool IsAtRootLevel() const;
    k7700::k7700_item* GetChild(int32_t id) const;
    k7700::k7700_item* GetNextChild(int32_t id) const;
    k7700::k7700_item* GetMachine() const;
    void GetChildren(std::vector<k7700::k7700_item*>& children, int32_t parentId) const;
    void GetCurrentChildren(std::vector<k7700::k7700_item*>& children) const;
    uint8_t GetMeasuredState(int32_t id) const;
    bool ItemHasStoredData(int32_t id, bool deep) const;

    k7700::k7700_item* AddChild(const CString& name, int32_t afterId, const k7700::MeasDefinition* definition,
                                std::vector<CString>* errors);
    k7700::k7700_item* InsertItemCopy(const k7700::k7700_item& templ, int32_t afterId,
                                      std::vector<CString>* errors);
    // `checkName` refuses a name a child of the parent already has.
    k7700::k7700_item* InsertItemCopyUnder(const k7700::k7700_item& templ, int32_t parentId, int32_t afterId,
                                           std::vector<CString>* errors, bool checkName = true);
    k7700::k7700_item* CopyItem(int32_t sourceId, const CString& name,
                                const k7700::MeasDefinition* definition, std::vector<CString>* errors);
    void SetMeasDefinition(int32_t id, const k7700::MeasDefinition& definition);
    bool RenameChild(int32_t id, const CString& name, std::vector<CString>* errors);
    bool DeleteItem(int32_t id, std::vector<CString>* errors);
    bool DeleteItemData(int32_t id, std::vector<CString>* errors);
    bool ClearChecks(int32_t id, std::vector<CString>* errors);
    // Exact comparison (letter case counts).
    bool HasChildNamed(const CString& name) const;
    CString MakeUniqueChildName(const CString& base) const;
    bool HasCellNamed(const CString& name) const;
    CString MakeUniqueCellName(const CString& base) const;

    CString GetProjectName() const;
    CString GetProjectPath() const;
    // "project/machine/point/..." from the top level down to the item.
    CString GetItemPathText(const k7700::k7700_item* item) const;
    CString GetSetPathText() const;
    CString GetSetTitle() const;
    CString GetProjectTitle() const;

    // The project extras: alarm definitions and assignments.
    Json::Value GetAlarmDefinitions() const;
    void GetItemAlarms(Json::Value& alarms, int32_t id) const;
    void SetItemAlarms(int32_t id, const Json::Value& alarms, const Json::Value& definitions);
    void SetProjectExtra(const char* key, const Json::Value& value);
    Json::Value GetProjectExtra(const char* key) const;

    // ------------------------------------------------ continuous saving

    // Opens the measured cells' data files for appending: the actual
    // project's (`runUp` false) or those of a new trend sub-project named
    // by the split time (`runUp` true). Failures are logged and set the
    // write budget's failure flag.
    void StartContinuousSaving(bool runUp);
    // Closes the files; a trend sub-project is rewritten from the present
    // cells, or removed when it received no data.
    void StopContinuousSaving();
    // The time-stamped sub-folders of the project folder, in time order.
    void ReadTrendList();
    bool HasTrendSubprojects() const;
    CString GetLastTrendName() const;
    CString GetTrendName(size_t index) const;
    void ClearTrendList() { trendList_.clear(); }
    // The trend sub-project as the reference set.
    bool OpenTrendReference(const wchar_t* name);
    // Deletes a trend sub-project that is not open as reference.
    bool DeleteTrendSubproject(const wchar_t* name, std::vector<CString>* errors);
    bool IsReferenceProject(const wchar_t* name) const;
    CString GetReferenceProjectName() const;

    // The running-speed entries, refreshed for the machine and point now on
    // screen.
    SpeedInfo& GetSpeedInfo();

    // ------------------------------------------------ state

    // The page's position in the project tree: the first item after
    // opening; null without a project.
    k7700::k7700_item* GetCurrentItem() const { return currentItem_; }
    k7700::ProjectAnalyser* GetProject() const { return treeActual_.get(); }
    AnalyzerSet* GetActualSet() const { return setActual_.get(); }
    AnalyzerSet* GetReferenceSet() const { return setReference_.get(); }
    // The project's first item is no measuring point.
    bool IsTopLevelNotAPoint() const { return topLevelNotAPoint_; }
    bool IsProjectChanged() const { return projectChanged_; }
    void MarkProjectChanged() { projectChanged_ = true; }

  private:
    // Deletes the actual set, taking over its saved flag.
    void DropActualSet();
    void DropReference();
    // Saves the project's script and extras when they changed; the details
    // name the project in the logged error.
    void SaveProjectChanges(k7700::ProjectAnalyser& project, const wchar_t* scriptDetail,
                            const wchar_t* extrasDetail);
    bool OpenActualSet(int32_t pointId, int32_t cellId);
    // Appends the language text of a non-zero code; true for 0.
    static bool Report(int32_t code, std::vector<CString>* errors);
    // The project that holds the alarm assignments shown: the reference
    // project when one is open.
    k7700::ProjectAnalyser* AlarmProject() const;

    AnalyzerUi* ui_ = nullptr;
    k7700::k7700_item* currentItem_ = nullptr; // inside treeActual_
    std::unique_ptr<k7700::ProjectAnalyser> treeActual_;
    std::unique_ptr<AnalyzerSet> setActual_;
    // Only while a trend sub-project is open as reference; a reference
    // taken from the actual project has none of its own.
    std::unique_ptr<k7700::ProjectAnalyser> treeReference_;
    std::unique_ptr<AnalyzerSet> setReference_;
    std::unique_ptr<k7700::ProjectAnalyser> treeTrend_;
    std::vector<CString> trendList_;
    bool topLevelNotAPoint_ = false;
    bool projectChanged_ = false;
    SpeedInfo speedInfo_{*this};
    bool runUpSaving_ = false;
};
