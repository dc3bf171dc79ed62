/*
 * Checks unit conversion from the bare factors up to the objects and texts built on them. The
 * first tests compare each listed factor with an independently computed value, then cover
 * prefixes, temperature offsets and units related by integration over time. Later tests pass
 * values through the converters, which add signal detection, phase and frequency, and then through
 * values that carry their own unit, including their stored and JSON forms. Two conventions run
 * through it all: DBL_MAX marks an undefined value, and the outcome of a failed conversion differs
 * from one function to another.
 */
#include "core/base/unitconv.h"

#include "core/base/json.h"
#include "core/base/undef.h"
#include "core/io/stream.h"
#include "tests/support/json_testutil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using k7700::Unit;
namespace units = k7700::units;

constexpr double kPi = 3.141592653589793;

// Independent values: 1 unit expressed in the reference unit of its quantity.
// Unless noted, the value is from NIST Special Publication 811 (2008),
// Appendix B.8/B.9, or follows exactly from the definitions listed there
// (inch = 0.0254 m, foot = 0.3048 m, mile = 1609.344 m, pound = 0.45359237 kg,
// standard gravity = 9.80665 m/s^2, lbf = 4.4482216152605 N,
// US gallon = 3.785411784 L, UK gallon = 4.54609 L, BTU_IT = 1055.05585262 J).
constexpr double kInch = 0.0254;
constexpr double kFoot = 0.3048;
constexpr double kMile = 1609.344;
// In grams, because the mass rows are measured against the gram: an ounce is 453.59237 / 16 =
// 28.3495 g.
constexpr double kPoundGrams = 453.59237;
constexpr double kGravity = 9.80665;
constexpr double kPoundForce = 4.4482216152605;
constexpr double kGallonUs = 3.785411784e-3; // m^3
constexpr double kGallonUk = 4.54609e-3;     // m^3
constexpr double kBtu = 1055.05585262;       // J

// Exact rows must agree to rounding; the few rows whose table factor is a
// rounded value (6 or 7 significant digits, as NIST prints them) to 1e-7.
constexpr double kExact = 1e-12;
// The foot shows why this bound is needed: 3.28084 * 0.3048 = 1.000000032, a relative error of
// 3.2e-8, far above kExact but within 1e-7. The electronvolt row comes closest to the limit, at
// about 9.2e-8.
constexpr double kRounded = 1e-7;

// One expected factor. Both ids are numbers of the table under test, so a row with the wrong
// reference id fails to convert or gives another factor.
struct NistRow {
    int id;
    int referenceId; // reference unit of the quantity
    double value;    // 1 unit in the reference unit
    // Relative to value, which must be positive: the test multiplies the two to get the allowed
    // difference.
    double tolerance;
    const char* source;
};

// Values are built from the defining constants rather than from printed digits, since a figure
// with seven digits could not meet kExact. Horsepower, for example, is 550 * 0.3048 *
// 4.4482216152605 = 745.69987 W. The rounded figures in the source texts only appear in failure
// messages.
const NistRow kNistRows[] = {
    // displacement, m
    {3, 2, kInch, kExact, "inch"},
    {4, 2, kInch / 1000, kExact, "mil = 0.001 in"},
    {36, 2, kFoot, kRounded, "foot; table 3.28084"},
    {39, 2, 3 * kFoot, kExact, "yard"},
    {40, 2, kMile, kExact, "mile"},
    // velocity, m/s
    {6, 5, kInch, kExact, "in/s"},
    {37, 5, kFoot, kRounded, "ft/s; table 3.28084"},
    {43, 5, 1.0 / 3600, kExact, "m/h"},
    {44, 5, 0.44704, kExact, "mile per hour = 4.4704 E-01 m/s"},
    {95, 5, 1852.0 / 3600, kRounded, "knot = 5.144 444 E-01 m/s"},
    {113, 5, 1.0 / 60, kExact, "m/min"},
    {114, 5, kFoot / 60, kRounded, "ft/min = 5.08 E-03 m/s; table 196.8504"},
    {115, 5, kFoot / 3600, kRounded, "ft/h = 8.466 667 E-05 m/s"},
    {116, 5, kMile / 60, kExact, "mile per minute = 2.682 24 E+01 m/s"},
    // acceleration, m/s^2
    {8, 7, kGravity, kExact, "standard acceleration of gravity"},
    {9, 7, kInch, kExact, "in/s^2"},
    {38, 7, kFoot, kRounded, "ft/s^2; table 3.28084"},
    // frequency and rotation, Hz and ot/s
    {14, 13, 1.0 / 60, kExact, "revolution per minute"},
    {15, 13, 1.0, kExact, "revolution per second"},
    {24, 13, 1.0 / 60, kExact, "cycle per minute"},
    {25, 13, 1.0, kExact, "cycle per second"},
    {17, 16, 1.0 / 60, kExact, "ot/min"},
    // mass, g
    {26, 18, kPoundGrams / 16, kExact, "ounce (avoirdupois) = 2.834 952 E-02 kg"},
    {45, 18, 0.2, kExact, "carat, metric = 2 E-04 kg"},
    {47, 18, kPoundGrams, kExact, "pound (avoirdupois)"},
    {48, 18, 14 * kPoundGrams, kExact, "stone = 14 lb"},
    {49, 18, 1e6, kExact, "tonne"},
    {50, 18, 2000 * kPoundGrams, kExact, "ton, short = 2000 lb"},
    {51, 18, 2240 * kPoundGrams, kExact, "ton, long = 2240 lb"},
    // time, s
    {33, 19, 60, kExact, "minute"},
    {34, 19, 3600, kExact, "hour"},
    {35, 19, 86400, kExact, "day"},
    {97, 19, 604800, kExact, "week = 7 d"},
    {98, 19, 365.25 * 86400, kExact, "Julian year = 365.25 d (IAU)"},
    // pressure, Pa
    {28, 20, 1e5, kExact, "bar"},
    {29, 20, 101325, kExact, "standard atmosphere"},
    {30, 20, kPoundForce / (kInch * kInch), kRounded, "psi = 6.894 757 E+03 Pa"},
    {94, 20, 133322.4, kExact, "millimeter of mercury, conventional = 1.333 224 E+02 Pa"},
    // force, N
    {106, 21, kGravity, kExact, "kilogram-force"},
    {107, 21, kGravity / 1000, kExact, "gram-force"},
    {108, 21, kPoundForce, kExact, "pound-force"},
    {109, 21, kPoundForce / 16, kExact, "ounce-force"},
    // power, W
    {91, 22, 550 * kFoot* kPoundForce, kExact, "horsepower (550 ft lbf/s) = 7.456 999 E+02 W"},
    {92, 22, kFoot* kPoundForce / 60, kExact, "ft lbf/min = 2.259 697 E-02 W"},
    {93, 22, kBtu / 60, kRounded, "BTU_IT/min = 1.758 427 E+01 W"},
    // angle, degree
    {41, 31, 180 / kPi, kExact, "radian"},
    {42, 31, 0.9, kExact, "gon = 9 E-01 degree"},
    // area, m^2
    {76, 79, 1e-6, kExact, "mm^2"},
    {77, 79, 1e-4, kExact, "cm^2"},
    {78, 79, 1e-2, kExact, "dm^2"},
    {80, 79, 1e6, kExact, "km^2"},
    {81, 79, 43560 * kFoot* kFoot, kExact, "acre = 43 560 ft^2 (international foot)"},
    {82, 79, 100, kExact, "are"},
    {83, 79, 1e4, kExact, "hectare"},
    {84, 79, kMile* kMile, kExact, "square mile"},
    {85, 79, kInch* kInch, kExact, "square inch"},
    {86, 79, kFoot* kFoot, kExact, "square foot"},
    {87, 79, 9 * kFoot* kFoot, kExact, "square yard"},
    // volume, m^3
    {52, 55, 1e-9, kExact, "mm^3"},
    {53, 55, 1e-6, kExact, "cm^3"},
    {54, 55, 1e-3, kExact, "dm^3"},
    {56, 55, 1e9, kExact, "km^3"},
    {57, 55, 1e-3, kExact, "liter"},
    {58, 55, kInch* kInch* kInch, kExact, "cubic inch"},
    {59, 55, kGallonUk / 8, kExact, "pint (UK)"},
    {60, 55, kGallonUs / 8, kExact, "pint (US liquid)"},
    {61, 55, kGallonUs, kExact, "gallon (US)"},
    {62, 55, kGallonUk, kExact, "gallon (UK)"},
    {63, 55, kFoot* kFoot* kFoot, kExact, "cubic foot"},
    {64, 55, 27 * kFoot* kFoot* kFoot, kExact, "cubic yard"},
    {65, 55, 36 * kGallonUk, kExact, "barrel (UK) = 36 UK gallons"},
    {66, 55, 31.5 * kGallonUs, kExact, "barrel (US liquid) = 31.5 US gallons"},
    {67, 55, kGallonUk / 160, kExact, "fluid ounce (UK)"},
    {68, 55, kGallonUs / 128, kExact, "fluid ounce (US)"},
    {69, 55, kGallonUk / 4, kExact, "quart (UK)"},
    {70, 55, kGallonUs / 4, kExact, "quart (US liquid)"},
    {71, 55, kGallonUk / 160 * 0.625, kExact, "tablespoon (UK) = 5/8 UK fl oz"},
    {72, 55, kGallonUs / 256, kExact, "tablespoon (US) = 1.478 676 E-05 m^3"},
    {73, 55, kGallonUk / 160 * 0.625 / 3, kExact, "teaspoon (UK) = 1/3 UK tablespoon"},
    {74, 55, kGallonUs / 768, kExact, "teaspoon (US) = 4.928 922 E-06 m^3"},
    {75, 55, kGallonUs / 16, kExact, "cup (US) = 2.365 882 E-04 m^3"},
    // torque, N m
    {89, 88, kGravity / 1000, kExact, "gram-force meter"},
    {90, 88, kPoundForce* kFoot, kExact, "pound-force foot = 1.355 818 N m"},
    // energy, J
    {100, 99, 3600, kExact, "watt hour"},
    {101, 99, 1, kExact, "watt second"},
    {102, 99, 1.602176634e-19, kRounded, "electronvolt (exact since 2019); table 1.602176487e-19"},
    {103, 99, 4.184, kExact, "calorie, thermochemical"},
    {104, 99, kBtu, kExact, "British thermal unit, IT"},
    {105, 99, kPoundForce* kFoot, kExact, "foot pound-force"},
    // unbalance, g m
    {111, 110, 1e-3, kExact, "g mm"},
    {112, 110, kPoundGrams / 16, kExact, "ounce meter"},
};

// Rows with no value of their own in the reference: the old carat (46), Mach
// (96, a speed of sound chosen by the table), the temperatures (see below)
// and the units that are their quantity's reference.
TEST(UnitConversionNist, EveryUnitIntoItsReferenceUnit)
{
    for (const NistRow& row : kNistRows) {
        // The second argument is the prefix, and 4 leaves the unit unscaled. Each step up is a
        // thousandth of the one before and each step down a thousandfold, so Unit(7, 5) is mm/s^2
        // and Unit(43, 3) is km/h.
        const Unit unit(row.id, 4);
        const Unit reference(row.referenceId, 4);
        double factor = 0;
        // Starts at 1 so that the check for 0 below proves that the call wrote the offset.
        double offset = 1;
        ASSERT_TRUE(k7700::unit_conversion(&unit, &reference, factor, offset)) << row.source;
        EXPECT_NEAR(factor, row.value, row.value * row.tolerance)
            << "unit " << row.id << " (" << row.source << ")";
        EXPECT_EQ(offset, 0.0) << row.source;
        // And back.
        ASSERT_TRUE(k7700::unit_conversion(&reference, &unit, factor, offset));
        // The factor now runs the other way, so its product with the row's value must be 1: a
        // minute is 60 s, and back it is 1/60. As the product is near 1, the relative tolerance
        // serves directly as the absolute one.
        EXPECT_NEAR(factor * row.value, 1.0, row.tolerance) << row.source;
    }
}

// The four rows whose factors were corrected against NIST SP 811 (mph,
// gram-force meter, meter of mercury, miles per minute), in everyday values.
TEST(UnitConversionNist, CorrectedRowsConvertEverydayValues)
{
    struct Case {
        Unit from;
        Unit to;
        double value;
        double expected;
    };
    // With prefix 4, unit 94 is a whole metre of mercury, so 760 mmHg is written as 0.76 and must
    // give 0.76 * 133.3224 = 101.325 kPa. The prefix 3 on unit 89 likewise turns gram-force into
    // kilogram-force.
    const Case cases[] = {
        {Unit(44, 4), Unit(43, 3), 60.0, 60 * 1.609344},           // 60 mph in km/h
        {Unit(116, 4), Unit(44, 4), 1.0, 60.0},                    // 1 mi/min = 60 mph
        {Unit(89, 3), Unit(88, 4), 1.0, 9.80665},                  // 1 kgf m in N m
        {Unit(94, 4), units::kPa, 0.76, 0.76 * 133.3224},          // 760 mmHg
        {Unit(94, 4), units::atm, 0.76, 0.76 * 133322.4 / 101325}, // about 1 atm
    };
    for (const Case& c : cases)
        EXPECT_NEAR(k7700::convert_value(c.value, &c.from, &c.to), c.expected, c.expected * 1e-6)
            << c.from.ToStringA() << " -> " << c.to.ToStringA();
}

// The expected result is value * factor + offset. The offset is therefore in the target unit and
// is added after scaling: 32 degF becomes 32 / 1.8 + 459.67 / 1.8 = 273.15 K.
struct CrossCase {
    Unit from;
    Unit to;
    double factor;
    double offset;
};

// Prefixes and offsets: temperatures relate as T/K = t/degC + 273.15 and
// t/degF = 1.8 t/degC + 32 (NIST SP 811, 4.2.1.1 and B.9).
TEST(UnitConversion, PrefixesAndOffsetsBetweenUnits)
{
    // The temperature pairs appear in both directions because the inverse needs a new offset, not
    // just the opposite sign: degC to degF adds 32, while the way back subtracts 32 / 1.8 = 17.78.
    const CrossCase cases[] = {
        {units::degC, units::K, 1.0, 273.15},
        {units::K, units::degC, 1.0, -273.15},
        {units::degC, units::degF, 1.8, 32.0},
        {units::degF, units::degC, 1 / 1.8, -32 / 1.8},
        {units::degF, units::K, 1 / 1.8, 459.67 / 1.8},
        {units::K, units::degF, 1.8, -459.67},
        {units::mm_s, units::ips, 1e-3 / kInch, 0.0},
        {units::um, units::mil, 1e-6 / (kInch / 1000), 0.0},
        {units::mm, units::in, 1e-3 / kInch, 0.0},
        {units::kPa, units::psi, 1000 / (kPoundForce / (kInch * kInch)), 0.0},
        {units::bar, Unit(28, 5), 1000.0, 0.0},
        {units::kg, units::lb, 1000 / kPoundGrams, 0.0},
        {units::Hz, units::RPM, 60.0, 0.0},
        {units::CPM, units::Hz, 1 / 60.0, 0.0},
        {units::kW, Unit(91, 4), 1000 / (550 * kFoot * kPoundForce), 0.0},
        {Unit(90, 4), Unit(89, 3), kPoundForce * kFoot / kGravity, 0.0},
        {units::s, units::ms, 1000.0, 0.0},
        {units::gAcc, units::m_s2, kGravity, 0.0},
    };
    for (const CrossCase& c : cases) {
        double factor = 0;
        double offset = 0;
        ASSERT_TRUE(k7700::unit_conversion(&c.from, &c.to, factor, offset))
            << c.from.ToStringA() << " -> " << c.to.ToStringA();
        EXPECT_NEAR(factor, c.factor, std::fabs(c.factor) * 1e-7)
            << c.from.ToStringA() << " -> " << c.to.ToStringA();
        // The bound is absolute because the expected offset is often 0, where a relative one would
        // leave no room at all.
        EXPECT_NEAR(offset, c.offset, 1e-9) << c.from.ToStringA() << " -> " << c.to.ToStringA();
    }
}

TEST(UnitConversion, TemperatureValues)
{
    struct Case {
        Unit from;
        Unit to;
        double value;
        double expected;
    };
    // Each pair stresses another part of the formula. At -40 the two scales meet, as -40 * 1.8 +
    // 32 = -40, while 0 K and 0 degC leave only the offset.
    const Case cases[] = {
        {units::degC, units::degF, 100, 212}, {units::degC, units::degF, -40, -40},
        {units::degF, units::degC, 98.6, 37}, {units::K, units::degF, 0, -459.67},
        {units::degC, units::K, 0, 273.15},   {units::degF, units::K, 32, 273.15},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(k7700::convert_value(c.value, &c.from, &c.to), c.expected, 1e-9)
            << c.value << " " << c.from.ToStringA();
}

// Expected outcome for two units that may differ by integrations over time.
struct RelationCase {
    Unit from;
    Unit to;
    bool convertsEx;
    // Integrations needed to get from the first unit to the second; negative means
    // differentiations. Acceleration to displacement is 2 and the reverse is -2.
    int count;
    // Covers the unit scales only, without the frequency that an integration of a vibration also
    // needs. From g to in/s it is 9.80665 / 0.0254 = 386.09. Rows that do not convert are not
    // checked against it.
    double factor;
};

TEST(UnitConversion, AcrossIntegrations)
{
    const RelationCase cases[] = {
        {units::m_s, units::m, true, 1, 1.0},
        {units::m_s2, units::m, true, 2, 1.0},
        {units::m, units::m_s2, true, -2, 1.0},
        {units::m_s2, units::mm_s, true, 1, 1000.0},
        {units::ips, units::mil, true, 1, 1000.0},
        {units::gAcc, units::ips, true, 1, kGravity / kInch},
        {Unit(116, 4), units::m, true, 1, kMile / 60}, // mi/min integrates to displacement
        {Unit(95, 4), units::m_s, true, 0, 1 / 1.9438446603753485},
        {Unit(95, 4), units::m, false, 0, 1.0}, // knots do not integrate
        {Unit(95, 4), units::m_s2, false, 0, 1.0},
        {units::m_min, units::m, false, 0, 1.0},
        {units::Hz, Unit(16, 4), false, 0, 1.0}, // frequency and ot/s never meet
        {units::degC, units::m, false, 0, 1.0},
        {units::None, units::None, false, 0, 1.0},
    };
    for (const RelationCase& c : cases) {
        double factor = 0;
        double offset = 0;
        // No row expects 9, so a call that left the count untouched would be noticed. The rows
        // that fail to convert expect it to be set to 0.
        int count = 9;
        EXPECT_EQ(k7700::unit_conversion_ex(&c.from, &c.to, factor, offset, count), c.convertsEx)
            << c.from.ToStringA() << " -> " << c.to.ToStringA();
        EXPECT_EQ(count, c.count) << c.from.ToStringA() << " -> " << c.to.ToStringA();
        if (c.convertsEx) {
            EXPECT_NEAR(factor, c.factor, c.factor * 1e-12) << c.from.ToStringA();
        }
        // unit_conversion never crosses an integration.
        EXPECT_EQ(k7700::unit_conversion(&c.from, &c.to, factor, offset), c.convertsEx && c.count == 0);
    }
}

// This pins the factor the table holds, not the exact definition. 3600 / 1852 is 1.94384449, which
// differs from the expected number by about 1.7e-7, so replacing the factor by the exact one would
// break this test while the knot row above still passed.
TEST(UnitConversion, KnotFromMetersPerSecond)
{
    double factor = 0;
    const Unit knot(95, 4);
    ASSERT_TRUE(k7700::unit_factor(&units::m_s, &knot, factor));
    EXPECT_NEAR(factor, 1.94384466038, 1e-10);
}

TEST(UnitConversion, ConvertibilityAndRelation)
{
    // The third argument permits integration and the fourth differentiation. Acceleration to
    // displacement passes only with the former, displacement to acceleration only with the latter,
    // and two units of length need neither.
    EXPECT_TRUE(k7700::units_convertible(&units::m_s2, &units::mm, true, false));
    EXPECT_FALSE(k7700::units_convertible(&units::m_s2, &units::mm, false, true));
    EXPECT_TRUE(k7700::units_convertible(&units::mm, &units::gAcc, false, true));
    EXPECT_FALSE(k7700::units_convertible(&units::mm, &units::gAcc, true, false));
    EXPECT_TRUE(k7700::units_convertible(&units::mm, &units::in, false, false));
    EXPECT_FALSE(k7700::units_convertible(nullptr, &units::in, true, true));
    Unit a, b;
    // Units with free text count as convertible only when their texts match. Once one of them
    // reads "turn", unit_conversion fails for the pair as well.
    a.SetUser(L"rev");
    b.SetUser(L"rev");
    EXPECT_TRUE(k7700::units_convertible(&a, &b, false, false));
    b.SetUser(L"turn");
    EXPECT_FALSE(k7700::units_convertible(&a, &b, false, false));
    double factor = 0, offset = 0;
    EXPECT_FALSE(k7700::unit_conversion(&a, &b, factor, offset));

    // The sign gives the direction: positive when the first unit must be integrated to reach the
    // second, negative when it must be differentiated.
    EXPECT_EQ(k7700::unit_relation(&units::gAcc, &units::mm_s), 1);
    EXPECT_EQ(k7700::unit_relation(&units::gAcc, &units::um), 2);
    EXPECT_EQ(k7700::unit_relation(&units::mm, &units::ips), -1);
    EXPECT_EQ(k7700::unit_relation(&units::mm, &units::gAcc), -2);
    // A result of 0 is ambiguous. It stands for the same quantity, for unrelated quantities and
    // for a missing unit, so it cannot be used by itself to decide whether units convert.
    EXPECT_EQ(k7700::unit_relation(&units::mm, &units::in), 0);
    EXPECT_EQ(k7700::unit_relation(&units::Hz, &units::mm), 0);
    EXPECT_EQ(k7700::unit_relation(nullptr, &units::mm), 0);

    // The factor is found across an integration too: m/s belongs to m, and m to mm is 1000.
    // Unrelated units fall back to 1, which a caller cannot tell from a real factor of 1.
    EXPECT_DOUBLE_EQ(k7700::unit_factor_or_one(&units::m_s, &units::mm), 1000.0);
    EXPECT_DOUBLE_EQ(k7700::unit_factor_or_one(&units::Hz, &units::mm), 1.0);
}

// ----------------------------------------------------------- value converters

TEST(UnitValueConverters, SentinelDetectionAndFailures)
{
    // Detection codes of a vibration amplitude. For a sine, peak is the RMS value times the square
    // root of 2, and peak to peak is twice the peak.
    const int peak = 1, p2p = 2, rms = 3;
    double v = 2.0;
    EXPECT_TRUE(k7700::convert_detection(v, &rms, &peak));
    EXPECT_DOUBLE_EQ(v, 2.0 * 1.4142135623730951);
    v = 2.0;
    EXPECT_FALSE(k7700::convert_detection(v, nullptr, &peak));
    EXPECT_EQ(v, 2.0);
    // The sentinel is recognised before the pointers are looked at. The same missing detection
    // that failed for 2.0 above therefore succeeds here, and the value stays undefined.
    v = DBL_MAX;
    EXPECT_TRUE(k7700::convert_detection(v, nullptr, &peak));
    EXPECT_TRUE(k7700::is_undef(v));

    v = DBL_MAX;
    EXPECT_TRUE(k7700::convert_in_place(v, &units::mm_s, &units::ips, &rms, &rms));
    EXPECT_EQ(v, DBL_MAX);
    // Two steps multiply: 25.4 mm/s is 1 in/s, and going from peak to peak to peak doubles it to
    // 2.
    v = 25.4;
    EXPECT_TRUE(k7700::convert_in_place(v, &units::mm_s, &units::ips, &peak, &p2p));
    EXPECT_NEAR(v, 2.0, 1e-12);
    v = 1.0;
    EXPECT_FALSE(k7700::convert_in_place(v, &units::mm_s, &units::m, &peak, &p2p));
    EXPECT_EQ(v, 2.0); // the detection still applies
    EXPECT_FALSE(k7700::convert_in_place(v, nullptr, &units::m, &peak, &p2p));

    // Here the two failures leave different results. Units that do not convert set the sentinel,
    // while a missing unit hands back the input. The starting 0 matches neither.
    double result = 0;
    EXPECT_FALSE(k7700::convert_value_opt(5.0, result, &units::mm_s, &units::m, nullptr, nullptr));
    EXPECT_TRUE(k7700::is_undef(result));
    EXPECT_FALSE(k7700::convert_value_opt(5.0, result, nullptr, &units::m, nullptr, nullptr));
    EXPECT_EQ(result, 5.0);
    EXPECT_TRUE(k7700::convert_value_opt(5.0, result, &units::degC, &units::K, &p2p, &peak));
    // The offset goes in before the detection: (5 + 273.15) * 0.5. In the other order the result
    // would be 5 * 0.5 + 273.15 = 275.65.
    EXPECT_DOUBLE_EQ(result, 278.15 * 0.5);

    EXPECT_DOUBLE_EQ(k7700::convert_value(1.0, &units::m, &units::mm), 1000.0);
    // This variant reports failure by throwing. FAIL leaves the test when no exception came, and
    // the handler then checks the exact message.
    try {
        k7700::convert_value(1.0, &units::mm_s, &units::m);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error while recalculating value.");
    }
}

TEST(UnitValueConverters, AmplitudeAndPhaseAcrossAnIntegration)
{
    const int rms = 3, peak = 1;
    const Unit mmps2(7, 5);
    double a = 0, p = 0, f = 0;

    // No usable frequency: every output becomes the sentinel.
    for (const double frequency : {0.0, DBL_MAX, -3.0}) {
        EXPECT_FALSE(k7700::convert_amp_phase(10.0, 30.0, frequency, a, p, f, &mmps2, &units::mm_s,
                                              &units::Hz, &units::Hz, &rms, &rms, false));
        EXPECT_TRUE(k7700::is_undef(a) && k7700::is_undef(p) && k7700::is_undef(f)) << frequency;
    }

    ASSERT_TRUE(k7700::convert_amp_phase(10.0, 30.0, 10.0, a, p, f, &mmps2, &units::mm_s, &units::Hz,
                                         &units::Hz, &rms, &rms, false));
    // One integration divides the amplitude by 2 * pi * f, which is 62.83 at 10 Hz, so 10 mm/s^2
    // becomes 0.159 mm/s. The phase moves by 90 degrees, from 30 to -60.
    EXPECT_DOUBLE_EQ(a, 10.0 / 62.83185307179586);
    EXPECT_DOUBLE_EQ(p, -60.0);
    EXPECT_DOUBLE_EQ(f, 10.0);

    // The frequency given in RPM (600 RPM = 10 Hz) and shown in CPM; peak out.
    ASSERT_TRUE(k7700::convert_amp_phase(10.0, 30.0, 600.0, a, p, f, &mmps2, &units::mm_s, &units::RPM,
                                         &units::CPM, &rms, &peak, true));
    EXPECT_DOUBLE_EQ(a, 10.0 / 62.83185307179586 * 1.4142135623730951);
    // The last argument reverses the direction of the phase shift: with true, 30 becomes 120
    // instead of -60.
    EXPECT_DOUBLE_EQ(p, 120.0);
    EXPECT_DOUBLE_EQ(f, 600.0);

    // Same units: only the detection changes; the offset never applies to an
    // amplitude.
    ASSERT_TRUE(k7700::convert_amp_phase(1.0, 5.0, 0.0, a, p, f, &units::mm_s, &units::mm_s, &units::Hz,
                                         &units::Hz, &rms, &peak, false));
    // The frequency of 0 passed here is accepted, since nothing is integrated. The calls at the
    // top of the test failed with 0 only because acceleration had to become velocity.
    EXPECT_DOUBLE_EQ(a, 1.4142135623730951);
    ASSERT_TRUE(k7700::convert_amp_phase(1.0, 5.0, 0.0, a, p, f, &units::degC, &units::K, &units::Hz,
                                         &units::Hz, &rms, &rms, false));
    EXPECT_DOUBLE_EQ(a, 1.0);

    // A missing pointer: the inputs come back.
    EXPECT_FALSE(k7700::convert_amp_phase(1.0, 5.0, 7.0, a, p, f, &units::mm_s, &units::mm_s, nullptr,
                                          &units::Hz, &rms, &peak, false));
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(p, 5.0);
    EXPECT_EQ(f, 7.0);

    // At 10 Hz, integration divides by 62.83, giving 15.9 mm/s for 1 m/s^2. The next check goes
    // the other way and multiplies, so 1 mm becomes 0.0628 m/s.
    EXPECT_DOUBLE_EQ(k7700::convert_amplitude(1.0, 10.0, &units::m_s2, &units::mm_s),
                     1000.0 / 62.83185307179586);
    EXPECT_DOUBLE_EQ(k7700::convert_amplitude(1.0, 10.0, &units::mm, &units::m_s), 1e-3 * 62.83185307179586);
    // Knots convert to m/s but have no integral in the table, so asking for metres throws instead
    // of returning an unscaled number.
    const Unit knot(95, 4);
    EXPECT_THROW(k7700::convert_amplitude(1.0, 10.0, &knot, &units::m), std::runtime_error);
}

TEST(UnitValueConverters, UnitConverterObject)
{
    // The last argument decides what happens to units that do not convert. With true the
    // constructor throws; with false the object is built and passes values through unchanged, as
    // the Hz to mm case shows.
    const k7700::UnitConverter toF(units::degC, units::degF, true);
    EXPECT_NEAR(toF.Convert(37.0), 98.6, 1e-12);
    const k7700::UnitConverter keep(units::Hz, units::mm, false);
    EXPECT_EQ(keep.Convert(3.0), 3.0);
    try {
        k7700::UnitConverter(units::Hz, units::mm, true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unit conversion error");
    }
}

// --------------------------------------------------------- values with units

TEST(UnitValueWithUnit, ConvertAndCompare)
{
    const k7700::ValueWithUnit boiling(100.0, units::degC);
    const auto f = boiling.ConvertTo(units::degF);
    EXPECT_NEAR(f.GetValue(), 212.0, 1e-12);
    EXPECT_EQ(f.GetUnit(), units::degF);
    // The sentinel must come through unscaled. Multiplied by 1000 it would overflow to infinity
    // and no longer be recognised as undefined.
    EXPECT_EQ(k7700::ValueWithUnit(DBL_MAX, units::m).ConvertTo(units::mm).GetValue(), DBL_MAX);
    try {
        boiling.ConvertTo(units::mm);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unit conversion error");
    }

    // Two NaN values with the same unit compare equal, unlike plain doubles, whereas the same
    // number with another prefix does not.
    const double nan = std::nan("");
    EXPECT_EQ(k7700::ValueWithUnit(nan, units::m), k7700::ValueWithUnit(nan, units::m));
    EXPECT_NE(k7700::ValueWithUnit(1.0, units::m), k7700::ValueWithUnit(1.0, units::mm));
    // Without a unit the comparison is false even though 5 is greater than 0.
    EXPECT_FALSE(k7700::ValueWithUnit(5.0, units::None).IsAbove(0));
    EXPECT_TRUE(k7700::ValueWithUnit(5.0, units::mm).IsAbove(0));
}

TEST(UnitValueWithUnit, ConvertWithDiameter)
{
    const k7700::ValueWithUnit oneMetre(1.0, units::m);
    // The diameter links surface speed and rotation through v = pi * d * f. At 1 m/s and 1 m
    // across, that gives 1 / pi = 0.318 Hz.
    const auto f = k7700::ValueWithUnit(1.0, units::m_s).ConvertWithDiameter(units::Hz, oneMetre);
    EXPECT_NEAR(f.GetValue(), 1 / kPi, 1e-15);
    const auto v =
        k7700::ValueWithUnit(60.0, units::RPM).ConvertWithDiameter(units::m_min, {100.0, units::mm});
    // The diameter has its own unit and must be brought to metres first: 100 mm at 60 RPM is 0.1 *
    // pi * 60 = 18.85 m/min.
    EXPECT_NEAR(v.GetValue(), 0.1 * kPi * 60, 1e-12); // m/min
    // A direct conversion needs no diameter.
    EXPECT_NEAR(k7700::ValueWithUnit(1.0, units::Hz)
                    .ConvertWithDiameter(units::RPM, k7700::ValueWithUnit())
                    .GetValue(),
                60.0, 1e-12);
    try {
        // Going from speed to frequency divides by the diameter, so zero is refused with its own
        // message.
        k7700::ValueWithUnit(1.0, units::m_s).ConvertWithDiameter(units::Hz, {0.0, units::m});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "undefined diameter");
    }
    EXPECT_THROW(k7700::ValueWithUnit(1.0, units::degC).ConvertWithDiameter(units::Hz, oneMetre),
                 std::runtime_error);
}

TEST(UnitValueWithUnit, StoredAndJsonForms)
{
    const k7700::ValueWithUnit original(-2.5, units::kPa);
    std::vector<uint8_t> bytes;
    bytes.reserve(64);
    k7700::StreamMem out;
    ASSERT_TRUE(out.AttachVector(&bytes));
    ASSERT_TRUE(original.Save(out));
    // The stored form is 12 bytes, ending with the value, followed by the unit's block of 36. The
    // first byte of each block holds its size. An assertion that stops the test is used because
    // the next lines index into the vector.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes[0], 48);
    EXPECT_EQ(bytes[12], 36); // the unit's own block
    k7700::StreamMem in;
    ASSERT_TRUE(in.Attach(bytes.data(), uint32_t(bytes.size())));
    // Starts with another value and unit, so equality after loading proves that both were read.
    k7700::ValueWithUnit read(9.0, units::m);
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read, original);

    // An older block of 12 bytes holds the value only.
    std::vector<uint8_t> older(bytes.begin(), bytes.begin() + 12);
    // The size byte must shrink with the data, because it tells the reader that no unit block
    // follows.
    older[0] = 12;
    k7700::StreamMem in2;
    ASSERT_TRUE(in2.Attach(older.data(), uint32_t(older.size())));
    // The object still holds kPa from the previous load, so the check below also proves that
    // loading an older block clears the unit.
    ASSERT_TRUE(read.Load(in2));
    EXPECT_EQ(read.GetValue(), -2.5);
    EXPECT_FALSE(read.HasUnit());

    Json::Value json;
    original.ToJson(json);
    EXPECT_EQ(json["value"].asDouble(), -2.5);
    // Id 20 is the pascal, the pressure reference in the table above. The kilo prefix is not part
    // of the id, but it must be stored as well, or the comparison after reading back would fail.
    EXPECT_EQ(json["unit"]["id"].asInt(), 20);
    k7700::ValueWithUnit back;
    EXPECT_TRUE(back.FromJson(json));
    EXPECT_EQ(back, original);
    Json::Value noUnit;
    // Reading reports failure when the unit is missing, yet the value has already been taken over.
    // A caller that ignores the result gets the new number.
    noUnit["value"] = 4.0;
    EXPECT_FALSE(back.FromJson(noUnit));
    EXPECT_EQ(back.GetValue(), 4.0);
}

TEST(UnitValueWithUnit, JsonReplacesAUnitMemberOfAnotherKind)
{
    const k7700::ValueWithUnit original(-2.5, units::mm_s);
    // JsonCpp throws when a member is looked up by name in a value that is neither an object nor
    // null. Writing must therefore replace such a "unit" member instead of filling it in.
    for (const Json::Value& before : jsontest::values_not_objects()) {
        SCOPED_TRACE(k7700::json_to_string(before));
        Json::Value json(Json::objectValue);
        json["unit"] = before;
        ASSERT_NO_THROW(original.ToJson(json));
        ASSERT_TRUE(json["unit"].isObject());
        k7700::ValueWithUnit back;
        EXPECT_TRUE(back.FromJson(json));
        EXPECT_EQ(back, original);
    }
}

TEST(UnitValueWithUnit, TextIsValueBlankUnit)
{
    EXPECT_EQ(k7700::ValueWithUnit(12.5, units::mm_s).ToText(3, true, true, false).str(), L"12.5 mm/s");
}

// ------------------------------------------------------------------ prefixes

TEST(UnitPrefixRounding, RoundsAndPicksThePrefix)
{
    struct Case {
        double value;
        int digits;
        double expected;
        int prefix;
    };
    // Prefixes on offer, from the finest to the coarsest: nano, micro, milli and none.
    const std::vector<int32_t> time = {7, 6, 5, 4};
    // Digits are significant digits, so 1234 with two becomes 1200. Rounding comes before the
    // choice of prefix: 0.0009996 rounds to 0.001 and shows as 1.0 milli, not 1000 micro. Zero and
    // the negative value take the first prefix in the list, which turns -0.5 into -0.5e9.
    const Case cases[] = {
        {0.0125, 3, 12.5, 5}, {0.012345, 3, 12.3, 5}, {2.5e-7, 2, 250, 7},  {3.14159, 3, 3.14, 4},
        {1234.0, 2, 1200, 4}, {0.0, 3, 0.0, 7},       {-0.5, 3, -0.5e9, 7}, {0.0009996, 3, 1.0, 5},
    };
    for (const Case& c : cases) {
        const auto [value, prefix] = k7700::round_with_prefix(c.value, c.digits, time);
        // For the zero case the allowed difference is 0 as well, so the result must be exactly 0.
        EXPECT_NEAR(value, c.expected, std::fabs(c.expected) * 1e-12) << c.value;
        EXPECT_EQ(prefix, c.prefix) << c.value;
    }
    // With no prefixes to choose from, the answer is 4, the unscaled one.
    EXPECT_EQ(k7700::round_with_prefix(5.0, 3, {}).second, 4);

    std::wostringstream out;
    k7700::duration_text(out, 0.0125, 3);
    // A tab and a blank separate the number from its unit.
    EXPECT_EQ(out.str(), L"12.5\t ms");
}

} // namespace
