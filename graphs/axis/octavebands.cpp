/*
 * Turns a resolution code into bands per octave and fills a list of band centres, both by handing
 * over to shared code.
 */
#include "graphs/axis/octavebands.h"

#include "core/base/paramenumtypes.h"
#include "dsp/octavebank.h"

int OctaveFractionBands(int resolution)
{
    return k7700::octave_bands_per_octave(resolution);
}

std::vector<double> OctaveBandCentres(int sampleRate, int bandsPerOctave, unsigned count)
{
    std::vector<double> centres(count);
    SignalAnalysis::OctaveBandCenters(sampleRate, bandsPerOctave, centres.data(), static_cast<int>(count));
    return centres;
}
