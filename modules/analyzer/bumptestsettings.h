#pragma once
// The settings of a bump test: the page's own record (channels, hits,
// frequency range, unit, highpass, negative averaging, pretrigger and trigger
// level), the measurement items of its hit phase built from it, and what its
// settings dialog is given. The part a route point carries is
// BumpTestInRouteSettings (model/project/measpoint.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/units.h"
#include "model/celltype/paramlist.h"
#include "model/param/param.h"
#include "model/project/item.h"

namespace k7700
{

class ProjectAnalyser;

struct BumpTestSettings {
    static constexpr uint32_t kMaxChannels = 4;
    // What GetChannel answers for an index at or above the channel count.
    static constexpr uint8_t kNoChannel = 255;

    // The defaults; the unit is the velocity unit of `unitsType` (1: ips,
    // otherwise mm/s).
    explicit BumpTestSettings(int32_t unitsType = 0);

    // The channel entries beyond the channel count are not compared; the
    // floats compare exactly.
    bool operator==(const BumpTestSettings& other) const;
    bool operator!=(const BumpTestSettings& other) const { return !(*this == other); }

    uint32_t GetChannelCount() const { return channel_count; }
    uint8_t GetChannel(uint32_t index) const;
    // The unit, or the default of `unitsType` when none is stored.
    Unit GetUnit(int32_t unitsType) const;
    static Unit DefaultUnit(int32_t unitsType);

    // One spectrum measurement per measured channel, in channel order: index
    // i + 1 and channel GetChannel(i).
    std::vector<k7700_item> ToItems(int32_t unitsType) const;
    // The spectrum measurement of entry `index` (any index: one at or above
    // the channel count carries kNoChannel).
    k7700_item MakeItem(int32_t unitsType, uint32_t index) const;

    uint32_t channel_count = 1;
    uint8_t channels[kMaxChannels] = {0, 1, 2, 3};
    uint32_t hits = 4;    // the number of spectrum averages
    float range = 400.0f; // Hz
    Unit unit;
    bool neg_averaging = false;
    uint32_t pretrigger = 25;    // %
    uint32_t trigger_level = 25; // % of the largest trigger-setting peak
    float highpass = 10.0f;      // Hz
};

// The measurement options of every bump-test measurement: the hit spectra
// and the peak measurements of trigger setting.
void SetBumpTestOptions(MeasOptions& options);

// The spectrum lines for `samples`: the largest 25 x 2^k (k = 0 to 17) not
// above it; 0 below 25.
uint32_t LinesForSamples(uint32_t samples);

// What the bump-test settings dialog is given: the settings it edits and the
// instrument's channel conditions.
struct BumpTestSettingsParams {
    // The dialog's rows, each over a field of `settings` (which must outlive
    // them): the channels (a count and four numbered channels that must
    // differ when the conditions offer a type set, else one channel), hits,
    // unit, highpass, range and negative averaging.
    ParamList ToParamList() const;

    BumpTestSettings* settings = nullptr; // not owned
    std::shared_ptr<DataCellTypeParam::ParamsConditions> conditions;
};

// The measurements of a bump test under the measuring point `pointId`: one
// per item of `settings.ToItems`, each named by its one-line description
// (which tells the channels apart) and added after the one before. 0, or the
// project's code of the first that cannot be added (the rest are left out).
int32_t AddBumpTestItems(ProjectAnalyser& project, int32_t pointId, const BumpTestSettings& settings,
                         int32_t unitsType);

} // namespace k7700
