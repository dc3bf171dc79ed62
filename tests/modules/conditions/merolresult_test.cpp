// What the Merol page shows of a result: bar counts from severity bytes,
// the verdict with the fault and bearing lines around their thresholds,
// value texts and the empty forms without a result.

#include "modules/conditions/merolresult.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/io/packed.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/conditions/speedlimits.h"
#include "text/counttexts.h"

using namespace k7700;

namespace
{

// The three verdicts are compared whole, character by character, so any change of wording on the
// page must be made here too. The cases below place them by severity: 84 still gives this text, 85
// the warning and 170 the dangerous one.
const std::wstring kOk =
    L"Machine is in good condition, no defect is found. Machine can be operated for unlimited period.";
const std::wstring kWarning =
    L"The beginning of defect is found on the machine. Machine is not acceptable for a "
    L"long period operation, it could be operated till the repair time only.";
// The missing space after the comma and the curly apostrophe belong to the expected text.
const std::wstring kDanger =
    L"There is a dangerous defect found on the machine,which can cause a damage of the "
    L"machine. Machine shouldn’t be in operation.";

// The result is a run of raw bytes and the field is a byte offset into it, so the value goes in
// through packed::store rather than through a double pointer.
void put(DataBufferMerol& buffer, size_t offset, double value)
{
    packed::store(buffer.result.data() + offset, value);
}

// A result with the machine limit 2 and the given severities and
// components.
void fill(DataBufferMerol& buffer, uint8_t machine, uint8_t bearing, double u, double m, double l, double o)
{
    buffer.hasRecord = 1;
    buffer.result[MerolField::kMachineSeverity] = machine;
    buffer.result[MerolField::kBearingSeverity] = bearing;
    put(buffer, MerolField::kMachineLimit, 2.0);
    put(buffer, MerolField::kUnbalanceValue, u);
    put(buffer, MerolField::kMisalignValue, m);
    put(buffer, MerolField::kLoosenessValue, l);
    put(buffer, MerolField::kOtherValue, o);
}

} // namespace

TEST(MerolResult, BarCountsOfSeverityBytes)
{
    // The pairs fit 20 bars spread over 255 and rounded up: 12 * 20 / 255 = 0.94 gives 1, 13 * 20
    // / 255 = 1.02 gives 2, and 128 gives 10.04, so 11. Any severity above 0 therefore lights a
    // bar, and 254 already fills the row.
    const std::pair<uint8_t, int> cases[] = {{0, 0},    {1, 1},    {12, 1},  {13, 2},
                                             {128, 11}, {254, 20}, {255, 20}};
    for (const auto& [severity, bars] : cases)
        EXPECT_EQ(MerolResultView::BarCount(severity), bars) << int(severity);

    DataBufferMerol buffer;
    MerolResultView view;
    view.SetBuffer(&buffer);
    // The severities are stored while hasRecord is still 0, to show that the view goes by that
    // flag and not by the bytes it finds.
    buffer.result[MerolField::kMachineSeverity] = 255;
    buffer.result[MerolField::kLoosenessSeverity] = 13;
    EXPECT_EQ(view.GetBarCounts(), (std::array<int, 6>{})); // no result yet
    buffer.hasRecord = 1;
    EXPECT_EQ(view.GetBarCounts(), (std::array<int, 6>{20, 0, 0, 0, 2, 0}));
}

TEST(MerolResult, ConditionTextAroundTheThresholds)
{
    struct Case {
        uint8_t machine, bearing;
        double u, m, l, o;
        std::wstring text;
    };
    // The verdict follows the worse of the two severities: a machine at 0 with a bearing at 85 is
    // already a warning. A vibration fault is named for a machine severity above 85, and then it
    // is the largest component above the limit of 2. With 2.5 and 3.0 both over it, the 3.0 of
    // looseness is named. In the row with bearing 170 the unbalance of 9.0 goes unmentioned,
    // because the machine severity is 0.
    const Case cases[] = {
        {84, 84, 3.0, 0.0, 0.0, 0.0, kOk},
        {85, 0, 3.0, 0.0, 0.0, 0.0, kWarning}, // a fault needs more than 85
        {86, 0, 3.0, 0.0, 0.0, 0.0, kWarning + L"\nUnbalance found."},
        {86, 0, 3.0, 0.0, 3.0, 0.0, kWarning + L"\nUnbalance found."}, // the first wins a tie
        {120, 0, 1.0, 2.5, 3.0, 0.0, kWarning + L"\nLooseness found."},
        {120, 0, 1.0, 1.0, 1.0, 2.1,
         kWarning + L"\nOther vibration problem sources found (not the unbalance, "
                    L"misalignment, looseness)."},
        {120, 0, 2.0, 1.0, 1.0, 1.0, kWarning}, // none above the machine limit
        {170, 0, 1.0, 5.0, 1.0, 1.0, kDanger + L"\nMisalignment found."},
        {0, 170, 9.0, 0.0, 0.0, 0.0, kDanger + L"\nBearing failure found."},
        {0, 85, 0.0, 0.0, 0.0, 0.0, kWarning},
    };
    DataBufferMerol buffer;
    MerolResultView view;
    view.SetBuffer(&buffer);
    // A buffer without a record gives an empty text, not the good verdict that severities of 0
    // would give.
    EXPECT_EQ(view.ConditionText(), L"");
    for (const Case& c : cases) {
        fill(buffer, c.machine, c.bearing, c.u, c.m, c.l, c.o);
        EXPECT_EQ(view.ConditionText(), c.text) << int(c.machine) << " " << int(c.bearing);
    }
}

TEST(MerolResult, ValueTextsSharesAndSpeed)
{
    DataBufferMerol buffer;
    MerolResultView view;
    view.SetBuffer(&buffer);
    view.SetUnits(Unit(UNIT_G, kNoPrefix), Unit(UNIT_M_S, 5));
    // Without a record the bearing value is a dash, but its unit is still shown.
    EXPECT_EQ(view.BearingValueText(), L"- " + Unit(UNIT_G, kNoPrefix).ToString());
    EXPECT_EQ(view.GetShares(), (std::array<double, 4>{}));
    EXPECT_EQ(view.GetSpeed(), 0.0);

    // The components add up to 4, so the shares expected below are 1 / 4 = 25, 25, 2 / 4 = 50 and
    // 0 percent. These are exact in binary, which lets the arrays be compared with plain equality.
    fill(buffer, 0, 0, 1.0, 1.0, 2.0, 0.0);
    // A stored bearing value of 0 is shown as a dash as well, just like a missing record.
    put(buffer, MerolField::kBearingValue, 0.0);
    put(buffer, MerolField::kMachineValue, 2.5);
    // The speed comes from the record header, not from the result bytes.
    buffer.currentHeader->speed = 24.5;
    EXPECT_EQ(view.BearingValueText(), L"- " + Unit(UNIT_G, kNoPrefix).ToString());
    const std::wstring machine = view.MachineValueText();
    // The start and the end of the text are checked apart, so the test does not depend on how many
    // digits follow 2.5.
    EXPECT_EQ(machine.substr(0, 3), L"2.5") << machine;
    EXPECT_EQ(machine.substr(machine.size() - Unit(UNIT_M_S, 5).ToString().size()),
              Unit(UNIT_M_S, 5).ToString());
    EXPECT_EQ(view.GetShares(), (std::array<double, 4>{25.0, 25.0, 50.0, 0.0}));
    EXPECT_EQ(view.GetSpeed(), 24.5);

    // In m/s the machine value is a thousandth.
    view.SetUnits(Unit(UNIT_G, kNoPrefix), Unit(UNIT_M_S, kNoPrefix));
    // The stored 2.5 is unchanged; the view converts it when it builds the text, 2.5 / 1000 =
    // 0.0025.
    EXPECT_EQ(view.MachineValueText(),
              FormatNumberDefault(0.0025).str() + L" " + Unit(UNIT_M_S, kNoPrefix).ToString());
}

TEST(MerolResult, ASorvuPointIsReadLikeTheMerolMeasurement)
{
    // The same record in both buffers of the family gives the same bars,
    // shares and ISO zone; the point's values are in its spectra's units
    // (here m/s and g), the measurement's in mm/s and g.
    DataBufferMerol merol;
    DataBufferSorvu point;
    // The point's own units must be set before the view reads it, since they tell in which unit
    // its stored values are to be taken.
    point.item.typeParam.params.sorvuPoint.vel_spec.unit = Unit(UNIT_M_S, kNoPrefix);
    point.item.typeParam.params.sorvuPoint.acc_spec.unit = Unit(UNIT_G, kNoPrefix);
    struct Case {
        // The common base of both buffers, which is why the loop stores values directly: put()
        // takes a DataBufferMerol.
        DataBufferMerolVal* buffer;
        double machineValue;
        float border; // the same 4.5 mm/s in the buffer's unit
    };
    // Both rows describe the same machine: 2.5 mm/s is 0.0025 m/s, and the border of 4.5 mm/s is
    // 0.0045 m/s. A view that ignored the buffer's unit would show the point a thousand times too
    // small.
    const Case cases[] = {{&merol, 2.5, 4.5f}, {&point, 0.0025, 0.0045f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer == &point ? "point" : "merol");
        c.buffer->hasRecord = 1;
        c.buffer->result[MerolField::kMachineSeverity] = 255;
        c.buffer->result[MerolField::kLoosenessSeverity] = 13;
        packed::store(c.buffer->result.data() + MerolField::kMachineValue, c.machineValue);
        // Misalignment and looseness values stay at their initial zero, so the shares are 1 / 4 =
        // 25 and 3 / 4 = 75 percent.
        packed::store(c.buffer->result.data() + MerolField::kUnbalanceValue, 1.0);
        packed::store(c.buffer->result.data() + MerolField::kOtherValue, 3.0);
        // The ISO data lie in three header words: the zone here, then the border, then the machine
        // class.
        c.buffer->currentHeader->proc32 = 2;
        // The word holds the bit pattern of the float. A numeric conversion would turn 4.5 into 4
        // and 0.0045 into 0.
        c.buffer->currentHeader->proc36 = std::bit_cast<uint32_t>(c.border);
        // 0x41 is bit 6 plus 1: flexible, group 1.
        c.buffer->currentHeader->proc40 = 0x41;
        MerolResultView view;
        view.SetBuffer(c.buffer);
        view.SetUnits(Unit(UNIT_G, kNoPrefix), Unit(UNIT_M_S, 5));
        EXPECT_EQ(view.GetBarCounts(), (std::array<int, 6>{20, 0, 0, 0, 2, 0}));
        EXPECT_EQ(view.GetShares(), (std::array<double, 4>{25.0, 0.0, 0.0, 75.0}));
        EXPECT_EQ(view.MachineValueText(),
                  FormatNumberDefault(2.5).str() + L" " + Unit(UNIT_M_S, 5).ToString());
        EXPECT_EQ(view.IsoMark(), 2);
        // The limit text joins number and unit without the space that the value text has.
        EXPECT_EQ(view.IsoLimitText(), L"over 4.5" + Unit(UNIT_M_S, 5).ToString());
        EXPECT_EQ(view.IsoGroupText(), L"Group1, Flexible");
    }
}

namespace
{

// Fields not set here keep the defaults of a cell record. The two low cut-offs differ, 5 and 800,
// so the test can tell which of them reached which inner cell.
MerolParams definition()
{
    MerolParams p = DataCellTypeParam().params.merol;
    p.channel = 2;
    p.velFmin = 5.0f;
    p.velLimitsMultiplier = 1.5f;
    p.accFmin = 800.0f;
    p.accLimitsMultiplier = 2.5f;
    return p;
}

Unit unit_of(DataBuffer& buffer)
{
    // The type record is read under the buffer's lock; the unit is returned by value and so can be
    // used after the lock is gone.
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    return buffer.item.typeParam.GetUnitOrNone();
}

} // namespace

TEST(MerolMeasurement, CreateMakesAMerolBufferOfTheDefinitionAndItsInnerCells)
{
    MerolMeasurement meas;
    // The list starts with two entries to prove that GetBuffers replaces its content instead of
    // adding to it.
    std::vector<DataBuffer*> list{nullptr, nullptr};
    meas.GetBuffers(list);
    EXPECT_TRUE(list.empty()) << "no buffer before Create";
    meas.SetUnit(units::ips); // nothing to change yet
    meas.Clear();

    meas.Create(definition());
    DataBufferMerol* buffer = meas.Buffer();
    ASSERT_NE(buffer, nullptr);
    const DataCellTypeParam& type = buffer->item.typeParam;
    EXPECT_EQ(type.dataType, DT_MEROL);
    const MerolParams expected = definition();
    EXPECT_EQ(std::memcmp(&type.params.merol, &expected, sizeof expected), 0);
    // Past the definition the default record is kept.
    const DataCellTypeParam defaults;
    const auto* made = reinterpret_cast<const uint8_t*>(&type);
    const auto* original = reinterpret_cast<const uint8_t*>(&defaults);
    EXPECT_EQ(std::memcmp(made + 48, original + 48, sizeof(DataCellTypeParam) - 48), 0);
    EXPECT_EQ(buffer->hasRecord, 0);

    // The inner cells follow the channel and the low cut-offs.
    const WidebandParams& velocity = buffer->inner[0]->item.typeParam.params.wideband;
    const WidebandParams& acceleration = buffer->inner[1]->item.typeParam.params.wideband;
    const SpecParams& spectrum = buffer->inner[2]->item.typeParam.params.spec;
    EXPECT_EQ(velocity.channel, 2);
    EXPECT_EQ(velocity.fmin, 5.0f);
    EXPECT_EQ(acceleration.channel, 2);
    EXPECT_EQ(acceleration.fmin, 800.0f);
    EXPECT_EQ(spectrum.channel, 2);
    EXPECT_EQ(spectrum.fmin, 5.0f);

    // The inner cells are not reported; the list holds just the outer buffer.
    meas.GetBuffers(list);
    EXPECT_EQ(list, std::vector<DataBuffer*>{buffer});
}

TEST(MerolMeasurement, TheVelocityUnitReachesTheVelocityCellsOnly)
{
    MerolMeasurement meas;
    meas.Create(definition());
    DataBufferMerol& buffer = *meas.Buffer();
    meas.SetUnit(units::ips);
    EXPECT_EQ(unit_of(*buffer.inner[0]), units::ips);
    // The acceleration cell must keep g, as a velocity unit makes no sense for it.
    EXPECT_EQ(unit_of(*buffer.inner[1]), units::gAcc);
    EXPECT_EQ(unit_of(*buffer.inner[2]), units::ips);
    EXPECT_EQ(unit_of(*buffer.inner[3]), units::ips);
}

TEST(MerolMeasurement, ClearForgetsTheResult)
{
    MerolMeasurement meas;
    meas.Create(definition());
    DataBufferMerol& buffer = *meas.Buffer();
    fill(buffer, 200, 0, 3.0, 0.0, 0.0, 0.0);
    MerolResultView view;
    view.SetBuffer(&buffer);
    // Makes sure there was a text to lose, otherwise the checks after Clear would pass without
    // proving anything.
    ASSERT_FALSE(view.ConditionText().empty());
    meas.Clear();
    // The view still points at the same buffer and sees the change without another SetBuffer.
    EXPECT_TRUE(view.ConditionText().empty());
    EXPECT_EQ(view.GetBarCounts(), (std::array<int, 6>{}));
}

TEST(MerolResult, IsoIndicatorOfTheStoredReading)
{
    // Readings stored through the processors' output: the zone, the border
    // and the machine class travel in the record header.
    struct Case {
        int32_t zone;
        float border;
        uint8_t machineClass; // group in bits 0 to 5, flexible in bit 6
        std::wstring limit;   // without the unit
        std::wstring group;
    } cases[] = {
        {1, 0.0f, 0x02, L"", L"Group2, Rigid"},
        {3, 4.5f, 0x41, L"over 4.5", L"Group1, Flexible"},
        {4, 11.0f, 0x03, L"over 11", L"Group3, Rigid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // A new measurement for each case, so the empty texts checked before storing are not those
        // of an earlier reading.
        MerolMeasurement measurement;
        measurement.Create(MerolParams{});
        ASSERT_NE(measurement.Buffer(), nullptr);
        DataBufferMerol& merol = *measurement.Buffer();
        MerolResultView view;
        view.SetBuffer(&merol);
        // Value 1 is the velocity and value 0 the acceleration; SetUnits takes them in the
        // opposite order.
        const Unit velocity = *merol.GetValueUnit(1);
        view.SetUnits(*merol.GetValueUnit(0), velocity);
        EXPECT_EQ(view.IsoLimitText(), L"");
        EXPECT_EQ(view.IsoGroupText(), L"");
        EXPECT_EQ(view.IsoMark(), 0);

        BufferOutput out(merol);
        SignalAnalysis::ReadingHeader reading;
        reading.iso = true;
        reading.isoZone = c.zone;
        reading.isoBorder = c.border;
        reading.machineClass = c.machineClass;
        out.StoreReading(reading, true, true);
        // Zone 1 has no border to exceed, so its text is empty and carries no unit either.
        EXPECT_EQ(view.IsoLimitText(), c.limit.empty() ? L"" : c.limit + velocity.ToString());
        EXPECT_EQ(view.IsoGroupText(), c.group);
        EXPECT_EQ(view.IsoMark(), c.zone);
    }
}
