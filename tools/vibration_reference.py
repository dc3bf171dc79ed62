#!/usr/bin/python3
"""Reference values of the vibration units converter from the textbook
relations of a sinusoidal vibration at frequency f (omega = 2 pi f):
velocity = displacement x omega, acceleration = velocity x omega, with the
exact unit definitions (1 g = 9.80665 m/s2, 1 in = 0.0254 m, 1 ft =
0.3048 m, 1 mil = 0.001 in).

Writes tests/fixtures/calculator/vibration_reference.txt: one case a line,
tab-separated: the speed in RPM, the index of the amplitude row typed (in
the converter's row order), the value typed, then the fourteen rows'
values with repr().

    /usr/bin/python3 tools/vibration_reference.py
"""

import math
import os

G = 9.80665
INCH = 0.0254
FOOT = 0.3048

# (quantity, factor to SI: m/s2, m/s or m) in row order
ROWS = [
    ("a", G), ("a", 1.0), ("a", 1e-3), ("v", 1e-3), ("v", 1.0), ("d", 1e-6), ("d", 1e-3),
    ("a", G), ("a", INCH), ("a", FOOT), ("v", INCH), ("v", FOOT), ("d", INCH / 1000), ("d", INCH),
]

CASES = [
    (1500.0, 3, 10.0),
    (3000.0, 0, 1.0),
    (600.0, 12, 2.5),
    (90000.0, 8, 100.0),
    (1500.0, 5, 63.66),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "tests", "fixtures", "calculator", "vibration_reference.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# speed RPM\trow typed\tvalue\tthe fourteen rows\n")
        for rpm, index, value in CASES:
            omega = 2 * math.pi * rpm / 60.0
            kind, factor = ROWS[index]
            si = value * factor
            velocity = {"a": si / omega, "v": si, "d": si * omega}[kind]
            values = []
            for k, fac in ROWS:
                v = {"a": velocity * omega, "v": velocity, "d": velocity / omega}[k]
                values.append(repr(v / fac))
            f.write("\t".join([repr(rpm), str(index), repr(value)] + values) + "\n")


if __name__ == "__main__":
    main()
