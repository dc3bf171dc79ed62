#!/usr/bin/python3
"""Reference values of the belt drive calculator from the textbook geometry
of an open belt over two sheaves: with diameters D > d and centre distance
C, the wrap angle correction phi = asin((D - d) / 2C) and the belt length
L = 2 C cos(phi) + pi (D + d) / 2 + phi (D - d); the driven speed is
n d1 / d2; a point of the belt goes round pi d1 n / L times per unit time.

Writes tests/fixtures/calculator/belt_reference.txt: one case a line,
tab-separated: the driving speed (RPM), the driving and driven diameters
(mm), "L" or "C" and the given belt length or centre distance (mm), then
the driven speed (RPM), the belt length (mm) and the belt frequency (Hz),
each with repr().

    /usr/bin/python3 tools/belt_reference.py
"""

import math
import os

CASES = [
    (1000.0, 100.0, 200.0, "L", 1000.0),
    (1500.0, 150.0, 150.0, "C", 500.0),
    (2950.0, 90.0, 250.0, "C", 600.0),
    (740.0, 300.0, 120.0, "L", 2000.0),
    (60.0, 40.0, 400.0, "C", 450.0),
]


def belt_length(d1, d2, c):
    big, small = max(d1, d2), min(d1, d2)
    phi = math.asin((big - small) / (2 * c))
    return 2 * c * math.cos(phi) + math.pi * (big + small) / 2 + phi * (big - small)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "tests", "fixtures", "calculator", "belt_reference.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# n1 RPM\td1 mm\td2 mm\tgiven\tmm\tn2 RPM\tL mm\tbelt Hz\n")
        for n, d1, d2, kind, given in CASES:
            length = given if kind == "L" else belt_length(d1, d2, given)
            freq_hz = math.pi * d1 * n / length / 60.0
            fields = [repr(n), repr(d1), repr(d2), kind, repr(given), repr(n * d1 / d2), repr(length), repr(freq_hz)]
            f.write("\t".join(fields) + "\n")


if __name__ == "__main__":
    main()
