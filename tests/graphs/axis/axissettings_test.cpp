/*
 * Checks how an axis derives its unit, factors, texts and range from two records, the measurement
 * descriptor and the display parameters. Several tests change a record and apply it to the same
 * axis again, which shows what is kept, rescaled or forgotten. The unit conversion ends up in
 * scaleFactor and scaleOffset, detection and density in unitFactor, and the full range follows
 * both. ApplyTrendSettings and ApplyPlainSettings read the same records but leave parts of them
 * out.
 */
#include "graphs/axis/axissettings.h"

#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "graphs/axis/axis.h"
#include "tests/graphs/axis/fakemeasurer.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"
#include "text/unittexts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{

using k7700::Unit;
namespace units = k7700::units;

CString Text(const Unit& unit)
{
    return UnitText(&unit);
}

// The detection text follows the unit after a space. Expected texts come from the same text
// functions, so the tests do not depend on their wording.
CString WithDetect(const CString& unitText, int detectType)
{
    return CString(unitText.str() + L" " + ValueTypeText(detectType).str());
}

// A spectrum in m/s² with a window of noise bandwidth 1.5 lines at 2 Hz per
// line, shown in fixed mode up to 10.
class AxisSettings : public ::testing::Test
{
  protected:
    AxisSettings()
    {
        descriptor.unit = units::m_s2;
        descriptor.effectiveDataType = 4;
        descriptor.deltaX = 2.0;
        descriptor.windowNoiseBandwidth = 1.5;
        // Detection 3 is RMS, which has the factor 1, so tests that leave it alone see no
        // detection share in unitFactor.
        params.detectType = 3;
        params.rangeMode = kRangeFixed;
        params.fullScale = 10;
        axe.SetPixels(0, 100);
    }

    // Default format settings hold for the life of the fixture, so the number and unit texts do
    // not depend on settings made elsewhere.
    ScopedFormatSettings settings{FormatSettings()};
    AxisMeasurement descriptor;
    AxisDisplayParams params;
    Axe axe;
};

TEST_F(AxisSettings, WithoutADisplayUnitTheMeasuredUnitIsShown)
{
    axe.ApplyDisplaySettings(descriptor, params);
    EXPECT_EQ(axe.displayUnit(), units::m_s2);
    EXPECT_EQ(axe.scaleFactor(), 1.0);
    EXPECT_EQ(axe.scaleOffset(), 0.0);
    EXPECT_EQ(axe.unitFactor(), 1.0);
    EXPECT_EQ(axe.measuredUnitText(), Text(units::m_s2));
    EXPECT_EQ(axe.displayUnitText(), WithDetect(Text(units::m_s2), 3));
    EXPECT_EQ(axe.titleText(), axe.displayUnitText());
    EXPECT_DOUBLE_EQ(axe.fullMin(), 0);
    EXPECT_DOUBLE_EQ(axe.fullMax(), 10);
    EXPECT_DOUBLE_EQ(axe.reference(), Unit(units::m_s2).GetScale());
}

TEST_F(AxisSettings, DisplayUnitConvertsAndUnconvertibleUnitsFallBack)
{
    params.displayUnit = units::gAcc;
    axe.ApplyDisplaySettings(descriptor, params);
    double factor = 0, offset = 0;
    // The expected factor comes from the conversion routine itself; if the units did not convert,
    // it would mean nothing, so the test stops here.
    ASSERT_TRUE(k7700::unit_conversion(&units::m_s2, &units::gAcc, factor, offset));
    EXPECT_DOUBLE_EQ(axe.scaleFactor(), factor);
    EXPECT_EQ(axe.displayUnit(), units::gAcc);
    // The fixed full scale is given in the measured unit and converted together with the values.
    EXPECT_NEAR(axe.fullMax(), 10 * factor, 1e-12);
    EXPECT_EQ(axe.displayUnitText(), WithDetect(Text(units::gAcc), 3));

    params.displayUnit = units::degC; // no conversion from an acceleration
    // The factor left by the first call has to go back to 1, or values labelled m/s² would still
    // be scaled for g.
    axe.ApplyDisplaySettings(descriptor, params);
    EXPECT_EQ(axe.displayUnit(), units::m_s2);
    EXPECT_EQ(axe.scaleFactor(), 1.0);
    EXPECT_EQ(axe.scaleOffset(), 0.0);
}

TEST_F(AxisSettings, ADetectionChangeKeepsTheZoomedWindowInPlace)
{
    axe.ApplyDisplaySettings(descriptor, params);
    axe.SetWindow(2, 4);
    params.detectType = 1; // RMS -> peak
    axe.ApplyDisplaySettings(descriptor, params);
    EXPECT_NEAR(axe.unitFactor(), 1.41421356, 1e-8);
    EXPECT_NEAR(axe.fullMax(), 10 * 1.41421356, 1e-6);
    // The window is multiplied by the new factor over the old one, here √2 / 1, so the same data
    // stays in view: 2..4 becomes about 2.83..5.66.
    EXPECT_NEAR(axe.windowMin(), 2 * 1.41421356, 1e-6);
    EXPECT_NEAR(axe.windowMax(), 4 * 1.41421356, 1e-6);
    EXPECT_EQ(axe.displayUnitText(), WithDetect(Text(units::m_s2), 1));

    // The same records again change nothing.
    axe.ApplyDisplaySettings(descriptor, params);
    // The ratio is now 1; multiplying by the whole factor again would move the lower end to 4.
    EXPECT_NEAR(axe.windowMin(), 2 * 1.41421356, 1e-6);

    // Detection 0 takes the instrument's default.
    params.detectType = 0;
    params.defaultDetectType = 2;
    axe.ApplyDisplaySettings(descriptor, params);
    // Detection 2 has the factor 2√2, twice that of peak.
    EXPECT_NEAR(axe.unitFactor(), 2.82842712, 1e-8);
}

TEST_F(AxisSettings, DecibelScaleResetsAndTitlesWithTheReference)
{
    axe.ApplyDisplaySettings(descriptor, params);
    axe.SetWindow(2, 4);
    params.scaleKind = kScaleDecibel;
    params.fullScale = 1;
    axe.ApplyDisplaySettings(descriptor, params);
    EXPECT_EQ(axe.scale(), kScaleDecibel);
    // A window in linear units has no meaning in decibels, so the zoom to 2..4 is dropped and the
    // full range shown.
    EXPECT_DOUBLE_EQ(axe.windowMin(), axe.fullMin());
    EXPECT_DOUBLE_EQ(axe.windowMax(), axe.fullMax());
    // An absolute decibel value can only be read with its unit and reference, so the title names
    // both, the reference with three digits.
    const CString expected = L"dB (" + axe.displayUnitText() + L" / " +
                             FormatNumber(axe.GetReference(), 3, true, true, true, false) + L")";
    EXPECT_EQ(axe.titleText(), expected);
    EXPECT_DOUBLE_EQ(axe.GetReference(), Unit(units::m_s2).GetScale());
    // 1 m/s² against the reference, in dB.
    EXPECT_NEAR(axe.fullMax(), 20 * std::log10(1 / axe.GetReference()), 1e-9);
}

TEST_F(AxisSettings, RelativeDecibelsFollowTheCurrentMaximum)
{
    params.scaleKind = kScaleDecibel;
    params.relativeDecibel = 1;
    axe.ApplyDisplaySettings(descriptor, params);
    EXPECT_TRUE(axe.relativeDecibel());
    EXPECT_EQ(axe.titleText(), CString(L"dB"));
    // The reference becomes the largest current value, 5, which puts the maximum at 0 dB. As it
    // moves with the data, the title names neither unit nor reference.
    axe.SetCurrentRange(0, 5);
    EXPECT_DOUBLE_EQ(axe.reference(), 5);
    EXPECT_DOUBLE_EQ(axe.GetReference(), 5);
}

struct DensityCase {
    int mode;
    bool square;
    double unitFactor;
    double densityFactor;
    const wchar_t* decoration; // %s stands for the unit text
};

// Mode 2 divides by the root of the bandwidth, 1 / √3 = 0.577, and mode 3 by the bandwidth itself.
// Mode 4 halves that again to 1/6, while densityFactor stays at 3.
TEST_F(AxisSettings, DensityModesDecorateTheUnitAndDivideByTheBandwidth)
{
    // B = 1.5 lines x 2 Hz = 3 Hz.
    const DensityCase cases[] = {
        {0, false, 1, 1, L"%s"},
        {1, true, 1, 1, L"(%s)\u00B2"},
        {2, false, 1 / std::sqrt(3.0), std::sqrt(3.0), L"%s/\u221AHz"},
        {3, true, 1.0 / 3, 3, L"(%s)\u00B2/Hz"},
        {4, true, 1.0 / 3 / 2, 3, L"(%s)\u00B2s/Hz"},
    };
    // The conversion to g belongs to scaleFactor, so unitFactor shows the density share alone.
    params.displayUnit = units::gAcc;
    for (const DensityCase& c : cases) {
        // One axis goes through the modes in turn, so anything left over from one mode would show
        // up in the next.
        params.densityMode = c.mode;
        axe.ApplyDisplaySettings(descriptor, params);
        EXPECT_EQ(axe.square(), c.square) << c.mode;
        EXPECT_NEAR(axe.unitFactor(), c.unitFactor, 1e-12) << c.mode;
        EXPECT_NEAR(axe.densityFactor(), c.densityFactor, 1e-12) << c.mode;
        CString unitText;
        unitText.Format(c.decoration, Text(units::gAcc));
        EXPECT_EQ(axe.displayUnitText(), WithDetect(unitText, 3)) << c.mode;
    }
}

TEST_F(AxisSettings, IntegrationChangeForgetsTheAccumulatedRange)
{
    axe.ApplyDisplaySettings(descriptor, params);
    axe.SetCurrentRange(1, 5);
    EXPECT_DOUBLE_EQ(axe.dataMin(), 1);
    params.displayUnit = units::mm_s; // one integration
    axe.ApplyDisplaySettings(descriptor, params);
    EXPECT_EQ(axe.integrations(), 1);
    // A minimum above the maximum marks an empty range, so the next value sets both ends. Kept
    // accelerations would otherwise distort the range of a velocity.
    EXPECT_EQ(axe.dataMin(), DBL_MAX);
    EXPECT_EQ(axe.dataMax(), -DBL_MAX);
}

TEST_F(AxisSettings, TrendSettingsAreLinearWithoutDensity)
{
    // Decibels, relative reference and density are applied first, so that the trend call has to
    // take them back.
    params.scaleKind = kScaleDecibel;
    params.relativeDecibel = 1;
    params.densityMode = 3;
    params.detectType = 1;
    axe.ApplyDisplaySettings(descriptor, params);
    axe.ApplyTrendSettings(descriptor, params);
    EXPECT_EQ(axe.scale(), kScaleLinear);
    EXPECT_FALSE(axe.relativeDecibel());
    EXPECT_FALSE(axe.square());
    // Detection does count for a trend: type 1 gives √2, without a share for density.
    EXPECT_NEAR(axe.unitFactor(), 1.41421356, 1e-8);
    EXPECT_EQ(axe.densityFactor(), 1.0);
    EXPECT_EQ(axe.displayUnitText(), WithDetect(Text(units::m_s2), 1));
    EXPECT_EQ(axe.titleText(), axe.displayUnitText());

    // A complex overall value has no detection.
    descriptor.effectiveDataType = kDataTypeComplexSmax;
    // For this data type both the factor and the text of the detection are left out, although
    // detectType is still 1.
    axe.ApplyTrendSettings(descriptor, params);
    EXPECT_EQ(axe.unitFactor(), 1.0);
    EXPECT_EQ(axe.displayUnitText(), Text(units::m_s2));

    // Integrations are not a trend's business.
    params.displayUnit = units::mm_s;
    // Acceleration reaches mm/s only through an integration, so the axis falls back to the
    // measured unit.
    axe.ApplyTrendSettings(descriptor, params);
    EXPECT_EQ(axe.integrations(), 0);
    EXPECT_EQ(axe.displayUnit(), units::m_s2); // no conversion without integration
}

TEST_F(AxisSettings, PlainSettingsShowTheMeasuredUnitAboutZero)
{
    // A converted unit and a peak factor are applied first, so that the plain call has something
    // to undo.
    params.displayUnit = units::gAcc;
    params.detectType = 1;
    axe.ApplyDisplaySettings(descriptor, params);
    axe.ApplyPlainSettings(descriptor, params);
    EXPECT_EQ(axe.displayUnit(), units::m_s2);
    EXPECT_EQ(axe.scaleFactor(), 1.0);
    EXPECT_EQ(axe.unitFactor(), 1.0);
    EXPECT_EQ(axe.titleText(), Text(units::m_s2));
    EXPECT_EQ(axe.displayUnitText(), Text(units::m_s2));
    // The full scale of 10 now reaches to both sides of zero, where the linear display settings
    // began at 0.
    EXPECT_DOUBLE_EQ(axe.fullMin(), -10);
    EXPECT_DOUBLE_EQ(axe.fullMax(), 10);
}

} // namespace
