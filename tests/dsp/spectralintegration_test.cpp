/*
 * Tests the conversion of spectra between a quantity and its integrals or derivatives, for
 * amplitudes and for phases separately. A factory picks the processor from a descriptor, and the
 * test then calls Run with source, destination and line count, where both pointers may be the same
 * array. Positive orders integrate, negative ones differentiate, and orders beyond two leave the
 * values as they are. The last tests cover the helpers for complex numbers and phase angles.
 */
#include "dsp/spectralintegration.h"

#include "core/base/undef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

constexpr double kPi = std::numbers::pi;

struct AmplCase {
    const char* name;
    int order;
    // The analytic factor applied to a line at f Hz.
    double (*factor)(double f);
};

// The 0 Hz line is set to 0, since dividing by its frequency would give infinity.
double integ1(double f)
{
    return f == 0.0 ? 0.0 : 1.0 / std::fabs(2 * kPi * f);
}
double integ2(double f)
{
    return f == 0.0 ? 0.0 : 1.0 / ((2 * kPi * f) * (2 * kPi * f));
}
double deriv1(double f)
{
    return std::fabs(2 * kPi * f);
}
double deriv2(double f)
{
    return (2 * kPi * f) * (2 * kPi * f);
}
double none(double)
{
    return 1.0;
}

class AmplitudeConversion : public ::testing::TestWithParam<AmplCase>
{
};

// Every line against the analytic factor, over a spectrum that starts below
// 0 Hz and crosses it exactly, in place and into another array.
TEST_P(AmplitudeConversion, ScalesEachLineByTheAnalyticFactor)
{
    const AmplCase& c = GetParam();
    const SpectrumDescriptor s{c.order, -2.0, 1.0}; // line 2 lies at 0 Hz
    std::vector<double> src(64);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = 1.0 + 0.25 * static_cast<double>(i % 7);
    // The fill value −1 shows up any line that Run fails to write, since no expected result is
    // negative.
    std::vector<double> dst(src.size(), -1.0);
    make_ampl_proc(s)->Run(src.data(), dst.data(), static_cast<int>(src.size()));
    std::vector<double> inPlace = src;
    make_ampl_proc(s)->Run(inPlace.data(), inPlace.data(), static_cast<int>(src.size()));
    for (size_t i = 0; i < src.size(); ++i) {
        const double f = s.f0 + static_cast<double>(i) * s.df;
        const double want = src[i] * c.factor(f);
        // The tolerance grows with the value: the second derivative at 61 Hz multiplies by about
        // 147000, where a fixed 1e-12 would be finer than a double can resolve.
        EXPECT_NEAR(dst[i], want, 1e-12 * std::max(1.0, std::fabs(want))) << "line " << i;
        EXPECT_EQ(inPlace[i], dst[i]) << "line " << i;
    }
    // Order 0 and orders beyond ±2 copy the line at 0 Hz like the others, whereas a real
    // conversion turns it into 0.
    const bool converts = c.order >= -2 && c.order <= 2 && c.order != 0;
    EXPECT_EQ(dst[2], converts ? 0.0 : src[2]) << "the 0 Hz line";
}

INSTANTIATE_TEST_SUITE_P(Orders, AmplitudeConversion,
                         ::testing::Values(AmplCase{"Integral1", 1, integ1}, AmplCase{"Integral2", 2, integ2},
                                           AmplCase{"Deriv1", -1, deriv1}, AmplCase{"Deriv2", -2, deriv2},
                                           AmplCase{"None", 0, none}, AmplCase{"Order3", 3, none}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AmplitudeConversion, MatchesTheWorkedExamples)
{
    std::vector<double> a{5, 5, 5};
    // The lines lie at 0, 1 and 2 Hz, so the divisors are 2π and 4π, and the line at 0 Hz is
    // cleared.
    make_ampl_proc({1, 0.0, 1.0})->Run(a.data(), a.data(), 3);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_NEAR(a[1], 5 / (2 * kPi), 1e-14);
    EXPECT_NEAR(a[2], 5 / (4 * kPi), 1e-14);

    std::vector<double> b{1, 1};
    make_ampl_proc({-2, 1.0, 1.0})->Run(b.data(), b.data(), 2);
    EXPECT_NEAR(b[0], 4 * kPi * kPi, 1e-12);
    EXPECT_NEAR(b[1], 16 * kPi * kPi, 1e-12);
}

struct PhaseCase {
    int order;
    bool sign;
    double shift;
};

TEST(PhaseConversion, ShiftsByTheTableAndDoesNotWrap)
{
    // Each derivative adds 90 degrees and each integral takes 90 away; the sign flag reverses
    // that. An order outside the table shifts by 0.
    const PhaseCase cases[] = {{-2, false, 180}, {-1, false, 90}, {1, false, -90}, {2, false, -180},
                               {-2, true, -180}, {-1, true, -90}, {1, true, 90},   {2, true, 180},
                               {3, false, 0},    {-7, true, 0}};
    for (const PhaseCase& c : cases) {
        std::vector<double> v{10, 350};
        auto proc = make_phase_proc({c.order, 1, static_cast<uint8_t>(c.sign)});
        ASSERT_NE(dynamic_cast<PhaseIntegral*>(proc.get()), nullptr) << c.order;
        proc->Run(v.data(), v.data(), 2);
        // Results may leave the range 0 … 360: 10 − 180 stays −170 and 350 + 180 stays 530.
        EXPECT_EQ(v[0], 10 + c.shift) << c.order << " " << c.sign;
        EXPECT_EQ(v[1], 350 + c.shift) << c.order << " " << c.sign;
    }
    // Order 0 needs no phase work and gets the NullProc, while an unknown order such as 3 still
    // gets a PhaseIntegral with shift 0. For amplitudes, order 3 gives the NullProc.
    auto null = make_phase_proc({0, 0, 1});
    EXPECT_NE(dynamic_cast<NullProc*>(null.get()), nullptr);
    EXPECT_NE(dynamic_cast<NullProc*>(make_ampl_proc({3, 0, 1}).get()), nullptr);
}

TEST(ComplexHelpers, PhaseInDegreesLiesInZeroTo360)
{
    using SignalAnalysis::phase_deg;
    EXPECT_EQ(phase_deg({0, -1}), 270.0);
    EXPECT_EQ(phase_deg({-1, 0}), 180.0);
    EXPECT_EQ(phase_deg({1, 0}), 0.0);
    EXPECT_NEAR(phase_deg({1, 1}), 45.0, 1e-12);
    EXPECT_EQ(SignalAnalysis::phase_deg_into_range(-720.0), 0.0);
    EXPECT_EQ(SignalAnalysis::phase_deg_into_range(725.0), 5.0);
    // −1e−20 + 360 rounds to 360 itself, which lies outside the range.
    EXPECT_EQ(SignalAnalysis::phase_deg_into_range(-1e-20), 0.0);
    // The marker for an undefined value must come back unchanged; wrapping it would make it look
    // like a real angle.
    EXPECT_EQ(SignalAnalysis::phase_deg_into_range(k7700::undef_value()), k7700::undef_value());
}

TEST(ComplexHelpers, PolarPowersAndMagnitude)
{
    const auto z = SignalAnalysis::from_polar_deg(2.0, 90.0);
    EXPECT_NEAR(z.real(), 0.0, 1e-15);
    EXPECT_NEAR(z.imag(), 2.0, 1e-15);
    // Squaring 3e300 would overflow a double, so the magnitude has to be formed without the plain
    // sum of squares.
    EXPECT_EQ(SignalAnalysis::magnitude({3e300, 4e300}), 5e300);
    EXPECT_EQ(SignalAnalysis::int_pow(3.0, 4), 81.0);
    EXPECT_EQ(SignalAnalysis::int_pow(3.0, 0), 1.0);
    // A negative exponent is not turned into a reciprocal; the result is 1, as for exponent 0.
    EXPECT_EQ(SignalAnalysis::int_pow(3.0, -2), 1.0);
}

} // namespace
