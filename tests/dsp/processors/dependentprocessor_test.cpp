#include "dsp/processors/dependentprocessor.h"

#include "dsp/processors/timeprocessor.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace SignalAnalysis;

namespace
{

// Publishes the sum of its inputs' first record values.
class SumOfInputs : public DataProcessorDependent
{
  public:
    SumOfInputs() : DataProcessorDependent(CellSettings{}) {}
    int computed = 0;
    // Runs first in every computation.
    std::function<void()> onCompute;

  protected:
    void ComputeFromInputs() override
    {
        ++computed;
        if (onCompute)
            onCompute();
        double sum = 0.0;
        for (int i = 0; i < InputCount(); ++i)
            sum += static_cast<const DataProcessorTime*>(Input(i))->Record()[0];
        MergeHeaders();
        PublishReading(true, [&](ProcessorOutput& out) { out.SetValue(sum, sum); });
    }
};

CellSettings time_cell(double recordDuration = 1.0)
{
    CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = 10.0;
    cell.valueCount = 2;
    cell.recordDuration = recordDuration;
    cell.readings = 3;
    return cell;
}

void feed(DataProcessor& p, double value)
{
    const double x[] = {value, value};
    p.ProcessBlock(x, nullptr, 2);
}

} // namespace

TEST(DependentProcessor, ComputesOnceEveryInputHasANewReading)
{
    DataProcessorTime a(time_cell(1.0)), b(time_cell(2.0));
    SumOfInputs sum;
    RecordingOutput out;
    ASSERT_TRUE(a.Init(nullptr));
    ASSERT_TRUE(b.Init(nullptr));
    ASSERT_TRUE(sum.Init(&out));
    EXPECT_EQ(sum.AddInput(&a), 0);
    EXPECT_EQ(sum.AddInput(&b), 1);
    EXPECT_EQ(sum.GetMaster(), &b); // the longer measurement
    a.StartReading();
    b.StartReading();
    sum.StartReading();
    feed(a, 1.0);
    feed(a, 10.0); // a second reading of the first input alone does nothing
    EXPECT_EQ(sum.computed, 0);
    feed(b, 2.0);
    ASSERT_EQ(sum.computed, 1);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].value, 10.0 + 2.0); // the inputs' latest readings
}

TEST(DependentProcessor, ComputesAndPublishesWithItsInputsOutputsUnlocked)
{
    // The window thread locks a compound buffer before its parts; an input's
    // buffer held while the dependent locks its own would be the other order.
    DataProcessorTime a(time_cell(1.0)), b(time_cell(2.0));
    RecordingOutput aOut, bOut, out;
    SumOfInputs sum;
    std::vector<int> inputLocksAtCompute;
    sum.onCompute = [&] { inputLocksAtCompute.push_back(aOut.locks + bOut.locks); };
    ASSERT_TRUE(a.Init(&aOut));
    ASSERT_TRUE(b.Init(&bOut));
    ASSERT_TRUE(sum.Init(&out));
    sum.AddInput(&a);
    sum.AddInput(&b);
    a.StartReading();
    b.StartReading();
    sum.StartReading();
    for (double x : {1.0, 2.0}) {
        feed(a, x);
        feed(b, 10.0 * x);
    }
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_EQ(inputLocksAtCompute, (std::vector<int>{0, 0}));
    EXPECT_EQ(out.readings[0].value, 1.0 + 10.0);
    EXPECT_EQ(out.readings[1].value, 2.0 + 20.0);
    EXPECT_EQ(out.locks, 0);
}

TEST(DependentProcessor, IsBlockedOnlyWhenEveryInputIsBlocked)
{
    // An input whose condition holds its reading back at the start is
    // blocked; the dependent is blocked once all of its inputs are.
    for (bool both : {false, true}) {
        SCOPED_TRACE(both);
        DataProcessorTime a(time_cell()), b(time_cell());
        SumOfInputs sum;
        RecordingOutput outA, outB, out;
        outA.conditionBlocks = true;
        outA.conditionStatus = 0x40000;
        outB.conditionBlocks = both;
        outB.conditionStatus = both ? 0x40000 : 0;
        ASSERT_TRUE(a.Init(&outA));
        ASSERT_TRUE(b.Init(&outB));
        ASSERT_TRUE(sum.Init(&out));
        sum.AddInput(&a);
        sum.AddInput(&b);
        sum.StartReading();
        a.StartReading();
        b.StartReading();
        feed(b, 1.0);
        EXPECT_TRUE(a.IsBlocked());
        EXPECT_EQ(b.IsBlocked(), both);
        EXPECT_EQ(sum.IsBlocked(), both);
        EXPECT_EQ(sum.computed, 0); // an ended input: no computation
    }
}

TEST(DependentProcessor, EndedInputGivesAReadingWithItsStatusWithoutComputing)
{
    CellSettings cell = time_cell();
    cell.freeRunning = false; // waits for a trigger
    DataProcessorTime a(cell);
    SumOfInputs sum;
    RecordingOutput out;
    ASSERT_TRUE(a.Init(nullptr));
    ASSERT_TRUE(sum.Init(&out));
    sum.AddInput(&a);
    a.StartReading();
    sum.StartReading();
    a.Enable(false);
    EXPECT_EQ(sum.computed, 0);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].header.status & kStatusDisabled, kStatusDisabled);
    EXPECT_TRUE(sum.IsDone());
}

TEST(DependentProcessor, DependsDirectlyAndIndirectly)
{
    DataProcessorTime a(time_cell()), other(time_cell());
    SumOfInputs first, second;
    first.AddInput(&a);
    second.AddInput(&first);
    EXPECT_TRUE(first.CheckDependency(a));
    EXPECT_TRUE(second.CheckDependency(first));
    EXPECT_TRUE(second.CheckDependency(a)); // through the first
    EXPECT_FALSE(second.CheckDependency(other));
    EXPECT_FALSE(a.CheckDependency(first));
}

TEST(DependentProcessor, EitherSideMayBeDestroyedFirst)
{
    auto a = std::make_unique<DataProcessorTime>(time_cell());
    auto sum = std::make_unique<SumOfInputs>();
    ASSERT_TRUE(a->Init(nullptr));
    sum->AddInput(a.get());
    sum.reset(); // the input no longer calls it
    a->StartReading();
    feed(*a, 1.0);

    auto b = std::make_unique<DataProcessorTime>(time_cell());
    SumOfInputs survivor;
    survivor.AddInput(b.get());
    EXPECT_EQ(survivor.GetMaster(), b.get());
    b.reset(); // the dependent forgets it
    EXPECT_EQ(survivor.InputCount(), 0);
    EXPECT_EQ(survivor.GetMaster(), &survivor);
}
