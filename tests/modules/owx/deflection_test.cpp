/*
 * Checks a deflection shape's displacement, amplitude factor and animation period against numbers
 * worked out by formula. The tests share a model of two points and three measured directions,
 * which each of them builds anew, so none depends on another. Displacement is compared at several
 * instants and in its zero cases, the other two results on full, empty and partly unusable
 * component lists.
 */
#include "modules/owx/deflection.h"

#include <cmath>

#include <gtest/gtest.h>

namespace owx
{
namespace
{

constexpr double kDeg = M_PI / 180.0;

// The model of tools/owx_deflection_reference.py.
Model ReferenceModel()
{
    // Angles are in radians: direction 1 points along x, 3 along z, and 2 lies in the y-z plane,
    // 30 degrees up from y.
    Model model;
    model.vertices = {{"a", 0.0, 0.0, 0.0}, {"b", 1.0, 0.0, 0.0}};
    model.edges = {{"a", "b"}};
    model.directions = {{1, "a", 0.0, 0.0}, {2, "a", 90.0 * kDeg, 30.0 * kDeg}, {3, "b", 0.0, 90.0 * kDeg}};
    return model;
}

// Each component is amplitude, phase in radians and frequency in Hz. At phase 0.25 direction 3, at
// half of 100 Hz, gives b a z of 4 * sin(0.125) = 0.4987.
DirectionValues ReferenceValues()
{
    return {
        {1, {{2.0, 0.5, 10.0}, {0.5, -1.0, 1000.0}}}, {2, {{1.5, M_PI / 3, 100.0}}}, {3, {{4.0, 0.0, 50.0}}}};
}

TEST(Deflection, DisplacementMatchesTheClosedForm)
{
    // From tools/owx_deflection_reference.py; the time is the phase of the
    // 100 Hz component.
    struct Case {
        double phase;
        const char* point;
        double x, y, z;
    } cases[] = {
        {0.25, "a", 1.5011735026496229, 1.2507200597079258, 0.72210356315323565},
        {0.25, "b", 3.0536502634953751e-17, 0, 0.49869893354091077},
        {1.0, "a", 1.3353441894109497, 1.1543915311450181, 0.66648826125680039},
        {1.0, "b", 1.1742539025622659e-16, 0, 1.9177021544168118},
        {2.5, "a", 0.91048833904335558, -0.51256750730177425, -0.29593098831853482},
        {2.5, "b", 2.3243419530677765e-16, 0, 3.7959384774223452},
        {4.0, "a", 2.0485515123970099, -1.2269067134096527, -0.70835492125762201},
        {4.0, "b", 2.2271363664699914e-16, 0, 3.6371897073027264},
        {-0.75, "a", 0.42539800717510429, 0.38041261569479934, 0.21963132607452202},
        {-0.75, "b", -8.9710896072166796e-17, 0, -1.4650901163441903},
    };
    const Model model = ReferenceModel();
    const DirectionValues values = ReferenceValues();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phase << " " << c.point);
        const Vec3 d = GetDisplacement(model, values, c.point, c.phase / (2 * M_PI * 100.0));
        // The tolerance is absolute because b's x is only the rounding residue of cos(90 degrees).
        EXPECT_NEAR(d.x, c.x, 1e-12);
        EXPECT_NEAR(d.y, c.y, 1e-12);
        EXPECT_NEAR(d.z, c.z, 1e-12);
    }
}

TEST(Deflection, NoDisplacementAtTimeZeroOrForUnknownPoints)
{
    const Model model = ReferenceModel();
    const DirectionValues values = ReferenceValues();
    // The sine alone would give direction 2 a deflection of 1.5 * sin(60 degrees), about 1.3,
    // here.
    const Vec3 atZero = GetDisplacement(model, values, "a", 0.0);
    EXPECT_EQ(atZero.x, 0.0); // the phases are not zero, yet the model stands still
    EXPECT_EQ(atZero.y, 0.0);
    EXPECT_EQ(atZero.z, 0.0);
    const Vec3 unknown = GetDisplacement(model, values, "c", 0.001);
    EXPECT_EQ(unknown.x + unknown.y + unknown.z, 0.0);
}

TEST(Deflection, AmplitudeFactorScalesTheLargestComponentToTheRadius)
{
    const Model model = ReferenceModel();
    // Centroid (0.5, 0, 0), radius 0.5, largest amplitude 4.
    EXPECT_DOUBLE_EQ(GetAmplitudeFactor(model, ReferenceValues(), 0.2), 0.2 * 0.5 / 4.0);
    // Without components there is no largest amplitude to divide by, and the factor is 0.
    EXPECT_EQ(GetAmplitudeFactor(model, {}, 0.2), 0.0);
    EXPECT_EQ(GetAmplitudeFactor(model, {{1, {{-3.0, 0.0, 10.0}}}}, 0.2), 0.0); // negative never wins
    // Components of a direction the model lacks do not count.
    EXPECT_DOUBLE_EQ(GetAmplitudeFactor(model, {{1, {{1.0, 0, 1}}}, {9, {{100.0, 0, 1}}}}, 0.2), 0.2 * 0.5);
}

// The expected period is 1 / (2.5 * mean): 10 and 1000 Hz have the geometric mean 100 Hz, hence
// 1/250 s. With no usable frequency it is 1 s.
TEST(Deflection, AnimationPeriodFromTheGeometricMeanFrequency)
{
    const Model model = ReferenceModel();
    struct Case {
        DirectionValues values;
        double period;
    } cases[] = {
        {{{1, {{1.0, 0.0, 10.0}, {1.0, 0.0, 1000.0}}}}, 1.0 / 250.0},
        {{}, 1.0},
        // Frequencies without a logarithm are left out, not turned into NaN.
        {{{1, {{1.0, 0.0, 0.0}}}, {2, {{1.0, 0.0, -5.0}}}}, 1.0},
        {{{1, {{1.0, 0.0, 0.0}, {1.0, 0.0, 40.0}}}}, 1.0 / 100.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GetAnimationPeriod(model, c.values), c.period, 1e-15);
}

} // namespace
} // namespace owx
