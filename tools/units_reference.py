#!/usr/bin/python3
"""Reference values of the units converter, from the textbook definitions of
the units (exact where the unit is defined exactly: the inch is 25.4 mm, the
standard gravity 9.80665 m/s2, the avoirdupois pound 0.45359237 kg, the
pound-force the pound times the standard gravity, the mechanical
horsepower 550 ft.lbf/s).

Writes tests/fixtures/calculator/units_reference.txt: one case a line,
tab-separated: the quantity number, the value typed in the "From" row (in
the quantity's default "From" unit), the "From" and "To" unit symbols and
the value the first "To" row must show, with repr(). Run it with Debian's
python3:

    /usr/bin/python3 tools/units_reference.py
"""

import math
import os

INCH = 0.0254  # m
FOOT = 12 * INCH
POUND = 0.45359237  # kg
GRAVITY = 9.80665  # m/s2
POUND_FORCE = POUND * GRAVITY  # N
OUNCE = POUND / 16
PSI = POUND_FORCE / INCH**2  # Pa
HORSEPOWER = 550 * FOOT * POUND_FORCE  # W

# quantity, from symbol, to symbol, factor from -> to
PAIRS = {
    2: ("\u00b5m", "mil", 1e-6 / (INCH / 1000)),
    3: ("mm/s", "ips", 1e-3 / INCH),
    4: ("m/s\u00b2", "g", 1 / GRAVITY),
    7: ("Hz", "RPM", 60.0),
    8: ("kg", "oz", 1 / OUNCE),
    9: ("s", "min", 1 / 60),
    10: ("Pa", "psi", 1 / PSI),
    11: ("N", "lbf", 1 / POUND_FORCE),
    12: ("W", "hp", 1 / HORSEPOWER),
    14: ("\u00b0", "rad", math.pi / 180),
    16: ("m\u00b2", "in\u00b2", 1 / INCH**2),
    17: ("m\u00b3", "ft\u00b3", 1 / FOOT**3),
    19: ("N\u22c5m", "lbf\u22c5ft", 1 / (POUND_FORCE * FOOT)),
}

CASES = [
    (2, 1.0), (2, 254.0), (2, -3.5),
    (3, 25.4), (3, 7.1),
    (4, 9.80665), (4, 1.0),
    (7, 24.5),
    (8, 1.0), (8, 0.25),
    (9, 90.0),
    (10, 101325.0),
    (11, 100.0),
    (12, 1000.0),
    (14, 180.0), (14, 45.0),
    (16, 1.0),
    (17, 2.0),
    (19, 10.0),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "tests", "fixtures", "calculator", "units_reference.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# quantity\tfrom value\tfrom unit\tto unit\tto value\n")
        for quantity, value in CASES:
            source, target, factor = PAIRS[quantity]
            f.write(f"{quantity}\t{value!r}\t{source}\t{target}\t{value * factor!r}\n")


if __name__ == "__main__":
    main()
