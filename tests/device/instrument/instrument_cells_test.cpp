// What measurement cells ask of the instrument: the channels a type chooses
// from, the units and module of a cell's channels, the most integrations to
// its measured unit, the own records beside the played ones and the
// conditions of its parameter list.

#include "device/instrument/instrument.h"

#include "model/celltype/paramlist.h"
#include "tests/device/instrument/instrument_testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using InstrumentCellsTest = InstrumentFixture;

k7700::DataCellTypeParam cell_of(k7700::DataType type, uint8_t channel, const k7700::Unit* unit = nullptr)
{
    k7700::DataCellTypeParam cell;
    cell.SetType(type, 0, true);
    cell.SetChannel(&channel);
    if (unit != nullptr)
        if (k7700::Unit* u = cell.GetUnit())
            *u = *unit;
    return cell;
}

TEST_F(InstrumentCellsTest, ATypeChoosesFromTheChannelsOfItsKind)
{
    mpx.dcAndTachoMultiplexed = false;
    instrument.InitCnt(2, 4); // 16 AC, 8 DC, 2 speed inputs
    struct Case {
        k7700::DataType type;
        uint32_t channels;
    };
    const Case cases[] = {
        {k7700::DT_SPEC, 16},          {k7700::DT_WIDEBAND, 16}, {k7700::DT_DC, 8},
        {k7700::DT_CENTER_LINE, 8},    {k7700::DT_SPEED, 2},     {k7700::DT_BINARY_INPUT, 8},
        {k7700::DT_IR_TEMPERATURE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instrument.GetCellChannelCount(cell_of(c.type, 0)), c.channels) << "type " << c.type;
}

TEST_F(InstrumentCellsTest, ATypeIsSupportedWhenTheInstrumentHasItsInputs)
{
    mpx.dcAndTachoMultiplexed = false;
    struct Case {
        uint32_t boards, modules;
        k7700::DataType type;
        bool supported;
    };
    const Case cases[] = {
        // One board: tacho and DC inputs.
        {1, 1, k7700::DT_SPEED, true},
        {1, 1, k7700::DT_DC, true},
        {1, 1, k7700::DT_CENTER_LINE, true},
        {1, 1, k7700::DT_ORBIT, true},
        // Modules without a board: neither tacho nor DC inputs.
        {0, 1, k7700::DT_SPEED, false},
        {0, 1, k7700::DT_DC, false},
        {0, 1, k7700::DT_CENTER_LINE, false},
        {0, 1, k7700::DT_SPEC, true},
        {0, 1, k7700::DT_ORDERS, true},
        // No module: no AC channel for the two-channel types.
        {0, 0, k7700::DT_ORBIT, false},
        {0, 0, k7700::DT_PHASE_SHIFT, false},
        // A type that needs no particular input.
        {0, 0, k7700::DT_RECORD, true},
    };
    for (const Case& c : cases) {
        instrument.InitCnt(c.boards, c.modules);
        EXPECT_EQ(instrument.IsMeasTypeSupported(c.type), c.supported)
            << "type " << c.type << " on " << c.boards << " boards, " << c.modules << " modules";
    }
}

TEST_F(InstrumentCellsTest, TheUnitsOfACellComeFromWhatTheSourcesPlay)
{
    instrument.InitCnt(1, 2);
    k7700::Sensor velocity = k7700::Sensor::Default();
    velocity.unit = k7700::units::mm_s;
    instrument.SetChannel(5, velocity);

    // Channel 5 is module 1, channel 1, with its velocity sensor.
    const k7700::DataCellTypeParam spec = cell_of(k7700::DT_SPEC, 5);
    EXPECT_EQ(instrument.GetCellChannelUnits(spec), std::vector<k7700::Unit>{k7700::units::mm_s});
    EXPECT_EQ(instrument.GetModulOfCell(spec), instrument.GetModul(1));
    EXPECT_EQ(instrument.GetModulOfCell(cell_of(k7700::DT_SPEC, 9)), nullptr) << "module 2 does not exist";

    EXPECT_EQ(instrument.GetCellChannelUnits(cell_of(k7700::DT_SPEED, 0)),
              std::vector<k7700::Unit>{k7700::units::Hz});

    // A module set to play a record that is not open gives no sensor: the
    // channel is left out, while its own record stays reachable.
    instrument.GetModul(1)->sourceKind = SOURCE_RECORD;
    EXPECT_TRUE(instrument.GetCellChannelUnits(spec).empty());
    ASSERT_NE(instrument.GetChannelRaw(5), nullptr);
    EXPECT_EQ(instrument.GetChannelRaw(5)->unit, k7700::units::mm_s);
}

TEST_F(InstrumentCellsTest, MaxIntegrationIsTheMostIntegrationsFromAChannelToTheMeasuredUnit)
{
    instrument.InitCnt(1, 1);
    k7700::Sensor acc = k7700::Sensor::Default();
    acc.unit = k7700::units::gAcc;
    instrument.SetChannel(0, acc);
    k7700::Sensor disp = acc;
    disp.unit = k7700::units::um;
    instrument.SetChannel(1, disp);

    struct Case {
        k7700::DataType type;
        uint8_t channel;
        k7700::Unit unit;
        int integrations;
    };
    const Case cases[] = {
        {k7700::DT_SPEC, 0, k7700::units::mm_s, 1},       // acceleration to velocity
        {k7700::DT_WIDEBAND, 0, k7700::units::um, 2},     // acceleration to displacement
        {k7700::DT_SPEC, 0, k7700::units::gAcc, 0},       // the same quantity
        {k7700::DT_SPEC, 1, k7700::units::mm_s, -1},      // displacement differentiated
        {k7700::DT_DEMOD_SPEC, 0, k7700::units::mm_s, 0}, // a type that never integrates
    };
    for (const Case& c : cases) {
        const k7700::DataCellTypeParam cell = cell_of(c.type, c.channel, &c.unit);
        EXPECT_EQ(instrument.GetCellMaxIntegration(cell), c.integrations)
            << "type " << c.type << " channel " << int(c.channel);
    }
    instrument.GetModul(0)->sourceKind = SOURCE_RECORD; // no units at all
    EXPECT_EQ(instrument.GetCellMaxIntegration(cell_of(k7700::DT_SPEC, 0, &k7700::units::mm_s)), 0);
}

TEST_F(InstrumentCellsTest, RawAccessReachesTheOwnRecordsWithTheSameGuards)
{
    EXPECT_EQ(instrument.GetChannelRaw(0), nullptr) << "no modules yet";
    EXPECT_EQ(instrument.GetDcChannelRaw(0), nullptr);
    EXPECT_EQ(instrument.GetTachoRaw(0), nullptr);
    instrument.InitCnt(1, 2);
    ModulSettings& played = *instrument.GetModul(1);
    played.sourceKind = SOURCE_RECORD;

    k7700::Sensor s = k7700::Sensor::Default();
    s.sensitivity = 7.5f;
    instrument.SetChannel(6, s); // source-aware: nothing without the player
    EXPECT_FLOAT_EQ(played.sensors[2].sensitivity, k7700::Sensor::Default().sensitivity);
    instrument.SetChannelRaw(6, s);
    EXPECT_FLOAT_EQ(played.sensors[2].sensitivity, 7.5f);
    EXPECT_EQ(instrument.GetChannelRaw(6), &played.sensors[2]);

    k7700::SensorType t = k7700::SensorType::Default();
    t.unit = k7700::units::A;
    instrument.SetDcChannelRaw(7, t);
    EXPECT_EQ(played.sensorTypes[3].unit, k7700::units::A);
    k7700::SensorTacho tacho = k7700::SensorTacho::Default();
    tacho.ppr = 3.0;
    instrument.SetTachoRaw(1, tacho);
    EXPECT_DOUBLE_EQ(instrument.GetTachoRaw(1)->ppr, 3.0);

    // Beyond the modules: the getters take module 0, the setters do nothing.
    EXPECT_EQ(instrument.GetChannelRaw(9), &instrument.GetModul(0)->sensors[1]);
    instrument.SetChannelRaw(9, s);
    EXPECT_FLOAT_EQ(instrument.GetModul(0)->sensors[1].sensitivity, k7700::Sensor::Default().sensitivity);
}

TEST_F(InstrumentCellsTest, ConditionsDescribeTheInstrumentsInputs)
{
    mpx.dcAndTachoMultiplexed = false;
    instrument.InitCnt(2, 4);
    k7700::Sensor s = k7700::Sensor::Default();
    s.unit = k7700::units::mm_s;
    instrument.SetChannel(13, s);

    const auto plain = instrument.GetParamsConditions(false);
    ASSERT_EQ(plain->acChannels.size(), 16u);
    EXPECT_EQ(plain->acChannels[13].unit, k7700::units::mm_s);
    EXPECT_EQ(plain->dcChannels.size(), 8u);
    EXPECT_EQ(plain->speedChannels.size(), 2u);
    EXPECT_EQ(plain->groupCount, 4);
    EXPECT_EQ(plain->typeSet, 2);
    EXPECT_FALSE(plain->specAvgOption);
    const auto acoustic = instrument.GetParamsConditions(true);
    EXPECT_EQ(acoustic->typeSet, 3);
    EXPECT_TRUE(acoustic->specAvgOption);
}

} // namespace
