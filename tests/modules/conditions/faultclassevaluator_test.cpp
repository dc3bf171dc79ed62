/*
 * Checks how readings of a fault class become long-term averages and where that state is kept. The
 * first test feeds timed values straight into one evaluator and reads the results from the record
 * it writes to. The second installs the evaluators in the signal processor, sets up a measuring
 * point and looks for the state files left in the averaging folder.
 */
#include "modules/conditions/faultclassevaluator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>

#include "core/fs/apppaths.h"
#include "core/io/packed.h"
#include "dsp/processors/sorvuprocessor.h"
#include "tests/support/fixtures.h"

using namespace k7700;

namespace
{

constexpr uint64_t kMinute = 60ULL * 10000000ULL;
constexpr uint64_t kDay = 24 * 60 * kMinute;
// A whole number of days, so the hours counted from it start on full hours.
constexpr uint64_t kMidnight = 150000 * kDay;

} // namespace

TEST(FaultClassEvaluator, EveryResultIsASampleOfTheClassesLongTermAverages)
{
    SorvuPointRecord slot;
    uint64_t now = 0;
    FaultClassEvaluator evaluator(slot, std::wstring());
    struct Step {
        int minute; // after 10:00
        double value;
        uint32_t status;
        bool counts;
    } steps[] = {
        {10, 2.0, 0, true},
        {40, 4.0, 0, true},
        {50, DBL_MAX, 0x80, false}, // no value: counted as a sample only
        {65, 1.0, 0, true},         // 11:05 completes the hour 10:00 to 11:00
    };
    for (const Step& s : steps) {
        now = kMidnight + (600 + uint64_t(s.minute)) * kMinute;
        evaluator.Add(sys::u64_to_filetime(now), s.value, s.status, s.counts);
    }
    // The hour holds 2.0 and 4.0, average 3.0. The reading without a value raises num_samples to 3
    // but not cnt, and the 1.0 from 11:05 belongs to the next hour.
    EXPECT_EQ(double{slot.avg1.avg}, 3.0); // copies: the record is packed
    EXPECT_EQ(uint32_t{slot.avg1.cnt}, 2u);
    EXPECT_EQ(uint32_t{slot.avg1.num_samples}, 3u);
    EXPECT_EQ(double{slot.live.live}, 1.0);
    EXPECT_EQ(slot.live.valid, 1);
    EXPECT_EQ(sys::filetime_to_u64(k7700::packed::load<sys::FILETIME>(&slot.live.time)), now);
    EXPECT_EQ(slot.used, 1);
}

TEST(FaultClassEvaluator, APointsEvaluatorsKeepTheirStateInFilesNamedAfterPointAndClass)
{
    kr7test::TempDir dir;
    InitPaths((dir / "work").wstring());
    SignalAnalysis::DataProcessorSorvu::InstallEvaluators(long_term_evaluators());
    {
        SignalAnalysis::CellSettings cell;
        cell.dataType = 52;
        SignalAnalysis::DataProcessorSorvu point(cell);
        SignalAnalysis::SorvuPointSettings settings;
        settings.channel = 2;
        settings.coupling = true;
        point.SetPoint(settings);
        point.SetSorvuContext(42, L"pump/DE", SorvuSeverity{}, SorvuSeverity{});
    }
    // The installed evaluators are shared by the whole class, so they are removed again for later
    // tests.
    SignalAnalysis::DataProcessorSorvu::InstallEvaluators({});
    const std::filesystem::path folder(GetAveragingDir());
    // In the file names the slash becomes an underscore and channel 2 is written as ch3.
    for (const char* c : {"machine", "bearing", "misal", "other"})
        EXPECT_TRUE(std::filesystem::exists(folder / (std::string("pump_DE_id42_ch3_") + c + ".bck"))) << c;
    for (const char* c : {"unbal", "loos"})
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string("pump_DE_id42_ch3_") + c + ".bck"))) << c;
}
