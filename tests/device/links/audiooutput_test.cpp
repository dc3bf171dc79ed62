#include "device/links/audiooutput.h"

#include "model/buffer/wavfile.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The null output's capture file as a reader sees it at any moment: the
// header, and the frames of a stereo file as (left, right) pairs.
struct Captured {
    k7700::WavHeader header;
    int result = -1;
    std::vector<int16_t> samples;

    explicit Captured(const std::filesystem::path& file)
    {
        const std::string bytes = kr7test::read_bytes(file);
        std::istringstream in(bytes);
        result = header.Read(in, bytes.size());
        if (result != k7700::WAV_READ_OK)
            return;
        const std::size_t start = static_cast<std::size_t>(in.tellg());
        samples.resize(header.dataSize / 2);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data() + start, samples.size() * 2);
    }
};

// An output of 1000 stereo frames at 8000 Hz on a clock the test moves;
// frame i of the loop holds (i, -i).
class NullOutputCapture : public ::testing::Test
{
  protected:
    static constexpr uint32_t kFrames = 1000;

    void SetUp() override
    {
        ASSERT_TRUE(out.Create(8000, 2, kFrames * 4));
        Fill([](uint32_t i) { return static_cast<int16_t>(i); });
    }
    template <class F> void Fill(F value)
    {
        std::vector<int16_t> loop(2 * kFrames);
        for (uint32_t i = 0; i < kFrames; ++i) {
            loop[2 * i] = value(i);
            loop[2 * i + 1] = static_cast<int16_t>(-value(i));
        }
        ASSERT_TRUE(out.Write(0, reinterpret_cast<const uint8_t*>(loop.data()), kFrames * 4));
    }
    // The left samples of the file; every right one must be its negation.
    std::vector<int16_t> Left(const Captured& file)
    {
        std::vector<int16_t> left;
        for (std::size_t k = 0; k + 1 < file.samples.size(); k += 2) {
            EXPECT_EQ(file.samples[k + 1], -file.samples[k]) << k;
            left.push_back(file.samples[k]);
        }
        return left;
    }
    static std::vector<int16_t> Run(uint32_t from, uint32_t count)
    {
        std::vector<int16_t> v;
        for (uint32_t k = 0; k < count; ++k)
            v.push_back(static_cast<int16_t>((from + k) % kFrames));
        return v;
    }
    static std::vector<int16_t> Join(std::vector<int16_t> a, const std::vector<int16_t>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    kr7test::TempDir dir;
    std::filesystem::path file = dir / "heard.wav";
    uint64_t now = 0; // microseconds
    std::unique_ptr<NullAudioOutput> owned =
        std::make_unique<NullAudioOutput>([this] { return now; }, file.string());
    NullAudioOutput& out = *owned;
};

TEST_F(NullOutputCapture, WritesWhatItConsumesRoundTheLoopAndKeepsTheFileReadable)
{
    // Created: an empty file of the created format.
    {
        const Captured empty(file);
        ASSERT_EQ(empty.result, k7700::WAV_READ_OK);
        EXPECT_EQ(empty.header.formatTag, k7700::WAV_TAG_PCM);
        EXPECT_EQ(empty.header.channels, 2);
        EXPECT_EQ(empty.header.sampleRate, 8000u);
        EXPECT_EQ(empty.header.bitsPerSample, 16);
        EXPECT_EQ(empty.header.blockAlign, 4);
        EXPECT_EQ(empty.header.dataSize, 0u);
    }
    // Nothing is consumed before play.
    now += 100000;
    uint32_t position = 0;
    ASSERT_TRUE(out.GetPlayPosition(position));
    EXPECT_TRUE(Captured(file).samples.empty());

    ASSERT_TRUE(out.Play());
    now += 50000; // 400 frames
    ASSERT_TRUE(out.GetPlayPosition(position));
    EXPECT_EQ(position, 1600u);
    // Readable while the output lives: the header follows every append.
    EXPECT_EQ(Left(Captured(file)), Run(0, 400));

    now += 100000; // 800 more, round the loop's end
    out.Stop();
    const Captured stopped(file);
    EXPECT_EQ(stopped.header.dataSize, 1200u * 4u);
    EXPECT_EQ(Left(stopped), Run(0, 1200));

    // Stopped: nothing more; played again from where it stopped.
    now += 100000;
    ASSERT_TRUE(out.Play());
    now += 12500; // 100 frames
    ASSERT_TRUE(out.SetPlayPosition(0));
    now += 6250; // 50 frames from the loop's start
    ASSERT_TRUE(out.GetPlayPosition(position));
    EXPECT_EQ(Left(Captured(file)), Join(Join(Run(0, 1200), Run(200, 100)), Run(0, 50)));
}

TEST_F(NullOutputCapture, KeepsWhatPlayedBeforeAWriteOverIt)
{
    ASSERT_TRUE(out.Play());
    now += 25000; // 200 frames of the first content play
    // The new content replaces frames 0 to 999; the 200 played stay as
    // they sounded, the next 100 are the new ones.
    Fill([](uint32_t i) { return static_cast<int16_t>(5000 + i); });
    now += 12500;
    out.Stop();
    std::vector<int16_t> want = Run(0, 200);
    for (uint32_t i = 200; i < 300; ++i)
        want.push_back(static_cast<int16_t>(5000 + i));
    EXPECT_EQ(Left(Captured(file)), want);
}

TEST_F(NullOutputCapture, ANewCreateBeginsTheFileAnewInItsFormatAndTheEndWritesTheRest)
{
    ASSERT_TRUE(out.Play());
    now += 25000;
    ASSERT_TRUE(out.Create(4000, 1, 2000));
    EXPECT_EQ(Captured(file).header.dataSize, 0u);
    const std::vector<int16_t> mono(1000, 1234);
    ASSERT_TRUE(out.Write(0, reinterpret_cast<const uint8_t*>(mono.data()), 2000));
    ASSERT_TRUE(out.Play());
    now += 50000; // 200 frames, captured when the output goes
    owned.reset();
    const Captured file2(file);
    EXPECT_EQ(file2.header.channels, 1);
    EXPECT_EQ(file2.header.sampleRate, 4000u);
    EXPECT_EQ(file2.samples, std::vector<int16_t>(200, 1234));
}

TEST(NullAudioOutputCapture, TheEnvironmentNamesTheFileAndAnUnwritableOneOnlyLosesTheCapture)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    struct Case {
        std::filesystem::path file;
        bool written;
    };
    const Case cases[] = {
        {dir / "env.wav", true},
        {dir / "no-such-folder" / "env.wav", false},
    };
    for (const Case& c : cases) {
        ::setenv("KR7_AUDIO_CAPTURE", c.file.c_str(), 1);
        uint64_t now = 0;
        NullAudioOutput out([&now] { return now; });
        ::unsetenv("KR7_AUDIO_CAPTURE");
        const int errors = log.Count("AUDIO CAPTURE ERROR: cannot write");
        // The sound plays either way.
        ASSERT_TRUE(out.Create(8000, 1, 3200));
        ASSERT_TRUE(out.Play());
        now += 100000; // 800 frames
        uint32_t position = 0;
        ASSERT_TRUE(out.GetPlayPosition(position));
        EXPECT_EQ(position, 1600u);
        EXPECT_EQ(std::filesystem::exists(c.file), c.written) << c.file;
        EXPECT_EQ(log.Count("AUDIO CAPTURE ERROR: cannot write"), errors + (c.written ? 0 : 1)) << c.file;
        if (c.written) {
            EXPECT_EQ(Captured(c.file).header.dataSize, 800u * 2u);
        }
    }
    EXPECT_TRUE(audio_capture_path().empty());
}

} // namespace
