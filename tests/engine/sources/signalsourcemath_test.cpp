/*
 * Checks the computed signal source against formulas evaluated here. channel0() and channel3()
 * give the expected value at a sample, and MathRig takes a source through its order of calls, from
 * SetModul to StartTransfer, before Take() hands out blocks. The tests decode the packed 24-bit
 * samples, the tacho bits and the 16-byte header at the end of a block. They also cover the
 * settings that reach the record header and the 16-bit dump file.
 */
#include "engine/sources/signalsourcemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "device/instrument/modulsettings.h"
#include "tests/support/fixtures.h"
#include "tests/support/source_blocks.h"

namespace
{

constexpr double kPi = std::numbers::pi;
// About 607.87 counts make one unit, so the peak of 141.42 units lies near 85966 counts, well
// inside a signed 24-bit sample.
constexpr double kCountsPerUnit = 4194304.0 / 6900.0;

// The noiseless signal of channel 0 and channel 3 at sample n.
double channel0(double n, double fs)
{
    const double t = n / fs;
    return 141.4213562373095 * std::cos(2.0 * kPi / 180.0 + 2.0 * kPi * 30.0 * t) +
           0.25144717138993633 * std::cos(2.0 * kPi * 29.8 * t) +
           0.07947880220536796 * std::cos(2.0 * kPi * 30.2 * t) +
           2.8284271247461903 * std::cos(2.0 * kPi * 450.0 * t) + 0.008 * std::cos(2.0 * kPi * 745.0 * t);
}
double channel3(double n, double fs)
{
    return 141.4213562373095 * std::cos(2.0 * kPi * 14.9 * n / fs);
}

struct MathRig {
    kr7test::TempDir dir;
    ModulSettings modul;
    SignalSourceMath source;
    k7700::SignalSourceSettings settings;

    MathRig()
    {
        source.SetDumpFolder(dir.path().wstring());
        modul.boardNumber = 1;
        modul.SetMathSource();
        settings.sampleRate = 32768;
    }
    // Sets all four channel flags, so a test does not depend on their defaults. The calls are
    // chained with &&: the first one that fails skips the rest and gives false.
    bool Start(std::vector<int> on)
    {
        for (int c = 0; c < 4; ++c)
            settings.acOn[c] = false;
        for (int c : on)
            settings.acOn[c] = true;
        return source.SetModul(&modul) && source.Connect() && source.SetChannels(settings) &&
               source.ApplySettings() && source.StartTransfer(0);
    }
    std::vector<uint8_t> Take() { return kr7test::take_block(source); }
};

} // namespace

TEST(SignalSourceMath, SettingsRaiseTheRateAndEnableChannelZero)
{
    // A rate between two steps goes up to the next one, as 40000 does to 65536; 32768 and 250000
    // come back unchanged. The channel flags are left at their defaults here.
    struct Case {
        int32_t rate;
        int32_t expected;
    } cases[] = {{40000, 65536}, {32768, 32768}, {100000, 196608}, {250000, 250000}};
    for (const Case& c : cases) {
        SignalSourceMath source;
        k7700::SignalSourceSettings settings;
        settings.sampleRate = c.rate;
        ASSERT_TRUE(source.SetChannels(settings));
        ASSERT_TRUE(source.ApplySettings());
        EXPECT_EQ(source.GetRecordHeader().sampleRate, c.expected) << c.rate;
        EXPECT_EQ(source.GetRecordHeader().channelOn[0], 1);
        EXPECT_EQ(source.GetRecordHeader().groups, 1024u);
    }
}

// The header copy carries what the module's channels are set to: its AC
// sensors, its DC sensor types and its tacho record, so that a record made
// from this source scales its DC channels and speed like the module.
TEST(SignalSourceMath, SettingsCopyTheModulesSensorTypesAndTacho)
{
    ModulSettings modul;
    modul.boardNumber = 1;
    modul.SetMathSource();
    modul.OwnSensor(2).sensitivity = 10.0f;
    // Each channel gets values of its own, sensitivities 2 to 5 and offsets -1 to -4, so a copy
    // from the wrong channel fails the comparison below.
    for (uint32_t c = 0; c < 4; ++c) {
        modul.OwnSensorType(c).sensitivity = 2.0f + static_cast<float>(c);
        modul.OwnSensorType(c).offset = -1.0f - static_cast<float>(c);
        modul.OwnSensorType(c).unit = k7700::Unit(k7700::UNIT_HZ, k7700::kNoPrefix);
    }
    k7700::SensorTacho tacho;
    // The fractions used here are exact in binary, so the record compares equal even if a field
    // passes through a float on the way.
    tacho.trigThreshold = 3.5f;
    tacho.ppr = 4.0;
    tacho.minSpeedHz = 2.25;
    tacho.trigEdge = 1;
    tacho.speedCoef = 0.5;
    modul.SetTachoRecord(0, tacho);

    SignalSourceMath source;
    k7700::SignalSourceSettings settings;
    settings.sampleRate = 32768;
    ASSERT_TRUE(source.SetModul(&modul));
    ASSERT_TRUE(source.SetChannels(settings));
    ASSERT_TRUE(source.ApplySettings());
    const k7700::RecordHeader& header = source.GetRecordHeader();
    EXPECT_EQ(header.sensors[2].sensitivity, 10.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(header.sensorTypes[c], modul.OwnSensorType(static_cast<uint32_t>(c))) << c;
    EXPECT_EQ(header.calib.ToTacho(), tacho);
}

TEST(SignalSourceMath, SamplesFollowTheFixedSignalWithNonNegativeNoise)
{
    MathRig rig;
    ASSERT_TRUE(rig.Start({0, 3}));
    EXPECT_EQ(rig.source.Name(), L"KR7_1");
    // Runs on across the blocks, so a signal that restarted at a block boundary would no longer
    // match the formulas.
    double n = 0;
    double noiseMin = 1e9, noiseMax = -1e9;
    int pulses = 0;
    double lastPulse = -1, shortest = 1e9, longest = 0;
    for (int b = 0; b < 4; ++b) {
        const std::vector<uint8_t> block = rig.Take();
        // A group holds eight instants of two channels at three bytes, 48 bytes, plus one tacho
        // byte; the 16-byte header follows the 1024 groups.
        ASSERT_EQ(block.size(), 1024u * 49 + 16);
        for (size_t g = 0; g < 1024; ++g) {
            for (size_t k = 0; k < 8; ++k, n += 1) {
                // Channels that are off take no room: an instant is channel 0 and then channel 3,
                // six bytes in all. What remains after subtracting the formula is the noise.
                const double noise =
                    kr7test::sample24(&block[g * 49 + k * 6]) / kCountsPerUnit - channel0(n, 32768);
                noiseMin = std::min(noiseMin, noise);
                noiseMax = std::max(noiseMax, noise);
                ASSERT_NEAR(kr7test::sample24(&block[g * 49 + k * 6 + 3]),
                            channel3(n, 32768) * kCountsPerUnit, 2.0)
                    << n;
                // Bit k of the group's last byte marks a pulse at instant k, which places pulses
                // to the sample and not just to the group.
                if (block[g * 49 + 48] & (1u << k)) {
                    if (lastPulse >= 0) {
                        shortest = std::min(shortest, n - lastPulse);
                        longest = std::max(longest, n - lastPulse);
                    }
                    lastPulse = n;
                    ++pulses;
                }
            }
        }
        const uint8_t* header = &block[block.size() - 16];
        EXPECT_EQ(header[3], b);
        // Two-byte values in the header have their high byte first.
        EXPECT_EQ(header[7] << 8 | header[8], 1359);
        EXPECT_EQ(header[13] << 8 | header[14], 5438);
        EXPECT_EQ(header[15], XorChecksum(header, 15));
    }
    // The one component of N = 10 adds between 0 and 10 units, never less
    // than nothing (within a count of truncation).
    EXPECT_GT(noiseMin, -2.0 / kCountsPerUnit);
    EXPECT_LT(noiseMax, 10.0 + 2.0 / kCountsPerUnit);
    // Without this lower bound a source that added no noise at all would pass.
    EXPECT_GT(noiseMax, 5.0);
    // 14.9 Hz at 32768 Hz: a pulse every 2199.2 samples.
    EXPECT_EQ(pulses, 14);
    EXPECT_GE(shortest, 2199);
    EXPECT_LE(longest, 2200);
    rig.source.StopTransfer();
}

TEST(SignalSourceMath, DumpHoldsTheFirst120BlocksAsSixteenBitValues)
{
    MathRig rig;
    ASSERT_TRUE(rig.Start({3}));
    std::vector<uint8_t> first;
    // Three blocks more than the dump holds are taken, so the size check below also proves that
    // writing ends at the limit.
    for (uint32_t b = 0; b < SignalSourceMath::kDumpBlocks + 3; ++b) {
        std::vector<uint8_t> block = rig.Take();
        if (b == 0)
            first = block;
    }
    rig.source.StopTransfer();
    // Each of the 8192 instants in a block takes two bytes in the dump, low byte first, with no
    // file header before them.
    const std::string dump = kr7test::read_bytes(rig.dir / "signal.wav");
    ASSERT_EQ(dump.size(), SignalSourceMath::kDumpBlocks * 8192u * 2);
    for (size_t n = 0; n < 8192; ++n) {
        const auto low = static_cast<uint8_t>(dump[2 * n]);
        const auto high = static_cast<uint8_t>(dump[2 * n + 1]);
        const auto got = static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
        const int16_t expected = SignalSourceMath::DumpValue(channel3(static_cast<double>(n), 32768));
        // The low 16 bits of the scaled value, so compare modulo 65536.
        const int diff = static_cast<int16_t>(static_cast<uint16_t>(got - expected));
        ASSERT_LE(std::abs(diff), 1) << n;
    }
}

TEST(SignalSourceMath, DumpValueKeepsTheLowSixteenBits)
{
    // The scale is about 2427.2 per unit, so values beyond about 13.5 units wrap: 100.0 gives
    // 242718, and less 4 * 65536 that is -19426. NAN and 1e300 have no integer value to cut down
    // and must give 0.
    struct Case {
        double value;
        int16_t word;
    } cases[] = {{1.0, 2427}, {-1.0, -2427}, {13.0, 31553}, {100.0, -19426}, {NAN, 0}, {1e300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SignalSourceMath::DumpValue(c.value), c.word) << c.value;
}
