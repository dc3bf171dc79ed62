/*
 * Builds reference rows on demand and keeps them by item id. A row starts out not valid and is
 * filled only for a measurement of a static type whose buffer really is a static one. The list
 * form resolves an item to its own id or its children's ids, then passes each through the
 * single-row lookup, so both share one cache.
 */
#include "model/project/referencetable.h"

#include <cstring>
#include <memory>

#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/reference.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"

namespace k7700
{

ReferenceInfo ReferenceTable::GetInfo(int32_t id)
{
    const auto cached = cache_.find(id);
    if (cached != cache_.end())
        return cached->second;
    const k7700_item* item = project_->GetItem(id);
    if (item == nullptr)
        return ReferenceInfo{};

    ReferenceInfo row;
    const MeasDefinition& definition = item->data.definition;
    if (item->data.kind == ItemKind::Meas && definition.cell_type.IsStaticType()) {
        const MeasItem measItem = ProjectBufferLink::ToMeasItem(*item);
        const std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&measItem, nullptr));
        if (dynamic_cast<DataBufferStatic*>(buffer.get()) != nullptr) {
            row.valid = 1;
            row.id = static_cast<uint32_t>(item->id);
            // The length is bounded by the field, so a name that fills it without a terminator is
            // not read past its end.
            row.name.assign(item->name, strnlen(item->name, sizeof item->name));
            row.codePage = item->code_page;
            row.lastValue = definition.last_value;
            row.previousValue = definition.GetPreviousValue();
            row.unit = definition.cell_type.GetUnitOrNone();
            Stream* indexed = nullptr;
            project_->GetReference(id, indexed);
            ReferenceValue reference;
            // A failed load leaves the row valid, with referenceValue still at DBL_MAX.
            if (load_reference(reference, indexed, project_ref_file(project_->Folder(), id),
                               definition.cell_type))
                row.referenceValue = reference.value;
        }
    }
    // Rows that are not valid are kept too, and no entry is ever dropped: later changes to the
    // item do not show in this table.
    cache_[id] = row;
    return row;
}

std::vector<ReferenceInfo> ReferenceTable::GetInfos(int32_t id)
{
    std::vector<ReferenceInfo> rows;
    const k7700_item* item = project_->GetItem(id);
    if (item == nullptr)
        return rows;
    std::vector<int32_t> ids;
    if (item->data.kind == ItemKind::Meas) {
        ids.push_back(id);
    } else {
        for (const k7700_item* child : project_->GetChildren(id))
            ids.push_back(child->id);
    }
    for (const int32_t rowId : ids) {
        // GetInfo returns a copy, so moving the row into the list leaves the cached one intact.
        ReferenceInfo row = GetInfo(rowId);
        if (row.valid != 0)
            rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace k7700
