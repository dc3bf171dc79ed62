/*
 * Checks how a compound motor-current buffer turns a supply frequency and a shaft speed into
 * settings for the buffers inside it. Each test builds the buffer with motor() and casts it to
 * DataBufferMca. The frequency tests then call SetMotorFrequencies and read back range, line
 * count, markers and view from the child spectra. The last test covers the result values, the unit
 * for each graph index and what Clear resets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/base/units.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"

namespace
{

using namespace buftest;

std::unique_ptr<DataBuffer> motor(uint16_t polePairs, uint16_t rotorBars)
{
    DataCellTypeParam t = type_record(DT_MCSA);
    t.params.mcsa.mcsaCount1 = polePairs;
    t.params.mcsa.mcsaCount2 = rotorBars;
    t.params.mcsa.channel = 1;
    t.params.mcsa.channel2 = 2;
    t.params.mcsa.channel3 = 3;
    return make_buffer(t);
}

std::vector<double> positions(const MarkerList& list)
{
    std::vector<double> out;
    for (const Marker& m : list.markers)
        out.push_back(m.position);
    return out;
}

// Supply is in Hz and speed in revolutions per second: with 28 rotor bars, a speed of 24.5 puts
// the bar frequency at 686 Hz.
struct PlanCase {
    const char* name;
    double supply;
    double speed;
    float fmax;
    uint32_t lines;
    std::vector<double> mainMarkers; // set 0 of the main spectrum
    double range1[2];
};

class MotorFrequencyPlan : public testing::TestWithParam<PlanCase>
{
};

TEST_P(MotorFrequencyPlan, ChoosesRangeLinesMarkersAndView)
{
    const PlanCase& c = GetParam();
    auto buffer = motor(2, 28);
    auto& mca = dynamic_cast<DataBufferMca&>(*buffer);
    mca.SetMotorFrequencies(c.supply, c.speed);
    DataBuffer& main = *mca.GetMainSpectrum();
    EXPECT_EQ(main.item.typeParam.params.spec.fmax, c.fmax);
    EXPECT_EQ(main.item.typeParam.params.spec.lines, c.lines);
    // A new line count must reach the header too, or its value count would no longer fit the type
    // record.
    EXPECT_EQ(main.header.valueCount, main.item.typeParam.GetValueCount());
    EXPECT_EQ(positions(main.analysisMapA[0]), c.mainMarkers);
    EXPECT_EQ(mca.ranges.range1[0], c.range1[0]);
    EXPECT_EQ(mca.ranges.range1[1], c.range1[1]);
    const auto levels = std::vector<std::pair<double, int32_t>>{{-50.0, 1}, {-40.0, 2}};
    EXPECT_EQ(main.analysisMapB[0], levels);
}

// With 2 pole pairs, 50 Hz gives a synchronous speed of 25. At 24.5 the slip is 0.5, and times 4
// poles that is fPP = 2: markers at 50, 52 and 48 and a range of 50 ± 5·2. At 400 Hz the slip is
// 10, fPP 40 and the range 400 ± 200. Without usable slip the sidebands drop out and the range
// covers the whole spectrum; a supply of 0.5 drops the centre marker too.
INSTANTIATE_TEST_SUITE_P(
    BufferMca, MotorFrequencyPlan,
    testing::Values(PlanCase{"slipping", 50.0, 24.5, 100.0f, 800, {50.0, 52.0, 48.0}, {40.0, 60.0}},
                    PlanCase{"synchronous", 50.0, 25.0, 100.0f, 100, {50.0}, {0.0, 100.0}},
                    PlanCase{"slip_too_small", 50.0, 24.999, 100.0f, 100, {50.0}, {0.0, 100.0}},
                    PlanCase{"supply_invalid", 0.5, 24.5, 100.0f, 100, {}, {0.0, 100.0}},
                    PlanCase{
                        "high_supply", 400.0, 190.0, 800.0f, 400, {400.0, 440.0, 360.0}, {200.0, 600.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BufferMca, SidebandsAreTiedPairsAndTheViewShowsRangeOne)
{
    auto buffer = motor(2, 28);
    auto& mca = dynamic_cast<DataBufferMca&>(*buffer);
    mca.SetMotorFrequencies(50.0, 24.5);
    DataBuffer& main = *mca.GetMainSpectrum();
    const MarkerList& set0 = main.analysisMapA[0];
    // The pair holds positions in the marker list, here 52 Hz and 48 Hz around the centre at index
    // 0.
    EXPECT_EQ(set0.pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
    EXPECT_EQ(set0.markers[0].value, 1.0); // width fPP / 2
    EXPECT_EQ(DataBufferMca::GetMarker(main, 0, 2).position, 48.0);
    EXPECT_EQ(DataBufferMca::MarkerLabel(set0.markers[2]), L"fL-fPP");
    // 800 lines up to 100 Hz: 0.125 Hz per line, view from 40 to 60 Hz.
    const double dx = main.currentType->GetDeltaX();
    const double x0 = main.currentType->GetSpectrumStart();
    EXPECT_EQ(main.viewState.first, static_cast<int32_t>(std::lround((40.0 - x0) / dx)));
    EXPECT_EQ(main.viewState.last, static_cast<int32_t>(std::lround((60.0 - x0) / dx)));

    // Phase spectrum 1: rotor bars at 686 Hz with sidebands at 1 and 3 fL,
    // and fifteen supply harmonics.
    DataBuffer& phase1 = *mca.GetPhaseSpectrum(0);
    const MarkerList& bars = phase1.analysisMapA[1];
    // 28 · 24.5 = 686, then ± 150 and ± 50, so the outer pair comes before the inner one.
    EXPECT_EQ(positions(bars), (std::vector<double>{686.0, 836.0, 536.0, 736.0, 636.0}));
    EXPECT_EQ(bars.pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(mca.ranges.range3[0], 486.0);
    EXPECT_EQ(mca.ranges.range3[1], 886.0);
    const MarkerList& harmonics = phase1.analysisMapA[2];
    ASSERT_EQ(harmonics.markers.size(), 15u);
    EXPECT_EQ(harmonics.markers[14].position, 750.0);
    EXPECT_EQ(DataBufferMca::MarkerLabel(harmonics.markers[14]), L"15*fL");
    EXPECT_EQ(mca.ranges.harmonicsUpper, 750.0);

    // The channels: phase shift 3 runs from channel 3 to channel 1.
    EXPECT_EQ(main.item.typeParam.params.spec.channel, 1);
    // The accessors count from 0 but the channels from 1, so index 2 is the third phase.
    EXPECT_EQ(mca.GetPhaseSpectrum(2)->item.typeParam.params.spec.channel, 3);
    EXPECT_EQ(mca.GetPhaseShift(2)->item.typeParam.params.phaseShift.channel, 3);
    EXPECT_EQ(mca.GetPhaseShift(2)->item.typeParam.params.phaseShift.channel2, 1);

    // A kind or set that is not there is an error.
    EXPECT_THROW(DataBufferMca::GetMarker(main, 0, 6), std::out_of_range);
    EXPECT_THROW(DataBufferMca::GetMarker(main, 5, 1), std::out_of_range);

    // Without a supply no markers are left.
    mca.SetMotorFrequencies(0.5, 24.5);
    EXPECT_TRUE(main.analysisMapA[0].markers.empty());
    EXPECT_TRUE(phase1.analysisMapA[1].markers.empty());
    EXPECT_TRUE(phase1.analysisMapA[2].markers.empty());
}

TEST(BufferMca, ResultsUnitsAndReset)
{
    auto buffer = motor(2, 28);
    auto& mca = dynamic_cast<DataBufferMca&>(*buffer);
    EXPECT_EQ(mca.GetLargestResult(), 0.0);
    const float results[3] = {-1.0f, 2.5f, 0.5f};
    // The largest value sits in the middle, so reading just the first or the last of the three
    // would fail.
    std::memcpy(mca.result.data() + 28, results, sizeof results);
    EXPECT_EQ(mca.GetLargestResult(), 2.5);

    // Indices 4 and 6 bound the ampere graphs, 7 and 9 the degree graphs; 3 and 10 lie just
    // outside and must give null.
    struct UnitCase {
        int32_t index;
        int32_t unit; // -1: none
    };
    // The value units and the view units of the graphs are the same table.
    for (const UnitCase& u : {UnitCase{3, -1}, UnitCase{4, UNIT_AMPERE}, UnitCase{6, UNIT_AMPERE},
                              UnitCase{7, UNIT_DEGREE}, UnitCase{9, UNIT_DEGREE}, UnitCase{10, -1}}) {
        for (const Unit* unit :
             {mca.GetValueUnit(static_cast<uint32_t>(u.index)), DataBufferMca::ViewUnit(u.index)}) {
            if (u.unit < 0) {
                EXPECT_EQ(unit, nullptr) << u.index;
            } else {
                ASSERT_TRUE(unit && unit->id == u.unit && unit->prefix == kNoPrefix) << u.index;
            }
        }
    }
    EXPECT_EQ(DataBufferMca::ViewUnit(-1), nullptr);

    mca.GetPhaseShift(1)->hasRecord = 1;
    mca.GetMainSpectrum()->hasRecord = 1;
    // Called through the base class, Clear must reach the children's record flags as well as the
    // results.
    buffer->Clear();
    EXPECT_EQ(mca.GetLargestResult(), 0.0);
    EXPECT_EQ(mca.GetPhaseShift(1)->hasRecord, 0);
    EXPECT_EQ(mca.GetMainSpectrum()->hasRecord, 0);
}

} // namespace
