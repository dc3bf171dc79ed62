/*
 * Checks which graph class the factory makes for a data type, an inner type and the views flag.
 * One table drives the main test by comparing the dynamic class of each result, with null expected
 * where a type has no graph. The other tests cover the pending range reset of a new graph, the
 * error for a nested min/max type and the uniqueness of the factory's own rows.
 */
#include "graphs/gui/graphfactory.h"

#include <stdexcept>
#include <typeindex>

#include <gtest/gtest.h>

#include "core/base/datatype.h"
#include "graphs/gui/graphcepstrum.h"
#include "graphs/gui/graphdensity.h"
#include "graphs/gui/graphforbit.h"
#include "graphs/gui/graphfresp.h"
#include "graphs/gui/graphgaps.h"
#include "graphs/gui/graphmca.h"
#include "graphs/gui/graphmerol.h"
#include "graphs/gui/graphoctave.h"
#include "graphs/gui/graphorbit.h"
#include "graphs/gui/graphorda.h"
#include "graphs/gui/graphphaseshift.h"
#include "graphs/gui/graphrecord.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/graphspectrumviews.h"
#include "graphs/gui/graphtime.h"
#include "graphs/gui/graphultrasound.h"
#include "graphs/gui/graphwideband.h"

namespace
{

using namespace k7700;

struct FactoryCase {
    int measType;
    int innerType;
    bool views;
    // std::type_index can be copied, which std::type_info cannot, so it can sit in a table row. No
    // object has type void, so that value cannot clash with a real class.
    std::type_index expected; // typeid(void): no graph
};

TEST(GraphFactory, ChoosesTheClassOfTheTypeOrNone)
{
    // The DT_MIN_MAX rows get their class from the inner type: DT_DC gives the wideband graph,
    // DT_TIME the time graph, and DT_IR_CAMERA none, just as it has none by itself. The views flag
    // changes the class for DT_SPEC; type 5 keeps CGraphSpectrum with the flag set.
    const FactoryCase cases[] = {
        {DT_SPEC, 0, false, typeid(CGraphSpectrum)},
        {DT_SPEC, 0, true, typeid(CGraphSpectrumViews)},
        {5, 0, true, typeid(CGraphSpectrum)},
        {DT_ZOKT_SPEC, 0, false, typeid(CGraphSpectrum)},
        {DT_DENSITY, 0, true, typeid(CGraphDensity)},
        {DT_WIDEBAND, 0, false, typeid(CGraphStaticWideband)},
        {DT_MIN_MAX, DT_DC, false, typeid(CGraphStaticWideband)},
        {DT_CENTER_LINE, 0, false, typeid(CGraphStaticGaps)},
        {DT_BINARY_INPUT, 0, false, typeid(CGraphBinary)},
        {DT_RECORD, 0, false, typeid(CGraphRecord)},
        {DT_ULTRASOUND, 0, false, typeid(CGraphStaticUltrasound)},
        {DT_PHASE_SHIFT, 0, false, typeid(CGraphStaticPhaseShift)},
        {DT_ORDERS, 0, true, typeid(CGraphStaticOrda)},
        {DT_APS, 0, false, typeid(CGraphStaticOrda)},
        {DT_MIN_MAX, DT_COMPLEX_SMAX, false, typeid(CGraphStaticOrda)},
        {DT_FILTERED_ORBIT, 0, false, typeid(CGraphStaticFOrbit)},
        {DT_TIME, 0, false, typeid(CGraphTime)},
        {DT_ORDER_ANALYZER, 0, true, typeid(CGraphTime)},
        {DT_ORBIT, 0, false, typeid(CGraphOrbit)},
        {DT_OCTAVE_SPECTRUM, 0, false, typeid(CGraphOctave)},
        {DT_CEPSTRUM, 0, false, typeid(CGraphCepstrum)},
        {DT_FRESP, 0, false, typeid(CGraphFresp)},
        {DT_MCSA, 0, false, typeid(CGraphMca)},
        {DT_MEROL, 0, false, typeid(CGraphMerol)},
        {DT_SORVU_POINT, 0, false, typeid(CGraphMerol)},
        {DT_MIN_MAX, DT_TIME, false, typeid(CGraphTime)},
        {DT_MIN_MAX, DT_IR_CAMERA, true, typeid(void)},
        {DT_UNDEF, 0, false, typeid(void)},
        {8, 0, false, typeid(void)},
        {DT_IR_CAMERA, 0, false, typeid(void)},
        {40, 0, false, typeid(void)},
        {57, 0, false, typeid(void)},
        {-1, 0, false, typeid(void)},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.measType << " inner " << c.innerType);
        const std::unique_ptr<CGraph> graph = CreateGraph(c.measType, c.innerType, c.views);
        if (c.expected == typeid(void)) {
            EXPECT_EQ(graph, nullptr);
            continue;
        }
        ASSERT_NE(graph, nullptr);
        // Applied to a reference to a polymorphic object, typeid gives the class actually made,
        // not CGraph. The assertion above must come first, since a null pointer has no object to
        // refer to.
        const auto& made = *graph;
        EXPECT_EQ(std::type_index(typeid(made)), c.expected);
    }
}

TEST(GraphFactory, NewGraphStartsFromTheFullRange)
{
    // DT_SPEC is reached directly and then as the inner type of DT_MIN_MAX, so both ways of
    // creation must leave the reset pending.
    for (const int type : {int(DT_SPEC), int(DT_MIN_MAX)}) {
        const std::unique_ptr<CGraph> graph = CreateGraph(type, DT_SPEC, false);
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->IsRangeResetPending());
    }
}

TEST(GraphFactory, MinMaxOfMinMaxStopsWithAnError)
{
    // A nested min/max throws, unlike a type without a graph, which returns null.
    EXPECT_THROW(CreateGraph(DT_MIN_MAX, DT_MIN_MAX, false), std::invalid_argument);
}

TEST(GraphFactory, EveryTypeHasAtMostOneRow)
{
    int count = 0;
    const GraphFactoryRow* rows = GraphFactoryRows(count);
    // Starting j at i + 1 compares each pair once and no row with itself: three rows give 0-1, 0-2
    // and 1-2.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            EXPECT_NE(rows[i].dataType, rows[j].dataType) << "row " << i << " and " << j;
}

} // namespace
