#include "graphs/axis/octavebands.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct FractionCase {
    int resolution;
    int bands;
};

TEST(OctaveBands, BandsPerOctaveOfTheResolutionCode)
{
    const FractionCase cases[] = {{0, 1}, {1, 3}, {2, 12}, {3, 24}, {4, 1}, {-1, 1}};
    for (const FractionCase& c : cases)
        EXPECT_EQ(OctaveFractionBands(c.resolution), c.bands) << c.resolution;
}

// The highest band is the last entry; `top` holds the centres of the top
// octave from its highest band down, as the filter bank lists them (0.1 Hz).
struct CentreCase {
    int sampleRate;
    int bandsPerOctave;
    unsigned count;
    std::vector<double> top;
    double lowest;
};

TEST(OctaveBands, CentresOfTheTopOctaveAndBelow)
{
    const CentreCase cases[] = {
        {65536, 1, 11, {16000.0, 8000.0}, 15.625},
        {65536, 3, 33, {20158.7, 16000.0, 12699.2, 10079.4}, 12699.2 / 1024},
        {65536, 12, 12, {21983.3, 20749.4, 19584.9, 18485.6, 17448.1, 16468.8}, 11645.2},
        {65536, 24, 24, {22303.0, 21668.1, 21051.2}, 11478.3},
        {4096, 1, 11, {1000.0, 500.0}, 1000.0 / 1024}, // 1 to 1000 Hz: halved four times
        {2048, 1, 10, {500.0, 250.0}, 500.0 / 512},    // 1 to 500 Hz
        {65535, 1, 1, {16000.0}, 16000.0},             // close enough to the bank's rate
        {0, 1, 2, {16000.0, 8000.0}, 8000.0},          // no rate: the bank's rate, not a hang
        {65536, 0, 2, {16000.0, 8000.0}, 8000.0},      // no bands per octave: one
    };
    for (const CentreCase& c : cases) {
        const std::vector<double> centres = OctaveBandCentres(c.sampleRate, c.bandsPerOctave, c.count);
        ASSERT_EQ(centres.size(), c.count) << c.sampleRate << " " << c.bandsPerOctave;
        for (size_t i = 0; i < c.top.size(); ++i)
            EXPECT_NEAR(centres[c.count - 1 - i], c.top[i], 0.05)
                << c.sampleRate << " " << c.bandsPerOctave << " " << i;
        EXPECT_NEAR(centres.front(), c.lowest, 0.05) << c.sampleRate << " " << c.bandsPerOctave;
        for (size_t i = 1; i < centres.size(); ++i)
            EXPECT_LT(centres[i - 1], centres[i]) << c.sampleRate << " " << c.bandsPerOctave << " " << i;
    }
    EXPECT_TRUE(OctaveBandCentres(65536, 3, 0).empty());
}

} // namespace
