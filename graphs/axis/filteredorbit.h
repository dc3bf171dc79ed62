#pragma once
// The filtered orbit: the shaft's path in the plane of two probes rebuilt
// from the amplitudes and phases of selected running-speed orders measured
// on both channels, over two revolutions of 512 points each.

#include <cstdint>
#include <vector>

#include "model/buffer/databuffer.h"

// Orders 0 (the half order) to 10.
constexpr int kFilteredOrbitOrders = 11;
constexpr int kFilteredOrbitPointsPerTurn = 512;
constexpr int kFilteredOrbitPoints = 2 * kFilteredOrbitPointsPerTurn;

// Amplitudes and phases (degrees) of channels A and B per order.
struct OrderComponents {
    double ampA[kFilteredOrbitOrders];
    double phaseA[kFilteredOrbitOrders];
    double ampB[kFilteredOrbitOrders];
    double phaseB[kFilteredOrbitOrders];
};

struct FilteredOrbit {
    std::vector<double> x, y;   // no value where the probe frame cannot be used
    std::vector<bool> keyMarks; // the first point of each revolution
    double dt = 0.0;            // seconds between points
};

// Sums the orders dataFirst .. dataLast that are selected (selected[i] not
// 0) and whose amplitude and phase are defined on both channels. The
// amplitudes are RMS values; with subtractPhases (the record's phase
// direction) a component is cos(wt - phase), else cos(wt + phase). Gives
// false and an empty orbit for a speed (Hz) that is not above 0: there is
// no revolution to draw.
bool BuildFilteredOrbit(const OrderComponents& orders, const uint8_t* selected, int dataFirst, int dataLast,
                        double speedHz, bool subtractPhases, const k7700::AnglePair& frame, bool frameUsable,
                        FilteredOrbit& out);
