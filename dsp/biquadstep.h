#pragma once
// One step of a biquad section in transposed direct form II (the form the
// reference filters use): y = b0·x + z1; z1 = b1·x − a1·y + z2;
// z2 = b2·x − a2·y. On doubles, or on vectors whose lanes are each their
// own filter (coefficients and delay line per lane). Every loop that runs a
// section takes this step, so that all of them give the same results to the
// bit, as long as products and sums stay two roundings (no fused
// multiply-add where the step is built).
//
// UnitB0: b0 is exactly 1, so b0·x is x itself (a product by 1 is exact)
// and its multiply is left out (b0 is not read). UnitB2 likewise for b2
// (the high-pass and low-pass sections' b = 1, ∓2, 1).

// x is the input and becomes the output. (Vectors by reference: a vector
// passed by value would take the ABI of the step's own target, not of the
// loop's.)
template <bool UnitB0, bool UnitB2 = false, class V>
inline __attribute__((always_inline)) void biquad_step(const V& b0, const V& b1, const V& b2, const V& a1,
                                                       const V& a2, V& z1, V& z2, V& x)
{
    const V y = (UnitB0 ? x : b0 * x) + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = (UnitB2 ? x : b2 * x) - a2 * y;
    x = y;
}

// The step of a first-order section kept as a biquad, b = 1, −1, 0 over
// a = 1, a1, 0 with −1 ≤ a1 < −0.5 (the DC canceller's): the values of
// biquad_step<true> to the bit, without its last addition. There z2 is
// 0·x − 0·y, a zero of one sign or the other for finite x and y, and
// z1 = (b1·x − a1·y) + z2 adds it to a v that is never −0: v = −x − a1·y is
// −0 only for x = +0 with y = −0 (a1·y, at least half of y in size, does
// not round to zero), and y = x + z1 is never −0 for x = +0. So z1 is v
// itself, and the recursion waits on one operation less per sample. The
// caller checks the coefficients, keeps the values finite, and forms the
// z2 of its last step with the whole formula.
template <class V>
inline __attribute__((always_inline)) void first_order_step(const V& b1, const V& a1, V& z1, V& x)
{
    const V y = x + z1;
    z1 = b1 * x - a1 * y;
    x = y;
}
