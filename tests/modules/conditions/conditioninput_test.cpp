// The condition report input gathered from the point-value tree: the worst
// point per fault class, the point entries with their names and directions,
// an unknown node, and the report written from trees made for each kind of
// fault.

#include "modules/conditions/conditioninput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "model/buffer/databuffer_kinds.h"
#include "modules/conditions/conditionreport.h"
#include "online/sorvuvaluetree.h"
#include "tests/support/sorvu_record.h"

using namespace k7700;
using SignalAnalysis::SorvuAnalyzerInterpreter;

namespace
{

constexpr int32_t kPlant = 1;
constexpr int32_t kMotor = 2;
constexpr int32_t kGear = 3;
constexpr int32_t kPointA = 11;
constexpr int32_t kPointB = 12;
constexpr int kUndefinedDirection = 2;

using kr7test::set_sorvu_record;

std::unique_ptr<DataBufferSorvu> point_buffer(int direction)
{
    auto buffer = std::make_unique<DataBufferSorvu>();
    buffer->item.typeParam.params.sorvuPoint.direction = static_cast<PointDirection>(direction);
    return buffer;
}

// Plant / Motor / (point DE, part Gear / point NDE). Point DE holds the
// machine, unbalance and other values, point NDE misalignment and looseness
// and a bearing value; both have a bearing record.
struct Plant {
    std::unique_ptr<DataBufferSorvu> de = point_buffer(0);
    std::unique_ptr<DataBufferSorvu> nde = point_buffer(1);
    std::shared_ptr<SorvuValueParentNode> root;

    void Build()
    {
        root = std::make_shared<SorvuValueParentNode>(kPlant, L"Plant");
        auto motor = std::make_shared<SorvuValueParentNode>(kMotor, L"Motor");
        auto gear = std::make_shared<SorvuValueParentNode>(kGear, L"Gear");
        motor->AddChild(std::make_shared<SorvuValuePointNode>(kPointA, L"DE", de.get()));
        gear->AddChild(std::make_shared<SorvuValuePointNode>(kPointB, L"NDE", nde.get()));
        motor->AddChild(gear);
        root->AddChild(motor);
    }

    std::wstring Report(int32_t nodeId)
    {
        const SorvuReportInput input = SorvuReportInput::Gather(*root, nodeId);
        const int threshold = 50;
        SorvuAnalyzerInterpreter interpreter(input, &threshold);
        return interpreter.Interpret();
    }
};

// Faults of the machine at the values given (0: the record is not measured).
Plant faulty_plant(double u, double m, double l, double o, int ndeDirection)
{
    Plant plant;
    plant.nde = point_buffer(ndeDirection);
    set_sorvu_record(*plant.de, SORVU_MACHINE, 8.0, kPointA);
    if (u > 0)
        set_sorvu_record(*plant.de, SORVU_UNBAL, u, kPointA);
    if (o > 0)
        set_sorvu_record(*plant.de, SORVU_OTHER, o, kPointA);
    if (m > 0)
        set_sorvu_record(*plant.nde, SORVU_MISAL, m, kPointB);
    if (l > 0)
        set_sorvu_record(*plant.nde, SORVU_LOOS, l, kPointB);
    plant.Build();
    return plant;
}

bool contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST(ConditionInput, GathersTheWorstPointPerClassAndEveryPoint)
{
    Plant plant;
    set_sorvu_record(*plant.de, SORVU_BEARING, 2.0, kPointA);
    set_sorvu_record(*plant.de, SORVU_MACHINE, 1.0, kPointA);
    set_sorvu_record(*plant.nde, SORVU_BEARING, 5.0, kPointB);
    plant.nde->point.points[SORVU_BEARING].live.status = 0x80;
    plant.Build();

    const SorvuReportInput input = SorvuReportInput::Gather(*plant.root, kMotor);
    EXPECT_EQ(input.machineName, L"Motor");
    EXPECT_EQ(double(input.current.points[SORVU_BEARING].live.live), 5.0);
    EXPECT_EQ(uint32_t(input.current.points[SORVU_BEARING].point_id), uint32_t(kPointB));
    // Status words are combined, the fresh set's own included.
    EXPECT_EQ(uint32_t(input.current.points[SORVU_BEARING].live.status), kSorvuStatusNoReading | 0x80u);
    EXPECT_EQ(uint32_t(input.current.points[SORVU_MACHINE].point_id), uint32_t(kPointA));

    ASSERT_EQ(input.points.size(), 2u);
    EXPECT_EQ(double(input.points.at(kPointA).current.points[SORVU_BEARING].live.live), 2.0);
    EXPECT_EQ(double(input.points.at(kPointB).current.points[SORVU_BEARING].live.live), 5.0);
    ASSERT_EQ(input.pointInfo.size(), 2u);
    EXPECT_EQ(input.pointInfo.at(kPointA).name, L"DE");
    EXPECT_EQ(input.pointInfo.at(kPointA).direction, 0);
    EXPECT_EQ(input.pointInfo.at(kPointB).name, L"Gear/NDE");
    EXPECT_EQ(input.pointInfo.at(kPointB).direction, 1);
    EXPECT_FALSE(input.pointInfo.at(kPointB).reference);
    // Normalised; the reference sets stay without valid records.
    EXPECT_EQ(double(input.current.points[SORVU_OTHER].live.live), 1.23e-4);
    EXPECT_EQ(input.reference.points[SORVU_MACHINE].live.valid, 0);
    EXPECT_EQ(input.points.at(kPointA).reference.points[SORVU_BEARING].live.valid, 0);

    // From the plant the path includes the machine's name.
    EXPECT_EQ(SorvuReportInput::Gather(*plant.root, kPlant).pointInfo.at(kPointB).name, L"Motor/Gear/NDE");
    // A node without points: no name and no entries.
    const SorvuReportInput empty =
        SorvuReportInput::Gather(*plant.root->GetChildren()[0]->GetChildren()[1], kGear);
    EXPECT_EQ(empty.pointInfo.at(kPointB).name, L"NDE");
    const SorvuValueParentNode bare(9, L"Bare");
    const SorvuReportInput none = SorvuReportInput::GatherNode(bare);
    EXPECT_TRUE(none.machineName.empty());
    EXPECT_TRUE(none.points.empty());
}

TEST(ConditionInput, UnknownNodeGivesTheMissingInformationReport)
{
    Plant plant;
    set_sorvu_record(*plant.de, SORVU_MACHINE, 1.0, kPointA);
    plant.Build();
    EXPECT_EQ(plant.Report(99),
              L"Mechanical condition of the machine:\n"
              L"   Some information is missing. The machine condition cannot be determined.\n");
}

TEST(ConditionInput, ReportOnTreesForEachKindOfFault)
{
    struct Case {
        double u, m, l, o;
        int ndeDirection;
        std::wstring headline; // the fault line up to its severity
        std::wstring advice;
    };
    const Case cases[] = {
        {6.0, 5.0, 4.9, 0.0, 1, L"   Unbalance, misalignment and looseness - ",
         L"align the machine axis at point Gear/NDE"},
        {6.0, 5.0, 4.9, 0.0, kUndefinedDirection,
         L"   Unbalance and misalignment or looseness (measurement direction not defined) - ",
         L"Missing direction definition"},
        {1.0, 5.0, 4.9, 0.0, 1, L"   Misalignment and looseness - ",
         L"align the machine axis at point Gear/NDE"},
        {1.0, 5.0, 4.9, 0.0, kUndefinedDirection,
         L"   Misalignment or looseness (measurement direction not defined) - ",
         L"Missing direction definition"},
        {5.0, 1.0, 4.9, 0.0, 1, L"   Unbalance and looseness - ", L"balance the rotor at point DE."},
        {5.0, 4.9, 1.0, 0.0, 1, L"   Unbalance and misalignment - ",
         L"align the machine axis at point Gear/NDE"},
        {5.0, 1.0, 1.0, 0.0, 1, L"   Unbalance - ", L"balance the rotor at point DE."},
        {1.0, 5.0, 1.0, 0.0, 1, L"   Misalignment - ", L"align the machine axis at point Gear/NDE"},
        {1.0, 1.0, 5.0, 0.0, 1, L"   Looseness - ", L"velocity on the mounting bolts"},
        {1.0, 1.0, 1.0, 5.0, 1, L"   Other fault (e.g., gear teeth, cavitation, etc.) - ",
         L"further spectrum analysis"},
    };
    for (const Case& c : cases) {
        Plant plant = faulty_plant(c.u, c.m, c.l, c.o, c.ndeDirection);
        const std::wstring text = plant.Report(kMotor);
        EXPECT_TRUE(contains(text, L"Machine Name: Motor\n")) << text;
        EXPECT_TRUE(contains(text, L"Detected faults and recommended repairs:\n" + c.headline)) << text;
        EXPECT_TRUE(contains(text, c.advice)) << text;
        // Gathered input has no valid reference: never a change line.
        EXPECT_FALSE(contains(text, L"changed")) << text;
    }

    // Nothing measured but the machine: the reason cannot be found; with the
    // speed missing (bit 0x80 of the unbalance status) that is said instead.
    Plant unknown = faulty_plant(0.0, 0.0, 0.0, 0.0, 1);
    EXPECT_TRUE(
        contains(unknown.Report(kMotor),
                 L"   Some information is missing. The reason for the fault cannot be determined.\n"));
    Plant noSpeed = faulty_plant(0.0, 0.0, 0.0, 0.0, 1);
    noSpeed.de->point.points[SORVU_UNBAL].live.status = kSorvuStatusSpeedUndefined;
    EXPECT_TRUE(contains(noSpeed.Report(kMotor),
                         L"   The machine speed is not defined. Therefore, the cause of "
                         L"the fault cannot be determined.\n"));
}

TEST(ConditionInput, BearingSectionFromThePoints)
{
    Plant plant;
    set_sorvu_record(*plant.de, SORVU_MACHINE, 1.0, kPointA);
    set_sorvu_record(*plant.de, SORVU_BEARING, 8.0, kPointA); // slightly above danger
    set_sorvu_record(*plant.nde, SORVU_BEARING, 1.0, kPointB);
    plant.Build();
    const std::wstring text = plant.Report(kMotor);
    EXPECT_TRUE(contains(text,
                         L"Conditions of the bearings:\n   DE - The bearing's condition has slightly "
                         L"exceeded the danger limit. The machine should not be operated any further.\n"))
        << text;
    EXPECT_FALSE(contains(text, L"NDE")) << text;
}
