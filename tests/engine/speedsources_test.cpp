/*
 * Tests the speed sources one by one: fixed and server values, DC level, AC crossings, tacho
 * pulses and spectrum peaks. Input is pushed in by hand through OnSpeeds, OnSamples, OnValue or a
 * spectrum processor, and the result is read with GetSpeed for one sample or GetSpeeds for a
 * block. Sources that convert samples or scale a channel need Setup with a record header first.
 * Having a speed is kept apart from its value: a speed of 0 can be a valid reading, while OnError
 * takes the reading away.
 */
#include "engine/speedsources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "core/base/recordheader.h"
#include "core/base/units.h"
#include "tests/dsp/processors/recordingoutput.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace
{

using namespace SignalAnalysis;

// fs / 1000 below 2.5: the AC source runs without its low-pass, so the
// crossings fall on the samples the tests place.
constexpr int kSlowRate = 2000;

// The rate is what turns sample counts into seconds; the other fields keep their defaults.
k7700::RecordHeader header_at(int rate)
{
    k7700::RecordHeader header;
    header.sampleRate = rate;
    return header;
}

// A square wave of `period` samples, +a for the first half, −a after.
std::vector<double> square(int period, int periods, double a = 1.0)
{
    std::vector<double> x(size_t(period * periods));
    // With a period of 200 the wave rises at samples 200, 400 and so on. Sample 0 is already high,
    // so a first block has no crossing there.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int(i) % period < period / 2 ? a : -a;
    return x;
}

struct Read {
    std::vector<double> speeds;
    std::vector<uint8_t> marks;
    bool valid = true;
};

Read read(SpeedSource& source, unsigned n, bool withMarks)
{
    Read r;
    // Filled with values a source does not deliver here, so an entry left unwritten shows up.
    r.speeds.assign(n, -1.0);
    r.marks.assign(n, 0xFF);
    source.GetSpeeds(withMarks, r.speeds.data(), r.marks.data(), n, &r.valid);
    return r;
}

TEST(SignalSpeedSource, ShortBlocksRepeatTheirLastSpeedAndMark)
{
    TachoSpeedSource source;
    // Before the first block: nothing, and invalid.
    Read empty = read(source, 4, true);
    EXPECT_FALSE(empty.valid);
    EXPECT_FALSE(source.HasSpeed());
    EXPECT_EQ(source.GetSpeed(0), 0.0);
    EXPECT_EQ(empty.speeds, std::vector<double>(4, 0.0));
    EXPECT_EQ(empty.marks, std::vector<uint8_t>(4, 0));

    std::vector<double> speeds(600);
    std::vector<uint8_t> marks(600, 0);
    // A speed of index + 1 tells which sample an output entry came from.
    for (size_t i = 0; i < speeds.size(); ++i)
        speeds[i] = double(i + 1);
    // The mark sits on the last sample, the one that gets repeated.
    marks[599] = 1;
    source.OnSpeeds(speeds.data(), marks.data(), 600);

    // 1000 asked, 600 held: entries 600 to 999 repeat entry 599, its speed as well as its mark.
    Read with = read(source, 1000, true);
    EXPECT_TRUE(with.valid);
    EXPECT_EQ(with.speeds[0], 1.0);
    EXPECT_EQ(with.speeds[599], 600.0);
    EXPECT_EQ(with.speeds[999], 600.0);
    EXPECT_EQ(with.marks[598], 0);
    EXPECT_EQ(with.marks[999], 1);
    // Asked without marks, the source writes zeros and hides the mark it holds.
    Read without = read(source, 1000, false);
    EXPECT_EQ(without.marks, std::vector<uint8_t>(1000, 0));
    // Fewer asked than held: the first ones.
    Read part = read(source, 3, true);
    EXPECT_EQ(part.speeds, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(source.GetSpeed(599), 600.0);
    // GetSpeed does not repeat the last value as GetSpeeds does; past the end of the block it
    // gives 0.
    EXPECT_EQ(source.GetSpeed(600), 0.0);

    // An error empties the block: invalid again.
    source.OnError();
    EXPECT_FALSE(source.HasSpeed());
    EXPECT_FALSE(read(source, 2, true).valid);
}

TEST(ValueSpeedSource, ConstantSpeedsWithoutMarks)
{
    struct Case {
        const char* name;
        bool hasValue;
        double value;
        double speed;
        bool valid;
    };
    // Zero and negative values count as a known speed of 0. Missing a value altogether is what
    // makes the source invalid.
    const Case cases[] = {
        {"fixed", true, 12.5, 12.5, true},
        {"no speed", true, 0.0, 0.0, true},
        {"negative", true, -3.0, 0.0, true},
        {"server before its value", false, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueSpeedSource source = c.hasValue ? ValueSpeedSource(c.value) : ValueSpeedSource();
        Read r = read(source, 5, true);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(source.HasSpeed(), c.valid);
        EXPECT_EQ(r.speeds, std::vector<double>(5, c.speed));
        EXPECT_EQ(r.marks, std::vector<uint8_t>(5, 0));
        EXPECT_FALSE(source.IsSpectral());
    }
    ValueSpeedSource server;
    server.SetValue(30.0);
    EXPECT_TRUE(server.HasSpeed());
    // The sample index has no influence on a constant speed.
    EXPECT_EQ(server.GetSpeed(7), 30.0);
}

TEST(DcSpeedSource, ScalesTheDcValueIntoHertz)
{
    struct Case {
        const char* name;
        k7700::Unit unit;
        double value; // mV
        double speed;
        bool logged; // no speed unit
    };
    // 10 mV per unit, 100 mV offset, minimum speed 2 Hz.
    const Case cases[] = {
        {"hertz", k7700::units::Hz, 600.0, 50.0, false},
        {"rpm", k7700::units::RPM, 1900.0, 3.0, false},
        {"below the minimum", k7700::units::Hz, 110.0, 0.0, false},
        {"not a speed unit", k7700::Unit(k7700::UNIT_VOLT, k7700::kNoPrefix), 600.0, 50.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture of its own for each case lets the count below be 0 or 1.
        MainLogCapture log;
        k7700::RecordHeader header = header_at(32768);
        header.sensorTypes[2].sensitivity = 10.0f;
        header.sensorTypes[2].offset = 100.0f;
        header.sensorTypes[2].unit = c.unit;
        DcSpeedSource source(2, 2.0);
        source.Setup(header);
        // Setup brings the scaling but no reading.
        EXPECT_FALSE(source.HasSpeed());
        source.OnValue(c.value);
        // Holds for the value below the minimum too: standstill is a reading.
        EXPECT_TRUE(source.HasSpeed());
        EXPECT_NEAR(source.GetSpeed(0), c.speed, 1e-9);
        EXPECT_EQ(log.Count("Error while initializing DcToSpeed: no speed unit (UnitId = 12)"),
                  c.logged ? 1 : 0);
        source.OnError();
        EXPECT_FALSE(source.HasSpeed());
        EXPECT_EQ(source.GetSpeed(0), 0.0);
    }
}

TEST(SignalSpeedSource, ChannelsBeyondTheModuleAreRefused)
{
    // The two values next to the valid range of 0 to 3. The constructor throws, so no half-made
    // source is left behind.
    for (int32_t channel : {-1, 4}) {
        try {
            AcSignalSpeedSource source(channel, 1.0);
            ADD_FAILURE() << "accepted " << channel;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Error while initializing AcSignalSpeedSource: channel = " + std::to_string(channel));
        }
        EXPECT_THROW(DcSpeedSource(channel, 1.0), std::invalid_argument);
    }
    EXPECT_NO_THROW(AcSignalSpeedSource(3, 1.0));
}

class AcSignalSpeedSourceTest : public ::testing::Test
{
  protected:
    // Setup has to come before the samples, since the rate is needed to turn a period into hertz.
    AcSignalSpeedSourceTest() { source.Setup(header_at(kSlowRate)); }
    // minimum speed 1 Hz: 2000 samples without a pulse reset the speed.
    AcSignalSpeedSource source{0, 1.0};
};

TEST_F(AcSignalSpeedSourceTest, OnePulsePerPeriodGivesTheFrequency)
{
    // 10 Hz: 200 samples a period, crossing upwards from sample 200 on.
    // The first crossing arms, the second gives fs / period.
    std::vector<double> x = square(200, 5);
    source.OnSamples(x.data(), uint32_t(x.size()));
    Read r = read(source, uint32_t(x.size()), true);
    EXPECT_TRUE(r.valid);
    std::vector<size_t> pulses;
    for (size_t i = 0; i < r.marks.size(); ++i)
        if (r.marks[i])
            pulses.push_back(i);
    EXPECT_EQ(pulses, (std::vector<size_t>{400, 600, 800}));
    EXPECT_EQ(r.speeds[399], 0.0);
    EXPECT_DOUBLE_EQ(r.speeds[400], 10.0);
    EXPECT_DOUBLE_EQ(r.speeds[999], 10.0);

    // The next block continues the count: one more pulse at its start.
    source.OnSamples(x.data(), uint32_t(x.size()));
    r = read(source, uint32_t(x.size()), true);
    EXPECT_EQ(r.marks[0], 1);
    EXPECT_DOUBLE_EQ(r.speeds[0], 10.0);
}

TEST_F(AcSignalSpeedSourceTest, EarlyEdgesAreIgnoredAndTenInARowReset)
{
    std::vector<double> x = square(200, 4);
    // Sample 200 arms, 400 measures the first period; an edge 1/10 of a
    // period after that is a glitch.
    x[415] = -1.0;
    source.OnSamples(x.data(), uint32_t(x.size()));
    Read r = read(source, uint32_t(x.size()), true);
    EXPECT_EQ(r.marks[400], 1);
    EXPECT_EQ(r.marks[416], 0);
    EXPECT_DOUBLE_EQ(r.speeds[416], 10.0);
    EXPECT_EQ(r.marks[600], 1);
    // The period is still measured from 400. Had the edge at 416 been counted, 184 samples would
    // give about 10.87 Hz.
    EXPECT_DOUBLE_EQ(r.speeds[600], 10.0);

    // Ten early edges, four samples apart, before the next pulse.
    std::vector<double> y = square(200, 2);
    for (int k = 0; k < 10; ++k)
        y[size_t(10 + 4 * k)] = -1.0;
    source.OnSamples(y.data(), uint32_t(y.size()));
    r = read(source, uint32_t(y.size()), true);
    EXPECT_EQ(r.speeds[60], 0.0);
    // After the reset the next crossing only arms, the one after measures.
    EXPECT_EQ(r.marks[200], 0);
    // The block ends at sample 399, before the crossing that could measure again.
    EXPECT_EQ(r.speeds[300], 0.0);
}

TEST_F(AcSignalSpeedSourceTest, NoCrossingForARevolutionAtTheMinimumSpeedResets)
{
    std::vector<double> x = square(200, 3);
    source.OnSamples(x.data(), uint32_t(x.size()));
    EXPECT_DOUBLE_EQ(source.GetSpeed(599), 10.0);
    // At the minimum of 1 Hz a revolution lasts 2000 samples, so 2100 are enough to run past it.
    std::vector<double> quiet(2100, -1.0);
    quiet[0] = 1.0; // the last pulse, at 600 samples
    source.OnSamples(quiet.data(), uint32_t(quiet.size()));
    // Just before the limit the last speed still holds and just after it is 0; sample 2000 itself
    // is left open.
    EXPECT_DOUBLE_EQ(source.GetSpeed(1999), 10.0);
    EXPECT_EQ(source.GetSpeed(2001), 0.0);
    EXPECT_TRUE(source.HasSpeed()); // 0 is a reading: no rotation
}

TEST(SpeedIntervalSpeedSource, FollowsTheLineFrequency)
{
    struct Case {
        double line;
        double low;
        double high;
        double fallback;
    };
    // The upper limit is the line frequency times 0.5, so 50 Hz gives 25. The lower one is 5
    // percent below, 23.75, and the fallback half a percent below, 24.875. A line frequency of 0
    // leaves an empty interval.
    const Case cases[] = {{0.0, 0.0, 0.0, 0.0}, {50.0, 23.75, 25.0, 24.875}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SpeedIntervalSpeedSource interval(std::make_shared<ValueSpeedSource>(c.line), 0.5, 5.0);
        double low = -1.0;
        double high = -1.0;
        interval.GetInterval(low, high);
        EXPECT_DOUBLE_EQ(low, c.low);
        EXPECT_DOUBLE_EQ(high, c.high);
        EXPECT_DOUBLE_EQ(interval.GetFallbackSpeed(), c.fallback);
    }
}

TEST(SpectrumSpeedSource, TakesThePeakInsideItsInterval)
{
    struct Case {
        const char* name;
        double low, high;
        double minPeakRms;
        double fallback; // line source of an interval that follows a speed; 0: fixed interval
        double speed;
    };
    // Lines of 32 Hz; sines of amplitude 1 at 320 Hz and 0.5 at 960 Hz.
    const Case cases[] = {
        {"the strong line", 200.0, 500.0, 0.1, 0.0, 320.0},
        {"the weak line in its band", 800.0, 1100.0, 0.1, 0.0, 960.0},
        {"no line above the threshold", 800.0, 1100.0, 2.0, 0.0, 0.0},
        {"a band without a line", 1500.0, 2000.0, 0.01, 0.0, 0.0},
        {"line-frequency band", 0.0, 0.0, 0.1, 1000.0, 960.0},
        {"line-frequency fallback", 0.0, 0.0, 2.0, 1000.0, 995.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput output;
        auto made = SignalAnalysis::CreateProcessor(enginetest::spectrum_cell());
        auto* processor = dynamic_cast<DataProcessorSpec*>(made.get());
        ASSERT_NE(processor, nullptr);
        std::shared_ptr<SpeedInterval> interval;
        // A positive value selects the interval that follows a speed; otherwise the fixed limits
        // of the case are used.
        if (c.fallback > 0.0)
            interval = std::make_shared<SpeedIntervalSpeedSource>(
                std::make_shared<ValueSpeedSource>(c.fallback), 1.0, 5.0);
        else
            interval = std::make_shared<SpeedIntervalValues>(c.low, c.high);
        // The threshold is handed over squared, as a mean square and not an rms value.
        SpectrumSpeedSource source(*processor, interval, c.minPeakRms * c.minPeakRms);
        ASSERT_TRUE(processor->Init(&output));
        EXPECT_TRUE(source.IsSpectral());
        EXPECT_EQ(source.GetSpectrumProcessor(), processor);
        // The source has been made and the processor initialised, but there is no speed before the
        // first spectrum.
        EXPECT_FALSE(source.HasSpeed());
        std::vector<double> x(enginetest::kFrame);
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / enginetest::kRate;
            x[i] =
                std::sin(2 * std::numbers::pi * 320.0 * t) + 0.5 * std::sin(2 * std::numbers::pi * 960.0 * t);
        }
        processor->StartReading();
        // One frame is enough for a reading. Nothing is passed to the source here; it gets the
        // spectrum from its processor.
        processor->ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_FALSE(output.readings.empty());
        EXPECT_TRUE(source.HasSpeed());
        // Half a hertz is far below the 32 Hz between lines and also tells the peak at 960 from
        // the fallback at 995.
        EXPECT_NEAR(source.GetSpeed(0), c.speed, 0.5);
    }
}

TEST(SpectrumSpeedSource, AReadingEndingWithoutASpectrumAndWithAnErrorStatusTakesTheSpeed)
{
    RecordingOutput output;
    auto made = SignalAnalysis::CreateProcessor(enginetest::spectrum_cell());
    auto* processor = dynamic_cast<DataProcessorSpec*>(made.get());
    ASSERT_NE(processor, nullptr);
    // 0.01 is again the square of an rms threshold of 0.1.
    SpectrumSpeedSource source(*processor, std::make_shared<SpeedIntervalValues>(200.0, 500.0), 0.01);
    ASSERT_TRUE(processor->Init(&output));
    std::vector<double> x(enginetest::kFrame);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * std::numbers::pi * 320.0 * double(i) / enginetest::kRate);
    processor->StartReading();
    processor->ProcessBlock(x.data(), nullptr, int(x.size()));
    ASSERT_EQ(output.readings.size(), 1u);
    EXPECT_TRUE(source.HasSpeed()) << "the reading that gave the spectrum keeps it";
    EXPECT_NEAR(source.GetSpeed(0), 320.0, 0.5);

    // The next reading is ended before it has a spectrum: disabled (0x8000).
    processor->StartReading();
    // No samples were processed since StartReading, so the reading ends without a spectrum and
    // with the disabled status. The old speed must not outlive it.
    processor->Enable(false);
    ASSERT_EQ(output.readings.size(), 2u);
    EXPECT_NE(output.readings.back().header.status & kStatusDisabled, 0u);
    EXPECT_FALSE(source.HasSpeed());
    EXPECT_EQ(source.GetSpeed(0), 0.0);

    // A new spectrum brings it back.
    processor->StartReading();
    processor->ProcessBlock(x.data(), nullptr, int(x.size()));
    EXPECT_TRUE(source.HasSpeed());
    EXPECT_NEAR(source.GetSpeed(0), 320.0, 0.5);
}

TEST(TachoPulseListener, TurnsRawPulsesIntoSpeeds)
{
    auto target = std::make_shared<TachoSpeedSource>();
    // Two pulses per revolution, minimum speed 1 Hz.
    TachoPulseListener listener(target, 2.0, 1.0);
    listener.Setup(header_at(kSlowRate));
    std::vector<uint8_t> pulses(1000, 0);
    // Ten pulses, at samples 0, 100 and so on to 900.
    for (size_t i = 0; i < pulses.size(); i += 100)
        pulses[i] = 1;
    // If the listener passed the incoming speeds on, 99 would show up in the result.
    std::vector<double> ignored(pulses.size(), 99.0);
    listener.OnSpeeds(ignored.data(), pulses.data(), uint32_t(pulses.size()));
    Read r = read(*target, uint32_t(pulses.size()), true);
    EXPECT_TRUE(r.valid);
    // 20 pulses per second, 2 per revolution: 10 revolutions per second,
    // one revolution mark every other pulse.
    EXPECT_DOUBLE_EQ(r.speeds[999], 10.0);
    int marks = 0;
    for (uint8_t m : r.marks)
        marks += m;
    // From the first pulse to the last are 900 samples and a revolution takes 200, so four whole
    // ones fit.
    EXPECT_EQ(marks, 4);
}

} // namespace
