#pragma once
// The set of one measuring point of an analyser project: one data buffer
// ("cell") per measurement item under the point, in the order of the items
// (except where a cell was inserted after a given cell or moved). The set
// owns the buffers, never the project; it keeps the project's items in step
// when cells are added, removed, moved or changed, saves the cells' current
// records into the project's data files and reads stored records back.
//
// A cell is known by its cell id, the id of its measurement item. Its
// measure flag is the active flag of that item in the project, its measured
// state the item's state bits.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

namespace k7700
{
class DataBuffer;
struct DataCellTypeParam;
class ProjectAnalyser;
class ProjectBufferLink;
class k7700_item;
struct MeasDefinition;
struct MeasOptions;
struct MeasPointSettings;
} // namespace k7700

class AnalyzerSet
{
  public:
    AnalyzerSet();
    ~AnalyzerSet();
    AnalyzerSet(const AnalyzerSet&) = delete;
    AnalyzerSet& operator=(const AnalyzerSet&) = delete;

    // Forgets project and point and deletes every cell's buffer.
    void Detach();
    // One cell per measurement item under the point (only the active ones
    // with `activeOnly`). False when the point is no measuring point or the
    // project is missing; true also with no cell.
    bool Open(k7700::ProjectAnalyser* project, k7700::k7700_item* point, bool activeOnly);
    // The one cell with that id, active or not.
    bool OpenCell(k7700::ProjectAnalyser* project, k7700::k7700_item* point, int32_t cellId);

    // Writes the project script when its structure changed, then the current
    // record of every measured cell whose record is not saved yet, all with
    // one time stamp. False when the script or any cell could not be
    // written; a failed script leaves every cell unwritten (and modified).
    // After a failure the thread's last error is its cause (none for a
    // failure that is no system error).
    bool Save();
    // Every cell opens its data file in the project and reads its record
    // directory (the cells' own results are not used). False without a
    // project path.
    bool LoadData();
    // Every cell reads its record directory and shows its newest stored
    // record as its current one (saved, not modified), so that an opened
    // point shows what was measured on it last; the data files are closed
    // again (a new record waits for the save). False without a project
    // path.
    bool ShowNewestRecords();
    // Every cell reads its reference curve (the one its own project keeps
    // for its item, else its reference file in the "ref" folder of
    // `project`) and builds its border curves from the border files its
    // project lists for its item. False without a project of the set or
    // without a path of `project`.
    bool LoadReferences(const k7700::ProjectAnalyser& project);

    // Discards the stored results of every cell (its measured state, data
    // file, records and images), then deletes the inactive measurements
    // under the point with their files. The cells keep their current
    // records in memory.
    void ClearData();

    // ------------------------------------------------ editing the cells

    // A new measurement item under the point after the cell `afterCellId`
    // and its cell, inserted after that cell (appended when no cell has the
    // id). The name is the type's language name when empty. The
    // definition's options become `options`, or the defaults when null;
    // the caller's definition is changed in place. Null when no item or no
    // buffer can be made (the item then stays in the project).
    k7700::DataBuffer* CreateBuffer(k7700::MeasDefinition& definition, int32_t afterCellId,
                                    const CString& name, const k7700::MeasOptions* options);
    k7700::DataBuffer* CreateBufferNamed(k7700::MeasDefinition& definition, int32_t afterCellId,
                                         const std::string& utf8Name, const k7700::MeasOptions* options);
    // Deletes the cell and its measurement with all its files; unknown ids
    // are ignored.
    void RemoveBuffer(int32_t cellId);
    // Gives the cell a new data-cell record: in place when the stored data
    // stay readable under it, else through a new cell after it that
    // replaces it. The old cell is kept when its replacement cannot be made
    // (nothing is lost). The cell that holds the record, or null.
    k7700::DataBuffer* ChangeDefinition(const k7700::DataCellTypeParam& record, int32_t cellId, bool rename);
    // Swaps two cells, and their items in the project with `persist`.
    void MoveBuffer(int32_t cellId, int32_t otherCellId, bool persist);
    // Takes over the options, alarm assignments and view settings of the
    // cells of `other` with the same id and a compatible record.
    void MatchTo(const AnalyzerSet& other);
    // Stores new measuring-point settings when they differ; a point linked
    // to the database keeps its settings unless forced.
    void SetPointSettings(const k7700::MeasPointSettings& settings, bool force);
    // Stored data exist for the point (for a one-cell set: for its cell);
    // `deep` counts records folders as well.
    bool HasStoredData(bool deep) const;

    // ------------------------------------------------ stored records

    // first / last: the earliest and latest stored record over all cells
    // (first starts at all bits set, last at 0).
    void GetTimeRange(sys::FILETIME& first, sys::FILETIME& last) const;
    // out: lowered to the earliest record time after t over all cells.
    void GetNextTime(const sys::FILETIME& t, sys::FILETIME& out) const;
    // out: raised to the latest record time before t over all cells.
    void GetPrevTime(const sys::FILETIME& t, sys::FILETIME& out) const;
    // Channels of the measured cells: all, AC; the same again for the
    // two-channel measurements.
    void CollectChannels(std::set<uint8_t>& channels, std::set<uint8_t>& acChannels,
                         std::set<uint8_t>& twoChannel, std::set<uint8_t>& twoChannelAc) const;

    // Some cell holds a modified current record.
    bool IsModified() const;
    // Every cell holding a current record becomes modified.
    void MarkRecordsModified();
    // Every cell whose current record has the time t becomes modified.
    void MarkBuffersAtTime(const sys::FILETIME& t);
    // The time of the current record of the first cell that holds one (and,
    // with `modifiedOnly`, is modified) and whose time is not zero.
    bool GetCurrentRecordTime(sys::FILETIME& time, bool modifiedOnly) const;

    // The position of the cell, or the cell count when absent.
    size_t IndexOf(int32_t cellId) const;
    k7700::DataBuffer* FindCell(int32_t cellId) const;
    // Some cell's item name equals the name, letter case ignored.
    bool HasCellNamed(const CString& name) const;
    // "%s%02d" of the base and the first counter from 1 whose name no cell
    // has (letter case ignored).
    CString MakeUniqueCellName(const CString& base) const;

    // The measure flag: the cell's item is active in the project.
    bool IsMeasured(const k7700::DataBuffer* cell) const;
    // The measured state bits of the cell's item; 0 when the item is gone.
    uint8_t MeasuredState(const k7700::DataBuffer* cell) const;
    static int32_t CellId(const k7700::DataBuffer* cell);
    static bool HoldsRecord(const k7700::DataBuffer* cell);
    static bool IsRecordModified(const k7700::DataBuffer* cell);
    static sys::FILETIME RecordTime(const k7700::DataBuffer* cell);

    // The project folder (directory joined with the name), empty without a
    // project.
    std::wstring ProjectPath() const;
    k7700::ProjectAnalyser* GetProject() const { return project_; }
    k7700::k7700_item* GetPoint() const { return point_; }
    std::vector<k7700::DataBuffer*>& Cells() { return cells_; }
    const std::vector<k7700::DataBuffer*>& Cells() const { return cells_; }
    bool IsSaved() const { return saved_; }
    bool IsSingleCell() const { return singleCell_; }

  private:
    bool OpenCells(k7700::ProjectAnalyser* project, k7700::k7700_item* point, bool activeOnly,
                   int32_t onlyCellId);
    static std::wstring PathOf(const k7700::ProjectAnalyser& project);
    bool HasProject() const { return project_ != nullptr && point_ != nullptr; }
    const k7700::k7700_item* ItemOf(const k7700::DataBuffer* cell) const;
    // The project folder and its data folder; false without a project.
    bool StoredFolders(std::wstring& path, std::wstring& dataFolder) const;
    // CreateBufferNamed; createdId: the new item's id, or 0 when none was
    // made.
    k7700::DataBuffer* CreateCell(k7700::MeasDefinition& definition, int32_t afterCellId,
                                  const std::string& utf8Name, const k7700::MeasOptions* options,
                                  int32_t& createdId);
    // Copies the options into the cell's item in the project.
    void SetItemOptions(const k7700::DataBuffer* cell, const k7700::MeasOptions& options);

    k7700::ProjectAnalyser* project_ = nullptr; // not owned
    k7700::k7700_item* point_ = nullptr;        // not owned; a type-2 item of project_
    // What the cells' buffers see of the project; lives as long as they do.
    std::unique_ptr<k7700::ProjectBufferLink> link_;
    std::vector<k7700::DataBuffer*> cells_; // owned
    bool saved_ = false;
    bool singleCell_ = false;
};

// The copies of a definition that "All Channels" adds over `count`
// channels: a definition with a second channel field takes the channels in
// pairs (0 and 1, 2 and 3, ...), so that no copy pairs a channel with
// itself; any other one channel by channel (0, 1, 2, ...).
std::vector<k7700::MeasDefinition> all_channel_definitions(const k7700::MeasDefinition& definition,
                                                           uint32_t count);

// "%s%02d" of the base and the first counter from 1 whose name is not
// taken.
CString make_unique_name(const CString& base, const std::function<bool(const CString&)>& taken);
