#include "model/buffer/signaltransform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace k7700
{
namespace
{

constexpr double kTwoPi = 6.283185307179586;

std::shared_ptr<SignalAbscissa> hertz(double step)
{
    return std::make_shared<SignalAbscissa>(SignalAbscissa{0.0, step, L"f", units::Hz});
}

// A measured response in (m/s²)/N with its amplitude-phase and view chain.
struct FrfChain {
    FrfChain()
    {
        re.SetUnit(std::make_shared<SignalUnitFrf>(units::N, units::m_s2, 0));
        im.SetUnitSource(&re);
        re.SetAbscissa(hertz(2.0));
        im.SetAbscissaSource(&re);
        re.WriteValues(0) = {2.0, 0.0, -4.0};
        im.WriteValues(0) = {0.0, 3.0, 0.0};
    }
    Signal re{L"Re", std::make_shared<SignalCharacteristicsCommon>()};
    Signal im{L"Im", std::make_shared<SignalCharacteristicsCommon>()};
    TransformAmplPhase ap{&re, &im};
    TransformFrfViewUnit view{&ap.output1};
    TransformPhaseViewUnit phase{&ap.output2, &view};
};

TEST(SignalTransform, AmplitudeAndPhaseOfComplexValues)
{
    FrfChain c;
    EXPECT_EQ(c.ap.output1.GetName(), L"A");
    EXPECT_EQ(c.ap.output2.GetName(), L"P");
    EXPECT_EQ(c.ap.output1.Update(0).FindValues(0), (std::vector<double>{2.0, 3.0, 4.0}));
    const std::vector<double>& p = c.ap.output2.Update(0).FindValues(0);
    EXPECT_NEAR(p[1], 90.0, 1e-12);
    EXPECT_NEAR(p[2], 180.0, 1e-12);
    EXPECT_TRUE(c.ap.output2.GetUnit()->GetUnit().IsUser());
    EXPECT_TRUE(c.ap.output1.GetUnit()->Equals(*c.re.GetUnit()));

    TransformRealImag back(&c.ap.output1, &c.ap.output2);
    const std::vector<double>& r = back.output1.Update(0).FindValues(0);
    const std::vector<double>& i = back.output2.Update(0).FindValues(0);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(r[k], c.re.FindValues(0)[k], 1e-12);
        EXPECT_NEAR(i[k], c.im.FindValues(0)[k], 1e-12);
    }
}

TEST(SignalTransform, EqualUnitsLinkTheOutputToTheInput)
{
    FrfChain c;
    c.view.factor = 5.0; // left over from an earlier setting
    c.view.SetOutputUnit(std::make_shared<SignalUnitFrf>(units::N, units::m_s2, 0));
    c.view.output.Update(0);
    EXPECT_TRUE(c.view.output.HasDataLink());
    EXPECT_EQ(c.view.output.GetData(0), c.ap.output1.GetData(0)); // no copy
    EXPECT_EQ(c.view.factor, 1.0);
    EXPECT_TRUE(c.view.IsIdentity());
    // The phase follows as a plain link too.
    EXPECT_EQ(c.phase.output.Update(0).GetData(0), c.ap.output2.GetData(0));
}

TEST(SignalTransform, InvertedResponseWhenExcitationAndResponseSwap)
{
    FrfChain c;
    // (m/s²)/N viewed as N/g.
    c.view.SetOutputUnit(std::make_shared<SignalUnitFrf>(units::gAcc, units::N, 0));
    EXPECT_TRUE(c.view.IsInverted());
    EXPECT_EQ(c.view.GetIntegrationOrder(), 0);
    const std::vector<double>& v = c.view.output.Update(0).FindValues(0);
    EXPECT_NEAR(v[0], 9.80665 / 2.0, 1e-9);
    EXPECT_NEAR(v[1], 9.80665 / 3.0, 1e-9);
    // The phase view negates the phase: 90° becomes -90°, 180° stays 180°.
    const std::vector<double>& p = c.phase.output.Update(0).FindValues(0);
    EXPECT_NEAR(p[1], -90.0, 1e-12);
    EXPECT_NEAR(p[2], 180.0, 1e-12);
}

TEST(SignalTransform, IntegratedResponseAndItsPhaseShift)
{
    FrfChain c;
    c.view.SetOutputUnit(std::make_shared<SignalUnitFrf>(units::N, units::m_s, 0));
    EXPECT_EQ(c.view.GetIntegrationOrder(), 1);
    EXPECT_FALSE(c.view.IsInverted());
    const std::vector<double>& v = c.view.output.Update(0).FindValues(0);
    EXPECT_EQ(v[0], 2.0); // 0 Hz unchanged
    EXPECT_NEAR(v[1], 3.0 / (kTwoPi * 2.0), 1e-12);
    EXPECT_NEAR(v[2], 4.0 / (kTwoPi * 4.0), 1e-12);
    const std::vector<double> lagging = c.phase.output.Update(0).FindValues(0);
    EXPECT_NEAR(lagging[1], 0.0, 1e-12);
    EXPECT_NEAR(lagging[2], 90.0, 1e-12);
    c.phase.SetLeadSign(true);
    const std::vector<double>& leading = c.phase.output.Update(0).FindValues(0);
    EXPECT_NEAR(leading[0], 90.0, 1e-12);
    EXPECT_NEAR(leading[1], 180.0, 1e-12);
    EXPECT_NEAR(leading[2], -90.0, 1e-12); // 270° wrapped

    // A new measurement reaches the view through the chain.
    c.re.WriteValues(0) = {0.0, 0.0, 8.0};
    EXPECT_NEAR(c.view.output.Update(0).FindValues(0)[2], 8.0 / (kTwoPi * 4.0), 1e-12);
}

TEST(SignalTransform, PhaseWrapsIntoTheChosenRange)
{
    struct Case {
        double in;
        bool range360;
        double out;
    } cases[] = {{-180.0, false, 180.0}, {180.0, false, 180.0},   {-540.0, false, 180.0},
                 {190.0, false, -170.0}, {360.0, true, 0.0},      {-90.0, true, 270.0},
                 {725.0, true, 5.0},     {DBL_MAX, true, DBL_MAX}};
    for (const Case& k : cases) {
        Signal p(L"P", std::make_shared<SignalCharacteristicsCommon>());
        Signal a(L"A", std::make_shared<SignalCharacteristicsAmpl>());
        TransformFrfViewUnit unit(&a);
        TransformPhaseViewUnit view(&p, &unit);
        view.SetRange360(k.range360);
        p.WriteValues(0) = {k.in};
        // Without a shift, inversion or 0..360 range the output links to the
        // input, so the (-180, 180] case is reached through a shift of 0 on
        // own data only with the 360 range; check the link for the others.
        const double got = view.output.Update(0).FindValues(0)[0];
        if (k.range360)
            EXPECT_NEAR(got, k.out, 1e-9) << k.in;
        else
            EXPECT_EQ(got, k.in) << k.in;
    }
    // The (-180, 180] wrap, reached through an inverted response.
    for (const Case& k : cases) {
        if (k.range360)
            continue;
        Signal p(L"P", std::make_shared<SignalCharacteristicsCommon>());
        Signal a(L"A", std::make_shared<SignalCharacteristicsAmpl>());
        a.SetUnit(std::make_shared<SignalUnitFrf>(units::N, units::m_s2, 0));
        TransformFrfViewUnit unit(&a);
        unit.SetOutputUnit(std::make_shared<SignalUnitFrf>(units::m_s2, units::N, 0));
        TransformPhaseViewUnit view(&p, &unit);
        p.WriteValues(0) = {-k.in};
        EXPECT_NEAR(view.output.Update(0).FindValues(0)[0], k.out, 1e-9) << k.in;
    }
}

// The amplitude and the phase are two outputs of one transform. A new record
// written into Re and Im must reach a reader of the phase alone (the phase
// pane) as well as one of the amplitude, whichever output the change meets
// first, for a new index value, new values and a new configuration alike.
TEST(SignalTransform, ANewRecordReachesTheSecondOutputOfATwoOutputTransform)
{
    struct Case {
        const char* change;
        void (*apply)(FrfChain&);
    } cases[] = {
        {"one index written",
         [](FrfChain& c) {
             c.re.WriteValues(0) = {-2.0, 0.0, 4.0};
         }},
        {"all values",
         [](FrfChain& c) {
             c.re.WriteValues(0) = {-2.0, 0.0, 4.0};
             c.re.InvalidateValues();
         }},
        {"configuration",
         [](FrfChain& c) {
             c.re.WriteValues(0) = {-2.0, 0.0, 4.0};
             c.re.Invalidate();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        FrfChain c;
        c.phase.SetRange360(true); // the phase view computes values of its own
        EXPECT_NEAR(c.phase.output.Update(0).FindValues(0)[0], 0.0, 1e-12);
        k.apply(c);
        // Re 2 -> -2 turns the first phase from 0 to 180 degrees.
        EXPECT_NEAR(c.phase.output.Update(0).FindValues(0)[0], 180.0, 1e-12);
        EXPECT_NEAR(c.ap.output2.Update(0).FindValues(0)[2], 0.0, 1e-12);
        EXPECT_EQ(c.ap.output1.GetCharacteristics(0)->GetMaxAbs(), 4.0);
    }
}

TEST(SignalTransform, DisplayUnitInDecibelsAndItsMaximum)
{
    Signal a(L"A", std::make_shared<SignalCharacteristicsAmpl>());
    a.SetUnit(std::make_shared<SignalUnitAmpl>(units::m_s2));
    TransformAmplDisplayUnit d(&a);
    d.SetOutputUnit(std::make_shared<SignalUnitAmpl>(units::m_s2, 0, 2, 1e-6));
    a.WriteValues(0) = {1e-3, 0.0, 1e-25};
    const std::vector<double>& v = d.output.Update(0).FindValues(0);
    EXPECT_NEAR(v[0], 60.0, 1e-9);
    EXPECT_EQ(v[1], DBL_MAX);
    EXPECT_EQ(v[2], DBL_MAX);
    EXPECT_NEAR(d.ToDisplayValue(1e-5), 20.0, 1e-9);
    EXPECT_EQ(d.ToDisplayValue(1e-30), DBL_MAX);

    // The display maximum comes from the input's maximum, without values.
    Signal b(L"A", std::make_shared<SignalCharacteristicsAmpl>());
    b.SetUnit(std::make_shared<SignalUnitAmpl>(units::m_s2));
    TransformAmplDisplayUnit e(&b);
    e.SetOutputUnit(std::make_shared<SignalUnitAmpl>(units::m_s2, 0, 2, 1e-6));
    b.WriteValues(0) = {1e-2, -1e-4};
    auto c = e.output.Update(0).GetCharacteristics(0);
    ASSERT_NE(dynamic_cast<TransformAmplDisplayUnit::SignalCharacteristicsAmplInDisplayUnit*>(c.get()),
              nullptr);
    EXPECT_NEAR(c->GetMaxAbs(), 80.0, 1e-9);
    EXPECT_NEAR(c->GetPeakMaxAbs(), 80.0, 1e-9);
    auto clone = c->Clone();
    const auto& cloned = *clone;
    EXPECT_EQ(typeid(cloned), typeid(SignalCharacteristicsAmpl));
    // A new input maximum of a computed index reaches the display maximum.
    b.WriteValues(0) = {1e-1};
    EXPECT_NEAR(c->GetMaxAbs(), 100.0, 1e-9);

    // Peak detection from RMS, linear.
    d.SetOutputUnit(std::make_shared<SignalUnitAmpl>(units::m_s2, 1, 0, 1.0));
    EXPECT_NEAR(d.output.Update(0).FindValues(0)[0], 1.4142135623730951e-3, 1e-15);
}

TEST(SignalTransform, AmplitudeViewConvertsLinearly)
{
    Signal a(L"A", std::make_shared<SignalCharacteristicsAmpl>());
    a.SetUnit(std::make_shared<SignalUnitAmpl>(units::m_s2));
    TransformAmplViewUnit view(&a);
    view.SetOutputUnit(std::make_shared<SignalUnitAmpl>(units::gAcc));
    a.WriteValues(0) = {9.80665};
    EXPECT_NEAR(view.output.Update(0).FindValues(0)[0], 1.0, 1e-12);
    // Units that cannot be converted: identity, the output links to the input.
    view.SetOutputUnit(std::make_shared<SignalUnitAmpl>(units::N));
    EXPECT_EQ(view.output.Update(0).GetData(0), a.GetData(0));
}

} // namespace
} // namespace k7700
