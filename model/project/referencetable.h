#pragma once
// The reference table of a project item: for each measurement with one
// value per record, its latest and previous results beside its stored
// reference value. Rows are computed once per id and kept.

#include <cfloat>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "model/buffer/bufferproject.h"

namespace k7700
{

class ProjectAnalyser;

struct ReferenceInfo {
    int32_t valid = 0; // 1: a measurement with a value reference slot
    std::string name;  // the item's stored name, in `codePage`
    uint32_t codePage = 0;
    uint32_t id = 0;
    ValueEntry lastValue;
    ValueEntry previousValue;
    double referenceValue = DBL_MAX; // no value unless a reference was loaded
    Unit unit;
};

class ReferenceTable
{
  public:
    explicit ReferenceTable(ProjectAnalyser& project) : project_(&project) {}

    // The row of the id; an id the project does not hold gives a row that is
    // not valid (and is not kept, so that the item may still appear).
    ReferenceInfo GetInfo(int32_t id);
    // A measurement's own row when valid; for any other item the valid rows
    // of its direct children; empty for an absent item.
    std::vector<ReferenceInfo> GetInfos(int32_t id);

  private:
    ProjectAnalyser* project_;
    std::map<int32_t, ReferenceInfo> cache_;
};

} // namespace k7700
