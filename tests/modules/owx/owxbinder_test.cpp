/*
 * Checks that a Binder shows a live k7700::DataBuffer through the same record interface that
 * stored records have. LiveBuffer makes a buffer of a given data type, the binder of the matching
 * kind wraps it, and the tests write through the binder and read back through it or straight from
 * the buffer. The last test takes the full path: CreateBinder picks the binder for a project's
 * cell type, StoreRecord writes it out, and LoadRecord fills both a stored record and a second
 * binder.
 */
#include "modules/owx/owxbinder.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "model/celltype/datacelltype.h"
#include "modules/owx/owx_project.h"
#include "tests/modules/owx/owx_testutil.h"
#include "tests/support/fixtures.h"

namespace owx
{
namespace
{

// A live buffer for a measurement item of the data type with its default
// parameters; FRF with 200 lines.
std::shared_ptr<k7700::DataBuffer> LiveBuffer(k7700::DataType type)
{
    k7700::MeasItem item;
    item.id = 2;
    item.typeParam.dataType = type;
    item.typeParam.params = k7700::default_params(type);
    if (type == k7700::DT_FRESP) {
        item.typeParam.params.fresp.fmax = 200.0f;
        item.typeParam.params.fresp.lines = 200;
    }
    // The shared_ptr takes ownership of the raw pointer from Create, and the binder built on it
    // shares that ownership.
    return std::shared_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

TEST(OwxBinder, ShapesOverEachBufferKind)
{
    BinderFresp fresp(LiveBuffer(k7700::DT_FRESP));
    EXPECT_EQ(fresp.GetChannelCount(), 2u);
    EXPECT_EQ(fresp.GetArrayCount(), 3u);
    EXPECT_EQ(fresp.GetValueCount(), fresp.GetTypeParam().GetValueCount());
    for (unsigned i = 0; i < 3; ++i)
        ASSERT_NE(fresp.GetArray(i), nullptr) << i;
    // Three arrays means indexes 0 to 2; the first index past them gives null and does not throw.
    EXPECT_EQ(fresp.GetArray(3), nullptr);
    ASSERT_NE(fresp.GetReferenceSpectrum(), nullptr);

    BinderOrda orda(LiveBuffer(k7700::DT_ORDERS));
    BinderAps aps(LiveBuffer(k7700::DT_APS));
    // The two kinds with one channel and two arrays differ only in their length: 11 values for
    // orders, a single one for APS.
    struct Case {
        Binder* binder;
        unsigned values;
    } cases[] = {{&orda, 11}, {&aps, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.binder->GetChannelCount(), 1u);
        EXPECT_EQ(c.binder->GetArrayCount(), 2u);
        EXPECT_EQ(c.binder->GetValueCount(), c.values);
        EXPECT_NE(c.binder->GetArray(1), nullptr);
        EXPECT_EQ(c.binder->GetArray(2), nullptr);
        EXPECT_EQ(c.binder->GetArrayForWrite(2), nullptr);
        EXPECT_EQ(c.binder->GetReferenceSpectrum(), nullptr);
        EXPECT_EQ(c.binder->PrepareReferenceSpectrum(), nullptr);
    }
    // The arrays are the buffer's own members.
    orda.GetArrayForWrite(1)[3] = 45.0;
    EXPECT_EQ(dynamic_cast<k7700::DataBufferOrda&>(*orda.GetBuffer()).phases[3], 45.0);
    aps.GetArrayForWrite(0)[0] = 2.5;
    EXPECT_EQ(dynamic_cast<k7700::DataBufferAps&>(*aps.GetBuffer()).amplitude, 2.5);
}

TEST(OwxBinder, RefusesABufferOfAnotherKind)
{
    // CodeOf gives 0 when nothing is thrown, so a constructor that accepted the wrong buffer would
    // show up as 0. A null buffer is refused with the same code.
    EXPECT_EQ(CodeOf([] { BinderFresp binder(LiveBuffer(k7700::DT_ORDERS)); }), InvalidArgument);
    EXPECT_EQ(CodeOf([] { BinderOrda binder(LiveBuffer(k7700::DT_APS)); }), InvalidArgument);
    EXPECT_EQ(CodeOf([] { BinderAps binder(nullptr); }), InvalidArgument);
}

TEST(OwxBinder, PhaseShiftOfAmplitudeAndPhase)
{
    // The result stays within -180 to 180: 30 turns into -150, not 210, while 0 turns into 180.
    const struct {
        double before, after;
    } cases[] = {{0.0, 180.0}, {-30.0, 150.0}, {30.0, -150.0}};
    BinderAps aps(LiveBuffer(k7700::DT_APS));
    for (const auto& c : cases) {
        aps.GetArrayForWrite(0)[0] = 4.0;
        aps.GetArrayForWrite(1)[0] = c.before;
        aps.ShiftPhase();
        EXPECT_EQ(aps.GetArray(1)[0], c.after) << c.before;
        EXPECT_EQ(aps.GetArray(0)[0], 4.0);
    }

    BinderOrda orda(LiveBuffer(k7700::DT_ORDERS));
    orda.ClearArrays();
    orda.GetArrayForWrite(1)[0] = 90.0;
    orda.GetArrayForWrite(1)[1] = -90.0;
    orda.ShiftPhase();
    EXPECT_EQ(orda.GetArray(1)[0], -90.0);
    EXPECT_EQ(orda.GetArray(1)[1], 90.0);
    // The cleared third value is shifted as well, although its amplitude is 0.
    EXPECT_EQ(orda.GetArray(1)[2], 180.0);
}

TEST(OwxBinder, FrespPhaseShiftNegatesAndTwiceRestores)
{
    BinderFresp fresp(LiveBuffer(k7700::DT_FRESP));
    const unsigned n = fresp.GetValueCount();
    for (unsigned k = 0; k < n; ++k) {
        fresp.GetArrayForWrite(0)[k] = 1.0 + k;
        fresp.GetArrayForWrite(1)[k] = -0.5 * k;
        fresp.GetArrayForWrite(2)[k] = 0.25;
    }
    // The loop left -0.0 here, as -0.5 * 0 is a negative zero. The sign checks below need a
    // positive zero to start from.
    fresp.GetArrayForWrite(1)[0] = 0.0;
    fresp.ShiftPhase();
    // Value 7 was 1 + 7 = 8 in array 0 and -0.5 * 7 = -3.5 in array 1; both change sign, while
    // array 2 keeps its 0.25.
    EXPECT_EQ(fresp.GetArray(0)[7], -8.0);
    EXPECT_EQ(fresp.GetArray(1)[7], 3.5);
    EXPECT_TRUE(std::signbit(fresp.GetArray(1)[0])); // 0 becomes -0
    EXPECT_EQ(fresp.GetArray(2)[7], 0.25);
    fresp.ShiftPhase();
    for (unsigned k = 0; k < n; ++k) {
        EXPECT_EQ(fresp.GetArray(0)[k], 1.0 + k);
        EXPECT_EQ(fresp.GetArray(1)[k], k == 0 ? 0.0 : -0.5 * k);
    }
    // EXPECT_EQ takes 0 and -0 as equal, so the restored sign needs its own check.
    EXPECT_FALSE(std::signbit(fresp.GetArray(1)[0]));
    fresp.ClearArrays();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(fresp.GetArray(i)[7], 0.0) << i;
}

TEST(OwxBinder, SensorsOfTheLiveRecord)
{
    BinderFresp fresp(LiveBuffer(k7700::DT_FRESP));
    // Starts from an empty list to show that access through a non-const binder adds the entries it
    // needs.
    fresp.GetBuffer()->sensors.sensors.clear();
    fresp.GetSensor(1).option = 7; // grows the list to channel 1
    EXPECT_EQ(fresp.GetBuffer()->sensors.sensors.size(), 2u);
    fresp.GetSensor(5).option = 9; // past the channels: channel 0
    EXPECT_EQ(fresp.GetBuffer()->sensors.sensors[0].option, 9);
    // The const overload cannot grow the list: an index past the channels gives the shared default
    // sensor, not channel 0. Comparing addresses proves that it is that very object.
    const Binder& view = fresp;
    EXPECT_EQ(view.GetSensor(1).option, 7);
    EXPECT_EQ(&view.GetSensor(5), &k7700::Sensor::Default());
}

TEST(OwxBinder, UnitFromTheTypeRecordOrTheCommonSensorUnit)
{
    BinderFresp fresp(LiveBuffer(k7700::DT_FRESP));
    // The type record of this kind names no unit, so the sensors decide. They do so only when they
    // agree: mm_s twice gives mm_s, mm_s with gAcc gives an empty Unit.
    ASSERT_EQ(fresp.GetTypeParam().GetUnit(), nullptr);
    fresp.GetSensor(0).unit = k7700::units::mm_s;
    fresp.GetSensor(1).unit = k7700::units::mm_s;
    EXPECT_EQ(fresp.GetUnit(), k7700::units::mm_s);
    fresp.GetSensor(1).unit = k7700::units::gAcc;
    EXPECT_EQ(fresp.GetUnit(), k7700::Unit());

    BinderAps aps(LiveBuffer(k7700::DT_APS));
    // A unit in the type record goes before that of the sensor; the expectation holds whether the
    // record has one or not.
    const k7700::Unit* own = aps.GetTypeParam().GetUnit();
    aps.GetSensor(0).unit = k7700::units::um;
    EXPECT_EQ(aps.GetUnit(), own != nullptr ? *own : k7700::units::um);
}

TEST(OwxBinder, CommitKeepsTheReferenceSpectrum)
{
    BinderFresp fresp(LiveBuffer(k7700::DT_FRESP));
    const unsigned n = fresp.GetValueCount();
    // PrepareReferenceSpectrum has to come first, as it returns the array to fill, one value for
    // each line of the record.
    double* spectrum = fresp.PrepareReferenceSpectrum();
    for (unsigned k = 0; k < n; ++k)
        spectrum[k] = 0.1 * k;
    fresp.Commit(false);
    ASSERT_NE(fresp.GetReferenceSpectrum(), nullptr);
    for (unsigned k = 0; k < n; ++k)
        EXPECT_EQ(fresp.GetReferenceSpectrum()[k], 0.1 * k) << k;
}

// A live record stored by the project comes back the same, into a stored
// record and into another live record.
TEST(OwxBinder, StoredAndLoadedThroughTheProject)
{
    kr7test::TempDir dir;
    Project project;
    project.Create((dir.path() / "p").wstring());
    project.Open((dir.path() / "p").wstring());
    k7700::MeasDefinition definition = project.GetDefinition();
    definition.cell_type.dataType = k7700::DT_ORDERS;
    definition.cell_type.params = k7700::default_params(k7700::DT_ORDERS);
    project.SetDefinition(definition);

    std::unique_ptr<Binder> live = CreateBinder(project);
    ASSERT_NE(dynamic_cast<BinderOrda*>(live.get()), nullptr);
    // The record has to carry the id of the project's measurement item before it is stored.
    live->GetHeader().cellId = static_cast<uint32_t>(project.GetMeasItem().id);
    for (unsigned k = 0; k < 11; ++k) {
        live->GetArrayForWrite(0)[k] = 2.0 * k;
        live->GetArrayForWrite(1)[k] = 10.0 - k;
    }
    project.StoreRecord({3}, *live, nullptr, k7700::MeasPointSettings::Default());

    // A stored record has its length fixed by the constructor, so 11 must match the value count of
    // the order type.
    RecordOrda stored(11);
    stored.GetTypeParam() = project.GetDefinition().cell_type;
    project.LoadRecord(3, stored);
    std::unique_ptr<Binder> again = CreateBinder(project);
    project.LoadRecord(3, *again);
    for (unsigned k = 0; k < 11; ++k) {
        EXPECT_EQ(stored.GetArray(0)[k], 2.0 * k);
        EXPECT_EQ(stored.GetArray(1)[k], 10.0 - k);
        EXPECT_EQ(again->GetArray(0)[k], 2.0 * k);
        EXPECT_EQ(again->GetArray(1)[k], 10.0 - k);
    }
    // Array 0 holds 0, 2, 4 and so on, so an amplitude of 2.0 shows that the deflection of an
    // order record is taken from index 1, not from index 0.
    EXPECT_DOUBLE_EQ(project.GetValues().at(3).at(0).amplitude, 2.0);
}

} // namespace
} // namespace owx
