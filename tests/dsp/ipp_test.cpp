#include "dsp/ipp.h"
#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// A failed call reports its status and leaves the destination as it was.
TEST(IppLayer, FailuresLeaveTheDestination)
{
    double src[3] = {1, 2, 3}, dst[3] = {7, 7, 7};
    EXPECT_EQ(ippsDivC_64f(src, 0.0, dst, 3), ippStsDivByZeroErr);
    EXPECT_EQ(ippsMul_64f(src, nullptr, dst, 3), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_64f(src, dst, 0), ippStsSizeErr);
    double phase = 7.0; // outside [0, 2π)
    EXPECT_EQ(ippsTone_Direct_64f(dst, 3, 1.0, 0.1, &phase, ippAlgHintFast), ippStsTonePhaseErr);
    phase = 0.0;
    EXPECT_EQ(ippsTone_Direct_64f(dst, 3, 1.0, 0.5, &phase, ippAlgHintFast), ippStsToneFreqErr);
    for (double d : dst)
        EXPECT_EQ(d, 7.0);
}

TEST(IppLayer, VectorRoutines)
{
    double a[4] = {-2, 1, 4, -3}, b[4] = {1, 2, 3, 4}, r[4];
    double lo = 0, hi = 0, sum = 0;
    ASSERT_EQ(ippsMinMax_64f(a, 4, &lo, &hi), ippStsNoErr);
    EXPECT_EQ(lo, -3.0);
    EXPECT_EQ(hi, 4.0);
    ippsSum_64f(a, 4, &sum);
    EXPECT_EQ(sum, 0.0);
    ippsMul_64f(a, b, r, 4);
    EXPECT_EQ(r[3], -12.0);
    ippsAdd_64f_I(b, r, 4);
    EXPECT_EQ(r[0], -1.0);
    ippsAbs_64f_I(a, 4);
    ippsSqrt_64f_I(a, 4);
    EXPECT_EQ(a[2], 2.0);
    const Ipp64fc c[2] = {{3, 4}, {0, -1}};
    double p[2], ph[2];
    ippsPowerSpectr_64fc(c, p, 2);
    ippsPhase_64fc(c, ph, 2);
    EXPECT_EQ(p[0], 25.0);
    EXPECT_DOUBLE_EQ(ph[1], -std::numbers::pi / 2);
}

TEST(IppLayer, ToneContinuesAcrossBlocks)
{
    double first[3], second[3], whole[6];
    double p1 = 1.0, p2 = 1.0;
    ippsTone_Direct_64f(first, 3, 2.0, 0.2, &p1, ippAlgHintFast);
    ippsTone_Direct_64f(second, 3, 2.0, 0.2, &p1, ippAlgHintFast);
    ippsTone_Direct_64f(whole, 6, 2.0, 0.2, &p2, ippAlgHintFast);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(first[i], whole[i], 1e-15);
        EXPECT_NEAR(second[i], whole[i + 3], 1e-14);
    }
    EXPECT_NEAR(p1, p2, 1e-14);
    EXPECT_NEAR(whole[0], 2.0 * std::cos(1.0), 1e-15);
}

// Every count of lanes, full vector groups or not, gives each lane what
// scaling, the cascade alone and scaling again give it, to the bit, with the
// delay lines carried over calls of every length (single samples, lengths
// around the padded pass's pieces); the guard values around each lane's
// block stay as they were, so nothing outside the lanes' own blocks is
// read into a lane or written. Cascades with b0 = 1 in every section (the
// multiply left out) and general ones, shorter and longer than one group of
// sections, and mixed; even lanes filter in place.
TEST(IppLayer, IirLanesOfEveryCountGiveTheScalarCascadeToTheBit)
{
    // b0, b1, b2, a0, a1, a2 per section.
    const double general[3][6] = {{0.0675, 0.135, 0.0675, 1.0, -1.143, 0.4128},
                                  {0.5, -1.0, 0.5, 2.0, -1.96, 0.9604},
                                  {0.25, 0.5, 0.25, 1.0, -0.2, 0.3}};
    const double unit[3][6] = {{1.0, -2.0, 1.0, 1.0, -1.999994123032601, 0.9999941230415773},
                               {1.0, 0.0, -1.0, 1.0, -1.999994123032601, 0.9999941230415773},
                               {1.0, 2.0, 1.0, 1.0, -1.9999242466517264, 0.9999242481223564}};
    const struct {
        const char* name;
        std::vector<int> sections; // rows of general (0..2) or of unit (10..12)
    } cascades[] = {
        {"general", {0, 1, 2}},
        {"unit b0", {10, 11, 12}},
        {"general, two groups", {0, 1, 2, 0, 1, 2, 1}},
        {"unit b0, two groups", {10, 11, 12, 10, 11, 12}},
        {"unit group then general", {10, 11, 12, 10, 11, 0, 1}},
        {"unit b0 but the last", {10, 11, 12, 10, 0}},
        {"unit b0 but the last, then one", {10, 11, 12, 10, 2, 1}},
        {"unit b0 and b2", {10, 12, 10, 12, 10}},
        {"unit b0 and b2, two sections", {12, 10}},
        {"unit b0 and b2 but the last", {10, 12, 10, 12, 0}},
        {"unit b0 but the last, b2 but the first and the last", {11, 10, 12, 10, 0}},
        {"one section", {1}},
    };
    const std::vector<int> blocks = {1, 7, 512, 513, 1, 1030, 64, 3};
    const int total = 2131;
    constexpr int kGuard = 4;
    constexpr double kGuardValue = 1234.5;
    const double gainIn = 0.75;
    const double gainOut = -3.0;
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    for (const auto& cascade : cascades) {
        std::vector<double> taps;
        for (int s : cascade.sections) {
            const double* row = s >= 10 ? unit[s - 10] : general[s];
            taps.insert(taps.end(), row, row + 6);
        }
        const int numBq = int(cascade.sections.size());
        for (int lanes = 1; lanes <= 9; ++lanes) {
            SCOPED_TRACE(std::string(cascade.name) + ", lanes " + std::to_string(lanes));
            // Each lane's state filtering with the others, and its own filtering alone.
            struct States {
                std::vector<IppsIIRState_64f*> v;
                explicit States(int n) : v(size_t(n), nullptr) {}
                ~States()
                {
                    for (IppsIIRState_64f* s : v)
                        if (s)
                            ippsIIRFree_64f(s);
                }
            } togetherStates(lanes), aloneStates(lanes);
            std::vector<IppsIIRState_64f*>& together = togetherStates.v;
            std::vector<IppsIIRState_64f*>& alone = aloneStates.v;
            // Each lane's block with guards: kGuard values, the block, kGuard values.
            std::vector<std::vector<double>> in, out, expected;
            for (int l = 0; l < lanes; ++l) {
                ASSERT_EQ(ippsIIRInitAlloc_BiQuad_64f(&together[size_t(l)], taps.data(), numBq, nullptr),
                          ippStsNoErr);
                ASSERT_EQ(ippsIIRInitAlloc_BiQuad_64f(&alone[size_t(l)], taps.data(), numBq, nullptr),
                          ippStsNoErr);
                std::vector<double> x = dsptest::uniform(uint64_t(40 + l), total);
                // A run of zeros of both signs.
                for (size_t i = 100 + size_t(l); i < 140 + size_t(l); ++i)
                    x[i] = i % 3 == 0 ? -0.0 : 0.0;
                in.emplace_back(size_t(total + 2 * kGuard), kGuardValue);
                std::copy(x.begin(), x.end(), in.back().begin() + kGuard);
                out.emplace_back(size_t(total + 2 * kGuard), kGuardValue);
                expected.push_back(x);
            }
            int at = 0;
            for (int b : blocks) {
                std::vector<const double*> src;
                std::vector<double*> dst;
                for (int l = 0; l < lanes; ++l) {
                    double* o = out[size_t(l)].data() + kGuard + at;
                    if (l % 2 == 0)
                        std::copy_n(in[size_t(l)].data() + kGuard + at, b, o);
                    src.push_back(l % 2 == 0 ? o : in[size_t(l)].data() + kGuard + at);
                    dst.push_back(o);
                    double* e = expected[size_t(l)].data() + at;
                    ASSERT_EQ(ippsMulC_64f_I(gainIn, e, b), ippStsNoErr);
                    ASSERT_EQ(ippsIIR_64f_I(e, b, alone[size_t(l)]), ippStsNoErr);
                    ASSERT_EQ(ippsMulC_64f_I(gainOut, e, b), ippStsNoErr);
                }
                ASSERT_EQ(
                    ippsIIRLanes_64f(src.data(), dst.data(), b, together.data(), lanes, gainIn, gainOut),
                    ippStsNoErr);
                at += b;
            }
            ASSERT_EQ(at, total);
            for (int l = 0; l < lanes; ++l) {
                const std::vector<double>& o = out[size_t(l)];
                for (int i = 0; i < total; ++i)
                    ASSERT_EQ(bits(o[size_t(kGuard + i)]), bits(expected[size_t(l)][size_t(i)]))
                        << "lane " << l << " sample " << i;
                for (int g = 0; g < kGuard; ++g) {
                    EXPECT_EQ(o[size_t(g)], kGuardValue) << "lane " << l;
                    EXPECT_EQ(o[size_t(kGuard + total + g)], kGuardValue) << "lane " << l;
                }
            }
        }
    }
}

// Two cascades chained over one to four lanes (fewer padded to four) give
// each lane's middle and end what the first cascade's lanes and then the
// second's give, to the bit, with the delay lines carried over blocks of
// every length (single samples, blocks shorter than the chain, one longer
// than the pieces of the padded pass); chains of an odd and an even count
// of sections, one-section cascades at either end, gains of 1 and others;
// half the lanes filter their source in place into the middle. A chain
// with a section whose b0 or b2 is not 1 is refused, and so is every chain
// where the layer has no such pass (no AVX-512): nothing is written.
TEST(IppLayer, ChainedCascadesOverUpToFourLanesGiveTheLanesOfEachInTurnToTheBit)
{
    const double general[2][6] = {{0.0675, 0.135, 0.0675, 1.0, -1.143, 0.4128},
                                  {0.5, -1.0, 0.5, 2.0, -1.96, 0.9604}};
    const double unit[3][6] = {{1.0, -2.0, 1.0, 1.0, -1.999994123032601, 0.9999941230415773},
                               {1.0, 2.0, 1.0, 1.0, -1.9999242466517264, 0.9999242481223564},
                               {2.0, -4.0, 2.0, 2.0, -3.6, 1.62}};
    const struct {
        const char* name;
        std::vector<int> first, second; // rows of general (0..1) or of unit (10..12)
        double gainIn1, gainOut1, gainIn2, gainOut2;
        bool refused; // on every machine
    } chains[] = {
        {"five then four", {10, 11, 12, 10, 11}, {11, 12, 10, 11}, 1.0, 0.5, 1.0, 1.25, false},
        {"five then four, gains", {10, 11, 12, 10, 11}, {11, 12, 10, 11}, 0.75, -3.0, 1.5, 2.0, false},
        {"two then three", {10, 12}, {11, 11, 10}, 1.0, 2.0, 0.25, 1.0, false},
        {"one then one", {12}, {11}, 1.5, 1.0, 1.0, 1.0, false},
        {"one then five", {11}, {10, 11, 12, 10, 11}, 1.0, 3.0, 0.5, 1.0, false},
        {"five then five", {10, 11, 12, 10, 11}, {12, 10, 11, 12, 10}, 1.0, 1.0, 1.0, 1.0, false},
        {"general sections", {0, 1}, {1, 0}, 1.0, 1.0, 1.0, 1.0, true},
        {"a general section after unit ones", {10, 11}, {11, 12, 0}, 1.0, 1.0, 1.0, 1.0, true},
    };
    // A block longer than the pieces fewer lanes go in.
    const std::vector<int> blocks = {1, 7, 512, 2, 1, 1030, 64, 3, 9, 2500};
    const int total = 4129;
    constexpr int kLanes = 4;
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    struct States {
        std::vector<IppsIIRState_64f*> v;
        States(const std::vector<double>& taps, int sections) : v(size_t(kLanes), nullptr)
        {
            for (IppsIIRState_64f*& s : v)
                EXPECT_EQ(ippsIIRInitAlloc_BiQuad_64f(&s, taps.data(), sections, nullptr), ippStsNoErr);
        }
        ~States()
        {
            for (IppsIIRState_64f* s : v)
                if (s)
                    ippsIIRFree_64f(s);
        }
    };
    auto taps_of = [&](const std::vector<int>& rows) {
        std::vector<double> taps;
        for (int s : rows) {
            const double* row = s >= 10 ? unit[s - 10] : general[s];
            taps.insert(taps.end(), row, row + 6);
        }
        return taps;
    };
    for (int lanes = 1; lanes <= kLanes; ++lanes)
        for (const auto& chain : chains) {
            SCOPED_TRACE(std::string(chain.name) + ", lanes " + std::to_string(lanes));
            const std::vector<double> firstTaps = taps_of(chain.first);
            const std::vector<double> secondTaps = taps_of(chain.second);
            const int n1 = int(chain.first.size());
            const int n2 = int(chain.second.size());
            States first(firstTaps, n1), second(secondTaps, n2), firstAlone(firstTaps, n1),
                secondAlone(secondTaps, n2);
            std::vector<std::vector<double>> in, mid, out, expectedMid, expectedOut;
            for (int l = 0; l < lanes; ++l) {
                std::vector<double> x = dsptest::uniform(uint64_t(70 + l), total);
                for (size_t i = 200 + size_t(l); i < 230 + size_t(l); ++i)
                    x[i] = i % 3 == 0 ? -0.0 : 0.0;
                in.push_back(x);
                mid.emplace_back(size_t(total), 0.0);
                out.emplace_back(size_t(total), 0.0);
                expectedMid.emplace_back(size_t(total), 0.0);
                expectedOut.emplace_back(size_t(total), 0.0);
            }
            bool refused = false;
            int at = 0;
            for (int b : blocks) {
                std::vector<const double*> src, eSrc, eMidSrc;
                std::vector<double*> m, o, eMid, eOut;
                for (int l = 0; l < lanes; ++l) {
                    const size_t a = size_t(at);
                    if (l % 2 == 0)
                        std::copy_n(in[size_t(l)].data() + a, b, mid[size_t(l)].data() + a);
                    src.push_back(l % 2 == 0 ? mid[size_t(l)].data() + a : in[size_t(l)].data() + a);
                    m.push_back(mid[size_t(l)].data() + a);
                    o.push_back(out[size_t(l)].data() + a);
                    eSrc.push_back(in[size_t(l)].data() + a);
                    eMid.push_back(expectedMid[size_t(l)].data() + a);
                    eMidSrc.push_back(expectedMid[size_t(l)].data() + a);
                    eOut.push_back(expectedOut[size_t(l)].data() + a);
                }
                ASSERT_EQ(ippsIIRLanes_64f(eSrc.data(), eMid.data(), b, firstAlone.v.data(), lanes,
                                           chain.gainIn1, chain.gainOut1),
                          ippStsNoErr);
                ASSERT_EQ(ippsIIRLanes_64f(eMidSrc.data(), eOut.data(), b, secondAlone.v.data(), lanes,
                                           chain.gainIn2, chain.gainOut2),
                          ippStsNoErr);
                const std::vector<double> before = out[0];
                const IppStatus status = ippsIIRChainLanes_64f(
                    src.data(), m.data(), o.data(), b, first.v.data(), second.v.data(), lanes, chain.gainIn1,
                    chain.gainOut1, chain.gainIn2, chain.gainOut2);
                if (status == ippStsBadArgErr) {
                    EXPECT_EQ(out[0], before);
                    refused = true;
                    break;
                }
                ASSERT_FALSE(chain.refused);
                ASSERT_EQ(status, ippStsNoErr);
                at += b;
            }
            EXPECT_TRUE(refused || !chain.refused);
            if (refused)
                continue;
            ASSERT_EQ(at, total);
            for (int l = 0; l < lanes; ++l)
                for (int i = 0; i < total; ++i) {
                    ASSERT_EQ(bits(mid[size_t(l)][size_t(i)]), bits(expectedMid[size_t(l)][size_t(i)]))
                        << "lane " << l << " middle sample " << i;
                    ASSERT_EQ(bits(out[size_t(l)][size_t(i)]), bits(expectedOut[size_t(l)][size_t(i)]))
                        << "lane " << l << " sample " << i;
                }
        }
}

} // namespace
