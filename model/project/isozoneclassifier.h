#pragma once
// The four vibration zones of a machine class for an overall velocity
// value: the class's zone boundaries (mm/s RMS) converted into the unit and
// detection of the measurement, and the zone of each new value.

#include <cstdint>
#include <vector>

namespace k7700
{

struct DataCellTypeParam;
struct MachineClass;

// A wideband value of a velocity unit, band exactly 10 Hz to 1000 Hz,
// detected as RMS, 0-P or P-P.
bool is_iso_capable(const DataCellTypeParam& record);
// The factor from an RMS value to the same signal in `detectType`: 1 for
// RMS, the square root of 2 for 0-P, twice that for P-P; 1 for any other.
double detection_factor(int32_t detectType);

class IsoZoneClassifier
{
  public:
    void Clear() { active_ = false; }
    // Active only for a class of group 1 to 4, an ISO-capable record and a
    // unit that mm/s converts to without integration.
    void Setup(const DataCellTypeParam* record, const MachineClass* machineClass);
    // Level 1 to 4 of the magnitude of `value` (a value equal to a boundary
    // stays in the lower zone) and the boundary it exceeds (0 in zone 1).
    // Inactive: `limit` 0, `level` unchanged.
    void Classify(double value, uint32_t& level, float& limit) const;
    // The zone B, C and D boundaries; empty while inactive.
    std::vector<double> Limits() const;
    bool IsActive() const { return active_; }

  private:
    bool active_ = false;
    double zoneB_ = 0.0;
    double zoneC_ = 0.0;
    double zoneD_ = 0.0;
};

} // namespace k7700
