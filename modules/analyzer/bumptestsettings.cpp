/*
 * Turns one bump-test record into the spectrum measurements of its hit phase, into the rows of its
 * settings dialog and into items stored under a measuring point. MakeItem builds the measurement
 * of one channel entry, ToItems runs it over the measured channels, and AddBumpTestItems inserts
 * the result into a project. The unit system is passed in with each call, so a record without a
 * unit of its own follows the system the caller names. ToParamList hands out pointers into the
 * record, so its rows work on the record itself.
 */
#include "modules/analyzer/bumptestsettings.h"

#include <algorithm>
#include <cmath>

#include "model/celltype/meastexts.h"
#include "model/param/paramaveraging.h"
#include "model/param/paramchannel.h"
#include "model/param/paramcount.h"
#include "model/param/paramfreq.h"
#include "model/param/paramunit.h"
#include "model/project/project.h"
#include "platform/sys/codepage.h"

namespace k7700
{

namespace
{

// The hit spectra's exponential window: 0 until 20 ms before the trigger
// point, 1 there, falling to 5 % after 1000 ms.
constexpr float kWindowShiftMs = -20.0f;
constexpr float kWindowLengthMs = 1000.0f;

} // namespace

void SetBumpTestOptions(MeasOptions& options)
{
    options.enum21 = 1;
    options.enum41 = 0;
    options.enum45 = 0;
    options.flag72 = false;
}

// A unit is stored from the start, so the fallback in GetUnit matters only for a record whose unit
// was cleared afterwards.
BumpTestSettings::BumpTestSettings(int32_t unitsType) : unit(DefaultUnit(unitsType)) {}

bool BumpTestSettings::operator==(const BumpTestSettings& o) const
{
    if (channel_count != o.channel_count)
        return false;
    // The count is a plain field that can exceed the array, so it is clamped before it bounds the
    // comparison.
    const uint32_t used = std::min(channel_count, kMaxChannels);
    if (!std::equal(channels, channels + used, o.channels))
        return false;
    return hits == o.hits && pretrigger == o.pretrigger && trigger_level == o.trigger_level &&
           range == o.range && unit == o.unit && neg_averaging == o.neg_averaging && highpass == o.highpass;
}

uint8_t BumpTestSettings::GetChannel(uint32_t index) const
{
    // The second test protects the array: with a count of 6, index 4 gives kNoChannel instead of
    // reading past the four entries.
    if (index >= channel_count || index >= kMaxChannels)
        return kNoChannel;
    return channels[index];
}

Unit BumpTestSettings::DefaultUnit(int32_t unitsType)
{
    return unitsType == SYSTEM_IMPERIAL ? units::ips : units::mm_s;
}

Unit BumpTestSettings::GetUnit(int32_t unitsType) const
{
    return unit.IsNone() ? DefaultUnit(unitsType) : unit;
}

uint32_t LinesForSamples(uint32_t samples)
{
    // Walks down from 25 x 2^17 = 3276800, so the first step that fits is the largest: 800 samples
    // give 800 lines (k = 5), 798 give 400 (k = 4).
    for (int k = 17; k >= 0; --k) {
        const uint32_t lines = 25u << k;
        if (lines <= samples)
            return lines;
    }
    return 0;
}

k7700_item BumpTestSettings::MakeItem(int32_t unitsType, uint32_t index) const
{
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    MeasDefinition& definition = item.data.definition;
    definition.active = true;
    SetBumpTestOptions(definition.options);

    DataCellTypeParam& cell = definition.cell_type;
    cell.dataType = DT_SPEC;
    cell.subtype = KR7_SUBTYPE_MEASURED;
    // Replaces the whole parameter block, so it must come before the spectrum fields are written
    // through the reference below.
    cell.params = default_params(DT_SPEC);
    SpecParams& spec = cell.params.spec;
    spec.fmin = highpass;
    spec.fmax = range;
    spec.channel = GetChannel(index);
    // Twice the range truncated to whole hertz (399.9 Hz gives 798); a range
    // too large for the counter takes the top of the ladder.
    const double whole = std::trunc(static_cast<double>(range));
    const double samples = 2.0 * whole;
    // The bounds are tested before the cast because converting a double outside the uint32_t range
    // is undefined. A negative or NaN range ends at 0 lines; the default 400 Hz gives 800 samples
    // and 800 lines.
    spec.lines = LinesForSamples(samples >= 4294967295.0 ? 0xFFFFFFFFu
                                 : samples > 0.0         ? static_cast<uint32_t>(samples)
                                                         : 0u);
    spec.overlap = 0;
    spec.window.type = SPEC_WIN_EXPONENTIAL;
    spec.window.shift_ms = kWindowShiftMs;
    spec.window.length_ms = kWindowLengthMs;
    spec.unit = GetUnit(unitsType);
    spec.avgnum = hits;

    item.link_data = static_cast<int32_t>(index + 1);
    return item;
}

std::vector<k7700_item> BumpTestSettings::ToItems(int32_t unitsType) const
{
    std::vector<k7700_item> items;
    const uint32_t count = std::min(channel_count, kMaxChannels);
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        items.push_back(MakeItem(unitsType, i));
    return items;
}

ParamList BumpTestSettingsParams::ToParamList() const
{
    ParamList list;
    if (settings == nullptr || !conditions)
        return list;
    BumpTestSettings& s = *settings;
    const DataCellTypeParam::ParamsConditions& cond = *conditions;

    ChannelDescription channels;
    // The highest channel index, not the count: 8 channels give 7. An empty list is caught first,
    // as its size minus one would wrap around.
    channels.maxChannel = static_cast<uint8_t>(cond.acChannels.empty() ? 0 : cond.acChannels.size() - 1);
    channels.channelsPerBoard = cond.acPerBoard;
    if (cond.typeSet != 0) {
        auto count = std::make_shared<ParamDstNumChannels>(&s.channel_count, BumpTestSettings::kMaxChannels);
        list.push_back(count);
        std::shared_ptr<ParamDstChannel> previous;
        // All four rows are made whatever the count is now; each is given the row before it and
        // the shared count row.
        for (uint32_t i = 0; i < BumpTestSettings::kMaxChannels; ++i) {
            auto channel = std::make_shared<ParamDstChannel>(&s.channels[i], channels, nullptr, nullptr,
                                                             previous, count, static_cast<int32_t>(i + 1));
            list.push_back(channel);
            previous = channel;
        }
    } else {
        list.push_back(std::make_shared<ParamDstChannel>(&s.channels[0], channels, nullptr, nullptr, nullptr,
                                                         nullptr, 0));
    }

    list.push_back(std::make_shared<ParamDstHits>(&s.hits));

    UnitParamSetup setup;
    setup.family = 1;
    setup.unitSystem = cond.unitSystem;
    setup.allowIntegration = true;
    setup.preferred = BumpTestSettings::DefaultUnit(cond.unitSystem);
    const uint8_t first = s.channels[0];
    // The bounds test must precede the lookup, since the stored channel may not exist under these
    // conditions. Only the first channel is consulted, with the value it has while the list is
    // built.
    if (first < cond.acChannels.size() && cond.acChannels[first].UsesOwnUnit())
        setup.sensorUnits = {&cond.acChannels[first].unit};
    auto unitParam = std::make_shared<ParamDstUnit>(&s.unit, setup);
    list.push_back(unitParam);

    // The rows depend on one another in this order: highpass is constructed with the unit row, and
    // range with the highpass row.
    auto highpass = std::make_shared<ParamDstHighpass>(&s.highpass, cond.numberFormat, cond.frequencyDisplay,
                                                       cond.optionA, unitParam);
    list.push_back(highpass);
    list.push_back(std::make_shared<ParamDstRange>(&s.range, cond.numberFormat, cond.frequencyDisplay,
                                                   cond.optionA, highpass, FsSource()));
    list.push_back(std::make_shared<ParamDstNegAveraging>(&s.neg_averaging));
    return list;
}

int32_t AddBumpTestItems(ProjectAnalyser& project, int32_t pointId, const BumpTestSettings& settings,
                         int32_t unitsType)
{
    // Takes the id of each inserted item in turn, which keeps the channel order. Items inserted
    // before a failure are not taken back here.
    int32_t after = 0;
    for (k7700_item item : settings.ToItems(unitsType)) {
        const CString name = MeasDescriptionText(item.data.definition.cell_type, true, true);
        item.SetName(sys::wide_to_utf8(name.str()).c_str(), sys::CP_UTF8);
        k7700_item* added = nullptr;
        if (const int32_t code = project.InsertItem(&added, pointId, after, item, false); code != kProjectOk)
            return code;
        after = added->id;
    }
    return kProjectOk;
}

} // namespace k7700
