/*
 * Checks when the amplitude and phase caches recompute and what they then hand out. Update
 * compares the key and the settings with those of the last call and returns true when it did new
 * work. Result then points at the input itself for zero settings, or at separate storage
 * otherwise. The tests call Update before Result, and change one part of the key or settings at a
 * time.
 */
#include "dsp/transformcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{

class AmplitudeCache : public ::testing::Test
{
  protected:
    std::vector<double> data{1, 2, 3, 4};
    SpectrumKey key{data.data(), 4, 7, 8, 9};
    AmplitudeTransformCache cache;
};

TEST_F(AmplitudeCache, RecomputesOnlyWhenKeyOrSettingsChange)
{
    const SpectrumDescriptor s{1, 0.0, 1.0};
    EXPECT_TRUE(cache.Update(key, s));
    const double* first = cache.Result();
    EXPECT_EQ(first[0], 0.0);
    // With df = 1, index 2 has frequency 2, so 3 is divided by 2·pi·2, about 0.2387. Index 0 has
    // frequency 0 and gives 0 instead of a division by zero.
    EXPECT_NEAR(first[2], 3 / (2 * std::numbers::pi * 2), 1e-15);
    EXPECT_FALSE(cache.Update(key, s));
    EXPECT_EQ(cache.Result(), first);

    SpectrumKey changed = key;
    changed.id3 = 10;
    EXPECT_TRUE(cache.Update(changed, s));
    EXPECT_TRUE(cache.Update(changed, {1, 0.0, 2.0})) << "only df changed";
    // The copy holds equal values at another address, so the pointer is compared and not the
    // contents.
    std::vector<double> other = data;
    changed.data = other.data();
    EXPECT_TRUE(cache.Update(changed, {1, 0.0, 2.0})) << "only the data pointer changed";
    EXPECT_FALSE(cache.Update(changed, {1, 0.0, 2.0}));

    cache.Key().Clear();
    EXPECT_TRUE(cache.Update(changed, {1, 0.0, 2.0})) << "a cleared key forces a recomputation";
}

TEST_F(AmplitudeCache, NotANumberNeverMatches)
{
    const SpectrumDescriptor s{1, std::numeric_limits<double>::quiet_NaN(), 1.0};
    EXPECT_TRUE(cache.Update(key, s));
    // NaN is unequal even to itself, so identical settings still miss.
    EXPECT_TRUE(cache.Update(key, s));
}

TEST_F(AmplitudeCache, KindZeroPointsAtTheInputAndOtherKindsCopy)
{
    EXPECT_TRUE(cache.Update(key, {0, 0.0, 1.0}));
    EXPECT_EQ(cache.Result(), data.data());
    EXPECT_TRUE(cache.Update(key, {3, 0.0, 1.0}));
    ASSERT_NE(cache.Result(), data.data());
    EXPECT_EQ(std::vector<double>(cache.Result(), cache.Result() + 4), data);
}

TEST(PhaseCache, ShiftsBySignConventionAndCopiesForOtherCounts)
{
    std::vector<double> data{0, 45};
    const SpectrumKey key{data.data(), 2, 1, 2, 3};
    PhaseTransformCache cache;
    struct Row {
        PhaseDescriptor settings;
        std::vector<double> want;
    };
    // A first value of 1 shifts by 90 degrees, up when the third is 1 and down when it is 0.
    const Row rows[] = {{{1, 0, 1}, {90, 135}},
                        {{1, 0, 0}, {-90, -45}},
                        {{3, 0, 0}, {0, 45}},
                        {{0, 1, 0}, {0, 45}},
                        {{-2, 0, 1}, {-180, -135}}};
    for (const Row& r : rows) {
        EXPECT_TRUE(cache.Update(key, r.settings));
        ASSERT_NE(cache.Result(), data.data());
        EXPECT_EQ(std::vector<double>(cache.Result(), cache.Result() + 2), r.want) << r.settings.order;
        EXPECT_FALSE(cache.Update(key, r.settings));
    }
    EXPECT_TRUE(cache.Update(key, {0, 0, 0}));
    EXPECT_EQ(cache.Result(), data.data());
}

} // namespace
