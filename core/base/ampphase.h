#pragma once
// Amplitude-and-phase helpers shared by the unit conversions, the balancing
// code, the measurement processors and the signal generators. Undefined
// values carry the no-value sentinel (core/base/undef.h).

namespace k7700
{

// Integrates (n > 0) or differentiates (n < 0) an amplitude with its phase
// in degrees at the angular frequency w (rad/s), n times (n = -2 to 2):
// the amplitude is divided by w per integration and multiplied per
// differentiation; the phase moves by -90 degrees per integration when the
// angles are counted with the rotation, +90 when `anglesAgainstRotation`,
// and is folded into (-180, 180]. An undefined amplitude or phase stays
// undefined while the other is still converted.
// n = 0 changes nothing (true). A w that is not a positive usable number
// (at most DBL_MIN, undefined or NaN) makes both undefined (false). Any other
// n folds the phase, leaves the amplitude and answers false.
bool integrate_amp_phase(double* amplitude, double* phase, double w, int n, bool anglesAgainstRotation);

// The angle in degrees folded into (-180, 180]; an undefined angle, or one
// already inside, comes back unchanged.
double normalize_angle_180(double angle);

// out[0] = x, out[1] = y of a polar value (angle in degrees); both undefined
// when the magnitude or the angle is.
void polar_to_xy(double out[2], double magnitude, double angle);

} // namespace k7700
