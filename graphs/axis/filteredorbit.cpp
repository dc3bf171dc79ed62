/*
 * Rebuilds an orbit by summing one cosine per order for each of the two channels at every time
 * step, then turning the two sums into x and y through the probe frame. The components are
 * converted once beforehand, and the output vectors stay equally long.
 */
#include "graphs/axis/filteredorbit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/undef.h"

bool BuildFilteredOrbit(const OrderComponents& orders, const uint8_t* selected, int dataFirst, int dataLast,
                        double speedHz, bool subtractPhases, const k7700::AnglePair& frame, bool frameUsable,
                        FilteredOrbit& out)
{
    out.x.clear();
    out.y.clear();
    out.keyMarks.clear();
    out.dt = 0.0;
    if (!(speedHz > 0.0) || !k7700::is_defined(speedHz))
        return false;

    // Zero is the neutral value: an order that is unselected or lacks any of its four numbers adds
    // nothing to either channel.
    double ampA[kFilteredOrbitOrders] = {}, ampB[kFilteredOrbitOrders] = {};
    double phA[kFilteredOrbitOrders] = {}, phB[kFilteredOrbitOrders] = {};
    for (int i = 0; i < kFilteredOrbitOrders; ++i) {
        const bool on = selected != nullptr && selected[i] != 0;
        if (!on || !k7700::is_defined(orders.ampA[i]) || !k7700::is_defined(orders.phaseA[i]) ||
            !k7700::is_defined(orders.ampB[i]) || !k7700::is_defined(orders.phaseB[i]))
            continue;
        // From RMS to peak, so 10 becomes about 14.14; the phases go from degrees to radians for
        // std::cos.
        ampA[i] = orders.ampA[i] * std::sqrt(2.0);
        ampB[i] = orders.ampB[i] * std::sqrt(2.0);
        phA[i] = orders.phaseA[i] * M_PI / 180.0;
        phB[i] = orders.phaseB[i] * M_PI / 180.0;
    }
    // Keeps the order index inside the arrays; an empty range leaves both sums at 0.
    const int first = std::max(0, dataFirst);
    const int last = std::min(kFilteredOrbitOrders - 1, dataLast);
    const double sign = subtractPhases ? -1.0 : 1.0;
    out.dt = 1.0 / speedHz / kFilteredOrbitPointsPerTurn;
    out.x.reserve(kFilteredOrbitPoints);
    out.y.reserve(kFilteredOrbitPoints);
    out.keyMarks.reserve(kFilteredOrbitPoints);
    for (int k = 0; k < kFilteredOrbitPoints; ++k) {
        const double t = k * out.dt;
        double sA = 0.0, sB = 0.0;
        for (int i = first; i <= last; ++i) {
            // At 50 Hz index 0 turns at 25 Hz, completing one cycle over the two revolutions.
            const double w = 2.0 * M_PI * speedHz * (i == 0 ? 0.5 : i);
            sA += ampA[i] * std::cos(w * t + sign * phA[i]);
            sB += ampB[i] * std::cos(w * t + sign * phB[i]);
        }
        // sinDiff is the divisor. Without a usable frame the points are still written, as no-value
        // marks, so the indices keep matching keyMarks.
        if (frameUsable && frame.sinDiff != 0.0) {
            out.x.push_back((frame.cosA * sB - frame.cosB * sA) / frame.sinDiff);
            out.y.push_back((frame.sinB * sA - frame.sinA * sB) / frame.sinDiff);
        } else {
            out.x.push_back(DBL_MAX);
            out.y.push_back(DBL_MAX);
        }
        out.keyMarks.push_back(k % kFilteredOrbitPointsPerTurn == 0);
    }
    return true;
}
