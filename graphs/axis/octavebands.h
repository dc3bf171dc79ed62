#pragma once
// The centre frequencies of the bands of an octave spectrum, as the octave
// filter bank places them, and the bands per octave of a resolution code.

#include <vector>

// Bands per octave of an octave spectrum's resolution code (the descriptor's
// octResolution): 1 -> 3, 2 -> 12, 3 -> 24, any other code -> 1.
int OctaveFractionBands(int resolution);

// The centre frequencies (Hz) of `count` bands, ascending, as the octave
// filter bank places them (SignalAnalysis::OctaveBandCenters) for a bank of
// that sampling rate and bandsPerOctave. The top octave at 65536 Hz is
// centred on 16000 Hz, its bands at 16000 * 2^((i - (b - 1) / 2) / b) for
// the positions i = 0 ... b - 1 (b = bandsPerOctave); a lower rate halves
// them once for every doubling up to 65536, and every octave below the top
// one halves them again. The highest band is the last entry. A rate of 0 or
// less reads as 65536 and fewer than one band per octave as one.
std::vector<double> OctaveBandCentres(int sampleRate, int bandsPerOctave, unsigned count);
