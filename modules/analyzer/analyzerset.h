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
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

namespace k7700
{
class DataBuffer;
class ProjectAnalyser;
class ProjectBufferLink;
class k7700_item;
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
    bool Save();
    // Every cell opens its data file in the project and reads its record
    // directory (the cells' own results are not used). False without a
    // project path.
    bool LoadData();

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
    bool HasProject() const { return project_ != nullptr && point_ != nullptr; }
    const k7700::k7700_item* ItemOf(const k7700::DataBuffer* cell) const;

    k7700::ProjectAnalyser* project_ = nullptr; // not owned
    k7700::k7700_item* point_ = nullptr;        // not owned; a type-2 item of project_
    // What the cells' buffers see of the project; lives as long as they do.
    std::unique_ptr<k7700::ProjectBufferLink> link_;
    std::vector<k7700::DataBuffer*> cells_; // owned
    bool saved_ = false;
    bool singleCell_ = false;
};
