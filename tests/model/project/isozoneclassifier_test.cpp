// The zone boundaries of every machine group and foundation in the unit and
// detection of the measurement, the zones of values at and around them, and
// the measurements and classes that leave the classifier inactive.

#include "model/project/isozoneclassifier.h"

#include <gtest/gtest.h>

#include "model/celltype/datacelltype.h"
#include "model/project/machineclass.h"
#include "tests/support/wideband_record.h"

using namespace k7700;

namespace
{

// Only the two fields that select a row of boundaries are set; the rest of the class keeps its
// defaults. Group 0 is used further down as a class without a group.
MachineClass machine(uint8_t group, uint8_t flexible)
{
    MachineClass c;
    c.group = group;
    c.flexible = flexible;
    return c;
}

} // namespace

TEST(IsoZoneClassifier, BoundariesOfEveryGroupAndFoundation)
{
    struct Case {
        uint8_t group;
        uint8_t flexible;
        double ab, bc, cd; // mm/s RMS
    };
    // Groups 1 and 3 share their rows, and so do 2 and 4. The flexible row of the even groups
    // equals the rigid row of the odd ones, so a mixed-up group or foundation shows only in some
    // rows.
    const Case cases[] = {
        {1, 0, 2.3, 4.5, 7.1}, {1, 1, 3.5, 7.1, 11.0}, {2, 0, 1.4, 2.8, 4.5}, {2, 1, 2.3, 4.5, 7.1},
        {3, 0, 2.3, 4.5, 7.1}, {3, 1, 3.5, 7.1, 11.0}, {4, 0, 1.4, 2.8, 4.5}, {4, 1, 2.3, 4.5, 7.1},
    };
    struct Measurement {
        Unit unit;
        DetectTypes detect;
        double factor; // of the mm/s RMS boundary
    };
    // The factor converts an mm/s RMS boundary into the unit and detection of the record. The
    // first boundary of group 1, rigid, is 2.3 mm/s RMS: times the root of 2 it is about 3.253
    // mm/s zero-to-peak, doubled again about 6.505 peak-to-peak, and it is 0.0023 in m/s.
    const Measurement measurements[] = {
        {units::mm_s, DETECT_RMS, 1.0},
        {units::mm_s, DETECT_SCALED_0P, 1.4142135623730951},
        {units::mm_s, DETECT_SCALED_PP, 2.8284271247461903},
        {units::m_s, DETECT_RMS, 0.001},
        {units::ips, DETECT_RMS, 1.0 / 25.4},
    };
    for (const Case& c : cases) {
        for (const Measurement& m : measurements) {
            SCOPED_TRACE(testing::Message() << "group " << int(c.group) << " flexible " << int(c.flexible)
                                            << " detect " << int(m.detect) << " factor " << m.factor);
            const DataCellTypeParam record = kr7test::wideband_record(m.unit, 10.0f, 1000.0f, m.detect);
            const MachineClass mc = machine(c.group, c.flexible);
            IsoZoneClassifier classifier;
            classifier.Setup(&record, &mc);
            ASSERT_TRUE(classifier.IsActive());
            const std::vector<double> limits = classifier.Limits();
            ASSERT_EQ(limits.size(), 3u);
            // The tolerance is far below float precision: 2.3 held as a float is already off by
            // about 5e-8, so the limits have to be computed in double.
            EXPECT_NEAR(limits[0], c.ab * m.factor, 1e-12);
            EXPECT_NEAR(limits[1], c.bc * m.factor, 1e-12);
            EXPECT_NEAR(limits[2], c.cd * m.factor, 1e-12);
        }
    }
}

TEST(IsoZoneClassifier, ValuesAtTheBoundariesStayInTheLowerZone)
{
    const DataCellTypeParam record = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_RMS);
    const MachineClass mc = machine(1, 0);
    IsoZoneClassifier classifier;
    classifier.Setup(&record, &mc);
    struct Case {
        double value;
        uint32_t level;
        float limit;
    };
    // The reported limit is the lower boundary of the zone reached, and 0 in zone 1. The sign does
    // not count: -7.2 is classified like 7.2, giving zone 4 and limit 7.1.
    const Case cases[] = {
        {0.0, 1, 0.0f}, {2.3, 1, 0.0f}, {2.31, 2, 2.3f}, {4.5, 2, 2.3f},   {4.51, 3, 4.5f},
        {7.1, 3, 4.5f}, {7.2, 4, 7.1f}, {-7.2, 4, 7.1f}, {-2.29, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Neither start value can be a valid result, so a call that leaves an output unwritten
        // fails the checks.
        uint32_t level = 99;
        float limit = -1.0f;
        classifier.Classify(c.value, level, limit);
        EXPECT_EQ(level, c.level);
        EXPECT_FLOAT_EQ(limit, c.limit);
    }
}

TEST(IsoZoneClassifier, InactiveForOtherMeasurementsAndClasses)
{
    const MachineClass group1 = machine(1, 0);
    const MachineClass noGroup = machine(0, 0);
    // This record is the accepted one; the others differ from it in a single property, so each
    // case has one reason to be inactive.
    const DataCellTypeParam velocity = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_RMS);
    const DataCellTypeParam acceleration = kr7test::wideband_record(units::gAcc, 10.0f, 1000.0f, DETECT_RMS);
    const DataCellTypeParam wideBand = kr7test::wideband_record(units::mm_s, 2.0f, 1000.0f, DETECT_RMS);
    const DataCellTypeParam truePeak = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_TRUE_0P);
    DataCellTypeParam spectrum = velocity;
    spectrum.dataType = DT_SPEC;
    struct Case {
        const char* what;
        const DataCellTypeParam* record;
        const MachineClass* machineClass;
    };
    const Case cases[] = {
        {"no record", nullptr, &group1},
        {"no class", &velocity, nullptr},
        {"no group", &velocity, &noGroup},
        {"acceleration", &acceleration, &group1},
        {"band 2-1000 Hz", &wideBand, &group1},
        {"true peak", &truePeak, &group1},
        {"not a wideband value", &spectrum, &group1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IsoZoneClassifier classifier;
        // The classifier is first set up with the accepted pair. The second Setup must therefore
        // drop the earlier limits, not merely return without setting new ones.
        classifier.Setup(&velocity, &group1);
        classifier.Setup(c.record, c.machineClass);
        EXPECT_FALSE(classifier.IsActive());
        EXPECT_TRUE(classifier.Limits().empty());
        uint32_t level = 3;
        float limit = 1.0f;
        // 100 lies above every boundary, so an active classifier would report zone 4. An inactive
        // one leaves the caller's level alone but still sets the limit to 0.
        classifier.Classify(100.0, level, limit);
        EXPECT_EQ(level, 3u);
        EXPECT_EQ(limit, 0.0f);
    }
}
