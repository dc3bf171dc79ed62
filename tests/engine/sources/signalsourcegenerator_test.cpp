/*
 * Runs a signal source that is fed by a JSON file of generators and compares its raw blocks with
 * values worked out in the tests. A rig writes the file to a temporary folder, selects it by name,
 * and takes the source through connecting, channel settings and start before blocks are taken. AC
 * samples and tacho bits fill the body of a block, while DC values travel in its 16-byte header.
 * Other tests cover the conversion to counts, the handling of bad files, and saving and loading.
 */
#include "engine/sources/signalsourcegenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/source_blocks.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

// A generator source on a temporary generators folder; blocks taken through
// the ring as the device takes them.
struct GeneratorRig {
    MainLogCapture log;
    kr7test::TempDir dir;
    ModulSettings modul;
    InstrumentStatus status;
    SignalSourceGenerator source;
    k7700::SignalSourceSettings settings;

    GeneratorRig()
    {
        status.Reset(false, 0, L"Test", L"TEST");
        // The source reports to this listener, so a failed start can be checked through the error
        // code in status.
        source.SetListener(&status);
        source.SetGeneratorFolder(dir.path().wstring());
        modul.boardNumber = 2;
        settings.sampleRate = 32768;
    }
    // Writes the file and starts; false when the start fails.
    bool Start(const std::string& json, std::vector<bool> acOn = {true})
    {
        kr7test::write_bytes(dir / "g.json", json);
        modul.SetGeneratorSource(L"g.json");
        return StartNamed(acOn);
    }
    bool StartNamed(std::vector<bool> acOn)
    {
        // All four flags are rewritten on each start, and channels beyond the end of the given
        // list are switched off.
        for (int c = 0; c < 4; ++c)
            settings.acOn[c] = c < static_cast<int>(acOn.size()) && acOn[static_cast<size_t>(c)];
        return source.SetModul(&modul) && source.Connect() && source.SetChannels(settings) &&
               source.ApplySettings() && source.StartTransfer(0);
    }
    std::vector<uint8_t> Take() { return kr7test::take_block(source); }
};

TEST(SignalSourceGenerator, SineOnTheFirstChannelAndZeroElsewhere)
{
    GeneratorRig rig;
    ASSERT_TRUE(rig.Start(R"({"AC1": {"type": "sine", "ampl": 1000, "freq": 100}, "other": 5})"));
    CString name;
    rig.source.GetName(name);
    EXPECT_EQ(rig.source.Name(), L"KR7_2");
    size_t k = 0;
    for (int b = 0; b < 3; ++b) {
        const std::vector<uint8_t> block = rig.Take();
        // One channel gives groups of 8 * 3 + 1 = 25 bytes, and 1024 * 25 + 16 = 25616.
        ASSERT_EQ(block.size(), 25616u);
        for (size_t g = 0; g < 1024; ++g) {
            for (size_t f = 0; f < 8; ++f, ++k) {
                // k is not reset between blocks, so a jump in phase at a block border would fail
                // here.
                const double v = 1000.0 * std::sin(2.0 * kPi * 100.0 * static_cast<double>(k) / 32768.0);
                const int32_t got = kr7test::sample24(&block[g * 25 + f * 3]);
                ASSERT_NEAR(got, v * 4194304.0 / 6900.0, 1.0) << k;
                ASSERT_EQ(got, SignalSourceGenerator::AcCount(v)) << k;
            }
            ASSERT_EQ(block[g * 25 + 24], 0) << "no tacho";
        }
        const uint8_t* header = &block[block.size() - 16];
        EXPECT_EQ(std::string(header, header + 3), "KR7");
        EXPECT_EQ(header[3], b);
        for (int i = 4; i < 15; ++i)
            EXPECT_EQ(header[i], 0);
        EXPECT_EQ(header[15], XorChecksum(header, 15));
    }
    // A stop ends the taking at once, though the ring holds more blocks.
    rig.source.StopTransfer();
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(rig.source.GetBlock(block, length));
}

// The generator file's "sines fft" source, a file of tones beside it: the
// blocks carry the tones at the board's rate from the first sample on, past
// the table's 65536 samples (8 blocks) without a break, as both tones fit a
// whole number of periods into the table.
TEST(SignalSourceGenerator, SinesFftTonesRunOnAcrossBlocksAndThePeriod)
{
    GeneratorRig rig;
    kr7test::write_bytes(rig.dir / "tones.txt", "f;A;phase\n\n100;1000;45\n2500;-500\n");
    ASSERT_TRUE(rig.Start(R"({"AC1": {"type": "sines fft", "path": "tones.txt"}})"));
    const double countsPerUnit = 4194304.0 / 6900.0;
    double worst = 0.0;
    size_t k = 0;
    // The table's 65536 samples last 2 seconds at this rate, which is 200 periods of 100 Hz and
    // 5000 of 2500 Hz. Nine blocks are 73728 samples, enough to pass its end.
    for (int b = 0; b < 9; ++b) {
        const std::vector<uint8_t> block = rig.Take();
        ASSERT_EQ(block.size(), 25616u);
        for (size_t g = 0; g < 1024; ++g) {
            for (size_t f = 0; f < 8; ++f, ++k) {
                const double t = static_cast<double>(k) / 32768.0;
                // The rows with amplitudes 1000 and -500 are expected as sines of twice that size,
                // 2000 and -1000. The 45 in the phase column does not shift the expected signal.
                const double v =
                    2000.0 * std::sin(2.0 * kPi * 100.0 * t) - 1000.0 * std::sin(2.0 * kPi * 2500.0 * t);
                const int32_t got = kr7test::sample24(&block[g * 25 + f * 3]);
                worst = std::max(worst, std::abs(got - v * countsPerUnit));
            }
        }
    }
    // Within the conversion to whole counts.
    EXPECT_LT(worst, 1.0);
    EXPECT_GT(k, 65536u);
    rig.source.StopTransfer();
}

TEST(SignalSourceGenerator, SampleConversions)
{
    // The scale is 4194304 counts per 6900 units, cut toward zero: 12000 gives 7294441.7 and so
    // 7294441. Beyond 12000 the two signs differ: a larger value gives the 24-bit maximum 8388607,
    // while one below -12000 keeps the count of -12000. NAN gives 0.
    struct Ac {
        double value;
        int32_t count;
    } ac[] = {{6900.0, 4194304},
              {12000.0, 7294441},
              {12000.5, 8388607},
              {-12000.5, -7294441},
              {-6900.0, -4194304},
              {0.0001, 0},
              {NAN, 0}};
    for (const Ac& c : ac)
        EXPECT_EQ(SignalSourceGenerator::AcCount(c.value), c.count) << c.value;
    // The scale is 32768 per 24100 units, so 100 gives 135.97, cut to 135. 24100 itself gives
    // 32768, one more than 16 signed bits hold, and is expected as -32768. A value far out of
    // range gives 0.
    struct Dc {
        double value;
        int16_t word;
    } dc[] = {{24100.0, -32768}, {100.0, 135}, {-100.0, -135}, {1e30, 0}};
    for (const Dc& c : dc)
        EXPECT_EQ(SignalSourceGenerator::DcWord(c.value), c.word) << c.value;
}

TEST(SignalSourceGenerator, FourChannelsDcWordsAndTachoPulses)
{
    GeneratorRig rig;
    rig.modul.tacho.trigThreshold = 2.5f; // 2500 in generator units, rising
    ASSERT_TRUE(rig.Start(R"({"AC1": {"type": "dc", "value": 6900}, "AC3": {"type": "dc", "value": -6900},
        "DC1": {"type": "dc", "value": 100}, "DC4": {"type": "cascade", "lengths": [1],
            "generators": [{"type": "dc", "value": 24100}, {"type": "dc", "value": -100}]},
        "TACHO": {"type": "square", "ampl": 5000, "freq": 256}})",
                          {true, true, true, true}));
    std::vector<int> pulses;
    size_t k = 0;
    for (int b = 0; b < 6; ++b) {
        const std::vector<uint8_t> block = rig.Take();
        ASSERT_EQ(block.size(), 99344u);
        for (size_t g = 0; g < 1024; ++g) {
            EXPECT_EQ(kr7test::sample24(&block[g * 97]), 4194304);
            // AC2 is switched on but has no generator, so it still takes its 3 bytes and they are
            // zero.
            EXPECT_EQ(kr7test::sample24(&block[g * 97 + 3]), 0);
            EXPECT_EQ(kr7test::sample24(&block[g * 97 + 6]), -4194304);
            for (int f = 0; f < 8; ++f, ++k)
                if (block[g * 97 + 96] & (1u << f))
                    pulses.push_back(static_cast<int>(k));
        }
        const uint8_t* header = &block[block.size() - 16];
        EXPECT_EQ(header[7], 0x00);
        EXPECT_EQ(header[8], 0x87); // 100 -> 135, most significant byte first
        // A DC generator gives one value per block: 4 blocks per second.
        if (b < 4) {
            EXPECT_EQ(header[13], 0x80);
            EXPECT_EQ(header[14], 0x00);
        } else {
            EXPECT_EQ(header[13], 0xFF);
            EXPECT_EQ(header[14], 0x79); // -135
        }
    }
    // One pulse per period of 128 samples, where the square rises (the
    // accumulated phase may put a rise one sample later).
    EXPECT_NEAR(static_cast<double>(pulses.size()), 6.0 * 8192.0 / 128.0, 1.0);
    for (size_t i = 1; i < pulses.size(); ++i)
        EXPECT_NEAR(pulses[i] - pulses[i - 1], 128, 1);
    rig.source.StopTransfer();
}

TEST(SignalSourceGenerator, SettingsRoundTheRateAndEnableTheFirstChannel)
{
    // 40000 goes up to 65536 and 100 up to 32768, while 300000 stays as requested. With all
    // channels off the first is switched on anyway, so a block still has the one-channel length.
    struct Case {
        int32_t requested;
        int32_t rate;
    } cases[] = {{40000, 65536}, {300000, 300000}, {32768, 32768}, {100, 32768}};
    for (const Case& c : cases) {
        GeneratorRig rig;
        rig.settings.sampleRate = c.requested;
        ASSERT_TRUE(rig.Start(R"({})", {false, false, false, false}));
        EXPECT_EQ(rig.source.GetRecordHeader().sampleRate, c.rate);
        EXPECT_EQ(rig.source.GetRecordHeader().channelOn[0], 1);
        EXPECT_EQ(rig.source.DataBlockLength(), 25616u);
        rig.source.StopTransfer();
    }
}

TEST(SignalSourceGenerator, BlockNumbersWrapAfter256)
{
    GeneratorRig rig;
    ASSERT_TRUE(rig.Start(R"({"AC1": {"type": "nul"}})"));
    // Offset 25616 - 13 is byte 3 of the header, the block number. Blocks 256 and 257 must read 0
    // and 1 again.
    for (int b = 0; b < 258; ++b)
        ASSERT_EQ(rig.Take()[25616 - 13], static_cast<uint8_t>(b)) << b;
    rig.source.StopTransfer();
}

TEST(SignalSourceGenerator, BadFilesReportErrorTen)
{
    struct Case {
        const char* name;
        const char* content; // null: not written
    } cases[] = {
        {"", nullptr},
        {"missing.json", nullptr},
        {"bad.json", "{\"AC1\": "},
        {"refused.json", R"({"AC1": {"type": "shocks", "ampl": 1}})"},
        {"template.json", R"({"AC1": {"type": "from template", "file": "none.json"}})"},
        {"../outside.json", nullptr},
    };
    for (const Case& c : cases) {
        // A new rig per case keeps the error code of one case from satisfying the next.
        GeneratorRig rig;
        // The content is valid, so the last case can only be refused because its name leads out of
        // the generator folder.
        kr7test::write_bytes(rig.dir.path().parent_path() / "outside.json", "{}");
        if (c.content)
            kr7test::write_bytes(rig.dir / c.name, c.content);
        rig.modul.SetGeneratorSource(sys::utf8_to_wide(c.name));
        EXPECT_FALSE(rig.StartNamed({true})) << c.name;
        EXPECT_EQ(rig.status.GetErrorCode(), InstrumentStatus::ERROR_FILE_OPEN) << c.name;
        EXPECT_FALSE(rig.source.IsRunning()) << c.name;
    }
}

TEST(SignalSourceGenerator, SavedFileLoadsTheSameGenerators)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "a.json", R"({"AC2": {"type": "sine", "ampl": 3, "freq": 7},
        "DC1": {"type": "dc", "value": 2}, "TACHO": {"type": "needle", "ampl": 1, "freq": 3}, "AC1": null})");
    SignalSourceGenerator first, second;
    first.SetGeneratorFolder(dir.path().wstring());
    second.SetGeneratorFolder(dir.path().wstring());
    first.LoadGeneratorFile((dir / "a.json").wstring());
    first.SaveGeneratorFile((dir / "b.json").wstring());
    second.LoadGeneratorFile((dir / "b.json").wstring());
    second.SaveGeneratorFile((dir / "c.json").wstring());
    const std::string saved = kr7test::read_bytes(dir / "b.json");
    // The first saved file is compared with its own reload, not with a.json, whose layout and null
    // entry need not survive. Equal bytes show that loading and saving again loses nothing that
    // was written.
    EXPECT_EQ(saved, kr7test::read_bytes(dir / "c.json"));
    EXPECT_NE(saved.find("\"AC2\""), std::string::npos);
    // A null entry counts as no generator and is left out when saving.
    EXPECT_EQ(saved.find("\"AC1\""), std::string::npos);
    // The folders in this path do not exist, and saving has to throw instead of failing silently.
    EXPECT_THROW(first.SaveGeneratorFile((dir / "no" / "such" / "d.json").wstring()), GeneratorError);
}

} // namespace
