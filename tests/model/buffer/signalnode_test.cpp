#include "model/buffer/signalnode.h"

#include <gtest/gtest.h>

namespace k7700
{
namespace
{

// A transform that copies its input times two and counts its work.
class Doubler : public SignalTransform
{
  public:
    explicit Doubler(Signal* in) : input(in), output(in, this) {}
    void Prepare() override
    {
        if (prepared)
            return;
        ++prepares;
        output.SetOwnData(std::make_shared<SignalCharacteristicsCommon>());
        prepared = true;
    }
    void Compute(int32_t index) override
    {
        if (computed[index])
            return;
        ++computes;
        std::vector<double>& dst = output.GetOutputValues(index);
        scale_values(input->Update(index).FindValues(index), 2.0, dst);
        computed[index] = true;
    }

    Signal* input;
    Signal output;
    int prepares = 0;
    int computes = 0;
};

TEST(SignalNode, SourceNodeStartsWithOnePacketAndClonesItsCharacteristics)
{
    Signal s(L"Re", std::make_shared<SignalCharacteristicsAmpl>());
    EXPECT_EQ(s.PacketCount(), 1u);
    EXPECT_EQ(s.GetName(), L"Re");
    EXPECT_TRUE(s.GetUnit()->Equals(*NoSignalUnit()));
    EXPECT_EQ(s.GetAbscissa(), DefaultAbscissa());
    // Lookups of a missing packet create nothing.
    EXPECT_TRUE(s.FindValues(7).empty());
    EXPECT_EQ(s.GetData(7), nullptr);
    EXPECT_EQ(s.GetData(0), nullptr); // packet 0 without values
    EXPECT_EQ(s.PacketCount(), 1u);
    SignalPacket& p5 = s.GetPacket(5);
    EXPECT_NE(dynamic_cast<SignalCharacteristicsAmpl*>(p5.characteristics.get()), nullptr);
    EXPECT_NE(p5.characteristics, s.GetPacket(0).characteristics);
    EXPECT_EQ(p5.characteristics->owner, &p5);

    s.ClearValues(100, 0);
    ASSERT_EQ(s.FindValues(0).size(), 100u);
    for (double v : s.FindValues(0))
        EXPECT_EQ(v, 0.0);
}

TEST(SignalNode, ReadersPullValuesOnceUntilInvalidated)
{
    Signal src(L"x", std::make_shared<SignalCharacteristicsCommon>());
    Doubler t(&src);
    src.WriteValues(0) = {1.0, -3.0};
    // Before a read the output still shows its input through the link.
    EXPECT_EQ(t.output.FindValues(0), (std::vector<double>{1.0, -3.0}));
    EXPECT_EQ(t.computes, 0);
    EXPECT_EQ(t.output.Update(0).FindValues(0), (std::vector<double>{2.0, -6.0}));
    EXPECT_EQ(t.output.GetCharacteristics(0)->GetMaxAbs(), 6.0);
    t.output.Update(0);
    EXPECT_EQ(t.computes, 1);
    EXPECT_EQ(t.output.GetName(), L"x"); // the name comes through the link

    // Writing the source invalidates that index downstream, and the cached
    // maximum with it.
    src.WriteValues(0) = {5.0};
    EXPECT_EQ(t.output.Update(0).FindValues(0), (std::vector<double>{10.0}));
    EXPECT_EQ(t.computes, 2);
    EXPECT_EQ(t.output.GetCharacteristics(0)->GetMaxAbs(), 10.0);
    // Another index is computed on its own.
    src.WriteValues(1) = {1.0};
    EXPECT_EQ(t.output.Update(1).FindValues(1), (std::vector<double>{2.0}));
    EXPECT_EQ(t.computes, 3);
    EXPECT_EQ(t.prepares, 1);
}

TEST(SignalNode, WrittenOutputIsKeptUntilItsIndexIsInvalidated)
{
    Signal src(L"x", std::make_shared<SignalCharacteristicsCommon>());
    Doubler t(&src);
    src.WriteValues(3) = {1.0};
    t.output.WriteValues(3) = {42.0};
    EXPECT_EQ(t.output.Update(3).FindValues(3), (std::vector<double>{42.0}));
    EXPECT_EQ(t.computes, 0);
    src.InvalidateIndex(3);
    EXPECT_EQ(t.output.Update(3).FindValues(3), (std::vector<double>{2.0}));
}

TEST(SignalNode, UnitAndAbscissaChangesInvalidateOnlyWhenTheyDiffer)
{
    Signal src(L"x", std::make_shared<SignalCharacteristicsCommon>());
    Doubler t(&src);
    src.WriteValues(0) = {1.0};
    t.output.Update(0);
    ASSERT_TRUE(t.prepared);

    src.SetUnit(std::make_shared<SignalUnitCommon>(units::None)); // equals the own unit
    EXPECT_TRUE(t.prepared);
    src.SetAbscissa(std::make_shared<SignalAbscissa>(SignalAbscissa{0.0, 1.0, L"other", units::Hz}));
    EXPECT_TRUE(t.prepared); // same first and step: ignored
    EXPECT_TRUE(src.GetAbscissa()->name.empty());

    src.SetAbscissa(std::make_shared<SignalAbscissa>(SignalAbscissa{0.0, 0.5, L"f", units::Hz}));
    EXPECT_FALSE(t.prepared);
    EXPECT_TRUE(t.computed.empty());
    EXPECT_EQ(t.output.GetAbscissa()->step, 0.5);

    // An equal unit while a unit link is set clears the link and invalidates.
    t.output.Update(0);
    Signal other(L"o", std::make_shared<SignalCharacteristicsCommon>());
    other.SetUnit(std::make_shared<SignalUnitCommon>(units::N));
    src.SetUnitSource(&other);
    EXPECT_TRUE(src.GetUnit()->GetUnit() == units::N);
    t.output.Update(0);
    ASSERT_TRUE(t.prepared);
    src.SetUnit(std::make_shared<SignalUnitCommon>(units::None));
    EXPECT_FALSE(t.prepared);
    EXPECT_TRUE(src.GetUnit()->GetUnit().IsNone());
}

TEST(SignalNode, InvalidationStopsAtAnUnpreparedTransform)
{
    Signal src(L"x", std::make_shared<SignalCharacteristicsCommon>());
    Doubler first(&src);
    Doubler second(&first.output);
    src.WriteValues(0) = {1.0};
    EXPECT_EQ(second.output.Update(0).FindValues(0), (std::vector<double>{4.0}));
    // Mark the second stage as prepared by hand while the first is not: an
    // invalidation from the source must stop at the first.
    first.prepared = false;
    src.Invalidate();
    EXPECT_TRUE(second.prepared);
    first.prepared = true;
    src.Invalidate();
    EXPECT_FALSE(second.prepared);
}

TEST(SignalNode, OwnDataAndLinks)
{
    Signal src(L"x", std::make_shared<SignalCharacteristicsTime>());
    Signal out(&src, nullptr);
    EXPECT_TRUE(out.HasDataLink());
    src.WriteValues(0) = {3.0};
    EXPECT_EQ(out.FindValues(0), (std::vector<double>{3.0}));
    out.SetOwnData(nullptr); // clones the source's characteristics
    EXPECT_FALSE(out.HasDataLink());
    EXPECT_TRUE(out.FindValues(0).empty());
    EXPECT_NE(dynamic_cast<SignalCharacteristicsTime*>(out.GetCharacteristics(0).get()), nullptr);
    auto kept = out.GetCharacteristics(0);
    out.SetOwnData(std::make_shared<SignalCharacteristicsAmpl>()); // owns its data already: nothing
    EXPECT_EQ(out.GetCharacteristics(0), kept);
    out.LinkTo(&src);
    EXPECT_EQ(out.FindValues(0), (std::vector<double>{3.0}));
    out.SetName(L"mine");
    EXPECT_EQ(out.GetName(), L"mine");
    EXPECT_EQ(src.GetName(), L"x");
}

} // namespace
} // namespace k7700
