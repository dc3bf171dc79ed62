/*
 * Translates between the project tree's items and the flat MeasItem records that the measurement
 * buffers work with. Reading goes through ToMeasItem, which builds a separate record, so changing
 * that record leaves the tree as it was until UpdateItem carries it back. Measurement lookups by
 * id first check that the item exists and is a measurement, and otherwise give null, false or
 * default settings. Limits, border files and references are passed on to the project.
 */
#include "model/project/projectbufferlink.h"

#include "model/buffer/databuffer.h"
#include "model/param/speedsource.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "platform/sys/codepage.h"

namespace k7700
{

// Does not check the kind; GetItem does that before calling. The name arrives as wide text, so the
// item's code page is not carried along.
MeasItem ProjectBufferLink::ToMeasItem(const k7700_item& item)
{
    MeasItem copy;
    copy.id = item.id;
    copy.parentId = item.parent;
    copy.kind = static_cast<int32_t>(item.data.kind);
    copy.name = item.GetName();
    copy.typeParam = item.data.definition.cell_type;
    copy.dataState = item.data.definition.state;
    copy.summary = item.data.definition.last_value;
    // Previous and kept values are optional in the definition; without one, the record's field
    // keeps its default.
    if (item.data.definition.previous_value)
        copy.previousSummary = *item.data.definition.previous_value;
    if (item.data.definition.kept_value)
        copy.keptSummary = *item.data.definition.kept_value;
    copy.active = item.data.definition.active ? 1 : 0;
    copy.options = item.data.definition.options;
    // Must follow the assignment of the options, since it works from the record.
    ApplyOptionsToItem(copy);
    copy.tresholdId = item.data.definition.threshold_id;
    copy.conditionId = item.data.definition.condition_id;
    return copy;
}

int32_t ProjectBufferLink::UpdateItem(const MeasItem& item, bool changed)
{
    const k7700_item* stored = project_.GetItem(item.id);
    if (stored == nullptr)
        return kProjectNoItem;
    // Starting from the stored item preserves what is not written back below, such as the parent,
    // the kept value and the active mark.
    k7700_item updated = *stored;
    // An unchanged name keeps its stored bytes and code page untouched.
    if (item.name != stored->GetName()) {
        // Kept in the item's own code page; a name that page cannot hold
        // is stored as UTF-8.
        std::string bytes = sys::wide_to_multibyte(stored->code_page, item.name);
        uint32_t codePage = stored->code_page;
        // Converting back reveals a loss: a Cyrillic name in code page 1252 returns different, so
        // bytes and code page switch to UTF-8 together.
        if (sys::multibyte_to_wide(codePage, bytes) != item.name) {
            bytes = sys::wide_to_utf8(item.name);
            codePage = sys::CP_UTF8;
        }
        updated.SetName(bytes.c_str(), codePage);
    }
    updated.data.definition.cell_type = item.typeParam;
    updated.data.definition.state = item.dataState;
    updated.data.definition.last_value = item.summary;
    updated.data.definition.SetPreviousValue(item.previousSummary);
    updated.data.definition.options = item.options;
    return project_.UpdateItem(updated, changed);
}

// The pointer leads into copies_, not into the tree. A later call for the same id overwrites that
// record, or erases it once the id is no longer a measurement, which leaves the old pointer
// dangling.
const MeasItem* ProjectBufferLink::GetItem(int32_t id)
{
    const k7700_item* item = project_.GetItem(id);
    if (item == nullptr || item->data.kind != ItemKind::Meas) {
        copies_.erase(id);
        return nullptr;
    }
    MeasItem& copy = copies_[id];
    copy = ToMeasItem(*item);
    return &copy;
}

std::wstring ProjectBufferLink::ImageFolder(const std::wstring& projectDir, int32_t id,
                                            const sys::FILETIME& time)
{
    return project_image_file(projectDir, id, time);
}

std::wstring ProjectBufferLink::RecordFolder(const std::wstring& projectDir, int32_t id,
                                             const sys::FILETIME& time)
{
    return project_record_dir(projectDir, id, time);
}

Stream* ProjectBufferLink::GetReferenceStream(int32_t id)
{
    Stream* stream = nullptr;
    return project_.GetReference(id, stream) ? stream : nullptr;
}

std::vector<std::wstring> ProjectBufferLink::GetBorderFiles(int32_t id)
{
    return project_.GetBorderFiles(id);
}

Json::Value ProjectBufferLink::GetLimits(int32_t id)
{
    return project_.GetLimits(id);
}

void ProjectBufferLink::SetItemSettings(int32_t id, const Json::Value& limits,
                                        const Json::Value& defaultAlarms)
{
    project_.SetLimits(id, limits, defaultAlarms);
}

bool ProjectBufferLink::IsSpeedOutside(int32_t id, double speed)
{
    const k7700_item* item = project_.GetItem(id);
    return item != nullptr && item->data.kind == ItemKind::Meas &&
           item->data.definition.IsSpeedOutside(speed);
}

const MeasDefinition* ProjectBufferLink::GetDefinition(int32_t id) const
{
    const k7700_item* item = project_.GetItem(id);
    return item != nullptr && item->data.kind == ItemKind::Meas ? &item->data.definition : nullptr;
}

MeasSpeedSettings ProjectBufferLink::GetSpeedSettings(int32_t id)
{
    MeasSpeedSettings settings;
    const MeasDefinition* found = GetDefinition(id);
    if (found == nullptr)
        return settings;
    const MeasDefinition& definition = *found;
    settings.factor = definition.speed_coef;
    settings.minimum = definition.GetMinimumSpeedScaled();
    settings.maximum = definition.GetMaximumSpeedScaled();
    // Cloned so that the settings hold their own source, apart from the project's definition.
    if (definition.speed_source)
        settings.source = definition.speed_source->Clone();
    return settings;
}

// Needs no project: a temporary item wraps the definition. With id 7, both its id and its parent
// become 7.
void ReplaceChildFromDefinition(BufferPtr& slot, const MeasDefinition& definition, int32_t id)
{
    k7700_item child = k7700_item::Default();
    child.data.kind = ItemKind::Meas;
    child.data.definition = definition;
    child.id = id;
    child.parent = id;
    DataBuffer::ReplaceChildWithItem(slot, ProjectBufferLink::ToMeasItem(child));
}

} // namespace k7700
