#include "graphs/axis/octavebands.h"

#include "core/base/paramenumtypes.h"

#include <cmath>

namespace
{

// The rate for which the top octave is centred on kTopCentre.
constexpr int kBankRate = 65536;
constexpr double kTopCentre = 16000.0;

} // namespace

int OctaveFractionBands(int resolution)
{
    return k7700::octave_bands_per_octave(resolution);
}

std::vector<double> OctaveBandCentres(int sampleRate, int bandsPerOctave, unsigned count)
{
    std::vector<double> centres(count);
    if (count == 0)
        return centres;
    // A rate of 0 would never reach the bank's rate by doubling.
    long long rate = sampleRate > 0 ? sampleRate : kBankRate;
    const int b = bandsPerOctave > 0 ? bandsPerOctave : 1;
    double top = kTopCentre;
    while (rate < kBankRate - 1) {
        top /= 2;
        rate *= 2;
    }
    // The top octave from its highest band down, then the octaves below it.
    unsigned filled = 0;
    for (double scale = 1.0; filled < count; scale /= 2) {
        for (int i = b - 1; i >= 0 && filled < count; --i) {
            const double exponent = (i - (b - 1) / 2.0) / b;
            centres[count - 1 - filled] = top * scale * std::pow(2.0, exponent);
            ++filled;
        }
    }
    return centres;
}
