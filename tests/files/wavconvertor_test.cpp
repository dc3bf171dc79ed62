// The "Export to wav" job over real data buffers: the samples and marks of
// the written files, the orbit's two files, and a write that fails.

#include "files/wavconvertor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/sys/fakeclock.h"
#include "tests/files/jobrun_testutil.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;
using namespace buftest;

namespace
{

// Reads a little-endian signed count of width bytes. There is no bounds check, so the caller must
// make sure that at + width lies within the bytes.
int32_t sample_at(const std::string& bytes, size_t at, int width)
{
    uint32_t u = 0;
    for (int b = 0; b < width; ++b)
        u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(b)])) << (8 * b);
    // Flipping the sign bit and then subtracting its weight extends the sign from any width. With
    // three bytes FF FF FF, 0xFFFFFF becomes 0x7FFFFF, and less 0x800000 that gives -1.
    const uint32_t sign = 1u << (8 * width - 1);
    return static_cast<int32_t>((u ^ sign)) - static_cast<int32_t>(sign);
}

uint32_t u32_at(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(sample_at(bytes, at, 4));
}

// The two channels of a written file: signal counts and mark counts.
struct Written {
    std::vector<int32_t> signal;
    std::vector<int32_t> marks;
    uint32_t rate = 0;
};

// Splits the interleaved frames into signal and marks. A file shorter than 188 bytes gives empty
// lists and a rate of 0, so the size checks of the tests fail instead of reading past the end.
Written read_written(const fs::path& file, int width)
{
    const std::string bytes = kr7test::read_bytes(file);
    Written w;
    if (bytes.size() < 188)
        return w;
    w.rate = u32_at(bytes, 24);
    // The samples start at byte 188, and the four bytes before them hold their size in bytes. At
    // width 3 a frame takes 6 bytes, so a size of 36 means 6 frames.
    const size_t data = 76 + 2 * 56;
    const size_t frames = u32_at(bytes, data - 4) / (2 * static_cast<size_t>(width));
    for (size_t i = 0; i < frames; ++i) {
        // The signal comes first in each frame. At width 3, frame 1 has its signal at byte 194 and
        // its mark at 197.
        w.signal.push_back(sample_at(bytes, data + i * 2 * width, width));
        w.marks.push_back(sample_at(bytes, data + i * 2 * width + width, width));
    }
    return w;
}

// Commits x[i] = base + 3 i, y[i] = -base - i and mark bytes i % 3.
bool commit_orbit(DataBuffer& buffer, double base)
{
    auto& o = dynamic_cast<DataBufferOrbit&>(buffer);
    // Held until the commit returns, so that the arrays and the header change together.
    std::lock_guard guard(o.GetLock());
    const uint32_t n = o.header.valueCount;
    o.Allocate(n);
    for (uint32_t i = 0; i < n; ++i) {
        o.x[i] = base + 3.0 * i;
        o.y[i] = -base - i;
        o.statusBytes[i] = static_cast<uint8_t>(i % 3);
    }
    // Starting from the buffer's own header keeps valueCount equal to the length of the arrays
    // just filled.
    DataRecordHeader h = o.header;
    h.time = at(5);
    h.firstTime = at(5);
    h.readingsDone = 1;
    return o.CommitRecord(h, false, false);
}

class WavConvertorJob : public ::testing::Test
{
  protected:
    sys::FakeClock clock;
    // Declared after the clock it refers to, and so destroyed before it.
    sys::ScopedClock scoped{clock};
    MainLogCapture log;
    kr7test::TempDir dir;
};

} // namespace

// A dot counts only inside the last path component and not as its first character. That is why
// "/d.x/run" and "/d/.wav" get the suffix at their very end.
TEST(WavConvertorPaths, SuffixGoesBeforeTheNamesLastDot)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* a;
    } cases[] = {{L"run.wav", L"run_A.wav"},
                 {L".wav", L".wav_A"},
                 {L"/d/.wav", L"/d/.wav_A"},
                 {L"/d.x/run", L"/d.x/run_A"},
                 {L"/d/a.b.wav", L"/d/a.b_A.wav"}};
    for (const Case& c : cases)
        EXPECT_EQ(WavConvertor::SuffixedPath(c.path, L"_A"), c.a);
}

TEST_F(WavConvertorJob, OnlySignalsWithACurrentRecordCanExport)
{
    EXPECT_FALSE(WavConvertor::CanExport(nullptr));
    EXPECT_EQ(WavConvertor::GetDefaultFullScale(nullptr), 0.0);
    auto time = make_buffer(time_type());
    EXPECT_FALSE(WavConvertor::CanExport(time.get())); // no record yet
    ASSERT_TRUE(commit_time(*time, -7.5, 5, false));   // -7.5 .. -4.5
    {
        // The extremes the processor's output sets with the values.
        auto& t = dynamic_cast<DataBufferTime&>(*time);
        // The inner block releases the lock before the export functions are called on the same
        // buffer.
        std::lock_guard guard(t.GetLock());
        t.minimum = -7.5;
        t.maximum = -4.5;
    }
    EXPECT_TRUE(WavConvertor::CanExport(time.get()));
    // The larger magnitude of the two extremes: 7.5 from -7.5, not 4.5 from -4.5.
    EXPECT_EQ(WavConvertor::GetDefaultFullScale(time.get()), 7.5);
    auto spectrum = make_buffer(type_record(DT_SPEC));
    EXPECT_FALSE(WavConvertor::CanExport(spectrum.get()));
    WavConvertor job;
    // The buffer can be exported, as checked above, but Init takes 0 and 1 as encodings and
    // refuses 2.
    EXPECT_THROW(job.Init(time.get(), (dir / "x.wav").wstring(), 1.0, 2), std::invalid_argument);
}

TEST_F(WavConvertorJob, TimeSignalIsWrittenScaledToTheFullScaleWithItsMarks)
{
    const DataCellTypeParam type = time_type(6);
    auto time = make_buffer(type);
    ASSERT_TRUE(commit_time(*time, -2.5, 5, false)); // -2.5, -1.5 .. 2.5; marks 1 .. 6
    for (int encoding : {0, 1}) {
        SCOPED_TRACE(encoding);
        // Encoding 0 writes three bytes a sample and encoding 1 writes two.
        const int width = encoding == 0 ? 3 : 2;
        const int32_t maxCount = encoding == 0 ? 0x7FFFFF : 0x7FFF;
        const fs::path file = dir / ("t" + std::to_string(encoding) + ".wav");
        WavConvertor job;
        job.Init(time.get(), file.wstring(), 2.0, encoding);
        JobRun run(job);
        run.ToEnd();
        EXPECT_TRUE(run.questions.empty());
        EXPECT_EQ(job.GetPercent(), 100);
        const Written w = read_written(file, width);
        EXPECT_EQ(w.rate, static_cast<uint32_t>(type.GetSampleRate()));
        ASSERT_EQ(w.signal.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            // In two bytes a count is worth 2.0 / 32767, so 0.5 gives 8191.75 and is written as
            // 8192, while 2.5 is held at 32767 and -2.5 at -32768.
            const double value = -2.5 + static_cast<double>(i);
            // Beyond the full scale of 2.0: the largest or smallest count.
            const int32_t expected = value >= 2.0 ? maxCount
                                     : value <= -2.0
                                         ? -maxCount - 1
                                         : static_cast<int32_t>(std::lround(value / (2.0 / maxCount)));
            EXPECT_EQ(w.signal[i], expected) << i;
            // Odd mark bytes are written as the largest count and even ones as 0, so the marks 1
            // .. 6 alternate, starting high.
            EXPECT_EQ(w.marks[i], (i + 1) % 2 == 1 ? maxCount : 0) << i;
        }
    }
}

TEST_F(WavConvertorJob, OrbitWritesTwoFilesAndAFailedFirstFileStopsTheSecond)
{
    auto orbit = make_buffer(type_record(DT_ORBIT));
    ASSERT_TRUE(commit_orbit(*orbit, 10.0));
    const uint32_t n = orbit->currentHeader->valueCount;
    // With three or more values the mark bytes 0, 1 and 2 all occur.
    ASSERT_GT(n, 2u);
    {
        WavConvertor job;
        job.Init(orbit.get(), (dir / "run.wav").wstring(), 100000.0, 0);
        JobRun run(job);
        run.ToEnd();
        EXPECT_TRUE(run.questions.empty());
        EXPECT_EQ(job.GetPercent(), 100);
        const Written a = read_written(dir / "run_A.wav", 3);
        const Written b = read_written(dir / "run_B.wav", 3);
        ASSERT_EQ(a.signal.size(), n);
        ASSERT_EQ(b.signal.size(), n);
        // One count is about 0.0119, so the first x of 10.0 gives 838.86 and is written as 839,
        // and the first y as -839.
        const double perCount = 100000.0 / 0x7FFFFF;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(a.signal[i], std::lround((10.0 + 3.0 * i) / perCount)) << i;
            ASSERT_EQ(b.signal[i], std::lround((-10.0 - i) / perCount)) << i;
            // Of the mark bytes 0, 1 and 2 only 1 is odd. Both files must carry the same marks.
            ASSERT_EQ(a.marks[i], i % 3 == 1 ? 0x7FFFFF : 0) << i;
            ASSERT_EQ(b.marks[i], a.marks[i]) << i;
        }
    }
    // A folder that does not exist: the user is told, nothing counts as
    // done and the second file is not tried.
    WavConvertor job;
    job.Init(orbit.get(), (dir / "missing" / "run.wav").wstring(), 1.0, 0);
    JobRun run(job);
    run.ToEnd();
    // Trying the second file in the same missing folder would have raised another question.
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0], L"Writing error");
    EXPECT_EQ(job.GetPercent(), 0);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}
