/*
 * Builds signal generators from JSON texts, plays them sample by sample and compares the output
 * with values worked out by hand or by formula. Most tests go through Folders, which supplies the
 * context with the generator folder and the record reader; a few create a generator themselves to
 * change files between samples or to count reads. The cases run from operators, cascades and noise
 * to steps, recorded blocks and files with nested generators or sine tables. Input that cannot be
 * used is mostly expected to give zeros and not an error. The coefficient folder is process-wide
 * state, which the band test changes and puts back.
 */
#include "engine/generators/composite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "core/base/json.h"
#include "core/base/recordinfo.h"
#include "dsp/coeffiles.h"
#include "model/buffer/rawchannelblock.h"
#include "model/project/projectrecorder.h"
#include "tests/engine/generators/generator_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

using gentest::Folders;
using gentest::parse;

// A new Folders for each call, so two runs share no folder or context.
std::vector<double> run(const std::string& json, double fs, size_t count)
{
    return Folders().run(json, fs, count);
}

TEST(GeneratorOperators, SumMulAndEmptyLists)
{
    // An empty product gives 0 and not the neutral 1, and a "generators" entry that is not a list
    // counts as empty. With two constants, -1.5 x 2 = -3.
    struct Case {
        const char* json;
        double value;
    } cases[] = {
        {R"({"type": "sum"})", 0.0},
        {R"({"type": "mul"})", 0.0},
        {R"({"type": "sum", "generators": [{"type": "dc", "value": 1}, {"type": "dc", "value": 2}]})", 3.0},
        {R"({"type": "mul", "generators": [{"type": "dc", "value": -1.5}, {"type": "dc", "value": 2}]})",
         -3.0},
        {R"({"type": "mul", "generators": "not a list"})", 0.0},
    };
    for (const Case& c : cases)
        for (double v : run(c.json, 10.0, 3))
            EXPECT_EQ(v, c.value) << c.json;
}

// At 4 Hz a length of 1 s is 4 samples. The very first stage plays exactly these 4, and the stages
// after it play 5: 4 + 5 + 5 + 5 = 19 samples. The second generator has no entry in "lengths" and
// still runs as long as the first. Lengths without generators give silence.
TEST(GeneratorCascade, StagesTakeTheirLengthsAndOneMoreAfterTheFirstCycle)
{
    const std::vector<double> out = run(
        R"({"type": "cascade", "generators": [{"type": "dc", "value": 1}, {"type": "dc", "value": 2}], "lengths": [1]})",
        4.0, 19);
    const std::vector<double> expected = {1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
    EXPECT_EQ(out, expected);
    for (double v : run(R"({"type": "cascade", "lengths": [1, 2]})", 4.0, 5))
        EXPECT_EQ(v, 0.0);
}

// The variability outputs are added to the fixed values and do not scale them: the frequency is 40
// + 10 = 50 Hz and the amplitude 2 + 1 = 3.
TEST(GeneratorVariableSine, VariabilitiesAddToFrequencyAndAmplitude)
{
    const double fs = 1000.0;
    const std::vector<double> out = run(R"({"type": "variable sine", "ampl": 2, "freq": 40,
        "freq variability generator": {"type": "dc", "value": 10},
        "ampl variability generator": {"type": "dc", "value": 1}})",
                                        fs, 200);
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_NEAR(out[k], 3.0 * std::sin(2.0 * kPi * 50.0 * static_cast<double>(k) / fs), 1e-9) << k;

    // A sine used as amplitude variability takes the variable sine's
    // frequency (10 Hz) for its integration.
    const std::vector<double> nested = run(R"({"type": "variable sine", "ampl": 0, "freq": 10, "phase": 90,
        "ampl variability generator": {"type": "sine", "ampl": 1, "freq": 5, "integrations": 1}})",
                                           fs, 1);
    // With amplitude 0 and phase 90 the outer sine is 1 at sample 0, so the output is the
    // variability itself. A sine integrated once starts at -1 / (2 pi f): about -0.0159 for the
    // outer 10 Hz, where the inner 5 Hz would give -0.0318.
    EXPECT_NEAR(nested[0], -1.0 / (2.0 * kPi * 10.0), 1e-15);
}

// Both runs build a new generator that starts from the same seed, so the vectors must match
// exactly.
TEST(GeneratorNoise, UniformIsTheSeededTwisterAndRepeatable)
{
    const std::vector<double> a = run(R"({"type": "uniform", "ampl": 2})", 1000.0, 1000);
    const std::vector<double> b = run(R"({"type": "uniform", "ampl": 2})", 1000.0, 1000);
    EXPECT_EQ(a, b);
    // The first two outputs of MT19937 seeded with 5489.
    const double u = (3499211612.0 + 581869302.0 * 4294967296.0) / 18446744073709551616.0;
    // The first 32-bit output forms the low half of a 64-bit number and the second the high half;
    // divided by 2^64 this gives u of about 0.1355. Mapped from 0..1 to -2..2, the first sample is
    // about -1.458.
    EXPECT_DOUBLE_EQ(a[0], 2.0 * (2.0 * u - 1.0));
    for (double v : a) {
        // The range is half open because u can be 0 but stays below 1.
        EXPECT_GE(v, -2.0);
        EXPECT_LT(v, 2.0);
    }
}

TEST(GeneratorNoise, NormalHasTheAmplitudeAsDeviationAndDiffersPerGenerator)
{
    // With 200000 samples of deviation 4, the standard error of the mean is about 0.009, so the
    // tolerance of 0.05 leaves ample room. A much smaller n would need a wider one.
    const size_t n = 200000;
    const std::vector<double> a = run(R"({"type": "normal", "ampl": 3,
        "ampl variability generator": {"type": "dc", "value": 1}})",
                                      1000.0, n);
    const std::vector<double> b = run(R"({"type": "normal", "ampl": 4})", 1000.0, n);
    // The first noise has the amplitude 3 + 1 = 4, the same as the second, so a difference comes
    // from the random numbers and not from the scaling.
    EXPECT_NE(a, b);
    double sum = 0.0, squares = 0.0;
    for (double v : a) {
        sum += v;
        squares += v * v;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.05);
    // Deviation as the root of the mean square less the squared mean.
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 4.0, 0.05);
}

// The band of a noise is made by filters from the coefficient files:
// without them the noise cannot be band-limited, and that is said.
TEST(GeneratorNoise, ABandWhoseFiltersCannotBeMadeIsReported)
{
    struct Case {
        const char* what;
        bool files;
        double fmin, fmax;
        bool made;
    };
    // At 1000 Hz a 2.5th of the rate is 400 Hz. An upper limit of 450 Hz lies above it and needs
    // no filter, so Init succeeds even without files, while 100 Hz needs one and fails.
    const Case cases[] = {
        {"no band", false, 0.0, 0.0, true},
        {"low-pass above a 2.5th of the rate", false, 0.0, 450.0, true},
        {"high-pass without files", false, 10.0, 0.0, false},
        {"low-pass without files", false, 0.0, 100.0, false},
        {"band with the shipped files", true, 10.0, 100.0, true},
    };
    // The coefficient folder applies to the whole process. It is saved here and set again after
    // the loop; the checks inside are EXPECTs, since an ASSERT would return before it is restored.
    const std::wstring shipped = GetCoefDirectory();
    kr7test::TempDir empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCoefDirectory(c.files ? shipped : empty.path().wstring());
        // Created anew for each case and before Init, so that the count covers this case's
        // messages alone.
        MainLogCapture log;
        GeneratorBandLimit band;
        EXPECT_EQ(band.Init(1000.0, c.fmin, c.fmax), c.made);
        EXPECT_EQ(log.Count("the noise is not band-limited"), c.made ? 0 : 1);
    }
    SetCoefDirectory(shipped);
}

TEST(GeneratorSteps, RampsJumpsAndConstants)
{
    // At 4 Hz a rise of 10 in 1 s goes in steps of 2.5 and a fall from 5 to 0 in steps of 1.25. A
    // zero length jumps to its end value. The later pass is not a copy of the first: 7.5 appears
    // in the first rise and is missing from the next. If all lengths are zero, the last end value
    // is held. In the last case 0.5 s is 2 samples, so the fall from 10 to 2 goes by 4: 10, 6.
    struct Case {
        const char* json;
        std::vector<double> expected;
    } cases[] = {
        {R"({"type": "steps", "steps": [{"length": 1, "end value": 10}, {"length": 0, "end value": 5},
             {"length": 1, "end value": 0}]})",
         {0, 2.5, 5, 7.5, 5, 5, 3.75, 2.5, 0, 0, 2.5, 5, 5, 5, 3.75, 2.5, 0}},
        {R"({"type": "steps", "steps": [{"length": 0, "end value": 10}, {"length": 0, "end value": 5}]})",
         {5, 5, 5}},
        {R"({"type": "steps"})", {0, 0, 0}},
        // A negative length counts as 0.
        {R"({"type": "steps", "steps": [{"length": -1, "end value": 10}, {"length": 0.5, "end value": 2}]})",
         {10, 6, 10, 10, 10, 10}},
    };
    // The expected list also sets how many samples are played. Exact comparison works because the
    // values are sums of binary fractions.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.json, 4.0, c.expected.size()), c.expected) << c.json;
}

// A one-channel record block of 16 groups (128 samples), header at the end;
// sample k holds the code 1000 k - 50000.
struct RecordFixture {
    k7700::RecordHeader header;
    std::vector<uint8_t> block;
    // Filled by the real decoder from the same bytes, so the tests compare with decoded values and
    // need not know the scaling of the codes.
    std::vector<double> values;
    // Counts every call of the reader, also those for a name it does not know.
    int reads = 0;

    RecordFixture()
    {
        header.channelOn[0] = 1;
        header.groups = 16;
        // A group is 8 samples of 3 bytes and one extra byte, 25 bytes in all, so 16 groups take
        // 400 bytes and the header makes it 416. The codes run from -50000 to 77000 and fit in 24
        // signed bits.
        for (uint32_t g = 0; g < header.groups; ++g) {
            for (int f = 0; f < 8; ++f) {
                const int32_t code = 1000 * static_cast<int32_t>(g * 8 + f) - 50000;
                // Lowest byte first; the cast keeps the low 8 bits, which preserves the two's
                // complement of negative codes. -50000 is FF3CB0 in hex and is stored as B0, 3C,
                // FF.
                for (int b = 0; b < 3; ++b)
                    block.push_back(static_cast<uint8_t>(code >> (8 * b)));
            }
            block.push_back(0);
        }
        uint8_t head[16] = {'K', 'R', '7'};
        // The last header byte is the XOR of the 15 before it, so it must be computed after they
        // are set.
        head[15] = XorChecksum(head, 15);
        block.insert(block.end(), head, head + 16);
        k7700::RawChannelBlock decoder;
        decoder.Setup(header, false, false, false);
        decoder.Decode(block.data(), block.size());
        values = decoder.Values(0);
    }
    // The returned function captures this fixture by pointer, so the fixture must outlive the
    // context and the generators that use it.
    RecordBlockReader reader()
    {
        return
            [this](const std::wstring& name, k7700::RecordHeader& h, std::vector<uint8_t>& b, bool& first) {
                ++reads;
                if (name != L"rec")
                    return false;
                h = header;
                b = block;
                first = false;
                return true;
            };
    }
};

TEST(GeneratorFromRecord, PlaysTheStretchThenTheDelay)
{
    RecordFixture record;
    ASSERT_EQ(record.values.size(), 128u);
    // Neighbouring samples must differ, or a stretch shifted by one sample would go unnoticed.
    EXPECT_NE(record.values[10], record.values[11]);
    Folders folders;
    folders.context.recordReader = record.reader();
    GeneratorPtr generator = CreateGenerator(
        parse(R"({"type": "from record", "name": "rec", "sample1": 10, "sample2": 110, "delay": 50})"),
        folders.context);
    generator->Init(1000.0, nullptr);
    for (size_t k = 0; k < 450; ++k) {
        // The stretch from 10 up to, but not including, 110 is 100 samples; with 50 of delay the
        // pattern repeats after 150. 450 samples cover three repetitions.
        const size_t i = k % 150;
        EXPECT_EQ(generator->NextSample(), i < 100 ? record.values[10 + i] : 0.0) << k;
    }
    // Three repetitions need one read, so the samples are kept after the first.
    EXPECT_EQ(record.reads, 1);
}

TEST(GeneratorFromRecord, StretchHeldWithinTheRecordAndBadNamesGiveSilence)
{
    RecordFixture record;
    // Both limits are held to the 128 samples of the record: 100 to 4000000000 leaves 128 - 100 =
    // 28 samples, and 200 to 300 leaves none.
    struct Case {
        const char* json;
        size_t first; // first sample index played
        size_t count; // samples per repetition (no delay)
    } cases[] = {
        {R"({"type": "from record", "name": "rec"})", 0, 0}, // defaults 0: nothing
        {R"({"type": "from record", "name": "rec", "sample1": 100, "sample2": 4000000000})", 100, 28},
        {R"({"type": "from record", "name": "rec", "sample1": 200, "sample2": 300})", 128, 0},
        {R"({"type": "from record", "name": "../rec", "sample2": 10})", 0, 0},
        {R"({"type": "from record", "name": "other", "sample2": 10})", 0, 0},
    };
    for (const Case& c : cases) {
        Folders folders;
        folders.context.recordReader = record.reader();
        const std::vector<double> out = folders.run(c.json, 1000.0, 60);
        // The modulo is evaluated just when count is not 0, so the silent cases do not divide by
        // zero.
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_EQ(out[k], c.count ? record.values[c.first + k % c.count] : 0.0) << c.json << " " << k;
    }
}

// Records of a recorder folder: the first whole block of "data" is read,
// with its block header after or before the samples; a record without a
// whole block gives silence.
TEST(GeneratorFromRecord, ReadsTheFirstBlockOfARecorderRecord)
{
    RecordFixture record;
    Folders folders;
    const std::filesystem::path records = folders.dir / "records";
    k7700::RecordInfo info = k7700::RecordInfo::Default();
    info.header = record.header;
    // Moves the 16 header bytes from the end to the front and leaves the samples as they are, so
    // both layouts must play the same values.
    std::vector<uint8_t> leading(record.block.end() - 16, record.block.end());
    leading.insert(leading.end(), record.block.begin(), record.block.end() - 16);
    const std::string trailing(record.block.begin(), record.block.end());
    // "after" carries 100 bytes of a second block, which must be ignored. "short" lacks a single
    // byte of the 416, and that already means silence.
    const struct {
        const char* name;
        std::string data;
        bool plays;
    } cases[] = {
        {"after", trailing + trailing.substr(0, 100), true},
        {"before", std::string(leading.begin(), leading.end()), true},
        {"short", trailing.substr(0, trailing.size() - 1), false},
    };
    folders.context.recordReader = RecorderBlockReader(records.wstring());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = std::filesystem::path(c.name).wstring();
        std::filesystem::create_directories(records / c.name);
        // The block reader works on a record folder, so the header file has to be there beside
        // "data"; it carries the fixture's channel and group settings.
        ASSERT_EQ(k7700::ProjectRecorder::WriteHeaderFile(records.wstring(), name, info), 0);
        kr7test::write_bytes(records / c.name / "data", c.data);
        const std::vector<double> out = folders.run(
            std::string(R"({"type": "from record", "sample1": 5, "sample2": 25, "name": ")") + c.name + "\"}",
            1000.0, 40);
        // Samples 5 up to 25 are 20 values without a delay, so the 40 samples play the stretch
        // twice.
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ(out[k], c.plays ? record.values[5 + k % 20] : 0.0) << k;
    }
}

// Two writes in quick succession can end up with the same file time. Setting it relative to now,
// with a negative number for the past, makes the times clearly different.
void set_time(const std::filesystem::path& file, int seconds)
{
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(seconds));
}

TEST(GeneratorFromFile, LoadsRelativeToItsFolderAndReloadsWhenTheFileChanges)
{
    // "inner.json" is named relative to the folder of outer.json, gen/sub, and not to the
    // generator folder.
    Folders folders;
    const auto file = folders.dir / "gen" / "sub" / "inner.json";
    std::filesystem::create_directories(file.parent_path());
    kr7test::write_bytes(folders.dir / "gen" / "sub" / "outer.json",
                         R"({"type": "from file", "path": "inner.json"})");
    kr7test::write_bytes(file, R"({"type": "dc", "value": 1})");
    set_time(file, -100);
    GeneratorPtr generator =
        CreateGenerator(parse(R"({"type": "from file", "path": "sub/outer.json"})"), folders.context);
    generator->Init(4.0, nullptr);
    EXPECT_EQ(generator->NextSample(), 1.0);
    kr7test::write_bytes(file, R"({"type": "dc", "value": 2})");
    // -50 is later than the -100 set before, so the file counts as changed.
    set_time(file, -50);
    // The inner file is checked once per 4 samples, by each level.
    std::vector<double> out;
    // The first new sample still comes from the old content, since the file time is not looked at
    // on each sample. 12 samples at 4 Hz are 3 s, enough for the change to pass through both
    // levels.
    for (int k = 0; k < 12; ++k)
        out.push_back(generator->NextSample());
    EXPECT_EQ(out.front(), 1.0);
    EXPECT_EQ(out.back(), 2.0);
}

TEST(GeneratorFromFile, SelfReferenceOutsidePathsAndBadFilesGiveSilence)
{
    Folders folders;
    kr7test::write_bytes(folders.dir / "gen" / "self.json", R"({"type": "from file", "path": "self.json"})");
    kr7test::write_bytes(folders.dir / "gen" / "bad.json", R"({"type": "dc", "value": )");
    kr7test::write_bytes(folders.dir / "outside.json", R"({"type": "dc", "value": 1})");
    // The link lies inside the generator folder but leads out of it, so a check of the path text
    // alone would let it through.
    std::filesystem::create_symlink(folders.dir / "outside.json", folders.dir / "gen" / "link.json");
    kr7test::write_bytes(folders.dir / "gen" / "shocks.json", R"({"type": "shocks"})");
    // The absolute path is kept in a named string: a c_str() of a temporary
    // path would dangle inside the list.
    const std::string absolute = (folders.dir / "outside.json").string();
    for (const std::string& path :
         {std::string("self.json"), std::string("bad.json"), std::string("../outside.json"),
          std::string("link.json"), std::string("missing.json"), std::string("shocks.json"), absolute}) {
        const std::string json = std::string(R"({"type": "from file", "path": ")") + path + "\"}";
        for (double v : folders.run(json, 4.0, 10))
            EXPECT_EQ(v, 0.0) << path;
    }
}

// A file's first two lines are skipped whatever they hold. A leading space and a carriage return
// do no harm to the fields. The output amplitude is twice the file's value, so "50;1;90" gives 2
// sin(2 pi 50 t + pi / 2), and a file without a line after the header lines gives silence.
TEST(GeneratorSines, ComponentsFromTheFileWithAndWithoutPhase)
{
    Folders folders;
    kr7test::write_bytes(folders.dir / "gen" / "one.txt", "header\nheader;;\r\n 50;1;90\r\n");
    kr7test::write_bytes(folders.dir / "gen" / "two.txt", "f;A;p\n\n");
    kr7test::write_bytes(folders.dir / "gen" / "neg.txt", "\n\n100;-0.5;x\n25;abc\n");
    const double fs = 32768.0;
    const std::vector<double> sines = folders.run(R"({"type": "sines", "path": "one.txt"})", fs, 200);
    const std::vector<double> fft = folders.run(R"({"type": "sines fft", "path": "one.txt"})", fs, 200);
    for (size_t k = 0; k < sines.size(); ++k) {
        const double t = static_cast<double>(k) / fs;
        EXPECT_NEAR(sines[k], 2.0 * std::sin(2.0 * kPi * 50.0 * t + kPi / 2.0), 1e-9) << k;
        // "sines fft" does not use the phase field.
        EXPECT_NEAR(fft[k], 2.0 * std::sin(2.0 * kPi * 50.0 * t), 1e-9) << k;
    }
    for (const char* json :
         {R"({"type": "sines", "path": "two.txt"})", R"({"type": "sines fft", "path": "two.txt"})",
          R"({"type": "sines", "path": "../x.txt"})", R"({"type": "sines fft", "path": "missing.txt"})"})
        for (double v : folders.run(json, fs, 10))
            EXPECT_EQ(v, 0.0) << json;
    // A negative amplitude value is a phase of 180 degrees; bad fields are 0.
    const std::vector<double> neg = folders.run(R"({"type": "sines fft", "path": "neg.txt"})", fs, 10);
    // -0.5 doubled gives an amplitude of -1 at 100 Hz. The line "25;abc" has amplitude 0 and adds
    // nothing.
    for (size_t k = 0; k < neg.size(); ++k)
        EXPECT_NEAR(neg[k], -std::sin(2.0 * kPi * 100.0 * static_cast<double>(k) / fs), 1e-9);
}

// "sines fft": the table holds the first 65536 samples of the sum of
// 2 x A x sin(2 pi f t) at the rate, each component at its own frequency,
// and plays again from its first sample whatever the rate and frequencies.
TEST(GeneratorSinesFft, TableOfTheSumRepeatsEvery65536Samples)
{
    // Holds the amplitude as played, twice the value in the file: 1 there is 2.0 here, and -0.25
    // is -0.5.
    struct Tone {
        double freq, ampl;
    };
    struct Case {
        const char* name;
        double fs;
        const char* lines;       // the file after its two header lines
        std::vector<Tone> tones; // what the table holds
    };
    // At 32768 Hz the table lasts 2 s, in which 50.3 Hz makes 100.6 cycles, so the repeat does not
    // join smoothly and the frequency must not be rounded to make it fit. At 1000 Hz the same
    // 65536 samples last about 65.5 s.
    const Case cases[] = {
        {"a frequency off the half-hertz grid kept", 32768.0, "50.3;1;30\n", {{50.3, 2.0}}},
        {"a negative amplitude", 65536.0, "1000;-0.25\n", {{1000.0, -0.5}}},
        {"two tones and a negative frequency",
         32768.0,
         "123.45;0.5\n-20;0.5\n",
         {{123.45, 1.0}, {-20.0, 1.0}}},
        {"the table is longer than the 2 s at a low rate", 1000.0, "7.1;1\n", {{7.1, 2.0}}},
    };
    Folders folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kr7test::write_bytes(folders.dir / "gen" / "tones.txt", std::string("f;A;phase\n\n") + c.lines);
        const size_t length = GeneratorSinesFft::kTableLength;
        ASSERT_EQ(length, 65536u);
        const std::vector<double> out =
            folders.run(R"({"type": "sines fft", "path": "tones.txt"})", c.fs, length + 1000);
        // Keeps the largest deviation and its sample, so that a wrong table gives one message and
        // not up to 65536.
        double worst = 0.0;
        size_t at = 0;
        for (size_t k = 0; k < length; ++k) {
            double expected = 0.0;
            for (const Tone& tone : c.tones)
                expected += tone.ampl * std::sin(2.0 * kPi * tone.freq * static_cast<double>(k) / c.fs);
            if (std::abs(out[k] - expected) > worst) {
                worst = std::abs(out[k] - expected);
                at = k;
            }
        }
        EXPECT_LT(worst, 1e-9) << "at sample " << at;
        // The repeat comes from the same table, so sample 65536 must equal sample 0 exactly, with
        // no tolerance.
        for (size_t k = length; k < out.size(); ++k)
            ASSERT_EQ(out[k], out[k - length]) << k;
    }
}

} // namespace
