/*
 * Tests the window functions laid over a block before a spectrum is taken, and the SpectralWindow
 * object that stores and applies them. The shapes are checked against reference files, closed
 * formulas and hand-counted samples. A SpectralWindow is first built for a length and then applied
 * to a frame of that same length; any other length is refused and the destination stays as it was.
 * An empty window stands for the rectangular one and simply copies. The array is kept between
 * builds until Free is called.
 */
#include "dsp/spectralwindow.h"
#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using SignalAnalysis::SpectralWindow;
using SignalAnalysis::WindowSettings;
using SignalAnalysis::WindowType;

// A code outside the list of types, as a record may hold one.
constexpr WindowType kUnknownType = static_cast<WindowType>(7);

// Fills a fresh array with the window for the given settings. The start value −1 lies outside the
// windows tested here, so a sample left unwritten is noticed.
std::vector<double> fill(const WindowSettings& s, int n, double dt = 0.001, int offset = 0)
{
    std::vector<double> w(static_cast<size_t>(n), -1.0);
    SignalAnalysis::fill_window(s, w.data(), n, dt, offset);
    return w;
}

TEST(Windows, HanningAndFlatTopMatchTheirFormulas)
{
    const std::vector<double> hann = dsptest::load("hann_1024.f64");
    const std::vector<double> flat = dsptest::load("flattop_1024.f64");
    ASSERT_EQ(hann.size(), 1024u);
    ASSERT_EQ(flat.size(), 1024u);
    EXPECT_LE(dsptest::max_abs_diff(fill({WindowType::Hanning, 0, 0}, 1024).data(), hann.data(), 1024),
              1e-15);
    EXPECT_LE(dsptest::max_abs_diff(fill({WindowType::FlatTop, 0, 0}, 1024).data(), flat.data(), 1024),
              1e-14);

    SpectralWindow w;
    w.BuildFlatTop(1024);
    EXPECT_LE(dsptest::max_abs_diff(w.Coefficients(), flat.data(), 1024), 1e-14);
    // The end values: 1 − 1.93 + 1.29 − 0.388 + 0.0322.
    EXPECT_NEAR(w.Coefficients()[0], 0.0042, 1e-15);
    EXPECT_NEAR(w.Coefficients()[1023], 0.0042, 1e-15);
}

TEST(Windows, HanningOfFivePoints)
{
    const std::vector<double> w = fill({WindowType::Hanning, 0, 0}, 5);
    // The values follow 1 − cos(2πi / (n − 1)), so the top is 2 and not 1, and both end points are
    // 0.
    const double want[] = {0, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(w[size_t(i)], want[i], 1e-15) << i;
}

TEST(Windows, OnePointWindowsAreOne)
{
    // With a single point, n − 1 is 0 and the formulas would divide by it, so this length needs a
    // value of its own.
    EXPECT_EQ(fill({WindowType::Hanning, 0, 0}, 1)[0], 1.0);
    EXPECT_EQ(fill({WindowType::FlatTop, 0, 0}, 1)[0], 1.0);
}

TEST(Windows, UnknownTypeIsHanning)
{
    EXPECT_EQ(fill({kUnknownType, 0, 0}, 64), fill({WindowType::Hanning, 0, 0}, 64));
}

TEST(Windows, TransientGateIsClosedOnBothSides)
{
    // dt 1 ms, shift 2 ms, length 3 ms, offset 10: ones at 12 … 15.
    const std::vector<double> w = fill({WindowType::Transient, 2.0f, 3.0f}, 20, 0.001, 10);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(w[size_t(i)], (i >= 12 && i <= 15) ? 1.0 : 0.0) << i;
}

TEST(Windows, ExponentialFallsToFivePercentAfterItsLength)
{
    // dt 1 ms, length 100 ms → L = 100 samples; shift 5 ms → s = 5.
    const std::vector<double> w = fill({WindowType::Exponential, 5.0f, 100.0f}, 200, 0.001, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w[size_t(i)], 0.0);
    EXPECT_EQ(w[5], 1.0);
    EXPECT_NEAR(w[105], 0.05, 1e-12);
    EXPECT_NEAR(w[6], std::exp(std::log(0.05) / 100), 1e-15);
}

TEST(Windows, ExponentialStartedBeforeTheBlock)
{
    const double c = 0.9;
    SpectralWindow w;
    // A start at −2 means that two steps of the decay have passed before the block: sample i is
    // c^(i + 2), so the first is 0.81 and the last, i = 3, is 0.9^5 ≈ 0.59.
    w.BuildExponential(4, -2, c);
    ASSERT_EQ(w.Length(), 4);
    EXPECT_NEAR(w.Coefficients()[0], c * c, 1e-15);
    EXPECT_NEAR(w.Coefficients()[3], std::pow(c, 5), 1e-15);
}

TEST(Windows, ExponentialNeverUnderflowsToZero)
{
    SpectralWindow w;
    // 0.5^1999 is far below the smallest positive double, so plain multiplication would end at 0;
    // the window must stay above it.
    w.BuildExponential(2000, 0, 0.5);
    EXPECT_GT(w.Coefficients()[1999], 0.0);
}

TEST(SpectralWindowApply, RectangularCopiesAndMismatchLeavesTheDestination)
{
    std::vector<double> src(1024, 2.0), dst(1024, 7.0);
    SpectralWindow w;
    // Length 0 is how the rectangular window is represented, and Apply then copies a frame of
    // whatever length it is given, here 1024.
    w.Build({WindowType::Rectangular, 0, 0}, 1024, 0.001, 0); // rectangular: empty window
    EXPECT_EQ(w.Length(), 0);
    EXPECT_TRUE(w.Apply(src.data(), dst.data(), 1024));
    EXPECT_EQ(dst[500], 2.0);

    std::fill(dst.begin(), dst.end(), 7.0);
    w.BuildHann(512);
    // A window of 512 on a frame of 1024 is refused before anything is written, so the 7s must all
    // survive; the in-place form leaves its data alone too.
    EXPECT_FALSE(w.Apply(src.data(), dst.data(), 1024));
    EXPECT_EQ(dst, std::vector<double>(1024, 7.0));
    EXPECT_FALSE(w.ApplyInPlace(src.data(), 1024));
    EXPECT_EQ(src[500], 2.0);
}

TEST(SpectralWindowApply, MultipliesAndKeepsItsArrayWhenShorter)
{
    SpectralWindow w;
    w.Build({WindowType::Hanning, 0, 0}, 1024, 0.001, 0);
    // Taken before the second build, so that the comparison below can tell a reused array from a
    // new one.
    const double* array = w.Coefficients();
    std::vector<double> p(1024, 3.0);
    ASSERT_TRUE(w.ApplyInPlace(p.data(), 1024));
    EXPECT_DOUBLE_EQ(p[256], 3.0 * w.Coefficients()[256]);
    EXPECT_DOUBLE_EQ(p[0], 0.0);

    w.BuildGate(100, 10, 5); // shorter: the array is reused, not shrunk
    EXPECT_EQ(w.Length(), 100);
    EXPECT_EQ(w.Capacity(), 1024);
    EXPECT_EQ(w.Coefficients(), array);
    w.Free();
    EXPECT_EQ(w.Length(), 0);
    EXPECT_EQ(w.Capacity(), 0);
}

TEST(SpectralWindowApply, APartGivesWhatTheWholeFrameGivesThereAndCopiesItsSamples)
{
    constexpr int n = 1030;
    std::vector<double> src(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        src[size_t(i)] = std::sin(0.37 * i) * 3.0 - 0.25;
    struct Case {
        // The pairs include the full frame, its second half, odd starts and lengths, the last
        // single sample and an empty part. The empty one must succeed without writing.
        WindowType type;
        int from, count;
        bool copy;
    } cases[] = {
        {WindowType::Hanning, 0, n, true},      {WindowType::Hanning, 515, 515, true},
        {WindowType::FlatTop, 3, 7, true},      {WindowType::FlatTop, 100, 333, false},
        {WindowType::Rectangular, 9, 21, true}, {WindowType::Rectangular, 9, 21, false},
        {WindowType::Hanning, 1029, 1, true},   {WindowType::Hanning, 400, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " [" << c.from << ", +" << c.count << ")");
        SpectralWindow w;
        w.Build({c.type, 0, 0}, n, 0.001, 0);
        std::vector<double> whole(static_cast<size_t>(n));
        ASSERT_TRUE(w.Apply(src.data(), whole.data(), n));
        std::vector<double> part(static_cast<size_t>(n), 7.0), copy(static_cast<size_t>(n), 7.0);
        // The data pointers are already moved to the start of the part; from is passed as well so
        // that the window is read from the matching coefficient. The last argument receives the
        // unweighted samples and may be null.
        ASSERT_TRUE(w.ApplyPart(src.data() + c.from, part.data() + c.from, c.from, c.count, n,
                                c.copy ? copy.data() + c.from : nullptr));
        for (int i = 0; i < n; ++i) {
            const bool in = i >= c.from && i < c.from + c.count;
            // Exact equality is wanted, since a frame processed in parts must not differ from one
            // processed whole. Outside the part the fill value 7 must remain.
            EXPECT_EQ(part[size_t(i)], in ? whole[size_t(i)] : 7.0) << i;
            EXPECT_EQ(copy[size_t(i)], in && c.copy ? src[size_t(i)] : 7.0) << i;
        }
    }
}

TEST(SpectralWindowApply, APartOutsideTheFrameOrAWindowOfAnotherLengthDoesNothing)
{
    constexpr int n = 512;
    const std::vector<double> src(static_cast<size_t>(n), 2.0);
    struct Case {
        // In order: a start before the frame, an end one past it (500 + 13 = 513), a count longer
        // than the frame, a negative count, and a window built for 256 samples instead of 512.
        int windowLength, from, count;
    } cases[] = {
        {n, -1, 10}, {n, 500, 13}, {n, 0, n + 1}, {n, 10, -1}, {256, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowLength << " [" << c.from << ", +" << c.count << ")");
        SpectralWindow w;
        w.BuildHann(c.windowLength);
        std::vector<double> dst(size_t(n) + 1, 7.0), copy(size_t(n) + 1, 7.0);
        // Keeps the destination pointers inside their arrays when from is −1.
        const int at = std::max(c.from, 0);
        EXPECT_FALSE(w.ApplyPart(src.data(), dst.data() + at, c.from, c.count, n, copy.data() + at));
        EXPECT_EQ(dst, std::vector<double>(size_t(n) + 1, 7.0));
        EXPECT_EQ(copy, std::vector<double>(size_t(n) + 1, 7.0));
    }
}

TEST(WindowSettingsEquality, TypeShiftAndLengthCount)
{
    EXPECT_EQ((WindowSettings{WindowType::Transient, 1.0f, 3.0f}),
              (WindowSettings{WindowType::Transient, 1.0f, 3.0f}));
    EXPECT_NE((WindowSettings{WindowType::Transient, 1.0f, 3.0f}),
              (WindowSettings{WindowType::Transient, 1.0f, 4.0f}));
    EXPECT_NE((WindowSettings{WindowType::Transient, 1.0f, 3.0f}),
              (WindowSettings{WindowType::Exponential, 1.0f, 3.0f}));
}

} // namespace
