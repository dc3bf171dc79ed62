#include "modules/analyzer/analyzerset.h"

#include <mutex>

#include "core/base/filetimes.h"
#include "core/buffer/databuffer.h"
#include "core/fs/filesystem.h"
#include "core/project/project.h"
#include "core/project/projectbufferlink.h"
#include "core/project/projectnames.h"

using k7700::DataBuffer;
using k7700::ItemKind;
using k7700::k7700_item;
using k7700::ProjectAnalyser;
using k7700::operator==;

AnalyzerSet::AnalyzerSet() = default;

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
    return OpenCells(project, point, activeOnly, -1);
}

bool AnalyzerSet::OpenCell(ProjectAnalyser* project, k7700_item* point, int32_t cellId)
{
    const bool opened = OpenCells(project, point, false, cellId);
    singleCell_ = opened;
    return opened;
}

bool AnalyzerSet::OpenCells(ProjectAnalyser* project, k7700_item* point, bool activeOnly, int32_t onlyCellId)
{
    Detach();
    saved_ = false;
    singleCell_ = false;
    if (project == nullptr || point == nullptr || point->data.kind != ItemKind::MeasPlace)
        return false;
    project_ = project;
    point_ = point;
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

bool AnalyzerSet::Save()
{
    if (!HasProject())
        return false;
    const std::wstring path = ProjectPath();
    if (path.empty())
        return false;
    const std::wstring dataFolder = k7700::project_data_dir(path);
    if (!k7700::is_dir(dataFolder) && k7700::create_dirs(dataFolder) != 0)
        return false;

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
    bool ok = true;
    for (DataBuffer* cell : cells_) {
        // A cell whose measure flag is off keeps its record out of the file.
        if (!IsMeasured(cell))
            continue;
        if (!cell->Save(dataFolder, time, path))
            ok = false;
    }
    return ok;
}

bool AnalyzerSet::LoadData()
{
    if (!HasProject())
        return false;
    const std::wstring path = ProjectPath();
    if (path.empty())
        return false;
    const std::wstring dataFolder = k7700::project_data_dir(path);
    for (DataBuffer* cell : cells_)
        cell->Open(dataFolder, path);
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
        if (cell->hasRecord && cell->currentHeader->time == t)
            cell->modified = 1;
    }
}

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
    for (int counter = 1;; ++counter) {
        CString candidate;
        candidate.Format(L"%s%02d", static_cast<const wchar_t*>(base), counter);
        if (!HasCellNamed(candidate))
            return candidate;
    }
}

const k7700_item* AnalyzerSet::ItemOf(const DataBuffer* cell) const
{
    if (project_ == nullptr || cell == nullptr)
        return nullptr;
    const k7700_item* item = project_->GetItem(CellId(cell));
    return item != nullptr && item->data.kind == ItemKind::Meas ? item : nullptr;
}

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
    return cell->currentHeader->time;
}

std::wstring AnalyzerSet::ProjectPath() const
{
    if (project_ == nullptr || (project_->RootDir().empty() && project_->Name().empty()))
        return std::wstring();
    return project_->Folder();
}
