#!/usr/bin/python3
"""Prints the defect-frequency factors of a few bearings from the textbook
closed forms, as rows for tests/model/project/measpoint_test.cpp.

Columns: balls, ball diameter, pitch diameter, contact angle (degrees),
outer race rotates, then BPFI, BPFO, BSF, FTF (multiples of the shaft
rotation frequency).
"""

import math

BEARINGS = [
    (9, 7.94, 39.04, 0.0, 0),
    (9, 7.94, 39.04, 0.0, 1),
    (12, 12.7, 71.5, 15.0, 0),
    (16, 9.525, 60.0, 40.0, 1),
    (8, 10.0, 50.0, 90.0, 0),
    (1, 1.0, 1.0, 0.0, 0),
]

for nb, bd, pd, ca, outer in BEARINGS:
    r = bd / pd * math.cos(math.radians(ca))
    bpfi = nb / 2 * (1 + r)
    bpfo = nb / 2 * (1 - r)
    bsf = pd / (2 * bd) * (1 - r * r)
    ftf = (1 + r) / 2 if outer else (1 - r) / 2
    print("{%g, %g, %g, %g, %d, %.15g, %.15g, %.15g, %.15g}," % (nb, bd, pd, ca, outer, bpfi, bpfo, bsf, ftf))
