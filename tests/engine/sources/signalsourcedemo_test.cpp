/*
 * Checks a demo signal source and the table of frequency and amplitude that drives it. Table text
 * has one row per line, giving milliseconds, frequency and amplitude, and the table tests read it
 * sample by sample. The source tests use a rig that writes small files to temporary folders,
 * connects by file name, starts the transfer and decodes the raw blocks. Connecting comes first
 * because it loads the tables, which later have to follow the chosen sample rate.
 */
#include "engine/sources/signalsourcedemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "device/instrument/modulsettings.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/source_blocks.h"

namespace
{

std::string table_error(const std::string& text)
{
    try {
        DemoTable table(32768.0, text);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// A demo source on temporary demo and work folders.
struct DemoRig {
    MainLogCapture log;
    kr7test::TempDir demo;
    kr7test::TempDir work;
    ModulSettings modul;
    SignalSourceDemo source;
    k7700::SignalSourceSettings settings;

    DemoRig()
    {
        source.SetFolders(demo.path().wstring(), work.path().wstring());
        modul.boardNumber = 3;
        settings.sampleRate = 32768;
        settings.acOn[0] = true;
    }
    bool Connect(const std::wstring& name)
    {
        modul.SetDemoSource(name);
        return source.SetModul(&modul) && source.Connect();
    }
    bool Start() { return source.SetChannels(settings) && source.ApplySettings() && source.StartTransfer(0); }
    std::vector<uint8_t> Take() { return kr7test::take_block(source); }
};

} // namespace

// At 32768 samples per second the 1000 ms row spans 32768 samples, so sample 16384 is halfway, at
// 25 Hz and 0.5. After that the row follows itself, and a ramp from 50 to 50 stays flat.
TEST(DemoTable, RampsFromZeroThenRepeatsTheSingleRow)
{
    DemoTable table(32768.0, "1000 50 1");
    struct Point {
        int sample;
        double frequency, amplitude;
    } points[] = {{0, 0.0, 0.0},
                  {16384, 25.0, 0.5},
                  {32767, 50.0 * 32767 / 32768, 32767.0 / 32768},
                  {32768, 50.0, 1.0},
                  {70000, 50.0, 1.0}};
    int n = 0;
    DemoTable::Pair pair;
    for (const Point& p : points) {
        // n carries on from point to point, so the points must be in ascending order; afterwards
        // pair holds sample p.sample.
        for (; n <= p.sample; ++n)
            pair = table.Next();
        EXPECT_NEAR(pair.frequency, p.frequency, 1e-9) << p.sample;
        EXPECT_NEAR(pair.amplitude, p.amplitude, 1e-12) << p.sample;
    }
}

TEST(DemoTable, ZeroMillisecondRowIsTakenOverAtOnce)
{
    DemoTable table(1000.0, "0 10 1\n2000 20 1");
    // Sample 0 jumps to 10 Hz, then 2000 samples ramp to 20 Hz, then the
    // schedule jumps back to 10 Hz.
    std::vector<double> f;
    for (int n = 0; n < 4002; ++n)
        f.push_back(table.Next().frequency);
    EXPECT_DOUBLE_EQ(f[0], 10.0);
    EXPECT_DOUBLE_EQ(f[1000], 15.0);
    EXPECT_DOUBLE_EQ(f[1999], 10.0 + 10.0 * 1999 / 2000);
    EXPECT_DOUBLE_EQ(f[2000], 10.0);
    EXPECT_DOUBLE_EQ(f[3000], 15.0);
    EXPECT_DOUBLE_EQ(f[4000], 10.0);
}

TEST(DemoTable, ScheduleOfZeroDurationsHoldsTheLastRow)
{
    // Neither row takes up a sample, so there is no timed row to step on to. The last row must
    // apply from the first sample, without a ramp.
    DemoTable table(32768.0, "0 10 1\n0 20 2");
    for (int n = 0; n < 3; ++n) {
        const DemoTable::Pair pair = table.Next();
        EXPECT_EQ(pair.frequency, 20.0);
        EXPECT_EQ(pair.amplitude, 2.0);
    }
}

TEST(DemoTable, LinesWithoutARowAreRefusedWithTheirNumber)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "error reading line 1"},
        {"1000 50 1\n", "error reading line 2"},
        {"1000 50 1\n\n2000 1 1", "error reading line 2"},
        {"1000 50 1\n200 x 1", "error reading line 2"},
        {"1000 50", "error reading line 1"},
        {"-5 50 1", "error reading line 1"},
        {"1000 50 1 trailing words\r\n500\t2.5 0.25", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table_error(c.text), c.error) << c.text;
}

TEST(SignalSourceDemo, ConnectNeedsAReadableDemoFileInTheDemoFolder)
{
    DemoRig rig;
    kr7test::write_bytes(rig.demo / "bad.txt", "1000 50 1\n");
    kr7test::write_bytes(rig.work / "outside.txt", "1000 50 1");
    EXPECT_FALSE(rig.Connect(L""));
    EXPECT_EQ(rig.log.Count("demo file not entered"), 1);
    EXPECT_FALSE(rig.Connect(L"bad.txt"));
    EXPECT_EQ(rig.log.Count("demo file error error reading line 2"), 1);
    EXPECT_FALSE(rig.Connect(L"missing.txt"));
    EXPECT_EQ(rig.log.Count("demo file error error reading line 1"), 1);
    // outside.txt holds a good row, so the refusal must come from the path in the name, not from
    // the content.
    EXPECT_FALSE(rig.Connect(L"../" + rig.work.path().filename().wstring() + L"/outside.txt"));
    EXPECT_EQ(rig.log.Count("demo file error not a file name"), 1);
}

TEST(SignalSourceDemo, OptionalTablesComeFromTheWorkFolder)
{
    DemoRig rig;
    kr7test::write_bytes(rig.demo / "a.txt", "1000 50 1");
    kr7test::write_bytes(rig.work / "demo1.txt", "500 20 2");
    // The final newline makes this table unreadable. Connect still succeeds and table 2 stays
    // null, whereas the same mistake in the main demo file fails the connection.
    kr7test::write_bytes(rig.work / "demo2.txt", "500 20 2\n");
    ASSERT_TRUE(rig.Connect(L"a.txt"));
    ASSERT_NE(rig.source.Table(0), nullptr);
    ASSERT_NE(rig.source.Table(1), nullptr);
    EXPECT_EQ(rig.source.Table(1)->Rows()[0].ms, 500);
    EXPECT_EQ(rig.source.Table(2), nullptr);
    EXPECT_EQ(rig.source.Name(), L"KR7_3");
}

TEST(SignalSourceDemo, BlocksCarryTheSineTachoAndHeaders)
{
    DemoRig rig;
    kr7test::write_bytes(rig.demo / "a.txt", "0 50 1");
    rig.settings.acOn[1] = true;
    ASSERT_TRUE(rig.Connect(L"a.txt"));
    ASSERT_TRUE(rig.Start());
    int64_t n = 0;
    // Starting below zero makes sample 0, whose value is 0, count as a rise, so the first tacho
    // bit is expected.
    int32_t previous = -1;
    for (int b = 0; b < 3; ++b) {
        const std::vector<uint8_t> block = rig.Take();
        // Each of the 1024 groups holds 8 samples of two 3-byte channels and one tacho byte; 16
        // header bytes end the block.
        ASSERT_EQ(block.size(), 1024u * 49 + 16);
        for (size_t g = 0; g < 1024; ++g) {
            uint8_t tacho = 0;
            for (size_t k = 0; k < 8; ++k, ++n) {
                const double v = std::sin(2.0 * std::numbers::pi * 50.0 * static_cast<double>(n) / 32768.0) *
                                 SignalSourceDemo::kAmplitudeScale;
                const int32_t got = kr7test::sample24(&block[g * 49 + k * 6]);
                ASSERT_NEAR(got, v * 4194304.0 / 6900.0, 2.0) << n;
                ASSERT_EQ(kr7test::sample24(&block[g * 49 + k * 6 + 3]), 0);
                // Bit k marks the sample where channel 0 goes from negative to zero or above.
                // previous lives across groups and blocks, so a crossing at a border still counts.
                if (previous < 0 && got >= 0)
                    tacho = static_cast<uint8_t>(tacho | (1u << k));
                previous = got;
            }
            ASSERT_EQ(block[g * 49 + 48], tacho) << g;
        }
        const uint8_t* header = &block[block.size() - 16];
        const uint8_t expected[15] = {
            'K', 'R', '7', static_cast<uint8_t>(b), 0, 0, 0, 0x05, 0x4F, 0x0A, 0x9F, 0x0F, 0xEF, 0x15, 0x3E};
        EXPECT_EQ(std::vector<uint8_t>(header, header + 15), std::vector<uint8_t>(expected, expected + 15));
        EXPECT_EQ(header[15], XorChecksum(header, 15));
    }
    rig.source.StopTransfer();
}

TEST(SignalSourceDemo, OnlyEnabledChannelsTakeBytesAndTablesFollowTheRate)
{
    DemoRig rig;
    kr7test::write_bytes(rig.demo / "a.txt", "1000 50 1");
    rig.settings.acOn[0] = false;
    rig.settings.acOn[2] = true;
    rig.settings.sampleRate = 40000;
    ASSERT_TRUE(rig.Connect(L"a.txt"));
    ASSERT_TRUE(rig.Start());
    // 40000 is raised to 65536. The table already exists after Connect, before the rate is passed
    // on, so it has to be moved to the new rate.
    EXPECT_EQ(rig.source.GetRecordHeader().sampleRate, 65536);
    EXPECT_EQ(rig.source.Table(0)->SampleRate(), 65536.0);
    const std::vector<uint8_t> block = rig.Take();
    ASSERT_EQ(block.size(), 1024u * 25 + 16);
    // Channel 2 is on but has no table, and channel 0 has one but is off, so samples and tacho
    // bytes are all zero.
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end() - 16), std::vector<uint8_t>(1024u * 25, 0));
    rig.source.StopTransfer();
}
