// Linear conversions between units and the error of incompatible units.

#include <gtest/gtest.h>

#include "core/base/units.h"
#include "files/unitconverter.h"
#include "files/utilserror.h"
#include "tests/support/mainlog_capture.h"

using namespace k7700;

TEST(UnitConverter, ConvertsBothWaysWithinAQuantity)
{
    // The temperature case needs an offset as well as a factor: 100 * 1.8 + 32 = 212. The last
    // case must leave the value as it is.
    struct Case {
        Unit source, target;
        double in, out;
    } cases[] = {{units::m_s, units::mm_s, 0.25, 250.0},
                 {units::degC, units::degF, 100.0, 212.0},
                 {units::gAcc, units::gAcc, 3.5, 3.5}};
    for (const Case& c : cases) {
        UnitConverter converter(c.source, c.target, false);
        EXPECT_NEAR(converter.Convert(c.in), c.out, 1e-9);
        EXPECT_NEAR(converter.ConvertBack(c.out), c.in, 1e-9);
    }
    EXPECT_TRUE(UnitConverter(units::gAcc, units::gAcc, false).IsIdentity());
    EXPECT_FALSE(UnitConverter(units::m_s, units::mm_s, false).IsIdentity());
    // Built from factor and offset directly: 3 * 2 + 1 = 7, and back (7 - 1) / 2 = 3. These
    // numbers are exact in a double, so EXPECT_EQ will do.
    UnitConverter light(2.0, 1.0);
    EXPECT_EQ(light.Convert(3.0), 7.0);
    EXPECT_EQ(light.ConvertBack(7.0), 3.0);
}

TEST(UnitConverter, IncompatibleUnitsThrowUnlessLenient)
{
    MainLogCapture log;
    // A lenient converter leaves values unchanged but still names the target unit.
    UnitConverter lenient(units::gAcc, units::Pa, true);
    EXPECT_TRUE(lenient.IsIdentity());
    EXPECT_EQ(lenient.TargetText(), CString(L"Pa"));
    try {
        UnitConverter strict(units::gAcc, units::Pa, false);
        ADD_FAILURE() << "no error";
    } catch (const utils::UtilsError& error) {
        EXPECT_EQ(error.GetText(L"|"), L"Error while converting units: g, Pa");
        // The capture also covers the lenient converter above, so a count of one shows that only
        // the strict one logged this.
        EXPECT_EQ(log.Count("Error while converting units: g, Pa"), 1); // the detail
    }
    EXPECT_EQ(UnitConverter(units::None, units::None, true).TargetText(), CString(L"-"));
}
