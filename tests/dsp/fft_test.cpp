#include "dsp/anglescounting.h"
#include "dsp/fft.h"
#include "dsp/fftwplans.h"
#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{

using SignalAnalysis::Fft;
using SignalAnalysis::FftComplex;

// Switches "angles counting" on for the life of the object.
std::atomic<bool> g_angles{false};
bool read_angles()
{
    return g_angles.load();
}

class AnglesCounting
{
  public:
    explicit AnglesCounting(bool on)
    {
        g_angles = on;
        SignalAnalysis::set_angles_counting_source(&read_angles);
    }
    ~AnglesCounting() { SignalAnalysis::set_angles_counting_source(nullptr); }
};

// Number of doubles the CCS layout of N points fills.
size_t ccs_size(int n)
{
    return (size_t(n) / 2 + 1) * 2;
}

// ------------------------------------------------- real transform vs numpy

class RealTransformReference : public ::testing::TestWithParam<int>
{
};

TEST_P(RealTransformReference, MatchesRfftDividedByN)
{
    const int n = GetParam();
    const std::vector<double> x = dsptest::uniform(uint64_t(n), n);
    const std::vector<double> ref = dsptest::load("rfft_" + std::to_string(n) + ".f64");
    ASSERT_EQ(ref.size(), ccs_size(n));

    std::vector<double> out(size_t(n) + 2, 99.0);
    Fft fft;
    ASSERT_TRUE(fft.Forward(x.data(), out.data(), n));
    EXPECT_LE(dsptest::max_abs_diff(out.data(), ref.data(), ref.size()), 1e-13 * dsptest::max_abs(ref));
    if (n % 2 == 1) { // odd N fills N + 1 values; the last one of the N + 2 stays
        EXPECT_EQ(out[size_t(n) + 1], 99.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RealTransformReference, ::testing::Values(1001, 1024, 2560, 6400));

// The same spectrum whatever the alignment of the caller's arrays, and with
// the output written over the input.
TEST(RealTransform, MisalignedAndInPlaceArraysGiveTheSameSpectrum)
{
    const int n = 2560;
    const std::vector<double> x = dsptest::uniform(uint64_t(n), n);
    const std::vector<double> ref = dsptest::load("rfft_2560.f64");
    const double tol = 1e-13 * dsptest::max_abs(ref);
    Fft fft;

    std::vector<double> shiftedIn(size_t(n) + 1), shiftedOut(size_t(n) + 3);
    std::copy(x.begin(), x.end(), shiftedIn.begin() + 1);
    ASSERT_TRUE(fft.Forward(shiftedIn.data() + 1, shiftedOut.data() + 1, n));
    EXPECT_LE(dsptest::max_abs_diff(shiftedOut.data() + 1, ref.data(), ref.size()), tol);

    std::vector<double> inPlace(size_t(n) + 2);
    std::copy(x.begin(), x.end(), inPlace.begin());
    ASSERT_TRUE(fft.Forward(inPlace.data(), inPlace.data(), n));
    EXPECT_LE(dsptest::max_abs_diff(inPlace.data(), ref.data(), ref.size()), tol);
}

TEST(RealTransform, ConstantSignalHasItsValueInBinZeroOnly)
{
    const int n = 1000;
    std::vector<double> x(size_t(n), 2.5), out(size_t(n) + 2, 7.0);
    Fft fft;
    ASSERT_TRUE(fft.Forward(x.data(), out.data(), n));
    EXPECT_NEAR(out[0], 2.5, 1e-15);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 0.0, 1e-14) << i;
}

TEST(RealTransform, UnscaledForwardIsNTimesTheForward)
{
    const int n = 48;
    std::vector<double> x(static_cast<size_t>(n)), scaled(x.size() + 2), unscaled(x.size() + 2);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(0.3 * i) + 0.1 * i;
    Fft fft;
    ASSERT_TRUE(fft.Forward(x.data(), scaled.data(), n));
    ASSERT_TRUE(fft.ForwardUnscaled(x.data(), unscaled.data(), n));
    for (size_t i = 0; i < scaled.size(); ++i)
        EXPECT_NEAR(unscaled[i], scaled[i] * n, 1e-12) << i;
}

// Every length, a power of two or not, runs the process-wide plan of
// exactly that length, taken once.
TEST(RealTransform, EachLengthTakesTheSharedPlanOnce)
{
    Fft fft;
    fft.SetLength(1024);
    ASSERT_NE(fft.Plan(), nullptr);
    EXPECT_EQ(fft.Plan()->n, 1024);
    EXPECT_EQ(fft.Plan(), SignalAnalysis::fftw::real_forward_plan(1024));

    std::vector<double> x(2560, 1.0), out(2562);
    fft.Forward(x.data(), out.data(), 2560);
    const SignalAnalysis::fftw::RealForwardPlan* plan = fft.Plan();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->n, 2560);
    fft.Forward(x.data(), out.data(), 2560);
    EXPECT_EQ(fft.Plan(), plan); // nothing rebuilt

    fft.Free();
    EXPECT_EQ(fft.Plan(), nullptr);
    EXPECT_EQ(fft.Length(), 0);
}

TEST(RealTransform, LengthBelowOneLeavesTheDestinationAlone)
{
    Fft fft;
    double in[2] = {1, 2}, out[4] = {5, 5, 5, 5};
    EXPECT_FALSE(fft.Forward(in, out, 0));
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(fft.Plan(), nullptr);
}

class RealTransformAngles : public ::testing::TestWithParam<int>
{
};

// "angles counting" conjugates the spectrum: real parts equal, imaginary
// parts negated, except the Nyquist bin's (always 0) of an even length.
TEST_P(RealTransformAngles, ConjugatesTheSpectrum)
{
    const int n = GetParam();
    const std::vector<double> x = dsptest::uniform(uint64_t(n), n);
    std::vector<double> off(size_t(n) + 2), on(size_t(n) + 2);
    Fft fft;
    fft.Forward(x.data(), off.data(), n);
    {
        AnglesCounting angles(true);
        fft.Forward(x.data(), on.data(), n);
    }
    const size_t used = ccs_size(n);
    for (size_t i = 0; i < used; i += 2)
        EXPECT_EQ(on[i], off[i]) << i;
    for (size_t i = 1; i < used; i += 2) {
        if (n % 2 == 0 && i == size_t(n) + 1) {
            EXPECT_EQ(std::signbit(on[i]), std::signbit(off[i])) << "Nyquist bin untouched";
        } else {
            EXPECT_EQ(on[i], -off[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EvenAndOdd, RealTransformAngles, ::testing::Values(1024, 1001));

// Plans are shared and made under one lock; transforms run in parallel.
TEST(RealTransform, ThreadsPlanAndTransformConcurrently)
{
    const int lengths[] = {1024, 2560, 6400, 1001};
    std::vector<std::vector<double>> refs;
    for (int n : lengths)
        refs.push_back(dsptest::load("rfft_" + std::to_string(n) + ".f64"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const int n = lengths[t % 4];
            const std::vector<double>& ref = refs[size_t(t % 4)];
            const std::vector<double> x = dsptest::uniform(uint64_t(n), n);
            std::vector<double> out(size_t(n) + 2);
            Fft fft;
            for (int k = 0; k < 20; ++k) {
                fft.Forward(x.data(), out.data(), n);
                if (dsptest::max_abs_diff(out.data(), ref.data(), ref.size()) > 1e-13 * dsptest::max_abs(ref))
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

// ---------------------------------------------- complex transform vs numpy

class ComplexTransformReference : public ::testing::TestWithParam<int>
{
};

// A length that is not a power of two transforms its first 2^k points.
TEST_P(ComplexTransformReference, MatchesFftDividedByN)
{
    const int n = GetParam();
    const int k = 1 << SignalAnalysis::floor_log2(n);
    const std::vector<double> re = dsptest::uniform(uint64_t(n) + 1, n);
    const std::vector<double> im = dsptest::uniform(uint64_t(n) + 2, n);
    const std::vector<double> ref = dsptest::load("fft_" + std::to_string(n) + ".f64");
    ASSERT_EQ(ref.size(), 2 * size_t(k));

    std::vector<double> outRe(static_cast<size_t>(n)), outIm(static_cast<size_t>(n));
    FftComplex fft;
    ASSERT_TRUE(fft.Forward(re.data(), im.data(), outRe.data(), outIm.data(), n));
    const double tol = 1e-13 * dsptest::max_abs(ref);
    EXPECT_LE(dsptest::max_abs_diff(outRe.data(), ref.data(), size_t(k)), tol);
    EXPECT_LE(dsptest::max_abs_diff(outIm.data(), ref.data() + k, size_t(k)), tol);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ComplexTransformReference, ::testing::Values(1024, 2560, 6400));

TEST(ComplexTransform, ForwardThenInverseInPlaceReturnsTheInput)
{
    for (bool angles : {false, true}) {
        AnglesCounting flag(angles);
        const int n = 2048;
        const std::vector<double> re = dsptest::uniform(11, n), im = dsptest::uniform(12, n);
        std::vector<double> r(static_cast<size_t>(n)), i(static_cast<size_t>(n));
        FftComplex fft;
        ASSERT_TRUE(fft.Forward(re.data(), im.data(), r.data(), i.data(), n));
        ASSERT_TRUE(fft.InverseInPlace(r.data(), i.data(), n));
        EXPECT_LE(dsptest::max_abs_diff(r.data(), re.data(), size_t(n)), 1e-14) << angles;
        EXPECT_LE(dsptest::max_abs_diff(i.data(), im.data(), size_t(n)), 1e-14) << angles;
    }
}

TEST(ComplexTransform, AnglesCountingNegatesTheImaginaryOutput)
{
    const int n = 1024;
    const std::vector<double> re = dsptest::uniform(21, n), im = dsptest::uniform(22, n);
    std::vector<double> r0(static_cast<size_t>(n)), i0(static_cast<size_t>(n)), r1(static_cast<size_t>(n)),
        i1(static_cast<size_t>(n));
    FftComplex fft;
    fft.Forward(re.data(), im.data(), r0.data(), i0.data(), n);
    AnglesCounting flag(true);
    fft.Forward(re.data(), im.data(), r1.data(), i1.data(), n);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(r1[size_t(k)], r0[size_t(k)]);
        EXPECT_EQ(i1[size_t(k)], -i0[size_t(k)]);
    }
}

TEST(ComplexTransform, PrepareRebuildsOnlyWhenTheOrderChanges)
{
    FftComplex fft;
    fft.Prepare(1023);
    EXPECT_EQ(fft.Order(), 9);
    EXPECT_EQ(fft.Length(), 1023);
    fft.Prepare(1024);
    EXPECT_EQ(fft.Order(), 10);
    EXPECT_EQ(fft.Length(), 1024);
    fft.Prepare(1025); // same order: nothing rebuilt, the length stays
    EXPECT_EQ(fft.Order(), 10);
    EXPECT_EQ(fft.Length(), 1024);
    EXPECT_TRUE(fft.IsBuilt());
}

TEST(ComplexTransform, OnePointIsBuiltOnAFreshObject)
{
    FftComplex fft;
    double re = 3, im = -2, r = 0, i = 0;
    ASSERT_TRUE(fft.Forward(&re, &im, &r, &i, 1));
    EXPECT_EQ(r, 3.0);
    EXPECT_EQ(i, -2.0);
}

TEST(ComplexTransform, UnbuiltTransformFailsAndLeavesTheOutput)
{
    FftComplex fft;
    double re = 1, im = 1, r = 5, i = 5;
    EXPECT_FALSE(fft.Forward(&re, &im, &r, &i, 0));
    EXPECT_FALSE(fft.InverseInPlace(&r, &i, 0));
    EXPECT_EQ(r, 5.0);
    EXPECT_EQ(i, 5.0);
    fft.Prepare(-1);
    EXPECT_FALSE(fft.IsBuilt());
}

// ---------------------------------------------------------- spectrum arrays

// The powers of a CCS spectrum's first bins, then their amplitudes; the bins
// after `lines` are not read.
TEST(SpectrumArrays, PowersOfTheCcsBinsAndTheirAmplitudes)
{
    const double ccs[] = {3, 0, -3, 4, 0, -2, 1e300, 1e300};
    double power[4] = {-1, -1, -1, -1};
    SignalAnalysis::power_spectrum(ccs, power, 3);
    EXPECT_EQ(power[0], 9.0);
    EXPECT_EQ(power[1], 25.0);
    EXPECT_EQ(power[2], 4.0);
    EXPECT_EQ(power[3], -1.0);
    SignalAnalysis::amplitudes_from_powers(power, 3);
    EXPECT_EQ(power[0], 3.0);
    EXPECT_EQ(power[1], 5.0);
    EXPECT_EQ(power[2], 2.0);
    EXPECT_EQ(power[3], -1.0);
}

// --------------------------------------------------------- number functions

TEST(Log2, FloorAndCeilTable)
{
    struct Row {
        long long n;
        int floor, ceil;
    };
    const Row rows[] = {{-5, -1, 0}, {0, -1, 0}, {1, 0, 0},     {2, 1, 1},      {3, 1, 2},
                        {4, 2, 2},   {5, 2, 3},  {1023, 9, 10}, {1024, 10, 10}, {1LL << 40, 32, 32}};
    for (const Row& r : rows) {
        EXPECT_EQ(SignalAnalysis::floor_log2(r.n), r.floor) << r.n;
        EXPECT_EQ(SignalAnalysis::ceil_log2(r.n), r.ceil) << r.n;
    }
}

// Plans measured once and stored (a real transform's by the patient
// planner): the file is FFTW's wisdom saved whole; a
// process that reads it runs the stored measured plan of that length
// without measuring (its estimating planner finds the plan in the wisdom),
// and the stored plan transforms to within rounding of the estimated one.
// A file that is missing, not wisdom or cut short gives nothing.
TEST(StoredPlans, AreTakenWholeOrNotAtAllAndTransformAsTheEstimatedOnes)
{
    namespace fftw = SignalAnalysis::fftw;
    constexpr int kStoredLength = 2430; // a length no other test plans
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kr7_storedplans_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "fftw.wisdom";
    ASSERT_TRUE(fftw::store_measured_plans(file.wstring(), {kStoredLength}, {}));
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(text.rfind("(fftw-3", 0), 0u) << text.substr(0, 40);

    // Whether the planner holds a plan of the length (on aligned arrays, as
    // the program plans) without planning anew, for a request of that
    // patience (FFTW takes wisdom made with at least the patience asked).
    const auto known = [](unsigned patience = FFTW_ESTIMATE) {
        std::lock_guard lock(fftw::planner_mutex());
        double* in = fftw_alloc_real(kStoredLength);
        fftw_complex* out = fftw_alloc_complex(kStoredLength / 2 + 1);
        fftw_plan plan = fftw_plan_dft_r2c_1d(kStoredLength, in, out, patience | FFTW_WISDOM_ONLY);
        const bool found = plan != nullptr;
        if (plan)
            fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
        return found;
    };
    const auto forget = [] {
        std::lock_guard lock(fftw::planner_mutex());
        fftw_forget_wisdom();
    };
    struct Case {
        const char* name;
        std::string bytes; // empty: no file
    } refused[] = {
        {"missing", ""},
        {"not_wisdom", "(this is not what the planner wrote)\n"},
        {"cut_short", text.substr(0, text.size() / 2)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path other = folder / c.name;
        if (!c.bytes.empty())
            std::ofstream(other, std::ios::binary) << c.bytes;
        forget();
        EXPECT_FALSE(fftw::use_stored_plans(other.wstring()));
        EXPECT_FALSE(known());
    }
    forget();
    ASSERT_FALSE(known());
    ASSERT_TRUE(fftw::use_stored_plans(file.wstring()));
    EXPECT_TRUE(known()) << "the stored measured plan is there for the estimating planner";
    EXPECT_TRUE(known(FFTW_PATIENT)) << "the stored plan is the patient planner's";

    // The stored plan against an estimated plan of the same length, on a
    // tone over noise: every line within 1e-12 of the spectrum's peak.
    std::vector<double> signal(kStoredLength);
    for (int i = 0; i < kStoredLength; ++i)
        signal[size_t(i)] = std::sin(0.37 * i) + 1e-3 * std::cos(1.9 * i * i);
    Fft stored;
    std::vector<double> a(kStoredLength + 2);
    ASSERT_TRUE(stored.Forward(signal.data(), a.data(), kStoredLength));
    std::vector<double> b(kStoredLength + 2);
    {
        std::vector<double> in(signal);
        std::vector<fftw_complex> out(kStoredLength / 2 + 1);
        std::lock_guard lock(fftw::planner_mutex());
        fftw_plan plan =
            fftw_plan_dft_r2c_1d(kStoredLength, in.data(), out.data(), FFTW_ESTIMATE | FFTW_UNALIGNED);
        ASSERT_NE(plan, nullptr);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        for (size_t k = 0; k < out.size(); ++k) {
            b[2 * k] = out[k][0] / kStoredLength;
            b[2 * k + 1] = out[k][1] / kStoredLength;
        }
    }
    double peak = 0.0;
    double worst = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        peak = std::max(peak, std::fabs(b[k]));
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    }
    EXPECT_GT(peak, 0.4);
    EXPECT_LE(worst, 1e-12 * peak);
    std::filesystem::remove_all(folder);
}

} // namespace
