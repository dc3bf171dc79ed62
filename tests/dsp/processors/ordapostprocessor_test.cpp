/*
 * Checks how several windows and single-line values are served from one shared order block. A test
 * registers the spectra and values it wants with an OrdaPostProcessor that points at an
 * OrderBlock, and keeps the returned result pointers; Process fills those results from the block's
 * current samples. Process can leave a window applied to the block itself, so fresh samples are
 * loaded before it is called again. Expected numbers come from tones of known amplitude and phase
 * or from a directly summed transform.
 */
#include "dsp/processors/ordapostprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr WindowSettings kRect{WindowType::Rectangular, 0.0f, 0.0f};
constexpr WindowSettings kHann{WindowType::Hanning, 0.0f, 0.0f};
constexpr WindowSettings kFlat{WindowType::FlatTop, 0.0f, 0.0f};

// Lines 3 (amplitude 2, phase 40°) and 8 (amplitude 0.5, phase −70°) of
// an n-sample block.
std::vector<double> two_tones(int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 2.0 * std::cos(2 * M_PI * 3 * i / n + 40 * M_PI / 180) +
                       0.5 * std::cos(2 * M_PI * 8 * i / n - 70 * M_PI / 180);
    return x;
}

// The window's coefficients of n points.
std::vector<double> window_of(const WindowSettings& w, int n)
{
    std::vector<double> c(static_cast<size_t>(n));
    // The coefficients come from fill_window itself, so the tests check when and to what a window
    // is applied, not its shape.
    fill_window(w, c.data(), n, 1.0 / n, 0);
    return c;
}

// Line k of the RMS-scaled transform of x, straight from the definition.
void dft_line(const std::vector<double>& x, int k, double& re, double& im)
{
    const int n = int(x.size());
    re = im = 0.0;
    for (int i = 0; i < n; ++i) {
        re += x[size_t(i)] * std::cos(2 * M_PI * k * i / n);
        im -= x[size_t(i)] * std::sin(2 * M_PI * k * i / n);
    }
    re *= std::sqrt(2.0) / n;
    im *= std::sqrt(2.0) / n;
}

} // namespace

TEST(OrdaPostProcessor, EqualWindowsShareOneWindowing)
{
    OrderBlock block{two_tones(64), 20};
    OrdaPostProcessor post(L"test", &block);
    const OrderSpectrumResult* a = post.RegisterSpectrum(kHann, false);
    // Shift and length only tell time gates apart.
    EXPECT_EQ(post.RegisterSpectrum({WindowType::Hanning, 3.0f, 9.0f}, true), a);
    EXPECT_EQ(post.RegisterValue(kHann, 3), post.RegisterValue(kHann, 3));
    EXPECT_NE(post.RegisterValue(kHann, 3), post.RegisterValue(kHann, 4));
    EXPECT_EQ(post.SpecProcessorCount(), 1u);
    EXPECT_EQ(post.ConnectorCount(), 2u);
    const OrderSpectrumResult* g1 = post.RegisterSpectrum({WindowType::Transient, 0.0f, 500.0f}, false);
    EXPECT_NE(post.RegisterSpectrum({WindowType::Transient, 0.0f, 250.0f}, false), g1);
    EXPECT_EQ(post.RegisterSpectrum({WindowType::Transient, 0.0f, 500.0f}, false), g1);
    // One Hanning windowing plus two gates, of lengths 500 and 250; the repeated 500 is found
    // again.
    EXPECT_EQ(post.SpecProcessorCount(), 3u);
}

TEST(OrdaPostProcessor, LineValuesWithAndWithoutSpectrumAgree)
{
    // The single-line transform and the spectrum give the same RMS value
    // for every line up to H; above it, and for a negative line, no value.
    constexpr int kN = 64;
    OrderBlock block{two_tones(kN), 10};
    OrdaPostProcessor post(L"test", &block);
    const OrderLineValue* line3 = post.RegisterValue(kRect, 3);
    const OrderLineValue* line8 = post.RegisterValue(kRect, 8);
    const OrderLineValue* top = post.RegisterValue(kRect, 10);
    const OrderLineValue* above = post.RegisterValue(kRect, 11);
    const OrderLineValue* negative = post.RegisterValue(kRect, -1);
    post.Process();
    EXPECT_NEAR(std::hypot(line3->re, line3->im), 2.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(std::atan2(line3->im, line3->re) * 180 / M_PI, 40.0, 1e-9);
    EXPECT_NEAR(std::hypot(line8->re, line8->im), 0.5 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(std::atan2(line8->im, line8->re) * 180 / M_PI, -70.0, 1e-9);
    EXPECT_NEAR(std::hypot(top->re, top->im), 0.0, 1e-12);
    for (const OrderLineValue* none : {above, negative}) {
        EXPECT_EQ(none->re, kNoLineValue);
        EXPECT_EQ(none->im, kNoLineValue);
    }
    // Copied by value, because the next Process writes new numbers behind the same pointers.
    const OrderLineValue before3 = *line3, before8 = *line8;

    // From the next block on the values come from the spectrum.
    const OrderSpectrumResult* spec = post.RegisterSpectrum(kRect, true);
    // The same tones are loaded again, so any difference from the saved values could only come
    // from the changed route.
    block.samples = two_tones(kN);
    post.Process();
    ASSERT_NE(spec->spectrum, nullptr);
    EXPECT_EQ(spec->count, kN);
    EXPECT_EQ(spec->lines, 11);
    EXPECT_EQ(line3->re, spec->spectrum[6]);
    EXPECT_NEAR(line3->re, before3.re, 1e-12);
    EXPECT_NEAR(line3->im, before3.im, 1e-12);
    EXPECT_NEAR(line8->re, before8.re, 1e-12);
    EXPECT_NEAR(line8->im, before8.im, 1e-12);
    EXPECT_EQ(above->re, kNoLineValue);
}

TEST(OrdaPostProcessor, OlderWindowedProcessorsWindowTheRawBlock)
{
    constexpr int kN = 64;
    const std::vector<double> raw = two_tones(kN);
    // The block gets its own copy; raw stays untouched as the reference for each expected
    // windowing.
    OrderBlock block{raw, 20};
    OrdaPostProcessor post(L"test", &block);
    const OrderSpectrumResult* hann = post.RegisterSpectrum(kHann, true);
    const OrderLineValue* hann5 = post.RegisterValue(kHann, 5);
    const OrderSpectrumResult* rect = post.RegisterSpectrum(kRect, true);
    // Flat top is registered last and is thus the one applied in place. The Hanning and
    // rectangular results must be taken from the samples before that happens, or they would carry
    // the flat-top window as well.
    const OrderSpectrumResult* flat = post.RegisterSpectrum(kFlat, true);
    post.Process();

    // The block itself ends up under the newest window.
    const std::vector<double> wh = window_of(kHann, kN), wf = window_of(kFlat, kN);
    std::vector<double> xh(kN), xf(kN);
    for (int i = 0; i < kN; ++i) {
        xh[size_t(i)] = raw[size_t(i)] * wh[size_t(i)];
        xf[size_t(i)] = raw[size_t(i)] * wf[size_t(i)];
        EXPECT_DOUBLE_EQ(block.samples[size_t(i)], xf[size_t(i)]);
    }
    struct Case {
        const OrderSpectrumResult* result;
        const std::vector<double>* windowed;
    };
    // Each spectrum is compared with the raw samples under its own window only; the rectangular
    // one leaves them as they are.
    const Case cases[] = {{hann, &xh}, {rect, &raw}, {flat, &xf}};
    for (const Case& c : cases) {
        ASSERT_NE(c.result->spectrum, nullptr);
        for (int k = 0; k <= 20; ++k) {
            double re = 0, im = 0;
            dft_line(*c.windowed, k, re, im);
            EXPECT_NEAR(c.result->spectrum[2 * k], re, 1e-12) << k;
            EXPECT_NEAR(c.result->spectrum[2 * k + 1], im, 1e-12) << k;
        }
    }
    double re = 0, im = 0;
    dft_line(xh, 5, re, im);
    EXPECT_NEAR(hann5->re, re, 1e-12);
    EXPECT_NEAR(hann5->im, im, 1e-12);
}

TEST(OrdaPostProcessor, ABlockOfAnotherLengthResizesEveryProcessor)
{
    OrderBlock block{two_tones(64), 20};
    OrdaPostProcessor post(L"test", &block);
    const OrderSpectrumResult* hann = post.RegisterSpectrum(kHann, true);
    // This second window has only a line value and no spectrum, so both kinds of result go through
    // the change of length.
    const OrderLineValue* old3 = post.RegisterValue(kFlat, 3);
    post.Process();
    const std::vector<double> raw = two_tones(128);
    block.samples = raw;
    // The last line is set together with the samples, since both describe the block that the next
    // Process reads.
    block.lastLine = 40;
    post.Process();
    EXPECT_EQ(hann->count, 128);
    EXPECT_EQ(hann->lines, 41);
    // Both windows were remade for 128 points before they were applied.
    const std::vector<double> wh = window_of(kHann, 128), wf = window_of(kFlat, 128);
    std::vector<double> xh(128), xf(128);
    for (size_t i = 0; i < 128; ++i) {
        xh[i] = raw[i] * wh[i];
        xf[i] = raw[i] * wf[i];
    }
    double re = 0, im = 0;
    dft_line(xf, 3, re, im);
    EXPECT_NEAR(old3->re, re, 1e-12);
    EXPECT_NEAR(old3->im, im, 1e-12);
    dft_line(xh, 8, re, im);
    EXPECT_NEAR(hann->spectrum[16], re, 1e-12);
    EXPECT_NEAR(hann->spectrum[17], im, 1e-12);
}
