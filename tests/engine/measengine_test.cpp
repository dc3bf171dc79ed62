#include "engine/measengine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "device/instrumentstatus.h"
#include "engine/meascountdown.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/mainlog_capture.h"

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

    MainLogCapture log;
    GeneratorFolder folder;
    ModulSettings modul;
    std::vector<CString> errors, warnings;
    MeasEngine engine;
};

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

TEST_F(MeasEngineTest, GeneratorIsMeasuredBySpectrumTimeAndOverallOnTwoChannels)
{
    RecordingOutput spec1, spec2, time1, overall1, overall2;
    ASSERT_TRUE(Add(Meas(spectrum_cell(3), spec1, 0)));
    ASSERT_TRUE(Add(Meas(spectrum_cell(), spec2, 1)));
    ASSERT_TRUE(Add(Meas(time_cell(), time1, 0)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall1, 0)));
    ASSERT_TRUE(Add(Meas(overall_cell(), overall2, 1)));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_TRUE(engine.Start(errors));
    // One free-running pass ends by itself.
    while (engine.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

TEST_F(MeasEngineTest, EngineWithoutModulesEndsAtOnce)
{
    EXPECT_FALSE(engine.HasData());
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_TRUE(engine.Start(errors));
    while (engine.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.Close();
    engine.Close(); // closing twice only empties
}

} // namespace
