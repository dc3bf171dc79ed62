#!/usr/bin/python3
"""Reference displacements of a small deflection-shape model.

Prints the C++ table used by tests/modules/owx/deflection_test.cpp: for the
points "a" and "b" at a few times, the displacement
sum over the point's directions of u * sum_k A_k sin(2 pi f_k t + phi_k),
with u the unit vector of the direction.
"""
import numpy as np

# direction id -> (point, azimuth deg, elevation deg, components (A, phi rad, f Hz))
DIRECTIONS = {
    1: ("a", 0.0, 0.0, [(2.0, 0.5, 10.0), (0.5, -1.0, 1000.0)]),
    2: ("a", 90.0, 30.0, [(1.5, np.pi / 3, 100.0)]),
    3: ("b", 0.0, 90.0, [(4.0, 0.0, 50.0)]),
}
# times as phases of the 100 Hz component
PHASES = [0.25, 1.0, 2.5, 4.0, -0.75]


def unit(azim, elev):
    a, e = np.radians(azim), np.radians(elev)
    return np.array([np.cos(e) * np.cos(a), np.cos(e) * np.sin(a), np.sin(e)])


for phase in PHASES:
    t = phase / (2 * np.pi * 100.0)
    for point in ("a", "b"):
        d = np.zeros(3)
        for _, (p, azim, elev, comps) in DIRECTIONS.items():
            if p != point:
                continue
            s = sum(A * np.sin(2 * np.pi * f * t + phi) for A, phi, f in comps)
            d += unit(azim, elev) * s
        print('    {%r, "%s", %.17g, %.17g, %.17g},' % (phase, point, d[0], d[1], d[2]))
