#include "engine/cellsettings.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "core/base/instrumentlimits.h"
#include "core/buffer/databuffer_kinds.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"

namespace
{

using namespace k7700;

DataCellTypeParam record_of(DataType type)
{
    DataCellTypeParam t;
    t.dataType = type;
    t.innerType = type;
    t.params = default_params(type);
    return t;
}

TEST(CellSettings, OctaveAndLevelCellsDescribeTheirBankAndSmoothing)
{
    const struct {
        DataType type;
        OctResolutions resolution;
        OctRanges range;
        OctWeightings weighting;
        int32_t seconds; // of an equivalent level
        int bands, octaves, rate, rangeCode, averagingLength;
    } cases[] = {
        {DT_OCTAVE_SPECTRUM, OCT_RES_1_3, OCT_RANGE_16_16000, OCT_WEIGHTING_A, 0, 3, 11, 65536, 0, 8},
        {DT_OCTAVE_SPECTRUM, OCT_RES_1_24, OCT_RANGE_1_500, OCT_WEIGHTING_C, 0, 24, 10, 2048, 5, 8},
        // A sound level has no resolution or range field: whole octaves over
        // the full range.
        {DT_SOUND_LEVEL, OCT_RES_1_12, OCT_RANGE_1_125, OCT_WEIGHTING_D, 0, 1, 11, 65536, 0, 64},
        {DT_EQ_SOUND_LEVEL, OCT_RES_1_1, OCT_RANGE_16_16000, OCT_WEIGHTING_B, 5, 1, 11, 65536, 0, 5 * 64},
    };
    for (const auto& c : cases) {
        DataCellTypeParam t = record_of(c.type);
        if (c.type == DT_EQ_SOUND_LEVEL) {
            t.params.eqSoundLevel.octResolution = c.resolution;
            t.params.eqSoundLevel.octWeighting = c.weighting;
            t.params.eqSoundLevel.time = c.seconds;
        } else {
            t.params.octave.octResolution = c.resolution;
            t.params.octave.octRange = c.range;
            t.params.octave.octWeighting = c.weighting;
        }
        const SignalAnalysis::CellSettings cell = cell_settings_of(t);
        EXPECT_EQ(cell.octaveBands, c.bands) << c.type;
        EXPECT_EQ(cell.octaves, c.octaves) << c.type;
        EXPECT_EQ(cell.octaveRate, c.rate) << c.type;
        EXPECT_EQ(cell.octaveRange, c.rangeCode) << c.type;
        EXPECT_EQ(cell.weighting, static_cast<int>(c.weighting)) << c.type;
        EXPECT_EQ(cell.averagingLength, c.averagingLength) << c.type;
    }
}

TEST(CellSettings, DensityTimeAndFrequencyResponseKind)
{
    DataCellTypeParam density = record_of(DT_WIDEBAND);
    density.dataType = DT_DENSITY;
    density.extension.density.duration = 60;
    const SignalAnalysis::CellSettings d = cell_settings_of(density);
    EXPECT_EQ(d.dataType, 34);
    EXPECT_EQ(d.innerType, 1);
    EXPECT_EQ(d.densitySeconds, 60.0);

    DataCellTypeParam fresp = record_of(DT_FRESP);
    fresp.params.fresp.frespResult = FRESP_RESULT_PAS;
    EXPECT_EQ(cell_settings_of(fresp).frespResult, 3);
}

TEST(CellSettings, MerolCellsCarryTheCutOffsAndMultipliersOfTheirMasters)
{
    DataCellTypeParam t = record_of(DT_MEROL);
    t.params.merol.velFmin = 5.0f;
    t.params.merol.accFmin = 800.0f;
    t.params.merol.velLimitsMultiplier = 1.5f;
    t.params.merol.accLimitsMultiplier = 2.5f;
    const SignalAnalysis::CellSettings cell = cell_settings_of(t);
    EXPECT_EQ(cell.sampleRate, 65536.0);
    EXPECT_EQ(cell.velocityLowFrequency, 5.0);
    EXPECT_EQ(cell.accelerationLowFrequency, 800.0);
    EXPECT_EQ(cell.machineLimitMultiplier, 1.5);
    EXPECT_EQ(cell.bearingLimitMultiplier, 2.5);
}

TEST(CellSettings, OrderCellsDescribeWhatTheirOrderAnalysisNeeds)
{
    DataCellTypeParam orbit = record_of(DT_FILTERED_ORBIT);
    orbit.params.filteredOrbit.channel = 2;
    orbit.params.filteredOrbit.channel2 = 3;
    orbit.params.filteredOrbit.orders.halfOrder = 1;
    orbit.params.filteredOrbit.orders.count = 6;
    orbit.params.filteredOrbit.orderResolution = 16;
    orbit.params.filteredOrbit.fmax = 800.0f;
    const SignalAnalysis::CellSettings o = cell_settings_of(orbit);
    EXPECT_EQ(o.channel2, 3);
    EXPECT_TRUE(o.halfOrder);
    EXPECT_EQ(o.ordersCount, 6);
    EXPECT_EQ(o.revolutions, 16);
    EXPECT_EQ(o.fmax, 800.0);

    // An amp+phase cell measures its order at the tacho's speed; with a
    // fixed frequency it follows that speed at the first order.
    DataCellTypeParam aps = record_of(DT_APS);
    aps.params.aps.order = 3.0f;
    aps.params.aps.frequency = 0.0;
    EXPECT_EQ(cell_settings_of(aps).userSpeed, 0.0);
    EXPECT_EQ(cell_settings_of(aps).order, 3.0);
    aps.params.aps.frequency = 25.0;
    EXPECT_EQ(cell_settings_of(aps).userSpeed, 25.0);
    EXPECT_EQ(cell_settings_of(aps).order, 1.0);

    // Cells that are not order cells keep the defaults.
    const SignalAnalysis::CellSettings spectrum = cell_settings_of(record_of(DT_SPEC));
    EXPECT_EQ(spectrum.channel2, -1);
    EXPECT_EQ(spectrum.userSpeed, 0.0);
}

TEST(CellSettings, TheModulesTriggerGivesTheTriggerTypeFreeRunAndBackground)
{
    // The module's trigger source is numbered its own way; the processors
    // count 0 free run, 1 external, 2 tacho, 3 amplitude, 4 manual, 5
    // manual sequential. Only an amplitude trigger keeps a background.
    const struct {
        int32_t source;
        int type;
    } cases[] = {
        {TRIGGER_FREE_RUN, 0},  {TRIGGER_EXTERNAL, 1}, {TRIGGER_TACHO, 2},
        {TRIGGER_AMPLITUDE, 3}, {TRIGGER_MANUAL, 4},   {TRIGGER_MANUAL_SEQUENTIAL, 5},
    };
    for (const auto& c : cases) {
        for (bool background : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.source << (background ? " with" : " without") << " background");
            ModulSettings modul;
            modul.trigger.source = c.source;
            modul.background = background;
            SignalAnalysis::CellSettings cell;
            apply_modul_trigger(cell, modul);
            EXPECT_EQ(cell.triggerType, c.type);
            EXPECT_EQ(cell.freeRunning, c.type == 0);
            EXPECT_EQ(cell.background, background && c.type == 3);
        }
    }
}

TEST(CellSettings, CellsTakeTheInstrumentWideSettings)
{
    // Before, the phase stability stayed 0, so an order or amp+phase average
    // showed a phase however much its vectors scattered.
    const struct {
        const char* name;
        double InstrumentGlobals::*global;
        double SignalAnalysis::CellSettings::*field;
        DataType type;
        double byDefault, changed;
    } cases[] = {
        {"VFD bearing median half size", &InstrumentGlobals::bearMedianMaskHalfSize,
         &SignalAnalysis::CellSettings::bearingMedianHalfSize, DT_VFD_BEARING, 500.0, 125.0},
        {"phase stability", &InstrumentGlobals::phaseStabilityCoef,
         &SignalAnalysis::CellSettings::phaseStability, DT_APS, 0.866, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentGlobals& globals = GlobalSettings();
        const double saved = globals.*c.global;
        const DataCellTypeParam t = record_of(c.type);
        EXPECT_EQ(cell_settings_of(t).*c.field, c.byDefault);
        globals.*c.global = c.changed;
        const double changed = cell_settings_of(t).*c.field;
        globals.*c.global = saved;
        EXPECT_EQ(changed, c.changed);
    }
}

// A cell of `type` on the module's channels 0 (and 1) in `unit`, with the
// lowest frequency 10 Hz where the type has one.
DataCellTypeParam sensor_cell(DataType type, const Unit& unit, bool twoChannels)
{
    DataCellTypeParam t = record_of(type);
    const uint8_t first = 0;
    const uint8_t second = 1;
    t.SetChannel(&first);
    if (twoChannels)
        t.SetChannel2(&second);
    t.SetUnit(&unit);
    const float fmin = 10.0f;
    t.SetFmin(&fmin);
    return t;
}

TEST(CellSettings, ChannelSensorsGiveTheScaleAndIntegrationIntoTheCellsUnit)
{
    const double g = 9.80665;
    const struct {
        const char* name;
        DataType type;
        Unit unit, sensor1, sensor2;
        bool twoChannels;
        double scale, scale2;
        int order;
    } cases[] = {
        {"same quantity", DT_WIDEBAND, units::m_s2, units::gAcc, units::gAcc, false, g, 1.0, 0},
        {"integrated", DT_SPEC, units::mm_s, units::gAcc, units::gAcc, false, g * 1000.0, 1.0, 1},
        {"twice integrated", DT_TIME, units::um, units::gAcc, units::gAcc, false, g * 1e6, 1.0, 2},
        {"both probes", DT_ORBIT, units::um, units::mm_s, units::m_s, true, 1000.0, 1e6, 1},
        {"differentiated order cell", DT_ORDERS, units::m_s2, units::mm_s, units::mm_s, false, 0.001, 1.0,
         -1},
        {"no unit", DT_WIDEBAND, units::None, units::Pa, units::Pa, false, 1.0, 1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings modul;
        modul.OwnSensor(0).unit = c.sensor1;
        modul.OwnSensor(1).unit = c.sensor2;
        const DataCellTypeParam t = sensor_cell(c.type, c.unit, c.twoChannels);
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        std::vector<CString> errors;
        ASSERT_TRUE(apply_modul_sensors(cell, t, modul, 4, errors));
        EXPECT_TRUE(errors.empty());
        EXPECT_NEAR(cell.scale, c.scale, 1e-9 * c.scale);
        EXPECT_NEAR(cell.scale2, c.scale2, 1e-9 * c.scale2);
        EXPECT_EQ(cell.conversionOrder, c.order);
        EXPECT_EQ(cell.offset, 0.0);
    }
}

TEST(CellSettings, SensorsAndTachosThatDoNotFitRefuseTheCell)
{
    const struct {
        const char* name;
        DataType type;
        Unit unit, sensor1, sensor2;
        bool twoChannels;
        double ppr, speedCoef;
        bool playedFile;
        const wchar_t* text;
    } cases[] = {
        {"other quantity", DT_WIDEBAND, units::Pa, units::gAcc, units::gAcc, false, 1.0, 1.0, false,
         L"is not available for sensor unit"},
        {"differentiation on a spectrum", DT_SPEC, units::m_s2, units::mm_s, units::mm_s, false, 1.0, 1.0,
         false, L"is not available for sensor unit"},
        {"probes needing different integrations", DT_ORBIT, units::um, units::gAcc, units::mm_s, true, 1.0,
         1.0, false, L"is not available for sensor unit"},
        {"invalid pulses per rotation", DT_SPEC, units::gAcc, units::gAcc, units::gAcc, false, 1.5, 1.0,
         false, L"is not allowed with pulses per rotation invalid value"},
        {"order cell with a speed multiplier", DT_ORDERS, units::gAcc, units::gAcc, units::gAcc, false, 1.0,
         2.0, false, L"is not allowed with speed multiplier not equal 1"},
        {"played file without its sensor", DT_SPEC, units::gAcc, units::gAcc, units::gAcc, false, 1.0, 1.0,
         true, L"Missing sensor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings modul;
        modul.OwnSensor(0).unit = c.sensor1;
        modul.OwnSensor(1).unit = c.sensor2;
        modul.tacho.ppr = c.ppr;
        modul.tacho.speedCoef = c.speedCoef;
        if (c.playedFile)
            modul.sourceKind = SOURCE_RECORD; // no record open: no sensors
        const DataCellTypeParam t = sensor_cell(c.type, c.unit, c.twoChannels);
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        std::vector<CString> errors;
        EXPECT_FALSE(apply_modul_sensors(cell, t, modul, 4, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(errors[0]), c.text), nullptr);
    }
}

TEST(CellSettings, AnIntegrationNeedsALowestFrequencyTheInstrumentIntegratesFrom)
{
    ModulSettings modul;
    DataCellTypeParam t = sensor_cell(DT_WIDEBAND, units::mm_s, false);
    const float low = instrument_limits().minIntegrationFmin / 2.0f;
    t.SetFmin(&low);
    SignalAnalysis::CellSettings cell = cell_settings_of(t);
    std::vector<CString> errors;
    EXPECT_FALSE(apply_modul_sensors(cell, t, modul, 4, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(errors[0]), L"integration is not valid for Fmin"),
              nullptr);
}

} // namespace

TEST(CellSettings, TheMotorCurrentAnalysisTakesTheMotorAsItsBufferPlannedIt)
{
    // A four-pole motor (two pole pairs, 28 rotor bars) at 24.5 rev/s on a
    // 50 Hz supply: slip 0.5 Hz, pole-pass frequency 2 Hz.
    struct Case {
        const char* what;
        double supply, speed;
        uint16_t rotorBars;
        bool noSpeed, noSlip, supplyInvalid;
    } cases[] = {
        {"running", 50.0, 24.5, 28, false, false, false},
        {"without rotor bars", 50.0, 24.5, 0, false, false, false},
        {"no speed", 50.0, 0.0, 28, true, false, false},
        {"at the synchronous speed", 50.0, 25.0, 28, false, true, false},
        {"no supply", 0.0, 24.5, 28, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        k7700::DataBufferMca buffer;
        buffer.item.typeParam.SetType(k7700::DT_MCSA, 0, true);
        buffer.item.typeParam.params.mcsa.mcsaCount1 = 2;
        buffer.item.typeParam.params.mcsa.mcsaCount2 = c.rotorBars;
        buffer.SetMotorFrequencies(c.supply, c.speed);
        const SignalAnalysis::MotorFrequencies m = motor_frequencies_of(buffer);
        EXPECT_EQ(m.supply, c.supply);
        EXPECT_EQ(m.speed, c.speed);
        EXPECT_EQ(m.synchronous, c.supply / 2.0);
        EXPECT_EQ(m.noSpeed, c.noSpeed);
        EXPECT_EQ(m.noSlip, c.noSlip);
        EXPECT_EQ(m.supplyInvalid, c.supplyInvalid);
        EXPECT_EQ(m.hasRotorBars, c.rotorBars != 0);
        EXPECT_EQ(m.limit1, -50.0);
        EXPECT_EQ(m.limit2, -40.0);
        if (std::string(c.what) == "running") {
            EXPECT_DOUBLE_EQ(m.lowerSideband, 48.0);
            EXPECT_DOUBLE_EQ(m.upperSideband, 52.0);
            const std::array<double, 5> bars = {536.0, 636.0, 686.0, 736.0, 836.0};
            EXPECT_EQ(m.rotorBar, bars);
        }
    }
}
