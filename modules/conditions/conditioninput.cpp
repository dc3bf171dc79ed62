/*
 * Collects the condition values below one node of the online value tree into the input of a
 * report. Gather finds the node by id and hands it to GatherNode, which walks the subtree, copies
 * each point's set and direction out of its buffer, and merges the set both into the machine's
 * totals and into the point's own entry. Normalize runs once at the end, after the last merge.
 */
#include "modules/conditions/conditioninput.h"

#include <mutex>

#include "model/buffer/databuffer_kinds.h"
#include "online/sorvuvaluetree.h"

namespace k7700
{

namespace
{

// The point's value set and its direction (0 radial, 1 axial), read under
// the buffer's lock; a point without a buffer has a fresh set and no
// direction.
void read_point(const SorvuValuePointNode& node, SorvuValueSet& set, int& direction)
{
    DataBufferSorvu* buffer = node.GetBuffer();
    if (!buffer)
        return;
    // One lock covers both reads, so no other holder of it can change the set or the direction
    // between them.
    std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
    set = buffer->point;
    direction = buffer->GetItem().typeParam.params.sorvuPoint.direction;
}

} // namespace

const SorvuValueNode* FindSorvuNode(const SorvuValueNode& root, int32_t nodeId)
{
    const SorvuValueNode* found = nullptr;
    SorvuValueTreeWalk(root, std::wstring(), false, [&](const SorvuValueNode& node, const std::wstring&) {
        // True carries the walk on; false ends it at the first match.
        if (node.GetId() != nodeId)
            return true;
        found = &node;
        return false;
    });
    return found;
}

SorvuReportInput SorvuReportInput::Gather(const SorvuValueNode& root, int32_t nodeId)
{
    const SorvuValueNode* node = FindSorvuNode(root, nodeId);
    return node != nullptr ? GatherNode(*node) : SorvuReportInput();
}

SorvuReportInput SorvuReportInput::GatherNode(const SorvuValueNode& start)
{
    SorvuReportInput input;
    SorvuValueTreeWalk(start, std::wstring(), false,
                       [&](const SorvuValueNode& node, const std::wstring& path) {
                           const auto* point = dynamic_cast<const SorvuValuePointNode*>(&node);
                           if (!point)
                               return true;
                           const uint32_t pointId = static_cast<uint32_t>(point->GetId());
                           SorvuValueSet set;
                           int direction = 2;
                           read_point(*point, set, direction);

                           // Point nodes with the same id share these entries: their sets are
                           // merged, while the later node's name and direction replace the earlier
                           // ones.
                           SorvuPointInfo& info = input.pointInfo[pointId];
                           info.direction = direction;
                           info.name = path;
                           input.current.Merge(set);
                           input.points[pointId].current.Merge(set);
                           input.machineName = start.GetName();
                           return true;
                       });
    input.Normalize();
    return input;
}

void SorvuReportInput::Normalize()
{
    reference.Normalize();
    current.Normalize();
    for (auto& [id, point] : points) {
        point.reference.Normalize();
        point.current.Normalize();
    }
}

} // namespace k7700
