/*
 * Checks the value classes behind a signal buffer and the vector functions that work on its
 * samples. Units are compared through Equals, characteristics are read through the packet that
 * owns them, and the vector functions are called directly on small literal arrays. The
 * characteristics keep state between calls: a maximum is scanned from the packet's values and then
 * held, so those tests depend on the order of writing values, InvalidateMax and the getters.
 */
#include "model/buffer/signalunit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace k7700
{
namespace
{

TEST(SignalUnit, EqualityNeedsTheSameClassAndEveryField)
{
    // Both objects hold the same unit record, so only the class can tell them apart; the
    // comparison is tried from both sides because Equals must be symmetric.
    const SignalUnitCommon common(units::m_s2);
    const SignalUnitAmpl ampl(units::m_s2);
    EXPECT_TRUE(common.Equals(SignalUnitCommon(units::m_s2)));
    EXPECT_FALSE(common.Equals(ampl)); // same unit record, another class
    EXPECT_FALSE(ampl.Equals(common));
    EXPECT_FALSE(common.Equals(SignalUnitCommon(units::gAcc)));

    // The one-argument constructor has to match 3, 0 and 1.0 for the remaining fields. Each
    // following line changes one of them and expects inequality.
    EXPECT_TRUE(ampl.Equals(SignalUnitAmpl(units::m_s2, 3, 0, 1.0)));
    EXPECT_FALSE(ampl.Equals(SignalUnitAmpl(units::m_s2, 3, 0, 1e-6))); // only the dB reference differs
    EXPECT_FALSE(ampl.Equals(SignalUnitAmpl(units::m_s2, 1, 0, 1.0)));
    EXPECT_FALSE(ampl.Equals(SignalUnitAmpl(units::m_s2, 3, 2, 1.0)));

    // The first argument is what GetInputUnit returns and the second what GetUnit returns, so
    // swapping them makes a different unit.
    const SignalUnitFrf frf(units::N, units::m_s2, 0);
    EXPECT_TRUE(frf.Equals(SignalUnitFrf(units::N, units::m_s2, 0)));
    EXPECT_FALSE(frf.Equals(SignalUnitFrf(units::m_s2, units::N, 0)));
    EXPECT_FALSE(frf.Equals(SignalUnitFrf(units::N, units::m_s2, 2)));
    EXPECT_TRUE(frf.GetUnit() == units::m_s2);
    EXPECT_TRUE(frf.GetInputUnit() == units::N);
    EXPECT_TRUE(common.GetInputUnit().IsNone());
    EXPECT_EQ(ampl.GetDetection(), 3);
    EXPECT_EQ(common.GetReference(), 1.0);
    EXPECT_TRUE(NoSignalUnit()->GetUnit().IsNone());
    EXPECT_TRUE(UserSignalUnit()->GetUnit().IsUser());
}

TEST(SignalCharacteristics, MaxAbsIsCachedUntilInvalidatedAndThePeakOnlyRises)
{
    SignalPacket packet(0, std::make_shared<SignalCharacteristicsAmpl>());
    auto& c = *packet.characteristics;
    EXPECT_EQ(c.owner, &packet);
    EXPECT_EQ(c.GetMaxAbs(), 0.0); // no values yet
    packet.values = {1.0, -4.0, 3.0};
    EXPECT_EQ(c.GetMaxAbs(), 4.0);
    // Assigning values directly does not tell the characteristics, so the old 4.0 stays until
    // InvalidateMax is called.
    packet.values = {10.0};
    EXPECT_EQ(c.GetMaxAbs(), 4.0); // cached
    c.InvalidateMax();
    EXPECT_EQ(c.GetMaxAbs(), 10.0);
    EXPECT_EQ(c.GetPeakMaxAbs(), 10.0);
    packet.values = {2.0};
    c.InvalidateMax();
    EXPECT_EQ(c.GetMaxAbs(), 2.0);
    EXPECT_EQ(c.GetPeakMaxAbs(), 10.0); // never lowered by a rescan
    // After the reset and a new invalidation, reading the peak alone rescans the packet and takes
    // its current maximum, 2.0, instead of the former 10.0.
    c.ResetPeak();
    c.InvalidateMax();
    EXPECT_EQ(c.GetPeakMaxAbs(), 2.0);
}

TEST(SignalCharacteristics, ClonesKeepTheClassButNotTheCaches)
{
    SignalPacket packet(0, std::make_shared<SignalCharacteristicsTime>());
    packet.values = {5.0};
    // The result is dropped on purpose: the call fills the cache, so that the clone would show a
    // copied maximum if Clone carried it over.
    packet.characteristics->GetMaxAbs();
    auto clone = packet.characteristics->Clone();
    EXPECT_NE(dynamic_cast<SignalCharacteristicsTime*>(clone.get()), nullptr);
    EXPECT_EQ(clone->owner, nullptr);
    EXPECT_EQ(dynamic_cast<SignalCharacteristicsCommon&>(*clone).maxAbs, kNotComputed);
    EXPECT_EQ(DefaultCharacteristics()->GetMaxAbs(), 0.0);
    EXPECT_TRUE(EmptyPacket().values.empty());
}

TEST(SignalVectors, DbAndInversionTreatTinyValuesAsMissing)
{
    // Zero and negative input become DBL_MAX, while 1e-18 is still converted: 20 * log10(1e-18) =
    // -360.
    std::vector<double> db{0.0, -1.0, 1e-18, 1.0, 10.0};
    to_db_values(db);
    EXPECT_EQ(db[0], DBL_MAX);
    EXPECT_EQ(db[1], DBL_MAX);
    EXPECT_NEAR(db[2], -360.0, 1e-9);
    EXPECT_EQ(db[3], 0.0);
    EXPECT_NEAR(db[4], 20.0, 1e-12);

    // Negative and tiny values become 0 rather than a huge or negative reciprocal; only 4.0 is
    // inverted, to 0.25.
    std::vector<double> inv{0.0, -2.0, 1e-19, 4.0};
    invert_values(inv);
    EXPECT_EQ(inv, (std::vector<double>{0.0, 0.0, 0.0, 0.25}));
}

TEST(SignalVectors, ScaleMagnitudePhaseAndPolar)
{
    // Starts longer than the inputs and with stale values, so the comparisons also prove that the
    // result is resized to two elements.
    std::vector<double> dst{9.0, 9.0, 9.0, 9.0};
    scale_offset_values({1.0, 2.0}, 1.0, 0.0, dst);
    EXPECT_EQ(dst, (std::vector<double>{1.0, 2.0}));
    scale_offset_values({1.0, 2.0}, 1.0, 5.0, dst);
    EXPECT_EQ(dst, (std::vector<double>{6.0, 7.0}));
    scale_offset_values({1.0, 2.0}, 3.0, -1.0, dst);
    EXPECT_EQ(dst, (std::vector<double>{2.0, 5.0}));

    std::vector<double> mag;
    std::vector<double> ph;
    magnitude_values({3.0, 0.0, -1.0}, {4.0, 2.0, 0.0}, mag);
    phase_degrees_values({3.0, 0.0, -1.0}, {4.0, 2.0, 0.0}, ph);
    EXPECT_EQ(mag, (std::vector<double>{5.0, 2.0, 1.0}));
    EXPECT_NEAR(ph[1], 90.0, 1e-12);
    EXPECT_NEAR(ph[2], 180.0, 1e-12);

    std::vector<double> re;
    std::vector<double> im;
    // The angle is in radians here, whereas phase_degrees_values returns degrees: magnitude 2 at a
    // quarter turn gives 0 + 2i.
    polar_to_cart_values({2.0}, {M_PI / 2}, re, im);
    EXPECT_NEAR(re[0], 0.0, 1e-12);
    EXPECT_NEAR(im[0], 2.0, 1e-12);
}

TEST(SignalVectors, IntegrationDividesByAngularFrequencyAndKeepsZeroHertz)
{
    const double w = 6.283185307179586 * 2.0; // line 1 at 2 Hz
    const SignalAbscissa f{0.0, 2.0, L"f", units::Hz};
    // A positive order divides by w once per order and a negative one multiplies; order 3 leaves
    // the values as they are.
    struct Case {
        int32_t order;
        double line1;
    } cases[] = {{1, 1.0 / w}, {2, 1.0 / (w * w)}, {-1, w}, {-2, w * w}, {3, 1.0}};
    for (const Case& c : cases) {
        std::vector<double> v{7.0, 1.0};
        integrate_spectrum(v, f, c.order);
        EXPECT_EQ(v[0], c.order > 0 ? 7.0 : (c.order == 3 ? 7.0 : 0.0)) << c.order;
        // The tolerance grows with the expected value, since w * w is about 158 for order -2.
        EXPECT_NEAR(v[1], c.line1, 1e-12 * std::max(1.0, c.line1)) << c.order;
    }
    // An abscissa that does not start at 0 Hz.
    std::vector<double> v{1.0};
    // The last argument is the frequency of the first line, so even index 0 is divided, by 2 * pi
    // * 0.5.
    integrate_spectrum(v.data(), v.size(), 1.0, 1, 0.5);
    EXPECT_NEAR(v[0], 1.0 / (6.283185307179586 * 0.5), 1e-15);
}

} // namespace
} // namespace k7700
