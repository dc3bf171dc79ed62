/*
 * Pins down the bump test settings: their defaults for a units type, their comparison, their
 * conversion to measurement items and the parameter rows that edit them. The settings give one
 * spectrum item per selected channel, and its cell parameters are read back as raw bytes at fixed
 * offsets, so a shift in that layout fails here. The rows write straight into the settings object
 * they were made from, which must therefore live as long as the rows are used.
 */
#include "modules/analyzer/bumptestsettings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <typeindex>
#include <vector>

#include "model/param/paramaveraging.h"
#include "model/param/paramchannel.h"
#include "model/param/paramcount.h"
#include "model/param/paramfreq.h"
#include "model/param/paramunit.h"
#include "model/project/measpoint.h"

using namespace k7700;

namespace
{

// Copies the bytes out instead of casting the pointer, so alignment and aliasing do not matter. T
// must be trivially copyable, and offset plus its size must stay within the cell.
template <class T> T at(const DataCellTypeParam& cell, size_t offset)
{
    T value{};
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&cell) + offset, sizeof(T));
    return value;
}

std::vector<std::type_index> row_types(const ParamList& list)
{
    std::vector<std::type_index> types;
    for (const auto& p : list) {
        const auto& element = *p;
        // typeid of a reference to a polymorphic object gives the object's own class, not the
        // list's element type. The entries must not be null.
        types.emplace_back(typeid(element));
    }
    return types;
}

} // namespace

TEST(BumpTestSettings, DefaultsFollowTheUnitsType)
{
    const BumpTestSettings metric(0);
    EXPECT_EQ(metric.GetChannelCount(), 1u);
    EXPECT_EQ(metric.hits, 4u);
    EXPECT_EQ(metric.range, 400.0f);
    EXPECT_EQ(metric.highpass, 10.0f);
    EXPECT_EQ(metric.pretrigger, 25u);
    EXPECT_EQ(metric.trigger_level, 25u);
    EXPECT_FALSE(metric.neg_averaging);
    EXPECT_TRUE(metric.unit.Is(UNIT_M_S, 5)) << "mm/s";
    EXPECT_TRUE(BumpTestSettings(1).unit.Is(UNIT_IPS, kNoPrefix));

    // A stored unit of none takes the units type's default.
    BumpTestSettings none;
    none.unit = Unit();
    // The codes are written as numbers here: 6 without a prefix is ips, and 5 with prefix 5 is
    // mm/s. Units type 2 takes the same default as type 0.
    EXPECT_TRUE(none.GetUnit(1).Is(6, kNoPrefix));
    EXPECT_TRUE(none.GetUnit(0).Is(5, 5));
    EXPECT_TRUE(none.GetUnit(2).Is(5, 5));
    EXPECT_TRUE(metric.GetUnit(1).Is(5, 5)) << "a stored unit stays";
}

TEST(BumpTestSettings, EqualityAndChannels)
{
    BumpTestSettings a;
    a.channel_count = 2;
    a.channels[0] = 3;
    a.channels[1] = 1;
    BumpTestSettings b = a;
    // Slots from channel_count on are leftovers that comparison must ignore; with a count of 2,
    // slots 2 and 3 may hold anything.
    b.channels[2] = 7; // beyond the count
    b.channels[3] = 9;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetChannel(1), 1);
    // 255 stands for no channel. Index 2 is the first one refused when the count is 2.
    EXPECT_EQ(a.GetChannel(2), 255) << "at the channel count";
    EXPECT_EQ(a.GetChannel(100), 255);

    struct Change {
        const char* name;
        void (*apply)(BumpTestSettings&);
    };
    const Change changes[] = {
        {"a used channel", [](BumpTestSettings& s) { s.channels[1] = 0; }},
        {"the channel count", [](BumpTestSettings& s) { s.channel_count = 3; }},
        {"hits", [](BumpTestSettings& s) { s.hits = 5; }},
        {"range", [](BumpTestSettings& s) { s.range = 800.0f; }},
        {"unit", [](BumpTestSettings& s) { s.unit = units::ips; }},
        {"negative averaging", [](BumpTestSettings& s) { s.neg_averaging = true; }},
        {"pretrigger", [](BumpTestSettings& s) { s.pretrigger = 10; }},
        {"trigger level", [](BumpTestSettings& s) { s.trigger_level = 50; }},
        {"highpass", [](BumpTestSettings& s) { s.highpass = 2.0f; }},
    };
    for (const Change& c : changes) {
        // A fresh copy of a is taken in each round, so a failure points to the one field that was
        // changed.
        BumpTestSettings changed = a;
        c.apply(changed);
        EXPECT_NE(a, changed) << c.name;
    }
}

TEST(BumpTestSettings, LinesForSamplesTakesTheLadderStepBelow)
{
    // The steps listed are 25 times a power of two, up to 3276800 = 25 * 2^17. A count between two
    // steps falls to the lower one, even when the upper is nearer: 798 gives 400. Below 25 the
    // result is 0, and above the top step it stays at the top.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0},     {24, 0},      {25, 25},     {49, 25},           {798, 400},
        {800, 800}, {2000, 1600}, {3200, 3200}, {3276800, 3276800}, {0xFFFFFFFFu, 3276800},
    };
    for (const auto& [samples, lines] : cases)
        EXPECT_EQ(LinesForSamples(samples), lines) << samples;
}

TEST(BumpTestSettings, ItemsAreExponentiallyWindowedSpectraPerChannel)
{
    BumpTestSettings s(1);
    s.channel_count = 3;
    s.channels[0] = 2;
    s.channels[1] = 0;
    s.channels[2] = 5;
    s.hits = 6;
    s.range = 1000.0f;
    s.highpass = 5.0f;
    // With no unit stored, the units type passed to ToItems decides; type 1 gives ips, checked
    // below as code 6.
    s.unit = Unit();
    const std::vector<k7700_item> items = s.ToItems(1);
    ASSERT_EQ(items.size(), 3u);
    // The channels are out of order on purpose of the check: item i must take channels[i], not i
    // itself.
    const uint8_t expectedChannels[] = {2, 0, 5};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const k7700_item& item = items[i];
        EXPECT_EQ(item.data.kind, ItemKind::Meas);
        EXPECT_EQ(item.link_data, static_cast<int32_t>(i + 1)) << "the index";
        const MeasDefinition& d = item.data.definition;
        EXPECT_TRUE(d.active);
        const DataCellTypeParam& cell = d.cell_type;
        EXPECT_EQ(at<int32_t>(cell, 4), 4) << "spectrum";
        EXPECT_EQ(at<int32_t>(cell, 8), 0) << "subtype";
        EXPECT_EQ(at<float>(cell, 20), 5.0f);
        EXPECT_EQ(at<float>(cell, 24), 1000.0f);
        EXPECT_EQ(at<uint8_t>(cell, 28), expectedChannels[i]);
        // Range 1000 doubles to 2000, and the ladder step below that is 1600.
        EXPECT_EQ(at<uint32_t>(cell, 32), 1600u);
        EXPECT_EQ(at<uint8_t>(cell, 37), 0);
        // The window record begins at offset 40 with its own size. Its 20 bytes end at 60, where
        // the unit block starts, again with its size first.
        EXPECT_EQ(at<uint32_t>(cell, 40), 20u) << "window record size";
        EXPECT_EQ(at<uint32_t>(cell, 44), 3u) << "exponential";
        EXPECT_EQ(at<uint32_t>(cell, 48), 0u);
        EXPECT_EQ(at<float>(cell, 52), -20.0f);
        EXPECT_EQ(at<float>(cell, 56), 1000.0f);
        EXPECT_EQ(at<uint32_t>(cell, 60), 36u) << "unit block";
        EXPECT_EQ(at<int32_t>(cell, 64), 6) << "ips from the units type";
        EXPECT_EQ(at<uint32_t>(cell, 132), 6u) << "averages = hits";
        EXPECT_EQ(d.options.enum21, 1u);
        EXPECT_EQ(d.options.enum41, 0u);
        EXPECT_EQ(d.options.enum45, 0u);
        EXPECT_FALSE(d.options.flag72);
        // The other fields of the spectrum keep the program's defaults.
        EXPECT_EQ(cell.params.spec.avgtype, default_params(DT_SPEC).spec.avgtype);
    }

    // The range sets the lines: twice the range truncated, onto the ladder.
    const std::pair<float, uint32_t> ranges[] = {{400.0f, 800}, {399.9f, 400}, {12.9f, 0}, {1600.0f, 3200}};
    for (const auto& [range, lines] : ranges) {
        s.range = range;
        EXPECT_EQ(s.MakeItem(0, 0).data.definition.cell_type.params.spec.lines, lines) << range;
    }
    EXPECT_EQ(s.MakeItem(0, 3).data.definition.cell_type.params.spec.channel, 255) << "beyond the count";
}

TEST(BumpTestSettings, ParamListRowsAndLinkedChannels)
{
    BumpTestSettings s;
    s.channel_count = 2;
    auto conditions = std::make_shared<DataCellTypeParam::ParamsConditions>();
    conditions->acChannels.resize(8);
    conditions->typeSet = 2;
    BumpTestSettingsParams params{&s, conditions};
    const ParamList list = params.ToParamList();
    // Four channel rows are made although the count is 2; those beyond the count are hidden, not
    // left out. Row 0 is the channel count, so channel i sits at row i + 1, and the row numbers
    // used below follow from this order.
    const std::vector<std::type_index> expected = {
        typeid(ParamDstNumChannels),  typeid(ParamDstChannel),  typeid(ParamDstChannel),
        typeid(ParamDstChannel),      typeid(ParamDstChannel),  typeid(ParamDstHits),
        typeid(ParamDstUnit),         typeid(ParamDstHighpass), typeid(ParamDstRange),
        typeid(ParamDstNegAveraging),
    };
    EXPECT_EQ(row_types(list), expected);

    // The channels form one group: taking the first's channel for the second
    // swaps them, so the selected channels stay different.
    auto second = std::dynamic_pointer_cast<ParamDstChannel>(list[2]);
    ASSERT_NE(second, nullptr);
    // The second channel held 1 and the first 0. Once the second takes 0, the first receives the
    // 1.
    second->SetTyped(0);
    EXPECT_EQ(s.channels[1], 0);
    EXPECT_EQ(s.channels[0], 1);
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(list[3]->IsVisible()) << "beyond the channel count";

    // The rows write into the settings.
    std::dynamic_pointer_cast<ParamDstHits>(list[5])->SetTyped(9);
    std::dynamic_pointer_cast<ParamDstNegAveraging>(list[9])->SetTyped(true);
    EXPECT_EQ(s.hits, 9u);
    EXPECT_TRUE(s.neg_averaging);

    // Without a type set: one unnumbered channel.
    conditions->typeSet = 0;
    const std::vector<std::type_index> single = {
        typeid(ParamDstChannel),  typeid(ParamDstHits),  typeid(ParamDstUnit),
        typeid(ParamDstHighpass), typeid(ParamDstRange), typeid(ParamDstNegAveraging),
    };
    EXPECT_EQ(row_types(params.ToParamList()), single);
}

TEST(BumpTestInRouteSettings, TakesThePageSettingsAndEditsOnlyTheFlag)
{
    BumpTestSettings page;
    page.neg_averaging = true;
    // These values differ from the page's defaults of 25, so the checks below show that the set
    // values were taken over.
    page.pretrigger = 12;
    page.trigger_level = 70;
    BumpTestInRouteSettings route;
    route.FromSettings(page);
    EXPECT_TRUE(route.neg_averaging);
    EXPECT_EQ(route.pretrigger, 12u);
    EXPECT_EQ(route.trigger_level, 70u);

    // Three values are held but one row is offered: pretrigger and trigger level come from the
    // page and cannot be edited through this list.
    const ParamList rows = route.ToParamList();
    ASSERT_EQ(rows.size(), 1u);
    auto flag = std::dynamic_pointer_cast<ParamDstNegAveraging>(rows[0]);
    ASSERT_NE(flag, nullptr);
    flag->SetTyped(false);
    EXPECT_FALSE(route.neg_averaging);
    EXPECT_EQ(route.pretrigger, 12u) << "the dialog leaves the stored values";
    EXPECT_EQ(route.trigger_level, 70u);
}
