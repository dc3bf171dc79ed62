#include "dsp/processors/ordspecprocessor.h"

#include "recordingoutput.h"
#include "runup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace SignalAnalysis;
using namespace runup;

namespace
{

constexpr int kLines = 3 * kRevs + 1; // orders 0 … 3

CellSettings spectrum_cell(int averages)
{
    CellSettings cell = analyzer_cell();
    cell.dataType = 29;
    cell.valueCount = kLines;
    cell.window = static_cast<int>(WindowType::Hanning);
    cell.averages = averages;
    return cell;
}

double degrees(double radians)
{
    return radians * 180.0 / M_PI;
}

double wrap(double d)
{
    while (d > 180.0)
        d -= 360.0;
    while (d <= -180.0)
        d += 360.0;
    return d;
}

// The readings of an order spectrum of the cell over a run at a speed
// going from f0 to f1 (Hz) in `seconds`.
std::vector<StoredReading> order_spectra(const CellSettings& cell, double f0, double f1, double seconds)
{
    DataProcessorOrdAnalyzer master(analyzer_cell());
    DataProcessorOrdSpecNew spec(cell);
    RecordingOutput masterOut, out;
    EXPECT_TRUE(master.Init(&masterOut));
    EXPECT_TRUE(spec.Init(&out));
    EXPECT_TRUE(spec.SetDependencyInput(&master));
    master.StartReading();
    spec.StartReading();
    RunUp run(f0, f1, seconds);
    run.Run(master, masterOut, [](int) {}, {&spec});
    return out.readings;
}

} // namespace

TEST(OrdSpecProcessor, RevolutionsFollowLinesAndOrders)
{
    const struct {
        int lines;
        double orders;
        int revolutions;
    } cases[] = {{800, 10, 64}, {400, 10, 32}, {100, 30, 4}, {10, 10, 4}, {1600000, 10, 4096}, {801, 10, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(order_spectrum_revolutions(c.lines, c.orders), c.revolutions) << c.lines << "/" << c.orders;
}

TEST(OrdSpecProcessor, RunUpShowsEachOrderAtItsAmplitudeAndPhase)
{
    DataProcessorOrdAnalyzer master(analyzer_cell());
    DataProcessorOrdSpecNew spec(spectrum_cell(1));
    DataProcessorOrdTime time(analyzer_cell());
    RecordingOutput masterOut, out, timeOut;
    ASSERT_TRUE(master.Init(&masterOut));
    ASSERT_TRUE(spec.Init(&out));
    ASSERT_TRUE(time.Init(&timeOut));
    ASSERT_TRUE(spec.SetDependencyInput(&master));
    ASSERT_TRUE(time.SetDependencyInput(&master));
    EXPECT_EQ(out.lines, kLines);
    EXPECT_DOUBLE_EQ(out.lineSpacing, 1.0 / kRevs);
    master.StartReading();
    spec.StartReading();
    time.StartReading();

    RunUp run(5.0, 25.0, 8.0);
    double halfPhase = NAN;
    run.Run(master, masterOut,
            [&](int) {
                ASSERT_EQ(out.readings.size(), masterOut.readings.size());
                const StoredReading& r = out.readings.back();
                ASSERT_EQ(r.spectrum.size(), size_t(kLines));
                EXPECT_EQ(r.spectrum[0], 0.0);
                EXPECT_EQ(r.phase[0], 0.0);
                for (const Order& o : kOrders) {
                    const size_t line = size_t(std::lround(o.order * kRevs));
                    EXPECT_NEAR(r.spectrum[line], o.amplitude / std::sqrt(2.0), 0.01 * o.amplitude)
                        << "order " << o.order << " at " << r.header.speed << " Hz";
                }
                // Each block starts on a revolution's mark: the whole orders keep
                // their phases; the half order keeps one, as blocks start an even
                // number of revolutions apart.
                EXPECT_NEAR(wrap(r.phase[8] - degrees(-1.1)), 0.0, 3.0);
                EXPECT_NEAR(wrap(r.phase[16] - degrees(2.0)), 0.0, 6.0);
                if (std::isnan(halfPhase))
                    halfPhase = r.phase[4];
                EXPECT_NEAR(wrap(r.phase[4] - halfPhase), 0.0, 3.0);
                EXPECT_TRUE(r.complete);

                // The order time record is the block against the shaft angle.
                const StoredReading& t = timeOut.readings.back();
                const int perRev = int(t.record.size()) / kRevs;
                const long first = long(run.marks.size()) - 1 - (kRevs + 1);
                EXPECT_EQ(t.header.valueCount, int(t.record.size()));
                double worst = 0.0, squares = 0.0;
                for (size_t m = 0; m < t.record.size(); ++m) {
                    const double theta = 2.0 * M_PI * (double(first) + double(m) / perRev);
                    worst = std::max(worst, std::fabs(t.record[m] - shaft_signal(theta)));
                    squares += t.record[m] * t.record[m];
                }
                EXPECT_LT(worst, 0.05);
                EXPECT_NEAR(t.value, std::sqrt(squares / double(t.record.size())), 1e-12);
            },
            {&spec, &time});
    EXPECT_GE(out.readings.size(), 8u);
}

TEST(OrdSpecProcessor, AveragesPowersAndIntegratesBySpeed)
{
    // Once integrated: line i is divided by 2π·i·Δf with Δf = speed / N, so
    // order k of amplitude a shows a / (2π·k·speed).
    CellSettings cell = spectrum_cell(2);
    cell.conversionOrder = 1;
    const std::vector<StoredReading> readings = order_spectra(cell, 10.0, 10.0, 6.0);
    ASSERT_GE(readings.size(), 4u);
    for (size_t i = 0; i < readings.size(); ++i) {
        const StoredReading& r = readings[i];
        EXPECT_EQ(r.complete, i % 2 == 1);
        EXPECT_EQ(r.header.averagesDone, int(i % 2) + 1);
        EXPECT_NEAR(r.header.speed, 10.0, 0.01);
        EXPECT_NEAR(r.spectrum[8], 1.0 / std::sqrt(2.0) / (2 * M_PI * 10.0), 2e-4);
        EXPECT_NEAR(r.spectrum[16], 0.5 / std::sqrt(2.0) / (2 * M_PI * 20.0), 1e-4);
        // An integration turns the phase by −90°.
        EXPECT_NEAR(wrap(r.phase[8] - (degrees(-1.1) - 90.0)), 0.0, 3.0);
    }
}

TEST(OrdSpecProcessor, FrequencyLimitsClearTheLinesOutsideTheCellsBand)
{
    // At 10 Hz and 8 revolutions a line is 1.25 Hz: order 0.5 on line 4
    // (5 Hz), order 1 on line 8, order 2 on line 16 (20 Hz). The lowest
    // frequency clears lines 0 … floor(f / Δf); an fmax that is no standard
    // range clears from ceil(fmax / Δf) up; a standard one clears nothing.
    const struct {
        double low, fmax;
        bool half, one, two;
    } cases[] = {
        {0.0, kFmax, true, true, true},
        {6.0, kFmax, false, true, true},
        {5.5, kFmax, false, true, true}, // floor(5.5 / 1.25) is line 4 itself
        {0.0, 15.0, true, true, false},
        {0.0, 19.5, true, true, false}, // ceil(19.5 / 1.25) is line 16 itself
        {6.0, 400.0, false, true, true},
        {0.0, 25.0, true, true, true}, // 25 Hz is a standard range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " … " << c.fmax << " Hz");
        CellSettings cell = spectrum_cell(1);
        cell.lowFrequency = c.low;
        cell.fmax = c.fmax;
        const std::vector<StoredReading> readings = order_spectra(cell, 10.0, 10.0, 3.0);
        ASSERT_GE(readings.size(), 1u);
        const StoredReading& r = readings.back();
        const struct {
            size_t line;
            bool kept;
            double amplitude;
        } lines[] = {{4, c.half, 0.3}, {8, c.one, 1.0}, {16, c.two, 0.5}};
        for (const auto& l : lines) {
            const double want = l.kept ? l.amplitude / std::sqrt(2.0) : 0.0;
            EXPECT_NEAR(r.spectrum[l.line], want, 0.01) << "line " << l.line;
        }
    }
}

TEST(OrdSpecProcessor, TimeLimitedReadingAveragesWithEnvelopesUntilItsTimeIsUp)
{
    // A Density or MinMax cell of order spectra: every block is one more
    // average with the lines' minimum and maximum (from the second on),
    // integrated like the averaged lines, until the clock ends the reading.
    CellSettings cell = spectrum_cell(1);
    cell.timeLimit = 30'000'000;
    cell.conversionOrder = 1;
    DataProcessorOrdAnalyzer master(analyzer_cell());
    DataProcessorOrdSpecNew spec(cell);
    int64_t now = 0;
    spec.SetClock([&] { return now; });
    RecordingOutput masterOut, out;
    ASSERT_TRUE(master.Init(&masterOut));
    ASSERT_TRUE(spec.Init(&out));
    ASSERT_TRUE(spec.SetDependencyInput(&master));
    master.StartReading();
    spec.StartReading();
    RunUp run(10.0, 10.0, 5.0);
    run.Run(master, masterOut, [&](int) { now += 10'000'000; }, {&spec});
    ASSERT_GE(out.readings.size(), 4u);
    const double want = 1.0 / std::sqrt(2.0) / (2 * M_PI * 10.0);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const StoredReading& r = out.readings[i];
        EXPECT_EQ(r.complete, i == 3);
        EXPECT_EQ(r.header.averagesDone, int(i) + 1);
        EXPECT_NEAR(r.spectrum[8], want, 2e-4);
        if (i == 0)
            continue; // one average has no range yet
        ASSERT_EQ(r.minimum.size(), size_t(kLines));
        ASSERT_EQ(r.maximum.size(), size_t(kLines));
        EXPECT_NEAR(r.minimum[8], want, 2e-4);
        EXPECT_NEAR(r.maximum[8], want, 2e-4);
        EXPECT_LE(r.minimum[8], r.spectrum[8] + 1e-12);
        EXPECT_GE(r.maximum[8], r.spectrum[8] - 1e-12);
        EXPECT_EQ(r.minimum[0], 0.0);
    }
    EXPECT_EQ(out.readings[3].header.elapsedSeconds, 3);
}

TEST(OrdSpecProcessor, ItsSignalPutsTheHarmonicsOfTheSpeedOnTheOrders)
{
    // At a steady 10 Hz the shaft's orders ½, 1 and 2 lie at 5, 10 and
    // 20 Hz: asked at the speed, the 1× and 2× values are the RMS of orders
    // 1 and 2 (hanning lines, their energy divided by the window's factor)
    // and the half order is the non-harmonic rest.
    CellSettings cell = spectrum_cell(1);
    DataProcessorOrdAnalyzer master(analyzer_cell());
    DataProcessorOrdSpecNew spec(cell);
    RecordingOutput masterOut, out;
    ASSERT_TRUE(master.Init(&masterOut));
    ASSERT_TRUE(spec.Init(&out));
    EXPECT_THROW(spec.GetSignal(), std::runtime_error);
    ASSERT_TRUE(spec.SetDependencyInput(&master));
    master.StartReading();
    spec.StartReading();
    RunUp run(10.0, 10.0, 4.0);
    run.Run(master, masterOut, [](int) {}, {&spec});
    ASSERT_FALSE(out.readings.empty());
    const Signal& signal = spec.GetSignal();
    const double speed = out.readings.back().header.speed;
    EXPECT_NEAR(speed, 10.0, 0.01);
    EXPECT_NEAR(signal.AbscissaAt(kRevs), speed, 1e-12); // order 1
    double h[kHarmonicValues];
    signal.HarmonicValues(speed, h, 3);
    EXPECT_NEAR(h[1], 1.0 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(h[2], 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(h[3], 0.0, 0.005);
    EXPECT_NEAR(h[6], 0.3 / std::sqrt(2.0), 0.005);
}
