#pragma once
// Level crossings of a stream of values (pulses from an AC speed signal, the
// signal generators), with an optional hysteresis band that must be left
// before the next crossing counts; and two small numeric helpers.

namespace SignalAnalysis
{

class Hysteresis
{
  public:
    // Level x, direction from its sign (rising for x ≥ 0), every crossing counts.
    void InitLevel(double x);
    // Level x in the given direction, every crossing counts.
    void InitEdge(double x, bool falling);
    // Direction from the level's sign; after a crossing the values must pass
    // level − h (rising) or level + h (falling) before the next one counts.
    void InitHysteresis(double level, double h);
    void SetHysteresis(double h);
    void Rearm();
    // True when x completes a crossing.
    bool Update(double x);

    bool Positive() const { return positive_; }
    bool Armed() const { return armed_; }
    double Level() const { return level_; }
    double RearmLevel() const { return rearmLevel_; }

  private:
    bool positive_ = true;  // rising through the level
    bool autoRearm_ = true; // no hysteresis
    bool armed_ = true;     // a crossing counts now
    double level_ = 0.0;
    double rearmLevel_ = 0.0;
    double last_ = 0.0;
};

// In place: common logarithms; when the smallest value is not positive, all
// values are first raised by its magnitude (when negative) and by 1e-6.
void log10_floor(double* values, int count);

inline double sqr(double x)
{
    return x * x;
}

} // namespace SignalAnalysis
