#include "engine/measengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>

#include "core/base/datatype.h"
#include "core/base/recordstatus.h"
#include "core/base/speedlimits.h"
#include "core/io/packed.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/status/instrumentstatus.h"
#include "dsp/coeffiles.h"
#include "dsp/processors/merolprocessor.h"
#include "dsp/processors/sorvuprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "engine/cellsettings.h"
#include "engine/dataprocessorrecord.h"
#include "engine/meascountdown.h"
#include "files/moduleglobals.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/trendname.h"
#include "model/param/speedsource.h"
#include "model/project/machineclass.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"
#include "model/project/projectrecorder.h"
#include "modules/conditions/tresholdgroup.h"
#include "online/trendstore.h"
#include "platform/sys/codepage.h"
#include "tests/dsp/chains.h"
#include "tests/engine/engine_testutil.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/board_sources.h"
#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/preview_record.h"
#include "tests/support/wideband_record.h"

namespace
{

using namespace enginetest;

class MeasEngineTest : public ::testing::Test
{
  protected:
    MeasEngineTest()
    {
        folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 256},
                              "AC2": {"type": "sine", "ampl": 2, "freq": 1024}})");
    }
    MeasDefinition Meas(const SignalAnalysis::CellSettings& cell, RecordingOutput& output,
                        int32_t channel = 0)
    {
        MeasDefinition meas;
        meas.cell = cell;
        meas.modul = &modul;
        meas.channel = channel;
        meas.output = &output;
        return meas;
    }
    bool Add(const MeasDefinition& meas)
    {
        int32_t code = -1;
        return engine.AddMeas(meas, code, errors, warnings) && code == 0;
    }
    // Initialises and starts the engine, lets it run until its pass ends
    // (20 s at most), stops it and locks the modules for reading.
    bool RunAndLock()
    {
        if (!engine.EndInitialisation(errors) || !engine.Start(errors))
            return false;
        for (int i = 0; i < 20000 && engine.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.StopAll();
        engine.LockModuls();
        return true;
    }

    // Module 0 with a speed source of its own (25 Hz) and a module without
    // one (`second`), a spectrum on each.
    void SpectraOnTwoModules(ModulSettings& second)
    {
        auto fixed = std::make_unique<k7700::SpeedSourceValueParam>();
        fixed->value = 25.0;
        modul.pointSettings.speed_source = std::move(fixed);
        second.mpxPosition = 1;
        folder.Use(second, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})", "h.json");
        ASSERT_TRUE(Add(Meas(spectrum_cell(), outputs[0])));
        MeasDefinition other = Meas(spectrum_cell(), outputs[1]);
        other.modul = &second;
        ASSERT_TRUE(Add(other));
    }

    MainLogCapture log;
    GeneratorFolder folder;
    ModulSettings modul;
    std::vector<CString> errors, warnings;
    RecordingOutput outputs[2];
    MeasEngine engine;
};

TEST_F(MeasEngineTest, EveryBeginInitRunsTheInstalledPreparationWithItsName)
{
    std::vector<std::wstring> names;
    MeasEngine::InstallPreparation([&names](const std::wstring& name) { names.push_back(name); });
    EXPECT_TRUE(engine.BeginInit(errors, L"RouteA"));
    EXPECT_TRUE(engine.BeginInit(errors));
    MeasEngine::InstallPreparation({});
    EXPECT_TRUE(engine.BeginInit(errors, L"RouteB"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"RouteA", L""}));
    EXPECT_TRUE(errors.empty());
}

// The count-down follows a measurement only when it lasts at least as long
// as both minimums of the settings ("minimal meas count down global" and
// "... graph"), which every engine takes as it begins its set-up.
TEST_F(MeasEngineTest, TheCountDownFollowsOnlyMeasurementsAsLongAsTheSettingsMinimums)
{
    struct Case {
        int averages; // of 1/32 s each
        int32_t graph, global;
        bool followed;
    } cases[] = {
        {96, 4, 4, false},                      // 3 s: shorter than the defaults
        {160, 4, 4, true},                      // 5 s
        {96, 2, 2, true},   {160, 2, 6, false}, // the global minimum alone refuses it
        {160, 6, 2, false},                     // the graph minimum alone refuses it
    };
    InstrumentGlobals& globals = GlobalSettings();
    const InstrumentGlobals saved = globals;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.averages << " averages, " << c.graph << "/" << c.global);
        globals.minimalMeasCountDownGraph = c.graph;
        globals.minimalMeasCountDownGlobal = c.global;
        RecordingOutput output;
        ASSERT_TRUE(engine.BeginInit(errors));
        ASSERT_TRUE(Add(Meas(spectrum_cell(c.averages), output)));
        ASSERT_TRUE(engine.EndInitialisation(errors)) << last_error(errors);
        EXPECT_EQ(MeasCountDown::Global().IsValid(), c.followed);
        if (c.followed)
            EXPECT_NEAR(MeasCountDown::Global().Longest(), c.averages / 32.0, 0.1);
        engine.Close();
    }
    globals = saved;
    MeasCountDown::Global().Reset();
}

TEST_F(MeasEngineTest, AddMeasReportsWhatCannotBeMeasured)
{
    RecordingOutput output;
    struct Case {
        const char* name;
        MeasDefinition meas;
        int32_t code;
        const wchar_t* text;
    };
    SignalAnalysis::CellSettings unknown = spectrum_cell();
    unknown.dataType = 26;
    SignalAnalysis::CellSettings synchronous = spectrum_cell();
    synchronous.specAveraging = 3; // time-synchronous averaging without a trigger
    MeasDefinition noOutput = Meas(spectrum_cell(), output);
    noOutput.output = nullptr;
    MeasDefinition noModul = Meas(spectrum_cell(), output);
    noModul.modul = nullptr;
    const Case cases[] = {
        {"unknown type", Meas(unknown, output), 1, L"unknown data type"},
        {"no output", noOutput, 13, L"null buffer, file: measengine, line: 888"},
        {"no module", noModul, 13, L"null pModul, file: measengine, line: 971"},
        {"processor check", Meas(synchronous, output), 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        int32_t code = -1;
        EXPECT_FALSE(engine.AddMeas(c.meas, code, errors, warnings));
        EXPECT_EQ(code, c.code);
        ASSERT_EQ(errors.size(), 1u);
        if (c.text) {
            EXPECT_STREQ(static_cast<const wchar_t*>(errors[0]), c.text);
        }
    }
    EXPECT_FALSE(engine.HasData());
    EXPECT_EQ(engine.ModulCount(), 0u);
}

TEST_F(MeasEngineTest, ARecordWithoutTheCellsRateMeasuresItAtTheLowestRateTheCellAllows)
{
    // A record of 32768 samples/s (DC channel 2 on) replays only at that
    // rate. A DC value asks for 65536 but needs no rate of its own: its
    // module runs at the record's; a wideband value sampled at 65536
    // cannot be measured slower.
    kr7test::PreviewRecord record(2048); // 4 s: longer than the DC value takes
    ModulSettings replay;
    replay.SetRecordSource(record.player, L"rec");
    k7700::DataCellTypeParam dcRecord;
    dcRecord.SetType(k7700::DT_DC, k7700::SYSTEM_METRIC, true);
    dcRecord.params.speed.channel = 1;
    k7700::DataCellTypeParam sampled = kr7test::wideband_record(k7700::units::gAcc, 10.0f, 0.0f);
    sampled.params.wideband.fs = 65536.0f;
    struct Case {
        const char* name;
        k7700::DataCellTypeParam type;
        bool measured;
    };
    const Case cases[] = {{"dc value", dcRecord, true}, {"sampled at 65536", sampled, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalAnalysis::CellSettings cell = cell_settings_of(c.type);
        ASSERT_EQ(cell.sampleRate, 65536.0);
        cell.dcChannels[0] = 1; // the module's DC channel 2, as the engine maps it
        RecordingOutput output;
        MeasDefinition meas = Meas(cell, output);
        meas.modul = &replay;
        errors.clear();
        int32_t code = -1;
        MeasEngine replayEngine;
        EXPECT_EQ(replayEngine.AddMeas(meas, code, errors, warnings), c.measured);
        EXPECT_EQ(code, c.measured ? 0 : 7);
        if (!c.measured)
            continue;
        // The record's source takes the module's request at its own rate,
        // and the cell reads the record's DC channel 2: its words run from
        // 100 to 149 counts of 0.73547 mV (channel 0 holds 0).
        ASSERT_TRUE(replayEngine.EndInitialisation(errors)) << last_error(errors);
        ASSERT_TRUE(replayEngine.Start(errors)) << last_error(errors);
        for (int i = 0; i < 20000 && replayEngine.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(replayEngine.IsRunning()) << "the replay did not end within 20 s";
        replayEngine.StopAll();
        ASSERT_EQ(output.readings.size(), 1u);
        EXPECT_TRUE(output.readings[0].complete);
        EXPECT_GE(output.readings[0].value, 100 * 0.73547);
        EXPECT_LE(output.readings[0].value, 149 * 0.73547);
        replayEngine.Close();
    }
}

TEST_F(MeasEngineTest, CellsWithTheEmptyKeyShareTheirModule)
{
    ModulSettings second;
    second.mpxPosition = 3;
    folder.Use(second, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})", "h.json");
    RecordingOutput a, b, c, d;
    MeasDefinition keyed = Meas(spectrum_cell(), c, 1);
    keyed.keyFlag = true;
    keyed.keyNumber = 5;
    MeasDefinition other = Meas(spectrum_cell(), d);
    other.modul = &second;
    ASSERT_TRUE(Add(Meas(spectrum_cell(), a)));
    ASSERT_TRUE(Add(Meas(time_cell(), b, 1)));
    ASSERT_TRUE(Add(keyed));
    ASSERT_TRUE(Add(other));
    ASSERT_EQ(engine.ModulCount(), 3u);
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 2u);
    EXPECT_EQ(engine.Modul(1)->ProcessorCount(), 1u);
    EXPECT_EQ(engine.GetModul(&modul, false, 0), engine.Modul(0));
    EXPECT_EQ(engine.GetModul(&second, false, 0), engine.Modul(2));
    EXPECT_EQ(engine.Positions(), (std::vector<int32_t>{0, 3}));
    EXPECT_TRUE(engine.HasData());
}

// A module whose readings start on the user's key makes the measurement a
// triggered one: a manual or manual sequential trigger, or start mode 5.
TEST_F(MeasEngineTest, TriggeredModulIsOneStartedByTheUsersKey)
{
    RecordingOutput output;
    EXPECT_FALSE(engine.HasTriggeredModul());
    ASSERT_TRUE(Add(Meas(spectrum_cell(), output)));
    const struct {
        int32_t source;
        int32_t startMode;
        bool triggered;
    } cases[] = {
        {k7700::TRIGGER_FREE_RUN, 0, false},  {k7700::TRIGGER_EXTERNAL, 2, false},
        {k7700::TRIGGER_AMPLITUDE, 4, false}, {k7700::TRIGGER_TACHO, 6, false},
        {k7700::TRIGGER_MANUAL, 0, true},     {k7700::TRIGGER_MANUAL_SEQUENTIAL, 0, true},
        {k7700::TRIGGER_FREE_RUN, 5, true},
    };
    for (const auto& c : cases) {
        modul.trigger.source = c.source;
        modul.startMode = c.startMode;
        EXPECT_EQ(engine.HasTriggeredModul(), c.triggered) << c.source << ", start mode " << c.startMode;
    }
}

TEST_F(MeasEngineTest, GeneratorIsMeasuredBySpectrumTimeAndOverallOnTwoChannels)
{
    RecordingOutput spec1, spec2, time1, overall1, overall2;
    ASSERT_TRUE(Add(Meas(spectrum_cell(3), spec1, 0)));
    ASSERT_TRUE(Add(Meas(spectrum_cell(), spec2, 1)));
    ASSERT_TRUE(Add(Meas(time_cell(), time1, 0)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall1, 0)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall2, 1)));
    // One free-running pass ends by itself.
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.LockModuls();
    ASSERT_FALSE(spec1.readings.empty());
    ASSERT_FALSE(spec2.readings.empty());
    ASSERT_FALSE(time1.readings.empty());
    ASSERT_FALSE(overall1.readings.empty());
    ASSERT_FALSE(overall2.readings.empty());
    EXPECT_EQ(spec1.readings.back().header.averagesDone, 3);
    EXPECT_EQ(peak_line(spec1), 8);  // 256 Hz
    EXPECT_EQ(peak_line(spec2), 32); // 1024 Hz
    // 512 samples of 256 Hz at 32768 samples/s: four periods, eight sign changes.
    const std::vector<double>& record = time1.readings.back().record;
    ASSERT_EQ(record.size(), 512u);
    int changes = 0;
    for (size_t i = 1; i < record.size(); ++i)
        changes += (record[i - 1] < 0) != (record[i] < 0);
    EXPECT_NEAR(changes, 8, 1);
    // The second channel has twice the amplitude.
    EXPECT_NEAR(overall2.readings.back().value / overall1.readings.back().value, 2.0, 0.01);
    engine.UnlockModuls();
    EXPECT_TRUE(engine.Modul(0)->IsDone());
    engine.Close();
    EXPECT_EQ(engine.ModulCount(), 0u);
}

// A new measurement releases the trends' time origin; its module's first
// block takes it again, so the trends of the run count from its start.
TEST_F(MeasEngineTest, TheTrendsTimeOriginIsTheFirstBlockOfEachMeasurement)
{
    k7700::TrendOrigin& origin = k7700::TrendOrigin::Instance();
    origin.Release();
    origin.Take(sys::u64_to_filetime(1000)); // an earlier run's
    ASSERT_TRUE(engine.BeginInit(errors));
    EXPECT_FALSE(origin.IsTaken());
    ASSERT_TRUE(Add(Meas(overall_cell(), outputs[0])));
    ASSERT_TRUE(run_to_end(engine, errors));
    EXPECT_TRUE(origin.IsTaken());
    // The block's time of this run, not the earlier run's origin: within a
    // day of the clock (the data time is local time).
    sys::FILETIME clock{};
    sys::GetSystemTimeAsFileTime(clock);
    const double hours = (static_cast<double>(sys::filetime_to_u64(origin.Get())) -
                          static_cast<double>(sys::filetime_to_u64(clock))) /
                         36e9;
    EXPECT_LT(std::fabs(hours), 24.0) << hours;
    engine.Close();
}

TEST_F(MeasEngineTest, EachModuleFollowsTheSpeedSourceOfItsSettings)
{
    ModulSettings second;
    ASSERT_NO_FATAL_FAILURE(SpectraOnTwoModules(second));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    EXPECT_EQ(engine.Modul(0)->CurrentSpeed(), 25.0);
    EXPECT_EQ(engine.Modul(1)->CurrentSpeed(), 0.0) << "no set: the blocks' own speed";
    const std::string text = log.Text();
    EXPECT_NE(text.find("MeasEngine::EndInitialisation: Speed source for modul 0 created."),
              std::string::npos);
    EXPECT_EQ(text.find("for modul 1"), std::string::npos);
}

// The measured point's speed source leads every module, one with a set of
// its own and one without.
TEST_F(MeasEngineTest, EveryModuleFollowsTheMeasuredPointsSpeedSource)
{
    ModulSettings second;
    ASSERT_NO_FATAL_FAILURE(SpectraOnTwoModules(second));
    k7700::SpeedSourceValueParam point;
    point.value = 40.0;
    engine.SetPointSpeedSource(&point);
    point.value = 10.0; // the engine keeps its own copy
    ASSERT_TRUE(engine.EndInitialisation(errors));
    EXPECT_EQ(engine.Modul(0)->CurrentSpeed(), 40.0);
    EXPECT_EQ(engine.Modul(1)->CurrentSpeed(), 40.0);
}

TEST_F(MeasEngineTest, ASpeedCellStoresTheSpeedOfItsModulesBlocks)
{
    // Without a speed source of its own, a speed cell takes the module's
    // block speed: here a fixed speed source of 25 Hz.
    auto fixed = std::make_unique<k7700::SpeedSourceValueParam>();
    fixed->value = 25.0;
    modul.pointSettings.speed_source = std::move(fixed);
    RecordingOutput speed;
    SignalAnalysis::CellSettings cell = overall_cell();
    cell.dataType = 6;
    ASSERT_TRUE(Add(Meas(cell, speed)));
    ASSERT_TRUE(RunAndLock());
    const std::vector<StoredReading> readings = speed.readings;
    engine.UnlockModuls();
    ASSERT_FALSE(readings.empty());
    EXPECT_DOUBLE_EQ(readings.back().value, 25.0);
}

// The bands of an octave spectrum as they are published.
// An amp+phase cell at a typed-in shaft speed: 1600 Hz range, blocks of
// four revolutions; the module runs at the order cells' 32768 samples/s.
SignalAnalysis::CellSettings aps_cell(double speed, int channel = 0, int channel2 = -1)
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = channel2 < 0 ? 10 : 24;
    cell.sampleRate = kRate;
    cell.fmax = 1600.0;
    cell.revolutions = 4;
    cell.userSpeed = speed;
    cell.channel = channel;
    cell.channel2 = channel2;
    cell.valueCount = 4;
    return cell;
}

TEST_F(MeasEngineTest, OrderCellsComputeFromTheOrderAnalyzerTheyShareOnTheirModule)
{
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 256},
                          "AC2": {"type": "sine", "ampl": 2, "freq": 256, "phase": 90}})");
    RecordingOutput aps1, aps2, overall, shift;
    SignalAnalysis::CellSettings averaged = aps_cell(256.0);
    averaged.averages = 4;
    ASSERT_TRUE(Add(Meas(averaged, aps1)));
    ASSERT_TRUE(Add(Meas(averaged, aps2)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall)));
    ASSERT_TRUE(Add(Meas(aps_cell(256.0, 0, 1), shift)));
    // Two amp+phase cells, the overall value, the phase shift and its two
    // amp+phase cells, and the order analyzers: one for the user's averaged
    // amp+phase cells (four blocks a measurement) and one per channel for
    // the phase shift's.
    ASSERT_EQ(engine.ModulCount(), 1u);
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 9u);
    // Each processor made for another one is logged as it is added.
    EXPECT_EQ(log.Count("HwModul::AddAdditional: "), 5);
    ASSERT_TRUE(RunAndLock());
    ASSERT_FALSE(aps1.readings.empty());
    ASSERT_FALSE(aps2.readings.empty());
    ASSERT_FALSE(overall.readings.empty());
    ASSERT_FALSE(shift.readings.empty());
    // The first order of a pure sine holds its whole RMS value.
    const std::vector<double>& a = aps1.readings.back().values;
    ASSERT_GE(a.size(), 2u);
    EXPECT_NEAR(a[0] / overall.readings.back().value, 1.0, 0.02);
    EXPECT_NEAR(aps2.readings.back().values[0], a[0], 1e-12);
    EXPECT_EQ(aps1.readings.back().header.averagesDone, 4);
    // Gain 2 and a quarter turn between the channels.
    const std::vector<double>& s = shift.readings.back().values;
    ASSERT_GE(s.size(), 3u);
    EXPECT_NEAR(s[0], 2.0, 0.02);
    EXPECT_NEAR(std::fabs(s[1]), 90.0, 1.0);
    engine.UnlockModuls();
    engine.Close();
}

// Keeps every value a density counts.
struct DensityValues : RecordingOutput {
    void CountDensityValue(double value, bool first) override
    {
        if (first)
            values.clear();
        values.push_back(value);
    }
    std::vector<double> values;
};

TEST_F(MeasEngineTest, ADensityOfAnOrderCellCountsEveryBlockOfItsTimeAndEndsWithItsMaster)
{
    // Blocks of four turns at 256 Hz: up to 64 amp+phase readings in the
    // density's second, each the generator's 256 Hz sine as the first
    // order, whose amplitude is the sine's whole RMS value. Before, the
    // order analyzer stopped after one block and the density counted one.
    SignalAnalysis::CellSettings cell = aps_cell(256.0);
    cell.dataType = k7700::DT_DENSITY;
    cell.innerType = k7700::DT_APS;
    cell.densitySeconds = 1.0;
    cell.timeLimit = 10000000;
    DensityValues density;
    RecordingOutput overall;
    ASSERT_TRUE(Add(Meas(cell, density)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall)));
    // The density (with its inner amp+phase cell), the order analyzer and
    // the overall value.
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 3u);
    ASSERT_TRUE(RunAndLock());
    ASSERT_FALSE(density.readings.empty());
    ASSERT_FALSE(overall.readings.empty());
    EXPECT_TRUE(density.readings.back().complete);
    EXPECT_GE(density.values.size(), 16u);
    EXPECT_LE(density.values.size(), 66u);
    const double rms = overall.readings.back().value;
    for (double v : density.values)
        EXPECT_NEAR(v / rms, 1.0, 0.03);
    engine.UnlockModuls();
    engine.Close();
}

TEST_F(MeasEngineTest, TheSpeedCheckGivesTheModuleItsSpeedAndTheOrderAnalysisFollowsIt)
{
    // The check confirms 256 Hz on the first channel (8192-sample blocks at
    // 4 Hz resolution); an amp+phase cell that follows it measures the first
    // order there without tacho pulses or a typed-in speed.
    SpeedCheckSettings check;
    check.use = true;
    check.channel = 0;
    check.expected = 250.0;
    check.tolerance = 10;
    check.resolution = 4.0;
    engine.SetSpeedCheck(check);
    SignalAnalysis::CellSettings aps = aps_cell(0.0);
    aps.speedCheck = true;
    RecordingOutput following, spectrum, overall;
    ASSERT_TRUE(Add(Meas(aps, following)));
    ASSERT_TRUE(Add(Meas(spectrum_cell(20), spectrum)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall)));
    ASSERT_TRUE(RunAndLock());
    EXPECT_NEAR(engine.Modul(0)->SpeedCheckValue(), 256.0, 4.0);
    ASSERT_FALSE(following.readings.empty());
    ASSERT_FALSE(overall.readings.empty());
    EXPECT_NEAR(following.readings.back().values[0] / overall.readings.back().value, 1.0, 0.05);
    engine.UnlockModuls();
    engine.Close();
}

// The settings' speed check reaches every engine, whatever page runs it,
// while "enable speed check" is on; no page has to hand it over.
TEST_F(MeasEngineTest, EveryEngineRunsTheSettingsSpeedCheckWhileItIsEnabled)
{
    ModuleGlobals& modules = GlobalModuleSettings();
    InstrumentGlobals& globals = GlobalSettings();
    const SpeedCheckSettings savedCheck = modules.speedCheck;
    const bool savedEnable = globals.enableSpeedCheck;
    modules.speedCheck.use = true;
    modules.speedCheck.channel = 0;
    modules.speedCheck.expected = 250.0;
    modules.speedCheck.tolerance = 10;
    modules.speedCheck.resolution = 4.0;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        globals.enableSpeedCheck = enabled;
        RecordingOutput overall;
        ASSERT_TRUE(engine.BeginInit(errors));
        ASSERT_TRUE(Add(Meas(overall_cell(), overall)));
        ASSERT_TRUE(RunAndLock());
        if (enabled) {
            EXPECT_NEAR(engine.Modul(0)->SpeedCheckValue(), 256.0, 4.0);
        } else {
            EXPECT_EQ(engine.Modul(0)->SpeedCheckValue(), 0.0);
        }
        engine.UnlockModuls();
        engine.Close();
    }
    modules.speedCheck = savedCheck;
    globals.enableSpeedCheck = savedEnable;
}

TEST_F(MeasEngineTest, AVfdBearingCellReadsTheSmoothedSpectrumOfItsHiddenSpectrum)
{
    // The bearing value keeps the broadband floor: the generator's pure
    // tone is smoothed away by the median over the spectrum's lines.
    SignalAnalysis::CellSettings cell = spectrum_cell();
    cell.dataType = 53;
    RecordingOutput bearing, overall;
    ASSERT_TRUE(Add(Meas(cell, bearing)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall)));
    // The bearing and overall cells, the hidden spectrum and the smoothed
    // spectrum that reads the same hidden spectrum.
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 4u);
    ASSERT_TRUE(RunAndLock());
    ASSERT_FALSE(bearing.readings.empty());
    ASSERT_FALSE(overall.readings.empty());
    EXPECT_GE(bearing.readings.back().value, 0.0);
    EXPECT_LT(bearing.readings.back().value, 0.05 * overall.readings.back().value);
    engine.UnlockModuls();
    engine.Close();
}

struct MerolOutput : RecordingOutput {
    void SetResultRecord(const uint8_t* bytes, int n) override { record.assign(bytes, bytes + n); }
    std::vector<uint8_t> record;
};

TEST_F(MeasEngineTest, AMerolCellRatesAToneAtTheRunningSpeedAsUnbalance)
{
    // The generator's 256 Hz tone at a running speed of 256 Hz: all its
    // energy lies at once the speed, so the unbalance amplitude is the whole
    // overall velocity and the other components are nearly nothing; the
    // acceleration band (from 500 Hz) leaves the tone out.
    SignalAnalysis::CellSettings cell;
    cell.dataType = k7700::DT_MEROL;
    cell.sampleRate = 65536.0;
    cell.valueCount = 1;
    cell.defaultSpeed = 256.0;
    SignalAnalysis::CellSettings wholeBand = overall_cell();
    wholeBand.sampleRate = cell.sampleRate;
    MerolOutput merol;
    RecordingOutput overall;
    ASSERT_TRUE(Add(Meas(cell, merol)));
    ASSERT_TRUE(Add(Meas(wholeBand, overall)));
    // The Merol cell, its velocity, acceleration, spectrum and first-order
    // masters (the last with its order analyzer) and the overall value of
    // the whole band.
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 7u);
    ASSERT_TRUE(RunAndLock());
    ASSERT_FALSE(merol.readings.empty());
    ASSERT_EQ(merol.record.size(), 79u);
    EXPECT_EQ(merol.readings.back().header.speed, 256.0);
    auto field = [&merol](size_t offset) {
        return k7700::packed::load<double>(merol.record.data() + offset);
    };
    using k7700::MerolField;
    const double machine = field(MerolField::kMachineValue);
    ASSERT_FALSE(overall.readings.empty());
    EXPECT_NEAR(machine, overall.readings.back().value, 0.02 * machine);
    EXPECT_NEAR(field(MerolField::kUnbalanceValue), machine, 0.02 * machine);
    EXPECT_LT(field(MerolField::kMisalignValue), 0.05 * machine);
    EXPECT_LT(field(MerolField::kLoosenessValue), 0.05 * machine);
    EXPECT_LT(field(MerolField::kOtherValue), 0.1 * machine);
    EXPECT_LT(field(MerolField::kBearingValue), 0.2 * machine);
    EXPECT_GT(field(MerolField::kMachineLimit), 0.0);
    engine.UnlockModuls();
    engine.Close();
}

TEST_F(MeasEngineTest, ADependentCellWithoutItsInputsIsRefused)
{
    // A phase shift without its second channel has no second amp+phase
    // cell to compute from.
    SignalAnalysis::CellSettings cell = aps_cell(256.0, 0, 1);
    cell.channel2 = -1;
    RecordingOutput shift;
    int32_t code = -1;
    EXPECT_FALSE(engine.AddMeas(Meas(cell, shift), code, errors, warnings));
    EXPECT_EQ(code, kBufferErrorChannelsSettings);
    ASSERT_FALSE(errors.empty());
    EXPECT_STREQ(static_cast<const wchar_t*>(errors.back()), L"incorrect channels");
    EXPECT_EQ(engine.ModulCount(), 0u);
}

TEST_F(MeasEngineTest, ADependentCellRefusedByItsInputsSaysSo)
{
    // A smoothed VFD bearing spectrum whose spectrum has no line spacing
    // cannot place its median: refused, with a text.
    SignalAnalysis::CellSettings cell = spectrum_cell();
    cell.dataType = 54;
    cell.lineSpacing = 0.0;
    RecordingOutput smoothed;
    int32_t code = -1;
    EXPECT_FALSE(engine.AddMeas(Meas(cell, smoothed), code, errors, warnings));
    EXPECT_EQ(code, kBufferErrorUnknown);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::wstring(errors.back()).rfind(L"invalid dependencies, file: ", 0), 0u);
}

struct BandOutput : RecordingOutput {
    void SetBands(const double* b, int n, double, double, double) override { bands.assign(b, b + n); }
    std::vector<double> bands;
};

TEST_F(MeasEngineTest, OctaveLevelAndDcCellsTakeTheirInputsFromTheModulsHub)
{
    SetCoefDirectory(dsptest::shipped_coef_dir());
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 1000},
                          "AC2": {"type": "sine", "ampl": 2, "freq": 1000},
                          "DC1": {"type": "dc", "value": 1000}, "DC2": {"type": "dc", "value": -3000}})");
    auto octave_cell = [](int type) {
        SignalAnalysis::CellSettings cell;
        cell.dataType = type;
        cell.sampleRate = kRate;
        cell.valueCount = 11;
        cell.octaveBands = 1;
        cell.octaves = 11;
        cell.octaveRate = static_cast<int>(kRate); // top band 8 kHz: band 7 is centred on 1 kHz
        return cell;
    };
    SignalAnalysis::CellSettings dc = overall_cell();
    dc.dataType = k7700::DT_DC;
    SignalAnalysis::CellSettings dc2 = dc;
    dc2.dcChannels[0] = 1;
    SignalAnalysis::CellSettings line = dc;
    line.dataType = k7700::DT_CENTER_LINE;
    line.valueCount = 4;
    line.angleA = 0.0;
    line.angleB = 90.0;
    BandOutput octave;
    RecordingOutput level1, level2, overall, dcValue1, dcValue2, gaps;
    ASSERT_TRUE(Add(Meas(octave_cell(k7700::DT_OCTAVE_SPECTRUM), octave, 0)));
    ASSERT_TRUE(Add(Meas(octave_cell(k7700::DT_SOUND_LEVEL), level1, 0)));
    ASSERT_TRUE(Add(Meas(octave_cell(k7700::DT_SOUND_LEVEL), level2, 1)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall, 0)));
    ASSERT_TRUE(Add(Meas(dc, dcValue1)));
    ASSERT_TRUE(Add(Meas(dc2, dcValue2)));
    ASSERT_TRUE(Add(Meas(line, gaps)));
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.LockModuls();
    const RecordingOutput* outputs[] = {&octave, &level1, &level2, &overall, &dcValue1, &dcValue2, &gaps};
    for (const RecordingOutput* out : outputs)
        ASSERT_FALSE(out->readings.empty());
    ASSERT_EQ(octave.bands.size(), 11u);
    EXPECT_EQ(std::max_element(octave.bands.begin(), octave.bands.end()) - octave.bands.begin(), 7);
    // The bands hold the tone's energy: its RMS, as the overall value has it.
    const double rms = overall.readings.back().value;
    EXPECT_NEAR(level1.readings.back().value / rms, 1.0, 0.05);
    EXPECT_NEAR(level2.readings.back().value / rms, 2.0, 0.1);
    // Each DC cell reads its own channel; the centre line reads both.
    const double v1 = dcValue1.readings.back().value;
    const double v2 = dcValue2.readings.back().value;
    EXPECT_GT(v1, 0.0);
    EXPECT_NEAR(v2 / v1, -3.0, 0.01);
    ASSERT_EQ(gaps.readings.back().values.size(), 4u);
    EXPECT_DOUBLE_EQ(gaps.readings.back().values[0], v1);
    EXPECT_DOUBLE_EQ(gaps.readings.back().values[1], v2);
    engine.UnlockModuls();
    engine.Close();
    SetCoefDirectory(L"");
}

TEST_F(MeasEngineTest, OctaveBandsAreIntegratedIntoTheUnitOfTheMeasurement)
{
    // Before, the bands of a velocity measured with an accelerometer held
    // the acceleration: the bank took the channel's signal unintegrated.
    SetCoefDirectory(dsptest::shipped_coef_dir());
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 1000}})");
    SignalAnalysis::CellSettings octave;
    octave.dataType = k7700::DT_OCTAVE_SPECTRUM;
    octave.sampleRate = kRate;
    octave.valueCount = 11;
    octave.octaveBands = 1;
    octave.octaves = 11;
    octave.octaveRate = static_cast<int>(kRate); // band 7 is centred on 1 kHz
    SignalAnalysis::CellSettings overall = overall_cell();
    overall.lowFrequency = 2.0;
    BandOutput plainBands, integratedBands, twiceBands;
    RecordingOutput plain, integrated, twice;
    const struct {
        int order;
        BandOutput* bands;
        RecordingOutput* overall;
    } runs[] = {{0, &plainBands, &plain}, {1, &integratedBands, &integrated}, {2, &twiceBands, &twice}};
    for (const auto& r : runs) {
        octave.conversionOrder = overall.conversionOrder = r.order;
        ASSERT_TRUE(Add(Meas(octave, *r.bands, 0)));
        ASSERT_TRUE(Add(Meas(overall, *r.overall, 0)));
    }
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.LockModuls();
    for (const auto& r : runs) {
        SCOPED_TRACE(r.order);
        ASSERT_EQ(r.bands->bands.size(), 11u);
        ASSERT_FALSE(r.overall->readings.empty());
        // The band of the tone holds the overall value of the same unit.
        EXPECT_NEAR(r.bands->bands[7] / r.overall->readings.back().value, 1.0, 0.05);
    }
    // The three units differ: the integrations took place.
    EXPECT_GT(std::fabs(integrated.readings.back().value / plain.readings.back().value - 1.0), 0.5);
    EXPECT_GT(std::fabs(twice.readings.back().value / integrated.readings.back().value - 1.0), 0.5);
    engine.UnlockModuls();
    engine.Close();
    SetCoefDirectory(L"");
}

TEST_F(MeasEngineTest, StartStopAndRestartCyclesEndEveryWorker)
{
    // A long spectrum keeps the module measuring until it is stopped.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        RecordingOutput output;
        ASSERT_TRUE(engine.BeginInit(errors));
        ASSERT_TRUE(Add(Meas(spectrum_cell(1000000), output)));
        ASSERT_TRUE(engine.EndInitialisation(errors));
        ASSERT_TRUE(engine.Start(errors));
        switch (cycle % 4) {
        case 0: // stop, then close
            engine.StopAll();
            break;
        case 1: // pause, then stop: a paused module never holds up the stop
            engine.Pause();
            engine.StopAll();
            EXPECT_FALSE(engine.IsPaused());
            break;
        case 2: // start again while running
            ASSERT_TRUE(engine.Start(errors));
            engine.Pause();
            engine.Resume();
            break;
        default: // close alone
            break;
        }
        engine.Close();
        ASSERT_FALSE(engine.IsRunning());
        ASSERT_EQ(engine.ModulCount(), 0u);
    }
}

TEST_F(MeasEngineTest, WaitingForTheStopEndsWithTheWorker)
{
    // Never started: nothing to wait for.
    EXPECT_TRUE(engine.WaitUntilStopped(0));
    RecordingOutput output;
    ASSERT_TRUE(engine.BeginInit(errors));
    ASSERT_TRUE(Add(Meas(spectrum_cell(1000000), output)));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_TRUE(engine.Start(errors));
    // A million averages: the worker runs until it is stopped.
    EXPECT_FALSE(engine.WaitUntilStopped(1));
    engine.StopAll();
    EXPECT_TRUE(engine.WaitUntilStopped(120000));
    EXPECT_FALSE(engine.IsRunning());
    engine.Close();
    // A run with nothing to measure ends by itself.
    ASSERT_TRUE(engine.BeginInit(errors));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_TRUE(engine.Start(errors));
    EXPECT_TRUE(engine.WaitUntilStopped(120000));
    EXPECT_FALSE(engine.IsRunning());
    engine.Close();
}

// The end notice comes once per run, on the worker, when the run is over.
TEST_F(MeasEngineTest, TheEndNoticeComesOnceTheRunIsOver)
{
    std::mutex lock;
    std::condition_variable told;
    int notices = 0;
    bool runningWhenTold = true;
    engine.SetEndNotice([&] {
        std::lock_guard guard(lock);
        runningWhenTold = engine.IsRunning();
        ++notices;
        told.notify_all();
    });
    RecordingOutput output;
    ASSERT_TRUE(engine.BeginInit(errors));
    ASSERT_TRUE(Add(Meas(spectrum_cell(1000000), output)));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_TRUE(engine.Start(errors));
    // A million averages: no end before the stop.
    EXPECT_FALSE(engine.WaitUntilStopped(50));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(notices, 0);
    }
    engine.StopAll();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(told.wait_for(guard, std::chrono::minutes(2), [&] { return notices > 0; }));
        EXPECT_FALSE(runningWhenTold);
    }
    engine.Close();
    std::lock_guard guard(lock);
    EXPECT_EQ(notices, 1);
}

TEST_F(MeasEngineTest, EngineWithoutModulesEndsAtOnce)
{
    EXPECT_FALSE(engine.HasData());
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();
    engine.Close(); // closing twice only empties
}

} // namespace

namespace
{

using namespace k7700;

// A cell on the instrument's channel; its unit is the default sensor's (g),
// so the values are the generator's millivolts over 100 mV/g.
DataCellTypeParam cell_record(DataType type, uint8_t channel)
{
    DataCellTypeParam record;
    record.SetType(type, 0, true);
    record.SetChannel(&channel);
    record.SetUnit(&units::gAcc);
    const float fmax = 25600.0f;
    record.SetFmax(&fmax);
    if (type == DT_SPEC) {
        const uint32_t lines = 400;
        record.SetLines(&lines);
        const SpecWindowParams* window = record.GetWindow();
        SpecWindowParams rectangular = window != nullptr ? *window : SpecWindowParams{};
        rectangular.type = SPEC_WIN_RECTANGULAR;
        record.SetWindow(&rectangular);
    }
    return record;
}

std::unique_ptr<DataBuffer> buffer_of(const DataCellTypeParam& record, int32_t id, const wchar_t* name)
{
    MeasItem item;
    item.id = id;
    item.name = name;
    item.typeParam = record;
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

TEST(MeasEngineBuffers, OverallVelocityCellsOfAClassifiedChannelCarryTheZoneBorders)
{
    // Group 2 on a rigid foundation: borders 1.4, 2.8 and 4.5 mm/s RMS.
    MachineClass rigid2;
    rigid2.group = 2;
    MachineClass none;
    const DataCellTypeParam velocity = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_RMS);
    auto merol = buffer_of(cell_record(DT_MEROL, 0), 14, L"merol");
    ASSERT_NE(merol, nullptr);
    {
        // The Merol cell's overall velocity is its first inner cell.
        auto& inner = *dynamic_cast<DataBufferMerol&>(*merol).inner[0];
        inner.item.typeParam = velocity;
    }
    const struct {
        const char* name;
        std::unique_ptr<DataBuffer> buffer;
        const MachineClass* machine;
        bool zones;
    } cases[] = {
        {"velocity", buffer_of(velocity, 11, L"overall"), &rigid2, true},
        {"merol", std::move(merol), &rigid2, true},
        {"no class", buffer_of(velocity, 12, L"overall"), &none, false},
        {"no channel record", buffer_of(velocity, 12, L"overall"), nullptr, false},
        {"spectrum", buffer_of(cell_record(DT_SPEC, 0), 13, L"spectrum"), &rigid2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.buffer, nullptr);
        SignalAnalysis::CellSettings cell = cell_settings_of(c.buffer->item.typeParam);
        MeasEngine::SetIsoZones(cell, *c.buffer, c.machine);
        EXPECT_EQ(cell.isoZones, c.zones);
        if (c.zones) {
            EXPECT_EQ(cell.isoBorders, (k7700::IsoZoneBorders{1.4, 2.8, 4.5}));
            EXPECT_EQ(cell.machineClass, rigid2.Pack());
        }
    }
}

TEST(MeasEngineBuffers, CellBuffersAreMeasuredOnTheModuleOfTheirChannel)
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    // Generator amplitudes are millivolts at the input: with the default
    // 100 mV a unit, 1 and 2 units.
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640},
                                            "AC2": {"type": "sine", "ampl": 200, "freq": 1280}})");
    auto spectrum = buffer_of(cell_record(DT_SPEC, 1), 11, L"spectrum");
    auto overall = buffer_of(cell_record(DT_WIDEBAND, 0), 12, L"overall");
    auto time = buffer_of(cell_record(DT_TIME, 0), 13, L"time");
    DataCellTypeParam picture;
    picture.SetType(DT_IMAGE, 0, true);
    auto image = buffer_of(picture, 14, L"image");
    ASSERT_TRUE(spectrum && overall && time && image);
    const std::vector<DataBuffer*> set = {spectrum.get(), overall.get(), time.get(), image.get()};

    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    for (DataBuffer* buffer : set) {
        int32_t code = -1;
        EXPECT_TRUE(engine.AddMeas(buffer, set, code, errors, warnings)) << buffer->item.name;
        EXPECT_EQ(code, 0);
    }
    // The image needs no processor; the three others share the module.
    ASSERT_EQ(engine.ModulCount(), 1u);
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 3u);
    EXPECT_EQ(engine.Buffers(), set);
    ASSERT_TRUE(run_to_end(engine, errors));
    EXPECT_FALSE(engine.IsEndOfRecord());
    engine.Close();

    auto& spec = dynamic_cast<DataBufferSpec&>(*spectrum);
    ASSERT_TRUE(spec.hasRecord);
    const uint32_t n = spec.header.valueCount;
    ASSERT_GT(n, 20u);
    const auto peak = std::max_element(spec.values.begin(), spec.values.begin() + n);
    EXPECT_EQ(peak - spec.values.begin(), 20);      // 1280 Hz at 64 Hz a line
    EXPECT_NEAR(*peak, 2.0 / std::sqrt(2.0), 0.02); // lines hold RMS values
    auto& value = dynamic_cast<DataBufferStatic&>(*overall);
    ASSERT_TRUE(value.hasRecord);
    EXPECT_NEAR(value.value, 1.0 / std::sqrt(2.0), 0.02); // RMS of the 640 Hz sine
    auto& record = dynamic_cast<DataBufferTime&>(*time);
    ASSERT_TRUE(record.hasRecord);
    EXPECT_NEAR(record.maximum, 1.0, 0.02);
    EXPECT_FALSE(image->hasRecord);
}

// A Merol cell on the channel of an accelerometer (the default sensor, 100
// mV/g) that sees known tones: its result holds the overall velocity (10 Hz
// to 1 kHz) in mm/s and the overall acceleration (from 500 Hz) in g, and
// the spectrum it judges the faults by is a velocity spectrum in mm/s as
// well: a lone tone at the running speed is unbalance of the whole overall
// velocity.
TEST(MeasEngineBuffers, AMerolCellGivesItsVelocitiesInMmPerSecondAndItsAccelerationInG)
{
    struct Tone {
        double hz;
        double peak; // g
    };
    constexpr double kG = 9.80665;
    const struct {
        const char* name;
        std::vector<Tone> tones; // the first at the running speed
        bool unbalance;          // the velocity is the first tone's alone
    } cases[] = {
        {"25 Hz", {{25.0, 1.0}}, true},
        {"the simulated board's first channel, 11.64 g RMS at 50 Hz", {{50.0, 11.64 * std::sqrt(2.0)}}, true},
        {"160 Hz", {{160.0, 2.0}}, true},
        {"the demo record's first channel, 1 g at 640 Hz and 0.5 g at 1920 Hz",
         {{640.0, 1.0}, {1920.0, 0.5}},
         true},
        {"two tones in the velocity band", {{25.0, 1.0}, {400.0, 4.0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // RMS of the tones in each master's band: velocity in mm/s,
        // acceleration in g.
        double velocity = 0.0;
        double acceleration = 0.0;
        std::string generators;
        for (const Tone& t : c.tones) {
            const double rms = t.peak / std::sqrt(2.0);
            if (t.hz >= 10.0 && t.hz <= 1000.0)
                velocity += std::pow(rms * kG * 1000.0 / (2.0 * std::numbers::pi * t.hz), 2.0);
            if (t.hz >= 500.0)
                acceleration += rms * rms;
            generators += std::string(generators.empty() ? "" : ",") + R"({"type": "sine", "ampl": )" +
                          std::to_string(t.peak * 100.0) + R"(, "freq": )" + std::to_string(t.hz) + "}";
        }
        velocity = std::sqrt(velocity);
        acceleration = std::sqrt(acceleration);

        MainLogCapture log;
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0),
                   R"({"AC1": {"type": "sum", "generators": [)" + generators + "]}}");
        instrument.SetReferenceValue(c.tones[0].hz, 0, 0);
        auto buffer = buffer_of(cell_record(DT_MEROL, 0), 14, L"merol");
        ASSERT_NE(buffer, nullptr);
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors;
        ASSERT_TRUE(add_buffers(engine, {buffer.get()}, errors));
        ASSERT_TRUE(run_to_end(engine, errors));
        engine.Close();

        auto& merol = dynamic_cast<DataBufferMerol&>(*buffer);
        ASSERT_TRUE(merol.hasRecord);
        const auto field = [&merol](size_t offset) {
            return packed::load<double>(merol.result.data() + offset);
        };
        EXPECT_NEAR(field(MerolField::kMachineValue), velocity, 0.02 * velocity);
        if (acceleration > 0.0) {
            EXPECT_NEAR(field(MerolField::kBearingValue), acceleration, 0.02 * acceleration);
        }
        if (c.unbalance) {
            EXPECT_NEAR(field(MerolField::kUnbalanceValue), field(MerolField::kMachineValue),
                        0.02 * field(MerolField::kMachineValue));
        }
    }
}

// One measurement of `buffers` on a module whose channels carry the
// generators of `rig` (in millivolts, 100 a unit of the default sensor);
// `prepare` sets the instrument up further before the engine takes it.
::testing::AssertionResult measure_rig(const std::string& rig, const std::vector<DataBuffer*>& buffers,
                                       const std::function<void(Instrument&)>& prepare = {})
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), rig);
    if (prepare)
        prepare(instrument);
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors;
    ::testing::AssertionResult added = add_buffers(engine, buffers, errors);
    if (!added)
        return added;
    ::testing::AssertionResult ran = run_to_end(engine, errors);
    engine.Close();
    return ran;
}

TEST(MeasEngineBuffers, AMerolCellsInnerBuffersTakeItsChannelAndTheFirstOrderATrend)
{
    // A Merol cell on the second channel: its inner spectrum and first-order
    // buffers are of that channel, the spectrum and the velocity of its
    // velocity band, and the first order keeps a trend of its readings.
    DataCellTypeParam record = cell_record(DT_MEROL, 1);
    record.params.merol.velFmin = 10.0f;
    record.params.merol.accFmin = 500.0f;
    auto buffer = buffer_of(record, 14, L"merol");
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(measure_rig(R"({"AC2": {"type": "sine", "ampl": 100, "freq": 25}})", {buffer.get()},
                            [](Instrument& instrument) { instrument.SetReferenceValue(25.0, 0, 0); }));

    auto& merol = dynamic_cast<DataBufferMerol&>(*buffer);
    ASSERT_TRUE(merol.hasRecord);
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(merol.inner[k]) << k;
    const DataCellParams& velocity = merol.inner[0]->item.typeParam.params;
    const DataCellParams& acceleration = merol.inner[1]->item.typeParam.params;
    const DataCellParams& spectrum = merol.inner[2]->item.typeParam.params;
    EXPECT_EQ(velocity.wideband.channel, 1);
    EXPECT_EQ(velocity.wideband.fmin, 10.0f);
    EXPECT_EQ(acceleration.wideband.channel, 1);
    EXPECT_EQ(acceleration.wideband.fmin, 500.0f);
    EXPECT_EQ(spectrum.spec.channel, 1);
    EXPECT_EQ(spectrum.spec.fmin, 10.0f);
    EXPECT_EQ(merol.inner[3]->item.typeParam.params.aps.channel, 1);
    std::lock_guard guard(merol.inner[3]->GetLock());
    EXPECT_TRUE(merol.inner[3]->hasRecord);
    ASSERT_NE(merol.inner[3]->trendStore, nullptr);
    EXPECT_GT(merol.inner[3]->trendStore->count, 0u);
}

// One measurement of `buffers` on a module whose first channel carries the
// generator `signal` (in millivolts, 100 a unit of the default sensor).
::testing::AssertionResult measure_buffers(const std::string& signal, const std::vector<DataBuffer*>& buffers)
{
    return measure_rig(R"({"AC1": )" + signal + "}", buffers);
}

TEST(MeasEngineBuffers, DemodulatedCellsReadTheEnvelopeOfTheirBand)
{
    // A 8192 Hz carrier of 1 g peak, amplitude-modulated by 16 Hz to a depth
    // of 0.5: sidebands of 0.25 g at 8192 ± 16 Hz. Its envelope
    // 1 + 0.5 cos(2π 16 t) has the RMS √(1 + 0.5² / 2) = 1.0607 g; the band
    // itself only √(0.5 + 2 · 0.25² / 2) = 0.7906 g, which these cells
    // read before. The envelope follower's release between two carrier
    // peaks (eight samples at 65536 S/s) and the peaks that fall between
    // samples take a few percent off: the readings lie within 4 % below.
    const std::string signal = R"({"type": "sum", "generators": [
        {"type": "sine", "ampl": 100, "freq": 8192},
        {"type": "sine", "ampl": 25, "freq": 8176},
        {"type": "sine", "ampl": 25, "freq": 8208}]})";
    // Of the envelope's AC part (its mean removed) the RMS is 0.5 / √2.
    const double envelope = std::sqrt(1.0 + 0.5 * 0.5 / 2.0);
    const double envelopeAc = 0.5 / std::sqrt(2.0);
    const struct {
        const char* name;
        DataType type;
        Component component;
        uint32_t samples;
        double rms;
    } cases[] = {
        {"DemodWideband", DT_DEMOD_WIDEBAND, COMPONENT_AC_DC, 65536, envelope},
        {"DemodWideband of the AC part", DT_DEMOD_WIDEBAND, COMPONENT_AC, 65536, envelopeAc},
        {"DemodTime", DT_DEMOD_TIME, COMPONENT_AC_DC, 16384, envelope},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataCellTypeParam record = cell_record(c.type, 0);
        if (c.type == DT_DEMOD_WIDEBAND) {
            record.params.demodWideband.fmin = 1000.0f;
            record.params.demodWideband.component = c.component;
        } else {
            record.params.demodTime.fmin = 1000.0f;
        }
        ASSERT_TRUE(record.SetSamples(&c.samples));
        auto buffer = buffer_of(record, 31, L"envelope");
        ASSERT_NE(buffer, nullptr);
        ASSERT_TRUE(measure_buffers(signal, {buffer.get()}));
        ASSERT_TRUE(buffer->hasRecord);
        double rms = 0.0;
        if (auto* value = dynamic_cast<DataBufferStatic*>(buffer.get())) {
            rms = value->value;
        } else {
            auto& time = dynamic_cast<DataBufferTime&>(*buffer);
            const uint32_t n = time.currentHeader->valueCount;
            ASSERT_EQ(n, c.samples);
            for (uint32_t i = 0; i < n; ++i)
                rms += time.values[i] * time.values[i];
            rms = std::sqrt(rms / n);
            // The envelope stays between its troughs and its crests.
            EXPECT_GT(time.minimum, 0.45);
            EXPECT_LT(time.maximum, 1.55);
        }
        EXPECT_LE(rms, c.rms);
        EXPECT_GE(rms, 0.96 * c.rms);
    }
    // A density of the demodulated overall value counts the envelope's
    // values, not those of the band: all in the class of 1 g to 1.149 g
    // (base 2, five classes a base); the band's own values, which it
    // counted before, lay three classes below.
    DataCellTypeParam record = cell_record(DT_DEMOD_WIDEBAND, 0);
    record.params.demodWideband.fmin = 1000.0f;
    const uint32_t samples = 16384;
    ASSERT_TRUE(record.SetSamples(&samples));
    record.SetType(DT_DENSITY, 0, true);
    ASSERT_EQ(record.innerType, DT_DEMOD_WIDEBAND);
    record.extension.density.duration = 1;
    auto density = buffer_of(record, 32, L"envelope density");
    ASSERT_NE(density, nullptr);
    ASSERT_TRUE(measure_buffers(signal, {density.get()}));
    ASSERT_TRUE(density->hasRecord);
    const DensityHistogram& histogram = dynamic_cast<DataBufferDensity&>(*density).histogram;
    ASSERT_GT(histogram.Total(), 0u);
    EXPECT_EQ(histogram.positive.size(), 1u);
    EXPECT_EQ(histogram.positive.count(0), 1u);
}

TEST(MeasEngineBuffers, ADensityOfAnSmaxValueCountsTheSmaxOfEachReading)
{
    // Two probes at 0 and 90 degrees reading the same 100 Hz sine of 1 g: a
    // density of their Smax value, one second long, beside the Smax cell
    // itself. Each value it counts is the Smax of one reading of the
    // cell's samples, from both probes. Before, its inner cell read blocks
    // of one sample of the first probe alone, and the density counted the
    // magnitudes of single samples, most of them far below the Smax.
    const std::string rig = R"({"AC1": {"type": "sine", "ampl": 100, "freq": 100},
                                 "AC2": {"type": "sine", "ampl": 100, "freq": 100}})";
    DataCellTypeParam record = cell_record(DT_SMAX, 0);
    const uint8_t second = 1;
    record.SetChannel2(&second);
    DataCellTypeParam condensed = record;
    condensed.SetType(DT_DENSITY, 0, true);
    ASSERT_EQ(condensed.innerType, DT_SMAX);
    condensed.extension.density.duration = 1;
    auto smax = buffer_of(record, 51, L"smax");
    auto density = buffer_of(condensed, 52, L"smax density");
    ASSERT_TRUE(measure_rig(rig, {smax.get(), density.get()}, [](Instrument& instrument) {
        instrument.GetModul(0)->OwnSensor(0).angle = 0.0f;
        instrument.GetModul(0)->OwnSensor(1).angle = 90.0f;
    }));
    ASSERT_TRUE(smax->hasRecord);
    ASSERT_TRUE(density->hasRecord);
    // In phase on probes at right angles: a straight orbit, whose farthest
    // point lies √2 g out. The Smax cell read single samples before.
    const double value = dynamic_cast<DataBufferStatic&>(*smax).value;
    EXPECT_NEAR(value, std::sqrt(2.0), 0.01);
    const DensityHistogram& histogram = dynamic_cast<DataBufferDensity&>(*density).histogram;
    ASSERT_GT(histogram.Total(), 0u);
    // 4096 samples a reading at the Smax cell's rate: a few tens a second.
    EXPECT_LT(histogram.Total(), 100u);
    const int expected = static_cast<int>(std::floor(std::log10(value) / (std::log10(2.0) / 5.0)));
    for (const auto& [band, count] : histogram.positive)
        EXPECT_LE(std::abs(band - expected), 1) << band << " " << count << " " << value;
}

TEST(MeasEngineBuffers, TriggerControlledCellsTakeWholeRevolutionsFromTachoMarkToTachoMark)
{
    // A 25 Hz shaft with one tacho pulse a turn, on a free-running module:
    // a trigger-controlled time signal and orbit of four revolutions store
    // the samples from one pulse up to and including the fifth, and an
    // Smax of two revolutions sees the whole straight orbit of two probes
    // at right angles (√2 g). Before, the cells ignored their trigger
    // control: the time signal and orbit took a fixed block of two seconds
    // a revolution and the Smax a block of two samples.
    const std::string rig = R"({"AC1": {"type": "sine", "ampl": 100, "freq": 25},
                                 "AC2": {"type": "sine", "ampl": 100, "freq": 25},
                                 "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})";
    const auto controlled = [](DataType type, uint32_t revolutions) {
        DataCellTypeParam record = cell_record(type, 0);
        if (type != DT_TIME) {
            const uint8_t second = 1;
            record.SetChannel2(&second);
        }
        const bool on = true;
        EXPECT_TRUE(record.SetTriggerControl(&on)) << type;
        EXPECT_TRUE(record.SetSamples(&revolutions)) << type;
        return record;
    };
    auto time = buffer_of(controlled(DT_TIME, 4), 61, L"time");
    auto orbit = buffer_of(controlled(DT_ORBIT, 4), 62, L"orbit");
    auto smax = buffer_of(controlled(DT_SMAX, 2), 63, L"smax");
    ASSERT_TRUE(time && orbit && smax);
    ASSERT_TRUE(measure_rig(rig, {time.get(), orbit.get(), smax.get()}, [](Instrument& instrument) {
        ModulSettings& modul = *instrument.GetModul(0);
        modul.tacho.trigThreshold = 2.5f; // 2500 in generator units, rising
        modul.OwnSensor(0).angle = 0.0f;
        modul.OwnSensor(1).angle = 90.0f;
    }));
    const auto revolutions = [](const char* name, uint32_t count, const std::vector<uint8_t>& marks,
                                double rate) {
        SCOPED_TRACE(name);
        ASSERT_GT(count, 2u);
        ASSERT_GE(marks.size(), count);
        EXPECT_EQ(marks[0] & 1, 1);
        EXPECT_EQ(marks[count - 1] & 1, 1);
        int pulses = 0;
        for (uint32_t i = 0; i < count; ++i)
            pulses += marks[i] & 1;
        EXPECT_EQ(pulses, 5);
        EXPECT_NEAR(double(count - 1), 4.0 * rate / 25.0, 1.0);
    };
    ASSERT_TRUE(time->hasRecord);
    auto& t = dynamic_cast<DataBufferTime&>(*time);
    revolutions("time", t.header.valueCount, t.statusBytes, time->item.typeParam.GetSampleRate());
    ASSERT_TRUE(orbit->hasRecord);
    auto& o = dynamic_cast<DataBufferOrbit&>(*orbit);
    revolutions("orbit", o.header.valueCount, o.statusBytes, orbit->item.typeParam.GetSampleRate());
    ASSERT_TRUE(smax->hasRecord);
    EXPECT_NEAR(dynamic_cast<DataBufferStatic&>(*smax).value, std::sqrt(2.0), 0.01);
}

TEST(MeasEngineBuffers, AnUltrasoundCellStoresThePeakAndTheCrestOfItsBand)
{
    // A 40 kHz tone of 0.5 peak in the 30 kHz to 50 kHz band beside a
    // 1 kHz tone of 3 that the band leaves out: the first inner cell reads
    // the band's 0-P, 0.5 (20 log10(0.5 / 0.001) = 53.98 dB), the second its
    // crest, √2. Before, both read the RMS of the whole signal.
    const std::string signal = R"({"type": "sum", "generators": [
        {"type": "sine", "ampl": 50, "freq": 40000},
        {"type": "sine", "ampl": 300, "freq": 1000}]})";
    DataCellTypeParam record;
    record.SetType(DT_ULTRASOUND, 0, true);
    auto buffer = buffer_of(record, 32, L"ultrasound");
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(measure_buffers(signal, {buffer.get()}));
    auto& ultrasound = dynamic_cast<DataBufferUltrasound&>(*buffer);
    ASSERT_TRUE(ultrasound.hasRecord);
    EXPECT_NEAR(ultrasound.value1, 20.0 * std::log10(0.5 / 0.001), 0.2);
    EXPECT_NEAR(ultrasound.value2, std::numbers::sqrt2, 0.03);
    // Each inner buffer holds its own reading.
    auto* peak = dynamic_cast<DataBufferStatic*>(ultrasound.inner[0].Get());
    auto* crest = dynamic_cast<DataBufferStatic*>(ultrasound.inner[1].Get());
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(crest, nullptr);
    EXPECT_NEAR(peak->value, 0.5, 0.5 * 0.025);
    EXPECT_NEAR(crest->value, ultrasound.value2, 1e-12);
}

// A zoom spectrum measured from the rig (the simulated board through the
// driver loader): 100 Hz around 1000 Hz in 400 lines of 0.25 Hz, the band
// mixed down from 4096 S/s to its zoom rate of 128 S/s. The rig's tone of
// 1 g RMS at 1000.125 Hz lies halfway between lines 200 (1000 Hz) and 201:
// under the rectangular window each shows 2/π of it, its neighbours what
// the window leaks, and the lines' total is the tone. Before, the zoom cell read its channel low-passed at
// the span (100 Hz) as a real signal: nothing of the tone.
TEST(MeasEngineBuffers, AZoomSpectrumReadsTheRigsToneBetweenItsLines)
{
    const double countsPerG = 100.0 * 1048576.0 / 1725.0; // the default sensor, 100 mV/g
    kr7test::TempDir dir;
    const std::string rig = (dir.path() / "board.rig").string();
    kr7test::write_bytes(rig, "[board 1]\nnoise = 0 0\n[board 1 channel 1]\ntone = 1000.125 " +
                                  std::to_string(countsPerG * std::numbers::sqrt2) + " 0\n");
    setenv("KR7SIM_RIG", rig.c_str(), 1);
    MainLogCapture log;
    BoardSimControl sim;
    kr7test::use_simulated_board(sim);
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    kr7test::discover_instrument(instrument, 1);
    instrument.GetModul(0)->SetBoardSource();

    DataCellTypeParam record = cell_record(DT_SPEC, 0);
    record.params.spec.fmax = 100.0f;
    record.params.spec.truezoom = true;
    record.params.spec.fcenter = 1000.0f;
    auto buffer = buffer_of(record, 41, L"zoom");
    ASSERT_NE(buffer, nullptr);
    {
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors;
        ASSERT_TRUE(add_buffers(engine, {buffer.get()}, errors));
        ASSERT_TRUE(run_to_end(engine, errors));
        engine.Close();
    }
    kr7test::leave_simulated_board(sim);
    unsetenv("KR7SIM_RIG");

    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    ASSERT_TRUE(spec.hasRecord);
    ASSERT_GE(spec.header.valueCount, 400u);
    // Line 200 + k + 1 and line 200 − k lie k + ½ lines from the tone:
    // 2 / ((2k + 1) π) of it.
    for (int k = 0; k < 3; ++k) {
        const double leaked = 2.0 / ((2 * k + 1) * std::numbers::pi);
        EXPECT_NEAR(spec.values[size_t(200 - k)], leaked, 0.01) << k;
        EXPECT_NEAR(spec.values[size_t(201 + k)], leaked, 0.01) << k;
    }
    double power = 0.0;
    for (uint32_t j = 0; j < spec.header.valueCount; ++j)
        power += spec.values[j] * spec.values[j];
    EXPECT_NEAR(std::sqrt(power), 1.0, 0.01);
}

// A channel whose sensor is derived from another device ("wired") carries
// a channel key: its cell never joins the board's device, and the board
// cannot give it a source (error 11 for a source number of 0, else 9);
// cells of own sensors share the board's device.
TEST(MeasEngineBuffers, ACellOfADerivedSensorGetsADeviceOfItsOwn)
{
    MainLogCapture log;
    BoardSimControl sim;
    kr7test::use_simulated_board(sim);
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    kr7test::discover_instrument(instrument, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    modul.SetBoardSource();
    const struct {
        int32_t sourceSn;
        bool derived;
        int32_t code;
    } cases[] = {{0, false, 0}, {0, true, 11}, {7, true, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "derived " << c.derived << ", source " << c.sourceSn);
        modul.OwnSensor(1).sourceType = c.derived ? kSourceTypeDevice : kSourceTypeOwn;
        modul.OwnSensor(1).sourceSn = c.sourceSn;
        auto first = buffer_of(cell_record(DT_WIDEBAND, 0), 51, L"own");
        auto second = buffer_of(cell_record(DT_WIDEBAND, 1), 52, L"second");
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(first.get(), {first.get(), second.get()}, code, errors, warnings));
        EXPECT_EQ(engine.AddMeas(second.get(), {first.get(), second.get()}, code, errors, warnings),
                  c.code == 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(engine.ModulCount(), 1u);
        engine.Close();
    }
    modul.OwnSensor(1).sourceType = kSourceTypeOwn;
    kr7test::leave_simulated_board(sim);
}

TEST(MeasEngineBuffers, DcCellsAreMeasuredOnTheModuleOfTheirDcChannels)
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(2, 2);
    ASSERT_NE(instrument.GetModul(1), nullptr);
    folder.Use(*instrument.GetModul(1), R"({"DC1": {"type": "dc", "value": 1000},
                                            "DC2": {"type": "dc", "value": -3000}})");
    // The second DC channel of the second module.
    const auto second = static_cast<uint8_t>(instrument.GetDcPerModul() + 1);
    // In the unit of the default DC sensor, mV.
    DataCellTypeParam record = cell_record(DT_DC, second);
    const Unit millivolt{UNIT_VOLT, 5};
    record.SetUnit(&millivolt);
    auto dc = buffer_of(record, 21, L"dc");
    ASSERT_NE(dc, nullptr);
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    ASSERT_TRUE(engine.AddMeas(dc.get(), {dc.get()}, code, errors, warnings)) << code;
    ASSERT_EQ(engine.ModulCount(), 1u);
    EXPECT_EQ(engine.Modul(0)->Modul(), instrument.GetModul(1));
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();
    auto& value = dynamic_cast<DataBufferStatic&>(*dc);
    ASSERT_TRUE(value.hasRecord);
    EXPECT_LT(value.value, 0.0) << "the second DC channel's value";
}

TEST(MeasEngineBuffers, ADensityOfADcValueCountsItOncePerEngineCycle)
{
    // The module refreshes its DC values once a block: a density of a DC
    // value over one second counts the held value once per engine cycle,
    // as a DC cell of its own takes it, and not once per sample of the
    // module's AC channels (65536 counts of one value before).
    DataCellTypeParam record = cell_record(DT_DC, 0);
    const Unit millivolt{UNIT_VOLT, 5};
    record.SetUnit(&millivolt);
    DataCellTypeParam condensed = record;
    condensed.SetType(DT_DENSITY, 0, true);
    ASSERT_EQ(condensed.innerType, DT_DC);
    condensed.extension.density.duration = 1;
    auto density = buffer_of(condensed, 22, L"dc density");
    ASSERT_NE(density, nullptr);
    ASSERT_TRUE(measure_rig(R"({"DC1": {"type": "dc", "value": 1000}})", {density.get()}));
    ASSERT_TRUE(density->hasRecord);
    const DensityHistogram& histogram = dynamic_cast<DataBufferDensity&>(*density).histogram;
    ASSERT_GT(histogram.Total(), 0u);
    EXPECT_LT(histogram.Total(), 1000u);
    EXPECT_EQ(histogram.zeroCount, 0u);
    EXPECT_EQ(histogram.positive.size(), 1u);
}

TEST(MeasEngineBuffers, TheModulesTriggerAndBackgroundReachTheCellsProcessors)
{
    // A module on an amplitude trigger that keeps a background: its
    // spectrum waits for the trigger and takes the background off; on a
    // free-running module the same cell runs free without one.
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
    for (bool triggered : {true, false}) {
        SCOPED_TRACE(triggered);
        modul.trigger.source = triggered ? TRIGGER_AMPLITUDE : TRIGGER_FREE_RUN;
        modul.background = true;
        auto spectrum = buffer_of(cell_record(DT_SPEC, 0), 11, L"spectrum");
        ASSERT_NE(spectrum, nullptr);
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(spectrum.get(), {spectrum.get()}, code, errors, warnings)) << code;
        ASSERT_EQ(engine.ModulCount(), 1u);
        ASSERT_EQ(engine.Modul(0)->ProcessorCount(), 1u);
        const SignalAnalysis::CellSettings& cell = engine.Modul(0)->Processor(0)->Cell();
        EXPECT_EQ(cell.triggerType, triggered ? 3 : 0);
        EXPECT_EQ(cell.freeRunning, !triggered);
        EXPECT_EQ(cell.background, triggered);
        engine.Close();
    }
}

// "angles counting" reaches the transforms: a spectrum measured with it on
// holds the phases of the same signal with their signs changed, and its
// records say so (bit 0 of proc103); while the deflection-shape page is
// open the setting reads off.
TEST(MeasEngineBuffers, AnglesCountingTurnsTheMeasuredPhasesAndMarksTheRecords)
{
    InstrumentGlobals& globals = GlobalSettings();
    const bool saved = globals.anglesCounting;
    // The phase of the 640 Hz line (line 20 of 64 Hz), and the record's bit.
    const auto measure = [&](bool against, bool deflectionShapes, double& phase, bool& marked) {
        globals.anglesCounting = against;
        SetDeflectionShapePageOpen(deflectionShapes);
        auto spectrum = buffer_of(cell_record(DT_SPEC, 0), 11, L"spectrum");
        ASSERT_NE(spectrum, nullptr);
        ASSERT_TRUE(measure_buffers(R"({"type": "sine", "ampl": 100, "freq": 640})", {spectrum.get()}));
        std::lock_guard guard(spectrum->GetLock());
        auto& stored = dynamic_cast<DataBufferSpec&>(*spectrum);
        ASSERT_TRUE(stored.hasRecord);
        stored.FormDeferredValues();
        phase = stored.values2[20];
        marked = stored.currentHeader->IsAgainstRotation();
    };
    double with = 0.0, against = 0.0, onTheShapesPage = 0.0;
    bool withMarked = true, againstMarked = false, shapesMarked = true;
    measure(false, false, with, withMarked);
    measure(true, false, against, againstMarked);
    measure(true, true, onTheShapesPage, shapesMarked);
    globals.anglesCounting = saved;
    SetDeflectionShapePageOpen(false);
    EXPECT_GT(std::fabs(with), 1.0) << "a phase whose sign shows";
    EXPECT_LT(std::fabs(std::fabs(with) - 180.0), 179.0);
    EXPECT_NEAR(against, -with, 1e-6);
    EXPECT_NEAR(onTheShapesPage, with, 1e-6);
    EXPECT_FALSE(withMarked);
    EXPECT_TRUE(againstMarked);
    EXPECT_FALSE(shapesMarked);
}

TEST(MeasEngineBuffers, AFrequencyResponseShowsItsPhasesInThePhaseRangeOfTheSettings)
{
    // The response, on the second channel, lags the excitation by 90
    // degrees at 640 Hz: the measured response reads 1 at -90 degrees, and
    // its phase view 270 degrees when "phase range" is 0..360, with no graph
    // having built the buffer's views.
    InstrumentGlobals& globals = GlobalSettings();
    const int32_t saved = globals.phaseRange;
    globals.phaseRange = 1;
    DataCellTypeParam record = cell_record(DT_FRESP, 0);
    record.params.fresp.channel2 = 1;
    auto buffer = buffer_of(record, 11, L"frf");
    ASSERT_NE(buffer, nullptr);
    const ::testing::AssertionResult measured =
        measure_rig(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640},
                                          "AC2": {"type": "sine", "ampl": 100, "freq": 640, "phase": -90}})",
                    {buffer.get()});
    globals.phaseRange = saved;
    ASSERT_TRUE(measured);

    auto& frf = dynamic_cast<DataBufferFrf&>(*buffer);
    std::lock_guard guard(frf.GetLock());
    ASSERT_TRUE(frf.hasRecord);
    // The tone's line is the excitation spectrum's highest.
    const std::vector<double>& excitation = frf.ain.FindValues(0);
    ASSERT_FALSE(excitation.empty());
    const size_t line = size_t(std::max_element(excitation.begin(), excitation.end()) - excitation.begin());
    const std::vector<double>& amplitudes = frf.GetAmplSignal()->Update(0).FindValues(0);
    const std::vector<double>& phases = frf.GetPhaseSignal()->Update(0).FindValues(0);
    const std::vector<double>& shown = frf.GetPhaseView()->Update(0).FindValues(0);
    ASSERT_LT(line, std::min({amplitudes.size(), phases.size(), shown.size()}));
    EXPECT_NEAR(amplitudes[line], 1.0, 0.05) << "line " << line;
    EXPECT_NEAR(phases[line], -90.0, 2.0);
    EXPECT_NEAR(shown[line], 270.0, 2.0);
}

TEST(MeasEngineBuffers, StoredRecordsCarryTheirModulesTriggerType)
{
    // A spectrum measured on a module with an amplitude trigger, then on a
    // free-running one: each stored record names its module's trigger.
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
    for (bool triggered : {true, false}) {
        SCOPED_TRACE(triggered);
        modul.startMode = 0;
        modul.trigger.source = triggered ? TRIGGER_AMPLITUDE : TRIGGER_FREE_RUN;
        modul.trigger.channel = 0;
        modul.trigger.level = 0.05f; // half the sine's peak in the module's samples
        modul.background = false;
        auto spectrum = buffer_of(cell_record(DT_SPEC, 0), 11, L"spectrum");
        ASSERT_NE(spectrum, nullptr);
        spectrum->header.proc20 = 9; // as an earlier record could have left it
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(spectrum.get(), {spectrum.get()}, code, errors, warnings)) << code;
        ASSERT_TRUE(engine.EndInitialisation(errors));
        ASSERT_TRUE(engine.Start(errors));
        for (int i = 0; i < 5000 && engine.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(engine.IsRunning());
        engine.Close();
        std::lock_guard guard(spectrum->GetLock());
        EXPECT_GT(spectrum->commitCount, 0u);
        EXPECT_EQ(spectrum->header.proc20, triggered ? 3u : 0u);
    }
}

// The averaged spectrum of `averages` hits on a module triggered at a
// quarter of a strike's peak: 800 lines up to 400 Hz, each frame weighted by
// the exponential window of an impact test (opening 20 ms before the
// trigger point, 5 % after 1000 ms). Empty when no reading was stored.
std::vector<double> hit_spectrum(Instrument& instrument, uint32_t averages)
{
    ModulSettings& modul = *instrument.GetModul(0);
    DataCellTypeParam record;
    record.SetType(DT_SPEC, 0, true);
    const uint8_t channel = 0;
    record.SetChannel(&channel);
    record.SetUnit(&units::gAcc);
    const float fmax = 400.0f;
    record.SetFmax(&fmax);
    const uint32_t lines = 800;
    record.SetLines(&lines);
    record.SetAvgnum(&averages);
    SpecWindowParams window = *record.GetWindow();
    window.type = SPEC_WIN_EXPONENTIAL;
    window.shift_ms = -20.0f;
    window.length_ms = 1000.0f;
    record.SetWindow(&window);
    modul.startMode = 0;
    modul.trigger.source = TRIGGER_AMPLITUDE;
    modul.trigger.channel = 0;
    modul.trigger.level = 0.25f; // a quarter of a strike's peak (1 g) in the sensor's unit
    modul.background = false;
    auto spectrum = buffer_of(record, 11, L"hits");
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    if (spectrum == nullptr || !engine.AddMeas(spectrum.get(), {spectrum.get()}, code, errors, warnings) ||
        !engine.EndInitialisation(errors) || !engine.Start(errors))
        return {};
    for (int i = 0; i < 20000 && engine.IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.Close();
    std::lock_guard guard(spectrum->GetLock());
    auto* stored = dynamic_cast<DataBufferSpec*>(spectrum.get());
    if (stored == nullptr || !stored->hasRecord || stored->currentHeader->readingsDone != averages)
        return {};
    stored->FormDeferredValues();
    return stored->values;
}

TEST(MeasEngineBuffers, HitSpectraOnTheAmplitudeTriggerShowTheRingingAndItsDamping)
{
    // A structure struck every 2.5 s rings at its natural frequency and dies
    // away with a time constant. The averaged spectrum of the hits peaks at
    // the natural frequency; its half-power width is that of the ring's
    // decay together with the window's; and every average is a hit of its
    // own, so two identical hits average to the spectrum of one.
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    struct Case {
        double natural; // Hz
        double tau;     // s
        int8_t pretrigger;
    };
    const Case cases[] = {{80.0, 0.05, 25}, {150.0, 0.1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.natural);
        // Strikes of 100 mV (1 g at the default sensor's 100 mV/g).
        folder.Use(modul, R"({"AC1": {"type": "shocks", "ampl": 100, "freq": 0.4, "phase": 300, "tau": )" +
                              std::to_string(c.tau) + R"(, "inner freq": )" + std::to_string(c.natural) +
                              "}}");
        modul.trigger.pretrigger = c.pretrigger;
        const std::vector<double> one = hit_spectrum(instrument, 1);
        const std::vector<double> s = hit_spectrum(instrument, 2);
        ASSERT_GT(one.size(), 700u);
        ASSERT_EQ(s.size(), one.size());
        const double df = 0.5; // 400 Hz over 800 lines
        const size_t peak = size_t(std::max_element(s.begin(), s.end()) - s.begin());
        EXPECT_NEAR(double(peak) * df, c.natural, df);
        EXPECT_NEAR(s[peak], one[peak], 0.01 * one[peak]);
        // Half-power points, interpolated between the lines around them.
        const double half = s[peak] / std::sqrt(2.0);
        size_t lo = peak, hi = peak;
        while (lo > 0 && s[lo - 1] >= half)
            --lo;
        while (hi + 1 < s.size() && s[hi + 1] >= half)
            ++hi;
        ASSERT_GT(lo, 0u);
        ASSERT_LT(hi + 1, s.size());
        const double left = double(lo) - (s[lo] - half) / (s[lo] - s[lo - 1]);
        const double right = double(hi) + (s[hi] - half) / (s[hi] - s[hi + 1]);
        const double decay = 1.0 / c.tau + std::log(20.0) / 1.0; // 1/s: the ring's and the window's
        EXPECT_NEAR((right - left) * df, decay / std::numbers::pi, df);
    }
}

TEST(MeasEngineBuffers, BuffersThatCannotBeMeasuredAreRefusedWithTheirCode)
{
    // A type without a processor gets code 1; AC channels of a module the
    // instrument lacks (it has one) get code 3.
    MainLogCapture log;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    DataCellTypeParam ir;
    ir.SetType(DT_IR_TEMPERATURE, 0, true);
    const auto beyond = static_cast<uint8_t>(instrument.GetAcPerModul());
    const struct {
        DataCellTypeParam record;
        int32_t code;
        const wchar_t* text;
    } cases[] = {
        {ir, 1, L"unknown data type"},
        {cell_record(DT_SPEC, beyond), 3, L"incorrect channels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto buffer = buffer_of(c.record, 5, L"cell");
        ASSERT_NE(buffer, nullptr);
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        EXPECT_FALSE(engine.AddMeas(buffer.get(), {buffer.get()}, code, errors, warnings));
        EXPECT_EQ(code, c.code);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_STREQ(static_cast<const wchar_t*>(errors[0]), c.text);
        EXPECT_FALSE(engine.HasData());
        EXPECT_EQ(engine.ModulCount(), 0u);
    }
}

// Cells the engine takes without a processor: a picture or a value typed in
// by hand is taken as it is, but refused with code 13 (and emptied) when its
// project gives it limits, which it can never be checked against; a cell the
// project no longer measures is emptied, said in the log and taken.
TEST(MeasEngineBuffers, CellsWithoutAProcessorAreTakenOrRefusedForTheirLimits)
{
    struct LimitsProject : IBufferProject {
        int32_t UpdateItem(const MeasItem&, bool) override { return 0; }
        const MeasItem* GetItem(int32_t) override { return nullptr; }
        std::wstring ImageFolder(const std::wstring&, int32_t, const sys::FILETIME&) override { return {}; }
        std::wstring RecordFolder(const std::wstring&, int32_t, const sys::FILETIME&) override { return {}; }
        Json::Value GetLimits(int32_t id) override
        {
            Json::Value limits;
            if (id == 9)
                limits["alarm"] = 1.0;
            return limits;
        }
    } project;
    MainLogCapture log;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    DataCellTypeParam picture;
    picture.SetType(DT_IMAGE, 0, true);
    DataCellTypeParam camera;
    camera.SetType(DT_IR_CAMERA, 0, true);
    DataCellTypeParam typed = cell_record(DT_WIDEBAND, 0);
    typed.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    const struct {
        const char* name;
        DataCellTypeParam record;
        int32_t id;
        bool active;
        bool taken;
        int32_t code;
    } cases[] = {
        {"picture", picture, 5, true, true, 0},
        {"picture with limits", picture, 9, true, false, 13},
        {"camera with limits", camera, 9, true, false, 13},
        {"typed value", typed, 5, true, true, 0},
        {"typed value with limits", typed, 9, true, false, 13},
        {"spectrum no longer measured", cell_record(DT_SPEC, 0), 9, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = buffer_of(c.record, c.id, L"cell");
        ASSERT_NE(buffer, nullptr);
        buffer->project = &project;
        buffer->item.active = c.active ? 1 : 0;
        buffer->hasRecord = 1;
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        EXPECT_EQ(engine.AddMeas(buffer.get(), {buffer.get()}, code, errors, warnings), c.taken);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(engine.ModulCount(), 0u);
        EXPECT_EQ(buffer->hasRecord != 0, c.taken && c.active);
        EXPECT_EQ(log.Count("meas name: cell, opcname:  not valid"), c.active ? 0 : 1);
        buffer->project = nullptr;
    }
}

// The generator's channel 1 carries a 1 g sine (100 mV at the default
// 100 mV/g acceleration sensor) on the instrument's module; the cells take
// their unit scale and integration from that sensor.
class MeasEngineSensorTest : public MeasEngineTest
{
  protected:
    MeasEngineSensorTest()
    {
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})",
                   "s.json");
        engine.SetInstrument(&instrument);
    }
    static DataCellTypeParam Cell(DataType type, const Unit& unit, float fmin)
    {
        DataCellTypeParam record = cell_record(type, 0);
        record.SetUnit(&unit);
        record.SetFmin(&fmin);
        return record;
    }
    bool AddBuffer(DataBuffer& buffer, int32_t& code)
    {
        code = -1;
        return engine.AddMeas(&buffer, {&buffer}, code, errors, warnings);
    }

    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
};

TEST_F(MeasEngineSensorTest, AnAccelerationSensorMeasuredAsVelocityGivesTheIntegratedSine)
{
    // The overall value's lowest frequency is high enough for the
    // integration to settle within its first record.
    auto overall = buffer_of(Cell(DT_WIDEBAND, units::mm_s, 100.0f), 31, L"velocity");
    auto spectrum = buffer_of(Cell(DT_SPEC, units::mm_s, 10.0f), 32, L"velocity spectrum");
    auto plain = buffer_of(Cell(DT_WIDEBAND, units::m_s2, 10.0f), 33, L"acceleration");
    ASSERT_TRUE(overall && spectrum && plain);
    int32_t code = -1;
    for (DataBuffer* buffer : {overall.get(), spectrum.get(), plain.get()}) {
        ASSERT_TRUE(AddBuffer(*buffer, code)) << buffer->item.name;
        EXPECT_EQ(code, 0);
    }
    ASSERT_TRUE(RunAndLock());
    engine.UnlockModuls();
    engine.Close();
    // 1 g at 640 Hz: A / (2 pi f) in velocity, A itself in m/s2.
    const double g = 9.80665;
    const double velocity = g / (2.0 * M_PI * 640.0) * 1000.0; // mm/s amplitude
    auto& value = dynamic_cast<DataBufferStatic&>(*overall);
    ASSERT_TRUE(value.hasRecord);
    EXPECT_NEAR(value.value, velocity / std::sqrt(2.0), 0.02 * velocity);
    auto& accelerationValue = dynamic_cast<DataBufferStatic&>(*plain);
    ASSERT_TRUE(accelerationValue.hasRecord);
    EXPECT_NEAR(accelerationValue.value, g / std::sqrt(2.0), 0.02 * g);
    auto& spec = dynamic_cast<DataBufferSpec&>(*spectrum);
    ASSERT_TRUE(spec.hasRecord);
    const uint32_t n = spec.header.valueCount;
    ASSERT_GT(n, 10u);
    const auto peak = std::max_element(spec.values.begin(), spec.values.begin() + n);
    EXPECT_EQ(peak - spec.values.begin(), 10); // 640 Hz at 64 Hz a line
    EXPECT_NEAR(*peak, velocity / std::sqrt(2.0), 0.02 * velocity);
}

TEST_F(MeasEngineSensorTest, ACellWhoseSensorDoesNotFitIsRefusedAsASensorSettingsError)
{
    struct Case {
        const char* name;
        DataType type;
        Unit unit;
        float fmin;
        bool velocitySensor;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"other quantity", DT_WIDEBAND, units::Pa, 10.0f, false, L"is not available for sensor unit"},
        {"fmin below integration", DT_WIDEBAND, units::mm_s, 0.5f, false,
         L"integration is not valid for Fmin"},
        {"differentiation", DT_SPEC, units::m_s2, 10.0f, true, L"is not available for sensor unit"},
    };
    int32_t id = 40;
    // The engine keeps the buffers it was given until it closes, refused
    // ones too: they live until then.
    std::vector<std::unique_ptr<DataBuffer>> refused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.velocitySensor)
            instrument.GetModul(0)->OwnSensor(0).unit = units::mm_s;
        refused.push_back(buffer_of(Cell(c.type, c.unit, c.fmin), ++id, L"refused"));
        DataBuffer* buffer = refused.back().get();
        ASSERT_NE(buffer, nullptr);
        errors.clear();
        int32_t code = -1;
        EXPECT_FALSE(AddBuffer(*buffer, code));
        EXPECT_EQ(code, 4);
        EXPECT_EQ(buffer->errorCode, 4); // the refused record carries its code
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(std::wcsstr(static_cast<const wchar_t*>(errors[0]), c.text), nullptr);
    }
    EXPECT_EQ(engine.ModulCount(), 0u);
    engine.Close();
}

// The first error text, for failure messages (ASCII).
std::string first_error(const std::vector<CString>& errors)
{
    if (errors.empty())
        return {};
    const std::wstring text = static_cast<const wchar_t*>(errors[0]);
    return std::string(text.begin(), text.end());
}

// 8 mV per µm, as a proximity probe's gap voltage, mounted at `angle`.
SensorType gap_probe(float angle)
{
    SensorType probe;
    probe.sensitivity = 8.0f;
    probe.unit = units::um;
    probe.angle = angle;
    return probe;
}

TEST_F(MeasEngineSensorTest, DcAndCentreLineCellsMeasureInTheirUnitThroughTheirProbesRecords)
{
    folder.Use(*instrument.GetModul(0), R"({"DC1": {"type": "dc", "value": 4000},
                                           "DC2": {"type": "dc", "value": 2000}})",
               "dc.json");
    ModulSettings& modul = *instrument.GetModul(0);
    modul.OwnSensorType(0) = gap_probe(45.0f);
    modul.OwnSensorType(1) = gap_probe(-45.0f);
    DataCellTypeParam dcRecord = cell_record(DT_DC, 1);
    dcRecord.SetUnit(&units::mm);
    DataCellTypeParam lineRecord = cell_record(DT_CENTER_LINE, 0);
    const uint8_t second = 1;
    lineRecord.SetChannel2(&second);
    lineRecord.SetUnit(&units::um);
    auto dc = buffer_of(dcRecord, 51, L"gap");
    auto line = buffer_of(lineRecord, 52, L"centre line");
    ASSERT_TRUE(dc && line);
    int32_t code = -1;
    for (DataBuffer* buffer : {dc.get(), line.get()}) {
        ASSERT_TRUE(AddBuffer(*buffer, code)) << first_error(errors);
        EXPECT_EQ(code, 0);
    }
    ASSERT_TRUE(RunAndLock());
    engine.UnlockModuls();
    engine.Close();
    // 2000 mV at 8 mV/µm: 0.25 mm; before, the cell showed the millivolts.
    // The DC values reach the cells within a part in 10^4.
    auto& value = dynamic_cast<DataBufferStatic&>(*dc);
    ASSERT_TRUE(value.hasRecord);
    EXPECT_NEAR(value.value, 0.25, 0.25e-3);
    auto& gaps = dynamic_cast<DataBufferGaps&>(*line);
    ASSERT_TRUE(gaps.hasRecord);
    EXPECT_NEAR(gaps.gap1, 500.0, 0.5);
    EXPECT_NEAR(gaps.gap2, 250.0, 0.25);
}

TEST_F(MeasEngineSensorTest, TwoProbeCellsAreCheckedAgainstTheirProbesMountingAngles)
{
    // Before, the probes' angles never reached the cells: every two-probe
    // cell was refused as having no positions.
    struct Case {
        const char* name;
        DataType type;
        float angleA, angleB;
        int32_t code;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"orbit at right angles", DT_ORBIT, 45.0f, -45.0f, 0, nullptr},
        {"orbit from probes on one line", DT_ORBIT, 0.0f, 180.0f, 5,
         L"Positions of sensors A = 0° and B = 180° do not enable orbit graph."},
        {"orbit without positions", DT_ORBIT, FLT_MAX, 90.0f, 5, L"Positions of sensors are not defined."},
        {"centre line at right angles", DT_CENTER_LINE, 30.0f, 120.0f, 0, nullptr},
        {"centre line too close", DT_CENTER_LINE, 0.0f, 20.0f, 5,
         L"Positions of sensors A = 0° and B = 20° do not enable orbit graph."},
    };
    int32_t id = 60;
    std::vector<std::unique_ptr<DataBuffer>> buffers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModulSettings& modul = *instrument.GetModul(0);
        modul.OwnSensor(0).unit = units::um;
        modul.OwnSensor(1).unit = units::um;
        modul.OwnSensor(0).angle = c.angleA;
        modul.OwnSensor(1).angle = c.angleB;
        modul.OwnSensorType(0) = gap_probe(c.angleA);
        modul.OwnSensorType(1) = gap_probe(c.angleB);
        DataCellTypeParam record = cell_record(c.type, 0);
        const uint8_t second = 1;
        record.SetChannel2(&second);
        record.SetUnit(&units::um);
        buffers.push_back(buffer_of(record, ++id, L"two probes"));
        ASSERT_NE(buffers.back(), nullptr);
        errors.clear();
        int32_t code = -1;
        EXPECT_EQ(AddBuffer(*buffers.back(), code), c.code == 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(buffers.back()->errorCode, c.code);
        if (c.text != nullptr) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_STREQ(static_cast<const wchar_t*>(errors[0]), c.text);
        } else {
            EXPECT_TRUE(errors.empty()) << first_error(errors);
        }
    }
    engine.Close();
}

TEST_F(MeasEngineSensorTest, AFullOrderSpectrumOfProbesThatConvertDifferentlyMatchesOneOfLikeProbes)
{
    // A shaft whirling forwards at 25 Hz with 10 mm/s seen by probe pairs
    // at 0° and 90°: channels 1 and 2 an accelerometer (100 mV/g) and a
    // velocity probe (100 mV per mm/s), channels 3 and 4 two velocity
    // probes with the same motion. Both cells measure in mm/s; before, the
    // first was refused.
    const double w = 2.0 * M_PI * 25.0;
    const double acceleration = 10.0 * w / 9806.65 * 100.0; // mV of 10 mm/s at 25 Hz
    const std::string json = R"({"AC1": {"type": "sine", "ampl": )" + std::to_string(acceleration) +
                             R"(, "freq": 25, "phase": 90},
        "AC2": {"type": "sine", "ampl": 1000, "freq": 25, "phase": 90},
        "AC3": {"type": "sine", "ampl": 1000, "freq": 25},
        "AC4": {"type": "sine", "ampl": 1000, "freq": 25, "phase": 90},
        "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})";
    ModulSettings& modul = *instrument.GetModul(0);
    folder.Use(modul, json, "whirl.json");
    const float angles[4] = {0.0f, 90.0f, 0.0f, 90.0f};
    for (uint32_t c = 0; c < 4; ++c) {
        modul.OwnSensor(c).unit = c == 0 ? units::gAcc : units::mm_s;
        modul.OwnSensor(c).sensitivity = 100.0f;
        modul.OwnSensor(c).angle = angles[c];
    }
    std::unique_ptr<DataBuffer> spectra[2];
    for (uint8_t pair = 0; pair < 2; ++pair) {
        DataCellTypeParam record = cell_record(DT_ORDER_SPECTRUM, uint8_t(2 * pair));
        const uint8_t second = uint8_t(2 * pair + 1);
        const bool full = true;
        ASSERT_TRUE(record.SetFull(&full));
        record.SetChannel2(&second);
        record.SetUnit(&units::mm_s);
        spectra[pair] = buffer_of(record, 70 + pair, L"whirl");
        ASSERT_NE(spectra[pair], nullptr);
        int32_t code = -1;
        ASSERT_TRUE(AddBuffer(*spectra[pair], code)) << first_error(errors);
    }
    ASSERT_TRUE(RunAndLock());
    engine.UnlockModuls();
    engine.Close();
    auto& mixed = dynamic_cast<DataBufferSpec&>(*spectra[0]);
    auto& like = dynamic_cast<DataBufferSpec&>(*spectra[1]);
    ASSERT_TRUE(mixed.hasRecord && like.hasRecord);
    const uint32_t n = like.header.valueCount;
    ASSERT_EQ(uint32_t{mixed.header.valueCount}, n); // copied: the header is packed
    ASSERT_GT(n, 8u);
    const auto peak = std::max_element(like.values.begin(), like.values.begin() + n) - like.values.begin();
    EXPECT_GT(like.values[size_t(peak)], 1.0);
    EXPECT_EQ(std::max_element(mixed.values.begin(), mixed.values.begin() + n) - mixed.values.begin(), peak);
    EXPECT_NEAR(mixed.values[size_t(peak)] / like.values[size_t(peak)], 1.0, 0.03);
    // The whirl keeps its direction: little on the mirrored order.
    const size_t mirror = size_t(2 * (n / 2) - peak);
    ASSERT_LT(mirror, n);
    EXPECT_LT(mixed.values[mirror], 0.1 * mixed.values[size_t(peak)]);
}

TEST_F(MeasEngineSensorTest, TimeAndOrbitReadingsOfGapProbesCarryTheGapsOfTheirDcChannels)
{
    // Two proximity probes (8 mV/µm) at 45° and -45° see a 10 µm, 100 Hz
    // vibration; their gaps, 4000 and 2000 mV, come in on DC channels 1 and
    // 2, which the probes name. A reading keeps each probe's gap in µm
    // beside its waveform, which stays centred on zero.
    ModulSettings& modul = *instrument.GetModul(0);
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 80, "freq": 100},
                          "AC2": {"type": "sine", "ampl": 80, "freq": 100, "phase": 90},
                          "DC1": {"type": "dc", "value": 4000},
                          "DC2": {"type": "dc", "value": 2000}})",
               "gaps.json");
    // The time cell measures probe A only; the orbit cell loses both gaps
    // when one of its probes' records does not fit, and warns.
    struct Case {
        const char* name;
        float secondSensitivity;             // of the second DC channel's record
        uint8_t secondDcChannel;             // the second probe's DC channel (255: none)
        float timeGap, orbitGapA, orbitGapB; // µm
        bool warned;
    };
    const Case cases[] = {
        {"records that match their probes", 8.0f, 1, 500.0f, 500.0f, 250.0f, false},
        {"a record of another sensitivity", 7.0f, 1, 500.0f, 0.0f, 0.0f, true},
        {"a probe without a DC channel", 8.0f, 255, 500.0f, 500.0f, 0.0f, false},
    };
    int32_t id = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float angles[2] = {45.0f, -45.0f};
        for (uint32_t p = 0; p < 2; ++p) {
            Sensor& probe = modul.OwnSensor(p);
            probe.unit = units::um;
            probe.sensitivity = 8.0f;
            probe.angle = angles[p];
            probe.option = static_cast<uint8_t>(p);
            modul.OwnSensorType(p) = gap_probe(angles[p]);
        }
        modul.OwnSensor(1).option = c.secondDcChannel;
        modul.OwnSensorType(1).sensitivity = c.secondSensitivity;

        DataCellTypeParam timeRecord = cell_record(DT_TIME, 0);
        timeRecord.SetUnit(&units::um);
        DataCellTypeParam orbitRecord = cell_record(DT_ORBIT, 0);
        const uint8_t second = 1;
        orbitRecord.SetChannel2(&second);
        orbitRecord.SetUnit(&units::um);
        auto time = buffer_of(timeRecord, ++id, L"time");
        auto orbit = buffer_of(orbitRecord, ++id, L"orbit");
        ASSERT_TRUE(time && orbit);
        MeasEngine run;
        run.SetInstrument(&instrument);
        warnings.clear();
        for (DataBuffer* buffer : {time.get(), orbit.get()}) {
            int32_t code = -1;
            ASSERT_TRUE(run.AddMeas(buffer, {buffer}, code, errors, warnings)) << first_error(errors);
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_STREQ(
                static_cast<const wchar_t*>(warnings[0]),
                L"DC gap channel not set correctly.\nDifferent units, sensitivities or positions defined.");
        }
        ASSERT_TRUE(run.EndInitialisation(errors) && run.Start(errors));
        for (int i = 0; i < 20000 && run.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.StopAll();
        run.Close();

        // The DC values reach the records within a part in 10^3.
        const struct {
            DataBuffer* buffer;
            float gapA, gapB;
        } expected[] = {{time.get(), c.timeGap, 0.0f}, {orbit.get(), c.orbitGapA, c.orbitGapB}};
        for (const auto& e : expected) {
            std::lock_guard guard(e.buffer->GetLock());
            ASSERT_TRUE(e.buffer->hasRecord);
            const DataRecordHeader h = e.buffer->header;
            EXPECT_NEAR(h.dcValue0, e.gapA, 0.5);
            EXPECT_NEAR(h.dcValue1, e.gapB, 0.5);
        }
        // The waveform is the vibration alone, about zero (the filters'
        // settling widens the first samples' swing a little).
        auto& waveform = dynamic_cast<DataBufferTime&>(*time);
        std::lock_guard guard(waveform.GetLock());
        EXPECT_NEAR((waveform.maximum + waveform.minimum) / 2.0, 0.0, 1.0);
        EXPECT_NEAR(waveform.maximum - waveform.minimum, 20.0, 2.5);
        // The record keeps the probes it was measured with.
        ASSERT_GE(orbit->sensors.sensors.size(), 2u);
        EXPECT_EQ(orbit->sensors.sensors[1].GetAngle(), -45.0f);
    }
}

// A recording cell of the module's second AC channel, a quarter of a second
// long, run to its end into the record "run" of `project` (cell 21): the
// current trend name that continuous saving publishes names the record, and
// closing the engine clears it.
void record_second_channel_for_a_quarter_second(Instrument& instrument, const kr7test::TempDir& project,
                                                bool tacho = false)
{
    DataCellTypeParam type;
    type.SetType(DT_RECORD, 0, true);
    RecorderParams& params = type.params.recorder;
    params.signalSource.acOn[0] = false;
    params.signalSource.acOn[1] = true;
    params.signalSource.tachoOn = tacho;
    params.recordSettings.length = 0.25f / 60.0f;
    params.recordSettings.lengthTimeUnit = 1;
    auto buffer = buffer_of(type, 21, L"record");
    ASSERT_TRUE(buffer);
    RecordPaths::Set({project.path().wstring(), L""});
    k7700::set_current_trend_name(L"run");
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    const bool added = engine.AddMeas(buffer.get(), {buffer.get()}, code, errors, warnings);
    const bool ended = added && run_to_end(engine, errors);
    engine.Close();
    EXPECT_EQ(k7700::current_trend_name(), L"");
    RecordPaths::Set({});
    ASSERT_TRUE(added) << last_error(errors);
    ASSERT_TRUE(ended);
}

// The record of one channel that the helper above wrote: its header, its
// samples (24-bit counts) in order, the sample indexes whose status bit is
// set, and its raw blocks.
struct RecordFrames {
    RecordHeader header;
    std::vector<int32_t> counts;
    std::vector<size_t> marks;
    std::string data;
};

void read_record_frames(const kr7test::TempDir& project, RecordFrames& out)
{
    ProjectRecorder record;
    ASSERT_EQ(record.Open(project_records_subdir(project.path().wstring(), 21), L"run"), 0);
    out.header = record.GetInfo().header;
    const RecordHeader& header = out.header;
    ASSERT_EQ(header.GetChannelCount(), 1);
    std::wstring path;
    ASSERT_TRUE(record.GetDataPath(path));
    out.data = kr7test::read_bytes(std::filesystem::path(path));
    const uint64_t blockSize = header.GetBlockSize();
    ASSERT_GT(blockSize, 0u);
    ASSERT_FALSE(out.data.empty());
    ASSERT_EQ(out.data.size() % blockSize, 0u);
    for (size_t block = 0; block < out.data.size() / blockSize; ++block) {
        const char* frames = out.data.data() + block * blockSize;
        for (uint32_t f = 0; f < header.groups; ++f) {
            const auto* frame = reinterpret_cast<const uint8_t*>(frames + size_t(f) * header.BytesPerGroup());
            for (int i = 0; i < 8; ++i) {
                const uint8_t* b = frame + 3 * i;
                const int32_t count =
                    int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24) >> 8;
                if ((frame[24] >> i) & 1)
                    out.marks.push_back(out.counts.size());
                out.counts.push_back(count);
            }
        }
    }
}

} // namespace

TEST(MeasEngineBuffers, ARecordingCellWritesTheModulesChannelsIntoItsRecord)
{
    MainLogCapture log;
    GeneratorFolder folder;
    kr7test::TempDir project;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), R"({"AC2": {"type": "sine", "ampl": 100, "freq": 640}})");
    record_second_channel_for_a_quarter_second(instrument, project);
    if (HasFatalFailure())
        return;

    ProjectRecorder record;
    ASSERT_EQ(record.Open(project_records_subdir(project.path().wstring(), 21), L"run"), 0);
    const RecordHeader& header = record.GetInfo().header;
    EXPECT_EQ(header.GetChannelCount(), 1);
    EXPECT_TRUE(header.IsChannelOn(1));
    ASSERT_GT(record.GetBlockDuration(), 0u);
    const uint64_t blocks = (2'500'000 + record.GetBlockDuration() - 1) / record.GetBlockDuration();
    EXPECT_EQ(record.GetBlockCount(), blocks);
    EXPECT_EQ(record.GetDataFileSize(), blocks * header.GetBlockSize());
    // The preview's minimum and maximum of the channel: the sine's peaks.
    ASSERT_EQ(record.OpenPreview(), 0);
    float point[2] = {};
    ASSERT_TRUE(record.ReadPreview(point, 2));
    EXPECT_NEAR(point[0], -1.0, 0.02);
    EXPECT_NEAR(point[1], 1.0, 0.02);
}

TEST(MeasEngineBuffers, ARecordingWritesTheModulesTriggerMarksAtTheirSamples)
{
    // The module triggers where its second channel, a 640 Hz sine, rises
    // through 0; the record's frames carry those marks beside the samples
    // they fell on, lined up by the module's hub.
    MainLogCapture log;
    GeneratorFolder folder;
    kr7test::TempDir project;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    folder.Use(modul, R"({"AC2": {"type": "sine", "ampl": 100, "freq": 640}})");
    modul.trigger.source = TRIGGER_AMPLITUDE;
    modul.trigger.channel = 1;
    modul.trigger.level = 0.0f;
    record_second_channel_for_a_quarter_second(instrument, project);
    if (HasFatalFailure())
        return;

    RecordFrames record;
    ASSERT_NO_FATAL_FAILURE(read_record_frames(project, record));
    const std::vector<int32_t>& counts = record.counts;
    const std::vector<size_t>& marks = record.marks;
    const double seconds = double(counts.size()) / record.header.sampleRate;
    EXPECT_NEAR(double(marks.size()), 640.0 * seconds, 2.0);
    for (size_t m : marks) {
        if (m == 0)
            continue;
        SCOPED_TRACE(m);
        EXPECT_LE(counts[m - 1], 0);
        EXPECT_GE(counts[m], 0);
        EXPECT_LT(counts[m - 1], counts[m]);
    }
}

TEST(MeasEngineBuffers, AFreeRunRecordingWritesTheTachoPulsesThatItsReaderTurnsBackIntoTheSpeed)
{
    // The module runs without a trigger: the record's frames carry the
    // tacho input, one pulse a turn of a 256 Hz square, and the record's
    // decoder and its preview give 256 Hz back.
    MainLogCapture log;
    GeneratorFolder folder;
    kr7test::TempDir project;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    modul.tacho.trigThreshold = 2.5f; // 2500 in generator units, rising
    folder.Use(modul, R"({"AC2": {"type": "sine", "ampl": 100, "freq": 640},
                          "TACHO": {"type": "square", "ampl": 5000, "freq": 256}})");
    record_second_channel_for_a_quarter_second(instrument, project, true);
    if (HasFatalFailure())
        return;

    RecordFrames record;
    ASSERT_NO_FATAL_FAILURE(read_record_frames(project, record));
    const RecordHeader& header = record.header;
    ASSERT_TRUE(header.tachoOn);
    const double seconds = double(record.counts.size()) / header.sampleRate;
    EXPECT_NEAR(double(record.marks.size()), 256.0 * seconds, 1.0);
    for (size_t i = 1; i < record.marks.size(); ++i)
        EXPECT_EQ(record.marks[i] - record.marks[i - 1], size_t(header.sampleRate / 256)) << i;

    // The speed the record's readers compute from the pulses.
    RawChannelBlock decoder;
    ASSERT_TRUE(decoder.Setup(header, false, true, false));
    const size_t blockSize = size_t(header.GetBlockSize());
    double last = 0.0;
    for (size_t at = 0; at < record.data.size(); at += blockSize) {
        ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(record.data.data() + at), blockSize));
        last = decoder.Speeds()[decoder.SamplesPerBlock() - 1];
    }
    EXPECT_NEAR(last, 256.0, 0.01) << record.data.size() << " " << blockSize << " "
                                   << decoder.SamplesPerBlock();
    // The preview's first value of every point: the module's speed.
    ProjectRecorder recorder;
    ASSERT_EQ(recorder.Open(project_records_subdir(project.path().wstring(), 21), L"run"), 0);
    ASSERT_EQ(recorder.OpenPreview(), 0);
    std::vector<float> points(size_t(header.GetPreviewValueCount()) * recorder.GetBlockCount());
    ASSERT_TRUE(recorder.ReadPreview(points.data(), static_cast<uint32_t>(points.size())));
    EXPECT_NEAR(points[points.size() - 3], 256.0, 0.01);
}

namespace
{

using namespace k7700;

// An instrument of two generator modules (four AC channels each).
struct TwoModuls {
    TwoModuls()
    {
        instrument.InitCnt(1, 2);
        for (uint32_t m = 0; m < 2; ++m)
            folder.Use(*instrument.GetModul(m), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 256},
                                                    "AC2": {"type": "sine", "ampl": 100, "freq": 256}})");
        engine.SetInstrument(&instrument);
    }
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    MeasEngine engine;
};

TEST(MeasEngineBuffers, ASpectrumSpeedSourceFollowsAMerolSpectrumOrOneOfTheSameDefinition)
{
    TwoModuls rig;
    MeasEngine& engine = rig.engine;
    SignalAnalysis::CellSettings cell;
    cell.dataType = DT_MEROL;
    cell.sampleRate = 65536.0;
    cell.valueCount = 1;
    cell.defaultSpeed = 256.0;
    RecordingOutput output;
    ::MeasDefinition meas;
    meas.cell = cell;
    meas.modul = rig.instrument.GetModul(0);
    meas.output = &output;
    int32_t code = -1;
    std::vector<CString> errors, warnings;
    ASSERT_TRUE(engine.AddMeas(meas, code, errors, warnings));
    HwModul& modul = *engine.Modul(0);
    const SignalAnalysis::DataProcessorMerol* merol = nullptr;
    for (size_t i = 0; i < modul.ProcessorCount() && merol == nullptr; ++i)
        merol = dynamic_cast<const SignalAnalysis::DataProcessorMerol*>(modul.Processor(i));
    ASSERT_NE(merol, nullptr);
    ASSERT_NE(merol->SpectrumProcessor(), nullptr);
    // Its masters (first overall value, second, spectrum, first order) and
    // the Merol processor itself start their readings together, in a group
    // of the module's own: no master starts anew before the result took its
    // last readings.
    ASSERT_EQ(merol->InputCount(), 4);
    const int32_t group = modul.RoleOf(*merol->Input(0)).startGroup;
    EXPECT_LT(group, 0);
    for (int i = 1; i < merol->InputCount(); ++i)
        EXPECT_EQ(modul.RoleOf(*merol->Input(i)).startGroup, group) << i;
    EXPECT_EQ(modul.RoleOf(*merol).startGroup, group);

    // On the Merol cell's channel its spectrum serves as it is.
    const size_t processors = modul.ProcessorCount();
    EXPECT_EQ(engine.GetDataProcessorForSpectrumSpeedSource(0), merol->SpectrumProcessor());
    EXPECT_EQ(modul.ProcessorCount(), processors);
    EXPECT_EQ(rig.log.Count("spec vel on merol found"), 1);
    // On another channel of the module: a measurement of its definition,
    // made once.
    SignalAnalysis::DataProcessorSpec* other = engine.GetDataProcessorForSpectrumSpeedSource(1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, merol->SpectrumProcessor());
    EXPECT_EQ(other->Cell().channel, 1);
    EXPECT_EQ(other->Cell().lines, merol->SpectrumProcessor()->Cell().lines);
    EXPECT_EQ(other->Cell().fmax, merol->SpectrumProcessor()->Cell().fmax);
    EXPECT_EQ(modul.ProcessorCount(), processors + 1);
    EXPECT_EQ(engine.GetDataProcessorForSpectrumSpeedSource(1), other);
    EXPECT_EQ(modul.ProcessorCount(), processors + 1);
    EXPECT_EQ(rig.log.Count("spec vel on other merol found"), 2);
}

TEST(MeasEngineBuffers, WithoutAMerolCellASpectrumSpeedSourceAsksForTheDefaultSpectrum)
{
    // 10 Hz to 1600 Hz in 1600 lines of the channel, one average.
    const SignalAnalysis::CellSettings cell = cell_settings_of(speed_source_spectrum_type(5));
    EXPECT_EQ(cell.dataType, DT_SPEC);
    EXPECT_EQ(cell.lines, 1600);
    EXPECT_EQ(cell.fmax, 1600.0);
    EXPECT_EQ(cell.averages, 1);
    EXPECT_FALSE(cell.zoom);
    EXPECT_EQ(speed_source_spectrum_type(5).GetAcChannels(), std::vector<uint8_t>{5});

    TwoModuls rig;
    // AC channel 5 is channel 1 of the second module. Its source runs at
    // 32768 samples/s: the hub decimates them for the spectrum's 4096.
    SignalAnalysis::DataProcessorSpec* made = rig.engine.GetDataProcessorForSpectrumSpeedSource(5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Cell().channel, 5);
    EXPECT_EQ(made->Cell().lines, 1600);
    EXPECT_EQ(made->Cell().sampleRate, 4096.0);
    EXPECT_EQ(rig.engine.GetDataProcessorForSpectrumSpeedSource(5), made) << "made once";
    EXPECT_EQ(rig.log.Count("acChannel = 5, addr = 1"), 2);
    EXPECT_EQ(rig.log.Count("spec vel not found, default will be used"), 2);
    EXPECT_EQ(rig.log.Count("cannot create data buffer"), 0);
    ASSERT_EQ(rig.engine.ModulCount(), 1u);
    EXPECT_EQ(rig.engine.Modul(0)->Modul(), rig.instrument.GetModul(1));
    EXPECT_EQ(rig.engine.Modul(0)->SampleRate(), 32768);
    EXPECT_EQ(rig.engine.Modul(0)->ProcessorCount(), 1u);
    EXPECT_EQ(rig.engine.GetDataProcessorForSpectrumSpeedSource(64), nullptr) << "no such module";
    EXPECT_EQ(rig.log.Count("error: hw module not found"), 1);
}

} // namespace

namespace
{

using namespace k7700;

// A Sorvu point of machine 3 on the instrument's channel 0: velocity
// spectrum 10 … 1600 Hz in 1600 lines, acceleration spectrum up to 6400 Hz.
DataCellTypeParam sorvu_record()
{
    DataCellTypeParam record;
    record.SetType(DT_SORVU_POINT, 0, true);
    SorvuPointParams& point = record.params.sorvuPoint;
    point.machine_id = 3;
    point.channel = 0;
    point.machine_severity.warning = 2.0;
    point.machine_severity.ref100 = 8.0;
    return record;
}

} // namespace

TEST(MeasEngineBuffers, ASorvuPointIsComputedFromHiddenMastersWhoseBuffersTheMachinesGroupsRead)
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 160}})");
    auto point = buffer_of(sorvu_record(), 21, L"pump DE");
    ASSERT_NE(point, nullptr);
    const std::vector<DataBuffer*> set = {point.get()};

    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    ASSERT_TRUE(engine.AddMeas(point.get(), set, code, errors, warnings))
        << (errors.empty() ? std::string() : sys::wide_to_utf8(std::wstring(errors.back())));
    EXPECT_EQ(code, 0);
    // The point and its masters: two spectra, the overall velocity, the
    // bearing value with its spectrum and smoothed spectrum and, as the
    // point has no speed source, the order spectrum with its order analysis.
    ASSERT_EQ(engine.ModulCount(), 1u);
    EXPECT_EQ(engine.Modul(0)->ProcessorCount(), 9u);
    // The machine's speed-detection group takes the point's hidden
    // velocity spectrum.
    auto group = engine.CreateSpeedDetectionGroup(3, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(log.Count("sorvu point vel spec on channel 1 added into speedDetectionGroup machine id 3"), 1);
    EXPECT_EQ(engine.CreateSpeedDetectionGroup(4, 0) != nullptr, true);
    EXPECT_EQ(log.Count("machine id 4"), 1); // only the engine's own line: the point is not of machine 4

    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();

    auto& sorvu = dynamic_cast<DataBufferSorvu&>(*point);
    ASSERT_TRUE(sorvu.hasRecord);
    // The velocity of a 1 g sine at 160 Hz: 9806.65 / (2π · 160) / √2 mm/s
    // RMS. Without tacho pulses the order spectrum's readings have no
    // speed, so the machine value is the overall velocity master's reading,
    // whose first one comes about 5 % high while its integrator settles.
    const double velocity = 9806.65 / (2.0 * M_PI * 160.0) / std::sqrt(2.0);
    EXPECT_NEAR(sorvu.point.machine.value, velocity, 0.06 * velocity);
    EXPECT_EQ(uint32_t(sorvu.point.machine.status), 0u);
    EXPECT_EQ(packed::load<double>(sorvu.result.data() + MerolField::kMachineValue),
              double(sorvu.point.machine.value));
    // Without a speed source the machine has no speed (status 128); its
    // class is still judged, in percent of its reference (8 mm/s).
    EXPECT_EQ(uint32_t(sorvu.point.speed.status), 128u);
    EXPECT_EQ(uint32_t(sorvu.point.points[SORVU_MACHINE].live.status), 128u);
    EXPECT_NEAR(sorvu.point.points[SORVU_MACHINE].live.live, sorvu.point.machine.value * 100.0 / 8.0, 1e-9);
    // The bearing value comes from its own hidden masters.
    EXPECT_EQ(uint32_t(sorvu.point.bearing.status), 0u);
    EXPECT_GT(double(sorvu.point.bearing.value), 0.0);
    EXPECT_EQ(uint32_t(sorvu.point.points[SORVU_MACHINE].point_id), 21u);
}

// A spectrum speed source on a Sorvu point's channel follows the point's
// velocity spectrum; on another channel it measures one of that definition.
TEST(MeasEngineBuffers, ASpectrumSpeedSourceFollowsASorvuPointsVelocitySpectrum)
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 160},
                                           "AC2": {"type": "sine", "ampl": 100, "freq": 160}})");
    auto point = buffer_of(sorvu_record(), 21, L"pump DE");
    ASSERT_NE(point, nullptr);
    const std::vector<DataBuffer*> set = {point.get()};
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    ASSERT_TRUE(engine.AddMeas(point.get(), set, code, errors, warnings));
    ASSERT_EQ(engine.ModulCount(), 1u);
    HwModul& modul = *engine.Modul(0);
    const SignalAnalysis::DataProcessorSorvu* sorvu = nullptr;
    for (size_t i = 0; i < modul.ProcessorCount() && sorvu == nullptr; ++i)
        sorvu = dynamic_cast<const SignalAnalysis::DataProcessorSorvu*>(modul.Processor(i));
    ASSERT_NE(sorvu, nullptr);
    SignalAnalysis::DataProcessorSpec* velocity = sorvu->VelocitySpectrumProcessor();
    ASSERT_NE(velocity, nullptr);

    const size_t processors = modul.ProcessorCount();
    EXPECT_EQ(engine.GetDataProcessorForSpectrumSpeedSource(0), velocity);
    EXPECT_EQ(modul.ProcessorCount(), processors);
    EXPECT_EQ(log.Count("spec vel on sorvu point found"), 1);

    SignalAnalysis::DataProcessorSpec* other = engine.GetDataProcessorForSpectrumSpeedSource(1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, velocity);
    EXPECT_EQ(other->Cell().channel, 1);
    EXPECT_EQ(other->Cell().lines, velocity->Cell().lines);
    EXPECT_EQ(other->Cell().fmax, velocity->Cell().fmax);
    EXPECT_EQ(modul.ProcessorCount(), processors + 1);
    EXPECT_EQ(log.Count("spec vel on other sorvu point found"), 1);
    EXPECT_EQ(log.Count("default will be used"), 0);
    engine.Close();
}

TEST(MeasEngineBuffers, ASorvuPointWhoseReadingStaysBelowItsLevelCountsItsMachineAsStopped)
{
    // A 1 g sine of 1000 Hz, inside both spectra: about 1.1 mm/s, and
    // 0.71 g RMS of acceleration.
    const struct {
        const char* name;
        bool accelerationOnly;
        float velocityLevel, accelerationLevel;
        bool stopped;
    } cases[] = {
        {"no level: the group never stops the machine", false, 0.f, 0.f, false},
        {"the overall velocity reaches its level", false, 0.5f, 1e6f, false},
        {"the overall velocity stays below its level", false, 5.f, 0.f, true},
        {"an acceleration-only point reaches its level", true, 1e6f, 0.5f, false},
        {"an acceleration-only point stays below its level", true, 0.5f, 5.f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 1000}})");
        DataCellTypeParam record = sorvu_record();
        record.params.sorvuPoint.diagnostic_type = c.accelerationOnly ? 1 : 0;
        record.params.sorvuPoint.vel_th = c.velocityLevel;
        record.params.sorvuPoint.acc_th = c.accelerationLevel;
        auto point = buffer_of(record, 21, L"pump DE");
        ASSERT_NE(point, nullptr);
        const std::vector<DataBuffer*> set = {point.get()};

        MeasEngine engine;
        engine.SetInstrument(&instrument);
        engine.SetTresholdGroupFactory([](int32_t machineId) {
            return std::make_shared<SignalAnalysis::TresholdGroup>(machineId, false);
        });
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(point.get(), set, code, errors, warnings));
        // The engine makes the machine's group when it ends its
        // initialisation (before, nothing made it).
        ASSERT_TRUE(run_to_end(engine, errors));
        engine.Close();

        auto& sorvu = dynamic_cast<DataBufferSorvu&>(*point);
        ASSERT_TRUE(sorvu.hasRecord);
        const SorvuFaultClass judged = c.accelerationOnly ? SORVU_BEARING : SORVU_MACHINE;
        const uint32_t status = sorvu.point.points[judged].live.status;
        EXPECT_EQ((status & kStatusMachineNotRunning) != 0, c.stopped) << std::hex << status;
        EXPECT_EQ(status & 128u, 128u) << "no speed source: no speed";
        EXPECT_EQ(double(sorvu.point.speed.value), 0.0);
        // The point's scalar values keep their own statuses.
        const SorvuValue& value = c.accelerationOnly ? sorvu.point.spectrum : sorvu.point.machine;
        EXPECT_EQ(uint32_t(value.status), 0u);
        EXPECT_GT(double(value.value), 0.0);
        EXPECT_LT(double(value.value), DBL_MAX);
    }
}

TEST(MeasEngineBuffers, AVfdBearingCellOfItsOwnMeasuresTheBandOfItsRecord)
{
    // A VFD bearing cell as the user makes it (500 Hz to 25.6 kHz in g)
    // beside the overall value of the same band, on broadband noise: the
    // bearing value is the noise floor of the band, near the overall value
    // (the median of the lines lies somewhat below their mean square).
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "normal", "ampl": 100}})");
    DataCellTypeParam record;
    record.SetType(DT_VFD_BEARING, 0, true);
    record.params.vfdBearing.fmin = 500.0f;
    record.params.vfdBearing.fmax = 25600.0f;
    record.SetUnit(&units::gAcc);
    auto bearing = buffer_of(record, 41, L"bearing");
    auto overall =
        buffer_of(kr7test::wideband_record(units::gAcc, 500.0f, 25600.0f, DETECT_RMS), 42, L"overall");
    ASSERT_NE(bearing, nullptr);
    ASSERT_NE(overall, nullptr);
    const std::vector<DataBuffer*> set = {bearing.get(), overall.get()};
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors;
    ASSERT_TRUE(add_buffers(engine, set, errors));
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();
    ASSERT_TRUE(bearing->hasRecord);
    ASSERT_TRUE(overall->hasRecord);
    const double floor = dynamic_cast<DataBufferStatic&>(*bearing).value;
    const double band = dynamic_cast<DataBufferStatic&>(*overall).value;
    ASSERT_GT(band, 0.0);
    EXPECT_GT(floor, 0.6 * band) << floor << " " << band;
    EXPECT_LT(floor, 1.05 * band) << floor << " " << band;
}

TEST(MeasEngineBuffers, ADensityOfAVfdBearingValueCountsTheBearingValuesOfItsBand)
{
    // The density cell as the user makes it from a VFD bearing cell (the
    // bearing value its inner type), one second long, beside the bearing
    // cell itself on broadband noise: every value it counts is a bearing
    // value of the same band. Before, the inner cell lacked the band's fine
    // spectrum and the density could not be measured.
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "normal", "ampl": 100}})");
    DataCellTypeParam record;
    record.SetType(DT_VFD_BEARING, 0, true);
    record.params.vfdBearing.fmin = 500.0f;
    record.params.vfdBearing.fmax = 25600.0f;
    record.SetUnit(&units::gAcc);
    DataCellTypeParam condensed = record;
    condensed.SetType(DT_DENSITY, 0, true);
    ASSERT_EQ(condensed.innerType, DT_VFD_BEARING);
    condensed.extension.density.duration = 1;
    auto bearing = buffer_of(record, 41, L"bearing");
    auto density = buffer_of(condensed, 43, L"density");
    ASSERT_NE(bearing, nullptr);
    ASSERT_NE(density, nullptr);
    const std::vector<DataBuffer*> set = {bearing.get(), density.get()};
    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors;
    ASSERT_TRUE(add_buffers(engine, set, errors));
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();
    ASSERT_TRUE(bearing->hasRecord);
    ASSERT_TRUE(density->hasRecord);
    const double value = dynamic_cast<DataBufferStatic&>(*bearing).value;
    const DensityHistogram& histogram = dynamic_cast<DataBufferDensity&>(*density).histogram;
    ASSERT_GT(histogram.Total(), 0u);
    EXPECT_EQ(histogram.zeroCount, 0u);
    // The classes counted lie around the bearing value: base 2, five a base.
    const double classWidth = std::log10(2.0) / 5.0;
    const int expected = static_cast<int>(std::floor(std::log10(value) / classWidth));
    EXPECT_TRUE(histogram.negative.empty());
    for (const auto& [band, count] : histogram.positive)
        EXPECT_LE(std::abs(band - expected), 1) << band << " " << count << " " << value;
}

TEST(MeasEngineBuffers, ASorvuPointWithoutASpeedSourceTakesItsSpeedAndHarmonicsFromAnOrderSpectrum)
{
    // A shaft at 25 Hz with a tacho pulse per turn; on the point's channel
    // 1 g at 1× and 1 g at 2× (44.1 and 22.1 mm/s). The point's measurement
    // definition gives its speed factor, its own speed source and its speed
    // range. Bearing limits of type 1 (multiplier 2) are fixed at the middle
    // of the range (scaled by the factor) or, without one, follow the speed.
    const double first = 9806.65 / (2.0 * M_PI * 25.0) / std::sqrt(2.0);
    const double second = first / 2.0;
    const struct {
        const char* name;
        double factor;
        bool ownSource;
        double minimum, maximum;
        bool orders;
        double bearingLimit;
    } cases[] = {
        {"no speed source: the order spectrum", 1.0, false, 10.0, 30.0, true, 2.0 * 0.022 * 20.0},
        {"a speed source of its own", 1.0, true, 0.0, INFINITY, false, 2.0 * 0.22},
        {"a speed factor of 2", 2.0, false, 10.0, 30.0, false, 2.0 * 0.022 * 40.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sum", "generators": [
                                                   {"type": "sine", "ampl": 100, "freq": 25},
                                                   {"type": "sine", "ampl": 100, "freq": 50}]},
                                                "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})");
        ProjectAnalyser project;
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "m"}, {2, "p"}, {3, "pump DE"}}));
        k7700_item item = *project.GetItem(4);
        item.data.definition.cell_type = sorvu_record();
        item.data.definition.cell_type.params.sorvuPoint.bearing_severity.type = 1;
        item.data.definition.cell_type.params.sorvuPoint.bearing_severity.multiplier = 2.0;
        item.data.definition.speed_coef = c.factor;
        item.data.definition.minimum_speed = c.minimum;
        item.data.definition.maximum_speed = c.maximum;
        if (c.ownSource) {
            auto value = std::make_unique<SpeedSourceValueParam>();
            value->value = 25.0;
            item.data.definition.speed_source = std::move(value);
        }
        ASSERT_EQ(project.UpdateItem(item, false), 0);
        ProjectBufferLink link(project);
        std::unique_ptr<DataBuffer> point(DataBuffer::Create(link.GetItem(4), &link));
        ASSERT_NE(point, nullptr);
        const std::vector<DataBuffer*> set = {point.get()};

        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(point.get(), set, code, errors, warnings));
        ASSERT_TRUE(engine.EndInitialisation(errors));
        ASSERT_TRUE(engine.Start(errors));
        for (int i = 0; i < 60000 && engine.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.StopAll();
        // What the point computed, copied before the modules are unlocked.
        engine.LockModuls();
        const size_t processors = engine.Modul(0)->ProcessorCount();
        bool hasOrders = false;
        SorvuValueSet values;
        std::array<double, SignalAnalysis::kHarmonicValues> harmonics{};
        for (size_t i = 0; i < processors; ++i)
            if (const auto* sorvu =
                    dynamic_cast<const SignalAnalysis::DataProcessorSorvu*>(engine.Modul(0)->Processor(i))) {
                hasOrders = sorvu->OrderSpectrumProcessor() != nullptr;
                values = sorvu->Values();
                std::copy_n(sorvu->HarmonicValues(), harmonics.size(), harmonics.begin());
            }
        engine.UnlockModuls();
        engine.Close();

        EXPECT_EQ(hasOrders, c.orders);
        // The order spectrum and its order analysis join the point's masters.
        EXPECT_EQ(processors, c.orders ? 9u : 7u);
        auto& sorvu = dynamic_cast<DataBufferSorvu&>(*point);
        ASSERT_TRUE(sorvu.hasRecord);
        const double bearingLimit = packed::load<double>(sorvu.result.data() + MerolField::kBearingLimit);
        EXPECT_NEAR(bearingLimit, c.bearingLimit, 1e-9);
        if (c.orders) {
            EXPECT_NEAR(values.speed.value, 25.0, 0.05);
            EXPECT_EQ(uint32_t(values.speed.status), 0u);
            EXPECT_NEAR(harmonics[1], first, 0.03 * first);
            EXPECT_NEAR(harmonics[2], second, 0.03 * second);
            EXPECT_NEAR(harmonics[5], second, 0.03 * second);
            // r = 0.5 weighs unbalance by 0.2; the class is judged.
            EXPECT_NEAR(values.points[SORVU_UNBAL].live.live, 0.2 * harmonics[1], 1e-9);
            EXPECT_EQ(uint32_t(values.points[SORVU_UNBAL].live.status), 0u);
        } else {
            // No group gives the machine's speed here.
            EXPECT_EQ(uint32_t(values.speed.status), 128u);
            EXPECT_EQ(harmonics[1], 0.0);
        }
    }
}

// Two amp+phase measurements of one channel and one cell ask for the order
// analysis they compute from: they share one when their measurement
// definitions are the same processing, and each has its own when they differ
// in anything that processing depends on.
TEST(MeasEngineBuffers, DependentCellsShareTheirMasterOnlyWhenTheirDefinitionsAreTheSameProcessing)
{
    const struct {
        const char* name;
        void (*change)(k7700::MeasDefinition&);
        bool shared;
    } cases[] = {
        {"equal definitions", [](k7700::MeasDefinition&) {}, true},
        {"options, saving and unused values",
         [](k7700::MeasDefinition& d) {
             d.options.int13 = 1;
             d.online_saving = false;
             d.value_f = 7;
             d.value_g = 8;
             d.value_h = 9;
             d.own_delay = true;
             d.delay_after_min = 30;
         },
         true},
        {"a condition", [](k7700::MeasDefinition& d) { d.condition_id = 4; }, false},
        {"a control button", [](k7700::MeasDefinition& d) { d.ctrl_button = 2; }, false},
        {"a treshold value", [](k7700::MeasDefinition& d) { d.threshold = 2.0; }, false},
        {"a treshold measurement", [](k7700::MeasDefinition& d) { d.threshold_id = 4; }, false},
        {"a speed source measurement", [](k7700::MeasDefinition& d) { d.speed_source_id = 4; }, false},
        {"a speed source of its own",
         [](k7700::MeasDefinition& d) {
             auto value = std::make_unique<SpeedSourceValueParam>();
             value->value = 25.0;
             d.speed_source = std::move(value);
         },
         false},
        {"a speed coefficient", [](k7700::MeasDefinition& d) { d.speed_coef = 2.0; }, false},
        {"a lowest speed", [](k7700::MeasDefinition& d) { d.minimum_speed = 5.0; }, false},
        {"a highest speed", [](k7700::MeasDefinition& d) { d.maximum_speed = 100.0; }, false},
        {"a repeat count", [](k7700::MeasDefinition& d) { d.repeat_count = 3; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 25},
                                                "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})");
        ProjectAnalyser project;
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "m"}, {2, "p"}, {3, "first"}, {3, "second"}}));
        for (int32_t id : {4, 5}) {
            k7700_item item = *project.GetItem(id);
            ASSERT_EQ(item.data.kind, ItemKind::Meas);
            item.data.definition.cell_type = cell_record(DT_APS, 0);
            if (id == 5)
                c.change(item.data.definition);
            ASSERT_EQ(project.UpdateItem(item, false), 0);
        }
        ProjectBufferLink link(project);
        std::unique_ptr<DataBuffer> first(DataBuffer::Create(link.GetItem(4), &link));
        std::unique_ptr<DataBuffer> second(DataBuffer::Create(link.GetItem(5), &link));
        ASSERT_TRUE(first && second);
        const std::vector<DataBuffer*> set = {first.get(), second.get()};
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        for (DataBuffer* buffer : set) {
            int32_t code = -1;
            ASSERT_TRUE(engine.AddMeas(buffer, set, code, errors, warnings)) << buffer->item.name;
        }
        ASSERT_EQ(engine.ModulCount(), 1u);
        // The two amp+phase processors and one order analysis, or two.
        EXPECT_EQ(engine.Modul(0)->ProcessorCount(), c.shared ? 3u : 4u);
        engine.Close();
    }
}

// The repeat count of a measurement's definition is how many readings one
// start of the cell stores; a count of 1 or 0 stores one.
TEST(MeasEngineBuffers, AMeasurementStoresAsManyReadingsAsItsDefinitionsRepeatCount)
{
    const struct {
        DataType type;
        int32_t repeat;
        int stored;
    } cases[] = {
        {DT_WIDEBAND, 0, 1}, {DT_WIDEBAND, 1, 1}, {DT_WIDEBAND, 3, 3}, {DT_SPEC, 1, 1},
        {DT_SPEC, 2, 2},     {DT_APS, 1, 1},      {DT_APS, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", repeat count " << c.repeat);
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 1, "freq": 25},
                                                "TACHO": {"type": "square", "ampl": 5000, "freq": 25}})");
        ProjectAnalyser project;
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "m"}, {2, "p"}, {3, "cell"}}));
        k7700_item item = *project.GetItem(4);
        ASSERT_EQ(item.data.kind, ItemKind::Meas);
        item.data.definition.cell_type = cell_record(c.type, 0);
        item.data.definition.repeat_count = c.repeat;
        ASSERT_EQ(project.UpdateItem(item, false), 0);
        ProjectBufferLink link(project);
        std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(link.GetItem(4), &link));
        ASSERT_NE(buffer, nullptr);
        int stored = 0;
        buffer->AddRecordListener([&stored](const DataBuffer* b) { stored += b->storeRecord != 0 ? 1 : 0; });
        const std::vector<DataBuffer*> set = {buffer.get()};
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors;
        ASSERT_TRUE(add_buffers(engine, set, errors));
        ASSERT_TRUE(run_to_end(engine, errors));
        engine.Close();
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(MeasEngineBuffers, AMotorCurrentCellIsMeasuredWithTheMotorItsBufferPlans)
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50}})");
    DataCellTypeParam record;
    record.SetType(DT_MCSA, 0, true);
    McsaParams& p = record.params.mcsa;
    p.threeChannels = false;
    p.channel = 0;
    p.mcsaCount1 = 2;    // pole pairs
    p.mcsaValue1 = 50.f; // line frequency; no speed
    auto buffer = buffer_of(record, 31, L"motor");
    ASSERT_NE(buffer, nullptr);
    const std::vector<DataBuffer*> set = {buffer.get()};

    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors;
    ASSERT_TRUE(add_buffers(engine, set, errors));
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();

    auto& motor = dynamic_cast<DataBufferMca&>(*buffer);
    ASSERT_TRUE(motor.hasRecord);
    // The plan: 50 Hz supply, no speed, so the main spectrum covers 100 Hz
    // in 1 Hz lines.
    EXPECT_EQ(motor.plan.supply, 50.0);
    EXPECT_TRUE(motor.plan.noSpeed);
    auto result = [&motor](int index) { return packed::load<float>(motor.result.data() + 4 + 4 * index); };
    EXPECT_EQ(result(9), 50.0f);  // fL
    EXPECT_EQ(result(10), 25.0f); // fL / pole pairs
    // One phase: its RMS current is the sine's, 1 unit peak.
    EXPECT_NEAR(result(0), 1.0 / std::sqrt(2.0), 0.03);
    EXPECT_EQ(motor.header.status & 0x80u, 0x80u); // no speed
    // The buffer's scalar values: the current at angle 0, then the four
    // score bytes.
    ASSERT_EQ(motor.complexValues.size(), 7u);
    EXPECT_NEAR(motor.complexValues[0].real(), result(0), 1e-6);
    EXPECT_EQ(motor.complexValues[0].imag(), 0.0);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(motor.complexValues[3 + k], std::complex<double>(motor.result[k], 0.0)) << k;
    // The phase spectrum went to its child buffer.
    EXPECT_TRUE(motor.GetPhaseSpectrum(0)->hasRecord);
    EXPECT_TRUE(motor.GetMainSpectrum()->hasRecord);
}

TEST(MeasEngineBuffers, AThreePhaseMotorCurrentCellTakesItsThreeChannelsTogether)
{
    MainLogCapture log;
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    // Three phases of 1, 2 and 3 units, 120° apart.
    folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50, "phase": 0},
                                            "AC2": {"type": "sine", "ampl": 200, "freq": 50, "phase": -120},
                                            "AC3": {"type": "sine", "ampl": 300, "freq": 50, "phase": 120}})");
    DataCellTypeParam record;
    record.SetType(DT_MCSA, 0, true);
    McsaParams& p = record.params.mcsa;
    p.threeChannels = true;
    p.channel = 0;
    p.channel2 = 1;
    p.channel3 = 2;
    p.mcsaCount1 = 2;
    p.mcsaValue1 = 50.f;
    auto buffer = buffer_of(record, 32, L"motor");
    ASSERT_NE(buffer, nullptr);
    const std::vector<DataBuffer*> set = {buffer.get()};

    MeasEngine engine;
    engine.SetInstrument(&instrument);
    std::vector<CString> errors;
    ASSERT_TRUE(add_buffers(engine, set, errors));
    ASSERT_TRUE(run_to_end(engine, errors));
    engine.Close();

    auto& motor = dynamic_cast<DataBufferMca&>(*buffer);
    ASSERT_TRUE(motor.hasRecord);
    auto result = [&motor](int index) { return packed::load<float>(motor.result.data() + 4 + 4 * index); };
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(result(k), (k + 1) / std::sqrt(2.0), 0.03 * (k + 1)) << k;
        EXPECT_NEAR(std::fabs(result(3 + k)), 120.0, 1.0) << k;
        EXPECT_TRUE(motor.GetPhaseSpectrum(k)->hasRecord) << k;
        // The phase shift of phase k against k + 1 (3 against 1) is kept
        // in its child buffer: the gain of the current ratio, the phase of
        // the result, full coherence.
        auto* shift = dynamic_cast<DataBufferPhaseShift*>(motor.GetPhaseShift(k));
        ASSERT_NE(shift, nullptr) << k;
        EXPECT_TRUE(shift->hasRecord) << k;
        EXPECT_NEAR(shift->values[0], double(k + 1) / double((k + 1) % 3 + 1), 0.02) << k;
        EXPECT_NEAR(shift->values[1], result(3 + k), 0.01) << k;
        EXPECT_NEAR(shift->values[2], 1.0, 1e-3) << k;
    }
    // Unbalance: mean 2, d = |1 − 2| / 1 = 1: 2125, stored as 255.
    EXPECT_EQ(motor.result[1], 255);
}

TEST(MeasEngineBuffers, MotorCurrentCellsOfOneChannelShareTheSupplyCheckOfTheModulesHub)
{
    // Two cells planned at 50 and 60 Hz check the supply of a 50 Hz current;
    // on one channel they share one front end of the hub, and each marks
    // its own plan (0x4000: the supply is off the plan). A cell on a
    // channel with a 60 Hz current has a front end of its own.
    struct Case {
        const char* what;
        uint8_t secondChannel;
        size_t frontEnds;
        uint32_t secondMarks;
    } cases[] = {
        {"one channel", 0, 1, 0x4000},
        {"two channels", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainLogCapture log;
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50},
                                                "AC2": {"type": "sine", "ampl": 100, "freq": 60}})");
        auto motor = [](uint8_t channel, float planned, int32_t id) {
            DataCellTypeParam record;
            record.SetType(DT_MCSA, 0, true);
            record.params.mcsa.threeChannels = false;
            record.params.mcsa.channel = channel;
            record.params.mcsa.mcsaCount1 = 2;
            record.params.mcsa.mcsaValue1 = planned;
            return buffer_of(record, id, L"motor");
        };
        auto first = motor(0, 50.f, 41);
        auto second = motor(c.secondChannel, 60.f, 42);
        ASSERT_TRUE(first && second);
        const std::vector<DataBuffer*> set = {first.get(), second.get()};
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors;
        ASSERT_TRUE(add_buffers(engine, set, errors));
        ASSERT_TRUE(run_to_end(engine, errors));
        ASSERT_NE(engine.Modul(0), nullptr);
        EXPECT_EQ(engine.Modul(0)->Flow().FrontEndCount(), c.frontEnds);
        engine.Close();
        ASSERT_TRUE(first->hasRecord);
        ASSERT_TRUE(second->hasRecord);
        EXPECT_EQ(first->header.status & 0x4000u, 0u);
        EXPECT_EQ(second->header.status & 0x4000u, c.secondMarks);
    }
}

TEST(MeasEngineBuffers, AMotorCurrentCellMarksASupplyOffItsPlanFoundByItsOwnSupplyCheck)
{
    // The cell checks the strongest line of its 50 Hz current; the plan
    // says 50 Hz, or 60 Hz (10 Hz off, more than six of the main
    // spectrum's lines of 1 Hz). The instrument's speed check, when on,
    // finds the 30 Hz of a vibration on the third channel: the module's
    // speed, which the plan (no speed) does not have (0x800), but not the
    // supply frequency.
    struct Case {
        bool instrumentCheck;
        float planned;
        uint32_t marks;
    } cases[] = {
        {false, 50.f, 0},
        {false, 60.f, 0x4000},
        {true, 50.f, 0x800},
        {true, 60.f, 0x4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.instrumentCheck << ", " << c.planned);
        MainLogCapture log;
        GeneratorFolder folder;
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50},
                                                "AC3": {"type": "sine", "ampl": 100, "freq": 30}})");
        DataCellTypeParam record;
        record.SetType(DT_MCSA, 0, true);
        record.params.mcsa.threeChannels = false;
        record.params.mcsa.mcsaCount1 = 2;
        record.params.mcsa.mcsaValue1 = c.planned;
        auto buffer = buffer_of(record, 33, L"motor");
        ASSERT_NE(buffer, nullptr);
        const std::vector<DataBuffer*> set = {buffer.get()};
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        SpeedCheckSettings check;
        check.use = c.instrumentCheck;
        check.channel = 2;
        check.expected = 30.0;
        check.tolerance = 20;
        check.resolution = 4.0; // found within a quarter of a second
        engine.SetSpeedCheck(check);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(buffer.get(), set, code, errors, warnings));
        ASSERT_TRUE(run_to_end(engine, errors));
        if (c.instrumentCheck) {
            EXPECT_NEAR(engine.Modul(0)->SpeedCheckValue(), 30.0, 1.0);
        }
        engine.Close();
        ASSERT_TRUE(buffer->hasRecord);
        EXPECT_EQ(buffer->header.status & 0x4800u, c.marks);
        // Every phase-shift buffer carries the supply check.
        auto& motor = dynamic_cast<DataBufferMca&>(*buffer);
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(motor.GetPhaseShift(k), nullptr) << k;
            const SpeedCheckSettings& supply = motor.GetPhaseShift(k)->speedCheck;
            EXPECT_TRUE(supply.use) << k;
            EXPECT_EQ(supply.channel, 0) << k;
            EXPECT_EQ(supply.expected, 0.0) << k;
            EXPECT_EQ(supply.tolerance, 100) << k;
        }
    }
}
