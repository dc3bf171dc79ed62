#include "dsp/processors/vfdbearingprocessors.h"

#include "core/base/undef.h"
#include "dsp/processors/spectrumprocessor.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr double kFs = 256.0;
constexpr int kFrame = 256;

// A flat floor: a cosine of peak `floor` on every line from 1 Hz to 100 Hz,
// and one strong line of peak `line` at 40 Hz instead of the floor's. Every
// tone lies on a line of a rectangular window, so each line's amplitude is
// its RMS (peak ÷ √2).
std::vector<double> floor_with_line(double floor, double line)
{
    std::vector<double> x(kFrame, 0.0);
    for (int f = 1; f <= 100; ++f) {
        const double a = f == 40 ? line : floor;
        for (int i = 0; i < kFrame; ++i)
            x[size_t(i)] += a * std::cos(2 * M_PI * f * i / kFs + 0.1 * f);
    }
    return x;
}

CellSettings bearing_cell(int averages = 1, double halfSize = 2.0)
{
    CellSettings cell;
    cell.dataType = 53;
    cell.sampleRate = kFs;
    cell.lines = 100;
    cell.valueCount = 101;
    cell.lineSpacing = 1.0;
    cell.window = 1;
    cell.averages = averages;
    cell.bearingMedianHalfSize = halfSize;
    return cell;
}

// The bearing value over its spectrum master and the smoothed spectrum.
struct BearingRig {
    explicit BearingRig(const CellSettings& cell)
        : spectrum(vfd_bearing_spectrum_cell(cell)), smoothed([&] {
              CellSettings s = cell;
              s.dataType = 54;
              return s;
          }()),
          bearing(cell)
    {
    }

    bool Start()
    {
        if (!spectrum.Init(nullptr) || !smoothed.SetDependencyInput(&spectrum) ||
            !smoothed.Init(&smoothedOut) || !bearing.SetDependencyInput(&spectrum, &smoothed) ||
            !bearing.Init(&out))
            return false;
        spectrum.StartReading();
        smoothed.StartReading();
        bearing.StartReading();
        return true;
    }

    void Feed(const std::vector<double>& x) { spectrum.ProcessBlock(x.data(), nullptr, int(x.size())); }

    DataProcessorSpec spectrum;
    DataProcessorVfdBearingSpec smoothed;
    DataProcessorVfdBearing bearing;
    RecordingOutput smoothedOut, out;
};

} // namespace

TEST(VfdBearingProcessors, OneStrongLineOnAFlatFloorGivesTheFloorsRms)
{
    const double floor = 0.2, line = 10.0;
    BearingRig rig(bearing_cell());
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.smoothed.HalfWidth(), 2);
    rig.Feed(floor_with_line(floor, line));

    // The median keeps the floor under the line (and 0 at the DC line,
    // whose window holds three zeros with the end repeated).
    ASSERT_EQ(rig.smoothedOut.readings.size(), 1u);
    const std::vector<double>& smoothed = rig.smoothedOut.readings[0].spectrum;
    ASSERT_EQ(smoothed.size(), size_t(rig.spectrum.Lines()));
    const double rmsFloor = floor / std::sqrt(2.0);
    EXPECT_NEAR(smoothed[0], 0.0, 1e-9);
    for (int k : {1, 2, 39, 40, 41, 100})
        EXPECT_NEAR(smoothed[size_t(k)], rmsFloor, 1e-9) << "line " << k;
    EXPECT_NEAR(rig.spectrum.Amplitude()[40], line / std::sqrt(2.0), 1e-9);

    // The raw RMS holds the line; the smaller value is the floor's: the
    // energy of 100 floor lines.
    ASSERT_EQ(rig.out.readings.size(), 1u);
    EXPECT_TRUE(rig.out.readings[0].complete);
    EXPECT_NEAR(rig.out.readings[0].value, std::sqrt(100.0) * rmsFloor, 1e-9);
    EXPECT_NEAR(rig.bearing.Value(), std::sqrt(100.0) * rmsFloor, 1e-9);
}

TEST(VfdBearingProcessors, MedianHalfWidthInLines)
{
    struct Case {
        double halfSizeHz;
        int halfWidth;
    } cases[] = {
        {0.4, 0},    // below half a line: the smoothed spectrum is the master's
        {0.5, 1},    // halves round away from zero
        {2.0, 2},    //
        {1000, 100}, // never wider than the spectrum
    };
    for (const Case& c : cases) {
        BearingRig rig(bearing_cell(1, c.halfSizeHz));
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(rig.smoothed.HalfWidth(), c.halfWidth) << c.halfSizeHz;
        if (c.halfWidth != 0)
            continue;
        rig.Feed(floor_with_line(0.2, 10.0));
        ASSERT_EQ(rig.smoothedOut.readings.size(), 1u);
        for (int k = 0; k < rig.spectrum.Lines(); ++k)
            EXPECT_EQ(rig.smoothedOut.readings[0].spectrum[size_t(k)], rig.spectrum.Amplitude()[k]) << k;
        // Without smoothing both RMS values are the same: the raw one.
        EXPECT_NEAR(rig.out.readings[0].value, std::sqrt(99 * 0.02 + 50.0), 1e-9);
    }
}

TEST(VfdBearingProcessors, AveragesTheReadingsByTheirQuadraticMean)
{
    BearingRig rig(bearing_cell(2));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.spectrum.Cell().readings, 2); // one spectrum per average
    rig.Feed(floor_with_line(0.2, 10.0));
    rig.Feed(floor_with_line(0.4, 10.0));
    ASSERT_EQ(rig.out.readings.size(), 2u);
    const double x1 = std::sqrt(50.0) * 0.2, x2 = std::sqrt(50.0) * 0.4;
    EXPECT_FALSE(rig.out.readings[0].complete);
    EXPECT_EQ(rig.out.readings[0].header.averagesDone, 1);
    EXPECT_NEAR(rig.out.readings[0].value, x1, 1e-9);
    EXPECT_TRUE(rig.out.readings[1].complete);
    EXPECT_EQ(rig.out.readings[1].header.averagesDone, 2);
    EXPECT_NEAR(rig.out.readings[1].value, std::sqrt((x1 * x1 + x2 * x2) / 2.0), 1e-9);
}

TEST(VfdBearingProcessors, ASpectrumThatIsNotANumberStoresNoValue)
{
    BearingRig rig(bearing_cell());
    ASSERT_TRUE(rig.Start());
    std::vector<double> x = floor_with_line(0.2, 10.0);
    x[7] = NAN;
    rig.Feed(x);
    ASSERT_EQ(rig.out.readings.size(), 1u);
    EXPECT_TRUE(k7700::is_undef(rig.out.readings[0].value));
}

TEST(VfdBearingProcessors, RefuseMissingMastersAndAnUnusableLineSpacing)
{
    CellSettings cell = bearing_cell();
    DataProcessorSpec spectrum(vfd_bearing_spectrum_cell(cell));
    DataProcessorVfdBearingSpec smoothed(cell);
    DataProcessorVfdBearing bearing(cell);
    EXPECT_FALSE(smoothed.SetDependencyInput(nullptr));
    EXPECT_FALSE(bearing.SetDependencyInput(&spectrum, nullptr));
    EXPECT_FALSE(bearing.SetDependencyInput(nullptr, &smoothed));
    for (double spacing : {0.0, -1.0, double(NAN)}) {
        CellSettings bad = vfd_bearing_spectrum_cell(cell);
        bad.lineSpacing = spacing;
        DataProcessorSpec master(bad);
        EXPECT_FALSE(smoothed.SetDependencyInput(&master)) << spacing;
    }
    EXPECT_EQ(smoothed.InputCount(), 0);
}

TEST(VfdBearingProcessors, TheSpectrumMasterRunsFreeWhateverAveragingTheCellReadsAs)
{
    // A bearing record has no spectrum averaging and reads as
    // time-synchronous, which a spectrum could only run with a trigger.
    CellSettings cell = bearing_cell(3);
    cell.specAveraging = 3;
    cell.freeRunning = true;
    const CellSettings spectrum = vfd_bearing_spectrum_cell(cell);
    EXPECT_EQ(spectrum.specAveraging, 0);
    EXPECT_EQ(spectrum.averages, 1);
    EXPECT_EQ(spectrum.readings, 3);
    std::vector<CString> errors;
    EXPECT_TRUE(CheckTrigger(spectrum, errors));
    EXPECT_TRUE(errors.empty());
}
