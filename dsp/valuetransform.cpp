/*
 * Maps values forward and back through chains of simple transforms linked by next. The forward
 * path runs the rest of the chain before a transform's own step, and the inverse path undoes the
 * steps in the opposite order. The no-value sentinel passes through each step unchanged.
 */
#include "dsp/valuetransform.h"

#include <cmath>

#include "core/base/clampround.h"
#include "core/base/undef.h"

using k7700::is_undef;

double Transform::ApplyForward(double x) const
{
    // With 2x + 1 here and a square as next, 3 becomes 9 and then 19; ApplyInverse takes 19 back
    // to 9 and 3.
    if (next != nullptr)
        x = next->ApplyForward(x);
    return Forward(x);
}

double Transform::ApplyInverse(double x) const
{
    const double y = Inverse(x);
    return next != nullptr ? next->ApplyInverse(y) : y;
}

int Transform::ApplyForwardRounded(double x) const
{
    return ClampRound(ApplyForward(x));
}

double TransformLin1::Forward(double x) const
{
    return is_undef(x) ? x : a * x + b;
}

double TransformLin1::Inverse(double x) const
{
    return is_undef(x) ? x : (x - b) / a;
}

double TransformLin2::Forward(double x) const
{
    return is_undef(x) ? x : (x + offset) * scale;
}

double TransformLin2::Inverse(double x) const
{
    return is_undef(x) ? x : x / scale - offset;
}

TransformLin3 TransformLin3::Through(double x0, double p0, double x1, double p1, Transform* nextTransform)
{
    TransformLin3 line(1.0, 0.0, nextTransform);
    line.SetThrough(x0, p0, x1, p1);
    return line;
}

void TransformLin3::SetThrough(double x0, double p0, double x1, double p1)
{
    // Equal x values would divide by zero; the line becomes the constant p0 instead.
    a = x0 == x1 ? 0.0 : (p1 - p0) / (x1 - x0);
    b = p0 - a * x0;
}

double TransformLin3::Forward(double x) const
{
    return is_undef(x) ? x : a * x + b;
}

double TransformLin3::Inverse(double x) const
{
    return is_undef(x) ? x : (x - b) / a;
}

double TransformLog1::Forward(double x) const
{
    if (is_undef(x))
        return x;
    // No logarithm exists here, so the value becomes absent.
    if (x <= 0.0)
        return k7700::undef_value();
    return factor * std::log10(x / ref);
}

double TransformLog1::Inverse(double x) const
{
    return is_undef(x) ? x : ref * std::pow(10.0, x / factor);
}

double TransformPhase::Forward(double x) const
{
    if (is_undef(x))
        return x;
    // Adds a single turn: -90 becomes 270.
    return x < 0.0 ? x + 360.0 : x;
}

double TransformPhase::Inverse(double x) const
{
    // Folding is not undone: 270 stays 270, the same angle as -90.
    return x;
}

double TransformSqr::Forward(double x) const
{
    return is_undef(x) ? x : x * x;
}

double TransformSqr::Inverse(double x) const
{
    // The sign is lost: -3 squares to 9 and comes back as 3.
    return is_undef(x) ? x : std::sqrt(x);
}
