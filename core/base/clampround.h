#pragma once
// Pixel coordinates: positions computed in doubles become integer device
// coordinates, rounded to the nearest integer (halves away from zero) and held
// within +-10000 so that a point far outside a window stays drawable.

// 10000 above 10000, -10000 below -10000, otherwise the nearest integer; a
// NaN gives the most negative int, which every pixel range check rejects.
int ClampRound(double x);
