#pragma once
// The analyser project: a tree of items (root, machines, measuring places,
// measurements) held in one vector in pre-order with an index from item id
// to position, the project's folder on disc (root directory + project name)
// and its script file.
//
// The script ("script" in the project folder): u32 version 5, u32 0, then
// the items one after another in pre-order, with no count and no end mark.
// Saving goes through the one save protocol (platform/sys/safesave.h): the
// new script is written into a fresh hidden file beside it and flushed, the
// previous script is kept as "script.backup" and the new one renamed into
// place. Loading sets an unreadable script aside as "script.damaged" (or
// the next free "script.damaged1", ...: a damaged copy kept before is never
// overwritten) and falls back to the backup; a "script.tmp" left by a save that wrote through
// that name stays when it holds a complete script (it may be the newest
// save) and is removed when it was cut short.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "model/buffer/reference.h"
#include "model/project/item.h"
#include "model/project/itemtree.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class Stream;

// Results of the project operations (beside the stream's codes).
constexpr int32_t kProjectOk = 0;
constexpr int32_t kProjectRenameFailed = 1;
constexpr int32_t kProjectOtherVersion = 3;
constexpr int32_t kProjectOldVersion = 4;
constexpr int32_t kProjectDataNotShared = 5;
constexpr int32_t kProjectNameExists = 9;
constexpr int32_t kProjectInvalidName = 12; // no plain folder name
constexpr int32_t kProjectBadParent = 16;
constexpr int32_t kProjectParentIsMeas = 17;
constexpr int32_t kProjectEmptyName = 18;
constexpr int32_t kProjectUnreachable = 30;
constexpr int32_t kProjectNoItem = 31;
constexpr int32_t kProjectKindMismatch = 32;
constexpr int32_t kProjectLockRemains = 24;
constexpr int32_t kProjectFailed = 24; // a folder operation failed
constexpr int32_t kProjectLocked = 33;

inline constexpr const wchar_t* kScriptName = L"script";
inline constexpr const wchar_t* kScriptTmpSuffix = L".tmp";
inline constexpr const wchar_t* kScriptBackupSuffix = L".backup";
inline constexpr const wchar_t* kInfoName = L"info";
inline constexpr const wchar_t* kLockName = L"lock";
inline constexpr const wchar_t* kReferencesName = L"references";

constexpr uint32_t kScriptVersion = 5;
// The highest version word a newer program may write: format versions
// count up one at a time from 3, so one that does not fit a byte is no
// version but damage.
constexpr uint32_t kNewestPossibleScriptVersion = 255;

// The project summary "info": "INFO", u32 1, then a versioned block.
struct ProjectInfo {
    uint32_t block_size = 17;
    uint8_t status = 0; // bit 0 all measured, bit 1 any flagged, bit 2 some measured
    uint32_t root_kind = 0;
    sys::FILETIME time{};
};

// The measured states of a run of measurements, summed up as the status
// byte: `allValue` when every one is measured (and there is one), 4 when
// some are, 0 when none is; plus 2 when any is flagged.
struct MeasuredTally {
    void Add(uint8_t state)
    {
        seen = true;
        all = all && (state & 1) != 0;
        any = any || (state & 1) != 0;
        flagged = flagged || (state & 2) != 0;
    }
    uint8_t Status(uint8_t allValue) const
    {
        return static_cast<uint8_t>((seen && all ? allValue : any ? 4 : 0) | (flagged ? 2 : 0));
    }

    bool seen = false;
    bool all = true;
    bool any = false;
    bool flagged = false;
};

class Project
{
  public:
    virtual ~Project() = default;

    const std::wstring& RootDir() const { return root_; }
    const std::wstring& Name() const { return name_; }
    // The project folder: root directory joined with the project name.
    std::wstring Folder() const;

    // Moves the folder of `oldName` to `newName` in `rootDir`: 9 when the new
    // one exists, 12 for a name that is no plain folder name, 24 when the
    // move fails, else 0.
    static int32_t RenameDir(const std::wstring& rootDir, const std::wstring& newName,
                             const std::wstring& oldName);

  protected:
    uint8_t flags_[4] = {};
    std::wstring root_;
    std::wstring name_;
};

class ProjectAnalyser : public Project
{
  public:
    ProjectAnalyser() = default;
    ProjectAnalyser(const ProjectAnalyser&) = delete;
    ProjectAnalyser& operator=(const ProjectAnalyser&) = delete;
    ~ProjectAnalyser() override = default;

    using ItemVector = std::vector<std::unique_ptr<k7700_item>>;

    // Walks of the pre-order vector from a start position: EnumeratorItems
    // the start item and its subtree (when it stops, its position is the
    // first one after the subtree), EnumeratorChildren the direct children,
    // EnumeratorSiblings the later siblings.
    class Enumerator
    {
      public:
        Enumerator(const ItemVector& items, uint32_t position);
        virtual ~Enumerator() = default;
        virtual bool IsValid() const = 0;
        virtual void Next() = 0;
        k7700_item* Current() const;
        uint32_t Position() const { return position_; }

      protected:
        bool Inside() const { return position_ < items_->size(); }
        const k7700_item& At(uint32_t position) const { return *(*items_)[position]; }

        const ItemVector* items_;
        uint32_t position_;
        const k7700_item* start_ = nullptr;
    };
    class EnumeratorItems : public Enumerator
    {
      public:
        EnumeratorItems(const ItemVector& items, uint32_t position) : Enumerator(items, position) {}
        bool IsValid() const override;
        void Next() override { ++position_; }
    };
    class EnumeratorChildren : public Enumerator
    {
      public:
        EnumeratorChildren(const ItemVector& items, uint32_t position);
        bool IsValid() const override;
        void Next() override;
    };
    class EnumeratorSiblings : public Enumerator
    {
      public:
        EnumeratorSiblings(const ItemVector& items, uint32_t position);
        bool IsValid() const override;
        void Next() override;
    };

    // ------------------------------------------------------ lookup
    // Position of the item; the item count for an absent id (-1 included).
    uint32_t IndexOf(int32_t id) const;
    k7700_item* GetItem(int32_t id) const;
    k7700_item* GetChild(int32_t parentId, int32_t id) const;
    k7700_item* GetRoot() const;
    k7700_item* GetParent(int32_t id) const;
    std::vector<k7700_item*> GetChildren(int32_t id) const;
    std::vector<k7700_item*> GetSubtree(int32_t id) const;
    bool Contains(int32_t id) const { return index_.count(id) != 0; }
    uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
    k7700_item* ItemAt(uint32_t position) const;
    const ItemVector& Items() const { return items_; }
    std::vector<k7700_item*> ItemPointers() const;
    // The first position after the subtree of the item at `position`.
    uint32_t SubtreeEnd(uint32_t position) const;
    int32_t NewId() const;
    // The root's kind; 3 for an empty project.
    uint32_t GetRootKind() const;
    bool NameExists(int32_t parentId, const char* name, uint32_t codePage) const;
    // 0 none measured, 1 all measured, 4 some; + 2 when any is flagged.
    uint8_t GetSubtreeStatus(int32_t id) const;
    // Whether the item has measured data on disc.
    bool HasData(int32_t id, bool withRecords) const;
    // False for an inactive measurement without data.
    bool IsKept(const k7700_item& item) const;
    // True when a direct child measuring place has a value above 0 in its
    // settings.
    bool HasPlaceWithValue(int32_t id) const;
    bool SubtreeHasData(int32_t id, bool withRecords) const;
    // The "references" file positioned at the item's record; false when the
    // file is not open or holds no record of the id.
    bool GetReference(int32_t id, Stream*& stream);

    // ------------------------------------------------------ editing
    int32_t CreateItem(k7700_item** out, int32_t parentId, int32_t positionId, const char* name,
                       uint32_t codePage, bool checkName);
    int32_t InsertItem(k7700_item** out, int32_t parentId, int32_t positionId, const k7700_item& templ,
                       bool checkName);
    void PushBack(std::unique_ptr<k7700_item> item);
    void InsertAt(std::unique_ptr<k7700_item> item, uint32_t position);
    // The items, in their order, from min(position, size) on.
    void InsertRangeAt(std::vector<std::unique_ptr<k7700_item>> items, uint32_t position);
    // Appends a copy with the given parent; no checks.
    void AddItem(const k7700_item* item, int32_t parentId);
    // The new item count; the count when the position is outside.
    uint32_t RemoveAt(uint32_t position);
    void ReplaceAt(const k7700_item& item, uint32_t position, bool structural);
    int32_t UpdateItem(const k7700_item& item, bool structural);
    void Clear();
    int32_t RenameItem(int32_t parentId, int32_t id, const char* name, uint32_t codePage, bool checkName);
    // Copies the subtree of `sourceId` (inactive measurements left out, links
    // and results cleared, fresh ids) right after the source.
    int32_t CopyItem(k7700_item** out, int32_t parentId, int32_t sourceId, const char* name,
                     uint32_t codePage);
    // Exchanges two items of one parent (meant for leaves).
    int32_t SwapItems(int32_t parentId, int32_t id, int32_t otherId);
    void SwapAt(uint32_t position, uint32_t other);

    // The nearest machine at or above the item; null when none.
    k7700_item* GetMachine(int32_t id) const;
    // The next sibling, inactive measurements skipped.
    k7700_item* GetNextSibling(int32_t parentId, int32_t id) const;
    k7700_item* FindByCellId(int32_t cellId) const;
    bool IsRootLinked() const;
    bool IsMachineTree() const;

    // ------------------------------------------------------ deleting
    // The nine options of DeleteItem and DeleteRange.
    struct DeleteOptions {
        bool clear_status = false;
        bool delete_data = false;
        bool delete_reference = false;
        bool drop_borders = false;
        bool drop_limits = false;
        bool delete_notices = false;
        bool remove = false;
        bool drop_previous = false;
        bool drop_kept = false;
    };
    static DeleteOptions AllOptions();

    int32_t DeleteItem(int32_t parentId, int32_t id, const DeleteOptions& options);
    void DeleteRange(uint32_t first, uint32_t end, const DeleteOptions& options);
    int32_t DeleteItemFully(int32_t parentId, int32_t id);
    // Removes a measurement without data; one with data becomes inactive.
    int32_t DeleteMeasurement(int32_t parentId, int32_t id, k7700_item** out = nullptr);
    int32_t DeleteMeasurementData(int32_t parentId, int32_t id, bool dropPrevious);
    int32_t PurgeInactive(int32_t id);
    static void ResetMeasurement(k7700_item& item, bool dropPrevious, bool dropKept);
    int32_t ResetAndDeleteData(k7700_item& item, bool dropPrevious, bool dropKept);
    static void DeleteItemFiles(const std::wstring& folder, int32_t id);

    // ------------------------------------------------------ extension data
    // The member, or the null value.
    const Json::Value& GetExtension(const char* member) const;
    void SetExtension(const char* member, const Json::Value& value);
    const Json::Value& GetAlarms() const;
    bool HasAlarms() const;
    void SetAlarms(const Json::Value& alarms);
    const Json::Value& GetLimits(int32_t id) const;
    void SetLimits(int32_t id, const Json::Value& limits, const Json::Value& defaultAlarms);
    // The item's border files in the project's "borders" folder; stored
    // names that would lead out of that folder are left out.
    std::vector<std::wstring> GetBorderFiles(int32_t id) const;
    int32_t SaveExtension();
    std::wstring GetExtensionPath() const;

    // ------------------------------------------------------ flags
    bool IsStructureModified() const { return flags_[0] != 0; }
    bool IsContentModified() const { return flags_[1] != 0; }
    bool IsOpen() const { return flags_[2] != 0; }
    bool IsSaved() const { return flags_[3] != 0; }
    bool IsExtensionModified() const { return extension_modified_; }
    Json::Value& Extension() { return extension_; }

    // ------------------------------------------------------ script file
    // How the last Load found the script: whole; damaged and replaced by its
    // previous version (whole, or its items before a damage of its own); or
    // damaged, readable and without a whole previous version (the items that
    // could be read were loaded, the rest are lost; a copy of the damaged
    // script is kept aside).
    enum class ScriptLoad { Whole, FromBackup, ItemsLost };
    int32_t Load(const std::wstring& rootDir, const std::wstring& name, bool readOnly);
    ScriptLoad LastLoad() const { return last_load_; }
    // Where the last Load kept the damaged script ("script.damaged", or
    // "script.damaged1", ... beside copies kept before); empty when it kept
    // none.
    const std::wstring& KeptDamaged() const { return kept_damaged_; }
    int32_t Save();
    int32_t SaveAs(const std::wstring& rootDir, const std::wstring& name);
    int32_t ReadScript(const std::wstring& path);
    int32_t WriteItems(Stream& stream) const;
    // The items up to the script's end: kProjectOk at an end between items,
    // the stream's error when the script ends inside an item.
    int32_t ReadItems(Stream& stream);
    std::wstring GetScriptPath() const;
    void Close();
    void Reset();
    int32_t NewInMemory(const k7700_item* root);
    // A project of the first item (a measuring place) and those later items
    // that are its measurements.
    int32_t NewFromPoint(const std::vector<const k7700_item*>& items);
    // Creates the folder, drops all measured results and saves the project
    // and its extension data there.
    int32_t SaveAsNew(const std::wstring& rootDir, const std::wstring& name);

    // A readable listing of the tree, "script.txt" in the project folder.
    void DumpScript() const;
    // Equal items at every position, the same measured data on disc and the
    // same "script.kr7" and "error.kr7" markers.
    bool IsSameAs(const ProjectAnalyser& other) const;
    // On an object that names a folder and holds no items: a new script of a
    // measuring place with one measurement per readable data file of the
    // "data" folder (its id and type record from the file's first record).
    int32_t RebuildFromData();

    // Check marks: the subtree's (or every) measurement gets state 0, with a
    // line in "clearchecks"; 24 when the line cannot be written.
    int32_t ClearChecks(int32_t parentId, int32_t id);
    int32_t ClearAllChecks();
    // Deletes every measured folder and resets every measurement.
    int32_t ClearMeasurements(bool dropPrevious, bool dropKept);
    // Deletes the project's folders of measured data and its trend
    // sub-projects with what the program wrote in them; a folder, file or
    // link it never writes stays and is named in the main log. False at the
    // first deletion that fails.
    static bool RemoveMeasuredFolders(const std::wstring& rootDir, const std::wstring& name);
    std::wstring GetClearLogPath() const;

    // ------------------------------------------------------ project folders
    // Creates the folder and a saved script holding a copy of `root` (its
    // own parent); `fill` may add items before the save. A failed save
    // removes the new folder again.
    static int32_t CreateNew(const std::wstring& rootDir, const std::wstring& name, const k7700_item& root,
                             const std::function<void(ProjectAnalyser&, const k7700_item&)>& fill = {});
    // The first item of the script; false when it cannot be read.
    static bool ReadRootItem(const std::wstring& folder, k7700_item& root);
    static uint32_t GetRootKindOf(const std::wstring& rootDir, const std::wstring& name);
    static bool IsMachineTreeDir(const std::wstring& rootDir, const std::wstring& name);
    static bool HasDataFolders(const std::wstring& rootDir, const std::wstring& name);
    // The notices file of the root item exists.
    static bool RootHasNotices(const std::wstring& rootDir, const std::wstring& name);
    // Loads the project for writing and clears every check mark (saved when
    // something changed); 0, or the load's or the save's code.
    static int32_t ClearProjectChecks(const std::wstring& rootDir, const std::wstring& name);
    // Loads the project for writing and deletes all its measured data, the
    // previous results included (the tree and the extension data saved when
    // they changed); 0, or the first failing step's code.
    static int32_t ClearProjectMeasurements(const std::wstring& rootDir, const std::wstring& name);
    // A new project `newName` with the tree and the extension data of
    // `sourceName` but no measured data: links and results cleared,
    // inactive measurements left out, ids kept.
    static int32_t CopyStructure(const std::wstring& rootDir, const std::wstring& newName,
                                 const std::wstring& sourceName);
    // The stored summary, or one built from the script (then stored).
    static void GetProjectInfo(const std::wstring& rootDir, const std::wstring& name, ProjectInfo& info);
    static int32_t DeleteProjectDir(const std::wstring& rootDir, const std::wstring& name);

    // 0 for 5 and 6, 4 for 3 and 4, 3 for any other version word.
    static int32_t ClassifyScriptVersion(uint32_t version);
    // Whether a version word of "another version" (3) names one that a
    // newer program may write: above 6 and at most
    // kNewestPossibleScriptVersion. Any other (0, 1, 2, a huge number) no
    // script is ever written with: the first word is damaged.
    static bool IsNewerScriptVersion(uint32_t version);
    static bool ReadInfo(const std::wstring& folder, ProjectInfo& info);
    static bool WriteInfo(const std::wstring& folder, ProjectInfo& info);
    static bool IsLocked(const std::wstring& rootDir, const std::wstring& name);
    static int32_t CreateLock(const std::wstring& rootDir, const std::wstring& name);
    static int32_t RemoveLock(const std::wstring& rootDir, const std::wstring& name);

  private:
    // Sets the open flag, the root directory and the name.
    void PlaceAt(const std::wstring& rootDir, const std::wstring& name);
    // A direct child of the parent has exactly this name (case included).
    bool ChildNamed(int32_t parentId, const std::wstring& name) const;
    void Renumber(std::vector<std::unique_ptr<k7700_item>>& copies, size_t position, int32_t& nextId);
    int32_t LogClearing(const std::string& what, const std::function<int32_t()>& clear);
    void DropMember(const char* member, int32_t id);
    void SetStructureModified() { flags_[0] = 1; }
    void RewriteIndexFrom(uint32_t position);
    // Puts the items read into tree order: 0, 9, 16 or 30.
    int32_t CheckTree();
    void FreeItems();
    // The end of a Load that succeeded: flags, open, references; 0.
    int32_t Opened();
    // Whether the script at `path` reads whole: every item, to its end.
    bool IsWholeScript(const std::wstring& path) const;
    // Keeps a copy of the damaged script that stays in use (one copy for the
    // same bytes) and notes its name as the kept one.
    void KeepDamagedScript(const std::wstring& script);

    std::vector<std::unique_ptr<k7700_item>> items_;
    ReferencesFile references_;
    Json::Value extension_;
    bool extension_modified_ = false;
    ItemIndexMap index_;
    // Set by ReadItems when it skipped a damaged item of the script it reads.
    bool items_dropped_ = false;
    // Set by ReadScript when the script ends inside an item (cut short).
    bool script_cut_ = false;
    ScriptLoad last_load_ = ScriptLoad::Whole;
    std::wstring kept_damaged_;
    // The script whose reading dropped damaged items: the next save into it
    // keeps it first as its ".damaged" copy, so no item's bytes are lost.
    std::wstring dropped_from_script_;
};

} // namespace k7700
