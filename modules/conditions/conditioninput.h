#pragma once
// The input of a machine condition report: the condition values of one
// machine gathered from the online point-value tree. The machine's current
// set holds, per fault class, the worst point's record; each point keeps its
// own current set, its name (the path below the machine) and its
// measurement direction. Reference sets are never filled from the tree.

#include <cstdint>
#include <map>
#include <string>

#include "online/sorvupoint.h"

namespace k7700
{

class SorvuValueNode;

struct SorvuPointReport {
    SorvuValueSet reference;
    SorvuValueSet current;
};

struct SorvuPointInfo {
    std::wstring name;
    int direction = 2; // 0 radial, 1 axial, 2 not defined
    bool reference = false;
};

// The input of one report; both maps iterate in ascending point id.
struct SorvuReportInput {
    std::wstring machineName;
    SorvuValueSet reference;
    SorvuValueSet current;
    std::map<uint32_t, SorvuPointReport> points;
    std::map<uint32_t, SorvuPointInfo> pointInfo;

    // The input below the first node (pre-order from the root) whose id is
    // `nodeId`; a fresh input when there is none.
    static SorvuReportInput Gather(const SorvuValueNode& root, int32_t nodeId);
    // The input below one node: every point node under it, each point's
    // value set read under its buffer's lock. The machine name is the
    // start node's name once it has a point.
    static SorvuReportInput GatherNode(const SorvuValueNode& start);
    // Normalises both sets and both sets of every point entry.
    void Normalize();
};

// The first node (pre-order from the root) whose id is `nodeId`; null when
// there is none.
const SorvuValueNode* FindSorvuNode(const SorvuValueNode& root, int32_t nodeId);

} // namespace k7700
