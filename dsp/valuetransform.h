#pragma once
// Value transforms: a double mapped onto another and back. Axes chain them
// to turn a measured value into an axis coordinate (scale and offset, phase
// fold, squaring, unit factor, decibels) and an axis coordinate into a pixel;
// other subsystems build chains of their own from the same classes for the
// values they display.
//
// A chain is linked through `next`, which is never owned: whoever builds a
// chain keeps every member and deletes them together. A chain T1 -> T2 (T1's
// next is T2) applies T2 first and T1 last going forward.
//
// No value: every Forward and Inverse hands the no-value mark
// (k7700::is_undef) back unchanged before any arithmetic. A NaN is not the
// mark and runs through the formula.

class Transform
{
  public:
    explicit Transform(Transform* nextTransform = nullptr) : next(nextTransform) {}
    virtual ~Transform() = default;

    virtual bool IsValid() const = 0;
    virtual double Forward(double x) const = 0;
    virtual double Inverse(double x) const = 0;

    // next's ApplyForward first (when set), then Forward.
    double ApplyForward(double x) const;
    // Inverse first, then next's ApplyInverse (when set): undoes ApplyForward.
    double ApplyInverse(double x) const;
    // ClampRound of ApplyForward: the pixel position of a value.
    int ApplyForwardRounded(double x) const;

    Transform* next; // not owned
};

class TransformIdentity : public Transform
{
  public:
    explicit TransformIdentity(Transform* nextTransform = nullptr) : Transform(nextTransform) {}
    bool IsValid() const override { return true; }
    double Forward(double x) const override { return x; }
    double Inverse(double x) const override { return x; }
};

// a*x + b: a unit or detection factor (b usually 0).
class TransformLin1 : public Transform
{
  public:
    TransformLin1(double a_, double b_, Transform* nextTransform = nullptr)
        : Transform(nextTransform), a(a_), b(b_)
    {
    }
    bool IsValid() const override { return true; }
    double Forward(double x) const override;
    double Inverse(double x) const override;

    const double a;
    const double b;
};

// (x + offset) * scale: a unit conversion with its offset.
class TransformLin2 : public Transform
{
  public:
    TransformLin2(double scale_, double offset_, Transform* nextTransform = nullptr)
        : Transform(nextTransform), scale(scale_), offset(offset_)
    {
    }
    bool IsValid() const override { return true; }
    double Forward(double x) const override;
    double Inverse(double x) const override;

    const double scale;
    const double offset;
};

// a*x + b: a mapping onto pixels. The one transform whose fields may be
// filled in after construction (a mapping built on the stack).
class TransformLin3 : public Transform
{
  public:
    TransformLin3() : Transform(nullptr) {}
    TransformLin3(double a_, double b_, Transform* nextTransform = nullptr)
        : Transform(nextTransform), a(a_), b(b_)
    {
    }
    // The mapping of x0 onto p0 and x1 onto p1; a = 0 (every value onto p0)
    // when x0 = x1.
    static TransformLin3 Through(double x0, double p0, double x1, double p1,
                                 Transform* nextTransform = nullptr);
    // Sets a and b to the line through the two points, as Through.
    void SetThrough(double x0, double p0, double x1, double p1);

    bool IsValid() const override { return true; }
    double Forward(double x) const override;
    double Inverse(double x) const override;

    double a = 1.0;
    double b = 0.0;
};

// factor * log10(x / ref): decibels of an amplitude (factor 20) or of a power
// (factor 10). x <= 0 has no level and gives the no-value mark.
class TransformLog1 : public Transform
{
  public:
    TransformLog1(double factor_, double ref_, Transform* nextTransform = nullptr)
        : Transform(nextTransform), factor(factor_), ref(ref_)
    {
    }
    bool IsValid() const override { return true; }
    double Forward(double x) const override;
    double Inverse(double x) const override;

    const double factor;
    const double ref;
};

// Angles in degrees folded from (-360, 0) into (0, 360) going forward; left
// as they are going back.
class TransformPhase : public Transform
{
  public:
    explicit TransformPhase(Transform* nextTransform = nullptr) : Transform(nextTransform) {}
    bool IsValid() const override { return false; }
    double Forward(double x) const override;
    double Inverse(double x) const override;
};

// x * x forward, sqrt(x) back.
class TransformSqr : public Transform
{
  public:
    explicit TransformSqr(Transform* nextTransform = nullptr) : Transform(nextTransform) {}
    bool IsValid() const override { return true; }
    double Forward(double x) const override;
    double Inverse(double x) const override;
};
