// The factor and offset that turn a DC reading in millivolts into its unit.

#include <gtest/gtest.h>

#include "core/base/sensor.h"
#include "core/base/units.h"
#include "dsp/dcscaling.h"

using namespace k7700;

namespace
{

// 10 mV per °C, 100 mV at 0 °C.
SensorType Thermometer()
{
    SensorType type;
    type.sensitivity = 10.0f;
    type.offset = 100.0f;
    type.unit = Unit{UNIT_DEG_C, kNoPrefix};
    return type;
}

} // namespace

TEST(DcScaling, TurnsMillivoltsIntoTheRecordsUnitOrTheTarget)
{
    const SensorType thermometer = Thermometer();
    const Unit none{UNIT_NONE, kNoPrefix};
    const Unit fahrenheit{UNIT_DEG_F, kNoPrefix};
    const Unit hertz{UNIT_HZ, kNoPrefix};
    struct Case {
        const char* name;
        const Unit* target;
        double globalScale;
        bool ok;
        double at600mV;
    } cases[] = {
        {"own unit without a target", nullptr, 0.0, true, 50.0},
        {"own unit for a target of no unit", &none, 0.0, true, 50.0},
        {"converted into the target", &fahrenheit, 0.0, true, 122.0},
        {"a global scale divides the factor only", nullptr, 2.0, true, 0.05 * 600.0 - 10.0},
        {"a global scale of 0 or below is not set", nullptr, -1.0, true, 50.0},
        {"an unreachable target leaves the own unit", &hertz, 0.0, false, 50.0},
    };
    for (const Case& c : cases) {
        double factor = 0.0;
        double offset = 0.0;
        // A false result still comes with usable numbers: for the hertz target, factor and offset
        // hold the conversion into the sensor's own unit, so they are checked whatever the call
        // returns.
        EXPECT_EQ(DcScaling(c.target, &thermometer, factor, offset, c.globalScale), c.ok) << c.name;
        EXPECT_NEAR(factor * 600.0 + offset, c.at600mV, 1e-9) << c.name;
    }
}

TEST(DcScaling, NoRecordOrNoSensitivityPassesTheMillivoltsUnchanged)
{
    SensorType dead = Thermometer();
    dead.sensitivity = 0.0f;
    const SensorType* types[] = {nullptr, &dead};
    for (const SensorType* type : types) {
        // Starting both at 7 shows that the call itself writes 1 and 0 even when it returns false,
        // so 600 mV stays 600.
        double factor = 7.0;
        double offset = 7.0;
        EXPECT_FALSE(DcScaling(nullptr, type, factor, offset));
        EXPECT_EQ(factor, 1.0);
        EXPECT_EQ(offset, 0.0);
    }
}
