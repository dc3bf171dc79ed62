#include "device/instrument/graphproperties.h"

#include "core/base/measoptions.h"

#include <gtest/gtest.h>

namespace
{

// A new graph's settings take the global defaults; the cursor-line counts
// and every other setting stay as they were.
TEST(InstrumentGlobalGraphPropertiesTest, ApplyToGivesNewGraphsTheDefaults)
{
    const struct {
        k7700::ValueTypes valueType;
        bool setValueType;
        bool keepYAxisAtZero;
        int32_t detection; // the graph's detection after
        uint32_t yAxis;    // the graph's Y axis after
    } cases[] = {
        {k7700::VALUE_TYPE_PP, true, false, 2, k7700::AXE_DB},
        {k7700::ValueTypes(4), true, false, 3, k7700::AXE_DB},
        {k7700::ValueTypes(7), true, true, 3, k7700::AXE_LIN},
        {k7700::VALUE_TYPE_0P, false, true, 9, k7700::AXE_LIN},
    };
    for (const auto& c : cases) {
        InstrumentGlobalGraphProperties g;
        g.valueType = c.valueType;
        g.xAxis = k7700::AXE_LOG;
        g.yAxis = k7700::AXE_DB;
        g.usePeaksList = true;
        g.graphLines = k7700::GRAPH_LINES_DISCRETE;
        g.harmonicLines = 3;
        k7700::MeasOptions options;
        options.detectType = 9;
        options.switches91[4] = true;
        options.switches91[5] = true; // the synchronous table
        k7700::MeasOptions expected = options;
        g.ApplyTo(options, c.setValueType, c.keepYAxisAtZero);

        expected.detectType = c.detection;
        expected.enum41 = k7700::AXE_LOG;
        expected.enum45 = c.yAxis;
        expected.flag81 = true;
        expected.switches91[5] = false;
        expected.enum105 = k7700::GRAPH_LINES_DISCRETE;
        EXPECT_EQ(options, expected) << c.valueType << " " << c.setValueType << " " << c.keepYAxisAtZero;
    }

    // Without the peaks list the synchronous table stays.
    InstrumentGlobalGraphProperties plain;
    k7700::MeasOptions options;
    options.flag81 = true;
    options.switches91[5] = true;
    plain.ApplyTo(options, true, false);
    EXPECT_FALSE(options.flag81);
    EXPECT_TRUE(options.switches91[5]);
    EXPECT_EQ(options.detectType, k7700::VALUE_TYPE_RMS);
}

} // namespace
