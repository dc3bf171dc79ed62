#pragma once
// A shaft run-up for the order-analysis tests: the speed rises linearly,
// a tacho mark falls on the first sample of every revolution, and the
// signal carries orders ½, 1 and 2 at fixed amplitudes and phases.

#include "dsp/processors/dataprocessor.h"
#include "recordingoutput.h"

#include <cmath>
#include <functional>
#include <vector>

namespace runup
{

constexpr double kFs = 8192.0;
constexpr double kFmax = 400.0;
constexpr int kRevs = 8;

struct Order {
    double order, amplitude, phase; // phase in radians
};
constexpr Order kOrders[] = {{0.5, 0.3, 0.4}, {1.0, 1.0, -1.1}, {2.0, 0.5, 2.0}};

// The shaft's signal at angle θ (radians).
inline double shaft_signal(double theta)
{
    double x = 0.0;
    for (const Order& o : kOrders)
        x += o.amplitude * std::cos(o.order * theta + o.phase);
    return x;
}

// The order analyzer's cell.
inline SignalAnalysis::CellSettings analyzer_cell(double userSpeed = 0.0)
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = 56;
    cell.sampleRate = kFs;
    cell.fmax = kFmax;
    cell.revolutions = kRevs;
    cell.userSpeed = userSpeed;
    cell.readings = 100000;
    cell.defaultSpeed = -1.0;
    return cell;
}

// From f0 to f1 (Hz) over `seconds`.
class RunUp
{
  public:
    RunUp(double f0, double f1, double seconds) : f0_(f0), rate_((f1 - f0) / seconds), n_(int(seconds * kFs))
    {
    }

    double Angle(int i) const
    {
        const double t = i / kFs;
        return 2.0 * M_PI * (f0_ * t + 0.5 * rate_ * t * t);
    }
    // Feeds every sample to p (and polls the others after each); `stored`
    // runs whenever `out` has a new reading, with the sample's index.
    void Run(SignalAnalysis::DataProcessor& p, RecordingOutput& out, const std::function<void(int)>& stored,
             std::vector<SignalAnalysis::DataProcessor*> others = {})
    {
        size_t seen = out.readings.size();
        long revolution = -1;
        for (int i = 0; i < n_; ++i) {
            const long r = long(std::floor(Angle(i) / (2.0 * M_PI)));
            const bool mark = r != revolution;
            revolution = r;
            if (mark)
                marks.push_back(i);
            p.ProcessSample(shaft_signal(Angle(i)), mark ? 1 : 0);
            p.Poll();
            for (SignalAnalysis::DataProcessor* o : others)
                o->Poll();
            if (out.readings.size() != seen) {
                seen = out.readings.size();
                stored(i);
            }
        }
    }

    std::vector<int> marks; // sample index of each revolution's mark

  private:
    double f0_, rate_;
    int n_;
};

} // namespace runup
