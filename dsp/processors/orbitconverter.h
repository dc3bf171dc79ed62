#pragma once
// Two vibration probes mounted at arbitrary angles around a shaft turned
// into two orthogonal components of the shaft's motion. A probe at angle θ
// reads the displacement projected on its axis; the two readings form a
// 2 × 2 system whose inverse has the common denominator D = sin(α − β).
// The orbit, Smax and order processors convert whole blocks; the full order
// spectrum converts sample by sample.

namespace SignalAnalysis
{

class OrbitConverter
{
  public:
    OrbitConverter() = default;
    virtual ~OrbitConverter() = default;

    // Unbinds, stores the angles (degrees) and their sines and cosines.
    // False when the probes lie on one line through the shaft (the same
    // angle or 180° apart): D is then zero up to rounding and the
    // components cannot be computed.
    bool SetAngles(double alphaDeg, double betaDeg);
    // SetAngles, then keeps the two sample arrays of n values (owned by the
    // caller). False, and nothing bound, for a null array or refused angles.
    bool Bind(const double* s1, const double* s2, unsigned n, double alphaDeg, double betaDeg);
    // The first `count` samples of the bound arrays (at most n) into the
    // two components; nothing while unbound.
    void Convert(double* out1, double* out2, unsigned count) const;
    // One pair of samples; only valid after SetAngles or Bind succeeded.
    void ConvertPair(double s1, double s2, double& out1, double& out2) const;
    void Reset();

    unsigned Length() const { return n_; }
    double Determinant() const { return d_; }

  private:
    double alpha_ = 0.0; // radians
    double beta_ = 0.0;
    double sinA_ = 0.0, cosA_ = 1.0, sinB_ = 0.0, cosB_ = 1.0;
    double d_ = 0.0; // sin(α − β); 0 while the angles are refused or unset
    unsigned n_ = 0; // 0: not bound
    const double* s1_ = nullptr;
    const double* s2_ = nullptr;
};

} // namespace SignalAnalysis
