#pragma once
// Conversion between spectral line index and abscissa (hertz, orders) for the
// peak searches, which work on line indexes while their callers speak in
// abscissa units. Shared through std::shared_ptr by the finders that use it.

namespace SignalAnalysis
{

// The abscissa record of a buffer's values: how many values there are, which
// of them are valid, and where they lie on the abscissa.
struct AbscissaRecord {
    int count = 0;     // number of values; 0 when empty
    int minIndex = 0;  // first valid index, inclusive
    int maxIndex = -1; // last valid index, inclusive
    double dx = 1.0;   // abscissa step
    double x0 = 0.0;   // abscissa of index 0
};

class AbscissaForPeak
{
  public:
    virtual ~AbscissaForPeak() = default;
    // Abscissa distance between neighbouring lines.
    virtual double Step() const = 0;
    // Fractional line index of an abscissa, (x − x0) / dx.
    virtual double IndexOf(double x) const = 0;
    // Abscissa of a fractional line index, x0 + dx·i.
    virtual double AbscissaAt(double i) const = 0;
    virtual double AbscissaAtIndex(int i) const = 0;
};

// x0 and dx as numbers, fixed at creation.
class AbscissaForPeakByParams : public AbscissaForPeak
{
  public:
    AbscissaForPeakByParams(double x0, double dx) : x0_(x0), dx_(dx) {}
    double Step() const override { return dx_; }
    double IndexOf(double x) const override { return (x - x0_) / dx_; }
    double AbscissaAt(double i) const override { return x0_ + dx_ * i; }
    double AbscissaAtIndex(int i) const override { return x0_ + dx_ * i; }

  private:
    double x0_;
    double dx_;
};

// x0 and dx read from an abscissa record at every call, so the mapping
// follows the record when the buffer changes it.
class AbscissaForPeakByAbscissa : public AbscissaForPeak
{
  public:
    explicit AbscissaForPeakByAbscissa(const AbscissaRecord* abscissa) : abscissa_(abscissa) {}
    double Step() const override { return abscissa_->dx; }
    double IndexOf(double x) const override { return (x - abscissa_->x0) / abscissa_->dx; }
    double AbscissaAt(double i) const override { return abscissa_->x0 + abscissa_->dx * i; }
    double AbscissaAtIndex(int i) const override { return abscissa_->x0 + abscissa_->dx * i; }

  private:
    const AbscissaRecord* abscissa_;
};

} // namespace SignalAnalysis
