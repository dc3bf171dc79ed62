/*
 * Keeps one buffer per measurement of a measuring point and carries each change to both sides, the
 * buffers in memory and the items in the project. Opening builds the link to the project and then
 * the buffers; records are afterwards read from the project's data folder, edited or written back
 * by the save. The methods share the project, the point, the link and the cell list, and without a
 * project and point they do nothing or report failure. A buffer is tied to its item by id alone,
 * and its own fields are read under its lock. Two free functions supply unique names and
 * per-channel copies of a definition.
 */
#include "modules/analyzer/analyzerset.h"

#include <algorithm>
#include <mutex>

#include "core/base/filetimes.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/meastexts.h"
#include "model/project/measdef.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"

using k7700::DataBuffer;
using k7700::ItemKind;
using k7700::k7700_item;
using k7700::ProjectAnalyser;
using k7700::operator==;

AnalyzerSet::AnalyzerSet() = default;

// The project must still exist at this point, since deleting the buffers may write items back into
// it.
AnalyzerSet::~AnalyzerSet()
{
    Detach();
}

void AnalyzerSet::Detach()
{
    // The buffers go first: they may still write their item back through
    // the link when they close a data file.
    for (DataBuffer* cell : cells_)
        delete cell;
    cells_.clear();
    link_.reset();
    project_ = nullptr;
    point_ = nullptr;
}

bool AnalyzerSet::Open(ProjectAnalyser* project, k7700_item* point, bool activeOnly)
{
    // No item has a negative id here, so -1 switches the filter by cell id off.
    return OpenCells(project, point, activeOnly, -1);
}

bool AnalyzerSet::OpenCell(ProjectAnalyser* project, k7700_item* point, int32_t cellId)
{
    const bool opened = OpenCells(project, point, false, cellId);
    // Set only after OpenCells, which clears the flag at its start. An id that matches no item
    // still counts as opened: the set is then a one-cell set with an empty cell list.
    singleCell_ = opened;
    return opened;
}

bool AnalyzerSet::OpenCells(ProjectAnalyser* project, k7700_item* point, bool activeOnly, int32_t onlyCellId)
{
    // The old contents go before the arguments are tested, so a refused opening leaves an empty
    // set and not the previous point.
    Detach();
    saved_ = false;
    singleCell_ = false;
    if (project == nullptr || point == nullptr || point->data.kind != ItemKind::MeasPlace)
        return false;
    project_ = project;
    point_ = point;
    // The link is made before the first buffer because each buffer receives a plain pointer to it.
    link_ = std::make_unique<k7700::ProjectBufferLink>(*project);
    for (const k7700_item* child : project->GetChildren(point->id)) {
        if (onlyCellId >= 0 && child->id != onlyCellId)
            continue;
        if (activeOnly && !child->data.definition.active)
            continue;
        // Items that are no measurement (or of a type no buffer serves) give
        // no buffer and are left out.
        const k7700::MeasItem item = k7700::ProjectBufferLink::ToMeasItem(*child);
        DataBuffer* cell = DataBuffer::Create(&item, link_.get());
        if (cell != nullptr)
            cells_.push_back(cell);
    }
    return true;
}

// Both outputs are written in either case and are empty on false. The paths are only put together
// here; Save creates the data folder when it is missing.
bool AnalyzerSet::StoredFolders(std::wstring& path, std::wstring& dataFolder) const
{
    path = HasProject() ? ProjectPath() : std::wstring();
    dataFolder = path.empty() ? std::wstring() : k7700::project_data_dir(path);
    return !path.empty();
}

// Works in a fixed order: folders, common time stamp, project script, cells. The script comes
// before the data files, so a script that cannot be written stops the save while the cells still
// hold their records as modified.
bool AnalyzerSet::Save()
{
    // A failure that is no system error leaves no earlier one's cause.
    sys::SetLastError(sys::ERROR_SUCCESS);
    std::wstring path;
    std::wstring dataFolder;
    if (!StoredFolders(path, dataFolder))
        return false;
    if (!k7700::is_dir(dataFolder) && k7700::create_dirs(dataFolder) != 0)
        return false;

    // The stamp is the time of the first cell whose record is modified and has a time. With a
    // first cell already saved, a second modified but without a time and a third modified at
    // 10:00, every cell is given 10:00. When no cell qualifies, the current local time is used.
    sys::FILETIME time{};
    bool found = false;
    for (const DataBuffer* cell : cells_) {
        if (HoldsRecord(cell) && IsRecordModified(cell) && !k7700::is_zero_filetime(RecordTime(cell))) {
            time = RecordTime(cell);
            found = true;
            break;
        }
    }
    if (!found)
        k7700::now_local(time);

    // Only structural changes are written here; changes of item states
    // alone wait for the project to close.
    if (project_->IsStructureModified()) {
        if (project_->Save() != k7700::kProjectOk)
            return false;
        saved_ = true;
    }
    // The loop goes on after a failure, so one bad cell does not keep the others from being saved.
    // If the second of three cells fails with error 5 and the third with 112, the first is written
    // and the caller finds false and error 5.
    bool ok = true;
    uint32_t cause = sys::ERROR_SUCCESS;
    for (DataBuffer* cell : cells_) {
        // A cell whose measure flag is off keeps its record out of the file.
        if (!IsMeasured(cell))
            continue;
        // Each measured cell is called, modified or not; the time and the project path are the
        // same for all of them.
        if (!cell->Save(dataFolder, time, path)) {
            if (ok)
                cause = sys::GetLastError();
            ok = false;
        }
    }
    // The first failed cell's cause is the thread's last error on return,
    // whatever the cells after it did.
    if (!ok)
        sys::SetLastError(cause);
    return ok;
}

bool AnalyzerSet::LoadData()
{
    std::wstring path;
    std::wstring dataFolder;
    if (!StoredFolders(path, dataFolder))
        return false;
    // The data files are left to the cells as opened; ShowNewestRecords closes them again itself.
    for (DataBuffer* cell : cells_)
        cell->Open(dataFolder, path);
    return true;
}

bool AnalyzerSet::ShowNewestRecords()
{
    if (!LoadData())
        return false;
    for (DataBuffer* cell : cells_) {
        // Records are counted from 0, so with 5 stored records the newest is number 4. The test
        // for a count above 0 also keeps the unsigned subtraction from wrapping round to a huge
        // record number.
        const uint32_t count = cell->GetRecordCount();
        // A record that cannot be read leaves the cell empty.
        if (count > 0)
            cell->LoadRecord(count - 1);
        // Closed again: an open data file would take every new record at
        // once, where the user decides what is saved.
        cell->CloseDataFile();
    }
    return true;
}

bool AnalyzerSet::IsModified() const
{
    for (const DataBuffer* cell : cells_) {
        if (HoldsRecord(cell) && IsRecordModified(cell))
            return true;
    }
    return false;
}

void AnalyzerSet::MarkRecordsModified()
{
    // The test and the change happen under one hold of the lock. Asking HoldsRecord first would
    // release it in between, and the record could be gone by the time the mark is set.
    for (DataBuffer* cell : cells_) {
        std::lock_guard guard(cell->lock);
        if (cell->hasRecord)
            cell->modified = 1;
    }
}

void AnalyzerSet::MarkBuffersAtTime(const sys::FILETIME& t)
{
    for (DataBuffer* cell : cells_) {
        std::lock_guard guard(cell->lock);
        // The time is compared only once a record is known to be there, and the lock is held until
        // the mark is set, so the mark belongs to the record that was compared.
        if (cell->hasRecord && cell->currentHeader->time == t)
            cell->modified = 1;
    }
}

// Leaves `time` untouched when it returns false, so a caller may preset a fallback value.
bool AnalyzerSet::GetCurrentRecordTime(sys::FILETIME& time, bool modifiedOnly) const
{
    for (const DataBuffer* cell : cells_) {
        if (!HoldsRecord(cell) || (modifiedOnly && !IsRecordModified(cell)))
            continue;
        const sys::FILETIME t = RecordTime(cell);
        if (!k7700::is_zero_filetime(t)) {
            time = t;
            return true;
        }
    }
    return false;
}

// Answers with the cell count for an unknown id. Callers compare the result with the size before
// using it as an index, and CreateCell uses the same value to append.
size_t AnalyzerSet::IndexOf(int32_t cellId) const
{
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (CellId(cells_[i]) == cellId)
            return i;
    }
    return cells_.size();
}

DataBuffer* AnalyzerSet::FindCell(int32_t cellId) const
{
    const size_t index = IndexOf(cellId);
    return index < cells_.size() ? cells_[index] : nullptr;
}

bool AnalyzerSet::HasCellNamed(const CString& name) const
{
    for (const DataBuffer* cell : cells_) {
        std::wstring cellName;
        {
            // The name is copied under the lock and compared after it is released, which keeps the
            // lock short.
            std::lock_guard guard(cell->lock);
            cellName = cell->GetItem().name;
        }
        if (name.CompareNoCase(CString(cellName)) == 0)
            return true;
    }
    return false;
}

CString AnalyzerSet::MakeUniqueCellName(const CString& base) const
{
    return make_unique_name(base, [this](const CString& name) { return HasCellNamed(name); });
}

CString make_unique_name(const CString& base, const std::function<bool(const CString&)>& taken)
{
    // Tries the numbers in order from 1: with "Set01" and "Set02" taken the result is "Set03". Two
    // digits are the least width, so number 100 gives "Set100". The loop ends only when `taken`
    // refuses a name, so it must not answer true for ever.
    for (int counter = 1;; ++counter) {
        CString candidate;
        candidate.Format(L"%s%02d", static_cast<const wchar_t*>(base), counter);
        if (!taken(candidate))
            return candidate;
    }
}

// Looks the item up by id at each call and keeps no pointer, so an item deleted meanwhile gives
// null. An item that is no measurement gives null too.
const k7700_item* AnalyzerSet::ItemOf(const DataBuffer* cell) const
{
    if (project_ == nullptr || cell == nullptr)
        return nullptr;
    const k7700_item* item = project_->GetItem(CellId(cell));
    return item != nullptr && item->data.kind == ItemKind::Meas ? item : nullptr;
}

// The flag comes from the project's item, not from the buffer's own copy, so a change made in the
// project counts at once. A cell whose item is gone is not measured, and Save passes over it.
bool AnalyzerSet::IsMeasured(const DataBuffer* cell) const
{
    const k7700_item* item = ItemOf(cell);
    return item != nullptr && item->data.definition.active;
}

uint8_t AnalyzerSet::MeasuredState(const DataBuffer* cell) const
{
    const k7700_item* item = ItemOf(cell);
    return item != nullptr ? item->data.definition.state : 0;
}

int32_t AnalyzerSet::CellId(const DataBuffer* cell)
{
    // The helpers from here on take the cell's lock themselves; the methods above call them
    // without holding it.
    std::lock_guard guard(cell->lock);
    return cell->GetItem().id;
}

bool AnalyzerSet::HoldsRecord(const DataBuffer* cell)
{
    std::lock_guard guard(cell->lock);
    return cell->hasRecord != 0;
}

bool AnalyzerSet::IsRecordModified(const DataBuffer* cell)
{
    std::lock_guard guard(cell->lock);
    return cell->modified != 0;
}

sys::FILETIME AnalyzerSet::RecordTime(const DataBuffer* cell)
{
    std::lock_guard guard(cell->lock);
    // Reads the header without asking whether there is a record, so callers test HoldsRecord
    // first.
    return cell->currentHeader->time;
}

std::wstring AnalyzerSet::ProjectPath() const
{
    return project_ != nullptr ? PathOf(*project_) : std::wstring();
}

std::wstring AnalyzerSet::PathOf(const k7700::ProjectAnalyser& project)
{
    // Only a project with neither a directory nor a name counts as having no path; callers take
    // the empty text as a refusal.
    if (project.RootDir().empty() && project.Name().empty())
        return std::wstring();
    return project.Folder();
}

bool AnalyzerSet::LoadReferences(const k7700::ProjectAnalyser& project)
{
    if (!HasProject())
        return false;
    const std::wstring path = PathOf(project);
    if (path.empty())
        return false;
    const std::wstring refFolder = k7700::project_ref_dir(path);
    for (DataBuffer* cell : cells_) {
        cell->LoadReference(refFolder); // a cell without a reference shows none
        cell->LoadBorders();
    }
    return true;
}

// ------------------------------------------------------------ clearing

void AnalyzerSet::ClearData()
{
    if (!HasProject())
        return;
    const std::wstring path = ProjectPath();
    for (const DataBuffer* cell : cells_) {
        // The same lookup and kind test as in ItemOf, which would give only a read-only item.
        k7700_item* item = project_->GetItem(CellId(cell));
        if (item != nullptr && item->data.kind == ItemKind::Meas)
            project_->ResetAndDeleteData(*item, false, false);
    }
    project_->PurgeInactive(point_->id);
}

// ------------------------------------------------------------ editing

DataBuffer* AnalyzerSet::CreateBuffer(k7700::MeasDefinition& definition, int32_t afterCellId,
                                      const CString& name, const k7700::MeasOptions* options)
{
    // A measurement added without a name is named by its one-line
    // description, cut to what an item name holds.
    const std::wstring text = name.IsEmpty()
                                  ? std::wstring(MeasDescriptionText(definition.cell_type, true, true))
                                  : std::wstring(name);
    // The name goes on as UTF-8 because CreateCell announces that code page to the project.
    return CreateBufferNamed(definition, afterCellId, sys::wide_to_utf8(text), options);
}

DataBuffer* AnalyzerSet::CreateBufferNamed(k7700::MeasDefinition& definition, int32_t afterCellId,
                                           const std::string& utf8Name, const k7700::MeasOptions* options)
{
    int32_t createdId = 0;
    // The id of the new item is dropped here, so a caller that gets null cannot tell whether an
    // item was made.
    return CreateCell(definition, afterCellId, utf8Name, options, createdId);
}

DataBuffer* AnalyzerSet::CreateCell(k7700::MeasDefinition& definition, int32_t afterCellId,
                                    const std::string& utf8Name, const k7700::MeasOptions* options,
                                    int32_t& createdId)
{
    createdId = 0;
    if (!HasProject())
        return nullptr;
    k7700_item* created = nullptr;
    if (project_->CreateItem(&created, point_->id, afterCellId, utf8Name.c_str(), sys::CP_UTF8, false) !=
            k7700::kProjectOk ||
        created == nullptr)
        return nullptr;
    // A new graph without options of its own takes the global graph
    // properties' axis scales, peaks list and line setting.
    if (options != nullptr) {
        definition.options = *options;
    } else {
        definition.options = k7700::MeasOptions::Default();
        GlobalSettings().graphProperties.ApplyTo(definition.options, false, false);
    }
    // Handed out before the buffer is tried, so that ChangeDefinition can delete the item when no
    // buffer can be made for it.
    createdId = created->id;
    // The definition is put into a copy of the item, and UpdateItem brings it into the project.
    k7700_item updated = *created;
    updated.data.definition = definition;
    project_->UpdateItem(updated, true);

    // The item is fetched again after the update, so the buffer starts from what the project now
    // holds.
    const k7700::MeasItem item = k7700::ProjectBufferLink::ToMeasItem(*project_->GetItem(updated.id));
    DataBuffer* cell = DataBuffer::Create(&item, link_.get());
    if (cell == nullptr)
        return nullptr;
    // With cells 10, 20 and 30 and a new cell after 20, the position found is 1 and the cell is
    // inserted at 2, giving 10, 20, new, 30. An unknown id gives the cell count, and the cell goes
    // to the end.
    const size_t after = IndexOf(afterCellId);
    cells_.insert(
        after < cells_.size() ? cells_.begin() + static_cast<std::ptrdiff_t>(after) + 1 : cells_.end(), cell);
    return cell;
}

void AnalyzerSet::RemoveBuffer(int32_t cellId)
{
    if (!HasProject())
        return;
    const size_t index = IndexOf(cellId);
    if (index >= cells_.size())
        return;
    // The buffer goes before its item, as in Detach: it may still write the item back when it
    // closes its data file.
    delete cells_[index];
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(index));
    project_->DeleteItemFully(point_->id, cellId);
}

// Ends in one of three ways: the same cell with the new record, a new cell in its place, or null
// with the old cell kept.
DataBuffer* AnalyzerSet::ChangeDefinition(const k7700::DataCellTypeParam& record, int32_t cellId, bool rename)
{
    if (!HasProject())
        return nullptr;
    DataBuffer* cell = FindCell(cellId);
    const k7700_item* oldItem = ItemOf(cell);
    if (cell == nullptr || oldItem == nullptr)
        return nullptr;
    k7700::DataCellTypeParam oldRecord;
    {
        std::lock_guard guard(cell->lock);
        oldRecord = cell->GetItem().typeParam;
    }
    // A renamed measurement is named as a new one would be: by its
    // description, cut to what an item name holds.
    const std::wstring typeName = MeasDescriptionText(record, true, true);
    // The old record decides: if data stored under it stay readable with the new one, the cell
    // keeps its id and files. Without `rename` its name stays as well.
    if (k7700::DataCellTypeParam::IsCompatible(record, oldRecord)) {
        cell->SetTypeParam(record, false);
        if (rename)
            cell->SetItemName(typeName);
        return cell;
    }

    // The measurement is replaced by a new one after it.
    k7700::MeasDefinition definition = k7700::MeasDefinition::Default();
    definition.cell_type = record;
    // Options and name are copied out before the new item is created; the pointer to the old item
    // is not used after that.
    const k7700::MeasOptions oldOptions = oldItem->data.definition.options;
    const std::string name = rename ? sys::wide_to_utf8(typeName) : sys::wide_to_utf8(oldItem->GetName());
    int32_t createdId = 0;
    DataBuffer* replacement = CreateCell(definition, cellId, name, &oldOptions, createdId);
    if (replacement == nullptr) {
        // The old cell stays: a failed replacement must not lose the
        // measurement and its stored data. A new item without a cell goes.
        if (createdId != 0)
            project_->DeleteItemFully(point_->id, createdId);
        return nullptr;
    }
    // The same data type can be shown the same way, so the view settings move over. For another
    // type the old options, which CreateCell has just stored, are replaced by the defaults.
    if (record.dataType == oldRecord.dataType) {
        replacement->CopyViewSettings(cell);
    } else {
        SetItemOptions(replacement, k7700::MeasOptions::Default());
    }
    // The old cell goes last, because it gives the new one its position and its view settings.
    // Replacing 20 by 41 in 10, 20, 30 passes through 10, 20, 41, 30 and ends as 10, 41, 30.
    RemoveBuffer(cellId);
    return replacement;
}

void AnalyzerSet::SetItemOptions(const DataBuffer* cell, const k7700::MeasOptions& options)
{
    const k7700_item* item = ItemOf(cell);
    // Equal options return early, so the project gets no update that changes nothing.
    if (item == nullptr || item->data.definition.options == options)
        return;
    k7700_item updated = *item;
    updated.data.definition.options = options;
    project_->UpdateItem(updated, true);
}

void AnalyzerSet::MoveBuffer(int32_t cellId, int32_t otherCellId, bool persist)
{
    if (!HasProject())
        return;
    const size_t a = IndexOf(cellId);
    const size_t b = IndexOf(otherCellId);
    // Both ids must be known before anything is swapped, so the cells and the project's items
    // cannot get out of step through a wrong id.
    if (a >= cells_.size() || b >= cells_.size())
        return;
    std::swap(cells_[a], cells_[b]);
    if (persist)
        project_->SwapItems(point_->id, cellId, otherCellId);
}

void AnalyzerSet::MatchTo(const AnalyzerSet& other)
{
    if (!HasProject())
        return;
    // Two sets on one project share its items, so the buffers first take over their current state;
    // the record compared below is then the up-to-date one.
    if (project_ == other.project_) {
        for (DataBuffer* cell : cells_)
            cell->RefreshItemFromProject();
    }
    for (size_t i = 0; i < cells_.size(); ++i) {
        DataBuffer* cell = cells_[i];
        const int32_t id = CellId(cell);
        for (size_t j = i; j < other.cells_.size(); ++j) {
            const DataBuffer* source = other.cells_[j];
            if (CellId(source) != id)
                continue;
            // The records are copied under one lock after the other, never both at once, so two
            // sets being matched in opposite directions do not block each other here.
            k7700::DataCellTypeParam mine;
            k7700::DataCellTypeParam theirs;
            {
                std::lock_guard guard(cell->lock);
                mine = cell->GetItem().typeParam;
            }
            {
                std::lock_guard guard(source->lock);
                theirs = source->GetItem().typeParam;
            }
            // Cells with the same id but incompatible records keep their own settings. Otherwise
            // options and limits go into this set's project, and the view settings into the
            // buffer.
            if (k7700::DataCellTypeParam::IsCompatible(mine, theirs)) {
                if (const k7700_item* sourceItem = other.ItemOf(source))
                    SetItemOptions(cell, sourceItem->data.definition.options);
                if (other.project_ != nullptr)
                    project_->SetLimits(id, other.project_->GetLimits(id), other.project_->GetAlarms());
                cell->CopyViewSettings(source);
            }
            break;
        }
    }
}

void AnalyzerSet::SetPointSettings(const k7700::MeasPointSettings& settings, bool force)
{
    if (!HasProject() || point_->data.point == settings)
        return;
    // Either of the two ids being non-zero makes the point a linked one; its settings then change
    // only with `force`.
    const bool linked = point_->link_id != 0 || point_->cell_id != 0;
    if (linked && !force)
        return;
    k7700_item updated = *point_;
    updated.data.point = settings;
    project_->UpdateItem(updated, true);
}

bool AnalyzerSet::HasStoredData(bool deep) const
{
    if (!HasProject())
        return false;
    if (!singleCell_)
        return project_->SubtreeHasData(point_->id, deep);
    // A one-cell set asks only about its own item, so data of the other measurements under the
    // point do not count. If the opening found no cell, the answer is false.
    return !cells_.empty() && project_->HasData(CellId(cells_.front()), deep);
}

// ------------------------------------------------------------ stored records

void AnalyzerSet::GetTimeRange(sys::FILETIME& first, sys::FILETIME& last) const
{
    // The start values are the wrong way round on purpose: the first time met is earlier than one
    // and later than the other. If no cell has a record, `first` stays later than `last`, which
    // shows that nothing was found.
    first = sys::FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu};
    last = sys::FILETIME{};
    for (DataBuffer* cell : cells_)
        cell->GetDirectorySpan(first, last);
}

// `out` is input as well as result and must hold a late bound before the call. Starting from the
// highest time with t at 5, a cell with a record at 7 lowers it to 7 and a next one with 6 lowers
// it to 6.
void AnalyzerSet::GetNextTime(const sys::FILETIME& t, sys::FILETIME& out) const
{
    for (DataBuffer* cell : cells_)
        cell->StepForward(t, out, 0);
}

// The mirror image of GetNextTime: `out` must start at an early bound, such as zero, and is raised
// from cell to cell.
void AnalyzerSet::GetPrevTime(const sys::FILETIME& t, sys::FILETIME& out) const
{
    for (DataBuffer* cell : cells_)
        cell->StepBackward(t, out, 0);
}

void AnalyzerSet::CollectChannels(std::set<uint8_t>& channels, std::set<uint8_t>& acChannels,
                                  std::set<uint8_t>& twoChannel, std::set<uint8_t>& twoChannelAc) const
{
    // The sets are added to and not emptied, so a caller can gather several points in them. A
    // two-channel measurement on AC channels 0 and 1 enters both numbers in all four sets, a
    // single DC channel 2 only in `channels`.
    for (const DataBuffer* cell : cells_) {
        if (!IsMeasured(cell))
            continue;
        k7700::DataCellTypeParam record;
        {
            std::lock_guard guard(cell->lock);
            record = cell->GetItem().typeParam;
        }
        const bool pair = record.IsTwoChannel();
        for (uint8_t c : record.GetAcChannels()) {
            channels.insert(c);
            acChannels.insert(c);
            if (pair) {
                twoChannel.insert(c);
                twoChannelAc.insert(c);
            }
        }
        for (uint8_t c : record.GetDcChannels()) {
            channels.insert(c);
            if (pair)
                twoChannel.insert(c);
        }
    }
}

std::vector<k7700::MeasDefinition> all_channel_definitions(const k7700::MeasDefinition& definition,
                                                           uint32_t count)
{
    std::vector<k7700::MeasDefinition> out;
    // Whether the definition has a second channel field decides on pairs, whatever channels it
    // holds at present.
    const bool pairs = definition.cell_type.GetChannelByIndex(1) != nullptr;
    const uint32_t step = pairs ? 2 : 1;
    // A copy is made only if all its channels lie below `count`. For pairs, a count of 4 gives 0
    // and 1, then 2 and 3; a count of 5 gives the same two, and channel 4 is left over. A count of
    // 0 gives an empty list.
    for (uint32_t c = 0; c + step <= count; c += step) {
        k7700::MeasDefinition one = definition;
        if (uint8_t* first = one.cell_type.GetChannelByIndex(0))
            *first = static_cast<uint8_t>(c);
        if (uint8_t* second = pairs ? one.cell_type.GetChannelByIndex(1) : nullptr)
            *second = static_cast<uint8_t>(c + 1);
        out.push_back(one);
    }
    return out;
}
