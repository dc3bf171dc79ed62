/*
 * Checks how a cell's record becomes the settings its signal processors run with. A test builds a
 * record, lets cell_settings_of derive a CellSettings from it, and then passes that through the
 * apply functions, which add what only the module knows: trigger, sensor scaling, DC gaps and
 * mounting angles. The functions that can refuse a cell return false and append one text to a list
 * of errors. Instrument-wide settings are one shared object, so a test that changes them has to
 * put them back before the next test reads its defaults. Motor frequencies are checked apart, from
 * a planned buffer.
 */
#include "engine/cellsettings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cwchar>

#include "core/base/instrumentlimits.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "model/buffer/databuffer_kinds.h"

namespace
{

using namespace k7700;

// Writes the type twice, because a plain cell is one whose dataType and innerType agree. Tests
// build a density or min/max cell by overwriting dataType alone afterwards, which leaves the inner
// type and its parameters in place. Fields a test does not touch hold default_params of the type.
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
    // Each row pairs what the record asks for with the filter bank expected from it. For the
    // equivalent level the averaging length grows with its time: 5 seconds at 64 per second give
    // 320, while the plain sound level stays at 64 and the octave spectra at 8.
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
        // An equivalent level keeps its fields in a parameter member of its own and has no range
        // to set here. The plain sound level goes through the octave member: its row writes a 1/12
        // resolution and the range of 1 to 125, yet expects one band over 11 octaves at 65536, so
        // both fields must be ignored for that type.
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
        // The weighting is handed on as the enum's own number, so OctWeightings and the codes in
        // the settings have to keep the same numbering.
        EXPECT_EQ(cell.weighting, static_cast<int>(c.weighting)) << c.type;
        EXPECT_EQ(cell.averagingLength, c.averagingLength) << c.type;
    }
}

TEST(CellSettings, DensityTimeAndFrequencyResponseKind)
{
    // Built as an overall value first and turned into a density by its outer type. The literals 34
    // and 1 below pin the numbers under which the outer and the inner type reach the settings, so
    // a shift in the numbering fails here.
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

// A density or min/max cell runs its inner measurement as the plain cell of
// the inner type would: the settings that follow the type (the values of a
// record, the envelope's component, the iso filters, the fine spectrum of a
// VFD bearing band) come from the inner type, not from the condensing one.
TEST(CellSettings, ACondensingCellMeasuresItsInnerTypeAsThePlainCellDoes)
{
    // The reference leads to the settings every later test reads too, so the whole struct is
    // copied before the order is changed. Only non-fatal checks follow: a fatal one would leave
    // the test before the last line restores the copy.
    InstrumentGlobals& globals = GlobalSettings();
    const InstrumentGlobals saved = globals;
    globals.isoFilteringOrder = 0; // the default overall value is an iso band
    // The two condensing types take different inner types: a density runs over single values such
    // as an overall value, a speed or a level, a min/max cell over spectra. Each outer type
    // therefore has its own list.
    for (const DataType outer : {DT_DENSITY, DT_MIN_MAX}) {
        const std::vector<DataType> inner =
            outer == DT_DENSITY
                ? std::vector<DataType>{DT_WIDEBAND, DT_SPEED,       DT_DEMOD_WIDEBAND, DT_DC,
                                        DT_SMAX,     DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_VFD_BEARING}
                : std::vector<DataType>{DT_SPEC, DT_ORDERS, DT_DEMOD_SPEC, DT_ORDER_SPECTRUM,
                                        DT_VFD_BEARING_SPEC};
        for (const DataType type : inner) {
            SCOPED_TRACE(testing::Message() << outer << " over " << type);
            DataCellTypeParam plain = record_of(type);
            const Component ac = COMPONENT_AC;
            // Set for each inner type alike, and without checking the result, before the copy is
            // made, so that both records carry the same component. It matters for the demodulated
            // overall value, where AC has to give dcMode 1.
            plain.SetComponent(&ac);
            DataCellTypeParam wrapped = plain;
            // Nothing but the outer type differs between the two records, so any difference
            // between a and b below can only come from a setting that was chosen by dataType
            // instead of innerType.
            wrapped.dataType = outer;
            const SignalAnalysis::CellSettings a = cell_settings_of(plain);
            const SignalAnalysis::CellSettings b = cell_settings_of(wrapped);
            EXPECT_EQ(b.valueCount, a.valueCount);
            EXPECT_EQ(b.dcMode, a.dcMode);
            EXPECT_EQ(b.isoFiltering, a.isoFiltering);
            EXPECT_EQ(b.lines, a.lines);
            EXPECT_EQ(b.sampleRate, a.sampleRate);
            EXPECT_EQ(b.lineSpacing, a.lineSpacing);
            EXPECT_EQ(b.lowFrequency, a.lowFrequency);
            EXPECT_EQ(b.fmax, a.fmax);
            EXPECT_EQ(b.specAveraging, a.specAveraging);
        }
    }
    // The cases above differ where the type decides.
    DataCellTypeParam smax = record_of(DT_SMAX);
    // Comparing the two cells would also succeed if both had fallen back to the same default.
    // These last cases therefore name the value itself: 4096 values for an inner Smax, dcMode 1
    // for AC demodulation, iso filtering for an overall value and 25600 lines for a bearing band.
    smax.dataType = DT_DENSITY;
    EXPECT_EQ(cell_settings_of(smax).valueCount, 4096);
    DataCellTypeParam demod = record_of(DT_DEMOD_WIDEBAND);
    const Component ac = COMPONENT_AC;
    demod.SetComponent(&ac);
    demod.dataType = DT_DENSITY;
    EXPECT_EQ(cell_settings_of(demod).dcMode, 1);
    DataCellTypeParam overall = record_of(DT_WIDEBAND);
    overall.dataType = DT_DENSITY;
    EXPECT_TRUE(cell_settings_of(overall).isoFiltering);
    DataCellTypeParam bearing = record_of(DT_VFD_BEARING);
    bearing.dataType = DT_DENSITY;
    EXPECT_EQ(cell_settings_of(bearing).lines, 25600);
    globals = saved;
}

TEST(CellSettings, AVfdBearingCellReadsTheFineSpectrumOfItsBand)
{
    // The band's spectrum of 25600 lines at 65536 S/s (a line a 1 Hz), not
    // a new spectrum's 1600 lines.
    DataCellTypeParam t = record_of(DT_VFD_BEARING);
    // The band's limits pass into lowFrequency and fmax but do not change the spectrum being read.
    // Its 25600 lines at a spacing of 1 Hz reach 25600 Hz, which is 65536 S/s divided by 2.56, so
    // a band starting at 500 Hz still expects the full line count.
    t.params.vfdBearing.fmin = 500.0f;
    t.params.vfdBearing.fmax = 25600.0f;
    const SignalAnalysis::CellSettings cell = cell_settings_of(t);
    EXPECT_EQ(cell.lines, 25600);
    EXPECT_EQ(cell.sampleRate, 65536.0);
    EXPECT_DOUBLE_EQ(cell.lineSpacing, 1.0);
    EXPECT_EQ(cell.lowFrequency, 500.0);
    EXPECT_EQ(cell.fmax, 25600.0);
    EXPECT_EQ(cell.specAveraging, 0);
}

TEST(CellSettings, AnOverallValueIsTakenOverItsReadingsSamples)
{
    // The samples of the record set the overall value's block; a
    // trigger-controlled reading counts triggers there and keeps the
    // processor's own block.
    const struct {
        DataType type;
        bool triggerControl;
        int interval;
    } cases[] = {{DT_WIDEBAND, false, 65536}, {DT_WIDEBAND, true, 0}, {DT_DEMOD_WIDEBAND, false, 65536}};
    for (const auto& c : cases) {
        DataCellTypeParam t = record_of(c.type);
        const uint32_t samples = 65536;
        // Fatal on purpose: if the setter refused the count, the interval checked below would come
        // from the record's default and say nothing about the samples. The setters take pointers,
        // hence the local variable.
        ASSERT_TRUE(t.SetSamples(&samples)) << c.type;
        if (c.triggerControl) {
            ASSERT_TRUE(t.SetTriggerControl(&c.triggerControl));
        }
        EXPECT_EQ(cell_settings_of(t).interval, c.interval) << c.type << " " << c.triggerControl;
    }
}

TEST(CellSettings, MerolCellsCarryTheCutOffsAndMultipliersOfTheirMasters)
{
    DataCellTypeParam t = record_of(DT_MEROL);
    // Velocity and acceleration have separate cut-offs and separate limit multipliers, so four
    // different numbers are used and a mix-up of two fields shows. All four are exact in single
    // precision, which lets the checks compare them with doubles for equality.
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
    // Each field gets a value of its own, so that a swapped pair, such as the order count 6 and
    // the resolution 16, cannot pass unnoticed. The record's orderResolution arrives as the number
    // of revolutions, and halfOrder turns from a number into a flag.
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
    // The record asks for order 3 throughout; only the frequency changes. At 0 the tacho gives the
    // speed and order 3 is kept, while at 25 the cell follows 25 as its speed and the order
    // becomes 1, so the record's order must be overridden rather than multiplied.
    aps.params.aps.order = 3.0f;
    aps.params.aps.frequency = 0.0;
    EXPECT_EQ(cell_settings_of(aps).userSpeed, 0.0);
    EXPECT_EQ(cell_settings_of(aps).order, 3.0);
    aps.params.aps.frequency = 25.0;
    EXPECT_EQ(cell_settings_of(aps).userSpeed, 25.0);
    EXPECT_EQ(cell_settings_of(aps).order, 1.0);

    // Cells that are not order cells keep the defaults.
    const SignalAnalysis::CellSettings spectrum = cell_settings_of(record_of(DT_SPEC));
    // A second channel of -1 means none. It cannot be 0, since 0 is a valid channel number.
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
        // Both background flags are tried with each source, because the flag in the module is only
        // a request. With background set, free run, external, tacho and both manual sources must
        // still end with it off, and the amplitude trigger must not turn it on by itself.
        for (bool background : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.source << (background ? " with" : " without") << " background");
            ModulSettings modul;
            modul.trigger.source = c.source;
            modul.background = background;
            // A default cell is enough here: type, free run and background follow from the
            // module's settings alone, not from the kind of measurement.
            SignalAnalysis::CellSettings cell;
            apply_modul_trigger(cell, modul);
            EXPECT_EQ(cell.triggerType, c.type);
            EXPECT_EQ(cell.freeRunning, c.type == 0);
            EXPECT_EQ(cell.background, background && c.type == 3);
        }
    }
}

TEST(CellSettings, TheModulesPretriggerIsTheFramesTriggerPosition)
{
    // Before, every cell kept position 0 and stored records carried no
    // trigger offset.
    for (int8_t pretrigger : {int8_t(-100), int8_t(-25), int8_t(0), int8_t(25), int8_t(100)}) {
        // The cast makes the trace print a number; an int8_t would be streamed as a character.
        SCOPED_TRACE(int(pretrigger));
        ModulSettings modul;
        modul.trigger.source = TRIGGER_AMPLITUDE;
        modul.trigger.pretrigger = pretrigger;
        SignalAnalysis::CellSettings cell;
        apply_modul_trigger(cell, modul);
        // The value is handed on unchanged with its sign, over the whole range tried from -100 to
        // 100. Dropping the sign would move the trigger to the other side of the frame's start.
        EXPECT_EQ(cell.triggerPosition, pretrigger);
    }
}

TEST(CellSettings, TimeGatedWindowsKeepTheirShiftAndLengthAndWaitForATriggerPerFrame)
{
    // Before, only the window's type reached the processors: an exponential
    // window decayed to 5 % within one sample and left almost nothing of a
    // hit, and frames after the first ran on without a trigger. The second
    // probe of a full spectrum kept the hanning window whatever its own
    // window record said.
    const struct {
        // The rows cover both time-gated types, one window that is not gated, and the two kinds of
        // cell that read a second window. In the last row only the second window is gated, which
        // separates the two windows' roles in the trigger check.
        DataType type;
        SpecWindows window, window2;
        bool second; // the cell reads a second window: a frequency response or a full spectrum
    } cases[] = {
        {DT_SPEC, SPEC_WIN_EXPONENTIAL, SPEC_WIN_HANNING, false},
        {DT_SPEC, SPEC_WIN_TRANSIENT, SPEC_WIN_HANNING, false},
        {DT_SPEC, SPEC_WIN_HANNING, SPEC_WIN_HANNING, false},
        {DT_FRESP, SPEC_WIN_TRANSIENT, SPEC_WIN_EXPONENTIAL, true},
        {DT_SPEC, SPEC_WIN_RECTANGULAR, SPEC_WIN_EXPONENTIAL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.window << " " << c.window2);
        DataCellTypeParam t = record_of(c.type);
        // A spectrum reads a second window only when it is full, so the flag has to be set before
        // the second window is stored and the settings are derived. A frequency response needs no
        // such flag.
        if (c.type == DT_SPEC && c.second)
            t.params.spec.full = true;
        SpecWindowParams first{}, second{};
        first.type = c.window;
        first.shift_ms = -20.0f;
        first.length_ms = 1000.0f;
        second.type = c.window2;
        second.shift_ms = 5.0f;
        second.length_ms = 250.0f;
        ASSERT_TRUE(t.SetWindow(&first));
        if (c.second) {
            ASSERT_TRUE(t.SetWindow2(&second));
        }
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        // Only the first window decides whether frames are gated. The full spectrum with a
        // rectangular first and an exponential second window therefore expects no trigger per
        // frame, even on an amplitude trigger.
        const bool gated = c.window == SPEC_WIN_TRANSIENT || c.window == SPEC_WIN_EXPONENTIAL;
        EXPECT_EQ(cell.window, c.window);
        // A hanning or rectangular window spans the whole frame, so the -20 ms and 1000 ms stored
        // in its record must not reach the processors and 0 is expected instead. The second
        // window's values are compared without this condition because each row that has one makes
        // it exponential.
        EXPECT_EQ(cell.windowShift, gated ? -20.0f : 0.0f);
        EXPECT_EQ(cell.windowLength, gated ? 1000.0f : 0.0f);
        if (c.second) {
            EXPECT_EQ(cell.window2, c.window2);
            EXPECT_EQ(cell.window2Shift, 5.0f);
            EXPECT_EQ(cell.window2Length, 250.0f);
        }
        // One cell goes through both sources in turn, so the second call has to overwrite the flag
        // left by the first. In free run there is no trigger to wait for, and a gated window alone
        // must not ask for one. The result also depends on the start mode, which stays at the
        // module's default here.
        for (int32_t source : {TRIGGER_FREE_RUN, TRIGGER_AMPLITUDE}) {
            ModulSettings modul;
            modul.trigger.source = source;
            apply_modul_trigger(cell, modul);
            EXPECT_EQ(cell.triggerPerFrame, gated && source == TRIGGER_AMPLITUDE) << source;
        }
    }
}

TEST(CellSettings, TheRetriggeredStartModesAskForATriggerPerFrame)
{
    // Start modes 3 to 7 (time, speed, key and time-or-speed retriggers)
    // ask every frame to wait for a trigger of its own, whatever the
    // window; in modes 0 to 2 only a time-gated window on a trigger does.
    // Before, the start mode was not looked at: a hanning spectrum of a
    // run-up retriggered by time ran its frames on after the first trigger.
    for (int32_t mode = 0; mode <= 7; ++mode) {
        for (int32_t source : {TRIGGER_FREE_RUN, TRIGGER_TACHO, TRIGGER_AMPLITUDE}) {
            for (SpecWindows window : {SPEC_WIN_HANNING, SPEC_WIN_FLAT_TOP, SPEC_WIN_EXPONENTIAL}) {
                SCOPED_TRACE(testing::Message()
                             << "start mode " << mode << ", source " << source << ", window " << window);
                SignalAnalysis::CellSettings cell;
                // The window is written straight into the settings because the trigger step reads
                // it from there and not from the cell's record. In normal use cell_settings_of
                // must therefore have run first.
                cell.window = window;
                ModulSettings modul;
                modul.startMode = mode;
                modul.trigger.source = source;
                apply_modul_trigger(cell, modul);
                // Any source but free run counts as a trigger, the tacho included. In mode 2 an
                // exponential window on a tacho gives true and the same window in free run gives
                // false; in mode 3 even a hanning window in free run gives true, because the start
                // mode itself asks for it.
                const bool gatedOnTrigger = window == SPEC_WIN_EXPONENTIAL && source != TRIGGER_FREE_RUN;
                EXPECT_EQ(cell.triggerPerFrame, mode > 2 || gatedOnTrigger);
            }
        }
    }
}

TEST(CellSettings, CellsTakeTheInstrumentWideSettings)
{
    // Before, the phase stability stayed 0, so an order or amp+phase average
    // showed a phase however much its vectors scattered.
    const struct {
        // Each row ties one instrument-wide value to the cell field it must end up in, using
        // pointers to members so that one loop can read and write them all. The type is one whose
        // measurement uses the value.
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
        {"minimal sensor angles difference", &InstrumentGlobals::minimalSensorAnglesDifference,
         &SignalAnalysis::CellSettings::minSensorAngleSine, DT_ORBIT, 0.5, 0.9},
        // Before, the coherence gate of a frequency response never closed.
        {"minimal coherence", &InstrumentGlobals::minimalCoherence,
         &SignalAnalysis::CellSettings::minimalCoherence, DT_FRESP, 0.0, 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentGlobals& globals = GlobalSettings();
        const double saved = globals.*c.global;
        // Built before the global value is changed and used again afterwards, so the second result
        // can only be right if cell_settings_of reads the instrument's setting at the time of the
        // call. A value remembered in the record would give the default twice.
        const DataCellTypeParam t = record_of(c.type);
        EXPECT_EQ(cell_settings_of(t).*c.field, c.byDefault);
        globals.*c.global = c.changed;
        const double changed = cell_settings_of(t).*c.field;
        // Put back before the comparison rather than after it, so the next row and the next test
        // find the default whether or not this check succeeds.
        globals.*c.global = saved;
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(CellSettings, TheFloatingAverageAndTheIsoFilteringOrderReachTheCells)
{
    InstrumentGlobals& globals = GlobalSettings();
    const InstrumentGlobals saved = globals;
    globals.floatingAvg = true;
    EXPECT_TRUE(cell_settings_of(record_of(DT_SPEED)).floatingAverage);
    globals.floatingAvg = false;
    EXPECT_FALSE(cell_settings_of(record_of(DT_SPEED)).floatingAverage);
    // The iso filters serve the velocity of 10 Hz to 1000 Hz under the
    // standard filtering order alone.
    const struct {
        // The first row meets all the conditions for the iso filters, and each row after it breaks
        // exactly one: the filtering order, the lower limit, the unit or the type. A condition
        // that is no longer tested makes its row fail alone.
        const char* name;
        int32_t order;
        DataType type;
        float fmin, fmax;
        Unit unit;
        bool iso;
    } cases[] = {
        {"standard order, ISO velocity", 0, DT_WIDEBAND, 10.0f, 1000.0f, units::mm_s, true},
        {"high order", 1, DT_WIDEBAND, 10.0f, 1000.0f, units::mm_s, false},
        {"another band", 0, DT_WIDEBAND, 2.0f, 1000.0f, units::mm_s, false},
        {"acceleration", 0, DT_WIDEBAND, 10.0f, 1000.0f, units::gAcc, false},
        {"not an overall value", 0, DT_DEMOD_WIDEBAND, 10.0f, 1000.0f, units::mm_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        globals.isoFilteringOrder = c.order;
        DataCellTypeParam t = record_of(c.type);
        t.SetFmin(&c.fmin);
        t.SetFmax(&c.fmax);
        t.SetUnit(&c.unit);
        const SignalAnalysis::CellSettings cell = cell_settings_of(t);
        EXPECT_EQ(cell.isoFiltering, c.iso);
        // The flag has to survive one step further, into the request sent for the input, where it
        // is a number and not a bool.
        EXPECT_EQ(SignalAnalysis::input_request(cell, 65536).iso, c.iso ? 1 : 0);
    }
    globals = saved;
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
    // Integrating cells are refused when their lowest frequency lies below what the instrument can
    // integrate from, so the shared helper sets one that is high enough. The test of that refusal
    // lowers it again. The result is not checked, since some types have no such field.
    const float fmin = 10.0f;
    t.SetFmin(&fmin);
    return t;
}

TEST(CellSettings, ChannelSensorsGiveTheScaleAndIntegrationIntoTheCellsUnit)
{
    const double g = 9.80665;
    // The order counts integrations from the sensor's quantity to the cell's, negative for a
    // differentiation, and the scale turns the units. From g to mm/s is one integration and
    // 9.80665 times 1000; from g to µm two integrations and 9.80665 times 1e6. A cell of one
    // channel leaves scale2 at 1 whatever the other sensor measures.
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
        {"speed from its tacho's hertz", DT_SPEED, units::RPM, units::Pa, units::Pa, false, 60.0, 1.0, 0},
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
        // The tolerance follows the expected scale, because the scales run from 0.001 to 9806650
        // and one absolute limit would be too loose for the first or too tight for the last.
        EXPECT_NEAR(cell.scale, c.scale, 1e-9 * c.scale);
        EXPECT_NEAR(cell.scale2, c.scale2, 1e-9 * c.scale2);
        EXPECT_EQ(cell.conversionOrder, c.order);
        EXPECT_EQ(cell.offset, 0.0);
    }
}

TEST(CellSettings, SensorsAndTachosThatDoNotFitRefuseTheCell)
{
    // Each row holds a single reason for refusal and leaves the rest valid. The spectrum in m/s²
    // from a velocity probe is the counterpart of the order cell accepted above: the same
    // differentiation is allowed on orders and refused on a spectrum. The orbit is refused because
    // g needs two integrations into µm and mm/s only one.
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
        {"speed in a unit of no speed", DT_SPEED, units::mm_s, units::gAcc, units::gAcc, false, 1.0, 1.0,
         false, L"in mm/s is not available"},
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
        // Exactly one text is expected for a refused cell, also when both probes are involved. The
        // check is fatal because the next line reads the first entry, which an empty list does not
        // have.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(errors[0]), c.text), nullptr);
    }
}

// A Merol cell has no unit of its own: its result holds velocities in mm/s
// and the bearing acceleration in g, whatever the channel's sensor gives.
TEST(CellSettings, MerolCellsConvertTheirSensorIntoMmPerSecondAndG)
{
    const double g = 9.80665;
    // The velocity and the acceleration each have a scale and an order, both derived from the one
    // sensor. An accelerometer in m/s² gives 1000 with one integration for mm/s, and 1/9.80665
    // without any for g. A velocity probe gives no acceleration at all, since that would take a
    // differentiation.
    const struct {
        const char* name;
        Unit sensor;
        double velocityScale;
        int velocityOrder;
        bool acceleration; // measured at all
        double accelerationScale;
        int accelerationOrder;
    } cases[] = {
        {"accelerometer in g", units::gAcc, g * 1000.0, 1, true, 1.0, 0},
        {"accelerometer in m/s²", units::m_s2, 1000.0, 1, true, 1.0 / g, 0},
        {"velocity probe in mm/s", units::mm_s, 1.0, 0, false, 0.0, 0},
        {"velocity probe in ips", units::ips, 25.4, 0, false, 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings modul;
        // Channel 2 is used instead of 0 so that the sensor must be looked up through the channel
        // in the cell's record; a lookup fixed to the first channel would find another sensor.
        modul.OwnSensor(2).unit = c.sensor;
        DataCellTypeParam t = record_of(DT_MEROL);
        t.params.merol.channel = 2;
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        std::vector<CString> errors;
        ASSERT_TRUE(apply_modul_sensors(cell, t, modul, 4, errors));
        EXPECT_TRUE(errors.empty());
        EXPECT_NEAR(cell.scale, c.velocityScale, 1e-9 * c.velocityScale);
        EXPECT_EQ(cell.conversionOrder, c.velocityOrder);
        EXPECT_EQ(cell.offset, 0.0);
        EXPECT_EQ(cell.accelerationMeasured, c.acceleration);
        // Scale and order of the acceleration are only meaningful while it is measured, so the
        // velocity probes' rows leave them unchecked.
        if (c.acceleration) {
            EXPECT_NEAR(cell.accelerationScale, c.accelerationScale, 1e-9 * c.accelerationScale);
            EXPECT_EQ(cell.accelerationConversionOrder, c.accelerationOrder);
        }
    }
}

TEST(CellSettings, AMerolCellNeedsASensorThatGivesAVelocity)
{
    // The velocity must come from the sensor directly or by one integration. A displacement would
    // have to be differentiated and a pressure has no relation to it, so both are refused even at
    // 10 Hz. An accelerometer fits, but its integration is refused at half the instrument's lowest
    // frequency.
    const struct {
        const char* name;
        Unit sensor;
        float velocityLow;
        const wchar_t* text;
    } cases[] = {
        {"displacement probe", units::um, 10.0f, L"is not available for sensor unit"},
        {"pressure", units::Pa, 10.0f, L"is not available for sensor unit"},
        {"integration below the instrument's lowest frequency", units::gAcc,
         instrument_limits().minIntegrationFmin / 2.0f, L"integration is not valid for Fmin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings modul;
        modul.OwnSensor(0).unit = c.sensor;
        DataCellTypeParam t = record_of(DT_MEROL);
        t.params.merol.velFmin = c.velocityLow;
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        std::vector<CString> errors;
        EXPECT_FALSE(apply_modul_sensors(cell, t, modul, 4, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(errors[0]), c.text), nullptr)
            << static_cast<const wchar_t*>(errors[0]);
    }
}

TEST(CellSettings, AnIntegrationNeedsALowestFrequencyTheInstrumentIntegratesFrom)
{
    // The module's sensor is left at its default, which must need an integration to reach mm/s;
    // with a velocity probe the low limit would not matter and the cell would be accepted.
    ModulSettings modul;
    DataCellTypeParam t = sensor_cell(DT_WIDEBAND, units::mm_s, false);
    // Taken as half of the instrument's own limit, so the value stays below it if that limit
    // changes.
    const float low = instrument_limits().minIntegrationFmin / 2.0f;
    t.SetFmin(&low);
    SignalAnalysis::CellSettings cell = cell_settings_of(t);
    std::vector<CString> errors;
    EXPECT_FALSE(apply_modul_sensors(cell, t, modul, 4, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(errors[0]), L"integration is not valid for Fmin"),
              nullptr);
}

TEST(CellSettings, AFullOrderSpectrumBringsProbesThatConvertDifferentlyToTheLowerOne)
{
    // An accelerometer and a velocity probe measured in µm: the
    // accelerometer's master integrates once into mm/s, the lines are
    // integrated once from mm/s into µm. Before, such a cell was refused.
    ModulSettings modul;
    modul.OwnSensor(0).unit = units::gAcc;
    modul.OwnSensor(1).unit = units::mm_s;
    DataCellTypeParam t = sensor_cell(DT_ORDER_SPECTRUM, units::um, true);
    const bool full = true;
    ASSERT_TRUE(t.SetFull(&full));
    SignalAnalysis::CellSettings cell = cell_settings_of(t);
    std::vector<CString> errors;
    ASSERT_TRUE(apply_modul_sensors(cell, t, modul, 4, errors));
    EXPECT_TRUE(errors.empty());
    // The difference between the probes goes into probeIntegration and the common rest into
    // conversionOrder. The accelerometer takes 1 plus 1 integrations to reach µm and the velocity
    // probe 0 plus 1. The scales cover the whole way: 9806.65 from g to mm/s times 1000 to µm,
    // against 1000 alone for the other probe.
    EXPECT_EQ(cell.probeIntegration[0], 1);
    EXPECT_EQ(cell.probeIntegration[1], 0);
    EXPECT_EQ(cell.conversionOrder, 1);
    EXPECT_NEAR(cell.scale, 9.80665 * 1000.0 * 1000.0, 1e-6);
    EXPECT_NEAR(cell.scale2, 1000.0, 1e-9);

    // Probes that agree keep the common conversion without a master's.
    modul.OwnSensor(0).unit = units::mm_s;
    // Derived anew because the call writes into the cell it is given; the old settings still hold
    // the first probe's integration of 1, which could hide a value that is no longer set.
    cell = cell_settings_of(t);
    ASSERT_TRUE(apply_modul_sensors(cell, t, modul, 4, errors));
    EXPECT_EQ(cell.probeIntegration[0], 0);
    EXPECT_EQ(cell.probeIntegration[1], 0);
    EXPECT_EQ(cell.conversionOrder, 1);
}

// 8 mV per µm, as a proximity probe's gap voltage.
SensorType gap_probe(float angle = FLT_MAX)
{
    SensorType probe;
    probe.sensitivity = 8.0f;
    probe.unit = units::um;
    // FLT_MAX, the default argument, marks an angle that was not set. The angle test expects it to
    // come out as undefined and not as a position.
    probe.angle = angle;
    return probe;
}

TEST(CellSettings, DcChannelsScaleFromTheirSensorTypeRecord)
{
    // A reading converts as raw times scale plus offset, where the record states the inverse:
    // sensitivity in mV per unit and the reading at zero. For this thermometer 600 mV give (600 -
    // 100) / 10 = 50 °C, so the scale is 0.1 and the offset -10.
    SensorType thermometer; // 10 mV per °C, 100 mV at 0 °C
    thermometer.sensitivity = 10.0f;
    thermometer.offset = 100.0f;
    thermometer.unit = Unit{UNIT_DEG_C, kNoPrefix};
    SensorType transmitter = thermometer; // 4 mA at 0 °C, 0.1 mA per °C
    transmitter.sensitivity = 0.1f;
    transmitter.offset = 4.0f;
    // A sensitivity of zero cannot be inverted into a scale, so the record has to be refused even
    // though its unit fits the target.
    SensorType dead = gap_probe();
    dead.sensitivity = 0.0f;
    const Unit milliampere{UNIT_AMPERE, 5};
    // On current inputs the raw millivolts are divided by the resistor first: 2250 mV over 250 ohm
    // are 9 mA, and (9 - 4) / 0.1 gives 50 °C. A resistor of 0 counts as 1, so 9 mV are already 9
    // mA. When the target is milliampere itself, the record's sensitivity and offset are left out
    // and the 9 mA are the result.
    const struct {
        const char* name;
        SensorType record;
        Unit target;
        bool inMilliampere;
        double resistor;
        bool ok;
        double raw, value; // mV and the value it gives
    } cases[] = {
        {"gap in mm", gap_probe(), units::mm, false, 250.0, true, 4000.0, 0.5},
        {"offset of the sensor", thermometer, Unit{UNIT_DEG_C, kNoPrefix}, false, 250.0, true, 600.0, 50.0},
        {"current through the input resistor", transmitter, Unit{UNIT_DEG_C, kNoPrefix}, true, 250.0, true,
         2250.0, 50.0},
        {"no resistor counts as 1 ohm", transmitter, Unit{UNIT_DEG_C, kNoPrefix}, true, 0.0, true, 9.0, 50.0},
        {"the input's own current", thermometer, milliampere, true, 250.0, true, 2250.0, 9.0},
        {"unrelated unit", thermometer, units::mm, false, 250.0, false, 0.0, 0.0},
        {"unrelated unit with current inputs", thermometer, units::mm, true, 250.0, false, 0.0, 0.0},
        {"no sensitivity", dead, units::mm, false, 250.0, false, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentInputSettings inputs;
        inputs.dcInputInMilliampere = c.inMilliampere;
        inputs.dcInputResistor = c.resistor;
        double scale = 0.0, offset = 0.0;
        // The return value is compared in a fatal check, so scale and offset are looked at only
        // when the outcome was the expected one. After a refusal their content is not checked.
        ASSERT_EQ(dc_scale_from_sensor_type(c.target, c.record, inputs, scale, offset), c.ok);
        if (c.ok) {
            // The records hold single floats (0.1 mA per °C).
            EXPECT_NEAR(c.raw * scale + offset, c.value, 1e-6 * std::fabs(c.value) + 1e-12);
        }
    }
}

TEST(CellSettings, DcAndCentreLineCellsTakeTheirDcChannelsScaling)
{
    ModulSettings modul;
    modul.OwnSensorType(0) = gap_probe();
    modul.OwnSensorType(1) = gap_probe();
    // The offset is the reading at zero in mV and is subtracted, so a negative one raises the
    // result: 4000 mV give (4000 + 8000) / 8 = 1500 µm, against 4000 / 8 = 500 µm for the first
    // probe. Different results show that each channel uses its own record.
    modul.OwnSensorType(1).offset = -8000.0f; // 1000 µm at 0 V
    const InstrumentInputSettings inputs;
    std::vector<CString> errors;

    DataCellTypeParam dc = sensor_cell(DT_DC, units::mm, false);
    SignalAnalysis::CellSettings cell = cell_settings_of(dc);
    ASSERT_TRUE(apply_modul_dc_sensors(cell, dc, modul, 4, inputs, errors));
    EXPECT_NEAR(4000.0 * cell.scale + cell.offset, 0.5, 1e-12);

    DataCellTypeParam line = sensor_cell(DT_CENTER_LINE, units::um, true);
    cell = cell_settings_of(line);
    ASSERT_TRUE(apply_modul_dc_sensors(cell, line, modul, 4, inputs, errors));
    EXPECT_NEAR(4000.0 * cell.scale + cell.offset, 500.0, 1e-9);
    EXPECT_NEAR(4000.0 * cell.scale2 + cell.offset2, 1500.0, 1e-9);
    EXPECT_TRUE(errors.empty());

    // A DC channel whose record does not scale into the cell's unit, and a
    // played file without its records, refuse the cell.
    modul.OwnSensorType(1).unit = Unit{UNIT_DEG_C, kNoPrefix};
    // Only the second channel's record was changed, so one unsuitable probe is enough to refuse a
    // cell of two. The cell is derived again before each call because the previous one has written
    // its scales into it.
    cell = cell_settings_of(line);
    EXPECT_FALSE(apply_modul_dc_sensors(cell, line, modul, 4, inputs, errors));
    modul.sourceKind = SOURCE_RECORD;
    // The DC cell reads channel 0, whose own record still fits. It is refused because a played
    // file must bring its records along, and the module's own ones may not stand in for them.
    cell = cell_settings_of(dc);
    EXPECT_FALSE(apply_modul_dc_sensors(cell, dc, modul, 4, inputs, errors));
    // The list is shared by all the calls above and only grows: the successful ones added nothing
    // and each refusal added one text.
    ASSERT_EQ(errors.size(), 2u);
    for (const CString& text : errors)
        EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(text), L"is not available for sensor unit"),
                  nullptr);
}

TEST(CellSettings, GapProbesOfTimeAndOrbitCellsNameTheirDcChannels)
{
    // Two proximity probes (8 mV/µm at 30° and 120°) name DC channels 2 and
    // 3, whose records match them unless a case changes the second.
    struct Case {
        const char* name;
        DataType type;
        Unit unit;
        float recordSensitivity, recordAngle;
        bool inMilliampere;
        int gapA, gapB; // DC channels kept (-1 none)
        bool warned;
    };
    // A DC gap is kept only for orbits measured as a displacement, and only if the AC sensor and
    // the DC record agree. One disagreeing record drops both gaps and gives a single warning,
    // while a velocity orbit or a spectrum has no use for gaps and gives none. On current inputs
    // the sensitivities 8 and 7 are not compared.
    const Case cases[] = {
        {"orbit in µm", DT_ORBIT, units::um, 8.0f, 120.0f, false, 2, 3, false},
        {"orbit in mm", DT_ORBIT, units::mm, 8.0f, 120.0f, false, 2, 3, false},
        {"filtered orbit", DT_FILTERED_ORBIT, units::um, 8.0f, 120.0f, false, 2, 3, false},
        {"record at another position", DT_ORBIT, units::um, 8.0f, 90.0f, false, -1, -1, true},
        {"another sensitivity", DT_ORBIT, units::um, 7.0f, 120.0f, false, -1, -1, true},
        {"another sensitivity on current inputs", DT_ORBIT, units::um, 7.0f, 120.0f, true, 2, 3, false},
        {"orbit in velocity", DT_ORBIT, units::mm_s, 8.0f, 120.0f, false, -1, -1, false},
        {"spectrum", DT_SPEC, units::um, 8.0f, 120.0f, false, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings modul;
        const float angles[2] = {30.0f, 120.0f};
        for (uint32_t p = 0; p < 2; ++p) {
            modul.OwnSensor(p).unit = units::um;
            modul.OwnSensor(p).sensitivity = 8.0f;
            modul.OwnSensor(p).angle = angles[p];
            // The option of an AC sensor holds the number of the DC channel that carries its gap
            // voltage: 2 for the first probe, 3 for the second. Each named record is made to match
            // first, and only the second one is changed afterwards by the row's values.
            modul.OwnSensor(p).option = static_cast<uint8_t>(2 + p);
            modul.OwnSensorType(2 + p) = gap_probe(angles[p]);
        }
        modul.OwnSensorType(3).sensitivity = c.recordSensitivity;
        modul.OwnSensorType(3).angle = c.recordAngle;
        InstrumentInputSettings inputs;
        inputs.dcInputInMilliampere = c.inMilliampere;
        const DataCellTypeParam t = sensor_cell(c.type, c.unit, c.type != DT_SPEC);
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        std::vector<CString> warnings;
        // Unlike unsuitable scaling, a gap that cannot be used does not refuse the cell: the
        // channels stay at -1 and the measurement goes on without them, so the texts collected
        // here are warnings.
        apply_dc_gaps(cell, t, modul, 4, inputs, warnings);
        EXPECT_EQ(cell.dcGaps[0].channel, c.gapA);
        EXPECT_EQ(cell.dcGaps[1].channel, c.gapB);
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
        // The value is checked for voltage inputs only, as a raw 4000 mV on a current input would
        // first be divided by the resistor. For the others 4000 / 8 gives 500 µm, or 0.5 when the
        // orbit is in mm.
        if (c.gapA >= 0 && !c.inMilliampere) {
            // 4000 mV is a gap of 500 µm in the cell's unit.
            const double um = c.unit == units::mm ? 1e-3 : 1.0;
            EXPECT_NEAR(4000.0 * cell.dcGaps[0].scale + cell.dcGaps[0].offset, 500.0 * um, 1e-9);
        }
    }
}

TEST(CellSettings, TwoProbeCellsTakeTheMountingAnglesOfTheirProbes)
{
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    // An angle that is not set or out of range, such as 400, becomes NaN for that probe alone; the
    // other keeps its value and the call still succeeds. A spectrum of one probe leaves both
    // undefined although its sensors have angles, because only cells that combine two probes need
    // them.
    const struct {
        const char* name;
        DataType type;
        bool full;
        float first, second; // the AC sensors' angles, or the DC records'
        double angleA, angleB;
    } cases[] = {
        {"orbit", DT_ORBIT, false, 45.0f, -45.0f, 45.0, -45.0},
        {"angle not set", DT_ORBIT, false, 45.0f, FLT_MAX, 45.0, undefined},
        {"angle out of range", DT_SMAX, false, 400.0f, 0.0f, undefined, 0.0},
        {"full order spectrum", DT_ORDER_SPECTRUM, true, 0.0f, 90.0f, 0.0, 90.0},
        {"centre line from its DC records", DT_CENTER_LINE, false, 30.0f, 120.0f, 30.0, 120.0},
        {"a spectrum of one probe keeps none", DT_SPEC, false, 0.0f, 90.0f, undefined, undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings modul;
        // The AC sensors lie on a line; a centre line must read its DC
        // records instead.
        modul.OwnSensor(0).angle = c.type == DT_CENTER_LINE ? 0.0f : c.first;
        modul.OwnSensor(1).angle = c.type == DT_CENTER_LINE ? 0.0f : c.second;
        modul.OwnSensorType(0) = gap_probe(c.first);
        modul.OwnSensorType(1) = gap_probe(c.second);
        DataCellTypeParam t = sensor_cell(c.type, units::um, true);
        if (c.full) {
            ASSERT_TRUE(t.SetFull(&c.full));
        }
        SignalAnalysis::CellSettings cell = cell_settings_of(t);
        std::vector<CString> errors;
        ASSERT_TRUE(apply_sensor_angles(cell, t, modul, 4, 4, errors));
        EXPECT_TRUE(errors.empty());
        for (const auto& [got, want] : {std::pair{cell.angleA, c.angleA}, std::pair{cell.angleB, c.angleB}}) {
            // NaN compares unequal even to itself, so an undefined angle needs a check of its own;
            // EXPECT_EQ could never succeed on it.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << got;
            else
                EXPECT_EQ(got, want);
        }
    }

    // A played file without its sensors has no positions to give.
    ModulSettings played;
    // Here the sensors themselves are absent, which is a refusal, whereas a sensor without an
    // angle only leaves that angle undefined.
    played.sourceKind = SOURCE_RECORD;
    const DataCellTypeParam orbit = sensor_cell(DT_ORBIT, units::um, true);
    SignalAnalysis::CellSettings cell = cell_settings_of(orbit);
    std::vector<CString> errors;
    EXPECT_FALSE(apply_sensor_angles(cell, orbit, played, 4, 4, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_STREQ(static_cast<const wchar_t*>(errors[0]), L"Missing sensors");
}

} // namespace

TEST(CellSettings, TheMotorCurrentAnalysisTakesTheMotorAsItsBufferPlannedIt)
{
    // A four-pole motor (two pole pairs, 28 rotor bars) at 24.5 rev/s on a
    // 50 Hz supply: slip 0.5 Hz, pole-pass frequency 2 Hz.
    struct Case {
        // Each of the three faulty rows expects just its own flag. Without a supply the
        // synchronous speed is 0, and that must be reported as an invalid supply and not as a
        // question of slip; at speed 0 the motor is standing, which is not the same as having no
        // slip.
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
        // The first count is the number of pole pairs, so the synchronous speed is the supply
        // divided by 2: 25 rev/s at 50 Hz. The second is the number of rotor bars, where 0 means
        // unknown and must clear hasRotorBars without raising any of the fault flags.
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
        // The derived lines are checked for the fault-free motor with known bars only. The name is
        // wrapped in a string because comparing two character pointers would compare addresses.
        if (std::string(c.what) == "running") {
            // The sidebands lie one pole-pass frequency to each side of the supply. The slip is 25
            // - 24.5 = 0.5, four poles make that 2 Hz, and 50 minus and plus 2 give 48 and 52.
            EXPECT_DOUBLE_EQ(m.lowerSideband, 48.0);
            EXPECT_DOUBLE_EQ(m.upperSideband, 52.0);
            // The middle line is the bar count times the speed, 28 times 24.5 = 686. The others
            // lie one and three supply frequencies away: 686 minus and plus 50 give 636 and 736,
            // minus and plus 150 give 536 and 836. The array is compared as a whole, so the
            // ascending order is part of the contract.
            const std::array<double, 5> bars = {536.0, 636.0, 686.0, 736.0, 836.0};
            EXPECT_EQ(m.rotorBar, bars);
        }
    }
}
