#pragma once
// The analyser project as the data buffers see it: the buffers keep a copy
// of their measurement item in their own form (`MeasItem`) and write it back
// after each stored record; this link translates between that copy and the
// project's item.

#include <cstdint>
#include <map>
#include <string>

#include "model/buffer/bufferproject.h"

namespace k7700
{

class BufferPtr;
class ProjectAnalyser;
class k7700_item;
struct MeasDefinition;

class ProjectBufferLink : public IBufferProject
{
  public:
    explicit ProjectBufferLink(ProjectAnalyser& project) : project_(project) {}

    // The buffer's copy of a measurement item.
    static MeasItem ToMeasItem(const k7700_item& item);

    // The name, the type record, the data state and the summary of the newest
    // record go into the project's item (UpdateItem of the project: 31 for an
    // item the project does not hold, 5 for a type record the data on disc
    // cannot share).
    int32_t UpdateItem(const MeasItem& item, bool changed) override;
    // The project's measurement with that id, in the buffer's form; valid
    // until the next call for the same id. Null for an absent id or an item
    // that is no measurement.
    const MeasItem* GetItem(int32_t id) override;
    std::wstring ImageFolder(const std::wstring& projectDir, int32_t id, const sys::FILETIME& time) override;
    std::wstring RecordFolder(const std::wstring& projectDir, int32_t id, const sys::FILETIME& time) override;
    // The project's "references" file at the item's record, or null.
    Stream* GetReferenceStream(int32_t id) override;
    std::vector<std::wstring> GetBorderFiles(int32_t id) override;
    Json::Value GetLimits(int32_t id) override;
    // The project's SetLimits of the item.
    void SetItemSettings(int32_t id, const Json::Value& limits, const Json::Value& defaultAlarms) override;
    // Against the scaled bounds of the item's measurement definition; false
    // for an absent item.
    bool IsSpeedOutside(int32_t id, double speed) override;
    // The factor, the scaled bounds and a copy of the speed source of the
    // item's measurement definition; the defaults for an absent item.
    MeasSpeedSettings GetSpeedSettings(int32_t id) override;
    // The measurement definition of the project's item; null for an absent
    // item or one that is no measurement. Valid until the project changes.
    const MeasDefinition* GetDefinition(int32_t id) const;

  private:
    ProjectAnalyser& project_;
    std::map<int32_t, MeasItem> copies_;
};

// An inner buffer of a compound buffer (no project) for a fresh measurement
// item with the id that carries the definition; the buffer held in `slot`
// is deleted first.
void ReplaceChildFromDefinition(BufferPtr& slot, const MeasDefinition& definition, int32_t id);

} // namespace k7700
