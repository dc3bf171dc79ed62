/*
 * Converts amplitude and phase readings by integrating or differentiating them, and turns polar
 * values into x and y. The phase takes its step from a small table and is folded by
 * normalize_angle_180, while the amplitude is scaled by a power of w. The undefined mark is tested
 * before any arithmetic, so it is passed on and not computed with.
 */
#include "core/base/ampphase.h"

#include <cfloat>
#include <cmath>

#include "core/base/undef.h"

namespace k7700
{

namespace
{

constexpr double kDegToRad = 0.017453292519943295;

// Phase offset in degrees of n integrations with the angles counted with the
// rotation; counted against it, the sign flips.
double phase_offset(int n, bool anglesAgainstRotation)
{
    double offset = 0.0;
    switch (n) {
    case -2:
        offset = 180.0;
        break;
    case -1:
        offset = 90.0;
        break;
    case 1:
        offset = -90.0;
        break;
    case 2:
        offset = -180.0;
        break;
    default:
        return 0.0;
    }
    return anglesAgainstRotation ? -offset : offset;
}

} // namespace

bool integrate_amp_phase(double* amplitude, double* phase, double w, int n, bool anglesAgainstRotation)
{
    // This comes before the check of w, so n = 0 succeeds and keeps both values even when w is
    // undefined.
    if (n == 0)
        return true;
    // Written as a negated test so that a NaN frequency fails as well.
    if (!(w > DBL_MIN) || is_undef(w)) {
        set_undef(*amplitude);
        set_undef(*phase);
        return false;
    }
    // Phase -170 integrated once with the rotation gives -260, which folds to 100.
    if (!is_undef(*phase))
        *phase = normalize_angle_180(*phase + phase_offset(n, anglesAgainstRotation));

    if (n < -2 || n > 2)
        return false;
    if (!is_undef(*amplitude)) {
        switch (n) {
        case 1:
            *amplitude /= w;
            break;
        case 2:
            *amplitude /= w * w;
            break;
        case -1:
            *amplitude *= w;
            break;
        case -2:
            *amplitude *= w * w;
            break;
        default:
            break;
        }
    }
    return true;
}

double normalize_angle_180(double angle)
{
    if (is_undef(angle) || (angle > -180.0 && angle <= 180.0))
        return angle;
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: -540
    // gives -180, then 180.
    const double r = std::fmod(angle, 360.0);
    if (r > 180.0)
        return r - 360.0;
    if (r <= -180.0)
        return r + 360.0;
    return r;
}

void polar_to_xy(double out[2], double magnitude, double angle)
{
    if (is_undef(magnitude) || is_undef(angle)) {
        set_undef(out[0]);
        set_undef(out[1]);
        return;
    }
    out[0] = magnitude * std::cos(angle * kDegToRad);
    out[1] = magnitude * std::sin(angle * kDegToRad);
}

} // namespace k7700
